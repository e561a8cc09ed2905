#include "dvi/render/dvi_select_font.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_page.h"
#include "dvi/render/dvi_ps_target.h"
#include "dvi/tex_font.h"
#include "graphics/font_record.h"
#include "graphics/gstate.h"
#include "graphics/matrix.h"
#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "ps/vm.h"

namespace {

// The fonts bound since the last forgetting.
std::vector<TeXFont*> bound_fonts;

// The TFM widths, fractions of the design size x 65536, as the show engine
// reads a record's widths (text-space units x 65536).
void give_tex_widths(FontRecord* record, const TeXFont* font)
{
    if (record->widths || !font->rows[0])
        return;
    auto* widths = static_cast<int32_t*>(PS_alloc(256, sizeof(int32_t)));
    if (!widths)
        return;
    for (int code = 0; code < 256; ++code)
        widths[code] = font->rows[0]->widths[code];
    record->widths = widths;
}

// The prolog's font for the TeX font made current. The fonts, their
// records and widths load into global VM: they outlive the restore that
// ends the page, and the next page binds them again at the cost of a
// dictionary lookup.
int32_t find_and_set_font(TeXFont* font)
{
    // The name goes on the stack as a name object, never into a text.
    if (PS_push(PS_make_name_of(font->ps_name.empty() ? font->name : font->ps_name, false)))
        return PSE_stackoverflow;
    int32_t error = DVI_PS_Run_Prolog("findDVIfont");
    if (!error)
        error = DVI_PS_Run_Operator("setfont");
    if (!error && !PS_GState.font)
        error = PSE_invalidfont;
    if (!error)
        give_tex_widths(PS_GState.font, font);
    return error;
}

// Binds the font; *ran_out tells whether its loading ran past its time
// limit.
int32_t bind_font(TeXFont* font, bool* ran_out = nullptr)
{
    font->load_tried = true;
    const PSOwnClock page_clock = PS_BeginOwnClock();
    const PSResourceLoad before = PS_BeginResourceLoad();
    const int32_t error = find_and_set_font(font);
    PS_EndResourceLoad(before);
    const bool timed_out = PS_EndOwnClock(page_clock);
    if (ran_out)
        *ran_out = timed_out;
    if (error)
        return error;
    FontRecord* record = PS_GState.font;
    const Matrix& m = PS_GState.font_matrix;
    const float values[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    for (int k = 0; k < 6; ++k)
        font->font_matrix[k] = values[k];
    font->ps_font = record;
    bound_fonts.push_back(font);
    return 0;
}

// The real fonts a font draws with: itself, or the local fonts of a
// virtual font, as deep as they nest.
void add_real_fonts(TeXFont* font, std::vector<TeXFont*>* fonts, std::set<TeXFont*>* seen)
{
    if (!font || !seen->insert(font).second)
        return;
    if (!font->is_virtual) {
        fonts->push_back(font);
        return;
    }
    for (const VF_LocalFont& local : font->local_fonts)
        add_real_fonts(local.font, fonts, seen);
}

// Whether every real font of the document is bound or was stopped, so
// that no page needs walking for its fonts. A file's postamble defines
// every font its pages use; the engine's document learns its fonts as its
// pages are walked.
bool all_fonts_bound(const DVI_Document* document)
{
    if (document->engine)
        return false;
    std::vector<TeXFont*> fonts;
    std::set<TeXFont*> seen;
    for (const DVI_FontDef& def : document->font_defs)
        add_real_fonts(def.font, &fonts, &seen);
    return std::all_of(fonts.begin(), fonts.end(),
                       [](const TeXFont* font) { return font->ps_font || font->load_stopped; });
}

}  // namespace

int32_t Bind_DVI_Font(TeXFont* font, const std::string& used_on)
{
    if (font->ps_font || font->load_stopped)
        return 0;
    bool ran_out = false;
    const int32_t error = bind_font(font, &ran_out);
    if (error && ran_out) {
        font->load_stopped = true;
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", PS_ContentTimeLimit());
        DVI_Message("ERROR: Loading the font " + font->name + " for " + used_on
                    + " ran longer than the time limit of " + limit + " s and was stopped");
    }
    return error;
}

int32_t Bind_DVI_Page_Fonts(DVI_Document* document, int page)
{
    // A job keeps its fonts bound from page to page: once the document's
    // fonts are all bound, walking each page for them was a tenth of a
    // long export.
    if (all_fonts_bound(document))
        return 0;
    std::vector<TeXFont*> fonts;
    std::set<TeXFont*> seen;
    DVI_ScanHooks hooks;
    // The hook hears of every run of characters, mostly in the font of the
    // run before.
    TeXFont* last = nullptr;
    hooks.on_font = [&](TeXFont* font) {
        if (font != last)
            add_real_fonts(font, &fonts, &seen);
        last = font;
    };
    DVI_Scan_Page(document, page, DVI_SCAN_FONTS, hooks);
    // Each font on a clock of its own: one that fails leaves the others.
    int32_t first_error = 0;
    for (TeXFont* font : fonts) {
        const int32_t error = Bind_DVI_Font(font, "page " + std::to_string(page + 1));
        if (error && !first_error)
            first_error = error;
    }
    return first_error;
}

bool DVI_Font_Has_Outline(const TeXFont* font)
{
    const int depth = PS_ocount;
    if (PS_push(PS_make_name_of(font->ps_name.empty() ? font->name : font->ps_name, false)))
        return false;
    const bool outline = DVI_PS_Run_Prolog("DVIhasoutline") == 0 && PS_ocount == depth + 1 && PS_pop_bool();
    PS_ocount = std::min(PS_ocount, depth);
    return outline;
}

TeXFont* Next_Untried_DVI_Font(const DVI_Document* document)
{
    std::vector<TeXFont*> fonts;
    std::set<TeXFont*> seen;
    for (const DVI_FontDef& def : document->font_defs)
        add_real_fonts(def.font, &fonts, &seen);
    for (TeXFont* font : fonts)
        if (!font->load_tried && !font->load_stopped)
            return font;
    return nullptr;
}

int32_t Select_DVI_Font(TeXFont* font, double size)
{
    if (!font->ps_font) {
        if (font->load_stopped || !PS_ResourceLoadAllowed())
            return PSE_invalidfont;
        int32_t error = bind_font(font);
        if (error)
            return error;
    }
    // Glyph space through the font's own matrix to an em, then the em to
    // `size` with y turned down.
    const float* f = font->font_matrix;
    Matrix font_matrix = {f[0], f[1], f[2], f[3], f[4], f[5]};
    Matrix matrix;
    Matrix_Identity(&matrix);
    Matrix_Scale(&matrix, static_cast<float>(size), static_cast<float>(-size));
    Matrix_Concat(&matrix, &font_matrix);
    PS_APPsetfont(static_cast<FontRecord*>(font->ps_font), &matrix);
    return 0;
}

void Forget_DVI_Font_Bindings()
{
    for (TeXFont* font : bound_fonts)
        font->ps_font = nullptr;
    bound_fonts.clear();
}
