// SPDX-License-Identifier: Apache-2.0

#include "data_file.h"

#include "util/system_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QByteArray> readDataFile(const QString &path, qint64 maxBytes) {
    // Non-blocking, so that opening a named pipe returns at once; the check
    // on the open descriptor then refuses anything but a regular file, with
    // no window for the entry to be swapped between a check and the read.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes)
        return std::nullopt;

    QByteArray out;
    out.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    // The file may change while it is read: read until its end, never more
    // than the limit.
    for (;;) {
        if (done == out.size()) {
            if (out.size() > maxBytes)
                return std::nullopt;
            out.resize(std::min<qsizetype>(out.size() + 64 * 1024, qsizetype(maxBytes) + 1));
        }
        const ssize_t n = ::read(fd, out.data() + done, size_t(out.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxBytes)
        return std::nullopt;
    out.truncate(done);
    return out;
}

QByteArray withoutByteOrderMark(QByteArray text) {
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    return text;
}

QStringList openStateFolder(const QString &dir) {
    QDir().mkpath(dir);
    tightenIfOwn(QFileInfo(dir).absolutePath(), true);
    tightenIfOwn(dir, true);
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
}

void tightenIfOwn(const QString &path, bool directory) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || info.st_uid != ::geteuid())
        return;
    const bool fits = directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
    if (!fits || (info.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return;
    ::chmod(native.constData(), info.st_mode & ~mode_t(S_IRWXG | S_IRWXO) & 07777);
}

QString writeFilePart(FilePart &into, const QByteArray &content, unsigned mode, bool flush) {
    // Named apart from the file, so that a name near the system's limit
    // still leaves room, and never taken for a record (no ".json" at its end).
    const QFileInfo target(into.path);
    into.part =
        target.absolutePath()
        + QStringLiteral("/.corvala-%1.part").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const QByteArray part = QFile::encodeName(into.part);
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode_t(mode));
    if (fd < 0)
        return systemErrorText(errno);
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(part.constData());
        return systemErrorText(error);
    };
    // The program's own files get exactly their rights, whatever the umask.
    if ((mode & 077) == 0 && ::fchmod(fd, mode_t(mode)) != 0)
        return fail(errno);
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

QString commitFilePart(const FilePart &part) {
    if (::rename(QFile::encodeName(part.part).constData(), QFile::encodeName(part.path).constData()) == 0)
        return {};
    const QString why = systemErrorText(errno);
    ::unlink(QFile::encodeName(part.part).constData());
    return why;
}

QString replaceFile(const QString &path, const QByteArray &content, unsigned mode) {
    FilePart part{path, {}};
    QString error = writeFilePart(part, content, mode, true);
    if (error.isNull())
        error = commitFilePart(part);
    if (error.isNull()) {
        // So that the rename itself survives a power cut.
        const int dir =
            ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return error;
}
