// SPDX-License-Identifier: Apache-2.0

#include "viewport.h"

#include "editor/map_canvas.h"

#include <algorithm>
#include <cmath>

// Keeps the scale and offset that carry canvas points to screen pixels. Every new offset passes
// through one clamp, which depends on the current size, scale and reach, so a new scale must be
// stored before the offset is worked out. The glide functions are plain formulas that touch no
// view.
void Viewport::setSize(QSizeF size) {
    m_size = size;
    m_offset = clamped(m_offset);
}

void Viewport::centre() {
    m_scale = 1;
    m_offset = clamped(QPointF(m_size.width() / 2 - MapCanvas::kCentre, m_size.height() / 2 - MapCanvas::kCentre));
}

void Viewport::zoomAbout(QPointF screenPoint, double factor) {
    // Written as a negation so that NaN is turned away along with zero and negative factors.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    // Taken with the old scale. At scale 1 and offset -2500, screen 500 is canvas 3000; doubling
    // the scale gives offset 500 - 6000 = -5500, which keeps 3000 under 500.
    const QPointF anchor = toCanvas(screenPoint);
    m_scale = std::clamp(m_scale * factor, kMinScale, kMaxScale);
    m_offset = clamped(screenPoint - anchor * m_scale);
}

double Viewport::wheelFactor(double dy) { return std::exp(-dy / 200); }

void Viewport::panBy(QPointF screenDelta) { m_offset = clamped(m_offset + screenDelta); }

void Viewport::setOffset(QPointF offset) { m_offset = clamped(offset); }

QPointF Viewport::clamped(QPointF offset) const {
    QRectF bounds(0, 0, MapCanvas::kSize, MapCanvas::kSize);
    if (m_reach.isValid())
        bounds = bounds.united(m_reach);
    bounds.adjust(-kMargin, -kMargin, kMargin, kMargin);
    // The visible canvas rectangle must stay inside the bounds; where the view
    // is wider than the bounds, the bounds are centred in it.
    const auto axis = [this](double value, double extent, double low, double high) {
        // With bounds -2000 to 8000, scale 1 and extent 1000, the offset may run from -7000 to
        // 2000. At scale 0.25 and extent 3000 the limits cross (1000 over 500), so the offset
        // becomes 750, leaving 250 pixels free on both sides.
        const double most = -low * m_scale;           // the bounds' near edge at 0
        const double least = extent - high * m_scale; // their far edge at `extent`
        if (least > most)
            return (least + most) / 2;
        return std::clamp(value, least, most);
    };
    return {axis(offset.x(), m_size.width(), bounds.left(), bounds.right()),
            axis(offset.y(), m_size.height(), bounds.top(), bounds.bottom())};
}

// The integral of glideSpeed from 0 to t; it keeps the sign of v0.
double Viewport::glideDistance(double v0, double t) { return v0 * (std::pow(kFriction, t) - 1) / std::log(kFriction); }

double Viewport::glideSpeed(double v0, double t) { return v0 * std::pow(kFriction, t); }

double Viewport::glideDuration(double v0) {
    const double v = std::abs(v0);
    if (v <= kRestSpeed)
        return 0;
    // Solves v * kFriction^t = kRestSpeed for t: from 1000 pixels per second, about 0.62 seconds.
    return std::log(kRestSpeed / v) / std::log(kFriction);
}

Viewport Viewport::showing(QRectF rect, double margin, bool keepScale) const {
    Viewport v = *this;
    if (!rect.isValid() || m_size.isEmpty())
        return v;
    const double w = std::max(1.0, m_size.width() - 2 * margin), h = std::max(1.0, m_size.height() - 2 * margin);
    const double fit = std::min(w / std::max(rect.width(), 1e-9), h / std::max(rect.height(), 1e-9));
    double scale = keepScale ? std::min(m_scale, fit) : fit;
    v.m_scale = std::clamp(scale, kMinScale, kMaxScale);
    // The clamp may still push a rect near the bounds off the middle.
    v.setOffset(QPointF(m_size.width() / 2, m_size.height() / 2) - rect.center() * v.m_scale);
    return v;
}
