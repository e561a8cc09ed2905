#!/usr/bin/env bash
# Fails when the CMake target graph of the default preset has a cycle:
# libraries that need each other can only be linked, tested and understood
# together. CMake's graphviz export gives the edges; tsort finds the loops.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cmake --preset default --graphviz="$out/targets.dot" >/dev/null
# Lines such as:  "node12" [ label = "pellix_ps", shape = ... ];  and  "node3" -> "node12"
awk '
  /\[ label = "/ { split($0, q, "\""); name[q[2]] = q[4]; next }
  / -> /          { split($0, q, "\""); print q[2], q[4] }
' "$out/targets.dot" > "$out/edges"
awk 'NR == FNR && /\[ label = "/ { split($0, q, "\""); name[q[2]] = q[4]; next }
     NR != FNR { print name[$1], name[$2] }' "$out/targets.dot" "$out/edges" > "$out/named"
if ! tsort "$out/named" >/dev/null 2>"$out/loops"; then
  echo "The CMake target graph has a cycle:" >&2
  grep -v 'input contains a loop' "$out/loops" | sed 's/^/  /' >&2
  exit 1
fi
echo "No cycle among $(cut -d' ' -f1 "$out/named" | sort -u | wc -l) targets."
