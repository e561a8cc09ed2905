// The font and text operators of the graphics family.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/document_settings.h"
#include "graphics/font_charpath.h"
#include "graphics/font_record.h"
#include "graphics/glyph_cache.h"
#include "graphics/matrix_array.h"
#include "graphics/number_string.h"
#include "graphics/ops_support.h"
#include "graphics/ops_text.h"
#include "graphics/show.h"
#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/safe_mode.h"
#include "ps/undo.h"
#include "ps/vm.h"

namespace {

// Selects fonts, shows and measures strings, and manages font maps and the glyph cache for the ids
// that OPG_text_group dispatches. Most operators check their operands, copy the objects they need,
// pop them and then call the engine, often through Show_String. The current font, font matrix and
// point in PS_GState are shared by all of this, so code that only measures puts the point back.
// PS_Show links a running glyph procedure with setcharwidth and setcachedevice, and charpath_depth
// makes the path operators hold back their painting.
bool is_string(const PSObject& o) { return PS_typeof(o) == PS_STRING; }
// Unsigned bytes keep codes above 127 positive when they are pushed as integers, as op_kshow does.
const uint8_t* bytes_of(const PSObject& o) { return reinterpret_cast<const uint8_t*>(o.value.string); }

// Shows a whole string: the engine takes 256 bytes at a time.
int32_t show_all(const uint8_t* bytes, uint32_t length) {
    for (uint32_t at = 0; at < length; at += SHOW_RUN_BYTES) {
        // A string of 600 bytes goes out in runs of 256, 256 and 88. An empty string makes no call
        // and counts as success.
        uint32_t n = length - at < SHOW_RUN_BYTES ? length - at : SHOW_RUN_BYTES;
        // The 1 asks for drawing, where the measuring calls pass 0. An error stops the loop, but
        // the runs before it have already been shown.
        if (int32_t error = Show_String(bytes + at, static_cast<int32_t>(n), 0, 1, nullptr, nullptr, 0)) return error;
    }
    return 0;
}

// string stringwidth wx wy
int32_t op_stringwidth(GraphCall& call) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    if (!is_string(PS_top())) return call.fail(PSE_typecheck);
    PSObject s = PS_top();
    --PS_ocount;
    // Measuring may move the current point, while stringwidth has to leave it where it was, so it
    // is saved here and put back after the loop.
    const float point[2] = {PS_GState.point[0], PS_GState.point[1]};
    float total[2] = {0, 0};
    for (uint32_t at = 0; at < s.length; at += SHOW_RUN_BYTES) {
        uint32_t n = s.length - at < SHOW_RUN_BYTES ? s.length - at : SHOW_RUN_BYTES;
        float dx = 0, dy = 0;
        // A failed run gives the width 0 0 instead of an error, dropping the sum so far. Leaving
        // by break still restores the point and pushes two results.
        if (Show_String(bytes_of(s) + at, static_cast<int32_t>(n), 0, 0, &dx, &dy, 0) != 0) {
            total[0] = total[1] = 0;
            break;
        }
        total[0] += dx;
        total[1] += dy;
    }
    PS_GState.point[0] = point[0];
    PS_GState.point[1] = point[1];
    PS_push_real(total[0]);
    PS_push_real(total[1]);
    return 0;
}

// string bool charpath
int32_t op_charpath(GraphCall& call) {
    if (int32_t e = Op_Need(2)) return call.fail(e);
    if (!is_string(PS_top(1)) || PS_typeof(PS_top()) != PS_BOOLEAN) return call.fail(PSE_typecheck);
    if (PS_GState.path.count == 0) return call.fail(PSE_nocurrentpoint);
    PSDict* font = Show_CurrentFontDict();
    PSObject* type = Font_Lookup(font, "FontType");
    if (!PS_GState.font || !type || PS_typeof(*type) != PS_INTEGER) return call.fail(PSE_invalidfont);
    PSObject s = PS_top(1);
    PS_ocount -= 2;
    int32_t error;
    // A Type 3 font draws its glyphs with procedures, so the string is really shown. The raised
    // depth turns painting, clipping and newpath into no-ops, and the path the procedures build
    // remains.
    if (type->value.integer == 3) {
        ++PS_Graphics.charpath_depth;
        // The error is held until the depth has been lowered again; returning at once would leave
        // painting suspended for everything that follows.
        error = show_all(bytes_of(s), s.length);
        --PS_Graphics.charpath_depth;
    } else {
        // The current font matrix, as show uses: a natively selected font
        // has no FontMatrix of the size it is drawn at.
        error = Font_CharPath(font, &PS_GState.font_matrix, bytes_of(s), static_cast<int32_t>(s.length), 0);
    }
    return error ? call.fail(error) : 0;
}

// cx cy char ax ay string awidthshow (and its short forms)
int32_t op_awidthshow(GraphCall& call, int id) {
    // Operand counts are 3 for ashow, 4 for widthshow and 6 for awidthshow.
    const int operands = id == 103 ? 3 : id == 104 ? 4 : 6;
    if (int32_t e = Op_Need(operands)) return call.fail(e);
    if (!is_string(PS_top())) return call.fail(PSE_typecheck);
    // Amounts that a short form does not take stay 0, so one engine call serves all three
    // operators.
    float cx = 0, cy = 0, ax = 0, ay = 0;
    int32_t code = 0;
    if (id == 103) {
        // Op_Need has already made sure of the count, so a failure here can only be a wrong type.
        if (Op_NeedNumbers(2, 1)) return call.fail(PSE_typecheck);
        ax = Op_Number(PS_top(2));
        ay = Op_Number(PS_top(1));
    } else {
        // From the top, widthshow has string, char, cy, cx, which puts the code at depth 1. In
        // awidthshow ay and ax lie in between, so the code is at 3, with cy at 4 and cx at 5.
        const int c = id == 104 ? 1 : 3;  // depth of the character code
        if (PS_typeof(PS_top(c)) != PS_INTEGER || Op_NeedNumbers(2, c + 1)) return call.fail(PSE_typecheck);
        if (id == 105 && Op_NeedNumbers(2, 1)) return call.fail(PSE_typecheck);
        code = PS_top(c).value.integer;
        cx = Op_Number(PS_top(c + 2));
        cy = Op_Number(PS_top(c + 1));
        if (id == 105) {
            ax = Op_Number(PS_top(2));
            ay = Op_Number(PS_top(1));
        }
    }
    PSObject s = PS_top();
    PS_ocount -= operands;
    // Neither a missing font nor the engine's errors are raised here.
    PS_awidthshow(bytes_of(s), static_cast<int32_t>(s.length), code, cx, cy, ax, ay);
    return 0;
}

// string numarray xshow, yshow, xyshow: the displacements come from an
// array of numbers or an encoded number string
int32_t op_displacedshow(GraphCall& call, ShowAxes axes) {
    if (int32_t e = Op_Need(2)) return call.fail(e);
    const PSObject s = PS_top(1), numbers = PS_top();
    if (!is_string(s)) return call.fail(PSE_typecheck);
    // All displacements are collected and checked before anything is popped, so a bad entry at the
    // end of the array still finds both operands in place.
    std::vector<float> values;
    if (is_string(numbers)) {
        if (!NumberString_Decode(bytes_of(numbers), numbers.length, &values)) return call.fail(PSE_typecheck);
    } else if (PS_is_arraylike(numbers)) {
        values.resize(numbers.length);
        for (uint32_t i = 0; i < numbers.length; ++i) {
            const PSObject& v = numbers.value.array[i];
            if (PS_typeof(v) != PS_INTEGER && PS_typeof(v) != PS_REAL) return call.fail(PSE_typecheck);
            values[i] = Op_Number(v);
        }
    } else {
        return call.fail(PSE_typecheck);
    }
    if (!PS_GState.font) return call.fail(PSE_invalidfont);
    PS_ocount -= 2;
    const int32_t error =
        PS_displacedshow(bytes_of(s), static_cast<int32_t>(s.length), values.data(), values.size(), axes);
    if (error) {
        // The pop only lowered the count, so adding 2 uncovers the same two slots before the error
        // is raised.
        PS_ocount += 2;
        return call.fail(error);
    }
    return 0;
}

// proc string kshow
int32_t op_kshow(GraphCall& call) {
    if (int32_t e = Op_Need(2)) return call.fail(e);
    if (!is_string(PS_top()) || !Op_IsProcedure(PS_top(1))) return call.fail(PSE_typecheck);
    if (!PS_GState.font) return call.fail(PSE_invalidfont);
    // Both objects are copied because the procedure uses the same operand stack and may overwrite
    // their old slots.
    PSObject s = PS_top(), proc = PS_top(1);
    PS_ocount -= 2;
    const uint8_t* b = bytes_of(s);
    for (uint32_t i = 0; i < s.length; ++i) {
        // The procedure runs between characters only. For "abc" it gets 97 98 after the a is shown
        // and 98 99 after the b; a string of one character never calls it.
        if (i > 0) {
            PS_push_int(b[i - 1]);
            PS_push_int(b[i]);
            // The procedure's result is passed up as it is, not raised again with call.fail. This
            // includes the code for exit, which unlike in pathforall is not turned into 0.
            if (int32_t error = PS_execobject(proc, call.frame)) return error;
        }
        // Showing one byte at a time means the point has already moved past the previous character
        // when the procedure runs, so it can adjust the spacing there.
        if (int32_t error = Show_String(b + i, 1, 0, 1, nullptr, nullptr, 0)) return call.fail(error);
    }
    return 0;
}

// proc string cshow
int32_t op_cshow(GraphCall& call) {
    if (int32_t e = Op_Need(2)) return call.fail(e);
    if (!is_string(PS_top()) || !Op_IsProcedure(PS_top(1))) return call.fail(PSE_typecheck);
    FontRecord* r = PS_GState.font;
    if (!r) return call.fail(PSE_invalidfont);
    PSObject s = PS_top(), proc = PS_top(1);
    PS_ocount -= 2;
    const uint8_t* p = bytes_of(s);
    const uint8_t* end = p + s.length;
    const Matrix root_matrix = PS_GState.font_matrix;
    // Selecting a descendant font below replaces these fields, so the root's values are saved
    // together with its matrix for the restore at the end.
    const PSObject root_dict = PS_GState.currentfont, root_font = PS_GState.root_font;
    int32_t font_number = 0, error = 0;
    while (p < end && !error) {
        int32_t code = *p;
        uint8_t byte = *p;
        const uint8_t* next = p + 1;
        if (r->kind == FONT_COMPOSITE) {
            code = -1;
            // Returns the start of the next character and fills in the descendant's number and the
            // code. A code still negative afterwards ends the walk without an error.
            next = Font_DecodeComposite(r, p, end, &font_number, &code);
            if (code < 0) break;
            PSDict* d = Font_Descendant(r, font_number);
            // A character whose descendant is missing is passed over, and the procedure is not
            // called for it.
            if (!d) { p = next; continue; }
            if ((error = PS_setfont(d)) != 0) break;
            Matrix m = root_matrix;
            // The descendant's own matrix applies first and the root's after it: a scale of 0.5
            // under a root of 12 gives 6. Starting from root_matrix each time keeps the scales
            // from piling up.
            Matrix_Concat(&m, &PS_GState.font_matrix);
            PS_GState.font_matrix = m;
            // The descendant is measured with the low byte only, while the procedure gets the
            // whole code. For code 321 the byte is 65.
            byte = static_cast<uint8_t>(code & 0xFF);
        }
        const float point[2] = {PS_GState.point[0], PS_GState.point[1]};
        float wx = 0, wy = 0;
        // This only measures, and the point is put back below. Any drawing is left to the
        // procedure.
        Show_String(&byte, 1, 0, 0, &wx, &wy, 0);
        PS_GState.point[0] = point[0];
        PS_GState.point[1] = point[1];
        PS_push_int(code);
        PS_push_real(wx);
        PS_push_real(wy);
        error = PS_execobject(proc, call.frame);
        p = next;
    }
    // Breaks and errors inside the loop also arrive here, so a composite font is put back in each
    // case. For other fonts the loop itself selects nothing, so nothing is restored.
    if (r->kind == FONT_COMPOSITE) {
        PS_GState.font = r;
        PS_GState.font_matrix = root_matrix;
        PS_GState.currentfont = root_dict;
        PS_GState.root_font = root_font;
        // The fields above are written directly and not through PS_setfont, so the change of font
        // has to be flagged by hand.
        PS_Graphics.font_changed = true;
    }
    return error;
}

// Room for a font record's map, where it lasts exactly as long as the
// record: in the record's own VM (a global font's map would otherwise
// dangle after the page's restore). A local record older than the save
// gets its old map pointers back with the restore; one of the program's
// global fonts takes no map from document content.
int32_t map_room(FontRecord* r, uint32_t count, uint32_t size, void** room) {
    const bool global = (r->header.flags & PS_DICT_GLOBAL) != 0;
    if (global) {
        if (int32_t e = PS_SafeHeaderChangeCheck(&r->header)) return e;
    } else if (r->header.save_level < PS_SaveLevel()) {
        // The two map pointers are kept as bytes, as string contents are.
        static_assert(offsetof(FontRecord, map16) == offsetof(FontRecord, map8) + sizeof(uint8_t*));
        // One undo entry covers both pointers, which the assertion proves to be adjacent. It must
        // be recorded before the caller stores the new map.
        if (int32_t e = PS_SaveUndo(PS_UNDO_STRING_BYTES, &r->map8, sizeof r->map8 + sizeof r->map16, nullptr))
            return e;
    }
    const int mode = PS_AllocMode;
    PSDict* const context = PS_DynaContext;
    // The allocator takes its VM from these globals. They are set for this one allocation and put
    // back before the result is tested, so a failure does not leave them changed.
    PS_AllocMode = global ? 1 : 0;
    PS_DynaContext = nullptr;
    *room = PS_alloc(count, size);
    PS_AllocMode = mode;
    PS_DynaContext = context;
    return *room ? 0 : PSE_VMerror;
}

// fontID map setfontmapping
int32_t op_setfontmapping(GraphCall& call) {
    if (int32_t e = Op_Need(2)) return call.fail(e);
    FontRecord* r = Font_RecordOf(PS_top(1));
    const PSObject& map = PS_top();
    if (!r) return call.fail(PSE_typecheck);
    void* room = nullptr;
    if (PS_typeof(map) == PS_STRING && map.length == 256) {
        if (int32_t e = map_room(r, 256, 1, &room)) return call.fail(e);
        // The font keeps its own copy, so later changes to the operand string do not reach it.
        std::memcpy(room, map.value.string, 256);
        r->map8 = static_cast<uint8_t*>(room);
        // At most one map may be set. op_getfontmapping looks at map8 first, so a map8 left behind
        // would hide a newer map16.
        r->map16 = nullptr;
    } else if ((PS_typeof(map) == PS_STRING && map.length == 512) ||
               (PS_typeof(map) == PS_UNICODESTRING && map.length == 256)) {
        // Both accepted forms hold 512 bytes: a plain string counts bytes, and a Unicode string
        // counts 256 units of two bytes.
        if (int32_t e = map_room(r, 256, sizeof(uint16_t), &room)) return call.fail(e);
        if (PS_typeof(map) == PS_UNICODESTRING)
            std::memcpy(room, map.value.unicode, 512);
        else
            std::memcpy(room, map.value.string, 512);
        r->map16 = static_cast<uint16_t*>(room);
        r->map8 = nullptr;
    } else if (PS_typeof(map) == PS_STRING || PS_typeof(map) == PS_UNICODESTRING) {
        // The type is right but the length is not, as with a string of 300 bytes, so this is
        // rangecheck and not typecheck.
        return call.fail(PSE_rangecheck);
    } else {
        return call.fail(PSE_typecheck);
    }
    PS_ocount -= 2;
    return 0;
}

// fontID getfontmapping map
int32_t op_getfontmapping(GraphCall& call) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    FontRecord* r = Font_RecordOf(PS_top());
    if (!r) return call.fail(PSE_typecheck);
    // A font without a map answers null.
    PSObject out = PS_make_null();
    if (r->map8 || r->map16) {
        out = PS_newstring(r->map8 ? 256 : 512);
        if (!out.value.string) return call.fail(PSE_VMerror);
        if (r->map8)
            std::memcpy(out.value.string, r->map8, 256);
        else
            std::memcpy(out.value.string, r->map16, 512);
        if (r->map16) {
            // The 16-bit map was allocated as a 512-byte string. Only its type bits are exchanged,
            // keeping the other flags, and the length becomes 256 because Unicode strings count
            // two-byte units.
            out.type = static_cast<uint8_t>((out.type & ~PS_TYPE_MASK) | PS_UNICODESTRING);
            out.length = 256;
        }
    }
    PS_top() = out;
    return 0;
}

// wx wy setcharwidth / wx wy llx lly urx ury setcachedevice
int32_t op_setcharwidth(GraphCall& call, int operands) {
    if (int32_t e = Op_NeedNumbers(operands)) return call.fail(e);
    // The width lies deepest: at depths 5 and 4 for setcachedevice, 1 and 0 for setcharwidth. The
    // four bounding box numbers are checked but not used here.
    float wx = Op_Number(PS_top(operands - 1)), wy = Op_Number(PS_top(operands - 2));
    PS_ocount -= operands;
    // A width is a distance, so it is taken to device space without the translation of the CTM.
    Matrix_DTransform(&PS_GState.CTM, &wx, &wy);
    PS_Show.char_width[0] = wx;
    PS_Show.char_width[1] = wy;
    // Only setcachedevice marks the glyph as cached, and only while a glyph procedure is running.
    if (operands == 6 && PS_Show.glyph_procedure > 0) PS_Show.glyph_cached = 1;
    // Measuring needs nothing more of the glyph procedure.
    return PS_Show.stringwidth_depth > 0 ? PSE_invalidexit : 0;
}

// Only the upper end is cut, because pushed integers have 32 bits: 3000000000 becomes 2147483647.
int32_t clamped(int64_t value) { return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)); }

// The glyph cache as the language reports a font cache: bytes kept and
// their bound, font-and-matrix pairs kept (there is no bound of their
// own), glyphs kept (likewise), and the bound again as the largest
// bitmap kept.
int32_t op_cachestatus(GraphCall& call) {
    // Room for all seven results is checked first, so the operator pushes either all of them or
    // none.
    if (PS_ocount + 7 > PS_OSTACK_SIZE) return call.fail(PSE_stackoverflow);
    const GlyphCacheStats stats = GlyphCache_Stats();
    const int32_t limit = clamped(GlyphCache_Limit());
    const int32_t fonts = clamped(static_cast<int64_t>(stats.fonts));
    const int32_t glyphs = clamped(static_cast<int64_t>(stats.glyphs));
    for (int32_t value : {clamped(stats.bytes), limit, fonts, fonts, glyphs, glyphs, limit}) PS_push_int(value);
    return 0;
}

}  // namespace

int32_t OPG_text_group(int id, GraphCall& call) {
    switch (id) {
    case 73:
        return op_charpath(call);
    case 91:  // definefont, findfont, scalefont, makefont: the prolog's
        if (PS_ocount < 2) return call.fail(PSE_stackunderflow);
        return call.fail(PSE_unregistered);
    case 93: case 94: case 95:
        return call.fail(PSE_unregistered);
    case 92: {  // see Font_MakeID
        int32_t error = Font_MakeID();
        return error ? call.fail(error) : 0;
    }
    case 96: {  // dict setfont
        if (int32_t e = Op_Need(1)) return call.fail(e);
        if (PS_typeof(PS_top()) != PS_DICT) return call.fail(PSE_typecheck);
        // The dictionary is popped only after the font has been set, so on an error it is still on
        // the stack.
        if (int32_t error = PS_setfont(PS_top().value.dict)) return call.fail(error);
        --PS_ocount;
        return 0;
    }
    case 97: {  // fontID matrix-array .app.setfont
        if (int32_t e = Op_Need(2)) return call.fail(e);
        FontRecord* r = Font_RecordOf(PS_top(1));
        Matrix m;
        // The tests run from left to right, so the matrix is read only once the operand is known
        // to be an array. Each failure gives typecheck.
        if (!r || (PS_typeof(PS_top()) != PS_ARRAY && PS_typeof(PS_top()) != PS_PACKEDARRAY) ||
            Matrix_FromArray(PS_top(), &m) != 0)
            return call.fail(PSE_typecheck);
        PS_ocount -= 2;
        Font_SetCurrent(r, &m);
        return 0;
    }
    case 98:  // currentfont dict
    case 99:  // rootfont dict
    case 100: {  // currentfontdict dict
        PSDict* d = nullptr;
        // Without a root font dictionary, rootfont falls through to the last branch and answers
        // like currentfont.
        if (id == 99 && PS_typeof(PS_GState.root_font) == PS_DICT) d = PS_GState.root_font.value.dict;
        else if (id == 100) d = Show_CurrentFontDict();
        else d = PS_currentfont();
        // If there is no font, this dictionary object with a null pointer is what gets pushed.
        PSObject o = PS_make(PS_DICT);
        o.value.dict = d;
        if (d) o = PS_dictobject(d);
        PS_push(o);
        return 0;
    }
    case 101: {  // string show
        if (int32_t e = Op_Need(1)) return call.fail(e);
        if (!is_string(PS_top())) return call.fail(PSE_typecheck);
        if (!PS_GState.font) return call.fail(PSE_invalidfont);
        PSObject s = PS_top();
        --PS_ocount;
        if (int32_t error = show_all(bytes_of(s), s.length)) return call.fail(error);
        return 0;
    }
    case 102: {  // name glyphshow
        if (int32_t e = Op_Need(1)) return call.fail(e);
        if (PS_typeof(PS_top()) != PS_NAME) return call.fail(PSE_typecheck);
        if (!PS_GState.font) return call.fail(PSE_invalidfont);
        int32_t name = static_cast<int32_t>(PS_top().value.word);
        --PS_ocount;
        // With no bytes given, the glyph is chosen by the name in the third argument, which is 0
        // in the calls that show strings.
        if (int32_t error = Show_String(nullptr, 0, name, 1, nullptr, nullptr, 0)) return call.fail(error);
        return 0;
    }
    case 103: case 104: case 105:
        return op_awidthshow(call, id);
    case 106:
        return op_kshow(call);
    case 156:
        return op_displacedshow(call, ShowAxes::x);
    case 157:
        return op_displacedshow(call, ShowAxes::y);
    case 158:
        return op_displacedshow(call, ShowAxes::xy);
    case 107:
        return op_cshow(call);
    case 108:
        return op_stringwidth(call);
    case 109:  // - cachestatus bsize bmax msize mmax csize cmax blimit
        return op_cachestatus(call);
    case 110:
        return op_setcharwidth(call, 6);
    case 111:
        return op_setcharwidth(call, 2);
    case 112:  // bytes setcachelimit -: the glyph cache's memory bound
        if (int32_t e = Op_Need(1)) return call.fail(e);
        if (PS_typeof(PS_top()) != PS_INTEGER) return call.fail(PSE_typecheck);
        DocumentSettings_Keep();
        GlyphCache_SetLimit(PS_top().value.integer);
        --PS_ocount;
        return 0;
    case 113:
        return op_setfontmapping(call);
    case 114:
        return op_getfontmapping(call);
    case 152:
        return OP_fontmapline(call);
    case 154:
        return OP_fontbyfullname(call);
    case 155:
        return OP_fontsubstitute(call);
    default:
        return OPG_NOT_HERE;
    }
}
