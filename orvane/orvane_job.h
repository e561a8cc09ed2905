// What the program's engine command line asks for, and the command line
// of the TeX Live engine that does the work.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace orvane {

struct JobSpec {
    std::string format = "latex";   // -fmt= (and -progname= when not given)
    std::string progname;
    std::string tcx;                // -tcx=, empty: none
    std::string file;               // the main file as the program names it
};

// Reads the program's arguments: argv[0] names nothing, the last one is
// the file. False with `error` set when no file is named or an option is
// unknown.
bool Parse_Job_Args(int argc, char** argv, JobSpec* job, std::string* error);

// TeX reads the file name from its first input line, where a blank, '%',
// '\\', braces or a control character would end or change it.
bool File_Name_TeX_Can_Read(const std::string& name);

// The job name TeX derives from the main file: its last component without
// a ".tex" extension.
std::string Job_Name(const std::string& file);

// argv of the TeX Live engine for `job`, typesetting into DVI with source
// specials, never stopping for the terminal, and with TeX Live's
// restricted shell escape (only the programs texmf.cnf lists).
std::vector<std::string> Engine_Command(const JobSpec& job);

// Whether an engine started before the document is known can serve `job`.
bool Ready_Engine_Fits(const JobSpec& job);
// argv of such an engine for jobs like `job` (its file aside): it loads
// the format and waits for the line Ready_Document_Line makes.
std::vector<std::string> Ready_Engine_Command(const JobSpec& job);
// The line that makes a ready engine typeset `job`'s file as Engine_Command
// would, with TeX's date and time those of `now`.
std::string Ready_Document_Line(const JobSpec& job, std::time_t now);

}  // namespace orvane
