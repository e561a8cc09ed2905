/*
 * Installs a file-backed wxConfig store as the program-wide one, and later flushes and removes it.
 */
#include "apps/console/console_config.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

void InstallConsoleConfig() {
    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName file(paths.GetUserConfigDir(), "Console.conf");
    file.AppendDir("Pellix");
    // A folder that cannot be made leaves a store that lives for this run.
    wxFileName::Mkdir(file.GetPath(), 0700, wxPATH_MKDIR_FULL);
    auto* store = new wxFileConfig("Console", "Pellix", file.GetFullPath(), wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    store->SetRecordDefaults(true);
    // Set returns the store that was current, now the caller's to free; deleting null is harmless
    // on the first install.
    delete wxConfigBase::Set(store);
}

void ReleaseConsoleConfig() {
    if (wxConfigBase* store = wxConfigBase::Set(nullptr)) {
        store->Flush();
        delete store;
    }
}
