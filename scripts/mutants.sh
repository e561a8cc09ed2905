#!/usr/bin/env bash
# Do the tests of the critical behaviour fail when that behaviour breaks?
# Each row of the table (scripts/mutants.tsv) names a one-line fault: a
# file, a text in it, what to put in the text's place, the test program to
# build and a CTest regular expression of the cases that must catch it.
# The faults are put, one at a time, into a scratch copy of this working
# tree (never into the tree itself), the named program is built there and
# its cases run; a fault is "caught" when a case fails and "survived" when
# all pass. A row whose text is no longer found once exactly is "stale",
# and one that does not build is "not built": both count as failures of
# the table, to be mended with the code.
#
#   scripts/mutants.sh [row number ...]
#
# Run by hand (it builds once per row, some minutes in all); not part of
# ./test.sh. The last result is kept in scripts/mutants.last.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
table="$source_dir/scripts/mutants.tsv"
jobs=${JOBS:-$(nproc)}  # JOBS=4 on a shared machine

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pellix-mutants.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
tree="$scratch/tree"
echo "mutants: copying the working tree to $tree"
mkdir -p "$tree"
tar -C "$source_dir" --exclude=./build --exclude=./build-asan --exclude=./.git -cf - . | tar -C "$tree" -xf -
cmake --preset default -S "$tree" >/dev/null

# Puts the fault of one row into the scratch tree; the original is kept
# beside it. Exit 3 when the text is not there exactly once.
apply() {
  python3 - "$tree/$1" "$2" "$3" <<'EOF'
import sys
path, text, replacement = sys.argv[1:4]
unescape = lambda s: s.encode().decode("unicode_escape")
text, replacement = unescape(text), unescape(replacement)
source = open(path, encoding="utf-8").read()
if source.count(text) != 1:
    sys.exit(3)
open(path + ".unmutated", "w", encoding="utf-8").write(source)
open(path, "w", encoding="utf-8").write(source.replace(text, replacement))
EOF
}

# The file is put back newer than the objects the fault built, or the
# build would keep the fault.
restore() { mv "$tree/$1.unmutated" "$tree/$1"; touch "$tree/$1"; }

# Builds the program and runs the cases; 0 when all passed.
run_cases() {
  local target=$1 selector=$2
  cmake --build "$tree/build" -j "$jobs" --target "$target" >"$scratch/build.log" 2>&1 || return 2
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$tree/build" --no-tests=error --timeout 600 -R "$selector" -j "$jobs" >"$scratch/run.log" 2>&1
}

wanted=" $* "
row=0 caught=0 failed=0
results=()
while IFS=$'\x1f' read -r file text replacement target selector; do
  row=$((row + 1))
  if [ -n "${*:-}" ] && [[ $wanted != *" $row "* ]]; then continue; fi
  # The cases pass on the code as it is, or the row proves nothing.
  if ! run_cases "$target" "$selector"; then
    result="baseline fails"
  elif ! apply "$file" "$text" "$replacement"; then
    result="stale"
  else
    rc=0
    run_cases "$target" "$selector" || rc=$?
    restore "$file"
    case $rc in
      0) result="survived" ;;
      2) result="not built" ;;
      *) result="caught" ;;
    esac
  fi
  if [ "$result" = caught ]; then caught=$((caught + 1)); else failed=$((failed + 1)); fi
  line=$(printf '%3d  %-14s %s  [%s]' "$row" "$result" "$file" "$selector")
  echo "$line"
  results+=("$line")
done < <(python3 -c '
import sys
for line in open(sys.argv[1], encoding="utf-8"):
    line = line.rstrip("\n")
    if line and not line.startswith("#"):
        print("\x1f".join(line.split("\t")))
' "$table")

{
  echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), $(git -C "$source_dir" rev-parse --short HEAD)"
  printf '%s\n' "${results[@]}"
  echo "$caught caught, $failed not caught"
} >"$source_dir/scripts/mutants.last"
echo "mutants: $caught caught, $failed not caught"
[ "$failed" -eq 0 ]
