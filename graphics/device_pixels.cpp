#include "graphics/device_pixels.h"

#include <cmath>

#include "graphics/device_space.h"

namespace {

// Pixels per device unit; 1 when no raster page is drawn.
double per_unit = 1;
bool active = false;

float rounded(double v) { return static_cast<float>(v); }

// m followed by the scale s.
Matrix scaled(const Matrix& m, double s) {
    return Matrix{rounded(m.a * s), rounded(m.b * s), rounded(m.c * s), rounded(m.d * s), rounded(m.tx * s),
                  rounded(m.ty * s)};
}

}  // namespace

void DevicePixels_Set(float pixels_per_unit) {
    // A page without pixels (or with a nonsense scale) keeps device units.
    if (!(pixels_per_unit > 0) || !std::isfinite(pixels_per_unit)) {
        DevicePixels_Reset();
        return;
    }
    per_unit = pixels_per_unit;
    active = true;
}

void DevicePixels_Reset() {
    per_unit = 1;
    active = false;
}

bool DevicePixels_Active() { return active; }

double DevicePixels_PerInch() { return per_unit * DEVICE_UNITS_PER_INCH; }

bool DevicePixels_AdjustStrokes() {
    constexpr double HIGH_RESOLUTION = 150;  // dpi
    return !active || per_unit * DEVICE_UNITS_PER_INCH < HIGH_RESOLUTION;
}

Matrix DevicePixels_Shown(const Matrix& m) { return active ? scaled(m, per_unit) : m; }

Matrix DevicePixels_Taken(const Matrix& shown) {
    return active ? scaled(shown, 1 / per_unit) : shown;
}

void DevicePixels_ShowPoint(float* x, float* y) {
    if (!active) return;
    *x = rounded(*x * per_unit);
    *y = rounded(*y * per_unit);
}

void DevicePixels_TakePoint(float* x, float* y) {
    if (!active) return;
    *x = rounded(*x / per_unit);
    *y = rounded(*y / per_unit);
}
