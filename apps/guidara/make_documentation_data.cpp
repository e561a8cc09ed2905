// guidara-docdata: makes Guidara's documentation data of this machine's
// TeX Live manuals (the word index and the collection's keyword files)
// in a folder that the TeX tree's documentation search reaches.
//
//   guidara-docdata FOLDER
#include "apps/guidara/documentation_data.h"
#include "apps/guidara/settings.h"
#include "platform/program_help.h"

#include <climits>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const pellix::platform::ProgramHelp kHelp = {
    "guidara-docdata",
    "FOLDER",
    "Makes Guidara's documentation data from the TeX Live manuals installed on this machine: the word\n"
    "index FOLDER/Command.Index of the manuals' commands and environments, and a keyword file (.DDF)\n"
    "for each manual of Guidara's collection. FOLDER must be one the documentation search reaches.",
    "",
    "  0  the data was written\n"
    "  1  no manual could be read or the data cannot be written\n"
    "  2  a wrong command line\n",
};

// Guidara's path beside this program: its private INI is found from it.
std::string guidara_path() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "";
    return self.substr(0, self.find_last_of('/') + 1) + "guidara";
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp))
        return *answered;
    if (argc != 2 || argv[1][0] == '-')
        return pellix::platform::refuse_command_line(kHelp);
    const guidara::DataLimits limits;
    const auto manuals = guidara::InstalledManuals(guidara::FindPrivateIni(guidara_path()), limits);
    std::string error;
    if (!guidara::MakeDocumentationData(argv[1], manuals, limits, nullptr, &error)) {
        std::fprintf(stderr, "guidara-docdata: %s\n", error.c_str());
        return 1;
    }
    std::printf("guidara-docdata: %zu manuals in %s\n", manuals.size(), argv[1]);
    return 0;
}
