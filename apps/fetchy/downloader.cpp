#include "apps/fetchy/downloader.h"

#include "apps/fetchy/download_display.h"
#include "apps/fetchy/launch_setup.h"
#include "apps/fetchy/xref_reply.h"

namespace fetchy {
namespace {

// Message boxes hold at most this many bytes of text.
constexpr std::size_t kMaxBoxText = 255;

// Cuts `text` to `max` bytes without splitting a UTF-8 sequence, so the
// box can still show it.
std::string CutUtf8(const std::string& text, std::size_t max) {
    if (text.size() <= max)
        return text;
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

}  // namespace

void NotifyParentWindow(const FetchyOptions& options, FetchyUi& ui) {
    if (options.notify_id == 0 || options.parent_window == 0)
        return;
    if (!ui.IsParentWindow(options.parent_window))
        ui.ShowBox("There is no valid Parent Window", "Error");
    else if (!ui.PostToParent(options.parent_window, options.notify_id))
        ui.ShowBox("Can't post message to Parent Window", "Error");
}

Downloader::Downloader(FetchyOptions options, InternetSession& session, FetchyUi& ui,
                       const std::atomic<bool>& cancel, UpdateSettings update_settings,
                       SetupFinder find_setup)
    : options_(std::move(options)),
      session_(session),
      ui_(ui),
      cancel_(cancel),
      update_settings_(std::move(update_settings)),
      find_setup_(std::move(find_setup)) {}

int Downloader::DownloadThread() {
    if (options_.update_mode) {
        reply_.Clear();
        return DownloadUrl(reply_, nullptr);
    }
    if (options_.output_file.empty()) {
        DiscardingTarget nowhere;
        return DownloadUrl(nowhere, nullptr);
    }
    FileTarget file(options_.output_file);
    std::string error;
    if (!file.Open(&error))
        return Fail(nullptr, "Can't create the file:\n", error);
    return DownloadUrl(file, &file);
}

int Downloader::DownloadUrl(TransferSink& sink, FileTarget* file) {
    const long long expected = options_.expected_size;
    const ByteCounter show = [&](long long total) {
        received_ = total;
        ui_.ShowProgress(ProgressPosition(total, expected), ProgressText(total, expected));
    };
    for (;;) {
        const long long size_limit = options_.size_required ? expected : options_.size_limit;
        TransferResult result =
            TransferUrl(session_, options_.url, sink, show, cancel_, options_.time_limit, size_limit);
        if (result.failure == TransferFailure::kCancelled)
            return kResultNotDone;
        // Without a length from the server a cut body ends like a whole
        // one: the size given with -s tells them apart.
        if (result.failure == TransferFailure::kNone && options_.size_required && received_ != expected) {
            result.failure = TransferFailure::kDamaged;
            result.error_text = "received " + std::to_string(received_) + " bytes, not the " +
                                std::to_string(expected) + " of -s";
        }
        if (result.failure == TransferFailure::kNone)
            return Succeed(file);

        if (!options_.retry_on_failure) {
            if (result.failure == TransferFailure::kOpen)
                return Fail(
                    file,
                    "InternetOpenUrl error [" + result.error_text + "]\nCan't download the file:\n",
                    options_.url);
            if (result.failure == TransferFailure::kDamaged || result.failure == TransferFailure::kTooLarge)
                return Fail(file,
                            "Damaged download [" + result.error_text + "]\nThe file was not kept:\n",
                            options_.url);
            return Fail(file,
                        "InternetReadFile errorr [" + result.error_text +
                            "]\nCan't continue to download the file:\n",
                        options_.url);
        }
        // The one retry goes to the .net twin of a .com server; a URL
        // without one fails silently.
        options_.retry_on_failure = false;
        const std::size_t com = options_.url.find(".com");
        if (com == std::string::npos)
            return Fail(file, "", "");
        options_.url.replace(com, 4, ".net");
        received_ = 0;
        reply_.Clear();
        if (file && !file->Rewind())
            return Fail(file, "Can't rewind the file:\n", options_.output_file);
    }
}

int Downloader::Succeed(FileTarget* file) {
    ui_.ShowProgress(100, ProgressText(received_, options_.expected_size));
    std::string error;
    if (file && !file->Commit(&error))
        return Fail(file, "Can't save the file:\n", error);
    if (options_.update_mode) {
        if (CheckXRefReply(reply_.text(), update_settings_, ui_))
            StartSetupForUpdate(find_setup_ ? find_setup_() : std::string(), ui_);
        options_.update_mode = false;
    }
    NotifyParentWindow(options_, ui_);
    ui_.CloseMainWindow();
    return kResultSucceeded;
}

// A failed download keeps no file. Its temporary file goes before the box
// (when there is one to show), so a program killed while the box is open
// leaves nothing behind. With the notify-always flag the parent is told all
// the same and the result is 0; it tells failure from success by the
// missing file.
int Downloader::Fail(FileTarget* file, const std::string& box_first,
                     const std::string& box_second) {
    if (file)
        file->Discard();
    if (!box_first.empty())
        ShowDownloadError(box_first, box_second);
    if (options_.notify_always) {
        NotifyParentWindow(options_, ui_);
        ui_.CloseMainWindow();
        return kResultSucceeded;
    }
    ui_.CloseMainWindow();
    return kResultFailed;
}

void Downloader::ShowDownloadError(const std::string& first, const std::string& second) {
    ui_.ShowBox(CutUtf8(first + second, kMaxBoxText), "Downloading Error");
}

}  // namespace fetchy
