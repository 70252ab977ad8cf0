// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"

#include <QMetaType>
#include <QObject>

// A map handed to QML views as a value: QML passes it along (from a list model
// to a thumbnail) without looking inside.
struct MapRef {
    Q_GADGET
    Q_PROPERTY(QString id READ id)

public:
    MapRef() = default;
    explicit MapRef(MapPtr m) : map(std::move(m)), stamp(map ? map->updatedAt.microsSinceEpoch() : 0) {}

    MapPtr map;
    // The map's change time when the reference was made: a map saved since
    // compares different, so views bound to it redraw.
    qint64 stamp = 0;

    QString id() const { return map ? map->id : QString(); }
    friend bool operator==(const MapRef &a, const MapRef &b) { return a.map == b.map && a.stamp == b.stamp; }
};

Q_DECLARE_METATYPE(MapRef)
