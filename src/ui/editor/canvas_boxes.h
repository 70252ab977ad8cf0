// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "editor/editor_controller.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqml.h>

// The canvas zoomed far out: every node as a plain box in one scene-graph
// geometry, without text, for when there are too many on screen for a view
// each (and their text would be too small to read). Taps select, drags move,
// as on a node view; a press that meets no box goes on to the canvas.
class CanvasBoxes : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EditorController *editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY changed)
    Q_PROPERTY(QColor topColor MEMBER m_top NOTIFY changed)
    Q_PROPERTY(QColor bottomColor MEMBER m_bottom NOTIFY changed)
    Q_PROPERTY(QColor borderColor MEMBER m_border NOTIFY changed)
    Q_PROPERTY(QColor selectedColor MEMBER m_selected NOTIFY changed)
    Q_PROPERTY(QColor sourceColor MEMBER m_source NOTIFY changed)

public:
    explicit CanvasBoxes(QQuickItem *parent = nullptr);

    EditorController *editor() const { return m_editor; }
    void setEditor(EditorController *e);
    bool active() const { return m_active; }
    void setActive(bool a);
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal z);

    // The id of the topmost node whose box holds `canvasPoint`, or empty.
    static QString nodeAt(const Corvala &map, QPointF canvasPoint);
    // Boxes moved beyond the canvas take presses too.
    bool contains(const QPointF &point) const override;

signals:
    void editorChanged();
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    QPointer<EditorController> m_editor;
    bool m_active = false;
    qreal m_zoom = 1;
    QColor m_top, m_bottom, m_border, m_selected, m_source;

    QString m_pressedId;
    QPointF m_pressPos;
    QPointF m_lastPos;
    bool m_dragging = false;
};
