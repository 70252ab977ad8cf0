// SPDX-License-Identifier: Apache-2.0

#include "editor/map_canvas.h"
#include "editor/viewport.h"

#include <QTest>
#include <cmath>

// Checks the arithmetic between screen and canvas coordinates: zooming about a point, the limits
// on scale and panning, and the glide after a pan. Tests that move the view set its size and
// centre it first, since the limits depend on the size, then compare what lies under a screen
// corner or the pointer. Positions go through near(), which allows for rounding.
class TestViewport : public QObject {
    Q_OBJECT

    static bool near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6; }

private slots:
    void centringPutsTheOriginInTheMiddleAtZoomOne() {
        Viewport v;
        v.setSize({1280, 800});
        // Moves the view off its defaults, so the checks show that centre() resets the scale as
        // well as the position.
        v.zoomAbout({10, 10}, 2);
        v.centre();
        QCOMPARE(v.scale(), 1.0);
        QVERIFY(near(v.toScreen({MapCanvas::kCentre, MapCanvas::kCentre}), {640, 400}));
    }

    void zoomKeepsThePointUnderThePointer() {
        Viewport v;
        v.setSize({1280, 800});
        v.centre();
        const QPointF pointer(300, 200);
        const QPointF under = v.toCanvas(pointer);
        // A negative wheel delta zooms in, here by exp(0.5), about 1.65. The later 60 zooms out by
        // exp(-0.3), and both stay inside the scale limits.
        v.zoomAbout(pointer, Viewport::wheelFactor(-100));
        QVERIFY(v.scale() > 1);
        QVERIFY(near(v.toCanvas(pointer), under));
        v.zoomAbout(pointer, Viewport::wheelFactor(60));
        QVERIFY(near(v.toCanvas(pointer), under));
    }

    void wheelStepsMultiplyByExp() {
        QCOMPARE(Viewport::wheelFactor(0), 1.0);
        // The values fit exp(-delta / 200), so opposite deltas cancel and a split scroll
        // multiplies up to the same zoom.
        QVERIFY(std::abs(Viewport::wheelFactor(200) - std::exp(-1.0)) < 1e-12);
        QVERIFY(Viewport::wheelFactor(-50) > 1);
    }

    void zoomStopsAtTheLimits() {
        Viewport v;
        v.setSize({1280, 800});
        v.centre();
        // Each step multiplies by exp(-0.6), about 0.55, so the scale passes 0.25 on the third
        // step and the rest must leave it there.
        for (int i = 0; i < 40; ++i)
            v.zoomAbout({640, 400}, Viewport::wheelFactor(120));
        QCOMPARE(v.scale(), 0.25);
        for (int i = 0; i < 80; ++i)
            v.zoomAbout({640, 400}, Viewport::wheelFactor(-120));
        QCOMPARE(v.scale(), 3.0);
        // Zero and NaN are ignored as factors. Clamping zero would drop the scale to 0.25, and NaN
        // would spread into every coordinate.
        v.zoomAbout({640, 400}, 0);
        v.zoomAbout({640, 400}, std::nan(""));
        QCOMPARE(v.scale(), 3.0);
    }

    void panningStopsAtTheMargin_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("zoom 1") << 1.0;
        QTest::newRow("zoom 0.25") << 0.25;
        QTest::newRow("zoom 3") << 3.0;
    }
    void panningStopsAtTheMargin() {
        QFETCH(double, scale);
        Viewport v;
        v.setSize({1280, 800});
        v.centre();
        // The scale is 1 after centring, so the factor is also the resulting scale.
        v.zoomAbout({640, 400}, scale);
        v.panBy({1e7, 1e7});
        // Panning by a positive amount moves the content right and down, which uncovers the top
        // left limit. Even at 0.25 the 10000 units between the limits span 2500 pixels, more than
        // the view, so each corner can reach its own limit.
        QVERIFY(near(v.toCanvas({0, 0}), {-2000, -2000}));
        v.panBy({-1e8, -1e8});
        QVERIFY(near(v.toCanvas({1280, 800}), {8000, 8000}));
        // Zooming out near the edge may not uncover more either.
        v.zoomAbout({1280, 800}, 0.5);
        QVERIFY(v.toCanvas({1280, 800}).x() <= 8000 + 1e-6);
    }

    // Nodes moved beyond the canvas stay reachable: the bounds take them in,
    // with the same margin, on whichever side they went.
    void panningReachesNodesBeyondTheCanvas() {
        Viewport v;
        v.setSize({1280, 800});
        v.centre();
        v.setReach(QRectF(9000, -4000, 140, 64)); // right of and above the canvas
        v.panBy({-1e8, 1e8});
        // The reach ends at x = 9000 + 140 and starts at y = -4000; the margin of 2000 is added
        // outside both.
        QVERIFY(near(v.toCanvas({1280, 0}), {9140 + 2000, -4000 - 2000}));
        v.panBy({1e8, -1e8});
        // The left and bottom limits stay put, because the reach extends the bounds only on the
        // sides it passes.
        QVERIFY(near(v.toCanvas({0, 800}), {-2000, 8000}));
        // Without it, the old bounds again.
        v.setReach(QRectF());
        v.panBy({-1e8, 1e8});
        QVERIFY(near(v.toCanvas({1280, 0}), {8000, -2000}));
    }

    void glideFollowsTheFrictionLaw() {
        const double v0 = 1000;
        const double c = Viewport::kFriction;
        QCOMPARE(Viewport::glideDistance(v0, 0), 0.0);
        const double t = 0.3;
        // Distance is the integral of the speed v0 * c^t. With c below 1 both the numerator and ln
        // c are negative, so the result keeps the sign of v0.
        QVERIFY(std::abs(Viewport::glideDistance(v0, t) - v0 * (std::pow(c, t) - 1) / std::log(c)) < 1e-9);
        QVERIFY(std::abs(Viewport::glideSpeed(v0, t) - v0 * std::pow(c, t)) < 1e-9);
        // It comes to rest, short of the limit v0 / -ln c.
        const double end = Viewport::glideDuration(v0);
        QVERIFY(end > 0.5 && end < 1);
        QVERIFY(Viewport::glideSpeed(v0, end) <= Viewport::kRestSpeed + 1e-9);
        QVERIFY(Viewport::glideDistance(v0, end) < v0 / -std::log(c));
        // A start this slow counts as rest already, so the duration is zero rather than a negative
        // time.
        QCOMPARE(Viewport::glideDuration(0.5), 0.0);
        QVERIFY(Viewport::glideDistance(-v0, t) < 0);
    }
};

QTEST_APPLESS_MAIN(TestViewport)
#include "tst_viewport.moc"
