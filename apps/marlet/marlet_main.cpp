// The program entry of the TeX source editor Marlet.
#include <wx/log.h>

#include "apps/marlet/marlet_app.h"

wxIMPLEMENT_APP_NO_MAIN(marlet::MyApp);

int main(int argc, char** argv) {
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
