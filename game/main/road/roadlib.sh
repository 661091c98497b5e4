# What record.sh and replay_test.sh share: a private X server, a fresh
# road folder for scripts/road.sh with the servers' settings for a run that
# repeats, and the demo account's password from the servers' first start.
# Sourced, not run.

ROAD_EMAIL="demo@vardenholm.example"
ROAD_CHARACTER="Road Walker"
# The milestones record.sh marks, in order; each has its picture
# golden/road-NAME.png. The short road (road.qvr) ends at the kind of
# character; the valley's road (road.qvr, QV_ROAD=valley) goes on through
# the creation, the outpost and the mission; the outpost's road
# (road-outpost.qvr, QV_ROAD=outpost) marks its milestones from the
# outpost on.
ROAD_MILESTONES=(login agreement characters)
ROAD_VALLEY_MILESTONES=(login agreement characters creation world walk cut-scene quest-giver fight
  quest-done chest quest-log inventory)
ROAD_OUTPOST_MILESTONES=(outpost merchant sold chat party world-map character-sheet options selection)

# road_xvfb_start WORK: a private X server of 640 x 480 (the size the
# replay's pictures have, so the recorded mouse lands where it did); sets
# DISPLAY and xvfb_pid. Fails, with the reason in road_why, where none can
# be started.
road_xvfb_start() {
  road_why=""
  if ! command -v Xvfb > /dev/null; then
    road_why="Xvfb is not installed"
    return 1
  fi
  local fifo="$1/xvfb.display"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3> "$fifo" 2> "$1/xvfb.log" &
  xvfb_pid=$!
  local number=""
  if ! IFS= read -r -t 20 number < "$fifo" || [ -z "$number" ]; then
    kill "$xvfb_pid" 2> /dev/null || true
    wait "$xvfb_pid" 2> /dev/null || true
    xvfb_pid=""
    road_why="Xvfb gave no display ($(tail -n 1 "$1/xvfb.log" 2> /dev/null))"
    return 1
  fi
  export DISPLAY=":$number"
}

road_xvfb_stop() {
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2> /dev/null || true
    wait "$xvfb_pid" 2> /dev/null || true
    xvfb_pid=""
  fi
}

# road_prepare RUN_DIR DEVICE: the servers' settings (cheap password
# hashes, the game service's fixed seed, still NPCs) and the client's
# graphics device ("software" or "gpu") in a fresh road folder.
road_prepare() {
  rm -rf "$1"
  mkdir -p "$1/server" "$1/client/config/vardenholm/registry"
  cat > "$1/server/qvserver.ini" <<INI
PwhashOpsLimit = 1
PwhashMemLimit = 8192
GameSeed = 54
NpcsStill = 1
INI
  printf '%s\n' "vardenholm-registry 1" "[Software\\Kestrava\\Vardenholm]" \
    "s GraphicsDevice=$2" > "$1/client/config/vardenholm/registry/user.reg"
}

# road_first_start ROOT BUILD ARCHIVE RUN_DIR OUT: the servers' first start
# through scripts/road.sh with a client that ends at once (-exit): the
# servers make the demo account and show its password this once. The
# script's output goes to OUT without the password line; the password is
# kept in road_password alone.
road_first_start() {
  local line status=0
  road_password=""
  : > "$5"
  while IFS= read -r line; do
    case "$line" in
      "road: demo account "*" password "*)
        road_password="${line##* password }"
        echo "road: demo account (password shown)" >> "$5" ;;
      *) echo "$line" >> "$5" ;;
    esac
  done < <(QV_RUN_DIR="$4" XDG_DOCUMENTS_DIR="$4/documents" \
             "$1/scripts/road.sh" "$2" "$3" -exit 2>&1; echo "road: status $?")
  grep -q '^road: status 0$' "$5" || return 1
  [ -n "$road_password" ]
}
