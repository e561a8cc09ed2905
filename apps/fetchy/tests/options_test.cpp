// The command line: its words, its options, the update check's defaults and
// the labels and byte counts the dialog shows.
#include <gtest/gtest.h>

#include "apps/fetchy/download_display.h"
#include "apps/fetchy/fetchy_options.h"

namespace fetchy_test {
namespace {

using fetchy::FetchyOptions;

struct WordsCase {
    const char* line;
    std::vector<std::string> words;
};

class WordsTest : public testing::TestWithParam<WordsCase> {};

// Whole word lists are compared, so an extra empty word fails a case just as a missing word does.
TEST_P(WordsTest, SplitsAsTheDownloaderReadsIt) {
    EXPECT_EQ(fetchy::SplitCommandWords(GetParam().line), GetParam().words);
}

// Control characters separate words just as blanks do. A quote of one kind protects blanks and
// quotes of the other kind, and an unclosed quote runs to the end of the line. Bytes from 0x80 up,
// 0xa0 included, belong to the word, so UTF-8 paths survive; a comparison on signed characters
// would take them for separators.
INSTANTIATE_TEST_SUITE_P(
    Lines, WordsTest,
    testing::Values(WordsCase{"", {}}, WordsCase{" \t\x01\x1f", {}},
                    WordsCase{"  -a   http://h/f ", {"-a", "http://h/f"}},
                    WordsCase{"\"-oC:/My Files/a b.pdf\" -a", {"-oC:/My Files/a b.pdf", "-a"}},
                    WordsCase{"'-lTwo words' x", {"-lTwo words", "x"}},
                    WordsCase{"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
                    WordsCase{"\"unclosed to the end", {"unclosed to the end"}},
                    WordsCase{"-o/tmp/\xc3\xa9t\xc3\xa9.pdf\xa0y",
                              {"-o/tmp/\xc3\xa9t\xc3\xa9.pdf\xa0y"}},
                    WordsCase{"a\nb\rc", {"a", "b", "c"}}));

FetchyOptions Parse(const std::string& line, std::vector<std::string>* complaints = nullptr,
                    int* loads = nullptr) {
    FetchyOptions options;
    std::vector<std::string> ignored;
    fetchy::ParseCommandLine(
        line, options,
        [loads] {
            if (loads)
                ++*loads;
            return std::string("http://updates.example/xref?request=id");
        },
        complaints ? *complaints : ignored);
    return options;
}

// The quotes keep the blanks inside the path and the URL. The last three checks cover values that
// no option on this line sets, so they pin the defaults.
TEST(OptionsTest, GuidarasCommandLine) {
    const FetchyOptions options =
        Parse("-a -w1049601 \"-o/home/u/doc/latex/a b.pdf\" \"http://docs.example/latex/a b.pdf\"");
    EXPECT_TRUE(options.auto_start);
    EXPECT_EQ(options.parent_window, 1049601u);
    EXPECT_EQ(options.output_file, "/home/u/doc/latex/a b.pdf");
    EXPECT_EQ(options.url, "http://docs.example/latex/a b.pdf");
    EXPECT_EQ(options.notify_id, 0);
    EXPECT_TRUE(options.cache_writes);
    EXPECT_FALSE(options.update_mode);
}

TEST(OptionsTest, EveryValueOption) {
    // The capital -M sets two fields, the id and notify_always. No -o is given, so the output file
    // keeps its default name.
    const FetchyOptions options = Parse("-lLabel -s2048 -M7 -n -t first second");
    EXPECT_EQ(options.label, "Label");
    EXPECT_EQ(options.expected_size, 2048);
    EXPECT_EQ(options.notify_id, 7);
    EXPECT_TRUE(options.notify_always);
    EXPECT_FALSE(options.cache_writes);
    EXPECT_TRUE(options.retry_on_failure);
    EXPECT_EQ(options.url, "second");  // the last bare word wins
    EXPECT_EQ(options.output_file, "outfile.net");
}

TEST(OptionsTest, EmptyLineRunsTheUpdateCheck) {
    // A line without words and a bare -U must give the same result. The loader runs exactly once
    // in each case, and its address becomes the URL.
    for (const char* line : {"", "   ", "-U"}) {
        int loads = 0;
        const FetchyOptions options = Parse(line, nullptr, &loads);
        EXPECT_EQ(loads, 1) << line;
        EXPECT_TRUE(options.update_mode);
        EXPECT_TRUE(options.auto_start);
        EXPECT_FALSE(options.cache_writes);
        EXPECT_EQ(options.expected_size, 1024);
        EXPECT_EQ(options.output_file, "");
        EXPECT_EQ(options.label, "Checking Updates");
        EXPECT_EQ(options.url, "http://updates.example/xref?request=id");
    }
}

// The small -u selects update mode too. The loader still runs, but its address doesn't replace the
// one given, and auto_start stays off, unlike in the bare update check.
TEST(OptionsTest, UpdateModeOnAGivenUrlKeepsTheRest) {
    int loads = 0;
    const FetchyOptions options = Parse("-u http://other/x -o/tmp/r", nullptr, &loads);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(options.update_mode);
    EXPECT_FALSE(options.auto_start);
    EXPECT_EQ(options.url, "http://other/x");
}

struct ComplaintCase {
    const char* line;
    const char* complaint;
};

class ComplaintTest : public testing::TestWithParam<ComplaintCase> {};

TEST_P(ComplaintTest, ComplainsAndParsesOn) {
    std::vector<std::string> complaints;
    // The -a after the faulty word shows that parsing goes on: auto_start can be set only if the
    // parser got past the complaint.
    const FetchyOptions options = Parse(std::string(GetParam().line) + " -a", &complaints);
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_EQ(complaints[0], GetParam().complaint);
    EXPECT_TRUE(options.auto_start);
}

// A number must be digits to its end, so 12x is refused as a whole and not read as 12. The last
// case is all digits but too large for 32 bits, and gets the same complaint.
INSTANTIATE_TEST_SUITE_P(Words, ComplaintTest,
                         testing::Values(ComplaintCase{"-x", "Unknown argument: -x"},
                                         ComplaintCase{"-", "Unknown argument: -"},
                                         ComplaintCase{"-sbig", "Not a decimal number: -sbig"},
                                         ComplaintCase{"-w12x", "Not a decimal number: -w12x"},
                                         ComplaintCase{"-m99999999999",
                                                       "Not a decimal number: -m99999999999"}));

// The label of 200 characters is cut to 128 without a complaint, since it is only shown. The URL
// of 609 characters and the path of 305 are refused, because a shortened one would name something
// else; these two give the two complaints.
TEST(OptionsTest, OverlongWordsAreCutOnlyWhereThatIsHarmless) {
    std::vector<std::string> complaints;
    const std::string long_url = "http://h/" + std::string(600, 'u');
    const std::string long_path = "/tmp/" + std::string(300, 'p');
    const FetchyOptions options =
        Parse("-l" + std::string(200, 'l') + " " + long_url + " -o" + long_path, &complaints);
    EXPECT_EQ(options.label, std::string(128, 'l'));
    EXPECT_EQ(options.url, "");                     // refused, not cut
    EXPECT_EQ(options.output_file, "outfile.net");  // refused, not cut
    EXPECT_TRUE(options.refused);                   // and nothing is fetched
    ASSERT_EQ(complaints.size(), 2u);
    // rfind with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(complaints[0].rfind("Argument too long: http://h/uuu", 0), 0u);
    // An overlong label alone doesn't refuse the run.
    EXPECT_FALSE(Parse("-l" + std::string(200, 'l') + " http://h/f", &complaints).refused);
}

// -o with nothing joined to it names no file. Taken as it stands, the
// download would go nowhere and end as a success: the run is refused,
// whether the path followed as a word of its own or was given blank.
TEST(OptionsTest, AnOutputOptionThatNamesNoFileIsRefused) {
    // The option is tried with its path as a separate word, with no path at all, in quotes, and as
    // the last word. Each line must give a single complaint, even where the stray path is left
    // over as a bare word.
    for (const char* line : {"-o /tmp/out.pdf http://h/f", "-o http://h/f", "\"-o\" http://h/f", "http://h/f -o"}) {
        SCOPED_TRACE(line);
        std::vector<std::string> complaints;
        const FetchyOptions options = Parse(line, &complaints);
        EXPECT_TRUE(options.refused);
        ASSERT_EQ(complaints.size(), 1u);
        EXPECT_EQ(complaints[0], "-o names no file: give the output file joined to it, as -oFILE.\n"
                                 "Nothing is downloaded.");
    }
    EXPECT_FALSE(Parse("-o/tmp/out.pdf http://h/f", nullptr).refused);
    EXPECT_FALSE(Parse("-U", nullptr).refused);  // the update check writes no file, and that is no fault
}

// Only a size the user gives must be met; the update check's expected
// reply size only moves the bar.
TEST(OptionsTest, SizeGivenWithDashSMustBeMet) {
    // The third line gives both -s and -U: update mode wins, and the size isn't binding even
    // though the user typed it.
    EXPECT_TRUE(Parse("-s10240 http://h/f", nullptr).size_required);
    EXPECT_FALSE(Parse("http://h/f", nullptr).size_required);
    EXPECT_FALSE(Parse("-s10240 -U", nullptr).size_required);
}

struct LabelCase {
    const char* url;
    const char* label;
};

class LabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, NamesFileAndHost) {
    EXPECT_EQ(fetchy::MakeDownloadLabel(GetParam().url), GetParam().label);
}

// A host of 20 characters is shown whole, while one of 21 is cut to 20 and gets three dots.
// Backslashes separate path parts as slashes do. A URL without a path uses the host as the file
// name too, and text without a scheme comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Urls, LabelTest,
    testing::Values(
        LabelCase{"http://docs.example.org/latex/guide.pdf", "guide.pdf from docs.example.org"},
        LabelCase{"http://abcdefghijklmnopqrst/x.pdf", "x.pdf from abcdefghijklmnopqrst"},
        LabelCase{"http://abcdefghijklmnopqrstu/x.pdf", "x.pdf from abcdefghijklmnopqrst..."},
        LabelCase{"ftp://host\\dir\\file.zip", "file.zip from host"},
        LabelCase{"http://host", "host from host"},
        LabelCase{"host/dir/file.pdf", "host/dir/file.pdf"}));

struct ProgressCase {
    long long total;
    long long expected;
    int position;
    const char* text;
};

class ProgressTest : public testing::TestWithParam<ProgressCase> {};

// The bar and the text are checked from the same pair of numbers, as they have to agree in the
// dialog.
TEST_P(ProgressTest, BarAndByteCount) {
    const ProgressCase& c = GetParam();
    EXPECT_EQ(fetchy::ProgressPosition(c.total, c.expected), c.position);
    EXPECT_EQ(fetchy::ProgressText(c.total, c.expected), c.text);
}

// With a known size the bar is a percentage: 2048 of 4096 gives 50, and 8192 of 4096 stops at 100.
// With an expected size of 0 the bar shows the byte count itself up to 100, and the text leaves
// out the "of" part. Kilobytes are rounded down, so 5000 / 1024 shows as 4. The last case needs
// 64-bit arithmetic throughout.
INSTANTIATE_TEST_SUITE_P(Counts, ProgressTest,
                         testing::Values(ProgressCase{0, 4096, 0, "0 KB of 4 KB"},
                                         ProgressCase{2048, 4096, 50, "2 KB of 4 KB"},
                                         ProgressCase{8192, 4096, 100, "8 KB of 4 KB"},
                                         ProgressCase{40, 0, 40, "0 KB"},
                                         ProgressCase{5000, 0, 100, "4 KB"},
                                         ProgressCase{3'000'000'000'000LL, 6'000'000'000'000LL, 50,
                                                      "2929687500 KB of 5859375000 KB"}));

}  // namespace
}  // namespace fetchy_test
