#include "shell/gui/progress.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/progdlg.h>

#include "lokadis/lokadis.h"
#include "shell/my_frame.h"
#include "shell/shell_post.h"

namespace {

constexpr int PROGRESS_MAXIMUM = 210;

wxProgressDialog* dialog = nullptr;

void show(int value, const wxString& message) {
    if (!dialog->Update(value, message)) dialog->Resume();
    dialog->Refresh();
    dialog->Update();
    wxYield();
}

}  // namespace

int Progress_Start(const char* title) {
    if (dialog) return 0;
    dialog = new wxProgressDialog(wxString::FromUTF8(title), "Starting ...", PROGRESS_MAXIMUM, App_MainFrame,
                                  wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH);
    dialog->Show();
    dialog->Refresh();
    wxYield();
    return 1;
}

int Progress_Message(const char* text, int value) {
    Shell_Post(dialog ? "Progress: " : "progress: ", text, LKD_KIND_END);
    if (!dialog && !Progress_Start(text)) return 0;
    // The end value would close the dialog; one below the start is a
    // script's slip that the toolkit refuses.
    show(std::clamp(value, 0, PROGRESS_MAXIMUM - 1), wxString::FromUTF8(text));
    return 0;
}

int Progress_End() {
    if (!dialog) return 0;
    // Update would hide an auto-hide dialog at the maximum; the value is
    // shown first, then the dialog goes.
    if (!dialog->Update(PROGRESS_MAXIMUM, "Completed.")) dialog->Resume();
    // Deleted at once, as a dialog on the stack would be: a later dialog
    // must not outlive the event loop this one may have made for itself.
    delete dialog;
    dialog = nullptr;
    return 1;
}

bool Progress_Current(int* value, wxString* message) {
    if (!dialog) return false;
    *value = dialog->GetValue();
    *message = dialog->GetMessage();
    return true;
}
