// Files that another program changed since the editor loaded or saved
// them: noticing it, asking the user what to do, and doing it.
#pragma once

#include <string>

#include "editor/buffer_file_io.h"

struct TextBuffer;
struct BufferFile;

// How a save came about: asked for by the user (who may be asked in
// turn), run by a timer or a window switch (asks nothing), or the user's
// answer "overwrite" (asks nothing more).
enum class SaveMode { asking, unattended, overwriting };

// The save with its mode (buf_save and buf_saveall are its two faces).
int buf_savemode(TextBuffer* buffer, int clean_twin, int crlf, SaveMode mode);

// True when the file on disk is not the version the buffer was loaded
// from or last saved to: another program wrote, replaced or created it.
// exists and now describe the file as it is.
bool buf_changedelsewhere(const BufferFile* file, bool exists, const FileIdentity& now);

// An auto-save twin carries the modification time of the version of the
// file its text was made from (the epoch when there was none), so that the
// run that recovers it after a crash knows whether another program wrote
// the file since: the user's "do not overwrite" outlives the crash.
void buf_stamptwinbase(const std::string& twin, const BufferFile* file);
// True when the file (now) is the version the twin's text was made from.
bool buf_twinbaseis(const FileIdentity& twin, const FileIdentity& now);

// Asks what to do with the buffer whose file (now as it is) changed
// elsewhere; remembers that the user was asked about that version. A
// BUF_CONFLICT_* answer, -1 when none was given.
int buf_askconflict(TextBuffer* buffer, const FileIdentity& now);

// Does what the answer says (reload, overwrite, save elsewhere; no answer
// keeps the text in the twin). 0 when the buffer's text is safe in the
// file or the buffer took the file's text, else the error of the save.
int buf_resolveconflict(TextBuffer* buffer, int answer, bool asked);

// Brings the buffer to its file's text and tells the shell which lines
// changed. 1 when the buffer changed.
int buf_reloadinvalidate(TextBuffer* buffer);
