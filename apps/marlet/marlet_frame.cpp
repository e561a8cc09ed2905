/*
 * Ties the pages of the "Sources" notebook to the editor's views, so that the selected page, the
 * editor's current view and the view for viewless events stay in step. Notebook events come in
 * through the handlers that ArrangeFrame binds; the editor's own requests come in through
 * AttachWindow and CloseWindow. Both ways end in follow_selection or make_current, which write the
 * shared Shell_Events. A page is removed by the editor and not by the notebook, so a view can be
 * gone after any call that closes it and has to be checked with buf_isview before it is used
 * again.
 */
#include "apps/marlet/marlet_frame.h"

#include <cstdlib>

#include <wx/msgdlg.h>

#include "editor/psedit_state.h"
#include "editor/text_buffer.h"
#include "editor/textview_window.h"
#include "editor/viewport.h"
#include "lokadis/post_message.h"
#include "ps/runner.h"
#include "shell/event_state.h"
#include "shell/my_frame.h"
#include "shell/status_bar.h"
#include "shell/status_update.h"

namespace marlet {

namespace {

// Tabs on top, split, move, scroll buttons, window list, a close button
// on the active tab, middle-click close, no border.
constexpr long SOURCES_STYLE = wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS |
                               wxAUI_NB_WINDOWLIST_BUTTON | wxAUI_NB_CLOSE_ON_ACTIVE_TAB |
                               wxAUI_NB_MIDDLE_CLICK_CLOSE | wxNO_BORDER;

void error_box(const char* text) {
    LKDMessage("ERROR: ", text, LKD_KIND_ERROR);
    // Test runs on a virtual display have nobody to press OK.
    if (!std::getenv("PELLIX_SCRIVLA_ANSWER")) wxMessageBox(wxString::FromUTF8(text), "Marlet ERROR", wxOK);
}

// Gives null for a page that is no TeXEdit and for one whose view buf_isview does not accept, so
// callers need just one test.
Viewport* page_view(wxWindow* page) {
    auto* edit = dynamic_cast<TeXEdit*>(page);
    return edit && buf_isview(edit->View()) ? edit->View() : nullptr;
}

// Viewless events (menus, command lines, the timer) run for the view of
// the selected page.
void follow_selection() { Shell_Events.main_source_view = GetCurrentEditor(); }

// The editor and Shell_Events each hold a current view; setting them together, with the buffer
// taken from the same view, keeps them from disagreeing. Null clears all three.
void make_current(Viewport* view) {
    PSEdit_SetCurrentView(view);
    Shell_Events.current_view = view;
    Shell_Events.current_buffer = view ? view->buffer : nullptr;
}

void OnPageClose(wxAuiNotebookEvent& event) {
    Post_Run_Info("INFO: ", "MyFrame::OnPageClose ...");
    wxAuiNotebook* book = App_MainFrame ? App_MainFrame->Sources() : nullptr;
    // The page comes from the event and not from the selection, because a middle click can close a
    // tab that is not selected.
    Viewport* view = book && event.GetSelection() >= 0 ? page_view(book->GetPage(event.GetSelection())) : nullptr;
    // The page never goes by the notebook's own hand: when the script lets
    // the view go, the editor has removed its page already.
    event.Veto();
    if (!view) {
        make_current(nullptr);
        Post_Run_Info("INFO: ", "MyFrame::OnPageClose - End.");
        return;
    }
    // The script gets no operand, so the view being closed has to be current before "CloseView"
    // runs.
    make_current(view);
    Post_Run_Info("INFO: Closing ", view->buffer ? view->buffer->name : "");
    PS_runstring_customdict("CloseView");
    // The script may have let the view go, so buf_isview must come before the read of
    // view->window.
    if (psedit_view && buf_isview(view) && view->window)
        Post_Run_Info("INFO: ", "MyFrame::OnPageClose - keep window...");
    else
        Post_Run_Info("INFO: ", "MyFrame::OnPageClose - Closing window...");
    follow_selection();
    Post_Run_Info("INFO: ", "MyFrame::OnPageClose - End.");
}

void OnPageChanged(wxAuiNotebookEvent& event) {
    Post_Run_Info("INFO: ", "MyFrame::OnPageChanged ...");
    ActivateSelectedPage(true);
    Post_Run_Info("INFO: ", "MyFrame::OnPageChanged - End.");
    // Skip lets the notebook's other handlers see the event too.
    event.Skip();
}

// CTRL+TAB cycles through the source pages; other keys are left alone.
void OnKeyDown(wxKeyEvent& event) {
    if (!event.ControlDown() || event.GetKeyCode() != WXK_TAB || !App_MainFrame) return;
    Post_Run_Info("INFO: ", "MyFrame::KeyDownd:CTRL+TAB ...");
    wxAuiNotebook* book = App_MainFrame->Sources();
    const int count = static_cast<int>(book->GetPageCount());
    if (count == 0) return;
    // After the last page the cycle starts again: with three pages, 2 + 1 = 3 is not below 3, so
    // page 0 follows. SetSelection raises the page-changed event, and OnPageChanged then makes the
    // new view current.
    const int next = book->GetSelection() + 1;
    book->SetSelection(next < count ? next : 0);
}

}  // namespace

void ArrangeFrame(MyFrame* frame) {
    wxAuiManager& panes = frame->Panes();
    panes.GetPane("Preview").Hide();
    panes.GetPane("Working").Hide();
    panes.GetPane("Outline").Hide();
    panes.GetPane("Sources").CenterPane().PaneBorder(true).Show();
    frame->Sources()->SetWindowStyleFlag(SOURCES_STYLE);
    // The pane settings above take effect on screen only with this call.
    panes.Update();
    frame->Sources()->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, OnPageClose);
    frame->Sources()->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, OnPageChanged);
    frame->Bind(wxEVT_KEY_DOWN, OnKeyDown);
}

Viewport* GetCurrentEditor() {
    if (!App_MainFrame || !App_MainFrame->Sources()) return nullptr;
    wxAuiNotebook* book = App_MainFrame->Sources();
    const int selected = book->GetSelection();
    return selected == wxNOT_FOUND ? nullptr : page_view(book->GetPage(selected));
}

void ActivateSelectedPage(bool status_text) {
    // Cleared first, so that each early return below leaves no current view behind from the page
    // that was selected before.
    make_current(nullptr);
    if (!App_MainFrame || !App_MainFrame->Sources()) return;
    Viewport* view = GetCurrentEditor();
    follow_selection();
    if (!view) return;
    make_current(view);
    updateStatusBar(view);
    if (status_text && view->buffer)
        App_MainFrame->StatusBar()->SetStatusText(wxString::FromUTF8(view->buffer->name), 7);
}

int AttachWindow(Viewport* view, const int32_t rect[4], int place) {
    for (int i = 0; i < 4; ++i) view->rect[i] = rect[i];
    // Place 3 becomes 23 and opens a source page; 12 stays and is refused with 0; 35 and 45 each
    // show an error box and still return 1.
    if (place < 10) place += 20;
    if (place < 20) {
        error_box("Unsupported AttachWindow(flag < 20, ....) under Marlet/WX");
        return 0;
    }
    if (place >= 40) {
        error_box("Invalid AttachWindow(flag >= 40, ....) under Marlet/WX");
        return 1;
    }
    Post_Run_Info("INFO:: MyFrame::AddPageToFrame ", place >= 30 ? "Work" : "Source");
    if (place >= 30) {
        LKDMessage("ERROR: Can't AddPageToFrame ...", "", LKD_KIND_WARNING);
        error_box("Can't create TABFrame(Working Files) subwindow");
        return 1;
    }
    wxWindow* page = App_MainFrame ? App_MainFrame->AddSourcePage(0, view) : nullptr;
    if (!page) {
        error_box("Can't create TABFrame(Source Files) subwindow");
        return 1;
    }
    wxAuiNotebook* book = App_MainFrame->Sources();
    // The page is selected before follow_selection reads the selection; in the other order
    // viewless events would stay with the old page.
    book->SetSelection(book->GetPageIndex(page));
    page->SetFocus();
    follow_selection();
    Post_Run_Info("INFO:: MyFrame::AddPageToFrame ", "End");
    return 1;
}

int CloseWindow(Viewport* view) {
    // Read before the close, since the view may not exist afterwards; from then on its pointer is
    // passed to buf_isview but not followed.
    const bool had_page = App_MainFrame && buf_isview(view) && view->window;
    CloseViewWindow(view);
    follow_selection();
    return had_page && !buf_isview(view) ? 1 : 0;
}

}  // namespace marlet
