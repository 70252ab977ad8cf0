// SPDX-License-Identifier: Apache-2.0

#include "map_templates.h"

#include <cmath>
#include <numbers>

namespace MapTemplates {
namespace {

// Adds a standard-size node and returns its id.
QString addNode(Corvala &map, double x, double y, const QString &text = {}) {
    MapNode node;
    node.id = map.newNodeId();
    node.text = text;
    node.x = x;
    node.y = y;
    map.nodes.append(node);
    return node.id;
}

void link(Corvala &map, const QString &from, const QString &to) { map.edges.append(MapEdge{from, to}); }

} // namespace

QList<MapTemplate> all() {
    return {
        {QStringLiteral("Tom"), QStringLiteral("En central nod — bygg själv."), blank},
        {QStringLiteral("Radial brainstorm"), QStringLiteral("Central idé med sex tomma grenar."), radial},
        {QStringLiteral("Träd"), QStringLiteral("Rot med tre grenar, vardera med två kvistar."), tree},
        {QStringLiteral("Projekt"), QStringLiteral("Mål, Resurser, Steg, Risker."), project},
        {QStringLiteral("Jämför"), QStringLiteral("Två alternativ — pros & cons."), compare},
        {QStringLiteral("Fishbone"), QStringLiteral("Problemnod med fem orsaksgrenar."), fishbone},
    };
}

MapPtr blank() {
    MapPtr map = Corvala::empty(QStringLiteral("Ny map"));
    addNode(*map, 0, 0);
    return map;
}

MapPtr radial() {
    MapPtr map = Corvala::empty(QStringLiteral("Brainstorm"));
    const QString centre = addNode(*map, 0, 0);
    for (int i = 0; i < 6; ++i) {
        // Kept unrounded: the stored coordinates carry the rounding of this sum.
        const double a = (i / 6.0) * 2 * std::numbers::pi - std::numbers::pi / 2;
        link(*map, centre, addNode(*map, std::cos(a) * 220, std::sin(a) * 220));
    }
    return map;
}

MapPtr tree() {
    MapPtr map = Corvala::empty(QStringLiteral("Träd"));
    const QString root = addNode(*map, 0, -180);
    for (int i = 0; i < 3; ++i) {
        const double bx = i * 260.0 - 260;
        const QString branch = addNode(*map, bx, 0);
        link(*map, root, branch);
        for (int j = 0; j < 2; ++j)
            link(*map, branch, addNode(*map, (bx - 80) + j * 160.0, 180));
    }
    return map;
}

MapPtr project() {
    MapPtr map = Corvala::empty(QStringLiteral("Projekt"));
    const QString centre = addNode(*map, 0, 0, QStringLiteral("Projekt"));
    link(*map, centre, addNode(*map, 0, -200, QStringLiteral("Mål")));
    link(*map, centre, addNode(*map, 220, 0, QStringLiteral("Resurser")));
    link(*map, centre, addNode(*map, 0, 200, QStringLiteral("Steg")));
    link(*map, centre, addNode(*map, -220, 0, QStringLiteral("Risker")));
    return map;
}

MapPtr compare() {
    MapPtr map = Corvala::empty(QStringLiteral("Jämför"));
    const QString minus = QStringLiteral("\u2212");
    const QString centre = addNode(*map, 0, 0);
    const QString a = addNode(*map, -260, -120, QStringLiteral("Alternativ A"));
    const QString b = addNode(*map, 260, -120, QStringLiteral("Alternativ B"));
    const QString aPro = addNode(*map, -340, 60, QStringLiteral("+"));
    const QString aCon = addNode(*map, -180, 60, minus);
    const QString bPro = addNode(*map, 180, 60, QStringLiteral("+"));
    const QString bCon = addNode(*map, 340, 60, minus);
    link(*map, centre, a);
    link(*map, centre, b);
    link(*map, a, aPro);
    link(*map, a, aCon);
    link(*map, b, bPro);
    link(*map, b, bCon);
    return map;
}

MapPtr fishbone() {
    MapPtr map = Corvala::empty(QStringLiteral("Fishbone"));
    const QString problem = addNode(*map, 320, 0, QStringLiteral("Problem"));
    const QString causes[] = {QStringLiteral("Människor"), QStringLiteral("Process"), QStringLiteral("Verktyg"),
                              QStringLiteral("Material"), QStringLiteral("Miljö")};
    for (int i = 0; i < 5; ++i) {
        const double s = i % 2 == 0 ? -140.0 : 140.0;
        // The fifth cause lies on the axis: -140 × 0, a negative zero.
        const double y = s * (1 - i / 4);
        link(*map, addNode(*map, i * 140.0 - 260, y, causes[i]), problem);
    }
    return map;
}

} // namespace MapTemplates
