#include <algorithm>
#include <vector>

#include "dvi/dvi_message.h"
#include "dvi/tex_font.h"

namespace {

// Sorted by name in byte order; the records are never moved, only the
// pointers, so references held by documents and virtual fonts stay valid.
std::vector<std::unique_ptr<TeXFont>>& pool()
{
    static std::vector<std::unique_ptr<TeXFont>> fonts;
    return fonts;
}

}  // namespace

TeXFont* DVI_Font_Pool_Find(const std::string& name)
{
    auto& fonts = pool();
    auto place = std::lower_bound(fonts.begin(), fonts.end(), name,
                                  [](const std::unique_ptr<TeXFont>& font, const std::string& key) {
                                      return font->name < key;
                                  });
    if (place != fonts.end() && (*place)->name == name)
        return place->get();
    if (fonts.size() >= DVI_FONT_POOL_SIZE) {
        DVI_Message("VEV ERROR: Application Font mapping Pool overfull on: " + name);
        return fonts.front().get();
    }
    auto font = std::make_unique<TeXFont>();
    font->name = name;
    font->ps_name = name;
    return fonts.insert(place, std::move(font))->get();
}

TeXFont* Find_DVI_Font(const std::string& name)
{
    TeXFont* font = DVI_Font_Pool_Find(name);
    if (!font->metrics_loaded && !font->loading)
        Load_Font_Metrics(font);
    return font;
}

int DVI_Font_Pool_Count()
{
    return static_cast<int>(pool().size());
}

void DVI_Font_Pool_Clear()
{
    pool().clear();
}

int32_t TeX_Font_Width(const TeXFont* font, uint32_t code)
{
    if (code >= TEX_FONT_ROWS * 256u)
        return 0;
    const TeXFontRow* row = font->rows[code >> 8].get();
    return row ? row->widths[code & 255] : 0;
}

int32_t TeX_Font_Fix_Width(const TeXFont* font, uint32_t code)
{
    if (code >= TEX_FONT_ROWS * 256u)
        return 0;
    const TeXFontRow* row = font->rows[code >> 8].get();
    return row ? row->fix_widths[code & 255] : 0;
}

// TeX's own product of a fix_word and a size: the size is halved until it
// fits in 23 bits, then the four bytes of the fix_word are multiplied in
// with truncating divisions, as TeX, dvitype and dvicopy do. Any other
// rounding drifts from TeX's positions by a few scaled points per line.
int32_t TeX_Scale_Fix(int32_t fix, int32_t z)
{
    uint32_t top = static_cast<uint32_t>(fix) >> 24;
    // Sizes TeX cannot make (2048 pt and more), and fix_words beyond +-16 design sizes, are
    // not TeX's; they get the plain product.
    if (z <= 0 || z >= 0x8000000 || (top != 0 && top != 255))
        return static_cast<int32_t>((static_cast<int64_t>(fix) * z) >> 20);
    int32_t alpha = 16;
    while (z >= 0x800000) {
        z /= 2;
        alpha += alpha;
    }
    int32_t beta = 256 / alpha;
    alpha *= z;
    uint32_t bytes = static_cast<uint32_t>(fix);
    int32_t b1 = (bytes >> 16) & 255, b2 = (bytes >> 8) & 255, b3 = bytes & 255;
    int64_t value = (((static_cast<int64_t>(b3) * z) / 256 + static_cast<int64_t>(b2) * z) / 256
                     + static_cast<int64_t>(b1) * z) / beta;
    if (top == 255)
        value -= alpha;
    return static_cast<int32_t>(value);
}

const std::vector<uint8_t>* TeX_Font_Packet(const TeXFont* font, uint32_t code)
{
    if (code >= TEX_FONT_ROWS * 256u)
        return nullptr;
    const TeXFontRow* row = font->rows[code >> 8].get();
    if (!row || !row->has_packet[code & 255])
        return nullptr;
    return &row->packets[code & 255];
}
