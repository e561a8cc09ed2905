// Refkeep's start-up: Lokadis is told not to make or download missing
// files, the entry types of the INI are registered, the window opens and
// the command line is applied.
#include <wx/app.h>
#include <wx/image.h>

#include <unistd.h>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/entry_panel.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/refkeep_command.h"
#include "apps/refkeep/refkeep_frame.h"
#include "apps/refkeep/refkeep_ini.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/tree_records.h"
#include "apps/refkeep/widgets/xp_themes.h"
#include "lokadis/lokadis.h"

namespace {

// The arguments joined as one command line, each argument quoted when it
// holds a blank, as the command was once handed over.
std::string joined_arguments(int argc, wxChar** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string arg = wxString(argv[i]).utf8_string();
        if (!line.empty()) line += ' ';
        if (arg.find(' ') != std::string::npos) line += '"' + arg + '"';
        else line += arg;
    }
    return line;
}

class RefkeepApp : public wxApp {
public:
    bool OnInit() override
    {
        LKDReady("Refkeep");
        ReportMessage("LKD Control: ", LKDFind("!NoMake"));
        ReportMessage("LKD Control: ", LKDFind("!AutoDownload=OFF"));
        std::string title = AppTitle();

        std::string line = joined_arguments(argc, argv);
        std::string first;
        size_t rest = NextToken(line, 0, first);
        std::string caption = title;
        if (first.size() >= 2 && (first[0] == '-') && (first[1] == 'd' || first[1] == 'D')) {
            BasePath = first.substr(2, 255);
            caption = title + " - " + BasePath;
            line = rest == std::string::npos ? "" : line.substr(rest);
        }

        wxInitAllImageHandlers();
        InitXPThemes();
        XPTheme.no_themes = !XPTheme.themes_on;
        if (isatty(1)) EntryTraceStream = stdout;

        StartBibParser();
        for (const std::string& type : IniEntryTypes()) TypeIndex(type.c_str());

        auto* frame = new RefkeepFrame(wxString::FromUTF8(caption));
        frame->Show();
        ApplyCommand(line, frame->Panel());
        return true;
    }

    int OnExit() override
    {
        StopBibParser();
        return wxApp::OnExit();
    }
};

}  // namespace

wxIMPLEMENT_APP(RefkeepApp);
