// SPDX-License-Identifier: Apache-2.0

#include "file_dialog_memory.h"

#include "core/util/user_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
// Kinds become settings keys: a hand-written kind never reaches another group.
bool plainKind(const QString &kind) {
    static const QRegularExpression plain(QStringLiteral("^[a-z]+$"));
    return plain.match(kind).hasMatch();
}

QString key(const QString &kind) { return QStringLiteral("fileDialogs/") + kind; }

bool isDir(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }
} // namespace

FileDialogMemory::FileDialogMemory(QObject *parent) : QObject(parent) {}

QString FileDialogMemory::firstFolder(const QString &kind) {
    // Every kind but "export" starts in the documents folder, including kinds that plainKind()
    // rejects.
    const auto wanted = kind == u"export" ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation;
    const QString folder = QStandardPaths::writableLocation(wanted);
    // Without xdg-user-dirs these are ~/Pictures and ~/Documents, which need not exist.
    return isDir(folder) ? folder : QDir::homePath();
}

QUrl FileDialogMemory::folder(const QString &kind) {
    if (plainKind(kind)) {
        const QString kept = UserFiles::settings()->value(key(kind)).toString();
        // A relative path would depend on the working directory, so it is ignored. If the kept
        // folder has gone, the first folder is used and the entry stays as it was.
        if (QDir::isAbsolutePath(kept) && isDir(kept))
            return QUrl::fromLocalFile(QDir::cleanPath(kept));
    }
    return QUrl::fromLocalFile(firstFolder(kind));
}

void FileDialogMemory::remember(const QString &kind, const QUrl &file) {
    if (!plainKind(kind) || !file.isLocalFile())
        return;
    const QString path = QDir::cleanPath(file.toLocalFile());
    // The file need not exist yet: for a new /home/u/a.png, /home/u is kept. If that folder is
    // missing too, the earlier entry stands.
    const QString folder = isDir(path) ? path : QFileInfo(path).absolutePath();
    if (isDir(folder))
        UserFiles::settings()->setValue(key(kind), folder);
}

QUrl FileDialogMemory::resolve(const QString &typed, const QUrl &folder, const QString &suffix) {
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return {};
    QString path;
    // Only a bare ~ or ~/ means the home folder; ~name is an ordinary relative name. mid(1) keeps
    // the slash that joins the two parts.
    if (name == u"~" || name.startsWith(u"~/"))
        path = QDir::homePath() + name.mid(1);
    else if (QDir::isAbsolutePath(name))
        path = name;
    else
        path = QDir(folder.isLocalFile() ? folder.toLocalFile() : QDir::homePath()).filePath(name);
    path = QDir::cleanPath(path);
    // "plan" with suffix "png" becomes plan.png, while "plan.v2" stays, since v2 counts as its
    // suffix. The trailing slash is looked for in the typed name because cleanPath() has already
    // removed it from the path.
    if (!suffix.isEmpty() && QFileInfo(path).suffix().isEmpty() && !isDir(path) && !name.endsWith(u'/'))
        path += u'.' + suffix;
    return QUrl::fromLocalFile(path);
}

QUrl FileDialogMemory::fileIn(const QUrl &folder, const QString &name) {
    // QDir::filePath() returns an absolute name unchanged, so such a name ignores the folder.
    return QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(name));
}

bool FileDialogMemory::isFolder(const QUrl &url) { return url.isLocalFile() && isDir(url.toLocalFile()); }
