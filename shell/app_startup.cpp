/*
 * Sets up what the application needs before its windows, and tears it down again.
 * Shell_NameApplication names the program and installs the configuration store,
 * Shell_EndFailedStart reports a failed start and then destroys the windows made so far, and
 * Shell_ReleaseApplication drops the store and the server.
 */
#include "shell/app_startup.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "lokadis/lokadis.h"
#include "shell/durable_file_config.h"
#include "shell/dde_server.h"
#include "shell/question_box.h"
#include "shell/shell_post.h"

void Shell_InstallConfigStore(const std::string& app_name) {
    wxStandardPaths& paths = wxStandardPaths::Get();
    // The layout has to be chosen before GetUserConfigDir is asked, since it decides the directory
    // returned.
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    const wxString name = wxString::FromUTF8(app_name.c_str());
    wxFileName file(paths.GetUserConfigDir(), name + ".conf");
    file.AppendDir("Pellix");
    wxFileName::Mkdir(file.GetPath(), 0700, wxPATH_MKDIR_FULL);
    // Get(false) does not create a default store, so one is installed only when none exists, and a
    // second call keeps the first.
    if (!wxConfigBase::Get(false))
        wxConfigBase::Set(new DurableFileConfig(name, "Pellix", file.GetFullPath()));
    wxConfigBase::Get()->SetRecordDefaults(true);
}

void Shell_NameApplication(wxApp& app, const std::string& name) {
    app.SetVendorName("Pellix");
    app.SetAppName(wxString::FromUTF8(name.c_str()));
    Shell_InstallConfigStore(name);
    wxInitAllImageHandlers();
}

void Shell_ReportFailedStart(const char* text, const char* caption) {
    if (!Shell_AskYesNo(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxICON_ERROR)) return;
    if (const char* found = LKDearch("Program", "messages")) {
        const std::string program = found;  // the next search overwrites the answer
        Shell_Post("INFO: Launch ", program.c_str(), LKD_KIND_RUN);
        wxExecute(wxString::FromUTF8(program.c_str()), wxEXEC_ASYNC);
    }
}

void Shell_EndFailedStart(const char* text, const char* caption, std::initializer_list<wxWindow*> made) {
    Shell_ReportFailedStart(text, caption);
    for (wxWindow* window : made)
        if (window) window->Destroy();
}

void Shell_ReleaseApplication(MyServer*& server) {
    // Set returns the store it replaces, so it is detached before it is deleted.
    delete wxConfigBase::Set(nullptr);
    delete server;
    // The caller's pointer is cleared, so a repeated call deletes nothing twice.
    server = nullptr;
}
