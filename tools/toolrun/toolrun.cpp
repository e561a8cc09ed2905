// toolrun [-in NAME]... FOLDER TOOL [ARG...]: runs TOOL for the document of
// FOLDER in a private folder, handed copies of FOLDER's files NAME, and
// puts what it made beside the source (tool_folder.h). Scrivla's BibTeX
// and MakeIndex and Marlet's Typeset run their tools through it. The exit
// code is the tool's; 1 when it could not run, or when a file it made was
// not put in place.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/toolrun/tool_folder.h"

int main(int argc, char** argv) {
    toolrun::ToolRun run;
    int at = 1;
    for (; at + 1 < argc && std::strcmp(argv[at], "-in") == 0; at += 2) run.inputs.push_back(argv[at + 1]);
    if (argc - at < 2) {
        std::fprintf(stderr, "usage: toolrun [-in NAME]... FOLDER TOOL [ARG...]\n");
        return 2;
    }
    std::error_code error;
    run.folder = std::filesystem::absolute(argv[at], error).lexically_normal().string();
    if (run.folder.size() > 1 && run.folder.back() == '/') run.folder.pop_back();
    if (error || !std::filesystem::is_directory(run.folder, error)) {
        std::fprintf(stderr, "toolrun: not a folder: %s\n", argv[at]);
        return 1;
    }
    for (++at; at < argc; ++at) run.argv.push_back(argv[at]);
    const toolrun::ToolResult result = toolrun::Run_Tool(run);
    if (!result.error.empty()) {
        std::fprintf(stderr, "toolrun: %s\n", result.error.c_str());
        return 1;
    }
    for (const std::string& refused : result.refused)
        std::fprintf(stderr, "toolrun: not written in %s: %s\n", run.folder.c_str(), refused.c_str());
    return result.refused.empty() ? result.exit_code : 1;
}
