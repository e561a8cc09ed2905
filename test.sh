#!/usr/bin/env bash
# Installs what is missing, checks that no libraries need each other,
# builds, and runs every test. The normal build (all but the unit tests):
# the peer tests under CTest, each case in a process of its own, then the
# GUI test programs whole, all their cases in one process under a virtual
# X server of its own. The unit test programs are built and run under
# AddressSanitizer and UndefinedBehaviorSanitizer alone, each run whole,
# so that a fresh machine compiles them once. A program run whole starts
# its toolkit, interpreter and sanitizers once, not once per case, which
# keeps the run short on a small machine.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

# Runs one stage and says how long it took, so that a slow run shows
# where its time went.
stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "test.sh: $name took $((SECONDS - start)) s"
}

stage "setup" scripts/setup.sh
stage "target graph check" scripts/check_target_cycles.sh
stage "file gate check" scripts/check_file_calls.sh

stage "build" scripts/build.sh default all_but_unit_tests
stage "CTest (peer)" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir build --output-on-failure -j "$jobs" -L peer -LE gui
PELLIX_WHOLE_JOBS=$jobs stage "whole runs" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" scripts/run_whole_tests.sh build gui

stage "sanitizer build" scripts/build.sh asan unit_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  PELLIX_WHOLE_JOBS=$jobs stage "sanitizer whole runs" scripts/run_whole_tests.sh build-asan unit
echo "test.sh: all passed in $SECONDS s"
