// SPDX-License-Identifier: Apache-2.0

#include "map_templates.h"

#include <QCoreApplication>
#include <cmath>
#include <numbers>

namespace MapTemplates {
namespace {

// Adds a standard-size node and returns its id.
QString addNode(Corvala &map, double x, double y, const QString &text = {}) {
    MapNode node;
    // The map hands out the id, and it is returned because edges refer to their nodes by id alone.
    node.id = map.newNodeId();
    node.text = text;
    node.x = x;
    node.y = y;
    map.nodes.append(node);
    return node.id;
}

// Nothing here checks that the ids exist, so callers pass only what addNode() returned for the
// same map.
void link(Corvala &map, const QString &from, const QString &to) { map.edges.append(MapEdge{from, to}); }

} // namespace

QList<MapTemplate> all() {
    // No map is built here: each entry carries only its builder. The texts are looked up on every
    // call, so they follow the translator installed at that moment.
    return {
        {QCoreApplication::translate("MapTemplates", "Tom"),
         QCoreApplication::translate("MapTemplates", "En central nod — bygg själv."), blank},
        {QCoreApplication::translate("MapTemplates", "Radial brainstorm"),
         QCoreApplication::translate("MapTemplates", "Central idé med sex tomma grenar."), radial},
        {QCoreApplication::translate("MapTemplates", "Träd"),
         QCoreApplication::translate("MapTemplates", "Rot med tre grenar, vardera med två kvistar."), tree},
        {QCoreApplication::translate("MapTemplates", "Projekt"),
         QCoreApplication::translate("MapTemplates", "Mål, Resurser, Steg, Risker."), project},
        {QCoreApplication::translate("MapTemplates", "Jämför"),
         QCoreApplication::translate("MapTemplates", "Två alternativ — pros & cons."), compare},
        {QCoreApplication::translate("MapTemplates", "Fishbone"),
         QCoreApplication::translate("MapTemplates", "Problemnod med fem orsaksgrenar."), fishbone},
    };
}

MapPtr blank() {
    MapPtr map = Corvala::empty(QCoreApplication::translate("MapTemplates", "Ny map"));
    addNode(*map, 0, 0);
    return map;
}

MapPtr radial() {
    MapPtr map = Corvala::empty(QCoreApplication::translate("MapTemplates", "Brainstorm"));
    const QString centre = addNode(*map, 0, 0);
    // Six nodes on a circle of radius 220, 60 degrees apart, starting a quarter turn back so that
    // the first is straight above or below the centre on the y axis: i = 0 gives about (0, -220),
    // i = 1 about (190.5, -110) and i = 3 about (0, 220). Dividing by 6.0 matters, since i / 6 in
    // integers would put all six in the same place.
    for (int i = 0; i < 6; ++i) {
        // Kept unrounded: the stored coordinates carry the rounding of this sum.
        const double a = (i / 6.0) * 2 * std::numbers::pi - std::numbers::pi / 2;
        link(*map, centre, addNode(*map, std::cos(a) * 220, std::sin(a) * 220));
    }
    return map;
}

MapPtr tree() {
    MapPtr map = Corvala::empty(QCoreApplication::translate("MapTemplates", "Träd"));
    const QString root = addNode(*map, 0, -180);
    for (int i = 0; i < 3; ++i) {
        // Gives -260, 0 and 260, so the middle branch shares the root's x and the others lie
        // evenly on each side.
        const double bx = i * 260.0 - 260;
        const QString branch = addNode(*map, bx, 0);
        link(*map, root, branch);
        // The two twigs lie 80 to each side of their branch: bx = -260 gives -340 and -180. Across
        // the tree the six stand at -340, -180, -80, 80, 180 and 340, so none share a place.
        for (int j = 0; j < 2; ++j)
            link(*map, branch, addNode(*map, (bx - 80) + j * 160.0, 180));
    }
    return map;
}

MapPtr project() {
    MapPtr map = Corvala::empty(QCoreApplication::translate("MapTemplates", "Projekt"));
    // The four topics surround this node on the axes, 200 away in y and 220 away in x.
    const QString centre = addNode(*map, 0, 0, QCoreApplication::translate("MapTemplates", "Projekt"));
    link(*map, centre, addNode(*map, 0, -200, QCoreApplication::translate("MapTemplates", "Mål")));
    link(*map, centre, addNode(*map, 220, 0, QCoreApplication::translate("MapTemplates", "Resurser")));
    link(*map, centre, addNode(*map, 0, 200, QCoreApplication::translate("MapTemplates", "Steg")));
    link(*map, centre, addNode(*map, -220, 0, QCoreApplication::translate("MapTemplates", "Risker")));
    return map;
}

MapPtr compare() {
    MapPtr map = Corvala::empty(QCoreApplication::translate("MapTemplates", "Jämför"));
    // U+2212 is the true minus sign, not the hyphen, and so a match for the plus sign.
    const QString minus = QStringLiteral("\u2212");
    const QString centre = addNode(*map, 0, 0);
    const QString a = addNode(*map, -260, -120, QCoreApplication::translate("MapTemplates", "Alternativ A"));
    const QString b = addNode(*map, 260, -120, QCoreApplication::translate("MapTemplates", "Alternativ B"));
    // Each option has its plus 80 to the left and its minus 80 to the right: option A at -260 gets
    // -340 and -180, option B at 260 gets 180 and 340.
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
    MapPtr map = Corvala::empty(QCoreApplication::translate("MapTemplates", "Fishbone"));
    const QString problem = addNode(*map, 320, 0, QCoreApplication::translate("MapTemplates", "Problem"));
    const QString causes[] = {
        QCoreApplication::translate("MapTemplates", "Människor"),
        QCoreApplication::translate("MapTemplates", "Process"), QCoreApplication::translate("MapTemplates", "Verktyg"),
        QCoreApplication::translate("MapTemplates", "Material"), QCoreApplication::translate("MapTemplates", "Miljö")};
    for (int i = 0; i < 5; ++i) {
        // Even causes go to -140 and odd ones to 140, so they alternate sides as x grows by 140 a
        // step from -260. Below, i / 4 is an integer division: 0 for the first four, which keep
        // their y, and 1 for the fifth.
        const double s = i % 2 == 0 ? -140.0 : 140.0;
        // The fifth cause lies on the axis: -140 × 0, a negative zero.
        const double y = s * (1 - i / 4);
        // The edge runs from cause to problem, the reverse of the other layouts, where edges start
        // at the centre or root.
        link(*map, addNode(*map, i * 140.0 - 260, y, causes[i]), problem);
    }
    return map;
}

} // namespace MapTemplates
