// A compressed PDF's small objects packed into object streams: every
// object stays reachable under its number through the cross-reference
// stream, and what cannot be packed is left as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "writers/pdf_object_packing.h"
#include "writers/pdfwrite_driver.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

using ObjectPackingTest = WriterTest;

// Inflates a whole zlib stream into a fixed buffer of 1 MiB. Data that is damaged or would outgrow
// the buffer gives an empty string instead of a failure, so callers notice it through their own
// checks on the size or content.
std::string inflate_text(const std::string& packed) {
    std::string plain(1 << 20, '\0');
    uLongf size = plain.size();
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   packed.size()) != Z_OK)
        return "";
    // uncompress has replaced size by the number of bytes it wrote. Without the cut the unused
    // zeros of the buffer would stay in the text and the row count taken from its size would be
    // wrong.
    plain.resize(size);
    return plain;
}

// Reads the decimal number right after the first occurrence of key, or gives -1 when key is
// absent. The keys end in a blank, so that "/Length " does not match a longer name such as
// "/Length1".
long number_after(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + key.size());
}

// The stream data of the object that starts at offset.
std::string stream_of(const std::string& pdf, size_t offset) {
    // The search stops 400 bytes into the object, to keep it from running far into later objects
    // when this one has no length.
    const long length = number_after(pdf.substr(offset, 400), "/Length ");
    // The 8 skips "stream\r\n" itself. The first match after offset is the opening keyword; the
    // same letters inside "endstream" come only after the data.
    const size_t data = pdf.find("stream\r\n", offset) + 8;
    return pdf.substr(data, static_cast<size_t>(length));
}

// Walks the cross-reference stream: a type 1 entry points at "n 0 obj", a
// type 2 entry names an object stream whose header lists n at its index.
// Gives the number of objects found in object streams.
int check_packed_references(const std::string& pdf) {
    // The last startxref is the one that counts for a reader, hence the search from the end. The
    // number starts 11 bytes further on, past the keyword and its line end.
    const size_t startxref = pdf.rfind("startxref\r\n");
    EXPECT_NE(startxref, std::string::npos);
    // EXPECT_NE only records the failure, and the ASSERT macros cannot be used in a function that
    // returns a value, so the return keeps the bad position from being used.
    if (startxref == std::string::npos) return -1;
    const size_t xref = std::strtoul(pdf.c_str() + startxref + 11, nullptr, 10);
    const std::string dict = pdf.substr(xref, pdf.find(">>", xref) - xref);
    EXPECT_NE(dict.find("/Type /XRef"), std::string::npos) << dict;
    // The widths make rows of 7 bytes: one for the type, four for an offset or an object stream's
    // number, two for a generation or an index. The size check and the field positions below
    // depend on them.
    EXPECT_NE(dict.find("/W [1 4 2]"), std::string::npos) << dict;
    EXPECT_NE(dict.find("/Root 3 0 R"), std::string::npos) << dict;
    const long size = number_after(dict, "/Size ");
    const std::string rows = inflate_text(stream_of(pdf, xref));
    EXPECT_EQ(rows.size(), static_cast<size_t>(size) * 7);
    // Reads a big-endian number from one row: the bytes 00 00 01 2C give 300. The cast to unsigned
    // char matters, since a negative char would set all the higher bits of the value.
    auto field = [&](long row, int from, int bytes) {
        long value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<unsigned char>(rows[row * 7 + from + i]);
        return value;
    };
    int packed = 0;
    // The second condition keeps field inside rows when the size check above has failed. Rows of
    // type 0 are free entries and match neither branch.
    for (long n = 0; n < size && static_cast<size_t>(n * 7 + 7) <= rows.size(); ++n) {
        const long type = field(n, 0, 1), second = field(n, 1, 4), third = field(n, 5, 2);
        if (type == 1) {
            const std::string start = std::to_string(n) + " 0 obj";
            EXPECT_EQ(pdf.compare(static_cast<size_t>(second), start.size(), start), 0) << n;
        } else if (type == 2) {
            // For type 2 the second field is an object number, not an offset, so the place of the
            // object stream comes from that stream's own row.
            const long stream_offset = field(second, 1, 4);
            const std::string head = pdf.substr(static_cast<size_t>(stream_offset), 200);
            EXPECT_NE(head.find("/Type /ObjStm"), std::string::npos) << n;
            const std::string members = inflate_text(stream_of(pdf, static_cast<size_t>(stream_offset)));
            std::istringstream header(members);
            long number = -1, offset = 0;
            // The header holds pairs of object number and offset. Index 2 means reading three
            // pairs, after which number belongs to the third.
            for (long i = 0; i <= third; ++i) header >> number >> offset;
            EXPECT_EQ(number, n) << "object stream " << second << " index " << third;
            ++packed;
        }
    }
    return packed;
}

TEST_F(ObjectPackingTest, CompressionPacksTheSmallObjectsAndEveryOneStaysReachable) {
    PDFWrite_SetParam("PDF_Compression", 9);
    const std::string pdf = ExportPage("packed.pdf", "1 0 0 setrgbcolor 10 10 100 100 rectfill");
    EXPECT_EQ(pdf.rfind("%PDF-1.5\r\n", 0), 0u);
    // The leading line end is needed: "xref\r\n" alone would also match the end of
    // "startxref\r\n", which is present in both forms of the file.
    EXPECT_EQ(pdf.find("\r\nxref\r\n"), std::string::npos) << "a cross-reference table is left";
    // Information, procedure set, catalog, page tree, fonts and page; the
    // content stream stays outside.
    EXPECT_EQ(check_packed_references(pdf), 6);
    EXPECT_FALSE(MessagesContain("objects were not packed"));
}

TEST_F(ObjectPackingTest, PlainAndEncryptedDocumentsKeepTheirTable) {
    // Two separate reasons to keep the table: no compression at all, and encryption even though
    // compression is at 9.
    const struct {
        int compression;
        const char* encryption;
    } cases[] = {
        {0, ""},
        {9, "statusdict /Encrypt 3 dict dup /O (a) put dup /U (b) put dup /P -4 put put"},
    };
    for (const auto& c : cases) {
        PDFWrite_SetParam("PDF_Compression", c.compression);
        ASSERT_EQ(RunPS(c.encryption), 0);
        const std::string pdf = ExportPage("kept.pdf", "0 0 1 setrgbcolor 10 10 50 50 rectfill");
        // The entry in statusdict outlives the export and has to go before later exports. The
        // first case never defines it, hence the test with known.
        RunPS("statusdict /Encrypt known { statusdict /Encrypt undef } if");
        EXPECT_EQ(pdf.rfind("%PDF-1.4\r\n", 0), 0u) << c.compression;
        EXPECT_NE(pdf.find("\r\nxref\r\n0 "), std::string::npos) << c.compression;
        EXPECT_EQ(pdf.find("/ObjStm"), std::string::npos) << c.compression;
    }
}

TEST_F(ObjectPackingTest, AFileNotInTheWritersFormIsLeftAsItWas) {
    PDFWrite_SetParam("PDF_Compression", 0);
    const std::string whole = ExportPage("whole.pdf", "10 10 50 50 rectfill");
    // The first text loses its end, the second points startxref at byte 17, and the third
    // announces 99999 entries with none before the trailer. The 10 is the length of "\r\nxref\r\n0
    // ", so the new count follows the first object number.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut", whole.substr(0, whole.size() / 2)},
        {"moved", whole.substr(0, whole.rfind("startxref")) + "startxref\r\n17\r\n%%EOF\r\n"},
        {"short table", whole.substr(0, whole.find("\r\nxref\r\n0 ") + 10) + "99999\r\n" +
                            whole.substr(whole.find("trailer"))},
        {"not a pdf", "%!PS-Adobe-3.0\n"},
    };
    for (const auto& c : cases) {
        const std::string path = HomePath("damaged.pdf");
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the packing starts.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        std::string why;
        EXPECT_FALSE(PDF_PackObjects(path, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        EXPECT_EQ(ReadFile(path), c.text) << c.name;
        EXPECT_FALSE(FileExists(path + ".packing")) << c.name;
    }
}

// A packed file that cannot be written whole (past the size the process
// may write) leaves the plain file as it was and no temporary beside it;
// once it can, the same file is packed.
TEST_F(ObjectPackingTest, AFailedWriteLeavesThePlainFileAsItWas) {
    PDFWrite_SetParam("PDF_Compression", 0);
    const std::string plain = ExportPage("unpacked.pdf", "0 1 0 setrgbcolor 10 10 50 50 rectfill");
    const std::string path = HomePath("unpacked.pdf");
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays, so the process can raise the soft one
    // again afterwards.
    small.rlim_cur = 200;
    // By default SIGXFSZ ends the process. While it is ignored, a write past the limit fails with
    // an error that the packing can report.
    void (*was)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    const bool packed = PDF_PackObjects(path, &why);
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // may go to a file.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, was);
    EXPECT_FALSE(packed);
    EXPECT_NE(why.find("cannot replace"), std::string::npos) << why;
    EXPECT_EQ(ReadFile(path), plain);
    // The temporary's full name is not known here, so the directory is searched for its marker.
    for (const auto& entry : std::filesystem::directory_iterator(HomePath("")))
        EXPECT_EQ(entry.path().filename().string().find(".packing-"), std::string::npos) << entry.path();

    // The same file packs once the limit is gone, so the failed attempt left it in a usable state.
    EXPECT_TRUE(PDF_PackObjects(path, &why)) << why;
    const std::string repacked = ReadFile(path);
    EXPECT_EQ(repacked.rfind("%PDF-1.5\r\n", 0), 0u);
    EXPECT_GT(check_packed_references(repacked), 0);
}

}  // namespace
}  // namespace writer_tests
