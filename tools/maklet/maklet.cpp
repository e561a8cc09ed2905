// maklet: the make tool that serves the library's on-demand makes.
//
//   maklet COMMAND [OPTION...] NAME
//
// runs TeX Live's mktextfm, mktexmf or mktexpk for NAME (for a PK name
// such as cmr10.720pk, "mktexpk --dpi 720 --bdpi 600 --mag 720/600
// --mfmode ljfour cmr10"), with an argument vector and stdin from
// /dev/null, and prints the path of the file made as its last line. The
// tools' own messages go to standard error. Exit 0 when a file was made.
#include "lokadis/make_command.h"
#include "lokadis/make_names.h"
#include "platform/process.h"
#include "platform/program_help.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/message_text.h"

using pellix::platform::escape_control_bytes;

namespace {

// The tools, with the extension each gives a name that has none.
struct Tool {
    const char* name;
    const char* extension;
};
const Tool kTools[] = {{"mktextfm", ".tfm"}, {"mktexmf", ".mf"}, {"mktexpk", ""}};

const pellix::platform::ProgramHelp kHelp = {
    "maklet",
    "mktextfm|mktexmf|mktexpk [OPTION...] NAME",
    "Makes a TeX font file on demand with TeX Live's own tools and prints the path of the file made\n"
    "as its last line; the tools' messages go to stderr.",
    "  OPTION     passed on to the tool: --dpi N, --bdpi N, --mag M, --mfmode MODE (no other)\n",
    "  0  a file was made\n"
    "  1  the tool failed or made no file\n"
    "  2  a wrong command line\n",
};

int usage() {
    return pellix::platform::refuse_command_line(kHelp);
}

const Tool* known_tool(const std::string& word) {
    for (const Tool& tool : kTools)
        if (word == tool.name)
            return &tool;
    return nullptr;
}

// The options the command may carry: those that shape the font (its
// resolution and mode), each followed by a plain value. An option that
// names a place ("--destdir") would have the tool write wherever the
// request says, so it is refused with every other one.
const char* const kFontOptions[] = {"--dpi", "--bdpi", "--mag", "--mfmode"};

bool plain_value(const std::string& value) {
    if (value.empty() || value[0] == '-')
        return false;
    for (char c : value)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '.' && c != '_' && c != '+' && c != '-')
            return false;
    return true;
}

bool font_options(const std::vector<std::string>& words) {
    for (std::size_t i = 1; i < words.size(); i += 2) {
        bool known = false;
        for (const char* option : kFontOptions)
            known = known || words[i] == option;
        if (!known || i + 1 >= words.size() || !plain_value(words[i + 1]))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp))
        return *answered;
    if (argc < 3)
        return usage();
    std::vector<std::string> command(argv + 1, argv + argc - 1);
    std::string name = argv[argc - 1];
    const Tool* known = known_tool(command[0]);
    if (!known || !font_options(command))
        return usage();
    if (!lokadis::safe_make_name(name)) {
        std::fprintf(stderr, "maklet: refused file name: %s\n", escape_control_bytes(name).c_str());
        return 2;
    }
    std::vector<std::string> tool = lokadis::make_argv(command, name);
    pellix::platform::ProcessOptions options;
    options.stdin_null = true;
    // Behind the tools' wall the working folder (a document's) cannot be
    // written, where mktexpk puts a font made from METAFONT sources outside
    // the TeX trees: the wall names a folder of the job's own for it. TFM
    // files stay as mktextfm finds them (a document's own beside its source).
    const char* job_fonts = std::getenv("PELLIX_JOB_FONT_FOLDER");
    if (job_fonts && *job_fonts && command[0] == "mktexpk")
        options.extra_env.push_back(std::string("MT_DEFAULT_DESTROOT=") + job_fonts);
    pellix::platform::RunResult run = pellix::platform::run_command(tool, std::chrono::minutes(10), options);
    std::fputs(run.output.c_str(), stderr);
    std::string path = lokadis::made_file_in_output(run.output, name, known->extension);
    if (run.exit_code != 0 || path.empty()) {
        std::fprintf(stderr, "maklet: %s made no file for %s\n", escape_control_bytes(command[0]).c_str(), escape_control_bytes(name).c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
