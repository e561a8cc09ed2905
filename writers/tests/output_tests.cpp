// The output primitives: numbers, names, strings of each format, title
// strings, glyph-name codes and the object index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ps/stream.h"
#include "writers/glyph_name_unicode.h"
#include "writers/pdf_crypt.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/tests/writer_fixture.h"

namespace writer_tests {
namespace {

class OutputTest : public WriterTest {
protected:
    // What write puts into a fresh file stream, which is also the content
    // stream, in the given format.
    std::string Written(int format, const std::function<void(PSStream*)>& write) {
        const std::string path = HomePath("primitives.txt");
        int index = -1;
        EXPECT_EQ(PS_file(path.c_str(), "wb", &index), 0);
        PSStream* s = PS_fileptr(index);
        PDFWrite.format = format;
        PDFWrite.content_stream = s;
        write(s);
        PDFWrite.content_stream = nullptr;
        PS_closefile(index);
        return ReadFile(path);
    }
    std::string Bytes(int format, const std::string& bytes, bool title = false) {
        return Written(format, [&](PSStream*) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
            if (title)
                PDFWrite_PutTextString(p, static_cast<int>(bytes.size()));
            else
                PDFWrite_PutTextBytes(p, static_cast<int>(bytes.size()));
        });
    }
};

struct RealCase {
    double value;
    const char* text;
};

TEST_F(OutputTest, RealsNeverUseAnExponent) {
    const RealCase cases[] = {
        {0.00009, "0"},         {-0.00009, "0"},          {static_cast<float>(0.0001), "0"},
        {0.0002, "0.0002"},     {0.00012, "0.00012"},     {1234567.0, "1234567"},
        {72.0000001, "72"},     {-3.25, "-3.25"},         {1e-3, "0.001"},
        {612, "612"},           {123456.75, "123457"},        {2147483647.0, "2147483647"},
        // Five significant digits, and six where five would need an exponent.
        {3.14159265, "3.1416"}, {-0.000125, "-0.000125"}, {99999.5, "99999.5"},
        {100000, "100000"},
        // Whole numbers past a 32-bit integer stay reals, or readers refuse
        // them as integers out of range.
        {1e30, "1000000000000000019884624838656.0"},     {-3e9, "-3000000000.0"},
    };
    for (const RealCase& c : cases)
        EXPECT_EQ(Written(PDFWRITE_PDF, [&](PSStream* s) { PDFWrite_PutReal(s, c.value); }), c.text) << c.value;
    EXPECT_TRUE(Messages().empty());
}

// Every number of a page's content is written through a conversion of
// its own; printf's "%.5g" is the oracle wherever that has no exponent:
// reals of every magnitude in the range, decimals with five and six
// digits, the values one bit either side of a tie in the fifth digit, and
// those at each power of ten, where rounding carries into a new digit.
TEST_F(OutputTest, RealsAreWrittenAsPrintfsFiveDigitsWouldBe) {
    std::vector<double> values = {0.0001, 0.00010001, 99999.4, 99999.49, 9999.95, 9999.949, 0.99999, 0.999995,
                                  1.00005, 0.000999995, 12345.5, 2.5, 0.125, 1.0000500000000001};
    std::mt19937 random(88);
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-4.0, 5.0)(random));
        values.push_back(static_cast<float>(magnitude));
        values.push_back(-magnitude);
    }
    for (int digits : {5, 6})
        for (int x = -4; x <= 4; ++x)
            for (int i = 0; i < 2000; ++i) {
                const int64_t low = digits == 5 ? 10000 : 100000;
                const int64_t mantissa = std::uniform_int_distribution<int64_t>(low, 10 * low - 1)(random);
                const double decimal = static_cast<double>(mantissa) * std::pow(10.0, x - digits + 1);
                for (double v : {decimal, std::nextafter(decimal, 0.0), std::nextafter(decimal, 1e6)})
                    values.push_back(v);
            }
    for (int x = -4; x <= 5; ++x) {
        const double power = std::pow(10.0, x);
        for (double v : {power, std::nextafter(power, 0.0), power * (1 - 5e-6), power * (1 - 4.99e-6),
                         std::nextafter(power * (1 - 5e-6), 0.0), std::nextafter(power * (1 - 5e-6), 1e6)})
            values.push_back(v);
    }
    std::vector<double> compared;
    std::string expected;
    for (double value : values) {
        char oracle[64];
        std::snprintf(oracle, sizeof oracle, "%.5g ", value);
        if (std::fabs(value) < 0.0001 || std::strchr(oracle, 'e')) continue;
        compared.push_back(value);
        expected += oracle;
    }
    const std::string text = Written(PDFWRITE_PDF, [&](PSStream* s) {
        for (double value : compared) PDFWrite_PutRealSp(s, value);
    });
    if (text == expected) return;
    size_t at = 0;
    for (double value : compared) {
        const size_t end = expected.find(' ', at);
        const std::string want = expected.substr(at, end - at);
        const std::string got = text.substr(at, text.find(' ', at) - at);
        if (got != want) {
            ADD_FAILURE() << std::hexfloat << value << ": " << got << " against " << want;
            return;
        }
        at = end + 1;
    }
    ADD_FAILURE() << "the texts differ in length";
}

TEST_F(OutputTest, OverflowedRealsAreWrittenAsZeroWithAWarning) {
    for (double value : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        EXPECT_EQ(Written(PDFWRITE_PDF, [&](PSStream* s) { PDFWrite_PutReal(s, value); }), "0") << value;
    }
    EXPECT_TRUE(MessagesContain("WARNING: There is invalid floating shipped to PDF"));
}

// Past the largest 32-bit float no reader takes the number: it is written
// as that largest real, with the warning.
TEST_F(OutputTest, RealsBeyondTheFormatsRangeAreWrittenAsItsLargest) {
    for (double value : {1e39, -1e300}) {
        const std::string text = Written(PDFWRITE_PDF, [&](PSStream* s) { PDFWrite_PutReal(s, value); });
        EXPECT_EQ(text, std::string(value < 0 ? "-" : "") + "340282346638528859811704183484516925440.0") << value;
    }
    EXPECT_TRUE(MessagesContain("WARNING: There is invalid floating shipped to PDF"));
}

TEST_F(OutputTest, NamesEscapeDelimitersBlanksAndHighBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"A B#", "/A#20B#23"},
        {"a{b}", "/a#7Bb#7D"},
        {"(x)/<>[]%", "/#28x#29#2F#3C#3E#5B#5D#25"},
        {"\x7F\xE9\x01", "/#7F#E9#01"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(Written(PDFWRITE_PDF, [&](PSStream* s) { PDFWrite_PutName(s, name.c_str()); }), text);
}

TEST_F(OutputTest, StringsFollowTheOutputFormat) {
    const struct {
        int format;
        std::string bytes, text;
    } cases[] = {
        {PDFWRITE_PDF, std::string("(a)\\\n", 5), "(\\(a\\)\\\\\\012)"},
        {PDFWRITE_PS, std::string("\0\x7F\xE9z", 4), "(\\000\\177\\351z)"},
        {PDFWRITE_SVG, "a<b&c>", "a&lt;b&amp;c&gt;"},
        {PDFWRITE_SVG, "\t\xE9", "&#xe0009;&#xe9;"},
    };
    for (const auto& c : cases) EXPECT_EQ(Bytes(c.format, c.bytes), c.text) << c.text;
}

TEST_F(OutputTest, TitleStringsUseDocEncodingWhenTheyFit) {
    EXPECT_EQ(Bytes(PDFWRITE_PDF, std::string("\xFE\xFF\x00\x41\x00\xE9", 6), true), "(A\\351)");
    EXPECT_EQ(Bytes(PDFWRITE_PDF, std::string("\xFF\xFE\x41\x00\x22\x20", 6), true), "(A\\200)");
    EXPECT_EQ(Bytes(PDFWRITE_PDF, std::string("\xFE\xFF\x00\x41\x4E\x2D", 6), true), "<FEFF00414E2D>");
    EXPECT_EQ(Bytes(PDFWRITE_PDF, "plain", true), "(plain)");
}

// A title that needs UTF-16 is written in hexadecimal, each byte combined
// with the object's key stream: applying the key stream again gives the
// title back.
TEST_F(OutputTest, EncryptedHexadecimalTitlesDecryptWithTheObjectKey) {
    const std::string title("\xFE\xFF\x00\x41\x4E\x2D", 6);
    PDFCrypt_Reset();
    PDFCrypt_SetPasswords(reinterpret_cast<const uint8_t*>("o"), 1, reinterpret_cast<const uint8_t*>("u"), 1, -4);
    PDFWrite.encrypt = true;
    PDFWrite.current_object = 17;
    const std::string written = Bytes(PDFWRITE_PDF, title, true);
    PDFWrite.encrypt = false;
    ASSERT_EQ(written.size(), 14u);
    ASSERT_EQ(written.front(), '<');
    std::string bytes;
    for (size_t i = 1; i + 1 < written.size(); i += 2)
        bytes += static_cast<char>(std::stoi(written.substr(i, 2), nullptr, 16));
    EXPECT_NE(bytes, title);
    PDFCrypt_EncryptBuffer(17, reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    EXPECT_EQ(bytes, title);
}

TEST_F(OutputTest, HtmlTitlesReferToUnitsOutsideAscii) {
    const std::string title("\xFE\xFF\x00\x41\x00\xE9\x4E\x2D", 8);
    EXPECT_EQ(Written(PDFWRITE_SVG,
                      [&](PSStream*) {
                          SVGWrite_PutTitleText(reinterpret_cast<const unsigned char*>(title.data()), 8);
                      }),
              "A&#xe9;&#x4e2d;");
}

TEST_F(OutputTest, LineEndsAreCrLfWhileTheFlagIsSet) {
    EXPECT_EQ(Written(PDFWRITE_PDF, [](PSStream* s) { PDFWrite_PutString(s, "a\nb\n"); }), "a\r\nb\r\n");
    PDFWrite.cr_flag = 0;
    EXPECT_EQ(Written(PDFWRITE_PDF, [](PSStream* s) { PDFWrite_PutString(s, "a\nb"); }), "a\nb");
    PDFWrite.cr_flag = 1;
}

// Names outside the glyph lists: uni and u names, ligatures of parts and
// suffixes. (The lists themselves are read in the export peer tests.)
TEST_F(OutputTest, GlyphNamesFollowTheUniAndUNamingRules) {
    const std::pair<const char*, std::u32string> cases[] = {
        {"uni00E9", U"\u00E9"},        {"uni00e9", U""},         {"uni00E", U""},
        {"uni0000", U""},               {"uniFB01", U"\uFB01"},   {"Uni00E9", U""},
        {"uni00E9A", U""},              {"uni00660069", U"fi"},   {"uniD800", U""},
        {"u1D49C", U"\U0001D49C"},      {"u00E9", U"\u00E9"},     {"u110000", U""},
        {"u12", U""},                   {"uni00E9.sc", U"\u00E9"}, {"uni0066_uni0069", U"fi"},
        {"uni0066_nosuchglyph", U""},   {".notdef", U""},         {"", U""},
    };
    for (const auto& [name, text] : cases) EXPECT_EQ(PDFWrite_GlyphNameText(name), text) << name;
}

TEST_F(OutputTest, ObjectIndexGrowsByChunksOfOneThousandAndTwentyFour) {
    ASSERT_EQ(PDFWrite_StartDoc(HomePath("index.pdf").c_str(), 0), 1);
    PDFWrite_BeginObject(1500);
    int warnings = 0;
    for (const std::string& line : Messages())
        warnings += line.find("Create new chunk of PDF object index") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    for (int n = 1024; n < 2048; n += 97) PDFWrite_BeginObject(n);
    PDFWrite_BeginObject(7);
    warnings = 0;
    for (const std::string& line : Messages())
        warnings += line.find("Create new chunk of PDF object index") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_GT(PDFIndex_Offset(1500), PDFIndex_Offset(0));
    EXPECT_GT(PDFIndex_Offset(7), PDFIndex_Offset(1500));
    EXPECT_EQ(PDFIndex_Offset(1499), 0u);
}

}  // namespace
}  // namespace writer_tests
