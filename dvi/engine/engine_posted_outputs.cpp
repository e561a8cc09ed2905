#include "dvi/engine/engine_posted_outputs.h"

#include <map>
#include <string>

#include "dvi/engine/engine_calls.h"
#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_lookups.h"

namespace TeXLink {

namespace {

// The program's side of an engine record: the record the output callbacks
// bind and move on, and how far its positions are ahead of the engine's
// (the console's length when the terminal was bound; 0 for a file, whose
// positions are the engine's own). On the GUI thread only.
struct Mirror {
    TeXFileRec record{};
    int32_t ahead = 0;
};
std::map<const TeXFileRec*, Mirror>& mirrors = *new std::map<const TeXFileRec*, Mirror>;

// The mirror of `file`, made from `as_written` (the engine's record as it
// was when the output was made) when there is none yet.
Mirror& mirror_of(const TeXFileRec* file, const TeXFileRec& as_written)
{
    return mirrors.try_emplace(file, Mirror{as_written, 0}).first->second;
}

}  // namespace

int Posted_Output_Open(TeXFileRec* file, int32_t position)
{
    const TeXFileRec before = *file;
    file->mode = TEXFILE_MODE_BOUND;
    file->served = 1;
    file->position = position;
    Post_To_Waiting_Thread([file, before, position] {
        // Opening starts the file afresh: whatever the record was bound to
        // before is forgotten, as the callback forgets it.
        Mirror& mirror = mirrors[file];
        mirror = Mirror{before, 0};
        Output_Open(&mirror.record, position);
        // The engine's lookups compare with the buffers' names.
        Keep_Buffer_Names();
    });
    return 1;
}

int Posted_Output_Write(TeXFileRec* file, const char* data, int length)
{
    const TeXFileRec before = *file;
    file->mode = TEXFILE_MODE_BOUND;
    file->position += length;
    const int32_t engine_after = file->position;
    Post_To_Waiting_Thread([file, before, engine_after, text = std::string(data, static_cast<size_t>(length))] {
        Mirror& mirror = mirror_of(file, before);
        // The engine's record was not bound: it starts again (a terminal
        // forgotten after another program's procedures were set).
        if (before.mode != TEXFILE_MODE_BOUND)
            mirror = Mirror{before, 0};
        const bool binds = mirror.record.mode != TEXFILE_MODE_BOUND;
        Output_Write(&mirror.record, text.data(), static_cast<int>(text.size()));
        if (binds && mirror.record.mode == TEXFILE_MODE_BOUND)
            mirror.ahead = mirror.record.position - engine_after;
    });
    return 1;
}

int Posted_Output_Seek(TeXFileRec* file, int32_t position)
{
    if (file->mode != TEXFILE_MODE_BOUND)
        return 0;
    const TeXFileRec before = *file;
    if (position < file->position)
        file->position = position;
    Post_To_Waiting_Thread([file, before, position] {
        Mirror& mirror = mirror_of(file, before);
        Output_Seek(&mirror.record, position + mirror.ahead);
    });
    return 1;
}

int Posted_Output_Close(TeXFileRec* file, int keep)
{
    const TeXFileRec before = *file;
    Post_To_Waiting_Thread([file, before, keep] {
        Output_Close(&mirror_of(file, before).record, keep);
        // A file is opened again before it is written again.
        if (before.kind != TEXFILE_KIND_TERMINAL)
            mirrors.erase(file);
        Keep_Buffer_Names();
    });
    return before.mode == TEXFILE_MODE_BOUND && before.kind != TEXFILE_KIND_TERMINAL ? 1 : 0;
}

int Posted_File_ReVersion(const char* name, int old_version, int new_version, int kill)
{
    Post_To_Waiting_Thread([name = std::string(name ? name : ""), old_version, new_version, kill] {
        File_ReVersion(name.c_str(), old_version, new_version, kill);
        Keep_Buffer_Names();
    });
    return 1;
}

int Posted_Error_Hook(const char* file, int line, int column)
{
    Post_To_Waiting_Thread([file = std::string(file ? file : ""), line, column] {
        Error_Hook(file.c_str(), line, column);
    });
    return 1;
}

}  // namespace TeXLink
