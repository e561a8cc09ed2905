// Objects the prolog writes itself: the serialiser, PDFWrite.SaveObject,
// PDFWrite.PageObject and PDFWrite.RegisterAnnotation.
#include <gtest/gtest.h>

#include <string>

#include "writers/pdf_crypt.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_serialise.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

using ObjectTest = WriterTest;

// The text of object n of a PDF, between "n 0 obj" and "endobj".
std::string object_text(const std::string& pdf, int n) {
    const std::string head = std::to_string(n) + " 0 obj\r\n";
    const size_t start = pdf.find(head);
    // A missing object gives an empty text, so the caller's comparison fails with a readable
    // message.
    if (start == std::string::npos) return "";
    const size_t end = pdf.find("\r\nendobj", start);
    return pdf.substr(start + head.size(), end - start - head.size());
}

// ps leaves one object on the operand stack for PDFWrite.SaveObject, and expected is the body that
// object must have in the finished file.
struct SavedCase {
    const char* ps;
    const char* expected;
};

TEST_F(ObjectTest, SavedObjectsAreWrittenInPdfSyntax) {
    // The backslashes are doubled for C++. An executable array comes back in braces and an
    // executable name without its slash, while a string is followed by a blank even before the
    // closing bracket.
    const SavedCase cases[] = {
        {"<< /Alpha 1 >>", "<</Alpha 1>>"},
        {"{1 2 add}", "{1 2 add}"},
        {"[/a true 0.5 -3 (l\\n\\(p\\)\\\\)]", "[/a true 0.5 -3 (l\\n\\(p\\)\\\\) ]"},
        {"[/S /URI /URI (http://x.org/) ] cvx", "{/S /URI /URI (http://x.org/) }"},
        {"[ /exec cvx [ 1 [ 2 ] ] << /K [ 3 ] >> ]", "[exec [1 [2]] <</K [3]>>]"},
        // Names as the PDF format escapes them: '#', blanks, delimiters
        // and bytes beyond ASCII as "#XX" (a "/#dest" written raw reads
        // back as the byte 0xDE), keys and executable names alike.
        {"<< (#key) cvn /#dest >>", "<</#23key /#23dest>>"},
        {"[(a b{c}) cvn (x/y) cvn cvx (\\351t\\351) cvn]", "[/a#20b#7Bc#7D x#2Fy /#E9t#E9]"},
    };
    for (const SavedCase& c : cases) {
        const std::string path = HomePath("saved.pdf");
        // A new document for each case starts the numbering again, so the saved object is number 5
        // every time.
        ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
        ASSERT_EQ(RunPS((std::string(c.ps) + " PDFWrite.SaveObject /saved.number exch def").c_str()), 0) << c.ps;
        // A stop makes RunPS return nonzero, which is how a check written in PostScript reaches
        // the test.
        ASSERT_EQ(RunPS("saved.number 5 ne { stop } if"), 0) << c.ps;
        PDFWrite_EndDoc();
        EXPECT_EQ(object_text(ReadFile(path), 5), c.expected) << c.ps;
    }
}

TEST_F(ObjectTest, WithoutADocumentNothingIsSaved) {
    ASSERT_EQ(RunPS("(x) PDFWrite.SaveObject 0 ne { stop } if 0 PDFWrite.PageObject 0 ne { stop } if"), 0);
    // The operator gives no result, so an empty stack shows that the 7 was taken and nothing was
    // left in its place.
    ASSERT_EQ(RunPS("7 PDFWrite.RegisterAnnotation count 0 ne { stop } if"), 0);
}

TEST_F(ObjectTest, AnArrayThatHoldsItselfIsCutAndReported) {
    ASSERT_EQ(PDFWrite_StartDoc(HomePath("cycle.pdf").c_str(), 1), 1);
    // The array's only element is the array itself, so a serialiser that followed it without a
    // depth limit would never finish. SaveObject still leaves a number, which pop removes.
    ASSERT_EQ(RunPS("/cycle 1 array def cycle 0 cycle put cycle PDFWrite.SaveObject pop"), 0);
    PDFWrite_EndDoc();
    EXPECT_TRUE(MessagesContain("object nested too deeply"));
}

TEST_F(ObjectTest, EncryptedStringsDecryptWithTheirObjectsKey) {
    const std::string path = HomePath("secret.pdf");
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
    PDFCrypt_SetPasswords(reinterpret_cast<const uint8_t*>("o"), 1, reinterpret_cast<const uint8_t*>("u"), 1, -4);
    PDFWrite.encrypt = true;
    ASSERT_EQ(RunPS("[(secret) (secret)] PDFWrite.SaveObject pop"), 0);
    PDFWrite_EndDoc();
    const std::string text = object_text(ReadFile(path), 5);
    ASSERT_EQ(text.size(), 33u) << text;  // "[<12 digits>  <12 digits> ]"
    // The digits start at 2, after "[<". The second group starts at 18: 2 + 12 digits, then ">",
    // two blanks and "<".
    const std::string first = text.substr(2, 12), second = text.substr(18, 12);
    // Equal strings in one object give equal bytes only if the key stream restarts for each.
    // Carried on, it would encrypt the second with later bytes.
    EXPECT_EQ(first, second) << "each string starts its own key stream";
    uint8_t bytes[6];
    for (int i = 0; i < 6; ++i) bytes[i] = static_cast<uint8_t>(std::stoi(first.substr(2 * i, 2), nullptr, 16));
    // Encrypting is its own inverse here: the same key stream for object 5, applied again, gives
    // the plain text back.
    PDFCrypt_EncryptBuffer(5, bytes, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 6), "secret");
}

TEST_F(ObjectTest, ThePrologNamesPagesAndRegistersAnnotations) {
    const std::string path = HomePath("annotated.pdf");
    ASSERT_EQ(PDFWrite_StartDoc(path.c_str(), 2), 1);
    ASSERT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
    // The annotation takes number 5. Asking for the page at index 1, which has not begun, already
    // gives it a number, 6.
    ASSERT_EQ(RunPS("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (note) >> PDFWrite.SaveObject "
                    "PDFWrite.RegisterAnnotation 1 PDFWrite.PageObject /second.page exch def"),
              0);
    PDFWrite_EndPage();
    PDFWrite_EndDoc();
    const std::string pdf = ReadFile(path);
    EXPECT_NE(pdf.find("[5 0 R ]"), std::string::npos);
    EXPECT_NE(object_text(pdf, 5).find("/Contents (note) "), std::string::npos);
    // The name defined during the export is still there after the document has ended.
    EXPECT_EQ(RunPS("second.page 6 ne { stop } if"), 0);
}

}  // namespace
}  // namespace writer_tests
