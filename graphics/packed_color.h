// Packed device colour and the fixed conversions between colour models.
//
// Every colour reaches a driver as one PackedColor 0x00BBGGRR (red in the
// low byte). The same form serves the emphasis colour (0 = transparent)
// and the default and background colours of the graphics state.
#pragma once

#include <cstdint>

using PackedColor = uint32_t;

// trunc(v * 255 + 0.5) held to 0..255, so an out-of-range value (a
// transfer procedure returning 1.2, say) gives full intensity instead of
// wrapping round into another colour.
int Color_Channel(float v);

inline PackedColor Color_Pack(int r, int g, int b) {
    return static_cast<PackedColor>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
}
inline int Color_Red(PackedColor c) { return static_cast<int>(c & 0xFF); }
inline int Color_Green(PackedColor c) { return static_cast<int>(c >> 8 & 0xFF); }
inline int Color_Blue(PackedColor c) { return static_cast<int>(c >> 16 & 0xFF); }

inline float Color_Clamp01(float v) { return v > 1 ? 1 : (v >= 0 ? v : 0); }

// HSB to RGB in the fixed point of scale 32760 the system has always used
// (inputs clamped to 0..1), so colours match to the bit.
void Color_HSBToRGB(float h, float s, float b, float rgb[3]);
// RGB (0..1) to HSB in the same fixed point.
void Color_RGBToHSB(const float rgb[3], float* h, float* s, float* b);
// CMYK (clamped to 0..1) to RGB: each channel 1 - min(1, colour + black).
void Color_CMYKToRGB(float c, float m, float y, float k, float rgb[3]);
// RGB to CMYK with full black generation.
void Color_RGBToCMYK(const float rgb[3], float cmyk[4]);
// CIE XYZ to device RGB: the fixed sRGB-like matrix, each result clamped
// to 0..1 and raised to the power 0.45.
void Color_XYZToRGB(float x, float y, float z, float rgb[3]);
