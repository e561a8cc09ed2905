// A stand-in for an editor that receives citations: it serves one IPC
// socket on one topic, writes the first command executed there to a file
// and ends. Usage: dde_recorder <socket path> <topic> <output file>
#include <wx/app.h>
#include <wx/ipc.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

class Recorder : public wxConnection {
public:
    explicit Recorder(std::string output) : output_(std::move(output)) {}
    bool OnExec(const wxString& topic, const wxString& data) override
    {
        std::ofstream(output_) << topic.utf8_string() << "\n" << data.utf8_string();
        wxAppConsole* app = wxAppConsole::GetInstance();
        app->CallAfter([app] { app->ExitMainLoop(); });
        return true;
    }

private:
    std::string output_;
};

class Server : public wxServer {
public:
    Server(std::string topic, std::string output) : topic_(std::move(topic)), output_(std::move(output)) {}
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override
    {
        return topic == topic_ ? new Recorder(output_) : nullptr;
    }

private:
    std::string topic_, output_;
};

class RecorderApp : public wxAppConsole {
public:
    bool OnInit() override
    {
        if (argc != 4) return false;
        server_ = std::make_unique<Server>(argv[2].utf8_string(), argv[3].utf8_string());
        if (!server_->Create(argv[1])) return false;
        // Tell the test that the socket is there.
        std::ofstream(argv[3].utf8_string() + ".ready") << "ready";
        return true;
    }

private:
    std::unique_ptr<Server> server_;
};

}  // namespace

wxIMPLEMENT_APP_CONSOLE(RecorderApp);
