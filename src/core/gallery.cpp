// SPDX-License-Identifier: Apache-2.0

#include "gallery.h"

#include "util/text_match.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QtMath>
#include <algorithm>
#include <limits>

namespace Gallery {

// Works out what a gallery of maps shows: its number of columns, its wording for trash and dates,
// its search hits and the geometry of its previews. Search runs over one folded text per map, kept
// between calls and made again when the map's updatedAt differs, so a new needle normally costs
// only a scan; prepare() fills these texts ahead of the first search. The column limits are
// exclusive: a width of 560 gives one column, 561 gives two.
int columnsFor(double w) {
    if (w > 1200)
        return 4;
    if (w > 880)
        return 3;
    if (w > 560)
        return 2;
    return 1;
}

QString trashCountText(int count) {
    return count == 1 ? QCoreApplication::translate("Gallery", "1 map i papperskorgen")
                      : QCoreApplication::translate("Gallery", "%1 maps i papperskorgen").arg(count);
}

QString emptyTrashBody(int count) {
    return QCoreApplication::translate(
        "Gallery", "Alla %n maps i papperskorgen raderas permanent. Detta kan inte ångras.", nullptr, count);
}

// Compares calendar days, not elapsed hours: a map changed at 23:59 is shown by its date two
// minutes later.
QString dateText(const DateTime &time, const DateTime &now, const QLocale &locale) {
    const auto t = time.fields();
    const auto n = now.fields();
    if (t.year == n.year && t.month == n.month && t.day == n.day)
        return QCoreApplication::translate("Gallery", "idag %1")
            .arg(locale.toString(QTime(t.hour, t.minute), QLocale::ShortFormat));
    return locale.toString(QDate(t.year, t.month, t.day), QLocale::ShortFormat);
}

} // namespace Gallery

// Keeps the order of `maps`, and returns them all when nothing is left of the needle after
// folding. For 100 maps, expired entries are cleared once the table holds more than 264.
MapList MapSearch::filter(const MapList &maps, const QString &needle) {
    const QString folded = TextMatch::foldNeedle(needle);
    if (folded.isEmpty())
        return maps;
    // Maps deleted since: their entries would only grow the table.
    if (m_entries.size() > 2 * maps.size() + 64)
        m_entries.removeIf([](const auto &it) { return it.value().map.expired(); });
    MapList out;
    for (const MapPtr &m : maps)
        if (TextMatch::foldedContains(textOf(m), folded))
            out.append(m);
    return out;
}

void MapSearch::prepare(const MapList &maps) {
    for (const MapPtr &m : maps)
        textOf(m);
}

// The result refers into the table, so use it before the next call, which may add an entry.
const QString &MapSearch::textOf(const MapPtr &map) {
    // Keyed by address, which a new map may get after an old one is gone; the lock() test below
    // keeps it from inheriting the old text.
    Entry &entry = m_entries[map.get()];
    if (entry.map.lock() == map && entry.updatedAt == map->updatedAt)
        return entry.text;
    // One text, the parts apart by a character no needle holds, so that no
    // match runs from one part into the next.
    constexpr QChar kApart = u'\u001F';
    // Counts one extra character per tag and node for the separator, so the append loops need not
    // grow the string.
    qsizetype size = map->title.size();
    for (const QString &tag : map->tags)
        size += 1 + tag.size();
    for (const MapNode &n : map->nodes)
        size += 1 + n.text.size();
    QString all;
    all.reserve(size);
    all += map->title;
    for (const QString &tag : map->tags)
        all.append(kApart).append(tag);
    for (const MapNode &n : map->nodes)
        all.append(kApart).append(n.text);
    entry = {map, map->updatedAt, TextMatch::fold(all)};
    return entry.text;
}

// Fits the box around all nodes into `area`. For a 200 by 100 area, inset 10 and a 360 by 80 box,
// the ratios are 0.5 and 1; the smaller wins, so both sides fit.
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
    // At least one unit, so that a lone node without size does not divide by zero.
    const double bw = std::max(1.0, maxX - minX);
    const double bh = std::max(1.0, maxY - minY);
    const double W = area.width(), H = area.height();
    out.scale = std::min((W - 2 * inset) / bw, (H - 2 * inset) / bh);
    // Centres the scaled box: in the example above, a minX of -100 gives an x offset of 10 + 50 =
    // 60, and the left edge lands at 10.
    out.offset = QPointF((W - bw * out.scale) / 2 - minX * out.scale, (H - bh * out.scale) / 2 - minY * out.scale);

    QList<QPointF> centres;
    centres.reserve(map.nodes.size());
    out.marks.reserve(map.nodes.size());
    // Marks have a fixed size whatever the node's own. One centre is added per node, in map order,
    // since the links below look them up by index.
    for (const MapNode &n : map.nodes) {
        const QPointF c = out.place(QPointF(n.x, n.y));
        centres.append(c);
        out.marks.append(QRectF(c.x() - kMarkWidth / 2, c.y() - kMarkHeight / 2, kMarkWidth, kMarkHeight));
    }
    const QList<LinkCurve::Ends> links = LinkCurve::linksOf(map);
    out.links.reserve(links.size());
    for (const LinkCurve::Ends &e : links)
        out.links.append(LinkCurve::between(centres[e.from], centres[e.to]));
    return out;
}
