// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The pan-and-zoom view onto the editor's canvas: screen = canvas * scale +
// offset. The view never shows more than a margin of 2000 units beyond the
// canvas's edges (or beyond nodes moved past them, see setReach) and zooms
// between 0.25 and 3.
class Viewport {
public:
    static constexpr double kMargin = 2000;
    static constexpr double kMinScale = 0.25;
    static constexpr double kMaxScale = 3.0;
    static constexpr double kFriction = 0.0000135;
    // One mouse-wheel notch as a vertical scroll amount.
    static constexpr double kWheelStep = 50;
    // A glide ends once it is slower than this, in screen pixels per second.
    static constexpr double kRestSpeed = 1;

    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    QSizeF size() const { return m_size; }

    // A new viewport size keeps the offset, clamped to the bounds.
    void setSize(QSizeF size);
    // Puts the map origin (the canvas centre) at the centre of the view, at zoom 1.
    void centre();
    // Multiplies the scale by `factor` (clamped) keeping the canvas point under
    // `screenPoint` where it is.
    void zoomAbout(QPointF screenPoint, double factor);
    // The factor of one wheel step of vertical amount `dy`.
    static double wheelFactor(double dy);
    void panBy(QPointF screenDelta);
    void setOffset(QPointF offset);
    // What must stay reachable besides the canvas, in canvas units: the boxes
    // of nodes moved beyond its edge. The bounds grow to hold it; the current
    // view is not moved.
    void setReach(QRectF canvasRect) { m_reach = canvasRect; }
    QRectF reach() const { return m_reach; }

    // The view that shows `rect` (canvas units) in its middle with `margin`
    // screen pixels around it, as large as the zoom limits allow; with
    // `keepScale`, at the present zoom unless the rect does not fit.
    Viewport showing(QRectF rect, double margin, bool keepScale) const;

    QPointF toCanvas(QPointF screen) const { return (screen - m_offset) / m_scale; }
    QPointF toScreen(QPointF canvas) const { return canvas * m_scale + m_offset; }

    // Distance travelled after `t` seconds by a glide that started at speed v0.
    static double glideDistance(double v0, double t);
    static double glideSpeed(double v0, double t);
    // Seconds until a glide from v0 slows below kRestSpeed.
    static double glideDuration(double v0);

private:
    QPointF clamped(QPointF offset) const;

    double m_scale = 1;
    QPointF m_offset;
    QSizeF m_size;
    QRectF m_reach;
};
