// SPDX-License-Identifier: Apache-2.0

// One device of a user in a process of its own, so that it has its own time
// zone (TZ in its environment) and, with a skew, a clock of its own. The sync
// tests start it, restart it and drive it by lines on its standard input:
//
//   request EMAIL | verify EMAIL CODE | settle | new TITLE | rename ID TITLE
//   | title ID | unsent | quit
//
// Each command is answered by one line, "ok" with its result or "err" with
// the reason.
//
// Arguments: DATA_DIR URL KEY [CLOCK_SKEW_SECONDS]

#include "app_services.h"
#include "test_support.h"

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
            s.shutdown();
            app.quit();
            return;
        }
        notifier.setEnabled(true);
    });
    return app.exec();
}
