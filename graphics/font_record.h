// Font records: what drawing needs of a font dictionary, made once by
// "makefontID" and stored by the prolog under the font's FID.
//
// A record sorts a font into one of four kinds and keeps the objects and
// numbers the show engine reads for each glyph. It lives in the VM it was
// made in (a restore past its save level takes it away with the font).
// Selecting a font makes a record and a font matrix current in the
// graphics state.
#pragma once

#include <atomic>

#include <cstdint>

#include "graphics/matrix.h"
#include "ps/dict.h"

enum FontKind : int16_t {
    FONT_COMPOSITE = 0,  // Type 0: FMapType, Encoding, FDepVector
    FONT_OUTLINE = 1,    // Type 1, Type 2 and Type 42 glyph descriptions
    FONT_DEVICE = 2,     // drawn by the output driver's TextOut
    FONT_PROCEDURE = 3,  // BuildChar / BuildGlyph
};

// The device-font integers in LOGFONT order.
enum FontDeviceField {
    FONT_AVERAGE_WIDTH, FONT_WEIGHT, FONT_ITALIC, FONT_CHARSET, FONT_OUT_PRECISION, FONT_CLIP_PRECISION,
    FONT_QUALITY, FONT_PITCH_AND_FAMILY, FONT_DEVICE_FIELDS
};

struct FontRecord {
    PSExtended header;      // type name "fonttype"
    uint32_t serial;
    uint64_t glyph_cache_id;  // the glyph cache's key: unlike the serial, never given again
    PSDict* dict;
    int16_t kind;
    float units;            // glyph-space unit in text-space units
    float stroke_width;     // PaintType 2: StrokeWidth; -1 for filled fonts
    int32_t* widths;        // 256 widths x units x 65536, or none
    // Device fonts.
    PSObject ttf_file;
    int32_t device[FONT_DEVICE_FIELDS];
    uint8_t* map8;          // set by setfontmapping, or none
    uint16_t* map16;
    char* face_name;        // tracked allocation owned by the record
    // Outline fonts.
    PSObject encoding, charstrings;
    // Procedure fonts.
    PSObject build_char, build_glyph;
    // Composite fonts; the escape and shift bytes are -1 until looked up.
    int32_t fmap_type, esc_char, shift_in, shift_out;
    PSObject composite_encoding, fdep_vector, subs_vector;
};

// The record of an FID object, or none when it is not a font record.
FontRecord* Font_RecordOf(const PSObject& fid);

// makefontID on the operand stack (see the operator's stack diagram in
// graphics/ops_text.cpp): 0 with the FID pushed, or an error id with the
// operands left in place.
int32_t Font_MakeID();

// Selects a font dictionary: 0, or "invalidfont" after "setfont error
// <reason>" with nothing changed.
int32_t PS_setfont(PSDict* font);
// Selects a record with a font matrix, without checks; the current font
// dictionary is dropped.
void Font_SetCurrent(FontRecord* record, const Matrix* matrix);
// The current font as a dictionary: the selected one, else a copy of the
// current record's dictionary with the current font matrix; none without
// a current font.
PSDict* PS_currentfont();
// The font's PostScript name, or none. The text lives until the next call.
const char* Font_GetName(PSDict* font);

// A dictionary entry by name text, or none.
PSObject* Font_Lookup(PSDict* dict, const char* key);

// A key that code looks up again and again (a font's CharStrings at every
// glyph measured): its name's id is kept once the name exists, as the
// pool never drops a name, instead of the text hashed at each lookup. A
// text no program has made a name yet is looked for again next time and
// is not made one.
class FontKey {
public:
    constexpr explicit FontKey(const char* text) : text_(text) {}
    int32_t id();

private:
    const char* text_;
    std::atomic<int32_t> id_{-1};
};
PSObject* Font_Lookup(PSDict* dict, FontKey& key);

// The descendant font a decoded font number selects through the root's
// Encoding and FDepVector, or none when either does not lead to a
// dictionary (the character is then skipped).
PSDict* Font_Descendant(const FontRecord* root, int32_t font_number);

// Selects a record natively unless the scanner is collecting a procedure
// body; then the selection is appended to the body as
// "fontID [matrix] .app.setfont".
void PS_APPsetfont(FontRecord* record, const Matrix* matrix);

// Decodes one character of a composite font's string at position: the
// position after it (end when the string ends inside a character or a key
// is missing). The font number is carried from character to character.
const uint8_t* Font_DecodeComposite(FontRecord* record, const uint8_t* position, const uint8_t* end,
                                    int32_t* font_number, int32_t* code);
