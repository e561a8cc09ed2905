// Real Type 1 fonts of TeX Live through the whole subset road, with other
// programs as oracles: t1disasm's listing tells what a glyph calls,
// ghostscript loads the written font programs and measures their glyphs,
// fontTools reads the CFF fonts back and draws their outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "fontconv/type1/cff_writer.h"
#include "fontconv/type1/charstring_rebuild.h"
#include "fontconv/type1/font_name_map.h"
#include "fontconv/type1/subset_marking.h"
#include "fontconv/type1/tests/type1_test_support.h"
#include "fontconv/type1/rebuilt_font.h"
#include "fontconv/type1/type1_dump.h"
#include "graphics/font_standard_encoding.h"
#include "ps/composite.h"
#include "ps/filters/eexec.h"
#include "ps/opstack.h"
#include "build_paths.h"

using namespace type1_tests;

namespace {

// What t1disasm lists: each glyph's and subroutine's tokens.
struct Listing {
    // Words stay in program order, so the operands of a command are found by counting back from
    // its index.
    std::map<std::string, std::vector<std::string>> glyphs;
    std::map<int, std::vector<std::string>> subrs;
};

// The listing is read line by line with body pointing at the token list being filled. A line that
// opens a glyph or subroutine sets it, another line with a closing brace clears it, and lines met
// while it is null, such as the font's header, are dropped.
Listing ReadListing(const std::string& pfb) {
    Listing l;
    std::istringstream in(Capture("t1disasm '" + pfb + "'"));
    std::string line;
    std::vector<std::string>* body = nullptr;
    std::smatch m;
    static const std::regex glyph_start("^/(\\S+) \\{$"), subr_start("^dup (\\d+) \\{$");
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, glyph_start)) {
            // The entry exists from here on, even if no token follows, so an empty glyph still
            // counts as listed. Later insertions into the map don't move it, which keeps the
            // pointer valid.
            body = &l.glyphs[m[1]];
        } else if (std::regex_match(line, m, subr_start)) {
            body = &l.subrs[std::stoi(m[1])];
        } else if (!line.empty() && line.find('}') != std::string::npos) {
            body = nullptr;
        } else if (body) {
            std::istringstream words(line);
            std::string w;
            while (words >> w) body->push_back(w);
        }
    }
    return l;
}

// Only the last character is looked at, so a leading minus sign doesn't matter.
bool IsNumber(const std::string& w) { return !w.empty() && (std::isdigit(static_cast<unsigned char>(w.back())) != 0); }

// The subroutines a body calls: "n callsubr", and the hint replacement
// "n 1 3 callothersubr pop callsubr", which also falls back on entry 3.
void CalledSubrs(const Listing& l, const std::vector<std::string>& body, std::set<int>* subrs) {
    for (size_t i = 1; i < body.size(); ++i) {
        if (body[i] != "callsubr") continue;
        // Stays -1 when the number can't be read from the words before the call, and the call is
        // then skipped. That happens inside a subroutine that begins with 1 3 callothersubr pop
        // callsubr, whose real operand stands with its caller.
        int index = -1;
        if (IsNumber(body[i - 1])) {
            index = std::stoi(body[i - 1]);
        } else if (i >= 5 && body[i - 1] == "pop" && body[i - 2] == "callothersubr" && body[i - 3] == "3") {
            // In 7 1 3 callothersubr pop callsubr the call is word 5 and the wanted 7 is word 0,
            // hence the five steps back and the check that i is at least 5.
            index = std::stoi(body[i - 5]);
            subrs->insert(3);
        }
        if (index < 0) continue;
        auto found = l.subrs.find(index);
        // "n k callsubr" where subroutine k is "1 3 callothersubr pop
        // callsubr": the hint replacement through a subroutine.
        static const std::vector<std::string> replacement = {"1", "3", "callothersubr", "pop", "callsubr"};
        // For 7 4 callsubr, where subroutine 4 is the replacement, the operand 7 is a subroutine
        // too. So 7, 3 and, further down, 4 itself all count as called.
        if (found != l.subrs.end() && i >= 2 && IsNumber(body[i - 2]) && found->second.size() >= 5 &&
            std::equal(replacement.begin(), replacement.end(), found->second.begin())) {
            int replaced = std::stoi(body[i - 2]);
            subrs->insert(3);
            // Only a number that is new to the set is followed, which also ends the recursion when
            // subroutines call each other.
            if (subrs->insert(replaced).second && l.subrs.count(replaced)) CalledSubrs(l, l.subrs.at(replaced), subrs);
        }
        // A number without a listed body still enters the set; it just has nothing to follow.
        if (!subrs->insert(index).second) continue;
        if (found != l.subrs.end()) CalledSubrs(l, found->second, subrs);
    }
}

// The glyph with its seac parts, and everything they call.
void Needs(const Listing& l, const std::string& glyph, std::set<std::string>* glyphs, std::set<int>* subrs) {
    auto found = l.glyphs.find(glyph);
    // A glyph the font doesn't list is not added, and one already in the set isn't walked again,
    // so seac glyphs that refer to each other can't loop.
    if (found == l.glyphs.end() || !glyphs->insert(glyph).second) return;
    const std::vector<std::string>& body = found->second;
    CalledSubrs(l, body, subrs);
    for (size_t i = 2; i < body.size(); ++i) {
        if (body[i] != "seac") continue;
        // seac takes asb adx ady bchar achar, so the two words before it are the codes of base and
        // accent. In 20 150 10 65 194 seac they are 65 and 194.
        for (size_t part : {i - 2, i - 1}) {
            const char* name = Font_StandardGlyphName(std::stoi(body[part]));
            // The part gets the full treatment, so its own subroutines and any seac inside it are
            // collected too.
            if (name) Needs(l, name, glyphs, subrs);
        }
    }
}

// Outlines compared within a tolerance; closepaths and moves that start
// no contour are left out, since Type 2 has neither.
std::vector<std::vector<double>> Drawn(const std::vector<std::string>& outline) {
    std::vector<std::vector<double>> ops;
    for (size_t i = 0; i < outline.size(); ++i) {
        const std::string& e = outline[i];
        if (e == "Z") continue;
        // A move counts only when something is drawn after it. Of M M L the first M goes, and a
        // move at the very end goes as well.
        if (e[0] == 'M' && (i + 1 == outline.size() || outline[i + 1][0] == 'M' || outline[i + 1] == "Z")) continue;
        std::istringstream in(e.substr(1));
        // The letter is stored as a number in front of the coordinates, so one vector carries both
        // the kind and the points.
        std::vector<double> op{static_cast<double>(e[0])};
        double v;
        while (in >> v) op.push_back(v);
        ops.push_back(op);
    }
    return ops;
}

// The result is empty when the outlines agree and otherwise names the first difference, so a test
// that compares it with "" prints the reason.
std::string SameOutline(const std::vector<std::string>& a, const std::vector<std::string>& b, double tolerance) {
    auto x = Drawn(a), y = Drawn(b);
    if (x.size() != y.size()) return "element counts " + std::to_string(x.size()) + " and " + std::to_string(y.size());
    for (size_t i = 0; i < x.size(); ++i) {
        // Equal sizes are checked before the coordinates, since the loop below indexes both
        // vectors with the bounds of the first.
        if (x[i].size() != y[i].size() || x[i][0] != y[i][0]) return "element " + std::to_string(i) + " differs in kind";
        for (size_t j = 1; j < x[i].size(); ++j)
            if (std::fabs(x[i][j] - y[i][j]) > tolerance) return "element " + std::to_string(i) + " differs";
    }
    return "";
}

struct FontCase {
    const char* pfb;
    // The codes are looked up in the font's own Encoding, so the glyphs they stand for depend on
    // the font.
    const char* text;  // used codes
};

class RealFont : public Type1Test, public ::testing::WithParamInterface<FontCase> {
protected:
    void SetUp() override {
        Type1Test::SetUp();
        pfb_ = FindFile(GetParam().pfb);
        // Skipping leaves font_ null, and TearDown still runs after a skip, which is why it tests
        // the pointer before clearing marks.
        if (pfb_.empty() || Capture("command -v t1disasm").empty()) GTEST_SKIP() << "no t1disasm or no " << GetParam().pfb;
        font_ = LoadRealFont(GetParam().pfb);
        ASSERT_NE(font_, nullptr) << gtest_graphics::LastErrorName();
        ASSERT_EQ(FontSubset_Fill(&subset_, font_), 1);
    }
    // The font stays loaded for the next test: its borrowed bits go back.
    void TearDown() override {
        if (font_) FontSubset_ClearMarks(&subset_);
        Type1Test::TearDown();
    }
    void Mark(const std::string& text, SubsetWork work) {
        // One flag per character code. The null in the table below means there is no list of
        // names, so the codes go through the font's encoding.
        uint8_t used[256] = {};
        // The loop variable is unsigned because a code above 127 would otherwise become a negative
        // index.
        for (unsigned char c : text) used[c] = 1;
        UsedCodes table{used, nullptr};
        FontSubset_MarkUsed(&subset_, &table, 1, work, false);
    }
    // Every glyph of the font, by name, through a names table.
    void MarkGlyphs(const std::vector<std::string>& names, SubsetWork work) {
        std::vector<UsedCodes> tables;
        std::vector<std::vector<uint8_t>> used;
        std::vector<std::vector<int32_t>> ids;
        // A table covers 256 slots, so the names are dealt out in blocks: 300 names fill one table
        // and 44 slots of a second. Here a slot is only a position, not a character code, and the
        // unused ones keep the name -1.
        for (size_t first = 0; first < names.size(); first += 256) {
            used.emplace_back(256, 0);
            ids.emplace_back(256, -1);
            for (size_t i = first; i < names.size() && i < first + 256; ++i) {
                used.back()[i - first] = 1;
                ids.back()[i - first] = NameId(names[i]);
            }
        }
        // The tables hold bare pointers into used and ids, so they are built once both have
        // stopped growing, and they are valid only until this method returns.
        for (size_t t = 0; t < used.size(); ++t) tables.push_back(UsedCodes{used[t].data(), ids[t].data()});
        FontSubset_MarkUsed(&subset_, tables.data(), static_cast<int>(tables.size()), work, false);
    }
    std::vector<std::string> AllGlyphs() {
        std::vector<std::string> names;
        for (int32_t i = 0; i < subset_.CharStrings->length; ++i)
            names.push_back(NameText(static_cast<int32_t>(subset_.CharStrings->entries[i].key)));
        return names;
    }
    // Writes the font program (eexec) of a font dictionary to a file.
    std::string WriteType1(PSDict* font, const std::string& file) {
        std::string path = ScratchPath(file);
        int index = -1;
        // A failed open is recorded but doesn't stop the method: ASSERT_EQ can't be used in a
        // function that returns a value.
        EXPECT_EQ(PS_file(path.c_str(), "wb", &index), 0);
        Dump_Font(&subset_, PS_dictobject(font), PS_fileptr(index), true);
        // The path goes straight to other programs, so the file has to be closed, with its buffers
        // written out, before the method returns.
        PS_closefile(index);
        return path;
    }
    // For each used code: the glyph's outline box in ghostscript.
    std::string GhostscriptBoxes(const std::string& font_file, const std::string& name) {
        std::string program = ScratchPath("measure.ps");
        // For each character the program builds a one-character string, turns it into a path at
        // the origin and prints the code followed by the rounded box. flattenpath comes first
        // because pathbbox would otherwise include the control points of curves. The four numbers
        // are printed from the top of the stack, so they read top, right, bottom, left. If
        // pathbbox fails, the word empty stands in their place.
        std::ofstream(program) << "/" << name << " findfont 1000 scalefont setfont (" << GetParam().text
                               << ") { /c exch def ( ) dup 0 c put newpath 0 0 moveto false charpath flattenpath "
                                  "c =only ( ) print { pathbbox } stopped { (empty) } { 4 { round cvi =only ( ) print } "
                                  "repeat () } ifelse = } forall\n";
        // Errors are captured with the output, so a font that ghostscript rejects shows up as a
        // difference in the compared text.
        return Capture("gs -q -dNODISPLAY -dBATCH -dNOPAUSE '" + font_file + "' '" + program + "' 2>&1");
    }
    std::string pfb_;
    PSDict* font_ = nullptr;
};

TEST_P(RealFont, MarkingKeepsExactlyTheUsedGlyphsAndWhatTheyCall) {
    Listing listing = ReadListing(pfb_);
    ASSERT_FALSE(listing.glyphs.empty());
    // The encoded glyphs of the text and every glyph built with seac.
    std::vector<std::string> chosen;
    for (unsigned char c : std::string(GetParam().text)) {
        // The array entry is a name object, and its word is the name's number, which NameText
        // turns back into text.
        const PSObject& e = subset_.Encoding.value.array[c];
        chosen.push_back(NameText(static_cast<int32_t>(e.value.word)));
    }
    for (const auto& [name, body] : listing.glyphs)
        if (std::find(body.begin(), body.end(), "seac") != body.end()) chosen.push_back(name);
    MarkGlyphs(chosen, SUBSET_ANALYSE);

    std::set<std::string> glyphs;
    std::set<int> subrs;
    for (const std::string& name : chosen) Needs(listing, name, &glyphs, &subrs);
    // Nobody asked for .notdef, but the marking must keep it in every subset, together with what
    // it calls.
    Needs(listing, ".notdef", &glyphs, &subrs);
    EXPECT_EQ(MarkedGlyphs(subset_.CharStrings), glyphs);
    std::set<int> marked;
    for (int i = 0; i < subset_.SubrCount; ++i)
        if (UsedMark_Test(subset_.Subrs[i])) marked.insert(i);
    // Comparing whole sets catches both directions: a subroutine that a used glyph lacks, and one
    // that is kept without need.
    EXPECT_EQ(marked, subrs);
}

TEST_P(RealFont, RebuiltGlyphsDrawTheOriginalOutlines) {
    std::vector<std::string> names = AllGlyphs();
    MarkGlyphs(names, SUBSET_REBUILD);
    PSDict* rebuilt = FontSubset_RebuiltFont(&subset_, NameId("Rebuilt"));
    ASSERT_NE(rebuilt, nullptr);
    int compared = 0;
    for (const std::string& glyph : names) {
        // The original is drawn from the loaded font itself, and the two must match exactly.
        // Unlike the Type 2 test, no tolerance is needed for rounding.
        std::vector<std::string> original = Outline(font_, glyph);
        EXPECT_EQ(Outline(rebuilt, glyph), original) << glyph;
        compared += !original.empty();
    }
    // Without a minimum the test would pass if every outline came back empty on both sides.
    EXPECT_GT(compared, 100);
    // A matching outline isn't enough: the rebuild must also have run without a single complaint
    // of its own.
    for (const std::string& message : gtest_graphics::Messages())
        EXPECT_EQ(message.find("Recompute"), std::string::npos) << message;
}

TEST_P(RealFont, WrittenSubsetLoadsInGhostscriptAndDrawsTheSameGlyphs) {
    if (Capture("command -v gs").empty() || Capture("command -v t1ascii").empty()) GTEST_SKIP() << "no gs or t1ascii";
    std::string original_pfa = ScratchPath("original.pfa");
    Capture("t1ascii '" + pfb_ + "' '" + original_pfa + "'");
    const std::string name = NameText(static_cast<int32_t>(FontSubset_Lookup(font_, "FontName")->value.word));
    // Measured once from the complete font and used for both kinds of work, so the subsets are
    // held to the original and not to each other.
    const std::string expected = GhostscriptBoxes(original_pfa, name);
    // The code of the first character, 72 for H, must be in the output. Otherwise ghostscript
    // could fail alike on both fonts, and two equal error texts would pass for equal boxes.
    ASSERT_NE(expected.find(std::to_string(static_cast<int>(GetParam().text[0])) + " "), std::string::npos) << expected;

    for (SubsetWork work : {SUBSET_ANALYSE, SUBSET_REBUILD}) {
        // Each kind of work begins with a reset and a newly filled subset. Mark has to come after
        // both, since it works on what Fill took from the font.
        FontSubset_Reset(&subset_, FONT_SUBSET_PDF_BUFFER);
        FontSubset_Fill(&subset_, font_);
        Mark(GetParam().text, work);
        PSDict* written = font_;
        std::string stored = name;
        // The analysis leaves the font's dictionary in place, and the writer picks the marked
        // glyphs out of it under the old name. The rebuild makes a new dictionary under the
        // prefixed name, so ghostscript has to look for that one.
        if (work == SUBSET_REBUILD) {
            stored = FontName_SubsetPrefix(subset_.SubsetTag) + name;
            written = FontSubset_RebuiltFont(&subset_, NameId(stored));
            ASSERT_NE(written, nullptr);
        }
        std::string file = WriteType1(written, work == SUBSET_REBUILD ? "rebuilt.pfa" : "subset.pfa");
        EXPECT_EQ(GhostscriptBoxes(file, stored), expected) << "work " << work;

        // t1disasm reads it back and finds exactly the subset's glyphs.
        std::set<std::string> listed;
        for (const auto& [glyph, body] : ReadListing(file).glyphs) listed.insert(glyph);
        EXPECT_EQ(listed, MarkedGlyphs(subset_.CharStrings)) << "work " << work;
    }
}

TEST_P(RealFont, CFFFontReadsBackInFontToolsWithTheSameOutlines) {
    // The word yes is printed only if the import succeeds; a missing interpreter or module leaves
    // just the error text.
    if (Capture("/usr/bin/python3 -c 'import fontTools' 2>&1 && echo yes").find("yes") == std::string::npos)
        GTEST_SKIP() << "no fontTools";
    const std::string font_name = NameText(static_cast<int32_t>(FontSubset_Lookup(font_, "FontName")->value.word));
    std::vector<std::string> names = AllGlyphs();
    for (bool opentype : {false, true}) {
        FontSubset_Reset(&subset_, opentype ? FONT_SUBSET_OPENTYPE_BUFFER : FONT_SUBSET_PDF_BUFFER);
        ASSERT_EQ(FontSubset_Fill(&subset_, font_), 1);
        // Must run before the box is copied below, because the OpenType box grows while the glyphs
        // are worked on.
        MarkGlyphs(names, SUBSET_TYPE2);
        CFFOpenType ot{"001.000", font_name, font_name, 400, {0, 0, 0, 0}, false};
        if (opentype) std::copy(subset_.FontBox, subset_.FontBox + 4, ot.bbox);
        std::string path = ScratchPath("font.cff");
        int index = -1;
        ASSERT_EQ(PS_file(path.c_str(), "wb", &index), 0);
        // Filled by CFF_Write with the glyph names in the order they were written, which needn't
        // be that of CharStrings.
        std::vector<int32_t> order;
        ASSERT_EQ(CFF_Write(&subset_, font_, PS_fileptr(index), opentype ? &ot : nullptr, &order), 1);
        // The script opens the file by its path, so everything must have been written out first.
        PS_closefile(index);
        std::istringstream out(Capture(std::string("/usr/bin/python3 ") + PELLIX_SOURCE_DIR + "/fontconv/type1/tests/cff_outlines.py '" +
                                       path + "' 2>&1"));
        std::string header;
        // The first line holds the font name and the glyph count. If the script fails, its error
        // text stands here instead, and the comparison shows it.
        std::getline(out, header);
        EXPECT_EQ(header, font_name + " " + std::to_string(names.size())) << "OpenType " << opentype;
        EXPECT_EQ(order.size(), names.size());
        std::string line;
        size_t compared = 0;
        while (std::getline(out, line)) {
            std::vector<std::string> parts;
            std::istringstream fields(line);
            std::string field;
            while (std::getline(fields, field, '|')) parts.push_back(field);
            ASSERT_FALSE(parts.empty());
            std::string glyph = parts[0];
            // A line is the glyph name followed by its outline elements, separated by bars.
            // Without the name, parts has the same form as the result of Outline.
            parts.erase(parts.begin());
            // Guards the index in case the script lists more glyphs than were written; the count
            // after the loop reports such a surplus.
            if (compared < order.size()) {
                EXPECT_EQ(glyph, NameText(order[compared])) << "glyph order";
            }
            // Type 2 operands are whole numbers; fractions made by div in
            // the Type 1 charstrings are rounded.
            EXPECT_EQ(SameOutline(parts, Outline(font_, glyph), 1.0), "") << glyph << " OpenType " << opentype;
            ++compared;
        }
        EXPECT_EQ(compared, names.size()) << header;
    }
}

// Glyphs and subroutines with bytes changed at random (deciphered, changed,
// enciphered again) go through every kind of work and both writers: the
// work reports what it finds and ends, whatever the bytes say.
TEST_P(RealFont, CorruptedCharstringsNeverBreakTheWork) {
    // The fixed seed makes each run change the same bytes, so a failure can be repeated.
    uint32_t seed = 12345;
    // A linear congruential generator. Its lowest bits repeat after very few steps, so they are
    // shifted out before the value is used.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    auto corrupt = [&](PSObject& string) {
        // Strings of four bytes or fewer hold nothing behind the lead bytes, and the remainder by
        // size - 4 further down needs a length above 4.
        if (PS_typeof(string) != PS_STRING || string.length <= 4) return;
        std::vector<uint8_t> plain(string.value.string, string.value.string + string.length);
        pellix::ps::eexec_decrypt_in_place(plain, pellix::ps::kCharstringKey);
        // One to four changes, none of them in the four lead bytes: in a string of 10 bytes they
        // fall on positions 4 to 9.
        for (int changes = 1 + next() % 4; changes > 0; --changes) plain[4 + next() % (plain.size() - 4)] = next() & 0xFF;
        // The cipher depends on all bytes before the current one, so the whole string is
        // enciphered again from the start, lead bytes included, and not just the changed places.
        pellix::ps::EexecEncoder cipher(pellix::ps::kCharstringKey);
        cipher.encode(plain);
        // The changed bytes go into a new string of the same length and the entry is switched over
        // to it, so the bytes of the old string stay as they were.
        PSObject copy = PS_newstring(string.length);
        std::memcpy(copy.value.string, plain.data(), plain.size());
        // Takes over the type word of the old object, since a new string may carry other
        // attributes.
        copy.type = string.type;
        string = copy;
    };
    std::vector<std::string> names = AllGlyphs();
    // Damage adds up from round to round, since each one starts from the strings the last one
    // left. The third also switches to the OpenType buffer, so the box and seac walks meet broken
    // programs too.
    for (int round = 0; round < 3; ++round) {
        for (int32_t i = 0; i < subset_.CharStrings->length; ++i)
            if (next() % 3 == 0) corrupt(subset_.CharStrings->entries[i].value);
        for (int32_t i = 0; i < subset_.SubrCount; ++i)
            if (next() % 3 == 0) corrupt(subset_.Subrs[i]);
        for (SubsetWork work : {SUBSET_ANALYSE, SUBSET_REBUILD, SUBSET_TYPE2}) {
            FontSubset_Reset(&subset_, round == 2 ? FONT_SUBSET_OPENTYPE_BUFFER : FONT_SUBSET_PDF_BUFFER);
            // Filled again after the damage, so that the work starts from the changed strings.
            ASSERT_EQ(FontSubset_Fill(&subset_, font_), 1);
            MarkGlyphs(names, work);
            // A program that breaks off halfway must not leave operands behind, where the next
            // glyph would find them.
            EXPECT_EQ(PS_ocount, 0) << "work " << work;
            std::string path = ScratchPath("corrupt.out");
            int index = -1;
            ASSERT_EQ(PS_file(path.c_str(), "wb", &index), 0);
            if (work == SUBSET_TYPE2) {
                // The writers must finish as well, even when the work before them refused some of
                // the glyphs.
                EXPECT_EQ(CFF_Write(&subset_, font_, PS_fileptr(index), nullptr, nullptr), 1);
            } else {
                PSDict* written = work == SUBSET_REBUILD ? FontSubset_RebuiltFont(&subset_, NameId("Corrupt")) : font_;
                ASSERT_NE(written, nullptr);
                Dump_Font(&subset_, PS_dictobject(written), PS_fileptr(index), true);
            }
            PS_closefile(index);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, RealFont,
                         ::testing::Values(FontCase{"cmr10.pfb", "HelloWorld,0123!fifl"},
                                           FontCase{"utmr8a.pfb", "HelloWorld,0123!AVfi"},
                                           FontCase{"bchr8a.pfb", "HelloWorld,0123!Q"}),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                             std::string n = info.param.pfb;
                             // The part before the dot names the test, as in cmr10, because a test
                             // name may hold only letters, digits and underscores.
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
