#!/usr/bin/env bash
# The OpenGL device on the player's road: scripts/road.sh in a real window
# on an X server of the test's own (Xvfb), with Mesa's software rasteriser
# (llvmpipe) behind OpenGL and the player's device setting "gpu".
#
# The first run updates the client's empty data archive and shows the
# login screen drawn by the OpenGL device; once the interface stands the
# client is sent TERM and must quit, status 0, servers stopped. A second
# run, the same way, records its events. The recording is then replayed
# twice with a Capture folder, on the software device and on the OpenGL
# device: both must write the same frames, and every frame of the OpenGL
# device must match the software device's within the tolerance the two
# devices share (qvframecmp).
#
# Skipped (status 77, with the reason) only where no X server can be
# started or OpenGL gives no context.
#
#   gl_test.sh SOURCE_ROOT BUILD_DIR CONTENT_ARCHIVE QVFRAMECMP WORK_DIR
set -uo pipefail
root="$1" build="$2" archive="$3" framecmp="$4" work="$5"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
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
run_env=(env -u WAYLAND_DISPLAY DISPLAY=":$display" SDL_VIDEODRIVER=x11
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
set_device() {  # DEVICE
  printf 'vardenholm-registry 1\n[Software\\Kestrava\\Vardenholm]\ns GraphicsDevice=%s\n' "$1" \
    > "$store"
}

# One run with a time limit for its whole process group; with "live" the
# client is sent TERM once its interface stands (a replay ends at the end
# of its recording). Keeps the output in WORK/NAME.out; returns the status.
road() {  # NAME live|replay [client arguments]
  local name="$1" how="$2" status=0 line client="" got
  shift 2
  rm -f "$work/$name.fifo"
  mkfifo "$work/$name.fifo"
  "${run_env[@]}" timeout -k 5 60 "$root/scripts/road.sh" "$build" "$archive" "$@" \
    > "$work/$name.fifo" 2>&1 &
  local pid=$!
  exec 4< "$work/$name.fifo"
  : > "$work/$name.out"
  while :; do
    got=0
    IFS= read -r -t 65 line <&4 || got=$?
    [ "$got" -eq 0 ] || break
    echo "$line" >> "$work/$name.out"
    case "$line" in
      "road: client started (process "*)
        client="${line#road: client started (process }"
        client="${client%)}" ;;
      "Vardenholm: the interface stands "*)
        [ "$how" = live ] && [ -n "$client" ] && kill -TERM "$client" 2>/dev/null ;;
    esac
  done
  exec 4<&-
  wait "$pid" || status=$?
  sed "s/^/  $name: /" "$work/$name.out"
  return "$status"
}
expect_line() {  # RUN PATTERN WHAT
  grep -Eq "$2" "$work/$1.out" || fail "$1: $3"
}
expect_ended() {  # RUN
  expect_line "$1" '^Vardenholm: quit$' "the client did not quit"
  expect_line "$1" '^road: servers stopped$' "the servers were not stopped"
  # The graphics device reports what it refused or could not do.
  ! grep -q '^gpu: ' "$work/$1.out" || fail "$1: the graphics device complained"
}

# The first run: the update, then the login screen on the OpenGL device.
set_device gpu
road live live -windowed || fail "the live run ended with status $?"
if grep -q '^Vardenholm: graphics device software (the GPU device was asked for, but ' \
    "$work/live.out"; then
  skip "OpenGL gives no context here: $(sed -n 's/^Vardenholm: graphics device software (the GPU device was asked for, but \(.*\))$/\1/p' "$work/live.out")"
fi
expect_line live '^Vardenholm client$' "the client did not get past the update"
expect_line live '^Vardenholm: graphics device OpenGL \(llvmpipe' \
  "the OpenGL device over llvmpipe did not draw"
expect_line live '^Vardenholm: the interface stands \(state 1\)$' "the login screen did not stand"
expect_ended live

# The session to replay, recorded with the archive current (a recording of
# the update would wait in its replay for downloads a current archive never
# makes).
road record live -windowed -record "$work/login.qvr" || fail "the recorded run ended with status $?"
expect_line record '^Vardenholm: graphics device OpenGL \(llvmpipe' \
  "the OpenGL device did not draw the recorded run"
expect_ended record
[ -s "$work/login.qvr" ] || fail "the recorded run left no recording"

# The same session replayed on each device, every frame captured.
for device in software gpu; do
  set_device "$device"
  rm -rf "$work/run/client/Capture"
  mkdir "$work/run/client/Capture"
  road "$device" replay -windowed -playback "$work/login.qvr" ||
    fail "the replay on the $device device ended with status $?"
  expect_line "$device" '^Vardenholm: display 640 x 480 windowed$' \
    "the replay did not take the capture mode"
  expect_ended "$device"
  mv "$work/run/client/Capture" "$work/$device"
done
expect_line software '^Vardenholm: graphics device software \(the setting asks for it\)$' \
  "the software device did not draw the software replay"
expect_line gpu '^Vardenholm: graphics device OpenGL \(llvmpipe' \
  "the OpenGL device did not draw its replay"

"$framecmp" "$work/software" "$work/gpu" || fail "the OpenGL device's frames differ"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the OpenGL device showed the login screen as the software device draws it"
