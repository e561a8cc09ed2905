#include "apps/refkeep/bib_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>

#include "apps/refkeep/entry_text.h"
#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/report_message.h"
#include "apps/refkeep/value_rules.h"
#include "platform/durable_write.h"
#include "platform/failure_cause.h"
#include "platform/owned_temporary.h"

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

const char kTemporaryMarker[] = ".refkeep-";

using pellix::platform::folder_of;

// Writes all of text to fd and syncs it; false with errno telling why.
bool write_synced(int fd, const std::string& text)
{
    return pellix::platform::write_all(fd, text.data(), text.size()) && fsync(fd) == 0;
}

// Closes fd after `ok` work on it: true when both went well, else false
// with errno telling the first reason.
bool close_after(int fd, bool ok)
{
    int cause = errno;
    if (close(fd) != 0 && ok) return false;
    errno = cause;
    return ok;
}

// Writes text to a new temporary file in target's folder (a short name,
// so a long file name still leaves room for it), named for this process
// so that a later save can remove what a killed one left; false with
// errno telling why.
bool write_temporary(pellix::platform::DurableFile& out, const std::string& target, const std::string& text)
{
    return out.Open(target, kTemporaryMarker,
                    pellix::platform::target_file_mode(target)) &&
           out.Write(text.data(), text.size());
}

// Replaces the text of the file at path in place (same file, every name
// of it sees the new text); false with errno telling why.
bool rewrite_in_place(const std::string& path, const std::string& text)
{
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return fd >= 0 && close_after(fd, write_synced(fd, text));
}

// The bytes of a file; false when it cannot be read.
bool read_all(const std::string& path, std::string& text)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    text.clear();
    char block[65536];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return close_after(fd, false);
        text.append(block, static_cast<size_t>(n));
    }
    return close_after(fd, true);
}

// A path with the reason the last call failed, "big.bib (disk full (No
// space left on device))".
std::string with_cause(const std::string& path) { return path + " (" + pellix::platform::failure_cause(errno) + ")"; }

// Reports a failed save and keeps its text for the caller; 0.
int save_failed(const char* head, const std::string& detail, std::string* failure)
{
    ReportMessage(head, detail.c_str());
    if (failure) *failure = head + detail;
    return 0;
}

// The backup name to use now, "" with a reported failure.
std::string choose_backup(const BibFile& file, std::string* failure)
{
    if (BackupMode <= 1) {
        std::string name = BackupName(file, -1);
        if (exists(name) && unlink(name.c_str()) != 0) {
            save_failed("ERROR: Can't remove backup file: ", with_cause(name), failure);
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

namespace {

// The items in the form Refkeep writes them, without a line end after.
std::string comment_item(const BibComment& comment) { return "@COMMENT{" + comment.text + "}"; }

std::string preamble_item(const std::string& text)
{
    std::string out = "@PREAMBLE{";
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
    return out + " }";
}

std::string string_item(const BibString& string)
{
    std::string out = "@STRING{" + string.name + " = ";
    WriteValue(string.value, out);
    return out + "}";
}

std::string entry_item(const BibEntry& entry)
{
    std::string out = "@" + TypeName(entry.type) + "{" + entry.key;
    for (const BibField& f : entry.fields) {
        out += ",\n\t" + FieldName(f.name) + " = ";
        WriteValue(f.value, out);
    }
    return out + "\n}";
}

// An entry of the file as loaded: its own text while unchanged, else its
// own text with the changes made in it, or Refkeep's form when that text
// cannot be followed field by field.
std::string changed_entry_text(const BibSourcePiece& piece)
{
    if (SameAsAtLoad(*piece.entry, piece.entry_at_load)) return piece.text;
    std::string text = EntryOverItsText(piece, *piece.entry);
    return text.empty() ? entry_item(*piece.entry) : text;
}

// A file without a source: comments, preamble, strings and entries, each
// group in its own block.
std::string whole_file_text(const BibFile& file)
{
    std::string out;
    for (const auto& comment : file.comments) out += comment_item(*comment) + "\n";
    if (!file.comments.empty()) out += '\n';
    if (!file.preamble.empty()) out += preamble_item(file.preamble) + "\n\n";
    for (const auto& string : file.strings) out += string_item(*string) + "\n";
    if (!file.strings.empty()) out += '\n';
    for (const auto& entry : file.entries) out += entry_item(*entry) + "\n";
    return out;
}

template <class Record>
std::set<const Record*> records_of(const std::vector<std::unique_ptr<Record>>& list)
{
    std::set<const Record*> records;
    for (const auto& record : list) records.insert(record.get());
    return records;
}

// A piece of @STRING or @COMMENT records: its text when all of them are
// still there unchanged, else the records still there, each in Refkeep's
// form.
template <class Record, class ItemForm>
std::string grouped_piece(const BibSourcePiece& piece, const std::vector<const Record*>& records,
                          const std::set<const Record*>& now, ItemForm item_form)
{
    bool unchanged = true;
    std::string out;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!now.count(records[i])) {
            unchanged = false;
            continue;
        }
        unchanged = unchanged && RecordSnapshot(*records[i]) == piece.at_load[i];
        out += (out.empty() ? "" : "\n") + item_form(*records[i]);
    }
    return unchanged ? piece.text : out;
}

// A loaded file: every stretch the user left alone as it was, changed items
// in Refkeep's form in their places, deleted ones left out. Records the
// file did not have go where BibTeX needs them: new comments, a new
// preamble and new strings before the first item (new strings after the
// last @STRING item when there is one), new entries at the end.
std::string text_over_source(const BibFile& file)
{
    const auto entries_now = records_of(file.entries);
    const auto strings_now = records_of(file.strings);
    const auto comments_now = records_of(file.comments);
    std::set<const void*> placed;
    size_t first_item = file.source.size(), last_strings = file.source.size();
    bool had_preamble = false;
    for (size_t i = 0; i < file.source.size(); ++i) {
        const BibSourcePiece& piece = file.source[i];
        if (piece.kind != BibItemKind::kText && first_item == file.source.size()) first_item = i;
        if (piece.kind == BibItemKind::kStrings) last_strings = i;
        had_preamble = had_preamble || piece.kind == BibItemKind::kPreamble;
        if (piece.entry) placed.insert(piece.entry);
        placed.insert(piece.strings.begin(), piece.strings.end());
        placed.insert(piece.comments.begin(), piece.comments.end());
    }
    const bool preamble_changed = file.preamble != file.preamble_at_load;
    auto new_strings = [&] {
        std::string out;
        for (const auto& string : file.strings)
            if (!placed.count(string.get())) out += "\n" + string_item(*string);
        return out;
    };
    auto new_head = [&] {
        std::string out;
        for (const auto& comment : file.comments)
            if (!placed.count(comment.get())) out += comment_item(*comment) + "\n";
        if (preamble_changed && !had_preamble && !file.preamble.empty()) out += preamble_item(file.preamble) + "\n";
        if (last_strings == file.source.size()) {
            std::string strings = new_strings();
            if (!strings.empty()) out += strings.substr(1) + "\n";
        }
        return out.empty() ? out : out + "\n";
    };

    std::string out;
    bool preamble_written = false;
    for (size_t i = 0; i < file.source.size(); ++i) {
        const BibSourcePiece& piece = file.source[i];
        if (i == first_item) out += new_head();
        switch (piece.kind) {
        case BibItemKind::kText:
            out += piece.text;
            break;
        case BibItemKind::kEntry:
            // An entry the loader left out (no key) keeps its text.
            if (!piece.entry) out += piece.text;
            else if (entries_now.count(piece.entry))
                out += changed_entry_text(piece);
            break;
        case BibItemKind::kStrings:
            out += grouped_piece(piece, piece.strings, strings_now, string_item);
            if (i == last_strings) out += new_strings();
            break;
        case BibItemKind::kPreamble:
            // The preamble is one text for the whole file: changed, it is
            // written once, where the first @PREAMBLE stood.
            if (!preamble_changed) out += piece.text;
            else if (!preamble_written && !file.preamble.empty()) out += preamble_item(file.preamble);
            preamble_written = true;
            break;
        case BibItemKind::kComments:
            out += grouped_piece(piece, piece.comments, comments_now, comment_item);
            break;
        }
    }
    if (first_item == file.source.size()) out += new_head();
    for (const auto& entry : file.entries) {
        if (placed.count(entry.get())) continue;
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += entry_item(*entry) + "\n";
    }
    return out;
}

}  // namespace

std::string BibFileText(const BibFile& file)
{
    return file.source.empty() ? whole_file_text(file) : text_over_source(file);
}

namespace {

DiskState disk_state_of(const struct stat& st)
{
    return DiskState{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// The file at path as the record's file on the disk (after this program
// wrote it).
void note_written(BibFile& file, const std::string& path)
{
    struct stat st;
    file.disk = stat(path.c_str(), &st) == 0 ? disk_state_of(st) : DiskState{};
}

// A file with more names than one (hard links) is written in place, so
// that every name keeps the file: its old text goes first to a kept copy
// named for the file's inode, and back into the file when the new text
// cannot be written whole; the kept copy then becomes the backup, or goes.
// A program killed in between leaves the kept copy, which the next load
// finds (StaleKeptCopy).
int write_in_place(BibFile& file, const std::string& target, ino_t inode, const std::string& text,
                   std::string* failure)
{
    std::string old_text;
    const std::string keep = pellix::platform::kept_copy_name(folder_of(target) + "/" + kTemporaryMarker, inode);
    int fd = -1;
    if (!read_all(target, old_text) ||
        (fd = open(keep.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) < 0 ||
        !close_after(fd, write_synced(fd, old_text))) {
        const std::string cause = with_cause(file.path);
        if (fd >= 0) unlink(keep.c_str());
        return save_failed("ERROR: Can't keep the old text of the Bib-file: ", cause, failure);
    }
    if (!rewrite_in_place(target, text)) {
        const std::string cause = with_cause(file.path);
        if (rewrite_in_place(target, old_text)) {
            unlink(keep.c_str());
            note_written(file, target);  // the old text again, written by this save
        } else {
            ReportMessage("ERROR: The Bib-file could not be restored, its old text is in: ", keep.c_str());
        }
        return save_failed("ERROR: Can't open file: ", cause, failure);
    }
    std::string backup;
    if (!file.backup_done && BackupMode >= 0) backup = choose_backup(file, nullptr);
    if (backup.empty() || rename(keep.c_str(), backup.c_str()) != 0) unlink(keep.c_str());
    pellix::platform::sync_folder_of(target);
    return 1;
}

// Whether `name` (a name in the file's folder) is one of the backup names
// this program gives the file at path: path's own name + ".Backup", or
// + ".Backup-" and a time stamp.
bool is_backup_name_of(const std::string& path, const std::string& name)
{
    const size_t slash = path.rfind('/');
    const std::string own = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".Backup";
    return name.compare(0, own.size(), own) == 0 && (name.size() == own.size() || name[own.size()] == '-');
}

// A save stopped between naming the old file as its backup and putting
// the new file in its place leaves one file under both names. Such a
// backup name holds nothing the file does not, and left alone it would
// make the file look hard-linked by its user, to be written in place, its
// backup with it. Every backup name of the file at path that is a second
// name of `file_now` goes; false (errno set) when one cannot.
bool drop_backup_names_of_the_file(const std::string& path, const struct stat& file_now)
{
    const std::string folder = folder_of(path);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool ok = true;
    while (const dirent* item = readdir(dir)) {
        if (!is_backup_name_of(path, item->d_name)) continue;
        const std::string name = folder + "/" + item->d_name;
        struct stat st;
        if (lstat(name.c_str(), &st) == 0 && st.st_dev == file_now.st_dev && st.st_ino == file_now.st_ino &&
            unlink(name.c_str()) != 0)
            ok = false;
    }
    const int cause = errno;
    closedir(dir);
    errno = cause;
    return ok;
}

// A save that reached the disk: the file is the record's again.
int saved(BibFile& file, const std::string& target)
{
    note_written(file, target);
    file.backup_done = 1;
    file.modification_count = 0;
    return 1;
}

}  // namespace

void NoteDiskState(BibFile& file, int fd)
{
    struct stat st;
    file.disk = fstat(fd, &st) == 0 ? disk_state_of(st) : DiskState{};
}

bool ChangedOnDisk(const BibFile& file)
{
    struct stat st;
    if (!file.disk.known || stat(file.path.c_str(), &st) != 0) return false;
    const DiskState now = disk_state_of(st);
    return now.device != file.disk.device || now.inode != file.disk.inode || now.size != file.disk.size ||
           now.seconds != file.disk.seconds || now.nanoseconds != file.disk.nanoseconds;
}

std::string StaleKeptCopy(const std::string& path, unsigned long long inode)
{
    return pellix::platform::stale_kept_copy(folder_of(path), kTemporaryMarker, inode);
}

int SaveBibFileCopy(const BibFile& file, const std::string& path, std::string* failure)
{
    if (!pellix::platform::durable_write_file(path, BibFileText(file), pellix::platform::target_file_mode(path), kTemporaryMarker))
        return save_failed("ERROR: Can't open file: ", with_cause(path), failure);
    return 1;
}

void RemoveStaleSaves(const std::string& path)
{
    pellix::platform::remove_stale_temporaries(folder_of(path), kTemporaryMarker);
}

int SaveBibFile(BibFile& file, std::string* failure, bool over_changes)
{
    if (file.read_only) return save_failed("ERROR: ReadOnly Bib-file: ", file.path, failure);
    // Another program's change to the file would be lost without a word:
    // only the user may choose to write over it.
    if (!over_changes && ChangedOnDisk(file))
        return save_failed("ERROR: Changed on disk since it was read, not overwritten: ", file.path, failure);
    std::string target = write_target(file.path);
    RemoveStaleSaves(target);
    struct stat old;
    if (stat(target.c_str(), &old) == 0 && old.st_nlink > 1 && !drop_backup_names_of_the_file(file.path, old))
        return save_failed("ERROR: Can't remove backup file: ", with_cause(file.path + ".Backup"), failure);
    if (stat(target.c_str(), &old) == 0 && old.st_nlink > 1) {
        if (!write_in_place(file, target, old.st_ino, BibFileText(file), failure)) return 0;
        return saved(file, target);
    }
    pellix::platform::DurableFile temporary;
    if (!write_temporary(temporary, target, BibFileText(file)))
        return save_failed("ERROR: Can't open file: ", with_cause(file.path), failure);

    // The old file becomes the backup: as a second name of it where the
    // file system allows, so the path never stands empty; else renamed.
    std::string linked_as, moved_to;
    if (!file.backup_done && BackupMode >= 0 && exists(target)) {
        std::string backup = choose_backup(file, failure);
        if (backup.empty()) return 0;
        if (link(target.c_str(), backup.c_str()) == 0) {
            linked_as = backup;
        } else {
            if (rename(target.c_str(), backup.c_str()) != 0) {
                return save_failed("ERROR: Can't rename to BAK-file the Bib-file: ", with_cause(file.path), failure);
            }
            moved_to = backup;
        }
    }
    if (!temporary.Commit()) {
        const std::string cause = with_cause(file.path);
        // The file keeps the one name it had.
        if (!linked_as.empty()) unlink(linked_as.c_str());
        if (!moved_to.empty()) rename(moved_to.c_str(), target.c_str());
        return save_failed("ERROR: Can't open file: ", cause, failure);
    }
    return saved(file, target);
}
