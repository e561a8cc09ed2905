// Input callbacks: the engine reads the editor's buffers line by line.
#include <cstring>
#include <filesystem>

#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "editor/buffer_file.h"
#include "editor/psedit_state.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"

namespace TeXLink {

namespace {

ShellHooks shell_hooks{};

bool on_buffer_list(const TextBuffer* wanted)
{
    for (TextBuffer* buffer = buf_first; buffer; buffer = buffer->next)
        if (buffer == wanted)
            return true;
    return false;
}

std::string line_text(const TextBuffer* buffer, int line)
{
    const LineBody* body = buf_line(buffer, line);
    return std::string(LineBody_text(body), body->length);
}

}  // namespace

// A file another program wrote since its buffer was loaded (the .bbl that
// BibTeX writes again, or was still writing when a pass first read it) is
// read as it is now; a buffer with unsaved edits keeps them, as they are
// what the user typesets.
void Refresh_Input_Buffer(TextBuffer* buffer)
{
    if ((buffer->flags & (BUF_MODIFIED | BUF_INMEMORY | BUF_NOFILE)) || !buffer->file || !buffer->file->disk_known)
        return;
    FileIdentity now;
    if (!buf_fileidentity(buffer->name, &now) || buf_sameversion(buffer->file->disk, now))
        return;
    if (buf_reload(buffer) == 1)
        TeX_Message(buffer->name, "INFO: Read again, changed on disk: ");
}

void Bind_Input_Buffer(TeXFileRec* file, TextBuffer* buffer)
{
    file->buffer = buffer;
    file->served = 1;
    file->position = 0;
}

void Adopt_Input_Buffer(TextBuffer* buffer, const char* name)
{
    // A source the user opened is an engine input from now on: its
    // edits invalidate the pages typeset from it.
    buffer->flags |= BUF_LOADED_FOR_ENGINE;
    if (buffer->texname && !Same_TeX_Name(buffer->texname, name)) {
        TeX_Message(buffer->name, "INFO: Source file: ");
        TeX_Message(buffer->texname, "Fixed name from:   ");
        TeX_Message(name, "           to:     ");
    }
    // The engine's own string: it lives as long as the engine.
    buffer->texname = const_cast<char*>(name);
}

void Set_Shell_Hooks(const ShellHooks& hooks) { shell_hooks = hooks; }
const ShellHooks& Shell() { return shell_hooks; }

void Attach_Window(Viewport* view, int notebook)
{
    if (PSEdit_ShellHooks().attach_window)
        PSEdit_ShellHooks().attach_window(view, view->rect, notebook);
}

bool Document_Folder_Holds(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

int Input_Open(TeXFileRec* file)
{
    const char* name = file->name->name;
    TeX_Message(name, "TeX Openning: ");
    TeX_Message(name, "INFO: TeX Openning: ");
    if (TextBuffer* buffer = Find_TeX_Buffer(name)) {
        TeX_Message(buffer->name, "Openning file from buffer: ");
        Refresh_Input_Buffer(buffer);
        Bind_Input_Buffer(file, buffer);
        Adopt_Input_Buffer(buffer, name);
        return 1;
    }
    if (!Is_Buffered_TeX_Input(name))
        return 0;
    std::string path = Full_TeX_Name(name);
    if (!Document_Folder_Holds(path))
        return 0;
    TextBuffer* buffer = buf_load(path.c_str());
    if (!buffer) {
        TeX_Message(path.c_str(), "WARNING: can't load buffer: ");
        return 0;
    }
    buffer->flags |= BUF_LOADED_FOR_ENGINE;
    buffer->texname = const_cast<char*>(name);
    if (!buffer->views) {
        Viewport* view = buf_attachview(buffer, 0);
        if (view)
            Attach_Window(view, NOTEBOOK_SOURCES);
    }
    Bind_Input_Buffer(file, buffer);
    return 1;
}

int Input_Line(TeXFileRec* file, char* destination, int size)
{
    if (file->kind == TEXFILE_KIND_TERMINAL) {
        TeX_Message("", "WARNING:  input_line(stdin,...) -> returns EMPTY line");
        return -1;
    }
    auto* buffer = static_cast<TextBuffer*>(file->buffer);
    if (!on_buffer_list(buffer))
        return 0;
    int line = file->position;
    if (line >= buffer->lines) {
        TeX_Message("EOF", "TeX input_line returns: ");
        return -1;
    }
    // Edits below the preamble can restart from a state the engine keeps
    // right after it.
    static const char begin_document[] = "\\begin{document}";
    if (line > 0) {
        std::string before = line_text(buffer, line - 1);
        if (before.compare(0, sizeof begin_document - 1, begin_document) == 0) {
            if (before.size() > 255)
                before.resize(255);
            TeX_Message(before.c_str(), "INFO: Adding Save state after: ");
            Set_SaveState(2);
        }
    }
    // Room for at least the blank and the NUL that end every copy.
    if (size < 2)
        return 0;
    int total = 0;
    int room = size;
    for (;;) {
        const LineBody* body = buf_line(buffer, line);
        int length = std::min<int>(body->length, room - 2);
        if (length < 0)
            length = 0;
        std::memcpy(destination + total, LineBody_text(body), length);
        destination[total + length] = ' ';
        total += length + 1;
        room -= length + 1;
        destination[total] = '\0';
        ++line;
        if (body->soft != LINE_SOFT || line >= buffer->lines || room < 2)
            break;
    }
    file->position = line;
    State().elapsed_ms = 0;
    return total;
}

const char* Input_Exists(const char* name)
{
    TextBuffer* buffer = Find_TeX_Buffer(name);
    if (!buffer)
        return nullptr;
    if (name[0] == '*' || Is_Absolute_TeX_Name(name))
        return buffer->texname ? buffer->texname : buffer->name;
    const std::string& base = State().base_folder;
    size_t length = std::strlen(buffer->name);
    if (length > base.size() && Same_TeX_Name(std::string(buffer->name, base.size()), base))
        return buffer->name + base.size();
    return buffer->name;
}

}  // namespace TeXLink
