// A second start: a windowed program that, during its start-up, joins its
// arguments after the service name into one command line, hands it to the
// running instance and ends without a main loop. Exit code 0 when a
// connection was made, 1 when none.
// Usage: send_command <service> [arguments...]
#include <wx/app.h>

#include <string>
#include <vector>

#include "apps/sevok/dde_client.h"
#include "shell/command_line.h"

namespace {

class SecondStart : public wxApp {
public:
    bool OnInit() override
    {
        if (argc < 2)
            return false;
        Set_Command_Service(argv[1].utf8_string());
        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i)
            arguments.push_back(argv[i].utf8_string());
        std::vector<char*> pointers;
        for (std::string& argument : arguments)
            pointers.push_back(argument.data());
        connected_ = SendCommand(Join_Command_Line(static_cast<int>(pointers.size()), pointers.data()));
        return true;
    }
    int OnRun() override { return connected_ ? 0 : 1; }

private:
    bool connected_ = false;
};

}  // namespace

wxIMPLEMENT_APP(SecondStart);
