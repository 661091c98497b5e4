#!/usr/bin/env bash
# The road test: scripts/road.sh without a desktop, twice, in a folder of
# its own. The first run starts the servers on an empty store (the demo
# account's password is shown once) and the client on an empty data
# archive, which the update flow brings up to date; the archive must then
# pass qvarc verify, hold every file of the content build's manifests as
# served, and the map bloated. The second
# run finds the account (no password shown) and an archive that is current.
# Last, runs ended by a signal while the client waits (its uninstall
# question, which no key answers here) must leave no servers behind.
#
#   road_test.sh SOURCE_ROOT BUILD_DIR CONTENT_ARCHIVE QVARC CONTENT_MANIFEST WORK_DIR
set -uo pipefail
root="$1" build="$2" archive="$3" qvarc="$4" manifest="$5" work="$6"

source "$(dirname "${BASH_SOURCE[0]}")/roadlib.sh"

rm -rf "$work"
mkdir -p "$work"
mkdir -m 700 "$work/runtime"

# The environment of every run: no desktop (the client draws its dialogs
# headless), every per-user folder inside the work folder.
# A command, not a function, so that a run started in the background is the
# process itself ($! names it, and a signal sent there reaches it).
road_env=(env -u DISPLAY -u WAYLAND_DISPLAY QV_RUN_DIR="$work/run" XDG_RUNTIME_DIR="$work/runtime"
           XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" HOME="$work")

# The preference values of the local section (archive file 3) as name=value
# lines; the section is UTF-16 text.
local_prefs() {  # ARCHIVE
  "$qvarc" get "$1" 3 "$work/prefs.3" > /dev/null 2>&1 || return 1
  tr -d '\000\r' < "$work/prefs.3"
}

road_session first 50 -windowed || fail "first run ended with status $?"
expect_line first '^road: demo account demo@vardenholm\.example password [A-Za-z0-9]{16}$' \
  "the demo account's password is not shown"
expect_line first '^Vardenholm client$' "the client did not get past the update"
expect_line first '^Vardenholm: display [0-9]+ x [0-9]+ windowed$' "the client chose no display mode"
expect_line first '^Vardenholm: the interface stands \(state [0-9]+\)$' \
  "the interface did not stand (root and UI state frame)"
if grep -q '^Vardenholm: the interface stands (state 10)$' "$work/first.out"; then
  fail "first run: the UI state frame did not answer the state query"
fi
expect_line first '^Vardenholm: quit$' "the window's close did not end the game (quit handler)"
expect_line first '^road: servers stopped$' "the servers were not stopped"

# The password is shown, never stored or logged.
password="$(sed -n 's/^road: demo account .* password \([A-Za-z0-9]*\)$/\1/p' "$work/first.out")"
if [ -n "$password" ] && grep -rqF "$password" "$work/run"; then
  fail "the demo account's password is written in $(grep -rlF "$password" "$work/run")"
fi

client="$work/run/client/Qv.dat"
"$qvarc" verify "$client" || fail "qvarc verify refuses the client's archive"

# Every file of every manifest the content build wrote is the version the
# content build made (its "file BASE VERSION" line) and the servers hold,
# with the same stream-0 bytes (or, for a file the client expands, those
# bytes followed by the expansion); and the map the game enters was bloated
# by the client (stream 1 of its version holds the expanded map).
list() {  # ARCHIVE -> "base highest" lines of stream 0
  "$qvarc" list "$1" | awk 'NR > 1 && $3 == 0 { print $1, $2 }'
}
bases="$(sed -n 's/^manifest [012][[:space:]]*=//p' "$manifest" | tr ' ' '\n' | sort -un)"
[ "$(grep -c '^manifest [012][[:space:]]*=' "$manifest")" -eq 3 ] ||
  fail "$manifest does not name manifests 0, 1 and 2"
[ -n "$bases" ] || fail "$manifest names no files"
served_list="$(list "$archive")"
client_list="$(list "$client")"
# Textures and terrain textures ("ATEX", "ATTX") are expanded by the client:
# their expansion follows the downloaded bytes in the same file.
expands() {  # FILE
  case "$(head -c 4 "$1")" in
    ATEX | ATTX) return 0 ;;
  esac
  return 1
}
# Versions by base id, read once (a lookup per file would start hundreds of
# processes).
declare -A built_ids=() served_ids=() client_ids=()
while read -r word b id _; do
  [ "$word" = file ] && built_ids[$b]="$id"
done < "$manifest"
while read -r b id; do served_ids[$b]="$id"; done <<< "$served_list"
while read -r b id; do client_ids[$b]="$id"; done <<< "$client_list"
checked=0 expanded=0
same=() served_gets=() client_gets=()
for base in $bases; do
  built_id="${built_ids[$base]:-}"
  served_id="${served_ids[$base]:-}"
  client_id="${client_ids[$base]:-}"
  if [ -z "$built_id" ]; then
    fail "$manifest lists file $base in a manifest but has no file line for it"
  elif [ "$served_id" != "$built_id" ]; then
    fail "file $base: the servers hold version '${served_id}', the content build made $built_id"
  elif [ "$client_id" != "$built_id" ]; then
    fail "file $base: the client holds version '${client_id}', the content build made $built_id"
  else
    same+=("$base")
    served_gets+=("$base" "$work/served.$base")
    client_gets+=("$base" "$work/client.$base")
  fi
done
# The bytes, read with one qvarc process per archive.
if [ ${#same[@]} -gt 0 ]; then
  "$qvarc" get "$archive" "${served_gets[@]}" > /dev/null || fail "qvarc cannot read the served files"
  "$qvarc" get "$client" "${client_gets[@]}" > /dev/null || fail "qvarc cannot read the client's files"
fi
# Digests of both sides in one process each (a comparison per file would
# start a thousand processes); only files whose digests differ are looked
# at one by one.
declare -A served_sums=() client_sums=()
digests() {  # PREFIX -> "base digest" lines of the files read
  local files=() base
  for base in "${same[@]}"; do
    [ -f "$work/$1.$base" ] && files+=("$work/$1.$base")
  done
  [ ${#files[@]} -eq 0 ] || sha256sum "${files[@]}" | sed "s|^\([0-9a-f]*\)  $work/$1\.\([0-9]*\)\$|\2 \1|"
}
if [ ${#same[@]} -gt 0 ]; then
  while read -r b sum; do served_sums[$b]="$sum"; done < <(digests served)
  while read -r b sum; do client_sums[$b]="$sum"; done < <(digests client)
fi
for base in "${same[@]}"; do
  if [ -z "${served_sums[$base]:-}" ] || [ -z "${client_sums[$base]:-}" ]; then
    fail "file $base: qvarc cannot read it"
  elif [ "${served_sums[$base]}" = "${client_sums[$base]}" ]; then
    checked=$((checked + 1))
  elif expands "$work/served.$base" &&
       [ "$(stat -c %s "$work/client.$base")" -gt "$(stat -c %s "$work/served.$base")" ] &&
       cmp -s -n "$(stat -c %s "$work/served.$base")" "$work/served.$base" "$work/client.$base"; then
    expanded=$((expanded + 1))
  else
    fail "file $base: the client's bytes differ from the served ones"
  fi
done
echo "road: $checked files of the content build's manifests match the served ones," \
     "$expanded more were expanded by the client after the served bytes"

map_base="$(sed -n 's/^map[[:space:]]*=[[:space:]]*\([0-9][0-9]*\)[[:space:]]*$/\1/p' "$manifest")"
if [ -z "$map_base" ]; then
  fail "$manifest names no map"
else
  map_id="$(awk -v b="$map_base" '$1 == "file" && $2 == b { print $3 }' "$manifest")"
  "$qvarc" list "$client" | awk -v id="$map_id" 'NR > 1 && $2 == id && $3 == 1 { found = 1 }
                                                 END { exit !found }' ||
    fail "the map $map_base (version $map_id) was not bloated by the client"
fi

# The quit wrote the local preferences: the window's size for the next start.
prefs="$(local_prefs "$client")" || fail "the client's archive holds no local preferences (file 3)"
size_x="$(printf '%s\n' "$prefs" | sed -n 's/^WindowSizeX *= *\([0-9]*\)$/\1/p' | head -n 1)"
size_y="$(printf '%s\n' "$prefs" | sed -n 's/^WindowSizeY *= *\([0-9]*\)$/\1/p' | head -n 1)"
[ -n "$size_x" ] && [ -n "$size_y" ] ||
  fail "the local preferences hold no WindowSizeX and WindowSizeY"

# The next start must take the stored size, not fall back to another: the
# player's window is made a bordered one (the default borderless window
# covers the whole desktop) and smaller than the desktop, in the stored
# section (UTF-16 text with its mark), before it.
want_x=$((size_x * 3 / 4)) want_y=$((size_y * 3 / 4))
{
  printf '\xff\xfe'
  printf '%s\n' "$prefs" |
    LC_ALL=C sed -e '1s/^\xff\xfe//' -e "s/^WindowSizeX *= *[0-9]*\$/WindowSizeX=$want_x/" \
        -e "s/^WindowSizeY *= *[0-9]*\$/WindowSizeY=$want_y/" \
        -e "s/^ScreenBorderless *= *[0-9]*\$/ScreenBorderless=0/" -e 's/$/\r/' |
    iconv -f UTF-8 -t UTF-16LE
} > "$work/prefs.3.resized"
"$qvarc" put "$client" 3 "$work/prefs.3.resized" > /dev/null ||
  fail "qvarc cannot store the resized window in the client's archive"

road_session second 50 || fail "second run ended with status $?"
if grep -q 'demo account' "$work/second.out"; then
  fail "second run: the demo account was made or shown again"
fi
expect_line second '^Vardenholm client$' "the client did not get past the update"
# Windowed was kept by the first run's quit; the window's stored size is taken.
expect_line second "^Vardenholm: display $want_x x $want_y windowed\$" \
  "the second start did not take the stored window size ${want_x} x ${want_y}"
expect_line second '^Vardenholm: quit$' "the window's close did not end the game (quit handler)"
prefs="$(local_prefs "$client")" || fail "the second quit left no local preferences (file 3)"
# (Here-strings, not pipes: grep -q ends at its match, and under pipefail the
# writer's broken pipe would fail the check.)
grep -qx "WindowSizeX=$want_x" <<< "$prefs" &&
  grep -qx "WindowSizeY=$want_y" <<< "$prefs" &&
  grep -qx "ScreenBorderless=0" <<< "$prefs" ||
  fail "the second quit did not keep the bordered window's size ${want_x} x ${want_y}"
"$qvarc" verify "$client" || fail "qvarc verify refuses the client's archive after the second run"

# A run ended while the client waits: HOW names who gets the TERM, the
# whole process group through timeout (a time limit) or the script alone.
# The run must end, say its servers stopped, and the servers' port must be
# closed.
stopped_run() {  # NAME HOW
  local name="$1" how="$2" pid port="" line status=0 got
  # timeout's KILL follows its TERM after the grace, which covers road.sh's
  # own stop: up to 5 s for the client (when it has started already, it
  # runs its quit), then for the servers.
  local limit=$((50 * road_time_factor)) grace=$((10 * road_time_factor))
  rm -f "$work/$name.fifo"
  mkfifo "$work/$name.fifo"
  if [ "$how" = group ]; then
    "${road_env[@]}" timeout -k "$grace" "$limit" "$root/scripts/road.sh" "$build" "$archive" \
      -uninstall > "$work/$name.fifo" 2>&1 &
  else
    "${road_env[@]}" "$root/scripts/road.sh" "$build" "$archive" -uninstall > "$work/$name.fifo" 2>&1 &
  fi
  pid=$!
  exec 4< "$work/$name.fifo"
  : > "$work/$name.out"
  # Reads until every writer is gone: a client or server left running would
  # hold the pipe open, so the read's own limit ends the wait.
  while :; do
    got=0
    IFS= read -r -t $((30 * road_time_factor)) line <&4 || got=$?
    [ "$got" -eq 0 ] || break
    echo "$line" >> "$work/$name.out"
    case "$line" in
      "road: servers listening on 127.0.0.1:"*)
        port="${line#road: servers listening on 127.0.0.1:}"
        port="${port%% *}"
        kill -TERM "$pid" ;;
    esac
  done
  [ "$got" -gt 128 ] && fail "$name: the run's output stayed open (a process was left running)"
  exec 4<&-
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" || status=$?
  sed "s/^/  $name: /" "$work/$name.out"
  [ -n "$port" ] || fail "$name: the servers did not start"
  [ "$status" -ne 0 ] || fail "$name: a run ended by a signal reported success"
  expect_line "$name" '^road: servers stopped$' "the servers were not stopped"
  if [ -n "$port" ] && (exec 5<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then
    fail "$name: the servers still listen on port $port"
  fi
}
stopped_run limit group
stopped_run term script

if [ "$failures" -ne 0 ]; then
  echo "road test: $failures checks failed"
  exit 1
fi
echo "road: the update completed and the archive matches the served one"
