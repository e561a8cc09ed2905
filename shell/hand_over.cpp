/*
 * Offers this start's arguments, joined into one command line, to each registered frame in turn
 * until one accepts.
 */
#include "shell/hand_over.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "apps/sevok/dde_client.h"
#include "lokadis/lokadis.h"
#include "shell/command_line.h"
#include "shell/dde_server.h"

namespace {

// Falls back to the argument as given when the system can't resolve it.
std::string absolute(const char* arg) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(arg, error);
    return error ? std::string(arg) : path.string();
}

}  // namespace

std::string Scrivla_Frame_Name(int index) { return "Scrivla-" + std::to_string(index); }

bool Hand_Over_To_Running_Scrivla(int argc, char** argv) {
    std::vector<std::string> args{argc > 0 && argv[0] ? argv[0] : "scrivla"};
    for (int i = 1; i < argc; ++i)
        if (argv[i]) args.push_back(argv[i][0] == '\0' ? std::string() : absolute(argv[i]));
    std::vector<char*> pointers;
    // These point into the strings of args, which must not grow or change until the line is
    // joined.
    for (std::string& arg : args) pointers.push_back(arg.data());
    const char* line = Join_Command_Line(static_cast<int>(pointers.size()), pointers.data());
    for (int i = 0; i < SCRIVLA_FRAME_NAMES; ++i) {
        const LKDWindow running = FindFrame(Scrivla_Frame_Name(i).c_str());
        if (!running) continue;
        // The service name comes from the window handle and must be set before SendCommand; a
        // refusal moves on to the next name.
        Set_Command_Service(DDE_ServiceNameOf(static_cast<unsigned>(running)));
        if (SendCommand(line)) return true;
    }
    return false;
}
