#!/usr/bin/env bash
# Installs what is missing, checks that no libraries need each other,
# builds, and runs every test: first the normal build, each case in a
# process of its own under CTest (GUI tests under a virtual X server), and
# its GUI test programs again whole, all their cases in one process; then
# the unit test programs under AddressSanitizer and
# UndefinedBehaviorSanitizer, each run whole (one process per program
# keeps the sanitizers' start-up cost to one per program).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
scripts/check_target_cycles.sh

scripts/build.sh default
xvfb-run -a ctest --test-dir build --output-on-failure -j "$jobs"

PELLIX_WHOLE_JOBS=$jobs xvfb-run -a scripts/run_whole_tests.sh build gui

scripts/build.sh asan unit_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  PELLIX_WHOLE_JOBS=$jobs scripts/run_whole_tests.sh build-asan unit
