// Refkeep's start-up: Lokadis is told not to make or download missing
// files, the entry types of the INI are registered, the window opens and
// the command line is applied.
#include <wx/app.h>
#include <wx/image.h>

#include <unistd.h>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/entry_panel.h"
#include "apps/refkeep/hand_over.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/refkeep_command.h"
#include "apps/refkeep/refkeep_frame.h"
#include "apps/refkeep/refkeep_ini.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/tree_records.h"
#include "apps/refkeep/widgets/xp_themes.h"
#include "lokadis/lokadis.h"
#include "platform/program_help.h"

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
        std::string instance;
        if (first.size() >= 2 && (first[0] == '-') && (first[1] == 'd' || first[1] == 'D')) {
            BasePath = first.substr(2, 255);
            instance = title + " - " + BasePath;
            line = rest == std::string::npos ? "" : line.substr(rest);
        }

        // One window per document: a second start for the same document
        // hands its command to the window already open and ends.
        if (!instance.empty()) {
            if (LKDWindow running = FindFrame(instance.c_str())) {
                if (SendToWindow(running, kRefkeepAtom, line)) {
                    handed_over_ = true;
                    return true;
                }
                ReportMessage("ERROR: Can't hand the command over to ", instance.c_str());
            }
        }

        wxInitAllImageHandlers();
        InitXPThemes();
        XPTheme.no_themes = !XPTheme.themes_on;
        if (isatty(1)) EntryTraceStream = stdout;

        StartBibParser();
        for (const std::string& type : IniEntryTypes()) TypeIndex(type.c_str());

        // The title names the files loaded (FilesTitle), not the document.
        auto* frame = new RefkeepFrame(wxString::FromUTF8(title));
        if (!instance.empty()) {
            LKDWindow own = LKDWindowHandle(0);
            RegisterFrame(instance.c_str(), own);
            service_ = HandOverService::Start(own, [frame](const std::string& command) {
                if (frame->IsIconized()) frame->Iconize(false);
                frame->Raise();
                ApplyCommand(command, frame->Panel());
            });
        }
        frame->Show();
        // From the event loop, once the window is on the screen: the boxes
        // the command may open (a file that cannot be read, the offer to
        // start a bibliography) then open in front of it.
        frame->CallAfter([frame, line] { ApplyCommand(line, frame->Panel()); });
        return true;
    }

    int OnRun() override { return handed_over_ ? 0 : wxApp::OnRun(); }

    int OnExit() override
    {
        service_.reset();
        if (!handed_over_) StopBibParser();
        return wxApp::OnExit();
    }

private:
    bool handed_over_ = false;
    std::unique_ptr<HandOverService> service_;
};

}  // namespace

const pellix::platform::ProgramHelp kHelp = {
    "refkeep",
    "[-dPATH] [OPTION...] [FILE.bib...]",
    "Refkeep, the BibTeX database editor of the Pellix TeX suite. A command names the whole set of\n"
    "files to keep loaded; a second start for the same -d document hands its command to the window\n"
    "already open.",
    "  -dPATH         the folder part of PATH prefixes relative file names (first option only)\n"
    "  -a             saves modified files when the program goes to the background\n"
    "  -bN            backups: negative none, 0 or 1 one \".Backup\", 2 and more time-stamped\n"
    "  -i             forgets the files named so far in this command\n"
    "  -wN[/SERVICE]  the editor window (and service) that citations go to\n"
    "  FILE.bib       a database: absolute, relative to -d, or found in the TeX tree\n",
    "  0  the program ended normally, or the command was handed to the running window\n"
    "  255  the program could not start\n",
};

wxIMPLEMENT_APP_NO_MAIN(RefkeepApp);

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp)) return *answered;
    return wxEntry(argc, argv);
}
