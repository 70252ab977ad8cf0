#include "home_logic.h"

#include "app_state.h"
#include "gallery.h"
#include "qml_types.h"
#include "services/map_templates.h"
#include "util/corvala_error.h"
#include "util/start_detached.h"

#include <QJSEngine>

HomeLogic::HomeLogic(QObject *parent) : QObject(parent) {}

AppState *HomeLogic::state() const { return AppStateForeign::instance; }

int HomeLogic::columnsFor(double w) const { return Gallery::columnsFor(w); }

int HomeLogic::templateColumnsFor(double w) const { return w > 760 ? 3 : w > 460 ? 2 : 1; }

QString HomeLogic::trashCountText(int count) const { return Gallery::trashCountText(count); }

QString HomeLogic::emptyTrashBody(int count) const { return Gallery::emptyTrashBody(count); }

QVariantList HomeLogic::builtInTemplates() const {
    QVariantList out;
    for (const MapTemplate &t : MapTemplates::all())
        out.append(QVariantMap{{"name", t.name},
                               {"description", t.description},
                               {"map", QVariant::fromValue(MapRef(t.builder()))}});
    return out;
}

QVariantList HomeLogic::userTemplates() const {
    QVariantList out;
    if (!state())
        return out;
    for (const TemplatePtr &t : state()->userTemplates()) {
        const QString description = t->description.isEmpty()
            ? QStringLiteral("%1 noder").arg(t->snapshot->nodes.size())
            : t->description;
        out.append(QVariantMap{{"id", t->id},
                               {"name", t->name},
                               {"description", description},
                               {"map", QVariant::fromValue(MapRef(t->snapshot))}});
    }
    return out;
}

QVariant HomeLogic::buildFromTemplate(int index) const {
    const QList<MapTemplate> all = MapTemplates::all();
    if (index < 0 || index >= all.size())
        return {};
    return QVariant::fromValue(MapRef(all[index].builder()));
}

QVariant HomeLogic::buildFromUserTemplate(const QString &id) const {
    if (!state())
        return {};
    for (const TemplatePtr &t : state()->userTemplates())
        if (t->id == id)
            return QVariant::fromValue(MapRef(t->snapshot->cloneAsNew(t->name)));
    return {};
}

QString HomeLogic::titleOf(const QVariant &map) const {
    const MapRef ref = map.value<MapRef>();
    return ref.map ? ref.map->title : QString();
}

void HomeLogic::run(QCoro::Task<> task, QJSValue onDone, QVariant result) {
    auto runner = [](HomeLogic *self, QCoro::Task<> task, QJSValue onDone, QVariant result) -> QCoro::Task<> {
        try {
            co_await task;
        } catch (const CorvalaError &e) {
            emit self->failed(e.message());
            co_return;
        }
        if (onDone.isCallable()) {
            QJSEngine *engine = qjsEngine(self);
            onDone.call({engine ? engine->toScriptValue(result) : QJSValue()});
        }
    };
    startDetached(runner(this, std::move(task), std::move(onDone), std::move(result)));
}

void HomeLogic::saveNewMap(const QVariant &map, const QJSValue &onSaved) {
    const MapRef ref = map.value<MapRef>();
    if (!ref.map || !state())
        return;
    run(state()->save(ref.map), onSaved, map);
}

void HomeLogic::sendToTrash(const QString &id) {
    if (state())
        run(state()->sendToTrash(id));
}

void HomeLogic::restoreFromTrash(const QString &id) {
    if (state())
        run(state()->restoreFromTrash(id));
}

void HomeLogic::deleteForever(const QString &id) {
    if (state())
        run(state()->deleteMap(id));
}

void HomeLogic::emptyTrash() {
    if (state())
        run(state()->emptyTrash());
}

void HomeLogic::deleteTemplate(const QString &id) {
    if (state())
        run(state()->deleteTemplate(id));
}
