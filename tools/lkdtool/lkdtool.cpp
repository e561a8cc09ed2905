// lkdtool: posts and reads messages, lists and registers windows, reads
// configuration values and variables, finds files and answers search
// requests, through the exports of liblokadis.so, as every program of the
// suite does.
#include "lokadis/lokadis.h"
#include "platform/message_text.h"
#include "platform/program_help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using pellix::platform::escape_control_bytes;

const pellix::platform::ProgramHelp kHelp = {
    "lkdtool",
    "COMMAND ARGUMENT...",
    "Reads and writes the shared store of Lokadis: messages, windows, configuration and file search.",
    "  post KIND TEXT       posts TEXT as a message of KIND: unclassified, plain, info, end,\n"
    "                       warning, error, or the kind's number\n"
    "  messages [N]         prints the newest N messages (all by default), newest first\n"
    "  info                 prints the message counters\n"
    "  frames               lists the registered windows\n"
    "  register NAME        registers a window under NAME until stdin ends\n"
    "  value SECTION KEY    prints a configuration value\n"
    "  var NAME             prints a configuration variable\n"
    "  find TYPE NAME       prints the path of file NAME of search type TYPE (spell, tfm, VM, ...)\n"
    "  request TEXT...      prints the answer to each search request\n",
    "  0  done\n"
    "  1  the store could not be reached, or the value, variable or file does not exist\n"
    "  2  a wrong command line\n",
};

int usage() { return pellix::platform::refuse_command_line(kHelp); }

bool parse_int(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 0);
    return *text && *end == '\0' && value >= low && value <= high;
}

// A message kind by its name (the names the message window shows) or its
// number.
bool parse_kind(const char* text, long& kind) {
    static const struct {
        const char* name;
        int kind;
    } kNames[] = {
        {"unclassified", LKD_KIND_UNCLASSIFIED}, {"plain", LKD_KIND_PLAIN}, {"info", LKD_KIND_RUN},
        {"run", LKD_KIND_RUN},   {"end", LKD_KIND_END},   {"warning", LKD_KIND_WARNING},
        {"error", LKD_KIND_ERROR},
    };
    for (const auto& entry : kNames)
        if (strcasecmp(text, entry.name) == 0) {
            kind = entry.kind;
            return true;
        }
    return parse_int(text, INT32_MIN, UINT32_MAX, kind);
}

// The text is posted as it stands, without the program-name prefix.
int post(const char* kind_text, const char* text) {
    long kind;
    if (!parse_kind(kind_text, kind)) {
        std::fprintf(stderr, "lkdtool: unknown message kind: %s\n", escape_control_bytes(kind_text).c_str());
        return usage();
    }
    return LKDMessage("", text, static_cast<int>(static_cast<uint32_t>(kind))) ? 0 : 1;
}

// One message a line, newest first: the kind (a number, or #rrggbb for a
// colour), a blank, the text.
int messages(const char* count_text) {
    long count = LKD_MESSAGE_CAPACITY;
    if (count_text && !parse_int(count_text, 0, 1 << 20, count))
        return usage();
    if (!LKDMsgInfo())
        return 1;
    std::vector<const char*> texts(static_cast<std::size_t>(count) + 1);
    int n = LKDGetMessages(texts.data(), static_cast<int>(count));
    for (int i = 0; i < n; ++i) {
        const auto* t = reinterpret_cast<const unsigned char*>(texts[i]);
        if (t[-1] == LKD_KIND_COLOUR)
            std::printf("#%02x%02x%02x %s\n", t[-4], t[-3], t[-2], escape_control_bytes(texts[i]).c_str());
        else
            std::printf("%d %s\n", t[-1], escape_control_bytes(texts[i]).c_str());
    }
    return 0;
}

int info() {
    const LKDMsgCounters* counters = LKDMsgInfo();
    if (!counters)
        return 1;
    std::printf("stored %d\nposted %d\nwarnings %d\nerrors %d\n", counters->stored, counters->posted,
                counters->warnings, counters->errors);
    return 0;
}

int frames() {
    std::vector<char> names(128 * 262);
    if (!LKDMsgInfo())
        return 1;
    FrameList(names.data(), static_cast<int>(names.size()));
    for (const char* name = names.data(); *name; name += std::strlen(name) + 1)
        std::printf("%s %u\n", name, FindFrame(name));
    return 0;
}

// Registers window 0 of this process and keeps it registered until stdin
// ends, so that tests and scripts decide how long the window lives.
int register_frame(const char* name) {
    LKDWindow window = LKDWindowHandle(0);
    if (!RegisterFrame(name, window)) {
        std::fprintf(stderr, "lkdtool: can't register %s\n", name);
        return 1;
    }
    std::printf("%u\n", window);
    std::fflush(stdout);
    char buffer[256];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}

// Prints a text, or nothing and exits 1 when there is none.
int print_or_fail(const char* text) {
    if (!text)
        return 1;
    std::printf("%s\n", text);
    return 0;
}

int find(const char* type, const char* name) {
    if (const char* path = LKDearch(type, name)) {
        std::printf("%s\n", path);
        return 0;
    }
    std::fprintf(stderr, "lkdtool: %s not found (search type %s)\n", escape_control_bytes(name).c_str(),
                 escape_control_bytes(type).c_str());
    return 1;
}

// An install from the network index needs the user's word: asked on the
// terminal, never assumed when there is none.
int confirm_on_terminal(const char* request) {
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return 0;
    std::fprintf(tty, "Install %s? [y/N] ", request);
    std::fflush(tty);
    char answer[16] = "";
    bool yes = std::fgets(answer, sizeof answer, tty) && (answer[0] == 'y' || answer[0] == 'Y');
    std::fclose(tty);
    return yes ? 1 : 0;
}

// Each request's reply on a line of its own, in order, in one process, so
// that mode requests apply to the searches after them.
int request(int count, char** texts) {
    LKDSetDownloadConfirmer(confirm_on_terminal);
    for (int i = 0; i < count; ++i) {
        std::printf("%s\n", LKDFind(texts[i]));
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp))
        return *answered;
    if (argc < 2)
        return usage();
    std::string command = argv[1];
    if (command == "post" && argc == 4)
        return post(argv[2], argv[3]);
    if (command == "messages" && argc <= 3)
        return messages(argc == 3 ? argv[2] : nullptr);
    if (command == "info" && argc == 2)
        return info();
    if (command == "frames" && argc == 2)
        return frames();
    if (command == "register" && argc == 3)
        return register_frame(argv[2]);
    if (command == "value" && argc == 4)
        return print_or_fail(LKDValue(argv[2], argv[3]));
    if (command == "var" && argc == 3)
        return print_or_fail(LKDVar(argv[2]));
    if (command == "find" && argc == 4)
        return find(argv[2], argv[3]);
    if (command == "request" && argc >= 3)
        return request(argc - 2, argv + 2);
    return usage();
}
