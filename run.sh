#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main job: the word
# processor Scrivla (further arguments, such as .tex files, are passed to
# it). Without a display it says so and runs the PostScript interpreter on
# the sample program instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh default
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/shell/scrivla "$@"
fi
echo "run.sh: no display for Scrivla; running psrun on texmf/samples/hello.ps instead" >&2
exec build/tools/psrun/psrun texmf/samples/hello.ps
