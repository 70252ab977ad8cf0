// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "core/editor/editor_controller.h"
#include "core/editor/viewport.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqml.h>

// The editor's window onto its canvas: drag the empty canvas to pan (a
// released drag glides on and slows with friction), the mouse wheel zooms
// about the pointer, a trackpad's two-finger scroll pans. The canvas item is
// a child that binds its position and scale to `offset` and `zoom`. The view
// centres the map origin once, after its first frame.
class PanZoomView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal zoom READ zoom NOTIFY viewChanged)
    Q_PROPERTY(QPointF offset READ offset NOTIFY viewChanged)
    Q_PROPERTY(bool gliding READ gliding NOTIFY glidingChanged)
    Q_PROPERTY(bool centred READ centred NOTIFY centredChanged)
    // The editor whose nodes must stay reachable, also when moved beyond the canvas.
    Q_PROPERTY(EditorController *editor READ editor WRITE setEditor NOTIFY editorChanged)
    // The selection rectangle a Shift+drag on the empty canvas draws, in
    // this item's coordinates; empty when none.
    Q_PROPERTY(QRectF band READ band NOTIFY bandChanged)

public:
    explicit PanZoomView(QQuickItem *parent = nullptr);

    qreal zoom() const { return m_viewport.scale(); }
    QPointF offset() const { return m_viewport.offset(); }
    bool gliding() const { return m_glide.isActive(); }
    bool centred() const { return m_centred; }
    EditorController *editor() const { return m_editor; }
    void setEditor(EditorController *e);

    Q_INVOKABLE void zoomAbout(QPointF point, qreal factor);
    Q_INVOKABLE void panBy(qreal dx, qreal dy);
    Q_INVOKABLE void centre();
    // Starts a glide at `velocity` screen pixels per second.
    Q_INVOKABLE void fling(QPointF velocity);
    Q_INVOKABLE void stopGlide();
    Q_INVOKABLE QPointF toCanvas(QPointF point) const { return m_viewport.toCanvas(point); }
    // Glides to show `mapRect` (map units) with `margin` pixels around it,
    // as large as the zoom limits allow, or with `keepScale` at the present
    // zoom unless it does not fit; without `glide` at once.
    Q_INVOKABLE void showMapRect(QRectF mapRect, qreal margin, bool keepScale, bool glide = true);
    QRectF band() const { return m_band; }

signals:
    void viewChanged();
    void glidingChanged();
    void centredChanged();
    void editorChanged();
    // A click on the canvas that no node took, and that did not pan.
    void tapped();
    // The same, and a double click there, with the point in map units.
    void tappedAt(QPointF mapPoint);
    void doubleTappedAt(QPointF mapPoint);
    void bandChanged();
    // A selection rectangle was let go; `mapRect` in map units.
    void bandSelected(QRectF mapRect);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void setView(const Viewport &v);
    void glideStep();
    void updateReach();
    static bool beyondCanvas(const MapNode &n);

    Viewport m_viewport;
    QList<bool> m_beyond; // by row: the node lies beyond the canvas
    bool m_centred = false;
    bool m_centrePending = false;
    QPointer<EditorController> m_editor;

    // The drag in progress.
    bool m_pressed = false;
    bool m_panning = false;
    QPointF m_pressPos;
    QPointF m_lastPos;
    // Recent pointer positions with their times, for the release speed.
    struct Sample {
        QPointF pos;
        qint64 ms;
    };
    QList<Sample> m_samples;
    QElapsedTimer m_clock;

    bool m_banding = false;
    QRectF m_band;
    void setBand(QRectF band);

    // A glide to a view chosen by showMapRect.
    QTimer m_flight;
    QElapsedTimer m_flightClock;
    Viewport m_flightFrom, m_flightTo;
    void flightStep();

    QTimer m_glide;
    QElapsedTimer m_glideClock;
    QPointF m_glideStart;
    QPointF m_glideVelocity;
    double m_glideDuration = 0;
};
