// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Material Design 3 colour science: CAM16 / HCT, tonal palettes and the
// "tonal spot" scheme at standard contrast. Colours are 0xAARRGGBB; every
// colour produced here is opaque. Standard library only.
namespace m3 {

// HCT: CAM16 hue (degrees) and chroma, with CIE L* as tone (0-100).
struct Hct {
    double hue = 0;
    double chroma = 0;
    double tone = 0;

    static Hct fromArgb(uint32_t argb);
};

double lstarFromArgb(uint32_t argb);

// The sRGB colour with the given hue and tone whose chroma is as close to the
// requested one as the gamut allows. The result's measured chroma can be
// lower than requested; its hue and tone match closely.
uint32_t hctSolve(double hue, double chroma, double tone);

// A fixed hue and chroma, varied over tone.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    uint32_t tone(double t) const { return hctSolve(m_hue, m_chroma, t); }
    // The palette's most representative colour: the tone nearest 50 that
    // reaches the palette's chroma, or the most colourful tone if none does.
    uint32_t keyColor() const;

private:
    double m_hue;
    double m_chroma;
};

// One field per colour role, named as in the Material theme builder's output.
struct MaterialScheme {
    uint32_t primary = 0;
    uint32_t onPrimary = 0;
    uint32_t primaryContainer = 0;
    uint32_t onPrimaryContainer = 0;
    uint32_t inversePrimary = 0;
    uint32_t secondary = 0;
    uint32_t onSecondary = 0;
    uint32_t secondaryContainer = 0;
    uint32_t onSecondaryContainer = 0;
    uint32_t tertiary = 0;
    uint32_t onTertiary = 0;
    uint32_t tertiaryContainer = 0;
    uint32_t onTertiaryContainer = 0;
    uint32_t error = 0;
    uint32_t onError = 0;
    uint32_t errorContainer = 0;
    uint32_t onErrorContainer = 0;
    uint32_t background = 0;
    uint32_t onBackground = 0;
    uint32_t surface = 0;
    uint32_t onSurface = 0;
    uint32_t surfaceVariant = 0;
    uint32_t onSurfaceVariant = 0;
    uint32_t surfaceDim = 0;
    uint32_t surfaceBright = 0;
    uint32_t surfaceContainerLowest = 0;
    uint32_t surfaceContainerLow = 0;
    uint32_t surfaceContainer = 0;
    uint32_t surfaceContainerHigh = 0;
    uint32_t surfaceContainerHighest = 0;
    uint32_t outline = 0;
    uint32_t outlineVariant = 0;
    uint32_t inverseSurface = 0;
    uint32_t inverseOnSurface = 0;
    uint32_t shadow = 0;
    uint32_t scrim = 0;
    uint32_t surfaceTint = 0;
    uint32_t primaryFixed = 0;
    uint32_t primaryFixedDim = 0;
    uint32_t onPrimaryFixed = 0;
    uint32_t onPrimaryFixedVariant = 0;
    uint32_t secondaryFixed = 0;
    uint32_t secondaryFixedDim = 0;
    uint32_t onSecondaryFixed = 0;
    uint32_t onSecondaryFixedVariant = 0;
    uint32_t tertiaryFixed = 0;
    uint32_t tertiaryFixedDim = 0;
    uint32_t onTertiaryFixed = 0;
    uint32_t onTertiaryFixedVariant = 0;
    uint32_t primaryPaletteKeyColor = 0;
    uint32_t secondaryPaletteKeyColor = 0;
    uint32_t tertiaryPaletteKeyColor = 0;
    uint32_t neutralPaletteKeyColor = 0;
    uint32_t neutralVariantPaletteKeyColor = 0;

    // Role names in field order; role(name) is nullopt for an unknown name.
    static std::span<const std::string_view> roleNames();
    std::optional<uint32_t> role(std::string_view name) const;
};

// The scheme depends only on the seed's hue.
MaterialScheme tonalSpot(uint32_t seedArgb, bool dark);

} // namespace m3
