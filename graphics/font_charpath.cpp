/*
 * Appends the glyphs of Type 1, Type 2 and Type 42 fonts to the current path and moves the current
 * point on by their widths. char_path notes the font's Metrics dictionary and picks type1_glyphs
 * or T42_CharPath by FontType. Both readers put the font matrix into PS_GState.CTM while they draw
 * and put the user's CTM back at the end. The charstring reader gets at the font's dictionaries
 * and the operand stack through callbacks, with a Type1Tables as their context. The Metrics
 * pointer is one variable for the whole file, so it belongs to one font at a time.
 */
#include "graphics/font_charpath.h"

#include <cstdio>
#include <cstring>

#include "graphics/charstring.h"
#include "graphics/font_record.h"
#include "graphics/font_standard_encoding.h"
#include "graphics/gstate.h"
#include "graphics/matrix_array.h"
#include "graphics/ops_support.h"
#include "graphics/report.h"
#include "graphics/type42.h"
#include "ps/errors.h"
#include "ps/font_procedure.h"
#include "ps/names.h"

namespace {

// The keys every glyph measured or drawn looks up.
FontKey kCharStrings{"CharStrings"};
FontKey kEncoding{"Encoding"};
FontKey kFontMatrix{"FontMatrix"};
FontKey kFontType{"FontType"};
FontKey kGlyphDirectory{"GlyphDirectory"};
FontKey kMetrics{"Metrics"};
FontKey kOtherSubrs{"OtherSubrs"};
FontKey kPrivate{"Private"};
FontKey kSubrs{"Subrs"};
FontKey klenIV{"lenIV"};
FontKey ksfnts{"sfnts"};

// The Metrics dictionary of the font being drawn, or none.
PSDict* metrics = nullptr;

// Reports the reason and returns the error in one call, so that a failed check is a single return
// statement.
int32_t inconsistent(const char* reason) {
    Graphics_Report("charpath WARNING: Inconsistent font: ", reason);
    return PSE_invalidfont;
}

// The glyph matrix: the given one, else the font's FontMatrix. 0 or the
// error.
int32_t font_matrix(PSDict* font, const Matrix* given, Matrix* out) {
    // A given matrix is taken as it stands and FontMatrix is not looked up, so a font without one
    // can still be drawn.
    if (given) {
        *out = *given;
        return 0;
    }
    PSObject* m = Font_Lookup(font, kFontMatrix);
    if (!m) return inconsistent("No FontMatrix");
    if (Matrix_FromArray(*m, out) != 0) return inconsistent("Invalid FontMatrix");
    return 0;
}

// Null gives false, so what Font_Lookup returns can be passed in unchecked.
bool is_array_at(const PSObject* o) { return o && (PS_typeof(*o) == PS_ARRAY || PS_typeof(*o) == PS_PACKEDARRAY); }

// The glyph name of code through Encoding, or -1 beyond its end.
int32_t encoded_name(const PSObject& encoding, int code) {
    // The cast turns a negative code into a huge number, so one comparison covers both ends. An
    // element that is no name also gives -1, and the callers skip such codes.
    if (static_cast<uint32_t>(code) >= encoding.length) return -1;
    const PSObject& name = encoding.value.array[code];
    return PS_typeof(name) == PS_NAME ? static_cast<int32_t>(name.value.word) : -1;
}

// The PostScript side of a Type 1 font's charstrings.
struct Type1Tables {
    PSDict* font;
    PSDict* charstrings;
    // Stays null unless Private holds an array; type1_glyphs sets the matching count only together
    // with the array.
    PSObject subrs;       // array, or null
    PSObject othersubrs;  // array, or null
};

// Lends the bytes without copying them: out points into the PostScript string, which must outlive
// its use. For another type the result is 0 and out is left alone.
int string_bytes(const PSObject& o, CharStringBytes* out) {
    if (PS_typeof(o) != PS_STRING) return 0;
    *out = CharStringBytes{reinterpret_cast<const uint8_t*>(o.value.string), static_cast<int32_t>(o.length)};
    return 1;
}

// index is used as it comes, so it must lie below the array length that type1_glyphs passes on as
// subr_count.
int subr(void* context, int32_t index, CharStringBytes* out) {
    auto* t = static_cast<Type1Tables*>(context);
    return string_bytes(t->subrs.value.array[index], out);
}

// Finds one part of an accented character. seac names its parts by StandardEncoding codes whatever
// Encoding the font has, so the code goes through the standard name to CharStrings. If either step
// fails, the result is 0 after a message.
int standard_glyph(void* context, int32_t code, CharStringBytes* out) {
    auto* t = static_cast<Type1Tables*>(context);
    const char* name = Font_StandardGlyphName(code);
    if (!name) {
        std::fprintf(stderr, "No character %d in Standard encoding\n", code);
        return 0;
    }
    int32_t id = PS_intern(name, -1);
    PSObject* glyph = id < 0 ? nullptr : PS_lookup(t->charstrings, id);
    if (!glyph || !string_bytes(*glyph, out)) {
        std::fprintf(stderr, "No seac refered character %s in font\n", name);
        return 0;
    }
    return 1;
}

void push_integer(void*, int32_t v) { PS_push_int(v); }

// 1 with the number taken off the stack, 0 for an empty stack, -1 for an operand that is no
// number, which then stays on the stack.
int pop_number(void*, float* out) {
    if (PS_ocount == 0) return 0;
    if (!Op_IsNumber(PS_top())) return -1;
    *out = Op_Number(PS_top());
    --PS_ocount;
    return 1;
}

void drop(void*) {
    if (PS_ocount > 0) --PS_ocount;
}

// The callback returns nothing, so an error of the procedure goes to PS_handleerror here.
void run_othersubr(void* context, int32_t index) {
    auto* t = static_cast<Type1Tables*>(context);
    if (const int32_t error = PS_RunFontProcedure(t->othersubrs.value.array[index], t->font)) PS_handleerror(error);
}

// After a glyph the current point is its advance. A trailing moveto (a
// glyph without an outline) moves there, as a moveto would; after an
// outline no element is added, so pathbbox keeps to the outlines, as in
// other interpreters.
void end_at_current_point() {
    PathDescriptor& p = PS_GState.path;
    // The element is changed in place: count stays as it is, and an empty path stays empty.
    if (p.count > 0 && p.elements[p.count - 1].kind == PATH_MOVETO) {
        p.elements[p.count - 1].x = PS_GState.point[0];
        p.elements[p.count - 1].y = PS_GState.point[1];
    }
}

// Moves the current point by a user-space distance.
void move_point(const Matrix& ctm, float dx, float dy) {
    // A distance is scaled and turned but not shifted, so the translation of the CTM has no part
    // in it; the point itself is kept in device space.
    Matrix_DTransform(&ctm, &dx, &dy);
    PS_GState.point[0] += dx;
    PS_GState.point[1] += dy;
}

}  // namespace

// Reads the dictionary char_path left in metrics. The fallback must be in the units of the Metrics
// entries, since either may be returned.
float Font_MetricsWidth(int32_t glyph_name, float fallback) {
    if (!metrics) return fallback;
    PSObject* entry = PS_lookup(metrics, glyph_name);
    if (!entry) return fallback;
    if (Op_IsNumber(*entry)) return Op_Number(*entry);
    if (is_array_at(entry) && entry->length >= 2 && Op_IsNumber(entry->value.array[1]))
        return Op_Number(entry->value.array[1]);
    Graphics_Report("WARNING: Strange type of Metrics entry", nullptr);
    return fallback;
}

namespace {

// The checks that return an error all come before the CTM is changed, so a rejected font leaves
// the graphics state as it was. A missing glyph is no error: it is passed over without an advance,
// and the result is still 0.
int32_t type1_glyphs(PSDict* font, const Matrix* matrix, const uint8_t* bytes, int32_t count, int32_t glyph_name,
                     bool width_only) {
    PSObject* charstrings = Font_Lookup(font, kCharStrings);
    if (!charstrings || PS_typeof(*charstrings) != PS_DICT) return inconsistent("No CharStrings");
    PSObject* encoding = Font_Lookup(font, kEncoding);
    if (!encoding) return inconsistent("No Encoding");
    PSObject* priv = Font_Lookup(font, kPrivate);
    if (!priv || PS_typeof(*priv) != PS_DICT) return inconsistent("No Private");
    Matrix fm;
    if (int32_t error = font_matrix(font, matrix, &fm)) return error;

    Type1Tables tables{font, charstrings->value.dict, PS_make_null(), PS_make_null()};
    Type1Glyphs glyphs{};
    // The callbacks get a local by its address, so glyphs must not be used after this function
    // returns.
    glyphs.context = &tables;
    // The Type 1 default for the number of random bytes that lead a charstring; an integer lenIV
    // in Private replaces it below.
    glyphs.lenIV = 4;
    PSObject* o = Font_Lookup(priv->value.dict, kSubrs);
    if (is_array_at(o)) { tables.subrs = *o; glyphs.subr_count = static_cast<int32_t>(o->length); }
    o = Font_Lookup(priv->value.dict, kOtherSubrs);
    if (is_array_at(o)) { tables.othersubrs = *o; glyphs.othersubr_count = static_cast<int32_t>(o->length); }
    o = Font_Lookup(priv->value.dict, klenIV);
    if (o && PS_typeof(*o) == PS_INTEGER) glyphs.lenIV = o->value.integer;
    glyphs.subr = subr;
    glyphs.standard_glyph = standard_glyph;
    glyphs.push_integer = push_integer;
    glyphs.pop_number = pop_number;
    glyphs.drop = drop;
    glyphs.run_othersubr = run_othersubr;

    // Needed twice: to restore the CTM at the end, and to measure the FontMatrix translation,
    // which the combined matrix would scale a second time.
    const Matrix user = PS_GState.CTM;
    Matrix_Concat(&PS_GState.CTM, &fm);
    // Without bytes there is one glyph, glyph_name, and count is ignored.
    int n = bytes ? count : 1;
    for (int i = 0; i < n; ++i) {
        int32_t name = glyph_name;
        // A code without a name is skipped with no advance, so the next glyph starts at the same
        // point.
        if (bytes && (!is_array_at(encoding) || (name = encoded_name(*encoding, bytes[i])) < 0)) continue;
        PSObject* charstring = PS_lookup(tables.charstrings, name);
        if (!charstring || PS_typeof(*charstring) != PS_STRING) {
            if (!bytes) break;
            continue;
        }
        // Running the charstring moves the current point. The advance counts from this start, not
        // from where the outline ended.
        float start[2] = {PS_GState.point[0], PS_GState.point[1]};
        // The point is already in device space, so the translation of the font matrix does not
        // reach it through the CTM and is added here.
        move_point(user, fm.tx, fm.ty);
        CharStringRun run;
        CharString_Begin(&run, &glyphs, GState_PathBuilder());
        run.width_only = width_only;
        float width = Type1_RunCharString(&run, reinterpret_cast<const uint8_t*>(charstring->value.string),
                                          static_cast<int32_t>(charstring->length));
        width = Font_MetricsWidth(name, width);
        PS_GState.point[0] = start[0];
        PS_GState.point[1] = start[1];
        // The width is in glyph units and so goes through the combined matrix: 500 under a
        // FontMatrix scale of 0.001 and a CTM scale of 12 moves the point by 500 * 0.001 * 12 = 6
        // device units.
        move_point(PS_GState.CTM, width, 0);
        end_at_current_point();
    }
    PS_GState.CTM = user;
    return 0;
}

// What charpath and stringwidth share: the reader picked by FontType.
int32_t char_path(PSDict* font, const Matrix* matrix, const uint8_t* bytes, int32_t count, int32_t glyph_name,
                  bool width_only) {
    PSObject* type = Font_Lookup(font, kFontType);
    if (!type) return inconsistent("Missed FontType key");
    if (PS_typeof(*type) != PS_INTEGER) return inconsistent("Invalid type of FontType key");
    PSObject* m = Font_Lookup(font, kMetrics);
    // Set on each call, to null where the font has no such dictionary; otherwise a font without
    // Metrics would get the widths of the one before it.
    metrics = m && PS_typeof(*m) == PS_DICT ? m->value.dict : nullptr;
    switch (type->value.integer) {
    case 1: case 2: return type1_glyphs(font, matrix, bytes, count, glyph_name, width_only);
    // width_only is not passed on: this reader appends the outlines even when just the advance is
    // wanted.
    case 42: return T42_CharPath(font, matrix, bytes, count, glyph_name);
    default: {
        char text[48];
        std::snprintf(text, sizeof text, "Invalid Font Type%d", type->value.integer);
        return inconsistent(text);
    }
    }
}

}  // namespace

int32_t Font_CharPath(PSDict* font, const Matrix* matrix, const uint8_t* bytes, int32_t count, int32_t glyph_name) {
    return char_path(font, matrix, bytes, count, glyph_name, false);
}

int32_t Font_CharAdvance(PSDict* font, const Matrix* matrix, const uint8_t* bytes, int32_t count,
                         int32_t glyph_name) {
    return char_path(font, matrix, bytes, count, glyph_name, true);
}

int32_t Type1_CharPath(PSDict* font, const Matrix* matrix, const uint8_t* bytes, int32_t count, int32_t glyph_name) {
    return type1_glyphs(font, matrix, bytes, count, glyph_name, false);
}

namespace {

// Serves both forms of GlyphDirectory: a dictionary with integer keys, or an array indexed by
// glyph. bytes and length are written only for Found; an array element that is no string, such as
// null, gives NotString.
T42DirectoryGlyph directory_lookup(void* context, int32_t index, const uint8_t** bytes, size_t* length) {
    const PSObject& dir = *static_cast<const PSObject*>(context);
    const PSObject* glyph = nullptr;
    if (PS_typeof(dir) == PS_DICT) {
        glyph = PS_lookup(dir.value.dict, PS_intkey(index));
    } else if (static_cast<uint32_t>(index) < dir.length) {
        glyph = &dir.value.array[index];
    }
    if (!glyph) return T42DirectoryGlyph::Absent;
    if (PS_typeof(*glyph) != PS_STRING) return T42DirectoryGlyph::NotString;
    *bytes = reinterpret_cast<const uint8_t*>(glyph->value.string);
    *length = glyph->length;
    return T42DirectoryGlyph::Found;
}

}  // namespace

int32_t T42_CharPath(PSDict* font, const Matrix* matrix, const uint8_t* bytes, int32_t count, int32_t glyph_name) {
    PSObject* charstrings = Font_Lookup(font, kCharStrings);
    if (!charstrings || PS_typeof(*charstrings) != PS_DICT) return inconsistent("No CharStrings");
    PSObject* encoding = Font_Lookup(font, kEncoding);
    if (!encoding) return inconsistent("No Encoding");
    Matrix fm;
    if (int32_t error = font_matrix(font, matrix, &fm)) return error;
    PSObject* sfnts = Font_Lookup(font, ksfnts);
    if (!sfnts) return inconsistent("No sfnts");
    if (!is_array_at(sfnts)) return inconsistent("Invalid type of sfnts");
    T42Source source;
    // The font file may be spread over several strings, so they are added in array order.
    for (uint32_t i = 0; i < sfnts->length; ++i) {
        const PSObject& s = sfnts->value.array[i];
        if (PS_typeof(s) != PS_STRING) return inconsistent("Invalid type of sfnts");
        T42Source_AddString(&source, reinterpret_cast<const uint8_t*>(s.value.string), s.length);
    }
    T42Font t42{};
    t42.source = &source;
    PSObject* directory = Font_Lookup(font, kGlyphDirectory);
    if (directory && (PS_typeof(*directory) == PS_DICT || is_array_at(directory))) {
        t42.directory_context = directory;
        t42.directory_lookup = directory_lookup;
    } else if (directory) {
        // Only a warning: the run goes on with no directory set.
        Graphics_Report("WARNING: ", "Invalid type of GlyphDirectory");
    }
    // Must follow the setting of source and directory, and precede the use of units_per_em below.
    T42_ReadTables(&t42);

    const Matrix user = PS_GState.CTM;
    Matrix_Concat(&PS_GState.CTM, &fm);
    float ox = PS_GState.point[0], oy = PS_GState.point[1];
    // Taken back through the combined matrix, the device point becomes the new origin, so that
    // each glyph can be drawn at 0, 0.
    Matrix_ITransform(&PS_GState.CTM, &ox, &oy);
    Matrix_Translate(&PS_GState.CTM, ox, oy);
    float em = static_cast<float>(t42.units_per_em);
    Matrix_Scale(&PS_GState.CTM, 1 / em, 1 / em);
    PathBuilder b = GState_PathBuilder();
    int n = bytes ? count : 1;
    for (int i = 0; i < n; ++i) {
        int32_t name = glyph_name;
        if (bytes && (!is_array_at(encoding) || (name = encoded_name(*encoding, bytes[i])) < 0)) continue;
        PSObject* index = PS_lookup(charstrings->value.dict, name);
        // In a Type 42 font CharStrings maps a name to a glyph index, hence the integer.
        if (!index || PS_typeof(*index) != PS_INTEGER) {
            if (!bytes) break;
            continue;
        }
        float advance = static_cast<float>(T42_DrawGlyph(&t42, b, index->value.integer, 0, 0, nullptr));
        // Metrics entries count in ems, the advance in font units. With em 2048 an advance of 1024
        // is passed as 0.5; an entry of 0.6 gives 0.6 * 2048 = 1228.8.
        if (metrics) advance = Font_MetricsWidth(name, advance / em) * em;
        Matrix_Translate(&PS_GState.CTM, advance, 0);
    }
    float x = 0, y = 0;
    // The origin now lies past the last advance; its device position is the new current point.
    Matrix_Transform(&PS_GState.CTM, &x, &y);
    PS_GState.point[0] = x;
    PS_GState.point[1] = y;
    end_at_current_point();
    PS_GState.CTM = user;
    return 0;
}
