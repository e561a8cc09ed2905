/*
 * Holds one process's program name, state notifier and trace flag. The name is a string and needs
 * the mutex, while the other two are atomics that can be read without it.
 */
#include "lokadis/process_settings.h"

#include <atomic>
#include <climits>
#include <mutex>
#include <unistd.h>

namespace lokadis {
namespace {

constexpr std::size_t kProgramNameLimit = 63;

std::mutex settings_mutex;
std::string ready_name;  // guarded by settings_mutex; empty until LKDReady
// Kept for the long waits of on-demand making and downloading.
std::atomic<LKDStateNotifier> state_notifier{nullptr};
std::atomic<bool> trace_flag{false};

std::string name_of_program_file() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    std::string name(path, static_cast<std::size_t>(length));
    // "/usr/bin/tex.bin" becomes "tex". The min is needed because erase throws when given npos,
    // which find returns for a name without a dot.
    name.erase(0, name.find_last_of('/') + 1);
    name.erase(std::min(name.find('.'), name.size()));
    return name.substr(0, kProgramNameLimit);
}

}  // namespace

// The file name is looked up on first use and kept until LKDReady or a reset replaces it.
std::string program_name() {
    std::lock_guard guard(settings_mutex);
    if (ready_name.empty())
        ready_name = name_of_program_file();
    return ready_name;
}

void NotifyState(const char* text) {
    // Loaded once, so a notifier cleared by another thread cannot turn null between test and call.
    if (LKDStateNotifier fn = state_notifier.load())
        fn(text);
}

bool tracing() { return trace_flag.load(); }
void set_tracing(bool on) { trace_flag.store(on); }

void reset_process_settings() {
    std::lock_guard guard(settings_mutex);
    ready_name.clear();
    state_notifier.store(nullptr);
    trace_flag.store(false);
}

}  // namespace lokadis

using namespace lokadis;

// NULL or "" brings back the name taken from the program file.
extern "C" LKD_API int LKDReady(const char* program) {
    std::lock_guard guard(settings_mutex);
    ready_name.assign(program ? program : "");
    if (ready_name.size() > kProgramNameLimit)
        ready_name.resize(kProgramNameLimit);
    return 1;
}

// Returns the notifier just installed, not the previous one.
extern "C" LKD_API LKDStateNotifier LKDSetStateNotifier(LKDStateNotifier fn) {
    state_notifier.store(fn);
    return fn;
}
