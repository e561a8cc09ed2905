// The TeX line parser: attributes for colouring, words for spelling and
// the search mode.
#include "editor/tex_line_parser.h"

#include <algorithm>
#include <deque>

#include "editor/char_tables.h"
#include "editor/tests/editor_fixture.h"
#include "ps/dict.h"
#include "ps/names.h"

namespace {

// Words the spelling check saw, and the words it rejects.
std::vector<std::u16string>& checked_words() {
    // The list lives in a function-level static because recording_check is handed over as a bare
    // function pointer and can't carry a fixture with it. It outlives a test, so SetUp has to
    // clear it.
    static std::vector<std::u16string> words;
    return words;
}
std::vector<std::u16string>& rejected_words() {
    static std::vector<std::u16string> words;
    return words;
}
// Stands in for the spelling dictionary: it logs the word and answers 0 for a listed word, 1 for
// the rest. The word comes as codes plus a length, and nothing here relies on a terminator.
int recording_check(const uint16_t* word, int length) {
    std::u16string w(reinterpret_cast<const char16_t*>(word), length);
    checked_words().push_back(w);
    for (const std::u16string& r : rejected_words())
        if (r == w) return 0;
    return 1;
}

class TeXLineParserTest : public EditorTest {
protected:
    // The hook and both parameter blocks are globals, so a test starts from the defaults whatever
    // the one before it changed.
    void SetUp() override {
        EditorTest::SetUp();
        checked_words().clear();
        rejected_words().clear();
        tex_spellcheck = recording_check;
        tex_spellparams = TeXSpellParams{};
        tex_linetables = TeXLineTables{};
    }
    // The line tables may point into the deques of this fixture, so they are reset before those
    // are destroyed. Codes given to make_letter go back to 12, TeX's "other" category, whatever
    // they held before; use it for codes that start out as 12.
    void TearDown() override {
        tex_spellcheck = nullptr;
        tex_spellparams = TeXSpellParams{};
        tex_linetables = TeXLineTables{};
        for (unsigned c : letters_made_) buf_catcodes()[c] = 12;
        EditorTest::TearDown();
    }

    // The attributes of a line as one digit or letter per character:
    // 0-9 and a-f for 10-15.
    static std::string attributes(const std::string& line, int first = 0, int mode = 0) {
        // A null result means the search mode stopped at a word or marked command, which the tests
        // see as "(none)".
        const uint8_t* a = Parse_TeXLine(line.data(), static_cast<int>(line.size()), first, mode);
        if (!a) return "(none)";
        int n;
        // The count comes from the parser, not from line.size(): a UTF-8 sequence of two bytes
        // yields one code, and overlong lines are cut.
        tex_linecodes(&n);
        std::string out;
        for (int i = 0; i < n; ++i) out += "0123456789abcdef"[a[i] & 15];
        return out;
    }

    // The object borrows the bytes held in strings_, so it is valid as long as the fixture. A
    // local string would leave it dangling.
    PSObject str(const std::string& text) {
        strings_.push_back(text);
        PSObject o = PS_make(PS_STRING, static_cast<uint32_t>(text.size()));
        o.value.string = strings_.back().data();
        return o;
    }
    // Nested arrays are built inside out: the inner call stores its items first, then its object
    // is copied into the outer vector.
    PSObject arr(std::vector<PSObject> items) {
        arrays_.push_back(std::move(items));
        PSObject o = PS_make(PS_ARRAY, static_cast<uint32_t>(arrays_.back().size()));
        o.value.array = arrays_.back().data();
        return o;
    }
    static PSObject name(const char* text) { return PS_make_name(PS_intern(text, 1), false); }
    // A dictionary laid out as the interpreter keeps one: entries sorted
    // by key, string keys as the ids of the names with the same bytes.
    PSObject dict(const std::vector<std::pair<std::string, PSObject>>& entries) {
        std::vector<PSDictEntry> sorted;
        for (const auto& [key, value] : entries)
            sorted.push_back(PSDictEntry{PS_intern_bytes(key.data(), key.size(), 1), value});
        // The order is that of the interned ids, not of the key texts, so the entries can't simply
        // be listed alphabetically in a test.
        std::sort(sorted.begin(), sorted.end(),
                  [](const PSDictEntry& a, const PSDictEntry& b) { return a.key < b.key; });
        // The vector is moved to its final place before d.entries takes its address.
        entries_.push_back(std::move(sorted));
        dicts_.push_back(PSDict{});
        PSDict& d = dicts_.back();
        d.length = d.maxlength = static_cast<int32_t>(entries_.back().size());
        d.entries = entries_.back().data();
        PSObject o = PS_make(PS_DICT);
        o.value.dict = &d;
        return o;
    }
    void make_letter(unsigned code) {
        buf_catcodes()[code] = CAT_LETTER;
        letters_made_.push_back(code);
    }

private:
    // These are deques because push_back on a deque leaves references to existing elements valid.
    // With a vector, a later str() could move a short string and its bytes away from an object
    // already made.
    std::deque<std::string> strings_;
    std::deque<std::vector<PSObject>> arrays_;
    std::deque<std::vector<PSDictEntry>> entries_;
    std::deque<PSDict> dicts_;
    std::vector<unsigned> letters_made_;
};


// Read against the line: five letters b, the comma c, the blank a, four 0 for the unknown \foo, 1
// and 2 for the braces around the letter b, a blank, then e from the percent sign on.
TEST_F(TeXLineParserTest, PlainTextCommandsAndComments) {
    EXPECT_EQ(attributes("Hello, \\foo{x} % c"), "bbbbbca00001b2aeee");
}

TEST_F(TeXLineParserTest, ApostropheJoinsAWordUnlessAnSEndsIt) {
    EXPECT_EQ(attributes("don't"), "bbbbb");
    EXPECT_EQ(checked_words(), (std::vector<std::u16string>{u"don't"}));
    checked_words().clear();
    EXPECT_EQ(attributes("it's"), "bbcb");
    EXPECT_EQ(checked_words(), (std::vector<std::u16string>{u"it", u"s"}));
    checked_words().clear();
    tex_spellparams.handle_abbrevs = 0;
    EXPECT_EQ(attributes("don't"), "bbbcb");
    EXPECT_EQ(checked_words(), (std::vector<std::u16string>{u"don", u"t"}));
}

TEST_F(TeXLineParserTest, WordsBeforeTheFirstColumnAreNotChecked) {
    rejected_words() = {u"helo", u"wrld"};
    // "helo" ends before column 5, so it keeps the plain word attribute b although it is on the
    // rejected list; "wrld" starts at 5 and turns to f.
    EXPECT_EQ(attributes("helo wrld", 5), "bbbbaffff");
    EXPECT_EQ(checked_words(), (std::vector<std::u16string>{u"wrld"}));
    checked_words().clear();
    tex_spellparams.highlighting = 0;
    EXPECT_EQ(attributes("helo wrld"), "bbbbabbbb");
    EXPECT_TRUE(checked_words().empty());
}

TEST_F(TeXLineParserTest, CommentLineIsCheckedWordByWordOnlyWhenAsked) {
    rejected_words() = {u"helo"};
    EXPECT_EQ(attributes("% helo"), "eeeeee");
    EXPECT_TRUE(checked_words().empty());
    tex_spellparams.comments = 1;
    EXPECT_EQ(attributes("% helo"), "eaffff");
    EXPECT_EQ(attributes("a % helo"), "baeeeeee");  // only a sign at column 0
}

TEST_F(TeXLineParserTest, AccentTableMakesCommandAndLetterOneLetter) {
    std::vector<uint16_t> table(256, 0);
    // The table is indexed by the letter after the accent command, and a zero slot means no such
    // accented letter. Here \"a gives 0xE4, while \"1 finds zero and falls back to an unknown
    // command.
    table['a'] = 0xE4;
    PSObject accent = PS_make(PS_UNICODESTRING, 256);
    accent.value.unicode = table.data();
    tex_linetables.accents = dict({{"\\\"", accent}, {"\\ss", PS_make_int(0xDF)}, {"\\i", PS_make_int(0x131)}});
    EXPECT_EQ(attributes("M\\\"adchen"), "bbbbbbbbb");
    EXPECT_EQ(checked_words(), (std::vector<std::u16string>{u"M\u00e4dchen"}));
    checked_words().clear();
    // A command with a character value joins the word, its blanks with it.
    EXPECT_EQ(attributes("Gro\\ss e"), "bbbddddb");
    EXPECT_EQ(checked_words(), (std::vector<std::u16string>{u"Gro\u00dfe"}));
    checked_words().clear();
    // Without an accented letter the command is an unknown command.
    EXPECT_EQ(attributes("\\\"1"), "00c");
}

TEST_F(TeXLineParserTest, SyntaxDictionarySkipsArguments) {
    // The value *Environment* makes the parser look up the command again with its argument, so
    // \begin{tabular} finds Skip_Braces and the group {ll} gets 6. \begin{x} has no such entry and
    // its {ll} is read as ordinary text.
    tex_linetables.syntax = dict({{"\\cite", name("Skip_Brackets_and_Braces")},
                                  {"\\begin", name("*Environment*")},
                                  {"\\begin{tabular}", name("Skip_Braces")},
                                  {"\\todo", name("Mark")}});
    EXPECT_EQ(attributes("\\cite[p]{key} ok"), "ddddd" "c6c" "16662" "abb");
    EXPECT_EQ(attributes("\\begin{tabular}{ll}"), "dddddd" "16666666" "2" "1662");
    EXPECT_EQ(attributes("\\begin{x}{ll}"), "dddddd" "162" "1bb2");
    // The search stops at a marked command after the first column.
    EXPECT_EQ(attributes("ab \\todo x", 0, 1), "(none)");
    TeXParsedWord w = ParsedWord();
    EXPECT_EQ(w.start, 3);
    EXPECT_EQ(w.end, 8);
    EXPECT_EQ(w.length, 0);
}

TEST_F(TeXLineParserTest, SearchFindsTheFirstMisspelledWordAfterTheColumn) {
    rejected_words() = {u"bda", u"wrng"};
    // "bda" is rejected too but lies before column 3, so the search passes it. The end column is
    // exclusive: "wrng" covers 9 to 12.
    EXPECT_EQ(attributes("bda good wrng", 3, 1), "(none)");
    TeXParsedWord w = ParsedWord();
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w.codes), w.length), u"wrng");
    EXPECT_EQ(w.start, 9);
    EXPECT_EQ(w.end, 13);
    EXPECT_NE(attributes("all good", 0, 1), "(none)");
}

TEST_F(TeXLineParserTest, HighlightListNamesKnownCommands) {
    // Names are listed without their backslash, and a nested array is searched as well, which is
    // how \baz is found.
    tex_linetables.hilight = arr({str("foo"), arr({str("baz")})});
    EXPECT_EQ(attributes("\\foo\\bar\\baz"), "dddd0000dddd");
    const uint16_t foo[] = {'f', 'o', 'o'};
    EXPECT_EQ(Hilight_Lookup(foo, 3), 1);
    EXPECT_EQ(Hilight_Lookup(foo, 2), 0);
}

TEST_F(TeXLineParserTest, ShortcutReplacementIsParsedInPlaceOfThePattern) {
    // Without the letter category the replacement 0xE4 would not count as part of the word.
    make_letter(0xE4);
    std::vector<PSObject> table(128, PS_make_null());
    // The slot of the first pattern character holds patterns and replacements in turn. The two
    // source characters of the pattern get c, while the word passed to the check contains the
    // replacement.
    table['"'] = arr({str("\"a"), str("\xE4"), str("\"`"), str(",,")});
    tex_linetables.shortcuts = arr(table);
    EXPECT_EQ(attributes("M\"adchen"), "bccbbbbb");
    EXPECT_EQ(checked_words(), (std::vector<std::u16string>{u"M\u00e4dchen"}));
}

TEST_F(TeXLineParserTest, BracesInsideAWordAndUtf8Codes) {
    EXPECT_EQ(attributes("Stra{}e"), "bbbbbbb");
    EXPECT_EQ(checked_words().back(), u"Strae");
    buf_displaymapping[256] = BUF_ENCODING_UTF8;
    make_letter(0xFC);
    make_letter(0xDF);
    EXPECT_EQ(attributes("Gr\xC3\xBC\xC3\x9F" "e!"), "bbbbbc");
    EXPECT_EQ(checked_words().back(), u"Gr\u00fc\u00dfe");
}

TEST_F(TeXLineParserTest, PreparedLineIsPlain) {
    const uint8_t* a = Line_Prepare("\\x{y}", 5);
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], TEXATTR_PLAIN);
}

TEST_F(TeXLineParserTest, LongLineIsParsedUpToTheBufferSize) {
    std::string line(TEXLINE_MAX_CODES + 500, 'a');
    // The blank splits the line into a ten-letter word and one far longer, so the last recorded
    // word is the cut one.
    line[10] = ' ';
    ASSERT_NE(Parse_TeXLine(line.data(), static_cast<int>(line.size()), 0, 0), nullptr);
    int n;
    tex_linecodes(&n);
    EXPECT_EQ(n, TEXLINE_MAX_CODES);
    // The long word is cut to the word buffer's size.
    EXPECT_EQ(checked_words().back().size(), static_cast<size_t>(TEXWORD_MAX));
    // A negative length is taken as an empty line: the result is still not null, with zero codes.
    EXPECT_NE(Parse_TeXLine(line.data(), -3, 0, 0), nullptr);
    tex_linecodes(&n);
    EXPECT_EQ(n, 0);
}

}  // namespace
