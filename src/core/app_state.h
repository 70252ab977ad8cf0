// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"
#include "services/auth_service.h"
#include "services/maps_repo.h"
#include "services/sync_service.h"
#include "services/user_templates_repo.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The one observable object every screen reads: the little state of the whole
// interface, the lists derived from the repositories, and the operations
// screens use to change maps and templates. Nothing here is kept between runs.
class AppState : public QObject {
    Q_OBJECT
    Q_PROPERTY(ThemeChoice theme READ theme WRITE setTheme NOTIFY changed)
    Q_PROPERTY(bool showingTrash READ showingTrash NOTIFY changed)
    Q_PROPERTY(QVariant filterTag READ filterTagValue NOTIFY changed)
    Q_PROPERTY(int trashCount READ trashCount NOTIFY changed)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY changed)
    Q_PROPERTY(QStringList allTags READ allTags NOTIFY tagsChanged)
    // The titles of the maps that hold conflict copies not yet gone through.
    Q_PROPERTY(QStringList conflictedMaps READ conflictedMaps NOTIFY changed)
    Q_PROPERTY(AuthService *auth READ authService CONSTANT)
    Q_PROPERTY(SyncService *sync READ syncService CONSTANT)

public:
    enum class ThemeChoice { System, Light, Dark };
    Q_ENUM(ThemeChoice)

    AppState(AuthService &auth, MapsRepo &maps, SyncService &sync, UserTemplatesRepo &templates,
             QObject *parent = nullptr);

    AuthService &auth() const { return m_auth; }
    SyncService &sync() const { return m_sync; }

    ThemeChoice theme() const { return m_theme; }
    bool showingTrash() const { return m_showingTrash; }
    std::optional<QString> filterTag() const { return m_filterTag; }

    // Each call computes its list afresh from the repositories.
    MapList allMaps() const;
    MapList activeMaps() const;
    MapList trashedMaps() const;
    int trashCount() const;
    int activeCount() const { return int(allMaps().size()) - trashCount(); }
    // Kept until the maps change: QML reads a list property once per
    // element, so computing it on every read would cost n² sorts.
    QStringList allTags() const;
    QStringList conflictedMaps() const;
    // What the gallery shows: the trash, or the active maps under the tag filter.
    MapList maps() const;
    TemplateList userTemplates() const;

    QCoro::Task<> save(MapPtr map);
    QCoro::Task<> deleteMap(QString id);
    QCoro::Task<> sendToTrash(QString id);
    QCoro::Task<> restoreFromTrash(QString id);
    QCoro::Task<> emptyTrash();
    QCoro::Task<> saveTemplate(TemplatePtr tpl);
    QCoro::Task<> deleteTemplate(QString id);
    // Reads a JSON Canvas file into a new map and saves it like any new map;
    // the map's id. Raises CorvalaError with the text for the user, and then
    // nothing has been made.
    // An empty id, and nothing saved, when `wanted` says no once the file
    // is read.
    QCoro::Task<QString> importJsonCanvas(QString path, std::function<bool()> wanted = {});
    // For QML, with a file URL from a dialog: ends in jsonCanvasImported or
    // importFailed; an import that another has followed ends in silence.
    Q_INVOKABLE void importJsonCanvasFile(const QUrl &file);
    // The running import makes nothing after all (importCancelled, unless
    // another import has begun since), unless its map is already being saved.
    Q_INVOKABLE void cancelImport();

    void setFilterTag(std::optional<QString> tag);
    Q_INVOKABLE void setTheme(AppState::ThemeChoice choice);
    Q_INVOKABLE void showTrash();
    Q_INVOKABLE void showActive();
    // For QML: a string sets the filter, null or undefined clears it.
    Q_INVOKABLE void setFilterTagValue(const QVariant &tag);

    static QString generateId();

signals:
    void changed();
    // Also announced by changed(); only when the list of tags is different.
    void tagsChanged();
    // The saved map of an import, to be opened.
    void jsonCanvasImported(const QString &mapId);
    // Why an import made nothing.
    void importFailed(const QString &message);
    void importCancelled();
    // The server's copy took the place of a held map; before: that map as it
    // was then. The editor holding the map takes the change into its object.
    void mapReplacedFromServer(const Corvala &before, const MapPtr &after);

private:
    // Counts imports begun and cancelled: an import goes on while it is the last.
    int m_importRun = 0;
    // The import last cancelled, while no other has begun.
    int m_cancelledImport = -1;
    QVariant filterTagValue() const { return m_filterTag ? QVariant(*m_filterTag) : QVariant(); }
    AuthService *authService() const { return &m_auth; }
    SyncService *syncService() const { return &m_sync; }
    QCoro::Task<> setTrashed(QString id, bool trashed);
    void mapsChanged();
    QStringList collectTags() const;

    AuthService &m_auth;
    MapsRepo &m_mapsRepo;
    SyncService &m_sync;
    UserTemplatesRepo &m_templatesRepo;

    ThemeChoice m_theme = ThemeChoice::Dark;
    bool m_showingTrash = false;
    std::optional<QString> m_filterTag;
    mutable QStringList m_allTags;
    mutable quint64 m_tagsRevision = ~quint64(0);
    mutable QStringList m_conflicted;
    mutable quint64 m_conflictsRevision = ~quint64(0);
    QStringList m_announcedTags;
};

using ThemeChoice = AppState::ThemeChoice;
