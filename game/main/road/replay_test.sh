#!/usr/bin/env bash
# road.ReplayOn_DEVICE: the recorded road (road.qvr) replayed by the real
# client against fresh local servers on a private X server, through
# scripts/road.sh as scripts/run.sh starts it.
#
#   replay_test.sh ROOT BUILD_DIR DEVICE QVROADPIC WORK [ROAD]
#
# ROAD is "valley" (road.qvr, the default) or "outpost" (road-outpost.qvr,
# whose second player runs player-outpost.txt).
# DEVICE is the graphics device the client draws with ("software" or
# "gpu"). The servers' first start (a client that ends at once) shows the
# demo account's password; the replay is given it through the start
# options. The replay runs as scripts/run.sh does, with the second player
# (QV_SECOND_PLAYER=1), whose password scripts/road.sh hands this test
# through a pipe. The replay must end with status 0 after its quit, the
# second player in its place before the client started, the servers and
# the second player stopped and the ports closed; the frame drawn at each
# milestone (the client's Capture folder) must match its golden picture; neither password
# may appear anywhere but in the servers' output (the demo one in that
# first start's terminal): not in the recording, the servers' folder and
# log, the client's folder, its settings and logs, the second player's
# folder, the pictures or the replay's output.
set -uo pipefail

root="$1" build="$2" device="$3" qvroadpic="$4" work="$5" road="${6:-valley}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/roadlib.sh"
recording="$here/road.qvr"
export QV_SECOND_PLAYER_SCRIPT="$here/player.txt"
if [ "$road" = outpost ]; then
  recording="$here/road-outpost.qvr"
  QV_SECOND_PLAYER_SCRIPT="$here/player-outpost.txt"
fi
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
# Every per-user folder inside the work folder: the client's single-instance
# lock lives in its runtime folder, so a client another test or program
# runs at the same moment would make this one wait in its "already
# running" message or end.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export HOME="$work"
if ! road_xvfb_start "$work"; then
  echo "skipped: no X server can be started: $road_why"
  exit 0
fi
trap road_xvfb_stop EXIT
run="$work/run"
road_prepare "$run" "$device"
if ! road_first_start "$root" "$build" "$build/content/Qv.dat" "$run" "$work/first.out"; then
  cat "$work/first.out"
  echo "FAILED: the servers' first start"
  exit 1
fi
marks="$("$qvroadpic" marks "$recording")" || { echo "FAILED: the marks of $recording"; exit 1; }
count="$(echo "$marks" | wc -l)"
if [ "$road" = outpost ]; then
  milestones=("${ROAD_OUTPOST_MILESTONES[@]}")
  if [ "$count" -ne "${#milestones[@]}" ]; then
    echo "FAILED: $recording has $count marks, not ${#milestones[@]} milestones"
    exit 1
  fi
elif [ "$count" -eq "${#ROAD_VALLEY_MILESTONES[@]}" ]; then
  milestones=("${ROAD_VALLEY_MILESTONES[@]}")
elif [ "$count" -eq "${#ROAD_MILESTONES[@]}" ]; then
  milestones=("${ROAD_MILESTONES[@]}")
else
  echo "FAILED: $recording has $count marks, not ${#ROAD_MILESTONES[@]} milestones"
  exit 1
fi

# The replay plays a copy of its own: the client opens its recording
# alone, so the replays on both devices can run at the same time.
cp "$recording" "$work/road.qvr"
# The replay: its pictures go to the client's Capture folder. The GPU
# device draws through Mesa's llvmpipe whatever the machine's GPU, the
# rasteriser whose pictures the tolerance was measured on.
mkdir -p "$run/client/Capture"
gl_env=()
if [ "$device" = gpu ]; then
  gl_env=(LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe)
fi
# The second player's password comes back through a pipe that has no name
# once opened, so it is held in memory alone.
mkfifo "$work/player-password"
exec 7<> "$work/player-password"
rm -f "$work/player-password"
status=0
env "${gl_env[@]}" QV_RUN_DIR="$run" XDG_DOCUMENTS_DIR="$run/documents" QV_SECOND_PLAYER=1 \
  QV_ROAD_PLAYER_PASSWORD_FD=7 timeout -k 10 "${ROAD_REPLAY_SECONDS:-480}" \
  "$root/scripts/road.sh" "$build" "$build/content/Qv.dat" -playback "$work/road.qvr" \
  -password "$road_password" > "$work/replay.out" 2>&1 || status=$?
player_password=""
IFS= read -r -t 5 player_password <&7 || true
exec 7<&-
sed 's/^/  replay: /' "$work/replay.out"
sed 's/^/  second player: /' "$run/player/qvplayer.out" 2> /dev/null
# The device that drew: the one asked for; the GPU device only where
# OpenGL gives no context at all.
no_gl='^Vardenholm: graphics device software \(the GPU device was asked for, but (.*)\)$'
if [ "$device" = gpu ] && grep -Eq "$no_gl" "$work/replay.out"; then
  echo "skipped: OpenGL gives no context here: $(sed -En "s/$no_gl/\1/p" "$work/replay.out")"
  exit 0
fi
case "$device" in
  gpu) drew='^Vardenholm: graphics device OpenGL \(llvmpipe' ;;
  *) drew='^Vardenholm: graphics device software \(the setting asks for it\)$' ;;
esac
grep -Eq "$drew" "$work/replay.out" || fail "the $device device did not draw the replay"
# The graphics device reports what it refused or could not do.
! grep -q '^gpu: ' "$work/replay.out" || fail "the graphics device complained"
[ "$status" -eq 0 ] || fail "the replay ended with status $status"
grep -q "^Vardenholm: quit$" "$work/replay.out" || fail "the client did not run its quit"
grep -q "^road: servers stopped$" "$work/replay.out" || fail "the servers were not stopped"
ports="$(sed -n 's/^road: servers listening on 127.0.0.1:\([0-9]*\) (web page on port \([0-9]*\))$/\1 \2/p' "$work/replay.out")"
[ -n "$ports" ] || fail "the servers' ports were not named"
for port in $ports; do
  if (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then
    fail "port $port is still open"
  fi
done
if pgrep -f -- "--data $run/server" > /dev/null; then
  fail "a server of this run is still running"
fi
if pgrep -f -- "--archive $run/player/Qv.dat" > /dev/null; then
  fail "the second player of this run is still running"
fi
# The second player stood in the outpost before the client started. (What
# the client draws of it comes from the recording: a replay's connections
# send live, but what the servers say is read from the recording, so the
# live second player changes no frame; record.sh checks that it met the
# road's character on the map.)
[ -n "$player_password" ] || fail "the second player's password was not handed over"
grep -q "^road: second player .* in the outpost" "$work/replay.out" ||
  fail "the second player did not reach its place"

# The pictures: the frame before each mark, against its golden.
if [ "$device" = gpu ]; then
  export QV_GPU_DEVICE=gpu
fi
"$qvroadpic" check "$run/client/Capture" "$recording" "${milestones[@]}" ||
  fail "the pictures at the milestones"
# Only the milestones' frames are kept (for a look when they differ). The
# road draws about a thousand frames: the loop starts no program per frame.
keep=" $(echo $marks) "
drop=()
for frame in "$run/client/Capture"/*.bmp; do
  [ -e "$frame" ] || continue
  number="${frame##*/}"
  number="${number%.bmp}"
  case "$keep" in
    *" $((10#$number)) "*) ;;
    *) drop+=("$frame") ;;
  esac
done
[ "${#drop[@]}" -eq 0 ] || rm -f "${drop[@]}"

# The passwords: the demo one shown once, by the servers' first start, the
# second player's never, and neither written anywhere.
for password in "$road_password" "$player_password"; do
  [ -n "$password" ] || continue
  utf16="$(printf '%s' "$password" | sed 's/./&\\x00/g')"
  for pattern in "$password" "$utf16"; do
    found="$(LC_ALL=C grep -rlaP -- "$(printf '%s' "$pattern" | sed 's/[^\\A-Za-z0-9x]/\\&/g')" \
               "$work" "$recording" 2> /dev/null)"
    [ -z "$found" ] || fail "a password is written in: $found"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "passed"
