// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "box_geometry.h"
#include "editor/editor_controller.h"
#include "node_style.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QtQml/qqml.h>
#include <memory>

class QSGTexture;

// How each node looks at this moment: the selected, link-source and hover
// looks fade in and out over NodeStyle::kFadeMs. Shared by the canvas's two
// parts, so that a node keeps its fade when it passes from one to the other.
class NodeFades : public QObject {
    Q_OBJECT

public:
    // The look of one node, each part from 0 (ordinary) to 1.
    struct Look {
        double selected = 0;     // border towards the selected colour
        double source = 0;       // border towards the link source's colour
        double strong = 0;       // border width towards the strong one
        double glow = 0;         // the hover or link-source glow
        double selectedGlow = 0; // the selected node's wider glow
        bool ordinary() const { return !selected && !source && !strong && !glow && !selectedGlow; }
    };

    // What the editor and the pointer say now (or at `at` on the fades'
    // clock); fades start where they changed. Marked nodes (find matches)
    // take the link source's border without its glow.
    void sync(const QSet<QString> &selected, const QString &source, const QString &hovered,
              const QSet<QString> &marked = {}, qint64 at = -1);
    QString hovered() const { return m_hovered; }
    // The link target the keyboard chose: it looks like the link's source.
    void setTarget(const QString &id, qint64 at = -1);
    // The look of `id` now; `running` tells whether any fade still goes on.
    Look lookOf(const QString &id, qint64 now) const;
    bool running(qint64 now) const;
    // The nodes whose look is not the ordinary one now.
    QSet<QString> special(qint64 now) const;
    // Milliseconds on the clock the fades run on.
    static qint64 now();

signals:
    void changed();

private:
    struct Fade {
        double from = 0, to = 0;
        qint64 start = 0;
        double at(qint64 now) const;
        void aim(double target, qint64 now);
    };
    struct Fading {
        Fade selected, source, strong, glow, selectedGlow;
    };
    void aim(const QString &id, qint64 now);

    QHash<QString, Fading> m_fading;
    QSet<QString> m_selected, m_marked;
    QString m_source, m_hovered, m_target;
};

// The map's nodes drawn by the scene graph, whole and in the order of the
// map's node list: each node's glow, drop shadow, box, border and text lie
// above every earlier node and below every later one. Nodes that do not
// overlap share a level, and each level is drawn in a few batches, so that a
// map of thousands of nodes is a few dozen draws.
//
// The canvas has two parts around the selected node (`splitId`), so that its
// own view (handles, the text field while editing) sits at its place in the
// order: the first part draws the nodes up to and including it, the second
// the nodes after it. Taps, drags and hovering act as on a node view: a tap
// selects, a tap on the text asks for editing (`editRequested`), a drag
// moves, the pointer over a node shows its glow and the move or link cursor.
// A press that meets no node of the part goes on below.
class CanvasNodes : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EditorController *editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    // What is on screen, in canvas units: nodes near it are built.
    Q_PROPERTY(QRectF viewRect READ viewRect WRITE setViewRect NOTIFY viewRectChanged)
    // The node the two parts meet at, or empty: the first part draws every node.
    Q_PROPERTY(QString splitId READ splitId WRITE setSplitId NOTIFY splitChanged)
    Q_PROPERTY(Part part READ part WRITE setPart NOTIFY splitChanged)
    // The other part, whose fades and hovering this one shares.
    Q_PROPERTY(CanvasNodes *partner READ partner WRITE setPartner NOTIFY partnerChanged)
    // A node left out (dragged over a picture of the rest), or empty.
    Q_PROPERTY(QString exceptId READ exceptId WRITE setExceptId NOTIFY exceptIdChanged)
    // The node being dragged by the pointer here, or empty.
    Q_PROPERTY(QString draggedId READ draggedId NOTIFY draggedIdChanged)
    // Another part whose fades this one shows, without being its partner.
    Q_PROPERTY(CanvasNodes *fadesOf READ fadesOf WRITE setFadesOf NOTIFY partnerChanged)
    // The node whose text field is open: its text is the field's to show.
    Q_PROPERTY(QString editingId READ editingId WRITE setEditingId NOTIFY editingIdChanged)
    Q_PROPERTY(bool dark MEMBER m_dark WRITE setDark NOTIFY lookChanged)
    Q_PROPERTY(QColor borderColor MEMBER m_border WRITE setBorderColor NOTIFY lookChanged)
    Q_PROPERTY(QColor selectedColor MEMBER m_selected WRITE setSelectedColor NOTIFY lookChanged)
    Q_PROPERTY(QColor sourceColor MEMBER m_source WRITE setSourceColor NOTIFY lookChanged)
    Q_PROPERTY(QColor textColor MEMBER m_text WRITE setTextColor NOTIFY lookChanged)
    // The node under the pointer, glowing, or empty.
    Q_PROPERTY(QString hoveredId READ hoveredId NOTIFY hoveredIdChanged)
    // The hover glow's opacity, fading in and out.
    Q_PROPERTY(qreal hoverGlow READ hoverGlow NOTIFY hoverGlowChanged)
    // The pointer's shape over the node under it.
    Q_PROPERTY(int cursorShape READ cursorShape NOTIFY hoveredIdChanged)
    // How many nodes the last build drew, in how many levels (tests, benchmarks).
    Q_PROPERTY(int drawnNodes READ drawnNodes NOTIFY drawnChanged)
    Q_PROPERTY(int levels READ levelCount NOTIFY drawnChanged)
    // Labels near the screen still wait for their pictures, drawn on a worker thread.
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)
    // The canvas is shown from a picture of it: labels that arrive wait for
    // takeLabels(), called as the picture is taken again, and bring no frame
    // of their own.
    Q_PROPERTY(bool behindPicture READ behindPicture WRITE setBehindPicture NOTIFY behindPictureChanged)
    // The node under the pointer stays as it is (while the view moves under it).
    Q_PROPERTY(bool hoverPaused READ hoverPaused WRITE setHoverPaused NOTIFY hoverPausedChanged)

public:
    // OnlySplit: the split node alone (a dragged node drawn over a picture).
    enum Part { UpToSplit, AfterSplit, OnlySplit };
    Q_ENUM(Part)

    explicit CanvasNodes(QQuickItem *parent = nullptr);
    ~CanvasNodes() override;

    EditorController *editor() const { return m_editor; }
    void setEditor(EditorController *e);
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal z);
    QRectF viewRect() const { return m_view; }
    void setViewRect(const QRectF &r);
    QString splitId() const { return m_splitId; }
    void setSplitId(const QString &id);
    Part part() const { return m_part; }
    void setPart(Part p);
    CanvasNodes *partner() const { return m_partner; }
    void setPartner(CanvasNodes *p);
    CanvasNodes *fadesOf() const { return m_fadesOf; }
    void setFadesOf(CanvasNodes *p);
    QString exceptId() const { return m_exceptId; }
    void setExceptId(const QString &id);
    QString draggedId() const { return m_dragging ? m_pressedId : QString(); }
    QString editingId() const { return m_editingId; }
    void setEditingId(const QString &id);
    void setDark(bool d) { setLook(m_dark, d); }
    void setBorderColor(const QColor &c) { setLook(m_border, c); }
    void setSelectedColor(const QColor &c) { setLook(m_selected, c); }
    void setSourceColor(const QColor &c) { setLook(m_source, c); }
    void setTextColor(const QColor &c) { setLook(m_text, c); }
    NodeStyle style() const;
    QString hoveredId() const;
    qreal hoverGlow() const;
    int cursorShape() const;
    int drawnNodes() const { return m_drawn; }
    int levelCount() const { return m_levelCount; }
    bool pending() const { return m_pending; }
    bool behindPicture() const { return m_behindPicture; }
    void setBehindPicture(bool on);
    bool hoverPaused() const { return m_hoverPaused; }
    void setHoverPaused(bool on);
    // The labels that arrived are drawn in the next frame.
    Q_INVOKABLE void takeLabels();

    // The row of the topmost node whose box holds `canvasPoint`, or -1.
    static int rowAt(const Corvala &map, QPointF canvasPoint);
    // The same for the editor's map, through its index.
    int rowAt(QPointF canvasPoint) const;
    static QString nodeAt(const Corvala &map, QPointF canvasPoint);
    // The level of each box in drawing order, given how far each one's
    // drawing reaches: above every earlier box it overlaps, as low as that
    // allows. Boxes of one level never overlap.
    static QList<int> levelsOf(const QList<QRectF> &reaches);
    // The label of node `id` as drawn: {lines: [{text, x, top, width}], texts, cut, hint} (tests).
    Q_INVOKABLE QVariantMap labelInfo(const QString &id) const;
    // The look of node `id` now: {borderWidth, borderColor, glow, selectedGlow} (tests).
    Q_INVOKABLE QVariantMap lookOf(const QString &id) const;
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
    void splitChanged();
    void partnerChanged();
    void editingIdChanged();
    void exceptIdChanged();
    void draggedIdChanged();
    void lookChanged();
    void hoveredIdChanged();
    void hoverGlowChanged();
    void drawnChanged();
    void pendingChanged();
    void behindPictureChanged();
    void hoverPausedChanged();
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

    // A label to draw on the worker thread, and what it made.
    struct LabelJob {
        QString key;
        QString text;
        QSizeF area;
        double scale = 0;
        int look = 0;
        NodeStyle style;
    };
    struct LabelDrawn {
        QString key;
        double scale = 0;
        int look = 0;
        NodeLabel layout;
        QImage image;
        QPointF origin;
    };

private:
    struct Picture;
    struct Label;
    struct Sprite;
    struct Level;
    struct Placed;
    struct LevelBuild;
    // The rows a build draws near the screen, how far each one's drawing
    // reaches and its level.
    struct Nearby {
        QList<int> rows;
        QList<QRectF> reaches;
        QList<int> levels;
        int levelCount = 0;
    };
    // What a change of a row touched, from the roles the model names.
    enum Touched { Position = 1, Size = 2, Other = 4 };
    static int touched(const QList<int> &roles);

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
    // The area built for: the view and a margin around it.
    void coverView();
    // The software renderer's way: the nodes painted by QPainter.
    QSGNode *paintedNode(QSGNode *old);
    QImage paintedPatch(const QColor &colour, double blur, int radius, int *pad);
    void rowChanged(int row, int touched);
    void syncFades();
    void fadesChanged();
    void setHovered(const QString &id);
    void updateCursor();
    // The rows this part draws: [first, end).
    std::pair<int, int> range(const Corvala &map) const;
    bool inRange(const Corvala &map, int row) const;
    QSGTexture *shadowTexture(QColor colour, double blur, int radius, int *pad);
    // `ahead`: not needed yet, asked for so that it is there when it is.
    Label *labelFor(const MapNode &n, bool *waiting, bool ahead = false);
    Sprite *spriteFor(const MapNode &n, double scale, bool allowRender);
    void buildSpecial(const Corvala &map, qint64 now);
    bool levelsStillHold(const Corvala &map, int row) const;

    // The steps of a frame. Rows that only moved are moved where they are
    // drawn (false: something else changed, and all is built again).
    bool moveChangedRows(const Corvala &map, bool *specialMoved);
    void buildAll(const MapPtr &map, const QSet<QString> &special, qint64 now);
    // The steps of a full build.
    void beginBuild(const QSet<QString> &special);
    Nearby nearbyRows(const Corvala *map, const QSet<QString> &special) const;
    void setLevelCount(int count);
    void buildNode(const MapNode &n, Placed &placed, LevelBuild &build, bool *waiting);
    void commitLevels(const QList<LevelBuild> &builds);
    void reportBuild(int drawn, int levelCount, bool waiting);

    QPointer<EditorController> m_editor;
    QList<QMetaObject::Connection> m_connections;
    qreal m_zoom = 1;
    double m_geometryZoom = 1;
    QRectF m_view;
    QRectF m_covered;
    QRectF m_labelled;
    QString m_splitId;
    Part m_part = UpToSplit;
    QPointer<CanvasNodes> m_partner;
    QPointer<CanvasNodes> m_fadesOf;
    QString m_editingId;
    QString m_exceptId;
    bool m_dark = true;
    QColor m_border, m_selected, m_source, m_text;
    std::shared_ptr<NodeFades> m_fades;
    QMetaObject::Connection m_fadesConnection;
    QTimer m_fadeTimer;
    QTimer m_labelTimer; // a frame for labels that still wait, when none comes
    QSet<QString> m_specialBuilt; // the nodes built with a look of their own
    bool m_specialFinal = true;   // and built as their fades end

    bool m_fullRebuild = true;
    int m_look = 0;
    QHash<int, int> m_changedRows; // what changed of each, since the last frame
    int m_drawn = 0;
    int m_levelCount = 0;
    bool m_pending = false;
    qint64 m_drawingNs = 0; // spent on pictures in this build, against its budget
    bool m_spritesWaiting = false;
    bool m_behindPicture = false;
    bool m_hoverPaused = false;
    QString m_hoverWanted; // where the pointer is while hovering is paused
    // Labels asked for in this build, those on their way, and those that
    // arrived and are not yet drawn, by their label's key.
    QList<LabelJob> m_asked;
    QHash<QString, bool> m_inFlight; // whether a build waits for it
    bool labelsPending() const;
    QHash<QString, LabelDrawn> m_arrived;
    std::unique_ptr<QThreadPool> m_labelPool;
    void askLabels();
    void takeArrived();
    void prefetchLabels(const Corvala *map);
    void labelsArrived(const QList<LabelDrawn> &drawn);
    static LabelDrawn drawLabel(const LabelJob &job);

    bool m_cursorSet = false;

    QString m_pressedId;
    QPointF m_pressPos;
    QPointF m_lastPos;
    bool m_dragging = false;

    Scene *m_scene = nullptr; // render-side state, owned by the node tree
    // For the software renderer: labels' pictures (and where they lie in
    // the text area) and shadows' patches, by look.
    QHash<QString, std::pair<QImage, QPointF>> m_paintedLabels;
    QHash<QString, QImage> m_paintedPatches;
};
