// What the shading tests against ghostscript share: rendering a file with
// gs at 72 dpi into a pixmap, and comparing the colours the canvas driver
// (graphics/tests/shading_canvas.h) ended up with at sample points of the
// same user space; and the graphics kernel drawing into that canvas.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/tests/graphics_kernel.h"
#include "graphics/tests/shading_canvas.h"
#include "platform/process.h"

namespace shading_peer {

// The interpreter with the graphics family, its driver the canvas, which
// starts empty for each case.
class CanvasKernel : public gtest_graphics::GraphicsKernel {
protected:
    void SetUp() override {
        gtest_graphics::GraphicsKernel::SetUp();
        shading_canvas::reset();
        driver = shading_canvas::make_driver();
        PS_GState.driver = &driver;
    }
    DeviceDriver driver{};
};

struct Rgb {
    int r, g, b;
};

struct Pixmap {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // rows from the top
    // The pixel under a point of the default user space (origin at the
    // bottom left, one unit a pixel).
    Rgb at(float x, float y) const {
        return pixels[static_cast<size_t>((height - 1 - static_cast<int>(y)) * width + static_cast<int>(x))];
    }
};

inline std::string temp_path(const char* suffix) {
    std::string path = std::string("/tmp/pellix-shading-XXXXXX") + suffix;
    const int fd = mkstemps(path.data(), static_cast<int>(std::string(suffix).size()));
    if (fd < 0) return "";
    close(fd);
    return path;
}

// Renders a PostScript file on a page of width x height points; an empty
// pixmap when gs fails.
inline Pixmap gs_render(const std::string& ps, int width, int height) {
    const std::string ppm = temp_path(".ppm");
    const auto result = pellix::platform::run_command(
        {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r72", "-dGraphicsAlphaBits=1",
         "-dFIXEDMEDIA", "-g" + std::to_string(width) + "x" + std::to_string(height), "-sOutputFile=" + ppm, ps},
        std::chrono::seconds(60));
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic;
    for (int* field : {&w, &h, &max}) {
        // gs writes a comment line after the magic number.
        while (in >> std::ws && in.peek() == '#') in.ignore(1 << 16, '\n');
        in >> *field;
    }
    in.get();
    Pixmap pixmap;
    if (result.exit_code == 0 && magic == "P6" && w == width && h == height) {
        std::vector<unsigned char> bytes(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        pixmap.width = w;
        pixmap.height = h;
        for (size_t i = 0; i + 2 < bytes.size(); i += 3) pixmap.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    }
    unlink(ppm.c_str());
    return pixmap;
}

// gs paints every pixel a fill touches, so at the edge of the painted
// area the two may differ by a pixel: points within 1.5 units of an edge
// of the painted area are not compared.
inline bool near_an_edge(float x, float y) {
    const bool painted = shading_canvas::colour_at(x, y).has_value();
    for (const auto& [dx, dy] : {std::pair{1.5f, 0.0f}, {-1.5f, 0.0f}, {0.0f, 1.5f}, {0.0f, -1.5f}})
        if (shading_canvas::colour_at(x + dx, y + dy).has_value() != painted) return true;
    return false;
}

// Compares the canvas with the pixmap at each point away from an edge
// (unpainted canvas points are white paper); returns how many were compared.
inline int compare(const Pixmap& reference, const std::vector<std::pair<float, float>>& points, int tolerance) {
    int compared = 0;
    for (const auto& [x, y] : points) {
        if (near_an_edge(x, y)) continue;
        ++compared;
        const auto ours = shading_canvas::colour_at(x, y);
        const Rgb mine = ours ? Rgb{Color_Red(*ours), Color_Green(*ours), Color_Blue(*ours)} : Rgb{255, 255, 255};
        const Rgb theirs = reference.at(x, y);
        EXPECT_NEAR(mine.r, theirs.r, tolerance) << "at " << x << " " << y;
        EXPECT_NEAR(mine.g, theirs.g, tolerance) << "at " << x << " " << y;
        EXPECT_NEAR(mine.b, theirs.b, tolerance) << "at " << x << " " << y;
    }
    return compared;
}

// Points every `step` units over a rectangle, at pixel centres.
inline std::vector<std::pair<float, float>> grid(float x0, float y0, float x1, float y1, float step) {
    std::vector<std::pair<float, float>> points;
    for (float y = y0 + 0.5f; y < y1; y += step)
        for (float x = x0 + 0.5f; x < x1; x += step) points.push_back({x, y});
    return points;
}

}  // namespace shading_peer
