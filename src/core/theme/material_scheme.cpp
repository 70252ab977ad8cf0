// SPDX-License-Identifier: Apache-2.0

#include "material_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace m3 {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// Turns one seed colour into a full set of light or dark role colours. tonalSpot measures the
// seed's hue, builds six palettes around fixed chromas and solves one colour per entry of the role
// table. Each solve first tries Newton's method for the exact hue, chroma and tone, and falls back
// on a search along the surface of the RGB cube when that colour does not exist in sRGB. The
// solvers work in linear RGB scaled 0-100 and share viewing constants that are computed on first
// use and never change afterwards.
constexpr double kPi = std::numbers::pi;

// Each row sums to a hundredth of the matching kWhiteD65 entry (the first to 0.95047), so linear
// RGB (100, 100, 100) lands on the white point.
constexpr Mat3 kXyzFromLinrgb = {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
constexpr Mat3 kM16 = {{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};
constexpr Vec3 kWhiteD65 = {95.047, 100.0, 108.883};
// The middle row of kXyzFromLinrgb; the two must stay equal, or the solvers would aim at a
// different Y than the matrices produce.
constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};

Vec3 mul(const Mat3 &m, const Vec3 &v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Mat3 mul(const Mat3 &a, const Mat3 &b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

// The adjugate divided by the determinant, so the matrix must not be singular.
Mat3 inverse(const Mat3 &m) {
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {{
        {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
        {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
        {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det},
    }};
}

double signum(double x) { return x < 0 ? -1.0 : x > 0 ? 1.0 : 0.0; }

// fmod keeps the sign of its input, hence the correction: -30 becomes 330, and 390 becomes 30.
double sanitizeDegrees(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// Adding four full turns first keeps fmod's input positive for angles above -8 pi, which covers
// the hue differences taken here: -pi/2 becomes 7.5 pi and then 1.5 pi.
double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8, kPi * 2); }

// 8-bit channel to linear 0-100.
double linearized(int channel) {
    // The threshold 0.040449936 is 0.0031308 * 12.92, so this curve changes branch at the same
    // point as trueDelinearized and the two undo each other.
    const double n = channel / 255.0;
    return (n <= 0.040449936 ? n / 12.92 : std::pow((n + 0.055) / 1.055, 2.4)) * 100.0;
}

// Linear 0-100 to an unrounded 0-255 channel.
double trueDelinearized(double linear) {
    const double x = linear / 100.0;
    return (x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055) * 255.0;
}

// Rounds half up. The clamp keeps a value slightly outside 0-100 from spilling into the
// neighbouring channel when argbFromLinrgb shifts it.
int delinearized(double linear) {
    return std::clamp(static_cast<int>(std::floor(trueDelinearized(linear) + 0.5)), 0, 255);
}

// Alpha is always 0xFF, so the result is never 0; findResultByJ relies on that to use 0 for "no
// colour".
uint32_t argbFromLinrgb(const Vec3 &linrgb) {
    return 0xFF000000u | uint32_t(delinearized(linrgb[0])) << 16 | uint32_t(delinearized(linrgb[1])) << 8
           | uint32_t(delinearized(linrgb[2]));
}

Vec3 linrgbFromArgb(uint32_t argb) {
    return {linearized((argb >> 16) & 0xFF), linearized((argb >> 8) & 0xFF), linearized(argb & 0xFF)};
}

// The cube root and the straight line of the L* curve meet here: kLabE * kLabKappa is 8, so tones
// up to 8 use the line.
constexpr double kLabE = 216.0 / 24389.0;
constexpr double kLabKappa = 24389.0 / 27.0;

// Inverse of lstarFromY. Tone 50 gives ft = 66/116 = 0.569, whose cube is 0.184, so Y is about
// 18.4.
double yFromLstar(double lstar) {
    const double ft = (lstar + 16.0) / 116.0;
    const double ft3 = ft * ft * ft;
    return 100.0 * (ft3 > kLabE ? ft3 : (116.0 * ft - 16.0) / kLabKappa);
}

double lstarFromY(double y) {
    const double t = y / 100.0;
    return 116.0 * (t > kLabE ? std::cbrt(t) : (kLabKappa * t + 16.0) / 116.0) - 16.0;
}

// CAM16 under the default viewing conditions (average surround, mid-grey
// background, adapting luminance of an L* 50 grey at 200/pi), which is what
// HCT is defined against.
struct Viewing {
    double n, aw, nbb, ncb, c, nc, fl, z;
    Vec3 rgbD;
    Mat3 scaledDiscountFromLinrgb; // folds XYZ, M16, adaptation and F_L
    Mat3 linrgbFromScaledDiscount;

    // The order matters: the adaptation factors and fl feed the white response, aw needs nbb, and
    // the inverse matrix needs the finished forward one.
    Viewing() {
        const double adaptingLuminance = 200.0 / kPi * yFromLstar(50.0) / 100.0;
        const Vec3 rgbW = mul(kM16, kWhiteD65);
        const double f = 0.8 + 2.0 / 10.0;
        c = 0.69;
        nc = f;
        const double d = std::clamp(f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0)), 0.0, 1.0);
        // Blends full adaptation (100 / rgbW) with none (1) by the degree d. Here d is about
        // 0.845, giving factors near 1.021, 0.986 and 0.934.
        for (int i = 0; i < 3; ++i)
            rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        n = yFromLstar(50.0) / kWhiteD65[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        Vec3 rgbA;
        // The same curve as compress(), without the sign handling because the white point's
        // responses are positive.
        for (int i = 0; i < 3; ++i) {
            const double p = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * p / (p + 27.13);
        }
        // The white point's achromatic response. fromArgb divides by it, which is what puts white
        // at J = 100.
        aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;

        // One matrix now does what Hct::fromArgb does in separate steps up to compress(), so hueOf
        // needs a single multiplication and findResultByJ can go back with the inverse.
        const Mat3 coneFromLinrgb = mul(kM16, kXyzFromLinrgb);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                scaledDiscountFromLinrgb[i][j] = rgbD[i] * fl / 100.0 * coneFromLinrgb[i][j];
        linrgbFromScaledDiscount = inverse(scaledDiscountFromLinrgb);
    }
};

// Built on the first call and constant from then on; the language makes that initialisation
// thread-safe.
const Viewing &viewing() {
    static const Viewing v;
    return v;
}

// Keeps the sign and stays below 400 in magnitude: 1 gives 400 / 28.13, about 14.22, and
// decompress brings that back to 1.
double compress(double x) {
    const double p = std::pow(std::abs(x), 0.42);
    return signum(x) * 400.0 * p / (p + 27.13);
}

double decompress(double x) {
    const double ax = std::abs(x);
    // Above 400 the quotient turns negative and pow would return NaN, so max() makes it 0 instead.
    return signum(x) * std::pow(std::max(0.0, 27.13 * ax / (400.0 - ax)), 1.0 / 0.42);
}

// CAM16 hue (radians, -pi..pi) of a linear RGB point.
double hueOf(const Vec3 &linrgb) {
    // Uses the same two opponent formulas as Hct::fromArgb; they must stay alike for solved
    // colours to measure at the requested hue.
    const Vec3 sd = mul(viewing().scaledDiscountFromLinrgb, linrgb);
    const double r = compress(sd[0]), g = compress(sd[1]), b = compress(sd[2]);
    return std::atan2((r + g - 2.0 * b) / 9.0, (11.0 * r + -12.0 * g + b) / 11.0);
}

// Whether going up from a meets b strictly before c, across the wrap as well. For a = 3, b = -3, c
// = -1 the distances are 0.28 and 2.28, so it holds. When a equals c the arc is empty and the
// answer is false.
bool areInCyclicOrder(double a, double b, double c) { return sanitizeRadians(b - a) < sanitizeRadians(c - a); }

// Newton's method on CAM16 J so that the colour's Y hits the target; 0 when
// the colour falls outside the sRGB cube.
uint32_t findResultByJ(double hueRadians, double chroma, double y) {
    const Viewing &vc = viewing();
    // Only a starting guess, close enough for a few rounds: Y 18.4 gives about 47.
    double j = std::sqrt(y) * 11.0;
    // Undoes the last factor of alpha in Hct::fromArgb; the power 1 / 0.9 below undoes the other.
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // Both zero cases would otherwise bring in a division by zero or a pointless chroma term.
        const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        // Solves the chroma formula of Hct::fromArgb for the length of the (a, b) vector; the
        // 0.305 is the same offset as there.
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        // Inverts the p2, a and b formulas. With a and b zero each response is p2 * 460 / 1403, or
        // p2 / 3.05, matching the weights 2 + 1 + 0.05.
        const Vec3 scaled = {decompress((460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0),
                             decompress((460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0),
                             decompress((460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0)};
        const Vec3 linrgb = mul(vc.linrgbFromScaledDiscount, scaled);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return 0;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        // Also protects the division by fnj in the Newton step.
        if (fnj <= 0)
            return 0;
        // The fifth round is accepted even if Y is still off by more than the tolerance. Values
        // above 100 are checked only here, because an early guess for J may overshoot and still
        // settle inside the cube; the 0.01 allows for rounding.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return 0;
            return argbFromLinrgb(linrgb);
        }
        // Treats Y as proportional to J squared, so the slope is 2 * fnj / j. With j = 50, fnj =
        // 20 and a target of 18 the next j is 50 - 100 / 40 = 47.5.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return 0;
}

// The n-th of the 12 points where the plane of constant Y crosses an edge of
// the linear RGB cube, or {-1,-1,-1} if that edge misses the plane.
Vec3 nthVertex(double y, int n) {
    // n picks the free channel in groups of four (red, green, blue) and the corner of the other
    // two within the group: 0 is (0, 0), 1 is (0, 100), 2 is (100, 0), 3 is (100, 100).
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    const auto &k = kYFromLinrgb;
    const auto bounded = [](double x) { return 0.0 <= x && x <= 100.0; };
    if (n < 4) {
        const double r = (y - coordA * k[1] - coordB * k[2]) / k[0];
        return bounded(r) ? Vec3{r, coordA, coordB} : Vec3{-1, -1, -1};
    }
    // Here coordB is red and coordA is blue. For y = 50 and n = 5, green is (50 - 21.26) / 0.7152
    // = 40.2, giving {100, 40.2, 0}.
    if (n < 8) {
        const double g = (y - coordB * k[0] - coordA * k[2]) / k[1];
        return bounded(g) ? Vec3{coordB, g, coordA} : Vec3{-1, -1, -1};
    }
    const double b = (y - coordA * k[0] - coordB * k[1]) / k[2];
    return bounded(b) ? Vec3{coordA, coordB, b} : Vec3{-1, -1, -1};
}

// Two vertices of the constant-Y polygon whose hues bracket the target hue.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue) {
    Vec3 left = {-1, -1, -1}, right = left;
    double leftHue = 0, rightHue = 0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0)
            continue;
        const double midHue = hueOf(mid);
        // The first vertex serves as both ends, standing for the whole hue circle.
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // While both ends are the same vertex the cyclic test sees an empty arc and would reject
        // everything, so uncut lets the second vertex through. Later ones count only if they fall
        // inside the current arc, and each of those shrinks it around the target.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

// Linear values at which an 8-bit channel steps from i to i+1: bisecting
// beyond them cannot change the rounded result.
const std::array<double, 255> &criticalPlanes() {
    static const auto planes = [] {
        std::array<double, 255> p{};
        for (int i = 0; i < 255; ++i) {
            // Half steps are where rounding changes: p[0] belongs to channel value 0.5, about
            // 0.015 in linear terms.
            const double n = (i + 0.5) / 255.0;
            p[i] = (n <= 0.040449936 ? n / 12.92 : std::pow((n + 0.055) / 1.055, 2.4)) * 100.0;
        }
        return p;
    }();
    return planes;
}

Vec3 lerpPoint(const Vec3 &a, double t, const Vec3 &b) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Out-of-gamut request: the most chromatic in-gamut colour at this hue and Y,
// found on the surface of the RGB cube.
Vec3 bisectToLimit(double y, double targetHue) {
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    // Each axis narrows the same straight segment, so Y stays constant and the progress made on
    // earlier axes is kept.
    for (int axis = 0; axis < 3; ++axis) {
        // Equal ends have nothing to bisect, and would make the interpolation below divide by
        // zero.
        if (left[axis] == right[axis])
            continue;
        int lPlane, rPlane;
        // Rounds outward so the planes enclose the segment: ends at channel values 10.2 and 20.2
        // give planes 9 and 20, which lie at 9.5 and 20.5.
        if (left[axis] < right[axis]) {
            lPlane = int(std::floor(trueDelinearized(left[axis]) - 0.5));
            rPlane = int(std::ceil(trueDelinearized(right[axis]) - 0.5));
        } else {
            lPlane = int(std::ceil(trueDelinearized(left[axis]) - 0.5));
            rPlane = int(std::floor(trueDelinearized(right[axis]) - 0.5));
        }
        // Plane numbers span at most -1 to 255, and eight halvings bring a gap of 256 down to 1.
        for (int i = 0; i < 8 && std::abs(rPlane - lPlane) > 1; ++i) {
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            // mPlane lies strictly between the two ends, so it stays within 0-254 even when an end
            // is -1 or 255.
            const double coordinate = criticalPlanes()[mPlane];
            const Vec3 mid = lerpPoint(left, (coordinate - left[axis]) / (right[axis] - left[axis]), right);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return {(left[0] + right[0]) / 2.0, (left[1] + right[1]) / 2.0, (left[2] + right[2]) / 2.0};
}

} // namespace

// Hue and chroma come from the CAM16 responses, but tone is plain L* from Y, not J. Black has zero
// responses throughout and measures as hue 0 and chroma 0.
Hct Hct::fromArgb(uint32_t argb) {
    const Viewing &vc = viewing();
    const Vec3 cone = mul(kM16, mul(kXyzFromLinrgb, linrgbFromArgb(argb)));
    const double r = compress(vc.fl * (vc.rgbD[0] * cone[0]) / 100.0);
    const double g = compress(vc.fl * (vc.rgbD[1] * cone[1]) / 100.0);
    const double b = compress(vc.fl * (vc.rgbD[2] * cone[2]) / 100.0);

    const double a = (11.0 * r + -12.0 * g + b) / 11.0;
    const double bb = (r + g - 2.0 * b) / 9.0;
    const double u = (20.0 * r + 20.0 * g + 21.0 * b) / 20.0;
    const double p2 = (40.0 * r + 20.0 * g + b) / 20.0;
    const double hue = sanitizeDegrees(std::atan2(bb, a) * 180.0 / kPi);
    const double j = 100.0 * std::pow(p2 * vc.nbb / vc.aw, vc.c * vc.z);
    const double eHue = 0.25 * (std::cos(hue * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, bb) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    return {hue, alpha * std::sqrt(j / 100.0), lstarFromArgb(argb)};
}

double lstarFromArgb(uint32_t argb) {
    const Vec3 linrgb = linrgbFromArgb(argb);
    return lstarFromY(kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2]);
}

uint32_t hctSolve(double hue, double chroma, double tone) {
    const double y = yFromLstar(tone);
    // Without chroma, or at the ends of the tone range, hue has no say and the answer is a grey.
    // Tone 50 gives Y 18.4 and channel 119, so 0xFF777777.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) {
        const uint32_t c = uint32_t(delinearized(y));
        return 0xFF000000u | c << 16 | c << 8 | c;
    }
    const double hueRadians = sanitizeDegrees(hue) / 180.0 * kPi;
    // Zero means no such colour in sRGB. The fallback keeps hue and Y and gives up chroma.
    if (const uint32_t exact = findResultByJ(hueRadians, chroma, y))
        return exact;
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

uint32_t TonalPalette::keyColor() const {
    // Chroma is limited by the gamut, which varies with tone; probe each
    // integer tone outward from 50 for the first that reaches the target.
    const auto maxChroma = [this](int tone) { return Hct::fromArgb(hctSolve(m_hue, 200.0, tone)).chroma; };
    int best = 50;
    double bestChroma = -1;
    for (int offset = 0; offset <= 50; ++offset) {
        // The lower tone is tried first, so at equal distance from 50 the darker one wins. Offset
        // 50 reaches tones 0 and 100.
        for (int t : {50 - offset, 50 + offset}) {
            const double c = maxChroma(t);
            if (c >= m_chroma - 0.01)
                return tone(t);
            // Strictly greater, so a tie keeps the tone found earlier, the one nearer 50.
            if (c > bestChroma) {
                best = t;
                bestChroma = c;
            }
        }
    }
    return tone(best);
}

namespace {

// The values index the palettes array in tonalSpot, so both must keep the same order.
enum class Pal { Primary, Secondary, Tertiary, Neutral, NeutralVariant, Error };

// Key colour roles take the tone measured on the palette's key colour.
constexpr double kKeyTone = -1;

// The member pointer lets one table serve lookup by name in role() and assignment in tonalSpot.
struct RoleSpec {
    std::string_view name;
    uint32_t MaterialScheme::*field;
    Pal palette;
    double light;
    double dark;
};

// At standard contrast the contrast rules of the tonal spot scheme never move
// a role off these tones, and they involve tones only, so they hold for every
// seed.
#define M3_ROLE(name, pal, light, dark)                                                                                \
    RoleSpec { #name, &MaterialScheme::name, Pal::pal, light, dark }
// The entries must follow the field order of MaterialScheme, which roleNames() promises to its
// callers.
constexpr std::array kRoles = {
    M3_ROLE(primary, Primary, 40, 80),
    M3_ROLE(onPrimary, Primary, 100, 20),
    M3_ROLE(primaryContainer, Primary, 90, 30),
    M3_ROLE(onPrimaryContainer, Primary, 30, 90),
    M3_ROLE(inversePrimary, Primary, 80, 40),
    M3_ROLE(secondary, Secondary, 40, 80),
    M3_ROLE(onSecondary, Secondary, 100, 20),
    M3_ROLE(secondaryContainer, Secondary, 90, 30),
    M3_ROLE(onSecondaryContainer, Secondary, 30, 90),
    M3_ROLE(tertiary, Tertiary, 40, 80),
    M3_ROLE(onTertiary, Tertiary, 100, 20),
    M3_ROLE(tertiaryContainer, Tertiary, 90, 30),
    M3_ROLE(onTertiaryContainer, Tertiary, 30, 90),
    M3_ROLE(error, Error, 40, 80),
    M3_ROLE(onError, Error, 100, 20),
    M3_ROLE(errorContainer, Error, 90, 30),
    M3_ROLE(onErrorContainer, Error, 30, 90),
    M3_ROLE(background, Neutral, 98, 6),
    M3_ROLE(onBackground, Neutral, 10, 90),
    M3_ROLE(surface, Neutral, 98, 6),
    M3_ROLE(onSurface, Neutral, 10, 90),
    M3_ROLE(surfaceVariant, NeutralVariant, 90, 30),
    M3_ROLE(onSurfaceVariant, NeutralVariant, 30, 80),
    M3_ROLE(surfaceDim, Neutral, 87, 6),
    M3_ROLE(surfaceBright, Neutral, 98, 24),
    M3_ROLE(surfaceContainerLowest, Neutral, 100, 4),
    M3_ROLE(surfaceContainerLow, Neutral, 96, 10),
    M3_ROLE(surfaceContainer, Neutral, 94, 12),
    M3_ROLE(surfaceContainerHigh, Neutral, 92, 17),
    M3_ROLE(surfaceContainerHighest, Neutral, 90, 22),
    M3_ROLE(outline, NeutralVariant, 50, 60),
    M3_ROLE(outlineVariant, NeutralVariant, 80, 30),
    M3_ROLE(inverseSurface, Neutral, 20, 90),
    M3_ROLE(inverseOnSurface, Neutral, 95, 20),
    M3_ROLE(shadow, Neutral, 0, 0),
    M3_ROLE(scrim, Neutral, 0, 0),
    M3_ROLE(surfaceTint, Primary, 40, 80),
    M3_ROLE(primaryFixed, Primary, 90, 90),
    M3_ROLE(primaryFixedDim, Primary, 80, 80),
    M3_ROLE(onPrimaryFixed, Primary, 10, 10),
    M3_ROLE(onPrimaryFixedVariant, Primary, 30, 30),
    M3_ROLE(secondaryFixed, Secondary, 90, 90),
    M3_ROLE(secondaryFixedDim, Secondary, 80, 80),
    M3_ROLE(onSecondaryFixed, Secondary, 10, 10),
    M3_ROLE(onSecondaryFixedVariant, Secondary, 30, 30),
    M3_ROLE(tertiaryFixed, Tertiary, 90, 90),
    M3_ROLE(tertiaryFixedDim, Tertiary, 80, 80),
    M3_ROLE(onTertiaryFixed, Tertiary, 10, 10),
    M3_ROLE(onTertiaryFixedVariant, Tertiary, 30, 30),
    M3_ROLE(primaryPaletteKeyColor, Primary, kKeyTone, kKeyTone),
    M3_ROLE(secondaryPaletteKeyColor, Secondary, kKeyTone, kKeyTone),
    M3_ROLE(tertiaryPaletteKeyColor, Tertiary, kKeyTone, kKeyTone),
    M3_ROLE(neutralPaletteKeyColor, Neutral, kKeyTone, kKeyTone),
    M3_ROLE(neutralVariantPaletteKeyColor, NeutralVariant, kKeyTone, kKeyTone),
};
#undef M3_ROLE

// Compares counts, which works because each field is a uint32_t: a field added without a table
// entry stops the build.
static_assert(sizeof(MaterialScheme) == kRoles.size() * sizeof(uint32_t),
              "every MaterialScheme field needs an entry in kRoles");

} // namespace

std::span<const std::string_view> MaterialScheme::roleNames() {
    // Static, so the returned span stays valid for the life of the program.
    static const auto names = [] {
        std::array<std::string_view, kRoles.size()> n;
        for (size_t i = 0; i < kRoles.size(); ++i)
            n[i] = kRoles[i].name;
        return n;
    }();
    return names;
}

// Exact, case-sensitive match by a linear scan of the table.
std::optional<uint32_t> MaterialScheme::role(std::string_view name) const {
    for (const RoleSpec &r : kRoles)
        if (r.name == name)
            return this->*r.field;
    return std::nullopt;
}

MaterialScheme tonalSpot(uint32_t seedArgb, bool dark) {
    const double hue = Hct::fromArgb(seedArgb).hue;
    // In the order of Pal. The tertiary hue wraps, so a seed at 330 gives 30. The error palette
    // ignores the seed, and since the chromas are fixed a grey seed still yields a coloured
    // scheme.
    const std::array<TonalPalette, 6> palettes = {
        TonalPalette(hue, 36.0), TonalPalette(hue, 16.0), TonalPalette(sanitizeDegrees(hue + 60.0), 24.0),
        TonalPalette(hue, 6.0),  TonalPalette(hue, 8.0),  TonalPalette(25.0, 84.0),
    };
    MaterialScheme scheme;
    for (const RoleSpec &r : kRoles) {
        const TonalPalette &p = palettes[size_t(r.palette)];
        // kKeyTone lies outside 0-100 and is copied unchanged from the table, so the exact
        // comparison below is reliable.
        double tone = dark ? r.dark : r.light;
        // The role is re-solved at the key colour's measured tone, so it can
        // sit one 8-bit step away from keyColor() itself.
        if (tone == kKeyTone)
            tone = lstarFromArgb(p.keyColor());
        scheme.*r.field = p.tone(tone);
    }
    return scheme;
}

} // namespace m3
