#include "shell/my_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>

#include "editor/text_buffer.h"
#include "editor/textview_window.h"
#include "dvi/engine/tex_family.h"
#include "dvi/engine/tex_sync.h"
#include "dvi/page_source_specials.h"
#include "dvi/preview/document_view.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/page_render.h"
#include "dvi/preview/preview_source_texts.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/texview.h"
#include "editor/viewport.h"
#include "ps/runner.h"
#include "platform/kept_default_attributes.h"
#include "shell/dock_art.h"
#include "shell/outline_tree.h"
#include "shell/preview_services.h"
#include "writers/pdfwrite_outline.h"
#include "shell/app_close.h"
#include "shell/console/run_view.h"
#include "shell/event_state.h"
#include "shell/frame_geometry.h"
#include "shell/gui/message_box.h"
#include "shell/key_codes.h"
#include "shell/question_box.h"
#include "shell/script_events.h"
#include "shell/shell_post.h"
#include "lokadis/lokadis.h"
#include "shell/status_bar.h"
#include "shell/scrivla_icon.xpm"

MyFrame* App_MainFrame = nullptr;
wxWindow* App_ConsoleView = nullptr;
wxTreeCtrl* App_OutlineTree = nullptr;
wxWindow* App_PreviewWindow = nullptr;

TeXView* App_PreviewView() { return dynamic_cast<TeXView*>(App_PreviewWindow); }

namespace {

constexpr int CONSOLE_STATE_FIRST = 5999;
constexpr int CONSOLE_STATE_LAST = 6001;
// Pages whose source specials one idle event walks: some 2 ms.
constexpr int SOURCE_SPECIAL_PAGES_WHEN_IDLE = 48;

void post_info(const char* text, const char* suffix, int kind = LKD_KIND_RUN) { Shell_Post(text, suffix, kind); }

wxString page_title(const char* name) {
    std::string title = name ? name : "";
    if (!title.empty() && title.back() == '\\') title.pop_back();
    const size_t cut = title.find_last_of("/\\");
    if (cut != std::string::npos) title.erase(0, cut + 1);
    return wxString::FromUTF8(title.c_str());
}

static_assert(sizeof(App_UndefinedKey) == sizeof(int), "the preview reads UndefinedKey as an int");

// The preview pane, in edit mode, with what it asks of the shell: the
// services its pages need (Shell_InstallPreviewServices), the status bar,
// key codes, and the focus toggle.
wxWindow* new_preview(MyFrame* frame) {
    Shell_InstallPreviewServices();
    // Fonts made for the pages tell the status bar (the engine installs
    // its own notifier, which does the same, once it loads).
    LKDSetStateNotifier(Show_Making_Notice);
    auto* preview = new TeXView(frame, 1, wxID_ANY, wxPoint(0, 0), wxSize(150, 90), frame);
    PreviewShellOps& shell = Preview.shell;
    shell.status_text = [](int field, const char* text) {
        if (Shell_WindowHooks().status_text) Shell_WindowHooks().status_text(field, text);
    };
    shell.map_key = Map_KeyCode;
    shell.undefined_key = reinterpret_cast<int*>(&App_UndefinedKey);
    shell.toggle_focus = [] {
        if (App_MainFrame) App_MainFrame->FocusSourcePage();
    };
    shell.read_option = ReadOptionInt;
    shell.write_option = WriteOptionInt;
    shell.rebuild_outline = [] { BuildOutlineTree(PDFWrite_OutlineRoot()); };
    shell.show_outline = [](bool show) { ShowOutline(show ? 1 : 0); };
    shell.message_box = [](const char* text, const char* caption, int type) {
        const int answer =
            MessageBox_Show()(wxString::FromUTF8(text), wxString::FromUTF8(caption), MessageBox_Style(type));
        return MessageBox_Result(type, answer);
    };
    Preview_Use_Image_Cache();
    return preview;
}

void error_box(const char* text) {
    wxMessageBox(wxString::FromUTF8(text), "Scrivla ERROR", wxOK, App_MainFrame);
}

}  // namespace

wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
    EVT_TREE_ITEM_ACTIVATED(wxID_ANY, MyFrame::OnTreeActivate)
    EVT_KEY_DOWN(MyFrame::OnKeyDown)
    EVT_MENU_RANGE(0, 4999, MyFrame::OnToolbarAction)
    EVT_CHOICE(wxID_ANY, MyFrame::OnToolbarAction)
    EVT_COMBOBOX(wxID_ANY, MyFrame::OnToolbarAction)
    EVT_CHECKBOX(wxID_ANY, MyFrame::OnToolbarAction)
    EVT_TEXT(wxID_ANY, MyFrame::OnToolbarAction)
    EVT_CLOSE(MyFrame::OnClose)
    EVT_AUINOTEBOOK_PAGE_CLOSE(wxID_ANY, MyFrame::OnPageClose)
    EVT_ERASE_BACKGROUND(MyFrame::OnEraseBackground)
    EVT_SIZE(MyFrame::OnSize)
    EVT_MOVE(MyFrame::OnMove)
    EVT_AUI_PANE_CLOSE(MyFrame::OnPaneClose)
    EVT_AUINOTEBOOK_ALLOW_DND(wxID_ANY, MyFrame::OnAllowDrag)
    EVT_MENU_RANGE(CONSOLE_STATE_FIRST, CONSOLE_STATE_LAST, MyFrame::OnConsoleState)
    EVT_SHOW(MyFrame::OnShow)
    EVT_IDLE(MyFrame::OnIdle)
wxEND_EVENT_TABLE()

MyFrame::MyFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                 const wxSize& size, long style)
    : wxFrame(parent, id, title, position, size, style),
      panes_(nullptr, wxAUI_MGR_DEFAULT | wxAUI_MGR_TRANSPARENT_DRAG),
      notebook_style_(wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS |
                      wxAUI_NB_WINDOWLIST_BUTTON | wxAUI_NB_MIDDLE_CLICK_CLOSE | wxNO_BORDER),
      handle_(LKDWindowHandle(0)) {
    App_MainFrame = this;
    ReadGeometry();
    // The pane manager paints the frame's every part and erases nothing;
    // with the default style wxGTK still makes an erase DC for each paint
    // (the frame paints under every child that repaints), asking GTK's
    // style for the frame's font and colours each time.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    panes_.SetManagedWindow(this);
    panes_.SetArtProvider(new UpdatedPartsDockArt);
    SetIcon(wxIcon(scrivlaicon));
    SetMenuBar(new wxMenuBar);
    SetMinSize(wxSize(400, 300));
    status_ = new MyStatusBar(this, 8, 30);
    SetStatusBar(status_);
    AddPanes();
    panes_.Connect(wxEVT_AUI_RENDER, wxAuiManagerEventHandler(MyFrame::OnRender), nullptr, this);
}

MyFrame::~MyFrame() {
    SaveFrameGeometry();
    panes_.Disconnect(wxEVT_AUI_RENDER, wxAuiManagerEventHandler(MyFrame::OnRender), nullptr, this);
    panes_.UnInit();
    App_MainFrame = nullptr;
    App_ConsoleView = nullptr;
    App_OutlineTree = nullptr;
    App_PreviewWindow = nullptr;
}

void MyFrame::ReadGeometry() {
    wxConfigBase* config = wxConfigBase::Get();
    const wxRect primary = wxDisplay().GetClientArea();
    FrameGeometry g = Frame_DefaultGeometry(WorkArea{primary.x, primary.y, primary.width, primary.height});
    if (config) {
        config->SetPath("/MainFrame");
        g.x = config->Read("x", g.x);
        g.y = config->Read("y", g.y);
        g.w = config->Read("w", g.w);
        g.h = config->Read("h", g.h);
        g.maximised = config->Read("Max", 0L);
    }
    // The work area of the display the stored frame's middle is on (the
    // primary one when it is on none now): a frame stored on a larger
    // screen, or over where a panel now is, would hide its bottom bars.
    const int display = wxDisplay::GetFromPoint(wxPoint(g.x + g.w / 2, g.y + g.h / 2));
    const wxRect work = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    g = Frame_FitGeometry(g, WorkArea{work.x, work.y, work.width, work.height});
    Move(g.x, g.y);
    SetSize(g.w, g.h);
    if (g.maximised) Maximize(true);
}

void MyFrame::AddPanes() {
    auto* console = new RUNView(this, wxID_ANY, wxDefaultPosition, wxSize(400, 160));
    console->SetEmbedded(true);
    App_ConsoleView = console;
    App_OutlineTree = new wxTreeCtrl(this, wxID_ANY, wxPoint(0, 0), wxSize(160, 250),
                                     wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT);
    App_OutlineTree->Bind(wxEVT_LEFT_UP, &MyFrame::OnOutlineClick, this);
    sources_ = new KeptDefaultAttributes<wxAuiNotebook>(this, wxID_ANY, wxDefaultPosition, wxSize(430, 200),
                                                        notebook_style_);
    working_ = new KeptDefaultAttributes<wxAuiNotebook>(this, wxID_ANY, wxDefaultPosition, wxSize(430, 200),
                                                        notebook_style_);
    App_PreviewWindow = new_preview(this);

    panes_.AddPane(App_ConsoleView, wxAuiPaneInfo().Name("Console").Caption("Utility Console").Bottom().Layer(0)
                                        .Row(1).Position(0).CloseButton(true).MaximizeButton(true).BestSize(400, 160));
    panes_.AddPane(App_OutlineTree, wxAuiPaneInfo().Name("Outline").Caption("Document Outline").Left().Layer(1)
                                        .Row(0).Position(1).CloseButton(true).MaximizeButton(true));
    panes_.AddPane(sources_, wxAuiPaneInfo().Name("Sources").Caption("Source Files").Bottom().Layer(1).Row(0)
                                 .Position(1).CloseButton(true).MaximizeButton(true));
    panes_.AddPane(working_, wxAuiPaneInfo().Name("Working").Caption("Working Files").Bottom().Layer(1).Row(0)
                                 .Position(2).CloseButton(true).MaximizeButton(true));
    panes_.AddPane(App_PreviewWindow, wxAuiPaneInfo().Name("Preview").CenterPane().PaneBorder(true));

    panes_.GetPane("Outline").Show().Left().Layer(0).Row(0).Position(0);
    panes_.GetPane("Sources").Show().Bottom().Layer(0).Row(0).Position(0);
    panes_.GetPane("Working").Show().Bottom().Layer(0).Row(0).Position(1);
    panes_.GetPane("Preview").Show();
    panes_.Update();
}

wxWindow* MyFrame::AddSourcePage(int working, Viewport* view) {
    wxAuiNotebook* book = working ? working_ : sources_;
    // A page of this notebook that has the focus may lose it to the new
    // page, which is fine; any other window gets it back.
    wxWindow* kept = wxWindow::FindFocus();
    if (kept && book->GetPageIndex(kept) != wxNOT_FOUND) kept = nullptr;
    wxWindow* page = NewTeXEdit(book, view);
    if (!book->AddPage(page, page_title(view->buffer ? view->buffer->name : ""), false)) {
        page->Destroy();
        return nullptr;
    }
    pages_.push_back(SourcePage{view, page});
    if (kept && wxWindow::FindFocus() != kept) kept->SetFocus();
    return page;
}

TeXEdit* MyFrame::NewTeXEdit(wxAuiNotebook* book, Viewport* view) {
    return new TeXEdit(book, view, wxID_ANY, wxDefaultPosition, wxSize(150, 90), 0);
}

bool MyFrame::RemoveSourcePage(Viewport* view) {
    auto it = std::find_if(pages_.begin(), pages_.end(), [&](const SourcePage& p) { return p.view == view; });
    if (it == pages_.end()) return false;
    wxWindow* page = it->page;
    pages_.erase(it);
    wxWindow* focused = wxWindow::FindFocus();
    for (wxAuiNotebook* book : {sources_, working_}) {
        const int index = book->GetPageIndex(page);
        if (index == wxNOT_FOUND) continue;
        book->DeletePage(index);
        if (focused && focused != page) focused->SetFocus();
        return true;
    }
    error_box("Can't find container of closing page.");
    return false;
}

void MyFrame::SaveDefaultPerspective() { default_perspective_ = panes_.SavePerspective(); }

bool MyFrame::ResetPerspective() { return panes_.LoadPerspective(default_perspective_, true); }

void MyFrame::RestorePerspective(const wxString& perspective) { panes_.LoadPerspective(perspective, true); }

wxString MyFrame::KeptPerspective() {
    wxConfigBase* config = wxConfigBase::Get();
    config->SetPath("/MainFrame");
    return config->Read("WinConf-933", wxEmptyString);
}

void MyFrame::FocusSourcePage() {
    const int selected = sources_->GetSelection();
    if (selected != wxNOT_FOUND) sources_->GetPage(selected)->SetFocus();
}

Viewport* MyFrame::CurrentSourceView() const {
    const int selected = sources_->GetSelection();
    if (selected == wxNOT_FOUND) return nullptr;
    wxWindow* page = sources_->GetPage(selected);
    for (const SourcePage& p : pages_)
        if (p.page == page && buf_isview(p.view)) return p.view;
    return nullptr;
}

void MyFrame::SaveFrameGeometry() {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (IsIconized() || !config) return;
    config->SetPath("/MainFrame");
    if (IsMaximized()) {
        config->Write("Max", 1L);
    } else {
        const wxRect r = GetRect();
        config->Write("x", r.x);
        config->Write("y", r.y);
        config->Write("w", r.width);
        config->Write("h", r.height);
        config->Write("Max", 0L);
    }
    config->Write("WinConf-933", panes_.SavePerspective());
}

void MyFrame::OnTreeActivate(wxTreeEvent& event) { JumpToOutlineItem(event.GetItem()); }

void MyFrame::OnOutlineClick(wxMouseEvent& event) {
    // The toolkit's tree activates an item on a double click or Enter
    // only: a single click on an entry's text jumps as well, as an
    // outline's user expects.
    event.Skip();
    int flags = 0;
    const wxTreeItemId item = App_OutlineTree ? App_OutlineTree->HitTest(event.GetPosition(), flags) : wxTreeItemId();
    if (item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON))) JumpToOutlineItem(item);
}

void MyFrame::JumpToOutlineItem(const wxTreeItemId& item) {
    post_info("INFO: MyFrame::OnTreeActivate ", "", LKD_KIND_END);
    if (!item.IsOk()) {
        post_info("ERROR: MyFrame::OnTreeActivate ", "invalid wxTreeItemId", LKD_KIND_ERROR);
        return;
    }
    const auto* data = App_OutlineTree ? dynamic_cast<MyTreeItemData*>(App_OutlineTree->GetItemData(item)) : nullptr;
    if (!data) {
        post_info("ERROR: MyFrame::OnTreeActivate ", "can't retrieve item data", LKD_KIND_ERROR);
        return;
    }
    post_info("INFO: MyFrame::OnTreeActivate Dest = ", data->destination.c_str(), LKD_KIND_END);
    // The entry's title leads to the heading on the entry's page.
    Goto_Label(data->destination.c_str(), App_OutlineTree->GetItemText(item).utf8_string());
}

void MyFrame::OnKeyDown(wxKeyEvent& event) {
    if (!event.ControlDown() || event.GetKeyCode() != WXK_TAB) return;
    post_info("INFO: ", "MyFrame::KeyDownd:CTRL+TAB ...");
    wxWindow* focused = wxWindow::FindFocus();
    char where[32];
    std::snprintf(where, sizeof where, "Focus=%p", static_cast<void*>(focused));
    post_info("INFO: Focus toggling from ", where);
    if (focused == App_PreviewWindow) FocusSourcePage();
    else if (App_PreviewWindow) App_PreviewWindow->SetFocus();
}

void MyFrame::OnToolbarAction(wxCommandEvent& event) {
    char line[96];
    std::snprintf(line, sizeof line, "OnToolbarAction(%p,%d);", static_cast<void*>(event.GetEventObject()),
                  event.GetId());
    post_info("INFO: ", line);
    // Commands from menus go to the script with the focused text view; the
    // control bars, which send their own events, come with the GUI family.
    Viewport* view = nullptr;
    wxWindow* focused = wxWindow::FindFocus();
    for (const SourcePage& p : pages_)
        if (focused && p.page == focused && buf_isview(p.view)) view = p.view;
    if (view) post_info("INFO: Message to ", view->buffer->name);
    // A tool's completion notice from the console (BibTeX's has the
    // document typeset again) may come while the program waits for the
    // engine, where a menu pick is dropped: the notice waits its turn.
    if (App_ConsoleView && event.GetEventObject() == App_ConsoleView) {
        ScrRequest(view, "Menu", 1, event.GetId());
        return;
    }
    ScrEvent(view, "Menu", 1, event.GetId());
}

void MyFrame::OnClose(wxCloseEvent& event) {
    // A wait for a program or the engine is on the call stack below.
    if (Shell_Events.busy && event.CanVeto()) {
        event.Veto();
        return;
    }
    if (!App_Close.forced && event.CanVeto() && sources_->GetPageCount() > 0) {
        App_Close.in_progress = true;
        App_Close.approved = false;
        PS_runstring_customdict("Close");
        App_Close.in_progress = false;
        if (!App_Close.approved) {
            event.Veto();
            return;
        }
    }
    if (App_ClosingHook) App_ClosingHook();
    event.Skip();
}

void MyFrame::OnPageClose(wxAuiNotebookEvent& event) {
    post_info("INFO: ", "MyFrame::OnPageClose ...");
    event.Veto();
}

void MyFrame::OnEraseBackground(wxEraseEvent&) {}

void MyFrame::OnSizeMove(wxEvent& event) {
    if (wxTheApp && wxTheApp->IsMainLoopRunning()) SaveFrameGeometry();
    event.Skip();
}

void MyFrame::OnPaneClose(wxAuiManagerEvent& event) {
    const wxString name = event.GetPane()->name;
    if ((name == "Source" || name == "Right") &&
        !Shell_AskYesNo("Are you sure you want to close/hide this pane?", "wxAUI", wxICON_QUESTION, this))
        event.Veto();
}

void MyFrame::OnAllowDrag(wxAuiNotebookEvent& event) { event.Allow(); }

void MyFrame::OnConsoleState(wxCommandEvent& event) {
    char line[64];
    std::snprintf(line, sizeof line, "MyFrame::OnConsoleState(%p,%d);", static_cast<void*>(event.GetEventObject()),
                  event.GetId() - CONSOLE_STATE_FIRST);
    post_info("INFO: ", line);
    if (App_StartupFinished) ScrEvent(nullptr, "ConsoleState", 1, event.GetId() - CONSOLE_STATE_FIRST);
}

void MyFrame::OnShow(wxShowEvent& event) {
    post_info("INFO: MyFrame::OnShow: ...", event.IsShown() ? "Shown" : "Hidden");
    event.Skip();
}

// A buffer renamed by the script (Save As) shows its new name on its tab.
// Idle time also goes, a slice at a time, to the engine, which makes a
// keystroke at the caret of the source typeset cheap; a key that comes
// meanwhile ends the slice after the engine's next step (the latest event's
// view may be another, such as the log reloaded after a run; before any
// event has named the source typeset, it is the source tab shown).
void MyFrame::OnIdle(wxIdleEvent& event) {
    event.Skip();
    Viewport* caret_view =
        buf_isview(Shell_Events.main_source_view) ? Shell_Events.main_source_view : CurrentSourceView();
    auto input_waiting = [] {
        const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        return loop && loop->Pending();
    };
    // A step of the engine's work below holds this thread for as long as
    // it takes, a tenth of a second when a runner takes a snapshot's state
    // back in a long document, and idle time may come before the toolkit's
    // next frame: the pages a key composed (and the source view's change
    // with them) go on the screen first.
    if (const TeXView* preview = Current_Preview(); preview && preview->PaintDue()) Update();
    // An opened document the user's input interrupted goes on first; its
    // end runs the script's event, which waits while an event runs.
    if (Shell_AcceptsEvents() && TeXLink::Continue_Opening_Run(input_waiting))
        event.RequestMore();
    else if (buf_isview(caret_view) &&
             TeXLink::Prepare_Caret_Place(caret_view->buffer, caret_view->cursor.line, input_waiting))
        event.RequestMore();
    for (const SourcePage& p : pages_) {
        if (!buf_isview(p.view) || !p.view->buffer) continue;
        for (wxAuiNotebook* book : {sources_, working_}) {
            const int index = book->GetPageIndex(p.page);
            if (index == wxNOT_FOUND) continue;
            const wxString title = page_title(p.view->buffer->name);
            if (book->GetPageText(index) != title) book->SetPageText(index, title);
        }
    }
    // Idle time also comes inside an engine call's wait, when the engine
    // asks this thread for its files: the work ahead of the user waits for
    // the call to end. The engine's pages are read only between calls.
    if (Preview.shell.typesetting && Preview.shell.typesetting()) return;
    PageCache_Prepare_Spare();
    if (buf_isview(caret_view) && (caret_view->buffer->flags & BUF_TEXINPUT) && caret_view->buffer->name)
        Preview_Prepare_Source_Text(caret_view->buffer->name);
    // A bitmap font the last paint left out is made (the status bar says
    // which) and the pages drawn again with it; the next search for a
    // source line finds the pages' source specials kept, and the fonts
    // those pages select load one at a time, ahead of the first page drawn
    // with them.
    if (Preview_Make_Deferred_Font() ||
        DVI_Prepare_Page_Source_Specials(Preview.document, SOURCE_SPECIAL_PAGES_WHEN_IDLE) ||
        Preview_Load_Font_Ahead())
        event.RequestMore();
}

void MyFrame::OnRender(wxAuiManagerEvent& event) {
    event.Skip();
    if (App_StartupFinished) PS_runstring("UpdateVolatileOptions");
}

int AttachWindow(Viewport* view, const int32_t rect[4], int place) {
    for (int i = 0; i < 4; ++i) view->rect[i] = rect[i];
    if (place < 10) {
        error_box("Unsupported AttachWindow(flag < 10, ....) under Scrivla/WX");
        return 0;
    }
    if (place < 20) {
        error_box("Unsupported AttachWindow(flag < 20, ....) under Scrivla/WX");
        return 0;
    }
    if (place >= 40) {
        error_box("Invalid AttachWindow(flag >= 40, ....) under Scrivla/WX");
        return 1;
    }
    const bool working = place >= 30;
    if (!App_MainFrame || !App_MainFrame->AddSourcePage(working ? 1 : 0, view))
        error_box(working ? "Can't create TABFrame(Working Files) subwindow"
                          : "Can't create TABFrame(Source Files) subwindow");
    return 1;
}

void CloseViewWindow(Viewport* view) {
    if (App_MainFrame) App_MainFrame->RemoveSourcePage(view);
    if (Shell_Events.main_source_view != view) return;
    Shell_Events.main_source_view = nullptr;
    // The toolbars follow that view's caret: gone with it, it stands in no
    // formula, and the LaTeX bar comes back in place of the math one.
    if (Preview.shell.math_caret) Preview.shell.math_caret(false, "CloseViewWindow");
}

void ShowPane(MyFrame* frame, const char* name, int show) {
    wxAuiPaneInfo& pane = frame->Panes().GetPane(wxString::FromUTF8(name));
    if (!pane.IsOk()) return;
    pane.Show(show != 0);
    frame->Panes().Update();
}

int IsPaneShown(MyFrame* frame, const char* name) {
    const wxAuiPaneInfo& pane = frame->Panes().GetPane(wxString::FromUTF8(name));
    return pane.HasFlag(wxAuiPaneInfo::optionHidden) ? 0 : 1;
}

void ShowOutline(int show) {
    if (App_OutlineTree && App_MainFrame) ShowPane(App_MainFrame, "Outline", show);
}

int ReadOptionInt(const char* key, int fallback) {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config) return fallback;
    config->SetPath("/Options");
    return static_cast<int>(config->Read(wxString::FromUTF8(key), static_cast<long>(fallback)));
}

void WriteOptionInt(const char* key, int value) {
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config) return;
    config->SetPath("/Options");
    config->Write(wxString::FromUTF8(key), static_cast<long>(value));
}
