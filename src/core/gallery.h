// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"
#include "models/link_curve.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QString>

// The decisions of the gallery and its cards, kept out of QML so they can be
// tested without a window.
namespace Gallery {

// Columns of the map grid for W, the width left for the cells.
int columnsFor(double cellWidth);

// "1 map i papperskorgen", "7 maps i papperskorgen".
QString trashCountText(int count);

// The body of the emptying question; always the plural "maps".
QString emptyTrashBody(int count);

// A card's date: "idag 09:05" when `time` falls on today's date, else
// "2024-03-07", as `locale` writes times and dates. The fields are read as
// the value states them.
QString dateText(const DateTime &time, const DateTime &now, const QLocale &locale = QLocale());

} // namespace Gallery

// Narrows a list of maps to those whose title, a tag or a node's text holds a
// needle (textContains). What is compared for each map is folded once and
// kept until the map is saved again: a key typed into the search then costs
// one scan per map, not a folding of all their texts.
class MapSearch {
public:
    // The maps that hold `needle`, in their order; all of them for a blank needle.
    MapList filter(const MapList &maps, const QString &needle);
    // Folds the texts of `maps` now, ahead of the first key.
    void prepare(const MapList &maps);

private:
    struct Entry {
        std::weak_ptr<Corvala> map; // expired once the map is gone, whatever comes at its address
        DateTime updatedAt;         // every save sets it anew
        QString text;
    };
    const QString &textOf(const MapPtr &map);

    QHash<const Corvala *, Entry> m_entries;
};

// Where a thumbnail draws a map: the whole map scaled into the area less an
// inset, centred, without an upper limit on the scale.
struct PreviewLayout {
    static constexpr double kGridStep = 14;
    static constexpr double kMarkWidth = 18;
    static constexpr double kMarkHeight = 10;

    double scale = 1;
    QPointF offset;      // a map point p is drawn at p * scale + offset
    QList<QRectF> marks; // one per node, in node order
    QList<LinkCurve> links; // one per edge whose ends both exist, in edge order

    static PreviewLayout compute(const Corvala &map, QSizeF area, double inset);
    QPointF place(QPointF mapPoint) const { return mapPoint * scale + offset; }
};
