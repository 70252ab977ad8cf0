// SPDX-License-Identifier: Apache-2.0

#include "corvala_theme.h"

#include "core/theme/material_scheme.h"

QFont TextStyle::font() const {
    QFont f;
    f.setPixelSize(int(pixelSize));
    f.setWeight(QFont::Weight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

namespace CorvalaTheme {
namespace {

QColor argb(uint32_t v) { return QColor::fromRgba(v); }

// Roles the generated scheme does not decide.
struct Overrides {
    QRgb surface, container, outline, window, tooltip;
};

constexpr Overrides kLight{0xFFFFFF, 0xF3F4F8, 0xE6E7EE, 0xFAFAFB, 0x1A1B22};
constexpr Overrides kDark{0x14141C, 0x1B1C28, 0x252633, 0x0B0B12, 0x1F2030};

// The default type scale with our weights, spacing and body line height.
QHash<QString, TextStyle> _textTheme() {
    // The Material 3 baseline scale: size, weight, tracking, line height.
    QHash<QString, TextStyle> s = {
        {"displayLarge", {57, 400, -0.25, 64}},
        {"displayMedium", {45, 400, 0, 52}},
        {"displaySmall", {36, 400, 0, 44}},
        {"headlineLarge", {32, 400, 0, 40}},
        {"headlineMedium", {28, 400, 0, 36}},
        {"headlineSmall", {24, 400, 0, 32}},
        {"titleLarge", {22, 400, 0, 28}},
        {"titleMedium", {16, 500, 0.15, 24}},
        {"titleSmall", {14, 500, 0.1, 20}},
        {"bodyLarge", {16, 400, 0.5, 24}},
        {"bodyMedium", {14, 400, 0.25, 20}},
        {"bodySmall", {12, 400, 0.4, 16}},
        {"labelLarge", {14, 500, 0.1, 20}},
        {"labelMedium", {12, 500, 0.5, 16}},
        {"labelSmall", {11, 500, 0.5, 16}},
        // Not a role of the scale: the top bar's title, drawn in on-surface.
        {"appBarTitle", {16, 600, 0.1, 24}},
    };
    auto set = [&s](const char *role, int weight, std::optional<qreal> spacing = std::nullopt) {
        TextStyle &t = s[QLatin1StringView(role)];
        t.weight = weight;
        if (spacing)
            t.letterSpacing = *spacing;
    };
    set("displayLarge", 700, -0.5);
    set("displayMedium", 700, -0.3);
    set("headlineLarge", 700, -0.3);
    set("headlineMedium", 700, -0.2);
    set("headlineSmall", 600, -0.1);
    set("titleLarge", 600);
    set("titleMedium", 600);
    set("titleSmall", 600);
    set("labelLarge", 600);
    // Reading text gets air between its lines.
    s["bodyLarge"].lineHeight = 16 * 1.55;
    s["bodyMedium"].lineHeight = 14 * 1.55;
    return s;
}

// The scheme with our replaced roles, the window background, and whether it is
// dark (which picks the tooltip background).
ThemeData _build(const m3::MaterialScheme &scheme, QColor windowBackground, bool dark) {
    ThemeData t;
    t.dark = dark;
    for (std::string_view name : m3::MaterialScheme::roleNames())
        t.colors.insert(QString::fromLatin1(name.data(), qsizetype(name.size())), argb(*scheme.role(name)));
    t.colors.insert(QStringLiteral("windowBackground"), windowBackground);
    t.colors.insert(QStringLiteral("tooltipBackground"), (dark ? kDark : kLight).tooltip);
    t.text = _textTheme();
    return t;
}

ThemeData make(bool dark) {
    const Overrides &o = dark ? kDark : kLight;
    m3::MaterialScheme scheme = m3::tonalSpot(kSeed, dark);
    const auto rgb = [](QColor c) { return uint32_t(c.rgba()); };
    scheme.surface = rgb(o.surface);
    scheme.surfaceContainer = scheme.surfaceContainerHigh = rgb(o.container);
    scheme.outline = scheme.outlineVariant = rgb(o.outline);
    return _build(scheme, o.window, dark);
}

} // namespace

ThemeData light() { return make(false); }
ThemeData dark() { return make(true); }

} // namespace CorvalaTheme
