// TeX fonts as the DVI pages use them: one process-wide pool of records by
// name, each with the metrics of its TFM file, or, for a virtual font, the
// widths, local fonts and character packets of its VF (or OVF) file.
//
// Records are created on the first reference to a name and live for the
// process; metrics are loaded once. Widths are in units of 2^-16 of the
// design size (a TFM fix_word / 16); 0 marks a missing character and 1 a
// character whose width is 0, so that a zero width is still told apart.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int DVI_FONT_POOL_SIZE = 512;
constexpr int VF_LOCAL_FONTS = 128;
constexpr int TEX_FONT_ROWS = 256;       // character codes up to 65535
// Virtual fonts that name further virtual fonts are loaded at most this
// deep; deeper ones are taken from their TFM file, so a chain of packets
// can never nest further than this when drawn.
constexpr int VF_NESTING_LIMIT = 8;
// Width of every character of a font whose metrics cannot be found: half
// the design size.
constexpr int32_t MISSING_METRICS_WIDTH = 32768;

struct TeXFont;

// The characters of one row (codes row * 256 .. row * 256 + 255).
struct TeXFontRow {
    std::array<int32_t, 256> widths{};
    // The same widths as the file's full fix_words (2^-20 of the design
    // size), from which positions are scaled exactly as TeX scaled them.
    std::array<int32_t, 256> fix_widths{};
    std::array<std::vector<uint8_t>, 256> packets;  // virtual fonts only
    std::bitset<256> has_packet;
};

struct VF_LocalFont {
    int32_t scale = 0;          // fix_word / 16
    int32_t fix_scale = 0;      // the full fix_word of the VF's fnt_def
    TeXFont* font = nullptr;    // nullptr: not defined by the VF file
};

struct TeXFont {
    std::string name;
    std::string ps_name;        // the same text as name
    float font_matrix[6] = {0, 0, 0, 0, 0, 0};
    void* ps_font = nullptr;    // the PostScript font bound on first selection
    bool load_stopped = false;  // its loading ran past the time limit: not tried again
    bool load_tried = false;    // binding it was tried: the loading ahead passes it by
    uint32_t checksum = 0;
    int32_t design_size = 0;    // the file's design size / 16
    bool metrics_loaded = false;
    bool missing_metrics = false;
    bool is_virtual = false;
    bool loading = false;       // its VF file is being read right now
    // Rows of characters; row 0 always exists once metrics are loaded,
    // further rows only for virtual fonts with codes above 255.
    std::array<std::unique_ptr<TeXFontRow>, TEX_FONT_ROWS> rows;
    std::array<VF_LocalFont, VF_LOCAL_FONTS> local_fonts;
    // The same name loaded from its TFM file alone: what a virtual font
    // gets when it names itself, or a font whose VF file is being loaded.
    std::unique_ptr<TeXFont> tfm_face;
};

// Maps a font kind ("ovf", "vf" or "tfm") and a TeX font name to the path
// of the file, or "" when there is none.
using TeX_Font_Locator = std::string (*)(const char* kind, const std::string& name,
                                         void* context);

// Installs the lookup of font files (nullptr: none). Without a locator,
// fonts are entered in the pool but no metrics are loaded, which suits
// tools that only list a DVI file's structure.
void DVI_Set_Font_Locator(TeX_Font_Locator locator, void* context);

// The record of `name`, created in sorted place when absent. With the pool
// full, the overflow is reported and the pool's first record returned.
TeXFont* DVI_Font_Pool_Find(const std::string& name);
// As DVI_Font_Pool_Find, with metrics loaded when a locator is installed.
TeXFont* Find_DVI_Font(const std::string& name);
int DVI_Font_Pool_Count();
// Frees every record (tests and fuzzing start from an empty pool).
void DVI_Font_Pool_Clear();

// Loads the metrics of `font`: its OVF file when one exists, else its VF
// file, else its TFM file; when the chosen loader fails or nothing is
// found the font gets the missing-metrics widths. Returns 1.
int Load_Font_Metrics(TeXFont* font);
int Load_TFM(TeXFont* font, const std::string& path);
int Load_VF(TeXFont* font, const std::string& path);

// Width of character `code` (0..65535), 0 when the font has none.
int32_t TeX_Font_Width(const TeXFont* font, uint32_t code);
// The width of `code` as the file's fix_word (2^-20 of the design size).
int32_t TeX_Font_Fix_Width(const TeXFont* font, uint32_t code);
// A fix_word times a size `z` in DVI units, computed as TeX computes
// character widths from TFM files (so the result equals TeX's own).
int32_t TeX_Scale_Fix(int32_t fix, int32_t z);
// The DVI commands of the packet of `code`, or nullptr when it has none.
const std::vector<uint8_t>* TeX_Font_Packet(const TeXFont* font, uint32_t code);

// The font's name loaded from its TFM file alone (created on first use).
// The VF loader gives it to a virtual font that names a font whose VF file
// is being read (itself, or a cycle), or that lies beyond the nesting limit.
TeXFont* TFM_Face_Of(TeXFont* font);
