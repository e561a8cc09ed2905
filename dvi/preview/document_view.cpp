#include "dvi/preview/document_view.h"

#include "dvi/dvi_document.h"
#include "dvi/dvi_paper_size.h"
#include "dvi/outline_marks.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/position_history.h"
#include "dvi/preview/preview_links.h"
#include "dvi/preview/preview_search.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/undrawn_figures.h"
#include "dvi/search/dvi_searches.h"
#include "lokadis/lokadis.h"
#include "ps/kept_stacks.h"
#include "ps/runner.h"
#include "writers/pdfwrite_outline.h"

namespace {

int outline_rebuilds = 0;

const char* driver_state() { return Preview.paint_depth > 0 ? "GC.Dev != NULL" : "GC.Dev == NULL"; }

void push_text(const std::string& text) { PS_push_string(text.c_str(), 1); }

// A DVI file's own bookmarks (hyperref's for dvips) are its outline when
// the prolog made none for it.
void add_document_bookmarks(DVI_Document* document) {
    if (document->engine || PDFWrite_OutlineRoot()) return;
    for (const DVI_OutlineMark& mark : DVI_Outline_Marks(document))
        PDFWrite_AddOutline(mark.count, reinterpret_cast<const unsigned char*>(mark.title.data()),
                            static_cast<int>(mark.title.size()), mark.destination.c_str(), OUTLINE_COUNTED);
}

// The leading characters of a text as the page's 8-bit search matches
// them: the page has no blanks (they are glue) and its hyphens are skipped;
// the codes of other letters than ASCII's depend on the font, so the text
// is cut at the first of them. Cut to fewer than three characters (a
// section's number) it would find any such text: none then.
std::string search_letters(const std::string& text) {
    std::string letters;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return letters.size() < 3 ? std::string() : letters;
        if (c != ' ' && c != '-' && c != '~') letters += c;
    }
    return letters;
}

}  // namespace

int Outline_Rebuild_Counter() { return outline_rebuilds; }

void Reload_Outline(DVI_Document* document) {
    Preview_Post("INFO: Reload_Outline ...", "", LKD_KIND_PLAIN);
    if (!document) return;
    const KeptStacks kept;
    Forget_Found_Text();
    PDFWrite_ResetOutlines();
    PS_ResetStacksCustom();
    DVI_Document* previous = Preview.document;
    DVI_Slide& s = Preview.slide;
    const int previous_page = s.first_page;
    if (previous) {
        previous->current_page = s.first_page;
        previous->zoom = s.zoom;
    }
    Preview.document = document;
    s.first_page = document->current_page;

    const int reason = document->state;
    PS_push_int(reason);
    PS_push(PS_make(PS_MARK));
    for (const std::string& header : document->literal_headers) push_text(header);
    push_text(document->comment);
    PS_push_int(document->page_count);
    PS_push_real(document->mag > 0 ? static_cast<float>(document->mag) / 1000.0f : 1.0f);
    push_text(document->path);
    ++outline_rebuilds;
    Preview_Post("INFO: Before OpenDoc ", driver_state(), LKD_KIND_PLAIN);
    PS_runstring_customdict("OpenDoc");
    Preview_Post("INFO: After OpenDoc ", driver_state(), LKD_KIND_PLAIN);
    --outline_rebuilds;
    add_document_bookmarks(document);
    if (Preview.shell.rebuild_outline) Preview.shell.rebuild_outline();
    if (reason == 0) {
        PS_ResetStacksCustom();
        PS_runstring_customdict("StartDoc");
    }

    document->current_page = s.first_page;
    Preview.document = previous;
    s.first_page = previous_page;
}

bool Preview_Take_Paper(const DVI_Document* document) {
    const PaperSize paper = Paper_SizeOf(document);
    const SlidePageSize page{static_cast<float>(paper.width), static_cast<float>(paper.height)};
    const bool changed = page.width != Preview.page_pt.width || page.height != Preview.page_pt.height;
    Preview.page_pt = page;
    return changed;
}

void Preview_Follow_Paper(const DVI_Document* document) {
    if (Preview_Take_Paper(document)) Set_Zoom_Factor(Preview.slide.zoom);
}

void Preview_Show_Document(DVI_Document* document, const std::string& label, const char* reason) {
    if (!document) return;
    DVI_Document* previous = Preview.document;
    if (document->state == 0 || document->state == 2) Reload_Outline(document);
    Push_DVIState();
    // Cached images are keyed by page and size only: another document, or
    // a file rewritten since, must not show them.
    if (previous != document || document->state <= 1) Invalidate_PageCache(0, reason);
    if (previous != document && Preview.current && Preview.window.forget_pages)
        Preview.window.forget_pages(Preview.window.window);
    if (previous != document) Forget_Undrawn_Figures();
    Preview.document = document;
    if (previous != document || document->state <= 1) Preview_Take_Paper(document);
    // The document shown already stays on the page shown: its page last
    // drawn may be any page an export or a search drew since.
    if (previous != document) Preview.slide.first_page = document->current_page;
    Set_Zoom_Factor(document->zoom);
    SetScrollRanges(nullptr);
    if (!label.empty()) {
        int page = 0, top = 0;
        if (Find_Label(document, label, 1, &page, &top)) {
            Jump_To(page, top);
        } else {
            Preview_Post("ERROR: Can't find hyper label: ", label.c_str(), LKD_KIND_ERROR);
            New_Page(reason);
        }
    } else if (document != previous) {
        Jump_To(document->current_page, 0);
    } else {
        New_Page(reason);
    }
}

int Find_Label_Page(const char* label, int approximate) {
    int page = 0, top = 0;
    return label && Find_Label(Preview.document, label, approximate, &page, &top) ? page : -1;
}

int Goto_Label(const char* label, const std::string& text) {
    Preview_Post("INFO: Goto_Label = ", label ? label : "", LKD_KIND_END);
    int page = 0, top = 0;
    if (!label || !Find_Label(Preview.document, label, 0, &page, &top)) {
        Preview_Post("ERROR: Goto_Label - Not found label = ", label ? label : "", LKD_KIND_ERROR);
        return 0;
    }
    DVI_SearchRecord heading;
    heading.text = search_letters(text);
    heading.length = static_cast<int>(heading.text.size());
    heading.page = page;
    // A destination with a place of its own (hyperref's) is the heading's;
    // one that names only its page is found by the title's letters.
    if (top == 0 && heading.length > 0 && DVI_Search_On_Page(Preview.document, &heading) == 1) top = heading.top;
    Set_Goto_Target(Preview.document, page, label);
    Push_DVIState();
    Jump_To(page, top);
    return 1;
}
