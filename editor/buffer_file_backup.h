// The backup that the first save of a run keeps of the previous file.
#pragma once

#include <string>

struct TextBuffer;

// Copies the file at target (the buffer's file, links followed) to the
// buffer's backup name as buf_backupcopies asks, and deletes dated backups
// beyond that number. The file itself is not touched. true when done or
// none was wanted; false with a message, and the reason in *why, when the
// backup could not be made.
bool buf_makebackup(TextBuffer* buffer, const std::string& target, std::string* why);
