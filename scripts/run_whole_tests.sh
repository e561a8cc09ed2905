#!/usr/bin/env bash
# Runs every unit and gui test program of a build folder whole: all its
# cases in one process under tests/isolate.sh, with the environment CTest
# gives them. CTest runs each case in a process of its own, so a program
# whose cases leave state for the next passes there and fails here.
#
#   scripts/run_whole_tests.sh [build folder [labels]]
#
# The build folder is build unless given; labels (default "unit gui") name
# the CTest labels whose programs run, so that a build of the unit tests
# alone (the sanitizer build) runs just those. At most PELLIX_WHOLE_JOBS
# programs (default 2) run at a time.
#
# Each program's output goes to <build folder>/whole-tests/<program>.log.
# A program that runs longer than PELLIX_WHOLE_TIMEOUT seconds (default
# 1800) is stopped and counts as failed. Exits 1 when a program failed.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
labels=${2:-unit gui}
limit=${PELLIX_WHOLE_TIMEOUT:-1800}
max_running=${PELLIX_WHOLE_JOBS:-2}
logs="$build/whole-tests"
rm -rf "$logs"
mkdir -p "$logs"

# One line per program: its path, its working folder, then the environment
# entries of its cases, separated by tabs.
list_programs() {
  ctest --test-dir "$build" --show-only=json-v1 | WANTED_LABELS="$labels" python3 -c '
import json, os, sys
wanted = set(os.environ["WANTED_LABELS"].split())
programs = {}
for test in json.load(sys.stdin)["tests"]:
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    if not wanted & set(properties.get("LABELS", [])):
        continue
    command = test["command"]
    # The first word is tests/isolate.sh, the next the program.
    program = command[1]
    programs.setdefault(program, (properties.get("WORKING_DIRECTORY", "."), properties.get("ENVIRONMENT", [])))
for program, (folder, environment) in sorted(programs.items()):
    print("\t".join([program, folder] + [e for e in environment if e]))
'
}

run_program() {
  local program=$1 folder=$2 name=$3
  shift 3
  local rc=0
  (cd "$folder" && env "$@" timeout --kill-after=30 "$limit" "$source_dir/tests/isolate.sh" "$program") \
    >"$logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$logs/$name.rc"
  if [ "$rc" -eq 0 ]; then
    echo "passed whole: $name"
  else
    echo "FAILED whole (exit $rc): $name, see $logs/$name.log"
  fi
}

programs=$(list_programs)
if [ -z "$programs" ]; then
  echo "error: no unit or gui test programs in $build" >&2
  exit 1
fi

while IFS=$'\t' read -r -a fields; do
  program=${fields[0]}
  name=${program#"$build"/}
  name=${name//\//_}
  while [ "$(jobs -rp | wc -l)" -ge "$max_running" ]; do
    wait -n || true
  done
  run_program "$program" "${fields[1]}" "$name" "${fields[@]:2}" &
done <<<"$programs"
wait

failed=0
total=0
for rc_file in "$logs"/*.rc; do
  total=$((total + 1))
  if [ "$(cat "$rc_file")" != 0 ]; then
    failed=$((failed + 1))
    name=$(basename "$rc_file" .rc)
    echo "---- $name (last lines of its log)"
    grep -E '^\[  FAILED  \]' "$logs/$name.log" | sort -u || tail -n 20 "$logs/$name.log"
  fi
done
echo "$((total - failed)) of $total test programs passed run whole"
[ "$failed" -eq 0 ]
