// Reading from the engine's DVI buffer and exporting it as a DVI file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "dvi/dvi_export.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_reader.h"
#include "dvi/dvi_source.h"
#include "dvi/tex_font.h"
#include "dvi_builder.h"
#include "engine_standin.h"
#include "message_capture.h"
#include "peer_support.h"
#include "tests/program_kit/full_disk.h"

namespace {

class EngineBufferTest : public ::testing::Test {
protected:
    void TearDown() override { DVI_Font_Pool_Clear(); }

    // An engine buffer with the preamble and pages of `dvi` (no postamble).
    void load(const DviBuilder& dvi, int64_t end)
    {
        engine.bytes.assign(dvi.bytes.begin(), dvi.bytes.begin() + end);
        engine.publish(dvi.num, dvi.den, dvi.mag);
        document.engine = &engine.link;
        document.path = "*engine";
    }
    // Prescans an exported file with the disk reader.
    bool read_back(const std::string& file, DVI_Document* back)
    {
        back->path = file;
        int fd = open(file.c_str(), O_RDONLY);
        int ok = DVI_Prescan(back, fd);
        close(fd);
        return ok == 1;
    }
    std::vector<std::string> specials_of_page(const std::string& file, int64_t offset)
    {
        std::vector<std::string> texts;
        int fd = open(file.c_str(), O_RDONLY);
        DVI_Source source;
        DVI_Source_Open_File(&source, fd, offset);
        DVI_PageWalk walk;
        walk.on_special = [&](int64_t, const std::string& text) { texts.push_back(text); };
        std::string error;
        EXPECT_TRUE(DVI_Walk_Page(&source, walk, &error)) << error;
        close(fd);
        return texts;
    }

    EngineStandIn engine;
    DVI_Document document;
    TempFolder folder;
    MessageCapture capture;
};

TEST_F(EngineBufferTest, MultiByteNumbersCrossRunBoundaries)
{
    engine.bytes = {0, 1, 2, 3, 4, 5, 0xFF, 0xFE, 0x80, 0x00, 0x01};
    engine.run_length = 3;
    engine.publish(1, 1, 1000);
    DVI_Source source;
    DVI_Source_Open_Engine(&source, &engine.buffer, EngineStandIn::get, 2);
    EXPECT_EQ(DVI_Get_Unsigned(&source, 4), 0x02030405u);
    EXPECT_EQ(DVI_Tell(&source), 6);
    EXPECT_EQ(DVI_Get_Signed(&source, 2), -2);
    EXPECT_EQ(DVI_Get_Signed(&source, 3), static_cast<int32_t>(0xFF800001u));
    EXPECT_FALSE(source.at_end);
    EXPECT_EQ(DVI_Remaining(&source), 0);
    // The end of the data reads as 255 and is noticed.
    EXPECT_EQ(DVI_Get_Unsigned(&source, 1), 255u);
    EXPECT_TRUE(source.at_end);
}

TEST_F(EngineBufferTest, SpecialIsReadAgainAcrossRuns)
{
    DviBuilder dvi;
    dvi.preamble();
    dvi.bop(1);
    int64_t at = dvi.size();
    std::string text = "src:42 chapter.tex";
    dvi.special(text, 2).eop();
    load(dvi, dvi.size());
    char buffer[64];
    for (int run : {1, 2, 5, 64}) {
        engine.run_length = run;
        ASSERT_EQ(DVI_Read_Special(&document, at, buffer, sizeof buffer), 1) << run;
        EXPECT_EQ(text, buffer);
    }
    // A length that runs past the engine's data is cut at its end.
    engine.bytes[at + 2] = 200;
    ASSERT_EQ(DVI_Read_Special(&document, at, buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), text + "\x8c");
}

// A page walk passes over every command of fixed length and stops at each
// special, font definition and the eop, wherever the source's runs and
// windows end: from the engine's runs of any length, from memory and from
// a file, every special is found at its offset; a command cut off by the
// end of the data fails the walk at the command.
TEST_F(EngineBufferTest, AWalkFindsEverySpecialAtItsOffsetWhereverTheBytesEnd)
{
    DviBuilder b;
    b.preamble();
    const int64_t page = b.size();
    b.bop(1);
    std::vector<std::pair<int64_t, std::string>> expected;
    auto special = [&](const std::string& text) {
        expected.emplace_back(b.size(), text);
        b.special(text);
    };
    // Each command with parameters of each length: set, set_rule, put,
    // put_rule, right, w, x, down, y, z and fnt, the one-byte commands
    // between.
    const std::vector<std::pair<int, int>> commands = {
        {'A', 0},   {128, 1}, {129, 2}, {130, 3}, {131, 4}, {132, 8}, {133, 1}, {136, 4}, {137, 8},
        {138, 0},   {141, 0}, {142, 0}, {143, 1}, {146, 4}, {147, 0}, {148, 1}, {151, 4}, {152, 0},
        {153, 1},   {156, 4}, {157, 1}, {160, 4}, {161, 0}, {162, 1}, {165, 4}, {166, 0}, {167, 1},
        {170, 4},   {171, 0}, {234, 0}, {235, 1}, {238, 4}};
    for (int round = 0; round < 3; ++round) {
        for (const auto& [opcode, parameters] : commands) {
            b.op(opcode);
            for (int k = 0; k < parameters; ++k)
                b.op(0x80 + k);
        }
        special("round " + std::to_string(round));
        b.font_def({round, "cmr10"});
    }
    special("last");
    b.eop();
    auto walk_finds = [&](DVI_Source* source) {
        std::vector<std::pair<int64_t, std::string>> found;
        DVI_PageWalk walk;
        walk.on_special = [&](int64_t offset, const std::string& text) { found.emplace_back(offset, text); };
        std::string error;
        EXPECT_TRUE(DVI_Walk_Page(source, walk, &error)) << error;
        return found;
    };
    engine.bytes = b.bytes;
    engine.publish(1, 1, 1000);
    for (int run_length : {1, 2, 3, 7, 4096}) {
        SCOPED_TRACE("runs of " + std::to_string(run_length));
        engine.run_length = run_length;
        DVI_Source source;
        DVI_Source_Open_Engine(&source, &engine.buffer, EngineStandIn::get, page);
        EXPECT_EQ(walk_finds(&source), expected);
    }
    {
        SCOPED_TRACE("memory");
        DVI_Source source;
        DVI_Source_Open_Memory(&source, b.bytes.data(), static_cast<int32_t>(b.size()), static_cast<int32_t>(page));
        EXPECT_EQ(walk_finds(&source), expected);
    }
    {
        SCOPED_TRACE("file");
        Write_Bytes(folder.file("walk.dvi"), b.bytes);
        const int fd = open(folder.file("walk.dvi").c_str(), O_RDONLY);
        DVI_Source source;
        DVI_Source_Open_File(&source, fd, page);
        EXPECT_EQ(walk_finds(&source), expected);
        close(fd);
    }
    // The data ends inside a set_rule's parameters.
    std::vector<unsigned char> cut(b.bytes.begin(), b.bytes.begin() + page + 45 + 3);
    ASSERT_EQ(cut[page + 45], 'A');
    cut.push_back(132);
    cut.push_back(0);
    DVI_Source source;
    DVI_Source_Open_Memory(&source, cut.data(), static_cast<int32_t>(cut.size()), static_cast<int32_t>(page));
    std::string error;
    EXPECT_FALSE(DVI_Walk_Page(&source, DVI_PageWalk{}, &error));
    EXPECT_EQ(error, "Unexpected end of DVI data (code 132 at " + std::to_string(page + 48) + ")");
}

TEST_F(EngineBufferTest, ExportWithoutEngineDocumentFails)
{
    DVI_Document disk;
    EXPECT_EQ(Export_DVI(&disk, folder.file("x.dvi")), 0);
    EXPECT_TRUE(capture.contains("ERROR: There is no DVI Buffer"));
}

TEST_F(EngineBufferTest, ExportDefinesFontsOnDemandAndWritesAReadablePostamble)
{
    DviBuilder dvi;
    dvi.preamble();
    dvi.bop(1).op(171 + 5).op('a').eop();              // font 5, never defined in the data
    dvi.bop(2).font_def({7, "cmbx10"}).op(235).op(7).op('b').eop();
    load(dvi, dvi.size());
    engine.offsets = {15 + 8, static_cast<int32_t>(dvi.last_bop)};
    engine.count0 = {1, 2};
    engine.add_font(5, "cmr10", 0x4BF16079, 655360, 655360);
    engine.add_font(7, "cmbx10", 0x12345678, 655360, 655360);
    engine.publish(dvi.num, dvi.den, dvi.mag);
    std::string out = folder.file("out.dvi");
    EXPECT_EQ(Export_DVI(&document, out), dvi.size());
    EXPECT_TRUE(capture.contains("Define Font: cmr10"));
    EXPECT_EQ(capture.count("Define Font: cmbx10"), 1);  // only in the postamble
    DVI_Document back;
    ASSERT_TRUE(read_back(out, &back));
    EXPECT_EQ(back.page_count, 2);
    EXPECT_EQ(back.page_count0, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(back.font_defs.size(), 2u);
    EXPECT_EQ(back.font_defs[1].number, 5);
    EXPECT_EQ(back.font_defs[1].name, "cmr10");
    EXPECT_EQ(back.font_defs[1].checksum, 0x4BF16079u);
    EXPECT_EQ(back.font_defs[0].number, 7);
    // The definition of font 5 precedes its first use on page 1.
    auto bytes = Read_Bytes(out);
    EXPECT_EQ(bytes[back.page_offsets[0] + 45], 243);
    EXPECT_EQ(bytes[back.page_offsets[0] + 46], 5);
}

TEST_F(EngineBufferTest, ExportWritesColourStackAndBackgroundSpecials)
{
    DviBuilder dvi;
    dvi.preamble();
    dvi.bop(1).op('a').eop();
    dvi.bop(2).op('b').eop();
    load(dvi, dvi.size());
    engine.offsets = {15 + 8, static_cast<int32_t>(dvi.last_bop)};
    engine.count0 = {1, 2};
    engine.color_stack_text = {"Default:red:blue", "Default:red:blue"};
    engine.background_text = {"", "gray 0.9"};
    engine.publish(dvi.num, dvi.den, dvi.mag);
    std::string out = folder.file("colours.dvi");
    ASSERT_GT(Export_DVI(&document, out), 0);
    DVI_Document back;
    ASSERT_TRUE(read_back(out, &back));
    // The pops before page 1's eop belong to page 2's stack; the last page
    // has no following stack.
    EXPECT_EQ(specials_of_page(out, back.page_offsets[0]),
              (std::vector<std::string>{"color push red", "color push blue", "color pop",
                                        "color pop"}));
    EXPECT_EQ(specials_of_page(out, back.page_offsets[1]),
              (std::vector<std::string>{"background gray 0.9", "color push red",
                                        "color push blue"}));
}

TEST_F(EngineBufferTest, ExportReportsCodesThatHaveNoPlaceInEngineData)
{
    DviBuilder dvi;
    dvi.preamble();
    dvi.bop(1).op(248).op(250).op(130).eop();
    load(dvi, dvi.size());
    engine.offsets = {15 + 8};
    engine.count0 = {1};
    engine.publish(dvi.num, dvi.den, dvi.mag);
    ASSERT_GT(Export_DVI(&document, folder.file("odd.dvi")), 0);
    EXPECT_TRUE(capture.contains("ERROR: Missplaced DVI code: 248(f8)"));
    EXPECT_TRUE(capture.contains("ERROR: Unsupported DVI code: 250(fa)"));
    EXPECT_TRUE(capture.contains("ERROR: Unknown DVI code: 130(82)"));
}

// A buffer that ends inside a command (a live document saved while the
// engine writes, a damaged buffer) is saved up to that command: nothing
// is read past the buffer's end, and no part of the command is written.
TEST_F(EngineBufferTest, ExportOfABufferEndingInsideACommandStopsBeforeIt)
{
    struct Cut {
        const char* name;
        std::vector<unsigned char> command;  // whole; the buffer ends one byte short
    };
    const Cut cuts[] = {
        {"right4", {146, 0, 0, 1, 0}},
        {"set_rule", {132, 0, 0, 0, 1, 0, 0, 0, 2}},
        {"fnt4", {238, 0, 0, 0, 1}},
        {"xxx1", {239, 3, 'a', 'b', 'c'}},
        {"fnt_def1", {243, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 5, 'c', 'm', 'r', '1', '0'}},
        {"bop", {139, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Cut& cut : cuts) {
        for (size_t kept = 1; kept < cut.command.size(); ++kept) {
            SCOPED_TRACE(std::string(cut.name) + " cut after " + std::to_string(kept) + " bytes");
            DviBuilder dvi;
            dvi.preamble();
            dvi.bop(1).op('a');
            const int64_t before = dvi.size();
            dvi.bytes.insert(dvi.bytes.end(), cut.command.begin(), cut.command.begin() + kept);
            // The buffer holds exactly these bytes: the copy's end is the
            // buffer's end, where a sanitizer sees every read past it.
            load(dvi, dvi.size());
            engine.bytes.shrink_to_fit();
            engine.offsets = {15 + 8};
            engine.count0 = {1};
            engine.publish(dvi.num, dvi.den, dvi.mag);
            capture.messages.clear();
            const std::string out = folder.file("cut.dvi");
            EXPECT_GT(Export_DVI(&document, out), before);
            EXPECT_TRUE(capture.contains("ERROR: The DVI Buffer ends inside a command"));
            const std::vector<unsigned char> saved = Read_Bytes(out);
            ASSERT_GT(saved.size(), static_cast<size_t>(before));
            // Right after the page's last whole command comes the postamble.
            EXPECT_EQ(saved[before], 248);
        }
    }
}

// set3, set4, put3 and put4 have no place in the engine's data: they are
// copied bare, and nothing reads the parameters they were not copied with
// (a buffer of that one byte shows a read past it to the sanitizers).
TEST_F(EngineBufferTest, ExportOfUnknownCodesReadsNothingPastThem)
{
    for (int code : {130, 131, 135, 136}) {
        SCOPED_TRACE(code);
        engine.bytes = {static_cast<unsigned char>(code)};
        engine.publish(1, 1, 1000);
        document.engine = &engine.link;
        capture.messages.clear();
        EXPECT_EQ(Export_DVI(&document, folder.file("bare.dvi")), 1);
        EXPECT_TRUE(capture.contains("ERROR: Unknown DVI code: " + std::to_string(code)));
    }
}

TEST_F(EngineBufferTest, ExportToAnUnwritablePathFails)
{
    DviBuilder dvi;
    dvi.preamble();
    load(dvi, dvi.size());
    EXPECT_EQ(Export_DVI(&document, folder.file("no/such/folder.dvi")), 0);
    EXPECT_TRUE(capture.contains("ERROR: Can't create DVI file: "));
}

// An export onto a full disk says why, a full disk as "disk full", and the
// older file stays. The full disk is a small file system of a run of its
// own: this case runs itself again there.
TEST_F(EngineBufferTest, ExportOntoAFullDiskSaysDiskFullAndKeepsTheOlderFile)
{
    const std::map<std::string, std::string> older{{"doc.dvi", "the older export\n"}};
    if (const char* full = pellix::testing::Full_Disk_Folder()) {
        DviBuilder dvi;
        dvi.preamble();
        load(dvi, dvi.size());
        const std::string path = std::string(full) + "/doc.dvi";
        EXPECT_EQ(Export_DVI(&document, path), 0);
        EXPECT_TRUE(capture.contains("ERROR: Can't create DVI file: " + path + ": disk full (No space left on device)"));
        return;
    }
    std::string why;
    const auto run = pellix::testing::Run_Test_Case_On_A_Full_Disk(
        "EngineBufferTest.ExportOntoAFullDiskSaysDiskFullAndKeepsTheOlderFile", folder.file("full"), older, 0, {}, &why);
    if (!run) GTEST_SKIP() << why;
    EXPECT_EQ(run->exit_code, 0) << run->output;
    EXPECT_EQ(run->after, older);
}

}  // namespace
