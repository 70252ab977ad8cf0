// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqml.h>

// Where the file dialogs start, and what a name typed into them means. Each
// kind of file ("export", "import") keeps the folder it was last chosen from
// in the settings file beside the window's place; a kind used for the first
// time starts in the pictures folder (export) or the documents folder
// (import), else in the home folder.
class FileDialogMemory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FileDialogMemory(QObject *parent = nullptr);

    // The folder to start in: the one kept for `kind` while it still exists.
    Q_INVOKABLE static QUrl folder(const QString &kind);
    // Keeps the folder of `file` (or `file` itself, a folder) for `kind`.
    Q_INVOKABLE static void remember(const QString &kind, const QUrl &file);
    // The folder a kind starts in before any was kept.
    static QString firstFolder(const QString &kind);

    // What a name typed into a dialog shown at `folder` stands for: an
    // absolute path, a path from the home folder (~ or ~/…), or a path
    // from `folder`, cleaned; a name without a suffix gets `.suffix` when
    // one is given, unless it is an existing folder. Empty for a blank name.
    Q_INVOKABLE static QUrl resolve(const QString &typed, const QUrl &folder, const QString &suffix = {});
    // `name` inside `folder`.
    Q_INVOKABLE static QUrl fileIn(const QUrl &folder, const QString &name);
    Q_INVOKABLE static bool isFolder(const QUrl &url);
};
