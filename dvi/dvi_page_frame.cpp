// Page start and page end of render mode: the colour stack and background
// the page starts with, and what the page leaves behind.
#include "dvi/dvi_anchor.h"
#include "dvi/dvi_document.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_page.h"

namespace {

const std::string* page_entry(const std::vector<std::string>& table, int page)
{
    if (page < 0 || page >= static_cast<int>(table.size()) || table[page].empty())
        return nullptr;
    return &table[page];
}

}  // namespace

void Set_Page_Colors(DVI_PageState* s)
{
    DVI_Document* d = s->document;
    s->anchor = DVI_AnchorState{};
    const std::string* stack = page_entry(d->color_stacks, s->page);
    DVI_Color_Stack_Load(&s->colors, stack ? *stack : std::string());
    std::string joined = DVI_Color_Stack_Join(s->colors);

    const std::string* background = page_entry(d->backgrounds, s->page);
    if (background) {
        DVI_Message("Set Prescanned Background Color: " + *background);
        s->background_prescanned = true;
        s->background = s->page_background = *background;
    } else {
        s->background_prescanned = false;
        s->background.clear();
        s->page_background.clear();
    }

    DVI_PageStart start;
    start.page = s->page;
    start.count0 = s->page >= 0 && s->page < static_cast<int>(d->page_count0.size())
        ? d->page_count0[s->page] : 0;
    start.x = s->h_start / s->hdiv;
    start.y = s->v_start / s->vdiv;
    start.mag = d->mag_factor > 0 ? d->mag_factor : 1.0;
    start.background = background ? background->c_str() : "";
    start.color_stack = joined.c_str();
    if (s->target && s->target->page_start)
        s->target->page_start(s->target->context, start);
    DVI_Set_Color(s, DVI_Color_Stack_Top(s->colors));
}

void DVI_End_Page(DVI_PageState* s)
{
    if (s->anchor.kind != DVI_AnchorKind::None)
        DVI_Close_Anchor(s, 0);
    DVI_Document* d = s->document;
    // A background asked for on a page whose table had none (the engine's
    // pages, which are not prescanned) is kept for the page's next drawing.
    if (!s->background_prescanned && !s->background.empty() && s->page >= 0
        && s->page < d->page_count) {
        if (d->backgrounds.size() != static_cast<size_t>(d->page_count))
            d->backgrounds.resize(d->page_count);
        d->backgrounds[s->page] = s->background;
        DVI_Message("Page Background Color: " + s->background);
    }
    if (s->target && s->target->page_end)
        s->target->page_end(s->target->context, s->r.h / s->hdiv, s->r.v / s->vdiv);
}
