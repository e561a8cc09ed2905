#include "lokadis/on_demand_make.h"

#include "lokadis/attachment.h"
#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/make_command.h"
#include "lokadis/make_names.h"
#include "lokadis/process_settings.h"
#include "lokadis/run_command.h"
#include "lokadis/suite_program.h"
#include "lokadis/variables.h"
#include "platform/named_lock.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>

namespace lokadis {

const char kAutoDownloadMutex[] = "Pellix TeX 9 AutoDownload Mutex";

namespace {

constexpr long kDefaultMakeSeconds = 600;
constexpr std::size_t kOutputLineLimit = 259;

// Seconds a make may run: the variable AutoMakeTimeout, else ten minutes,
// long enough for mf on a large font and short enough that a hung tool
// does not stop every other process's makes for good.
std::chrono::seconds make_timeout() {
    LockedStore store;
    const char* value = store ? LookupVar(*store, "AutoMakeTimeout") : nullptr;
    char* end = nullptr;
    long seconds = value ? std::strtol(value, &end, 10) : 0;
    return std::chrono::seconds(value && *end == '\0' && seconds > 0 ? seconds : kDefaultMakeSeconds);
}

std::string printable(const std::string& text) {
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = '?';
    return shown;
}

std::string joined(const std::vector<std::string>& words, std::size_t from) {
    std::string line;
    for (std::size_t i = from; i < words.size(); ++i)
        line += (line.empty() ? "" : " ") + words[i];
    return line;
}

void report_output(const std::string& output, bool to_messages) {
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (to_messages)
            LKDLog("Message: ", line.substr(0, kOutputLineLimit).c_str());
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// The makes that made nothing in this process, by command and name. The
// shared cache forgets absent names at every restart, and a document asks
// for the same font at every page; a make that failed once fails again,
// and each try may cost seconds. Threads of one process search at once
// (a preview draws while the editor looks up files), so the set is locked.
class FailedMakes {
public:
    bool contains(const std::string& request) {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_.count(request) != 0;
    }
    void insert(const std::string& request) {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.insert(request);
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        requests_.clear();
    }

private:
    std::mutex lock_;
    std::set<std::string> requests_;
};

FailedMakes& failed_makes() {
    static FailedMakes failed;
    return failed;
}

}  // namespace

std::optional<std::string> make_missing_file(const std::string& make_command, const std::string& name,
                                             const std::string& extensions, SearchSide side) {
    if (!safe_make_name(name)) {
        LKDLog("ERROR: AutoMake refused the file name: ", printable(name).c_str());
        return std::nullopt;
    }
    std::vector<std::string> words = command_words(make_command);
    if (words.empty())
        return std::nullopt;
    const std::string request = make_command + '\n' + name;
    if (failed_makes().contains(request))
        return std::nullopt;
    bool through_tool = make_through_tool(side);
    std::string line;
    if (through_tool) {
        line = command_line_of(suite_program_path("maklet"), joined(words, 0) + " " + name);
    } else {
        std::vector<std::string> argv = make_argv(words, name);
        line = command_line_of(argv[0], joined(argv, 1));
    }
    std::chrono::seconds timeout = make_timeout();

    pellix::platform::NamedLock lock(kAutoDownloadMutex);
    bool locked = lock.valid() && lock.lock();
    if (!lock.valid()) {
        std::string error = "[" + lock.error() + "] of creating MUTEX '" + kAutoDownloadMutex + "'";
        LKDLog("ERROR: ", error.c_str());
    }
    // Another thread of this process may have failed the same make while
    // this one waited for the make lock.
    if (failed_makes().contains(request)) {
        if (locked)
            lock.unlock();
        return std::nullopt;
    }
    // The command with the file it makes: a program tells its user which
    // font it waits for.
    NotifyState((make_command + " " + name).c_str());
    if (through_tool)
        LKDLog("Running ", line.c_str());
    else
        std::fprintf(stderr, "\nRunning [%s]\n", line.c_str());
    CommandRun run = RunCommand(line, timeout);
    report_output(run.output, through_tool);
    std::string made;
    if (run.started && !run.timed_out && run.exit_code == 0)
        made = made_file_in_output(run.output, name, extensions);
    NotifyState(nullptr);
    // Noted before the lock goes, so that no thread waiting for it runs
    // the make again.
    if (made.empty())
        failed_makes().insert(request);
    if (locked)
        lock.unlock();

    if (made.empty()) {
        LKDLog("ERROR: AutoMake made no file for: ", name.c_str());
        return std::nullopt;
    }
    LKDNewFile(made.c_str());
    return made;
}

void forget_failed_makes() { failed_makes().clear(); }

}  // namespace lokadis
