#include "orvane/orvane_idle.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "orvane/orvane_engine.h"
#include "orvane/orvane_wire.h"

namespace orvane {

namespace {

// Calls closer than this follow one another (keystrokes, the viewer's
// page requests): a thread started then would only be stopped again.
constexpr int IDLE_DELAY_MS = 300;
// Around the page where the user works a snapshot comes after every page,
// further away after every second one: a keystroke there typesets at most
// one page before its own.
constexpr int32_t NEAR_FOCUS_PAGES = 16;
constexpr int32_t FAR_SPACING = 2;

// The pages between two neighbouring snapshots of the list.
struct Gap {
    pid_t from_pid = -1;
    int from_socket = -1;
    int32_t from_pages = 0, to_pages = 0;   // snapshots come after the pages between
    int32_t spacing = 1;
    int32_t distance = 0;                   // from the focus page
    bool rerun_certain = false;
    std::map<int32_t, PageMark> marks;      // of the pages in the gap
};

// A snapshot the thread took, to go after the snapshot of `from_pid`.
struct Taken {
    pid_t from_pid = -1;
    Snapshot snapshot;
};

struct IdleWork {
    std::mutex guard;               // one Idle_Start or Idle_Stop at a time
    std::thread thread;
    std::atomic<bool> busy{false}, stop{false};
    int wake[2] = {-1, -1};         // written by Idle_Stop: the thread's polls return
    std::vector<Gap> gaps;
    std::vector<Taken> taken;
    const Texts* texts = nullptr;
    int channel = -1;               // the waiting runner's, which replays the gaps
    bool runner_gone = false;       // it failed or waits for what the thread can't give

    // A program that ends while the thread works: it stops before the
    // engine it reads goes (made before this, it is destroyed after).
    ~IdleWork() { stop_thread(); }
    void stop_thread()
    {
        if (!thread.joinable())
            return;
        stop = true;
        char byte = 1;
        if (write(wake[1], &byte, 1) < 0) {
            // The pipe is full: the thread is woken already.
        }
        thread.join();
        while (read(wake[0], &byte, 1) > 0) {
        }
        busy = false;
        gaps.clear();
    }
};

IdleWork& idle_work()
{
    static IdleWork work;
    return work;
}

// Waits until `socket` has a message (true) or a stop is asked (false).
bool wait_for(IdleWork& work, int socket, int timeout_ms)
{
    pollfd watched[2] = {{work.wake[0], POLLIN, 0}, {socket, POLLIN, 0}};
    for (;;) {
        int ready = poll(watched, socket >= 0 ? 2 : 1, timeout_ms);
        if (work.stop || watched[0].revents)
            return false;
        if (ready > 0 && watched[1].revents)
            return true;
        if (ready == 0)
            return false;
    }
}

// How a replay of a gap went.
enum class Replay { Paused, Stopped, RunnerGone };

// Has the waiting runner take the state of the gap's first snapshot and
// replay its pages, taking the snapshots it asks for, until they are taken
// (or the runner needs what only the program can give), then pause again;
// on a stop it pauses at its next page.
Replay fill(IdleWork& work, const Gap& gap, int channel)
{
    if (!Wire_Send(channel, Wire::Restore, WireWriter().i32(gap.from_pid).body()))
        return Replay::RunnerGone;
    const int32_t last_wanted = gap.from_pages + (gap.to_pages - gap.from_pages - 1) / gap.spacing * gap.spacing;
    bool wanted_all = false, pausing = false;
    for (;;) {
        // A stop waits for the pause at the next page, a page's typesetting
        // at most: the runner then stays ready for the next keystroke.
        if (!pausing && !wait_for(work, channel, -1))
            pausing = true;
        WireMessage message;
        if (!Wire_Receive(channel, &message))
            return Replay::RunnerGone;
        WireReader reader(message.body);
        bool served = true;
        switch (message.type) {
        case Wire::Hello:
            served = Wire_Send(channel, Wire::Continue, WireWriter().i32(0).i32(0).body());
            break;
        case Wire::Refresh: {
            std::string name = reader.bytes();
            int32_t first = reader.i32();
            TextWindow window;
            served = reader.good() && work.texts->fetched_lines_from(name, first, &window);
            if (served) {
                WireWriter body;
                body.bytes(window.text).i32(window.save_state_line).i32(window.more ? 1 : 0);
                served = Wire_Send(channel, Wire::Lines, body.body());
            }
            break;
        }
        case Wire::Find: {
            // A file TeX looks up (a part of the document, a figure's
            // bounding box): answered as the program answered it before.
            std::string name = reader.bytes();
            bool already = reader.i32() != 0;
            TextAnswer answer;
            served = reader.good() && work.texts->find_fetched(name, already, &answer) &&
                     Wire_Send(channel, Wire::Found, Found_Body(answer));
            break;
        }
        case Wire::Page: {
            int32_t pages = reader.i32();
            bool due = !pausing && pages > gap.from_pages && pages <= last_wanted &&
                       (pages - gap.from_pages) % gap.spacing == 0;
            bool pause = pausing || wanted_all || pages > last_wanted;
            int32_t flags = (due ? PAGE_SNAPSHOT : 0) | (pause ? PAGE_PAUSE : 0);
            served = Wire_Send(channel, Wire::PageReply, WireWriter().i32(flags).body());
            break;
        }
        case Wire::Snapshot: {
            Taken taken;
            taken.from_pid = gap.from_pid;
            Snapshot& snapshot = taken.snapshot;
            snapshot.kind = reader.i32();
            snapshot.pages = reader.i32();
            snapshot.pid = reader.i32();
            snapshot.consumed = Wire_Read_Table(&reader);
            auto mark = gap.marks.find(snapshot.pages);
            if (reader.good() && snapshot.kind == SNAPSHOT_PAGE && mark != gap.marks.end()) {
                snapshot.socket = message.fd;
                message.fd = -1;
                snapshot.dvi_bytes = mark->second.dvi_bytes;
                snapshot.outputs = mark->second.outputs;
                snapshot.rerun_certain = gap.rerun_certain;
                work.taken.push_back(std::move(taken));
            }
            wanted_all = wanted_all || snapshot.pages >= last_wanted;
            break;
        }
        case Wire::Paused:
        case Wire::End:
            // Waiting again, at a page or at the document's end.
            return pausing ? Replay::Stopped : Replay::Paused;
        case Wire::Out:
        case Wire::Close:
        case Wire::DviPeek:
            // The pages' outputs are the program's already.
            break;
        default:
            served = false;
            break;
        }
        if (message.fd >= 0)
            close(message.fd);
        if (!served)
            return Replay::RunnerGone;
    }
}

void work_through_gaps(IdleWork& work)
{
    if (!wait_for(work, -1, IDLE_DELAY_MS) && !work.stop)
        for (const Gap& gap : work.gaps) {
            Replay replay = fill(work, gap, work.channel);
            if (replay == Replay::RunnerGone)
                work.runner_gone = true;
            if (replay != Replay::Paused)
                break;
        }
    work.busy = false;
}

// The gaps worth filling, nearest to the focus page first, within the
// snapshot budget.
std::vector<Gap> plan_gaps(const Engine& engine)
{
    const Snapshots& list = engine.snapshots;
    const int32_t focus = engine.edit_file.empty() ? std::max(engine.page_goal, 0) : engine.edit_read_by;
    const int32_t history_end = engine.image.page_count();
    size_t page_snapshots = 0;
    for (size_t i = 0; i < list.size(); ++i)
        page_snapshots += list[i].kind == SNAPSHOT_PAGE;
    std::vector<Gap> gaps;
    for (size_t i = 0; i < list.size(); ++i) {
        const Snapshot& from = list[i];
        if (from.kind != SNAPSHOT_PAGE || from.socket < 0 || from.rerun_certain || from.pid == engine.spare_holder)
            continue;
        Gap gap;
        gap.from_pid = from.pid;
        gap.from_socket = from.socket;
        gap.from_pages = from.pages;
        gap.to_pages = i + 1 < list.size() ? list[i + 1].pages : history_end;
        gap.distance = focus < gap.from_pages ? gap.from_pages - focus
                       : focus > gap.to_pages ? focus - gap.to_pages : 0;
        gap.spacing = gap.distance <= NEAR_FOCUS_PAGES ? 1 : FAR_SPACING;
        gap.rerun_certain = from.rerun_certain;
        bool marked = true;
        for (int32_t page = gap.from_pages + gap.spacing; page < gap.to_pages && marked; page += gap.spacing) {
            auto mark = engine.page_marks.find(page);
            marked = mark != engine.page_marks.end();
            if (marked)
                gap.marks[page] = mark->second;
        }
        if (marked && !gap.marks.empty())
            gaps.push_back(std::move(gap));
    }
    std::stable_sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.distance < b.distance; });
    std::vector<Gap> within;
    for (Gap& gap : gaps)
        if (page_snapshots + gap.marks.size() <= MAX_PAGE_SNAPSHOTS) {
            page_snapshots += gap.marks.size();
            within.push_back(std::move(gap));
        }
    return within;
}

// Puts the snapshots taken into the list, each after the last one before
// its page; the indexes the engine keeps follow the snapshots they name.
void take_in(Engine& engine, std::vector<Taken>* taken)
{
    for (Taken& one : *taken) {
        int at = -1;
        for (size_t i = 0; i < engine.snapshots.size() && at < 0; ++i)
            if (engine.snapshots[i].pid == one.from_pid)
                at = static_cast<int>(i);
        if (at < 0) {
            close(one.snapshot.socket);
            continue;
        }
        while (at + 1 < static_cast<int>(engine.snapshots.size()) &&
               engine.snapshots[static_cast<size_t>(at + 1)].pages < one.snapshot.pages)
            ++at;
        engine.snapshots.insert(static_cast<size_t>(at + 1), std::move(one.snapshot));
        for (int* index : {&engine.runner_parent, &engine.runner_origin, &engine.resume_from})
            if (*index > at)
                ++*index;
        ++engine.page_snapshots;
    }
    taken->clear();
}

}  // namespace

void Idle_Start(Engine& engine)
{
    IdleWork& work = idle_work();
    std::lock_guard<std::mutex> lock(work.guard);
    // The runner that reached the document's end replays the gaps: the
    // snapshots it takes share their memory with it, so that the next
    // keystroke's copy of one into it compares few pages.
    if (work.thread.joinable() || !engine.started || engine.cut_short || engine.runner != RunnerState::Ended ||
        engine.resume_from >= 0 || engine.tree.runner() < 0)
        return;
    if (work.wake[0] < 0 && pipe2(work.wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    work.gaps = plan_gaps(engine);
    if (work.gaps.empty())
        return;
    work.texts = &engine.texts;
    work.channel = engine.tree.runner();
    work.runner_gone = false;
    work.stop = false;
    work.busy = true;
    work.thread = std::thread(work_through_gaps, std::ref(work));
}

void Idle_Stop(Engine& engine)
{
    IdleWork& work = idle_work();
    std::lock_guard<std::mutex> lock(work.guard);
    work.stop_thread();
    if (work.runner_gone)
        engine.tree.drop_runner();
    work.runner_gone = false;
    take_in(engine, &work.taken);
}

bool Idle_Busy() { return idle_work().busy; }

}  // namespace orvane
