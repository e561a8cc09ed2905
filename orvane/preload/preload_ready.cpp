// A ready engine: started before the program knows which document it
// will open, it loads its format and runs \everyjob, then waits at TeX's
// terminal for the line that inputs the document (orvane_ready.h gives the
// first line that makes it read one). The program names the document with
// a Document message: its folder (the reading gate of in_folder_terms),
// the environment entries that depend on it or that the program set since
// this engine started (kpathsea reads TEXINPUTS and the like at its first
// lookup of a TeX input, which comes after this; TEXMFOUTPUT and openin_any
// at every check; the helpers it runs inherit the rest), the names the
// program dropped meanwhile, and the line. Only then does
// this process say Hello: from there on it is any job's first process.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvane/preload/preload_runner.h"

using orvane::Wire;
using orvane::WireMessage;
using orvane::WireReader;

namespace orvane_preload {

namespace {

struct StartFile {
    std::string path;
    timespec modified{};
    off_t size = 0;
};

std::vector<StartFile>& start_files()
{
    static std::vector<StartFile> files;
    return files;
}

// The line TeX is given, and how much of it it has read.
std::string& document_line()
{
    static std::string line;
    return line;
}
size_t line_read = 0;
bool document_taken = false;

bool start_files_changed()
{
    for (const StartFile& file : start_files()) {
        struct stat now;
        if (stat(file.path.c_str(), &now) != 0 || now.st_size != file.size ||
            now.st_mtim.tv_sec != file.modified.tv_sec || now.st_mtim.tv_nsec != file.modified.tv_nsec)
            return true;
    }
    return false;
}

// Waits for the program's Document and takes it; leaves when the program
// closes the channel or the engine's start files changed meanwhile (a
// format made again, a tree whose file name database was updated): the
// program then starts an engine afresh.
void take_document()
{
    Runner& runner = The_Runner();
    WireMessage message;
    if (!orvane::Wire_Receive(runner.channel, &message) || message.type != Wire::Document || start_files_changed())
        Leave(0);
    WireReader reader(message.body);
    const std::string folder = reader.bytes();
    std::vector<std::pair<std::string, std::string>> entries;
    for (int32_t count = reader.i32(); count > 0 && reader.good(); --count) {
        std::string name = reader.bytes();
        std::string value = reader.bytes();
        entries.emplace_back(std::move(name), std::move(value));
    }
    std::vector<std::string> dropped;
    for (int32_t count = reader.i32(); count > 0 && reader.good(); --count)
        dropped.push_back(reader.bytes());
    document_line() = reader.bytes() + "\n";
    if (!reader.good())
        Leave(0);
    runner.document_folder = folder;
    for (const std::string& name : dropped)
        unsetenv(name.c_str());
    for (const auto& [name, value] : entries)
        setenv(name.c_str(), value.c_str(), 1);
    runner.awaiting_document = false;
    start_files().clear();
    Send_Hello_And_Continue();
}

ssize_t terminal_read(void*, char* buffer, size_t size)
{
    if (!document_taken) {
        document_taken = true;
        take_document();
    }
    // The job runs in nonstop mode from that line on: TeX never asks the
    // terminal again.
    const std::string& line = document_line();
    const size_t n = std::min(size, line.size() - line_read);
    std::memcpy(buffer, line.data() + line_read, n);
    line_read += n;
    return static_cast<ssize_t>(n);
}

}  // namespace

FILE* Open_Document_Line()
{
    return fopencookie(nullptr, "r", {terminal_read, nullptr, nullptr, nullptr});
}

void Note_Start_File(const char* path)
{
    struct stat status;
    if (!The_Runner().awaiting_document || !path || stat(path, &status) != 0)
        return;
    start_files().push_back({path, status.st_mtim, status.st_size});
}

}  // namespace orvane_preload
