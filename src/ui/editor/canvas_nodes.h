// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "box_geometry.h"
#include "editor/editor_controller.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QVariantAnimation>
#include <QtQml/qqml.h>

class QSGTexture;
class QSGSimpleTextureNode;

// A node's text laid out as the node view's label lays it out: 13 px
// DemiBold, wrapped and centred in the box less its margins, a fixed step
// between lines, the lines that fit centred in the height, the last of them
// ending in "…" when more text follows. Positions are in the text area's units.
struct NodeLabel {
    struct Line {
        QString text;
        double x = 0;     // left end of the line
        double top = 0;   // top of the line's step
        double width = 0; // its advance
    };
    QList<Line> lines;
    QSizeF area;
    bool cut = false;  // some text did not fit
    bool hint = false; // no text: the placeholder is shown

    static constexpr double kPixelSize = 13;
    static constexpr double kLineHeight = kPixelSize * 1.35;
    static constexpr double kMarginX = 14, kMarginY = 10;
    static double lineStep();
    static QFont font();
    static QFont hintFont();
    static NodeLabel layout(const QString &text, QSizeF area);
};

// Every node of the map drawn by the scene graph in a few batches: the drop
// shadows, the hover and link-source glows, the boxes with their gradient and
// border, and the text from a cached picture per label. Only the node that is
// selected (`liveId`) is left to its own node view, which can edit. Taps,
// drags and hovering act as on a node view: a tap selects, a tap on the text
// asks for editing (`editRequested`), a drag moves, the pointer over a node
// shows its glow and the move or link cursor. A press that meets no node
// goes on to the canvas.
class CanvasNodes : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EditorController *editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    // What is on screen, in canvas units: nodes near it are built.
    Q_PROPERTY(QRectF viewRect READ viewRect WRITE setViewRect NOTIFY viewRectChanged)
    // The node drawn by a node view of its own instead.
    Q_PROPERTY(QString liveId READ liveId WRITE setLiveId NOTIFY liveIdChanged)
    Q_PROPERTY(QColor topColor MEMBER m_top WRITE setTopColor NOTIFY lookChanged)
    Q_PROPERTY(QColor bottomColor MEMBER m_bottom WRITE setBottomColor NOTIFY lookChanged)
    Q_PROPERTY(QColor borderColor MEMBER m_border WRITE setBorderColor NOTIFY lookChanged)
    Q_PROPERTY(QColor sourceColor MEMBER m_source WRITE setSourceColor NOTIFY lookChanged)
    Q_PROPERTY(QColor textColor MEMBER m_text WRITE setTextColor NOTIFY lookChanged)
    Q_PROPERTY(QColor shadowColor MEMBER m_shadow WRITE setShadowColor NOTIFY lookChanged)
    // The node under the pointer, glowing, or empty.
    Q_PROPERTY(QString hoveredId READ hoveredId NOTIFY hoveredIdChanged)
    // The hover glow's opacity, fading in and out as the node view's does.
    Q_PROPERTY(qreal hoverGlow READ hoverGlow NOTIFY hoverGlowChanged)
    // The pointer's shape over the node under it.
    Q_PROPERTY(int cursorShape READ cursorShape NOTIFY hoveredIdChanged)
    // How many nodes the last build drew, and how many labels wait for their picture (tests, benchmarks).
    Q_PROPERTY(int drawnNodes READ drawnNodes NOTIFY drawnChanged)

public:
    explicit CanvasNodes(QQuickItem *parent = nullptr);
    ~CanvasNodes() override;

    EditorController *editor() const { return m_editor; }
    void setEditor(EditorController *e);
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal z);
    QRectF viewRect() const { return m_view; }
    void setViewRect(const QRectF &r);
    QString liveId() const { return m_liveId; }
    void setLiveId(const QString &id);
    void setTopColor(const QColor &c) { setLook(m_top, c); }
    void setBottomColor(const QColor &c) { setLook(m_bottom, c); }
    void setBorderColor(const QColor &c) { setLook(m_border, c); }
    void setSourceColor(const QColor &c) { setLook(m_source, c); }
    void setTextColor(const QColor &c) { setLook(m_text, c); }
    void setShadowColor(const QColor &c) { setLook(m_shadow, c); }
    QString hoveredId() const { return m_hovered; }
    qreal hoverGlow() const { return m_hoverGlow; }
    int cursorShape() const;
    int drawnNodes() const { return m_drawn; }

    // The id of the topmost node whose box holds `canvasPoint`, or empty.
    static QString nodeAt(const Corvala &map, QPointF canvasPoint);
    // The label of node `id` as drawn: {lines, cut} (tests).
    Q_INVOKABLE QVariantMap labelInfo(const QString &id) const;
    // Nodes moved beyond the canvas take presses too.
    bool contains(const QPointF &point) const override;

    // The scale a label's picture is drawn at for `zoom`: a power of two at
    // or above it, so that zooming re-renders only when it crosses a level.
    // Zero below the zoom where the text is under ~4 px: lines as bars then.
    static double labelScale(double zoom);
    // The scale a node's whole picture is drawn at when the canvas is zoomed
    // far out, a power of two at or above `zoom`; zero when nodes are built
    // of triangles instead.
    static double spriteScale(double zoom);

signals:
    void editorChanged();
    void zoomChanged();
    void viewRectChanged();
    void liveIdChanged();
    void lookChanged();
    void hoveredIdChanged();
    void hoverGlowChanged();
    void drawnChanged();
    // A tap on the text of node `id` (now selected): its view is to start
    // editing with the cursor nearest `boxPoint`, in the box's units.
    void editRequested(const QString &id, QPointF boxPoint);

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;
    void releaseResources() override;

public:
    // What is drawn, kept with the node tree (see the .cpp).
    struct Scene;

private:
    struct Label;
    struct Sprite;
    struct Slot;

    template <typename T>
    void setLook(T &field, const T &value) {
        if (field == value)
            return;
        field = value;
        ++m_look; // pictures of the old look are not used again
        emit lookChanged();
        m_fullRebuild = true;
        update();
    }
    void rebuildAll();
    void nodeChanged(int row);
    void setHovered(const QString &id);
    void updateCursor();
    QSGTexture *shadowTexture(QColor colour, double blur, int radius, int *pad);
    Label *labelFor(const MapNode &n, bool allowRender, bool *waiting);
    Sprite *spriteFor(const MapNode &n, bool source, double scale, bool allowRender);

    QPointer<EditorController> m_editor;
    QList<QMetaObject::Connection> m_connections;
    qreal m_zoom = 1;
    double m_geometryZoom = 1;
    QRectF m_view;
    QRectF m_covered;
    QRectF m_labelled;
    QString m_liveId;
    QColor m_top, m_bottom, m_border, m_source, m_text, m_shadow;

    bool m_fullRebuild = true;
    int m_look = 0;
    QSet<int> m_dirtyRows;
    int m_drawn = 0;

    QString m_hovered;
    qreal m_hoverGlow = 0;
    QString m_fading; // the node whose glow fades out
    qreal m_fadingGlow = 0;
    QVariantAnimation m_glowIn, m_glowOut;

    QString m_pressedId;
    QPointF m_pressPos;
    QPointF m_lastPos;
    bool m_dragging = false;

    Scene *m_scene = nullptr; // render-side state, owned by the node tree
};
