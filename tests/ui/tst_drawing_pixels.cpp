// SPDX-License-Identifier: Apache-2.0

// SoftShadow and SoftGlow draw one blurred patch: the shadow leaves its
// middle to the opaque shape above it, the glow fills it. Run under Xvfb: the
// offscreen platform draws no pixels of its own.
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include "pixel_support.h"

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

namespace {

// A shadow and a glow of one look side by side, and a glow asked for corners
// rounder than its side allows (a circle of a 40 px square, radius 30).
constexpr char kScene[] = R"(
import QtQuick
import Corvala
Rectangle {
    width: 420; height: 160
    color: "white"
    SoftShadow { x: 40; y: 40; width: 100; height: 80; radius: 12; blur: 16; color: "#ff0000" }
    SoftGlow { x: 200; y: 40; width: 100; height: 80; radius: 12; blur: 16; color: "#ff0000" }
    SoftGlow { x: 350; y: 60; width: 40; height: 40; radius: 30; blur: 8; color: "#0000ff" }
}
)";

} // namespace

class TestDrawingPixels : public QObject {
    Q_OBJECT

private slots:
    void shadowLeavesItsMiddleGlowFillsIt() {
        QTemporaryDir tmp;
        QQuickView view;
        QVERIFY(showScene(view, tmp, kScene));
        const QImage shot = settled(view).convertToFormat(QImage::Format_RGB32);
        const qreal dpr = shot.devicePixelRatio();
        const auto at = [&](int x, int y) { return shot.pixel(int(x * dpr), int(y * dpr)); };

        // The middles: the shadow's shows the background, the glow's is tinted,
        // evenly, as the patch's own middle is.
        QCOMPARE(at(90, 80), qRgb(255, 255, 255));
        const QRgb middle = at(250, 80);
        QVERIFY2(qRed(middle) == 255 && qGreen(middle) < 160 && qGreen(middle) == qBlue(middle),
                 qPrintable(QString::number(middle, 16)));
        QVERIFY(channelDifference(at(215, 55), middle) <= 1);
        // Outside their items both fall off alike: it is one patch.
        for (const QPoint p : {QPoint(30, 80), QPoint(90, 30), QPoint(150, 130), QPoint(36, 36)}) {
            const QRgb shadow = at(p.x(), p.y()), glow = at(p.x() + 160, p.y());
            QVERIFY2(channelDifference(shadow, glow) <= 1, qPrintable(QStringLiteral("at %1,%2: %3 against %4")
                                                                          .arg(p.x())
                                                                          .arg(p.y())
                                                                          .arg(shadow, 0, 16)
                                                                          .arg(glow, 0, 16)));
            QVERIFY2(shadow != qRgb(255, 255, 255), "the blur reaches beyond the item");
        }
        // Corners rounder than the side: a round glow, strongest in its middle, no fold.
        const QRgb round = at(370, 80);
        QVERIFY2(qBlue(round) == 255 && qRed(round) < 200, qPrintable(QString::number(round, 16)));
        QVERIFY(qRed(at(352, 62)) > qRed(round) + 20);
    }
};

QTEST_MAIN(TestDrawingPixels)
#include "tst_drawing_pixels.moc"
