/*
 * Finds words on the painted page through the preview's stop points and passes mouse and key
 * events straight to the view's event handler. Painting comes first: reveal turns to a page,
 * paints it and searches the stops, and click_after takes its coordinates from the list the last
 * paint left. The two buffer readers let a test look at the source after such events.
 */
#include "shell/tests/page_input.h"

#include "dvi/dvi_document.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/texview.h"
#include "editor/line_body.h"
#include "editor/text_buffer.h"
#include "shell/tests/preview_fixture.h"

bool reveal(const std::string& word, int* first, int* end)
{
    // Only the end of a match is checked: in a run spelling "figure", "fig" is not found but "ure"
    // is.
    auto find = [&] {
        const StopPointList& stops = Preview_Stops();
        // The strict comparison leaves room for the run end: with five letters and six stops only
        // i = 0 is tried, and stop 5 is read.
        for (int i = 0; i + static_cast<int>(word.size()) < stops.count; ++i) {
            size_t k = 0;
            while (k < word.size() && stops.points[static_cast<size_t>(i) + k].code == static_cast<uint8_t>(word[k])) ++k;
            if (k == word.size() && stops.points[static_cast<size_t>(i) + k].code == STOP_RUN_END) {
                *first = i;
                *end = i + static_cast<int>(k);
                return true;
            }
        }
        return false;
    };
    for (int page = 0; page < Preview.document->page_count; ++page) {
        Jump_To(page, 0);
        PreviewPane::paint();
        if (!find()) continue;
        // Brings the word to mid-window. Scrolling outdates the stops, so the page is painted and
        // searched again before the indexes are returned.
        Preview.slide.scroll_y += Preview_Stops().points[static_cast<size_t>(*first)].y - Preview.slide.window_height / 2;
        DVIScrollUpdateBars(&Preview.slide);
        PreviewPane::paint();
        return find();
    }
    return false;
}

void mouse(wxEventType type, int x, int y, bool left_down)
{
    TeXView* view = Current_Preview();
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_leftDown = left_down;
    event.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(event);
}

void key(wxEventType type, int code, int unicode, bool shift, bool ctrl)
{
    TeXView* view = Current_Preview();
    wxKeyEvent event(type);
    event.m_keyCode = code;
    event.m_uniChar = static_cast<wxChar>(unicode);
    event.SetShiftDown(shift);
    event.SetControlDown(ctrl);
    event.SetRawControlDown(ctrl);
    event.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(event);
}

bool click_after(const std::string& word)
{
    int first = 0, end = 0;
    if (!reveal(word, &first, &end)) return false;
    // A copy, so that the release lands where the press did even if handling the press repaints
    // the page.
    const StopPoint after = Preview_Stops().points[static_cast<size_t>(end)];
    mouse(wxEVT_LEFT_DOWN, after.x + 1, after.y - 3, true);
    mouse(wxEVT_LEFT_UP, after.x + 1, after.y - 3, false);
    return true;
}

std::string buffer_line(const TextBuffer* buffer, int line)
{
    const LineBody* body = buf_line(buffer, line);
    return std::string(LineBody_text(body), static_cast<size_t>(body->length));
}

int line_with(const TextBuffer* buffer, const std::string& text)
{
    for (int line = 0; line < buffer->lines; ++line)
        if (buffer_line(buffer, line).find(text) != std::string::npos) return line;
    return -1;
}

