// The page writer's PNG files read back as the pixels cairo's own PNG
// writer gives for the same surface: opaque, clear and half-covered pixels
// of every channel (the colours un-premultiplied and rounded alike).
#include <gtest/gtest.h>

#include <cairo.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "tools/psrender/page_output.h"

namespace {

std::string home() { return std::getenv("HOME") ? std::getenv("HOME") : "/tmp"; }

// Every premultiplied pixel a channel value and an alpha can make, one row
// per alpha step, beside rows of plain opaque colours.
cairo_surface_t* every_kind_of_pixel() {
    const int width = 256, height = 40;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        const uint32_t alpha = y < 20 ? 255 : static_cast<uint32_t>((y - 20) * 13);
        for (uint32_t x = 0; x < static_cast<uint32_t>(width); ++x) {
            const uint32_t r = x * alpha / 255, g = (255 - x) * alpha / 255, b = (x * 7 % 256) * alpha / 255;
            row[x] = alpha << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

TEST(PageOutput, PngReadsBackAsCairosOwnWriterGivesIt) {
    cairo_surface_t* surface = every_kind_of_pixel();
    const std::string ours = home() + "/page_output_ours.png";
    const std::string cairos = home() + "/page_output_cairo.png";
    std::string error;
    ASSERT_TRUE(Page_Write(surface, ours, PageFormat::png, 0644, &error)) << error;
    ASSERT_EQ(cairo_surface_write_to_png(surface, cairos.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_t* a = cairo_image_surface_create_from_png(ours.c_str());
    cairo_surface_t* b = cairo_image_surface_create_from_png(cairos.c_str());
    ASSERT_EQ(cairo_surface_status(a), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_format(a), cairo_image_surface_get_format(b));
    ASSERT_EQ(cairo_image_surface_get_width(a), 256);
    ASSERT_EQ(cairo_image_surface_get_height(a), 40);
    const int stride = cairo_image_surface_get_stride(a);
    ASSERT_EQ(stride, cairo_image_surface_get_stride(b));
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), stride * 40), 0);
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    cairo_surface_destroy(surface);
}

TEST(PageOutput, PngIntoAMissingFolderIsAnError) {
    cairo_surface_t* surface = every_kind_of_pixel();
    std::string error;
    EXPECT_FALSE(Page_Write(surface, home() + "/no/such/folder/page.png", PageFormat::png, 0644, &error));
    EXPECT_EQ(error, "No such file or directory");
    cairo_surface_destroy(surface);
}

// A link named like the page is never followed: the file it leads to
// stays as it was, in both formats.
TEST(PageOutput, ALinkNamedLikeThePageIsNotFollowed) {
    cairo_surface_t* surface = every_kind_of_pixel();
    const std::string aimed_at = home() + "/page_output_aimed_at.txt";
    for (const auto& [name, format] : {std::pair{"/page_output_link.png", PageFormat::png},
                                       std::pair{"/page_output_link.ppm", PageFormat::ppm}}) {
        FILE* file = std::fopen(aimed_at.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("kept\n", file);
        std::fclose(file);
        const std::string link = home() + name;
        std::remove(link.c_str());
        ASSERT_EQ(symlink(aimed_at.c_str(), link.c_str()), 0);
        std::string error;
        EXPECT_FALSE(Page_Write(surface, link, format, 0644, &error)) << name;
        char text[16] = {};
        file = std::fopen(aimed_at.c_str(), "r");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(std::string(text, std::fread(text, 1, sizeof text - 1, file)), "kept\n") << name;
        std::fclose(file);
    }
    cairo_surface_destroy(surface);
}
