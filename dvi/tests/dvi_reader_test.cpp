// The file-level reader on made-up DVI files: the postamble search, the
// page index, global specials, font definitions and damaged data.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "dvi/dvi_message.h"
#include "dvi/dvi_reader.h"
#include "dvi/tex_font.h"
#include "dvi_builder.h"
#include "message_capture.h"
#include "peer_support.h"

namespace {

// Shared setup for the tests below. A test builds DVI bytes, damages them if it wants to, and
// hands them to prescan, which writes the file and reads it into `document`. Tests that check what
// survives a second read call rescan instead, because prescan starts with an empty document.
class DviReaderTest : public ::testing::Test {
protected:
    // Runs while the members still exist, so the font pool is emptied before `document` and the
    // folder are destroyed, and the next test starts without this one's fonts.
    void TearDown() override { DVI_Font_Pool_Clear(); }

    // Writes the bytes to a file and prescans it into `document`.
    bool prescan(const std::vector<unsigned char>& bytes)
    {
        path = folder.file("test.dvi");
        Write_Bytes(path, bytes);
        // A fresh document per call, so a field checked after a failed read cannot be left over
        // from an earlier prescan in the same test.
        document = DVI_Document{};
        document.path = path;
        return rescan();
    }
    // Reads the file at `path` into the document as it stands, keeping what an earlier read put
    // there.
    bool rescan()
    {
        int fd = open(path.c_str(), O_RDONLY);
        // EXPECT rather than ASSERT, since the fatal form returns without a value and would not
        // compile in a function returning bool.
        EXPECT_GE(fd, 0);
        int ok = DVI_Prescan(&document, fd);
        // The descriptor is gone after this, so a later DVI_Read_Special cannot depend on it and
        // has just the document to work from.
        close(fd);
        return ok == 1;
    }
    // Returns the builder without a postamble, so that a test can still choose fonts, specials,
    // fill and id byte. The count -3 on the last page checks that page numbers are read as signed
    // values.
    static DviBuilder three_pages()
    {
        DviBuilder dvi;
        dvi.preamble();
        dvi.simple_page(1).simple_page(2).simple_page(-3);
        return dvi;
    }

    TempFolder folder;
    std::string path;
    DVI_Document document;
    // Collects messages for the whole test, so those of several prescans add up. A count of 1
    // after two reads means that one of them was silent.
    MessageCapture capture;
};

TEST_F(DviReaderTest, ReadsPreamblePostambleAndWalkedPageIndex)
{
    // The pages have to be in place before postamble is called, and the returned offset of the
    // post command serves as the expected end of the last page.
    DviBuilder dvi = three_pages();
    int64_t post = dvi.postamble({{3, "cmr10"}, {7, "cmbx12", 0xCAFE, 943718, 786432}});
    ASSERT_TRUE(prescan(dvi.bytes));
    EXPECT_EQ(document.num, 25400000u);
    EXPECT_EQ(document.den, 473628672u);
    EXPECT_EQ(document.mag, 1000);
    EXPECT_EQ(document.comment, " made-up");
    EXPECT_EQ(document.page_count, 3);
    EXPECT_EQ(document.max_stack_depth, 10);
    EXPECT_EQ(document.max_height_depth, 1000000u);
    EXPECT_EQ(document.max_width, 2000000u);
    // One entry more than there are pages: page i runs from entry i to entry i + 1, and the last
    // entry is the offset of post. The first page starts at 23, after 15 fixed preamble bytes and
    // the 8 characters of " made-up".
    ASSERT_EQ(document.page_offsets.size(), 4u);
    EXPECT_EQ(document.page_offsets[0], 15 + 8);
    EXPECT_EQ(document.page_offsets[3], post);
    EXPECT_EQ(document.page_count0, (std::vector<int32_t>{1, 2, -3}));
    ASSERT_EQ(document.font_defs.size(), 2u);
    // Newest definition first.
    EXPECT_EQ(document.font_defs[0].number, 7);
    EXPECT_EQ(document.font_defs[0].name, "cmbx12");
    EXPECT_EQ(document.font_defs[0].scale, 943718);
    EXPECT_EQ(document.font_defs[0].design_size, 786432);
    EXPECT_EQ(document.font_defs[0].checksum, 0xCAFEu);
    EXPECT_TRUE(capture.contains("Collect Page Index by walking pages"));
}

// A number of fill bytes after the id byte, and whether the reader should accept a file ending
// that way.
struct FillCase {
    int fill;
    bool accepted;
};

class PostambleFillTest : public DviReaderTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(PostambleFillTest, AcceptsFourToSevenFillBytes)
{
    DviBuilder dvi = three_pages();
    dvi.postamble({}, {}, GetParam().fill);
    // Four is the least number accepted. The upper end is open as far as these cases go, since 600
    // fill bytes pass as well.
    EXPECT_EQ(prescan(dvi.bytes), GetParam().accepted);
    if (!GetParam().accepted) {
        EXPECT_TRUE(capture.contains("ERROR: DVI file corrupted"));
        EXPECT_EQ(document.page_count, 0);
    }
}

// The lambda names the cases by their fill, such as fill600. The names must be unique, so a second
// case with the same fill would need another naming scheme.
INSTANTIATE_TEST_SUITE_P(Fill, PostambleFillTest,
                         ::testing::Values(FillCase{4, true}, FillCase{5, true}, FillCase{7, true},
                                           FillCase{600, true}, FillCase{3, false},
                                           FillCase{0, false}),
                         [](const auto& info) { return "fill" + std::to_string(info.param.fill); });

TEST_F(DviReaderTest, FontDefinitionsAreTracedWhenAsked)
{
    DviBuilder dvi = three_pages();
    dvi.postamble({{3, "cmr10", 0, 786432, 655360}});
    DVI_Trace = DVI_TRACE_FONTS;
    bool read = prescan(dvi.bytes);
    // The trace flag is global, so it is put back before the ASSERT, which would leave the test at
    // once on failure and keep tracing on for later tests.
    DVI_Trace = 0;
    ASSERT_TRUE(read);
    // The message gives the scale before the design size: 786432/655360 is a font enlarged 1.2
    // times.
    EXPECT_TRUE(capture.contains("DVI define font: 3: cmr10 scaled 786432/655360\n"));
}

// The result keeps its final slash, and a bare file name gives "./", so a file name can be
// appended directly in both cases. No file is opened here.
TEST_F(DviReaderTest, DirectoryOfTheDocument)
{
    document.path = "/home/user/paper/main.dvi";
    EXPECT_EQ(DVI_Directory(&document), "/home/user/paper/");
    document.path = "main.dvi";
    EXPECT_EQ(DVI_Directory(&document), "./");
}

// The search from the end has to pass 100 zero bytes before it meets the four fill bytes and the
// id in front of them.
TEST_F(DviReaderTest, TrailingGarbageAfterTheFillIsSkipped)
{
    DviBuilder dvi = three_pages();
    dvi.postamble({}, {}, 4);
    for (int i = 0; i < 100; ++i)
        dvi.put(0, 1);
    EXPECT_TRUE(prescan(dvi.bytes));
    EXPECT_EQ(document.page_count, 3);
}

// The backward search finds nothing but fill until it reaches the preamble. It must stop there and
// report failure instead of running past the start of the file.
TEST_F(DviReaderTest, FileOfFillAfterThePreambleFails)
{
    DviBuilder dvi;
    dvi.preamble();
    dvi.bytes.insert(dvi.bytes.end(), 100000, 223);
    EXPECT_FALSE(prescan(dvi.bytes));
    EXPECT_EQ(document.page_count, 0);
}

// The last two arguments are four fill bytes and an id of 3. A wrong id here gives a message and
// the pages are still read, while the same id in the preamble makes the read fail.
TEST_F(DviReaderTest, WrongIdByteInPostambleIsReportedAndRead)
{
    DviBuilder dvi = three_pages();
    dvi.postamble({}, {}, 4, 3);
    EXPECT_TRUE(prescan(dvi.bytes));
    EXPECT_TRUE(capture.contains("Wrong version of DVI output in postamble."));
    EXPECT_EQ(document.page_count, 3);
}

TEST_F(DviReaderTest, EveryTruncationFailsCleanly)
{
    DviBuilder dvi = three_pages();
    dvi.postamble({{3, "cmr10"}}, {"papersize=210mm,297mm"});
    const auto whole = dvi.bytes;
    // Even the longest cut, one byte short of the whole file, has to fail, because it leaves too
    // few fill bytes. The empty file is covered by length 0.
    for (size_t length = 0; length < whole.size(); ++length) {
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + length);
        EXPECT_FALSE(prescan(cut)) << "length " << length;
        EXPECT_EQ(document.page_count, 0);
        EXPECT_TRUE(document.page_offsets.empty());
    }
}

TEST_F(DviReaderTest, PreambleErrors)
{
    DviBuilder dvi = three_pages();
    dvi.postamble();
    // Each fault goes into its own copy of the good bytes, so the two errors cannot hide one
    // another. Byte 0 is the pre command and byte 1 the id.
    auto bad_start = dvi.bytes;
    bad_start[0] = 0;
    EXPECT_FALSE(prescan(bad_start));
    EXPECT_TRUE(capture.contains("ERROR: DVI file doesn't start with preamble."));
    auto bad_id = dvi.bytes;
    bad_id[1] = 3;
    EXPECT_FALSE(prescan(bad_id));
    EXPECT_TRUE(capture.contains("ERROR: Bad version of DVI-file for me."));
}

TEST_F(DviReaderTest, PostambleMustMatchPreambleAndBeginWithPost)
{
    DviBuilder dvi = three_pages();
    int64_t post = dvi.postamble();
    auto mismatch = dvi.bytes;
    // XOR changes the byte whatever it held, so the postamble is certain to differ from the
    // preamble.
    mismatch[post + 9] ^= 1;  // num of the postamble
    EXPECT_FALSE(prescan(mismatch));
    EXPECT_TRUE(capture.contains("ERROR: Postamble doesn't match preamble"));
    auto bad_pointer = dvi.bytes;
    // Works for a tail of four fill bytes: they take the last four places, the id comes before
    // them at size - 5, and q ends at size - 6. Flipping 0x10 moves the pointer by 16 bytes, away
    // from post.
    bad_pointer[bad_pointer.size() - 6] ^= 0x10;  // low byte of q
    EXPECT_FALSE(prescan(bad_pointer));
    EXPECT_TRUE(capture.contains("ERROR: Postamble doesn't begin with POST"));
}

TEST_F(DviReaderTest, PostambleFontNameOf63IsAcceptedAnd64Fails)
{
    // The postamble limit is stricter than the one for definitions read by DVI_Define_Font, where
    // a name of 64 is kept whole and a longer one is cut with a warning.
    for (int length : {63, 64}) {
        DviBuilder dvi = three_pages();
        dvi.postamble({{1, std::string(length, 'f')}});
        EXPECT_EQ(prescan(dvi.bytes), length == 63) << length;
    }
    EXPECT_EQ(capture.count("ERROR: Too long font name"), 1);
}

TEST_F(DviReaderTest, CompactBopsFormAPageIndex)
{
    DviBuilder dvi;
    dvi.preamble();
    dvi.compact_bop(5).op('x').eop();
    dvi.compact_bop(6).op('y').eop();
    dvi.postamble();
    ASSERT_TRUE(prescan(dvi.bytes));
    EXPECT_EQ(document.page_count0, (std::vector<int32_t>{5, 6}));
    // The page is 11 bytes long: one for the character, one for eop, which leaves 9 for the
    // compact bop against 45 for the standard one.
    EXPECT_EQ(document.page_offsets[1], document.page_offsets[0] + 11);
}

TEST_F(DviReaderTest, PageIndexSpecialReplacesTheWalk)
{
    DviBuilder dvi = three_pages();
    // Offsets that differ from the real ones show which index was used.
    std::string index = "pageindex ";
    auto put32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            index.push_back(static_cast<char>(v >> s));
    };
    // Three pages need four pairs, each a big-endian count followed by an offset. The fourth
    // offset, 1003, becomes the end of the last page, and the fourth count, 103, is dropped.
    for (int page = 0; page < 4; ++page) {
        put32(100 + page);
        put32(1000 + page);
    }
    dvi.postamble({}, {index});
    ASSERT_TRUE(prescan(dvi.bytes));
    EXPECT_FALSE(capture.contains("Collect Page Index by walking pages"));
    EXPECT_EQ(document.page_offsets, (std::vector<int64_t>{1000, 1001, 1002, 1003}));
    EXPECT_EQ(document.page_count0, (std::vector<int32_t>{100, 101, 102}));
}

TEST_F(DviReaderTest, ShortPageIndexSpecialFallsBackToTheWalk)
{
    DviBuilder dvi = three_pages();
    // Four pairs of 8 bytes make 32, so 31 is one byte short. The special is then ignored as a
    // whole and the read still succeeds.
    dvi.postamble({}, {"pageindex " + std::string(31, '\0')});
    ASSERT_TRUE(prescan(dvi.bytes));
    EXPECT_TRUE(capture.contains("Too short pageindex"));
    EXPECT_TRUE(capture.contains("Collect Page Index by walking pages"));
    EXPECT_EQ(document.page_count0, (std::vector<int32_t>{1, 2, -3}));
}

TEST_F(DviReaderTest, GlobalSpecialsAreClassified)
{
    DviBuilder dvi = three_pages();
    // The mixed case of "PaperSize" shows that keywords match without regard to case. An unknown
    // keyword is reported by the part before its colon and does not fail the read.
    dvi.postamble({}, {"header=foo.pro", "PaperSize=a4", "landscape", "other:thing"});
    ASSERT_TRUE(prescan(dvi.bytes));
    EXPECT_TRUE(capture.contains("Global header"));
    EXPECT_TRUE(capture.contains("Global papersize specification"));
    EXPECT_TRUE(capture.contains("Global landscape specification"));
    EXPECT_TRUE(capture.contains("Skipped DVI Resource: other"));
}

TEST_F(DviReaderTest, GlobalSpecialLongerThanTheFileIsCappedNotTrusted)
{
    DviBuilder dvi = three_pages();
    // The fixed part of the postamble takes 29 bytes, so the special's command is at post + 29 and
    // its length byte, 12 for this text, at post + 30.
    int64_t post = dvi.postamble({}, {"papersize=a4"});
    // Make the xxx1 length say 255 bytes: the special now swallows
    // post_post and the tail, and the file is broken, but cleanly so.
    dvi.bytes[post + 29 + 1] = 255;
    EXPECT_FALSE(prescan(dvi.bytes));
    EXPECT_TRUE(capture.contains("Illegal code when DVI POSTPOST expected"));
}

TEST_F(DviReaderTest, BackPointerLoopFailsInsteadOfWalkingForever)
{
    DviBuilder dvi = three_pages();
    // A bop is one command byte and ten counts of four bytes, so its back pointer starts at offset
    // 41. Pointing at itself, the page never leads on to the first page, whose pointer would end
    // the walk.
    int64_t third = dvi.last_bop;
    dvi.postamble();
    // The last page's back pointer points at itself.
    for (int i = 0; i < 4; ++i)
        dvi.bytes[third + 41 + i] = static_cast<unsigned char>(third >> (24 - 8 * i));
    EXPECT_FALSE(prescan(dvi.bytes));
    EXPECT_EQ(document.page_count, 0);
}

TEST_F(DviReaderTest, FailedRescanKeepsTheLastWholeVersion)
{
    DviBuilder dvi = three_pages();
    dvi.postamble();
    ASSERT_TRUE(prescan(dvi.bytes));
    ASSERT_EQ(document.page_count, 3);
    const DVI_Document before = document;
    // The file is rewritten with a broken second page (TeX still writing
    // it): the walk fails midway after the postamble already announced
    // three pages, and the document stays the version that read whole,
    // with that version's stamp, so nothing walks the new file by it.
    auto broken = dvi.bytes;
    // Pages are walked from the last to the first, so the third page is accepted before the second
    // turns out not to start with bop. The offset comes from the first read and fits, because the
    // copy has the same layout.
    broken[document.page_offsets[1]] = 0;
    Write_Bytes(path, broken);
    // Must be rescan: prescan would clear the document and with it the values this test expects to
    // survive.
    EXPECT_FALSE(rescan());
    EXPECT_TRUE(capture.contains("Bad page counters(j=0)"));
    EXPECT_EQ(document.page_count, 3);
    EXPECT_EQ(document.page_offsets, before.page_offsets);
    EXPECT_EQ(document.page_count0, before.page_count0);
    EXPECT_TRUE(document.change_stamp == before.change_stamp);
}

TEST_F(DviReaderTest, FirstPageHeadersAreCollected)
{
    DviBuilder dvi;
    dvi.preamble();
    dvi.bop(1).special("header=a.pro").special("!literal one").special(" !literal two");
    dvi.special("Header=b.pro").eop();
    dvi.simple_page(2);
    dvi.postamble();
    ASSERT_TRUE(prescan(dvi.bytes));
    // Header files are joined with semicolons in the order of the page, whereas literal headers
    // are listed newest first and keep their leading space.
    EXPECT_EQ(document.header, "a.pro;b.pro");
    EXPECT_EQ(document.literal_headers, (std::vector<std::string>{" !literal two", "!literal one"}));
}

TEST_F(DviReaderTest, SpecialIsReadAgainByItsOffset)
{
    DviBuilder dvi;
    dvi.preamble();
    dvi.bop(1);
    // The offset is taken before the special is added, so it is that of the command byte, which is
    // what DVI_Read_Special expects. Given the offset of a bop, it returns 0.
    int64_t short_special = dvi.size();
    dvi.special("src:12file.tex");
    int64_t long_special = dvi.size();
    std::string long_text(700, 'q');
    // A text of 700 characters does not fit a one-byte length, so this special uses the form with
    // four length bytes.
    dvi.special(long_text, 4).eop();
    dvi.postamble();
    ASSERT_TRUE(prescan(dvi.bytes));
    char buffer[1024];
    ASSERT_EQ(DVI_Read_Special(&document, short_special, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "src:12file.tex");
    ASSERT_EQ(DVI_Read_Special(&document, long_special, buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), long_text);
    // Cut to the buffer.
    ASSERT_EQ(DVI_Read_Special(&document, short_special, buffer, 5), 1);
    // A buffer of 5 holds four characters and the terminating null, and a cut text still counts as
    // success.
    EXPECT_STREQ(buffer, "src:");
    // Not a special.
    EXPECT_EQ(DVI_Read_Special(&document, document.page_offsets[0], buffer, sizeof buffer), 0);
}

TEST_F(DviReaderTest, SpecialLengthBeyondTheDataIsCapped)
{
    DviBuilder dvi = three_pages();
    dvi.postamble();
    int64_t at = dvi.size();
    // An xxx4 claiming 2 GB at the very end of the file.
    dvi.special("tail", 4);
    // The length bytes 0, 0, 0, 4 become 7f, 0, 0, 4, which is 2130706436, while four bytes of
    // text remain. The prescan passes because bytes after the fill are skipped.
    dvi.bytes[at + 1] = 0x7f;
    ASSERT_TRUE(prescan(dvi.bytes));
    char buffer[64];
    ASSERT_EQ(DVI_Read_Special(&document, at, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "tail");
}

TEST_F(DviReaderTest, SpecialOfARewrittenFileIsRefused)
{
    DviBuilder dvi;
    dvi.preamble();
    dvi.bop(1);
    int64_t at = dvi.size();
    dvi.special("color push red").eop();
    dvi.postamble();
    ASSERT_TRUE(prescan(dvi.bytes));
    char buffer[64];
    ASSERT_EQ(DVI_Read_Special(&document, at, buffer, sizeof buffer), 1);
    // Same length, same second: only the nanoseconds or the size can tell.
    auto rewritten = dvi.bytes;
    // The text begins two bytes after the command, behind the one-byte length, so this changes the
    // first letter and leaves the size alone.
    rewritten[at + 2] = 'C';
    Write_Bytes(path, rewritten);
    DVI_ChangeStamp before = document.change_stamp;
    // If both versions carry the same stamp, the reader has nothing to tell them apart by, so the
    // test is skipped instead of failing on such a file system.
    if (DVI_Stamp_Of_Path(path) == before)
        GTEST_SKIP() << "file system keeps no finer time than the rewrite interval";
    EXPECT_EQ(DVI_Read_Special(&document, at, buffer, sizeof buffer), 0);
    // A longer rewrite is caught by its size alone.
    rewritten.push_back(0);
    Write_Bytes(path, rewritten);
    EXPECT_EQ(DVI_Read_Special(&document, at, buffer, sizeof buffer), 0);
}

TEST_F(DviReaderTest, FontDefinitionInsidePageKeeps64Characters)
{
    DviBuilder dvi;
    dvi.preamble();
    dvi.font_def({1, std::string(64, 'a')});
    dvi.font_def({2, std::string(65, 'b')});
    dvi.font_def({1, "renamed"});
    dvi.font_def({1, "RENAMED", 0, 1234});
    Write_Bytes(folder.file("defs.dvi"), dvi.bytes);
    int fd = open(folder.file("defs.dvi").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    DVI_Source source;
    // Starts at 23, just behind the preamble. The file has no postamble, so the definitions are
    // read one by one without a prescan.
    DVI_Source_Open_File(&source, fd, 15 + 8);
    DVI_Document doc;
    for (int i = 0; i < 4; ++i) {
        // 243 is the command for a font definition with a one-byte number. It is consumed here, so
        // DVI_Define_Font starts at the number, whose size is its last argument.
        ASSERT_EQ(DVI_Get_Byte(&source), 243);
        DVI_Define_Font(&doc, &source, 1);
    }
    // Closed after the loop, because the source reads through this descriptor.
    close(fd);
    // Four definitions, two numbers. The list goes from 1 to 2, 1 and then to 1, 2 when number 1
    // is defined again.
    ASSERT_EQ(doc.font_defs.size(), 2u);
    EXPECT_EQ(doc.font_defs[1].name, std::string(65, 'b').substr(0, 64));
    EXPECT_TRUE(capture.contains("WARNING: TeX font name was truncated to " + std::string(64, 'b')));
    // Number 1 was redefined: moved to the head, renamed once (the case of
    // the third name differs only), scale of the last definition.
    EXPECT_EQ(doc.font_defs[0].number, 1);
    EXPECT_EQ(doc.font_defs[0].name, "renamed");
    EXPECT_EQ(doc.font_defs[0].scale, 1234);
    EXPECT_EQ(capture.count("WARNING: Reassign font: "), 1);
}

}  // namespace
