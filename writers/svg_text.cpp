// SVG text: one <text> element per text matrix, a <tspan> per font and
// colour, glyphs written as the Unicode text the glyph maps give them.
// Runs placed apart (a word space, a new line) have a space between them,
// so that the text copied or searched has its words; an accent set over or
// under a letter as a glyph of its own is written with the letter as the
// accented letter.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fontconv/type1/font_subset.h"
#include "graphics/font_charpath.h"
#include "graphics/font_record.h"
#include "graphics/gstate.h"
#include "ps/dict.h"
#include "ps/message.h"
#include "ps/names.h"
#include "writers/accent_composition.h"
#include "writers/glyph_name_unicode.h"
#include "writers/pdfwrite_fonts.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_state.h"
#include "writers/pdfwrite_text.h"
#include "writers/svg_deferred_paint.h"
#include "writers/svg_features.h"

namespace {


// Room for the longest glyph text: a map string of 16-bit units, each at
// most "&#xffff;"; longer strings are cut at a unit.
constexpr size_t GLYPH_TEXT = 96;
char glyph_text[GLYPH_TEXT];

// Once a piece does not fit, nothing more is added: the text is cut there.
void append(size_t* at, const char* text) {
    const size_t n = std::strlen(text);
    if (*at + n >= GLYPH_TEXT) {
        *at = GLYPH_TEXT;
        return;
    }
    std::memcpy(glyph_text + *at, text, n + 1);
    *at += n;
}

// A character as XML text.
std::string unit_text(unsigned v) {
    char one[16];
    if (v == '&')
        std::snprintf(one, sizeof one, "&amp;");
    else if (v == '<')
        std::snprintf(one, sizeof one, "&lt;");
    else if (v == '>')
        std::snprintf(one, sizeof one, "&gt;");
    else if (v == '"' || v == '\'')
        std::snprintf(one, sizeof one, "&#%u;", v);
    else if (v < 32 || v > 126)
        std::snprintf(one, sizeof one, "&#x%x;", v);
    else
        std::snprintf(one, sizeof one, "%c", static_cast<char>(v));
    return one;
}

void append_unit(size_t* at, unsigned v) { append(at, unit_text(v).c_str()); }

bool entity_name(const char* name) {
    if (!*name) return false;
    for (const char* p = name; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '.' && *p != '_' && *p != '-') return false;
    return true;
}

// The highest code at which the encoding holds the name, or -1.
int code_in_encoding(const PDFFontResource* font, int32_t name) {
    if (!font || !font->encoding) return -1;
    for (int code = 255; code >= 0; --code)
        if (font->encoding->names[code] == name) return code;
    return -1;
}

// The answer for the last encoding asked about: every glyph asks.
const PDFEncoding* pieces_encoding = nullptr;
bool pieces_answer = false;

// Whether the font's glyphs are drawing pieces named by their codes
// (LaTeX's picture-mode fonts).
bool drawing_pieces(const PDFFontResource* font) {
    if (!font || !font->encoding) return false;
    if (font->encoding != pieces_encoding) {
        pieces_encoding = font->encoding;
        pieces_answer = PDFWrite_NamedByCodes(pieces_encoding);
    }
    return pieces_answer;
}

// The SVG text matrix divided by the font size c, which it returns.
Matrix svg_text_matrix(float* size) {
    const GState& g = PS_GState;
    const float k = (g.font && g.font->units != 0 ? 1.0f / g.font->units : 1000.0f) * PDFWRITE_POINTS_PER_UNIT;
    const Matrix& f = g.font_matrix;
    const Matrix& t = g.CTM;
    double a = (static_cast<double>(f.a) * t.a + static_cast<double>(f.b) * t.c) * k;
    double b = (static_cast<double>(f.a) * t.b + static_cast<double>(f.b) * t.d) * k;
    double c = (static_cast<double>(f.c) * t.a + static_cast<double>(f.d) * t.c) * k;
    double d = (static_cast<double>(f.c) * t.b + static_cast<double>(f.d) * t.d) * k;
    // y down on both sides: S(1,-1) x M x S(1,-1) flips b and c.
    b = -b;
    c = -c;
    double scale = std::sqrt(std::fabs(a * d - b * c));
    if (scale == 0) scale = 1;
    *size = static_cast<float>(scale);
    float tx = f.tx, ty = f.ty;
    Matrix_DTransform(&t, &tx, &ty);
    return Matrix{static_cast<float>(a / scale), static_cast<float>(b / scale), static_cast<float>(c / scale),
                  static_cast<float>(d / scale), tx * PDFWRITE_POINTS_PER_UNIT, -ty * PDFWRITE_POINTS_PER_UNIT};
}

// Scripts within scripts (e^{-x^2}) no deeper than this are followed back
// to their text.
constexpr int SCRIPT_DEPTH = 4;

// Where the last run of the open <text> element ended, in its own space,
// and its font size.
struct RunEnd {
    bool valid = false;
    float x = 0, y = 0, size = 0;
    // A script read with the text before it: where it started, and the
    // baselines of the texts it belongs to, the innermost last.
    float start_x = 0;
    int depth = 0;
    float bases[SCRIPT_DEPTH] = {};
    bool pieces = false;  // of a font of drawing pieces
};
RunEnd last_run;

// A gap wider than this share of the font size is a word space; TeX's
// kerns and italic corrections stay below it, and so do the gaps of
// letter-spaced words (a listing's letters set in columns), while the
// narrowest word space TeX sets (a thin space, a shrunk interword
// space) is wider.
constexpr float WORD_GAP = 0.15f;
// A baseline this share of the larger size away belongs to another line,
// or to a script: TeX's logo raises and lowers its letters less.
constexpr float BASELINE_GAP = 0.3f;
// A script (x², a_j) follows on where the run before it ended, give or
// take these shares of its size, and is read with it as PDF readers read
// it; a run on another baseline further away (a new line, a fraction's
// denominator, the text after a footnote's mark) is another word.
constexpr float SCRIPT_BACK = 0.15f, SCRIPT_GAP = 0.05f;
// A script lies less than this share of the larger size above or below the
// text before it; a run further away is on another line, even where it
// starts where that text ended (a page number under a footnote's end).
constexpr float SCRIPT_REACH = 1.0f;
// Scripts are set at most this share of their text's size (TeX's 7 over
// 10, 5 over 7), but for those of its smallest style, of their text's
// size, which lie less than this share of it above or below.
constexpr float SCRIPT_SIZE = 0.9f, SMALLEST_SCRIPT_REACH = 0.6f;
// A run on the same baseline that starts back by more than its size is
// another word too (text set over other text).
constexpr float OVERLAP_BACK = 1.0f;

bool other_baseline(const RunEnd& from, float y, float size) {
    return std::fabs(y - from.y) > BASELINE_GAP * std::max(size, from.size);
}

// The level of the texts under the script that ended at `from` on whose
// baseline y lies, or -1.
int base_level(const RunEnd& from, float y, float size) {
    for (int level = from.depth - 1; level >= 0; --level)
        if (std::fabs(y - from.bases[level]) <= BASELINE_GAP * size) return level;
    return -1;
}

// A subscript and a superscript stacked (x_1^2): the second starts where
// the first started, on the other side of their text's baseline.
bool stacked(const RunEnd& from, float x, float y, float size) {
    if (from.depth == 0) return false;
    const float base = from.bases[from.depth - 1];
    return std::fabs(x - from.start_x) <= SCRIPT_GAP * size && (y - base) * (from.y - base) < 0;
}

bool words_apart(const RunEnd& from, float x, float y, float size) {
    if (!from.valid) return false;
    if (stacked(from, x, y, size)) return false;
    const float gap = x - from.x;
    // Back on its text's baseline after a script, the script space TeX
    // puts after it (half a point at every size) is no word space.
    // A script of its text's size (in TeX's smallest style) lies nearer
    // than a script of a larger text; a radicand below the radical sign
    // that hangs from the rule over it lies further off.
    const float reach = size > SCRIPT_SIZE * from.size ? SMALLEST_SCRIPT_REACH : SCRIPT_REACH;
    if (other_baseline(from, y, size) && base_level(from, y, size) < 0)
        return gap > SCRIPT_GAP * size || gap < -SCRIPT_BACK * size ||
               std::fabs(y - from.y) > reach * std::max(size, from.size);
    return gap > WORD_GAP * size || gap < -OVERLAP_BACK * size;
}

// Where a run from (x, y) to (end_x, end_y) ends, read after the run
// that ended at `from`.
RunEnd run_end(const RunEnd& from, float x, float y, float end_x, float end_y, float size) {
    RunEnd end{true, end_x, end_y, size};
    if (!from.valid || words_apart(from, x, y, size)) return end;
    const int level = other_baseline(from, y, size) ? base_level(from, y, size) : from.depth;
    const bool stack = stacked(from, x, y, size);
    end.depth = stack ? from.depth : level >= 0 ? level : std::min(from.depth + 1, SCRIPT_DEPTH);
    std::copy(from.bases, from.bases + std::min(from.depth, end.depth), end.bases);
    end.start_x = stack || level == from.depth ? from.start_x : x;
    if (stack) {
        // Of scripts stacked, the text goes on after the longer.
        end.x = std::max(end_x, from.x);
    } else if (level < 0) {
        // A script of the text before it.
        end.bases[end.depth - 1] = from.y;
    }
    return end;
}

// An accent joined to its letter, where the page draws it.
struct PlacedAccent {
    const PDFFontResource* font = nullptr;
    int32_t name = -1;
    float left = 0, y = 0, size = 0;
    std::vector<PathElement> outline;
    char32_t mark = 0;  // the combining mark it stands for
};

// A glyph of a run: its XML text, the one character it stands for (0 when
// it stands for none or several) and where it lies along the baseline.
struct RunGlyph {
    std::string text;
    char32_t code = 0;
    float left = 0, right = 0;
    const PDFFontResource* font = nullptr;
    int32_t name = -1;  // the glyph name id, when the font has an encoding
    float size = 0;  // the font size in points
    // An accent's outline in its font's glyph units, taken while its font
    // is the current one (the font may be gone by the next run).
    std::vector<PathElement> outline;
    // A letter the accents over or under it joined: the letter and the
    // accents, nearest the letter first.
    char32_t letter = 0;
    std::vector<PlacedAccent> accents;
    float y = 0;  // the letter's baseline
};

// The accented letters of the page, for the page's SVG fonts.
std::vector<std::pair<const PDFFontResource*, SVGCompositeGlyph>> composites;

// The outline of a glyph of the font in glyph units (a unit of the font's
// em times scale); empty when the font cannot draw it.
std::vector<PathElement> glyph_outline(PSDict* font, int32_t glyph, double scale) {
    std::vector<PathElement> outline;
    const PSObject* m = FontSubset_Lookup(font, "FontMatrix");
    if (!m || PS_typeof(*m) != PS_ARRAY || m->length != 6) return outline;
    float v[6];
    for (int i = 0; i < 6; ++i) {
        const PSObject& e = m->value.array[i];
        v[i] = PS_typeof(e) == PS_INTEGER ? float(e.value.integer) : PS_typeof(e) == PS_REAL ? e.value.real : 0;
    }
    Matrix glyph_space{v[0], v[1], v[2], v[3], v[4], v[5]};
    Matrix_Scale(&glyph_space, static_cast<float>(scale), static_cast<float>(scale));
    PS_gsave();
    Matrix_Identity(&PS_GState.CTM);
    PS_newpath();
    PS_moveto(0, 0, 0);
    if (Font_CharPath(font, &glyph_space, nullptr, 0, glyph) == 0) {
        const PathDescriptor& path = PS_GState.path;
        int32_t count = path.count;
        if (count > 1 && path.elements[count - 1].kind == PATH_MOVETO) --count;
        outline.assign(path.elements, path.elements + count);
    }
    PS_grestore();
    return outline;
}

// A renderer that draws SVG fonts finds the text's accented letter among
// the glyphs: the letter's font gets one made of the letter and its
// accents where the page draws them (an accent's own outline, scaled to
// the letter's glyph units, when it is another font's).
void add_composite(const RunGlyph& letter) {
    if (!letter.font || letter.name < 0 || letter.size <= 0) return;
    for (const auto& [font, glyph] : composites)
        if (font == letter.font && glyph.text == letter.text) return;
    const double units = letter.font->scale / letter.size;  // the letter's glyph units per point
    SVGCompositeGlyph glyph{letter.text, letter.name, {}};
    for (const PlacedAccent& accent : letter.accents) {
        if (!accent.font || accent.name < 0) return;
        SVGCompositeGlyph::Accent placed{accent.name, (accent.left - letter.left) * units,
                                         (letter.y - accent.y) * units, {}};
        if (letter.font != accent.font) {
            if (accent.outline.empty() || accent.font->scale == 0) return;
            const double scale = letter.font->scale * accent.size / (letter.size * accent.font->scale);
            for (const PathElement& e : accent.outline)
                placed.outline.push_back({e.kind, static_cast<float>(e.x * scale + placed.dx),
                                          static_cast<float>(e.y * scale + placed.dy)});
        }
        glyph.accents.push_back(std::move(placed));
    }
    composites.push_back({letter.font, std::move(glyph)});
}

// A run of glyphs at one position, kept back until the next run or the
// end of its <tspan>: an accent drawn as a glyph of its own, before or
// after its letter, joins that letter.
struct HeldRun {
    bool valid = false;
    bool space_before = false;
    float x = 0, y = 0, size = 0;
    std::vector<RunGlyph> glyphs;
    RunEnd before;  // where the run before it ended
};
HeldRun held;
// Runs of accents only before the held run, in their order: several
// accents over one letter (a row of dot accents, an accent over another)
// join it together.
std::vector<HeldRun> held_accents;
// No more accents than these join one letter; more are written as they are.
constexpr size_t MAX_ACCENTS = 8;
// A font change came while the held run ended in an accent: its <tspan>
// stays open until the next run tells whether the accent joins its letter.
bool close_deferred = false;

// The character of a glyph's XML text when it is one.
char32_t single_character(const std::string& text) {
    if (text.size() == 1) return static_cast<unsigned char>(text[0]);
    if (text.size() < 4 || text[0] != '&' || text[1] != '#' || text.back() != ';' ||
        text.find(';') != text.size() - 1)
        return 0;
    const bool hex = text[2] == 'x';
    return static_cast<char32_t>(std::strtoul(text.c_str() + (hex ? 3 : 2), nullptr, hex ? 16 : 10));
}

// TeX sets an accent as wide as its letter without a kern before it, in
// the run of the letters before: the accent ends that run.
bool ends_in_accent(const HeldRun& run) {
    return !run.glyphs.empty() && SVGWrite_CombiningMark(run.glyphs.back().code) != 0;
}

bool is_accent(const RunGlyph& g) { return SVGWrite_CombiningMark(g.code) != 0; }

// Letters and digits of the scripts whose letters take accents; the
// marks, punctuation and symbols of Latin-1 are none. A letter accents
// joined takes more.
bool takes_accent(const RunGlyph& g) {
    const char32_t c = g.accents.empty() ? g.code : g.letter;
    if (c < 0x80) return std::isalnum(static_cast<int>(c)) != 0;
    return c >= 0xC0 && c < 0x2000 && c != 0xD7 && c != 0xF7 && !(c >= 0x2B0 && c < 0x370);
}

// Centres less than this share of the letter's width apart, baselines
// less than this share of the font size: readers take the accent for the
// letter's (the accent of a capital is raised by less, TeX centres it).
// Accents side by side over a letter are centred as one; one stacked
// over another lies less than that share of the size above it.
constexpr float ACCENT_CENTRE = 0.3f, ACCENT_BASELINE = 0.45f;

// Whether the accents (with their baselines) lie over or under the letter.
bool over_letter(const RunGlyph& letter, float letter_y, float letter_size,
                 const std::vector<std::pair<const RunGlyph*, float>>& accents) {
    if (accents.empty() || !takes_accent(letter)) return false;
    float left = accents.front().first->left, right = accents.front().first->right;
    std::vector<float> gaps;
    for (const auto& [accent, y] : accents) {
        left = std::min(left, accent->left);
        right = std::max(right, accent->right);
        gaps.push_back(std::fabs(y - letter_y));
    }
    // TeX centres a row of one accent repeated (mathdots' \ddddot), wider
    // than its letter, as a box with the kerns after it. Other accents
    // side by side stay within the letter's width: an accent TeX set
    // before another ("\'{\^e}") lies beside the letter, not over it.
    float width = std::fabs(letter.right - letter.left);
    const char32_t first = accents.front().first->code;
    if (accents.size() > 1 &&
        std::all_of(accents.begin(), accents.end(), [&](const auto& a) { return a.first->code == first; }))
        width = std::max(width, right - left);
    const float centre_gap = (left + right) / 2 - (letter.left + letter.right) / 2;
    if (std::fabs(centre_gap) >= ACCENT_CENTRE * width) return false;
    std::sort(gaps.begin(), gaps.end());
    float below = 0;
    for (float gap : gaps) {
        if (gap - below >= ACCENT_BASELINE * letter_size) return false;
        below = gap;
    }
    return true;
}

// The letter with the accent over or under it: as one character where
// Unicode has one, else the letter and the combining marks after it.
void join_accent(RunGlyph* letter, float letter_y, const RunGlyph& accent, float accent_y) {
    if (letter->accents.empty()) {
        letter->letter = letter->code;
        letter->y = letter_y;
    }
    // An accent stacked over another is read after it; accents side by
    // side in the order they came.
    const auto farther =
        std::upper_bound(letter->accents.begin(), letter->accents.end(), std::fabs(accent_y - letter_y),
                         [&](float gap, const PlacedAccent& a) { return gap < std::fabs(a.y - letter_y); });
    letter->accents.insert(farther, {accent.font, accent.name, accent.left, accent_y, accent.size, accent.outline,
                                     SVGWrite_CombiningMark(accent.code)});
    std::u32string marks;
    for (const PlacedAccent& a : letter->accents) marks += a.mark;
    const std::u32string text = SVGWrite_Accented(letter->letter, marks);
    letter->code = text.size() == 1 ? text[0] : 0;
    letter->text.clear();
    for (char32_t c : text) letter->text += unit_text(c);
}

// The held accents nearest before the letter that lie over or under it
// join it, as many as can (the most first: a row of accents is centred
// only as a whole); true when any did. *text_end becomes where the text
// before the joined accents ended, from which the letter's gap is judged
// (an accent set apart from its letter, raised over a capital, tells
// nothing of a word space).
bool join_accents_before(RunGlyph* letter, float letter_y, float letter_size, RunEnd* text_end) {
    std::vector<HeldRun*> runs;
    for (HeldRun& r : held_accents) runs.push_back(&r);
    runs.push_back(&held);
    // The accents at the end of the held runs, nearest first, with their
    // baselines and the runs they end.
    std::vector<std::pair<const RunGlyph*, float>> accents;
    std::vector<HeldRun*> owners;
    for (auto r = runs.rbegin(); r != runs.rend() && accents.size() < MAX_ACCENTS; ++r) {
        auto g = (*r)->glyphs.rbegin();
        for (; g != (*r)->glyphs.rend() && is_accent(*g) && accents.size() < MAX_ACCENTS; ++g) {
            accents.push_back({&*g, (*r)->y});
            owners.push_back(*r);
        }
        if (g != (*r)->glyphs.rend()) break;
    }
    size_t count = accents.size();
    while (count > 0 && !over_letter(*letter, letter_y, letter_size, {accents.begin(), accents.begin() + count}))
        --count;
    if (count == 0) return false;
    const HeldRun& first_owner = *owners[count - 1];
    const RunGlyph& farthest = *accents[count - 1].first;
    *text_end = &farthest == &first_owner.glyphs.front()
                    ? first_owner.before
                    : RunEnd{true, farthest.left, first_owner.y, first_owner.size};
    // In the order they came: the farthest first.
    for (size_t i = count; i-- > 0;) join_accent(letter, letter_y, *accents[i].first, accents[i].second);
    for (size_t i = 0; i < count; ++i) owners[i]->glyphs.pop_back();
    return true;
}

// An accent after its letter (a cedilla overlaid on it) that lies over or
// under it joins the letter.
bool join_accent_after(RunGlyph* letter, float letter_y, float letter_size, const RunGlyph& accent, float accent_y) {
    if (!is_accent(accent) || !over_letter(*letter, letter_y, letter_size, {{&accent, accent_y}})) return false;
    join_accent(letter, letter_y, accent, accent_y);
    return true;
}

void write_run(PSStream* s, const HeldRun& run) {
    if (run.space_before) PDFWrite_PutString(s, " ");
    PDFWrite_PutString(s, "<tspan x=\"");
    PDFWrite_PutReal(s, run.x);
    PDFWrite_PutString(s, "\" y=\"");
    PDFWrite_PutReal(s, run.y);
    PDFWrite_PutString(s, "\">");
    for (const RunGlyph& g : run.glyphs) {
        PDFWrite_PutString(s, g.text.c_str());
        if (!g.accents.empty()) add_composite(g);
    }
    PDFWrite_PutString(s, "</tspan>");
}

void write_held_run(PSStream* s) {
    for (const HeldRun& run : held_accents)
        if (!run.glyphs.empty()) write_run(s, run);
    held_accents.clear();
    if (held.valid && !held.glyphs.empty()) write_run(s, held);
    held = HeldRun{};
}

// The text of a code of a font without an encoding: the code itself,
// control codes in the private-use plane (XML has no place for them).
std::string code_text(unsigned char b) {
    if (b >= 0x20 && b != '"' && b != '\'') return unit_text(b);
    char ref[16];
    std::snprintf(ref, sizeof ref, b < 0x20 ? "&#x%x;" : "%c", b < 0x20 ? b + 0xE0000 : b);
    return ref;
}

// The glyphs of the run with their texts, the run's advance shared out
// by the font's widths (evenly without them).
std::vector<RunGlyph> run_glyphs(const unsigned char* bytes, int length, float x, float end_x, float size) {
    std::vector<RunGlyph> glyphs;
    PDFFontResource* font = PDFWrite_Text.font;
    if (!font) {
        PS_Message("SVGWrite: No Current font", nullptr);
        return glyphs;
    }
    float total = 0;
    for (int i = 0; i < length; ++i) total += font->has_glyph_widths ? font->glyph_widths[bytes[i]] : 0;
    float done = 0;
    for (int i = 0; i < length; ++i) {
        font->used_chars[bytes[i]] = 1;
        RunGlyph g;
        g.font = font;
        g.size = size;
        if (font->encoding) {
            g.name = font->encoding->names[bytes[i]];
            g.text = SVGWrite_MapGlyph(PS_namestring(g.name), font);
        } else {
            g.text = code_text(bytes[i]);
        }
        g.code = single_character(g.text);
        if (g.name >= 0 && SVGWrite_CombiningMark(g.code) && PS_GState.font && PS_GState.font->dict)
            g.outline = glyph_outline(PS_GState.font->dict, g.name, font->scale);
        const float share = total > 0 ? font->glyph_widths[bytes[i]] / total : 1.0f / static_cast<float>(length);
        g.left = x + (end_x - x) * done;
        done += share;
        g.right = x + (end_x - x) * done;
        glyphs.push_back(std::move(g));
    }
    return glyphs;
}

// The font's glyph box in its em (FontBBox through FontMatrix); without a
// usable one, two ems about the glyph's em square.
SVGBox em_box() {
    SVGBox em{-1, -1, 2, 2};
    PSDict* font = PS_GState.font ? PS_GState.font->dict : nullptr;
    const PSObject* box = font ? FontSubset_Lookup(font, "FontBBox") : nullptr;
    const PSObject* matrix = font ? FontSubset_Lookup(font, "FontMatrix") : nullptr;
    if (!box || !matrix || PS_typeof(*box) != PS_ARRAY || box->length != 4 || PS_typeof(*matrix) != PS_ARRAY ||
        matrix->length != 6)
        return em;
    float b[4], f[6];
    for (int i = 0; i < 10; ++i) {
        const PSObject& e = i < 4 ? box->value.array[i] : matrix->value.array[i - 4];
        const float v = PS_typeof(e) == PS_INTEGER ? float(e.value.integer) : PS_typeof(e) == PS_REAL ? e.value.real : 0;
        (i < 4 ? b[i] : f[i - 4]) = v;
    }
    if (!(b[2] > b[0] && b[3] > b[1])) return em;
    em = {1e30f, 1e30f, -1e30f, -1e30f};
    for (int corner = 0; corner < 4; ++corner) {
        const float gx = b[corner & 1 ? 2 : 0], gy = b[corner & 2 ? 3 : 1];
        const float ex = f[0] * gx + f[2] * gy + f[4], ey = f[1] * gx + f[3] * gy + f[5];
        em = {std::min(em.x0, ex), std::min(em.y0, ey), std::max(em.x1, ex), std::max(em.y1, ey)};
    }
    if (!std::isfinite(em.x0) || !std::isfinite(em.y0) || !std::isfinite(em.x1) || !std::isfinite(em.y1))
        return SVGBox{-1, -1, 2, 2};
    return em;
}

// Where the glyphs of a run from (x, y) to (end_x, end_y) of the text
// space of m may paint on the page: the font's glyph box over the run,
// and half the run's length more for a renderer that shows the text in a
// wider font of its own.
SVGBox run_box(const Matrix& m, float x, float y, float end_x, float end_y, float size) {
    const SVGBox em = em_box();
    const float slack = std::fabs(end_x - x) / 2;
    // Text space has y down; the glyph box y up.
    const float left = std::min(x, end_x) + std::min(em.x0, 0.0f) * size - slack;
    const float right = std::max(x, end_x) + std::max(em.x1, 0.0f) * size + slack;
    const float top = std::min(y, end_y) - std::max(em.y1, 0.0f) * size;
    const float bottom = std::max(y, end_y) - std::min(em.y0, 0.0f) * size;
    SVGBox page{1e30f, 1e30f, -1e30f, -1e30f};
    for (int corner = 0; corner < 4; ++corner) {
        const float tx = corner & 1 ? right : left, ty = corner & 2 ? bottom : top;
        const float px = m.a * tx + m.c * ty + m.tx, py = m.b * tx + m.d * ty + m.ty;
        page = {std::min(page.x0, px), std::min(page.y0, py), std::max(page.x1, px), std::max(page.y1, py)};
    }
    return page;
}

bool is_identity(const Matrix& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == 0 && m.ty == 0; }

void open_tspan(PSStream* s, float size) {
    PDFTextState& t = PDFWrite_Text;
    t.font = PDFWrite_RegisterFont(PS_GState.font);
    if (t.font) t.font->used = 1;
    PDFWrite_PutString(s, "<tspan fill=\"");
    SVGWrite_PutColor(s);
    PDFWrite_PutString(s, "\" font-family=\"");
    SVGWrite_PutMarkup(s, t.font ? t.font->base_name : "");
    PDFWrite_PutString(s, "\" font-weight=\"");
    PDFWrite_PutInt(s, t.font ? t.font->weight : 400);
    PDFWrite_PutString(s, "\" font-style=\"");
    PDFWrite_PutString(s, t.font && t.font->italic ? "italic" : "normal");
    PDFWrite_PutString(s, "\" font-size=\"");
    PDFWrite_PutReal(s, size);
    PDFWrite_PutString(s, "\">");
    t.array_open = true;
}

}  // namespace

// The runs of a font and colour are written without whitespace between
// the elements (a reader would take it for a space, inside a word whose
// letters change font as TeX's logo does); the line ends are inside tags.
void SVGWrite_CloseTextRun() {
    close_deferred = false;
    if (!PDFWrite_Text.array_open) return;
    write_held_run(PDFWrite.content_stream);
    PDFWrite_PutString(PDFWrite.content_stream, "</tspan\n>");
    PDFWrite_Text.array_open = false;
}

void SVGWrite_FlushText() {
    // What comes next is painted after the paths waiting for the text.
    if (SVGWrite_PaintWaiting()) {
        PDFWrite_EndText();
        return;
    }
    // The <tspan> a font change left open for an accent closes too: what
    // comes next is no glyph of its font.
    if (close_deferred)
        SVGWrite_CloseTextRun();
    else if (PDFWrite_Text.array_open)
        write_held_run(PDFWrite.content_stream);
}

void SVGWrite_FontChange() {
    // A letter accents joined may take more after it.
    if (PDFWrite_Text.array_open && held.valid &&
        (ends_in_accent(held) || (!held.glyphs.empty() && !held.glyphs.back().accents.empty())))
        close_deferred = true;
    else
        SVGWrite_CloseTextRun();
}

std::vector<SVGCompositeGlyph> SVGWrite_CompositeGlyphs(PDFFontResource* const* instances, int count) {
    std::vector<SVGCompositeGlyph> glyphs;
    for (const auto& [font, glyph] : composites)
        if (std::find(instances, instances + count, font) != instances + count &&
            std::none_of(glyphs.begin(), glyphs.end(), [&](const SVGCompositeGlyph& g) { return g.text == glyph.text; }))
            glyphs.push_back(glyph);
    return glyphs;
}

void SVGWrite_ForgetFontNotes() {
    composites.clear();
    pieces_encoding = nullptr;
}

const char* SVGWrite_MapGlyph(const char* glyph_name, const PDFFontResource* font) {
    size_t at = 0;
    glyph_text[0] = 0;
    if (std::strcmp(glyph_name, ".notdef") == 0) return glyph_text;
    // A copy: the name may be PS_namestring's buffer, which the test for
    // drawing pieces reuses.
    const std::string name_copy(glyph_name);
    const char* name = name_copy.c_str();
    // Looked up only: a name never interned is in no map and no encoding.
    const int32_t id = PS_intern(name, -1);
    char one[64];
    if (drawing_pieces(font)) {
        // Pieces of lines and circles are no characters: their private-use
        // codes keep them apart from the dingbats of the same names.
        const int code = id >= 0 ? code_in_encoding(font, id) : -1;
        if (code >= 0) {
            std::snprintf(one, sizeof one, "&#x%X;", 0xE000 + code);
            append(&at, one);
        }
        return glyph_text;
    }
    PSDict* map = PDFWrite_GlyphMap();
    const PSObject* value = map && id >= 0 ? PS_lookup(map, id) : nullptr;
    if (value) {
        if (PS_typeof(*value) == PS_INTEGER) {
            unsigned v = static_cast<unsigned>(value->value.integer);
            append_unit(&at, v < 32 ? v + 0xE000 : v);
        } else if (PS_typeof(*value) == PS_STRING) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(value->value.string);
            for (uint32_t i = 0; i + 1 < value->length; i += 2) append_unit(&at, bytes[i] << 8 | bytes[i + 1]);
        } else {
            PS_Message("WARNING: Unsupported type in Map dictionary", nullptr);
        }
        return glyph_text;
    }
    const std::u32string text = PDFWrite_GlyphNameText(name);
    if (!text.empty()) {
        for (char32_t c : text) append_unit(&at, c);
        return glyph_text;
    }
    const int code = id >= 0 ? code_in_encoding(font, id) : -1;
    // A bitmap glyph without a name of its font's (the writer names it
    // "index" and its code) reads as a PDF reader reads it, by its code: a
    // font of a scheme of its own (cbcoptic's Coptic letters on the Latin
    // ones) keeps its text; codes that are no printable character stay
    // private.
    if (code > 32 && code < 127 && std::strcmp(name, ("index" + std::to_string(code)).c_str()) == 0) {
        append_unit(&at, static_cast<unsigned>(code));
        return glyph_text;
    }
    if (code >= 0) {
        std::snprintf(one, sizeof one, "%s -> &#x%X;", name, 0xE000 + code);
        PS_Message("SVG-WARNING: Not mappable glyph: ", one);
        std::snprintf(one, sizeof one, "&#x%X;", 0xE000 + code);
        append(&at, one);
        return glyph_text;
    }
    PS_Message("SVG-ERROR: Not mappable glyph name: ", name);
    // The name stands as an entity reference; a name that could end it
    // early is the document's markup, not a name.
    if (entity_name(name)) {
        append(&at, "&");
        append(&at, name);
        append(&at, ";");
    } else {
        append(&at, "&#xFFFD;");
    }
    return glyph_text;
}

void SVGWrite_TextOut(const unsigned char* bytes, int length, float dx, float dy) {
    PDFWriteState& w = PDFWrite;
    PDFTextState& t = PDFWrite_Text;
    PSStream* s = w.content_stream;
    PDFWrite_SyncClip();
    float size = 1;
    const Matrix m = svg_text_matrix(&size);
    float x = PS_GState.point[0] * PDFWRITE_POINTS_PER_UNIT, y = -PS_GState.point[1] * PDFWRITE_POINTS_PER_UNIT;
    // The run's advance is in user space.
    Matrix_DTransform(&PS_GState.CTM, &dx, &dy);
    float end_x = (PS_GState.point[0] + dx) * PDFWRITE_POINTS_PER_UNIT;
    float end_y = -(PS_GState.point[1] + dy) * PDFWRITE_POINTS_PER_UNIT;
    const Matrix linear{m.a, m.b, m.c, m.d, 0, 0};
    Matrix_IDTransform(&linear, &x, &y);
    Matrix_IDTransform(&linear, &end_x, &end_y);
    // Glyphs near a path that waits for the text go over it.
    if (SVGWrite_PaintWaiting() && SVGWrite_PaintWaitsNear(run_box(m, x, y, end_x, end_y, size)))
        PDFWrite_EndText();
    if (std::memcmp(&m, &t.matrix, sizeof m) != 0) {
        PDFWrite_EndText();
        t.matrix = m;
    }
    if (!t.object_open) {
        SVGWrite_CloseLink();
        PDFWrite_PutString(s, "<text");
        if (!is_identity(m)) {
            PDFWrite_PutString(s, " transform=\"");
            SVGWrite_PutMatrix(s, m);
            PDFWrite_PutString(s, "\"");
        }
        PDFWrite_PutString(s, ">\n");
        t.object_open = true;
        last_run.valid = false;
        held = HeldRun{};
        held_accents.clear();
        close_deferred = false;
    }
    if (PS_GState.color != t.svg_color) {
        SVGWrite_CloseTextRun();
        t.svg_color = PS_GState.color;
    }
    if (w.link_tag[0] && !w.link_open) SVGWrite_OpenPendingLink();
    if (!t.array_open) open_tspan(s, size);
    // Drawing pieces (LaTeX's picture fonts) are no letters of the words
    // beside them, however near (a label set against a circle).
    const bool pieces = drawing_pieces(t.font);
    HeldRun run{true, words_apart(last_run, x, y, size) || (last_run.valid && (pieces || last_run.pieces)), x, y,
                size, run_glyphs(bytes, length, x, end_x, size), last_run};
    RunEnd text_end;
    if (held.valid && ends_in_accent(held) && !run.glyphs.empty() &&
        join_accents_before(&run.glyphs.front(), y, size, &text_end)) {
        // The accents came first (TeX's \accent, a maths accent): they
        // are written with their letter, in the letter's run.
        run.space_before = words_apart(text_end, x, y, size);
    } else if (held.valid && !held.glyphs.empty() && !run.glyphs.empty() &&
               join_accent_after(&held.glyphs.back(), held.y, held.size, run.glyphs.front(), y)) {
        // The accents came after their letter (a cedilla overlaid on it);
        // the rest of its run starts where they ended.
        size_t joined = 1;
        while (joined < run.glyphs.size() &&
               join_accent_after(&held.glyphs.back(), held.y, held.size, run.glyphs[joined], y))
            ++joined;
        run.glyphs.erase(run.glyphs.begin(), run.glyphs.begin() + static_cast<std::ptrdiff_t>(joined));
        if (run.glyphs.empty()) return;
        run.x = run.glyphs.front().left;
        run.space_before = false;
    } else if (held.valid && ends_in_accent(held) && !run.glyphs.empty() &&
               std::all_of(run.glyphs.begin(), run.glyphs.end(), is_accent) &&
               (!close_deferred || (run.glyphs.front().font == held.glyphs.back().font && size == held.size))) {
        // Accents after an accent may lie over one letter still to come;
        // those of the held run's font and size share its <tspan>.
        if (held_accents.size() >= MAX_ACCENTS) {
            write_run(s, held_accents.front());
            held_accents.erase(held_accents.begin());
        }
        held_accents.push_back(std::move(held));
        held = std::move(run);
        last_run = run_end(last_run, x, y, end_x, end_y, size);
        last_run.pieces = pieces;
        return;
    }
    if (close_deferred) {
        // The accent's <tspan>, kept open over the font change, closes;
        // the run's own font opens another.
        write_held_run(s);
        SVGWrite_CloseTextRun();
        open_tspan(s, size);
    }
    write_held_run(s);
    last_run = run_end(last_run, x, y, end_x, end_y, size);
    last_run.pieces = pieces;
    held = std::move(run);
}
