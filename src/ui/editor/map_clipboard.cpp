// SPDX-License-Identifier: Apache-2.0

#include "map_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void MapClipboard::copy(const QString &canvas, const QString &text) {
    auto *data = new QMimeData;
    // Both forms go into one QMimeData, because setMimeData() replaces the clipboard's whole
    // content: a second call would drop the first form.
    data->setData(QString::fromLatin1(kCanvasType), canvas.toUtf8());
    data->setText(text);
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

QString MapClipboard::canvas() const {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    const QString type = QString::fromLatin1(kCanvasType);
    // Without the canvas format, as after copying from a text program, the result is empty.
    return data && data->hasFormat(type) ? QString::fromUtf8(data->data(type)) : QString();
}

QString MapClipboard::text() const {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() ? data->text() : QString();
}
