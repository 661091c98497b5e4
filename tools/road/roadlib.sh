# Shared by the headless road tests (player_test.sh, social_test.sh,
# valley_test.sh): a qvserver of their own on free ports, and the check that
# a player's output holds lines in order. Sourced, not run.

failures=0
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
  for _ in $(seq 100); do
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
  echo "road player password" | timeout -k 5 50 "$qvplayer" --email player@example.org \
    --character "$2" --create --script "$3" --archive "$4" \
    --port-map "6112=$services, 80=$web" --account-key "$key" --time-limit-ms 40000 \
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
