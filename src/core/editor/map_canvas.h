// SPDX-License-Identifier: Apache-2.0

#pragma once

// The editor's canvas: a square of kSize units whose centre is the map
// origin, so the map point (x, y) is the canvas point (kCentre + x,
// kCentre + y). QML reads the same numbers from the MapCanvas singleton.
struct MapCanvas {
    static constexpr double kSize = 6000;
    static constexpr double kCentre = kSize / 2;
};
