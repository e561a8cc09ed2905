// loadmetafile and playmetafile: a picture file read by the program's
// reader (here one for binary PPM files) and drawn into the page, pixel
// for pixel as the same rows drawn by colorimage; the loader's answers
// for a missing and an unreadable file, and the operand errors.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "graphics/picture.h"
#include "graphics/tests/win32_image_page.h"
#include "ps/errors.h"
#include "ps/safe_mode.h"

using namespace gtest_graphics;

namespace {

constexpr int kMetafilePage = kImagePage;

// Binary PPM ("P6 width height 255" and the rows).
bool read_ppm(const char* path, Picture* picture) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic >> picture->width >> picture->height >> maxval) || magic != "P6" || maxval != 255) return false;
    in.get();
    picture->rgb.resize(static_cast<size_t>(picture->width) * picture->height * 3);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(picture->rgb.data()),
                                     static_cast<std::streamsize>(picture->rgb.size())));
}

// A 4 x 2 picture of eight colours, as PPM and as the hex of its rows.
const unsigned char kRows[24] = {255, 0, 0,   0, 255, 0,   0, 0, 255,   255, 255, 0,
                                 0, 255, 255, 255, 0, 255, 128, 128, 128, 0, 0, 0};

std::string picture_file(const std::string& name) {
    const std::string path = std::string(std::getenv("HOME")) + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << "P6 4 2 255\n";
    out.write(reinterpret_cast<const char*>(kRows), sizeof kRows);
    return path;
}

std::string rows_hex() {
    std::string hex;
    char two[3];
    for (unsigned char b : kRows) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

class Metafiles : public Win32ImagePage {
protected:
    void SetUp() override {
        Win32ImagePage::SetUp();
        Picture_SetReader(read_ppm);
        Open_Page("Metafiles");
    }
    void TearDown() override {
        Picture_SetReader(nullptr);
        Win32ImagePage::TearDown();
    }
    // The page's pixels, and a white page again.
    std::string take_page() {
        cairo_surface_t* s = dc->image_surface();
        cairo_surface_flush(s);
        const auto* data = cairo_image_surface_get_data(s);
        const std::string pixels(reinterpret_cast<const char*>(data),
                                 static_cast<size_t>(cairo_image_surface_get_stride(s)) * kMetafilePage);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_mark_dirty(s);
        return pixels;
    }
};

TEST_F(Metafiles, APlayedPictureDrawsWhatColorimageDrawsAndTheLoaderSaysWhyNot) {
    take_page();
    // Nothing loaded yet.
    EXPECT_EQ(RunPS("10 10 moveto 40 -20 playmetafile"), PSE_rangecheck);
    ASSERT_EQ(RunPS("clear newpath"), 0);

    const std::string missing = std::string(std::getenv("HOME")) + "/no-such.ppm";
    ASSERT_EQ(RunPS(("(" + missing + ") loadmetafile exch (No such file) eq").c_str()), 0);
    EXPECT_EQ(Stack(), "false true");
    const std::string other = std::string(std::getenv("HOME")) + "/not-a-picture.ppm";
    std::ofstream(other) << "plain text";
    ASSERT_EQ(RunPS(("clear (" + other + ") loadmetafile exch (Image was not loaded) eq").c_str()), 0);
    EXPECT_EQ(Stack(), "false true");

    ASSERT_EQ(RunPS(("clear (" + picture_file("eight.ppm") + ") loadmetafile").c_str()), 0);
    EXPECT_EQ(Stack(), "4 -2 true");
    ASSERT_EQ(RunPS("clear newpath 40 -20 playmetafile"), PSE_nocurrentpoint);
    ASSERT_EQ(RunPS("clear 10 10 moveto (x) -20 playmetafile"), PSE_typecheck);
    ASSERT_EQ(RunPS("clear 10 10 moveto 40 -20 playmetafile"), 0) << LastErrorName();
    const std::string played = take_page();
    const std::string direct = "gsave 10 10 translate 40 20 scale 4 2 8 [4 0 0 -2 0 2] <" + rows_hex() +
                               "> false 3 colorimage grestore";
    ASSERT_EQ(RunPS(direct.c_str()), 0) << LastErrorName();
    const std::string drawn = take_page();
    EXPECT_EQ(played, drawn);
    // The picture is drawn at all.
    const std::string blank = take_page();
    EXPECT_NE(played, blank);
}

// Document content (the safe mode) reads no picture outside the TeX tree
// and the document's folder.
TEST_F(Metafiles, DocumentContentLoadsNoPictureFromElsewhere) {
    const std::string path = picture_file("outside.ppm");
    const int token = PS_BeginDocument();
    PS_SafeSetDocumentFolder("/nonexistent-document-folder");
    const int32_t error = RunPS(("(" + path + ") loadmetafile").c_str());
    PS_EndDocument(token);
    EXPECT_EQ(error, PSE_invalidfileaccess);
    EXPECT_EQ(Stack(), "-stringtype-");
}

// A picture's decoded size is asked of the memory gate from its header,
// before the reader decodes a byte: a file of a few bytes claiming
// 20000 x 20000 pixels is never handed to the reader, while a small
// picture beside it loads.
int pictures_read = 0;
bool counting_reader(const char* path, Picture* picture) {
    ++pictures_read;
    return read_ppm(path, picture);
}

TEST_F(Metafiles, APicturesClaimedSizeIsAskedOfTheMemoryGateFirst) {
    Picture_SetReader(counting_reader);
    const std::string huge = std::string(std::getenv("HOME")) + "/huge.ppm";
    std::ofstream(huge, std::ios::binary) << "P6\n# claims 1.2 GB decoded\n20000 20000\n255\n\x01\x02\x03";
    const std::string small = picture_file("small.ppm");
    const int token = PS_BeginDocument();
    PS_SafeSetDocumentFolder(std::getenv("HOME"));
    pictures_read = 0;
    ASSERT_EQ(RunPS(("clear (" + huge + ") loadmetafile exch (Image was not loaded) eq").c_str()), 0);
    EXPECT_EQ(Stack(), "false true");
    EXPECT_EQ(pictures_read, 0);
    ASSERT_EQ(RunPS(("clear (" + small + ") loadmetafile").c_str()), 0);
    EXPECT_EQ(Stack(), "4 -2 true");
    EXPECT_EQ(pictures_read, 1);
    PS_EndDocument(token);
    PS_SafeSetDocumentFolder("");
    RunPS("clear");
    EXPECT_TRUE(MessagesContain("asks for more memory than the limit"));
}

}  // namespace
