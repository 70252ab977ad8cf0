// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"

#include <QList>
#include <QString>
#include <functional>

// A ready-made layout a new map can start from.
struct MapTemplate {
    QString name;
    QString description;
    std::function<MapPtr()> builder; // a fresh, independent map on every call
};

// The built-in layouts: code, not data.
namespace MapTemplates {

// The six layouts, always in the same order.
QList<MapTemplate> all();

MapPtr blank();
MapPtr radial();
MapPtr tree();
MapPtr project();
MapPtr compare();
MapPtr fishbone();

} // namespace MapTemplates
