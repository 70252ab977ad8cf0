// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>

// One text style of the type scale.
struct TextStyle {
    qreal pixelSize = 14;
    int weight = 400;
    qreal letterSpacing = 0;
    qreal lineHeight = 20; // in pixels

    QFont font() const;
};

// Everything a screen takes its look from: the colour roles by name, the text
// styles, and the shapes and sizes of the components.
struct ThemeData {
    bool dark = false;
    // Every Material role (primary, onSurface, surfaceContainerHigh, ...) plus
    // windowBackground and tooltipBackground.
    QHash<QString, QColor> colors;
    QHash<QString, TextStyle> text;

    QColor color(const QString &role) const { return colors.value(role); }
};

// The application's two themes, made from the teal seed at run time.
namespace CorvalaTheme {

constexpr uint32_t kSeed = 0xFF22D3C5;

ThemeData light();
ThemeData dark();

} // namespace CorvalaTheme
