// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

// The system clipboard for the editor's copy and paste: nodes go on it as
// JSON Canvas text under a type of their own and as plain text, so that
// they paste as nodes into another map and as text into other programs.
class MapClipboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr auto kCanvasType = "application/x-json-canvas";

    using QObject::QObject;

    Q_INVOKABLE void copy(const QString &canvas, const QString &text);
    // The JSON Canvas on the clipboard, or "".
    Q_INVOKABLE QString canvas() const;
    // The clipboard's plain text, or "".
    Q_INVOKABLE QString text() const;
};
