// Output callbacks: the engine's output files and its terminal go into
// buffers. A file is written into a versioned buffer ("NAME_VERSION") and
// copied to the buffer of its plain name when the engine closes it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dvi/engine/engine_calls.h"
#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "editor/buffer_file.h"
#include "editor/editing.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"

namespace TeXLink {

namespace {

constexpr const char* CONSOLE = "* Console *";

std::string versioned(const char* name, int version)
{
    return std::string(name) + "_" + std::to_string(version);
}

TextBuffer* find_or_create(const std::string& name)
{
    if (TextBuffer* buffer = Find_TeX_Buffer(name))
        return buffer;
    std::string path = Full_TeX_Name(name);
    TextBuffer* buffer = buf_load(path.c_str());
    if (!buffer)
        TeX_Message(path.c_str(), "WARNING: can't create buffer: ");
    return buffer;
}

// The end of the buffer: after the last line's text.
TextPos end_of(TextBuffer* buffer)
{
    if (buffer->lines == 0)
        return {0, 0};
    int last = buffer->lines - 1;
    return {last, static_cast<int16_t>(buf_line(buffer, last)->length)};
}

// Every view's caret at the end, scrolled so that the end shows.
void show_end(TextBuffer* buffer)
{
    TextPos end = end_of(buffer);
    for (Viewport* view = buffer->views; view; view = view->next) {
        view->cursor = end;
        if (view->rows > 0 && end.line >= view->origin.line + view->rows)
            view->origin.line = end.line - view->rows + 1;
    }
}

// No line at all: deleting the text leaves one empty line, which a copy
// into the buffer would find as a line of its own.
void empty(TextBuffer* buffer)
{
    TextPos end = end_of(buffer);
    if (end.line > 0 || end.column > 0)
        buf_delete(buffer, 0, 0, end.line, end.column);
    buf_deletelines(buffer, 0, buffer->lines);
}

// After a copy into `target`: a view in the Working notebook.
void show_in_working(TextBuffer* source, TextBuffer* target)
{
    const ShellHooks& shell = Shell();
    if (target->views && source->views && shell.view_notebook &&
        shell.view_notebook(target->views) != shell.view_notebook(source->views)) {
        buf_closeviewwindow(target->views);
    }
    if (!target->views) {
        Viewport* view = buf_attachview(target, 0);
        if (view)
            Attach_Window(view, NOTEBOOK_WORKING);
    }
}

// Replaces target's text by source's. The same text is left as it is:
// LaTeX writes its .aux and .toc again unchanged at the end of most
// passes, and the engine waits while the close is taken.
bool copy_into(TextBuffer* source, TextBuffer* target)
{
    const bool same = buf_sametext(source, target);
    if (!same)
        empty(target);
    // The flags a copy leaves, whether or not one is made.
    target->flags = (target->flags & ~(BUF_UNDO | BUF_TEXINPUT | BUF_MODIFIED)) | 0x14u;
    if (!same && !buf_dup(source, target))
        return false;
    show_in_working(source, target);
    return true;
}

// The closed files the script has still to hear of, in the order closed.
std::vector<std::string> closed_untold;
bool telling_queued = false;

void tell_closed_files()
{
    telling_queued = false;
    // Inside an engine call's wait: the call's end asks again.
    if (Engine_Call_Running())
        return;
    std::vector<std::string> names;
    names.swap(closed_untold);
    const ShellHooks& shell = Shell();
    TextBuffer* was_buffer = nullptr;
    Viewport* was_view = nullptr;
    if (shell.current)
        shell.current(&was_buffer, &was_view);
    for (const std::string& name : names) {
        TextBuffer* buffer = Find_TeX_Buffer(name);
        if (!buffer)
            continue;
        if (shell.make_current)
            shell.make_current(buffer, buffer->views);
        if (shell.run_event)
            shell.run_event("$FileClosed", 0, false);
    }
    // The idle time does not change what the next command works on, unless
    // a handler closed it.
    const bool still_there = was_view ? buf_isview(was_view) != 0 : !was_buffer || buf_islive(was_buffer);
    if (shell.make_current && shell.current && still_there)
        shell.make_current(was_buffer, was_view);
}

}  // namespace

int Output_Open(TeXFileRec* file, int32_t position)
{
    const char* name = file->name->name;
    if (file->name->version == 1)
        File_ReVersion(name, -1, 0, 1);
    std::string name_version = versioned(name, file->name->version);
    TextBuffer* buffer = Find_TeX_Buffer(name_version);
    if (buffer) {
        // The engine writes the file again from `position` on.
        int line = 0;
        short column = 0;
        buf_shift(buffer, 0, 0, position, &line, &column);
        TextPos end = end_of(buffer);
        if (line < end.line || (line == end.line && column < end.column))
            buf_delete(buffer, line, column, end.line, end.column);
        if (buffer->views)
            buffer->views->cursor = end_of(buffer);
    } else {
        buffer = find_or_create(name_version);
        if (!buffer)
            return 0;
        if (!buffer->views) {
            Viewport* view = buf_attachview(buffer, 0);
            if (view)
                Attach_Window(view, NOTEBOOK_WORKING);
        }
    }
    file->buffer = buffer;
    file->position = position;
    file->served = 1;
    file->mode = TEXFILE_MODE_BOUND;
    buffer->flags = (buffer->flags & ~0x42u) | 0x14u;
    return 1;
}

int Output_Write(TeXFileRec* file, const char* data, int length)
{
    if (file->mode == TEXFILE_MODE_UNBOUND) {
        const char* name = file->kind == TEXFILE_KIND_TERMINAL ? CONSOLE : file->name->name;
        TextBuffer* buffer = file->kind == TEXFILE_KIND_TERMINAL ? buf_find(CONSOLE) : Find_TeX_Buffer(name);
        if (!buffer) {
            TeX_Message(name, "ERROR: Can't find buffer: ");
            return 0;
        }
        TextPos end = end_of(buffer);
        file->buffer = buffer;
        file->position = static_cast<int32_t>(buf_dist(buffer, 0, 0, end.line, end.column));
        file->mode = TEXFILE_MODE_BOUND;
        buffer->flags = (buffer->flags & ~0x40u) | 0x14u;
    }
    auto* buffer = static_cast<TextBuffer*>(file->buffer);
    if (length > 0) {
        TextPos end = end_of(buffer);
        int line = 0;
        short column = 0;
        if (buf_inserttext(buffer, end.line, end.column, data, length, &line, &column) != 0)
            return 0;
    }
    file->position += length;
    buffer->flags &= ~0x04u;
    show_end(buffer);
    return 1;
}

int Output_Seek(TeXFileRec* file, int32_t position)
{
    if (file->mode != TEXFILE_MODE_BOUND)
        return 0;
    if (position >= file->position)
        return 1;
    // The engine went back to a state it kept: what it wrote after that
    // state is taken back.
    auto* buffer = static_cast<TextBuffer*>(file->buffer);
    int line = 0;
    short column = 0;
    buf_shift(buffer, 0, 0, position, &line, &column);
    TextPos end = end_of(buffer);
    buf_delete(buffer, line, column, end.line, end.column);
    TextPos after = end_of(buffer);
    int64_t reached = buf_dist(buffer, 0, 0, after.line, after.column);
    if (reached != position) {
        char text[160];
        std::snprintf(text, sizeof text, "%d,%d -> Seek(%p,%d) -> %d,%d (Pos=%d)", end.line, end.column,
                      static_cast<void*>(file), position, after.line, after.column,
                      static_cast<int>(reached));
        TeX_Message(text, "ERROR: TeXOutputSeek_Proc: ");
    }
    file->position = position;
    show_end(buffer);
    if (file->kind == TEXFILE_KIND_TERMINAL) {
        int last = after.line;
        while (last > 0 && buf_line(buffer, last)->length == 0)
            --last;
        Drop_TeX_Errors_From(last);
    }
    return 1;
}

int Output_Close(TeXFileRec* file, int keep)
{
    const char* name = file->name->name;
    TeX_Message(name, "INFO: TeX Close: ");
    if (file->mode != TEXFILE_MODE_BOUND || file->kind == TEXFILE_KIND_TERMINAL)
        return 0;
    if (!keep)
        return 1;
    auto* source = static_cast<TextBuffer*>(file->buffer);
    TextBuffer* target = find_or_create(name);
    if (!target || !copy_into(source, target))
        return 0;
    target->flags = (target->flags & ~0x40u) | 0x10u | BUF_ENGINE_WRITTEN | 0x04u;
    if (std::find(closed_untold.begin(), closed_untold.end(), name) == closed_untold.end())
        closed_untold.push_back(name);
    Tell_Closed_Files();
    return 1;
}

void Tell_Closed_Files()
{
    if (closed_untold.empty() || telling_queued)
        return;
    const ShellHooks& shell = Shell();
    if (!shell.when_idle) {
        tell_closed_files();
        return;
    }
    telling_queued = true;
    shell.when_idle(tell_closed_files);
}

int File_ReVersion(const char* name, int old_version, int new_version, int kill)
{
    TeX_Message(name, "INFO: File ReVersion of: ");
    std::string source_name = old_version < 0 ? name : versioned(name, old_version);
    std::string target_name = new_version < 0 ? name : versioned(name, new_version);
    TextBuffer* source = Find_TeX_Buffer(source_name);
    if (source) {
        TextBuffer* target = find_or_create(target_name);
        if (target && target != source)
            copy_into(source, target);
    } else if (kill) {
        if (TextBuffer* target = Find_TeX_Buffer(target_name))
            buf_kill(target);
    }
    return 1;
}

}  // namespace TeXLink
