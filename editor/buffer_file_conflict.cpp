/*
 * Settles what becomes of a buffer's text when its file on disk is not the version that text came
 * from. buf_changedelsewhere detects this from the buffer's record, buf_askconflict gets the
 * user's choice, and buf_resolveconflict carries it out by reloading, by saving in overwriting
 * mode or by renaming the buffer and saving that. A missing answer or a failed reload ends in
 * keep_in_twin, which writes only the twin and returns an error.
 */
#include "editor/buffer_file_conflict.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/buffer_file.h"
#include "editor/text_buffer.h"
#include "ps/errors.h"
#include "ps/message.h"

namespace {

BufferQuestions questions{nullptr, nullptr, nullptr};

const char* const kConflictCaption = "File changed by another program";
const char* const kConflictText =
    "The file `%s'\nhas been changed by another program since it was loaded or saved here, "
    "and this window has changes that are not saved.\n\n"
    "Reload: take the other program's text (Undo brings yours back).\n"
    "Overwrite: save your text over it (the other text goes to the backup).\n"
    "Save elsewhere: save your text under another name and leave this file as it is.";
// The index of the pressed button is used directly as a BUF_CONFLICT_* value, so this order must
// stay 0 reload, 1 overwrite, 2 elsewhere.
const char* const kAnswers[] = {"Reload", "Overwrite", "Save elsewhere"};

std::string formatted(const char* pattern, const char* name) {
    std::vector<char> text(std::strlen(pattern) + std::strlen(name) + 1);
    std::snprintf(text.data(), text.size(), pattern, name);
    return text.data();
}

int not_saved() {
    return PSE_invalidaccess;
}

// No answer: nothing is written to the file; the text goes to the twin,
// where a crash cannot take it either.
int keep_in_twin(TextBuffer* buffer, bool asked) {
    const std::string twin = buf_autosavename(buffer);
    const bool kept = buf_writeautosave(buffer) == 1;
    std::string text = std::string(buffer->name) + " was changed by another program: not saved over it";
    text += kept ? ", your text is kept in " + twin : ", and your text could not be kept in " + twin;
    PS_Message(asked ? "INFO: Not saved: " : "WARNING: Not saved: ", text.c_str());
    if (!asked && questions.notify) questions.notify(("Not saved: " + text).c_str());
    return not_saved();
}

int save_elsewhere(TextBuffer* buffer) {
    std::string name;
    if (!questions.save_name || !questions.save_name(buffer->name, &name) || name.empty())
        return keep_in_twin(buffer, true);
    // The file's own name, chosen in the dialog that asked before replacing it.
    if (buf_canonicalname(name.c_str()) == buffer->name)
        return buf_resolveconflict(buffer, BUF_CONFLICT_OVERWRITE, true);
    // Copied before buf_rename changes buffer->name, since the closing message gives both names.
    // The old twin is deleted before the rename too, as its name is built from the buffer's.
    const std::string old_name = buffer->name;
    // The twin of the old name held this text, which now goes elsewhere.
    if (!(buffer->file && buffer->file->twin_declined)) buf_cleanautosave(buffer);
    if (int error = buf_rename(buffer, name.c_str())) {
        PS_Message("ERROR: Not saved, another open buffer has the name: ", name.c_str());
        return error;
    }
    // Without the flag the save could find nothing to do and return 0 with no file written under
    // the new name.
    buffer->flags |= BUF_MODIFIED;
    // The user chose the name in a dialog that asked before replacing a file.
    int error = buf_savemode(buffer, 1, 0, SaveMode::overwriting);
    if (error == 0) {
        const std::string text = old_name + " is left as the other program wrote it; your text is in " + buffer->name;
        PS_Message("INFO: Saved elsewhere: ", text.c_str());
    }
    return error;
}

}  // namespace

void buf_SetQuestions(const BufferQuestions& q) { questions = q; }

void buf_stamptwinbase(const std::string& twin, const BufferFile* file) {
    // The access time is left alone and the modification time starts at the epoch. A foreign disk
    // identity is not the version the text was made from, so the epoch stays.
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    if (file && file->disk_known && !file->disk_foreign) times[1] = {file->disk.mtime_sec, file->disk.mtime_nsec};
    if (utimensat(AT_FDCWD, twin.c_str(), times, 0) != 0)
        PS_Message("WARNING: The AutoSave file does not tell which version of the file it was made from: ",
                   twin.c_str());
}

// The twin is a file of its own with another inode, so buf_sameversion could not match; only the
// stamped time links it to the file.
bool buf_twinbaseis(const FileIdentity& twin, const FileIdentity& now) {
    return twin.mtime_sec == now.mtime_sec && twin.mtime_nsec == now.mtime_nsec;
}

// disk_foreign is tested first because the recorded identity may match the file while the text
// came from an older version. A missing file is never a conflict, whatever the record says.
bool buf_changedelsewhere(const BufferFile* file, bool exists, const FileIdentity& now) {
    if (!file) return false;
    if (file->disk_foreign) return exists;
    if (file->disk_known) return exists && !buf_sameversion(file->disk, now);
    return file->disk_absent && exists;
}

int buf_askconflict(TextBuffer* buffer, const FileIdentity& now) {
    if (BufferFile* file = buf_filerecord(buffer)) {
        file->asked = now;
        file->asked_known = true;
    }
    if (!questions.choose) return -1;
    const std::string text = formatted(kConflictText, buffer->name);
    const int answer = questions.choose(text.c_str(), kConflictCaption, kAnswers, 3);
    return answer >= 0 && answer < 3 ? answer : -1;
}

int buf_resolveconflict(TextBuffer* buffer, int answer, bool asked) {
    switch (answer) {
    case BUF_CONFLICT_RELOAD:
        PS_Message("INFO: Taking the other program's text (Undo brings yours back): ", buffer->name);
        buf_reloadinvalidate(buffer);
        // buf_reloadinvalidate returns 0 both for a buffer that already matched and for a failed
        // read. Comparing the recorded identity with a fresh one tells them apart, and only a
        // match clears the modified flag.
        if (buffer->file && buffer->file->disk_known) {
            FileIdentity now;
            if (buf_fileidentity(buffer->name, &now) && buf_sameversion(buffer->file->disk, now)) {
                buffer->flags &= ~BUF_MODIFIED;
                return 0;
            }
        }
        PS_Message("ERROR: Can't reload the file: ", buffer->name);
        return keep_in_twin(buffer, true);
    case BUF_CONFLICT_OVERWRITE:
        buffer->flags |= BUF_MODIFIED;
        return buf_savemode(buffer, 1, 0, SaveMode::overwriting);
    case BUF_CONFLICT_ELSEWHERE:
        return save_elsewhere(buffer);
    default:
        return keep_in_twin(buffer, asked);
    }
}
