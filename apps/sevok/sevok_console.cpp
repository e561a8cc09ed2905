#include "apps/sevok/sevok_console.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/intl.h>

#include "apps/sevok/sevok_instance.h"
#include "apps/sevok/sevok_startup_ps.h"
#include "dvi/export/export_job.h"
#include "lokadis/post_message.h"
#include "platform/command_line.h"
#include "platform/walled_job.h"
#include "ps/landlock_wall.h"
#include "ps/message.h"
#include "ps/objtext.h"
#include "shell/app_messages.h"
#include "shell/app_close.h"
#include "shell/app_startup.h"
#include "shell/command_line.h"
#include "shell/export_ops.h"
#include "shell/preview_services.h"
#include "shell/script_events.h"
#include "shell/shell_post.h"
#include "writers/export_staging.h"

namespace sevok {

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The program's exit code when its interpreter or prolog cannot start.
constexpr int FAILED_START = 255;

// Runs the command line during start-up and ends: no frame, no command
// server (a console-mode start never hands over and is never handed to),
// no window registry entry. The prolog's menus and bars are defined for a
// window that never comes.
class ConsoleApp : public wxAppConsole {
public:
    bool OnInit() override {
        wxLocale locale(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
        const InstanceNames names = Announce_Instance(argc, argv);
        const std::string line = Join_Command_Line(argc, argv);
        Post_Run_Info("INFO: SEVOK Started: ", "GO...");
        SetVendorName("Pellix");
        SetAppName(wxString::FromUTF8(names.frame_name.c_str()));
        Shell_InstallConfigStore(names.frame_name);
        wxInitAllImageHandlers();
        Shell_InstallPreviewServices();
        Shell_InstallExportOps();
        Quiet_Export_Hooks();
        if (!Sevok_StartPS(line.c_str())) {
            std::fputs("sevok: the interpreter or its prolog could not start; the message window says why\n", stderr);
            exit_code_ = FAILED_START;
            return true;
        }
        Echo_Errors_To_Stderr();
        Export_PrepareWriter();
        Raise_Console_Wall(line);
        exit_code_ = ReceiveCommandLine(line.c_str()) == 0 ? 0 : 1;
        App_StartupFinished = true;
        return true;
    }
    int OnRun() override { return exit_code_; }

private:
    int exit_code_ = 0;
};

}  // namespace

InstanceNames Announce_Instance(int argc, char** argv) {
    const InstanceNames names = Instance_Names(argc, argv);
    Set_Current_Instance(names);
    Shell_SetProgramName(names.frame_name.c_str());
    Post_Run_Info("INFO: SEVOK Started: ", "");
    if (names.console) Post_Run_Info("INFO: SEVOK is running in Console mode...", "");
    Post_Run_Info("INFO: SEVOK AppID: ", names.app_id.c_str());
    Post_Run_Info("INFO: SEVOK Frame Name: ", names.frame_name.c_str());
    return names;
}

void Quiet_Export_Hooks() {
    Export_Hooks.progress_start = nullptr;
    Export_Hooks.progress_message = nullptr;
    Export_Hooks.progress_end = nullptr;
    Export_Hooks.message_box = [](const char* text, const char* caption) {
        LKDMessage((std::string("ERROR: ") + caption + ": ").c_str(), text, LKD_KIND_ERROR);
        std::fprintf(stderr, "sevok: ERROR: %s: %s\n", caption, text);
    };
}

void Echo_Errors_To_Stderr() {
    PS_SetMessageHook([](const char* text, const char* suffix) {
        // A long printed message comes from the print buffer in pieces:
        // it is shown once whole, here and in the message window.
        std::string whole;
        if (!PS_printjoin(text, suffix, whole)) return 0;
        std::string line = whole;
        // The prolog's printed lines come after a separator of their own.
        line.erase(0, std::min(line.find_first_not_of(": "), line.size()));
        if (PS_MessageKind(line.c_str()) == LKD_KIND_ERROR) std::fprintf(stderr, "sevok: %s\n", line.c_str());
        return App_PrintMessage(whole.c_str(), nullptr);
    });
}

namespace {

constexpr char kExportOption[] = "-export:";

// The exports' staging folders, made before the job started.
std::vector<std::unique_ptr<ExportStaging>>& console_stagings() {
    static std::vector<std::unique_ptr<ExportStaging>> stagings;
    return stagings;
}

}  // namespace

std::optional<int> Start_Console_Job(int argc, char** argv) {
    std::map<std::string, std::string> handed;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        if (arg.rfind(kExportOption, 0) != 0) continue;
        const std::string out = arg.substr(std::strlen(kExportOption));
        // An export whose folder cannot hold one fails in the job, which
        // says why.
        auto staging = std::make_unique<ExportStaging>(out);
        if (!staging->ready()) continue;
        handed[out] = staging->folder();
        console_stagings().push_back(std::move(staging));
    }
    const int code = pellix::platform::fork_job([](const std::string& out) {
        for (const auto& staging : console_stagings())
            if (staging->is_for(out)) return staging->publish();
        errno = ENOENT;
        return false;
    });
    if (code == pellix::platform::kInJob) {
        ExportStaging::HandOver(handed);
        return std::nullopt;
    }
    if (code == pellix::platform::kJobNotStarted) {
        std::fprintf(stderr, "sevok: cannot start the job: %s\n", std::strerror(errno));
        return 1;
    }
    return code;
}

void Raise_Console_Wall(const std::string& line) {
    std::vector<std::string> documents;
    for (const std::string& arg : pellix::platform::split_command_line(line))
        if (!arg.empty() && arg[0] != '-') documents.push_back(arg);
    std::vector<std::string> staging;
    for (const auto& made : console_stagings()) staging.push_back(made->folder());
    PS_RaiseLandlockWall("sevok", documents, staging);
}

bool Console_Without_Display(int argc, char** argv) {
    return Instance_Names(argc, argv).console && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

wxAppConsole* New_Console_App() { return new ConsoleApp; }

}  // namespace sevok
