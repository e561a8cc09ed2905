// A running instance for the hand-over tests: serves one command service
// on the topic "CommandLine" and appends every executed text to a file, one
// "[text]" line each. It ends after the given number of commands, or after
// four minutes so a failing test never leaves it behind.
// Usage: command_recorder <service> <output file> <commands>
#include <wx/app.h>
#include <wx/ipc.h>
#include <wx/timer.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/dde_path.h"

namespace {

int remaining = 0;
std::string output;

class RecordingConnection : public wxConnection {
public:
    bool OnExec(const wxString&, const wxString& data) override
    {
        std::ofstream(output, std::ios::app) << "[" << data.utf8_string() << "]\n";
        if (--remaining <= 0)
            wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
        return true;
    }
};

class RecordingServer : public wxServer {
public:
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override
    {
        return topic == "CommandLine" ? new RecordingConnection : nullptr;
    }
};

class RecorderApp : public wxApp {
public:
    bool OnInit() override
    {
        if (argc != 4)
            return false;
        output = argv[2].utf8_string();
        remaining = std::stoi(argv[3].utf8_string());
        std::string path = DDE_ServicePath(argv[1].utf8_str());
        server_ = std::make_unique<RecordingServer>();
        if (path.empty() || !server_->Create(wxString::FromUTF8(path)))
            return false;
        timer_.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxTheApp->ExitMainLoop(); });
        timer_.StartOnce(240000);
        std::ofstream(output + ".ready") << "ready";
        return true;
    }

private:
    std::unique_ptr<RecordingServer> server_;
    wxTimer timer_;
};

}  // namespace

wxIMPLEMENT_APP(RecorderApp);
