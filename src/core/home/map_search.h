// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"

#include <QHash>
#include <QString>
#include <memory>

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
