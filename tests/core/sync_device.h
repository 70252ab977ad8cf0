// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "app_services.h"
#include "localbase_process.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QTest>

// One device of a user: its own data directory, repositories, services and
// state, started the program's way against a localbase server.
struct SyncDevice : AppServices {
    QTemporaryDir dir;

    explicit SyncDevice(const LocalbaseProcess &server) { open(server); }
    ~SyncDevice() { close(); }

    void open(const LocalbaseProcess &server) {
        await(
            AppServices::start(*this, {.dataDir = dir.path(), .backendUrl = server.url(), .backendKey = server.key()}));
    }

    // False when the sync did not settle in time; everything is closed anyway.
    bool close() {
        const bool settled = !sync || QTest::qWaitFor([this] { return sync->isSettled(); }, kEventGuardMs);
        shutdown();
        return settled;
    }

    bool idle() const { return sync->isSettled() && sync->status() == SyncStatus::Idle; }
};
