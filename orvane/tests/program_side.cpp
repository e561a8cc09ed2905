#include "program_side.h"

#include <algorithm>
#include <cstring>

ProgramSide* ProgramSide::current = nullptr;

namespace {

// What each record is bound to: an input buffer or an output name.
struct Binding {
    std::string name;
    std::string text;    // output text so far
};
std::map<TeXFileRec*, Binding> bindings;

int input_open(TeXFileRec* file)
{
    ProgramSide* side = ProgramSide::current;
    std::string name = file->name->name;
    side->opened.push_back(name);
    if (!side->buffers.count(name))
        return 0;
    file->buffer = &side->buffers[name];
    file->served = 1;
    file->position = 0;
    file->mode = TEXFILE_MODE_BOUND;
    return 1;
}

int input_line(TeXFileRec* file, char* destination, int size)
{
    auto* lines = static_cast<std::vector<std::string>*>(file->buffer);
    if (file->position >= static_cast<int32_t>(lines->size()))
        return -1;
    const std::string& line = (*lines)[file->position++];
    int n = std::min(static_cast<int>(line.size()), size - 2);
    std::memcpy(destination, line.data(), n);
    destination[n] = ' ';
    destination[n + 1] = '\0';
    return n + 1;
}

int output_open(TeXFileRec* file, int32_t position)
{
    bindings[file] = {file->name->name, ""};
    ProgramSide::current->outputs_opened.push_back(file->name->name);
    file->position = position;
    file->mode = TEXFILE_MODE_BOUND;
    file->served = 1;
    return 1;
}

int output_write(TeXFileRec* file, const char* data, int length)
{
    if (file->kind == TEXFILE_KIND_TERMINAL) {
        if (file->mode == TEXFILE_MODE_UNBOUND) {
            file->mode = TEXFILE_MODE_BOUND;
            file->position = static_cast<int32_t>(ProgramSide::current->terminal.size());
        }
        ProgramSide::current->terminal.append(data, length);
    } else {
        bindings[file].text.append(data, length);
    }
    file->position += length;
    return 1;
}

int output_seek(TeXFileRec* file, int32_t position)
{
    if (file->kind != TEXFILE_KIND_TERMINAL || position >= file->position)
        return 1;
    ProgramSide::current->terminal.resize(position);
    file->position = position;
    auto& errors = ProgramSide::current->errors;
    errors.clear();  // the terminal text that named them is gone
    return 1;
}

int output_close(TeXFileRec* file, int keep)
{
    auto found = bindings.find(file);
    if (found == bindings.end())
        return 0;
    if (keep)
        ProgramSide::current->outputs[found->second.name] = found->second.text;
    bindings.erase(found);
    return 1;
}

int reversion(const char*, int, int, int)
{
    ++ProgramSide::current->reversions;
    return 1;
}

int error_hook(const char* file, int line, int column)
{
    ProgramSide::current->errors.push_back({file, line, column});
    return 1;
}

}  // namespace

void ProgramSide::install()
{
    current = this;
    bindings.clear();
    Set_Input_Procs(input_open, input_line);
    Enable_StdIn_Redirection(1);
    Set_Output_Procs(output_open, output_write);
    Set_OutputSeek_Proc(output_seek);
    Set_OutputClose_Proc(output_close);
    Enable_StdOut_Redirection(1);
    Set_FileReVersion_Proc(reversion);
    Set_Error_Hook(error_hook);
}

void ProgramSide::set_text(const std::string& name, const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    buffers[name] = lines;
}
