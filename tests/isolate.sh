#!/bin/sh
# Runs one test program in a world of its own: a fresh HOME, XDG folders and
# Pellix runtime folder, removed afterwards.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/pellix-test.XXXXXX") || exit 1
export HOME="$root/home"
export XDG_CONFIG_HOME="$root/config"
export XDG_DATA_HOME="$root/data"
export XDG_CACHE_HOME="$root/cache"
export XDG_RUNTIME_DIR="$root/run"
export PELLIX_RUNTIME_DIR="$root/run/pellix"
export PELLIX_TEST_ROOT="$root"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$root" "$XDG_RUNTIME_DIR"
"$@"
rc=$?
rm -rf "$root"
exit $rc
