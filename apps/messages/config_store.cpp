#include "apps/messages/config_store.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace messages {

void install_config_store() {
    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName file(paths.GetUserConfigDir(), "Messages.conf");
    file.AppendDir("Pellix");
    // Only this user reads the settings; a folder the store cannot make
    // leaves a store that works in memory for this run.
    wxFileName::Mkdir(file.GetPath(), 0700, wxPATH_MKDIR_FULL);
    delete wxConfigBase::Set(new wxFileConfig("Messages", "Pellix", file.GetFullPath(), wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE));
}

void release_config_store() {
    if (wxConfigBase* store = wxConfigBase::Set(nullptr)) {
        store->Flush();
        delete store;
    }
}

}  // namespace messages
