// LKDFind: the request language of the search. "!" requests switch this
// process's search modes; "?prog<expr>" expands configuration variables
// ("??" splits the expansion into search-path elements); "prog<type>name"
// searches for a file on behalf of prog; "*<type>name" forgets a cached
// answer in every program. Replies that are not a path or an expansion are
// status texts in square brackets.
#include "lokadis/attachment.h"
#include "lokadis/cache_restart.h"
#include "lokadis/lokadis.h"
#include "lokadis/process_settings.h"
#include "lokadis/search/path_split.h"
#include "lokadis/search_driver.h"
#include "lokadis/search_log.h"
#include "lokadis/search_modes.h"
#include "lokadis/usage_report.h"
#include "lokadis/variables.h"

#include <cstdlib>
#include <string>
#include <strings.h>

namespace lokadis {
namespace {

// Applies to the whole request, brackets included; 255 characters pass and 256 are refused.
constexpr std::size_t kSearchRequestLimit = 255;
constexpr std::size_t kExpansionLimit = 4095;
const char kInvalidFormat[] = "[Invalid request format]";
const char kWaitPrefix[] = "!WaitPassMSG=";

// One fixed request, the mode change it makes and the text sent back. The replies are string
// literals, so the pointers stay valid for the life of the process.
struct ModeCommand {
    const char* command;
    void (*apply)();
    const char* reply;
};

// The plain commands set both sides through these helpers; those starting with "!*" set the
// internal side alone.
void both_make(int mode) {
    set_auto_make(kInternalSearch, mode);
    set_auto_make(kExternalSearch, mode);
}
void both_download(int mode) {
    set_auto_download(kInternalSearch, mode);
    set_auto_download(kExternalSearch, mode);
}

// Requests are compared whole and without regard to case, so "!Make" cannot catch "!MakeAlways"
// and the order of rows does not matter.
const ModeCommand kModeCommands[] = {
    {"!Make", [] { both_make(kMakeWhenAttended); }, "[AutoMake is enabled]"},
    {"!NoMake", [] { both_make(kMakeDisabled); }, "[AutoMake is disabled]"},
    {"!MakeAlways", [] { both_make(kMakeAlways); }, "[AutoMake is always enabled]"},
    {"!MakeAlways+", [] { both_make(kMakeAlwaysToMessages); }, "[AutoMake is always enabled with output to MW]"},
    {"!*Make", [] { set_auto_make(kInternalSearch, kMakeWhenAttended); }, "[AutoMake for internal search is enabled]"},
    {"!*MakeAlways", [] { set_auto_make(kInternalSearch, kMakeAlways); },
     "[AutoMake for internal search is always enabled]"},
    {"!*MakeAlways+", [] { set_auto_make(kInternalSearch, kMakeAlwaysToMessages); },
     "[AutoMake for internal search is always enabled with output via MW]"},
    {"!AutoDownload=ON", [] { both_download(kDownloadOn); }, "[AutoDownload is enabled]"},
    {"!AutoDownload=INFO", [] { both_download(kDownloadInfo); }, "[AutoDownload is in INFO mode.]"},
    {"!AutoDownload=OFF", [] { both_download(kDownloadOff); }, "[AutoDownload is disabled]"},
    {"!*AutoDownload=ON", [] { set_auto_download(kInternalSearch, kDownloadOn); },
     "[AutoDownload for internal search is enabled]"},
    {"!*AutoDownload=INFO", [] { set_auto_download(kInternalSearch, kDownloadInfo); },
     "[AutoDownload for internal search is in INFO mode.]"},
    {"!*AutoDownload=OFF", [] { set_auto_download(kInternalSearch, kDownloadOff); },
     "[AutoDownload for internal search is disabled]"},
};

// The words are shorthand for numbers: OFF is -1, AUTO is 0 and ON is 255. Sending "0" therefore
// sets the same mode as AUTO, though the reply differs.
const char* wait_command(const std::string& value) {
    if (strcasecmp(value.c_str(), "OFF") == 0) {
        set_wait_mode(-1);
        return "[Wait will not pass GUI messages]";
    }
    if (strcasecmp(value.c_str(), "AUTO") == 0) {
        set_wait_mode(0);
        return "[Wait will automatically determine when pass GUI messages]";
    }
    if (strcasecmp(value.c_str(), "ON") == 0) {
        set_wait_mode(255);
        return "[Wait will pass all GUI messages]";
    }
    char* end = nullptr;
    long mask = std::strtol(value.c_str(), &end, 10);
    // The empty check is needed because strtol leaves end at the terminating NUL for "", which
    // would otherwise pass as 0. Numbers too large for a long are clamped by strtol and then fail
    // the range test.
    if (value.empty() || *end != '\0' || mask < -1 || mask > 0xFFFF)
        return "[invalid LKD management command]";
    set_wait_mode(static_cast<int>(mask));
    return "[Wait will pass selected set of GUI messages]";
}

// Tries the fixed requests first, then the one with a value after its prefix; what matches neither
// gets the invalid-command reply.
std::string management(const std::string& request) {
    if (strcasecmp(request.c_str(), "!Finish") == 0) {
        LockedStore store;
        // The restart runs with the lock held. The reply is the same when the store could not be
        // locked.
        if (store)
            LKDRestart(*store);
        return "[LKD is Finished NOW]";
    }
    if (strcasecmp(request.c_str(), "!Trace") == 0) {
        // Switches on tracing in this process at once, even if the store is unavailable; the
        // stored flag is what other processes copy when they attach.
        set_tracing(true);
        LockedStore store;
        if (store)
            store->set_word(kTraceFlag, 1);
        return "[LKD trace mode switched ON]";
    }
    if (strcasecmp(request.c_str(), "!Usage") == 0) {
        LKDUsage();
        return "[Usage is printed]";
    }
    for (const ModeCommand& c : kModeCommands) {
        if (strcasecmp(request.c_str(), c.command) == 0) {
            c.apply();
            return c.reply;
        }
    }
    // sizeof counts the closing NUL, which is not part of the prefix.
    std::size_t prefix = sizeof kWaitPrefix - 1;
    if (request.size() >= prefix && strncasecmp(request.c_str(), kWaitPrefix, prefix) == 0)
        return wait_command(request.substr(prefix));
    return "[invalid LKD management command]";
}

// Runs work with prog as this process's program name, when prog is given,
// and puts the name in effect before back afterwards.
template <class Work>
std::string as_program(const std::string& prog, Work work) {
    // Read before LKDReady overwrites it. An empty prog leaves the current name in force during
    // work.
    std::string before = program_name();
    if (!prog.empty())
        LKDReady(prog.c_str());
    std::string reply = work();
    LKDReady(before.c_str());
    return reply;
}

std::string with_slashes(std::string text) {
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

std::string expansion(const std::string& request) {
    bool split = request.compare(0, 2, "??") == 0;
    std::size_t open = request.find('<'), close = request.rfind('>');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 1 != request.size())
        return kInvalidFormat;
    std::string prog = request.substr(split ? 2 : 1, open - (split ? 2 : 1));
    std::string expr = with_slashes(request.substr(open + 1, close - open - 1));
    return as_program(prog, [&]() -> std::string {
        std::string text;
        {
            // This block limits the lock to the expansion; it is released before the text is
            // measured and split. Without a store the reply is empty, not a status text.
            LockedStore store;
            if (!store)
                return "";
            // Asks for slightly more than the limit so that a text that is too long can be noticed
            // below and refused rather than returned cut off.
            text = expand_variables(*store, expr.c_str(), kExpansionLimit + 2);
        }
        if (text.size() > kExpansionLimit)
            return kInvalidFormat;
        if (!split)
            return text;
        std::string joined;
        // Elements are rejoined with ';' between them, so the caller receives one string.
        for (const std::string& element : pellix::lokadis::SplitPath(text, ring_search_log()))
            joined += (joined.empty() ? "" : ";") + element;
        return joined;
    });
}

// "tex<tfm>cmr10" gives prog "tex", type "tfm" and name "cmr10". Unlike in expansion, the first
// '>' after the '<' closes the type, so a later one belongs to the name. Backslashes are turned
// into slashes in the type only.
std::string search(const std::string& request) {
    std::size_t open = request.find('<');
    std::size_t close = open == std::string::npos ? std::string::npos : request.find('>', open);
    if (close == std::string::npos)
        return kInvalidFormat;
    std::string prog = request.substr(0, open);
    std::string type = with_slashes(request.substr(open + 1, close - open - 1));
    std::string name = request.substr(close + 1);
    if (prog == "*") {
        // "*<*tfm>cmr10" and "*<tfm>cmr10" thus forget the same entry.
        if (!type.empty() && type[0] == '*')
            type.erase(0, 1);
        ForgetCachedName(type, name);
        return "[LKD Cache has been recycled]";
    }
    return as_program(prog, [&]() -> std::string {
        // Runs as the external side, which the "!*" mode commands leave unchanged.
        SearchOutcome outcome = SearchFile(type, name, kExternalSearch);
        return outcome.path ? *outcome.path : outcome.status;
    });
}

std::string reply_to(const std::string& request) {
    // Rejecting the empty request here is what lets the tests below look at its first character.
    if (request.size() > kSearchRequestLimit || request.empty())
        return kInvalidFormat;
    if (request[0] == '!')
        return management(request);
    if (request[0] == '?')
        return expansion(request);
    return search(request);
}

}  // namespace
}  // namespace lokadis

// The pointer returned is good until the same thread calls again or ends, so a caller that needs
// the text longer must copy it. Other threads have their own reply. NULL is handled as an empty
// request and gets the invalid-format text.
extern "C" LKD_API const char* LKDFind(const char* request) {
    thread_local std::string reply;
    reply = lokadis::reply_to(request ? request : "");
    return reply.c_str();
}
