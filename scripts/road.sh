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
#   client/  a copy of the program with its data archive Qv.dat
# Deleting server/qvserver.db resets the accounts (the next start makes a
# new demo account); deleting client/Qv.dat makes the client download
# everything again; deleting the whole folder resets both.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR CONTENT_ARCHIVE [client arguments]" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
archive="$2"
shift 2
run_dir="${QV_RUN_DIR:-$build/run}"
server_dir="$run_dir/server"
client_dir="$run_dir/client"

for program in "$build/tools/server/qvserver" "$build/game/main/Qv"; do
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

umask 077
mkdir -p "$server_dir" "$client_dir"

# The settings: the served archive and free ports are written on every
# start; every other line (the keys the server made on its first start,
# settings added by hand) is kept.
ini="$server_dir/qvserver.ini"
touch "$ini"
{
  grep -Ev '^[[:space:]]*(FileArchive|PortMap)[[:space:]]*=' "$ini" || true
  echo "FileArchive = $archive"
  echo "PortMap = 6112=0, 80=0"
} > "$ini.new"
mv "$ini.new" "$ini"

# The client runs from its own folder: its data archive lies beside it.
install -m 755 "$build/game/main/Qv" "$client_dir/Qv"

server_pid=""
fifo_dir="$(mktemp -d)"
stop_servers() {
  rm -rf "$fifo_dir"
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    echo "road: servers stopped"
  fi
}
trap stop_servers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The servers' first lines name their ports and, on a first start, the demo
# account's password: they are read through a pipe and shown here, never
# written to a file.
mkfifo "$fifo_dir/out"
"$build/tools/server/qvserver" --data "$server_dir" serve \
  > "$fifo_dir/out" 2>> "$server_dir/qvserver.log" &
server_pid=$!
exec 3< "$fifo_dir/out"
services_port="" web_port=""
while [ -z "$services_port" ] || [ -z "$web_port" ]; do
  if ! IFS= read -r -t 60 line <&3; then
    echo "road: qvserver did not start; the end of $server_dir/qvserver.log:" >&2
    tail -n 20 "$server_dir/qvserver.log" >&2 || true
    exit 1
  fi
  case "$line" in
    "qvserver: listening 6112 -> "*) services_port="${line##*:}" ;;
    "qvserver: listening 80 -> "*) web_port="${line##*:}" ;;
    "qvserver: demo account "*)
      echo "road: ${line#qvserver: }"
      echo "road: (shown this once; keep it to log in)" ;;
  esac
done
exec 3<&-
echo "road: servers listening on 127.0.0.1:$services_port (web page on port $web_port)"

# The client: every file server and the login server are this machine, its
# fixed ports mapped to the ones the servers listen on.
status=0
QV_FILE_SERVER=127.0.0.1 QV_PORT_MAP="6112=$services_port, 80=$web_port" \
  "$client_dir/Qv" -authsrv 127.0.0.1 "$@" || status=$?
exit "$status"
