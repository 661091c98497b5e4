#!/usr/bin/env bash
# Records the player's road again, after a deliberate change to what it
# shows: fresh local servers (scripts/road.sh, the settings of roadlib.sh),
# the client on a private X server driven with xdotool while it records
# (-record), its start options logging in with the demo account. Writes
# the recording beside this script (or OUTPUT); then run the replay once
# with QV_GPU_WRITE_GOLDEN=1 to write the milestone pictures, look at them
# in golden/, and check both in (README.md).
#
#   game/main/road/record.sh BUILD_DIR [OUTPUT]
#
# QV_ROAD names the road: "valley" (road.qvr: creation, the outpost, the
# mission's quest, the fight, the chest), "outpost" (road-outpost.qvr: a
# new character in the outpost trades, chats, forms a party with the
# second player, looks at the map, its sheet and the options, and logs out
# to the character selection); unset, the short road to the kind of
# character (road.qvr). QV_ROAD_FULL=1 is the valley's road.
#
# Each milestone is marked with a press of Pause, a key the game has no
# code for (recorded as "other key"); the replay test pictures the frame
# drawn just before each mark. The steps wait for the screen to settle by
# time: on a slow machine raise QV_ROAD_PACE (seconds a step, default 1).
# The client draws at most QV_ROAD_FPS frames a second (default 20): the
# replay draws every recorded frame, so fewer frames replay faster.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [OUTPUT]" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(cd "$1" && pwd)"
road="${QV_ROAD:-}"
[ -z "${QV_ROAD_FULL:-}" ] || road=valley
case "$road" in
  "" | valley) output="${2:-$here/road.qvr}" ;;
  outpost) output="${2:-$here/road-outpost.qvr}" ;;
  *) echo "record: QV_ROAD is valley or outpost, not $road" >&2; exit 2 ;;
esac
pace="${QV_ROAD_PACE:-1}"
fps="${QV_ROAD_FPS:-20}"
player_script="$here/player.txt"
[ "$road" != outpost ] || player_script="$here/player-outpost.txt"
source "$here/roadlib.sh"
for tool in xdotool Xvfb; do
  command -v "$tool" > /dev/null || { echo "record: $tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d)"
client_pid=""
cleanup() {
  if [ -n "$client_pid" ]; then
    kill -TERM "$client_pid" 2> /dev/null || true
    wait "$client_pid" 2> /dev/null || true
  fi
  # The X server goes before any wait for it: a bare wait would wait for
  # the X server itself, which never ends on its own.
  road_xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
run="$work/run"
road_prepare "$run" software
road_xvfb_start "$work" || { echo "record: $road_why" >&2; exit 1; }
road_first_start "$root" "$build" "$build/content/Qv.dat" "$run" "$work/first.out" ||
  { cat "$work/first.out" >&2; echo "record: the servers' first start failed" >&2; exit 1; }

step() { sleep "$(echo "$pace * $1" | bc -l)"; }
mark() { xdotool key Pause; step 0.5; echo "record: mark $1"; }
click() { xdotool mousemove "$1" "$2" click 1; step "${3:-1}"; }
# The camera turned by the mouse: the right button held at the screen's
# centre while the mouse moves 40 steps of $1 pixels sideways, each a
# frame or two apart (the client at 20 frames a second), so that no frame
# takes two steps at once.
look() {
  xdotool mousemove 320 240 mousedown 3
  step 0.3
  for _ in $(seq 40); do
    xdotool mousemove_relative -- "$1" 0
    sleep 0.12
  done
  step 0.3
  xdotool mouseup 3
  step 1
}
# A press held for a moment (list buttons take the release a frame later).
press() { xdotool mousemove "$1" "$2" mousedown 1; sleep 0.15; xdotool mouseup 1; step "${3:-1}"; }

# The start options give the e-mail, the password (never typed, so never
# recorded) and the character, which makes the client log in at once. The
# second player stands in the outpost before the client starts.
QV_RUN_DIR="$run" XDG_DOCUMENTS_DIR="$run/documents" QV_SECOND_PLAYER=1 \
  QV_SECOND_PLAYER_SCRIPT="$player_script" "$root/scripts/road.sh" "$build" \
  "$build/content/Qv.dat" -record "$work/road.qvr" -fps "$fps" -email "$ROAD_EMAIL" \
  -password "$road_password" -character "$ROAD_CHARACTER" > "$work/client.out" 2>&1 &
client_pid=$!
for _ in $(seq 600); do
  grep -q "the interface stands" "$work/client.out" && break
  kill -0 "$client_pid" 2> /dev/null || break
  sleep 0.1
done
grep -q "the interface stands" "$work/client.out" ||
  { cat "$work/client.out" >&2; echo "record: the client did not start" >&2; exit 1; }

# The outpost's road marks no milestone before the outpost: the valley's
# road pictures the screens on the way there.
pre_mark() { [ "$road" = outpost ] || mark "$1"; }
# The update is done: the interface's first screen, the login screen.
pre_mark login
# The start options log in: the user agreement of a new account.
step 4
pre_mark agreement
click 277 316 3              # Accept
# No character yet: the kind of character to make.
pre_mark characters
if [ -n "$road" ]; then
  click 165 240              # the roleplaying character
  click 580 456 2            # Next: chapter
  click 580 456 2            # Next: profession
  for _ in 1 2 3; do         # Next: sex, appearance, body
    click 580 456 2
  done
  click 580 456 2            # Next: the name
  # The English name style, then the name.
  xdotool mousemove 60 134 mousedown 1
  step 0.4
  xdotool mousemove 46 168
  step 0.3
  xdotool mouseup 1
  step 0.5
  click 110 159 0.5
  xdotool type --delay 80 "$ROAD_CHARACTER"
  step 1
  pre_mark creation
  click 580 456 10           # Create: the character enters the outpost
fi
if [ "$road" = valley ]; then
  mark world
  # Walking: the forward key (W) held for a second and a half, a strafe to
  # the right (E) for a second, then a click on open ground ahead.
  xdotool keydown w
  step 1.5
  xdotool keyup w
  step 0.3
  xdotool keydown e
  step 1
  xdotool keyup e
  step 0.5
  click 400 330 3
  mark walk
  # The party window's Enter Mission: the valley, its opening scene (the
  # scene's Skip button skips it).
  press 85 140 4.5
  mark cut-scene
  click 604 465 3
  # The quest giver: the party window closed, the camera turned to the
  # warden, a click on him opens his dialogue; "I will" takes the quest,
  # the window's X closes it.
  click 155 12 0.5
  look 20
  look 17
  look 10
  click 452 262 1.5
  mark quest-giver
  press 100 325 1.5
  click 293 193 0.8
  # The fight: the camera turned back towards the prowler, a double click
  # attacks it, the second skill is used on it; it dies and the quest
  # completes (the reward's capture window, cancelled).
  step 2
  look -10
  look -17
  xdotool mousemove 508 122 click --repeat 2 --delay 120 1
  step 3
  click 233 393 2
  xdotool mousemove 320 440
  step 0.5
  mark fight
  step 11
  mark quest-done
  press 272 453 1
  # The chest: a double click opens its dialogue; Take, then its X.
  xdotool mousemove 594 232 click --repeat 2 --delay 120 1
  step 2.5
  mark chest
  press 60 266 1
  click 293 193 0.8
  # The quest log from the start menu, closed by its X; the inventory from
  # the start menu, its backpack opened from the bags bar, an item's
  # tooltip, the window closed by its X.
  click 586 360 1.2
  click 545 268 1.5
  mark quest-log
  click 315 162 0.6
  click 586 360 1
  click 545 320 1.5
  click 20 450 1.2
  xdotool mousemove 262 362
  step 1
  mark inventory
  click 629 7 0.8
fi
if [ "$road" = outpost ]; then
  mark outpost
  # The merchant, behind the spawn on the right: the camera turned with
  # the right button held (a turn by the mouse's path, not by time, so
  # every recording sees her in the same place), a click on her opens her
  # window. The lantern oil bought, then the iron ingots sold.
  look 20
  click 415 200 4
  press 90 230 1.2           # Wren's Lantern Oil
  press 278 444 2            # Buy
  mark merchant
  press 78 127 1.5           # the Sell tab
  press 90 282 1.2           # the iron ingots
  press 278 444 2            # Sell
  mark sold
  press 350 444 1            # Done
  look -20                   # the camera back: the second player in view
  xdotool mousemove 500 300
  # A line in the chat, which the second player answers; a whisper to the
  # companion Wren (the whisper tab's name, then its message).
  xdotool key Return
  step 0.5
  xdotool type --delay 60 "Hello, Road Runner!"
  step 0.3
  xdotool key Return
  step 3
  xdotool key Return
  step 0.5
  xdotool type --delay 60 '"'
  step 0.4
  xdotool type --delay 60 'Wren'
  step 0.3
  xdotool key Return
  step 0.3
  xdotool type --delay 60 'Are you coming along?'
  step 0.3
  xdotool key Return
  step 3
  mark chat
  # The party: the second player invited by name; it joins.
  click 90 95 0.5
  xdotool type --delay 60 'Road Runner'
  step 0.3
  xdotool key Return
  step 4
  mark party
  # The world map (M, twice), the attributes from the start menu (closed
  # by the X).
  xdotool mousemove 560 300
  xdotool key m
  step 1.5
  mark world-map
  xdotool key m
  step 1
  click 586 360 1.2
  click 545 337 1.5
  mark character-sheet
  click 315 162 0.6
  # The options from the start menu: the compass kept pointing north,
  # the window closed.
  click 586 360 1.2
  click 545 74 2.5
  click 176 354 1
  mark options
  click 476 65 1
  # Logging out through the start menu to the character selection.
  click 586 360 1.2
  click 540 56 1.5
  press 320 270 6
  mark selection
fi
click 630 8 0                # the window's close box: the game ends
status=0
wait "$client_pid" || status=$?
client_pid=""
cat "$work/client.out"
if [ "$status" -ne 0 ] || ! grep -q "Vardenholm: quit" "$work/client.out"; then
  echo "record: the client ended with status $status" >&2
  exit 1
fi
# The second player met the road's character in the outpost (one map
# instance for both), when the road went that far.
if [ -n "$road" ] &&
   ! grep -Eq "^agent [0-9]+ name $ROAD_CHARACTER\$" "$run/player/qvplayer.out"; then
  echo "record: the second player did not see $ROAD_CHARACTER in the outpost" >&2
  exit 1
fi
# On the outpost's road the second player answered the chat and joined the
# party.
if [ "$road" = outpost ] && ! grep -q "^join " "$run/player/qvplayer.out"; then
  echo "record: the second player did not join the party" >&2
  exit 1
fi
cp "$work/road.qvr" "$output"
echo "record: wrote $output ($(stat -c %s "$output") bytes)"
