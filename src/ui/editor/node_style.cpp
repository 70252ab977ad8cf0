// SPDX-License-Identifier: Apache-2.0

#include "node_style.h"

#include "models/corvala.h"
#include "soft_shadow.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>

namespace {

// Derives a node's colours, fonts and reach, and turns its text into placed lines. layout()
// measures with the fonts that paint() later draws with, so the stored widths and positions hold
// only while both use the same ones. Lines are kept relative to the text area, and paint() adds
// the area's corner.
constexpr QChar kEllipsis(0x2026);

// Scales the alpha the colour already has: 0.5 with a factor of 0.32 gives 0.16.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

} // namespace

NodeStyle NodeStyle::of(bool dark, const QColor &outline, const QColor &primary, const QColor &tertiary,
                        const QColor &onSurface) {
    NodeStyle s;
    s.fillTop = dark ? QColor(0x1A, 0x1C, 0x28) : QColor(0xFF, 0xFF, 0xFF);
    s.fillBottom = dark ? QColor(0x14, 0x14, 0x1C) : QColor(0xF3, 0xF4, 0xF8);
    s.border = outline;
    s.selected = primary;
    s.source = tertiary;
    s.text = onSurface;
    s.shadow = QColor(0, 0, 0, dark ? 89 : 18); // 35 % and 7 %
    s.shadow.setAlphaF(dark ? 0.35f : 0.07f);
    return s;
}

// A blur is taken to end three sigmas out, rounded up; the larger of glow and shadow counts.
double NodeStyle::reach() {
    const double glow = std::ceil(SoftShadow::sigmaFor(kSelectedGlowBlur) * 3) + kGlowSpread;
    return std::max(glow, shadowReach());
}

double NodeStyle::shadowReach() { return std::ceil(SoftShadow::sigmaFor(kShadowBlur) * 3) + kShadowDrop; }

QFont NodeStyle::font() {
    QFont f = QGuiApplication::font();
    f.setPixelSize(int(kPixelSize));
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    return f;
}

QFont NodeStyle::hintFont() {
    QFont f = QGuiApplication::font();
    f.setPixelSize(int(kPixelSize));
    f.setWeight(QFont::Medium);
    return f;
}

QString NodeLabel::hintText() { return QCoreApplication::translate("NodeView", "Skriv…"); }

double NodeLabel::baseline(const QFont &font) {
    const QFontMetricsF metrics(font);
    return (NodeStyle::kLineHeight - metrics.height()) / 2 + metrics.ascent();
}

NodeLabel NodeLabel::layout(const QString &text, QSizeF area) {
    NodeLabel out;
    out.area = area;
    // Written as negated tests so that NaN also counts as no room. Margins can make the area
    // negative: a box 20 wide leaves 20 - 28 = -8.
    if (!(area.width() > 0) || !(area.height() > 0)) {
        // No room for text at all.
        out.hint = text.isEmpty();
        out.cut = !text.isEmpty();
        return out;
    }
    const double step = NodeStyle::lineStep();
    if (text.isEmpty()) {
        // The placeholder, one line centred in the height.
        out.hint = true;
        const QString hint = hintText();
        const double width = QFontMetricsF(NodeStyle::hintFont()).horizontalAdvance(hint);
        out.lines.append({hint, (area.width() - width) / 2, (area.height() - NodeStyle::kLineHeight) / 2, width});
        return out;
    }
    // QTextLayout breaks at a line separator, not at "\n". The pairs go first so that no "\r"
    // stays behind, and all of this comes before the layout is made, because its offsets are used
    // to cut pieces out of `plain`.
    QString plain = Corvala::shown(text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\n', QChar::LineSeparator);
    const QFont f = NodeStyle::font();
    QTextLayout layout(plain, f);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    // A box lower than a line still shows its first line, clipped.
    const int fit = std::max(1, int(std::floor(area.height() / NodeStyle::kLineHeight + 1e-9)));
    const QFontMetricsF metrics(f);
    struct Span {
        int start, length;
        double width;
    };
    QList<Span> spans;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        // An area 40 high fits two lines (40 / 17.55 = 2.28), so the third line made ends the loop
        // and is not kept.
        if (spans.size() == fit) {
            // One line more than fits: the text goes on past the last one shown.
            out.cut = true;
            break;
        }
        spans.append({line.textStart(), line.textLength(), line.naturalTextWidth()});
    }
    layout.endLayout();
    for (int i = 0; i < spans.size(); ++i) {
        QString s = plain.mid(spans[i].start, spans[i].length);
        // Trailing blanks go first, so that an ellipsis follows the last word directly.
        while (!s.isEmpty() && (s.back() == QChar::LineSeparator || s.back().isSpace()))
            s.chop(1);
        double width = spans[i].width;
        if (out.cut && i == spans.size() - 1) {
            // The rest of the paragraph cut to fit, and an ellipsis also when
            // only later paragraphs are left out. No line of a box holds
            // anywhere near 1,000 characters.
            QString rest = plain.mid(spans[i].start, 1000);
            if (const qsizetype end = rest.indexOf(QChar::LineSeparator); end >= 0)
                rest.truncate(end);
            // Whole words with the mark are preferred; only when that is too wide is the rest of
            // the paragraph cut inside the line.
            const QString withMark = s + kEllipsis;
            if (metrics.horizontalAdvance(withMark) <= area.width())
                s = withMark;
            else
                s = metrics.elidedText(rest, Qt::ElideRight, area.width());
            // Measured again because the text has changed, and centring depends on the width.
            width = metrics.horizontalAdvance(s);
        }
        out.lines.append({s, (area.width() - width) / 2, i * step, width});
    }
    // The lines shown, centred in the height.
    const double pad = (area.height() - double(out.lines.size()) * NodeStyle::kLineHeight) / 2;
    for (Line &l : out.lines)
        l.top += pad;
    return out;
}

bool NodeLabel::overflows() const {
    constexpr double kSlack = 1e-6;
    for (const Line &l : lines)
        if (l.top < -kSlack || l.top + NodeStyle::kLineHeight > area.height() + kSlack || l.x < -kSlack
            || l.x + l.width > area.width() + kSlack)
            return true;
    return false;
}

void NodeLabel::paint(QPainter &painter, QPointF topLeft, const NodeStyle &style) const {
    if (lines.isEmpty())
        return;
    painter.save();
    // Clipped to the text area; sideways glyphs that reach past their advance
    // ("f", italics) keep the room the margins give them.
    painter.setClipRect(QRectF(topLeft, area).adjusted(-kInkSlack, 0, kInkSlack, 0), Qt::IntersectClip);
    // Has to be the font layout() measured this kind of text with, or the lines would sit off
    // centre.
    const QFont f = hint ? NodeStyle::hintFont() : NodeStyle::font();
    painter.setFont(f);
    painter.setPen(hint ? withAlpha(style.text, NodeStyle::kHintAlpha) : style.text);
    const double base = baseline(f);
    // drawText() takes a point on the baseline, so `base` is added to each line's top.
    for (const Line &line : lines)
        painter.drawText(topLeft + QPointF(line.x, line.top + base), line.text);
    painter.restore();
}
