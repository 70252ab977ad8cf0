// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "app_services.h"
#include "test_support.h"

#include <QTemporaryDir>

// Everything AppState is built from, over a temporary data directory.
struct StateFixture {
    QTemporaryDir tmp;
    AppServices services;
    MapsRepo *maps = nullptr;
    UserTemplatesRepo *templates = nullptr;
    AppState *state = nullptr;

    StateFixture() {
        await(AppServices::start(services, {.dataDir = tmp.path()}));
        maps = services.maps.get();
        templates = services.templates.get();
        state = services.state.get();
        drainEvents(); // the loads' own snapshots
    }

    // A map saved directly, oldest first: later calls stand before earlier ones.
    MapPtr add(const QString &title, QStringList tags = {}, bool trashed = false) {
        MapPtr map = Corvala::empty(title);
        map->tags = tags;
        map->trashed = trashed;
        await(state->save(map));
        return map;
    }
};
