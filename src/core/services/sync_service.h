#pragma once

#include "services/maps_repo.h"
#include "services/user_templates_repo.h"

#include <QObject>

class AuthService;

// Keeps this device's maps and templates and the signed-in user's backend
// rows in step. Nothing is sent while nobody is signed in.
class SyncService : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastError NOTIFY changed)

public:
    enum class Status { Offline, Connecting, Syncing, Idle, Error };
    Q_ENUM(Status)

    // Installs the repositories' hooks.
    SyncService(AuthService &auth, MapsRepo &maps, UserTemplatesRepo &templates, QObject *parent = nullptr);

    Status status() const { return m_status; }
    QString lastError() const { return m_lastError; }

signals:
    void changed();

private:
    QCoro::Task<> _pushMap(MapPtr map);
    QCoro::Task<> _deleteRemoteMap(QString id);
    QCoro::Task<> _pushTemplate(TemplatePtr tpl);
    QCoro::Task<> _deleteRemoteTemplate(QString id);

    AuthService &m_auth;
    MapsRepo &m_maps;
    UserTemplatesRepo &m_templates;
    Status m_status = Status::Offline;
    QString m_lastError;
};

using SyncStatus = SyncService::Status;
