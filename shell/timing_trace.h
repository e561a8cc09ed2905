// The timing trace of events and update steps: milliseconds since the
// previous timing point of the whole program.
#pragma once

// Milliseconds since the previous point; the point moves to now.
double Timing_Lap();
// Milliseconds since the previous point, which stays.
double Timing_Since();
