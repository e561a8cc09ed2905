/*
 * Keeps one text provider per dialog. AddToolTips stores it and binds on_enter to the direct
 * children present at that moment; on_enter finds the provider through the child's parent, and
 * RemoveToolTips undoes both.
 */
#include "apps/refkeep/widgets/tooltips.h"

#include <wx/stattext.h>

#include <map>

namespace {

// The providers of the dialogs that have tooltips.
std::map<wxWindow*, TooltipText>& providers()
{
    static std::map<wxWindow*, TooltipText> table;
    return table;
}

void on_enter(wxMouseEvent& event)
{
    // Lets the control's own enter handler run as well, such as PLXButton's highlight.
    event.Skip();
    auto* child = static_cast<wxWindow*>(event.GetEventObject());
    wxWindow* dialog = child ? child->GetParent() : nullptr;
    auto it = providers().find(dialog);
    if (it == providers().end()) return;
    std::string text = it->second(child).substr(0, 511);
    // An empty text takes away the tip left from an earlier entry.
    if (text.empty()) child->UnsetToolTip();
    else child->SetToolTip(wxString::FromUTF8(text));
}

}  // namespace

void AddToolTips(wxWindow* dialog, TooltipText text)
{
    providers()[dialog] = std::move(text);
    for (wxWindow* child : dialog->GetChildren()) {
        if (wxDynamicCast(child, wxStaticText)) continue;
        child->Bind(wxEVT_ENTER_WINDOW, on_enter);
    }
}

void RemoveToolTips(wxWindow* dialog)
{
    for (wxWindow* child : dialog->GetChildren()) {
        if (wxDynamicCast(child, wxStaticText)) continue;
        child->Unbind(wxEVT_ENTER_WINDOW, on_enter);
        child->UnsetToolTip();
    }
    providers().erase(dialog);
}
