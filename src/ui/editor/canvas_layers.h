// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqml.h>
#include <optional>

#include "editor/editor_controller.h"
#include "models/link_curve.h"

// The canvas's grid: lines every 40 units over the whole square, every
// fifth one stronger, and a dot at the map origin. Scene-graph geometry built
// once per zoom level, so panning and zooming only move it. Below zoom 1 a
// line keeps one screen pixel of width and gives up opacity instead, which
// shows the same amount of ink without flickering.
class CanvasGrid : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor minorColor READ minorColor WRITE setMinorColor NOTIFY changed)
    Q_PROPERTY(QColor majorColor READ majorColor WRITE setMajorColor NOTIFY changed)
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY changed)

public:
    static constexpr double kSpacing = 40;
    static constexpr int kMajorEvery = 5;
    static constexpr double kOriginDot = 3;

    explicit CanvasGrid(QQuickItem *parent = nullptr);

    QColor minorColor() const { return m_minor; }
    void setMinorColor(const QColor &c);
    QColor majorColor() const { return m_major; }
    void setMajorColor(const QColor &c);
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal z);

    // Positions of the lines along one axis, and whether each is major.
    static QList<QPair<double, bool>> lines(double origin, double extent);

signals:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    QSGNode *paintedNode(QSGNode *old);

    QColor m_minor;
    QColor m_major;
    qreal m_zoom = 1;
    bool m_geometryDirty = true;
};

// The links of the map under edit: for each, the curve from centre to centre
// with a soft glow under it, and the link source's dot. Built as vertex-colour
// triangle strips whose outer edges fade out, which gives smooth lines and
// the blurred glow without any effect pass. Drawn again from the map whenever
// the editor reports a change to nodes or links.
class CanvasLinks : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EditorController *editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY changed)
    Q_PROPERTY(QColor glowColor READ glowColor WRITE setGlowColor NOTIFY changed)
    // The selected link's line; its glow is the same, fainter.
    Q_PROPERTY(QColor selectedColor READ selectedColor WRITE setSelectedColor NOTIFY changed)
    // The theme, for links' own colours.
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY changed)
    // What is on screen, in canvas units: only links near it are built.
    Q_PROPERTY(QRectF viewRect READ viewRect WRITE setViewRect NOTIFY changed)
    // How many links the last build drew (tests).
    Q_PROPERTY(int drawnLinks READ drawnLinks NOTIFY drawnLinksChanged)
    // Only the links of this node, or all but them (a node dragged over a
    // picture of the rest); empty for all.
    Q_PROPERTY(QString onlyNode READ onlyNode WRITE setOnlyNode NOTIFY changed)
    Q_PROPERTY(QString exceptNode READ exceptNode WRITE setExceptNode NOTIFY changed)
    // Changes to the map are not drawn while frozen (its picture stands in).
    Q_PROPERTY(bool frozen READ frozen WRITE setFrozen NOTIFY changed)

public:
    // How far the glow reaches from the line's middle: three sigmas.
    static constexpr double kGlowReach = 3 * LinkCurve::kGlowSigma;
    static constexpr double kSourceDot = 5;

    explicit CanvasLinks(QQuickItem *parent = nullptr);

    EditorController *editor() const { return m_editor; }
    void setEditor(EditorController *e);
    QColor lineColor() const { return m_line; }
    void setLineColor(const QColor &c);
    QColor glowColor() const { return m_glow; }
    void setGlowColor(const QColor &c);
    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor &c);
    bool dark() const { return m_dark; }
    void setDark(bool d);
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal z);
    int drawnLinks() const { return m_drawn; }
    QRectF viewRect() const { return m_view; }
    void setViewRect(const QRectF &r);
    QString onlyNode() const { return m_only; }
    void setOnlyNode(const QString &id);
    QString exceptNode() const { return m_except; }
    void setExceptNode(const QString &id);
    bool frozen() const { return m_frozen; }
    void setFrozen(bool f);

    // A link as drawn: the curve from centre to centre in canvas
    // coordinates. Links to missing nodes are left out.
    struct Link {
        LinkCurve curve;
        // Whether an end needs its round cap: one that its node's opaque box
        // hides is left out, which saves most of a link's triangles.
        bool capFrom = true, capTo = true;
        QString fromId, toId;
        // Its own colour ("" for the theme's), whether it is the selected
        // link, and the arrowheads with the boxes they stand on.
        QString color;
        bool selected = false;
        bool arrowFrom = false, arrowTo = false;
        QRectF fromBox, toBox;
    };
    static QList<Link> links(const Corvala &map);
    static Link linkOf(const Corvala &map, const LinkCurve::Ends &ends);
    static Link linkOf(const Corvala &map, const LinkCurve::Ends &ends, const LinkCurve &curve);
    // The line's cross-section at `zoom`: (offset across the curve, share of
    // its colour) from one side to the other, with a pixel of soft edge.
    static QList<QPointF> lineProfile(double zoom);

signals:
    void editorChanged();
    void changed();
    void drawnLinksChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void rebuild();
    QSGNode *paintedNode(QSGNode *old);

    QPointer<EditorController> m_editor;
    QMetaObject::Connection m_connection;
    QList<QMetaObject::Connection> m_rowConnections;
    // The rows each link joins, and what they were found for.
    QList<LinkCurve::Ends> m_ends;
    QHash<int, QList<int>> m_endsAt; // by row: its links among m_ends, made when needed
    QList<MapEdge> m_edgesSeen;
    const Corvala *m_endsOf = nullptr;
    bool m_endsValid = false;
    QColor m_line;
    QColor m_glow;
    QColor m_selectedColor;
    bool m_dark = true;
    qreal m_zoom = 1;
    qreal m_builtZoom = 1; // the zoom the strokes were last built for
    int m_drawn = 0;
    QRectF m_view;
    QRectF m_covered;
    QString m_only, m_except;
    bool m_frozen = false;
    // Taken from the map on the GUI thread; the scene graph only reads them.
    QList<Link> m_links;
    std::optional<QPointF> m_source;
};
