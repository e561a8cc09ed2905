// makefontID: classifying a font dictionary into a record.
#include "graphics/font_record.h"

#include <cstring>

#include "graphics/glyph_cache.h"
#include "graphics/gstate.h"
#include "graphics/ops_support.h"
#include "graphics/report.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/vm.h"
#include "ps/xalloc.h"

// Font_MakeID stores the address of a record's header in value.dict, and the header is
// FontRecord's first member, so the cast gives the record back. The type name must be compared
// before the cast, because other extended objects have the same object type. Callers get nullptr
// for a null pointer or a foreign object.
FontRecord* Font_RecordOf(const PSObject& fid) {
    if (PS_typeof(fid) != PS_EXTENDED || !fid.value.dict) return nullptr;
    if (fid.value.dict->type_name != PS_Graphics.fonttype) return nullptr;
    return reinterpret_cast<FontRecord*>(fid.value.dict);
}

PSObject* Font_Lookup(PSDict* dict, const char* key) {
    if (!dict) return nullptr;
    // With -1 the name is looked for but not made. A negative id means no such name exists yet, so
    // no dictionary can hold it as a key.
    int32_t id = PS_intern(key, -1);
    return id < 0 ? nullptr : PS_lookup(dict, id);
}

// Relaxed order is enough: the id is the single value shared, and threads that race here find and
// store the same number.
int32_t FontKey::id() {
    int32_t id = id_.load(std::memory_order_relaxed);
    if (id < 0) {
        id = PS_intern(text_, -1);
        if (id >= 0) id_.store(id, std::memory_order_relaxed);
    }
    return id;
}

PSObject* Font_Lookup(PSDict* dict, FontKey& key) {
    if (!dict) return nullptr;
    const int32_t id = key.id();
    return id < 0 ? nullptr : PS_lookup(dict, id);
}

namespace {

// These tests accept nullptr, so a Font_Lookup result can be passed in without a check for a
// missing key.
bool is_array(const PSObject* o) { return o && (PS_typeof(*o) == PS_ARRAY || PS_typeof(*o) == PS_PACKEDARRAY); }
bool is_dict(const PSObject* o) { return o && PS_typeof(*o) == PS_DICT && o->value.dict; }
bool is_integer(const PSObject* o) { return o && PS_typeof(*o) == PS_INTEGER; }
bool is_number(const PSObject* o) { return o && Op_IsNumber(*o); }

const char* font_name_text(PSDict* font) {
    PSObject* name = Font_Lookup(font, "FontName");
    return name && PS_typeof(*name) == PS_NAME ? PS_namestring(static_cast<int32_t>(name->value.word)) : "Unknown";
}

// FontInfo /FontMatrix's first element: the size of a device font's unit.
float device_units(PSDict* font, PSObject* ttf_file) {
    // No problem here stops makefontID. Each one is reported and leaves units at 0, which ends in
    // the default 0.001. A usual matrix [0.001 0 0 0.001 0 0] gives 0.001 from its first element.
    // TTFFile is copied out only when it is a string; otherwise the caller's null object stays.
    PSObject* info = Font_Lookup(font, "FontInfo");
    float units = 0;
    if (!info || PS_typeof(*info) != PS_DICT) {
        Graphics_Report(info ? "WARNING: Wrong type of FontInfo dictionary" : "WARNING: No FontInfo dictionary",
                        nullptr);
        Graphics_Report("WARNING: No FontMatrix in FontInfo", nullptr);
    } else {
        PSObject* file = Font_Lookup(info->value.dict, "TTFFile");
        if (file && PS_typeof(*file) == PS_STRING) *ttf_file = *file;
        PSObject* m = Font_Lookup(info->value.dict, "FontMatrix");
        if (!m) {
            Graphics_Report("WARNING: No FontMatrix in FontInfo", nullptr);
        } else if (is_array(m) && m->length == 6) {
            const PSObject& first = m->value.array[0];
            if (Op_IsNumber(first))
                units = Op_Number(first);
            else
                Graphics_Report("WARNING: Wrong FontMatrix type in FontInfo", nullptr);
        } else {
            Graphics_Report("WARNING: Wrong FontMatrix type in FontInfo", nullptr);
        }
    }
    // A FontMatrix whose first element is 0 ends here too, not just a missing or malformed one.
    if (units == 0) {
        Graphics_Report("WARNING: Can't resolve Units (assume=0.001) of font ", font_name_text(font));
        units = 0.001f;
    }
    return units;
}

// Metrics widths of the 256 Encoding positions; 0 or VMerror.
int32_t make_widths(FontRecord* r) {
    PSObject* metrics = Font_Lookup(r->dict, "Metrics");
    PSObject* encoding = Font_Lookup(r->dict, "Encoding");
    // Without both entries the record keeps the null widths it was cleared to, and that counts as
    // success. Only a device font gets a warning.
    if (!is_dict(metrics) || !is_array(encoding)) {
        if (r->kind == FONT_DEVICE)
            Graphics_Report("WARNING: undefined metrics of font: /", font_name_text(r->dict));
        return 0;
    }
    r->widths = static_cast<int32_t*>(PS_alloc(256, sizeof(int32_t)));
    if (!r->widths) return PSE_VMerror;
    int32_t notdef = PS_intern(".notdef", 0);
    for (uint32_t code = 0; code < 256; ++code) {
        r->widths[code] = 0;
        // An Encoding shorter than 256 leaves the remaining codes at width 0; entries past 255 are
        // not read.
        if (code >= encoding->length) continue;
        const PSObject& name = encoding->value.array[code];
        if (PS_typeof(name) != PS_NAME || static_cast<int32_t>(name.value.word) == notdef) continue;
        PSObject* w = PS_lookup(metrics->value.dict, name.value.word);
        if (!w) continue;
        // Widths are 16.16 fixed point, cut toward zero: 600 at units 0.001 is 600 x 0.001 x 65536
        // = 39321.6, stored as 39321. The product is taken in double to keep the low bits that a
        // float would lose.
        if (Op_IsNumber(*w))
            r->widths[code] = static_cast<int32_t>(static_cast<double>(Op_Number(*w)) * r->units * 65536.0);
        else
            Graphics_Report("Invalid metrics type for glyph: ", PS_namestring(static_cast<int32_t>(name.value.word)));
    }
    return 0;
}

// The operands below the dictionary and the kind that a kind takes, and
// the font's own entries, checked before anything changes: 0, or the error
// with the stack untouched. A device font counts its integers.
int32_t check_kind_operands(int kind, PSDict* font, int* integers) {
    // Depth 0 is the dictionary, depth 1 the kind, and each kind needs at least one operand below
    // them.
    if (PS_ocount < 3) return PSE_stackunderflow;
    if (kind != FONT_DEVICE) {
        if (kind == FONT_PROCEDURE) {
            PSObject* build_char = Font_Lookup(font, "BuildChar");
            if (!build_char || !Op_IsProcedure(*build_char)) return PSE_invalidfont;
        } else if (kind == FONT_OUTLINE) {
            if (!is_dict(Font_Lookup(font, "CharStrings")) || !is_array(Font_Lookup(font, "Encoding")))
                return PSE_invalidfont;
        } else {
            // What passes here is read again by fill_kind_part without a check, so an entry that
            // function relies on has to be tested in this one.
            PSObject* fmap = Font_Lookup(font, "FMapType");
            if (!is_integer(fmap) || fmap->value.integer < 2 || fmap->value.integer > 9 ||
                !is_array(Font_Lookup(font, "Encoding")) || !is_array(Font_Lookup(font, "FDepVector")))
                return PSE_invalidfont;
        }
        return 0;
    }
    if (PS_typeof(PS_top(2)) != PS_STRING) return PSE_typecheck;
    *integers = 0;
    // Walks down from below the face string to the mark. For "mark 700 0 (Arial) 2 dict" it sees 0
    // at depth 3, 700 at depth 4 and the mark at depth 5, so integers ends at 2. Running out of
    // stack before a mark is an underflow.
    for (int depth = 3;; ++depth, ++*integers) {
        if (depth >= PS_ocount) return PSE_stackunderflow;
        const PSObject& o = PS_top(depth);
        if (PS_typeof(o) == PS_MARK) return 0;
        if (PS_typeof(o) != PS_INTEGER) return PSE_typecheck;
    }
}

// Runs after the dictionary and the kind have been popped, so PS_top(0) is the operand that was at
// depth 2. The lookups are dereferenced directly because check_kind_operands has already found
// those entries.
void fill_kind_part(FontRecord* r, int integers) {
    PSDict* font = r->dict;
    switch (r->kind) {
    case FONT_DEVICE: {
        const PSObject& face = PS_top(0);
        size_t length = face.length;
        // PostScript strings carry a length and no terminator, hence the extra byte. If the
        // allocation fails, face_name stays null and the record is still made.
        r->face_name = static_cast<char*>(pellix::xmalloc(length + 1, "FontFaceName"));
        if (r->face_name) {
            std::memcpy(r->face_name, face.value.string, length);
            r->face_name[length] = 0;
        }
        // Fields the program gives no integer for keep these values. The integer nearest the face
        // string fills the first field: "mark 700 0 (Arial)" sets device[0] to 0 and device[1] to
        // 700, and the other six stay as here. Integers past the eighth are not stored but are
        // still popped.
        static const int32_t defaults[FONT_DEVICE_FIELDS] = {0, 400, 0, 1, 0, 49, 0, 0};
        std::memcpy(r->device, defaults, sizeof defaults);
        for (int i = 0; i < integers; ++i)
            if (i < FONT_DEVICE_FIELDS) r->device[i] = PS_top(1 + i).value.integer;
        PS_ocount -= 2 + integers;  // the face name, the integers and the mark
        return;
    }
    case FONT_PROCEDURE: {
        r->build_char = *Font_Lookup(font, "BuildChar");
        PSObject* glyph = Font_Lookup(font, "BuildGlyph");
        // BuildGlyph is optional: a missing or non-procedure entry becomes a null object, while
        // BuildChar was required earlier.
        r->build_glyph = glyph && Op_IsProcedure(*glyph) ? *glyph : PS_make_null();
        break;
    }
    case FONT_OUTLINE:
        r->charstrings = *Font_Lookup(font, "CharStrings");
        r->encoding = *Font_Lookup(font, "Encoding");
        break;
    // Font_MakeID admits kinds 0 to 3 only, so this case is FONT_COMPOSITE.
    default:
        r->fmap_type = Font_Lookup(font, "FMapType")->value.integer;
        r->composite_encoding = *Font_Lookup(font, "Encoding");
        r->fdep_vector = *Font_Lookup(font, "FDepVector");
        r->esc_char = r->shift_in = r->shift_out = -1;
        r->subs_vector = PS_make_null();
        break;
    }
    --PS_ocount;  // the operand below the kind, whatever it is
}

}  // namespace

// mark int8 ... int1 face-string 2 dict makefontID fontID
// any kind dict makefontID fontID            (kinds 0, 1 and 3)
int32_t Font_MakeID() {
    if (PS_ocount < 2) return PSE_stackunderflow;
    if (PS_typeof(PS_top(0)) != PS_DICT || PS_typeof(PS_top(1)) != PS_INTEGER) return PSE_typecheck;
    int kind = PS_top(1).value.integer;
    if (kind < 0 || kind > 3) return PSE_rangecheck;
    PSDict* font = PS_top(0).value.dict;
    int integers = 0;
    // Everything that can be wrong with the operands is found here, before any memory is taken.
    int32_t error = check_kind_operands(kind, font, &integers);
    if (error) return error;

    auto* r = static_cast<FontRecord*>(PS_alloc(1, sizeof(FontRecord)));
    if (!r) return PSE_VMerror;
    // Clearing sets widths, map8, map16 and face_name to null, which make_widths and
    // fill_kind_part count on when they leave a field unset.
    std::memset(r, 0, sizeof *r);
    r->header.type_name = PS_Graphics.fonttype;
    r->header.flags = PS_AllocMode ? 192 : 64;
    r->header.save_level = static_cast<uint8_t>(PS_AllocMode ? 0 : PS_SaveLevel());
    r->dict = font;
    r->kind = static_cast<int16_t>(kind);
    r->ttf_file = PS_make_null();
    r->encoding = r->charstrings = r->build_char = r->build_glyph = PS_make_null();
    r->composite_encoding = r->fdep_vector = r->subs_vector = PS_make_null();

    PSObject* paint_type = Font_Lookup(font, "PaintType");
    // -1 marks a filled font. PaintType 2 without a numeric StrokeWidth gives 0, which still
    // counts as stroked.
    r->stroke_width = -1.0f;
    if (is_integer(paint_type) && paint_type->value.integer == 2) {
        PSObject* stroke = Font_Lookup(font, "StrokeWidth");
        r->stroke_width = is_number(stroke) ? Op_Number(*stroke) : 0.0f;
    }
    // Units must be settled before make_widths, which multiplies each width by them.
    if (kind == FONT_DEVICE) {
        r->units = device_units(font, &r->ttf_file);
    } else if (kind == FONT_OUTLINE) {
        Graphics_Report("WARNING: Can't resolve Units (assume=0.001) of font type ", "1");
        r->units = 0.001f;
    }
    // This is the last step that can return an error. The stack is popped after it, so a VMerror
    // still leaves the operands in place.
    if ((error = make_widths(r)) != 0) return error;

    r->serial = ++PS_Graphics.font_serial;
    // A record made again (a font redefined, or made anew after a restore)
    // never meets the bitmaps of the one before.
    r->glyph_cache_id = GlyphCache_NewFont();
    // Removes the dictionary and the kind; fill_kind_part removes the rest, down to and including
    // the mark for a device font.
    PS_ocount -= 2;
    fill_kind_part(r, integers);
    PSObject fid = PS_make(PS_EXTENDED);
    // The FID refers to the header inside the record, which is the form Font_RecordOf expects.
    fid.value.dict = &r->header;
    PS_stamp(fid);
    PS_push(fid);
    return 0;
}
