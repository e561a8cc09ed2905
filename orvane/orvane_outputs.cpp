#include "orvane/orvane_outputs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "orvane/orvane_names.h"

namespace orvane {

namespace {

// Writes in pieces the callbacks' int length can hold.
bool write_all(TeXFileRec* file, const std::string& text, const OutputProcs& procs)
{
    constexpr size_t PIECE = 1 << 20;
    for (size_t at = 0; at < text.size(); at += PIECE) {
        size_t n = std::min(PIECE, text.size() - at);
        if (procs.write(file, text.data() + at, static_cast<int>(n)) != 1)
            return false;
    }
    return true;
}

}  // namespace

bool Parse_Error_Line(const std::string& text, ErrorLine* error)
{
    // The file name may itself hold ':'; the line number is the last
    // ":digits: " of the line's start.
    for (size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
        size_t digits = colon + 1;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        if (digits == colon + 1 || digits - colon > 10 || text.compare(digits, 2, ": ") != 0)
            continue;
        error->file = text.substr(0, colon);
        while (error->file.compare(0, 2, "./") == 0)
            error->file.erase(0, 2);
        error->line = std::atoi(text.c_str() + colon + 1);
        error->text = text.substr(digits + 2);
        return !error->file.empty();
    }
    return false;
}

int Context_Column(const std::string& text, int line)
{
    std::string head = "l." + std::to_string(line) + " ";
    if (text.compare(0, head.size(), head) != 0)
        return -1;
    return static_cast<int>(text.size() - head.size());
}

int Context_Line(const std::string& text)
{
    if (text.compare(0, 2, "l.") != 0)
        return -1;
    size_t digits = 2;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 2 || digits - 2 > 9 || digits >= text.size() || text[digits] != ' ')
        return -1;
    return std::atoi(text.c_str() + 2);
}

namespace {

// "! text": an error of TeX's without a file name, except the lines that
// only end the run after another error, and the engine's own messages.
bool is_bare_error(const std::string& line)
{
    return line.compare(0, 2, "! ") == 0 && line != "! Emergency stop." && line.compare(0, 5, "!  ==>") != 0 &&
           line.compare(0, 10, "! Orvane: ") != 0;
}

}  // namespace

Outputs::Outputs()
{
    terminal_.kind = TEXFILE_KIND_TERMINAL;
    terminal_.mode = TEXFILE_MODE_UNBOUND;
    terminal_.name = Name_Record("");
}

void Outputs::set_procs(const OutputProcs& procs)
{
    if (procs.write != procs_.write || procs.open != procs_.open)
        forget_terminal();
    procs_ = procs;
}

void Outputs::forget_terminal()
{
    terminal_.mode = TEXFILE_MODE_UNBOUND;
    terminal_.position = 0;
    job_start_ = -1;
}

void Outputs::start_job(const std::string& main_file)
{
    main_file_ = main_file;
    files_.clear();
    line_.clear();
    error_pending_ = false;
    reported_at_end_ = false;
    last_error_.clear();
    job_start_ = terminal_.mode == TEXFILE_MODE_BOUND ? terminal_.position : -1;
}

void Outputs::rollback_job()
{
    OutputsMark start;
    start.terminal = job_start_ >= 0 ? job_start_ : 0;
    rollback(start);
    last_error_.clear();
}

void Outputs::report(int column)
{
    if (error_pending_ && procs_.error_hook)
        procs_.error_hook(error_.file.c_str(), error_.line, column);
    if (error_pending_ && error_.line == 0 && error_.file == main_file_)
        reported_at_end_ = true;
    error_pending_ = false;
}

void Outputs::line_done(const std::string& line)
{
    ErrorLine error;
    if (Parse_Error_Line(line, &error)) {
        report(0);
        error_ = error;
        error_pending_ = true;
        last_error_ = line;
    } else if (is_bare_error(line) && !main_file_.empty()) {
        // Its line comes with its context line, if any; without one (a
        // file that ended inside an argument) it is reported as line 0.
        report(0);
        error_ = ErrorLine{main_file_, 0, line.substr(2)};
        error_pending_ = true;
        last_error_ = line;
    } else if (line == "! Emergency stop." && !main_file_.empty()) {
        // An emergency stop whose context is the terminal's first line
        // ("<*> doc.tex") is an error of its own: the main file ended
        // without \end{document} ("*** (job aborted, no legal \end
        // found)"). Reported as line 0, which the program places on the
        // file's last line. One after another error (a file not found,
        // "<read *>") only ends the run.
        report(0);
        error_ = ErrorLine{main_file_, -1, line.substr(2)};
        error_pending_ = true;
    } else if (line.compare(0, 2, "! ") == 0) {
        // The run ends after an error: one still waiting for a context
        // line gets none.
        report(0);
    } else if (error_pending_ && error_.line < 0) {
        error_.line = 0;
        // A run that already ended inside the file (an argument left open
        // at its end) has its error there: the stop is not a second one.
        if (line.compare(0, 4, "<*> ") == 0 && !reported_at_end_) {
            last_error_ = "! " + error_.text;
            report(0);
        }
        error_pending_ = false;
    } else if (error_pending_) {
        if (error_.line == 0)
            error_.line = std::max(0, Context_Line(line));
        int column = Context_Column(line, error_.line);
        if (column >= 0)
            report(column);
    }
}

void Outputs::terminal(const std::string& text)
{
    // The program marks an error at the last line its console holds when
    // the error is reported: the lines go to it one by one, each after
    // the errors it completes (its context line), so that the mark falls
    // on the error's own message, not on a later error's.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        line_.append(text, start, next - start - (end == std::string::npos ? 0 : 1));
        if (end != std::string::npos) {
            line_done(line_);
            line_.clear();
        }
        terminal_piece(text.substr(start, next - start));
        start = next;
    }
}

void Outputs::terminal_piece(const std::string& text)
{
    if (procs_.redirect && procs_.write) {
        write_all(&terminal_, text, procs_);
        // The program binds the terminal at its first write, after
        // whatever its console already holds: the job began there.
        if (job_start_ < 0 && terminal_.mode == TEXFILE_MODE_BOUND)
            job_start_ = terminal_.position - static_cast<int32_t>(text.size());
    } else {
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

void Outputs::file_write(const std::string& name, int64_t offset, const std::string& data)
{
    if (!procs_.redirect || !procs_.open || !procs_.write || offset < 0)
        return;
    File& file = files_[name];
    if (!file.record.name) {
        file.record.mode = TEXFILE_MODE_UNBOUND;
        file.record.name = Name_Record(name);
    }
    if (!file.open || offset < file.length) {
        // Opening at a position rewrites the file from there, as a seek does.
        bool reopened = file.open && procs_.seek && procs_.seek(&file.record, static_cast<int32_t>(offset)) == 1;
        if (!reopened && procs_.open(&file.record, static_cast<int32_t>(offset)) != 1)
            return;
        file.open = true;
        cut(&file, offset);
    }
    if (offset != file.length)
        return;
    write_all(&file.record, data, procs_);
    file.content += data;
    file.length += static_cast<int64_t>(data.size());
}

std::string Outputs::file_close(const std::string& name, int64_t length)
{
    if (length == 0)
        // Nothing came to open the file at its first write: it is opened
        // here, so that the program's copy is emptied too.
        file_write(name, 0, "");
    auto found = files_.find(name);
    if (found == files_.end())
        return "";
    File& file = found->second;
    if (file.open && procs_.close)
        procs_.close(&file.record, 1);
    file.open = false;
    return file.content;
}

const std::string* Outputs::open_file_text(const std::string& name) const
{
    auto found = files_.find(name);
    return found != files_.end() && found->second.open ? &found->second.content : nullptr;
}

void Outputs::abandon_open_files()
{
    for (auto& [name, file] : files_) {
        if (!file.open)
            continue;
        if (procs_.close)
            procs_.close(&file.record, 0);
        if (procs_.reversion)
            procs_.reversion(name.c_str(), -1, 0, 0);
        file.open = false;
    }
}

uint32_t Outputs::file_cuts(const std::string& name) const
{
    auto found = files_.find(name);
    return found != files_.end() ? found->second.cuts : 0;
}

OutputsMark Outputs::mark() const
{
    OutputsMark mark;
    mark.terminal = terminal_.mode == TEXFILE_MODE_BOUND ? terminal_.position : 0;
    mark.line = line_;
    mark.error = error_;
    mark.error_pending = error_pending_;
    mark.reported_at_end = reported_at_end_;
    for (const auto& [name, file] : files_)
        if (file.open)
            mark.open_files[name] = file.length;
    return mark;
}

void Outputs::rollback(const OutputsMark& mark)
{
    if (procs_.redirect && procs_.seek && terminal_.mode == TEXFILE_MODE_BOUND &&
        mark.terminal < terminal_.position)
        procs_.seek(&terminal_, mark.terminal);
    line_ = mark.line;
    error_ = mark.error;
    error_pending_ = mark.error_pending;
    reported_at_end_ = mark.reported_at_end;
    for (auto& [name, file] : files_) {
        auto open = mark.open_files.find(name);
        if (open == mark.open_files.end() || !procs_.redirect)
            continue;
        int64_t length = open->second;
        if (!file.open) {
            if (!procs_.open || procs_.open(&file.record, static_cast<int32_t>(length)) != 1)
                continue;
            file.open = true;
        } else if (length < file.length && procs_.seek) {
            procs_.seek(&file.record, static_cast<int32_t>(length));
        }
        cut(&file, length);
    }
}

void Outputs::cut(File* file, int64_t length)
{
    file->length = std::min<int64_t>(length, static_cast<int64_t>(file->content.size()));
    if (file->length < static_cast<int64_t>(file->content.size())) {
        file->content.resize(static_cast<size_t>(file->length));
        ++file->cuts;
    }
}

}  // namespace orvane
