/*
 * Turns the terminal text and files of a finished run into callback calls. Terminal text goes out
 * line by line, and on the way error lines are matched with the context lines that follow them, to
 * give the hook a column. One terminal record lives as long as the object, because its position
 * lets the next run roll back what the previous one wrote; the rollback must therefore come before
 * the new text. Output files each use a record of their own.
 */
#include "platform/orvane/orvane_outputs.h"

#include "platform/orvane/orvane_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orvane {

namespace {

// Writes in pieces the callbacks' int length can hold.
bool write_all(TeXFileRec* file, const std::string& text, const OutputProcs& procs)
{
    // A text of 2.5 MiB goes out as two full pieces and a half one; the first refused piece ends
    // the writing.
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
        // At most nine digits pass, which keeps the number within an int for atoi.
        if (digits == colon + 1 || digits - colon > 10 || text.compare(digits, 2, ": ") != 0)
            continue;
        error->file = text.substr(0, colon);
        while (error->file.compare(0, 2, "./") == 0)
            error->file.erase(0, 2);
        error->line = std::atoi(text.c_str() + colon + 1);
        error->text = text.substr(digits + 2);
        // The fields are already filled here, so `error` has meaning only when the result is true.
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

Outputs::Outputs()
{
    terminal_.kind = TEXFILE_KIND_TERMINAL;
    terminal_.mode = TEXFILE_MODE_UNBOUND;
    terminal_.name = Name_Record("");
}

void Outputs::rollback_terminal(const OutputProcs& procs)
{
    // An unbound terminal has received no text yet, so there is nothing to take back.
    if (procs.redirect && procs.seek && terminal_.mode == TEXFILE_MODE_BOUND)
        procs.seek(&terminal_, run_start_);
}

int32_t Outputs::write_line(const std::string& line, const OutputProcs& procs)
{
    std::string text = line + "\n";
    if (procs.redirect && procs.write)
        write_all(&terminal_, text, procs);
    else
        std::fwrite(text.data(), 1, text.size(), stderr);
    return static_cast<int32_t>(text.size());
}

std::string Outputs::write_terminal(const std::string& text, const OutputProcs& procs)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        // A final newline adds no empty line, but blank lines within the text are kept.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::string last_error;
    int32_t written = 0;
    ErrorLine pending;
    bool have_pending = false;
    auto report = [&](int column) {
        if (have_pending && procs.error_hook)
            procs.error_hook(pending.file.c_str(), pending.line, column);
        // Cleared even without a hook, so one error is never reported twice.
        have_pending = false;
    };
    for (const auto& line : lines) {
        ErrorLine error;
        bool is_error = Parse_Error_Line(line, &error);
        // The earlier error is reported before the new error line is written, while the terminal
        // still ends with its own text.
        if (is_error)
            report(0);
        written += write_line(line, procs);
        if (is_error) {
            pending = error;
            have_pending = true;
            last_error = line;
        } else if (have_pending) {
            int column = Context_Column(line, pending.line);
            if (column >= 0)
                report(column);
        }
    }
    report(0);
    // The program binds the terminal at its first write, after whatever
    // its console already holds: the run began where its text began.
    if (terminal_.mode == TEXFILE_MODE_BOUND)
        run_start_ = terminal_.position - written;
    return last_error;
}

void Outputs::write_file(const std::string& name, const std::string& text, bool complete,
                         const OutputProcs& procs)
{
    if (!procs.redirect || !procs.open || !procs.write)
        return;
    TeXFileRec file{};
    file.mode = TEXFILE_MODE_UNBOUND;
    file.name = Name_Record(name);
    // A file the program refuses to open is skipped, with no close call.
    if (procs.open(&file, 0) != 1)
        return;
    write_all(&file, text, procs);
    if (procs.close)
        procs.close(&file, complete ? 1 : 0);
    if (!complete && procs.reversion)
        procs.reversion(name.c_str(), -1, 0, 0);
}

}  // namespace orvane
