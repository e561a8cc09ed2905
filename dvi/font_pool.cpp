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

const std::vector<uint8_t>* TeX_Font_Packet(const TeXFont* font, uint32_t code)
{
    if (code >= TEX_FONT_ROWS * 256u)
        return nullptr;
    const TeXFontRow* row = font->rows[code >> 8].get();
    if (!row || !row->has_packet[code & 255])
        return nullptr;
    return &row->packets[code & 255];
}
