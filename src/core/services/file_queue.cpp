// SPDX-License-Identifier: Apache-2.0

#include "file_queue.h"

#include "util/corvala_error.h"
#include "util/system_error.h"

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
// Written next to its file, and never taken for a record: it does not end in ".json".
QString partPath(const QString &path) { return path + QStringLiteral(".part"); }

// The content in a new file beside the target, private; flushed to the disk
// when asked. A null text on success, else the reason.
QString writePart(const QString &path, const QByteArray &content, bool flush) {
    const QByteArray part = QFile::encodeName(partPath(path));
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return systemErrorText(errno);
    // A part left by a crash may have other rights.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(part.constData());
        return systemErrorText(error);
    };
    qint64 done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        done += n;
    }
    if (flush && ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(part.constData());
        return systemErrorText(error);
    }
    return {};
}

// Puts the written part in the file's place, in one step.
QString commitPart(const QString &path) {
    if (::rename(QFile::encodeName(partPath(path)).constData(), QFile::encodeName(path).constData()) == 0)
        return {};
    const QString why = systemErrorText(errno);
    ::unlink(QFile::encodeName(partPath(path)).constData());
    return why;
}

int openDirectory(const QString &dir) {
    return ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// So that the renames themselves survive a power cut.
void syncDirectory(const QString &dir) {
    const int fd = openDirectory(dir);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

FileQueue::FileQueue() { m_pool.setMaxThreadCount(1); }

FileQueue::~FileQueue() { m_pool.waitForDone(); }

void FileQueue::waitForIdle() { m_pool.waitForDone(); }

QCoro::Task<> FileQueue::write(QString path, QByteArray content) {
    // The job and its future are named locals: g++ 12 destroys a capturing
    // lambda written inside a co_await expression twice. A failure, a full
    // disk or a killed process leaves the old file as it was.
    auto job = [path, content]() -> QString {
        QString error = writePart(path, content, true);
        if (error.isNull())
            error = commitPart(path);
        if (error.isNull())
            syncDirectory(QFileInfo(path).absolutePath());
        return error;
    };
    QFuture<QString> done = QtConcurrent::run(&m_pool, std::move(job));
    const QString error = co_await done;
    if (!error.isNull())
        throw CorvalaError(QStringLiteral("Kunde inte spara %1: %2").arg(QFileInfo(path).fileName(), error));
}

QCoro::Task<QStringList> FileQueue::writeMany(QList<QPair<QString, QByteArray>> files) {
    if (files.isEmpty())
        co_return QStringList();
    auto job = [files]() -> QStringList {
        QStringList errors;
        errors.reserve(files.size());
        QStringList dirs;
        for (const auto &[path, content] : files) {
            errors.append(writePart(path, content, false));
            const QString dir = QFileInfo(path).absolutePath();
            if (!dirs.contains(dir))
                dirs.append(dir);
        }
        // Every part is on the disk before any file is replaced: a crash in
        // between leaves each file old or new, never empty.
        for (const QString &dir : dirs) {
            const int fd = openDirectory(dir);
            if (fd >= 0) {
                ::syncfs(fd);
                ::close(fd);
            }
        }
        for (qsizetype i = 0; i < files.size(); ++i)
            if (errors[i].isNull())
                errors[i] = commitPart(files[i].first);
        for (const QString &dir : dirs)
            syncDirectory(dir);
        return errors;
    };
    QFuture<QStringList> done = QtConcurrent::run(&m_pool, std::move(job));
    QStringList errors = co_await done;
    for (qsizetype i = 0; i < errors.size(); ++i)
        if (!errors[i].isNull())
            errors[i] = QStringLiteral("Kunde inte spara %1: %2").arg(QFileInfo(files[i].first).fileName(), errors[i]);
    co_return errors;
}

QCoro::Task<> FileQueue::remove(QString path) {
    auto job = [path]() -> QString {
        if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
            return QString();
        return systemErrorText(errno);
    };
    QFuture<QString> done = QtConcurrent::run(&m_pool, std::move(job));
    const QString error = co_await done;
    if (!error.isNull())
        throw CorvalaError(QStringLiteral("Kunde inte ta bort %1: %2").arg(QFileInfo(path).fileName(), error));
}
