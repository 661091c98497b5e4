# Shared by the road tests: a qvserver of their own on free ports, and the
# check that a player's output holds lines in order (player_test.sh,
# social_test.sh, valley_test.sh); a session of scripts/road.sh and the
# checks of its output (road_test.sh, gl_test.sh). Sourced, not run.

failures=0
# The sanitizer builds' programs run several times slower: the road's own
# time limits (a session's, a stopped run's) grow by the build's factor,
# which CMake passes in ROAD_TIME_FACTOR.
road_time_factor="${ROAD_TIME_FACTOR:-1}"
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# road_server_config WORK ARCHIVE: the server's settings in WORK/server,
# serving ARCHIVE, with cheap password hashing and every port chosen free.
road_server_config() {
  mkdir -p "$1/server"
  cat > "$1/server/qvserver.ini" <<INI
PortMap = 6112=0, 80=0
PwhashOpsLimit = 1
PwhashMemLimit = 8192
FileArchive = $2
INI
}

# road_account_add QVSERVER WORK EMAIL PASSWORD: an account in the store.
road_account_add() {
  echo "$4" | "$1" --data "$2/server" account add "$3" > "$2/account.out" 2>&1 ||
    { echo "FAILED: qvserver account add"; cat "$2/account.out"; exit 1; }
}

# road_server_start QVSERVER WORK: starts the server (stopped when the
# script exits) and waits for its ports; sets server, key, services and web
# (the process, the account service key, the services' and the web port).
road_server_start() {
  "$1" --data "$2/server" serve > "$2/serve.out" 2> "$2/serve.err" &
  server=$!
  trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
  for _ in $(seq $((100 * road_time_factor))); do
    grep -q 'listening 80 ->' "$2/serve.out" 2>/dev/null && break
    sleep 0.1
  done
  key="$(sed -n 's/^qvserver: account service key //p' "$2/serve.out")"
  services="$(sed -n 's/^qvserver: listening 6112 -> .*:\([0-9]*\)$/\1/p' "$2/serve.out")"
  web="$(sed -n 's/^qvserver: listening 80 -> .*:\([0-9]*\)$/\1/p' "$2/serve.out")"
  if [ -z "$key" ] || [ -z "$services" ] || [ -z "$web" ]; then
    echo "FAILED: qvserver did not start"
    cat "$2/serve.out" "$2/serve.err"
    exit 1
  fi
}

# road_player_run OUT CHARACTER SCRIPT ARCHIVE: qvplayer on the account
# road_account_add made for player@example.org ("road player password"),
# creating CHARACTER and playing SCRIPT with its own copy of the archive;
# its output goes to OUT and is shown, and a status other than 0 fails.
road_player_run() {
  local status=0
  echo "road player password" | timeout -k 5 $((50 * road_time_factor)) "$qvplayer" --email player@example.org \
    --character "$2" --create --script "$3" --archive "$4" \
    --port-map "6112=$services, 80=$web" --account-key "$key" --time-limit-ms $((40000 * road_time_factor)) \
    > "$1" 2>&1 || status=$?
  sed 's/^/  player: /' "$1"
  [ "$status" -eq 0 ] || fail "the player ended with status $status"
}

# in_order FILE PATTERN...: each pattern must match a line after the one the
# pattern before it matched.
in_order() {
  local file="$1" line=0 pattern found
  shift
  for pattern in "$@"; do
    found="$(tail -n +"$((line + 1))" "$file" | grep -nE -m1 "$pattern" | cut -d: -f1)"
    if [ -z "$found" ]; then
      fail "$(basename "$file"): no line matching '$pattern' after line $line"
      continue
    fi
    line=$((line + found))
  done
}

# road_session NAME LIMIT [client arguments]: one run of scripts/road.sh
# (the caller sets root, build, archive and work, and road_env, the command
# that gives the run its environment) with LIMIT seconds (times the build's
# factor) for its whole process group. Once the client's interface stands (root and UI state
# frame) the client is sent TERM, which closes its game window as a
# session's end does; it must then quit on its own. The output is kept in
# WORK/NAME.out (the demo password's line masked when road_mask_password is
# 1) and printed; returns the run's status.
road_session() {  # NAME LIMIT [client arguments]
  local name="$1" limit=$(($2 * road_time_factor)) status=0 line client="" got
  shift 2
  rm -f "$work/$name.fifo"
  mkfifo "$work/$name.fifo"
  "${road_env[@]}" timeout -k 5 "$limit" "$root/scripts/road.sh" "$build" "$archive" "$@" \
    > "$work/$name.fifo" 2>&1 &
  local pid=$!
  exec 4< "$work/$name.fifo"
  : > "$work/$name.out"
  while :; do
    got=0
    IFS= read -r -t $((limit + 5)) line <&4 || got=$?
    [ "$got" -eq 0 ] || break
    case "$line" in
      "road: demo account "*" password "*)
        if [ "${road_mask_password:-0}" = 1 ]; then
          echo "road: demo account (password shown)"
        else
          echo "$line"
        fi ;;
      *) echo "$line" ;;
    esac >> "$work/$name.out"
    case "$line" in
      "road: client started (process "*)
        client="${line#road: client started (process }"
        client="${client%)}" ;;
      "Vardenholm: the interface stands "*)
        [ -n "$client" ] && kill -TERM "$client" 2>/dev/null ;;
    esac
  done
  exec 4<&-
  wait "$pid" || status=$?
  sed "s/^/  $name: /" "$work/$name.out"
  return "$status"
}

# expect_line RUN PATTERN WHAT: the run's output holds a line matching the
# extended pattern, else WHAT is a failure.
expect_line() {  # RUN PATTERN WHAT
  grep -Eq "$2" "$work/$1.out" || fail "$1: $3"
}
