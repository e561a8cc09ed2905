#!/bin/bash
# Runs one test program in a world of its own: a fresh HOME, XDG folders and
# Pellix runtime folder, removed afterwards. Window tests (PELLIX_OWN_DISPLAY
# set) also get an X server of their own when Xvfb is there.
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

xvfb_pid=
if [ "${PELLIX_OWN_DISPLAY:-}" = 1 ] && command -v Xvfb >/dev/null 2>&1; then
  # Xvfb picks a free display itself and writes its number to fd 3, here a
  # pipe: reading it waits exactly until the server is ready, and ends at
  # once should the server fail. No program draws through OpenGL; without
  # the GLX extension neither the server nor any GTK client loads Mesa's
  # renderer, which costs a window test several tenths of a second.
  # -noreset: a server resets when its last client leaves, and a program
  # that connects just then is refused ("Unable to initialize GTK+").
  mkfifo "$root/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -extension GLX -noreset 3>"$root/display" 2>/dev/null &
  xvfb_pid=$!
  if read -r -t 10 display <"$root/display" && [ -n "$display" ]; then
    export DISPLAY=":$display"
  fi
fi

"$@"
rc=$?
if [ -n "$xvfb_pid" ]; then
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
fi
# A console's cancel signal lives outside the folder, named after the
# runtime folder it belongs to: those of this world's folders go with it.
# Builtins only, past the one find: a process start costs tens of
# milliseconds on a busy machine, and this runs once for every test case.
shopt -s nullglob
signals=(/dev/shm/sem.pellix-"$EUID"-*-*-Pellix_Cancel_Event)
if [ ${#signals[@]} -gt 0 ]; then
  folders=$'\n'$(find "$root" -type d -printf '%D-%i\n' 2>/dev/null)$'\n'
  for signal in "${signals[@]}"; do
    folder=${signal#/dev/shm/sem.pellix-$EUID-}
    folder=${folder%-Pellix_Cancel_Event}
    if [[ $folders == *$'\n'"$folder"$'\n'* ]]; then rm -f "$signal"; fi
  done
fi
rm -rf "$root"
exit $rc
