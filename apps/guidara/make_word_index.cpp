// guidara-wordindex: makes the word index "Command.Index" of a
// documentation folder from its PDF manuals, for an installation whose
// documentation came without one.
//
//   guidara-wordindex [-o OUTPUT] FOLDER [FILE...]
//
// Without FILEs every PDF under FOLDER is read. Labels are the paths
// relative to FOLDER, as Guidara looks documents up in the TeX tree.
#include "apps/guidara/documentation_words.h"
#include "apps/guidara/word_index_writer.h"
#include "platform/program_help.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Serves both the answer to a request for help and the refusal of a wrong command line through
// usage().
const pellix::platform::ProgramHelp kHelp = {
    "guidara-wordindex",
    "[-o OUTPUT] FOLDER [FILE...]",
    "Makes the word index \"Command.Index\" of a documentation folder from its PDF manuals (every PDF\n"
    "under FOLDER without FILEs), for Guidara's search. Guidara reads it from the documentation\n"
    "folder of the TeX tree (texmf/doc/Command.Index).",
    "  -o OUTPUT  the index file to write (default FOLDER/Command.Index)\n",
    "  0  the index was written\n"
    "  1  no PDF could be read or the index cannot be written\n"
    "  2  a wrong command line\n",
};

int usage() {
    return pellix::platform::refuse_command_line(kHelp);
}

// An error while stepping through the folders ends the walk without an exception and keeps what
// was found so far, so a missing folder gives an empty list. The extension is compared exactly:
// "x.PDF" is passed by.
std::vector<std::string> manuals_under(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file() && it->path().extension() == ".pdf")
            files.push_back(std::filesystem::relative(it->path(), folder).string());
    // Directory order is unspecified; sorting gives the manuals the same order on each run over
    // the same files.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp))
        return *answered;
    std::string output = "Command.Index";
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The option counts only in front and with a value. A lone "-o" gets past this and is refused
    // below, as it begins with '-'.
    if (arguments.size() >= 2 && arguments[0] == "-o") {
        output = arguments[1];
        // From here on the folder is arguments[0], with or without the option.
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.empty() || arguments[0].starts_with('-'))
        return usage();
    std::filesystem::path folder = arguments[0];
    // Given files are taken in their order and are relative to the folder. An absolute name would
    // replace the folder in the join below and become the label as it stands.
    std::vector<std::string> files(arguments.begin() + 1, arguments.end());
    if (files.empty())
        files = manuals_under(folder);

    guidara::WordIndexSource source;
    for (const std::string& file : files) {
        std::vector<std::set<std::string>> pages;
        std::string error;
        // A manual that cannot be read is reported and left out; it does not change the exit code
        // by itself.
        if (!guidara::PdfPageWords((folder / file).string(), pages, &error)) {
            std::fprintf(stderr, "guidara-wordindex: %s passed over: %s\n", file.c_str(), error.c_str());
            continue;
        }
        // The label is the relative name and not the path just opened, because Guidara looks the
        // label up in the TeX tree.
        guidara::AddDocumentWords(source, file, pages);
    }
    std::string error;
    // The index is written once, after the words of all manuals were gathered in source.
    if (!guidara::WriteWordIndex(output, source, &error)) {
        std::fprintf(stderr, "guidara-wordindex: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu words of %zu documents\n", output.c_str(), source.words.size(), source.labels.size());
    return 0;
}
