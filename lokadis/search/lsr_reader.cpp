#include "lokadis/search/lsr_reader.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellix::lokadis {

namespace {

// A component that begins '.' followed by anything but a separator: a
// hidden folder, or ".." leading out of the tree.
bool has_hidden_component(std::string_view directory) {
    for (std::size_t i = 0; i < directory.size(); ++i) {
        bool starts_component = i == 0 || directory[i - 1] == '/';
        if (starts_component && directory[i] == '.' && i + 1 < directory.size() && directory[i + 1] != '/')
            return true;
    }
    return false;
}

class LineReader {
public:
    explicit LineReader(std::FILE* in) : in_(in) {}
    ~LineReader() { std::free(buffer_); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its LF and CR; false at the end of the file.
    bool next(std::string_view& line) {
        ssize_t n = getline(&buffer_, &capacity_, in_);
        if (n < 0)
            return false;
        std::size_t length = static_cast<std::size_t>(n);
        if (length > 0 && buffer_[length - 1] == '\n')
            --length;
        if (length > 0 && buffer_[length - 1] == '\r')
            --length;
        line = std::string_view(buffer_, length);
        return true;
    }

private:
    std::FILE* in_;
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace

LsRSummary ReadLsR(std::FILE* in, std::string prefix, const LsRFileHandler& on_file) {
    LsRSummary summary;
    std::string directory;
    bool in_directory = false;  // a usable directory line is current
    LineReader reader(in);
    std::string_view line;
    while (reader.next(line)) {
        if (line.empty())
            continue;
        if (line.front() == ':') {
            std::size_t second = line.find(':', 1);
            if (second != std::string_view::npos)
                prefix.assign(line.substr(0, second + 1));
            in_directory = false;
            continue;
        }
        if (line.back() == ':') {
            std::string_view written = line.substr(0, line.size() - 1);
            in_directory = written.find('\0') == std::string_view::npos && !has_hidden_component(written);
            if (in_directory) {
                // Not hidden, so a relative line is "." or begins "./".
                bool relative = !written.empty() && written.front() == '.';
                std::string_view own = relative ? written.substr(written.size() > 1 ? 2 : 1) : written;
                directory.assign(relative ? prefix : std::string());
                directory.append(own);
                if (!own.empty() && own.back() != '/')
                    directory.push_back('/');
            }
            continue;
        }
        if (!in_directory || line == "." || line == ".." ||
            line.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
            continue;
        on_file(directory, line);
        ++summary.files;
    }
    summary.prefix = std::move(prefix);
    return summary;
}

std::optional<LsRSummary> ReadLsRFile(const std::string& path, const LsRFileHandler& on_file) {
    // Opened without blocking, so that a FIFO in place of the database
    // cannot stall the reader, and used only when it is a regular file.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    std::FILE* in = nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0 || !(in = fdopen(fd, "r"))) {
        close(fd);
        return std::nullopt;
    }
    std::string prefix = path.size() > 4 ? path.substr(0, path.size() - 4) : std::string();
    LsRSummary summary = ReadLsR(in, std::move(prefix), on_file);
    std::fclose(in);
    return summary;
}

}  // namespace pellix::lokadis
