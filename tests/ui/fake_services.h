// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "core/backend/supabase_client.h"
#include "core/services/auth_service.h"
#include "core/services/maps_repo.h"
#include "core/services/sync_service.h"
#include "core/services/user_templates_repo.h"

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

// Stand-ins for the two services, for views that take them as typed
// properties (`property AuthService auth`): a test sets what the view shows.
//
// Each is a real service over an unconfigured backend client, so the real
// part stays signed out and offline and sends nothing. The properties and
// the method QML uses are declared again here under the same names: QML
// looks names up on the object's own class first, so views read these. C++
// calling the base class's getters would still see the real, idle state; no
// C++ code is handed a fake.

class FakeAuthService : public AuthService {
    Q_OBJECT
    Q_PROPERTY(bool isLoggedIn MEMBER m_loggedIn NOTIFY fakeChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY fakeChanged)
    // Whether there is a project to sign in to; a test may say there is none.
    Q_PROPERTY(bool configured MEMBER m_configured NOTIFY fakeChanged)
    // How often signOutInBackground() was called.
    Q_PROPERTY(int signOuts MEMBER m_signOuts NOTIFY fakeChanged)

public:
    explicit FakeAuthService(QObject *parent = nullptr) : AuthService(*new SupabaseClient({}, {}, {}), parent) {
        client().setParent(this);
    }

    // Like the real one, the session is gone on this device at once.
    Q_INVOKABLE void signOutInBackground() {
        ++m_signOuts;
        m_loggedIn = false;
        m_email.clear();
        emit fakeChanged();
    }

signals:
    void fakeChanged();

private:
    bool m_loggedIn = false;
    QString m_email;
    bool m_configured = true;
    int m_signOuts = 0;
};

// What the real part of a FakeSyncService hooks into: nobody can sign in to
// an unconfigured client, and the repositories are never loaded.
struct InertSyncBackend : QObject {
    SupabaseClient client{{}, {}, {}};
    AuthService auth{client};
    MapsRepo maps;
    UserTemplatesRepo templates;
};

class FakeSyncService : public SyncService {
    Q_OBJECT
    Q_PROPERTY(SyncService::Status status MEMBER m_fakeStatus NOTIFY fakeChanged)
    Q_PROPERTY(QString lastError MEMBER m_fakeError NOTIFY fakeChanged)
    Q_PROPERTY(QString errorDetail MEMBER m_fakeDetail NOTIFY fakeChanged)
    Q_PROPERTY(QStringList unsent MEMBER m_fakeUnsent NOTIFY fakeChanged)

public:
    explicit FakeSyncService(QObject *parent = nullptr) : FakeSyncService(new InertSyncBackend, parent) {}

signals:
    void fakeChanged();

private:
    FakeSyncService(InertSyncBackend *backend, QObject *parent)
        : SyncService(backend->auth, backend->maps, backend->templates, parent) {
        // Deleted with the QObject part, after SyncService has let go of it.
        backend->setParent(this);
    }

    SyncService::Status m_fakeStatus = SyncService::Status::Offline;
    QString m_fakeError;
    QString m_fakeDetail;
    QStringList m_fakeUnsent;
};

// As FakeAuthService and FakeSyncService in `import Corvala.Testing`.
inline void registerFakeServices() {
    qmlRegisterType<FakeAuthService>("Corvala.Testing", 1, 0, "FakeAuthService");
    qmlRegisterType<FakeSyncService>("Corvala.Testing", 1, 0, "FakeSyncService");
}
