// SPDX-License-Identifier: Apache-2.0

#include "node_style.h"

#include <cmath>

#include "core/models/corvala.h"
#include "ui/drawing/colour.h"
#include "ui/drawing/soft_shadow.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>

namespace {

// Works out a node's colours, fonts and measures, and turns its text into placed lines that can be
// painted. A look starts from the theme's colours in `of`; `tinted` then derives a coloured
// version through `hue`, whose invalid result means "keep the plain look". `NodeLabel::layout`
// measures with the same two fonts that `paint` draws with, so the stored positions match the
// glyphs. NodeStyleInfo gives QML results from these same functions.
constexpr QChar kEllipsis(0x2026);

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
    // Replaces the 8-bit alpha given above with a finer value: 89 / 255 is about 0.349, not quite
    // 0.35.
    s.shadow.setAlphaF(dark ? 0.35f : 0.07f);
    return s;
}

QColor NodeStyle::hue(const QString &c) {
    static const QColor presets[6] = {QColor(0xE5, 0x48, 0x4D), QColor(0xF0, 0x8C, 0x2E), QColor(0xE0, 0xB4, 0x16),
                                      QColor(0x3F, 0xB9, 0x50), QColor(0x1F, 0xB5, 0xCC), QColor(0x9B, 0x6B, 0xF2)};
    // The digit's distance from '1' is the index, so "3" reads presets[2], while "0" and "7" end
    // as the invalid colour.
    if (c.size() == 1 && c[0] >= u'1' && c[0] <= u'6')
        return presets[c[0].unicode() - u'1'];
    // The length and the '#' keep out other forms that fromString accepts, such as "red" or
    // "#f00". Seven characters that are no hex number, such as "#12345g", fail the validity test
    // instead.
    if (c.size() == 7 && c[0] == u'#') {
        const QColor parsed = QColor::fromString(c);
        if (parsed.isValid())
            return parsed;
    }
    return {};
}

namespace {
// Blends each channel in a straight line, from `a` at t = 0 to `b` at t = 1, and keeps the alpha
// of `a`. White mixed 0.16 towards a green channel of 72 gives 255 - 183 * 0.16, about 226.
QColor mix(const QColor &a, const QColor &b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF()));
}
} // namespace

NodeStyle NodeStyle::tinted(const QString &canvasColor, bool dark) const {
    const QColor h = hue(canvasColor);
    if (!h.isValid())
        return *this;
    NodeStyle s = *this;
    // Light: a pale wash under dark text; dark: a deep one under light text.
    s.fillTop = mix(fillTop, h, dark ? 0.26 : 0.16);
    s.fillBottom = mix(fillBottom, h, dark ? 0.20 : 0.22);
    // Mixed from the hue itself, so the theme's outline has no part in a coloured node's border.
    s.border = dark ? mix(h, QColor(Qt::white), 0.15) : mix(h, QColor(Qt::black), 0.15);
    return s;
}

QColor NodeStyle::linkColor(const QString &canvasColor, const QColor &line, bool dark) {
    const QColor h = hue(canvasColor);
    if (!h.isValid())
        return line;
    QColor c = dark ? mix(h, QColor(Qt::white), 0.1) : mix(h, QColor(Qt::black), 0.1);
    // The mix has the hue's alpha, which is opaque; taking the line's alpha makes a coloured link
    // as faint as a plain one.
    c.setAlphaF(line.alphaF());
    return c;
}

double NodeStyle::contrast(const QColor &a, const QColor &b) {
    const auto lum = [](const QColor &c) {
        const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    // The lighter colour goes on top, so the order of the arguments does not matter: black and
    // white give 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor NodeStyleInfo::fillOf(const QString &canvasColor, bool dark, bool top) {
    // The fills depend on the theme and the hue alone, so the four role colours can stay invalid
    // here.
    const NodeStyle s = NodeStyle::of(dark, {}, {}, {}, {}).tinted(canvasColor, dark);
    return top ? s.fillTop : s.fillBottom;
}

QColor NodeStyleInfo::borderOf(const QString &canvasColor, bool dark, const QColor &plain) {
    const QColor h = NodeStyle::hue(canvasColor);
    return h.isValid() ? NodeStyle::of(dark, plain, {}, {}, {}).tinted(canvasColor, dark).border : plain;
}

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
    // Centres the font's height in the line step. With a height of 15.55 and an ascent of 12, the
    // baseline is (17.55 - 15.55) / 2 + 12 = 13 below the top.
    return (NodeStyle::kLineHeight - metrics.height()) / 2 + metrics.ascent();
}

NodeLabel NodeLabel::layout(const QString &text, QSizeF area) {
    NodeLabel out;
    out.area = area;
    // Written as a negated "greater than" so that a NaN size also ends here; `<= 0` would let it
    // through.
    if (!(area.width() > 0) || !(area.height() > 0)) {
        // No room for text at all.
        out.hint = text.isEmpty();
        out.cut = !text.isEmpty();
        return out;
    }
    // 17.55 rounded to 64ths is 1123 / 64 = 17.546875, so the third line starts at 35.09375 before
    // centring.
    const double step = NodeStyle::lineStep();
    if (text.isEmpty()) {
        // The placeholder, one line centred in the height.
        out.hint = true;
        const QString hint = hintText();
        const double width = QFontMetricsF(NodeStyle::hintFont()).horizontalAdvance(hint);
        out.lines.append({hint, (area.width() - width) / 2, (area.height() - NodeStyle::kLineHeight) / 2, width});
        return out;
    }
    QString plain = Corvala::shown(text);
    // QTextLayout breaks at the line separator, not at '\n'. The pairs go first, or a '\r' would
    // stay at the end of each such line.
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
        // Setting the width is what wraps the line, so it comes before its length is read and
        // before the next line is created, which starts where this one ends.
        line.setLineWidth(area.width());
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
        // The line's range includes the separator or spaces it broke at. Without them the ellipsis
        // sits right against the last word.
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
            const QString withMark = s + kEllipsis;
            if (metrics.horizontalAdvance(withMark) <= area.width())
                s = withMark;
            else
                s = metrics.elidedText(rest, Qt::ElideRight, area.width());
            // The text has changed, so it is measured again; the old width would put the line off
            // centre.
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
    // Centring can leave a line a rounding error outside the area, which must not count as
    // overflow.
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
    const QFont f = hint ? NodeStyle::hintFont() : NodeStyle::font();
    painter.setFont(f);
    painter.setPen(hint ? Colour::fadedBy(style.text, NodeStyle::kHintAlpha) : style.text);
    // drawText takes the baseline, not the top, so this offset is added to each line's top.
    const double base = baseline(f);
    for (const Line &line : lines)
        painter.drawText(topLeft + QPointF(line.x, line.top + base), line.text);
    painter.restore();
}
