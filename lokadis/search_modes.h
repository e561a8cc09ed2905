// The per-process switches of the search: on-demand making and downloading
// of missing files, and how long waits treat the caller's windows. Each is
// kept apart for the library's own searches (LKDearch) and for requests
// (LKDFind); requests change them for the calling process only.
#pragma once

#include <string>

namespace lokadis {

enum SearchSide { kInternalSearch = 0, kExternalSearch = 1 };

// AutoMake: 1 disabled; 0 when this process may show the make tool's work
// (a terminal on standard error, or "AutoMake=1" in its program section);
// -1 always; -2 always, with the make tool's output posted as messages.
constexpr int kMakeDisabled = 1;
constexpr int kMakeWhenAttended = 0;
constexpr int kMakeAlways = -1;
constexpr int kMakeAlwaysToMessages = -2;

// AutoDownload: 1 on (install after the user confirms); 0 information only
// (a name known only to the network index is reported, never installed);
// -1 off; -2 off after a download was tried in this search.
constexpr int kDownloadOn = 1;
constexpr int kDownloadInfo = 0;
constexpr int kDownloadOff = -1;
constexpr int kDownloadTried = -2;

int auto_make(SearchSide side);
void set_auto_make(SearchSide side, int mode);
int auto_download(SearchSide side);
void set_auto_download(SearchSide side, int mode);

// -1 never pass GUI messages, 0 automatic, 255 all, else a wake mask.
int wait_mode();
void set_wait_mode(int mode);

// Back to the modes a new process starts with.
void reset_search_modes();

// Whether a missing file is made in a search of this side, and whether the
// make tool (rather than the make command itself) runs it.
bool make_wanted(SearchSide side);
bool make_through_tool(SearchSide side);

// The program file's folder of this process, without a trailing '/'.
std::string program_folder();

}  // namespace lokadis
