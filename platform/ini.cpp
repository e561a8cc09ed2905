#include "platform/ini.h"

#include "platform/durable_write.h"
#include "platform/error_out.h"
#include "platform/failure_cause.h"
#include "platform/named_lock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace pellix::platform {

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view trim(std::string_view s) {
    std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool is_blank(char c) { return kBlanks.find(c) != std::string_view::npos; }

// A name with ASCII letters in lower case: names that same_name calls
// equal fold to the same text.
std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

bool is_quote(char c) { return c == '"' || c == '\''; }

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && is_quote(v.front()) && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// One line of the file, located by byte offsets so that a rewrite can copy
// every untouched line exactly as it stands.
struct IniLine {
    enum class Kind { blank, comment, section, key, other };
    Kind kind = Kind::blank;
    std::size_t begin = 0;        // first byte of the line
    std::size_t end = 0;          // after the text, before CR LF
    std::size_t next = 0;         // first byte of the next line
    std::size_t value_begin = 0;  // key lines: where the value's text starts
    std::string_view name;        // section or key name, trimmed
    std::string_view value;       // key lines: trimmed and unquoted
};

IniLine classify(std::string_view text, std::size_t begin, std::size_t end, std::size_t next) {
    IniLine line;
    line.begin = begin;
    line.end = end;
    line.next = next;
    std::string_view raw = text.substr(begin, end - begin);
    std::string_view body = trim(raw);
    if (body.empty())
        return line;
    if (body.front() == ';') {
        line.kind = IniLine::Kind::comment;
        return line;
    }
    if (body.front() == '[') {
        // The name runs to the last ']', as the profile functions read it;
        // a '[' line without one falls through and is read as a key line.
        std::size_t close = body.rfind(']');
        if (close != std::string_view::npos) {
            line.kind = IniLine::Kind::section;
            line.name = trim(body.substr(1, close - 1));
            return line;
        }
    }
    std::size_t equals = raw.find('=');
    line.kind = IniLine::Kind::other;
    if (equals == std::string_view::npos)
        return line;
    line.name = trim(raw.substr(0, equals));
    if (line.name.empty())
        return line;
    line.kind = IniLine::Kind::key;
    std::size_t value_offset = equals + 1;
    while (value_offset < raw.size() && is_blank(raw[value_offset]))
        ++value_offset;
    line.value_begin = begin + value_offset;
    line.value = unquote(trim(raw.substr(value_offset)));
    return line;
}

std::vector<IniLine> parse(std::string_view text) {
    std::vector<IniLine> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t lf = text.find('\n', begin);
        std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        if (end > begin && text[end - 1] == '\r')
            --end;
        lines.push_back(classify(text, begin, end, next));
        begin = next;
    }
    return lines;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Index of the first header of `section`, or kNone.
std::size_t find_section(const std::vector<IniLine>& lines, std::string_view section,
                         std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].kind == IniLine::Kind::section && same_name(lines[i].name, section))
            return i;
    return kNone;
}

// Index of the line after the last line of the section headed at `header`.
std::size_t section_end(const std::vector<IniLine>& lines, std::size_t header) {
    std::size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != IniLine::Kind::section)
        ++i;
    return i;
}

std::size_t find_key(const std::vector<IniLine>& lines, std::size_t header, std::string_view key) {
    std::size_t end = section_end(lines, header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (lines[i].kind == IniLine::Kind::key && same_name(lines[i].name, key))
            return i;
    return kNone;
}

enum class FileState { read, missing, unreadable };

// Reads a whole regular file. Anything that is not a regular file (a FIFO
// would block the reader) counts as unreadable.
FileState read_file(const std::string& path, std::string& text) {
    text.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? FileState::missing : FileState::unreadable;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return FileState::unreadable;
    }
    char chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            text.clear();
            return FileState::unreadable;
        }
        if (n == 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    return FileState::read;
}

// The lines of a file; none when it cannot be read, which readers treat
// like an empty file.
struct IniFile {
    std::string text;
    std::vector<IniLine> lines;
    explicit IniFile(const std::string& path) {
        if (read_file(path, text) == FileState::read)
            lines = parse(text);
    }
};

std::vector<std::string_view> key_names_in(const std::vector<IniLine>& lines, std::string_view section) {
    std::vector<std::string_view> names;
    std::size_t header = find_section(lines, section);
    if (header == kNone)
        return names;
    std::size_t end = section_end(lines, header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (lines[i].kind == IniLine::Kind::key)
            names.push_back(lines[i].name);
    return names;
}

// A repeated section is read only where it first appears, so it is listed
// once, under its first spelling.
std::vector<std::string_view> section_names_in(const std::vector<IniLine>& lines) {
    std::vector<std::string_view> names;
    for (const IniLine& line : lines) {
        if (line.kind != IniLine::Kind::section)
            continue;
        bool seen = false;
        for (std::string_view name : names)
            seen = seen || same_name(name, line.name);
        if (!seen)
            names.push_back(line.name);
    }
    return names;
}

// Packs names as NUL-terminated strings followed by one more NUL, cut the
// way the profile functions cut a list that does not fit.
std::size_t pack_list(const std::vector<std::string_view>& names, char* out, std::size_t size) {
    std::string packed;
    for (std::string_view name : names) {
        packed.append(name);
        packed.push_back('\0');
    }
    if (packed.size() + 1 <= size) {
        std::memcpy(out, packed.data(), packed.size());
        out[packed.size()] = '\0';
        return packed.size();
    }
    if (size < 2) {
        if (size == 1)
            out[0] = '\0';
        return 0;
    }
    std::memcpy(out, packed.data(), size - 2);
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
}

std::size_t store_value(std::string_view value, char* out, std::size_t size) {
    if (size == 0)
        return 0;
    std::size_t n = value.size() < size ? value.size() : size - 1;
    if (n > 0)  // an empty value may have no storage at all
        std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return n;
}

// ---- writing ----

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The checks that keep a written name or value from being read back as
// something else: another line, another section, another key, a comment.
bool check_request(const char* section, const char* key, const char* value, std::string* error) {
    if (!section)
        return fail(error, "INI write without a section name");
    std::string_view s = trim(section);
    if (s.empty() || has_line_break(section) || s.find(']') != std::string_view::npos)
        return fail(error, std::string("Refused INI section name: ") + section);
    if (key) {
        std::string_view k = trim(key);
        if (k.empty() || has_line_break(key) || k.find('=') != std::string_view::npos ||
            k.front() == '[' || k.front() == ';')
            return fail(error, std::string("Refused INI key name: ") + key);
    }
    if (key && value && has_line_break(value))
        return fail(error, std::string("Refused INI value with a line break for key: ") + key);
    return true;
}

// Blanks around the value and one pair of outer quotes are lost on reading,
// so such a value is wrapped in one more pair of quotes.
std::string value_text(std::string_view value) {
    bool outer_blank = !value.empty() && (is_blank(value.front()) || is_blank(value.back()));
    bool outer_quotes = value.size() >= 2 && is_quote(value.front()) && value.back() == value.front();
    if (outer_blank || outer_quotes)
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

// New lines follow the file's own line ends.
std::string_view line_end_of(std::string_view text) {
    std::size_t lf = text.find('\n');
    if (lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r')
        return "\r\n";
    return "\n";
}

std::string delete_section(std::string_view text, const std::vector<IniLine>& lines,
                           std::string_view section) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t header = find_section(lines, section); header != kNone;
         header = find_section(lines, section, header + 1)) {
        std::size_t end = section_end(lines, header);
        std::size_t stop = end < lines.size() ? lines[end].begin : text.size();
        out.append(text.substr(copied, lines[header].begin - copied));
        copied = stop;
    }
    out.append(text.substr(copied));
    return out;
}

std::string delete_key(std::string_view text, const std::vector<IniLine>& lines, std::size_t header,
                       std::string_view key) {
    std::string out;
    std::size_t copied = 0;
    std::size_t end = section_end(lines, header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (lines[i].kind != IniLine::Kind::key || !same_name(lines[i].name, key))
            continue;
        out.append(text.substr(copied, lines[i].begin - copied));
        copied = lines[i].next;
    }
    out.append(text.substr(copied));
    return out;
}

std::string set_key(std::string_view text, const std::vector<IniLine>& lines, std::string_view section,
                    std::string_view key, std::string_view value) {
    std::string_view eol = line_end_of(text);
    std::string entry = std::string(key) + "=" + value_text(value);
    std::size_t header = find_section(lines, section);
    std::string out;
    if (header == kNone) {
        out.append(text);
        if (!out.empty() && out.back() != '\n')
            out.append(eol);
        out.append("[").append(section).append("]").append(eol);
        out.append(entry).append(eol);
        return out;
    }
    std::size_t existing = find_key(lines, header, key);
    if (existing != kNone) {
        const IniLine& line = lines[existing];
        out.append(text.substr(0, line.value_begin));
        out.append(value_text(value));
        out.append(text.substr(line.end));
        return out;
    }
    // After the section's last entry, so the blank lines and comments that
    // lead into the next section stay in front of it.
    std::size_t last = header;
    std::size_t end = section_end(lines, header);
    for (std::size_t i = header + 1; i < end; ++i)
        if (lines[i].kind != IniLine::Kind::blank && lines[i].kind != IniLine::Kind::comment)
            last = i;
    std::size_t at = lines[last].next;
    out.append(text.substr(0, at));
    if (at == lines[last].end)  // the last line of the file, without a line end
        out.append(eol);
    out.append(entry).append(eol);
    out.append(text.substr(at));
    return out;
}

// The lock of one INI file, named after its absolute path so that every
// process of the user that writes the file takes the same one, however it
// spells the path.
std::string lock_name_for(const std::string& target) {
    std::string path = target;
    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    if (char* real = realpath(folder.c_str(), nullptr)) {
        path = std::string(real) + "/" + target.substr(slash == std::string::npos ? 0 : slash + 1);
        std::free(real);
    }
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "ini-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

// A link is followed, so that the rename replaces the file it points to
// and not the link.
bool resolve_target(const std::string& path, std::string& target, std::string* error) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        target = path;
        return true;
    }
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
        return fail(error, "Can't follow the link " + path + ": " + std::strerror(errno));
    target = real;
    std::free(real);
    return true;
}

bool replace_file(const std::string& target, std::string_view text, std::string* error) {
    struct stat old;
    bool existed = stat(target.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        return fail(error, "Not a regular file: " + target);
    if (!durable_write_file(target, text, existed ? old.st_mode & 07777 : plain_file_mode(), ".ini-"))
        return fail(error, "Can't write " + target + ": " + failure_cause(errno));
    return true;
}

}  // namespace

namespace {

const IniLine* find_entry(const IniFile& file, const char* section, const char* key) {
    std::size_t header = find_section(file.lines, trim(section));
    if (header == kNone)
        return nullptr;
    std::size_t line = find_key(file.lines, header, trim(key));
    return line == kNone ? nullptr : &file.lines[line];
}

}  // namespace

std::optional<std::string> ini_value(const std::string& path, const char* section, const char* key) {
    if (!section || !key)
        return std::nullopt;
    IniFile file(path);
    const IniLine* entry = find_entry(file, section, key);
    if (!entry)
        return std::nullopt;
    return std::string(entry->value);
}

std::size_t ini_read_string(const std::string& path, const char* section, const char* key,
                            const char* default_value, char* out, std::size_t size) {
    IniFile file(path);
    if (!section)
        return pack_list(section_names_in(file.lines), out, size);
    if (!key)
        return pack_list(key_names_in(file.lines, trim(section)), out, size);
    if (const IniLine* entry = find_entry(file, section, key))
        return store_value(entry->value, out, size);
    // The profile functions drop the default's trailing blanks.
    std::string_view fallback = default_value ? default_value : "";
    std::size_t last = fallback.find_last_not_of(kBlanks);
    return store_value(fallback.substr(0, last == std::string_view::npos ? 0 : last + 1), out, size);
}

std::vector<std::string> ini_key_names(const std::string& path, const char* section) {
    std::vector<std::string> names;
    if (!section)
        return names;
    IniFile file(path);
    for (std::string_view name : key_names_in(file.lines, trim(section)))
        names.emplace_back(name);
    return names;
}

std::vector<std::pair<std::string, std::string>> ini_section_entries(const std::string& path,
                                                                     const char* section) {
    std::vector<std::pair<std::string, std::string>> entries;
    if (!section)
        return entries;
    IniFile file(path);
    const std::size_t header = find_section(file.lines, trim(section));
    if (header == kNone)
        return entries;
    // The first line of a key gives its value, as in ini_value.
    std::unordered_map<std::string, std::string_view> first;
    const std::size_t end = section_end(file.lines, header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const IniLine& line = file.lines[i];
        if (line.kind != IniLine::Kind::key)
            continue;
        const std::string_view value = first.try_emplace(folded(line.name), line.value).first->second;
        entries.emplace_back(std::string(line.name), std::string(value));
    }
    return entries;
}

std::vector<std::string> ini_section_names(const std::string& path) {
    std::vector<std::string> names;
    IniFile file(path);
    for (std::string_view name : section_names_in(file.lines))
        names.emplace_back(name);
    return names;
}

bool ini_write_string(const std::string& path, const char* section, const char* key,
                      const char* value, std::string* error) {
    if (!check_request(section, key, value, error))
        return false;
    std::string target;
    if (!resolve_target(path, target, error))
        return false;
    NamedLock lock(lock_name_for(target));
    NamedLockGuard guard(lock);
    if (!guard.held())
        return fail(error, "Can't lock " + target + ": " + lock.error());

    std::string text;
    FileState state = read_file(target, text);
    if (state == FileState::unreadable)
        return fail(error, "Can't read " + target + "; not rewriting it");
    bool existed = state == FileState::read;
    std::vector<IniLine> lines = parse(text);
    std::string_view section_name = trim(section);
    std::string updated;
    if (!key) {
        updated = delete_section(text, lines, section_name);
    } else if (!value) {
        std::size_t header = find_section(lines, section_name);
        updated = header == kNone ? text : delete_key(text, lines, header, trim(key));
    } else {
        updated = set_key(text, lines, section_name, trim(key), value);
    }
    if (existed && updated == text)
        return true;
    if (!existed && updated.empty())
        return true;  // deleting from a file that is not there
    return replace_file(target, updated, error);
}

}  // namespace pellix::platform
