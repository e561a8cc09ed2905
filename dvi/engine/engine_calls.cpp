#include "dvi/engine/engine_calls.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/event_pump.h"

namespace TeXLink {

namespace {

// How long the waiting thread sleeps between two rounds of its events.
constexpr auto PUMP_INTERVAL = std::chrono::milliseconds(10);

// The one call in progress and the callback it hands to the waiting
// thread; guarded by lock. The worker below waits on them until the
// process ends, so they are never destroyed (destroying a condition a
// thread waits on blocks the exit).
std::mutex& lock = *new std::mutex;
std::condition_variable& changed = *new std::condition_variable;
const std::function<int()>* call_given = nullptr;
int call_result = 0;
bool call_done = false;
const std::function<void()>* job = nullptr;
bool job_done = false;
// The jobs posted, in the order posted.
std::deque<std::function<void()>>& posted = *new std::deque<std::function<void()>>;

std::atomic<bool> running{false};
std::thread::id waiting_thread;

// The thread every call runs on, for the program's whole life: the engine's
// processes ask the kernel to end them when the thread that started them
// ends (the parent-death signal follows the thread, not the process), and
// the first of them is the snapshot every later run can go back to.
void work_forever()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [] { return call_given != nullptr; });
        const std::function<int()>* call = call_given;
        guard.unlock();
        const int result = (*call)();
        guard.lock();
        call_given = nullptr;
        call_result = result;
        call_done = true;
        changed.notify_all();
    }
}

void hand_to_worker(const std::function<int()>& call)
{
    static std::once_flag started;
    std::call_once(started, [] { std::thread(work_forever).detach(); });
    std::lock_guard<std::mutex> guard(lock);
    call_done = false;
    call_given = &call;
    changed.notify_all();
}

// On the waiting thread: the jobs posted so far, oldest first (a job may
// post more).
void run_posted()
{
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (posted.empty())
                return;
            next = std::move(posted.front());
            posted.pop_front();
        }
        next();
    }
}

bool on_waiting_thread()
{
    return !running || std::this_thread::get_id() == waiting_thread;
}

}  // namespace

bool Engine_Call_Running() { return running; }

int Run_Engine_Call(const std::function<int()>& call, bool pump_events)
{
    const pellix::platform::EventPump pump = pellix::platform::event_pump();
    if (!pump || running)
        return call();
    waiting_thread = std::this_thread::get_id();
    running = true;
    hand_to_worker(call);
    // What waits to be painted (the source view after a key) is painted
    // while the engine starts, not after the first interval.
    if (pump_events)
        pump();
    auto pumped = std::chrono::steady_clock::now();
    int result = 0;
    while (true) {
        const std::function<void()>* next = nullptr;
        bool done = false;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait_for(guard, PUMP_INTERVAL,
                             [] { return call_done || (job && !job_done) || !posted.empty(); });
            if (job && !job_done)
                next = job;
            else if (call_done)
                done = true;
            result = call_result;
        }
        // What the engine posted came before the job it waits for, and
        // before its call's end.
        run_posted();
        if (done)
            break;
        if (next) {
            (*next)();
            std::lock_guard<std::mutex> guard(lock);
            job_done = true;
            changed.notify_all();
            continue;
        }
        // The posted outputs wake this thread more often than the events
        // need a look.
        if (pump_events && std::chrono::steady_clock::now() - pumped >= PUMP_INTERVAL) {
            pump();
            pumped = std::chrono::steady_clock::now();
        }
    }
    running = false;
    return result;
}

void Run_On_Waiting_Thread(const std::function<void()>& work)
{
    if (on_waiting_thread()) {
        run_posted();
        work();
        return;
    }
    std::unique_lock<std::mutex> guard(lock);
    job = &work;
    job_done = false;
    changed.notify_all();
    changed.wait(guard, [] { return job_done; });
    job = nullptr;
}

void Post_To_Waiting_Thread(std::function<void()> work)
{
    if (on_waiting_thread()) {
        run_posted();
        work();
        return;
    }
    std::lock_guard<std::mutex> guard(lock);
    posted.push_back(std::move(work));
    changed.notify_all();
}

}  // namespace TeXLink
