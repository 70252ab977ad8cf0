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
    MapPtr map;

    QString id() const { return map ? map->id : QString(); }
    friend bool operator==(const MapRef &a, const MapRef &b) { return a.map == b.map; }
};

Q_DECLARE_METATYPE(MapRef)
