/*
 * Plays the host's side of the engine's file callbacks: inputs come from line buffers, while
 * outputs, terminal text and errors gather in memory. The callbacks take no context argument, so
 * they share file-level pointers, and only one installed program is served at a time. For inputs
 * the record's position is the index of the next line; for outputs it counts bytes. Output text
 * grows in `writing` and is copied to the program's outputs by a keeping close.
 */
#include "tools/texincr/texincr_program.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

ProgramBuffers* program = nullptr;
const EngineEntries* engine = nullptr;
// Output text being written, by the engine's record of the file.
std::map<TeXFileRec*, std::string> writing;

// The editor serves the document's own files; class, style, font
// description and metric files come from the TeX tree.
bool is_buffered_input(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    // In "figs.v2/intro" the last dot belongs to the folder, so the name has no extension and is
    // served.
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return true;
    std::string extension = name.substr(dot + 1);
    for (const char* tree : {"cls", "clo", "sty", "fd", "tfm"})
        if (extension == tree)
            return false;
    return true;
}

int input_open(TeXFileRec* file)
{
    std::string name = file->name->name;
    // Recorded before the lookup, so names that are then declined are listed too.
    program->opened.push_back(name);
    auto found = program->buffers.find(name);
    if (found == program->buffers.end()) {
        std::vector<std::string> lines;
        if (program->folder.empty() || !is_buffered_input(name) ||
            !Load_Lines(program->folder + "/" + name, &lines))
            return 0;
        found = program->buffers.emplace(name, std::move(lines)).first;
    }
    // Map entries stay in place as others are added, so this pointer survives further opens;
    // erasing the entry would leave it dangling.
    file->buffer = &found->second;
    file->served = 1;
    file->position = 0;
    file->mode = TEXFILE_MODE_BOUND;
    return 1;
}

int input_line(TeXFileRec* file, char* destination, int size)
{
    if (file->kind == TEXFILE_KIND_TERMINAL || !file->buffer)
        return -1;
    auto* lines = static_cast<std::vector<std::string>*>(file->buffer);
    if (file->position < 0 || file->position >= static_cast<int32_t>(lines->size()))
        return -1;
    // The preamble ends here: the engine keeps a state to resume from.
    if (file->position > 0 && (*lines)[file->position - 1].rfind("\\begin{document}", 0) == 0)
        engine->Set_SaveState(2);
    // After the increment, position is the number from 1 of the line just read, which is what
    // line_read receives.
    const std::string& line = (*lines)[file->position++];
    if (program->line_read)
        program->line_read(file->name->name, file->position);
    // Two bytes are held back for the space and the terminator: with size 10, a 12-character line
    // gives 8 characters and a return value of 9, the terminator uncounted.
    int n = std::min(static_cast<int>(line.size()), size - 2);
    std::memcpy(destination, line.data(), n);
    destination[n] = ' ';
    destination[n + 1] = '\0';
    return n + 1;
}

int output_open(TeXFileRec* file, int32_t position)
{
    program->outputs_opened.push_back(file->name->name);
    if (program->output_opened)
        program->output_opened(file->name->name);
    std::string& text = writing[file];
    // Reopening can shorten the text but never pad it: 500 bytes reopened at 300 keep 300, and at
    // 800 stay 500.
    text.resize(std::min<size_t>(text.size(), static_cast<size_t>(std::max(position, 0))));
    file->position = position;
    file->mode = TEXFILE_MODE_BOUND;
    file->served = 1;
    return 1;
}

int output_write(TeXFileRec* file, const char* data, int length)
{
    if (file->kind == TEXFILE_KIND_TERMINAL) {
        // The terminal is bound at its first write, starting from the text already gathered, so
        // later seek positions index into program->terminal.
        if (file->mode == TEXFILE_MODE_UNBOUND) {
            file->mode = TEXFILE_MODE_BOUND;
            file->position = static_cast<int32_t>(program->terminal.size());
        }
        program->terminal.append(data, length);
        if (program->terminal_written)
            program->terminal_written(program->terminal);
    } else {
        writing[file].append(data, length);
    }
    file->position += length;
    return 1;
}

int output_seek(TeXFileRec* file, int32_t position)
{
    // Only a backward seek acts, and it discards the text after the new position.
    if (file->mode != TEXFILE_MODE_BOUND || position >= file->position)
        return 1;
    if (file->kind == TEXFILE_KIND_TERMINAL) {
        program->terminal.resize(std::max<int32_t>(position, 0));
        program->errors.clear();   // the terminal text that named them is gone
    } else {
        writing[file].resize(std::max<int32_t>(position, 0));
    }
    file->position = position;
    return 1;
}

int output_close(TeXFileRec* file, int keep)
{
    auto found = writing.find(file);
    if (found == writing.end())
        return 0;
    // The text stays in `writing` after the close, so the same record can be reopened at a
    // position and continue from it.
    if (keep)
        program->outputs[file->name->name] = found->second;
    else
        program->outputs_dropped.push_back(file->name->name);
    return 1;
}

int reversion(const char*, int, int, int)
{
    ++program->reversions;
    return 1;
}

int error_hook(const char* file, int line, int column)
{
    program->errors.push_back({file, line, column});
    return 1;
}

}  // namespace

bool Load_Lines(const std::string& path, std::vector<std::string>* lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    lines->clear();
    for (std::string line; std::getline(in, line);) {
        // getline strips only the newline, and binary mode leaves the carriage return of a CRLF
        // ending.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines->push_back(line);
    }
    return true;
}

void ProgramBuffers::set_text(const std::string& name, const std::string& text)
{
    std::vector<std::string> lines;
    // A final newline adds no empty line: "a\nb\n" gives two lines, while "a\n\nb" gives three.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Assigning into an existing entry replaces its lines but not the vector object, so a record
    // already bound to it sees the new text.
    buffers[name] = std::move(lines);
}

void Install_Program_Side(ProgramBuffers* side, const EngineEntries* entries)
{
    // Both pointers are set before any callback is registered, because the callbacks use them
    // unchecked. Clearing `writing` drops text keyed by the records of an earlier run.
    program = side;
    engine = entries;
    writing.clear();
    engine->Set_Input_Procs(input_open, input_line);
    engine->Enable_StdIn_Redirection(1);
    engine->Set_Output_Procs(output_open, output_write);
    engine->Set_OutputSeek_Proc(output_seek);
    engine->Set_OutputClose_Proc(output_close);
    engine->Enable_StdOut_Redirection(1);
    engine->Set_FileReVersion_Proc(reversion);
    engine->Set_Error_Hook(error_hook);
}
