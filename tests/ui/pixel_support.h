// SPDX-License-Identifier: Apache-2.0

// What the pixel tests share: a scene shown from QML text, a picture of the
// window once it has stopped changing, and how far two colours are apart.
#pragma once

#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>

// Shows `qml` (which imports Corvala) in `view`, from a file in `dir`.
inline bool showScene(QQuickView &view, const QTemporaryDir &dir, const char *qml) {
    const QString path = dir.filePath(QStringLiteral("scene.qml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(qml) < 0)
        return false;
    f.close();
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.setSource(QUrl::fromLocalFile(path));
    if (view.status() != QQuickView::Ready)
        return false;
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

// The window once two pictures in a row are the same: animations, layers and
// pictures made on workers have arrived.
inline QImage settled(QQuickView &view) {
    QImage last = view.grabWindow();
    for (int tries = 0; tries < 100; ++tries) {
        QTest::qWait(60);
        QImage now = view.grabWindow();
        if (now == last)
            return now;
        last = std::move(now);
    }
    qWarning("the scene did not settle");
    return last;
}

// The largest difference of any colour channel.
inline int channelDifference(QRgb p, QRgb q) {
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
}

// The same over every pixel of two pictures of one size.
inline int largestDifference(const QImage &a, const QImage &b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            most = std::max(most, channelDifference(a.pixel(x, y), b.pixel(x, y)));
    return most;
}
