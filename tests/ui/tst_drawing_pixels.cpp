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
#include <cmath>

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

// The two elevation levels under opaque white shapes on white.
constexpr char kElevationScene[] = R"(
import QtQuick
import Corvala
Rectangle {
    width: 300; height: 160
    color: "white"
    ElevationShadow { x: 40; y: 40; width: 100; height: 60; radius: 12; level: 1 }
    Rectangle { x: 40; y: 40; width: 100; height: 60; radius: 12; color: "white" }
    ElevationShadow { x: 180; y: 40; width: 100; height: 60; radius: 12; level: 2 }
    Rectangle { x: 180; y: 40; width: 100; height: 60; radius: 12; color: "white" }
}
)";

// Material's shadows of a level `d` pixels beyond a straight edge: a key
// shadow of 30 % black, blur 2, and an ambient one of 15 %, blur 3 spread 1
// (level 1) or blur 6 spread 2 (level 2). A blur is twice the Gaussian's sigma.
double elevationDarkness(int level, double d) {
    const auto beyond = [](double x, double sigma) { return 0.5 * std::erfc(x / (sigma * std::sqrt(2.0))); };
    const double key = 0.30 * beyond(d, 1);
    const double ambient = level == 1 ? 0.15 * beyond(d - 1, 1.5) : 0.15 * beyond(d - 2, 3);
    return 1 - (1 - key) * (1 - ambient);
}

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

    // Each level darkens the white around its shape as Material's two
    // shadows of it would, in the shadow colour (black): beside the shape
    // and below it, where the shadow is moved down by the level's offset.
    void elevationDarkensAsMaterialsShadows() {
        QTemporaryDir tmp;
        QQuickView view;
        QVERIFY(showScene(view, tmp, kElevationScene));
        const QImage shot = settled(view).convertToFormat(QImage::Format_RGB32);
        const qreal dpr = shot.devicePixelRatio();
        const auto darkness = [&](int x, int y) {
            const QRgb p = shot.pixel(int(x * dpr), int(y * dpr));
            // Grey, as a shadow of black on white is; anything else counts as wrong.
            return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) ? 1 - qRed(p) / 255.0 : -1.0;
        };
        for (const int level : {1, 2}) {
            const int left = level == 1 ? 40 : 180, right = left + 100, bottom = 100, middle = left + 50;
            const int down = level;
            for (int d = 0; d < 12; ++d) {
                const double want = elevationDarkness(level, d + 0.5);
                // Right of the shape, halfway down; below it, past its offset.
                const double side = darkness(right + d, 70);
                const double below = darkness(middle, bottom + down + d);
                const auto say = [&](const char *where, double got) {
                    return QStringLiteral("level %1, %2 px %3: %4, not %5")
                                          .arg(level)
                                          .arg(d)
                                          .arg(QLatin1StringView(where))
                                          .arg(got, 0, 'f', 3)
                                          .arg(want, 0, 'f', 3);
                };
                QVERIFY2(std::abs(side - want) < 0.015, qPrintable(say("beside", side)));
                QVERIFY2(std::abs(below - want) < 0.015, qPrintable(say("below", below)));
            }
            // Moved down: darker under the shape than over it.
            QVERIFY(darkness(middle, bottom + 1) > darkness(middle, 40 - 2) + 0.03);
        }
    }
};

QTEST_MAIN(TestDrawingPixels)
#include "tst_drawing_pixels.moc"
