// Timing a program and its peer from the benchmarks, run by hand.
#pragma once

#include <string>
#include <vector>

// Seconds of the fastest of `runs` runs of argv in `folder` ("" keeps
// ours), or a negative value when a run fails (its output is printed).
double Bench_Best_Of(int runs, const std::vector<std::string>& argv, const std::string& folder = "");

// The times of psrender and ghostscript and their ratio, a line each.
void Bench_Report_Against_Gs(double psrender, double gs);
