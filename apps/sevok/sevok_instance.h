// The viewer's instance: the id a start runs under ("-!ID" on the command
// line, "0" without one; "-!!" is console mode) and the names made from
// it. Several viewers run side by side under different ids; a second start
// under the same id hands its command line to the first.
#pragma once

#include <string>
#include <vector>

namespace sevok {

// Ids are cut to this many characters.
constexpr size_t INSTANCE_ID_LIMIT = 253;

struct InstanceNames {
    std::string id;            // sanitised
    bool console = false;      // "-!!": one command line, no window, no instance rule
    std::string frame_name;    // "SEVOK-" + id: window registry, configuration store, product
    std::string service_name;  // "Pellix.SEVOK.DDE." + id: the command server
    std::string app_id;        // "Pellix.SEVOK.ID." + id: the single-instance lock
};

// The id as given: the rest of the first argument (after the program
// name) that begins with "-!", cut to INSTANCE_ID_LIMIT; "0" without one.
std::string Given_Instance_Id(int argc, char** argv);

// The id made safe to name a lock file, a socket and a configuration
// file: every character but ASCII letters, digits, '-', '_', '.' and '!'
// becomes '_', so no id can reach a folder or another instance's names.
std::string Sanitize_Instance_Id(const std::string& id);

InstanceNames Instance_Names(int argc, char** argv);

// The arguments (after the program name) as a second start hands them to
// the running viewer, which was started in another folder: a file name
// ("FILE.dvi", "FILE.tex:LINE", the FILE of "-export:FILE") relative to
// `folder`, this start's working folder, becomes absolute; the options
// stay as they are.
std::vector<std::string> Handed_Over_Arguments(int argc, char** argv, const std::string& folder);

// The names of this process, set once at start-up.
void Set_Current_Instance(const InstanceNames& names);
const InstanceNames& Current_Instance();

}  // namespace sevok
