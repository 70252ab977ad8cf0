// SPDX-License-Identifier: Apache-2.0

#include "util/corvala_error.h"
#include "util/failure.h"

#include <QTest>
#include <new>
#include <stdexcept>

// Checks the text describeFailure gives for an exception, depending on whether it came during work
// or at start-up. A row holds the exception as a std::exception_ptr, the moment and the expected
// text; the test function fetches the three and makes one comparison. The two metatype
// declarations let the rows carry types that Qt's test table does not know by itself, and the
// fetches name the same types again. Without them the columns could not be declared.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(FailureDuring)

class TestFailure : public QObject {
    Q_OBJECT

private slots:
    // Ours carry the user's text whatever raised them; anything else is told
    // in general words, and at start-up as what stopped the start (the
    // start-up error window must never be left without a text).
    void everyFailureHasAText_data() {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<FailureDuring>("during");
        QTest::addColumn<QString>("text");
        const auto work = FailureDuring::Work;
        const auto startUp = FailureDuring::StartUp;
        QTest::newRow("no connection") << std::make_exception_ptr(BackendError("Connection refused", 0)) << work
                                       << "Connection refused";
        // The status does not show in the text: 401 here and 0 in the row before both give the
        // message alone.
        QTest::newRow("refused, the server's message")
            << std::make_exception_ptr(BackendError("JWT expired", 401)) << work << "JWT expired";
        QTest::newRow("server error, its status")
            << std::make_exception_ptr(BackendError("Servern svarade med HTTP-status 503.", 503)) << work
            << "Servern svarade med HTTP-status 503.";
        QTest::newRow("file") << std::make_exception_ptr(CorvalaError("Kunde inte spara a.json: disken är full."))
                              << work << "Kunde inte spara a.json: disken är full.";
        QTest::newRow("parse") << std::make_exception_ptr(CorvalaError("Nyckeln \"nodes\" saknas.")) << work
                               << "Nyckeln \"nodes\" saknas.";
        QTest::newRow("runtime's own") << std::make_exception_ptr(std::runtime_error("åtkomst nekad")) << work
                                       << "åtkomst nekad";
        // During work the text is what() itself, so this row holds the wording of the standard
        // library in use.
        QTest::newRow("no memory") << std::make_exception_ptr(std::bad_alloc()) << work << "std::bad_alloc";
        // An int is no std::exception and has no what(), so a general text must stand in for it.
        QTest::newRow("not an exception") << std::make_exception_ptr(42) << work << "Okänt fel";

        QTest::newRow("start-up: ours") << std::make_exception_ptr(CorvalaError("Kunde inte skapa mappen x."))
                                        << startUp << "Kunde inte skapa mappen x.";
        QTest::newRow("start-up: backend") << std::make_exception_ptr(BackendError("Connection refused", 0))
                                           << startUp << "Connection refused";
        // The same exception as in "no memory" gets a sentence of its own here instead of what().
        QTest::newRow("start-up: no memory") << std::make_exception_ptr(std::bad_alloc()) << startUp
                                             << "Minnet tog slut när Corvala startade.";
        // Start-up puts a sentence before what() and joins them with a colon; the next row has no
        // what() to add, so its sentence ends in a full stop.
        QTest::newRow("start-up: runtime's own") << std::make_exception_ptr(std::runtime_error("åtkomst nekad"))
                                                 << startUp << "Ett oväntat fel stoppade starten: åtkomst nekad";
        QTest::newRow("start-up: not an exception")
            << std::make_exception_ptr(42) << startUp << "Ett oväntat fel stoppade starten.";
    }

    void everyFailureHasAText() {
        QFETCH(std::exception_ptr, failure);
        QFETCH(FailureDuring, during);
        QFETCH(QString, text);
        QCOMPARE(describeFailure(failure, during), text);
    }
};

QTEST_GUILESS_MAIN(TestFailure)
#include "tst_failure.moc"
