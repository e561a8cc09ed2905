// lkdtool: posts and reads messages, lists and registers windows, reads
// configuration values and variables, finds files and answers search
// requests, through the exports of liblokadis.so, as every program of the
// suite does.
#include "lokadis/lokadis.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int usage() {
    std::fputs("usage: lkdtool post KIND TEXT\n"
               "       lkdtool messages [N]\n"
               "       lkdtool info\n"
               "       lkdtool frames\n"
               "       lkdtool register NAME\n"
               "       lkdtool value SECTION KEY\n"
               "       lkdtool var NAME\n"
               "       lkdtool find TYPE NAME\n"
               "       lkdtool request TEXT...\n",
               stderr);
    return 2;
}

bool parse_int(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 0);
    return *text && *end == '\0' && value >= low && value <= high;
}

// The text is posted as it stands, without the program-name prefix.
int post(const char* kind_text, const char* text) {
    long kind;
    if (!parse_int(kind_text, INT32_MIN, UINT32_MAX, kind))
        return usage();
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
            std::printf("#%02x%02x%02x %s\n", t[-4], t[-3], t[-2], texts[i]);
        else
            std::printf("%d %s\n", t[-1], texts[i]);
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

int find(const char* type, const char* name) { return print_or_fail(LKDearch(type, name)); }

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
