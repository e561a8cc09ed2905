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
#include "platform/owned_temporary.h"
#include "platform/process.h"
#include "platform/program_help.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Runs the tool with `options` (stdin from /dev/null), its messages to
// our stderr: the path of the file it made, or "".
std::string run_tool(const std::vector<std::string>& tool, pellix::platform::ProcessOptions options,
                     const std::string& name, const char* extension) {
    options.stdin_null = true;
    pellix::platform::RunResult run = pellix::platform::run_command(tool, std::chrono::minutes(10), options);
    std::fputs(run.output.c_str(), stderr);
    return run.exit_code == 0 ? lokadis::made_file_in_output(run.output, name, extension) : std::string();
}

// The folder a program asked from, whose files mf reads first (kpathsea's
// ".", KPSE_DOT when a caller set it): a document's folder.
std::string asking_folder() {
    if (const char* dot = std::getenv("KPSE_DOT"); dot && *dot) return dot;
    std::error_code error;
    return std::filesystem::current_path(error).string();
}

bool holds_metafont_sources(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".mf") return true;
    return false;
}

// mktexpk and mktextfm run mf with the asking folder first on its path and
// put what it makes from a tree's font into the user's font cache, which
// every document then reads: a document bringing a .mf of a tree font's
// name (or one that font's sources input) would draw its glyphs in every
// later document. So a font is first made from the trees alone, in an
// empty folder of its own; only a font the trees cannot make, a document's
// own, is made with the asking folder on mf's path, and never into a
// tree: into the document's folder, as TeX Live puts a document's own
// fonts (where its own TFM is found as it is), except a bitmap font
// behind the tools' wall, which cannot write there: into the job's folder.
std::string make_with_metafont(std::vector<std::string> tool, const std::string& name, const char* extension) {
    const std::string asking = asking_folder();
    const char* tmp = std::getenv("TMPDIR");
    const std::string empty =
        pellix::platform::create_owned_temporary_folder(std::string(tmp && *tmp ? tmp : "/tmp") + "/maklet-");
    std::string path;
    if (!empty.empty()) {
        pellix::platform::ProcessOptions trees_alone;
        trees_alone.working_dir = empty;
        trees_alone.extra_env = {"KPSE_DOT=" + empty};
        path = run_tool(tool, trees_alone, name, extension);
        // A file made into the empty folder (a font no tree claims) would
        // go with it: the document's folder makes such fonts.
        if (path.rfind(empty + "/", 0) == 0) path.clear();
        std::error_code ignored;
        std::filesystem::remove_all(empty, ignored);
    }
    if (!path.empty() || !holds_metafont_sources(asking)) return path;
    const char* job_fonts = std::getenv("PELLIX_JOB_FONT_FOLDER");
    const bool in_job = job_fonts && *job_fonts && tool[0] == "mktexpk";
    tool.insert(tool.begin() + 1, {"--destdir", in_job ? job_fonts : asking});
    return run_tool(tool, {}, name, extension);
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
    const std::vector<std::string> tool = lokadis::make_argv(command, name);
    std::string path = command[0] == "mktexmf" ? run_tool(tool, {}, name, known->extension)
                                                : make_with_metafont(tool, name, known->extension);
    if (path.empty()) {
        std::fprintf(stderr, "maklet: %s made no file for %s\n", escape_control_bytes(command[0]).c_str(), escape_control_bytes(name).c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
