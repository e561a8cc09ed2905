// ToUnicode CMaps: for each encoding, the Unicode text of its codes, so
// that readers can extract and search the text of embedded fonts.
#include <cstdio>
#include <set>
#include <string>

#include "ps/dict.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/save.h"
#include "writers/glyph_name_unicode.h"
#include "writers/pdfwrite_fonts.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"
#include "writers/pdfwrite_stream_object.h"
#include "writers/pdfwrite_text.h"

namespace {

const char* const CMAP_HEAD =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<< /Registry (Pellix)\n"
    "/Ordering (Roravi)\n/Supplement 0\n>> def\n";
const char* const CMAP_TAIL = "endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

bool is_notdef(int32_t name) { return name == PS_intern(".notdef", 0); }

const PSObject* mapped(int32_t name) {
    PSDict* map = PDFWrite_GlyphMap();
    return map ? PS_lookup(map, name) : nullptr;
}

// Whether the encoding needs a CMap: some code names a glyph that has a
// Unicode value and is not among the names that need none; or its glyphs
// are drawing pieces, which a CMap gives no text, where a reader without
// one makes them up from their names.
bool needs_cmap(const PDFEncoding* e) {
    if (PDFWrite_NamedByCodes(e)) return true;
    PSDict* needless = PDFWrite_NoCMapNeeded();
    if (!needless) return true;
    for (int code = 0; code < 256; ++code) {
        const int32_t name = e->names[code];
        if (is_notdef(name) || PS_lookup(needless, name)) continue;
        if (mapped(name) || !PDFWrite_GlyphNameText(PS_namestring(name)).empty()) return true;
    }
    return false;
}

// Code points as UTF-16BE in hexadecimal, the form of a bfchar value.
std::string utf16_hex(const std::u32string& codes) {
    std::string hex;
    char unit[12];
    for (char32_t c : codes) {
        if (c >= 0x10000) {
            const unsigned v = static_cast<unsigned>(c) - 0x10000;
            std::snprintf(unit, sizeof unit, "%04x%04x", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
        } else {
            std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(c));
        }
        hex += unit;
    }
    return hex;
}

// The bfchar entries of the encoding and their number.
std::string entries(const PDFEncoding* e, int* count) {
    std::string text;
    char line[16];
    *count = 0;
    const bool pieces = PDFWrite_NamedByCodes(e);
    for (int code = 0; code < 256; ++code) {
        const int32_t name = e->names[code];
        if (is_notdef(name)) continue;
        if (pieces) {
            std::snprintf(line, sizeof line, "<%02x> <>\n", code);
            text += line;
            ++*count;
            continue;
        }
        const PSObject* value = mapped(name);
        if (value && PS_typeof(*value) == PS_INTEGER) {
            std::snprintf(line, sizeof line, "<%02x> <%04x>\n", code, static_cast<unsigned>(value->value.integer) & 0xFFFF);
            text += line;
        } else if (value && PS_typeof(*value) == PS_STRING) {
            // A string of any length: the entry is built in a std::string.
            std::snprintf(line, sizeof line, "<%02x> <", code);
            text += line;
            for (uint32_t i = 0; i < value->length; ++i) {
                std::snprintf(line, sizeof line, "%02x", static_cast<unsigned char>(value->value.string[i]));
                text += line;
            }
            text += ">\n";
        } else if (value) {
            PS_Message("WARNING: Unsupported type in Map dictionary", nullptr);
            continue;
        } else if (const std::u32string unicode = PDFWrite_GlyphNameText(PS_namestring(name)); !unicode.empty()) {
            std::snprintf(line, sizeof line, "<%02x> <", code);
            text += line + utf16_hex(unicode) + ">\n";
        } else {
            PS_Message("ToUnicode CMAP: not mapped glyph: ", PS_namestring(name));
            continue;
        }
        ++*count;
    }
    return text;
}

void write_cmap(PDFEncoding* e) {
    PDFBufferedStream stream;
    if (!PDFWrite_OpenBufferedStream(&stream)) return;
    PSStream* out = stream.out;
    int count = 0;
    const std::string bfchar = entries(e, &count);
    PDFWrite_PutString(out, CMAP_HEAD);
    PDFWrite_PutString(out, ("/CMapName /CMap" + std::to_string(e->object) + " def\n").c_str());
    PDFWrite_PutString(out, "/CMapType 2 def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n");
    PDFWrite_PutString(out, (std::to_string(count) + " beginbfchar\n").c_str());
    PDFWrite_PutString(out, bfchar.c_str());
    PDFWrite_PutString(out, CMAP_TAIL);
    e->cmap = PDFWrite_WriteBufferedStream(&stream);
}

}  // namespace

bool PDFWrite_NamedByCodes(const PDFEncoding* e) {
    std::set<int32_t> by_code;
    for (int code = 0; code < 128; ++code) {
        if (is_notdef(e->names[code])) continue;
        if (std::string(PS_namestring(e->names[code])) != "a" + std::to_string(code)) return false;
        by_code.insert(e->names[code]);
    }
    for (int code = 128; code < 256; ++code) {
        const int32_t name = e->names[code];
        if (!is_notdef(name) && !by_code.count(name) && name != PS_intern("space", 0)) return false;
    }
    return !by_code.empty();
}

int PDFWrite_ToUnicode() {
    const int level = PS_save();
    if (level < 0) return 0;
    const int loaded = PDFWrite_LoadUnicodeMaps();
    if (loaded)
        for (PDFEncoding* e = PDFWrite.encodings; e; e = e->next)
            if (!e->cmap && needs_cmap(e)) write_cmap(e);
    PS_restore(level, 1);
    // The maps were made inside the save level.
    PDFWrite_ForgetUnicodeMaps();
    return loaded;
}
