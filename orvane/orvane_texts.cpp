#include "orvane/orvane_texts.h"

#include <cstdint>
#include <string_view>

#include "orvane/orvane_input_names.h"
#include "orvane/orvane_job.h"
#include "orvane/orvane_names.h"
#include "orvane/orvane_wire.h"

namespace orvane {

namespace {

// TeX Live's own input buffer size: a longer line is cut by the callback,
// as the engine would cut it.
constexpr int LINE_ROOM = 200000;
// Earlier versions of a job's file kept to compare a pass's reading with.
constexpr size_t KEPT_VERSIONS = 4;
// The text one window holds at most (a longer line comes alone): a dozen
// pages of a document. The first window after an edit holds what the
// edit's page and the next usually need: each line the program serves is
// a call on its thread, which may be painting.
constexpr size_t WINDOW_BYTES = 32 * 1024;
constexpr size_t EDITED_WINDOW_BYTES = 8 * 1024;
// How many lines the window made ahead takes between two looks at whether
// the engine waits (and before the first).
constexpr size_t LINES_BETWEEN_LOOKS = 8;

// The lines of the document's .aux that its read at \begin{document}
// passes over.
constexpr std::string_view WRITEFILE = "\\@writefile{";

// The text without the lines that begin with \@writefile.
std::string without_writefile_lines(const std::string& text)
{
    std::string kept;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, WRITEFILE.size(), WRITEFILE) != 0)
            kept.append(text, at, end - at);
        at = end;
    }
    return kept;
}

// The next complete line of `text` from `*at` on, its end included (the
// lines that begin with \@writefile passed over with `skip_writefile`);
// false when no complete line is left.
bool next_line(const std::string& text, bool skip_writefile, size_t* at, std::string_view* line)
{
    for (;;) {
        size_t end = text.find('\n', *at);
        if (end == std::string::npos)
            return false;
        *line = std::string_view(text).substr(*at, end + 1 - *at);
        *at = end + 1;
        if (!(skip_writefile && line->substr(0, WRITEFILE.size()) == WRITEFILE))
            return true;
    }
}

}  // namespace

void Texts::reset(const std::string& main_file)
{
    for (auto& [name, served] : served_)
        if (served.bound && procs_.close)
            procs_.close(&served.record);
    served_.clear();
    stored_.clear();
    following_ = prepared_ = Ahead{};
    loading_ = nullptr;
    main_file_ = main_file;
    job_prefix_ = main_file.empty() ? "" : Job_Name(main_file) + ".";
}

void Texts::set_procs(const InputProcs& procs, bool redirect)
{
    procs_ = procs;
    redirect_ = redirect;
}

bool Texts::is_job_file(const std::string& name) const
{
    if (stored_.count(name))
        return true;
    return !job_prefix_.empty() && name != main_file_ && name.compare(0, job_prefix_.size(), job_prefix_) == 0;
}

Texts::Served* Texts::open(const std::string& name)
{
    auto found = served_.find(name);
    if (found != served_.end() && found->second.bound)
        return &found->second;
    if (!redirect_ || !procs_.open || !procs_.line)
        return nullptr;
    Served& served = served_[name];
    served.record = TeXFileRec{};
    served.record.mode = TEXFILE_MODE_UNBOUND;
    served.record.name = Name_Record(name);
    if (procs_.open(&served.record) != 1 || served.record.served != 1) {
        served_.erase(name);
        return nullptr;
    }
    served.bound = true;
    served.lines.clear();
    served.starts.assign(1, served.record.position);
    served.complete = false;
    served.save_state_line = -1;
    return &served;
}

bool Texts::load_line(Served* served)
{
    if (served->complete || !served->bound)
        return false;
    line_room_.resize(LINE_ROOM);
    loading_ = served;
    served->record.position = served->starts.back();
    int length = procs_.line(&served->record, line_room_.data(), LINE_ROOM);
    loading_ = nullptr;
    if (length <= 0) {
        // 0: the buffer went away; it is looked up again next time.
        if (length == 0)
            served->bound = false;
        served->complete = true;
        return false;
    }
    std::string text(line_room_.data(), static_cast<size_t>(std::min(length, LINE_ROOM)));
    // The program ends each line with a blank; TeX drops trailing blanks
    // anyway.
    if (!text.empty() && text.back() == ' ')
        text.pop_back();
    served->lines.push_back(std::move(text));
    served->starts.push_back(served->record.position);
    return true;
}

void Texts::save_state_requested()
{
    if (loading_)
        loading_->save_state_line = static_cast<int32_t>(loading_->lines.size());
}

TextWindow Texts::window(Served* served, int32_t first, size_t limit, size_t* end,
                         const std::function<bool()>& stop)
{
    TextWindow window;
    size_t line = static_cast<size_t>(std::max(first, 0));
    while (served->lines.size() < line && load_line(served)) {
    }
    if (limit != SIZE_MAX)
        window.text.reserve(limit + 1024);
    for (size_t added = 0; window.text.size() < limit; ++added) {
        if (line >= served->lines.size()) {
            const bool look = stop && added > 0 && added % LINES_BETWEEN_LOOKS == 0;
            if ((look && stop()) || !load_line(served))
                break;
        }
        window.text += served->lines[line++];
        window.text += '\n';
    }
    describe(*served, first, line, &window);
    if (end)
        *end = line;
    return window;
}

void Texts::describe(const Served& served, int32_t first, size_t end, TextWindow* window)
{
    window->more = end < served.lines.size() || (!served.complete && served.bound);
    window->save_state_line = served.save_state_line >= first ? served.save_state_line : -1;
}

size_t Texts::next_window_bytes(const Served& served)
{
    return served.edited ? EDITED_WINDOW_BYTES : WINDOW_BYTES;
}

TextWindow Texts::next_window(const std::string& name, Served* served, int32_t first)
{
    TextWindow window;
    size_t end = 0;
    if (prepared_.name == name && prepared_.first == first) {
        // Its lines are those the program serves now (an edit would have
        // dropped it); what follows them may have changed since.
        window.text = std::move(prepared_.text);
        end = prepared_.end;
        describe(*served, first, end, &window);
    } else {
        window = this->window(served, first, next_window_bytes(*served), &end);
    }
    served->edited = false;
    prepared_ = Ahead{};
    following_ = window.more ? Ahead{name, static_cast<int32_t>(end), 0, ""} : Ahead{};
    return window;
}

void Texts::prepare_next(const std::function<bool()>& engine_waits)
{
    auto found = served_.find(following_.name);
    if (found == served_.end() || (prepared_.name == following_.name && prepared_.first == following_.first))
        return;
    prepared_ = following_;
    prepared_.text = window(&found->second, prepared_.first, WINDOW_BYTES, &prepared_.end, engine_waits).text;
}

void Texts::prepare_from(const std::string& name, int32_t first)
{
    auto found = served_.find(name);
    if (found == served_.end() || !found->second.bound)
        return;
    Served& served = found->second;
    prepared_ = Ahead{name, first, 0, ""};
    prepared_.text = window(&served, first, next_window_bytes(served), &prepared_.end).text;
}

TextAnswer Texts::find(const std::string& name, bool already)
{
    TextAnswer answer;
    answer.name = name;
    const std::vector<std::string> candidates = Tex_Input_Names(name);
    auto stored = stored_.end();
    for (auto candidate = candidates.begin(); candidate != candidates.end() && stored == stored_.end(); ++candidate)
        stored = stored_.find(*candidate);
    if (stored != stored_.end() || is_job_file(name)) {
        if (!already) {
            answer.kind = FOUND_CHECKPOINT_FIRST;
            return answer;
        }
        if (stored != stored_.end()) {
            answer.kind = FOUND_JOB_FILE;
            answer.name = stored->first;
            answer.version = stored->second.version;
            answer.lines.text = stored->second.content;
            return answer;
        }
        answer.version = 0;
    }
    for (const auto& candidate : candidates)
        if (Served* served = open(candidate)) {
            answer.name = candidate;
            if (answer.version == 0) {
                // The job's file as an earlier run left it in the document's
                // folder: the first version of it, so that a pass writing it
                // unchanged is not typeset again.
                answer.lines = window(served, 0, SIZE_MAX);
                store(candidate, answer.lines.text);
                answer.kind = FOUND_JOB_FILE;
                answer.version = stored_.at(candidate).version;
                return answer;
            }
            answer.kind = FOUND_PROGRAM_TEXT;
            answer.lines = next_window(candidate, served, 0);
            return answer;
        }
    answer.kind = FOUND_NONE;
    answer.name = candidates.front();
    return answer;
}

TextWindow Texts::lines_from(const std::string& name, int32_t first)
{
    auto found = served_.find(name);
    return found == served_.end() ? TextWindow{} : next_window(name, &found->second, first);
}

bool Texts::invalidate(const std::string& name, int line)
{
    auto found = served_.find(name);
    if (found == served_.end())
        return false;
    Served& served = found->second;
    if (prepared_.name == name)
        prepared_ = Ahead{};
    if (following_.name == name)
        following_ = Ahead{};
    size_t keep = static_cast<size_t>(std::max(line - 1, 0));
    if (served.lines.size() > keep) {
        served.lines.resize(keep);
        served.starts.resize(keep + 1);
    }
    if (served.save_state_line >= static_cast<int32_t>(keep))
        served.save_state_line = -1;
    served.complete = false;
    served.edited = true;
    return true;
}

void Texts::invalidate_all()
{
    for (auto& [name, served] : served_)
        invalidate(name, 1);
}

int32_t Texts::line_beginning(const std::string& name, const std::string& head)
{
    auto found = served_.find(name);
    if (found == served_.end() || !found->second.bound)
        return 0;
    Served& served = found->second;
    for (size_t line = 0; line < served.lines.size() || load_line(&served); ++line)
        if (served.lines[line].compare(0, head.size(), head) == 0)
            return static_cast<int32_t>(line + 1);
    return 0;
}

void Texts::store(const std::string& name, const std::string& content)
{
    Stored& stored = stored_[name];
    if (stored.version == 0 || stored.content != content) {
        if (stored.version > 0) {
            stored.earlier[stored.version] = std::move(stored.content);
            if (stored.earlier.size() > KEPT_VERSIONS)
                stored.earlier.erase(stored.earlier.begin());
        }
        stored.content = content;
        ++stored.version;
    }
}

bool Texts::changed_in_effect(const std::string& name, const Stored& stored, int32_t version) const
{
    if (stored.version == version)
        return false;
    auto earlier = stored.earlier.find(version);
    if (name != job_prefix_ + "aux" || earlier == stored.earlier.end())
        return true;
    return without_writefile_lines(earlier->second) != without_writefile_lines(stored.content);
}

bool Texts::may_end_as_read(const std::string& name, int32_t version, const std::string& written, uint32_t cuts,
                            ReadAgreement* agreed) const
{
    auto stored = stored_.find(name);
    if (stored == stored_.end())
        return true;
    const std::string* read = &stored->second.content;
    if (version != stored->second.version) {
        auto earlier = stored->second.earlier.find(version);
        if (earlier == stored->second.earlier.end())
            return true;
        read = &earlier->second;
    }
    const bool skip_writefile = name == job_prefix_ + "aux";
    size_t at_written = 0, at_read = 0;
    if (agreed && agreed->version == version && agreed->cuts == cuts && agreed->written <= written.size() &&
        agreed->read <= read->size()) {
        at_written = agreed->written;
        at_read = agreed->read;
    }
    // Complete lines only: the line being written may yet become the one read.
    for (std::string_view line; next_line(written, skip_writefile, &at_written, &line);) {
        std::string_view expected;
        if (!next_line(*read, skip_writefile, &at_read, &expected) || expected != line)
            return false;
    }
    if (agreed)
        *agreed = ReadAgreement{version, cuts, at_written, at_read};
    return true;
}

std::vector<std::string> Texts::changed_since(const std::map<std::string, int32_t>& read_versions) const
{
    std::vector<std::string> changed;
    for (const auto& [name, version] : read_versions) {
        auto stored = stored_.find(name);
        if (stored != stored_.end() && changed_in_effect(name, stored->second, version))
            changed.push_back(name);
    }
    return changed;
}

}  // namespace orvane
