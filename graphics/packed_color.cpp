/*
 * Converts single colours between HSB, RGB, CMYK and XYZ, and scales a float channel to 0..255.
 * The two HSB conversions share integer arithmetic of scale FIXED_ONE through to_fixed; the CMYK
 * and XYZ ones stay in floating point. No function keeps state, so they can be called in any
 * order.
 */
#include "graphics/packed_color.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t FIXED_ONE = 32760;

int32_t to_fixed(float v) { return static_cast<int32_t>((v + 0.5f / FIXED_ONE) * FIXED_ONE); }

}  // namespace

int Color_Channel(float v) {
    const double scaled = static_cast<double>(v) * 255.0 + 0.5;
    // Both range tests must precede the cast, because converting an out-of-range double to int is
    // undefined.
    if (!(scaled >= 0)) return 0;  // NaN included
    if (scaled >= 255) return 255;
    return static_cast<int>(scaled);
}

void Color_HSBToRGB(float h, float s, float b, float rgb[3]) {
    h = Color_Clamp01(h);
    s = Color_Clamp01(s);
    b = Color_Clamp01(b);
    if (s == 0) {
        rgb[0] = rgb[1] = rgb[2] = b;
        return;
    }
    const uint32_t H = static_cast<uint32_t>(to_fixed(h)), S = static_cast<uint32_t>(to_fixed(s));
    const uint32_t V = static_cast<uint32_t>(to_fixed(b));
    const uint32_t sextant = H * 6;
    const uint32_t i = sextant / FIXED_ONE;
    // F is the distance into the sextant. Hue 0.5 gives H = 16380 and sextant = 98280, so i = 3
    // and F = 0; with s and b at 1, P = 0 and Q = 32760, which is cyan.
    const uint32_t F = sextant - i * FIXED_ONE;
    const uint32_t P = V * (FIXED_ONE - S) / FIXED_ONE;
    const uint32_t Q = V * (FIXED_ONE - S * F / FIXED_ONE) / FIXED_ONE;
    // Q never exceeds V, so this unsigned sum cannot wrap below zero.
    const uint32_t T = V + P - Q;
    uint32_t r, g, bl;
    switch (i) {
    case 1: r = Q; g = V; bl = P; break;
    case 2: r = P; g = V; bl = T; break;
    case 3: r = P; g = Q; bl = V; break;
    case 4: r = T; g = P; bl = V; break;
    case 5: r = V; g = P; bl = Q; break;
    default: r = V; g = T; bl = P; break;  // 0, and 6 for a hue of exactly 1
    }
    rgb[0] = static_cast<float>(r) / FIXED_ONE;
    rgb[1] = static_cast<float>(g) / FIXED_ONE;
    rgb[2] = static_cast<float>(bl) / FIXED_ONE;
}

void Color_RGBToHSB(const float rgb[3], float* h, float* s, float* b) {
    const int32_t R = to_fixed(rgb[0]), G = to_fixed(rgb[1]), B = to_fixed(rgb[2]);
    // Greys must leave here: past this point spread is at least 1 and can be divided by.
    if (R == G && G == B) {
        *h = 0;
        *s = 0;
        *b = rgb[0];
        return;
    }
    const int32_t max = std::max({R, G, B}), min = std::min({R, G, B});
    const int32_t spread = max - min;
    int32_t hue;
    if (R == max)
        hue = (G - B) * FIXED_ONE / spread;
    else if (G == max)
        hue = (B - R) * FIXED_ONE / spread + 2 * FIXED_ONE;
    else
        hue = (R - G) * FIXED_ONE / spread + 4 * FIXED_ONE;
    // Only the red branch goes negative: RGB 1, 0, 0.5 gives -16380, which wraps to 180180, a hue
    // of about 0.917.
    if (hue < 0) hue += 6 * FIXED_ONE;
    *h = static_cast<float>(hue) / (6 * FIXED_ONE);
    *s = static_cast<float>(spread) / static_cast<float>(max);
    *b = static_cast<float>(max) / FIXED_ONE;
}

void Color_CMYKToRGB(float c, float m, float y, float k, float rgb[3]) {
    c = Color_Clamp01(c);
    m = Color_Clamp01(m);
    y = Color_Clamp01(y);
    k = Color_Clamp01(k);
    rgb[0] = 1 - std::min(1.0f, c + k);
    rgb[1] = 1 - std::min(1.0f, m + k);
    rgb[2] = 1 - std::min(1.0f, y + k);
}

void Color_RGBToCMYK(const float rgb[3], float cmyk[4]) {
    // Black takes the smallest complement, so that ink drops to 0: RGB 0.2, 0.5, 0.6 gives CMYK
    // 0.4, 0.1, 0, 0.4.
    const float k = std::min({1 - rgb[0], 1 - rgb[1], 1 - rgb[2]});
    cmyk[0] = 1 - rgb[0] - k;
    cmyk[1] = 1 - rgb[1] - k;
    cmyk[2] = 1 - rgb[2] - k;
    cmyk[3] = k;
}

void Color_XYZToRGB(float x, float y, float z, float rgb[3]) {
    const float linear[3] = {
        3.24063f * x - 1.53721f * y - 0.49863f * z,
        -0.96893f * x + 1.87576f * y + 0.04152f * z,
        0.05571f * x - 0.20402f * y + 1.057f * z,
    };
    // The clamp has to come before pow, which returns NaN for a negative base with a fractional
    // exponent.
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<float>(std::pow(static_cast<double>(Color_Clamp01(linear[i])), 0.45));
}
