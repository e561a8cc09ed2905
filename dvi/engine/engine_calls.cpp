#include "dvi/engine/engine_calls.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/event_pump.h"

namespace TeXLink {

namespace {

// How long the waiting thread sleeps between two rounds of its events.
constexpr auto PUMP_INTERVAL = std::chrono::milliseconds(10);

// The one call in progress and the callback it hands to the waiting
// thread; guarded by lock.
std::mutex lock;
std::condition_variable changed;
bool call_done = false;
const std::function<void()>* job = nullptr;
bool job_done = false;

std::atomic<bool> running{false};
std::thread::id waiting_thread;

}  // namespace

bool Engine_Call_Running() { return running; }

int Run_Engine_Call(const std::function<int()>& call)
{
    const pellix::platform::EventPump pump = pellix::platform::event_pump();
    if (!pump || running)
        return call();
    waiting_thread = std::this_thread::get_id();
    call_done = false;
    running = true;
    int result = 0;
    std::thread worker([&] {
        const int r = call();
        std::lock_guard<std::mutex> guard(lock);
        result = r;
        call_done = true;
        changed.notify_all();
    });
    // What waits to be painted (the source view after a key) is painted
    // while the engine starts, not after the first interval.
    pump();
    while (true) {
        const std::function<void()>* next = nullptr;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait_for(guard, PUMP_INTERVAL, [] { return call_done || (job && !job_done); });
            if (job && !job_done)
                next = job;
            else if (call_done)
                break;
        }
        if (next) {
            (*next)();
            std::lock_guard<std::mutex> guard(lock);
            job_done = true;
            changed.notify_all();
            continue;
        }
        pump();
    }
    worker.join();
    running = false;
    return result;
}

void Run_On_Waiting_Thread(const std::function<void()>& work)
{
    if (!running || std::this_thread::get_id() == waiting_thread) {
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

}  // namespace TeXLink
