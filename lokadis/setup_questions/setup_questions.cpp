/*
 * Supplies Lokadis with wxWidgets versions of its download confirmation, retry box and waiting
 * step. InstallSetupQuestions registers all three as callbacks, and each tests the thread first,
 * as wxWidgets windows belong to the main thread.
 */
#include "lokadis/setup_questions/setup_questions.h"

#include "lokadis/lokadis.h"
#include "lokadis/setup_client.h"
#include "lokadis/setup_questions/download_question.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

namespace pellix::lokadis_gui {
namespace {

wxWindow* Parent() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

int ConfirmDownload(const char* request) {
    if (!wxTheApp || !wxIsMainThread()) {
        LKDMessage(nullptr, ": a download is confirmed only in the program's window; not installed", LKD_KIND_WARNING);
        return 0;
    }
    std::string question = DownloadQuestion(LKDDownloadingFile(), request, LKDValue("Setup", "Mirror"));
    return wxMessageBox(wxString::FromUTF8(question), "Pellix TeX Download", wxYES_NO | wxICON_QUESTION, Parent()) ==
           wxYES;
}

int RetryOrCancel(const char* text, const char* caption) {
    // Returning 0 means cancel, so a search without a window gives up at once.
    if (!wxTheApp || !wxIsMainThread())
        return 0;
    wxMessageDialog box(Parent(), wxString::FromUTF8(text), wxString::FromUTF8(caption),
                        wxYES_NO | wxICON_WARNING);
    box.SetYesNoLabels("&Retry", "&Cancel");
    return box.ShowModal() == wxID_YES;
}

int KeepWindowsAlive(int) {
    // Input to the windows is disabled while events are handled, and the true makes a nested yield
    // return quietly.
    if (wxTheApp && wxIsMainThread())
        wxSafeYield(nullptr, true);
    // A zero here would end the wait.
    return 1;
}

}  // namespace

void InstallSetupQuestions() {
    LKDSetDownloadConfirmer(ConfirmDownload);
    LKDSetSetupCallbacks(KeepWindowsAlive, RetryOrCancel);
}

}  // namespace pellix::lokadis_gui
