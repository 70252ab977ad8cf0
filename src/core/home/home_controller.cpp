// SPDX-License-Identifier: Apache-2.0

#include "home/home_controller.h"

#include "app_state.h"
#include "services/map_templates.h"
#include "util/corvala_error.h"
#include "util/log.h"
#include "util/start_detached.h"

#include <QDate>
#include <QTime>

// Drives the home screen from the AppState it is given: the view's getters read through to that
// state, falling back to empty or zero values without one, and the state's signals are passed on
// as this object's own. The cards live in m_maps, which catches up with the state later through
// the event loop, so its countChanged leads back to updatePlaceholder. Changes to maps and
// templates go through run, which turns a CorvalaError into failed. The picker's two models stay
// empty until refreshTemplates fills them.
HomeController::HomeController(QObject *parent)
    : QObject(parent), m_maps(this), m_builtIns(this), m_mine(this) {
    connect(&m_maps, &MapListModel::countChanged, this, &HomeController::updatePlaceholder);
}

void HomeController::setState(AppState *state) {
    if (m_state == state)
        return;
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state) {
        connect(m_state, &AppState::changed, this, [this] {
            emit changed();
            // Needed besides countChanged: going from an empty gallery to an empty trash keeps the
            // count at 0, yet the placeholder must turn from NoMaps to EmptyTrash.
            updatePlaceholder();
        });
        connect(m_state, &AppState::tagsChanged, this, &HomeController::tagsChanged);
    }
    // The model refreshes at once here, not queued, so the updatePlaceholder below already sees
    // the new state's count.
    m_maps.setState(state);
    emit stateChanged();
    emit changed();
    emit tagsChanged();
    updatePlaceholder();
}

bool HomeController::showingTrash() const { return m_state && m_state->showingTrash(); }

void HomeController::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    m_maps.setSearchText(text);
    emit searchTextChanged();
    updatePlaceholder();
}

void HomeController::updatePlaceholder() {
    Placeholder next = Placeholder::None;
    // A search is asked about first, so an empty trash with a search text gives NoSearchMatch, not
    // EmptyTrash.
    if (m_maps.count() == 0)
        next = searching() ? Placeholder::NoSearchMatch : showingTrash() ? Placeholder::EmptyTrash : Placeholder::NoMaps;
    if (next == m_placeholder)
        return;
    m_placeholder = next;
    emit placeholderChanged();
}

QStringList HomeController::tags() const { return m_state ? m_state->allTags() : QStringList(); }

bool HomeController::tagRowShown() const { return !showingTrash() && !tags().isEmpty(); }

bool HomeController::filtering() const { return m_state && m_state->filterTag(); }

QString HomeController::filterTag() const {
    return m_state ? m_state->filterTag().value_or(QString()) : QString();
}

// showingTrash() is false without a state, so the pointer is known to be set on the right of the
// &&.
bool HomeController::trashHeaderShown() const { return showingTrash() && m_state->trashCount() > 0; }

QString HomeController::trashCountText() const { return trashCountText(m_state ? m_state->trashCount() : 0); }

QString HomeController::emptyTrashBody() const { return emptyTrashBody(m_state ? m_state->trashCount() : 0); }

// The bounds are strict: a width of exactly 1200 gives 3 columns, and exactly 560 gives 1.
int HomeController::columnsFor(double w) {
    if (w > 1200)
        return 4;
    if (w > 880)
        return 3;
    if (w > 560)
        return 2;
    return 1;
}

int HomeController::templateColumnsFor(double w) { return w > 760 ? 3 : w > 460 ? 2 : 1; }

// The count fills %Ln in the locale's digits and lets a loaded translation choose the word form.
QString HomeController::trashCountText(int count) { return tr("%Ln maps i papperskorgen", nullptr, count); }

QString HomeController::emptyTrashBody(int count) {
    return tr("Alla %Ln maps i papperskorgen raderas permanent. Detta kan inte ångras.", nullptr, count);
}

QString HomeController::dateText(const DateTime &time, const DateTime &now, const QLocale &locale) {
    const auto t = time.fields();
    const auto n = now.fields();
    // Compares calendar dates, not elapsed time: a map saved at 23:59 shows its date, not "idag",
    // two minutes later.
    if (t.year == n.year && t.month == n.month && t.day == n.day)
        return tr("idag %1").arg(locale.toString(QTime(t.hour, t.minute), QLocale::ShortFormat));
    return locale.toString(QDate(t.year, t.month, t.day), QLocale::ShortFormat);
}

QString HomeController::templateDescription(const QString &description, int nodeCount) {
    return description.isEmpty() ? tr("%Ln noder", nullptr, nodeCount) : description;
}

void HomeController::tapTag(const QString &tag) {
    if (!m_state)
        return;
    // The filter is an optional, so with no filter set this is false for any tag and the tap sets
    // one.
    if (m_state->filterTag() == tag)
        m_state->setFilterTag(std::nullopt);
    else
        m_state->setFilterTag(tag);
}

void HomeController::clearTagFilter() {
    if (m_state)
        m_state->setFilterTag(std::nullopt);
}

void HomeController::prepareSearch() { m_maps.prepareSearch(); }

void HomeController::refreshTemplates() {
    QList<TemplateListModel::Entry> builtIns;
    // The cards keep the order of MapTemplates::all(), which newMapFromTemplate relies on: a
    // card's row is the index it takes. Built-in cards get no id and keep their description as it
    // is, even when empty.
    for (const MapTemplate &t : MapTemplates::all())
        builtIns.append({QString(), t.name, t.description, t.builder()});
    QList<TemplateListModel::Entry> mine;
    if (m_state)
        for (const TemplatePtr &t : m_state->userTemplates())
            mine.append({t->id, t->name, templateDescription(t->description, int(t->snapshot->nodes.size())),
                         t->snapshot});
    m_builtIns.setEntries(std::move(builtIns));
    m_mine.setEntries(std::move(mine));
}

MapRef HomeController::newMapFromTemplate(int index) const {
    const QList<MapTemplate> all = MapTemplates::all();
    if (index < 0 || index >= all.size())
        return {};
    return MapRef(all[index].builder());
}

MapRef HomeController::newMapFromUserTemplate(const QString &id) const {
    if (!m_state)
        return {};
    // Hands out a clone under the template's name; the snapshot itself stays with the template and
    // its card.
    for (const TemplatePtr &t : m_state->userTemplates())
        if (t->id == id)
            return MapRef(t->snapshot->cloneAsNew(t->name));
    return {};
}

void HomeController::run(QCoro::Task<> task, std::function<void(HomeController *)> onDone) {
    // The lambda captures nothing on purpose: it is gone when run returns, while its coroutine may
    // still be suspended. Parameters are kept in the coroutine's own frame, so the task, the
    // callback and the guarded pointer last until the end.
    auto runner = [](QPointer<HomeController> self, QCoro::Task<> task,
                     std::function<void(HomeController *)> onDone) -> QCoro::Task<> {
        try {
            co_await task;
        } catch (const CorvalaError &e) {
            qCDebug(lcFiles) << "a change from the home screen failed:" << e.message();
            if (self)
                emit self->failed(e.message());
            co_return;
        }
        // Reached only on success, and outside the try, so an error thrown by onDone is not
        // reported as a failed operation.
        if (self && onDone)
            onDone(self);
    };
    startDetached(runner(this, std::move(task), std::move(onDone)));
}

void HomeController::saveNewMap(const MapRef &map) {
    if (!map.map || !m_state)
        return;
    // The callback holds the map's own pointer, since the caller's reference may be gone by the
    // time the save ends.
    run(m_state->save(map.map), [map = map.map](HomeController *self) { emit self->mapCreated(MapRef(map)); });
}

void HomeController::sendToTrash(const QString &id) {
    // No onDone here or in the operations below: success emits nothing from this class itself,
    // only a failure does.
    if (m_state)
        run(m_state->sendToTrash(id));
}

void HomeController::restoreFromTrash(const QString &id) {
    if (m_state)
        run(m_state->restoreFromTrash(id));
}

void HomeController::deleteForever(const QString &id) {
    if (m_state)
        run(m_state->deleteMap(id));
}

void HomeController::emptyTrash() {
    if (m_state)
        run(m_state->emptyTrash());
}

void HomeController::deleteTemplate(const QString &id) {
    if (m_state)
        run(m_state->deleteTemplate(id));
}
