/*
 * Builds a wxAuiToolBar from a dialog template and reports its use to the script.
 * wxCreateToolbarIndirect removes the old bar, parses the bytes, has ToolbarFill turn the items
 * into tools, separators and controls, then realizes the bar, binds its events and hands it to
 * add_pane. Later clicks reach on_tool or on_tool_right_click, which put a screen rectangle into
 * Shell_Events.anchor before SendControlBarEvent runs. The slot number ties a bar to its pane
 * name, its row at the top and its tooltips.
 */
#include "shell/gui/toolbar_builder.h"

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "lokadis/lokadis.h"
#include "shell/event_state.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/bitmap_files.h"
#include "shell/gui/dialog_controls.h"
#include "shell/gui/dialog_template.h"
#include "shell/gui/gui_text.h"
#include "shell/my_frame.h"

namespace {

constexpr size_t MAX_TITLE = 4095;

// Fills one toolbar from the template's items.
class ToolbarFill {
public:
    // Measures the base units in the toolbar's own font: average character width (the extent over
    // 52) and line height. Both are at least 1, so an empty extent can't shrink all items to
    // nothing.
    ToolbarFill(wxAuiToolBar* toolbar, int slot) : toolbar_(toolbar), slot_(slot) {
        wxClientDC dc(toolbar);
        dc.SetFont(toolbar->GetFont());
        const wxSize extent = dc.GetTextExtent(DLG_UNIT_ALPHABET);
        w_ = std::max(1, extent.x / 52);
        h_ = std::max(1, extent.y);
    }

    int help_id() const { return help_id_; }

    void Add(const DlgTemplateItem& item) {
        using namespace dlg_style;
        const wxString cls = Dialog_Text(item.class_name).Left(63);
        const wxString title = Dialog_Text(item.title).Left(MAX_TITLE);
        // Template units are quarters of a character wide and eighths of a line high. With w_ 7
        // and h_ 16, cx 50 and cy 14 give 7 * 50 / 4 = 87 by 16 * 14 / 8 = 28 pixels; multiplying
        // first keeps the rounding loss below one pixel.
        const wxPoint at(w_ * item.x / 4, h_ * item.y / 8);
        const wxSize size(w_ * item.cx / 4, h_ * item.cy / 8);
        // The low four bits hold the button type; they are compared only for the class "Button".
        const uint32_t low = item.style & 15;
        const int id = item.id;
        if (cls.IsSameAs("PLX:Button", false)) {
            if (title.StartsWith("B")) AddBitmapTool(id, title);
        } else if (cls.IsSameAs("Static", false)) {
            // A Static ahead of the first counted item gives no separator, so the bar can't begin
            // with one.
            if (count_ > 0) toolbar_->AddSeparator();
        } else if (cls.IsSameAs("Edit", false)) {
            if (item.style & ES_READONLY)
                AddControl(id, new wxStaticText(toolbar_, id, title, at, size));
            else
                AddControl(id, new wxTextCtrl(toolbar_, id, title, at, size, Dialog_EditStyle(item.style)));
        } else if (cls.IsSameAs("Button", false)) {
            // Stays null for a button type that no branch takes; such an item is then passed over
            // without a message.
            wxWindow* control = nullptr;
            if (low == BS_PUSHBUTTON || low == BS_DEFPUSHBUTTON)
                control = new wxButton(toolbar_, id, title, at, size);
            else if (low == BS_CHECKBOX || low == BS_AUTOCHECKBOX)
                control = new wxCheckBox(toolbar_, id, title, at, size);
            else if (low == BS_RADIOBUTTON || low == BS_AUTORADIOBUTTON)
                control = new wxRadioButton(toolbar_, id, title, at, size);
            else if (low == BS_3STATE || low == BS_AUTO3STATE)
                control = new wxCheckBox(toolbar_, id, title, at, size, wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
            else if (low == BS_GROUPBOX)
                control = new wxStaticBox(toolbar_, id, title, at, size);
            else if ((low == BS_USERBUTTON || low == BS_OWNERDRAW) && (title.StartsWith("B") || title.StartsWith("b")))
                control = Dialog_BitmapControl(toolbar_, id, title, at, size, title[0] == 'B');
            else if (low == BS_USERBUTTON || low == BS_OWNERDRAW)
                control = new wxButton(toolbar_, id, title, at, size);
            if (control) AddControl(id, control);
        } else if (cls.IsSameAs("ComboBox", false)) {
            // The template's height is not used, since for a combo box it usually includes the
            // dropped list. One and a half lines are taken instead: 24 pixels for h_ 16.
            AddControl(id, new wxChoice(toolbar_, id, at, wxSize(size.x, h_ * 3 / 2)));
        } else {
            Gui_Post("ERROR: Ignored Toolbar element of class ", cls, LKD_KIND_WARNING);
        }
    }

private:
    void AddBitmapTool(int id, const wxString& title) {
        // Drops the leading "B" and cuts at the first line break, semicolon or dot:
        // "Bopen.bmp;Open a file" yields "open".
        const wxString name = title.Mid(1).BeforeFirst('\n').BeforeFirst(';').BeforeFirst('.');
        // Help becomes no tool: only its id is kept, for the entry in the overflow menu. With
        // several, the last one wins.
        if (name.IsSameAs("Help", false)) {
            help_id_ = id;
            return;
        }
        wxImage image;
        if (!Gui_LoadImage(name, true, &image)) {
            Gui_Post("ERROR: Not found toolbar image: ", title, LKD_KIND_WARNING);
            return;
        }
        toolbar_->AddTool(id, "Test", wxBitmap(image), ControlBarTips(slot_, id), wxITEM_NORMAL);
        Counted(id, nullptr);
    }

    // The cast is unchecked, so whatever window is passed here must really be a wxControl.
    void AddControl(int id, wxWindow* control) {
        toolbar_->AddControl(static_cast<wxControl*>(control));
        Counted(id, control);
    }

    // Runs after the item is in the bar, because SetToolShortHelp looks the tool up by id. A
    // control carries the tip itself; a bitmap tool has no window of its own, hence the null.
    void Counted(int id, wxWindow* control) {
        ++count_;
        const wxString tip = ControlBarTips(slot_, id);
        if (tip.empty()) return;
        if (control)
            control->SetToolTip(tip);
        else
            toolbar_->SetToolShortHelp(id, tip);
    }

    wxAuiToolBar* toolbar_;
    int slot_;
    int w_ = 8, h_ = 16;
    int count_ = 0;
    // 0 means no Help item, and the overflow menu then gets no "About" entry.
    int help_id_ = 0;
};

void add_pane(wxWindow* parent, wxAuiToolBar* toolbar, int slot, bool bottom) {
    // Only the main frame's pane manager is used; a bar with another parent stays a plain child
    // window.
    if (parent != App_MainFrame || !App_MainFrame) return;
    wxAuiPaneInfo pane;
    pane.Name(wxString::Format("toolbar_%d", slot))
        .Caption(wxString::Format("User toolbar %d", slot))
        .ToolbarPane()
        .LeftDockable(true)
        .RightDockable(true);
    if (bottom)
        pane.Bottom();
    else
        pane.Top().Row(slot);
    App_MainFrame->Panes().AddPane(toolbar, pane);
    // The pane is marked hidden before Update applies the layout, so the new bar takes no room
    // until something shows it.
    App_MainFrame->Panes().GetPane(toolbar).Hide();
    App_MainFrame->Panes().Update();
}

// The side a popup opens against: 1 top, 2 bottom, 3 left, 4 right (1
// also for a floating bar).
int dock_side(wxWindow* toolbar) {
    if (!App_MainFrame) return 1;
    const wxAuiPaneInfo& pane = App_MainFrame->Panes().GetPane(toolbar);
    // GetPane gives an invalid pane for a window it doesn't manage, so a bar outside the main
    // frame also counts as top.
    if (!pane.IsOk() || pane.IsFloating()) return 1;
    switch (pane.dock_direction) {
    case wxAUI_DOCK_BOTTOM: return 2;
    case wxAUI_DOCK_LEFT: return 3;
    case wxAUI_DOCK_RIGHT: return 4;
    default: return 1;
    }
}

// A tool or a control of the toolbar was used: its rectangle becomes the
// anchor of a popup the script may open, then the script hears of it.
void on_tool(wxAuiToolBar* toolbar, wxCommandEvent& event) {
    Gui_Post("INFO: ", wxString::Format("OnToolbarAction(%p,%d);", event.GetEventObject(), event.GetId()),
         LKD_KIND_RUN);
    wxRect r = toolbar->GetToolRect(event.GetId());
    // When the bar has no rectangle for the id, the child window with that id supplies it. Both
    // rectangles are relative to the toolbar, so one ClientToScreen serves either.
    if (r.IsEmpty()) {
        if (wxWindow* control = toolbar->FindWindow(event.GetId())) r = control->GetRect();
    }
    r.SetPosition(toolbar->ClientToScreen(r.GetPosition()));
    // wxRect's right and bottom are the last pixels inside, while the anchor holds the edges just
    // past them: left 100 and width 24 give GetRight() 123, stored as 124.
    Shell_Events.anchor = CaretAnchor{dock_side(toolbar), r.GetLeft(), r.GetRight() + 1, r.GetTop(), r.GetBottom() + 1};
    SendControlBarEvent(toolbar, event.GetId());
    // The side goes back to 0 once SendControlBarEvent returns; the rectangle stays as set.
    Shell_Events.anchor.side = 0;
}

// A right click on a tool: the toolbar's rectangle becomes the anchor
// (its side as it was), and the script hears of the tool as id + 500.
void on_tool_right_click(wxAuiToolBar* toolbar, wxAuiToolBarEvent& event) {
    const wxPoint at = event.GetClickPoint();
    Gui_Post("INFO: ",
         wxString::Format("OnRightClick(%p,%d) id=%d, x=%d, y=%d", event.GetEventObject(), event.GetId(),
                          event.GetToolId(), at.x, at.y),
         LKD_KIND_RUN);
    // A negative tool id means the click hit no tool, so neither the anchor nor the script is
    // touched.
    if (event.GetToolId() < 0) return;
    const wxRect r = toolbar->GetScreenRect();
    CaretAnchor& anchor = Shell_Events.anchor;
    anchor = CaretAnchor{anchor.side, r.GetLeft(), r.GetRight() + 1, r.GetTop(), r.GetBottom() + 1};
    // Tool 12 arrives as 512, the same number a left click on a tool with id 512 would send.
    SendControlBarEvent(toolbar, event.GetToolId() + 500);
}

void bind_tools(wxAuiToolBar* toolbar) {
    toolbar->Bind(wxEVT_AUITOOLBAR_RIGHT_CLICK,
                  [toolbar](wxAuiToolBarEvent& event) { on_tool_right_click(toolbar, event); });
    // Command events of child controls travel up to the toolbar, so one handler here serves tools
    // and controls alike. It holds a bare pointer to the bar it is bound to, and goes when that
    // bar goes.
    auto handler = [toolbar](wxCommandEvent& event) { on_tool(toolbar, event); };
    toolbar->Bind(wxEVT_TOOL, handler);
    toolbar->Bind(wxEVT_BUTTON, handler);
    toolbar->Bind(wxEVT_CHOICE, handler);
    toolbar->Bind(wxEVT_CHECKBOX, handler);
    toolbar->Bind(wxEVT_RADIOBUTTON, handler);
    toolbar->Bind(wxEVT_TEXT_ENTER, handler);
}

}  // namespace

void DetachToolbar(wxWindow* toolbar) {
    if (App_MainFrame && App_MainFrame->Panes().GetPane(toolbar).IsOk()) App_MainFrame->Panes().DetachPane(toolbar);
}

wxAuiToolBar* wxCreateToolbarIndirect(wxWindow* parent, wxWindow* old, const uint8_t* bytes, size_t size, int slot,
                                      bool bottom) {
    if (!parent) parent = App_MainFrame;
    // Done before the template is checked: the old bar is gone even when the result is null, so
    // the caller must not use that pointer again.
    if (old) {
        DetachToolbar(old);
        old->Destroy();
    }
    if (!bytes || size == 0 || !parent) return nullptr;
    DlgTemplate t;
    std::string error;
    if (!DlgTemplate_Parse(bytes, size, &t, &error)) {
        Gui_Post("ERROR: Broken toolbar template: ", wxString::FromUTF8(error), LKD_KIND_ERROR);
        return nullptr;
    }
    auto* toolbar = new wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_OVERFLOW);
    toolbar->SetToolBitmapSize(wxSize(TOOL_BITMAP_SIZE, TOOL_BITMAP_SIZE));
    ToolbarFill fill(toolbar, slot);
    for (const DlgTemplateItem& item : t.items) fill.Add(item);
    wxAuiToolBarItemArray append;
    wxAuiToolBarItem separator;
    separator.SetKind(wxITEM_SEPARATOR);
    append.Add(separator);
    if (fill.help_id()) {
        wxAuiToolBarItem about;
        about.SetId(fill.help_id());
        about.SetLabel(_("About this toolbar..."));
        about.SetKind(wxITEM_NORMAL);
        append.Add(about);
    }
    toolbar->SetCustomOverflowItems(wxAuiToolBarItemArray(), append);
    // Realize lays out the items, so it follows the last addition and precedes add_pane, which
    // needs a finished bar.
    toolbar->Realize();
    bind_tools(toolbar);
    add_pane(parent, toolbar, slot, bottom);
    return toolbar;
}
