// SPDX-License-Identifier: Apache-2.0

#include "test_support.h"
#include "util/start_detached.h"

#include <QTest>
#include <QTimer>
#include <qcoro/qcorotimer.h>

namespace {

// Counts what a detached coroutine got through; `frameFreed` is set when the
// coroutine's frame, and this guard in it, is destroyed.
struct Progress {
    bool started = false;
    bool finished = false;
    bool frameFreed = false;
};

struct FrameGuard {
    Progress &progress;
    ~FrameGuard() { progress.frameFreed = true; }
};

QCoro::Task<> waitThenEnd(Progress &progress, bool fail) {
    FrameGuard guard{progress};
    progress.started = true;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(20);
    co_await timer;
    progress.finished = true;
    if (fail)
        throw CorvalaError(QStringLiteral("nobody hears this"));
}

} // namespace

class TestStartDetached : public QObject {
    Q_OBJECT

private slots:
    void runsOnAndFreesItself_data() {
        QTest::addColumn<bool>("fail");
        QTest::newRow("ends") << false;
        QTest::newRow("fails") << true;
    }

    // The coroutine runs up to its first wait inside the call, carries on
    // after the caller has let go of it, and frees its frame when it ends,
    // a failure included, which goes no further.
    void runsOnAndFreesItself() {
        QFETCH(bool, fail);
        Progress progress;
        startDetached(waitThenEnd(progress, fail));
        QVERIFY(progress.started);
        QVERIFY(!progress.finished);
        QVERIFY(!progress.frameFreed);
        QTRY_VERIFY(progress.finished);
        QVERIFY(progress.frameFreed);
    }
};

QTEST_GUILESS_MAIN(TestStartDetached)
#include "tst_start_detached.moc"
