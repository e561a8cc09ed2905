/*
 * Keeps one program-wide time point on a monotonic clock, so changes of system time cannot distort
 * the intervals.
 */
#include "shell/timing_trace.h"

#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;
Clock::time_point point = Clock::now();
}  // namespace

double Timing_Since() { return std::chrono::duration<double, std::milli>(Clock::now() - point).count(); }

double Timing_Lap() {
    const double ms = Timing_Since();
    point = Clock::now();
    return ms;
}
