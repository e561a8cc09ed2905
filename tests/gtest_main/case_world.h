// A world of its own for every case of a test program run whole. CTest runs
// each case in a process of its own under tests/isolate.sh, with a fresh
// HOME, XDG folders and runtime folder; run whole, the cases of a program
// share one process, and a case would meet the files, the environment and
// the per-process state that the cases before it left. Programs whose cases
// reach such state give each case the same fresh start.
#pragma once

namespace pellix::testing {

// Registers, once per program, what happens before each case:
//   1. `leave` runs, when given: it ends what the process keeps of the
//      world of the case before (an attached store, a library's caches);
//   2. the environment and the working folder go back to what the program
//      started with;
//   3. HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
//      XDG_RUNTIME_DIR, PELLIX_RUNTIME_DIR and PELLIX_TEST_ROOT name new
//      folders under the program's PELLIX_TEST_ROOT, laid out as
//      tests/isolate.sh lays out the program's own.
// Call it at namespace scope of one source of the program:
//   const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);
// Variables that cases need are set in the case or its SetUp, since a
// SetUpTestSuite runs before step 2. Returns true.
bool GiveEachCaseItsOwnWorld(void (*leave)() = nullptr);

}  // namespace pellix::testing
