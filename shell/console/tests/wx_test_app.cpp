/*
 * Sets up the toolkit and a file-backed wxConfigBase for a test process; calls after the first
 * return at once.
 */
#include "shell/console/tests/wx_test_app.h"

#include <cstdlib>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/stdpaths.h>

#include "tests/wx_toolkit/wx_test_toolkit.h"

namespace console::testing_support {

void StartToolkit() {
    static bool started = false;
    if (started)
        return;
    started = true;
    pellix::testing::Start_Wx_Toolkit("console_view_tests");
    // The toolkit frees what its modules hold only when it is cleaned up.
    std::atexit([] { wxEntryCleanup(); });
    // Must come before GetUserConfigDir, whose answer depends on the layout.
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName file(wxStandardPaths::Get().GetUserConfigDir(), "ConsoleTests.conf");
    // Set hands back the previous store, which the caller then owns; deleting null does nothing.
    delete wxConfigBase::Set(new wxFileConfig("ConsoleTests", "Pellix", file.GetFullPath(), wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE));
}

}  // namespace console::testing_support
