/*
 * Carries out the PostScript operators that convert, rename, inspect and install TrueType fonts.
 * TTF_Family hands out the name table and TTF_Dispatch, which notes the stack depth, lets Run pick
 * the handler for the id and raises the error code if one comes back. Handlers check their
 * operands before they start and take them off only once the work that can return an error is
 * done, so a failure leaves them in place. The trace level and the pool of installed fonts are
 * state that outlives a single call.
 */
#include "fontconv/convert/ttf_family.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fontconv/convert/convert_to_ttf.h"
#include "fontconv/convert/font_resources.h"
#include "fontconv/convert/ttf_name_edit.h"
#include "fontconv/truetype/ttf_font_values.h"
#include "fontconv/truetype/ttf_reader.h"
#include "fontconv/truetype/ttf_write.h"
#include "lokadis/lokadis.h"
#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/file_gate.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/stream.h"
#include "ps/vm.h"

// The ids must match the enum below, which Run switches on; the null name ends the list.
const PSOpName TTF_OperatorNames[] = {
    {0, "converttoTTF"},     {1, "editTTF"},         {2, "ttfnametable"},       {3, "loadttfmetric"},
    {4, "loadttfglyphs"},    {5, "ttfinfo"},         {6, "checksysfont"},       {7, "AddFontResource"},
    {8, "RemoveFontResource"}, {9, "ResourcePool"}, {10, "ClearResourcePool"}, {11, "TTFTrace"},
    {0, nullptr},
};

namespace {

enum : int {
    OP_CONVERT, OP_EDIT, OP_NAMETABLE, OP_METRIC, OP_GLYPHS, OP_INFO, OP_CHECKSYSFONT, OP_ADDFONT, OP_REMOVEFONT,
    OP_POOL, OP_CLEARPOOL, OP_TRACE,
};

int InitNothing() { return 0; }

// Operands are named by their depth below the top of the stack.
const PSObject& Operand(int depth) { return PS_top(depth); }
bool Is(int depth, int type) { return PS_typeof(Operand(depth)) == type; }
bool IsArray(int depth) { return Is(depth, PS_ARRAY) || Is(depth, PS_PACKEDARRAY); }

std::string Text(const PSObject& o) { return std::string(o.value.string ? o.value.string : "", o.length); }

// A path as the operators copy it into their 260-byte buffer: longer
// paths are cut.
std::string ShortPath(const PSObject& o) {
    std::string path = Text(o);
    // A path of 300 characters keeps its first 259, which leaves one byte of the 260 for the
    // closing zero.
    if (path.size() >= TTF_PATH_BUFFER) path.resize(TTF_PATH_BUFFER - 1);
    return path;
}

// Loads the font of a path operand: 0 and the font, or the error.
int32_t LoadFont(const PSObject& pathObject, TTFFont** font) {
    // A cut path could name another file, so here, unlike in ShortPath, a path of 260 bytes or
    // more is refused.
    if (pathObject.length >= TTF_PATH_BUFFER) return PSE_rangecheck;
    std::string path = Text(pathObject);
    struct stat info;
    // The stat separates a file that cannot be reached (undefinedfilename) from one that is there
    // but does not load as a font (rangecheck).
    if (PS_GatedStat(path, &info) != 0) return PSE_undefinedfilename;
    *font = ttf_load(path.c_str());
    return *font ? 0 : PSE_rangecheck;
}

int32_t RequireNameTable(TTFFont* font, const std::string& path) {
    if (font->slots[TTF_SLOT_NAME] && font->slots[TTF_SLOT_NAME]->body) return 0;
    PS_Message("ERROR: Can't find name table in: ", path.c_str());
    return PSE_rangecheck;
}

// familyName weight italic kind encoding output font converttoTTF -
int32_t ConvertToTTF() {
    // Operand itself checks no count, so the stack depth must be known before an operand is looked
    // at.
    if (PS_ocount < 7) return PSE_stackunderflow;
    if (!Is(0, PS_DICT) || !Is(1, PS_FILE) || !IsArray(2) || !Is(3, PS_INTEGER) || !Is(4, PS_INTEGER) ||
        !Is(5, PS_INTEGER) || !Is(6, PS_STRING))
        return PSE_typecheck;
    int32_t kind = Operand(3).value.integer;
    // Kind 0 reaches the converter as 0 and kind 2 as 1; 1 is refused like any other number.
    if (kind != 0 && kind != 2) return PSE_rangecheck;
    const PSObject encoding = Operand(2);
    if (encoding.length != 256) return PSE_rangecheck;
    PSDict* font = Operand(0).value.dict;
    PSObject* fontType = PS_lookup(font, PS_intern("FontType", 1));
    if (!fontType) {
        PS_Message("ConvertToTTF: ", "Font Type is missed.");
        return PSE_typecheck;
    }
    if (PS_typeof(*fontType) != PS_INTEGER || fontType->value.integer != 1) {
        PS_Message("ConvertToTTF: ", "Invalid font type.");
        return PSE_typecheck;
    }
    PSStream* out = nullptr;
    if (int32_t error = PS_streamof(Operand(1), &out)) return error;
    TTFConvertStyle style{Text(Operand(6)), Operand(5).value.integer, Operand(4).value.integer};
    if (int32_t error = Convert_to_TTF(font, encoding, out, kind == 2 ? 1 : 0, style)) return error;
    PS_ocount -= 7;
    return 0;
}

// newName output path editTTF -
int32_t EditTTF() {
    if (PS_ocount < 3) return PSE_stackunderflow;
    if (!Is(0, PS_STRING) || !Is(1, PS_FILE) || !Is(2, PS_STRING)) return PSE_typecheck;
    PSStream* out = nullptr;
    // The stream is resolved before the font is loaded, so this early return has no font to free.
    if (int32_t error = PS_streamof(Operand(1), &out)) return error;
    TTFFont* font = nullptr;
    if (int32_t error = LoadFont(Operand(0), &font)) return error;
    int32_t error = RequireNameTable(font, Text(Operand(0)));
    if (!error) {
        TTF_RenameFont(font, Text(Operand(2)));
        if (MakeTTF_Write(font, out) != 0) error = PSE_ioerror;
    }
    // Reached with and without an error, so the loaded font is freed either way.
    TTF_FreeFont(font);
    if (!error) PS_ocount -= 3;
    return error;
}

// buffer nameID path ttfnametable substring
int32_t NameTable() {
    if (PS_ocount < 3) return PSE_stackunderflow;
    if (!Is(0, PS_STRING) || !Is(1, PS_INTEGER) || !Is(2, PS_STRING)) return PSE_typecheck;
    TTFFont* font = nullptr;
    if (int32_t error = LoadFont(Operand(0), &font)) return error;
    std::string bytes;
    int32_t error = RequireNameTable(font, Text(Operand(0)));
    if (!error) TTF_NameString(font, uint32_t(Operand(1).value.integer), &bytes);
    TTF_FreeFont(font);
    if (error) return error;
    // This copies only the string object, so the result is a shortened view of the caller's
    // buffer, whose characters are overwritten in place. With "Small Family" and a 5-byte buffer,
    // n is 5 and the result is (Small).
    PSObject buffer = Operand(2);
    uint32_t n = uint32_t(bytes.size()) < buffer.length ? uint32_t(bytes.size()) : buffer.length;
    if (n) std::memcpy(buffer.value.string, bytes.data(), n);
    buffer.length = n;
    PS_ocount -= 3;
    PS_push(buffer);
    return 0;
}

// path [encoding] loadttfmetric dict unitsPerEm box
// path [encoding] loadttfglyphs dict
int32_t LoadMetrics(bool widths) {
    if (PS_ocount < 1) return PSE_stackunderflow;
    int pathDepth = 0;
    const PSObject* encoding = nullptr;
    // An array on top is the optional encoding and moves the path one place down.
    if (IsArray(0)) {
        if (Operand(0).length != 256) return PSE_rangecheck;
        if (PS_ocount < 2) return PSE_stackunderflow;
        encoding = &Operand(0);
        pathDepth = 1;
    }
    if (!Is(pathDepth, PS_STRING)) return PSE_typecheck;
    const PSObject& pathObject = Operand(pathDepth);
    if (pathObject.length >= TTF_PATH_BUFFER) return PSE_rangecheck;
    // The path is copied because it is used again after its operand has left the stack.
    std::string path = Text(pathObject);
    // encoding points into the operand stack, so this call must come before the operands are
    // popped.
    PSDict* dict = ttf_loadmetrics(path.c_str(), encoding, widths);
    if (!dict) return PSE_rangecheck;
    PS_ocount -= pathDepth + 1;
    PS_push(PS_dictobject(dict));
    // loadttfglyphs ends here with its dict; loadttfmetric goes on to read the head table for the
    // em size and the font box.
    if (!widths) return 0;
    TTFSource source;
    TTFDirectory directory;
    TTFFontValues values;
    if (TTF_OpenSource(path.c_str(), &source) && TTF_ReadDirectory(&source, &directory))
        TTF_ReadHead(&source, directory.head, &values);
    PS_push_int(int32_t(values.unitsPerEm));
    PSObject box = PS_newarray(4);
    const int32_t corners[4] = {values.xMin, values.yMin, values.xMax, values.yMax};
    if (box.value.array)
        for (int i = 0; i < 4; ++i) box.value.array[i] = PS_make_int(corners[i]);
    PS_push(box);
    return 0;
}

// path ttfinfo dict
int32_t TTFInfo() {
    if (PS_ocount < 1) return PSE_stackunderflow;
    if (!Is(0, PS_STRING)) return PSE_typecheck;
    if (Operand(0).length >= TTF_PATH_BUFFER) return PSE_rangecheck;
    PSDict* dict = ttf_info(Text(Operand(0)).c_str());
    if (!dict) return PSE_rangecheck;
    PS_top() = PS_dictobject(dict);
    return 0;
}

// faceName weight italic charset checksysfont bool
int32_t CheckSysFont() {
    if (PS_ocount < 4) return PSE_stackunderflow;
    if (!Is(0, PS_INTEGER) || !Is(1, PS_INTEGER) || !Is(2, PS_INTEGER) || !Is(3, PS_STRING)) return PSE_typecheck;
    std::string face = Text(Operand(3)).substr(0, 127);
    int flags = CheckSystemFont(face, Operand(2).value.integer, Operand(1).value.integer, Operand(0).value.integer);
    PS_ocount -= 4;
    // CheckSystemFont returns flags, and only 0 counts as true.
    PS_push_bool(flags == 0);
    return 0;
}

// path AddFontResource bool
int32_t AddFont() {
    if (PS_ocount < 1) return PSE_stackunderflow;
    if (!Is(0, PS_STRING)) return PSE_typecheck;
    std::string path = ShortPath(Operand(0));
    PS_Message("INFO: AddFontResource ", path.c_str());
    // A refused font is a false result, not a PostScript error; only an added one is passed on to
    // the pool.
    bool added = FontResource_Add(path);
    if (added) {
        PS_Message("INFO: AddFontResource ", "OK");
        LKDAddToPool(path.c_str());
    } else {
        // fontconfig gives no reason; the code is the one Windows gives
        // for a file that is not a font (ERROR_INVALID_DATA).
        char text[48];
        std::snprintf(text, sizeof text, " AddFontResource -> %ld", 13L);
        PS_Message(path.c_str(), text);
    }
    PS_ocount -= 1;
    PS_push_bool(added);
    return 0;
}

// path RemoveFontResource bool
int32_t RemoveFont() {
    if (PS_ocount < 1) return PSE_stackunderflow;
    if (!Is(0, PS_STRING)) return PSE_typecheck;
    // The path is cut just as in AddFont, so a long path means the same file in both.
    bool removed = FontResource_Remove(ShortPath(Operand(0)));
    PS_ocount -= 1;
    PS_push_bool(removed);
    return 0;
}

// ResourcePool string: the entries each ended by a zero byte.
int32_t ResourcePool() {
    std::string pool;
    // The pool is a row of zero-terminated entries closed by an empty one. Two 6-byte paths give
    // 14 bytes here: each keeps its own zero, and the closing empty entry is left out.
    if (const char* entry = LKDGetPool())
        for (; *entry; entry += std::strlen(entry) + 1) pool.append(entry, std::strlen(entry) + 1);
    PSObject text = PS_newstring(uint32_t(pool.size()));
    // A null pointer means failure only when there was something to store; an empty pool gives an
    // empty string.
    if (!text.value.string && !pool.empty()) return PSE_VMerror;
    if (!pool.empty()) std::memcpy(text.value.string, pool.data(), pool.size());
    PS_push(text);
    return 0;
}

// flags TTFTrace -
int32_t Trace() {
    if (PS_ocount < 1) return PSE_stackunderflow;
    if (!Is(0, PS_INTEGER)) return PSE_typecheck;
    TTF_Verbosity = Operand(0).value.integer;
    PS_ocount -= 1;
    return 0;
}

int32_t Run(int index) {
    switch (index) {
    case OP_CONVERT: return ConvertToTTF();
    case OP_EDIT: return EditTTF();
    case OP_NAMETABLE: return NameTable();
    case OP_METRIC: return LoadMetrics(true);
    case OP_GLYPHS: return LoadMetrics(false);
    case OP_INFO: return TTFInfo();
    case OP_CHECKSYSFONT: return CheckSysFont();
    case OP_ADDFONT: return AddFont();
    case OP_REMOVEFONT: return RemoveFont();
    case OP_POOL: return ResourcePool();
    case OP_CLEARPOOL: LKDClearPool(); return 0;
    case OP_TRACE: return Trace();
    default: return PSE_unregistered;
    }
}

}  // namespace

PSOpFamily TTF_Family() { return {TTF_OperatorNames, InitNothing, TTF_Dispatch, nullptr, nullptr, nullptr}; }

int32_t TTF_Dispatch(int index, PSExecFrame* frame, PSObject* object) {
    // The count is taken before the operator can change the stack, and PS_raise gets it along with
    // the error.
    int count = PS_ocount;
    int32_t error = Run(index);
    return error ? PS_raise(error, frame, object, count) : 0;
}
