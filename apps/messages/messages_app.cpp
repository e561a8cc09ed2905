// The messages program: one window per user showing the shared message
// ring. A second start brings the running window to the front and ends.
#include "apps/messages/config_store.h"
#include "apps/messages/lks_view.h"
#include "apps/messages/messages_frame.h"
#include "apps/messages/window_service.h"
#include "lokadis/lokadis.h"
#include "platform/program_help.h"
#include "platform/runtime_dir.h"

#include <cstdio>
#include <memory>
#include <wx/app.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

namespace {

const char kFrameName[] = "WX-Messages";

// The rows the window shows, top first, one a line: what another process
// (a test, a screen reader) learns of the window's content.
std::string shown_rows(const messages::LKSView& view) {
    std::string text;
    for (const messages::PaintedRow& row : view.PaintedRows())
        text += wxString(row.text).utf8_string() + "\n";
    return text;
}

class MyApp : public wxApp {
public:
    bool OnInit() override;
    // OnInit also returns true once the running window was raised, so that the exit status is 0.
    // This process has no window of its own then, so the event loop is skipped.
    int OnRun() override { return raised_running_ ? 0 : wxApp::OnRun(); }
    int OnExit() override;

private:
    void OnWindowCommand(const std::string& command);

    std::unique_ptr<wxSingleInstanceChecker> checker_;
    std::unique_ptr<messages::WindowService> service_;
    messages::MyFrame* frame_ = nullptr;
    bool raised_running_ = false;
};

bool MyApp::OnInit() {
    std::string error;
    std::string runtime = pellix::platform::runtime_dir(&error);
    if (runtime.empty()) {
        std::fprintf(stderr, "messages: %s\n", error.c_str());
        return false;
    }
    // The instance lock lives in the user's private runtime folder.
    checker_ = std::make_unique<wxSingleInstanceChecker>();
    // The user id in the lock's name keeps users apart. If Create fails, the && skips the question
    // about another instance and this process starts as the first one.
    if (checker_->Create("Pellix-Messages-" + wxGetUserId(), runtime) && checker_->IsAnotherRunning()) {
        LKDWindow running = FindFrame(kFrameName);
        // If the running window is not found or the command can't be sent, OnInit returns false:
        // the start fails instead of opening a second window.
        raised_running_ = running && messages::send_to_window(running, "Raise");
        return raised_running_;
    }
    if (!wxApp::OnInit())
        return false;
    LKDReady("messages");
    SetVendorName("Pellix");
    SetAppName("Messages");
    messages::install_config_store();

    frame_ = new messages::MyFrame("Pellix TeX Messages Window");
    SetTopWindow(frame_);
    frame_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        // Destroy events of child windows travel up to the frame too, so only the frame's own
        // event clears the pointer. From then on the callbacks find null and leave the deleted
        // window alone.
        if (event.GetEventObject() == frame_)
            frame_ = nullptr;
        event.Skip();
    });
    LKDWindow window = LKDWindowHandle(0);
    service_ = messages::WindowService::Start(
        window, {[this](const std::string& command) { OnWindowCommand(command); },
                 [this](const std::string& item) -> std::optional<std::string> {
                     if (item == "Shown" && frame_)
                         return shown_rows(*frame_->View());
                     return std::nullopt;
                 }});
    // A second start looks this name up with FindFrame, so it is registered only after the service
    // that takes the "Raise" was started.
    RegisterFrame(kFrameName, window);
    frame_->Show();
    return true;
}

void MyApp::OnWindowCommand(const std::string& command) {
    if (!frame_)
        return;
    if (command == "Raise")
        frame_->BringToFront();
    else if (command == "Close")
        frame_->Close();
}

int MyApp::OnExit() {
    frame_ = nullptr;
    // The service's callbacks capture this object, so the service ends first. The instance lock
    // goes after the config store, so a new start counts as the first only when both are released.
    service_.reset();
    messages::release_config_store();
    checker_.reset();
    return wxApp::OnExit();
}

}  // namespace

const pellix::platform::ProgramHelp kHelp = {
    "messages",
    "",
    "The Pellix TeX messages window: shows the messages the suite's programs post. One window per\n"
    "user: a second start raises the running one.",
    "",
    "  0  the window ended normally, or the running one was raised\n"
    "  255  the window could not start\n",
};

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
    // Help and version are answered before wxEntry, so they need no display.
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp)) return *answered;
    return wxEntry(argc, argv);
}
