// SVG text: one <text> element per text matrix, a <tspan> per font and
// colour, glyphs written as the Unicode text the glyph maps give them.
// Runs placed apart (a word space, a new line) have a space between them,
// so that the text copied or searched has its words.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/font_record.h"
#include "graphics/gstate.h"
#include "ps/dict.h"
#include "ps/message.h"
#include "ps/names.h"
#include "writers/glyph_name_unicode.h"
#include "writers/pdfwrite_fonts.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_state.h"
#include "writers/pdfwrite_text.h"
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

void append_unit(size_t* at, unsigned v) {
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
    append(at, one);
}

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

// Where the last run of the open <text> element ended, in its own space,
// and its font size.
struct RunEnd {
    bool valid = false;
    float x = 0, y = 0, size = 0;
};
RunEnd last_run;

// A gap wider than this share of the font size is a word space; TeX's
// kerns and italic corrections stay below it.
constexpr float WORD_GAP = 0.12f;
// A baseline this share of the larger size away belongs to another line,
// or to a script: TeX's logo raises and lowers its letters less.
constexpr float BASELINE_GAP = 0.3f;
// A script (x², a_j) follows on where the run before it ended, give or
// take these shares of its size, and is read with it as PDF readers read
// it; a run on another baseline further away (a new line, a fraction's
// denominator, the text after a footnote's mark) is another word.
constexpr float SCRIPT_BACK = 0.15f, SCRIPT_GAP = 0.05f;
// A run on the same baseline that starts back by more than its size is
// another word too (text set over other text).
constexpr float OVERLAP_BACK = 1.0f;

bool words_apart(float x, float y, float size) {
    if (!last_run.valid) return false;
    const float gap = x - last_run.x;
    if (std::fabs(y - last_run.y) > BASELINE_GAP * std::max(size, last_run.size))
        return gap > SCRIPT_GAP * size || gap < -SCRIPT_BACK * size;
    return gap > WORD_GAP * size || gap < -OVERLAP_BACK * size;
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
    if (!PDFWrite_Text.array_open) return;
    PDFWrite_PutString(PDFWrite.content_stream, "</tspan\n>");
    PDFWrite_Text.array_open = false;
}

const char* SVGWrite_MapGlyph(const char* name, const PDFFontResource* font) {
    size_t at = 0;
    glyph_text[0] = 0;
    if (std::strcmp(name, ".notdef") == 0) return glyph_text;
    // Looked up only: a name never interned is in no map and no encoding.
    const int32_t id = PS_intern(name, -1);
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
    char one[64];
    const int code = id >= 0 ? code_in_encoding(font, id) : -1;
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
    }
    if (PS_GState.color != t.svg_color) {
        SVGWrite_CloseTextRun();
        t.svg_color = PS_GState.color;
    }
    if (w.link_tag[0] && !w.link_open) SVGWrite_OpenPendingLink();
    if (!t.array_open) open_tspan(s, size);
    float x = PS_GState.point[0] * PDFWRITE_POINTS_PER_UNIT, y = -PS_GState.point[1] * PDFWRITE_POINTS_PER_UNIT;
    // The run's advance is in user space.
    Matrix_DTransform(&PS_GState.CTM, &dx, &dy);
    float end_x = (PS_GState.point[0] + dx) * PDFWRITE_POINTS_PER_UNIT;
    float end_y = -(PS_GState.point[1] + dy) * PDFWRITE_POINTS_PER_UNIT;
    const Matrix linear{m.a, m.b, m.c, m.d, 0, 0};
    Matrix_IDTransform(&linear, &x, &y);
    Matrix_IDTransform(&linear, &end_x, &end_y);
    if (words_apart(x, y, size)) PDFWrite_PutString(s, " ");
    last_run = {true, end_x, end_y, size};
    PDFWrite_PutString(s, "<tspan x=\"");
    PDFWrite_PutReal(s, x);
    PDFWrite_PutString(s, "\" y=\"");
    PDFWrite_PutReal(s, y);
    PDFWrite_PutString(s, "\">");
    PDFFontResource* font = t.font;
    if (!font) {
        PS_Message("SVGWrite: No Current font", nullptr);
    } else {
        for (int i = 0; i < length; ++i) {
            font->used_chars[bytes[i]] = 1;
            if (font->encoding)
                PDFWrite_PutString(s, SVGWrite_MapGlyph(PS_namestring(font->encoding->names[bytes[i]]), font));
            else
                PDFWrite_PutTextBytes(bytes + i, 1);
        }
    }
    PDFWrite_PutString(s, "</tspan>");
}
