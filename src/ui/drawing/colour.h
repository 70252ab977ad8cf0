// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QColor>
#include <algorithm>

// The two ways the drawing code makes a colour translucent.
namespace Colour {

// `c` at `alpha` (0 to 1), whatever its own alpha was.
inline QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// `c` with its own alpha times `factor` (0 to 1): a colour that is already
// translucent stays that much lighter.
inline QColor fadedBy(QColor c, double factor) {
    c.setAlphaF(float(c.alphaF() * std::clamp(factor, 0.0, 1.0)));
    return c;
}

} // namespace Colour
