/*
 * Installs the package that holds a wanted file by passing a request to the setup program, and
 * lets the host program confirm it first. A call derives the package name, asks the registered
 * callback, takes a lock shared between programs, sends the request and restarts the cache so that
 * a new search sees the result. The callback pointer is one atomic for the process, while the file
 * being asked about is kept per thread. Without a callback nothing is installed.
 */
#include "lokadis/auto_download.h"

#include "lokadis/attachment.h"
#include "lokadis/cache_restart.h"
#include "lokadis/frame_table.h"
#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/make_names.h"
#include "lokadis/on_demand_make.h"
#include "lokadis/process_identity.h"
#include "lokadis/process_settings.h"
#include "lokadis/search_modes.h"
#include "lokadis/setup_client.h"
#include "lokadis/setup_program.h"
#include "lokadis/setup_request.h"
#include "platform/command_line.h"
#include "platform/named_lock.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace lokadis {
namespace {

constexpr std::chrono::milliseconds kDownloadLockStep{100};

std::atomic<LKDDownloadConfirm> confirmer{nullptr};
// Filled only while the callback runs, so LKDDownloadingFile answers on the thread that is asking
// and gives null on others.
thread_local std::string file_being_confirmed;

bool confirmed(const std::string& request, const std::string& network_path) {
    LKDDownloadConfirm confirm = confirmer.load();
    if (!confirm)
        return false;
    file_being_confirmed = network_path;
    bool yes = confirm(request.c_str()) != 0;
    file_being_confirmed.clear();
    return yes;
}

// The window named by PELLIXSTERWINDOW while its process runs, else 0.
unsigned long parent_window() {
    const char* text = std::getenv("PELLIXSTERWINDOW");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    unsigned long window = std::strtoul(text, &end, 10);
    // Trailing text, as in "12x", voids the whole value, and so does a number wider than 32 bits.
    if (*end != '\0' || window == 0 || window > UINT32_MAX)
        return 0;
    // The bits above kWindowNumberBits are the process id of the window's owner; without a start
    // time for that process the window counts as gone.
    return process_start_time(static_cast<pid_t>(window >> kWindowNumberBits)) ? window : 0;
}

// Another program's download holds the lock: the user may retry or
// cancel after each step, as when the setup program itself is busy.
bool take_download_lock(pellix::platform::NamedLock& lock) {
    // The deadline is fixed once, before the first try, so the 100 ms steps do not extend it.
    auto give_up = std::chrono::steady_clock::now() + kUnattendedCompletionWait;
    while (!lock.try_lock_for(kDownloadLockStep))
        if (!retry_while_busy(give_up))
            return false;
    return true;
}

std::string network_index() {
    LockedStore store;
    const char* index = store && store->word(kNetworkIndex) ? store->string(store->word(kNetworkIndex)) : nullptr;
    // The text is copied into the result before the store's lock is released at the end of the
    // scope.
    return index ? index : "";
}

}  // namespace

DownloadOutcome download_and_install(const std::string& network_path) {
    LKDLog("INFO: Downloading ", network_path.c_str());
    // The search starts behind the leading colon: for ":amsmath:tex/a.sty" it finds position 8,
    // and the seven characters from position 1 give "amsmath".
    std::size_t second = network_path.find(':', 1);
    std::string package = second == std::string::npos ? "" : network_path.substr(1, second - 1);
    std::string index = network_index();
    if (!safe_package_name(package) || index.empty()) {
        LKDLog("ERROR: not a package that can be installed: ", network_path.c_str());
        return DownloadOutcome::kRefused;
    }
    std::string request = index + "+" + package;
    LKDLog("INFO: Downloading and Installing: ", request.c_str());
    if (!confirmed(request, network_path)) {
        LKDLog("INFO: Not installed without the user's confirmation: ", request.c_str());
        return DownloadOutcome::kNotConfirmed;
    }

    pellix::platform::NamedLock lock(kAutoDownloadMutex);
    // Tells the end of the function whether there is a lock to release: when the lock could not be
    // created, the error is logged and the install goes on without it.
    bool locked = false;
    if (!lock.valid()) {
        std::string error = "[" + lock.error() + "] of creating MUTEX '" + kAutoDownloadMutex + "'";
        LKDLog("ERROR: ", error.c_str());
    } else if (!(locked = take_download_lock(lock))) {
        LKDLog("INFO: Not installed, another download went on: ", request.c_str());
        return DownloadOutcome::kCancelled;
    }
    // Waits pass GUI messages only when the program asked for it.
    int mask = wait_mode() < 0 ? 0 : wait_mode();
    NotifyState("Download");
    unsigned long window = parent_window();
    // The server splits the line as a command line: an installation
    // folder with a blank in it stays one argument between quotes.
    std::string line = "-w " + std::to_string(window) + " -d " + pellix::platform::quote_argument(request);
    // Only when no server is there to take the line is the setup program started directly; any
    // other outcome goes straight on to the restart.
    if (send_setup_request(line.c_str(), mask) == SendOutcome::kNoServer)
        run_setup_program(window, request, mask);
    LKDLog("INFO: ", "LKDRestart...");
    {
        // The store is locked for the restart alone, not during the install. The download lock is
        // still held here, so the next program's download begins after this restart.
        LockedStore store;
        if (store)
            LKDRestart(*store);
    }
    LKDLog("Search again", nullptr);
    NotifyState(nullptr);
    if (locked)
        lock.unlock();
    return DownloadOutcome::kRequested;
}

}  // namespace lokadis

using namespace lokadis;

// Returns the function just set, not the one it replaces; null turns confirmation, and with it
// installing, off.
extern "C" LKD_API LKDDownloadConfirm LKDSetDownloadConfirmer(LKDDownloadConfirm fn) {
    confirmer.store(fn);
    return fn;
}

// The pointer is good only until the callback returns, when the string is cleared.
extern "C" LKD_API const char* LKDDownloadingFile(void) {
    return file_being_confirmed.empty() ? nullptr : file_being_confirmed.c_str();
}
