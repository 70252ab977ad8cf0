// SPDX-License-Identifier: Apache-2.0

// One device of a user in a process of its own, so that it has its own time
// zone (TZ in its environment) and, with a skew, a clock of its own. The sync
// tests start it, restart it and drive it by lines on its standard input:
//
//   request EMAIL | verify EMAIL CODE | settle | new TITLE | rename ID TITLE
//   | title ID | unsent | quit
//   | two TITLE: a map with the nodes n1 "ett" and n2 "två", linked
//   | text ID NODE TEXT | move ID NODE X Y | delnode ID NODE | tag ID TAG
//   | trash ID | purge ID: deleted for good
//   | show ID: the map in one line, the same on every device, or <none>
//   | edit ID: opened in an editor | etext NODE TEXT: typed there | eleave
//   | tpl NAME: a template of one node t1 "mall" | tplname ID NAME
//   | tpltext ID NODE TEXT | showtpl ID
//
// Each command is answered by one line, "ok" with its result or "err" with
// the reason.
//
// Arguments: DATA_DIR URL KEY [CLOCK_SKEW_SECONDS]

#include "app_services.h"
#include "editor/editor_controller.h"
#include "test_support.h"

#include <algorithm>
#include <memory>

#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>

namespace {

void answer(const QString &line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString statusName(SyncStatus s) {
    switch (s) {
    case SyncStatus::Offline: return QStringLiteral("offline");
    case SyncStatus::Connecting: return QStringLiteral("connecting");
    case SyncStatus::Syncing: return QStringLiteral("syncing");
    case SyncStatus::Idle: return QStringLiteral("idle");
    case SyncStatus::Error: return QStringLiteral("error");
    }
    return {};
}

MapPtr mapOf(AppServices &s, const QString &id) {
    MapPtr map = s.maps->byId(id);
    if (!map)
        throw CorvalaError(QStringLiteral("no map ") + id);
    return map;
}

MapNode *nodeOf(Corvala &map, const QString &id) {
    for (MapNode &n : map.nodes)
        if (n.id == id)
            return &n;
    throw CorvalaError(QStringLiteral("no node ") + id);
}

// Nodes by id (a conflict copy by the node it copies, with its text), links
// as from>to, sorted: what two devices that agree show alike.
QString describe(const Corvala &map) {
    QStringList nodes, edges;
    for (const MapNode &n : map.nodes)
        // A copy lies wherever there was room: only its text is compared.
        nodes << (n.conflictOf.isEmpty() ? n.id + u'=' + n.text + u'@' + QString::number(n.x) + u',' + QString::number(n.y)
                                         : QStringLiteral("copy-of-") + n.conflictOf + u'=' + n.text);
    QHash<QString, QString> names;
    for (const MapNode &n : map.nodes)
        names.insert(n.id, n.conflictOf.isEmpty() ? n.id : QStringLiteral("copy-of-") + n.conflictOf);
    for (const MapEdge &e : map.edges)
        edges << names.value(e.from, e.from) + u'>' + names.value(e.to, e.to);
    nodes.sort();
    edges.sort();
    const QString line = map.title + u'|' + map.tags.join(u',') + u'|' + (map.trashed ? QStringLiteral("trashed") : QStringLiteral("active")) + u'|'
           + nodes.join(u';') + u'|' + edges.join(u';');
    return QString(line).replace(u'\n', QStringLiteral("\\n"));
}

std::unique_ptr<EditorController> editor;

QString run(AppServices &s, const QString &line, bool &quit) {
    const QString command = line.section(u' ', 0, 0);
    const QString first = line.section(u' ', 1, 1);
    const QString rest = line.section(u' ', 2);
    if (command == u"request") {
        await(s.auth->requestOtp(first));
        return {};
    }
    if (command == u"verify") {
        await(s.auth->verifyOtp(first, rest));
        return {};
    }
    if (command == u"settle") {
        // Settled: nothing running, nothing waiting for a retry.
        const bool settled = QTest::qWaitFor(
            [&] {
                return s.sync->isSettled() && !s.sync->retryPending()
                       && (s.sync->status() == SyncStatus::Idle || s.sync->status() == SyncStatus::Error
                           || s.sync->status() == SyncStatus::Offline);
            },
            120'000);
        if (!settled)
            throw CorvalaError(QStringLiteral("not settled: ") + statusName(s.sync->status()));
        return statusName(s.sync->status()) + u' ' + s.sync->lastError();
    }
    if (command == u"new") {
        MapPtr map = Corvala::empty(line.section(u' ', 1));
        await(s.state->save(map));
        return map->id;
    }
    if (command == u"rename") {
        MapPtr map = s.maps->byId(first);
        if (!map)
            throw CorvalaError(QStringLiteral("no map ") + first);
        map->title = rest;
        await(s.state->save(map));
        return {};
    }
    if (command == u"title") {
        MapPtr map = s.maps->byId(first);
        return map ? map->title : QStringLiteral("<none>");
    }
    const QStringList words = line.split(u' ');
    auto word = [&](int i) {
        if (i >= words.size())
            throw CorvalaError(QStringLiteral("missing argument in ") + line);
        return words[i];
    };
    if (command == u"two") {
        MapPtr map = Corvala::empty(first);
        map->nodes = {MapNode{QStringLiteral("n1"), QStringLiteral("ett"), 0, 0, 140, 64},
                      MapNode{QStringLiteral("n2"), QStringLiteral("två"), 300, 0, 140, 64}};
        map->edges = {MapEdge{QStringLiteral("n1"), QStringLiteral("n2")}};
        await(s.state->save(map));
        return map->id;
    }
    if (command == u"text" || command == u"move" || command == u"delnode" || command == u"tag") {
        MapPtr map = mapOf(s, first);
        if (command == u"text") {
            nodeOf(*map, word(2))->text = line.section(u' ', 3).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        } else if (command == u"move") {
            MapNode *n = nodeOf(*map, word(2));
            n->x = word(3).toDouble();
            n->y = word(4).toDouble();
        } else if (command == u"delnode") {
            const QString id = word(2);
            nodeOf(*map, id);
            map->nodes.removeIf([&](const MapNode &n) { return n.id == id; });
            map->edges.removeIf([&](const MapEdge &e) { return e.from == id || e.to == id; });
        } else {
            map->tags.append(rest);
        }
        await(s.state->save(map));
        return {};
    }
    if (command == u"trash" || command == u"purge") {
        mapOf(s, first);
        await(command == u"trash" ? s.state->sendToTrash(first) : s.state->deleteMap(first));
        return {};
    }
    if (command == u"show") {
        const MapPtr map = s.maps->byId(first);
        return map ? describe(*map) : QStringLiteral("<none>");
    }
    if (command == u"edit") {
        editor = std::make_unique<EditorController>();
        editor->setState(s.state.get());
        if (!editor->open(first))
            throw CorvalaError(QStringLiteral("cannot open ") + first);
        return {};
    }
    if (command == u"etext" || command == u"eleave") {
        if (!editor)
            throw CorvalaError(QStringLiteral("no editor"));
        if (command == u"etext") {
            editor->setNodeText(first, rest);
            editor->endTextRun();
        } else {
            editor->leave();
            editor.reset();
        }
        return {};
    }
    if (command == u"tpl") {
        MapPtr snap = Corvala::empty(first);
        snap->nodes = {MapNode{QStringLiteral("t1"), QStringLiteral("mall"), 0, 0, 140, 64}};
        auto tpl = std::make_shared<UserTemplate>(AppState::generateId(), first, QString(), snap);
        await(s.state->saveTemplate(tpl));
        return tpl->id;
    }
    if (command == u"tplname" || command == u"tpltext" || command == u"showtpl") {
        TemplatePtr tpl = s.templates->byId(first);
        if (!tpl)
            throw CorvalaError(QStringLiteral("no template ") + first);
        if (command == u"showtpl")
            return tpl->name + u'|' + tpl->description + u'|' + describe(*tpl->snapshot);
        // A copy, as the program changes templates: saved whole.
        auto changed = std::make_shared<UserTemplate>(*tpl);
        changed->snapshot = std::make_shared<Corvala>(*tpl->snapshot);
        if (command == u"tplname")
            changed->name = rest;
        else
            nodeOf(*changed->snapshot, word(2))->text = line.section(u' ', 3);
        await(s.state->saveTemplate(changed));
        return {};
    }
    if (command == u"unsent")
        return QString::number(s.maps->outbox().size() + s.templates->outbox().size());
    if (command == u"quit") {
        quit = true;
        return {};
    }
    throw CorvalaError(QStringLiteral("unknown command ") + command);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fputs("usage: sync_peer DATA_DIR URL KEY [CLOCK_SKEW_SECONDS]\n", stderr);
        return 2;
    }
    if (args.size() > 4)
        DateTime::setClockSkew(qint64(args[4].toDouble() * 1e6));

    AppServices s;
    try {
        await(AppServices::start(s, {.dataDir = args[1], .backendUrl = args[2], .backendKey = args[3]}));
    } catch (const CorvalaError &e) {
        answer(QStringLiteral("err ") + e.message());
        return 1;
    }
    answer(QStringLiteral("ready"));

    QTextStream in(stdin);
    QSocketNotifier notifier(0, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        notifier.setEnabled(false);
        const QString line = in.readLine();
        if (line.isNull()) {
            editor.reset();
            s.shutdown();
            app.quit();
            return;
        }
        bool quit = false;
        try {
            answer(QStringLiteral("ok ") + run(s, line.trimmed(), quit));
        } catch (const CorvalaError &e) {
            answer(QStringLiteral("err ") + e.message());
        }
        if (quit) {
            if (editor)
                editor->leave();
            editor.reset();
            s.shutdown();
            app.quit();
            return;
        }
        notifier.setEnabled(true);
    });
    return app.exec();
}
