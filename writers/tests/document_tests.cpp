// The document lifecycle: formats by extension, parameters, files that
// cannot be created, the prolog procedures' stack checks, encryption
// settings, the cross-reference table and the PostScript pages file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <cstdlib>
#include <string>

#include "graphics/drivers/driver_params.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_output_files.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

using DocumentTest = WriterTest;

TEST_F(DocumentTest, TheExtensionChoosesTheFormat) {
    // The extension is matched without regard to case. An unknown one gives a PDF and a message, a
    // missing one gives a PDF silently, and a dot in a folder's name does not count as an
    // extension. The name asked for and the file written differ for HTML, whose page goes to an
    // SVG file beside the outline.
    const struct {
        const char* name;
        const char* written;  // the file StartDoc creates
        const char* head;
        bool nonstandard;
    } cases[] = {
        {"upper.PDF", "upper.PDF", "%PDF-1.4\r\n%\342\343\317\323\r\n", false},
        {"mixed.Pdf", "mixed.Pdf", "%PDF-1.4", false},
        {"notes.txt", "notes.txt", "%PDF-1.4", true},
        {"nodot", "nodot", "%PDF-1.4", false},
        {"folder.d/nodot", "folder.d/nodot", "%PDF-1.4", false},
        {"folder.d/page.svg", "folder.d/page.svg", "<?xml", false},
        {"plain.svg", "plain.svg", "<?xml version=\"1.0\" standalone=\"no\"?>\r\n<!DOCTYPE svg", false},
        {"packed.svgz", "packed.svgz", "\x1f\x8b", false},  // gzip
        {"outline.html", "outline.svg", "<?xml", false},
        {"print.ps", "print.ps", "%!PS-Adobe-2.0\r\n%%Creator: ", false},
    };
    ASSERT_EQ(system(("mkdir -p '" + HomePath("folder.d") + "'").c_str()), 0);
    for (const auto& c : cases) {
        // Messages pile up over the cases, so only those added after this point belong to the
        // current one.
        const size_t before = Messages().size();
        ASSERT_EQ(PDFWrite_StartDoc(HomePath(c.name).c_str(), 1), 1) << c.name;
        PDFWrite_EndDoc();
        const std::string file = ReadFile(HomePath(c.written));
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(file.rfind(c.head, 0), 0u) << c.name << ": " << file.substr(0, 40);
        bool reported = false;
        for (size_t i = before; i < Messages().size(); ++i)
            reported |= Messages()[i] == std::string("PDFWrite: Non standard file extension: ") + HomePath(c.name);
        EXPECT_EQ(reported, c.nonstandard) << c.name;
    }
    // PostScript output collects its pages in a second file, which is still there after EndDoc.
    EXPECT_TRUE(FileExists(HomePath("print.ps_Pages")));
}

TEST_F(DocumentTest, AllFlagsSpreadOverTheSingleParameters) {
    EXPECT_EQ(PDFWrite_SetParam("AllFlags", 0x1FF09), 1);
    EXPECT_EQ(PDFWrite_Settings.PDF_CMYKOutput, 1);
    EXPECT_EQ(PDFWrite_Settings.PDF_MirrorImage, 1);
    EXPECT_EQ(PDFWrite_SetParam("AllFlags", 0x109), 0);
    // A reference, not a copy, so the later check of the compression sees what the calls in
    // between did to the settings.
    const PDFWriteSettings& p = PDFWrite_Settings;
    // 0x109 is 0x100 + 9: the low part 9 becomes the compression, and bit 8 turns font embedding
    // on. The bits above are clear, so the flags set by 0x1FF09 must go back to 0.
    EXPECT_EQ(p.PDF_Compression, 9);
    EXPECT_EQ(p.Embed_Fonts, 1);
    for (int flag : {p.PDF_CompressFonts, p.Always_RecomputeCS, p.PDF_MirrorImage, p.PDF_NegativeImage,
                     p.Generate_Cmaps, p.PDF_CMYKOutput, p.PDF_EmbedStdFonts})
        EXPECT_EQ(flag, 0);
    // A word of 0 does not reset the compression, which stays at 9.
    EXPECT_EQ(PDFWrite_SetParam("AllFlags", 0), 0);
    EXPECT_EQ(p.PDF_Compression, 9);
    EXPECT_EQ(PDFWrite_SetParam("pdf_compression", 3), 1);
    int value = 0;
    // Set in lower case and read back in upper case: parameter names are matched without regard to
    // case.
    EXPECT_EQ(PDFWrite_GetParam("PDF_COMPRESSION", &value), 1);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(PDFWrite_SetParam("Resolution", 1), 0);
    EXPECT_TRUE(MessagesContain("ERROR: PDFWrite_SetParam - no parameter name - Resolution"));
    EXPECT_EQ(PDFWrite_GetParam("Resolution", &value), 0);
    EXPECT_TRUE(MessagesContain("ERROR: PDFWrite_GetParam - no parameter name - Resolution"));
}

TEST_F(DocumentTest, AnOutputThatCannotBeCreatedLeavesTheWriterClosed) {
    const std::string missing_folder = HomePath("no/such/folder/out.pdf");
    const std::string existing = HomePath("exists.ps");
    // The PostScript pages file cannot be made where a folder has its name.
    ASSERT_EQ(system(("rm -rf '" + existing + "_Pages' && mkdir '" + existing + "_Pages'").c_str()), 0);
    // Three ways to fail: a folder that does not exist, a pages file whose name is taken by a
    // folder, and a file name of 304 characters, longer than the 255 bytes that common file
    // systems allow.
    for (const std::string& path : {missing_folder, existing, std::string(300, 'x') + ".pdf"}) {
        EXPECT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 0) << path;
        // A next object number of 0 marks the writer as closed. Pages are then refused, but
        // ordinary drawing must still run without a PostScript error.
        EXPECT_EQ(PDFWrite.next_object, 0);
        EXPECT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 0);
        EXPECT_EQ(RunPS("0 0 moveto 10 10 lineto stroke"), 0);
    }
    EXPECT_TRUE(MessagesContain("WARNING: Can't create file: " + missing_folder));
    EXPECT_TRUE(MessagesContain("WARNING: Can't create file: " + existing + "_Pages"));
}

// A document whose file does not take its bytes (a full disk: /dev/full
// takes none) is not finished: EndDoc fails and keeps the cause, in every
// format, so that the export replaces no older file with a cut one.
TEST_F(DocumentTest, ADocumentWhoseBytesDoNotReachTheFileIsNotFinished) {
    for (const char* name : {"full.pdf", "full.ps", "full.svg"}) {
        const std::string path = HomePath(name);
        // A link left by an earlier run would make symlink fail.
        std::remove(path.c_str());
        ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
        // Opening /dev/full succeeds and only writing to it fails, so the start of the document
        // must still report success.
        ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1) << name;
        EXPECT_EQ(PDFWrite_EndDoc(), 0) << name;
        // The cause can still be read after EndDoc; the next document clears it, as the last check
        // shows.
        EXPECT_EQ(PDFWrite_OutputError(), ENOSPC) << name;
        EXPECT_TRUE(MessagesContain("ERROR: Can't write " + path + ": disk full (No space left on device)")) << name;
    }
    // The next document starts afresh.
    ASSERT_EQ(PDFWrite_StartDoc(HomePath("whole.pdf").c_str(), 1), 1);
    EXPECT_EQ(PDFWrite_EndDoc(), 1);
    EXPECT_EQ(PDFWrite_OutputError(), 0);
}

TEST_F(DocumentTest, PageCountsAndIndexesBeyondAnyDocumentAreRefused) {
    EXPECT_EQ(PDFWrite_StartDoc(HomePath("huge.pdf").c_str(), 0x7FFFFFFF), 0);
    EXPECT_EQ(PDFWrite.next_object, 0);
    ASSERT_EQ(PDFWrite_StartDoc(HomePath("far.pdf").c_str(), 1), 1);
    // A refused index leaves the document open, since page 40 is accepted right after.
    EXPECT_EQ(PDFWrite_BeginPage(1 << 30, 1, nullptr), 0);
    EXPECT_EQ(PDFWrite_BeginPage(-1, 1, nullptr), 0);
    // The page count given to StartDoc is no upper limit: index 40 is accepted in a document
    // announced with one page.
    ASSERT_EQ(PDFWrite_BeginPage(40, 1, nullptr), 1);
    PDFWrite_EndPage();
    PDFWrite_EndDoc();
    // The indexes 0 to 39 that were skipped leave no trace in the page tree: it lists the one page
    // written, object 7, and counts 1.
    EXPECT_NE(ReadFile(HomePath("far.pdf")).find("/Kids [7 0 R ]\r\n/Count 1"), std::string::npos);
}

// Every "n" entry points at its object, every entry is 20 bytes, and
// startxref points at the table.
void check_cross_references(const std::string& pdf, int expected_size) {
    // The last occurrence is the one that counts, so the search runs from the end. A failed ASSERT
    // in this helper leaves only the helper, not the test that called it.
    const size_t startxref = pdf.rfind("startxref\r\n");
    ASSERT_NE(startxref, std::string::npos);
    // "startxref\r\n" is 9 + 2 = 11 characters long; the decimal offset follows it, and atol stops
    // at the line's end.
    const long table = std::atol(pdf.c_str() + startxref + 11);
    ASSERT_EQ(pdf.compare(static_cast<size_t>(table), 5, "xref\r"), 0);
    // The expected size includes entry 0, which belongs to no object: seven objects give a table
    // of 8.
    const std::string head = "xref\r\n0 " + std::to_string(expected_size) + "\r\n";
    ASSERT_EQ(pdf.compare(static_cast<size_t>(table), head.size(), head), 0);
    size_t entry = static_cast<size_t>(table) + head.size();
    for (int n = 0; n < expected_size; ++n, entry += 20) {
        // An entry is a ten-digit offset, a space, a five-digit generation, a space, a letter and
        // the line end. The letter is therefore at 10 + 1 + 5 + 1 = 17 and the line end at 18.
        const std::string line = pdf.substr(entry, 20);
        ASSERT_EQ(line.substr(18), "\r\n") << n;
        // Free entries, such as entry 0, have no object to point at.
        if (line[17] == 'f') continue;
        const std::string start = std::to_string(n) + " 0 obj";
        // The offset must lead to the object's own header: for entry 3, the text "3 0 obj" has to
        // begin exactly there.
        EXPECT_EQ(pdf.compare(std::stoul(line.substr(0, 10)), start.size(), start), 0) << n;
    }
    // The trailer must follow the last expected entry directly, so a table with surplus rows fails
    // as well.
    EXPECT_EQ(pdf.compare(entry, 7, "trailer"), 0);
}

TEST_F(DocumentTest, CrossReferencesPointAtEveryObject) {
    const std::string pdf = ExportPage("xref.pdf", "1 0 0 setrgbcolor 10 10 100 100 rectfill");
    // Information, procedure set, catalog, page tree, content, fonts, page.
    check_cross_references(pdf, 8);
    // Without encryption the trailer has neither an identifier nor a reference to an encryption
    // dictionary.
    EXPECT_EQ(pdf.find("/ID"), std::string::npos);
    EXPECT_EQ(pdf.find("/Encrypt"), std::string::npos);
    EXPECT_NE(pdf.find("/Producer (Pellix)"), std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [0 0 612 792]"), std::string::npos);
}

TEST_F(DocumentTest, ATableOfFifteenHundredAndOneEntries) {
    ASSERT_EQ(PDFWrite_StartDoc(HomePath("many.pdf").c_str(), 0), 1);
    // The loop ends when the next free number is 1501, so numbers 1 to 1500 are taken; with entry
    // 0 the table has 1501 entries.
    while (PDFWrite.next_object <= 1500) {
        const int n = PDFWrite_NewObject();
        PDFWrite_BeginObject(n);
        // Each number taken gets a complete object, so that its entry has an offset to be checked
        // against.
        PDFWrite_PutString(PDFWrite.object_stream, "null\nendobj\n");
    }
    PDFWrite_EndDoc();
    const std::string pdf = ReadFile(HomePath("many.pdf"));
    // The Dests object of a document without destinations is never taken.
    check_cross_references(pdf, 1501);
}

TEST_F(DocumentTest, PrologProceduresAreCheckedAndSkipped) {
    const struct {
        const char* definition;
        const char* message;
    } cases[] = {
        {"/PDFWrite_DocInfo { nosuchname }", "PDFWrite_DocInfo ERROR: "},
        {"/PDFWrite_Pages { 1 2 }", "PDFWrite_Pages WARNING: Garbage on stack was removed"},
        {"/PDFWrite_Catalog { pop }", "PDFWrite_Catalog ERROR: Operand Stack underfull"},
        {"/PDFWrite_Pages { nosuchname }", "PDFWrite_Pages ERROR: "},
        {"currentdict /PDFWrite_Catalog undef", "PDFWrite ERROR: missed PDFWrite_Catalog"},
    };
    for (const auto& c : cases) {
        // The test replaces procedures that later exports in the same interpreter need, so the
        // originals are first kept under other names. Using load fetches each procedure without
        // running it.
        ASSERT_EQ(RunPS("internaldict begin /PDFWrite.keep.pages /PDFWrite_Pages load def "
                        "/PDFWrite.keep.catalog /PDFWrite_Catalog load def "
                        "/PDFWrite.keep.info /PDFWrite_DocInfo load def end"),
                  0) << gtest_graphics::LastErrorName() << " before " << c.definition;
        // The undef case is a complete statement already; the others are a name and a body that
        // still need def.
        const std::string change = std::string("internaldict begin ") + c.definition +
                                   (std::string(c.definition).find("undef") != std::string::npos ? "" : " def") + " end";
        ASSERT_EQ(ChangeProcedures("mark " + change), 0);
        const std::string pdf = ExportPage("prolog.pdf", "");
        // The mark lets "{ pop }" take something that was there before it.
        RunPS("clear");
        // The originals return before the checks, so the next case starts from working procedures
        // even when a check fails.
        ChangeProcedures("internaldict begin /PDFWrite_Pages PDFWrite.keep.pages def "
                         "/PDFWrite_Catalog PDFWrite.keep.catalog def /PDFWrite_DocInfo PDFWrite.keep.info def end");
        EXPECT_TRUE(MessagesContain(c.message)) << c.definition;
        // The document is finished all the same, without an empty object.
        EXPECT_NE(pdf.find("%%EOF"), std::string::npos) << c.definition;
        // This pattern is an object with nothing between its header and its end, which a failed
        // procedure could otherwise leave behind.
        EXPECT_EQ(pdf.find("obj\r\n\r\nendobj"), std::string::npos) << c.definition;
    }
}

TEST_F(DocumentTest, TheEncryptEntryOfStatusdictDecides) {
    // From top to bottom: no entry, an entry that is no dictionary, a dictionary without P, one
    // whose O is a number instead of a string, and a complete one. Only the last turns encryption
    // on; the others still give a plain document.
    const struct {
        const char* entry;
        const char* message;
        bool encrypted;
    } cases[] = {
        {"", "PDFWrite INFO: No Encryption Dictionary.", false},
        {"statusdict /Encrypt 5 put", "PDFWrite INFO: No Encryption Dictionary.", false},
        {"statusdict /Encrypt 2 dict dup /O (a) put dup /U (b) put put", "PDFWrite INFO: Encryption is disabled.",
         false},
        {"statusdict /Encrypt 3 dict dup /O 1 put dup /U (b) put dup /P -4 put put",
         "PDFWrite ERROR: invalid type of encryption params.", false},
        {"statusdict /Encrypt 3 dict dup /O (a) put dup /U (b) put dup /P -4 put put",
         "PDFWrite INFO: Encryption is enabled.", true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(RunPS(c.entry), 0);
        // The colour matters here: it puts an "rg" operator into the page content, which the last
        // check looks for.
        const std::string pdf = ExportPage("encrypt.pdf", "0 0 1 setrgbcolor 10 10 50 50 rectfill");
        // The entry would outlive the export in statusdict and decide the next case too, so it is
        // removed if present.
        RunPS("statusdict /Encrypt known { statusdict /Encrypt undef } if");
        EXPECT_TRUE(MessagesContain(c.message)) << c.entry;
        EXPECT_EQ(pdf.find("/Filter /Standard\r\n/R 2\r\n/O <") != std::string::npos, c.encrypted) << c.entry;
        EXPECT_EQ(pdf.find("\r\n/ID [<") != std::string::npos, c.encrypted) << c.entry;
        // The page content is plain text only without encryption.
        EXPECT_EQ(StreamAfter(pdf).find(" rg\r\n") == std::string::npos, c.encrypted) << c.entry;
    }
}

TEST_F(DocumentTest, PostScriptPagesFollowTheProlog) {
    PDFWrite_SetRange(0, 1);
    const std::string path = HomePath("doc.ps");
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 2), 1);
    // Each page on the paper it is drawn on.
    const float papers[2][2] = {{612, 792}, {200, 100}};
    for (int page = 0; page < 2; ++page) {
        // The paper size must be set before BeginPage, which writes it into the page's own opening
        // line.
        PS_Graphics.page_width = papers[page][0];
        PS_Graphics.page_height = papers[page][1];
        ASSERT_EQ(PDFWrite_BeginPage(page, 1, nullptr), 1);
        RunPS("0.5 setgray 10 10 20 20 rectfill");
        PDFWrite_EndPage();
    }
    PDFWrite_EndDoc();
    const std::string ps = ReadFile(path);
    // The number of pages is left open in the head of the file and given in the trailer, once the
    // pages are done.
    EXPECT_NE(ps.find("%%Title: doc.ps\r\n%%Pages: (atend)\r\n%%EndComments\r\n"), std::string::npos);
    const size_t prolog = ps.find("%%EndProlog");
    // The page comment counts from 1, but the number passed to BeginPage is the index from 0: the
    // second page is "2 2" in the comment and 1 in the call.
    const size_t first = ps.find("%%Page: 1 1\r\nPSWrite.Dict begin\r\n[612 792] 0 BeginPage\r\n");
    const size_t second = ps.find("%%Page: 2 2\r\nPSWrite.Dict begin\r\n[200 100] 1 BeginPage\r\n");
    ASSERT_NE(prolog, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(prolog, first);
    EXPECT_LT(first, second);
    EXPECT_NE(ps.find("0.5 g\r\n", first), std::string::npos);
    // The expected ending is 46 characters long: 11 for the end of the page, 5 for "end", 11 for
    // the trailer line, 12 for the page count and 7 for the end of file, each with its CR LF.
    EXPECT_EQ(ps.substr(ps.size() - 46), "\r\nEndPage\r\nend\r\n%%Trailer\r\n%%Pages: 2\r\n%%EOF\r\n");
    EXPECT_TRUE(MessagesContain("PSWrite Copy: " + path + "_Pages"));
}

}  // namespace
}  // namespace writer_tests
