// The word processor's single top-level window: a pane manager around the
// preview with the console view, the document outline and two notebooks
// of text views ("Sources" and "Working"). Menu, console and close events
// become script events; geometry and pane layout are kept in the
// configuration store.
#pragma once

#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include "lokadis/lokadis.h"
#include "shell/dock_art.h"

struct Viewport;
class MyStatusBar;
class TeXEdit;
class TeXView;

class MyFrame : public wxFrame {
public:
    MyFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
            long style);
    ~MyFrame() override;

    // The handle other processes know this window by.
    LKDWindow Handle() const { return handle_; }

    // A page for the view in "Sources" (working 0) or "Working", not
    // selected; the focus stays where it was. Returns the page, or none.
    wxWindow* AddSourcePage(int working, Viewport* view);
    // The text window of a view, a page-to-be of the notebook.
    static TeXEdit* NewTeXEdit(wxAuiNotebook* book, Viewport* view);
    // Removes the view's page, whose text window detaches the view on its
    // way out; false when the view has none here.
    bool RemoveSourcePage(Viewport* view);
    wxAuiNotebook* Sources() const { return sources_; }
    wxAuiNotebook* Working() const { return working_; }
    MyStatusBar* StatusBar() const { return status_; }
    wxAuiManager& Panes() { return panes_; }

    void SaveDefaultPerspective();
    bool ResetPerspective();
    void RestorePerspective(const wxString& perspective);
    // The pane layout the frame kept when it closed last, or empty.
    static wxString KeptPerspective();

    void FocusSourcePage();
    // The view of the selected "Sources" page, or none.
    Viewport* CurrentSourceView() const;

    // Geometry and layout into the configuration store.
    void SaveFrameGeometry();

private:
    struct SourcePage {
        Viewport* view;
        wxWindow* page;
    };

    void ReadGeometry();
    void AddPanes();

    void OnTreeActivate(wxTreeEvent& event);
    void OnOutlineClick(wxMouseEvent& event);
    void JumpToOutlineItem(const wxTreeItemId& item);
    void OnKeyDown(wxKeyEvent& event);
    void OnToolbarAction(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnPageClose(wxAuiNotebookEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSizeMove(wxEvent& event);
    void OnSize(wxSizeEvent& event) { OnSizeMove(event); }
    void OnMove(wxMoveEvent& event) { OnSizeMove(event); }
    void OnPaneClose(wxAuiManagerEvent& event);
    void OnAllowDrag(wxAuiNotebookEvent& event);
    void OnConsoleState(wxCommandEvent& event);
    void OnShow(wxShowEvent& event);
    void OnRender(wxAuiManagerEvent& event);
    void OnIdle(wxIdleEvent& event);

    FramePanes panes_;
    long notebook_style_;
    wxAuiNotebook* sources_ = nullptr;
    wxAuiNotebook* working_ = nullptr;
    MyStatusBar* status_ = nullptr;
    wxString default_perspective_;
    LKDWindow handle_;
    std::vector<SourcePage> pages_;

    wxDECLARE_EVENT_TABLE();
};

// The main frame, none before it is made and after it is gone.
extern MyFrame* App_MainFrame;
// The console view, the outline tree and the preview window.
extern wxWindow* App_ConsoleView;
extern wxTreeCtrl* App_OutlineTree;
extern wxWindow* App_PreviewWindow;
// The preview window as a TeX view; none when there is no preview window
// or it is of another kind.
TeXView* App_PreviewView();

// Puts a page for the view into "Sources" (place 20..29) or "Working"
// (30..39) and keeps rect in the view. 1 for every place from 20 on (after
// an error box too), 0 below 20.
int AttachWindow(Viewport* view, const int32_t rect[4], int place);
// Removes the view's page, keeping the focus; a view that was the main
// source view stops being it.
void CloseViewWindow(Viewport* view);

void ShowPane(MyFrame* frame, const char* name, int show);
// 1 unless the pane is hidden (also for a name no pane has).
int IsPaneShown(MyFrame* frame, const char* name);
void ShowOutline(int show);

// Integers under "/Options" in the configuration store.
int ReadOptionInt(const char* key, int fallback);
void WriteOptionInt(const char* key, int value);
