// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Far above any real record (a map of 100,000 nodes is about 10 MB), and low
// enough that a stray huge file cannot take the memory of the machine.
inline constexpr qint64 kMaxDataFileBytes = 32 * 1024 * 1024;

// The content of a data file, or none when the path (after following links)
// is not a regular file, cannot be read, or holds more than maxBytes. Never
// waits on a pipe or a device, and never changes the file.
std::optional<QByteArray> readDataFile(const QString &path, qint64 maxBytes = kMaxDataFileBytes);

// The text without a leading UTF-8 byte-order mark, which many editors write.
QByteArray withoutByteOrderMark(QByteArray text);

// Takes the rights of the group and of others away from the user's own
// folder (directory true) or regular file. A link, anything of another kind
// or another owner's is left as it is.
void tightenIfOwn(const QString &path, bool directory);

// A folder of small state files beside the records (the outbox, the base
// copies): made when missing, it and its parent tightened, and the names of
// every file in it, unsorted.
QStringList openStateFolder(const QString &dir);

// How a file is written by writeFileParts() and commitFilePart().
struct FilePart {
    QString path; // the file to replace
    QString part; // the new content's file beside it, until it takes the place
};

// Writes the content into a new file beside path (a hidden ".part"), with
// the given rights, flushed to the disk when asked; nothing of path itself
// changes yet. The reason in the user's words on failure, else a null text.
QString writeFilePart(FilePart &into, const QByteArray &content, unsigned mode, bool flush);
// Puts the written part in the file's place, in one step.
QString commitFilePart(const FilePart &part);
// Replaces the file's content in one step: a failure, a full disk or a killed
// process leaves the old file as it was. mode: the rights of a new file
// (0600 for the program's own data; 0666 for a file of the user's, less the umask).
QString replaceFile(const QString &path, const QByteArray &content, unsigned mode);
