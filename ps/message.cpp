/*
 * Hands a message to the installed hook or, without one, joins its two parts into one line and
 * posts that under the program's name. The kind is taken from the joined line, so a word lost to
 * the cut no longer counts. The prefix is built once, on first use, from the path of the running
 * executable.
 */
#include "ps/message.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "lokadis/lokadis.h"

namespace {

std::atomic<PSMessageHook> message_hook{nullptr};

// Messages go to the shared message ring; a process without the shared
// store still shows them on the standard error stream.
int post_default(const char* prefix, const char* text) {
    if (int posted = LKDMessage(prefix, text, PS_MessageKind(text))) return posted;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    std::fprintf(stderr, "%s%s\n", prefix, text);
    return 0;
}

}  // namespace

PSMessageHook PS_SetMessageHook(PSMessageHook hook) { return message_hook.exchange(hook); }

int PS_MessageKind(const char* text) {
    if (!text) return 1;
    // The order of the tests decides: a text that begins with "Run" and also contains "ERROR" is
    // kind 2.
    if (std::strncmp(text, "Run", 3) == 0) return 2;
    if (std::strstr(text, "WARNING")) return 4;
    if (std::strstr(text, "ERROR")) return 5;
    return 1;
}

void PS_FormatMessagePrefix(const char* program_path, char* out, int capacity) {
    const char* base = program_path ? program_path : "";
    if (const char* slash = std::strrchr(base, '/')) base = slash + 1;
    if (const char* backslash = std::strrchr(base, '\\')) base = backslash + 1;
    char name[30];
    std::snprintf(name, sizeof name, "%.29s", base);  // cut before the extension is removed
    if (char* dot = std::strchr(name, '.')) *dot = '\0';
    std::snprintf(out, static_cast<size_t>(capacity), "%s: ", name);
}

const char* PS_MessagePrefix() {
    static char prefix[40];
    static std::once_flag once;
    std::call_once(once, [] {
        char path[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        // readlink writes no terminator; when it fails, the path becomes empty and the prefix is
        // just ": ".
        path[n > 0 ? n : 0] = '\0';
        PS_FormatMessagePrefix(path, prefix, sizeof prefix);
    });
    return prefix;
}

int PS_Message(const char* text, const char* suffix) {
    // The pointer is loaded once, so a hook removed by another thread between test and call cannot
    // turn it null. The hook gets both parts uncut.
    if (PSMessageHook hook = message_hook.load()) return hook(text, suffix);
    char line[256];
    std::snprintf(line, sizeof line, "%s%s", text ? text : "", suffix ? suffix : "");
    return post_default(PS_MessagePrefix(), line);
}
