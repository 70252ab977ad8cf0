// SPDX-License-Identifier: Apache-2.0

#include "map_search.h"

#include "util/text_match.h"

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

const QString &MapSearch::textOf(const MapPtr &map) {
    Entry &entry = m_entries[map.get()];
    if (entry.map.lock() == map && entry.updatedAt == map->updatedAt)
        return entry.text;
    // One text, the parts apart by a character no needle holds, so that no
    // match runs from one part into the next.
    constexpr QChar kApart = u'\u001F';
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
