#include "orvane/orvane_engine.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "orvane/orvane_wire.h"

namespace orvane {

namespace {

// A pass whose job files (aux, toc...) came out different from what it
// read is typeset again from before the first of them was read; this
// bounds the rounds of one request.
constexpr int MAX_RERUNS = 4;
// Page snapshots are due by the rules of orvane_page_policy.h, which the
// runner applies itself: it asks the program only where one is due or
// where it pauses, and goes on through the other pages while the program
// takes their outputs. The program refuses a due snapshot when the pass is
// sure to be typeset again.

// How often a raised flag is looked at while the runner works quietly.
constexpr int POLL_MS = 20;
// A paused runner takes a snapshot in a fork's time; one that takes longer
// is let go.
constexpr int HOLD_WAIT_MS = 10000;

enum class Outcome { Paused, Ended, Crashed, Interrupted, Stopped };

bool ends_with(const std::string& text, const char* tail)
{
    size_t n = std::char_traits<char>::length(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

std::string current_folder()
{
    std::vector<char> path(4096);
    return getcwd(path.data(), path.size()) ? std::string(path.data()) : std::string(".");
}

void tell_terminal(Engine& engine, const std::string& text)
{
    engine.outputs.terminal_line("! Orvane: " + text);
}

// The pages shown: up to the goal (all for goal <= 0), never fewer than
// already shown, never more than are typeset.
void show_pages(Engine& engine, int goal)
{
    int typeset = engine.image.page_count();
    engine.visible = goal <= 0 ? typeset : std::min(typeset, std::max(goal, engine.visible));
    Engine_Publish(engine);
}

bool more_can_come(const Engine& engine)
{
    return engine.runner != RunnerState::Ended || engine.resume_from >= 0 || engine.rerun_owed ||
           engine.visible < engine.image.page_count();
}

// No process left: the next request starts the job's engine afresh.
void forget_processes(Engine& engine)
{
    engine.tree.kill_all();
    engine.snapshots.clear();
    engine.runner = RunnerState::None;
    engine.runner_parent = -1;
    engine.runner_origin = -1;
    engine.resume_from = -1;
    engine.spare_holder = -1;
    engine.refresh.clear();
    engine.page_marks.clear();
    engine.ahead_from = -1;
    engine.ahead_waits = 0;
    engine.ahead_goes_on = false;
    engine.gaps_given_up.clear();
    engine.rerun_owed = false;
    engine.state = ORVANE_IDLE;
}

// Goes back to snapshot `index` (-1: the very beginning): the outputs and
// pages it had, the snapshots after it ended; the next request resumes it,
// in the paused runner itself with `keep_runner`.
void go_back_to(Engine& engine, int index, bool keep_runner = false)
{
    if (!keep_runner) {
        engine.tree.drop_runner();
        engine.runner_origin = -1;
    }
    engine.runner = RunnerState::None;
    engine.refresh.clear();
    engine.colors_current = false;
    engine.ahead_from = -1;
    engine.ahead_waits = 0;
    engine.ahead_goes_on = false;
    if (index < 0) {
        forget_processes(engine);
        engine.outputs.rollback_job();
        engine.image = DviImage{};
        engine.visible = 0;
        return;
    }
    engine.snapshots.discard_after(index);
    engine.resume_for_edit = false;
    Snapshot& snapshot = engine.snapshots[index];
    engine.page_marks.erase_after(snapshot.pages);
    engine.outputs.rollback(snapshot.outputs);
    engine.image.truncate(snapshot.pages, snapshot.dvi_bytes);
    engine.visible = std::min(engine.visible, engine.image.page_count());
    engine.resume_from = index;
}

// A pass the idle time ended asked for another: it goes back now, at a
// request of the program's, which takes the new pages.
void take_owed_rerun(Engine& engine)
{
    if (!engine.rerun_owed)
        return;
    engine.rerun_owed = false;
    go_back_to(engine, engine.rerun_from);
    engine.snapshots.end_discarded();
}

// The page that will read `line` of `name`, which the paused runner has
// not read yet: guessed from the lines of it the runner read a page so far
// in the pages typeset, the next page when there is nothing to go by. The
// last pages before it take snapshots (PAGES_CLOSE_TO_EDIT): a line far
// ahead must not make every page up to it one of them.
int guess_page_reading(const Engine& engine, const std::string& name, int line, int32_t consumed)
{
    const int pages = engine.image.page_count();
    for (const auto& [page, mark] : engine.page_marks) {
        auto read = mark.consumed.find(name);
        if (read == mark.consumed.end() || page >= pages || read->second >= consumed)
            continue;
        const double per_page = static_cast<double>(consumed - read->second) / (pages - page);
        return pages + static_cast<int>(std::clamp((line - consumed) / per_page, 1.0, 1e6));
    }
    return pages + 1;
}

// A resumed snapshot keeps a runner ready for its next resume; only the
// one resumed last does, so that their memory stays bounded.
void release_spare_but(Engine& engine, pid_t resumed)
{
    if (engine.spare_holder != resumed)
        for (size_t i = 0; i < engine.snapshots.size(); ++i)
            if (engine.snapshots[i].pid == engine.spare_holder && engine.snapshots[i].socket >= 0)
                Wire_Send(engine.snapshots[i].socket, Wire::Release, "");
    engine.spare_holder = resumed;
}

void send_continue(Engine& engine)
{
    PagePolicy policy;
    policy.page_goal = engine.page_goal;
    policy.goal_awaited = engine.goal_awaited;
    policy.edit_file = engine.edit_file;
    policy.edit_line = engine.edit_line;
    policy.edit_read_by = engine.edit_read_by;
    policy.place_file = engine.toward_file;
    policy.place_line = engine.toward_line;
    WireWriter body;
    Write_Page_Policy(&body, policy);
    body.i32(static_cast<int32_t>(engine.refresh.size()));
    for (const auto& name : engine.refresh)
        body.bytes(name);
    engine.refresh.clear();
    Wire_Send(engine.tree.runner(), Wire::Continue, body.body());
}

// The engine's environment but for the document's part: whole lines
// (errors and pages are read from the terminal), and TeX Live's paranoid
// reading, which refuses absolute names, "../" and dotfiles.
std::vector<std::string> fixed_environment()
{
    return {"openin_any=p", "max_print_line=100000", "error_line=254", "half_error_line=238"};
}

// The document's folder after the run folder, also for the programs the
// shell escape runs (bibtex looks for .bib and .bst files). A document may
// read its own folder and the tree, not the rest of the user's files: an
// absolute name inside the document's folder (the main file's own) passes
// as one under TEXMFOUTPUT. What the engine writes stays in memory and
// never takes such a name.
std::vector<std::string> document_environment(const std::string& folder)
{
    return {"TEXINPUTS=.:" + folder + ":", "BIBINPUTS=.:" + folder + ":", "BSTINPUTS=.:" + folder + ":",
            "TEXMFOUTPUT=" + folder};
}

bool start_runner(Engine& engine)
{
    engine.runner_read.clear();
    engine.read_agreed.clear();
    engine.rerun_foreseen = false;
    if (engine.resume_from >= 0 && engine.tree.alive()) {
        int index = engine.resume_from;
        bool for_edit = engine.resume_for_edit;
        engine.resume_from = -1;
        engine.resume_for_edit = false;
        bool restored = engine.tree.runner() >= 0 && engine.tree.restore(engine.snapshots[index]);
        if (restored || engine.tree.resume(engine.snapshots[index], for_edit)) {
            if (restored) {
                ++engine.restores;
                send_continue(engine);
            } else {
                release_spare_but(engine, engine.snapshots[index].pid);
                engine.runner_origin = index;
            }
            engine.runner_parent = index;
            engine.resumed_after = engine.snapshots[index].pages;
            engine.rerun_certain = engine.snapshots[index].rerun_certain;
            engine.dvi_written = engine.snapshots[index].dvi_bytes;
            return true;
        }
        go_back_to(engine, -1);
    }
    forget_processes(engine);
    engine.outputs.rollback_job();
    engine.image = DviImage{};
    engine.visible = 0;
    engine.buffer.prescan_marker = 0;
    engine.dvi_written = 0;
    engine.resumed_after = 0;
    engine.rerun_certain = false;
    std::vector<std::string> document_env = document_environment(engine.source_folder);
    if (engine.ready.hand_over(engine.job, engine.source_folder, document_env, std::chrono::steady_clock::now(),
                               &engine.tree, &engine.folder)) {
        send_continue(engine);
        return true;
    }
    std::vector<std::string> env = fixed_environment();
    env.insert(env.end(), document_env.begin(), document_env.end());
    env.push_back("ORVANE_DOCUMENT_FOLDER=" + engine.source_folder);
    std::string error;
    if (!engine.tree.spawn(Engine_Command(engine.job), engine.folder.path(), env, &error)) {
        tell_terminal(engine, "ERROR: can't start the TeX engine: " + error);
        return false;
    }
    return true;
}

// The next window of text is made while the runner reads the one it got.
// Near the page it pauses at, it is given up as soon as the runner says
// anything: that page waits for the program's answer. Elsewhere the runner
// goes on through its pages and is better served by whole windows.
void prepare_next_window(Engine& engine)
{
    const bool pause_near = engine.page_goal > 0 && engine.image.page_count() + 1 >= engine.page_goal;
    if (!pause_near) {
        engine.texts.prepare_next();
        return;
    }
    const int runner = engine.tree.runner();
    engine.texts.prepare_next([runner] {
        pollfd said{runner, POLLIN, 0};
        return poll(&said, 1, 0) > 0;
    });
}

}  // namespace

void Engine_Answer_Find(Engine& engine, WireReader* reader)
{
    std::string name = reader->bytes();
    bool already = reader->i32() != 0;
    TextAnswer answer = engine.texts.find(name, already);
    // LaTeX writes the .aux it reads at \begin{document}: a pass that found
    // none is typeset again from before that read, and snapshots of its
    // pages would only cost time.
    if (answer.kind != FOUND_CHECKPOINT_FIRST && answer.version == 0 && name == Job_Name(engine.job.file) + ".aux")
        engine.rerun_certain = true;
    if (answer.kind == FOUND_JOB_FILE)
        engine.runner_read[answer.name] = answer.version;
    WireWriter body(answer.name.size() + answer.lines.text.size());
    body.i32(answer.kind).bytes(answer.name).bytes(answer.lines.text).i32(answer.lines.save_state_line);
    body.i32(answer.lines.more ? 1 : 0).i32(answer.version);
    Wire_Send(engine.tree.runner(), Wire::Found, body.body());
    prepare_next_window(engine);
}

bool Engine_Read_Snapshot(const WireMessage& message, Snapshot* snapshot)
{
    WireReader reader(message.body);
    snapshot->socket = message.fd;
    snapshot->kind = reader.i32();
    snapshot->pages = reader.i32();
    snapshot->pid = reader.i32();
    snapshot->consumed = Wire_Read_Table(&reader);
    if (reader.good() && snapshot->socket >= 0)
        return true;
    if (snapshot->socket >= 0)
        close(snapshot->socket);
    snapshot->socket = -1;
    return false;
}

void Engine_Answer_Refresh(Engine& engine, WireReader* reader)
{
    std::string name = reader->bytes();
    int32_t first = reader->i32();
    TextWindow window = engine.texts.lines_from(name, first);
    WireWriter body(window.text.size());
    body.bytes(window.text).i32(window.save_state_line).i32(window.more ? 1 : 0);
    Wire_Send(engine.tree.runner(), Wire::Lines, body.body());
    prepare_next_window(engine);
}

namespace {

// Whether a job file the runner read comes out different already: its
// pass is typeset again from before that read, and page snapshots after
// it would be discarded unused.
bool rerun_foreseen(Engine& engine)
{
    for (const auto& [name, version] : engine.runner_read)
        if (const std::string* written = engine.outputs.open_file_text(name))
            if (!engine.texts.may_end_as_read(name, version, *written, engine.outputs.file_cuts(name),
                                              &engine.read_agreed[name]))
                return true;
    return false;
}

void take_output(Engine& engine, WireReader* reader)
{
    std::string name = reader->bytes();
    int64_t offset = reader->i64();
    std::string data = reader->bytes();
    if (!reader->good())
        return;
    if (name.empty()) {
        if (engine.banner.empty())
            engine.banner = data.substr(0, data.find('\n'));
        engine.outputs.terminal(data);
    } else if (ends_with(name, ".dvi")) {
        engine.dvi_written = std::max<int64_t>(engine.dvi_written, offset + static_cast<int64_t>(data.size()));
        engine.image.write(offset, data, engine.dvi_written);
        engine.colors_current = false;
    } else {
        engine.outputs.file_write(name, offset, data);
    }
}

void take_snapshot(Engine& engine, const WireMessage& message)
{
    Snapshot snapshot;
    if (!Engine_Read_Snapshot(message, &snapshot))
        return;
    snapshot.dvi_bytes = engine.dvi_written;
    snapshot.rerun_certain = engine.rerun_certain;
    snapshot.outputs = engine.outputs.mark();
    engine.page_snapshots += snapshot.kind == SNAPSHOT_PAGE;
    bool parent_of_runner = snapshot.kind == SNAPSHOT_START;
    engine.snapshots.add(std::move(snapshot));
    if (parent_of_runner)
        engine.runner_parent = engine.runner_origin = static_cast<int>(engine.snapshots.size()) - 1;
    engine.snapshots.thin(MAX_PAGE_SNAPSHOTS, &engine.runner_parent, &engine.runner_origin, NEAR_EDIT_PAGES);
}

// Answers the runner until it pauses, ends or fails.
Outcome serve(Engine& engine, int time_limit_ms, bool rerun_possible, std::map<std::string, int32_t>* read_versions)
{
    auto started = std::chrono::steady_clock::now();
    bool output_open = engine.tree.output() >= 0;
    for (;;) {
        pollfd watched[2] = {{engine.tree.runner(), POLLIN, 0}, {engine.tree.output(), POLLIN, 0}};
        int ready = poll(watched, output_open ? 2 : 1, POLL_MS);
        if (engine.stop.exchange(false))
            return Outcome::Stopped;
        if (engine.interrupt.exchange(false))
            return Outcome::Interrupted;
        if (time_limit_ms > 0 &&
            std::chrono::steady_clock::now() - started > std::chrono::milliseconds(time_limit_ms))
            return Outcome::Interrupted;
        if (ready <= 0)
            continue;
        if (output_open && watched[1].revents) {
            // Only the engine's helpers write there; nobody reads it.
            char chunk[4096];
            if (read(engine.tree.output(), chunk, sizeof chunk) <= 0)
                output_open = false;
        }
        if (!watched[0].revents)
            continue;
        WireMessage message;
        if (!Wire_Receive(engine.tree.runner(), &message))
            return Outcome::Crashed;
        WireReader reader(message.body);
        switch (message.type) {
        case Wire::Hello:
            send_continue(engine);
            break;
        case Wire::Find:
            Engine_Answer_Find(engine, &reader);
            break;
        case Wire::Refresh:
            Engine_Answer_Refresh(engine, &reader);
            break;
        case Wire::Out:
            take_output(engine, &reader);
            break;
        case Wire::Close: {
            std::string name = reader.bytes();
            int64_t length = reader.i64();
            if (reader.good())
                engine.texts.store(name, engine.outputs.file_close(name, length));
            break;
        }
        case Wire::Page: {
            int32_t pages = reader.i32();
            std::map<std::string, int32_t> consumed = Wire_Read_Table(&reader);
            const bool answer_wanted = reader.i32() != 0;
            const bool snapshot_due = reader.i32() != 0;
            // The runner pauses at the page that reads the place it
            // typesets on towards.
            if (Place_Reached(engine.toward_file, engine.toward_line, consumed))
                engine.page_goal = pages;
            // The page's outputs come with it, in one message.
            for (int32_t outputs = reader.i32(); outputs > 0 && reader.good(); --outputs)
                take_output(engine, &reader);
            engine.page_marks.set(pages, {engine.outputs.mark(), engine.dvi_written, std::move(consumed)});
            if (rerun_possible && !engine.rerun_foreseen)
                engine.rerun_foreseen = rerun_foreseen(engine);
            if (answer_wanted) {
                const bool typeset_again = engine.rerun_certain || engine.rerun_foreseen;
                int32_t flags = typeset_again ? PAGE_NO_SNAPSHOTS : snapshot_due ? PAGE_SNAPSHOT : 0;
                if (engine.page_goal > 0 && pages >= engine.page_goal)
                    flags |= PAGE_PAUSE;
                Wire_Send(engine.tree.runner(), Wire::PageReply, WireWriter().i32(flags).body());
            }
            // The colours of the pages complete so far, while the runner
            // typesets on: the end of a long pass walked them all at once.
            engine.image.find_colors();
            break;
        }
        case Wire::Snapshot:
            take_snapshot(engine, message);
            message.fd = -1;
            break;
        case Wire::DviPeek: {
            int64_t offset = reader.i64();
            std::string data = reader.bytes();
            int32_t pages = reader.i32();
            if (reader.good())
                engine.image.write(offset, data, offset + static_cast<int64_t>(data.size()), pages);
            engine.colors_current = false;
            break;
        }
        case Wire::Paused:
            reader.i32();
            engine.runner_consumed = Wire_Read_Table(&reader);
            return Outcome::Paused;
        case Wire::End:
            *read_versions = Wire_Read_Table(&reader);
            return Outcome::Ended;
        default:
            break;
        }
        if (message.fd >= 0)
            close(message.fd);
    }
}

// A held pause goes on in the runner that served the place ahead of the
// user, which takes the pause's state back in place; when it cannot, a
// runner resumed from that snapshot does.
void take_pause_back(Engine& engine)
{
    const int held = static_cast<int>(engine.snapshots.size()) - 1;
    engine.ahead_from = -1;
    engine.ahead_waits = 0;
    engine.ahead_goes_on = false;
    if (engine.tree.restore(engine.snapshots[static_cast<size_t>(held)])) {
        ++engine.restores;
        engine.runner = RunnerState::Paused;
    } else {
        go_back_to(engine, held);
    }
}

// Typesets until `goal` pages are shown (all for goal <= 0), with the
// reruns the job's files ask for; the pause condition.
int run(Engine& engine, int goal, int time_limit_ms)
{
    engine.page_goal = goal;
    for (int reruns = 0;;) {
        if (engine.runner == RunnerState::Held)
            take_pause_back(engine);
        if (engine.runner == RunnerState::Paused) {
            send_continue(engine);
        } else if (!start_runner(engine)) {
            forget_processes(engine);
            Engine_Publish(engine);
            return ORVANE_FAILED;
        }
        engine.runner = RunnerState::Running;
        engine.state = ORVANE_RUNNING;
        ++engine.passes;
        std::map<std::string, int32_t> read_versions;
        Outcome outcome = serve(engine, time_limit_ms, reruns < MAX_RERUNS, &read_versions);
        engine.state = ORVANE_IDLE;
        switch (outcome) {
        case Outcome::Paused:
            engine.runner = RunnerState::Paused;
            // The goal may have come nearer: the page that reads the
            // place typeset on towards.
            if (engine.image.page_count() >= engine.page_goal) {
                show_pages(engine, goal);
                return ORVANE_PAGE_GOAL;
            }
            continue;
        case Outcome::Ended: {
            // The ended runner stays until an edit hands it a snapshot's
            // state or a rerun goes back (which lets it go).
            engine.runner = RunnerState::Ended;
            std::vector<std::string> changed = engine.texts.changed_since(read_versions);
            if (!changed.empty() && reruns < MAX_RERUNS && engine.idle_run) {
                engine.rerun_owed = true;
                engine.rerun_from = engine.snapshots.newest_not_reading(changed);
                show_pages(engine, goal);
                return ORVANE_PAGE_GOAL;
            }
            if (!changed.empty() && reruns < MAX_RERUNS) {
                ++reruns;
                go_back_to(engine, engine.snapshots.newest_not_reading(changed));
                // A whole pass follows: the pass's own snapshots end now, so
                // that those of several passes are never kept at once.
                engine.snapshots.end_discarded();
                continue;
            }
            show_pages(engine, goal);
            return more_can_come(engine) ? ORVANE_PAGE_GOAL : ORVANE_FINISHED;
        }
        case Outcome::Crashed:
            tell_terminal(engine, "ERROR: the TeX engine stopped unexpectedly; it starts afresh next time");
            Engine_Report("ERROR: the TeX engine stopped unexpectedly");
            engine.outputs.abandon_open_files();
            forget_processes(engine);
            show_pages(engine, goal);
            return ORVANE_FAILED;
        case Outcome::Interrupted:
            engine.outputs.abandon_open_files();
            forget_processes(engine);
            engine.cut_short = true;
            show_pages(engine, goal);
            return ORVANE_INTERRUPTED;
        case Outcome::Stopped:
            Engine_Stop(engine);
            return ORVANE_STOPPED;
        }
    }
}

}  // namespace

bool Engine_Hold_Pause(Engine& engine)
{
    if (engine.runner != RunnerState::Paused || !Wire_Send(engine.tree.runner(), Wire::Hold, ""))
        return false;
    bool taken = false;
    for (;;) {
        pollfd answer{engine.tree.runner(), POLLIN, 0};
        WireMessage message;
        if (poll(&answer, 1, HOLD_WAIT_MS) <= 0 || !Wire_Receive(engine.tree.runner(), &message))
            break;
        if (message.type == Wire::Snapshot) {
            const size_t before = engine.snapshots.size();
            take_snapshot(engine, message);
            taken = engine.snapshots.size() > before;
            continue;
        }
        if (message.fd >= 0)
            close(message.fd);
        if (message.type == Wire::Paused && taken) {
            engine.runner = RunnerState::Held;
            return true;
        }
        if (message.type == Wire::Paused || message.type == Wire::End)
            break;
    }
    // The runner is lost with its pause: the pages after the newest
    // snapshot are typeset again when asked for.
    go_back_to(engine, static_cast<int>(engine.snapshots.size()) - 1);
    return false;
}

void Engine_Make_Ready(Engine& engine)
{
    // Not while a job's pages are still to come: the engine loading its
    // format would slow them down.
    if (engine.started && more_can_come(engine))
        return;
    JobSpec job;
    job.progname = job.format;
    engine.ready.make(job, fixed_environment());
}

Engine& The_Engine()
{
    static Engine engine;
    return engine;
}

void Engine_Report(const std::string& text)
{
    std::fprintf(stderr, "Orvane: %s\n", text.c_str());
}

void Engine_Publish(Engine& engine)
{
    DviImage& image = engine.image;
    DVIBUF& buffer = engine.buffer;
    int visible = std::min(engine.visible, image.page_count());
    if (!engine.colors_current || static_cast<int>(image.color_stacks.size()) < image.page_count()) {
        image.find_colors();
        engine.colors_current = true;
    }
    buffer.page_count = visible;
    buffer.page_offsets = image.offsets.data();
    buffer.page_count0 = image.count0.data();
    buffer.total_bytes = visible > 0 ? image.page_end(visible - 1) : image.preamble_end();
    buffer.more_pages = engine.started && more_can_come(engine) ? 1 : 0;
    buffer.num = image.num;
    buffer.den = image.den;
    buffer.mag = image.mag;
    buffer.font_count = image.fonts.empty() ? 0 : image.fonts.rbegin()->first + 1;
    auto pointers = [](std::vector<std::string>& texts, std::vector<char*>* out) {
        out->clear();
        for (auto& text : texts)
            out->push_back(text.empty() ? nullptr : text.data());
        return out->empty() ? nullptr : out->data();
    };
    buffer.page_color_stacks = pointers(image.color_stacks, &engine.color_stacks);
    buffer.page_backgrounds = pointers(image.backgrounds, &engine.backgrounds);
    if (engine.pages_ready)
        engine.pages_ready(visible);
}

void Engine_Stop(Engine& engine)
{
    forget_processes(engine);
    engine.folder.reset();
    engine.texts.reset();
    engine.started = false;
    engine.edit_file.clear();
    engine.cut_short = false;
    engine.image = DviImage{};
    engine.visible = 0;
    engine.buffer.prescan_marker = 0;
    Engine_Publish(engine);
}

int Engine_Start(Engine& engine, const JobSpec& job, const TeXPauseRequest* request)
{
    Engine_Stop(engine);
    engine.job = job;
    engine.outputs.set_procs(engine.output);
    engine.outputs.start_job(job.file);
    if (!File_Name_TeX_Can_Read(job.file)) {
        tell_terminal(engine, "TeX can't read the file name '" + job.file + "'");
        return ORVANE_FAILED;
    }
    std::string error;
    if (!engine.folder.create(&error)) {
        tell_terminal(engine, error);
        return ORVANE_FAILED;
    }
    engine.source_folder = job.file[0] == '/' ? job.file.substr(0, job.file.find_last_of('/'))
                                              : current_folder();
    engine.texts.reset(job.file);
    engine.texts.set_procs(engine.input, engine.input_redirect);
    engine.started = true;
    engine.goal_awaited = !request || request->goal_ahead == 0;
    return run(engine, request ? request->page_goal : 0, request ? request->time_goal : 0);
}

int Engine_Continue(Engine& engine, const TeXPauseRequest* request)
{
    if (!engine.started)
        return ORVANE_FAILED;
    int goal = request ? request->page_goal : 0;
    engine.goal_awaited = !request || request->goal_ahead == 0;
    // A run that was cut short is not taken up again here: a document
    // that never ends would hang every call. An edit or a restart runs it.
    if (engine.cut_short) {
        show_pages(engine, goal);
        return ORVANE_INTERRUPTED;
    }
    take_owed_rerun(engine);
    bool all_typeset = engine.runner == RunnerState::Ended && engine.resume_from < 0;
    if (all_typeset || (goal > 0 && engine.image.page_count() >= goal)) {
        show_pages(engine, goal);
        return more_can_come(engine) ? ORVANE_PAGE_GOAL : ORVANE_FINISHED;
    }
    engine.outputs.set_procs(engine.output);
    engine.texts.set_procs(engine.input, engine.input_redirect);
    // The runner goes on from where idle time left it, for this request.
    engine.ahead_goes_on = false;
    return run(engine, goal, request ? request->time_goal : 0);
}

void Engine_Invalidate(Engine& engine, const std::string& name, int line)
{
    // The snapshots an edit drops end in the program's idle time, after the
    // edit's page is on the screen (Engine_Prepare_Place); without idle
    // time, here at the next edit.
    engine.snapshots.end_discarded();
    if (!engine.started)
        return;
    line = std::max(line, 1);
    bool served = engine.texts.invalidate(name, line);
    bool looked_up = engine.runner_consumed.count(name) != 0;
    for (size_t i = 0; i < engine.snapshots.size() && !looked_up; ++i)
        looked_up = engine.snapshots[i].consumed.count(name) != 0;
    if (!served && !looked_up)
        return;
    take_owed_rerun(engine);
    engine.cut_short = false;
    engine.edit_file = name;
    engine.edit_line = line;
    auto consumed = engine.runner_consumed.find(name);
    if ((engine.runner == RunnerState::Paused || engine.runner == RunnerState::Held) &&
        (consumed == engine.runner_consumed.end() || consumed->second < line)) {
        // The paused runner has not read the line yet: it goes on with the
        // new text, every page stays.
        engine.refresh.push_back(name);
        if (consumed == engine.runner_consumed.end()) {
            engine.edit_read_by = engine.image.page_count() + 1;
            return;
        }
        engine.edit_read_by = guess_page_reading(engine, name, line, consumed->second);
        engine.texts.prepare_from(name, consumed->second);
        return;
    }
    int index = engine.snapshots.newest_before(name, line);
    // The snapshot after it had read the line: its pages were typeset then.
    engine.edit_read_by = index + 1 < static_cast<int>(engine.snapshots.size())
                              ? engine.snapshots[static_cast<size_t>(index + 1)].pages
                              : engine.image.page_count();
    // A waiting runner (paused, ended, or kept by an edit before) whose own
    // snapshot stays takes the state in place.
    bool keep_runner = engine.tree.runner() >= 0 && engine.runner_origin >= 0 && engine.runner_origin <= index;
    go_back_to(engine, index, keep_runner);
    if (index >= 0)
        engine.texts.prepare_from(name, engine.snapshots[static_cast<size_t>(index)].consumed_of(name));
    engine.resume_for_edit = true;
    if (engine.visible == 0)
        engine.buffer.prescan_marker = 0;
    Engine_Publish(engine);
}

int Engine_Restart(Engine& engine)
{
    if (!engine.started)
        return ORVANE_FAILED;
    engine.texts.invalidate_all();
    engine.cut_short = false;
    engine.rerun_owed = false;
    int start = -1;
    for (size_t i = 0; i < engine.snapshots.size() && start < 0; ++i)
        if (engine.snapshots[i].kind == SNAPSHOT_START)
            start = static_cast<int>(i);
    go_back_to(engine, start);
    engine.snapshots.end_discarded();
    engine.buffer.prescan_marker = 0;
    engine.outputs.set_procs(engine.output);
    engine.texts.set_procs(engine.input, engine.input_redirect);
    engine.goal_awaited = true;
    return run(engine, 0, 0);
}

}  // namespace orvane
