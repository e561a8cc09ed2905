/*
 * Runs image, imagemask and colorimage programs through the interpreter and checks what reaches a
 * driver whose three image callbacks merely record. The file-level `seen` carries traffic both
 * ways: a test stores the driver's answers in it, begin() hands them to the interpreter, and
 * begin(), data() and end() fill in the rest. SetUp resets it, so answers have to be set in the
 * test body before RunPS. Two tables cover delivered rows with palettes and raised errors; the
 * single tests cover short data, source lifetime, clipping, colour keys and data passed on in
 * encoded form.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/bbox_tracker.h"
#include "graphics/image.h"
#include "graphics/tests/graphics_kernel.h"
#include "ps/errors.h"
#include "ps/filter_image.h"
#include "ps/opstack.h"

using namespace gtest_graphics;

namespace {

// What a driver saw of the last image.
struct Seen {
    // The counts and the rows add up over all images since SetUp, while the remaining fields are
    // overwritten by each one. Tests that look at counts or rows therefore run a single image.
    int begins = 0, ends = 0;
    // Starts at -1 because 0 is a real answer, meaning a source that is not an encoded stream; -1
    // shows that begin() was not called.
    int kind = -1;
    int end_components = -1;
    std::vector<std::string> rows;  // hexadecimal
    std::string palette;            // "bbggrr" per entry, the first `entries`
    int mask_low = -1, mask_high = -1;
    int width = 0, height = 0, bits = 0, image_type = -1, polarity = -1;
    // What the driver answers.
    int set_flags = 0;
    // With 1 the driver takes encoded data itself and gets no rows; with 0 it refuses, and the
    // rows come decoded.
    int begin_result = 0;
    // Passed out through begin(); when the driver takes encoded data, this is the stream that the
    // data is copied to.
    void* hook = nullptr;
};
// The callbacks are plain functions that get no pointer to the fixture, so what they record has to
// live at file level.
Seen seen;
// How many palette entries end() reads. A test that needs another number sets it before running
// its program; SetUp puts it back to 4.
int palette_entries = 4;

// Two lowercase digits per byte without separators, the form in which the tables write their
// expectations. A length of zero gives an empty string.
std::string hex(const uint8_t* bytes, int n) {
    std::string out;
    char b[3];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        out += b;
    }
    return out;
}

// Plays the driver's side of starting an image: it notes the image's description and returns the
// answers prepared by the test.
int begin(ImageRecord* image, int kind, void** hook, uint8_t*) {
    ++seen.begins;
    seen.kind = kind;
    // The flags are an answer, not a record: they tell the interpreter how far to convert the
    // samples before handing them to data().
    image->conversion_flags = seen.set_flags;
    // Asks for the range of component 0 alone, which is enough for the gray colour key tests.
    Image_MaskRange(image, 0, &seen.mask_low, &seen.mask_high);
    seen.width = image->Width;
    seen.height = image->Height;
    seen.bits = image->BitsPerComponent;
    seen.image_type = image->ImageType;
    seen.polarity = image->polarity;
    *hook = seen.hook;
    return seen.begin_result;
}

int data(ImageRecord*, const uint8_t* row, int length) {
    // The row is turned into text at once, so nothing here depends on the buffer after the call
    // returns.
    seen.rows.push_back(hex(row, length));
    return 1;
}

int end(ImageRecord*, uint8_t* block, int components, int, int) {
    ++seen.ends;
    seen.end_components = components;
    // Cleared first, so that after several images the string describes the last one.
    seen.palette.clear();
    for (int i = 0; i < palette_entries; ++i) {
        // The palette follows the header, with four bytes per entry in the order blue, green, red
        // and one more that is left out of the text. Entry 2 starts 8 bytes past the header, and
        // pure red reads as "0000ff".
        const uint8_t* e = block + IMAGE_HEADER_BYTES + 4 * i;
        if (i) seen.palette += ' ';
        seen.palette += hex(e, 3);
    }
    return 1;
}

// Counts the file slots in use; a slot is free when its level is negative. Tests take the number
// before and after a program to see whether a source was left open.
int open_slots() {
    int n = 0;
    for (int i = 0; i < PS_FILE_SLOTS; ++i)
        if (PS_FileTable[i].level >= 0) ++n;
    return n;
}

// Puts the recording callbacks in place of the image functions of an otherwise ordinary recording
// driver.
class ImageOps : public GraphicsKernel {
protected:
    void SetUp() override {
        // The base comes first, because the driver set below has to replace whatever the graphics
        // state holds after it.
        GraphicsKernel::SetUp();
        seen = Seen{};
        palette_entries = 4;
        driver = RecordingDriver_Make("Images");
        driver.Image_Begin = begin;
        driver.Image_Data = data;
        driver.Image_End = end;
        // The graphics state keeps a pointer to this member, so the driver must live as long as
        // programs can run, which is why it belongs to the fixture and not to SetUp.
        PS_GState.driver = &driver;
    }
    void TearDown() override {
        // The probe and the trackers are global and would carry over into the next test, so both
        // are switched off before the base fixture is taken down.
        Image_SetFilterProbe(nullptr);
        BBox_Trackers.active = 0;
        GraphicsKernel::TearDown();
    }
    // Joins the rows with single spaces, as in "0102 0304"; the result is empty when no row was
    // delivered.
    std::string rows() const {
        std::string out;
        for (const std::string& r : seen.rows) out += (out.empty() ? "" : " ") + r;
        return out;
    }
    DeviceDriver driver{};
};

// One image program with what the driver should receive for it.
struct RowCase {
    const char* name;
    const char* program;
    // In these cases 0 leaves samples packed at their own depth, 1 gives decoded 8-bit components,
    // and 3 also turns CMYK into RGB. The 4-bit samples 0 f 8 f 0 0 become 00 ff 88 ff 00 00 under
    // 1.
    int flags;             // conversion flags the driver asks for
    const char* rows;      // the rows delivered, hexadecimal
    // This counts the components of the source, not of the delivered row: cmyk_to_rgb delivers 3
    // bytes per pixel and still expects 4.
    int components;        // Image_End's component count
    // Null where the palette is not compared.
    const char* palette;   // first four entries as bbggrr
};

class Rows : public ImageOps, public ::testing::WithParamInterface<RowCase> {};

TEST_P(Rows, DeliversRowsAndPalette) {
    const RowCase& c = GetParam();
    // Has to be set before the program runs, because begin() copies it into the image record.
    seen.set_flags = c.flags;
    ASSERT_EQ(RunPS(c.program), 0) << LastErrorName();
    EXPECT_EQ(seen.begins, 1);
    EXPECT_EQ(seen.ends, 1);
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(seen.end_components, c.components);
    if (c.palette) {
        EXPECT_EQ(seen.palette, c.palette);
    }
    // A successful operator consumes all its operands and leaves nothing behind, not even what a
    // source procedure or tint procedure pushed.
    EXPECT_EQ(Stack(), "");
}

// For one-component images, decoding, transfer functions and tints go into the palette while the
// rows stay as read; a mask instead has its bits inverted. cmyk_to_rgb takes ff 00 00 10: red is
// 255 - 255 - 16, held at 0, and green and blue are 255 - 16 = ef. In rgb1_three_sources the
// planes 80, 40 and 20 interleave to the bits 100 010 001 and zeros, which is 888000.
// indexed_procedure_cmyk yields yellow equal to the index, so entry 1 is 00ffff in blue, green,
// red order.
INSTANTIATE_TEST_SUITE_P(
    Table, Rows,
    ::testing::Values(
        RowCase{"gray8", "2 2 8 [2 0 0 2 0 0] <01020304> image", 0, "0102 0304", 1, "000000 010101 020202 030303"},
        RowCase{"gray1_palette", "8 1 1 [8 0 0 1 0 0] <a5> image", 0, "a5", 1, "000000 ffffff 000000 000000"},
        RowCase{"gray2_palette", "4 1 2 [4 0 0 1 0 0] <1b> image", 0, "1b", 1, "000000 555555 aaaaaa ffffff"},
        RowCase{"gray8_decode_reversed",
                "<< /ImageType 1 /Width 2 /Height 1 /BitsPerComponent 8 /ImageMatrix [2 0 0 1 0 0]"
                " /Decode [1 0] /DataSource <00ff> >> image",
                0, "00ff", 1, "ffffff fefefe fdfdfd fcfcfc"},
        RowCase{"gray_transfer", "{1 exch sub} settransfer 8 1 1 [8 0 0 1 0 0] <0f> image", 0, "0f", 1,
                "ffffff 000000 000000 000000"},
        RowCase{"procedure_source", "/n 0 def 2 3 8 [2 0 0 3 0 0] {/n n 1 add def <0a0b>} image", 0,
                "0a0b 0a0b 0a0b", 1, nullptr},
        RowCase{"imagemask_true_inverts", "0.5 setgray 8 2 true [8 0 0 2 0 0] <f00f> imagemask", 0, "0f f0",
                1, "808080 000000 000000 000000"},
        RowCase{"imagemask_false_as_read", "8 1 false [8 0 0 1 0 0] <f0> imagemask", 0, "f0", 1, nullptr},
        RowCase{"imagemask_dict_decode_reversed",
                "<< /ImageType 1 /Width 8 /Height 1 /ImageMatrix [8 0 0 1 0 0] /Decode [1 0]"
                " /DataSource <f0> >> imagemask",
                0, "0f", 1, nullptr},
        RowCase{"rgb8_raw", "2 1 8 [2 0 0 1 0 0] <102030405060> false 3 colorimage", 0, "102030405060", 3,
                nullptr},
        RowCase{"rgb8_decoded", "2 1 8 [2 0 0 1 0 0] <102030405060> false 3 colorimage", 1, "102030405060", 3,
                nullptr},
        RowCase{"rgb4_widened", "2 1 4 [2 0 0 1 0 0] <0f8f00> false 3 colorimage", 1, "00ff88ff0000", 3,
                nullptr},
        RowCase{"rgb_three_sources", "2 1 8 [2 0 0 1 0 0] <1040> <2050> <3060> true 3 colorimage", 0,
                "102030405060", 3, nullptr},
        RowCase{"rgb1_three_sources", "8 1 1 [8 0 0 1 0 0] <80> <40> <20> true 3 colorimage", 0, "888000", 3,
                nullptr},
        RowCase{"cmyk_to_rgb", "1 1 8 [1 0 0 1 0 0] <ff000010> false 4 colorimage", 3, "00efef", 4, nullptr},
        RowCase{"cmyk_kept", "1 1 8 [1 0 0 1 0 0] <ff000010> false 4 colorimage", 1, "ff000010", 4, nullptr},
        RowCase{"rgb_dict_decode_reversed",
                "/DeviceRGB setcolorspace << /ImageType 1 /Width 1 /Height 1 /BitsPerComponent 8"
                " /ImageMatrix [1 0 0 1 0 0] /Decode [1 0 0 1 0 1] /DataSource <00ff80> >> image",
                1, "ffff80", 3, nullptr},
        RowCase{"indexed_string",
                "[/Indexed /DeviceRGB 1 <ff0000 00ff00>] setcolorspace << /ImageType 1 /Width 2 /Height 1"
                " /BitsPerComponent 1 /ImageMatrix [2 0 0 1 0 0] /DataSource <40> >> image",
                0, "40", 1, "0000ff 00ff00 000000 000000"},
        RowCase{"indexed_procedure_cmyk",
                "[/Indexed /DeviceCMYK 1 {0 exch 0 exch 0}] setcolorspace << /ImageType 1 /Width 1 /Height 1"
                " /BitsPerComponent 1 /ImageMatrix [1 0 0 1 0 0] /DataSource <00> >> image",
                0, "00", 1, "ffffff 00ffff 000000 000000"},
        RowCase{"indexed_decode_reversed",
                "[/Indexed /DeviceGray 1 <00ff>] setcolorspace << /ImageType 1 /Width 1 /Height 1"
                " /BitsPerComponent 1 /ImageMatrix [1 0 0 1 0 0] /Decode [1 0] /DataSource <00> >> image",
                0, "00", 1, "ffffff 000000 000000 000000"},
        RowCase{"indexed_hival_beyond_palette",
                "[/Indexed /DeviceGray 3000 {255 div}] setcolorspace << /ImageType 1 /Width 1 /Height 1"
                " /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0] /Decode [0 255] /DataSource <03> >> image",
                0, "03", 1, "000000 010101 020202 030303"},
        RowCase{"separation_through_tint",
                "[/Separation /Spot /DeviceRGB {dup 0}] setcolorspace << /ImageType 1 /Width 1 /Height 1"
                " /BitsPerComponent 1 /ImageMatrix [1 0 0 1 0 0] /Decode [0 1] /DataSource <00> >> image",
                0, "00", 1, "000000 00ffff 000000 000000"},
        RowCase{"type3_data_dict",
                "<< /ImageType 3 /InterleaveType 3 /DataDict << /ImageType 1 /Width 1 /Height 1"
                " /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0] /DataSource <7f> >> >> image",
                0, "7f", 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The space has 301 colours but an 8-bit sample reaches 256 of them. Entry 255 is 255 / 255 = 1,
// so the last six digits must be white; a loop that stopped one entry early would leave them
// unset.
TEST_F(ImageOps, TheLastPaletteEntryOfAFullIndexedSpaceIsFilled) {
    palette_entries = 256;
    ASSERT_EQ(RunPS("[/Indexed /DeviceGray 300 {255 div}] setcolorspace << /ImageType 1 /Width 1 /Height 1"
                    " /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0] /Decode [0 255] /DataSource <ff> >> image"),
              0)
        << LastErrorName();
    EXPECT_EQ(seen.palette.substr(seen.palette.size() - 6), "ffffff");
}

// Filling the palette means running the tint procedure for many values, and none of them may
// remain as the current colour.
TEST_F(ImageOps, ASeparationPaletteLeavesTheColourAsItWas) {
    ASSERT_EQ(RunPS("[/Separation /Spot /DeviceRGB {dup 0}] setcolorspace 0.5 setcolor"), 0) << LastErrorName();
    // Drops the calls caused by setting the colour, so that the log checked below covers the image
    // alone.
    RecordingDriver_Clear();
    ASSERT_EQ(RunPS("<< /ImageType 1 /Width 1 /Height 1 /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0]"
                    " /Decode [0 1] /DataSource <00> >> image currentrgbcolor"),
              0)
        << LastErrorName();
    // The tint 0.5 through {dup 0} gives 0.5 0.5 0, the colour that was set before the image.
    EXPECT_EQ(Stack(), "0.5 0.5 0");
    // The image callbacks do not write to this log, so an entry here would be some other driver
    // call, such as a colour change made while building the palette.
    EXPECT_TRUE(RecordingDriver_Log().empty()) << RecordingDriver_Text();
}

// A program that must fail, with the name of the PostScript error expected.
struct ImageErrorCase {
    const char* name;
    const char* program;
    const char* error;
};

class Errors : public ImageOps, public ::testing::WithParamInterface<ImageErrorCase> {};

// Besides the error name, this checks that the failure comes before the driver is involved and
// that no source stays open.
TEST_P(Errors, RaisesRestoresAndClosesSources) {
    const ImageErrorCase& c = GetParam();
    // Taken before the program, because some cases fail after earlier sources were accepted:
    // multi_bad_third_source has two good strings before the 5.
    const int slots = open_slots();
    EXPECT_NE(RunPS(c.program), 0);
    EXPECT_EQ(LastErrorName(), c.error);
    // A driver that had been told of an image would also need its end, so operands have to be
    // checked before Image_Begin.
    EXPECT_EQ(seen.begins, 0);
    EXPECT_EQ(open_slots(), slots);
}

// The size limits are tested in several ways: `huge` would need 100000 x 100000 = 10^10 bytes,
// more than 32 bits can count, while one_endless_row has a height of 1 and is refused for its
// width. A missing dictionary key gives typecheck, and a key with an unusable value mostly gives
// rangecheck. An image dictionary may omit Decode, as indexed_string above does, but an imagemask
// dictionary may not. A hival of 5000 is refused although 3000 is accepted in the table above.
INSTANTIATE_TEST_SUITE_P(
    Table, Errors,
    ::testing::Values(
        ImageErrorCase{"bits_3", "2 2 3 [2 0 0 2 0 0] <00> image", "rangecheck"},
        ImageErrorCase{"matrix_not_array", "2 2 8 5 <00> image", "typecheck"},
        ImageErrorCase{"source_number", "2 2 8 [2 0 0 2 0 0] 7 image", "typecheck"},
        ImageErrorCase{"too_few", "2 8 [2 0 0 2 0 0] <00> image", "stackunderflow"},
        ImageErrorCase{"negative_width", "-2 2 8 [2 0 0 2 0 0] <00> image", "rangecheck"},
        ImageErrorCase{"huge", "100000 100000 8 [1 0 0 1 0 0] {<00>} image", "limitcheck"},
        ImageErrorCase{"huge_rgb", "50000 50000 8 [1 0 0 1 0 0] {<00>} false 3 colorimage", "limitcheck"},
        ImageErrorCase{"one_endless_row", "100000000 1 1 [1 0 0 1 0 0] {<00>} false 3 colorimage", "limitcheck"},
        ImageErrorCase{"singular_matrix", "2 2 8 [0 0 0 0 0 0] <00> image", "undefinedresult"},
        ImageErrorCase{"ncomp_2", "2 1 8 [2 0 0 1 0 0] <00> false 2 colorimage", "rangecheck"},
        ImageErrorCase{"multi_short", "<00> <00> true 3 colorimage", "stackunderflow"},
        ImageErrorCase{"multi_bad_third_source", "2 1 8 [2 0 0 1 0 0] <00> <00> 5 true 3 colorimage", "typecheck"},
        ImageErrorCase{"colorimage_real_bits", "2 1 8.0 [2 0 0 1 0 0] <00> false 1 colorimage", "typecheck"},
        ImageErrorCase{"mask_decode_00",
                  "<< /Width 8 /Height 1 /ImageMatrix [8 0 0 1 0 0] /Decode [0 0] /DataSource <00> >> imagemask",
                  "rangecheck"},
        ImageErrorCase{"mask_no_decode", "<< /Width 8 /Height 1 /ImageMatrix [8 0 0 1 0 0] /DataSource <00> >> imagemask",
                  "typecheck"},
        ImageErrorCase{"dict_no_width", "<< /Height 1 /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0] /DataSource <00> >> image",
                  "typecheck"},
        ImageErrorCase{"dict_short_decode",
                  "/DeviceRGB setcolorspace << /Width 1 /Height 1 /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0]"
                  " /Decode [0 1] /DataSource <00> >> image",
                  "rangecheck"},
        ImageErrorCase{"dict_type_2", "<< /ImageType 2 /Width 1 /Height 1 >> image", "rangecheck"},
        ImageErrorCase{"type3_interleave_1", "<< /ImageType 3 /InterleaveType 1 >> image", "rangecheck"},
        ImageErrorCase{"type3_nested_type3",
                  "<< /ImageType 3 /InterleaveType 3 /DataDict << /ImageType 3 /InterleaveType 3 >> >> image",
                  "rangecheck"},
        ImageErrorCase{"type4_without_mask_color",
                  "<< /ImageType 4 /Width 1 /Height 1 /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0]"
                  " /DataSource <00> >> image",
                  "typecheck"},
        ImageErrorCase{"multiple_sources_not_array",
                  "/DeviceRGB setcolorspace << /Width 1 /Height 1 /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0]"
                  " /MultipleDataSources true /DataSource <000000> >> image",
                  "typecheck"},
        ImageErrorCase{"multiple_sources_third_bad",
                  "/DeviceRGB setcolorspace << /Width 1 /Height 1 /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0]"
                  " /MultipleDataSources true /DataSource [<00> <00> 7] >> image",
                  "typecheck"},
        ImageErrorCase{"devicen_five_sources",
                  "[/DeviceN [/a /b /c /d /e] /DeviceGray {pop pop pop pop}] setcolorspace"
                  " << /Width 1 /Height 1 /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0]"
                  " /MultipleDataSources true /DataSource [<00> <00> <00> <00> <00>] >> image",
                  "limitcheck"},
        ImageErrorCase{"devicen_ten_decode_values",
                  "[/DeviceN [/a /b /c /d /e] /DeviceGray {pop pop pop pop}] setcolorspace"
                  " << /Width 1 /Height 1 /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0]"
                  " /Decode [0 1 0 1 0 1 0 1 0 1] /DataSource <0000000000> >> image",
                  "limitcheck"},
        ImageErrorCase{"indexed_hival_5000",
                  "[/Indexed /DeviceGray 5000 {pop 0.5}] setcolorspace << /Width 1 /Height 1 /BitsPerComponent 8"
                  " /ImageMatrix [1 0 0 1 0 0] /DataSource <00> >> image",
                  "rangecheck"}),
    [](const auto& info) { return std::string(info.param.name); });

// All five operands must still be there in their original order, as PostScript requires of an
// operator that raises an error.
TEST_F(ImageOps, OperandsStayOnTheStackAfterAnError) {
    EXPECT_NE(RunPS("2 2 3 [2 0 0 2 0 0] <00> image"), 0);
    EXPECT_EQ(Stack(), "2 2 3 [array] -stringtype-");
}

// The image needs 16 bytes and the string holds 8, so rows 2 and 3 find no data. That is reported
// by a message and is not a PostScript error.
TEST_F(ImageOps, HalfTheDataGivesOneMessageAndStillEnds) {
    ASSERT_EQ(RunPS("4 4 8 [4 0 0 4 0 0] <0102030405060708> image"), 0) << LastErrorName();
    int eof_messages = 0;
    for (const std::string& m : Messages())
        if (m.find("Prematurely EOF") != std::string::npos) ++eof_messages;
    // Two rows come up short, yet the message may appear just once.
    EXPECT_EQ(eof_messages, 1);
    // Rows are counted from 0, so 2/4 is the third row, the first one without data.
    EXPECT_TRUE(MessagesContain("PS_image: Prematurely EOF at [0] Row 2/4"));
    EXPECT_EQ(seen.ends, 1);
    // Rows past the data repeat the last bytes read.
    EXPECT_EQ(rows(), "01020304 05060708 05060708 05060708");
}

// The third source has one byte for three rows. Row 0 is complete as 01 03 05; at row 1, source 2
// is empty, and delivery stops there instead of repeating bytes as a single source does. Image_End
// must still be called.
TEST_F(ImageOps, SeveralSourcesEndingEarlyStopTheRows) {
    ASSERT_EQ(RunPS("1 3 8 [1 0 0 3 0 0] <0102> <0304> <05> true 3 colorimage"), 0) << LastErrorName();
    EXPECT_TRUE(MessagesContain("PS_image: Prematurely EOF at Row 1/3, Col=0(2)/1"));
    EXPECT_EQ(rows(), "010305");
    EXPECT_EQ(seen.ends, 1);
}

// Each procedure supplies one plane of two bytes, and the row interleaves them: 10 20 30, then 40
// 50 60.
TEST_F(ImageOps, StringAndProcedureSourcesAreClosedAfterwards) {
    const int slots = open_slots();
    ASSERT_EQ(RunPS("2 1 8 [2 0 0 1 0 0] {<1040>} {<2050>} {<3060>} true 3 colorimage"), 0) << LastErrorName();
    EXPECT_EQ(rows(), "102030405060");
    EXPECT_EQ(open_slots(), slots);
}

// A file belongs to the program that opened it, so the operator may neither close it nor read
// beyond the samples it needs.
TEST_F(ImageOps, AFileSourceIsReadButLeftOpen) {
    const int slots = open_slots();
    int index = -1;
    // Static, so the bytes outlast the stream whether or not it copies them.
    static const unsigned char bytes[] = {1, 2, 3, 4};
    ASSERT_EQ(PS_stringfile(bytes, 4, &index), 0);
    PS_push(PS_fileobject(index));
    ASSERT_EQ(RunPS("/f exch def 2 1 8 [2 0 0 1 0 0] f image f read"), 0) << LastErrorName();
    EXPECT_EQ(rows(), "0102");
    // The image used bytes 1 and 2, and the following read returns 3; reading ahead would have
    // lost it.
    EXPECT_EQ(Stack(), "3 true");
    // Closed by the test, since the image operator left it open.
    PS_closefile(index);
    EXPECT_EQ(open_slots(), slots);
}

// The matrix offset of -5000 places the image at x = 5000, far from the 10-unit clip. The
// procedure still has to run once for each of the 4 rows, because a program may rely on its data
// being consumed; n counts the calls.
TEST_F(ImageOps, AnImageOutsideTheClipIsReadWithoutDriverCalls) {
    ASSERT_EQ(RunPS("newpath 0 0 moveto 10 0 lineto 10 -10 lineto 0 -10 lineto closepath clip"
                    " /n 0 def 1 4 8 [1 0 0 1 -5000 0] {/n n 1 add def <00>} image n"),
              0)
        << LastErrorName();
    EXPECT_EQ(Stack(), "4");
    EXPECT_EQ(seen.begins, 0);
    EXPECT_EQ(seen.ends, 0);
}

// With no rows the image still goes through Image_Begin and Image_End and marks its position.
TEST_F(ImageOps, AnImageOfHeightZeroAddsItsCornersToTheTracker) {
    // Starts tracker 0 from the empty rectangle, so that the values below come from the image
    // alone.
    BBox_Set(0, BBOX_EMPTY[0], BBOX_EMPTY[1], BBOX_EMPTY[2], BBOX_EMPTY[3]);
    BBox_Enable(0, 1);
    ASSERT_EQ(RunPS("10 20 translate 2 0 8 [1 0 0 1 0 0] <> image"), 0) << LastErrorName();
    EXPECT_EQ(seen.begins, 1);
    EXPECT_EQ(seen.ends, 1);
    EXPECT_TRUE(seen.rows.empty());
    // The elements 0 and 2 are the x range and 1 and 3 the y range. The width of 2 from x = 10
    // gives 10 to 12; both y values are -20 because device y runs downwards.
    const float* r = BBox_Trackers.rect[0];
    EXPECT_FLOAT_EQ(r[0], 10);
    EXPECT_FLOAT_EQ(r[2], 12);
    EXPECT_FLOAT_EQ(r[1], -20);
    EXPECT_FLOAT_EQ(r[3], -20);
}

// Samples of 4 bits run from 0 to 15, so -5 becomes 0 and 40 becomes 15.
TEST_F(ImageOps, NegativeMaskColorIsClamped) {
    ASSERT_EQ(RunPS("<< /ImageType 4 /Width 1 /Height 1 /BitsPerComponent 4 /ImageMatrix [1 0 0 1 0 0]"
                    " /MaskColor [-5 40] /DataSource <00> >> image"),
              0)
        << LastErrorName();
    EXPECT_EQ(seen.image_type, 4);
    EXPECT_EQ(seen.mask_low, 0);
    EXPECT_EQ(seen.mask_high, 15);
}

// A single value stands for a range of one, so 7 is both the low and the high end.
TEST_F(ImageOps, MaskColorOfOneValuePerComponent) {
    ASSERT_EQ(RunPS("<< /ImageType 4 /Width 1 /Height 1 /BitsPerComponent 8 /ImageMatrix [1 0 0 1 0 0]"
                    " /MaskColor [7] /DataSource <00> >> image"),
              0)
        << LastErrorName();
    EXPECT_EQ(seen.mask_low, 7);
    EXPECT_EQ(seen.mask_high, 7);
}

// A stand-in for the decoding filters: the stream made for the test is a
// "JPEG" or "fax" filter, and copying is recorded.
PSStream* encoded_stream = nullptr;
// What probe_kind() reports for the test's stream: 1 for JPEG data, 2 for fax data.
int encoded_kind = 0;
// Each call of probe_copy() in order, null targets included, so that both the start and the end of
// copying can be checked.
std::vector<PSStream*> copy_targets;

// Reports 0 for other streams, which makes the interpreter treat them as plain samples. The fax
// parameters are filled in for either kind and show up in the text for kind 2 only.
int probe_kind(PSStream* s, pellix::ps::CCITTFaxParams* fax) {
    if (s != encoded_stream) return 0;
    fax->k = -1;
    fax->columns = 8;
    fax->rows = 2;
    fax->black_is_1 = true;
    return encoded_kind;
}
void probe_copy(PSStream* target) { copy_targets.push_back(target); }
const ImageFilterProbe test_probe{probe_kind, probe_copy};

// Adds a two-byte stream, known to programs as `src`, that the probe passes off as encoded data.
// No real decoder is involved, so reading it yields its own bytes.
class EncodedData : public ImageOps {
protected:
    void SetUp() override {
        ImageOps::SetUp();
        copy_targets.clear();
        Image_SetFilterProbe(&test_probe);
        int index = -1;
        static const unsigned char bytes[] = {1, 2};
        ASSERT_EQ(PS_stringfile(bytes, 2, &index), 0);
        encoded_stream = PS_fileptr(index);
        PS_push(PS_fileobject(index));
        ASSERT_EQ(RunPS("/src exch def"), 0);
    }
    void TearDown() override {
        // Closed before the pointer is cleared, since the slot is found through it. Clearing it
        // afterwards keeps the probe from matching a later stream at the same address.
        PS_closefile(PS_fileindex(encoded_stream));
        encoded_stream = nullptr;
        ImageOps::TearDown();
    }
};

// A driver that accepts the data is served by copying: the target is set to its stream, the source
// is read through, and the target is set back to null. No decoded row may reach it.
TEST_F(EncodedData, ADriverTakingJpegDataGetsNoRows) {
    encoded_kind = 1;
    seen.begin_result = 1;
    // The source doubles as the target here, which does no harm because probe_copy() merely notes
    // the pointer.
    seen.hook = encoded_stream;  // any stream: where the copy goes
    ASSERT_EQ(RunPS("2 1 8 [2 0 0 1 0 0] src image"), 0) << LastErrorName();
    EXPECT_EQ(seen.kind, 1);
    EXPECT_TRUE(seen.rows.empty());
    EXPECT_EQ(seen.ends, 1);
    ASSERT_EQ(copy_targets.size(), 2u);
    EXPECT_EQ(copy_targets[0], encoded_stream);
    EXPECT_EQ(copy_targets[1], nullptr);
    EXPECT_STREQ(Image_FilterParameterText(), "");
}

// begin_result keeps its default of 0, so the kind is offered, copying does not start, and the
// rows arrive as if the source were ordinary.
TEST_F(EncodedData, ADriverRefusingGetsDecodedRows) {
    encoded_kind = 1;
    ASSERT_EQ(RunPS("2 1 8 [2 0 0 1 0 0] src image"), 0) << LastErrorName();
    EXPECT_EQ(seen.kind, 1);
    EXPECT_EQ(rows(), "0102");
    EXPECT_TRUE(copy_targets.empty());
}

TEST_F(EncodedData, FaxParametersAreKeptAsText) {
    encoded_kind = 2;
    ASSERT_EQ(RunPS("16 1 1 [16 0 0 1 0 0] src image"), 0) << LastErrorName();
    EXPECT_EQ(seen.kind, 2);
    // The text is kept even though the driver refused the data, as begin_result is 0 here.
    EXPECT_STREQ(Image_FilterParameterText(), "/K -1 /Columns 8 /Rows 2 /BlackIs1 true");
    ASSERT_EQ(RunPS("16 1 true [16 0 0 1 0 0] src imagemask"), 0) << LastErrorName();
    // A mask with polarity true swaps black and white, which turns BlackIs1 from true to its
    // default of false, and the entry is left out.
    EXPECT_STREQ(Image_FilterParameterText(), "/K -1 /Columns 8 /Rows 2");
    // A plain string source must clear the text, or the parameters of the previous image would
    // seem to apply to this one.
    ASSERT_EQ(RunPS("16 1 true [16 0 0 1 0 0] <0000> imagemask"), 0) << LastErrorName();
    EXPECT_STREQ(Image_FilterParameterText(), "");
}

// Binary mode and stream iterators keep every byte, white space included. A file that cannot be
// opened gives an empty string.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Goes through the real DCTDecode filter and a real output file, where the tests above use the
// probe.
TEST_F(ImageOps, ADriverTakingJpegDataReceivesTheEncodedBytes) {
    // A photograph from the pdfTeX samples: 440 x 308, baseline RGB.
    const std::filesystem::path jpeg = "/usr/share/doc/texlive-doc/pdftex/samplepdftex/pic.jpg";
    if (!std::filesystem::exists(jpeg)) GTEST_SKIP() << jpeg << " not installed";
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("image_copy_" + std::to_string(::getpid()) + ".jpg");
    int target = -1, file = -1;
    ASSERT_EQ(PS_file(copy.c_str(), "w", &target), 0);
    ASSERT_EQ(PS_file(jpeg.c_str(), "r", &file), 0);
    const int slot = DCTDecodeInit(PS_fileobject(file), 1);
    ASSERT_GE(slot, 0);
    PS_push(PS_fileobject(slot));
    ASSERT_EQ(RunPS("/jpeg exch def"), 0);
    seen.begin_result = 1;
    // The stream opened for writing is the copy target, so the encoded bytes land in the file as
    // the decoder reads them.
    seen.hook = PS_fileptr(target);
    ASSERT_EQ(RunPS("440 308 8 [440 0 0 -308 0 308] jpeg false 3 colorimage"), 0) << LastErrorName();
    PS_closefile(slot);
    // The copy has to be closed before it is read back, so that buffered bytes are on disk.
    PS_closefile(target);
    EXPECT_EQ(seen.kind, 1);
    EXPECT_TRUE(seen.rows.empty());
    EXPECT_EQ(seen.ends, 1);
    EXPECT_FALSE(MessagesContain("Prematurely EOF"));
    // Everything the decoder consumed, in order: the file up to its end
    // of image at least.
    const std::string original = file_bytes(jpeg), copied = file_bytes(copy);
    // Removed before the checks, because a failing ASSERT returns at once and would leave the file
    // behind.
    std::filesystem::remove(copy);
    // The decoder may stop before trailing bytes of the file, so the copy can be a little shorter.
    // This also guarantees that the copy is not empty before its last two bytes are taken.
    ASSERT_GT(copied.size(), original.size() * 9 / 10);
    // Compares against a prefix of the same length; a copy longer than the file would fail too,
    // because substr stops at the file's end.
    EXPECT_EQ(copied, original.substr(0, copied.size()));
    // The bytes ff d9 are JPEG's end-of-image marker, which shows that the copy reaches the end of
    // the picture.
    EXPECT_EQ(copied.substr(copied.size() - 2), "\xff\xd9");
}

}  // namespace
