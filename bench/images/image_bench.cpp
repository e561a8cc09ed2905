// A 2000 x 2000 RGB image drawn at 150 dpi: our interpreter with the
// Windows-style driver's image code on an image context, against
// ghostscript rendering the same PostScript to a raster.
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/win32_image.h"
#include "graphics/graphics_family.h"
#include "graphics/gstate.h"
#include "ps/kernel.h"
#include "ps/runner.h"
#include "tests/image_compare/gs_render.h"

namespace {

constexpr int kSamples = 2000;
constexpr int kDpi = 150;
// Whole-number division: 2000 * 72 / 150 is exactly 960. Values that leave a remainder would be
// cut, and samples and pixels would no longer match one to one.
constexpr int kPoints = kSamples * 72 / kDpi;  // one sample per pixel

// Each row is made by the data procedure, a little different each time,
// so neither side can reuse a row.
std::string image_program() {
    const std::string n = std::to_string(kSamples);
    // The row holds 6000 bytes, three per sample, and byte i starts as 7 * i modulo 256, so byte
    // 37 is 3. Before handing the row over, the data procedure stores y modulo 256 in byte y
    // modulo 3: row 4 puts 4 into byte 1. The negative height in the image matrix puts the first
    // row at the top.
    return "/row " + std::to_string(3 * kSamples) + " string def /y 0 def\n"
           "0 1 " + std::to_string(3 * kSamples - 1) + " { row exch dup 7 mul 255 and put } for\n"
           + std::to_string(kPoints) + " dup scale " + n + " " + n + " 8 [" + n + " 0 0 -" + n + " 0 " + n +
           "] { row y 255 and y 3 mod exch put /y y 1 add def row } false 3 colorimage\n";
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double gs_seconds(const std::string& program, const std::filesystem::path& file) {
    // The temporary stream closes at the end of this statement, so the file is complete before
    // ghostscript opens it and before the clock starts.
    std::ofstream(file) << "%!PS\n" << program << "showpage\n";
    pellix::image_compare::Image image;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    if (!pellix::image_compare::gs_render(file.string(), kDpi, kSamples, kSamples, &image, &error)) {
        std::fprintf(stderr, "gs: %s\n", error.c_str());
        return -1;
    }
    return seconds_since(start);
}

}  // namespace

int main() {
    static PSOpFamily families[3] = {{}, PSGraph_Family, {}};
    if (PS_Init("PellixImageBench", families, 0) != 1) {
        std::fprintf(stderr, "interpreter did not start\n");
        return 1;
    }
    auto dc = pellix::gdi::DeviceContext::create_image(kSamples, kSamples, kDpi);
    if (!dc) return 1;
    // This mode counts 1000 units to the inch with y upwards, which is the scale `k` below
    // converts points to.
    pellix::gdi::SetMapMode(*dc, pellix::gdi::MM_HIENGLISH);
    DeviceDriver driver{};
    driver.name = "Win32";
    driver.Image_Begin = Win32_Image_Begin;
    driver.Image_Data = Win32_Image_Data;
    driver.Image_End = Win32_Image_End;
    // The graphics state keeps the address of this local driver, so it must live as long as
    // drawing goes on.
    PS_GState.driver = &driver;
    Win32Image_SetContext(dc.get());

    const double k = 1000.0 / 72;
    char setup[128];
    // The page's origin is its top left corner, so PostScript's bottom edge lies 960 * 13.8889,
    // about 13333 units, below it and the top edge lands on 0.
    std::snprintf(setup, sizeof setup, "[%g 0 0 %g 0 %g] setmatrix\n", k, k, -kPoints * k);
    const std::string program = image_program();
    const auto start = std::chrono::steady_clock::now();
    if (PS_runstring((setup + program).c_str()) != 0) {
        std::fprintf(stderr, "the image program failed\n");
        return 1;
    }
    const double ours = seconds_since(start);
    Win32Image_SetContext(nullptr);
    // A page left white would make any figure meaningless.
    cairo_surface_t* page = dc->image_surface();
    // Cairo requires a flush before the pixels are read directly, or drawing still pending could
    // be missed.
    cairo_surface_flush(page);
    const auto* first = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(page));
    // The mask drops the top byte, which holds no colour. Both pixels lie in the first row and
    // should be dark: pixel 1 takes bytes 3 to 5 of the row, 21, 28 and 35. Only when both are
    // white does the run fail.
    if ((first[kSamples / 2] & 0xffffff) == 0xffffff && (first[1] & 0xffffff) == 0xffffff) {
        std::fprintf(stderr, "nothing was drawn\n");
        return 1;
    }

    const auto dir = std::filesystem::temp_directory_path();
    const double gs_empty = gs_seconds("", dir / "image_bench_empty.ps");
    const double gs_full = gs_seconds(program, dir / "image_bench.ps");
    std::printf("2000 x 2000 RGB at 150 dpi\n");
    std::printf("  ours: %.3f s\n", ours);
    std::printf("  gs:   %.3f s (%.3f s of it starting and writing an empty page)\n", gs_full, gs_empty);
    // A failed run gives -1, and subtracting that from the full time would add a second; then no
    // ratio is printed. With 1.2 s full, 0.2 s empty and 0.5 s ours the ratio is 0.50.
    if (gs_full > gs_empty && gs_empty >= 0)
        std::printf("  ratio ours / gs image time: %.2f\n", ours / (gs_full - gs_empty));
    return 0;
}
