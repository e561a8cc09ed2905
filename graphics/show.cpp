/*
 * Paints or measures strings in the current font, moving the current point as text is painted.
 * Show_String is the core: it picks a routine by font kind, and for a composite font each decoded
 * character selects a descendant and comes back into Show_String. PS_displacedshow and
 * PS_awidthshow cut a string into characters or runs and adjust the point between them, while
 * Show_StringAt adds a starting position or, during scanning, pushes the equivalent operators. The
 * point is kept in device space but advances are handed back in user space, so the code converts
 * between the two. PS_Show carries what glyph procedures and driver font selection share across
 * calls.
 */
#include "graphics/show.h"

#include <cstdio>
#include <cstring>

#include "graphics/bbox_tracker.h"
#include "graphics/font_charpath.h"
#include "graphics/font_record.h"
#include "graphics/glyph_show.h"
#include "graphics/gstate.h"
#include "graphics/ops_support.h"
#include "graphics/report.h"
#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/save.h"
#include "ps/scanner.h"

// device_ctm starts as four zeros, which no invertible CTM equals, so the first string in a device
// font goes through SelectFont.
ShowState PS_Show = {{0, 0}, 0, 1000.0f, {0, 0, 0, 0}, 0, 0, {0, 0}, 0};

// The font object in the graphics state wins over the font record's own dictionary. The result is
// null when neither exists.
PSDict* Show_CurrentFontDict() {
    if (PS_typeof(PS_GState.currentfont) == PS_DICT) return PS_GState.currentfont.value.dict;
    return PS_GState.font ? PS_GState.font->dict : nullptr;
}

namespace {

bool clip_is_empty() {
    const GState& g = PS_GState;
    // A box without width or height is empty: one running from x 10 to x 10 holds nothing. A clip
    // with no elements is not treated as empty.
    return g.clip.count > 0 && (g.clip_box[2] <= g.clip_box[0] || g.clip_box[3] <= g.clip_box[1]);
}

// The advance a device-space movement makes in user space.
void user_advance(float dx, float dy, float* x_advance, float* y_advance) {
    // A delta transform leaves out the CTM's translation, as a distance has no position. The
    // result is stored only when both pointers are given.
    Matrix_IDTransform(&PS_GState.CTM, &dx, &dy);
    if (x_advance && y_advance) {
        *x_advance = dx;
        *y_advance = dy;
    }
}

// Code of a glyph named for glyphshow through the font's Encoding; "?"
// when the name is not encoded.
int code_of_glyph(int32_t glyph_name) {
    PSObject* encoding = Font_Lookup(Show_CurrentFontDict(), "Encoding");
    if (!encoding) {
        Graphics_Report("WARNING-glyphshow: ", "Font has no Encoding vector.");
    } else if (PS_typeof(*encoding) != PS_ARRAY || encoding->length != 256) {
        Graphics_Report("WARNING-glyphshow: ", "Unsupported type of font Encoding vector");
    } else {
        // The search goes upward, so a name encoded at several codes gives the lowest of them.
        for (int code = 0; code < 256; ++code) {
            const PSObject& e = encoding->value.array[code];
            if (PS_typeof(e) == PS_NAME && static_cast<int32_t>(e.value.word) == glyph_name) return code;
        }
        Graphics_Report("INFO-glyphshow: ", "required glyph isn't mapped in encoding.");
    }
    return '?';
}

// The glyph routines advance PS_GState.point themselves, and the total advance is read off as the
// distance between start and end. The point moves when measuring too, so a caller that needs the
// old one must keep it.
int32_t show_outline(FontRecord* r, const uint8_t* bytes, int32_t count, int32_t glyph_name, bool draw,
                     float* x_advance, float* y_advance) {
    const float start[2] = {PS_GState.point[0], PS_GState.point[1]};
    if (!PS_gsave()) return PSE_limitcheck;
    PS_GState.line_width = 0.001f;
    PS_GState.flatness = 0.5f;
    PS_GState.dash_count = 0;
    // A negative stroke_width means filled glyphs. Zero strokes with the 0.001 line width set
    // above, and a positive value replaces it.
    const bool stroked = r->stroke_width >= 0;
    if (stroked && r->stroke_width > 0) PS_GState.line_width = r->stroke_width;
    int32_t error = 0;
    const int n = bytes ? count : 1;
    Matrix units_to_pixels;
    const bool bitmaps = draw && GlyphShow_Possible(r, &units_to_pixels);
    for (int i = 0; i < n && !error; ++i) {
        Path_Reset(&PS_GState.path);
        if (bitmaps) {
            const int32_t result = GlyphShow_Paint(r, units_to_pixels, bytes ? bytes + i : nullptr, glyph_name);
            // A declined bitmap falls through to the outline for this glyph alone. Any other
            // result settles the glyph, and a nonzero one ends the loop.
            if (result != GLYPH_SHOW_DECLINED) {
                error = result;
                continue;
            }
        }
        // Measuring needs only the advance: building each outline made
        // the widths a PDF export measures for every font it binds a
        // quarter of a short export's work.
        const auto glyph_path = draw ? Font_CharPath : Font_CharAdvance;
        error = bytes ? glyph_path(r->dict, &PS_GState.font_matrix, bytes + i, 1, 0)
                      : glyph_path(r->dict, &PS_GState.font_matrix, nullptr, 0, glyph_name);
        if (!error && draw && PS_GState.path.count > 1) {  // a lone moveto paints nothing
            if (stroked) {
                // The outline is already built, so adding the font matrix here affects only the
                // pen: a line width of 50 under a matrix scaling by 0.012 strokes 0.6 user units
                // wide. The CTM must be put back before the next glyph.
                const Matrix user = PS_GState.CTM;
                Matrix_Concat(&PS_GState.CTM, &PS_GState.font_matrix);
                PS_stroke();
                PS_GState.CTM = user;
            } else {
                PS_Show.filling_glyph = 1;
                PS_fill(PATH_CLIP_NONZERO);
                PS_Show.filling_glyph = 0;
            }
        }
        Path_Reset(&PS_GState.path);
    }
    // PS_grestore would bring back the starting point, so the end is taken out first and stored
    // again afterwards.
    const float end[2] = {PS_GState.point[0], PS_GState.point[1]};
    PS_grestore();
    PS_GState.point[0] = end[0];
    PS_GState.point[1] = end[1];
    user_advance(end[0] - start[0], end[1] - start[1], x_advance, y_advance);
    return error;
}

// Runs the font's own procedure once per character, each time in a glyph coordinate system set at
// the current point. The procedure leaves its advance in PS_Show.char_width, and the loop adds
// that to the point and the total.
int32_t show_procedure(FontRecord* r, const uint8_t* bytes, int32_t count, int32_t glyph_name, bool draw,
                       float* x_advance, float* y_advance) {
    PSDict* font = Show_CurrentFontDict();
    float total[2] = {0, 0};
    const int n = bytes ? count : 1;
    int32_t error = 0;
    for (int i = 0; i < n && !error; ++i) {
        int level = -1;
        if (draw) {
            if (!PS_gsave()) return PSE_limitcheck;
        } else if ((level = PS_save()) < 0) {
            return PSE_limitcheck;
        }
        DeviceDriver* driver = PS_GState.driver;
        // The font matrix goes in first, then the point is expressed in the new space and made the
        // origin. With a plain scale of 2 and the point at (100, 50), the shift is (50, 25), which
        // lands glyph (0, 0) on (100, 50).
        Matrix_Concat(&PS_GState.CTM, &PS_GState.font_matrix);
        float ox = PS_GState.point[0], oy = PS_GState.point[1];
        Matrix_ITransform(&PS_GState.CTM, &ox, &oy);
        Matrix_Translate(&PS_GState.CTM, ox, oy);
        PS_Show.char_width[0] = PS_Show.char_width[1] = 0;
        const int operands = PS_ocount;
        // Measuring stops the glyph procedure at its setcharwidth: a
        // dictionary it began before that is ended here.
        const int dictionaries = PS_dictcount;
        if (!draw) ++PS_Show.stringwidth_depth;
        // A glyph procedure may show text itself, so the fields changed for this glyph are kept
        // here. The copy is made after stringwidth_depth is raised, and that counter is lowered
        // separately.
        const ShowState outer = PS_Show;
        ++PS_Show.glyph_procedure;
        PS_Show.glyph_origin[0] = PS_GState.point[0];
        PS_Show.glyph_origin[1] = PS_GState.point[1];
        PS_Show.glyph_cached = 0;
        PS_push(PS_dictobject(font));
        if (PS_typeof(r->build_glyph) != PS_NULL) {
            int32_t name = glyph_name;
            if (bytes) {
                PSObject* encoding = Font_Lookup(font, "Encoding");
                // Without a usable Encoding the name becomes -1, which sends the character code to
                // build_char instead.
                if (encoding && PS_typeof(*encoding) == PS_ARRAY && encoding->length == 256)
                    name = static_cast<int32_t>(encoding->value.array[bytes[i]].value.word);
                else
                    name = -1;
            }
            if (name >= 0) {
                PS_push(PS_make_name(name, false));
                error = PS_execobject(r->build_glyph, nullptr);
            } else {
                PS_push_int(bytes ? bytes[i] : code_of_glyph(glyph_name));
                error = PS_execobject(r->build_char, nullptr);
            }
        } else {
            PS_push_int(bytes ? bytes[i] : code_of_glyph(glyph_name));
            error = PS_execobject(r->build_char, nullptr);
        }
        // Fields are put back one by one because char_width has to survive: it holds this glyph's
        // advance, which is added below.
        PS_Show.glyph_procedure = outer.glyph_procedure;
        PS_Show.glyph_origin[0] = outer.glyph_origin[0];
        PS_Show.glyph_origin[1] = outer.glyph_origin[1];
        PS_Show.glyph_cached = outer.glyph_cached;
        if (!draw) {
            // Stopping a procedure at its width shows up as PSE_invalidexit, so while measuring
            // that code means success.
            if (error == PSE_invalidexit) error = 0;
            if (PS_dictcount > dictionaries) PS_dictcount = dictionaries;
            --PS_Show.stringwidth_depth;
            // The count was taken before the font dictionary was pushed, so cutting back to it
            // also drops the arguments a stopped procedure left behind.
            if (PS_ocount > operands) PS_ocount = operands;
        }
        if (error) PS_handleerror(error);
        PS_GState.driver = driver;
        if (draw)
            PS_grestore();
        else
            PS_restore(level, 1);
        // The width is in device space and can be added directly. It must come after the restore,
        // which would otherwise throw the movement away.
        PS_GState.point[0] += PS_Show.char_width[0];
        PS_GState.point[1] += PS_Show.char_width[1];
        total[0] += PS_Show.char_width[0];
        total[1] += PS_Show.char_width[1];
    }
    user_advance(total[0], total[1], x_advance, y_advance);
    return error;
}

int32_t show_device(FontRecord* r, const uint8_t* bytes, int32_t count, bool draw, float* x_advance,
                    float* y_advance, float width_override) {
    GState& g = PS_GState;
    PS_Show.funit = 1.0f / r->units;
    // Patterns and outlined text are beyond a device font: the prolog's
    // $SmartShow draws them.
    if (g.color_space.family[0] == CS_PATTERN || r->stroke_width >= 0) {
        // The string object points straight at the caller's bytes without a copy, hence the
        // PS_NOWRITE.
        PSObject run = PS_make(PS_STRING | PS_NOWRITE, static_cast<uint32_t>(count));
        run.value.string = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
        PS_push(run);
        int32_t error = PS_execobject(PS_make_name(PS_intern("$SmartShow", 0), true), nullptr);
        if (error) PS_handleerror(error);
        return error;
    }
    // Only the four linear terms are compared, since moving the origin changes neither the size
    // nor the slant of the glyphs. Without this test the driver would select its font for every
    // string.
    if (PS_Graphics.font_changed || g.CTM.a != PS_Show.device_ctm[0] || g.CTM.b != PS_Show.device_ctm[1] ||
        g.CTM.c != PS_Show.device_ctm[2] || g.CTM.d != PS_Show.device_ctm[3]) {
        if (g.driver && g.driver->SelectFont) g.driver->SelectFont();
        PS_Show.device_ctm[0] = g.CTM.a;
        PS_Show.device_ctm[1] = g.CTM.b;
        PS_Show.device_ctm[2] = g.CTM.c;
        PS_Show.device_ctm[3] = g.CTM.d;
        PS_Graphics.font_changed = false;
    }
    // The font's name is only for the warnings: looking it up for every
    // string shown cost a long export a tenth of its time.
    const auto name = [r] { return Font_GetName(r->dict); };
    float dx = 0, dy = 0;
    if (width_override > 0) {
        if (!r->widths) Graphics_Report("WARNING: Character widthes are missed in font: ", name());
        // The override is a user-space width for the whole run: it skips the font matrix and meets
        // only the CTM below.
        dx = width_override;
    } else if (r->widths) {
        int64_t sum = 0;
        for (int i = 0; i < count; ++i) sum += r->widths[bytes[i]];
        if (sum == 0) Graphics_Report("WARNING: Zero Character widthes in width vector of: ", name());
        // Widths are fixed-point numbers with 16 fraction bits. Two characters of 500 units are
        // stored as 32768000 each; their sum over 65536 is 1000, and with 1000 units to the em
        // this gives 1 before the font matrix is applied.
        dx = static_cast<float>(static_cast<double>(sum) / 65536.0 * PS_Show.funit);
        Matrix_DTransform(&g.font_matrix, &dx, &dy);
        if (dx == 0 && dy == 0) {
            char text[160];
            std::snprintf(text, sizeof text, "width=%lld, xx = %g, FUnit = %g, xadv=%g, yadv=%g",
                          static_cast<long long>(sum), static_cast<double>(g.font_matrix.a),
                          static_cast<double>(PS_Show.funit), static_cast<double>(dx), static_cast<double>(dy));
            Graphics_Report("WARNING: Strange: ", text);
        }
    } else {
        Graphics_Report("WARNING: Character widthes are missed in font: ", name());
    }
    if (!draw) {
        if (x_advance && y_advance) {
            *x_advance = dx;
            *y_advance = dy;
        }
        return 0;
    }
    if (g.driver && g.driver->TextOut)
        g.driver->TextOut(g.point[0], g.point[1], reinterpret_cast<const char*>(bytes), count, dx, dy);
    // The box trackers get the run's start and end and a point above each.
    auto track = [&]() {
        // The height is sent through both matrices as a vector, so the upper point follows rotated
        // or slanted text.
        float ux = 0, uy = 0.7f * PS_Show.funit;
        Matrix_DTransform(&g.font_matrix, &ux, &uy);
        Matrix_DTransform(&g.CTM, &ux, &uy);
        BBox_AddPoint(g.point[0], g.point[1]);
        BBox_AddPoint(g.point[0] + ux, g.point[1] + uy);
    };
    if (BBox_AnyActive()) track();
    float mx = dx, my = dy;
    // The fallback moves only the current point; dx and dy stay zero, as already passed to
    // TextOut.
    if (mx == 0 && my == 0) mx = 500 * g.font_matrix.a;
    Matrix_DTransform(&g.CTM, &mx, &my);
    g.point[0] += mx;
    g.point[1] += my;
    if (BBox_AnyActive()) track();
    return 0;
}

// The font fields of the graphics state.
struct Selection {
    // These four belong together: selecting a descendant changes them, and they must be saved and
    // put back as a set.
    FontRecord* font;
    Matrix font_matrix;
    PSObject currentfont, root_font;
};
Selection current_selection() {
    return Selection{PS_GState.font, PS_GState.font_matrix, PS_GState.currentfont, PS_GState.root_font};
}
void put_selection(const Selection& s) {
    PS_GState.font = s.font;
    PS_GState.font_matrix = s.font_matrix;
    PS_GState.currentfont = s.currentfont;
    PS_GState.root_font = s.root_font;
    // The driver may still have a descendant selected, so this makes show_device call SelectFont
    // again at the next string.
    PS_Graphics.font_changed = true;
}

// Composite fonts may nest; a font that reaches itself would recurse for
// ever.
constexpr int COMPOSITE_MAX_DEPTH = 8;
// Counts the show_composite calls now in progress. It is raised after the depth test and lowered
// on the single way out, so errors leave it balanced.
int composite_depth = 0;

// Shows one decoded character of a composite font through its descendant,
// whose glyphs pass through its own FontMatrix and then the root's matrix
// (PostScript Language Reference, 5.10).
int32_t show_descendant(FontRecord* root, const Selection& root_selection, int32_t font_number, int32_t code,
                        bool draw, float* x_advance, float* y_advance) {
    PSDict* font = Font_Descendant(root, font_number);
    // A missing descendant skips the character without an error, and the advances are left
    // untouched.
    if (!font) return 0;
    int32_t error = PS_setfont(font);
    if (error) return error;
    // PS_setfont has replaced the matrix in the graphics state, so the root's comes from the saved
    // selection. The concatenation puts the descendant's matrix in front of it.
    Matrix m = root_selection.font_matrix;
    Matrix_Concat(&m, &PS_GState.font_matrix);
    PS_GState.font_matrix = m;
    PS_GState.root_font = root_selection.currentfont;
    // The descendant sees only the low byte, so code 0x141 is shown as 0x41.
    uint8_t byte = static_cast<uint8_t>(code & 0xFF);
    error = Show_String(&byte, 1, 0, draw, x_advance, y_advance, 0);
    put_selection(root_selection);
    return error;
}

int32_t show_composite(FontRecord* r, const uint8_t* bytes, int32_t count, bool draw, float* x_advance,
                       float* y_advance) {
    if (composite_depth >= COMPOSITE_MAX_DEPTH) {
        Graphics_Report("ERROR-CompositeFont: ", "descendant fonts nest too deep");
        return PSE_invalidfont;
    }
    ++composite_depth;
    const Selection root = current_selection();
    float total[2] = {0, 0};
    // font_number lives outside the loop, so a mapping that switches fonts can carry its choice to
    // the next character. code is reset each time so that an incomplete character is noticed.
    int32_t font_number = 0, code = -1, error = 0;
    const uint8_t* end = bytes + count;
    const uint8_t* next = bytes;
    for (const uint8_t* p = bytes; p < end && !error; p = next) {
        next = Font_DecodeComposite(r, p, end, &font_number, &code);
        if (code < 0) break;  // the string ended inside a character
        float dx = 0, dy = 0;
        error = show_descendant(r, root, font_number, code, draw, &dx, &dy);
        // The parts are already in user space, so the totals need no further conversion.
        total[0] += dx;
        total[1] += dy;
        code = -1;
    }
    --composite_depth;
    if (x_advance && y_advance) {
        *x_advance = total[0];
        *y_advance = total[1];
    }
    return error;
}

}  // namespace

// Null bytes means a single glyph given by glyph_name; otherwise the name is unused. A nonzero
// width_override reaches only device fonts.
int32_t Show_String(const uint8_t* bytes, int32_t count, int32_t glyph_name, int draw, float* x_advance,
                    float* y_advance, float width_override) {
    FontRecord* r = PS_GState.font;
    if (!r) return PSE_invalidfont;
    // Anything past SHOW_RUN_BYTES is dropped here, so callers with longer text must pass it in
    // runs, as PS_awidthshow and Show_StringAt do.
    if (bytes && count > SHOW_RUN_BYTES) count = SHOW_RUN_BYTES;
    uint8_t one = 0;
    // Device and composite fonts work from character codes alone, so a named glyph is first turned
    // into a one-byte string. The other kinds take the name as it is.
    if (!bytes && (r->kind == FONT_DEVICE || r->kind == FONT_COMPOSITE)) {
        one = static_cast<uint8_t>(code_of_glyph(glyph_name));
        bytes = &one;
        count = 1;
    }
    // With nothing visible the text is only measured, which saves painting but still yields its
    // advance.
    if (clip_is_empty()) draw = 0;
    switch (r->kind) {
    case FONT_DEVICE: return show_device(r, bytes, count, draw != 0, x_advance, y_advance, width_override);
    case FONT_OUTLINE: return show_outline(r, bytes, count, glyph_name, draw != 0, x_advance, y_advance);
    case FONT_PROCEDURE: return show_procedure(r, bytes, count, glyph_name, draw != 0, x_advance, y_advance);
    case FONT_COMPOSITE: return show_composite(r, bytes, count, draw != 0, x_advance, y_advance);
    default: {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", r->kind);
        Graphics_Report("WARNING: Invalid font type: ", digits);
        return 0;
    }
    }
}

namespace {

// Shows a composite font's string character by character: each(code,
// draw) is called for every character and calls draw() to show it. 0 or
// the first error.
template <typename Each>
int32_t for_each_composite_character(FontRecord* r, const uint8_t* bytes, int32_t count, Each each) {
    const Selection root = current_selection();
    int32_t font_number = 0;
    const uint8_t* end = bytes + count;
    for (const uint8_t* p = bytes; p < end;) {
        int32_t decoded = -1;
        const uint8_t* next = Font_DecodeComposite(r, p, end, &font_number, &decoded);
        if (decoded < 0) break;  // the string ended inside a character
        auto draw = [&] {
            float dx, dy;
            return show_descendant(r, root, font_number, decoded, true, &dx, &dy);
        };
        // The callback decides when to draw, so it can record the point before and move it after.
        // Its first error stops the string.
        if (int32_t error = each(decoded, draw)) return error;
        p = next;
    }
    return 0;
}

}  // namespace

int32_t PS_displacedshow(const uint8_t* bytes, int32_t count, const float* values, size_t value_count,
                         ShowAxes axes) {
    FontRecord* r = PS_GState.font;
    if (!r) return PSE_invalidfont;
    const size_t per_char = axes == ShowAxes::xy ? 2 : 1;
    size_t next = 0;
    // Shows one character with show_one, then puts the current point at
    // the character's start plus its displacement.
    auto show_displaced = [&](auto show_one) -> int32_t {
        // The test precedes painting: a character without its displacement is not shown, but those
        // before it stay. Surplus values are ignored.
        if (next + per_char > value_count) return PSE_rangecheck;
        float dx = axes == ShowAxes::y ? 0 : values[next];
        // With both axes, values 10, 0, 12, 5 give the second character next = 2, so dx is 12 and
        // dy is values[3], 5. With one axis the index is simply next.
        float dy = axes == ShowAxes::x ? 0 : values[next + per_char - 1];
        next += per_char;
        const float start[2] = {PS_GState.point[0], PS_GState.point[1]};
        if (int32_t error = show_one()) return error;
        Matrix_DTransform(&PS_GState.CTM, &dx, &dy);
        // Counting from the saved start discards the glyph's own advance, so the displacement
        // replaces the width instead of adding to it.
        PS_GState.point[0] = start[0] + dx;
        PS_GState.point[1] = start[1] + dy;
        return 0;
    };
    if (r->kind == FONT_COMPOSITE)
        return for_each_composite_character(r, bytes, count, [&](int32_t, auto draw) { return show_displaced(draw); });
    for (int32_t i = 0; i < count; ++i)
        if (int32_t error = show_displaced([&] { return Show_String(bytes + i, 1, 0, 1, nullptr, nullptr, 0); }))
            return error;
    return 0;
}

int32_t PS_awidthshow(const uint8_t* bytes, int32_t count, int32_t code, float cx, float cy, float ax, float ay) {
    FontRecord* r = PS_GState.font;
    if (!r) return PSE_invalidfont;
    auto move = [](float x, float y) {
        Matrix_DTransform(&PS_GState.CTM, &x, &y);
        PS_GState.point[0] += x;
        PS_GState.point[1] += y;
    };
    if (r->kind == FONT_COMPOSITE)
        return for_each_composite_character(r, bytes, count, [&](int32_t decoded, auto draw) {
            if (int32_t error = draw()) return error;
            if (decoded == code)
                move(cx + ax, cy + ay);
            else if (ax != 0 || ay != 0)
                move(ax, ay);
            return int32_t{0};
        });
    // Extra space after every character forces one call per character. Without it, whole runs can
    // go out in one call, as below.
    if (ax != 0 || ay != 0) {
        for (int32_t i = 0; i < count; ++i) {
            if (int32_t error = Show_String(bytes + i, 1, 0, 1, nullptr, nullptr, 0)) return error;
            // The cast makes a negative code a very large number, which no byte equals.
            if (bytes[i] == static_cast<uint32_t>(code))
                move(cx + ax, cy + ay);
            else
                move(ax, ay);
        }
        return 0;
    }
    // Runs that end just after each occurrence of the character.
    int32_t start = 0;
    // For the text "a b c" and the code of the space, the runs are "a ", "b " and, after the loop,
    // "c". The matched character is part of its run, so the extra movement falls after it.
    for (int32_t i = 0; i < count; ++i) {
        if (bytes[i] != static_cast<uint32_t>(code)) continue;
        for (int32_t at = start; at <= i; at += SHOW_RUN_BYTES) {
            int32_t n = i + 1 - at < SHOW_RUN_BYTES ? i + 1 - at : SHOW_RUN_BYTES;
            if (int32_t error = Show_String(bytes + at, n, 0, 1, nullptr, nullptr, 0)) return error;
        }
        move(cx, cy);
        start = i + 1;
    }
    // Shows what follows the last match, or the whole string if there was none. Nothing is left
    // when the string ends in the character.
    for (int32_t at = start; at < count; at += SHOW_RUN_BYTES) {
        int32_t n = count - at < SHOW_RUN_BYTES ? count - at : SHOW_RUN_BYTES;
        if (int32_t error = Show_String(bytes + at, n, 0, 1, nullptr, nullptr, 0)) return error;
    }
    return 0;
}

int Show_StringAt(float x, float y, const uint8_t* bytes, int32_t count, float width_override) {
    // While a procedure is being scanned, painting now would be too early. The call leaves x, y,
    // moveto, the string and show on the stack as parts of the procedure body.
    if (PS_ScanDepth() > 0) {
        PS_push_real(x);
        PS_push_real(y);
        PS_push(PS_make_name(PS_intern("moveto", 0), true));
        PSObject s = PS_newstring(static_cast<uint32_t>(count));
        // The bytes are copied because the procedure may run long after the caller's buffer has
        // changed.
        if (s.value.string) std::memcpy(s.value.string, bytes, static_cast<size_t>(count));
        PS_push(s);
        PS_push(PS_make_name(PS_intern("show", 0), true));
        return 1;
    }
    if (!Path_MoveTo(GState_PathBuilder(), x, y, 0)) return 0;
    if (PS_ShowRedefined) {
        // The caller's characters, which a redefined show may read only.
        PSObject s = PS_make(PS_STRING | PS_NOWRITE, static_cast<uint32_t>(count));
        s.value.string = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
        PS_push(s);
        // Running show by its name finds the program's own definition, which calling Show_String
        // directly would bypass.
        PSObject show = PS_make_name(PS_intern("show", 0), true);
        int32_t error = PS_execobject(show, nullptr);
        if (error) PS_handleerror(error);
        return 1;
    }
    for (int32_t at = 0; at < count; at += SHOW_RUN_BYTES) {
        int32_t n = count - at < SHOW_RUN_BYTES ? count - at : SHOW_RUN_BYTES;
        Show_String(bytes + at, n, 0, 1, nullptr, nullptr, width_override);
    }
    return 1;
}
