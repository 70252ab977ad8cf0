// SPDX-License-Identifier: Apache-2.0

#include "pan_zoom_view.h"

#include "core/editor/map_canvas.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QStyleHints>
#include <cmath>

// Turns mouse, wheel and trackpad input into movements of a viewport over the canvas. Two timers
// go on moving it without input: the glide after a quick drag and the flight to a chosen
// rectangle. A movement is worked out on a copy of the viewport and handed to `setView`, which
// stores it and signals a real change. Beside that, the nodes lying beyond the canvas are tracked
// by row and their joint box is given to the viewport as its reach. Points leave in map units:
// `toCanvas` first, then less the canvas centre.
PanZoomView::PanZoomView(QQuickItem *parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(ItemClipsChildrenToShape);
    // Runs for the item's whole life; the drag samples use differences between its readings.
    m_clock.start();
    // The steps work out the view from the time elapsed, so a late or missed tick changes the
    // smoothness but not the path or the end.
    m_glide.setInterval(8);
    m_glide.setTimerType(Qt::PreciseTimer);
    connect(&m_glide, &QTimer::timeout, this, &PanZoomView::glideStep);
    m_flight.setInterval(8);
    connect(&m_flight, &QTimer::timeout, this, &PanZoomView::flightStep);
}

void PanZoomView::setEditor(EditorController *e) {
    if (e == m_editor)
        return;
    // Without this the former editor would go on driving this view's reach. If it has been
    // destroyed, the QPointer is null and Qt has already dropped its connections.
    if (m_editor) {
        disconnect(m_editor, nullptr, this, nullptr);
        disconnect(m_editor->nodes(), nullptr, this, nullptr);
    }
    m_editor = e;
    if (e) {
        connect(e, &EditorController::mapChanged, this, &PanZoomView::updateReach);
        NodeListModel *nodes = e->nodes();
        for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(nodes, signal, this, &PanZoomView::updateReach);
        connect(nodes, &QAbstractItemModel::modelReset, this, &PanZoomView::updateReach);
        connect(nodes, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
            // One node moved (every step of a drag): the reach changes only
            // when it lies beyond the canvas now or did before.
            const std::shared_ptr<const Corvala> map = m_editor ? m_editor->map() : nullptr;
            const int row = from.row();
            // The row can be checked alone if one row changed and `m_beyond` still matches the
            // map; otherwise the full pass below is taken.
            if (map && row == to.row() && row >= 0 && row < map->nodes.size()
                && m_beyond.size() == map->nodes.size()) {
                const MapNode &n = map->nodes[row];
                const bool now = beyondCanvas(n);
                if (!now && !m_beyond[row])
                    return;
                // A node that has just left the canvas can only enlarge the reach, so uniting is
                // enough. One that was already beyond may have come nearer, and a union cannot
                // shrink, so that case falls through to the full pass.
                if (now && !m_beyond[row]) {
                    m_beyond[row] = true;
                    const QRectF box(MapCanvas::kCentre + n.x - n.w / 2, MapCanvas::kCentre + n.y - n.h / 2, n.w,
                                     n.h);
                    const QRectF reach = m_viewport.reach();
                    m_viewport.setReach(reach.isValid() ? reach.united(box) : box);
                    return;
                }
            }
            updateReach();
        });
    }
    emit editorChanged();
    updateReach();
}

bool PanZoomView::beyondCanvas(const MapNode &n) {
    // A node's x and y are its middle, measured from the canvas centre: one 100 wide at x = 0
    // spans kCentre - 50 to kCentre + 50.
    const QRectF box(MapCanvas::kCentre + n.x - n.w / 2, MapCanvas::kCentre + n.y - n.h / 2, n.w, n.h);
    // A box without width or height is not valid and never counts. One that just touches the
    // canvas edge is still inside.
    return box.isValid() && !QRectF(0, 0, MapCanvas::kSize, MapCanvas::kSize).contains(box);
}

void PanZoomView::updateReach() {
    // Only what lies beyond the canvas counts; one pass over the nodes.
    const std::shared_ptr<const Corvala> map = m_editor ? m_editor->map() : nullptr;
    QRectF beyond;
    m_beyond.clear();
    if (map) {
        // The new entries start as false, so the loop marks just the nodes beyond.
        m_beyond.resize(map->nodes.size());
        for (qsizetype i = 0; i < map->nodes.size(); ++i) {
            const MapNode &n = map->nodes[i];
            if (!beyondCanvas(n))
                continue;
            m_beyond[i] = true;
            const QRectF box(MapCanvas::kCentre + n.x - n.w / 2, MapCanvas::kCentre + n.y - n.h / 2, n.w, n.h);
            beyond = beyond.isValid() ? beyond.united(box) : box;
        }
    }
    // Also called with an empty rectangle when there is no editor or map, so that the reach of a
    // former one is not kept.
    m_viewport.setReach(beyond);
}

void PanZoomView::setView(const Viewport &v) {
    // Compared before the assignment. The viewport is stored even when both are equal, because its
    // size may differ, and that needs no signal.
    const bool same = v.scale() == m_viewport.scale() && v.offset() == m_viewport.offset();
    m_viewport = v;
    if (!same)
        emit viewChanged();
}

void PanZoomView::zoomAbout(QPointF point, qreal factor) {
    Viewport v = m_viewport;
    v.zoomAbout(point, factor);
    setView(v);
}

void PanZoomView::panBy(qreal dx, qreal dy) {
    Viewport v = m_viewport;
    v.panBy({dx, dy});
    setView(v);
}

void PanZoomView::centre() {
    Viewport v = m_viewport;
    v.centre();
    setView(v);
    if (!m_centred) {
        m_centred = true;
        emit centredChanged();
    }
}

void PanZoomView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    Viewport v = m_viewport;
    v.setSize(newGeometry.size());
    setView(v);
}

void PanZoomView::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    // Centred once, right after the first frame that showed the canvas.
    if (change == ItemSceneChange && value.window && !m_centred && !m_centrePending) {
        // Keeps a move to another window before the first frame from making a second connection.
        m_centrePending = true;
        connect(
            value.window, &QQuickWindow::frameSwapped, this,
            [this] {
                // Something has called `centre` before the frame came; centring again could undo a
                // pan made since.
                if (m_centred)
                    return;
                if (isVisible() && window())
                    centre();
                m_centred = true;
            },
            Qt::SingleShotConnection);
    }
}

void PanZoomView::mousePressEvent(QMouseEvent *event) {
    stopGlide();
    m_flight.stop();
    // Shift counts at the press, so pressing or releasing it during the drag does not turn a pan
    // into a band or back.
    m_banding = event->modifiers() & Qt::ShiftModifier;
    // A click outside a text field takes the focus away from it.
    forceActiveFocus(Qt::MouseFocusReason);
    m_pressed = true;
    m_panning = false;
    m_pressPos = m_lastPos = event->position();
    // Starts the list afresh, so that an earlier drag has no part in this one's release speed.
    m_samples = {{event->position(), m_clock.elapsed()}};
    event->accept();
}

void PanZoomView::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed)
        return;
    const QPointF pos = event->position();
    if (!m_panning) {
        const double threshold = QGuiApplication::styleHints()->startDragDistance();
        // Until the pointer has gone this far the press can still become a tap.
        if (QLineF(m_pressPos, pos).length() < threshold)
            return;
        m_panning = true;
    }
    if (m_banding) {
        setBand(QRectF(m_pressPos, pos).normalized());
        return;
    }
    // `m_lastPos` is still the press point on the first pan, so the distance spent on the
    // threshold is made up at once: the canvas point stays under the pointer.
    panBy(pos.x() - m_lastPos.x(), pos.y() - m_lastPos.y());
    m_lastPos = pos;
    const qint64 now = m_clock.elapsed();
    m_samples.append({pos, now});
    // Drops what is older than 80 ms but leaves two samples, the fewest the release needs for a
    // speed.
    while (m_samples.size() > 2 && now - m_samples.first().ms > 80)
        m_samples.removeFirst();
}

void PanZoomView::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_pressed)
        return;
    m_pressed = false;
    if (!m_panning) {
        emit tapped();
        // The point of the press, since the pointer may have drifted a little below the threshold.
        emit tappedAt(toCanvas(m_pressPos) - QPointF(MapCanvas::kCentre, MapCanvas::kCentre));
        return;
    }
    m_panning = false;
    if (m_banding) {
        m_banding = false;
        // The band is gone before `bandSelected` is emitted, so its receivers already see an empty
        // one.
        setBand({});
        const QPointF a = toCanvas(m_pressPos) - QPointF(MapCanvas::kCentre, MapCanvas::kCentre);
        const QPointF b = toCanvas(event->position()) - QPointF(MapCanvas::kCentre, MapCanvas::kCentre);
        // Dragging up or left gives a negative size, which normalizing turns into the same area
        // with a positive one.
        emit bandSelected(QRectF(a, b).normalized());
        return;
    }
    // The speed over the last moments of the drag; a pause before letting go
    // means no glide.
    const qint64 now = m_clock.elapsed();
    if (m_samples.size() >= 2 && now - m_samples.last().ms < 50) {
        const Sample &first = m_samples.first();
        // From the oldest sample kept until now: 30 pixels in 60 ms make 500 pixels per second.
        const double seconds = double(now - first.ms) / 1000.0;
        if (seconds > 0)
            fling((event->position() - first.pos) / seconds);
    }
}

void PanZoomView::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
    emit doubleTappedAt(toCanvas(event->position()) - QPointF(MapCanvas::kCentre, MapCanvas::kCentre));
}

void PanZoomView::mouseUngrabEvent() {
    // The grab can be lost with no release to follow, so the drag ends here without a tap, a
    // selection or a glide.
    m_pressed = false;
    m_panning = false;
    m_banding = false;
    setBand({});
}

void PanZoomView::setBand(QRectF band) {
    if (band == m_band)
        return;
    m_band = band;
    emit bandChanged();
}

void PanZoomView::showMapRect(QRectF mapRect, qreal margin, bool keepScale, bool glide) {
    if (mapRect.isNull())
        return;
    stopGlide();
    m_flight.stop();
    m_flightFrom = m_viewport;
    // Map units count from the canvas centre, so the rectangle is shifted to canvas coordinates
    // first.
    m_flightTo = m_viewport.showing(mapRect.translated(MapCanvas::kCentre, MapCanvas::kCentre), margin, keepScale);
    if (!glide) {
        setView(m_flightTo);
        return;
    }
    // `flightStep` reads this clock, so it starts before the first step below.
    m_flightClock.start();
    m_flight.start();
    flightStep();
}

// A quarter of a second, slowing towards the end; the zoom changes evenly
// in proportion and the middle of the view moves straight.
void PanZoomView::flightStep() {
    constexpr double kFlightMs = 250;
    const double t = std::min(1.0, double(m_flightClock.elapsed()) / kFlightMs);
    // Fast at first, then slowing: at half the time, e = 1 - 0.5³ = 0.875 of the way is done.
    const double e = 1 - (1 - t) * (1 - t) * (1 - t);
    const QPointF mid(width() / 2, height() / 2);
    const double s0 = m_flightFrom.scale(), s1 = m_flightTo.scale();
    // Equal steps of e multiply the scale equally: from 1 to 4, e = 0.5 gives 2, not 2.5.
    const double scale = s0 * std::pow(s1 / s0, e);
    const QPointF c0 = m_flightFrom.toCanvas(mid), c1 = m_flightTo.toCanvas(mid);
    const QPointF centre = c0 + (c1 - c0) * e;
    Viewport v = m_viewport;
    v.zoomAbout(mid, scale / v.scale());
    // Solves toCanvas(mid) = centre for the offset. It follows the zoom and uses `v.scale()`, the
    // scale the viewport really took.
    v.setOffset(mid - centre * v.scale());
    setView(v);
    if (t >= 1)
        m_flight.stop();
}

void PanZoomView::wheelEvent(QWheelEvent *event) {
    stopGlide();
    // A trackpad scrolls in pixels, in phases: it pans. A wheel zooms.
    const bool trackpad = !event->pixelDelta().isNull() || event->phase() != Qt::NoScrollPhase;
    if (trackpad) {
        // Without pixels the angle, in eighths of a degree, is taken as one pixel per degree: 120
        // moves the view by 15.
        const QPoint d = event->pixelDelta().isNull() ? event->angleDelta() / 8 : event->pixelDelta();
        panBy(d.x(), d.y());
    } else {
        // One notch of an ordinary wheel is 120, thus one kWheelStep; finer wheels send fractions
        // of it.
        const double dy = -double(event->angleDelta().y()) / 120.0 * Viewport::kWheelStep;
        if (dy != 0)
            zoomAbout(event->position(), Viewport::wheelFactor(dy));
    }
    event->accept();
}

void PanZoomView::fling(QPointF velocity) {
    const double speed = std::hypot(velocity.x(), velocity.y());
    m_glideDuration = Viewport::glideDuration(speed);
    if (m_glideDuration <= 0)
        return;
    m_glideStart = m_viewport.offset();
    m_glideVelocity = velocity;
    m_glideClock.start();
    // A new fling during a glide restarts the timer, but `gliding` stays true and needs no signal.
    const bool was = m_glide.isActive();
    m_glide.start();
    if (!was)
        emit glidingChanged();
}

void PanZoomView::stopGlide() {
    // Lets presses and wheel turns call this freely without a signal when nothing glides.
    if (!m_glide.isActive())
        return;
    m_glide.stop();
    emit glidingChanged();
}

void PanZoomView::glideStep() {
    // Held to the duration, so a late last tick does not overshoot the end.
    const double t = std::min(m_glideDuration, double(m_glideClock.nsecsElapsed()) / 1e9);
    const double speed = std::hypot(m_glideVelocity.x(), m_glideVelocity.y());
    const double travelled = Viewport::glideDistance(speed, t);
    // Counted from the start, so errors do not add up. A velocity of (300, 400) has the direction
    // (0.6, 0.8), and 50 pixels travelled give (30, 40).
    const QPointF wanted = m_glideStart + m_glideVelocity / speed * travelled;
    Viewport v = m_viewport;
    // The viewport may hold the offset back, so the test below compares what it took with what was
    // wanted. Half a pixel is allowed for rounding, and meeting one edge ends the glide in both
    // directions.
    v.setOffset(wanted);
    setView(v);
    // At the end of its run, or stopped by the bounds.
    if (t >= m_glideDuration || QLineF(v.offset(), wanted).length() > 0.5)
        stopGlide();
}
