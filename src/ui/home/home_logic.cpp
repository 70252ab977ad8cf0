// SPDX-License-Identifier: Apache-2.0

#include "home_logic.h"

#include "app_state.h"
#include "gallery.h"
#include "qml_types.h"
#include "services/map_templates.h"
#include "util/corvala_error.h"
#include "util/log.h"
#include "util/start_detached.h"

#include <QJSEngine>
#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>

HomeLogic::HomeLogic(QObject *parent) : QObject(parent) {}

AppState *HomeLogic::state() const { return AppStateForeign::instance; }

int HomeLogic::columnsFor(double w) const { return Gallery::columnsFor(w); }

int HomeLogic::templateColumnsFor(double w) const { return w > 760 ? 3 : w > 460 ? 2 : 1; }

QString HomeLogic::trashCountText(int count) const { return Gallery::trashCountText(count); }

QString HomeLogic::emptyTrashBody(int count) const { return Gallery::emptyTrashBody(count); }

namespace {

// Narrows the chips of one line until they fit `room`: the narrow ones keep
// their width and the wide ones share the rest equally, none narrowed below
// `least`.
QList<double> shareLine(const QList<double> &wanted, double room, double least) {
    QList<int> order(wanted.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return wanted[a] < wanted[b]; });
    QList<double> out(wanted.size());
    double left = room;
    for (qsizetype k = 0; k < order.size(); ++k) {
        const double share = left / double(order.size() - k);
        const double w = std::min(wanted[order[k]], std::max(least, share));
        out[order[k]] = w;
        left -= w;
    }
    return out;
}

} // namespace

QList<HomeLogic::ChipPlace> HomeLogic::placeChips(const QList<double> &widths, double lineWidth, int maxLines,
                                                  double spacing, double least) {
    const qsizetype n = widths.size();
    QList<ChipPlace> best;
    if (n == 0)
        return best;
    maxLines = std::max(1, maxLines);
    lineWidth = std::max(0.0, lineWidth);

    // At their own widths, flowing onto further lines as needed.
    {
        QList<ChipPlace> flow;
        double x = 0;
        int line = 0;
        for (double w : widths) {
            w = std::min(w, lineWidth);
            if (x > 0 && x + w > lineWidth) {
                ++line;
                x = 0;
            }
            flow.append({x, line, w});
            x += w + spacing;
        }
        if (line < maxLines)
            return flow;
    }

    // Too many lines: of every way to cut the row into at most maxLines lines
    // (breaks between chips, order kept), take the one that narrows the
    // chips least. A handful of chips at most: 2^(n-1) ways.
    const qsizetype cuts = std::min<qsizetype>(n - 1, 10);
    double bestLoss = std::numeric_limits<double>::infinity();
    for (quint32 mask = 0; mask < (1u << cuts); ++mask) {
        if (std::popcount(mask) + 1 > maxLines)
            continue;
        QList<ChipPlace> places;
        double loss = 0;
        qsizetype start = 0;
        int line = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const bool lineEnds = i == n - 1 || (i < cuts && (mask & (1u << i)));
            if (!lineEnds)
                continue;
            const QList<double> wanted = widths.mid(start, i - start + 1);
            const QList<double> got = shareLine(wanted, lineWidth - spacing * double(wanted.size() - 1), least);
            double x = 0;
            for (qsizetype k = 0; k < got.size(); ++k) {
                places.append({x, line, got[k]});
                loss += wanted[k] - got[k];
                x += got[k] + spacing;
            }
            start = i + 1;
            ++line;
        }
        if (loss < bestLoss - 1e-9) {
            bestLoss = loss;
            best = places;
        }
    }
    return best;
}

QVariantList HomeLogic::placeTagChips(const QVariantList &widths, double lineWidth, int maxLines, double spacing,
                                      double least) const {
    QList<double> in;
    for (const QVariant &w : widths)
        in.append(w.toDouble());
    QVariantList out;
    for (const ChipPlace &p : placeChips(in, lineWidth, maxLines, spacing, least))
        out.append(QVariantMap{{"x", p.x}, {"line", p.line}, {"width", p.width}});
    return out;
}

QVariantList HomeLogic::builtInTemplates() const {
    QVariantList out;
    for (const MapTemplate &t : MapTemplates::all()) {
        const MapPtr map = t.builder();
        out.append(QVariantMap{{"name", t.name},
                               {"description", t.description},
                               {"nodeCount", int(map->nodes.size())},
                               {"map", QVariant::fromValue(MapRef(map))}});
    }
    return out;
}

QVariantList HomeLogic::userTemplates() const {
    QVariantList out;
    if (!state())
        return out;
    for (const TemplatePtr &t : state()->userTemplates()) {
        const QString description =
            t->description.isEmpty() ? tr("%n noder", nullptr, int(t->snapshot->nodes.size())) : t->description;
        out.append(QVariantMap{{"id", t->id},
                               {"name", t->name},
                               {"description", description},
                               {"nodeCount", int(t->snapshot->nodes.size())},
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
            qCDebug(lcFiles) << "a change from the home screen failed:" << e.message();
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
