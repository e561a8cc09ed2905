#include "dvi/dvi_message.h"
#include "dvi/tex_font.h"

namespace {

TeX_Font_Locator font_locator = nullptr;
void* font_locator_context = nullptr;

void take_missing_metrics(TeXFont* font)
{
    font->rows = {};
    font->rows[0] = std::make_unique<TeXFontRow>();
    font->rows[0]->widths.fill(MISSING_METRICS_WIDTH);
    font->rows[0]->fix_widths.fill(MISSING_METRICS_WIDTH * 16);
    font->missing_metrics = true;
}

}  // namespace

void DVI_Set_Font_Locator(TeX_Font_Locator locator, void* context)
{
    font_locator = locator;
    font_locator_context = context;
}

int Load_Font_Metrics(TeXFont* font)
{
    if (!font_locator)
        return 1;
    bool loaded = false;
    bool found = false;
    // An OVF file is preferred to a VF file, and a VF file to the TFM file;
    // a file that exists but fails to load is not replaced by the next kind.
    for (const char* kind : {"ovf", "vf"}) {
        std::string path = font_locator(kind, font->name, font_locator_context);
        if (!path.empty()) {
            found = true;
            loaded = Load_VF(font, path);
            break;
        }
    }
    if (!found) {
        std::string path = font_locator("tfm", font->name, font_locator_context);
        if (!path.empty())
            loaded = Load_TFM(font, path);
    }
    if (!loaded) {
        DVI_Message("ERROR: I can't find metric information (TFM,VF) for font: " + font->name);
        take_missing_metrics(font);
    }
    font->metrics_loaded = true;
    return 1;
}

// The plain TFM face of a font whose name is being loaded as a virtual
// font right now (a self-reference or a cycle), or of a virtual font too
// deep in a chain of virtual fonts.
TeXFont* TFM_Face_Of(TeXFont* font)
{
    if (!font->tfm_face) {
        auto face = std::make_unique<TeXFont>();
        face->name = font->name;
        face->ps_name = font->ps_name;
        std::string path = font_locator
            ? font_locator("tfm", font->name, font_locator_context) : std::string();
        if (path.empty() || !Load_TFM(face.get(), path)) {
            DVI_Message("ERROR: I can't find metric information (TFM,VF) for font: " + font->name);
            take_missing_metrics(face.get());
        }
        face->metrics_loaded = true;
        font->tfm_face = std::move(face);
    }
    return font->tfm_face.get();
}
