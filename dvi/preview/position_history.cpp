/*
 * Keeps a bounded stack of preview positions in a deque shared by its functions. A push copies the
 * open document's pointer and the slide's page, zoom, scroll and sizes to the back, and a pop
 * takes them off there and can write them back into Preview. The entries do not own their
 * documents.
 */
#include "dvi/preview/position_history.h"

#include <deque>

#include "dvi/dvi_reader.h"
#include "dvi/preview/document_view.h"
#include "dvi/preview/preview_state.h"
#include "lokadis/lokadis.h"

namespace {

std::deque<DVI_State> history;

}  // namespace

void Push_DVIState() {
    if (!Preview.document) return;
    const DVI_Slide& s = Preview.slide;
    // Dropping before appending keeps the count within DVI_HISTORY_SIZE: the 129th push loses the
    // first position.
    if (history.size() >= DVI_HISTORY_SIZE) history.pop_front();
    history.push_back(DVI_State{Preview.document, s.first_page, s.zoom, s.scroll_x, s.scroll_y, s.page_width,
                                s.page_height, s.slide_width, s.slide_height});
}

void Pop_DVIState(int restore) {
    if (history.empty()) {
        Preview_Post("WARNING: ", "No records in history stack", LKD_KIND_END);
        return;
    }
    const DVI_State state = history.back();
    history.pop_back();
    if (!restore) return;
    DVI_Document* previous = Preview.document;
    DVI_Slide& s = Preview.slide;
    Preview.document = state.document;
    s.first_page = state.first_page;
    s.zoom = state.zoom;
    s.scroll_x = state.scroll_x;
    s.scroll_y = state.scroll_y;
    s.slide_width = state.slide_width;
    s.slide_height = state.slide_height;
    s.page_width = state.page_width;
    s.page_height = state.page_height;
    // Runs after the sizes and zoom are back in the slide, and before New_Page shows the page.
    SetScrollRanges(nullptr);
    if (state.document && state.document != previous) {
        state.document->state = 2;
        Reload_Outline(state.document);
    }
    New_Page("Pop_DVIState");
}

int DVI_History_Count() { return static_cast<int>(history.size()); }
void DVI_History_Clear() { history.clear(); }
