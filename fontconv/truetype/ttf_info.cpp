// ttf_info: a dictionary that describes a font file.
#include <cstring>

#include "fontconv/truetype/cff_reader.h"
#include "fontconv/truetype/ttf_cmap_reader.h"
#include "fontconv/truetype/ttf_post_names.h"
#include "fontconv/truetype/ttf_reader.h"
#include "ps/composite.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/vm.h"

namespace {

// Indexed by name ID, so the order must not change: ID 4 is stored as FullName.
const char* const kNameKeys[8] = {"Copyright", "Family", "Style", "UID", "FullName", "Version", "FontName", "TradeMark"};

bool Define(PSDict* dict, const char* key, const PSObject& value) { return PS_def(dict, PS_intern(key, 0), value) != 0; }

// Returns false without a message when the string cannot be allocated; otherwise the bytes are
// copied, so the entry does not depend on the source buffer.
bool DefineBytes(PSDict* dict, const char* key, const uint8_t* bytes, uint32_t length) {
    PSObject text = PS_newstring(length);
    if (!text.value.string) return false;
    std::memcpy(text.value.string, bytes, length);
    return Define(dict, key, text);
}

// Name IDs 0-7 from the first Windows record of each with any text; the
// bytes stay as stored (UTF-16BE).
bool DefineNames(TTFSource* s, const TTFTableRef& t, PSDict* dict) {
    TTF_Seek(s, size_t(t.offset) + 2);
    uint32_t count = TTF_ReadUShort(s);
    size_t storage = size_t(t.offset) + TTF_ReadUShort(s);
    bool done[8] = {};
    for (uint32_t i = 0; i < count && !s->eof; ++i) {
        // Each record is sought afresh because fetching the previous string moved the read
        // position away from the records. Record 2 starts 6 + 24 = 30 bytes into the table.
        TTF_Seek(s, size_t(t.offset) + 6 + 12 * size_t(i));
        uint32_t platform = TTF_ReadUShort(s);
        TTF_ReadUShort(s);  // encoding
        TTF_ReadUShort(s);  // language
        uint32_t id = TTF_ReadUShort(s);
        uint32_t length = TTF_ReadUShort(s);
        uint32_t offset = TTF_ReadUShort(s);
        // An empty record is skipped without setting done, so a later Windows record with the same
        // ID can still supply the text.
        if (platform != 3 || id > 7 || done[id] || length == 0) continue;
        TTF_Seek(s, storage + offset);
        // The seek above checks only where the string starts. Its end must be checked too, since
        // the bytes are copied straight from the buffer; setting eof lets the common exit report a
        // cut file.
        if (storage + offset + length > s->bytes.size()) {
            s->eof = true;
            break;
        }
        if (!DefineBytes(dict, kNameKeys[id], s->bytes.data() + storage + offset, length)) return false;
        done[id] = true;
    }
    return !TTF_CheckEOF(s);
}

// "CMap": 256 places, one per high byte; a used place holds a row of 256
// 16-bit glyph indices.
bool DefineCMap(TTFSource* s, const TTFTableRef& t, uint32_t numGlyphs, PSDict* dict) {
    PSObject rows = PS_newarray(256);
    if (!rows.value.array) return false;
    bool allocated = true;
    // The callback returns nothing and cannot stop the walk, so a failed row allocation is
    // remembered in a flag and tested afterwards. Code 0x20AC goes to row 0x20, column 0xAC; with
    // 256 rows, the index needs codes below 0x10000.
    bool mapped = TTF_WalkCmap(s, t, numGlyphs, true, [&](uint32_t code, uint32_t glyph) {
        PSObject& row = rows.value.array[code >> 8];
        if (PS_typeof(row) != PS_UNICODESTRING) {
            auto* codes = static_cast<uint16_t*>(PS_alloc(256, sizeof(uint16_t)));
            if (!codes) {
                allocated = false;
                return;
            }
            // Zeroed so that codes the walk does not report read as glyph 0.
            std::memset(codes, 0, 256 * sizeof(uint16_t));
            row = PS_make(PS_UNICODESTRING, 256);
            row.value.unicode = codes;
            PS_stamp(row);
        }
        row.value.unicode[code & 0xFF] = uint16_t(glyph);
    });
    return mapped && allocated && Define(dict, "CMap", rows);
}

bool DefinePost(TTFSource* s, const TTFTableRef& t, uint32_t numGlyphs, PSDict* dict) {
    std::vector<int32_t> names;
    if (!TTF_ReadPostNames(s, t, numGlyphs, true, &names)) return false;
    PSObject array = PS_newarray(numGlyphs);
    if (!array.value.array) return false;
    int32_t notdef = PS_intern(".notdef", 0);
    // The array needs a name in each place, so id 0, meaning the table names none, becomes
    // .notdef.
    for (uint32_t g = 0; g < numGlyphs; ++g) array.value.array[g] = PS_make_name(names[g] ? names[g] : notdef, false);
    return Define(dict, "Post", array);
}

}  // namespace

PSDict* ttf_info(const char* path) {
    TTFSource source;
    if (!TTF_OpenSource(path, &source)) {
        PS_Message("ERROR: Can't open file: ", path);
        return nullptr;
    }
    TTFDirectory d;
    if (!TTF_ReadDirectory(&source, &d)) return nullptr;
    // These three tables are mandatory. head and OS/2 are optional, and the values taken from them
    // stay 0 when they are absent.
    if (!TTF_Require(d.maxp, "maxp", source) || !TTF_Require(d.name, "name", source) ||
        !TTF_Require(d.cmap, "cmap", source))
        return nullptr;
    TTFFontValues v;
    TTF_ReadMaxp(&source, d.maxp, &v);
    TTF_ReadHead(&source, d.head, &v);
    TTF_ReadOS2(&source, d.os2, &v);
    // eof stays set once raised, so this single check covers all three readers above.
    if (TTF_CheckEOF(&source)) return nullptr;

    // The keys defined in this file come to at most 20: eight names, CMap, Post, seven numbers and
    // three byte strings.
    PSDict* dict = PS_newdict(22);
    if (!dict) {
        PS_Message("ERROR: can't allocate dictionary", nullptr);
        return nullptr;
    }
    if (!DefineNames(&source, d.name, dict) || !DefineCMap(&source, d.cmap, v.numGlyphs, dict)) return nullptr;
    bool post = d.post.present && DefinePost(&source, d.post, v.numGlyphs, dict);
    // A false result from the post table has two meanings. An unsupported format leaves eof clear
    // and allows the CFF names to be tried; a cut file ends the whole request.
    if (source.eof) return nullptr;
    if (!post && d.cff.present) {
        // This seek is only a bounds check: it sets eof if the table's end lies beyond the file,
        // before the CFF code gets a raw pointer and length.
        TTF_Seek(&source, size_t(d.cff.offset) + d.cff.length);
        if (TTF_CheckEOF(&source)) return nullptr;
        CFF_LoadPostArray(source.bytes.data() + d.cff.offset, d.cff.length, int32_t(v.numGlyphs), dict);
    }
    const std::pair<const char*, uint32_t> numbers[] = {
        {"numGlyphs", v.numGlyphs},     {"unitsPerEm", v.unitsPerEm}, {"macStyle", v.macStyle},
        {"WeightClass", v.weightClass}, {"WidthClass", v.widthClass}, {"fsType", v.fsType},
        {"fsSelection", v.fsSelection}};
    bool ok = true;
    // After the first failed definition, ok stays false and the remaining ones are skipped.
    for (const auto& [key, value] : numbers) ok = ok && Define(dict, key, PS_make_int(int32_t(value)));
    ok = ok && DefineBytes(dict, "Panose", v.panose, sizeof v.panose) &&
         DefineBytes(dict, "UnicodeRange", v.unicodeRange, sizeof v.unicodeRange) &&
         DefineBytes(dict, "CodePageRange", v.codePageRange, sizeof v.codePageRange);
    return ok ? dict : nullptr;
}
