#!/usr/bin/env bash
# Installs what is missing, checks that no libraries need each other,
# builds, and runs every test. The normal build: the GUI and peer tests
# under CTest, each case in a process of its own (GUI tests under a
# virtual X server), then the unit and GUI test programs whole, all their
# cases in one process. The unit test programs again under
# AddressSanitizer and UndefinedBehaviorSanitizer, each run whole. A
# program run whole starts its toolkit, interpreter and sanitizers once,
# not once per case, which keeps the run short on a small machine.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
scripts/check_target_cycles.sh

scripts/build.sh default
xvfb-run -a ctest --test-dir build --output-on-failure -j "$jobs" -LE unit
PELLIX_WHOLE_JOBS=$jobs xvfb-run -a scripts/run_whole_tests.sh build "unit gui"

scripts/build.sh asan unit_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  PELLIX_WHOLE_JOBS=$jobs scripts/run_whole_tests.sh build-asan unit
