// The engine's files, as this library serves them: the document's files
// come from the program (line by line, so that what TeX has read is known
// exactly), files of the TeX tree are read whole into private memory (a
// snapshot and its runner must not share a file position), and every
// output is kept in memory and sent to the program.
#include <dlfcn.h>
#include <errno.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "orvane/orvane_input_names.h"
#include "orvane/preload/preload_runner.h"

using orvane::CONSUMED_ALL;
using orvane::Wire;
using orvane::WireMessage;
using orvane::WireReader;
using orvane::WireWriter;

namespace orvane_preload {

namespace {

// kpathsea's format number of TeX input files (kpse_tex_format).
constexpr int KPSE_TEX_FORMAT = 26;
// The C library's buffer of a file on disk: of a file still open for
// writing, a reader sees the whole blocks written out so far.
constexpr size_t DISK_BLOCK = 4096;

std::string without_dot_slash(const char* path)
{
    std::string name = path ? path : "";
    while (name.compare(0, 2, "./") == 0)
        name.erase(0, 2);
    return name;
}

bool ends_with(const std::string& text, const char* tail)
{
    size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// A relative name without ".." components: it stays in the run folder.
bool stays_inside(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// A stream over our own functions. The C library takes a stream's lock
// at every character TeX reads or writes through one of these (their
// functions might be called from any thread), where a file of its own
// goes unlocked in a process of one thread, as the engine is. TeX reads
// its input a character at a time: taken by the caller (none), a read
// costs some 6 ns instead of 9.
FILE* open_cookie(void* cookie, const char* mode, cookie_io_functions_t functions)
{
    FILE* file = fopencookie(cookie, mode, functions);
    if (file)
        __fsetlocking(file, FSETLOCKING_BYCALLER);
    return file;
}

// --- a program text, one line per read so the consumed count is exact

struct TextStream {
    std::shared_ptr<ServedLines> text;
    int32_t delivered = 0;   // lines whose reading has begun
    size_t in_line = 0;      // bytes of the current line given
};

void note_consumed(const std::string& name, int32_t lines)
{
    int32_t& consumed = The_Runner().consumed[name];
    consumed = std::max(consumed, lines);
}

// The lines of `text` after the first `keep` become those of `window`
// (each ended by '\n'). The save-state line the program names is counted
// from the text's start; a window after it names none.
void put_lines(ServedLines* text, size_t keep, const std::string& window, int32_t save_state_line, bool more)
{
    text->lines.resize(std::min(keep, text->lines.size()));
    for (size_t at = 0; at < window.size();) {
        size_t end = window.find('\n', at);
        if (end == std::string::npos)
            end = window.size();
        text->lines.push_back(window.substr(at, end - at));
        at = end + 1;
    }
    if (save_state_line >= static_cast<int32_t>(keep) || text->save_state_line >= static_cast<int32_t>(keep))
        text->save_state_line = save_state_line;
    text->more = more;
}

// Asks the program for the window of the lines of `text` from `first` on;
// the lines before it stay.
void fetch_window(ServedLines* text, size_t first)
{
    Runner& runner = The_Runner();
    WireMessage reply;
    WireWriter request;
    request.bytes(text->name).i32(static_cast<int32_t>(first));
    if (!Send_To_Program(Wire::Refresh, request.body()) ||
        !orvane::Wire_Receive(runner.channel, &reply) || reply.type != Wire::Lines)
        Leave(1);
    WireReader reader(reply.body);
    std::string window = reader.bytes();
    int32_t save_state_line = reader.i32();
    bool more = reader.i32() != 0;
    put_lines(text, first, window, save_state_line, more);
}

ssize_t text_read(void* cookie, char* buffer, size_t size)
{
    auto* stream = static_cast<TextStream*>(cookie);
    Runner& runner = The_Runner();
    if (runner.flushing)
        return 0;
    ServedLines* text = stream->text.get();
    if (stream->in_line == 0) {
        if (stream->delivered >= static_cast<int32_t>(text->lines.size()) && text->more)
            fetch_window(text, text->lines.size());
        if (stream->delivered >= static_cast<int32_t>(text->lines.size())) {
            note_consumed(text->name, CONSUMED_ALL);
            return 0;
        }
        if (text->save_state_line == stream->delivered) {
            text->save_state_line = -1;
            Take_Snapshot(orvane::SNAPSHOT_SAVE_STATE);
            if (runner.flushing || stream->delivered >= static_cast<int32_t>(text->lines.size()))
                return 0;
        }
        ++stream->delivered;
        note_consumed(text->name, stream->delivered);
    }
    const std::string& line = text->lines[stream->delivered - 1];
    size_t total = line.size() + 1;
    size_t n = std::min(size, total - stream->in_line);
    size_t from_line = std::min(n, line.size() > stream->in_line ? line.size() - stream->in_line : 0);
    std::memcpy(buffer, line.data() + stream->in_line, from_line);
    if (from_line < n)
        buffer[from_line] = '\n';
    stream->in_line += n;
    if (stream->in_line >= total)
        stream->in_line = 0;
    return static_cast<ssize_t>(n);
}

int text_close(void* cookie)
{
    delete static_cast<TextStream*>(cookie);
    return 0;
}

// --- a file read whole into this process's memory

struct MemoryStream {
    std::string data;
    size_t at = 0;
    bool document = false;   // a file of the job: it ends for the flusher
};

ssize_t memory_read(void* cookie, char* buffer, size_t size)
{
    auto* stream = static_cast<MemoryStream*>(cookie);
    if (stream->document && The_Runner().flushing)
        return 0;
    size_t n = std::min(size, stream->data.size() - stream->at);
    std::memcpy(buffer, stream->data.data() + stream->at, n);
    stream->at += n;
    return static_cast<ssize_t>(n);
}

int memory_seek(void* cookie, off64_t* offset, int whence)
{
    auto* stream = static_cast<MemoryStream*>(cookie);
    off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(stream->at)
                                                                : static_cast<off64_t>(stream->data.size());
    off64_t target = base + *offset;
    if (target < 0 || target > static_cast<off64_t>(stream->data.size()))
        return -1;
    stream->at = static_cast<size_t>(target);
    *offset = target;
    return 0;
}

int memory_close(void* cookie)
{
    delete static_cast<MemoryStream*>(cookie);
    return 0;
}

FILE* open_memory(std::string data, bool document)
{
    auto* stream = new MemoryStream{std::move(data), 0, document};
    FILE* file = open_cookie(stream, "r", {memory_read, nullptr, memory_seek, memory_close});
    if (!file)
        delete stream;
    return file;
}

// A file of the disk or the TeX tree, read whole; a directory or an
// unreadable file stays the C library's.
FILE* open_private_copy(const char* path, const char* mode)
{
    FILE* real = Real_Fopen(path, mode);
    if (!real)
        return nullptr;
    std::string data;
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, real)) > 0)
        data.append(chunk, n);
    if (ferror(real)) {
        rewind(real);
        return real;
    }
    fclose(real);
    std::string name = without_dot_slash(path);
    bool metric = ends_with(name, ".tfm");
    return open_memory(std::move(data), !metric);
}

// --- outputs

Output* find_output(void* cookie) { return static_cast<Output*>(cookie); }

ssize_t output_write(void* cookie, const char* data, size_t size)
{
    Output* output = find_output(cookie);
    Runner& runner = The_Runner();
    if (runner.flushing && !output->dvi)
        return static_cast<ssize_t>(size);
    output->pending.append(data, size);
    output->length += static_cast<int64_t>(size);
    if (!output->dvi && output != runner.terminal)
        runner.written[output->name].content.append(data, size);
    if (output == runner.terminal) {
        runner.since_flush.append(data, size);
        if (runner.since_flush.size() > 512)
            runner.since_flush.erase(0, runner.since_flush.size() - 256);
    }
    return static_cast<ssize_t>(size);
}

void send_output(Output* output)
{
    Runner& runner = The_Runner();
    if (output->pending.empty() || runner.channel < 0)
        return;
    WireWriter body;
    body.bytes(output->name)
        .i64(output->length - static_cast<int64_t>(output->pending.size()))
        .bytes(output->pending);
    Send_To_Program(Wire::Out, body.body());
    output->pending.clear();
}

int output_close(void* cookie)
{
    Output* output = find_output(cookie);
    Runner& runner = The_Runner();
    if (runner.flushing) {
        if (output->dvi) {
            // The DVI of the pause is complete: hand it over and go.
            const std::string& bytes = output->pending;
            for (size_t at = 0; at < bytes.size();) {
                ssize_t n = write(runner.flush_fd, bytes.data() + at, bytes.size() - at);
                if (n <= 0 && errno != EINTR)
                    break;
                if (n > 0)
                    at += static_cast<size_t>(n);
            }
            Leave(0);
        }
        return 0;
    }
    output->file = nullptr;
    if (!output->dvi)
        runner.written[output->name].open = false;
    send_output(output);
    // The program keeps the closed file: a lookup of it finds it now.
    runner.not_served.clear();
    if (!output->dvi && runner.channel >= 0)
        Send_To_Program(Wire::Close, WireWriter().bytes(output->name).i64(output->length).body());
    for (auto it = runner.outputs.begin(); it != runner.outputs.end(); ++it)
        if (&*it == output && output != runner.terminal) {
            runner.outputs.erase(it);
            break;
        }
    return 0;
}

FILE* open_output(const std::string& name)
{
    Runner& runner = The_Runner();
    runner.outputs.push_back(Output{name, ends_with(name, ".dvi"), 0, "", nullptr});
    Output* output = &runner.outputs.back();
    output->file = open_cookie(output, "w", {nullptr, output_write, nullptr, output_close});
    if (!output->file)
        runner.outputs.pop_back();
    else if (!output->dvi)
        runner.written[name] = WrittenFile{};   // opening empties it
    return output->file;
}

// The name under which this pass wrote the file TeX looks up as `asked`,
// nullptr when it wrote none of the names kpathsea would try.
const std::string* written_name(const std::string& asked)
{
    const auto& written = The_Runner().written;
    for (const std::string& name : orvane::Tex_Input_Names(asked)) {
        auto found = written.find(name);
        if (found != written.end())
            return &found->first;
    }
    return nullptr;
}

// What a read of the written file `name` reads: all of it once closed;
// while TeX still writes it, what the C library has written out.
std::string written_text(const std::string& name)
{
    Runner& runner = The_Runner();
    const WrittenFile& file = runner.written.at(name);
    if (!file.open)
        return file.content;
    for (const Output& output : runner.outputs)
        if (output.name == name && output.file)
            Real_Fflush(output.file);
    return file.content.substr(0, file.content.size() / DISK_BLOCK * DISK_BLOCK);
}

// --- the program's answers

struct Found {
    int32_t kind = orvane::FOUND_NONE;
    std::string name;
    int32_t version = -1;   // >= 0: a file the job writes
};

Found find(const std::string& name)
{
    Runner& runner = The_Runner();
    if (auto known = runner.not_served.find(name); known != runner.not_served.end())
        return Found{orvane::FOUND_NONE, known->second, -1};
    for (;;) {
        WireWriter request;
        request.bytes(name).i32(runner.checkpointed.count(name) ? 1 : 0);
        WireMessage reply;
        if (!Send_To_Program(Wire::Find, request.body()) ||
            !orvane::Wire_Receive(runner.channel, &reply) || reply.type != Wire::Found)
            Leave(1);
        WireReader reader(reply.body);
        Found found;
        found.kind = reader.i32();
        found.name = reader.bytes();
        std::string text = reader.bytes();
        int32_t save_state_line = reader.i32();
        bool more = reader.i32() != 0;
        found.version = reader.i32();
        if (found.kind == orvane::FOUND_CHECKPOINT_FIRST) {
            runner.checkpointed.insert(name);
            Take_Snapshot(orvane::SNAPSHOT_JOB_FILE);
            continue;
        }
        if (found.name.empty())
            found.name = name;
        // A job's file may be written and read back in this pass.
        if (found.kind == orvane::FOUND_NONE && found.version < 0)
            runner.not_served[name] = found.name;
        if (found.kind == orvane::FOUND_PROGRAM_TEXT) {
            auto& served = runner.texts[found.name];
            if (!served)
                served = std::make_shared<ServedLines>();
            served->name = found.name;
            put_lines(served.get(), 0, text, save_state_line, more);
            runner.job_files.erase(found.name);
        } else if (found.kind == orvane::FOUND_JOB_FILE) {
            runner.job_files[found.name] = std::move(text);
            runner.texts.erase(found.name);
        }
        return found;
    }
}

void note_lookup(const std::string& asked, const Found& found)
{
    Runner& runner = The_Runner();
    for (const std::string* name : {&asked, &found.name}) {
        if (found.version >= 0) {
            runner.read_versions.emplace(*name, found.version);
            runner.consumed[*name] = CONSUMED_ALL;
        } else if (found.kind == orvane::FOUND_PROGRAM_TEXT) {
            note_consumed(*name, 0);
        } else {
            // Read from disk or not there: any text the program gives it
            // later comes too late.
            runner.consumed[*name] = CONSUMED_ALL;
        }
    }
}

template <typename Proc>
Proc real(const char* name)
{
    return reinterpret_cast<Proc>(dlsym(RTLD_NEXT, name));
}

}  // namespace

FILE* Real_Fopen(const char* path, const char* mode)
{
    static auto proc = real<FILE* (*)(const char*, const char*)>("fopen");
    return proc ? proc(path, mode) : nullptr;
}

int Real_Fflush(FILE* file)
{
    static auto proc = real<int (*)(FILE*)>("fflush");
    return proc ? proc(file) : EOF;
}

char* Real_Find_File(const char* name, int format, int must_exist)
{
    static auto proc = real<char* (*)(const char*, int, int)>("kpse_find_file");
    return proc ? proc(name, format, must_exist) : nullptr;
}

namespace {

void flush_outputs()
{
    Runner& runner = The_Runner();
    for (Output& output : runner.outputs)
        if (output.file)
            Real_Fflush(output.file);
    if (stderr)
        Real_Fflush(stderr);
}

}  // namespace

void Sync_Outputs()
{
    flush_outputs();
    for (Output& output : The_Runner().outputs)
        send_output(&output);
}

void Write_Outputs(WireWriter* body)
{
    flush_outputs();
    int32_t count = 0;
    for (const Output& output : The_Runner().outputs)
        count += output.pending.empty() ? 0 : 1;
    body->i32(count);
    for (Output& output : The_Runner().outputs)
        if (!output.pending.empty()) {
            body->bytes(output.name)
                .i64(output.length - static_cast<int64_t>(output.pending.size()))
                .bytes(output.pending);
            output.pending.clear();
        }
}

void Refresh_Text(ServedLines* text)
{
    int32_t consumed = The_Runner().consumed[text->name];
    if (consumed != CONSUMED_ALL)
        fetch_window(text, std::min<size_t>(static_cast<size_t>(consumed), text->lines.size()));
}

FILE* Open_Terminal(bool buffered)
{
    Runner& runner = The_Runner();
    if (!runner.terminal) {
        runner.outputs.push_back(Output{"", false, 0, "", nullptr});
        runner.terminal = &runner.outputs.back();
    }
    FILE* file = open_cookie(runner.terminal, "w", {nullptr, output_write, nullptr, nullptr});
    if (file && buffered)
        setvbuf(file, nullptr, _IOFBF, 1 << 16);
    else if (file)
        setvbuf(file, nullptr, _IONBF, 0);
    if (buffered)
        runner.terminal->file = file;
    return file;
}

}  // namespace orvane_preload

using namespace orvane_preload;

namespace {

// kpathsea finds a file of the document's folder by its path there, latex
// (working in that folder) as "./NAME": TeX names the file so in the
// source specials of the DVI, \currfilepath and the log. The file keeps
// latex's name; fopen and stat of it go to the folder.
char* in_folder_terms(char* found)
{
    Runner& runner = The_Runner();
    const std::string& folder = runner.document_folder;
    if (!found || folder.empty() || std::strncmp(found, folder.c_str(), folder.size()) != 0 ||
        found[folder.size()] != '/')
        return found;
    const std::string name = without_dot_slash(found + folder.size() + 1);
    if (!stays_inside(name))
        return found;
    runner.folder_files[name] = found;
    std::free(found);
    return strdup(("./" + name).c_str());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) char* kpse_find_file(const char* name, int format,
                                                                       int must_exist)
{
    Runner& runner = The_Runner();
    if (!runner.active || format != KPSE_TEX_FORMAT || !name || !stays_inside(without_dot_slash(name)))
        return Real_Find_File(name, format, must_exist);
    if (runner.flushing)
        return nullptr;
    std::string asked = without_dot_slash(name);
    if (runner.format_loaded && !runner.started) {
        // The format is in: this state serves every later restart.
        runner.started = true;
        runner.consumed.clear();
        runner.read_versions.clear();
        Take_Snapshot(orvane::SNAPSHOT_START);
    }
    // A file this pass wrote is in the folder latex works in, which its
    // lookups search first; nothing the program or an earlier pass holds
    // comes into it.
    if (const std::string* written = written_name(asked))
        return strdup(("./" + *written).c_str());
    Found found = find(asked);
    note_lookup(asked, found);
    if (found.kind == orvane::FOUND_NONE)
        return in_folder_terms(Real_Find_File(name, format, must_exist));
    std::string path = "./" + found.name;
    return strdup(path.c_str());
}

static FILE* preload_fopen(const char* path, const char* mode)
{
    Runner& runner = The_Runner();
    if (!runner.active || !path || !mode)
        return Real_Fopen(path, mode);
    std::string name = without_dot_slash(path);
    if (std::strpbrk(mode, "wa+")) {
        if (!stays_inside(name)) {
            errno = EACCES;
            return nullptr;
        }
        return open_output(name);
    }
    if (ends_with(name, ".fmt")) {
        // Read through its descriptor by zlib, before any snapshot.
        Note_Start_File(path);
        runner.format_loaded = true;
        return Real_Fopen(path, mode);
    }
    if (runner.written.count(name))
        return open_memory(written_text(name), true);
    auto text = runner.texts.find(name);
    if (text != runner.texts.end()) {
        auto* stream = new TextStream{text->second, 0, 0};
        FILE* file = open_cookie(stream, "r", {text_read, nullptr, nullptr, text_close});
        if (!file)
            delete stream;
        return file;
    }
    auto job_file = runner.job_files.find(name);
    if (job_file != runner.job_files.end())
        return open_memory(job_file->second, true);
    if (auto in_folder = runner.folder_files.find(name); in_folder != runner.folder_files.end())
        return open_private_copy(in_folder->second.c_str(), mode);
    if (!runner.format_loaded) {
        Note_Start_File(path);
        return Real_Fopen(path, mode);
    }
    return open_private_copy(path, mode);
}

namespace {

// The programs TeX's shell escape runs (makeindex, bibtex, extractbb) read
// the job's files in the folder they run in, as they do in latex's: the
// files this pass wrote are put there first, as they stand now.
void put_written_files_in_folder()
{
    Runner& runner = The_Runner();
    if (!runner.active || runner.flushing)
        return;
    for (const auto& entry : runner.written) {
        const std::string text = written_text(entry.first);
        FILE* file = Real_Fopen(entry.first.c_str(), "wb");
        if (!file)
            continue;
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size())
            std::fprintf(stderr, "Orvane: can't write %s for the shell escape\n", entry.first.c_str());
        std::fclose(file);
    }
}

// The environment of a program the shell escape starts. TEXMFOUTPUT names
// the document's folder so that the engine may read its main file by its
// absolute name under paranoid reading; the programs must not inherit it,
// as it would let them write absolute names there too (makeindex -o),
// through a link the folder holds. They read paranoid as the engine does,
// but for the two that apply the rule to the paths they find (extractbb
// for an image's size, makeindex for its style): under it they could read
// neither the document's folder nor the tree, and they read with TeX
// Live's default as under latex. Set while the program is started.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const char* command)
    {
        hold("TEXMFOUTPUT", nullptr);
        const std::string line = command ? command : "";
        const std::string program = line.substr(0, line.find_first_of(" \t"));
        if (program == "extractbb" || program == "makeindex")
            hold("openin_any", "a");
    }
    ~ChildEnvironment()
    {
        for (const auto& [name, value] : held_)
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

private:
    // The variable as the child gets it (none: unset); put back after.
    void hold(const char* name, const char* child_value)
    {
        const char* value = std::getenv(name);
        held_.emplace_back(name, std::make_pair(value != nullptr, std::string(value ? value : "")));
        if (child_value)
            setenv(name, child_value, 1);
        else
            unsetenv(name);
    }
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> held_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int system(const char* command)
{
    static auto proc = real<int (*)(const char*)>("system");
    put_written_files_in_folder();
    ChildEnvironment child_environment(command);
    return proc ? proc(command) : -1;
}

extern "C" __attribute__((visibility("default"))) FILE* popen(const char* command, const char* mode)
{
    static auto proc = real<FILE* (*)(const char*, const char*)>("popen");
    put_written_files_in_folder();
    ChildEnvironment child_environment(command);
    return proc ? proc(command, mode) : nullptr;
}

extern "C" __attribute__((visibility("default"))) FILE* fopen(const char* path, const char* mode)
{
    return preload_fopen(path, mode);
}

extern "C" __attribute__((visibility("default"))) FILE* fopen64(const char* path, const char* mode)
{
    return preload_fopen(path, mode);
}

namespace {

// The bytes a read of `name` would get, when this library serves the
// file from memory: written by this pass, an earlier pass's file, or a
// program text (the lines fetched so far).
bool served_size(const std::string& name, off_t* size)
{
    Runner& runner = The_Runner();
    if (runner.written.count(name)) {
        *size = static_cast<off_t>(written_text(name).size());
        return true;
    }
    if (auto job_file = runner.job_files.find(name); job_file != runner.job_files.end()) {
        *size = static_cast<off_t>(job_file->second.size());
        return true;
    }
    if (auto text = runner.texts.find(name); text != runner.texts.end()) {
        *size = 0;
        for (const std::string& line : text->second->lines)
            *size += static_cast<off_t>(line.size() + 1);
        return true;
    }
    return false;
}

}  // namespace

// TeX's file primitives (\pdffilemoddate, \pdffilesize, expl3's
// \file_timestamp:n) take the status of the path a lookup gave. A file
// this library serves is not in the run folder, where latex's job would
// find its own files (its log among them): the status is the one such a
// file would have, written now. LaTeX's metadata code reads the log's date
// at the last page and, without one, expands its "no value" mark forever.
extern "C" __attribute__((visibility("default"))) int stat(const char* path, struct stat* status) noexcept
{
    static auto proc = real<int (*)(const char*, struct stat*)>("stat");
    int result = proc ? proc(path, status) : -1;
    if (result == 0 || errno != ENOENT)
        return result;
    Runner& runner = The_Runner();
    std::string name = without_dot_slash(path);
    if (!runner.active || !stays_inside(name))
        return result;
    off_t size = 0;
    if (!served_size(name, &size)) {
        auto in_folder = runner.folder_files.find(name);
        return in_folder != runner.folder_files.end() && proc ? proc(in_folder->second.c_str(), status) : result;
    }
    *status = {};
    status->st_mode = S_IFREG | 0644;
    status->st_nlink = 1;
    status->st_uid = getuid();
    status->st_gid = getgid();
    status->st_size = size;
    status->st_blksize = static_cast<blksize_t>(DISK_BLOCK);
    status->st_blocks = (size + 511) / 512;
    status->st_atim.tv_sec = status->st_mtim.tv_sec = status->st_ctim.tv_sec = std::time(nullptr);
    return 0;
}

extern "C" __attribute__((visibility("default"))) size_t fwrite(const void* data, size_t size, size_t count,
                                                                 FILE* file)
{
    static auto proc = real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    Runner& runner = The_Runner();
    if (runner.active && !runner.flushing)
        for (const Output& output : runner.outputs)
            if (output.dvi && output.file == file)
                Note_Dvi_Write(data, size * count);
    return proc ? proc(data, size, count, file) : 0;
}

extern "C" __attribute__((visibility("default"))) int fflush(FILE* file)
{
    int result = Real_Fflush(file);
    Runner& runner = The_Runner();
    if (runner.active && file && file == stdout && runner.channel >= 0 && !runner.flushing)
        Terminal_Flushed();
    return result;
}
