#include "editor/buffer_file_backup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "editor/buffer_file.h"
#include "editor/text_buffer.h"
#include "platform/failure_cause.h"
#include "ps/message.h"

namespace {

// Letters B..Z mark the second and later backups of one second; the last
// one is reused rather than failing the save.
constexpr int kLastAttempt = 25;
const char* const kDatedPrefix = ".Backup-";

// "YYYYMMDD-HHMMSS" optionally followed by one capital letter.
bool is_dated_suffix(const std::string& s) {
    if (s.size() != 15 && s.size() != 16) return false;
    for (size_t i = 0; i < 15; ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(s[i]));
        if (i == 8 ? s[i] != '-' : !digit) return false;
    }
    return s.size() == 15 || (s[15] >= 'A' && s[15] <= 'Z');
}

// What the dated backups of one file may take together. Each start's
// first save adds one, so a large file would otherwise fill the disk with
// its history; the newest backup is kept whatever its size.
constexpr int64_t kDatedBackupBudget = 100 * 1000 * 1000;

int64_t size_of(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// Deletes the oldest dated backups of name beyond keep, and those that
// would take the backups past the budget. The dated part sorts by time,
// and within one second no letter comes before B..Z.
void prune_dated(const std::string& name, int keep) {
    std::string folder = buf_foldername(name);
    std::string prefix = buf_basename(name) + kDatedPrefix;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> found;
    while (struct dirent* entry = readdir(dir)) {
        std::string file = entry->d_name;
        if (file.compare(0, prefix.size(), prefix) == 0 &&
            is_dated_suffix(file.substr(prefix.size())))
            found.push_back(file);
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), std::greater<std::string>());
    int64_t taken = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        std::string path = folder + "/" + found[i];
        taken += size_of(path);
        if (i < static_cast<size_t>(keep) && (i == 0 || taken <= kDatedBackupBudget)) continue;
        PS_Message("INFO: Deleting old backup: ", path.c_str());
        if (unlink(path.c_str()) != 0) PS_Message("ERROR: Can't delete old backup: ", path.c_str());
    }
}

}  // namespace

bool buf_makebackup(TextBuffer* buffer, const std::string& target, std::string* why) {
    int copies = buf_backupcopies;
    if (copies < 0 || !buf_pathexists(target)) return true;
    std::string name;
    if (copies <= 1) {
        name = buf_backupname(buffer, -1, 0);
    } else {
        // After the last name taken in this second, not in a gap that
        // pruning left: the names must sort in the order they were made.
        int64_t now = time(nullptr);
        int next = 0;
        for (int attempt = 0; attempt <= kLastAttempt; ++attempt) {
            std::string taken = buf_backupname(buffer, attempt, now);
            if (!taken.empty() && buf_pathexists(taken)) next = std::min(attempt + 1, kLastAttempt);
        }
        name = buf_backupname(buffer, next, now);
    }
    if (name.empty()) {
        *why = "The file name is too long for its backup.";
        PS_Message("ERROR: File name too long for its backup: ", buffer->name);
        return false;
    }
    // A copy, not a rename: the file keeps its inode, links and mode, and
    // stays whole until the new text has replaced it.
    if (!buf_copyfile(target, name)) {
        const std::string reason = name + ": " + pellix::platform::failure_cause(errno);
        *why = "Its backup could not be made: " + reason;
        PS_Message("ERROR: Can't make backup ", reason.c_str());
        return false;
    }
    if (copies >= 2) prune_dated(buffer->name, copies);
    return true;
}
