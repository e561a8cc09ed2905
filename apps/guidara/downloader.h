// Fetching a document that is not installed: the document server, the
// local download folder, and Fetchy started as a process that Guidara
// waits for. Fetchy's contract: it writes the output file only when the
// download succeeds, so the file's presence (and its PDF check) is the
// answer.
#pragma once

#include "lokadis/lokadis.h"
#include "platform/process.h"

#include <optional>
#include <string>

namespace guidara {

// The document server: the variable DOCSERVER, else a built-in address;
// taken once per process.
std::string DocumentServer();

// The server's page that the globe button shows: "about.php" of a
// configured server, the manuals' listing of the built-in one.
std::string DocumentServerPage();

// The local download folder, ending in '/': the expansion of
// "$VARTEX/doc/"; empty when VARTEX is not set, which would put the
// downloads in a folder "/doc" at the root of the file system.
std::string DownloadFolder();

// Fetchy beside this program, else the one the TeX tree's "Program"
// search finds; the path beside this program when neither exists.
std::string FetchyProgram();

// The command line that fetches url into local_path on behalf of the
// window: the quoted program, "-a", "-w" with the window in decimal, the
// quoted "-o" word and the quoted URL.
std::string FetchyCommandLine(const std::string& fetchy, LKDWindow window, const std::string& local_path,
                              const std::string& url);

// The document's relative name as the path of a URL: bytes other than
// letters, digits, '/' and "-._~" are written as %XX. The Windows Internet
// API did this itself; the libcurl under Fetchy refuses a URL with blanks.
std::string UrlPath(const std::string& name);

// A word quoted by the rules the command line is split by, so that blanks,
// quotes and backslashes in paths survive.
std::string QuoteWord(const std::string& word);

// Starts command_line (split into words, never given to a shell) and
// reports "Running: " with the program and "CmdLine: " with the line.
// Returns nothing, with a report, when it cannot be started.
std::optional<pellix::platform::Process> LaunchDownloader(const std::string& command_line);

// Waits for the process to end while the waiting callback of Lokadis
// keeps the windows alive; returns its exit code, or -1 when the wait
// was given up (the process is then killed with the handle).
int WaitForDownloader(pellix::platform::Process& process);

}  // namespace guidara
