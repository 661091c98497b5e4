#!/usr/bin/env bash
# The player's road on this machine: starts the local servers (qvserver)
# serving a content archive, then the client against them, and stops the
# servers when the client exits. Needs a built tree; scripts/run.sh builds
# one and calls this.
#
#   scripts/road.sh BUILD_DIR CONTENT_ARCHIVE [client arguments]
#
# Folders (QV_RUN_DIR, by default BUILD_DIR/run):
#   server/  qvserver.ini (settings), qvserver.db (accounts and characters),
#            qvserver.log (the servers' log)
#   client/  a copy of the program with its data archive Qv.dat, login.ini
#            (the servers' account service key, written on every start),
#            and config/, the client's own settings folder (XDG_CONFIG_HOME)
#            holding its install record
#   player/  with a second player: its copy of the data archive (Qv.dat)
#            and qvplayer.out, what it printed
# Deleting server/qvserver.db resets the accounts (the next start makes a
# new demo account); deleting client/Qv.dat makes the client download
# everything again; deleting the whole folder resets both.
#
# A second player (QV_SECOND_PLAYER=1, which scripts/run.sh sets unless
# given 0): the headless player tools/road/qvplayer/qvplayer plays "Road
# Runner" on the servers' player account (their setting PlayerAccountEmail,
# written here; the account gets a fresh password on every start, which
# goes from the servers' output to the player's standard input and nowhere
# else). It makes its character on its first start, enters the outpost and
# runs game/main/road/player.txt there (or the script QV_SECOND_PLAYER_SCRIPT
# names): it walks out past the spawn and back to a point in front of it,
# and stays. The client starts once the script has come to its last step,
# or to the step after a line "# the client starts", so a character
# entering the outpost finds the second player standing where the script
# put it, however fast this machine is. A
# caller that checks the password is written nowhere (the road's replay
# test) names a file descriptor in QV_ROAD_PLAYER_PASSWORD_FD: the password
# is written there, one line.
#
# The servers are stopped however this script ends: the client's exit, an
# interrupt, or a TERM sent to this script alone or to its process group (a
# time limit such as timeout's).
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR CONTENT_ARCHIVE [client arguments]" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
archive="$2"
shift 2
run_dir="${QV_RUN_DIR:-$build/run}"
server_dir="$run_dir/server"
client_dir="$run_dir/client"

second_player="${QV_SECOND_PLAYER:-0}"
player_dir="$run_dir/player"
player_email="player@vardenholm.example"
player_character="Road Runner"
player_script="${QV_SECOND_PLAYER_SCRIPT:-$root/game/main/road/player.txt}"
programs=("$build/tools/server/qvserver" "$build/game/main/Qv")
if [ "$second_player" = 1 ]; then
  programs+=("$build/tools/road/qvplayer/qvplayer")
fi
for program in "${programs[@]}"; do
  if [ ! -x "$program" ]; then
    echo "road: $program is not built (cmake --build $build)" >&2
    exit 1
  fi
done
if [ ! -f "$archive" ]; then
  echo "road: the content archive $archive is missing." >&2
  echo "road: build it with: cmake --build $build --target qv_content" >&2
  exit 1
fi
archive="$(cd "$(dirname "$archive")" && pwd)/$(basename "$archive")"

# The program file id the client was built with, from the manifest the
# content build wrote beside the archive (the client's tables are made from
# it): the file servers answer it as the current program, so the client
# does not try to update itself from an archive that carries no program file.
manifest="$(dirname "$archive")/Qv.manifest"
if [ ! -f "$manifest" ]; then
  echo "road: the content manifest $manifest is missing." >&2
  echo "road: build it with: cmake --build $build --target qv_content" >&2
  exit 1
fi
program_id="$(sed -n 's/^program[[:space:]]*=[[:space:]]*\([0-9][0-9]*\)[[:space:]]*$/\1/p' "$manifest")"
if [ -z "$program_id" ]; then
  echo "road: $manifest names no program file id" >&2
  exit 1
fi

umask 077
mkdir -p "$server_dir" "$client_dir"

# The settings: the served archive, the program file id and free ports are
# written on every start; every other line (the keys the server made on
# its first start, settings added by hand) is kept.
ini="$server_dir/qvserver.ini"
touch "$ini"
{
  grep -Ev '^[[:space:]]*(FileArchive|FileProgramId|PortMap|PlayerAccountEmail)[[:space:]]*=' \
    "$ini" || true
  echo "FileArchive = $archive"
  echo "FileProgramId = $program_id"
  echo "PortMap = 6112=0, 80=0"
  if [ "$second_player" = 1 ]; then
    echo "PlayerAccountEmail = $player_email"
  fi
} > "$ini.new"
mv "$ini.new" "$ini"

# The client runs from its own folder: its data archive lies beside it.
install -m 755 "$build/game/main/Qv" "$client_dir/Qv"

# The install record, as the installer leaves it: the "Path" of the
# program's settings key names the installed program file, so the client
# knows itself as the installed copy and goes straight to the update. It
# lives in the client's own settings folder; the store's other values are
# kept. Store texts escape '%', '=' and control characters as %XX.
client_config="$client_dir/config"
store_dir="$client_config/vardenholm/registry"
store="$store_dir/user.reg"
case "$client_dir" in
  *[[:cntrl:]]*)
    echo "road: the client folder $client_dir holds a control character" >&2
    exit 1 ;;
esac
program_path="$(printf '%s' "$client_dir/Qv" | sed -e 's/%/%25/g' -e 's/=/%3D/g')"
mkdir -p "$store_dir"
if [ ! -s "$store" ]; then
  echo "vardenholm-registry 1" > "$store"
fi
RECORD_PATH="$program_path" awk '
  BEGIN { key = "[software\\kestrava\\vardenholm]"; path = ENVIRON["RECORD_PATH"] }
  function record() { print "s Path=" path; done = 1 }
  tolower($0) == key { print; inside = !done; if (inside) record(); next }
  /^\[/ { inside = 0 }
  inside && tolower($0) ~ /^s path=/ { next }
  { print }
  END { if (!done) { print "[Software\\Kestrava\\Vardenholm]"; record() } }
' "$store" > "$store.new"
mv "$store.new" "$store"

server_pid=""
fifo_dir="$(mktemp -d)"
# Ends one child: TERM, then KILL when it is still there after five
# seconds; reaps it either way (it may have had the signal already, sent to
# the whole group).
stop_child() {  # PID
  local tries=0
  kill -TERM "$1" 2>/dev/null || true
  while kill -0 "$1" 2>/dev/null && [ "$tries" -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
# Ends the children, the newest first: the client, the second player, then
# the servers. They are taken from the shell's own list of children, not
# only from the variables: a signal may come between a start and the line
# that notes its process id.
#
# A TERM sent through timeout comes twice (to this script, then to its
# group), and the second may arrive while this runs: further signals are
# ignored here, or their trap would end the script before the servers are
# stopped and said to be.
stop_all() {
  local pids i
  trap '' INT TERM
  rm -rf "$fifo_dir"
  pids=($(jobs -p))
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    stop_child "${pids[i]}"
  done
  if [ -n "$server_pid" ] || [ "${#pids[@]}" -gt 0 ]; then
    echo "road: servers stopped"
  fi
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The servers' first lines name their ports and, on a first start, the demo
# account's password: they are read through a pipe and shown here, never
# written to a file. So is the player account's password, which is not
# shown.
mkfifo "$fifo_dir/out"
"$build/tools/server/qvserver" --data "$server_dir" serve \
  > "$fifo_dir/out" 2>> "$server_dir/qvserver.log" &
server_pid=$!
exec 3< "$fifo_dir/out"
services_port="" web_port="" service_key="" player_password=""
while [ -z "$services_port" ] || [ -z "$web_port" ] || [ -z "$service_key" ] ||
      { [ "$second_player" = 1 ] && [ -z "$player_password" ]; }; do
  if ! IFS= read -r -t 60 line <&3; then
    echo "road: qvserver did not start; the end of $server_dir/qvserver.log:" >&2
    tail -n 20 "$server_dir/qvserver.log" >&2 || true
    exit 1
  fi
  case "$line" in
    "qvserver: listening 6112 -> "*) services_port="${line##*:}" ;;
    "qvserver: listening 80 -> "*) web_port="${line##*:}" ;;
    "qvserver: account service key "*)
      # The key the client's login library checks the account service
      # against, in login.ini beside the program.
      service_key="${line#qvserver: account service key }"
      printf 'AccountServiceKey = %s\n' "$service_key" > "$client_dir/login.ini" ;;
    "qvserver: demo account "*)
      echo "road: ${line#qvserver: }"
      echo "road: (shown this once; keep it to log in)" ;;
    "qvserver: player account "*" password "*)
      player_password="${line##* password }" ;;
  esac
done
exec 3<&-
echo "road: servers listening on 127.0.0.1:$services_port (web page on port $web_port)"

# The second player, before the client: its own copy of the archive (the
# network client keeps records in it), the password on its standard input
# through a pipe, no time limit of its own (it ends with this script).
if [ "$second_player" = 1 ]; then
  if [ -n "${QV_ROAD_PLAYER_PASSWORD_FD:-}" ]; then
    printf '%s\n' "$player_password" >&"$QV_ROAD_PLAYER_PASSWORD_FD"
  fi
  mkdir -p "$player_dir"
  cp "$archive" "$player_dir/Qv.dat"
  "$build/tools/road/qvplayer/qvplayer" --email "$player_email" \
    --character "$player_character" --create --script "$player_script" \
    --archive "$player_dir/Qv.dat" --authsrv 127.0.0.1 \
    --port-map "6112=$services_port, 80=$web_port" --account-key "$service_key" \
    --time-limit-ms 4294967295 < <(printf '%s\n' "$player_password") \
    > "$player_dir/qvplayer.out" 2>&1 &
  player_pid=$!
  player_password=""
  # The step the client waits for (the script's last, or the first after
  # the line "# the client starts"): the line the player prints when it
  # begins.
  last_step="$(awk '/^# the client starts$/ { marked = 1; next }
                    !/^[[:space:]]*(#|$)/ { n = NR; if (marked) { print n; found = 1; exit } }
                    END { if (!found) print n }' "$player_script")"
  arrived=0
  for _ in $(seq 600); do
    if grep -qx "step $last_step" "$player_dir/qvplayer.out"; then
      arrived=1
      break
    fi
    kill -0 "$player_pid" 2> /dev/null || break
    sleep 0.1
  done
  if [ "$arrived" -ne 1 ]; then
    echo "road: the second player did not reach its place; the end of $player_dir/qvplayer.out:" >&2
    tail -n 20 "$player_dir/qvplayer.out" >&2 || true
    exit 1
  fi
  echo "road: second player $player_character in the outpost (process $player_pid)"
fi

# The client: every file server and the login server are this machine, its
# fixed ports mapped to the ones the servers listen on. It runs as a child
# this script waits for, so a signal reaches the traps at once (a
# foreground child would hold them back until it ends); it keeps the
# terminal's input.
status=0
XDG_CONFIG_HOME="$client_config" QV_FILE_SERVER=127.0.0.1 \
  QV_PORT_MAP="6112=$services_port, 80=$web_port" \
  "$client_dir/Qv" -authsrv 127.0.0.1 "$@" <&0 &
client_pid=$!
# The client's process id, for a caller that ends it as a session would
# (TERM closes its game window, as the close box does).
echo "road: client started (process $client_pid)"
wait "$client_pid" || status=$?
exit "$status"
