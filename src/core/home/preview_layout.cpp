// SPDX-License-Identifier: Apache-2.0

#include "preview_layout.h"

#include <algorithm>
#include <limits>

// Fits the box around all nodes into the area and derives everything drawn from that one scale and
// offset. The scale and offset come first, because place uses them for the node centres, and the
// centres in turn give the marks and the ends of the links. Colours and link looks are added only
// where some node or link has one. A map without nodes keeps the defaults: scale 1 and empty
// lists.
PreviewLayout PreviewLayout::compute(const Corvala &map, QSizeF area, double inset) {
    PreviewLayout out;
    if (map.nodes.isEmpty())
        return out;

    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const MapNode &n : map.nodes) {
        minX = std::min(minX, n.x - n.w / 2);
        maxX = std::max(maxX, n.x + n.w / 2);
        minY = std::min(minY, n.y - n.h / 2);
        maxY = std::max(maxY, n.y + n.h / 2);
    }
    // At least 1, so that nodes without extent do not lead to a division by zero.
    const double bw = std::max(1.0, maxX - minX);
    const double bh = std::max(1.0, maxY - minY);
    const double W = area.width(), H = area.height();
    out.scale = std::min((W - 2 * inset) / bw, (H - 2 * inset) / bh);
    // Centres the scaled box, then shifts its corner there. A box from x 100 to 300 and 50 high,
    // in an area of 120 by 80 with inset 10, gets scale min(0.5, 1.2) = 0.5 and x offset 10 - 50 =
    // -40, so x 100 lands on 10.
    out.offset = QPointF((W - bw * out.scale) / 2 - minX * out.scale, (H - bh * out.scale) / 2 - minY * out.scale);

    QList<QPointF> centres;
    centres.reserve(map.nodes.size());
    out.marks.reserve(map.nodes.size());
    for (const MapNode &n : map.nodes) {
        const QPointF c = out.place(QPointF(n.x, n.y));
        centres.append(c);
        out.marks.append(QRectF(c.x() - kMarkWidth / 2, c.y() - kMarkHeight / 2, kMarkWidth, kMarkHeight));
    }
    const QList<LinkCurve::Ends> links = LinkCurve::linksOf(map);
    out.links.reserve(links.size());
    for (const LinkCurve::Ends &e : links)
        out.links.append(LinkCurve::between(centres[e.from], centres[e.to]));

    // Most maps have no colours, arrowheads or labels: nothing more to keep.
    if (std::any_of(map.nodes.cbegin(), map.nodes.cend(), [](const MapNode &n) { return !n.color.isEmpty(); })) {
        out.markColors.reserve(map.nodes.size());
        for (const MapNode &n : map.nodes)
            out.markColors.append(n.color);
    }
    const auto hasLook = [&](const LinkCurve::Ends &e) {
        // Goes through e.edge, as edges without both ends have no link and the positions can
        // differ.
        const MapEdge &edge = map.edges[e.edge];
        return !edge.color.isEmpty() || edge.arrowAtFrom() || edge.arrowAtTo() || !edge.label.trimmed().isEmpty();
    };
    if (std::any_of(links.cbegin(), links.cend(), hasLook)) {
        out.linkLooks.reserve(links.size());
        for (const LinkCurve::Ends &e : links) {
            const MapEdge &edge = map.edges[e.edge];
            out.linkLooks.append(
                {edge.color, edge.arrowAtFrom(), edge.arrowAtTo(), !edge.label.trimmed().isEmpty(), e.from, e.to});
        }
    }
    return out;
}
