// SPDX-License-Identifier: Apache-2.0

#include "file_queue.h"

#include "util/corvala_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {
// QFileDevice may fail without a reason; the caller still must see a failure.
QString reason(const QString &text) { return text.isEmpty() ? QStringLiteral("okänt fel") : text; }
} // namespace

FileQueue::FileQueue() { m_pool.setMaxThreadCount(1); }

FileQueue::~FileQueue() { m_pool.waitForDone(); }

void FileQueue::waitForIdle() { m_pool.waitForDone(); }

QCoro::Task<> FileQueue::write(QString path, QByteArray content) {
    // The job and its future are named locals: g++ 12 destroys a capturing
    // lambda written inside a co_await expression twice.
    auto job = [path, content]() -> QString {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return reason(file.errorString());
        if (file.write(content) != content.size()) {
            const QString why = reason(file.errorString());
            file.cancelWriting();
            return why;
        }
        if (!file.commit())
            return reason(file.errorString());
        return {};
    };
    QFuture<QString> done = QtConcurrent::run(&m_pool, std::move(job));
    const QString error = co_await done;
    if (!error.isNull())
        throw CorvalaError(QStringLiteral("Kunde inte spara %1: %2").arg(QFileInfo(path).fileName(), error));
}

QCoro::Task<> FileQueue::remove(QString path) {
    auto job = [path]() -> QString {
        QFile file(path);
        if (!file.exists() || file.remove())
            return {};
        return reason(file.errorString());
    };
    QFuture<QString> done = QtConcurrent::run(&m_pool, std::move(job));
    const QString error = co_await done;
    if (!error.isNull())
        throw CorvalaError(QStringLiteral("Kunde inte ta bort %1: %2").arg(QFileInfo(path).fileName(), error));
}
