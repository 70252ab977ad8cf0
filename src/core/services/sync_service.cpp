#include "sync_service.h"

#include "services/auth_service.h"

SyncService::SyncService(AuthService &auth, MapsRepo &maps, UserTemplatesRepo &templates, QObject *parent)
    : QObject(parent), m_auth(auth), m_maps(maps), m_templates(templates) {
    m_maps.onSaved = [this](MapPtr map) { return _pushMap(std::move(map)); };
    m_maps.onDeleted = [this](QString id) { return _deleteRemoteMap(std::move(id)); };
    m_templates.onSaved = [this](TemplatePtr tpl) { return _pushTemplate(std::move(tpl)); };
    m_templates.onDeleted = [this](QString id) { return _deleteRemoteTemplate(std::move(id)); };
}

// Without a backend client there is never a signed-in user to send to.
QCoro::Task<> SyncService::_pushMap(MapPtr) { co_return; }
QCoro::Task<> SyncService::_deleteRemoteMap(QString) { co_return; }
QCoro::Task<> SyncService::_pushTemplate(TemplatePtr) { co_return; }
QCoro::Task<> SyncService::_deleteRemoteTemplate(QString) { co_return; }
