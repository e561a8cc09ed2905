// The toolkit started once for a text-view test program, on the display
// that xvfb-run gives it.
#pragma once

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/utils.h>

inline void TextViewTests_StartToolkit(const char* program) {
    static bool started = false;
    if (started) return;
    started = true;
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(program), nullptr};
    // An X server that many clients reach at once refuses a connection now
    // and then; wait for one rather than fail on it.
    bool up = false;
    for (int attempt = 0; attempt < 40 && !up; ++attempt) {
        if (attempt > 0) wxMilliSleep(50);
        wxApp::SetInstance(new wxApp);
        up = wxEntryStart(argc, argv);
    }
    if (!up) {
        std::fprintf(stderr, "%s: the toolkit cannot open the display\n", program);
        std::exit(1);
    }
    wxTheApp->CallOnInit();
    wxInitAllImageHandlers();
}
