// Snapshots taken ahead of the user at the place where he works.
//
// The runs leave few page snapshots, further apart the further from where
// the user works (see Snapshot_Due), and the first keystroke at a new place
// typesets again every page from the snapshot before it. While the program
// is idle it may ask for that place to be made ready: the runner waiting
// after the document's end, or at the viewer's page goal once a snapshot
// keeps that pause, takes the state of the snapshot before the place in
// place, replays the pages up to the page that reads the place's line (the
// text is the one those pages were typeset from, so their states are
// theirs), taking snapshots on the way that grow denser towards the place
// and one after each of the last two pages before it, then waits one page
// further. The keystroke then takes the state of a snapshot forked from
// that runner a page before: few pages of memory differ, and one or two
// pages are typeset. The replay's outputs are the program's already and
// are dropped; the snapshots go back to the outputs and DVI recorded when
// their pages were first shipped out.
//
// A place past the page where the runner waits for the viewer (the source
// scrolled on, the preview not following) has no page that reads its line
// yet: the runner first goes on to that page in the idle time, a few
// pages at a time, the pages shown staying as they are; it pauses at that
// page and takes the snapshots after the last two pages before it on its
// way, which leaves nothing to replay.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "orvane/orvane_engine.h"
#include "orvane/orvane_input_names.h"

namespace orvane {

namespace {

// A replaying runner that says nothing for this long is let go (it replays
// pages TeX typeset before, a few ms each).
constexpr int REPLAY_SILENCE_MS = 60000;
// Typesetting on while idle runs on the program's thread, where nothing
// can stop it: a page of text never typeset before that takes longer (a
// loop without end) cuts the run short, as the user's interrupt would.
constexpr int TYPESET_AHEAD_PAGE_LIMIT_MS = 5000;
// Nor does it go on further than this past the pages shown: a document that
// makes pages without end would never reach the caret's line.
constexpr int TYPESET_AHEAD_PAGES = 1000;
// Idle time keeps page snapshots at most this many pages apart once the
// caret's place is ready: a key anywhere then typesets no more pages than
// this before its own.
constexpr int32_t FILL_SPACING = 16;
// The pages asked for at once on the way: the runner goes through them
// without waiting for the program, which takes each page's outputs while
// TeX typesets the next, and pauses early at the page that reads the
// place. A key that comes meanwhile waits for these few pages.
constexpr int TYPESET_AHEAD_AT_ONCE = 8;

// Puts a snapshot the replay took into the list after the last one before
// its page; the indexes the engine keeps follow the snapshots they name.
// Its process, or -1.
pid_t take_in(Engine& engine, const WireMessage& message, bool rerun_certain)
{
    Snapshot snapshot;
    if (!Engine_Read_Snapshot(message, &snapshot))
        return -1;
    const PageMark* mark = engine.page_marks.find(snapshot.pages);
    if (snapshot.kind != SNAPSHOT_PAGE || !mark) {
        close(snapshot.socket);
        return -1;
    }
    const pid_t pid = snapshot.pid;
    snapshot.dvi_bytes = mark->dvi_bytes;
    snapshot.outputs = mark->outputs;
    snapshot.rerun_certain = rerun_certain;
    size_t at = 0;
    while (at < engine.snapshots.size() && engine.snapshots[at].pages <= snapshot.pages)
        ++at;
    engine.snapshots.insert(at, std::move(snapshot));
    for (int* index : {&engine.runner_parent, &engine.runner_origin})
        if (*index >= static_cast<int>(at))
            ++*index;
    ++engine.page_snapshots;
    engine.snapshots.thin(MAX_PAGE_SNAPSHOTS, &engine.runner_parent, &engine.runner_origin, NEAR_EDIT_PAGES);
    return pid;
}

// Answers the replaying runner until it waits again: true when it waits
// at a page, false when it ended or is gone. With `spacing` it takes a
// snapshot every `spacing` pages up to `reading`; without, the snapshots
// a place needs (denser towards it, after each of the last pages before).
bool replay(Engine& engine, const Snapshot& from, int32_t reading, int32_t spacing, int time_ms)
{
    const auto started = std::chrono::steady_clock::now();
    const int32_t first_wanted = std::max(reading - PAGES_CLOSE_TO_EDIT, from.pages + 1);
    int32_t newest = from.pages;
    const bool rerun_certain = from.rerun_certain;
    pid_t newest_pid = from.pid;   // `from` may move as snapshots come in
    for (;;) {
        pollfd answer{engine.tree.runner(), POLLIN, 0};
        WireMessage message;
        if (poll(&answer, 1, REPLAY_SILENCE_MS) <= 0 || !Wire_Receive(engine.tree.runner(), &message)) {
            engine.tree.drop_runner();
            return false;
        }
        WireReader reader(message.body);
        switch (message.type) {
        case Wire::Find:
            Engine_Answer_Find(engine, &reader);
            break;
        case Wire::Refresh:
            Engine_Answer_Refresh(engine, &reader);
            break;
        case Wire::Page: {
            const int32_t pages = reader.i32();
            // Snapshots on the way too, denser near the place: the work
            // stays done when a keystroke comes before the place is ready,
            // and serves keystrokes between the snapshots.
            const bool wanted =
                pages < reading && (spacing > 0 ? pages - newest >= spacing
                                                : pages >= first_wanted || Snapshot_Due(pages, newest, reading));
            if (wanted)
                newest = pages;
            const bool time_up = time_ms > 0 && std::chrono::steady_clock::now() - started >
                                                    std::chrono::milliseconds(time_ms);
            // A snapshot due at a pause would be taken only when the runner
            // goes on: a page wanted is never where a slice ends.
            int32_t flags = wanted ? PAGE_SNAPSHOT : 0;
            if (pages >= reading || (time_up && !wanted))
                flags |= PAGE_PAUSE;
            Wire_Send(engine.tree.runner(), Wire::PageReply, WireWriter().i32(flags).body());
            break;
        }
        case Wire::Snapshot:
            if (pid_t taken = take_in(engine, message, rerun_certain); taken > 0)
                newest_pid = taken;
            message.fd = -1;
            break;
        case Wire::Paused:
            // The runner goes on from here in the next slice.
            engine.ahead_from = newest_pid;
            engine.ahead_waits = reader.i32();
            return true;
        case Wire::End:
            return false;
        default:
            // The pages' outputs (terminal, files, DVI) are the program's
            // already.
            break;
        }
        if (message.fd >= 0)
            close(message.fd);
    }
}

// The waiting runner takes the state of snapshot `index` in place; a
// snapshot older than the one it was forked from (which the keystroke's
// going back would end) gives a runner forked from it instead, which the
// keystrokes there may then keep.
bool take_state_of(Engine& engine, int index)
{
    Snapshot& snapshot = engine.snapshots[static_cast<size_t>(index)];
    if (index >= engine.runner_origin)
        return engine.tree.restore(snapshot);
    if (!engine.tree.resume(snapshot, false))
        return false;
    engine.runner_origin = index;
    return true;
}

// Typesets the pages after the paused runner's until one reads `line` of
// `name`, or the time is up: 1 when more is to be done (the place is then
// made ready as any), 0 when the document ended first.
int typeset_up_to(Engine& engine, const std::string& name, int line, int time_ms)
{
    const auto started = std::chrono::steady_clock::now();
    const int visible = engine.visible;
    engine.idle_run = true;
    // The runner pauses at the place's page and takes snapshots after the
    // last pages before it: the place is then ready as soon as its page is
    // typeset.
    engine.toward_file = name;
    engine.toward_line = line;
    int more = 0;
    while (engine.image.page_count() < visible + TYPESET_AHEAD_PAGES) {
        TeXPauseRequest request{};
        request.page_goal = std::min(engine.image.page_count() + TYPESET_AHEAD_AT_ONCE, visible + TYPESET_AHEAD_PAGES);
        request.time_goal = TYPESET_AHEAD_PAGE_LIMIT_MS;
        const int outcome = Engine_Continue(engine, &request);
        if (engine.page_marks.page_reading(name, line) > 0) {
            more = 1;
            break;
        }
        // A pass sure to be typeset again is not gone on with while idle.
        if (outcome != ORVANE_PAGE_GOAL || engine.runner != RunnerState::Paused || engine.rerun_certain ||
            engine.rerun_foreseen)
            break;
        if (time_ms > 0 && std::chrono::steady_clock::now() - started > std::chrono::milliseconds(time_ms)) {
            more = 1;
            break;
        }
    }
    engine.idle_run = false;
    engine.toward_file.clear();
    engine.visible = std::min(visible, engine.image.page_count());
    Engine_Publish(engine);
    return more;
}

// The runner replays from snapshot `index` up to the page `reading`
// (replay's `spacing`), going on from where the last slice stopped when
// it waits past that snapshot on its way; 1 when it waits before
// `reading`, more being to do, -1 when it could not take the snapshot's
// state.
int replay_up_to(Engine& engine, int index, int32_t reading, int32_t spacing, int time_ms)
{
    const Snapshot& from = engine.snapshots[static_cast<size_t>(index)];
    const bool goes_on = engine.ahead_from == from.pid && engine.ahead_waits > from.pages &&
                         engine.ahead_waits < reading;
    engine.ahead_from = -1;
    engine.ahead_waits = 0;
    engine.ahead_goes_on = false;
    if (!goes_on && !take_state_of(engine, index))
        return -1;
    // The replay asks at every page: the program decides where it takes
    // snapshots and where a slice of time ends.
    PagePolicy policy;
    policy.page_goal = reading;
    policy.ask_every_page = true;
    WireWriter body;
    Write_Page_Policy(&body, policy);
    body.i32(0);
    Wire_Send(engine.tree.runner(), Wire::Continue, body.body());
    // What the runner is told must not change the engine's view of the
    // pass that typeset the document.
    const bool rerun_certain = engine.rerun_certain;
    const auto runner_read = engine.runner_read;
    const bool waits = replay(engine, from, reading, spacing, time_ms);
    engine.rerun_certain = rerun_certain;
    engine.runner_read = runner_read;
    return waits && engine.ahead_waits < reading ? 1 : 0;
}

// Whether a runner waits where idle time may use it: after the document's
// end, or at the viewer's page in a pass that will not be typeset again.
bool runner_waits(const Engine& engine)
{
    const bool waits =
        (engine.runner == RunnerState::Ended && engine.resume_from < 0) || engine.runner == RunnerState::Held ||
        (engine.runner == RunnerState::Paused && !engine.rerun_certain && !engine.rerun_foreseen);
    return engine.started && !engine.cut_short && !engine.rerun_owed && waits && engine.tree.runner() >= 0;
}

}  // namespace

int Engine_Prepare_Place(Engine& engine, const std::string& name, int line, int time_ms)
{
    engine.snapshots.end_discarded();
    // A pass sure to be typeset again would take the place's pages away.
    if (!runner_waits(engine))
        return 0;
    const int32_t reading = engine.page_marks.page_reading(name, line);
    auto newest_before_place = [&]() { return engine.snapshots.newest_before(name, std::max(line, 1)); };
    // Only in a file the runner reads: another file's line is never read.
    if (reading <= 0 && engine.runner_consumed.count(name) != 0 &&
        (engine.runner == RunnerState::Paused || engine.runner == RunnerState::Held))
        return typeset_up_to(engine, name, line, time_ms);
    int index = newest_before_place();
    if (reading <= 0 || index < 0)
        return 0;
    // Ready: a keystroke there resumes after the page before the one that
    // reads its line, in a runner that waits there too and may take the
    // snapshot's state in place, copying only the memory that page wrote.
    // A snapshot two pages before is not enough: next to a runner that
    // waits at the place (a short document typeset whole) the keystroke
    // would typeset the page before its own again, and take a snapshot
    // there on its way.
    const int32_t replay_from = engine.snapshots[static_cast<size_t>(index)].pages;
    const int32_t runner_at = engine.ahead_waits > 0 ? engine.ahead_waits : engine.image.page_count();
    // A runner that idle time sent on (to fill a gap, or towards the end) is
    // left where it waits: taken back to the place at every call, it would
    // start that gap again at every slice and never fill it, or hold its
    // pause and replay at the place between every few pages ahead. It comes
    // back once the document is typeset and the gaps are filled.
    if (replay_from >= reading - 1 && index >= engine.runner_origin &&
        (engine.ahead_goes_on || (runner_at >= replay_from && runner_at <= reading + 1)))
        return 0;
    // A runner paused at the viewer's page goal keeps that pause in a
    // snapshot while it replays (which may thin the others).
    if (engine.runner == RunnerState::Paused && (!Engine_Hold_Pause(engine) || (index = newest_before_place()) < 0))
        return 0;
    return replay_up_to(engine, index, reading, 0, time_ms) == 1 ? 1 : 0;
}

int Engine_Typeset_Ahead(Engine& engine, const std::string& name, int line, int time_ms)
{
    engine.snapshots.end_discarded();
    if (!runner_waits(engine))
        return 0;
    // First the pages after the viewer's, up to the document's end: the
    // runner pauses at the page that reads \end{document}, before the
    // pass ends (an end that asks for another pass would take the pages
    // shown away).
    if (engine.runner == RunnerState::Paused || engine.runner == RunnerState::Held) {
        for (const std::string& main : Tex_Input_Names(engine.job.file)) {
            const int32_t end_line = engine.texts.line_beginning(main, "\\end{document}");
            if (end_line <= 0)
                continue;
            // A document whose last page comes before that line ends the
            // pass instead: the snapshots follow.
            if (engine.page_marks.page_reading(main, end_line) <= 0) {
                const int more = typeset_up_to(engine, main, end_line, time_ms);
                engine.ahead_goes_on = more == 1 && engine.runner == RunnerState::Paused;
                return more == 1 || engine.runner == RunnerState::Ended ? 1 : 0;
            }
            break;
        }
    }
    // Then snapshots where they lie far apart, the gap nearest the caret's
    // page first.
    const int32_t typeset = engine.image.page_count();
    const int32_t reading = engine.page_marks.page_reading(name, line);
    const int32_t caret = reading > 0 ? reading : typeset;
    int gap = -1;
    int32_t gap_end = 0, nearest = INT32_MAX;
    for (size_t i = 0; i < engine.snapshots.size(); ++i) {
        const int32_t from = engine.snapshots[i].pages;
        const int32_t to = i + 1 < engine.snapshots.size() ? engine.snapshots[i + 1].pages : typeset;
        if (to - from <= FILL_SPACING || engine.snapshots[i].rerun_certain ||
            engine.gaps_given_up.count(engine.snapshots[i].pid))
            continue;
        const int32_t distance = caret < from ? from - caret : caret > to ? caret - to : 0;
        if (distance < nearest) {
            gap = static_cast<int>(i);
            gap_end = to;
            nearest = distance;
        }
    }
    if (gap < 0)
        return 0;
    // A runner paused at the viewer's page keeps that pause in a snapshot
    // first (which may thin the others): the next call finds the gaps again.
    if (engine.runner == RunnerState::Paused)
        return Engine_Hold_Pause(engine) ? 1 : 0;
    const pid_t from = engine.snapshots[static_cast<size_t>(gap)].pid;
    const int taken = engine.page_snapshots;
    const int replayed = replay_up_to(engine, gap, gap_end, FILL_SPACING, time_ms);
    engine.ahead_goes_on = replayed == 1;
    // A replay through the whole gap that took no snapshot would take none
    // the next time either.
    if (replayed == 0 && engine.page_snapshots == taken)
        engine.gaps_given_up.insert(from);
    return replayed >= 0 ? 1 : 0;
}

}  // namespace orvane
