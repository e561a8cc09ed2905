// A second start: joins its arguments after the service name into one
// command line and hands it to the running instance. Exit code 0 when a
// connection was made, 1 when none.
// Usage: send_command <service> [arguments...]
#include <wx/init.h>

#include "apps/sevok/dde_client.h"
#include "shell/command_line.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk())
        return 2;
    Set_Command_Service(argv[1]);
    return SendCommand(Join_Command_Line(argc - 1, argv + 1)) ? 0 : 1;
}
