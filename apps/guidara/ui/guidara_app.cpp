// Guidara, the documentation index: one window per user. A second start
// hands its command line to the running one and ends.
#include "apps/guidara/documentation_data.h"
#include "apps/guidara/downloader.h"
#include "apps/guidara/report.h"
#include "apps/guidara/ui/instance_link.h"
#include "apps/guidara/ui/main_frame.h"
#include "apps/guidara/ui/splash.h"
#include "apps/refkeep/widgets/xp_themes.h"
#include "lokadis/lokadis.h"
#include "lokadis/setup_questions/setup_questions.h"
#include "platform/named_lock.h"
#include "platform/program_help.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/msgdlg.h>

namespace {

using namespace guidara;

// The running window is registered under this name, and a second start looks for it by the same
// name.
const char kFrameName[] = "Guidara";
const char kLockName[] = "Pellix Guidara Lock";

std::string program_path() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length. If the
    // link can't be read, the bare program name is used.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "guidara";
}

// The callbacks set up in OnInit reach the window through this pointer. It is null before the
// window is made and again once it is destroyed, so they test it first.
MainFrame* main_frame = nullptr;

// [Guidara] ShowAll of the user's INI, 1 when not set.
bool ShowAll() {
    const char* value = LKDValue("Guidara", "ShowAll");
    // atoi gives 0 for text that does not begin with a number, so such a value counts as off.
    return !value || std::atoi(value) != 0;
}

// Keeps the windows alive while a download is waited for.
class MyApp : public wxApp {
public:
    bool OnInit() override;
    // A start that handed its command over skips the event loop and ends with the result of the
    // hand-over.
    int OnRun() override { return handed_over_ ? hand_over_result_ : wxApp::OnRun(); }
    int OnExit() override;

private:
    bool HandOver(const std::string& command);

    bool handed_over_ = false;
    int hand_over_result_ = 0;
    WordIndex index_;
    std::unique_ptr<HelpService> service_;
};

// Either hands the command to a running window or builds the only one. The order matters: the
// index is opened before the frame that receives it, and the frame exists before commands from
// other starts are accepted.
bool MyApp::OnInit() {
    std::string command;
    for (int i = 1; i < argc; ++i)
        command += (command.empty() ? "" : " ") + argv[i].utf8_string();
    // Leading blanks are removed, so "  x" becomes "x". A command of blanks alone becomes empty
    // and just shows the window.
    command.erase(0, command.find_first_not_of(' ') == std::string::npos ? command.size()
                                                                          : command.find_first_not_of(' '));
    LKDReady("Guidara");
    ReportMessage("Invoke: ", command.c_str());

    // Starts are taken one after the other: a second start either finds the
    // registered window or waits until the first has registered it.
    pellix::platform::NamedLock lock(kLockName);
    if (!lock.valid())
        ReportMessage("ERROR: Can't create an Mutex ", kLockName);
    // The guard lasts until OnInit returns, which covers both the search for a window and its
    // registration further down.
    pellix::platform::NamedLockGuard hold(lock);
    if (FindFrame(kFrameName))
        return HandOver(command);

    InitXPThemes(program_path());
    XPTheme.no_themes = !XPTheme.themes_on;
    auto* splash = new Splash;
    splash->Show();
    // The event loop does not run yet, so the splash window is painted explicitly.
    splash->Update();
    GuidaraSettings settings = LoadSettings(FindPrivateIni(program_path()));
    std::string index_path = FindWordIndex();
    if (index_path.empty())
        index_path = MakeMissingDocumentationData(settings.private_ini, [](int done, int total) {
            // Progress is a percentage: 3 of 12 gives 25, and a total of zero counts as finished,
            // which also avoids dividing by zero. The wxYield that follows lets the windows
            // repaint during the work.
            Splash::Progress(total > 0 ? 100 * done / total : 100);
            wxYield();
        });
    // Without a path the index stays unopened, and the main window is made all the same.
    if (!index_path.empty())
        OpenWordIndex(index_, index_path);

    OpenContext context;
    context.settings = settings;
    context.launcher = DesktopLauncher();
    context.fetchy = FetchyProgram();
    context.window = LKDWindowHandle(0);
    context.enable_dialog = [](bool enable) {
        if (main_frame)
            main_frame->dialog()->Enable(enable);
    };
    context.show_failure = [](const std::string& text) {
        wxMessageBox(wxString::FromUTF8(text), "Guidara Error", wxOK | wxICON_WARNING, main_frame);
    };
    pellix::lokadis_gui::InstallSetupQuestions();

    wxRect screen = wxDisplay().GetGeometry();
    main_frame = new MainFrame(LoadWindowPlacement(screen.width, screen.height), settings, index_, context);
    main_frame->dialog()->Prepare(ShowAll(), Splash::Progress);
    SetTopWindow(main_frame);
    // Destroy events of child windows travel up to the frame, so the pointer is cleared only when
    // the frame itself goes. Skip lets the normal handling continue.
    main_frame->Bind(wxEVT_DESTROY, [](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == main_frame)
            main_frame = nullptr;
        event.Skip();
    });

    RegisterFrame(kFrameName, context.window);
    // Programs started from here inherit this variable, which holds the same window handle that
    // was registered above.
    setenv("PELLIXSTERWINDOW", std::to_string(context.window).c_str(), 1);
    // An empty command from another start brings up the window, and other text is executed. Start
    // may give a null service; this instance then runs on without receiving commands.
    service_ = HelpService::Start([](const std::string& handed) {
        if (!main_frame)
            return;
        if (handed.empty())
            main_frame->ShowWindow();
        else
            main_frame->Execute(handed);
    });
    splash->Destroy();
    main_frame->Show();
    // The command of this start runs last, when the window is shown and the callbacks are in
    // place.
    if (!command.empty())
        main_frame->Execute(command);
    return true;
}

// Returns true even on failure, because false from OnInit would make wxWidgets end the program
// before OnRun could supply the exit code 1.
bool MyApp::HandOver(const std::string& command) {
    handed_over_ = true;
    if (!SendHelpCommand(command)) {
        wxMessageBox("Can't reach the running Guidara", "Pellix Guidara", wxOK | wxICON_ERROR);
        hand_over_result_ = 1;
    }
    return true;
}

int MyApp::OnExit() {
    // The service stops before the index is closed, so no new command arrives for a closed index.
    service_.reset();
    CloseWordIndex(index_);
    return wxApp::OnExit();
}

}  // namespace

const pellix::platform::ProgramHelp kHelp = {
    "guidara",
    "[COMMAND]",
    "Guidara, the documentation index of the Pellix TeX suite. One window per user: a second start\n"
    "hands its command to the running one.",
    "  @LABEL=DESTINATION  writes a bookmark\n"
    "  [?][#]KEYWORD       searches the keyword list; a keyword with one destination opens it,\n"
    "                      one beginning '.' opens its oldest destination at once\n"
    "  (nothing)           shows the window\n",
    "  0  the program ended normally, or the command was handed to the running window\n"
    "  1  the running window could not be reached\n"
    "  255  the program could not start\n",
};

// The variant without a main function is used because main below has work to do first.
wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
    // Help and version requests are answered before wxWidgets starts, so they need no display.
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp)) return *answered;
    return wxEntry(argc, argv);
}
