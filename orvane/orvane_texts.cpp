#include "orvane/orvane_texts.h"

#include <string_view>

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

bool has_extension(const std::string& name)
{
    size_t slash = name.find_last_of('/');
    return name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

}  // namespace

void Texts::reset(const std::string& main_file)
{
    for (auto& [name, served] : served_)
        if (served.bound && procs_.close)
            procs_.close(&served.record);
    served_.clear();
    stored_.clear();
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

void Texts::load(Served* served)
{
    std::vector<char> line(LINE_ROOM);
    loading_ = served;
    served->record.position = served->starts.back();
    while (!served->complete) {
        int length = procs_.line(&served->record, line.data(), LINE_ROOM);
        if (length <= 0) {
            // 0: the buffer went away; it is looked up again next time.
            if (length == 0)
                served->bound = false;
            served->complete = true;
            break;
        }
        std::string text(line.data(), static_cast<size_t>(std::min(length, LINE_ROOM)));
        // The program ends each line with a blank; TeX drops trailing
        // blanks anyway.
        if (!text.empty() && text.back() == ' ')
            text.pop_back();
        served->lines.push_back(std::move(text));
        served->starts.push_back(served->record.position);
    }
    loading_ = nullptr;
}

void Texts::save_state_requested()
{
    if (loading_)
        loading_->save_state_line = static_cast<int32_t>(loading_->lines.size());
}

std::string Texts::join(const Served& served, int32_t first) const
{
    std::string text;
    for (size_t i = static_cast<size_t>(std::max(first, 0)); i < served.lines.size(); ++i) {
        text += served.lines[i];
        text += '\n';
    }
    return text;
}

TextAnswer Texts::find(const std::string& name, bool already)
{
    TextAnswer answer;
    answer.name = name;
    if (is_job_file(name)) {
        if (!already) {
            answer.kind = FOUND_CHECKPOINT_FIRST;
            return answer;
        }
        auto stored = stored_.find(name);
        answer.version = stored == stored_.end() ? 0 : stored->second.version;
        if (stored != stored_.end()) {
            answer.kind = FOUND_JOB_FILE;
            answer.text = stored->second.content;
            return answer;
        }
    }
    std::vector<std::string> candidates;
    if (!has_extension(name))
        candidates.push_back(name + ".tex");
    candidates.push_back(name);
    for (const auto& candidate : candidates)
        if (Served* served = open(candidate)) {
            load(served);
            answer.name = candidate;
            answer.text = join(*served, 0);
            if (answer.version == 0) {
                // The job's file as an earlier run left it in the document's
                // folder: the first version of it, so that a pass writing it
                // unchanged is not typeset again.
                store(name, answer.text);
                answer.kind = FOUND_JOB_FILE;
                answer.version = stored_.at(name).version;
                return answer;
            }
            answer.kind = FOUND_PROGRAM_TEXT;
            answer.save_state_line = served->save_state_line;
            return answer;
        }
    answer.kind = FOUND_NONE;
    answer.name = candidates.front();
    return answer;
}

std::string Texts::lines_from(const std::string& name, int32_t first, int32_t* save_state_line)
{
    *save_state_line = -1;
    auto found = served_.find(name);
    if (found == served_.end())
        return "";
    Served& served = found->second;
    if (!served.complete && served.bound)
        load(&served);
    if (served.save_state_line >= first)
        *save_state_line = served.save_state_line;
    return join(served, first);
}

bool Texts::invalidate(const std::string& name, int line)
{
    auto found = served_.find(name);
    if (found == served_.end())
        return false;
    Served& served = found->second;
    size_t keep = static_cast<size_t>(std::max(line - 1, 0));
    if (served.lines.size() > keep) {
        served.lines.resize(keep);
        served.starts.resize(keep + 1);
    }
    if (served.save_state_line >= static_cast<int32_t>(keep))
        served.save_state_line = -1;
    served.complete = false;
    return true;
}

void Texts::invalidate_all()
{
    for (auto& [name, served] : served_)
        invalidate(name, 1);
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

bool Texts::may_end_as_read(const std::string& name, int32_t version, const std::string& written) const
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
    // Complete lines only: the line being written may yet become the one read.
    for (std::string_view line; next_line(written, skip_writefile, &at_written, &line);) {
        std::string_view expected;
        if (!next_line(*read, skip_writefile, &at_read, &expected) || expected != line)
            return false;
    }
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
