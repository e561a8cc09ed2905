// Console mode ("-!!"): the viewer runs its command line (an export, say)
// without showing a window and ends. Where no display can be opened (a
// build machine, a remote shell) it runs without the window toolkit's GUI
// at all: the interpreter, the prolog and the export job need none.
#pragma once

#include <optional>
#include <string>

class wxAppConsole;

namespace sevok {

struct InstanceNames;

// The instance of this start from its arguments, made current and logged.
InstanceNames Announce_Instance(int argc, char** argv);

// Console mode reports the export's failures in the message window and
// shows no progress: there is no one to look at a window.
void Quiet_Export_Hooks();

// Console mode also writes each error the prolog and the export report
// to the standard error stream, so that a failed run (exit code 1) says
// why where it was started. Installed after the prolog's start-up, which
// sets the message output of its own.
void Echo_Errors_To_Stderr();

// Console mode runs a DVI file that may be a stranger's as the tools run
// one: in a job behind the Landlock wall (platform/walled_job.h). This
// start makes a staging folder beside each export the command line names
// and forks: in the job it returns nothing and the program goes on; here
// it returns the job's exit code once the job ended, having put the
// exports the job wrote in place.
std::optional<int> Start_Console_Job(int argc, char** argv);

// Raises the job's wall: reading the folders of the files its command
// line names, writing the exports' staging folders only. Raised after the
// prolog's start-up and before the command line runs.
void Raise_Console_Wall(const std::string& line);

// True for a console-mode start with no display named in the environment.
bool Console_Without_Display(int argc, char** argv);

// The application object of a console-mode start without a display; the
// caller makes it the toolkit's application before the toolkit starts.
wxAppConsole* New_Console_App();

}  // namespace sevok
