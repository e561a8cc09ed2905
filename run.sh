#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main job: for now the
# PostScript interpreter on the sample program (further arguments are
# passed to it).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh default
if [ $# -eq 0 ]; then set -- texmf/samples/hello.ps; fi
exec build/tools/psrun/psrun "$@"
