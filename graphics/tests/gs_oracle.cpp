/*
 * Runs PostScript programs through an external gs process and hands back its output and exit code.
 * GS_Available is the check to make before GS_Run, and GS_Numbers picks the numbers out of the
 * text GS_Run returns.
 */
#include "graphics/tests/gs_oracle.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/process.h"

const char* const GS_DUMP_PATH =
    "/pn { 20 string cvs print ( ) print } def\n"
    "/dumppath {\n"
    "  { exch (m ) print pn pn (\\n) print }\n"
    "  { exch (l ) print pn pn (\\n) print }\n"
    "  { 6 -2 roll 4 -2 roll exch (c ) print pn pn exch pn pn exch pn pn (\\n) print }\n"
    "  { (z\\n) print } pathforall } def\n";

bool GS_Available() {
    // The static makes the process start once; later calls reuse the answer.
    static const bool available = [] {
        const auto result = pellix::platform::run_command({"gs", "--version"}, std::chrono::minutes(2));
        return result.exit_code == 0;
    }();
    return available;
}

std::string GS_Run(const std::string& program, int* status) {
    // A writable array, because mkstemps replaces the X characters in place; the 3 is the length
    // of ".ps".
    char path[] = "/tmp/pellix-gs-XXXXXX.ps";
    const int fd = mkstemps(path, 3);
    if (fd < 0) return {};
    close(fd);
    {
        // The inner block ends the stream's life, so the program is flushed to disk before gs
        // opens it.
        std::ofstream out(path);
        out << program;
    }
    const auto result = pellix::platform::run_command(
        {"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dNOSAFER", path}, std::chrono::seconds(60));
    unlink(path);
    if (status) *status = result.exit_code;
    return result.output;
}

std::vector<double> GS_Numbers(const std::string& output) {
    std::vector<double> numbers;
    std::istringstream in(output);
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (end != word.c_str() && *end == '\0') numbers.push_back(v);
    }
    return numbers;
}
