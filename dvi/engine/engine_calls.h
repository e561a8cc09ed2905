// Engine calls that may run for long (StartTeX, ContinueTeX, RestartTeX)
// leave the GUI thread free. In a program with windows (one that installed
// an event pump, platform/event_pump.h) such a call runs on a worker
// thread while the calling thread waits, pumping its events: the windows
// keep painting and the cancel window's timer and click get through.
//
// The engine's callbacks read and write the editor's buffers, which belong
// to the GUI thread: a callback the engine makes on the worker is carried
// back to the waiting thread and runs there, so the buffers are still
// touched by one thread only.
//
// Without a pump (tools and tests without windows) calls run directly.
#pragma once

#include <functional>
#include <type_traits>

namespace TeXLink {

// Runs call as described above and returns its result. Without
// `pump_events` the waiting thread serves only the engine's callbacks: the
// user's keys and clicks stay with the toolkit until the call has ended,
// and then reach a program that is free to act on them.
int Run_Engine_Call(const std::function<int()>& call, bool pump_events = true);

// True while Run_Engine_Call waits for a call. Events pumped meanwhile
// must not call the engine again: it is busy on the worker.
bool Engine_Call_Running();

// Runs job on the thread waiting in Run_Engine_Call; directly when the
// caller is that thread or no call runs. Used by the callbacks. The jobs
// posted before it run first.
void Run_On_Waiting_Thread(const std::function<void()>& job);

// Hands job to the thread waiting in Run_Engine_Call without waiting for
// it: it runs there at that thread's next look, after the jobs posted
// before it, and at the latest before the call returns. Directly (after
// those) when the caller is that thread or no call runs. For the callbacks
// whose answer the engine can be given at once: the engine goes on while
// the waiting thread is busy (painting), and its outputs reach the
// buffers in the order it made them.
void Post_To_Waiting_Thread(std::function<void()> job);

// A callback installed in the engine that runs Body on the waiting thread:
// Waiting_Thread_Callback<Input_Open>::call has Input_Open's signature.
template <auto Body>
struct Waiting_Thread_Callback;

template <typename R, typename... A, R (*Body)(A...)>
struct Waiting_Thread_Callback<Body> {
    static R call(A... args)
    {
        if constexpr (std::is_void_v<R>) {
            Run_On_Waiting_Thread([&] { Body(args...); });
        } else {
            R result{};
            Run_On_Waiting_Thread([&] { result = Body(args...); });
            return result;
        }
    }
};

}  // namespace TeXLink
