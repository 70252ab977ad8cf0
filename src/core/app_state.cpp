// SPDX-License-Identifier: Apache-2.0

#include "app_state.h"

#include "models/json_canvas.h"
#include "services/auth_service.h"
#include "services/maps_repo.h"
#include "services/sync_service.h"
#include "util/corvala_error.h"
#include "util/log.h"
#include "util/start_detached.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

namespace {

// Code-unit order, case-sensitive: "A" < "a" < "z" < "Ä" < "Å" < "Ö".
bool codeUnitLess(const QString &a, const QString &b) { return a.compare(b, Qt::CaseSensitive) < 0; }

} // namespace

AppState::AppState(AuthService &auth, MapsRepo &maps, SyncService &sync, UserTemplatesRepo &templates, QObject *parent)
    : QObject(parent), m_auth(auth), m_mapsRepo(maps), m_sync(sync), m_templatesRepo(templates) {
    // The repositories already deliver their snapshots from the event loop.
    m_announcedTags = allTags();
    connect(&m_mapsRepo, &MapsRepo::changes, this, &AppState::mapsChanged);
    connect(&m_mapsRepo, &MapsRepo::replacedFromServer, this, &AppState::mapReplacedFromServer);
    connect(&m_templatesRepo, &UserTemplatesRepo::changes, this, &AppState::changed);
    connect(&m_auth, &AuthService::changed, this, &AppState::changed);
    connect(&m_sync, &SyncService::changed, this, &AppState::changed);
}

MapList AppState::allMaps() const { return m_mapsRepo.all(); }

MapList AppState::activeMaps() const {
    MapList out;
    for (const MapPtr &m : m_mapsRepo.all())
        if (!m->trashed)
            out.append(m);
    return out;
}

MapList AppState::trashedMaps() const {
    MapList out;
    for (const MapPtr &m : m_mapsRepo.all())
        if (m->trashed)
            out.append(m);
    return out;
}

int AppState::trashCount() const {
    // One list is held for the whole count, so that both iterators belong to the same container.
    const MapList all = m_mapsRepo.all();
    return int(std::count_if(all.begin(), all.end(), [](const MapPtr &m) { return m->trashed; }));
}

// Repairs the filter and announces the tags before changed(), so that a slot reading maps() or the
// filter already sees a consistent state. With the filter on "b" and the remaining tags "a" and
// "c", the filter is reset and both signals are sent.
void AppState::mapsChanged() {
    const QStringList tags = allTags();
    // A filter on a tag that no active map carries any more would hide every
    // map with nothing on screen to undo it (the tag row has no chip for it).
    if (m_filterTag && !std::binary_search(tags.begin(), tags.end(), *m_filterTag, codeUnitLess))
        m_filterTag.reset();
    if (tags != m_announcedTags) {
        m_announcedTags = tags;
        emit tagsChanged();
    }
    emit changed();
}

QStringList AppState::conflictedMaps() const {
    if (m_conflictsRevision != m_mapsRepo.revision()) {
        m_conflicted.clear();
        for (const MapPtr &m : m_mapsRepo.all())
            if (std::any_of(m->nodes.cbegin(), m->nodes.cend(), [](const MapNode &n) { return !n.conflictOf.isEmpty(); }))
                m_conflicted.append(m->title.isEmpty() ? Corvala::defaultTitle() : m->title);
        m_conflictsRevision = m_mapsRepo.revision();
    }
    return m_conflicted;
}

// Collects again only when the repository's revision has moved. This relies on the revision
// changing with every change of the maps; m_tagsRevision starts at the largest quint64, so that
// the first call collects.
QStringList AppState::allTags() const {
    if (m_tagsRevision != m_mapsRepo.revision()) {
        m_allTags = collectTags();
        m_tagsRevision = m_mapsRepo.revision();
    }
    return m_allTags;
}

QStringList AppState::collectTags() const {
    QSet<QString> seen;
    for (const MapPtr &m : m_mapsRepo.all())
        if (!m->trashed)
            for (const QString &t : m->tags)
                seen.insert(t);
    QStringList tags(seen.begin(), seen.end());
    // The set has no defined order. mapsChanged() needs this exact order for its binary search,
    // and without it an unchanged set of tags could compare as a different list.
    std::sort(tags.begin(), tags.end(), codeUnitLess);
    return tags;
}

// The trash ignores the tag filter, even one that was set while the trash is shown.
MapList AppState::maps() const {
    if (m_showingTrash)
        return trashedMaps();
    MapList active = activeMaps();
    if (!m_filterTag)
        return active;
    MapList out;
    for (const MapPtr &m : active)
        if (m->tags.contains(*m_filterTag, Qt::CaseSensitive))
            out.append(m);
    return out;
}

TemplateList AppState::userTemplates() const { return m_templatesRepo.all(); }

QCoro::Task<> AppState::save(MapPtr map) { co_await m_mapsRepo.save(std::move(map)); }

QCoro::Task<> AppState::deleteMap(QString id) { co_await m_mapsRepo.remove(std::move(id)); }

// An id for which the repository gives no map ends quietly, with nothing saved.
QCoro::Task<> AppState::setTrashed(QString id, bool trashed) {
    MapPtr map = m_mapsRepo.byId(id);
    if (!map)
        co_return;
    map->trashed = trashed;
    co_await save(std::move(map));
}

QCoro::Task<> AppState::sendToTrash(QString id) { co_await setTrashed(std::move(id), true); }

QCoro::Task<> AppState::restoreFromTrash(QString id) { co_await setTrashed(std::move(id), false); }

QCoro::Task<> AppState::emptyTrash() {
    // The ids of this moment: maps trashed while this runs stay in the trash.
    QStringList ids;
    for (const MapPtr &m : trashedMaps())
        ids.append(m->id);
    // Deletes one at a time; an exception from one deletion ends the loop and leaves the remaining
    // maps in the trash.
    for (const QString &id : ids)
        co_await deleteMap(id);
}

QCoro::Task<> AppState::saveTemplate(TemplatePtr tpl) { co_await m_templatesRepo.save(std::move(tpl)); }

QCoro::Task<> AppState::deleteTemplate(QString id) { co_await m_templatesRepo.remove(std::move(id)); }

QCoro::Task<QString> AppState::importJsonCanvas(QString path, std::function<bool()> wanted, QString *note) {
    struct Read {
        MapPtr map;
        QString error;
        QString note;
    };
    // Reading and checking a large file takes a moment: not on the UI thread.
    auto job = [path]() -> Read {
        try {
            MapPtr map = JsonCanvas::readFile(path);
            QString note = JsonCanvas::importNote(*map);
            return {std::move(map), {}, std::move(note)};
        } catch (const CorvalaError &e) {
            return {nullptr, e.message(), {}};
        }
    };
    QFuture<Read> done = QtConcurrent::run(std::move(job));
    co_await done;
    const MapPtr map = done.result().map;
    if (!map)
        throw CorvalaError(done.result().error);
    if (wanted && !wanted())
        co_return QString();
    if (note)
        *note = done.result().note;
    co_await save(map);
    // A copy: QCoro moves from a non-const lvalue handed to co_return.
    co_return QString(map->id);
}

void AppState::importJsonCanvasFile(const QUrl &file) {
    auto run = [](QPointer<AppState> self, QString path, QString name, int importRun) -> QCoro::Task<> {
        QString id, failure, note;
        const auto wanted = [self, importRun] { return self && self->m_importRun == importRun; };
        try {
            id = co_await self->importJsonCanvas(path, wanted, &note);
        } catch (const CorvalaError &e) {
            // Several files may be on their way: the message names the one.
            failure = tr("Kunde inte importera \"%1\": %2").arg(name, e.message());
            qCDebug(lcFiles) << "importing" << path << "failed:" << e.message();
        }
        if (!self)
            co_return;
        // A later import has the message bar: this one's end would cover its progress.
        if (self->m_importRun != importRun && self->m_cancelledImport != importRun)
            co_return;
        if (!failure.isNull())
            emit self->importFailed(failure);
        else if (id.isEmpty())
            emit self->importCancelled();
        else
            emit self->jsonCanvasImported(id, note);
    };
    // A plain path is taken as it is; another scheme than file is no file here.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.scheme().isEmpty() ? file.path() : QString();
    const QString name = path.isEmpty() ? file.fileName().isEmpty() ? file.toDisplayString() : file.fileName()
                                        : QFileInfo(path).fileName();
    m_cancelledImport = -1;
    startDetached(run(this, path, name, ++m_importRun));
}

void AppState::cancelImport() {
    m_cancelledImport = m_importRun;
    ++m_importRun;
}

// The tag is not checked against allTags(); one that no active map carries gives an empty gallery
// until the next map change resets it.
void AppState::setFilterTag(std::optional<QString> tag) {
    m_filterTag = std::move(tag);
    emit changed();
}

void AppState::setFilterTagValue(const QVariant &tag) {
    if (tag.isNull() || !tag.isValid())
        setFilterTag(std::nullopt);
    else
        setFilterTag(tag.toString());
}

void AppState::setTheme(ThemeChoice choice) {
    m_theme = choice;
    emit changed();
}

// The filter is dropped, not remembered, so showActive() afterwards lists every active map.
void AppState::showTrash() {
    m_showingTrash = true;
    m_filterTag.reset();
    emit changed();
}

void AppState::showActive() {
    m_showingTrash = false;
    emit changed();
}

QString AppState::generateId() { return Corvala::newId(); }
