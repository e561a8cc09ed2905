#include "apps/guidara/downloader.h"

#include "apps/guidara/report.h"
#include "lokadis/lokadis.h"
#include "platform/command_line.h"

#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace guidara {
namespace {

// Used when the installation names no DOCSERVER: TeX Live's own tree as
// TUG serves it, where every manual lies at the path Guidara knows it by.
constexpr const char* kDefaultDocumentServer = "https://www.tug.org/texlive/Contents/live/texmf-dist/doc";

}  // namespace

std::string DocumentServer() {
    static const std::string server = [] {
        const char* value = LKDVar("DOCSERVER");
        return std::string(value && *value ? value : kDefaultDocumentServer);
    }();
    return server;
}

std::string DocumentServerPage() {
    const std::string server = DocumentServer();
    // The built-in server has no page of its own: its listing of the
    // manuals is the page to show.
    return server == kDefaultDocumentServer ? server + "/" : server + "/about.php";
}

std::string DownloadFolder() {
    const char* vartex = LKDVar("VARTEX");
    if (!vartex || !*vartex)
        return {};
    std::string folder = LKDFind("?<$VARTEX\\doc\\>");
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string FetchyProgram() { return LKDSuiteProgram("fetchy"); }

std::string UrlPath(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string path;
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::strchr("/-._~", c) != nullptr;
        if (plain && c != '\0') {
            path += static_cast<char>(c);
        } else {
            path += '%';
            path += hex[c >> 4];
            path += hex[c & 15];
        }
    }
    return path;
}

std::string QuoteWord(const std::string& word) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
        } else {
            // Backslashes before a quote are doubled and the quote escaped;
            // elsewhere they stand for themselves.
            if (c == '"')
                quoted.append(backslashes + 1, '\\');
            backslashes = 0;
        }
        quoted += c;
    }
    quoted.append(backslashes, '\\');  // before the closing quote
    return quoted + "\"";
}

std::string FetchyCommandLine(const std::string& fetchy, LKDWindow window, const std::string& local_path,
                              const std::string& url) {
    return QuoteWord(fetchy) + " -a -w" + std::to_string(window) + " " + QuoteWord("-o" + local_path) + " " +
           QuoteWord(url);
}

std::optional<pellix::platform::Process> LaunchDownloader(const std::string& command_line) {
    std::string program;
    if (command_line.starts_with('"')) {
        std::size_t end = command_line.find('"', 1);
        if (end == std::string::npos)
            ReportMessage("ERROR malformed command: ", command_line.c_str());
        program = command_line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    } else {
        program = command_line.substr(0, command_line.find(' '));
    }
    ReportMessage("Running: ", program.c_str());
    ReportMessage("CmdLine: ", command_line.c_str());
    std::vector<std::string> argv = pellix::platform::split_command_line(command_line);
    if (argv.empty()) {
        ReportMessage("ERROR: Can't run an empty command");
        return std::nullopt;
    }
    // An absolute program path is taken as it stands, as the application
    // name of the command line; otherwise the first word is searched on
    // the PATH.
    if (program.starts_with('/'))
        argv[0] = program;
    std::string error;
    auto process = pellix::platform::Process::start(argv, {}, &error);
    if (!process)
        ReportMessage("ERROR: Can't start the downloader: ", error.c_str());
    return process;
}

int WaitForDownloader(pellix::platform::Process& process) {
    int fd = static_cast<int>(syscall(SYS_pidfd_open, process.pid(), 0));
    if (fd < 0)
        return process.wait();
    int woke = LoopForMultipleObjects(1, &fd, 255);
    close(fd);
    if (woke != 1)
        return -1;
    return process.wait();
}

}  // namespace guidara
