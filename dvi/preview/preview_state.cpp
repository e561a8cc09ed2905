/*
 * Carries out what moves the view of the live preview: scrolling, zooming, jumping and turning
 * pages, all on the global Preview state. An operation changes the slide's first page, zoom or
 * origin, then has the scroll bars set or the window refreshed through the window's table of
 * procedures. Page changes go through New_Page, which rewrites the page indicator and brings the
 * script's page commands up to date. Under a PageCommandsHold that last step waits for idle time
 * and for any paint still due. Callers set slide.first_page before New_Page and a new scroll_y
 * after it, as New_Page may reset both.
 */
#include "dvi/preview/preview_state.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "dvi/dvi_document.h"
#include "dvi/dvi_paper_size.h"
#include "dvi/preview/page_placement.h"
#include "dvi/search/engine_pages.h"
#include "lokadis/lokadis.h"

PreviewState Preview;

namespace {

DVI_Slide& slide() { return Preview.slide; }

// The page's own number from the document's table. Without a document or an entry it is page + 1,
// so callers that compare it with page + 1 show the plain form.
int count0_of(int page) {
    const DVI_Document* d = Preview.document;
    if (!d || page < 0 || page >= static_cast<int>(d->page_count0.size())) return page + 1;
    return d->page_count0[static_cast<size_t>(page)];
}

void status(int field, const char* text) {
    if (Preview.shell.status_text) Preview.shell.status_text(field, text);
}

// Moves one bar only: the thumb and range are read from the window and handed back unchanged, so
// all three readers have to be there.
void set_bar_position(bool horizontal, int position) {
    const PreviewWindowOps& w = Preview.window;
    if (!w.set_bar || !w.bar_range || !w.bar_thumb) return;
    w.set_bar(w.window, horizontal, position, w.bar_thumb(w.window, horizontal), w.bar_range(w.window, horizontal));
}

// A window without bar_position reads as 0, which DVIScrollUpdateBars then takes over for a
// positive origin.
int bar_position(bool horizontal) {
    const PreviewWindowOps& w = Preview.window;
    return w.bar_position ? w.bar_position(w.window, horizontal) : 0;
}

void scroll_contents(int dx, int dy) {
    const PreviewWindowOps& w = Preview.window;
    if (w.scroll_contents) w.scroll_contents(w.window, dx, dy);
}

}  // namespace

void Preview_Attach(const PreviewWindowOps& window) {
    Preview.current = true;
    Preview.window = window;
    Init_Slide(&Preview.slide, Preview.page_pt);
}

void Preview_Detach() {
    Preview.current = false;
    Preview.window = PreviewWindowOps{};
}

// The same size returns early, so repeated calls cost no layout. The new size serves pages that
// ask for no paper of their own; the layout still asks the page shown first.
void Preview_Take_Page_Size(float width, float height) {
    if (width == Preview.page_pt.width && height == Preview.page_pt.height) return;
    Preview.page_pt = SlidePageSize{width, height};
    Preview_Lay_Out_Slide();
}

SlidePageSize Preview_Page_Paper(int page) {
    PaperSize asked;
    if (!Paper_AskedByPages(Preview.document, page, &asked)) return Preview.page_pt;
    return SlidePageSize{static_cast<float>(asked.width), static_cast<float>(asked.height)};
}

void Preview_Page_Pixels(int page, int* width, int* height) {
    // Measured on a copy, so that asking about another page leaves the live layout as it is.
    DVI_Slide laid = Preview.slide;
    Update_Slide_Size(&laid, Preview_Page_Paper(page));
    *width = laid.page_width;
    *height = laid.page_height;
}

SlidePageSize Preview_Shown_Paper() { return Preview_Page_Paper(Preview.slide.first_page); }

void Preview_Lay_Out_Slide() { Update_Slide_Size(&Preview.slide, Preview_Shown_Paper()); }

void Preview_Post(const char* text, const char* suffix, int kind) {
    std::string line = text ? text : "";
    if (suffix) line += suffix;
    LKDMessage(nullptr, line.c_str(), kind);
}

int Preview_TotalPages() { return Preview.document ? Preview.document->page_count : 0; }

// A document without an engine or its buffer cannot grow, so its page_count is final.
bool Preview_MorePagesComing() {
    const DVI_Document* d = Preview.document;
    return d && d->engine && d->engine->buffer && d->engine->buffer->more_pages != 0;
}

void Refresh_Preview(int x, int y, int w, int h) {
    if (Preview.current && Preview.window.refresh) Preview.window.refresh(Preview.window.window, x, y, w, h);
}

void Preview_Pages_Changed() {
    Preview.pages_stale = true;
    Refresh_Preview(0, 0, 0, 0);
}

void Preview_Edited() { Preview.moved_by_hand = false; }

namespace {

// A page the slide places that the engine has still to typeset is asked
// for; placing stops at the first one missing.
bool ask_for_page(void* context, int page, int, int) {
    // The document is not tested here: Preview_Ask_For_Shown_Pages calls this only with a document
    // and its engine present.
    DVI_Document* document = Preview.document;
    if (page < document->page_count) return true;
    // Past the end of a finished document nothing is missing: placing stops, and the context flag
    // stays false.
    if (!Preview_MorePagesComing() || !Preview.shell.continue_typesetting) return false;
    Preview.shell.continue_typesetting(document, page);
    // The call may have made the page: with 3 pages made and page 3 asked for, a page_count of 4
    // or more lets placing go on, while 3 still reports it missing.
    if (page < document->page_count) return true;
    *static_cast<bool*>(context) = true;
    return false;
}

}  // namespace

bool Preview_Ask_For_Shown_Pages() {
    if (!Preview.document || !Preview.document->engine) return false;
    bool missing = false;
    Slide_Place_Pages(Preview.slide, ask_for_page, &missing);
    return missing;
}

void Update_Preview() {
    if (Preview.current && Preview.window.update) Preview.window.update(Preview.window.window);
}

void DVIScrollUpdateBars(DVI_Slide* s) {
    if (!Preview.current || !s) return;
    char line[128];
    std::snprintf(line, sizeof line, "Window=%d x %d, Slide = %d x %d, Page= %d x %d", s->window_width,
                  s->window_height, s->slide_width, s->slide_height, s->page_width, s->page_height);
    Preview_Post("INFO: DVIScrollUpdateBars - ", line, LKD_KIND_RUN);
    // The clamp comes before Slide_Bars, so that the bars are worked out from an origin already
    // within its bounds.
    Clamp_Slide_Origin(s);
    const SlideBars bars = Slide_Bars(*s);
    const PreviewWindowOps& w = Preview.window;
    if (w.set_bar) {
        w.set_bar(w.window, false, bars.v_position, bars.v_thumb, bars.v_range);
        w.set_bar(w.window, true, bars.h_position, bars.h_thumb, bars.h_range);
    }
    // The toolkit clamps the position to its own range; its answer wins.
    if (s->scroll_y > 0) s->scroll_y = bar_position(false);
    if (s->scroll_x > 0) s->scroll_x = bar_position(true);
}

// Turns by a whole row and leaves scroll_y to the caller. With extra_pages 1, first_page 4 and 6
// pages, 4 + 2 is not below 6, so a finished document does not turn; one that can still grow does.
int Scroll_Page_Step(int direction) {
    DVI_Slide& s = slide();
    if (!Preview.current || !s.page_turn) return 0;
    const int row = s.extra_pages + 1;
    if (direction > 0) {
        if (Preview_MorePagesComing() || s.first_page + row < Preview_TotalPages()) {
            s.first_page += row;
            New_Page("WM_VSCROLL++");
            return 1;
        }
        return 0;
    }
    if (Preview.document && s.first_page > 0) {
        // A first page that is not a multiple of the row ends at 0: from page 1 in rows of two, 1
        // - 2 is raised to 0.
        s.first_page = std::max(0, s.first_page - row);
        New_Page("WM_VSCROLL--");
        return 1;
    }
    return 0;
}

int Scroll_Limit_Of_Row(int range) {
    const DVI_Slide& s = slide();
    const bool last_row = s.page_turn && !Preview_MorePagesComing() &&
                          s.first_page + s.extra_pages + 1 >= Preview_TotalPages();
    // A last row 900 pixels high in a window of 600 stops at 300, or at range if that is smaller;
    // a row lower than the window stops at 0.
    return last_row ? std::min(range, std::max(0, s.slide_height - s.window_height)) : range;
}

void Scroll_Preview(bool horizontal, int kind, int value) {
    if (!Preview.current || !Preview.window.bar_range || !Preview.window.bar_thumb) return;
    DVI_Slide& s = slide();
    const PreviewWindowOps& w = Preview.window;
    const int size = horizontal ? s.window_width : s.window_height;
    // The step starts from the bar's position, not from scroll_x or scroll_y, as the toolkit's
    // value wins.
    const int pos = bar_position(horizontal);
    // The bar's range includes its thumb, so the greatest position is the range less the thumb.
    const int range = w.bar_range(w.window, horizontal) - w.bar_thumb(w.window, horizontal);
    const int step = Slide_Scroll_Step(kind, value, size, pos, range);
    if (horizontal) {
        const int target = std::max(0, std::min(pos + step, range));
        // Already at the end of the range: nothing moves, and the window is just painted again.
        if (target == pos) {
            s.scroll_x = target;
            Refresh_Preview(0, 0, 0, 0);
            return;
        }
        // The contents move against the bar: from 100 to 140 they shift by -40, to the left.
        scroll_contents(pos - target, 0);
        set_bar_position(true, target);
        s.scroll_x = target;
        return;
    }
    int g = pos + step;
    // At position 950 with range 1000, a step of 100 gives 1050: the next row is shown from 50.
    // When no row follows, control falls through to the clamp below.
    if (step >= 0 && g > range) {
        // The overflow carries into the next row.
        if (Scroll_Page_Step(+1)) {
            set_bar_position(false, g - range);
            s.scroll_y = g - range;
            return;
        }
    } else if (g < 0 && s.page_turn && Preview.document && s.first_page > 0) {
        // The mirror case: g = -30 with range 1000 shows the row before at 970. No contents are
        // scrolled, since New_Page refreshes the whole window.
        s.first_page = std::max(0, s.first_page - (s.extra_pages + 1));
        New_Page("WM_VSCROLL--");
        set_bar_position(false, range + g);
        s.scroll_y = range + g;
        return;
    }
    if (range > 1 && step != 0) {
        // The limit is taken after the attempt to turn, so a last row stops with its bottom at the
        // window's bottom.
        g = std::max(0, std::min(g, Scroll_Limit_Of_Row(range)));
        if (g != pos) {
            scroll_contents(0, pos - g);
            set_bar_position(false, g);
            s.scroll_y = g;
        } else {
            s.scroll_y = pos;
            Refresh_Preview(0, 0, 0, 0);
        }
        return;
    }
    s.scroll_y = pos + step;
    Refresh_Preview(0, 0, 0, 0);
}

// Bounds the zoom for the paper shown, then lays the slide out and notes the zoom in the document.
// The origin, the bars and the refresh are left to the caller, as in Zoom_At_Center.
void Set_Zoom_Factor(float zoom) {
    if (!Preview.current) return;
    DVI_Slide& s = slide();
    float upper = 0;
    const float z = Slide_Bounded_Zoom(s, Preview_Shown_Paper(), zoom, &upper);
    char line[128];
    if (z == zoom)
        std::snprintf(line, sizeof line, "%f", static_cast<double>(z));
    else
        std::snprintf(line, sizeof line, "%f (%f truncated by %f..%f)", static_cast<double>(z),
                      static_cast<double>(zoom), static_cast<double>(SLIDE_MIN_ZOOM), static_cast<double>(upper));
    Preview_Post("Set New Zoom Factor: ", line, LKD_KIND_PLAIN);
    // The zoom has to be set before the layout, which computes the page's pixels from it.
    s.zoom = z;
    Preview_Lay_Out_Slide();
    if (Preview.document) Preview.document->zoom = z;
}

void Zoom_At_Center(float zoom) {
    if (!Preview.current) return;
    DVI_Slide& s = slide();
    int centre[2];
    // The centre is taken at the old zoom and layout; after Set_Zoom_Factor the same point could
    // no longer be found from the origin.
    Slide_View_Center(s, centre);
    Set_Zoom_Factor(zoom);
    // Uses s.zoom, the bounded value, not the one asked for. Centre 400, margin 20, zoom 2 and a
    // window 600 wide give 20 + 800 - 300 = 520.
    s.scroll_x = s.margin + static_cast<int>(static_cast<float>(centre[0]) * s.zoom) - s.window_width / 2;
    s.scroll_y = s.margin + static_cast<int>(s.zoom * static_cast<float>(centre[1])) - s.window_height / 2;
    DVIScrollUpdateBars(&s);
    Refresh_Preview(0, 0, 0, 0);
}

void Fit_Zoom_Factor(int kind) {
    if (!Preview.current) return;
    DVI_Slide& s = slide();
    int centre[2];
    Slide_View_Center(s, centre);
    // The centre is in unzoomed slide pixels; the focus of SetScrollRanges
    // is in thousandths of an inch.
    const float to_milli_inch = s.pt_to_milli_inch / s.scale;
    const int focus[2] = {static_cast<int>(static_cast<float>(centre[0]) * to_milli_inch),
                          static_cast<int>(static_cast<float>(centre[1]) * to_milli_inch)};
    // The focus above is already computed at the old zoom; being a length on paper, it still names
    // the same place after the change.
    Set_Zoom_Factor(Slide_Fit_Zoom(s, Preview_Shown_Paper(), kind));
    SetScrollRanges(focus);
    Refresh_Preview(0, 0, 0, 0);
}

void SetScrollRanges(const int* focus) {
    if (!Preview.current) return;
    DVI_Slide& s = slide();
    const bool turning = s.page_turn && Preview.document;
    // With page turning the limit is the full row height, so a focus near the row's end can stay
    // on it before the next page is taken.
    const int y_limit = s.slide_height - (turning ? 0 : s.window_height);
    const int x_limit = s.slide_width - s.window_width;
    char line[128];
    int ty = s.scroll_y;
    if (focus) {
        // Scales the focus by page pixels over paper height and centres it: 5500 on a paper 11000
        // high and 1100 pixels tall is 550, and a window of 600 gives 250.
        ty = static_cast<int>(static_cast<float>(focus[1]) * static_cast<float>(s.page_height) /
                              (Preview_Shown_Paper().height * SLIDE_PT_TO_MILLI_INCH)) -
             s.window_height / 2;
        std::snprintf(line, sizeof line, "%d %ld, %d < %d ", focus[1], static_cast<long>(ty), ty, y_limit);
        Preview_Post("Y Refocus: ", line, LKD_KIND_PLAIN);
        if (turning) {
            // Turns by one page, not by a row as scrolling does, and at most once per call. With
            // y_limit 1000, a ty of 1040 becomes 37 on the next page.
            if (ty > y_limit && (Preview_MorePagesComing() || s.first_page + 1 < Preview_TotalPages())) {
                Preview_Post("WARNING: ", "Adjust focus to next page", LKD_KIND_WARNING);
                s.first_page += 1;
                New_Page("SetScrollRanges");
                ty -= y_limit + 3;
            } else if (ty < 0 && s.first_page > 0) {
                Preview_Post("WARNING: ", "Adjust focus to previous page", LKD_KIND_WARNING);
                s.first_page -= 1;
                New_Page("SetScrollRanges");
                ty += y_limit + 3;
            }
        }
    }
    // The outer max also covers a slide smaller than the window, whose negative limit becomes 0.
    s.scroll_y = std::max(0, std::min(ty, y_limit));
    int tx = s.scroll_x;
    if (focus) {
        tx = static_cast<int>(static_cast<float>(focus[0]) * static_cast<float>(s.page_width) /
                              (Preview_Shown_Paper().width * SLIDE_PT_TO_MILLI_INCH)) -
             s.window_width / 2;
        std::snprintf(line, sizeof line, "%d %ld, %d < %d", focus[0], static_cast<long>(tx), tx, x_limit);
        Preview_Post("X Refocus: ", line, LKD_KIND_PLAIN);
    }
    s.scroll_x = std::max(0, std::min(tx, x_limit));
    DVIScrollUpdateBars(&s);
}

int Jump_To(int page, int top_pt) {
    if (!Preview.current) return 0;
    DVI_Slide& s = slide();
    char line[64];
    std::snprintf(line, sizeof line, "Page=%d, Top=%d", page, top_pt);
    Preview_Post("Jumps to: ", line, LKD_KIND_PLAIN);
    s.first_page = page;
    New_Page("Jump_To");
    // Set after New_Page, which puts scroll_y to 0 when the page lies past the end of a whole
    // document. The bars' update then clamps it.
    s.scroll_y = static_cast<int>(static_cast<float>(top_pt) * s.scale * s.zoom);
    DVIScrollUpdateBars(&s);
    return 0;
}

void Preview_Typeset_To_End() {
    DVI_Document* document = Preview.document;
    if (!document || !Preview_MorePagesComing()) return;
    All_Engine_Pages(document);
    New_Page("Sync_DVI");
}

namespace {

// How many holds are alive; they may nest.
int page_commands_holds = 0;
// An update was asked for during a hold and has not run yet.
bool page_commands_waiting = false;
// The idle task found a paint due; Preview_Pages_Painted is to queue it again.
bool page_commands_after_paint = false;

void update_page_commands() {
    if (page_commands_holds > 0) {
        page_commands_waiting = true;
        return;
    }
    // Cleared before the procedure runs, so an idle task still queued from an earlier hold finds
    // nothing left to do.
    page_commands_waiting = false;
    if (Preview.document && Preview.shell.run_procedure) Preview.shell.run_procedure("UpdatePageCommands");
}

// A hold's end: the commands still wait unless a New_Page without a hold
// has brought them up to date meanwhile, or a new hold keeps them. Run
// when idle, by when the preview may be gone, and once more after the
// paint of pages still waiting for it.
void update_waiting_page_commands() {
    if (!page_commands_waiting || !Preview.current) return;
    const PreviewWindowOps& window = Preview.window;
    if (window.paint_due && window.paint_due(window.window)) {
        // page_commands_waiting stays set, so the task queued after the paint still has its work.
        page_commands_after_paint = true;
        return;
    }
    // Goes through the hold test again: a hold begun since keeps the update waiting for its own
    // end.
    update_page_commands();
}

// Without the shell's idle time (a preview without a program), at once.
void update_waiting_page_commands_when_idle() {
    if (Preview.shell.when_idle)
        Preview.shell.when_idle(update_waiting_page_commands);
    else
        update_waiting_page_commands();
}

}  // namespace

PageCommandsHold::PageCommandsHold() { ++page_commands_holds; }

void Preview_Pages_Painted() {
    if (!page_commands_after_paint) return;
    // Cleared before queuing, as the task may run at once and set it again when another paint is
    // due.
    page_commands_after_paint = false;
    update_waiting_page_commands_when_idle();
}

PageCommandsHold::~PageCommandsHold() {
    // An inner hold's end takes the count from 2 to 1 and returns; the outermost reaches 0 and
    // queues a single update, however many New_Page calls came between.
    if (--page_commands_holds > 0 || !page_commands_waiting) return;
    update_waiting_page_commands_when_idle();
}

void New_Page(const char* reason) {
    if (!Preview.current) return;
    DVI_Slide& s = slide();
    // A page turn while the engine was still making pages may have gone
    // past the end the document has once it is whole (the caret followed
    // onto a page that an Undo then took away): the last row is shown
    // from its top, as a page turn shows it, not an empty pane.
    const int total = Preview_TotalPages();
    // While the engine works the page count may still be short, so a first page beyond it is left
    // alone until typesetting is over.
    const bool whole = !Preview_MorePagesComing() && !(Preview.shell.typesetting && Preview.shell.typesetting());
    if (Preview.document && whole && total > 0 && s.first_page >= total) {
        // With 7 pages in rows of two, a first page of 9 becomes 5, which shows the last two
        // pages, 5 and 6.
        s.first_page = std::max(0, total - (s.extra_pages + 1));
        s.scroll_y = 0;
        DVIScrollUpdateBars(&s);
    }
    char line[160];
    std::snprintf(line, sizeof line, "%s: %d", reason ? reason : "", s.first_page);
    Preview_Post("INFO: New_Page ", line, LKD_KIND_PLAIN);
    if (Preview.document) {
        const int shown = s.first_page + 1;
        // Three forms, for 10 pages: " *(12) / 10" for a page outside the count, " 3 / 10" when
        // the page's own number agrees, and " 5(3) / 10" when page 3 is numbered 5.
        if (s.first_page < 0 || s.first_page >= total)
            std::snprintf(line, sizeof line, " *(%d) / %d", shown, total);
        else if (count0_of(s.first_page) == shown)
            std::snprintf(line, sizeof line, " %d / %d", shown, total);
        else
            std::snprintf(line, sizeof line, " %ld(%d) / %d", static_cast<long>(count0_of(s.first_page)), shown,
                          total);
        std::string text = line;
        // The plus tells that the total may still grow.
        if (Preview_MorePagesComing()) text += "+";
        status(STATUS_FIELD_PAGE, text.c_str());
    }
    Preview.highlight[0] = Preview.highlight[1] = -1;
    if (Preview.document) update_page_commands();
    Refresh_Preview(0, 0, 0, 0);
}

int Show_Mouse_Position(int x, int y, const PagePlacement* placements, int count, bool from_bottom) {
    if (!Preview.current) return -1;
    const PagePlacement* hit = nullptr;
    for (int i = 0; i < count && !hit; ++i) {
        const PagePlacement& p = placements[i];
        // Edges count as inside, and the first match wins: a point on an edge shared by two
        // placements belongs to the earlier one.
        if (x >= p.x0 && x <= p.x1 && y >= p.y0 && y <= p.y1) hit = &p;
    }
    if (!hit) {
        status(STATUS_FIELD_PAGE, "");
        status(STATUS_FIELD_POSITION, "");
        return -1;
    }
    const int total = Preview_TotalPages();
    char line[96];
    // A placement may name a page the document no longer has, so the count is tested before the
    // page's number is looked up.
    if (hit->page >= total || count0_of(hit->page) == hit->page + 1)
        std::snprintf(line, sizeof line, "%d / %d", hit->page + 1, total);
    else
        std::snprintf(line, sizeof line, "%d(%d) / %d", count0_of(hit->page), hit->page + 1, total);
    std::string text = line;
    if (Preview_MorePagesComing()) text += "+";
    status(STATUS_FIELD_PAGE, text.c_str());
    // TeX points: 72.27 to the inch against PostScript's 72.
    const double tex_pt = 1.00375;
    // At least 1, as both are divisors below.
    const int width = std::max(1, hit->x1 - hit->x0), height = std::max(1, hit->y1 - hit->y0);
    // On a page 612 points and 612 pixels wide, 72 pixels from the left edge is 72 * 1.00375 =
    // 72.27 TeX points.
    const double px = (x - hit->x0) * static_cast<double>(hit->width_pt) / width * tex_pt;
    double py = (y - (from_bottom ? hit->y1 : hit->y0)) * static_cast<double>(hit->height_pt) / height * tex_pt;
    // Window y grows downwards, so a point above the bottom edge gives a negative distance, turned
    // positive here.
    if (from_bottom) py = -py;
    const double pt_per_pixel = static_cast<double>(hit->width_pt) / width;
    // Shows no more decimals than a pixel can tell apart: 612 points over 1224 pixels is 0.5 a
    // pixel and gets one decimal, over 612 pixels none.
    const char* format = pt_per_pixel <= 0.05 ? "%4.2f,%4.2f pt" : pt_per_pixel <= 0.5 ? "%4.1f,%4.1f pt" : "%4.0f,%4.0f pt";
    std::snprintf(line, sizeof line, format, px, py);
    status(STATUS_FIELD_POSITION, line);
    return hit->page;
}
