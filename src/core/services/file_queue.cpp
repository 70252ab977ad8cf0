// SPDX-License-Identifier: Apache-2.0

#include "file_queue.h"

#include "util/corvala_error.h"
#include "util/data_file.h"
#include "util/system_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <fcntl.h>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Read and write for the owner, nothing for group and others.
constexpr unsigned kPrivate = 0600;

// The descriptor only gives syncfs and fsync something to act on. It is negative on failure, also
// when the path is not a directory, and the callers then skip the flush.
int openDirectory(const QString &dir) {
    return ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
} // namespace

// One thread makes the pool's queue the order of operations; with two, a later removal could
// overtake an earlier write.
FileQueue::FileQueue() { m_pool.setMaxThreadCount(1); }

FileQueue::~FileQueue() { m_pool.waitForDone(); }

void FileQueue::waitForIdle() { m_pool.waitForDone(); }

QCoro::Task<> FileQueue::write(QString path, QByteArray content) {
    // The job and its future are named locals: g++ 12 destroys a capturing
    // lambda written inside a co_await expression twice. A failure, a full
    // disk or a killed process leaves the old file as it was.
    auto job = [path, content]() -> QString { return replaceFile(path, content, kPrivate); };
    // Queued before the coroutine first suspends, so calls made one after another keep that order
    // even if nobody awaits them yet.
    QFuture<QString> done = QtConcurrent::run(&m_pool, std::move(job));
    const QString error = co_await done;
    if (!error.isNull())
        throw CorvalaError(
            QCoreApplication::translate("FileQueue", "Kunde inte spara %1: %2").arg(QFileInfo(path).fileName(), error));
}

QCoro::Task<QStringList> FileQueue::writeMany(QList<QPair<QString, QByteArray>> files) {
    if (files.isEmpty())
        co_return QStringList();
    auto job = [files]() -> QStringList {
        // errors, parts and files share one index throughout; a null error means that file is fine
        // so far.
        QStringList errors;
        errors.reserve(files.size());
        QList<FilePart> parts;
        QStringList dirs;
        for (const auto &[path, content] : files) {
            parts.append(FilePart{path, {}});
            errors.append(writeFilePart(parts.last(), content, kPrivate, false));
            const QString dir = QFileInfo(path).absolutePath();
            // Each directory is listed once, so ten files in one directory cost one flush, not
            // ten.
            if (!dirs.contains(dir))
                dirs.append(dir);
        }
        // Every part is on the disk before any file is replaced: a crash in
        // between leaves each file old or new, never empty.
        for (const QString &dir : dirs) {
            // syncfs flushes the whole file system holding the directory, so one call covers every
            // part written there.
            const int fd = openDirectory(dir);
            if (fd >= 0) {
                ::syncfs(fd);
                ::close(fd);
            }
        }
        // A part that failed keeps its error and is not committed, while the rest go on: with
        // errors in row 1 of three, rows 0 and 2 are still replaced.
        for (qsizetype i = 0; i < files.size(); ++i)
            if (errors[i].isNull())
                errors[i] = commitFilePart(parts[i]);
        // Flushing a directory makes its changed entries durable, so the replacements themselves
        // are on disk before the answer is given.
        for (const QString &dir : dirs) {
            const int fd = openDirectory(dir);
            if (fd >= 0) {
                ::fsync(fd);
                ::close(fd);
            }
        }
        return errors;
    };
    QFuture<QStringList> done = QtConcurrent::run(&m_pool, std::move(job));
    QStringList errors = co_await done;
    // The job worked on its own copy of files, so the names are still here to put into the texts.
    for (qsizetype i = 0; i < errors.size(); ++i)
        if (!errors[i].isNull())
            errors[i] = QCoreApplication::translate("FileQueue", "Kunde inte spara %1: %2")
                            .arg(QFileInfo(files[i].first).fileName(), errors[i]);
    co_return errors;
}

QCoro::Task<> FileQueue::remove(QString path) {
    auto job = [path]() -> QString {
        // A file that is already gone counts as removed, so asking twice succeeds both times.
        if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
            return QString();
        return systemErrorText(errno);
    };
    QFuture<QString> done = QtConcurrent::run(&m_pool, std::move(job));
    const QString error = co_await done;
    if (!error.isNull())
        throw CorvalaError(QCoreApplication::translate("FileQueue", "Kunde inte ta bort %1: %2")
                               .arg(QFileInfo(path).fileName(), error));
}
