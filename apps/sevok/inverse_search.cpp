/*
 * Opens an editor at a line of a source file. Send_Source_Place makes the path absolute where it
 * can and reads the command template from the PostScript userdict. With a template it fills in the
 * place and starts that program; without one it turns to Marlet, first by a command to a running
 * instance, then by starting one. The result is 1 when an instance was reached or a program
 * started, else 0.
 */
#include "apps/sevok/inverse_search.h"

#include <unistd.h>

#include <climits>
#include <string>

#include "apps/sevok/dde_client.h"
#include "dvi/dvi_reader.h"
#include "dvi/preview/preview_state.h"
#include "lokadis/lokadis.h"
#include "platform/command_line.h"
#include "platform/process.h"
#include "ps/dict.h"
#include "ps/names.h"
#include "ps/safe_mode.h"

namespace sevok {

namespace {

constexpr const char* MARLET_SERVICE = "Pellix.DDE.Marlet";

// The prolog's template, from userdict, where the prolog defines it: never
// through the dictionary stack or from a global dictionary, where a
// document's PostScript could have planted one that outlives its page (a
// document's own store into userdict is undone by the restore that ends
// its page). Nothing is read while document content runs.
std::string command_template() {
    if (PS_SafeMode() || !PS_userdict) return {};
    const PSObject* value = PS_lookup(PS_userdict, PS_intern("InverseSearchCommand", 1));
    if (!value || PS_typeof(*value) != PS_STRING) return {};
    // PostScript strings carry their own length and need no terminating null.
    return std::string(value->value.string, value->length);
}

// A relative name is taken from the folder of the previewed document: "ch1.tex" with "/doc"
// becomes "/doc/ch1.tex". Without a folder it stays as given.
std::string absolute(const std::string& file) {
    if (!file.empty() && file[0] == '/') return file;
    const std::string folder = Preview.document ? DVI_Directory(Preview.document) : std::string();
    if (folder.empty()) return file;
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

// Marlet beside this program in the build tree, or the installation's.
std::string marlet_program() {
    if (const char* found = LKDearch("Program", "marlet")) return found;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "marlet";
    std::string path(self, static_cast<size_t>(n));
    path.erase(path.rfind('/'));              // .../apps/sevok
    path.erase(path.rfind('/') + 1);          // .../apps/
    return path + "marlet/marlet";
}

int send_to_marlet(const std::string& file, int line) {
    const std::string argument = "+" + std::to_string(line);
    // The service name is shared by the whole program, so the previous one is put back after the
    // command.
    const std::string kept = Command_Service();
    Set_Command_Service(MARLET_SERVICE);
    // The command travels as one line, so the file name is quoted; start_detached below takes
    // separate arguments and gets it unquoted.
    const std::string text = argument + " " + pellix::platform::quote_argument(file);
    const bool sent = SendCommand(text.c_str());
    Set_Command_Service(kept);
    if (sent) return 1;
    const std::string program = marlet_program();
    LKDMessage("INFO: Launch ", program.c_str(), LKD_KIND_RUN);
    return pellix::platform::start_detached({program, argument, file}) ? 1 : 0;
}

}  // namespace

std::vector<std::string> Editor_Arguments(const std::string& command_template, const std::string& file, int line,
                                          int column) {
    std::vector<std::string> arguments = pellix::platform::split_command_line(command_template);
    for (std::string& argument : arguments) {
        std::string filled;
        for (size_t i = 0; i < argument.size(); ++i) {
            // A lone % at the end of an argument is kept as it is.
            if (argument[i] != '%' || i + 1 == argument.size()) {
                filled += argument[i];
                continue;
            }
            const char what = argument[++i];
            // An unknown letter keeps its percent sign, so "%x" stays "%x". Filled text is not
            // scanned again, so a % within the file name is left alone.
            if (what == 'f') filled += file;
            else if (what == 'l') filled += std::to_string(line);
            else if (what == 'c') filled += std::to_string(column);
            else if (what == '%') filled += '%';
            else filled += std::string("%") + what;
        }
        argument = filled;
    }
    return arguments;
}

int Send_Source_Place(const char* file, int line, int column) {
    const std::string path = absolute(file ? file : "");
    char place[64];
    std::snprintf(place, sizeof place, ":%d:%d", line, column);
    LKDMessage("INFO: Inverse search to ", (path + place).c_str(), LKD_KIND_RUN);
    const std::string given = command_template();
    if (given.empty()) return send_to_marlet(path, line);
    const std::vector<std::string> arguments = Editor_Arguments(given, path, line, column);
    // A template that splits into nothing starts no editor, and a failed start does not fall back
    // to Marlet.
    if (arguments.empty()) return 0;
    if (pellix::platform::start_detached(arguments)) return 1;
    LKDMessage("ERROR: Can't start the editor ", arguments[0].c_str(), LKD_KIND_ERROR);
    return 0;
}

}  // namespace sevok
