#!/usr/bin/env bash
# The OpenGL device on the player's road, live: scripts/road.sh in a real
# window on an X server of the test's own (Xvfb, 1024 x 768), with Mesa's
# software rasteriser (llvmpipe) behind OpenGL and the player's device
# setting "gpu". The run updates the client's empty data archive and must
# say the OpenGL device over llvmpipe draws; once the interface stands at
# the login screen the client is sent TERM and must quit, status 0, servers
# stopped, the graphics device having complained of nothing. (The recorded
# road replayed on this device against the goldens is
# game/main/road/replay_test.sh.)
#
# Skipped (status 77, with the reason) only where no X server can be
# started or OpenGL gives no context.
#
#   gl_test.sh SOURCE_ROOT BUILD_DIR CONTENT_ARCHIVE WORK_DIR
set -uo pipefail
root="$1" build="$2" archive="$3" work="$4"

source "$(dirname "${BASH_SOURCE[0]}")/roadlib.sh"
skip() {
  echo "skipped: $*"
  exit 77
}

rm -rf "$work"
mkdir -p "$work"
mkdir -m 700 "$work/runtime"

# The X server, ended with the script.
xvfb="$(command -v Xvfb)" || skip "Xvfb is not installed"
mkfifo "$work/display.fifo"
"$xvfb" -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5> "$work/display.fifo" \
  > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null' EXIT
display=""
IFS= read -r -t 30 display < "$work/display.fifo"
[ -n "$display" ] || skip "Xvfb gave no display ($(tail -n 1 "$work/xvfb.log"))"

# Every per-user folder inside the work folder; the window on the test's X
# server; OpenGL through llvmpipe whatever the machine's GPU.
road_mask_password=1
road_env=(env -u WAYLAND_DISPLAY DISPLAY=":$display" SDL_VIDEODRIVER=x11
         LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
         QV_RUN_DIR="$work/run" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data"
         HOME="$work")
# Cheap password hashing for the servers' first start (road.sh keeps these
# settings).
mkdir -p "$work/run/server"
printf 'PwhashOpsLimit = 1\nPwhashMemLimit = 8192\n' > "$work/run/server/qvserver.ini"

# The player's device setting in the client's settings store (road.sh keeps
# every value but the install record's path).
store="$work/run/client/config/vardenholm/registry/user.reg"
mkdir -p "$(dirname "$store")"
printf 'vardenholm-registry 1\n[Software\\Kestrava\\Vardenholm]\ns GraphicsDevice=gpu\n' > "$store"

expect_ended() {  # RUN
  expect_line "$1" '^Vardenholm: quit$' "the client did not quit"
  expect_line "$1" '^road: servers stopped$' "the servers were not stopped"
  # The graphics device reports what it refused or could not do.
  ! grep -q '^gpu: ' "$work/$1.out" || fail "$1: the graphics device complained"
}

# The update, then the login screen on the OpenGL device.
road_session live 60 -windowed || fail "the live run ended with status $?"
if grep -q '^Vardenholm: graphics device software (the GPU device was asked for, but ' \
    "$work/live.out"; then
  skip "OpenGL gives no context here: $(sed -n 's/^Vardenholm: graphics device software (the GPU device was asked for, but \(.*\))$/\1/p' "$work/live.out")"
fi
expect_line live '^Vardenholm client$' "the client did not get past the update"
expect_line live '^Vardenholm: graphics device OpenGL \(llvmpipe' \
  "the OpenGL device over llvmpipe did not draw"
expect_line live '^Vardenholm: the interface stands \(state 1\)$' "the login screen did not stand"
expect_ended live

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the OpenGL device drew the road to the login screen"
