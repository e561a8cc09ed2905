// mkspelldict: builds a spelling dictionary for the word-file lookup from
// a plain word list (one word a line, UTF-8).
//
//   mkspelldict [--utf8] [--lazy-index] list.txt out.wrd out.ps
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/spell_dictfile.h"
#include "platform/program_help.h"

namespace {

const pellix::platform::ProgramHelp kHelp = {
    "mkspelldict",
    "[--utf8] [--lazy-index] LIST.txt OUT.wrd OUT.ps",
    "Builds a spelling dictionary (the word file OUT.wrd and its PostScript description OUT.ps) from a\n"
    "plain word list, one word a line, in UTF-8.",
    "  --utf8          keeps the words in UTF-8 (no Translate table)\n"
    "  --lazy-index    leaves the WordIndex samples to be read on first use\n",
    "  0  the dictionary was written\n"
    "  1  the list cannot be read or the dictionary cannot be written\n"
    "  2  a wrong command line\n",
};

int usage() {
    return pellix::platform::refuse_command_line(kHelp);
}

}  // namespace

int main(int argc, char** argv) {
    // A value here means the help or version request has been dealt with, and it becomes the exit
    // code; otherwise parsing goes on.
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp))
        return *answered;
    SpellDictOptions options;
    int arg = 1;
    // Options end at the first argument without a leading dash, so a list whose name begins with
    // one is refused as an unknown option.
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "--utf8") == 0) options.utf8 = true;
        else if (std::strcmp(argv[arg], "--lazy-index") == 0) options.fill_index = false;
        else return usage();
    }
    // With --utf8 and three names, argc is 5 and arg stops at 2, leaving exactly the three
    // required; fewer or more are refused.
    if (argc - arg != 3) return usage();
    std::ifstream in(argv[arg], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkspelldict: cannot read %s\n", argv[arg]);
        return 1;
    }
    std::ostringstream text;
    // An empty list inserts nothing and sets failbit on the stream, yet str() still gives an empty
    // string.
    text << in.rdbuf();
    options.source = argv[arg];
    SpellDictReport report;
    std::string error;
    // The report is read only after success and the error text only after failure.
    if (!SpellDict_Write(SpellDict_ReadList(text.str()), argv[arg + 1], argv[arg + 2], options, &report, &error)) {
        std::fprintf(stderr, "mkspelldict: %s\n", error.c_str());
        return 1;
    }
    std::printf("mkspelldict: %zu words written, %zu left out\n", report.words, report.skipped);
    return 0;
}
