#include "tools/texincr/texincr_session.h"

#include <algorithm>
#include <chrono>

#include "tools/texincr/texincr_pages.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TeXPauseRequest goal(int pages) { return {-1, 0, 0, pages, -1000000}; }

// The engine's command line as the word processor builds it.
struct EngineArgs {
    std::vector<std::string> texts;
    std::vector<char*> argv;
    explicit EngineArgs(const std::string& file)
        : texts{"tex.exe", "-progname=latex", "-fmt=latex", "-int=scrollmode", "-ipc", "-srcinfo=14", file}
    {
        for (auto& text : texts)
            argv.push_back(text.data());
    }
};

}  // namespace

TexincrSession::TexincrSession(const EngineEntries& engine, ProgramBuffers& program, const std::string& name)
    : engine_(engine), program_(program), name_(name), buffer_(engine.DVIBUF_Init(1))
{
}

FullRun TexincrSession::typeset_all()
{
    EngineArgs args(name_);
    TeXPauseRequest all = goal(0);
    auto start = Clock::now();
    int condition = engine_.StartTeX(static_cast<int>(args.argv.size()), args.argv.data(), &all);
    return {condition >= 0, buffer_->page_count, ms_since(start)};
}

EditResult TexincrSession::apply(const TexincrEdit& edit)
{
    EditResult result;
    std::vector<std::string>& lines = program_.buffers[name_];
    result.line = std::min<int>(edit.line, static_cast<int>(lines.size()) + (edit.insert ? 1 : 0));
    if (result.line < 1 || (!edit.insert && lines.empty()))
        return result;
    result.applied = true;
    // The viewer is showing the page being typed on.
    show_line(result.line);
    int looking_at = Page_Of_Line(engine_, buffer_, name_, result.line) + 1;
    std::vector<std::string> before = Visible_Pages(engine_, buffer_);

    auto start = Clock::now();
    if (edit.insert)
        lines.insert(lines.begin() + (result.line - 1), edit.text);
    else
        lines.erase(lines.begin() + (result.line - 1));
    engine_.InvalidatePages(name_.c_str(), result.line);
    result.page = wait_for_edit_page(before, result.line, looking_at) + 1;
    result.ms = ms_since(start);
    return result;
}

void TexincrSession::finish()
{
    TeXPauseRequest all = goal(0);
    engine_.ContinueTeX(&all);
}

// Asks for one page more at a time until a page shows material of a line
// after `line` (the page holding `line` is complete) or no more come.
void TexincrSession::show_line(int line)
{
    for (;;) {
        for (int page = buffer_->page_count - 1; page >= 0; --page)
            for (int at : Source_Lines(engine_, buffer_, page, name_))
                if (at > line)
                    return;
        if (!buffer_->more_pages)
            return;
        TeXPauseRequest next = goal(buffer_->page_count + 1);
        engine_.ContinueTeX(&next);
    }
}

// Asks for one page more at a time until the first page that differs from
// `before` is readable, or the pages have gone past the edited line
// without a change; the page (0-based).
int TexincrSession::wait_for_edit_page(const std::vector<std::string>& before, int line, int looking_at)
{
    // The viewer asks for the page it shows first, then for one more.
    TeXPauseRequest shown = goal(looking_at);
    engine_.ContinueTeX(&shown);
    for (;;) {
        // Compared where the buffer holds them: a copy of every page would
        // cost the time of a long document's length.
        const int shown = buffer_->page_count;
        for (int page = 0; page < shown; ++page)
            if (page >= static_cast<int>(before.size()) || Page_Bytes(engine_, buffer_, page) != before[page])
                return page;
        for (int page = shown - 1; page >= 0; --page)
            for (int at : Source_Lines(engine_, buffer_, page, name_))
                if (at > line)
                    return page;
        if (!buffer_->more_pages)
            return std::max(0, shown - 1);
        TeXPauseRequest next = goal(buffer_->page_count + 1);
        engine_.ContinueTeX(&next);
    }
}
