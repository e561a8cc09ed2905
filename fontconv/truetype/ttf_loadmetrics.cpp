// ttf_loadmetrics: glyph keys to advance widths or glyph indices.
#include <algorithm>
#include <string>
#include <utility>

#include "fontconv/truetype/cff_reader.h"
#include "fontconv/truetype/ttf_cmap_reader.h"
#include "fontconv/truetype/ttf_glyph_keys.h"
#include "fontconv/truetype/ttf_post_names.h"
#include "fontconv/truetype/ttf_reader.h"
#include "ps/message.h"
#include "ps/names.h"

namespace {

// Where the glyph keys came from, in the order the sources are tried; None means that the request
// fails.
enum class KeySource { Post, Cff, Cmap, None };

// Fills one key per glyph from the first source that works: post names, then CFF names, then cmap
// codes. Sources are not mixed, so a glyph that a usable post table leaves unnamed keeps key 0.
KeySource FindKeys(TTFSource* s, const TTFDirectory& d, uint32_t numGlyphs, const PSObject* encoding,
                   std::vector<PSKey>* keys) {
    keys->assign(numGlyphs, 0);
    std::vector<int32_t> names;
    if (d.post.present && TTF_ReadPostNames(s, d.post, numGlyphs, false, &names)) {
        for (uint32_t g = 0; g < numGlyphs; ++g) (*keys)[g] = names[g];
        return KeySource::Post;
    }
    // An unusable post format falls through to the next source, but a cut file must stop here,
    // since eof remains set and would fail the later checks anyway.
    if (s->eof) return KeySource::None;
    if (d.cff.present) {
        // Seeking to the table's end proves that it lies inside the file before its bytes are
        // handed over as a raw pointer.
        TTF_Seek(s, size_t(d.cff.offset) + d.cff.length);
        if (TTF_CheckEOF(s)) return KeySource::None;
        if (CFF_LoadGlyphNames(s->bytes.data() + d.cff.offset, d.cff.length, int32_t(numGlyphs), &names)) {
            for (uint32_t g = 0; g < numGlyphs; ++g) (*keys)[g] = names[g];
            return KeySource::Cff;
        }
    }
    if (!TTF_Require(d.cmap, "cmap", *s)) return KeySource::None;
    // Several codes can lead to one glyph; the first key assigned stays and a differing one is
    // only reported.
    bool mapped = TTF_WalkCmap(s, d.cmap, numGlyphs, false, [&](uint32_t code, uint32_t glyph) {
        TTF_AssignKey(keys, glyph, TTF_CodeKey(code, encoding));
    });
    if (!mapped) return KeySource::None;
    // Glyphs 0 and 1 get their conventional names only after the walk, so a key found through the
    // cmap takes precedence.
    if (numGlyphs > 0 && !(*keys)[0]) (*keys)[0] = PS_intern(".notdef", 0);
    if (numGlyphs > 1 && !(*keys)[1]) (*keys)[1] = PS_intern(".null", 0);
    return KeySource::Cmap;
}

// Expects values to hold numGlyphs elements already. Widths stay in font units. With two metrics
// of 500 and 600 and four glyphs, the result is 500, 600, 600, 600.
bool ReadWidths(TTFSource* s, const TTFDirectory& d, const TTFFontValues& v, std::vector<int32_t>* values) {
    if (!TTF_Require(d.hhea, "hhea", *s) || !TTF_Require(d.hmtx, "hmtx", *s)) return false;
    TTF_Seek(s, d.hmtx.offset);
    uint32_t advance = 0;
    for (uint32_t g = 0; g < v.numGlyphs; ++g) {
        // Glyphs past numberOfHMetrics repeat the last advance.
        if (g < v.numberOfHMetrics) {
            advance = TTF_ReadUShort(s);
            TTF_ReadShort(s);  // lsb
        }
        (*values)[g] = int32_t(advance);
    }
    return !TTF_CheckEOF(s);
}

}  // namespace

PSDict* ttf_loadmetrics(const char* path, const PSObject* encoding, bool widths) {
    TTFSource source;
    if (!TTF_OpenSource(path, &source)) {
        PS_Message("ERROR: Can't open file: ", path);
        return nullptr;
    }
    TTFDirectory d;
    if (!TTF_ReadDirectory(&source, &d) || !TTF_Require(d.maxp, "maxp", source)) return nullptr;
    TTFFontValues v;
    TTF_ReadMaxp(&source, d.maxp, &v);
    TTF_ReadHead(&source, d.head, &v);
    TTF_ReadHhea(&source, d.hhea, &v);
    if (TTF_CheckEOF(&source)) return nullptr;

    // Each glyph adds at most one entry, so numGlyphs places are enough.
    PSDict* dict = PS_newdict(int32_t(v.numGlyphs));
    if (!dict) {
        PS_Message("ERROR: can't allocate dictionary", nullptr);
        return nullptr;
    }
    std::vector<PSKey> keys;
    KeySource from = FindKeys(&source, d, v.numGlyphs, encoding, &keys);
    if (from == KeySource::None) return nullptr;

    std::vector<int32_t> values(v.numGlyphs);
    if (widths) {
        if (!ReadWidths(&source, d, v, &values)) return nullptr;
    } else {
        // Without widths, a glyph's value is its own index, and hhea and hmtx are not required.
        for (uint32_t g = 0; g < v.numGlyphs; ++g) values[g] = int32_t(g);
    }

    std::vector<std::pair<PSKey, int32_t>> entries;
    uint32_t unmapped = 0;
    for (uint32_t g = 0; g < v.numGlyphs; ++g) {
        if (keys[g]) entries.emplace_back(keys[g], values[g]);
        else ++unmapped;
    }
    // Glyphs that a post table leaves unnamed are skipped without this warning.
    if (from != KeySource::Post && unmapped) {
        std::string text = "(..." + std::string(TTF_BaseName(path)) + ") unmapped " + std::to_string(unmapped) + " glyphs.";
        PS_Message("WARNING: ttf_loadmetrics", text.c_str());
    }
    // Stored in key order, each entry lands at the end of the sorted
    // entries; a name that two glyphs share keeps the later glyph's value.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The sort has to be stable: if glyphs 3 and 7 share a name, 3 is stored first and 7 then
    // replaces it. An unstable sort could swap the two.
    for (const auto& [key, value] : entries) {
        if (!PS_def(dict, key, PS_make_int(value))) {
            PS_Message("ERROR: can't allocate dictionary", nullptr);
            return nullptr;
        }
    }
    return dict;
}
