// The table of the errors the engine reports, in the order received, and
// the error bar that shows while there are any.
#include <cstdio>

#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"

namespace TeXLink {

namespace {

std::vector<TeXErrorEntry> errors;
bool error_bar = false;

void show_error_bar(bool on)
{
    error_bar = on;
    if (Shell().run_event)
        Shell().run_event("$ToggleTeXErrorBar", 1, on);
}

void drop_from(int console_line)
{
    while (!errors.empty() && errors.back().console_line >= console_line)
        errors.pop_back();
}

}  // namespace

const std::vector<TeXErrorEntry>& TeX_Errors() { return errors; }
bool TeX_Error_Bar_Shown() { return error_bar; }

void Clear_TeX_Errors()
{
    errors.clear();
    error_bar = false;
}

void Drop_TeX_Errors_From(int console_line)
{
    drop_from(console_line);
    if (errors.empty() && error_bar)
        show_error_bar(false);
}

int Error_Hook(const char* file, int line, int column)
{
    char text[120];
    std::snprintf(text, sizeof text, "INFO: TeXError line=%d, col=%d, file=", line, column);
    TeX_Message(file, text);
    TextBuffer* console = Find_TeX_Buffer("* Console *");
    if (!console || console->lines == 0)
        return 0;
    int marked = console->lines - 1;
    if (marked > 0 && buf_line(console, marked)->length == 0)
        --marked;
    // Shared empty lines are never written into.
    LineBody* body = buf_line(console, marked);
    if (body != &buf_emptyline && body != &buf_softemptyline)
        body->marker = CONSOLE_ERROR_STYLE;
    drop_from(marked);
    TextBuffer* source = Find_TeX_Buffer(file);
    if (!source)
        TeX_Message(file, "WARNING: Can't find buffer: ");
    // An error TeX gives without a line (its file ended inside an
    // argument) is placed on the file's last line.
    if (line <= 0 && source && source->lines > 0) {
        line = buf_computeline(source, source->lines - 1) + 1;
        column = 0;
    }
    if (errors.size() < MAX_TEX_ERRORS)
        errors.push_back({marked, source, line, column});
    if (!errors.empty() && !error_bar)
        show_error_bar(true);
    return 1;
}

}  // namespace TeXLink
