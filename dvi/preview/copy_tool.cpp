// The copy tool: the typeset text of the selection to the clipboard.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "dvi/preview/copy_text.h"
#include "dvi/preview/dvi_view_family.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/texview.h"

namespace {

constexpr int BOX_OK_INFORMATION = 0x40;
constexpr int BOX_OK_ERROR = 0x10;

// Without a message_box hook in the shell the message is dropped silently.
void box(const char* text, const char* caption, int type) {
    if (Preview.shell.message_box) Preview.shell.message_box(text, caption, type);
}

}  // namespace

// False means that nothing was selected or the clipboard could not be opened.
bool TeXView::Copy_SelectedText_To_Clipboard() {
    const PreviewSelection& selection = Preview_Selection();
    if (!selection.active) return false;
    // Built before the clipboard is opened, so that it is held only for the hand-over.
    const std::string text =
        Stop_Points_Text(Preview_Stops(), selection.first, selection.last, Preview_Character_Map());
    if (!wxTheClipboard->Open()) {
        box("Clipboard Locked by another application.\n Try again later.", "Scrivla - Copy Tool - Error",
            BOX_OK_ERROR);
        return false;
    }
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text.data(), text.size())));
    // Closed before the message is shown, so that other applications can use the clipboard
    // meanwhile.
    wxTheClipboard->Close();
    box("The selected text has been copied into the Clipboard.", "Scrivla - Copy Tool", BOX_OK_INFORMATION);
    return true;
}
