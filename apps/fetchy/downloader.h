// The download worker: one URL into a file, into the update check's reply
// buffer, or nowhere, with the retry, the messages and the notification of
// the parent window. It runs on its own thread and talks to the windows
// only through FetchyUi.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "apps/fetchy/download_target.h"
#include "apps/fetchy/fetchy_options.h"
#include "apps/fetchy/fetchy_ui.h"
#include "apps/fetchy/internet_session.h"
#include "apps/fetchy/update_settings.h"

namespace fetchy {

// The process results.
inline constexpr int kResultSucceeded = 0;
inline constexpr int kResultFailed = 1;
// No Internet session, or the window closed before the download ended.
inline constexpr int kResultNotDone = 2;

// The update check's reply buffer size.
inline constexpr std::size_t kReplyCapacity = 4096;

class Downloader {
public:
    // The setup program's path, looked for only when the user asked for
    // the update (the search may start the installation's shared store).
    using SetupFinder = std::function<std::string()>;

    // `update_settings` and `find_setup` serve the update mode: the reply
    // check and the start of the setup program.
    Downloader(FetchyOptions options, InternetSession& session, FetchyUi& ui,
               const std::atomic<bool>& cancel, UpdateSettings update_settings,
               SetupFinder find_setup);

    // Runs the whole download and returns the process result. A download
    // stopped by the cancel flag returns kResultNotDone and leaves the
    // window to whoever raised the flag.
    int DownloadThread();

    // The last reply of the update mode (for inspection).
    const std::string& reply() const { return reply_.text(); }

private:
    int DownloadUrl(TransferSink& sink, FileTarget* file);
    int Succeed(FileTarget* file);
    // Ends a failed download; an empty box_first shows no box.
    int Fail(FileTarget* file, const std::string& box_first, const std::string& box_second);
    void NotifyParent();
    void ShowDownloadError(const std::string& first, const std::string& second);

    FetchyOptions options_;
    InternetSession& session_;
    FetchyUi& ui_;
    const std::atomic<bool>& cancel_;
    UpdateSettings update_settings_;
    SetupFinder find_setup_;
    ReplyBuffer reply_{kReplyCapacity};
    long long received_ = 0;
};

// With a notify id and a parent: posts the id when the parent is a window,
// else the box "There is no valid Parent Window". The Cancel button and the
// worker share it.
void NotifyParentWindow(const FetchyOptions& options, FetchyUi& ui);

}  // namespace fetchy
