// SPDX-License-Identifier: Apache-2.0

#include "localbase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A connected pair of sockets: onSignal writes to [1] and the event loop watches [0]. It has to be
// global because a signal handler is passed nothing but the signal's number.
int signalPipe[2];
// Runs in signal context, where Qt calls are not allowed but write() is. So it only sends one
// byte, and the quitting happens later in the event loop.
void onSignal(int) {
    char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}
} // namespace

// Reads the options into LocalbaseSettings, starts the server, hooks up the ways to stop, and only
// then prints the address line and enters the event loop. Exits with 2 for a number out of range
// and 1 when start() fails.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("localbase"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A local stand-in for a Supabase project (Auth with e-mail codes, REST, Realtime) over PostgreSQL.\n"
        "It listens on 127.0.0.1 only. Mailed codes are printed here and served at /localbase/inbox."));
    p.addHelpOption();
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Port on 127.0.0.1 (0: any free one)."), QStringLiteral("port"),
                                  QStringLiteral("54321"));
    const QCommandLineOption pg(QStringLiteral("pg"),
                                QStringLiteral("libpq connection string of the cluster (default: PGHOST and friends)."),
                                QStringLiteral("conninfo"));
    const QCommandLineOption db(QStringLiteral("database"), QStringLiteral("Database to use, created if missing."),
                                QStringLiteral("name"), QStringLiteral("localbase"));
    const QCommandLineOption jwtExpiry(QStringLiteral("jwt-expiry"), QStringLiteral("Seconds an access token lives."),
                                       QStringLiteral("seconds"), QStringLiteral("3600"));
    const QCommandLineOption otpExpiry(QStringLiteral("otp-expiry"),
                                       QStringLiteral("Seconds a mailed code stays valid."), QStringLiteral("seconds"),
                                       QStringLiteral("3600"));
    const QCommandLineOption otpLength(QStringLiteral("otp-length"), QStringLiteral("Digits in a mailed code (6-10)."),
                                       QStringLiteral("digits"), QStringLiteral("6"));
    const QCommandLineOption maxRows(QStringLiteral("max-rows"),
                                     QStringLiteral("Most rows one read answers with; the rest are cut off silently,"
                                                    " as a Supabase project's \"Max rows\" does."),
                                     QStringLiteral("rows"), QStringLiteral("1000"));
    const QCommandLineOption reuse(QStringLiteral("refresh-reuse-interval"),
                                   QStringLiteral("Seconds in which a spent refresh token is still taken, as a"
                                                  " Supabase project's \"reuse interval\" does (0: never)."),
                                   QStringLiteral("seconds"), QStringLiteral("0"));
    const QCommandLineOption tied(
        QStringLiteral("exit-with-stdin"),
        QStringLiteral("Stop when standard input closes (when the program that started it ends)."));
    p.addOptions({port, pg, db, jwtExpiry, otpExpiry, otpLength, maxRows, reuse, tied});
    // Ends the process itself for --help or an unknown option, so the code below sees only options
    // that parsed.
    p.process(app);

    LocalbaseSettings s;
    bool ok = true;
    // Returns the value even when it is bad and only clears `ok`, so that one run reports every
    // wrong option. With --otp-length 12 --max-rows 0 both messages appear before the exit below.
    auto number = [&](const QCommandLineOption &o, int lo, int hi) {
        bool good = false;
        const int v = p.value(o).toInt(&good);
        if (!good || v < lo || v > hi) {
            // The last name is the long one: `port` is declared as "p", "port", so the message
            // says --port.
            QTextStream(stderr) << "localbase: --" << o.names().last() << " must be a number from " << lo << " to "
                                << hi << Qt::endl;
            ok = false;
        }
        return v;
    };
    // The range makes the cast lossless. A rejected 70000 would wrap to 4464, but the check of
    // `ok` returns before it is used.
    s.port = quint16(number(port, 0, 65535));
    s.jwtExpiry = number(jwtExpiry, 2, 7 * 24 * 3600);
    s.otpExpiry = number(otpExpiry, 1, 7 * 24 * 3600);
    s.otpLength = number(otpLength, 6, 10);
    s.maxRows = number(maxRows, 1, 1'000'000);
    s.refreshReuseInterval = number(reuse, 0, 3600);
    if (!ok)
        return 2;
    s.conninfo = p.value(pg);
    s.database = p.value(db);
    // The secret never goes on a command line, where others can read it.
    s.jwtSecret = qgetenv("LOCALBASE_JWT_SECRET");

    Localbase server(s);
    if (const QString err = server.start(); !err.isEmpty()) {
        QTextStream(stderr) << "localbase: " << err << Qt::endl;
        return 1;
    }

    // Stop cleanly on SIGTERM and SIGINT, so that sockets are closed in order.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        // One activation is enough, so the byte is never read back.
        auto *n = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(n, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        // Installed only once the pair exists; without it the signals keep their default action
        // and end the process at once.
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }

    // A test that crashes must not leave its server behind.
    if (p.isSet(tied)) {
        // Readable means either input or end of file; only the read tells which.
        auto *in = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(in, &QSocketNotifier::activated, &app, [in] {
            char buf[256];
            const auto n = ::read(STDIN_FILENO, buf, sizeof buf);
            // Input itself is thrown away; 0 is end of file and a negative result an error, and
            // both stop the server.
            if (n <= 0) {
                // A closed input stays readable, so the notifier would keep firing until the loop
                // ends.
                in->setEnabled(false);
                QCoreApplication::quit();
            }
        });
    }

    // Printed after start() has succeeded, so a program that launched this one can wait for the
    // line. The port is asked of the server, since the setting may be 0; Qt::endl flushes, so the
    // line gets through a pipe at once.
    QTextStream(stdout) << "localbase url=http://127.0.0.1:" << server.port() << " anon_key=" << server.anonKey()
                        << Qt::endl;
    return app.exec();
}
