#include "apps/refkeep/bib_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/value_rules.h"

int BackupMode = 1;

std::string BackupName(const BibFile& file, int attempt)
{
    if (attempt < 0) return file.path + ".Backup";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, ".Backup-%4d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string name = file.path + stamp;
    if (attempt > 0) name += static_cast<char>('A' + attempt);
    return name;
}

namespace {

bool all_digits(const std::string& value)
{
    for (char c : value)
        if (c < '0' || c > '9') return false;
    return true;
}

// The open string part of WriteValue.
struct StringPart {
    bool open = false;
    int braces = 0;
};

void close_string(StringPart& part, std::string& out)
{
    if (!part.open) return;
    if (part.braces > 0) {
        ReportMessage("WARNING: ", "unclosed braces in saved string, close them");
        out.append(static_cast<size_t>(part.braces), '}');
    }
    out += '}';
    part = {};
}

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The file that a save replaces: the target of a symbolic link, so the
// link stays a link.
std::string write_target(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    return path;
}

mode_t new_file_mode(const std::string& target)
{
    struct stat st;
    if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes text to a new temporary file in target's folder (a short name,
// so a long file name still leaves room for it); its name, or "" on
// failure.
std::string write_temporary(const std::string& target, const std::string& text)
{
    size_t slash = target.rfind('/');
    std::string name = (slash == std::string::npos ? "" : target.substr(0, slash + 1)) +
                       ".refkeep-XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) return "";
    bool ok = fchmod(fd, new_file_mode(target)) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(name.c_str());
        return "";
    }
    return name;
}

// The backup name to use now, "" with a reported failure.
std::string choose_backup(const BibFile& file)
{
    if (BackupMode <= 1) {
        std::string name = BackupName(file, -1);
        if (exists(name) && unlink(name.c_str()) != 0) {
            ReportMessage("ERROR: Can't remove backup file: ", name.c_str());
            return "";
        }
        return name;
    }
    std::string name;
    for (int attempt = 0; attempt < 26; ++attempt) {
        name = BackupName(file, attempt);
        if (!exists(name)) break;
    }
    return name;
}

}  // namespace

void WriteValue(const std::string& value, std::string& out)
{
    if (value.empty()) {
        out += "{}";
        return;
    }
    if (all_digits(value)) {
        out += value;
        return;
    }
    int macro_depth = 0;
    bool first_part = true;
    StringPart part;
    for (char c : value) {
        if (c == MacroOpen) {
            if (macro_depth > 0) ReportMessage("ERROR: Recursive Abbreviation: ", value.c_str());
            close_string(part, out);
            if (!first_part) out += " # ";
            first_part = false;
            ++macro_depth;
        } else if (c == MacroClose) {
            if (macro_depth > 0) --macro_depth;
        } else if (macro_depth > 0) {
            out += c;
        } else {
            if (!part.open) {
                if (!first_part) out += " # ";
                first_part = false;
                out += '{';
                part.open = true;
            }
            if (c == '{') {
                ++part.braces;
            } else if (c == '}') {
                if (part.braces == 0) {
                    ReportMessage("WARNING: ", "not opened extra braces, prepended by brace.");
                    out += '{';
                } else {
                    --part.braces;
                }
            }
            out += c;
        }
    }
    close_string(part, out);
}

std::string BibFileText(const BibFile& file)
{
    std::string out;
    for (const auto& comment : file.comments) out += "@COMMENT{" + comment->text + "}\n";
    if (!file.comments.empty()) out += '\n';

    if (!file.preamble.empty()) {
        out += "@PREAMBLE{";
        const std::string& text = file.preamble;
        bool first = true;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\r', start);
            if (end == std::string::npos) end = text.size();
            if (!first) out += "\n\t# ";
            first = false;
            WriteValue(text.substr(start, end - start), out);
            start = end + 1;
            if (start < text.size() && text[start] == '\n') ++start;
        }
        out += " }\n\n";
    }

    for (const auto& string : file.strings) {
        out += "@STRING{" + string->name + " = ";
        WriteValue(string->value, out);
        out += "}\n";
    }
    if (!file.strings.empty()) out += '\n';

    for (const auto& entry : file.entries) {
        out += "@" + TypeName(entry->type) + "{" + entry->key;
        for (const BibField& f : entry->fields) {
            out += ",\n\t" + FieldName(f.name) + " = ";
            WriteValue(f.value, out);
        }
        out += "\n}\n";
    }
    return out;
}

int SaveBibFile(BibFile& file)
{
    if (file.read_only) {
        ReportMessage("ERROR: ReadOnly Bib-file: ", file.path.c_str());
        return 0;
    }
    std::string target = write_target(file.path);
    std::string temporary = write_temporary(target, BibFileText(file));
    if (temporary.empty()) {
        ReportMessage("ERROR: Can't open file: ", file.path.c_str());
        return 0;
    }

    // The old file becomes the backup: as a second name of it where the
    // file system allows, so the path never stands empty; else renamed.
    std::string moved_to;
    if (!file.backup_done && BackupMode >= 0 && exists(target)) {
        std::string backup = choose_backup(file);
        if (backup.empty()) {
            unlink(temporary.c_str());
            return 0;
        }
        if (link(target.c_str(), backup.c_str()) != 0) {
            if (rename(target.c_str(), backup.c_str()) != 0) {
                ReportMessage("ERROR: Can't rename to BAK-file the Bib-file: ", file.path.c_str());
                unlink(temporary.c_str());
                return 0;
            }
            moved_to = backup;
        }
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        if (!moved_to.empty()) rename(moved_to.c_str(), target.c_str());
        ReportMessage("ERROR: Can't open file: ", file.path.c_str());
        unlink(temporary.c_str());
        return 0;
    }
    file.backup_done = 1;
    file.modification_count = 0;
    return 1;
}
