#include "apps/refkeep/user_questions.h"

#include <wx/msgdlg.h>

std::function<int(const wxString&, const wxString&, long, wxWindow*)> AskUser =
    [](const wxString& text, const wxString& caption, long style, wxWindow* parent) {
        return wxMessageBox(text, caption, style, parent);
    };

std::function<int(wxDialog&)> RunModal = [](wxDialog& dialog) { return dialog.ShowModal(); };
