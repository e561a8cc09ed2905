#!/usr/bin/env bash
# Installs what is missing, checks that no libraries need each other,
# builds, and runs every test: first the normal
# build (GUI tests under a virtual X server), then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
scripts/check_target_cycles.sh

scripts/build.sh default
xvfb-run -a ctest --test-dir build --output-on-failure -j "$jobs"

scripts/build.sh asan unit_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -L unit --output-on-failure -j "$jobs"
