// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <algorithm>
#include <cmath>
#include <QFont>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>

class QPainter;

// How a node looks, in one place: the canvas, the selected node's view and
// the exported pictures all read it.
struct NodeStyle {
    QColor fillTop, fillBottom; // the box's gradient, corner to corner
    QColor border;              // an ordinary node's border
    QColor selected;            // the selected node's border and glow
    QColor source;              // the link source's
    QColor text;
    QColor shadow;

    // The look in a theme, from the theme's roles.
    static NodeStyle of(bool dark, const QColor &outline, const QColor &primary, const QColor &tertiary,
                        const QColor &onSurface);

    // A JSON Canvas colour: the presets "1" red, "2" orange, "3" yellow,
    // "4" green, "5" cyan, "6" purple, or "#rrggbb"; invalid for the plain
    // look and for anything else.
    static QColor hue(const QString &canvasColor);
    static inline const QStringList kPresets = {"1", "2", "3", "4", "5", "6"};
    // This look with a node's colour: the fill tinted and the border in the
    // hue, light enough (or dark enough) that the text keeps its contrast.
    NodeStyle tinted(const QString &canvasColor, bool dark) const;
    // A link's line in its colour (the plain `line` when it has none).
    static QColor linkColor(const QString &canvasColor, const QColor &line, bool dark);
    // WCAG contrast ratio of two opaque colours.
    static double contrast(const QColor &a, const QColor &b);

    static constexpr double kBorderWidth = 1.1, kStrongBorderWidth = 1.6;
    static constexpr double kGlowAlpha = 0.45, kGlowBlur = 14, kSelectedGlowBlur = 22, kGlowSpread = 0.5;
    static constexpr double kShadowBlur = 8, kShadowDrop = 4;
    static constexpr double kHintAlpha = 0.32;
    // Border, border width and glow change over this, both ways.
    static constexpr int kFadeMs = 140;
    static constexpr double kMarginX = 14, kMarginY = 10;
    static constexpr double kPixelSize = 13;
    static constexpr double kLineHeight = kPixelSize * 1.35;

    // The corner radius: half the height, from 12 to 22.
    static double radius(double height) { return std::clamp(height / 2, 12.0, 22.0); }
    // As drawn: never more than half the box's smaller side.
    static double drawnRadius(double width, double height) {
        return std::clamp(radius(height), 0.0, std::max(0.0, std::min(width, height) / 2));
    }
    static QRectF textArea(const QRectF &box) { return box.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY); }
    // The farthest any piece of a node (its selected glow) reaches past its box.
    static double reach();
    // How far the drop shadow reaches past the box, its drop included.
    static double shadowReach();
    static QFont font();
    static QFont hintFont();
    // The step between lines as text layout stores it (in 64ths of a pixel).
    static double lineStep() { return std::round(kLineHeight * 64) / 64; }
};

// A node's text laid out once for every place that shows it (the canvas,
// the selected node's view, the exports): wrapped at word boundaries in the
// text area, centred, a fixed step between lines, the lines that fit centred
// in the height, the last of them ending in "…" when more text follows. A
// box lower than one line shows its first line centred and clipped to the
// text area. Positions are in the text area's units.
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

    // Room beside the text area for glyphs that reach past their advance.
    static constexpr double kInkSlack = 2;

    static NodeLabel layout(const QString &text, QSizeF area);
    static QString hintText();
    // The baseline of a line's glyphs below the top of its step.
    static double baseline(const QFont &font);
    // Lines or parts of lines outside the text area (a box lower than a line).
    bool overflows() const;
    // Draws the lines with `topLeft` the text area's corner, clipped to the
    // area: the one way a label's glyphs are put into pixels.
    void paint(QPainter &painter, QPointF topLeft, const NodeStyle &style) const;
};

// The node's look for QML.
class NodeStyleInfo : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NodeStyle)
    QML_SINGLETON
    Q_PROPERTY(qreal marginX READ marginX CONSTANT)
    Q_PROPERTY(qreal marginY READ marginY CONSTANT)
    Q_PROPERTY(qreal lineHeight READ lineHeight CONSTANT)
    Q_PROPERTY(qreal lineStep READ lineStep CONSTANT)
    Q_PROPERTY(QFont font READ font CONSTANT)
    Q_PROPERTY(QFont hintFont READ hintFont CONSTANT)
    Q_PROPERTY(qreal hintAlpha READ hintAlpha CONSTANT)
    Q_PROPERTY(QString hintText READ hintText CONSTANT)

public:
    using QObject::QObject;
    static qreal marginX() { return NodeStyle::kMarginX; }
    static qreal marginY() { return NodeStyle::kMarginY; }
    static qreal lineHeight() { return NodeStyle::kLineHeight; }
    static qreal lineStep() { return NodeStyle::lineStep(); }
    static QFont font() { return NodeStyle::font(); }
    static QFont hintFont() { return NodeStyle::hintFont(); }
    static qreal hintAlpha() { return NodeStyle::kHintAlpha; }
    static QString hintText() { return NodeLabel::hintText(); }
    Q_INVOKABLE static qreal radius(qreal height) { return NodeStyle::radius(height); }
    // A colour's swatch for menus and the selected node's view.
    Q_INVOKABLE static QColor hue(const QString &canvasColor) { return NodeStyle::hue(canvasColor); }
    Q_INVOKABLE static QColor fillOf(const QString &canvasColor, bool dark, bool top);
    Q_INVOKABLE static QColor borderOf(const QString &canvasColor, bool dark, const QColor &plain);
};
