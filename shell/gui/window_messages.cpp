/*
 * Carries out the few messages and commands it knows and declines the others. Window_SendMessage
 * runs printing and paging on the spot; Window_PostMessage scrolls to an end at once but queues
 * commands for the preview as menu events. Both try Window_ServeExit first and fall through to
 * Window_Decline.
 */
#include "shell/gui/window_messages.h"

#include <cstdio>

#include <wx/event.h>

#include "dvi/export/export_job.h"
#include "dvi/preview/texview.h"
#include "lokadis/lokadis.h"
#include "shell/app_close.h"
#include "shell/my_frame.h"
#include "shell/shell_post.h"

namespace {

constexpr int32_t IDM_PRINT = 20005;
constexpr int32_t IDM_PRINT_SETUP = 20006;
constexpr int32_t IDM_PAGE_UP = 20021;
constexpr int32_t IDM_PAGE_DOWN = 20023;
constexpr int32_t SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;
// Scroll kinds of the preview: a page, or to an end.
constexpr int PAGE = 2, END = 3;

// A negative kind moves towards the start, a positive one towards the end. False means there is no
// preview to scroll.
bool scroll(bool horizontal, int kind) {
    TeXView* view = App_PreviewView();
    if (!view) return false;
    view->DoScroll(horizontal, kind, 0);
    return true;
}

// WM_HSCROLL and WM_VSCROLL: to the start, to the end, or nothing.
int post_scroll(const WindowMessage& m, bool horizontal) {
    switch (m.wparam) {
    case SB_TOP: return scroll(horizontal, -END) ? 0 : 1;
    case SB_BOTTOM: return scroll(horizontal, END) ? 0 : 1;
    // The end of a scroll moves nothing, so it counts as served even without a preview.
    case SB_ENDSCROLL: return 0;
    default: return Window_Decline("PostMessage", m);
    }
}

}  // namespace

bool Window_ServeExit(const WindowMessage& m) {
    if (m.message != WM_COMMAND || m.wparam != IDM_EXIT) return false;
    LKDMessage("ERROR: ", "WM_COMMAND - IDM_EXIT", LKD_KIND_PLAIN);
    ExitEditor();
    return true;
}

int Window_Decline(const char* op, const WindowMessage& m) {
    // With either operator name and the widest numbers the line has 75 characters, so it fits;
    // snprintf would cut a longer one.
    char text[96];
    std::snprintf(text, sizeof text, "%s (%d, 0x%x, %d, %d); - DECLINED", op, m.window,
                  static_cast<unsigned>(m.message), m.wparam, m.lparam);
    LKDMessage("ERROR: ", text, LKD_KIND_PLAIN);
    return 1;
}

int Window_SendMessage(const WindowMessage& m) {
    if (Window_ServeExit(m)) return 0;
    // The job reports its own failures; the command itself was served.
    if (m.message == WM_COMMAND && m.wparam == IDM_PRINT) {
        Print_Document(0);
        return 0;
    }
    if (m.message == WM_COMMAND && m.wparam == IDM_PRINT_SETUP) {
        Print_Setup(0);
        return 0;
    }
    // The scroll is part of the condition, so paging without a preview falls through to the
    // decline.
    if (m.message == WM_COMMAND && (m.wparam == IDM_PAGE_UP || m.wparam == IDM_PAGE_DOWN) &&
        scroll(false, m.wparam == IDM_PAGE_UP ? -PAGE : PAGE))
        return 0;
    return Window_Decline("SendMessage", m);
}

int Window_PostMessage(const WindowMessage& m) {
    if (Window_ServeExit(m)) return 0;
    if (m.message == WM_HSCROLL) return post_scroll(m, true);
    if (m.message == WM_VSCROLL) return post_scroll(m, false);
    if (m.message == WM_COMMAND && App_PreviewView()) {
        // QueueEvent takes ownership of the event and delivers it later from the event loop; 0
        // therefore means queued, not handled.
        wxCommandEvent* command = new wxCommandEvent(wxEVT_MENU, m.wparam);
        command->SetEventObject(App_PreviewView());
        App_PreviewView()->GetEventHandler()->QueueEvent(command);
        return 0;
    }
    return Window_Decline("PostMessage", m);
}
