// Fetchy's options: one record, filled once by the command-line parser
// before any window or worker exists and only read afterwards, so the GUI
// thread and the download worker share it without locks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fetchy {

// The field sizes of the command line. A label longer than its field is
// cut (it is only shown); a URL or an output path that does not fit is
// refused, because a cut one would name another file or another resource.
inline constexpr std::size_t kMaxUrl = 512;
inline constexpr std::size_t kMaxPath = 260;
inline constexpr std::size_t kMaxLabel = 128;

// The size the update check expects of the server's reply.
inline constexpr long long kUpdateReplySize = 1024;

struct FetchyOptions {
    std::string url;
    // Empty: the download is not written (the update check clears it);
    // a -o that names no file is refused instead.
    std::string output_file = "outfile.net";
    std::string label;                        // empty: made from the URL
    long long expected_size = 0;              // below 1: unknown
    // The size was given with -s: a download of another size is refused
    // (the update check's own expectation only moves the progress bar).
    bool size_required = false;
    // What one download may take whatever the server sends: a body that
    // never ends would otherwise fill the disk, a dripping one hold the
    // program for good. [Fetchy] FileSizeLimit and TransferTimeLimit set
    // them; -s makes the size limit the size given.
    long long size_limit = 256LL << 20;
    std::chrono::milliseconds time_limit = std::chrono::minutes(10);
    std::uint32_t parent_window = 0;          // window handle, 0: none
    int notify_id = 0;                        // 0: no notification
    bool notify_always = false;               // -M: also on failure and Cancel
    bool auto_start = false;
    // Kept for the command line's sake: libcurl keeps no cache, so there is
    // never a cache write to leave out.
    bool cache_writes = true;
    bool retry_on_failure = false;
    bool update_mode = false;
    // A URL or an output path did not fit its field, or -o named no file:
    // nothing is fetched and nothing written (a cut one, or the default
    // outfile.net, would name another file).
    bool refused = false;
};

// The command line's words: leading bytes 1..32 are skipped, words are
// separated by bytes of value 32 or below (compared unsigned, so UTF-8
// stays inside its word); a word that begins with '"' or '\'' runs to the
// next quote of the same kind and loses its quotes.
std::vector<std::string> SplitCommandWords(std::string_view line);

// Fills `options` from the command line's words. No words is "-U". Each
// problem (an unknown option, a value that does not fit) adds the text of
// its message box to `complaints`; parsing goes on after it.
// -u and -U call `load_update_settings`, which loads the update settings
// the first time and returns the cross-reference URL that -U downloads.
void ParseCommandWords(std::vector<std::string> words, FetchyOptions& options,
                       const std::function<std::string()>& load_update_settings,
                       std::vector<std::string>& complaints);

// The same for one command line, split by SplitCommandWords. (A program
// started with an argument vector has its words already.)
void ParseCommandLine(std::string_view line, FetchyOptions& options,
                      const std::function<std::string()>& load_update_settings,
                      std::vector<std::string>& complaints);

}  // namespace fetchy
