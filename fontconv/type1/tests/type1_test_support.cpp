/*
 * Builds small Type 1 fonts from readable listings and turns the results back into text, so that
 * the tests can compare strings. MakeFont assembles and enciphers each listing and stores it in
 * PostScript dictionaries; Disassemble goes the other way for one stored charstring, and Outline
 * runs a glyph through the interpreter to list its path. LoadRealFont takes an installed font
 * instead. All of this needs the running kernel that Type1Test::SetUp starts, and fonts made here
 * live in its VM, so they must not be kept from one test to the next.
 */
#include "fontconv/type1/tests/type1_test_support.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "fontconv/type1/charstring_cipher.h"
#include "graphics/font_charpath.h"
#include "graphics/gstate.h"
#include "graphics/matrix.h"
#include "graphics/tests/charstring_test_asm.h"
#include "ps/composite.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/vm.h"
#include "build_paths.h"
#include "tests/gtest_main/scratch_folder.h"

using gtest_graphics::RunPS;

namespace type1_tests {

namespace {

PSObject Name(const std::string& text) { return PS_make_name(PS_intern(text.c_str(), 1), false); }

PSObject String(const std::vector<uint8_t>& bytes) {
    PSObject s = PS_newstring(static_cast<uint32_t>(bytes.size()));
    // The copy is skipped when the new string has no storage, and the object is then returned as
    // it came.
    if (s.value.string) std::memcpy(s.value.string, bytes.data(), bytes.size());
    return s;
}

void Def(PSDict* d, const char* key, const PSObject& value) { PS_def(d, PS_intern(key, 1), value); }

// A negative lenIV means charstrings that are not enciphered at all, so the assembled bytes are
// stored as they are. Otherwise the result is lenIV bytes longer than the program, for the leading
// bytes.
std::vector<uint8_t> Seal(const std::string& listing, int lenIV) {
    std::vector<uint8_t> plain = charstring_test::Assemble(listing);
    return lenIV < 0 ? plain : charstring_test::Encrypt(plain, lenIV);
}

// The procedure object the text compiles to.
PSObject Procedure(const char* text) {
    // Running text in braces pushes the procedure without executing it. It is taken off again
    // below, so the operand stack ends at its former depth.
    RunPS(text);
    PSObject proc = PS_top();
    --PS_ocount;
    return proc;
}

// The format must take exactly one double. Results longer than 63 characters are cut.
std::string Format(const char* format, double a) {
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

}  // namespace

// Returns what the command prints, or an empty string if it cannot be started. The exit status is
// not reported, so callers judge by the text.
std::string Capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

std::string FindFile(const std::string& file) {
    // The file name stands between single quotes in the shell command and must not contain one
    // itself. A file that is not found prints nothing, so the path comes back empty.
    std::string path = Capture("kpsewhich '" + file + "' 2>/dev/null");
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path;
}

std::string ScratchPath(const std::string& name) {
    // Being static, the folder is made on the first call and shared by the whole test program. The
    // same name gives the same path again, so a later test writing it replaces the earlier file.
    static const pellix::testing::ScratchFolder folder("type1-tests");
    return folder.file(name);
}

std::string NameText(int32_t id) {
    size_t length = 0;
    const char* text = PS_nametext(id, &length);
    return std::string(text, length);
}

int32_t NameId(const std::string& text) { return PS_intern(text.c_str(), 1); }

PSDict* MakeFont(const FontSource& source) {
    // Eight of the 20 entries are filled here; the rest leaves room for keys that tests add, such
    // as Notice or Blend.
    PSDict* font = PS_newdict(20);
    PSDict* priv = PS_newdict(12);
    PSDict* charstrings = PS_newdict(static_cast<int32_t>(source.glyphs.size()) + 1);
    Def(font, "FontType", PS_make_int(1));
    Def(font, "FontName", Name("TestFont"));
    Def(font, "PaintType", PS_make_int(0));
    PSObject matrix = PS_newarray(6);
    const float m[6] = {0.001f, 0, 0, 0.001f, 0, 0};
    for (int i = 0; i < 6; ++i) matrix.value.array[i] = PS_make_real(m[i]);
    Def(font, "FontMatrix", matrix);
    PSObject bbox = PS_newarray(4);
    const int b[4] = {-50, -250, 1000, 900};
    for (int i = 0; i < 4; ++i) bbox.value.array[i] = PS_make_int(b[i]);
    Def(font, "FontBBox", bbox);
    PSObject encoding = PS_newarray(256);
    for (int code = 0; code < 256; ++code) {
        // Codes missing from the source get .notdef, so every one of the 256 slots holds a name.
        auto found = source.encoding.find(code);
        encoding.value.array[code] = Name(found == source.encoding.end() ? ".notdef" : found->second);
    }
    Def(font, "Encoding", encoding);
    for (const auto& [name, listing] : source.glyphs)
        PS_def(charstrings, PS_intern(name.c_str(), 1), String(Seal(listing, source.lenIV)));
    PSObject subrs = PS_newarray(static_cast<uint32_t>(source.subrs.size()));
    for (size_t i = 0; i < source.subrs.size(); ++i) subrs.value.array[i] = String(Seal(source.subrs[i], source.lenIV));
    Def(priv, "Subrs", subrs);
    PSObject othersubrs = PS_newarray(static_cast<uint32_t>(source.othersubrs));
    // The procedures are empty because the tests need only their number, against which a
    // callothersubr can be out of range.
    for (int i = 0; i < source.othersubrs; ++i) othersubrs.value.array[i] = Procedure("{}");
    Def(priv, "OtherSubrs", othersubrs);
    Def(priv, "lenIV", PS_make_int(source.lenIV));
    // Leaving these three out gives a font whose Private dictionary does not name its own reading
    // and storing procedures.
    if (source.rd_procs) {
        Def(priv, "RD", Procedure("{string currentfile exch readstring pop}"));
        Def(priv, "ND", Procedure("{noaccess def}"));
        Def(priv, "NP", Procedure("{noaccess put}"));
    }
    PSObject blues = PS_newarray(4);
    const int zones[4] = {-15, 0, 700, 715};
    for (int i = 0; i < 4; ++i) blues.value.array[i] = PS_make_int(zones[i]);
    Def(priv, "BlueValues", blues);
    Def(font, "Private", PS_dictobject(priv));
    Def(font, "CharStrings", PS_dictobject(charstrings));
    return font;
}

// Returns null if any step fails, from finding the file to getting a dictionary back, so a caller
// can tell that the font is not available. The names in FontDirectory are gathered into an array
// before the first undefinefont, so the dictionary is not changed while it is being walked.
PSDict* LoadRealFont(const std::string& file) {
    std::string path = FindFile(file);
    if (path.empty()) return nullptr;
    // The font procedures are defined afresh: a test kernel restores the
    // VM between tests, which may take earlier definitions away.
    if (RunPS((std::string("(") + PELLIX_TEXMF_DIR + "/fonts/fonts.ps) run").c_str()) != 0) return nullptr;
    // A font file that finds itself in FontDirectory opens a save it
    // closes only at its end; fonts of earlier tests are taken out, so
    // every load is a first one.
    if (RunPS("[ FontDirectory { pop } forall ] { undefinefont } forall") != 0) return nullptr;
    if (RunPS(("(" + path + ") .loadfontfile").c_str()) != 0 || PS_ocount == 0) return nullptr;
    PSObject font = PS_top();
    --PS_ocount;
    return PS_typeof(font) == PS_DICT ? font.value.dict : nullptr;
}

std::string Disassemble(const PSObject& stored, int lenIV, bool type2) {
    static const std::map<int, std::string> names = {
        {CS_HSTEM, "hstem"}, {CS_VSTEM, "vstem"}, {CS_VMOVETO, "vmoveto"}, {CS_RLINETO, "rlineto"},
        {CS_HLINETO, "hlineto"}, {CS_VLINETO, "vlineto"}, {CS_RRCURVETO, "rrcurveto"}, {CS_CLOSEPATH, "closepath"},
        {CS_CALLSUBR, "callsubr"}, {CS_RETURN, "return"}, {CS_HSBW, "hsbw"}, {CS_ENDCHAR, "endchar"},
        {CS_HSTEMHM, "hstemhm"}, {CS_HINTMASK, "hintmask"}, {CS_RMOVETO, "rmoveto"}, {CS_HMOVETO, "hmoveto"},
        {CS_VSTEMHM, "vstemhm"}, {CS_VHCURVETO, "vhcurveto"}, {CS_HVCURVETO, "hvcurveto"},
        {CS_DOTSECTION, "dotsection"}, {CS_VSTEM3, "vstem3"}, {CS_HSTEM3, "hstem3"}, {CS_SEAC, "seac"},
        {CS_SBW, "sbw"}, {CS_DIV, "div"}, {CS_CALLOTHERSUBR, "callothersubr"}, {CS_POP, "pop"},
        {CS_SETCURRENTPOINT, "setcurrentpoint"}, {CS_FLEX, "flex"},
    };
    std::vector<uint8_t> plain;
    // Bytes that cannot be deciphered give an empty string, which matches no expected listing.
    if (!CharString_Decrypt(FontSubset_Bytes(stored), static_cast<int32_t>(stored.length), lenIV, &plain)) return "";
    std::string text;
    size_t position = 0;
    // These two counts serve the Type 2 hintmask, whose length is not stored but follows from the
    // stems declared before it.
    int stems = 0, operands = 0;
    while (position < plain.size()) {
        if (!text.empty()) text += ' ';
        // In Type 2 this byte starts a signed 16-bit number, high byte first: 01 2C reads as 300
        // and FF 38 as -200. It is handled before the common token reader and only when both bytes
        // are there.
        if (type2 && plain[position] == CS_SHORTINT && position + 2 < plain.size()) {
            text += std::to_string(static_cast<int16_t>(plain[position + 1] << 8 | plain[position + 2]));
            position += 3;
            ++operands;
            continue;
        }
        CharStringToken token;
        if (!CharString_NextToken(plain, &position, &token)) {
            // A token that runs past the end stops the listing with a visible sign, so a truncated
            // charstring cannot pass for a complete one.
            text += "<cut>";
            break;
        }
        if (token.is_number) {
            text += Format("%g", token.number);
            ++operands;
            continue;
        }
        auto found = names.find(token.command);
        // Commands without a name in the table appear as # and their number, so they still show up
        // in a comparison.
        text += found == names.end() ? "#" + std::to_string(token.command) : found->second;
        // Each stem takes two operands. An odd one in front is the glyph's width and drops out in
        // the division: 5 operands make 2 stems.
        if (type2 && (token.command == CS_HSTEMHM || token.command == CS_VSTEMHM || token.command == CS_HSTEM ||
                      token.command == CS_VSTEM))
            stems += operands / 2;
        // The mask has one bit per stem, rounded up to whole bytes: 9 stems give (9 + 7) / 8 = 2
        // bytes. Reading them here keeps them from being taken for commands.
        if (type2 && token.command == CS_HINTMASK)
            for (int i = 0; i < (stems + 7) / 8 && position < plain.size(); ++i) {
                char byte[8];
                std::snprintf(byte, sizeof byte, " #%02x", plain[position++]);
                text += byte;
            }
        operands = 0;
    }
    return text;
}

std::set<std::string> MarkedGlyphs(PSDict* charstrings) {
    std::set<std::string> marked;
    for (int32_t i = 0; i < charstrings->length; ++i)
        if (UsedMark_Test(charstrings->entries[i].value)) marked.insert(NameText(static_cast<int32_t>(charstrings->entries[i].key)));
    return marked;
}

std::vector<std::string> Outline(PSDict* font, const std::string& glyph) {
    Matrix identity;
    Matrix_Identity(&identity);
    // With the identity as CTM no device scaling enters the coordinates. The CTM is not put back
    // afterwards, so a test that needs another one must set it again.
    PS_GState.CTM = identity;
    PS_newpath();
    PS_GState.point[0] = PS_GState.point[1] = 0;
    Font_CharPath(font, &identity, nullptr, 0, PS_intern(glyph.c_str(), 1));
    std::vector<std::string> lines;
    const PathDescriptor& p = PS_GState.path;
    // Two decimals hide small rounding differences, so outlines from two forms of the same glyph
    // can be compared as text.
    auto point = [](const PathElement& e) { return Format("%.2f", e.x) + " " + Format("%.2f", e.y); };
    for (int32_t i = 0; i < p.count; ++i) {
        const PathElement& e = p.elements[i];
        switch (e.kind) {
        case PATH_MOVETO: lines.push_back("M " + point(e)); break;
        case PATH_LINETO: lines.push_back("L " + point(e)); break;
        case PATH_CURVE_CONTROL:
            // A curve is stored as three elements in a row, two control points and the end point.
            // They become one line, and the index skips the two already used; an incomplete group
            // at the end is left out.
            if (i + 2 < p.count) {
                lines.push_back("C " + point(e) + " " + point(p.elements[i + 1]) + " " + point(p.elements[i + 2]));
                i += 2;
            }
            break;
        case PATH_CLOSEPATH: lines.push_back("Z"); break;
        default: break;
        }
    }
    PS_newpath();
    return lines;
}

void Type1Test::SetUp() {
    // The kernel comes first and the subset is reset after it, so each test starts with an empty
    // subset on a fresh kernel.
    GraphicsKernel::SetUp();
    FontSubset_Reset(&subset_, FONT_SUBSET_PDF_BUFFER);
}

}  // namespace type1_tests
