// SPDX-License-Identifier: Apache-2.0

#include "data_file.h"

#include <QFile>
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
