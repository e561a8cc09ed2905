// Fetchy: fetches one URL into a file, or asks the update server whether
// the installation can be updated, with a small progress window. The
// result is the exit code: 0 done, 1 failed, 2 no Internet session or the
// window closed before the download ended.
#include <atomic>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <wx/app.h>

#include "apps/fetchy/downloader.h"
#include "apps/fetchy/launch_setup.h"
#include "apps/fetchy/limit_settings.h"
#include "apps/fetchy/package_index.h"
#include "apps/fetchy/fetchy_frame.h"
#include "apps/fetchy/fetchy_options.h"
#include "apps/fetchy/internet_session.h"
#include "apps/fetchy/parent_window.h"
#include "apps/fetchy/update_settings.h"
#include "apps/fetchy/wx_fetchy_ui.h"
#include "lokadis/lokadis.h"
#include "lokadis/user_tree.h"
#include "platform/program_help.h"

namespace fetchy {
namespace {

// The command line's words as bytes: wx's own argv goes through the locale,
// which may not keep the bytes of a file name.
std::vector<std::string> g_words;

std::string FolderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of('/');
    return separator == std::string::npos ? "." : path.substr(0, separator);
}

void Box(const std::string& text, const std::string& caption) {
    ErrorBox(text, caption, nullptr);
}

class FetchyApp : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
    // Closes the main window as its close box does.
    void CloseMainWindow();

private:
    const std::string& LoadSettingsOnce();
    void StartWorker();
    void CancelPressed();

    FetchyOptions options_;
    UpdateSettings update_settings_;
    bool settings_loaded_ = false;
    std::string program_path_;
    std::unique_ptr<InternetSession> session_;
    WxFetchyUi ui_;
    FetchyFrame* frame_ = nullptr;
    std::atomic<bool> cancel_{false};
    std::atomic<int> exit_code_{kResultNotDone};
    std::thread worker_;
};

const std::string& FetchyApp::LoadSettingsOnce() {
    if (!settings_loaded_) {
        update_settings_ = LoadUpdateSettings(FolderOf(program_path_));
        update_settings_.installed_record = lokadis::user_tree() + "/" + kInstalledRecordName;
        settings_loaded_ = true;
    }
    return update_settings_.xref_url;
}

bool FetchyApp::OnInit() {
    SetAppName("Fetchy");
    program_path_ = ProgramPath();
    // The installation's limits ([Fetchy] FileSizeLimit in bytes and
    // TransferTimeLimit in seconds, as the setup program's) over the
    // defaults; -s still makes the size limit the size given.
    options_.size_limit = BytesSetting(LKDValue("Fetchy", "FileSizeLimit"), options_.size_limit);
    options_.time_limit = SecondsSetting(LKDValue("Fetchy", "TransferTimeLimit"), options_.time_limit);
    std::vector<std::string> complaints;
    ParseCommandWords(
        g_words, options_, [this] { return LoadSettingsOnce(); }, complaints);
    for (const std::string& complaint : complaints)
        Box(complaint, "Fetchy");
    if (options_.refused) {
        exit_code_ = kResultFailed;
        return true;  // no window: OnRun ends at once with result 1
    }

    std::string error;
    session_ = InternetSession::Open(&error);
    if (!session_) {
        Box("InternetOpen error " + error + "\n", "Downloading Error");
        if (options_.notify_always && options_.notify_id && IsLiveWindow(options_.parent_window) &&
            !PostWindowCommand(options_.parent_window, options_.notify_id))
            Box("Can't post message to Parent Window", "Error");
        return true;  // no window: OnRun ends at once with result 2
    }

    frame_ = new FetchyFrame(
        options_, [this] { StartWorker(); }, [this] { CancelPressed(); },
        [this] {
            cancel_ = true;
            ui_.SetFrame(nullptr);
            frame_ = nullptr;
        });
    ui_.SetFrame(frame_);
    frame_->Show();
    // A request to end (a logout, a kill) closes the window as its close
    // box does: the download stops and its partial file goes.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        SetSignalHandler(signal, [](int) { static_cast<FetchyApp*>(wxTheApp)->CloseMainWindow(); });
    return true;
}

void FetchyApp::CloseMainWindow() {
    if (frame_)
        frame_->Close(true);
}

void FetchyApp::StartWorker() {
    worker_ = std::thread([this] {
        Downloader downloader(options_, *session_, ui_, cancel_, update_settings_,
                              [] { return std::string(LKDSuiteProgram(kSetupProgramName)); });
        exit_code_ = downloader.DownloadThread();
    });
}

void FetchyApp::CancelPressed() {
    if (options_.notify_always)
        NotifyParentWindow(options_, ui_);
    CloseMainWindow();
}

int FetchyApp::OnRun() {
    if (!frame_)
        return exit_code_;  // refused options, or no Internet session
    wxApp::OnRun();
    ui_.SetEnding();
    if (worker_.joinable())
        worker_.join();
    session_.reset();
    return exit_code_;
}

}  // namespace
}  // namespace fetchy

wxIMPLEMENT_APP_NO_MAIN(fetchy::FetchyApp);

namespace {

const pellix::platform::ProgramHelp kHelp = {
    "fetchy",
    "[-oFILE] [-lLABEL] [-sSIZE] [-wWINDOW] [-mID|-MID] [-a] [-n] [-t] [-u|-U] [URL]",
    "Fetchy fetches one URL into a file with a small progress window, or asks the update server\n"
    "whether the installation can be updated (no arguments is -U).",
    "  URL        what to fetch\n"
    "  -oFILE     the file to write (default outfile.net)\n"
    "  -lLABEL    the label the window shows\n"
    "  -sSIZE     the expected size in bytes\n"
    "  -wWINDOW   the window that owns the progress window\n"
    "  -mID       the command sent to that window when the download ends (-M: also on failure)\n"
    "  -a         starts at once\n"
    "  -n         writes no cache\n"
    "  -t         retries after a failure\n"
    "  -u         fetches with the update settings\n"
    "  -U         checks for updates\n",
    "  0  done\n"
    "  1  the download failed\n"
    "  2  no Internet session, or the window was closed before the download ended\n",
};

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp)) return *answered;
    fetchy::g_words.assign(argv + 1, argv + argc);
    return wxEntry(argc, argv);
}
