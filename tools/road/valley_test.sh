#!/usr/bin/env bash
# Two players in the valley at once: qvserver serving the demo content, and
# two qvplayer runs on loopback, A on the demo account and B on an account
# added with `qvserver account add`. Neither account has a character: each
# creates one on the creation map (game type 11), plays it and enters the
# outpost (mission 0). B walks to a point; A sees B's agent appear and its point
# reach B's goal within 1 unit, then walks to a point of its own that B
# waits to see. B walks through the portal first (A sees its agent removed
# from the outpost), A follows; on the valley (mission 1) both see the
# cut-scene start, each waits for the other to arrive, both skip (the
# count shows two of two) and both see it end. A talks to the warden and
# accepts the quest (and finds it in its quest log), opens the chest and
# answers it, uses its first skill on the prowler (activation, recharge,
# the effect on it, its health falling), then both fight it until the
# server reports it dead (A's quest completes). A walks to the north gate,
# opens it and leaves; B sees A's agent removed and leaves. Names of NPCs
# and gadgets are the texts of the content's string files.
#
# Every expected line must come, in order, in each player's output; each
# step has its own limit, and the whole case must end within 60 seconds
# (times the sanitizer builds' factor, as the player's own limits).
#
#   valley_test.sh QVSERVER QVPLAYER CONTENT_ARCHIVE WORK_DIR
set -uo pipefail
qvserver="$1" qvplayer="$2" archive="$3" work="$4"
source "$(dirname "$0")/roadlib.sh"
started=$SECONDS

rm -rf "$work"
road_server_config "$work" "$archive"

# The first start makes the demo account and prints its password once.
road_server_start "$qvserver" "$work"
demo_email="$(sed -n 's/^qvserver: demo account \([^ ]*\) password .*$/\1/p' "$work/serve.out")"
demo_password="$(sed -n 's/^qvserver: demo account [^ ]* password \(.*\)$/\1/p' "$work/serve.out")"
if [ -z "$demo_email" ] || [ -z "$demo_password" ]; then
  echo "FAILED: qvserver started without a demo account"
  cat "$work/serve.out" "$work/serve.err"
  exit 1
fi
# The second account, added beside the running server (the store is shared).
road_account_add "$qvserver" "$work" second@example.org "second player password"

# Each player's own copy of the archive: the network client keeps records in it.
cp "$archive" "$work/a.dat"
cp "$archive" "$work/b.dat"

# B's goal on the outpost, and the point A walks to once it has seen B there.
cat > "$work/a.txt" <<'SCRIPT'
# The outpost (mission 0).
wait PLAYER_AGENT_SET
see Road Runner 20000
see Road Runner at 6800 5700 20000
walk 7200 5300 10000
gone Road Runner 20000
walk 7600 5200 10000
# The valley (mission 1), through the portal.
wait PLAYER_AGENT_SET 10000
wait CINEMATIC 5000
see Road Runner 10000
skip
wait CINE_ENDED 10000
talk Odo the Warden
wait NPC_DIALOG 5000
choose 1
wait QUEST_ADDED 5000
quests
open Old Chest
wait NPC_DIALOG 5000
choose 1
wait BLURB_LINE_ADDED 5000
walk 7000 5600 10000
use 0 Prowler
wait SKILLBAR_ACTIVE_CHANGED 5000
wait SKILLBAR_RECHARGE_STARTED 5000
wait AGENT_EFFECT_ADDED 5000
use 0 Prowler until dead 20000
wait QUEST_REMOVED 5000
walk 8200 8300 15000
open North Gate
leave
SCRIPT
cat > "$work/b.txt" <<'SCRIPT'
# The outpost (mission 0).
wait PLAYER_AGENT_SET
walk 6800 5700 10000
see Road Walker at 7200 5300 20000
walk 7600 5200 10000
# The valley (mission 1), through the portal.
wait PLAYER_AGENT_SET 10000
wait CINEMATIC 5000
see Road Walker 10000
skip
wait CINE_ENDED 10000
walk 7100 5700 10000
# A strikes first, then both fight.
wait AGENT_EFFECT_ADDED 30000
use 0 Prowler until dead 20000
gone Road Walker 40000
leave
SCRIPT

play() {  # play NAME EMAIL CHARACTER PASSWORD
  echo "$4" | timeout -k 5 $((55 * road_time_factor)) "$qvplayer" --email "$2" --character "$3" \
    --create --script "$work/$1.txt" --archive "$work/$1.dat" --port-map "6112=$services, 80=$web" \
    --account-key "$key" --time-limit-ms $((50000 * road_time_factor)) > "$work/$1.out" 2>&1
}
play a "$demo_email" "Road Walker" "$demo_password" &
player_a=$!
play b second@example.org "Road Runner" "second player password" &
player_b=$!
status_a=0 status_b=0
wait "$player_a" || status_a=$?
wait "$player_b" || status_b=$?
sed 's/^/  A: /' "$work/a.out"
sed 's/^/  B: /' "$work/b.out"

[ "$status_a" -eq 0 ] || fail "player A ended with status $status_a"
[ "$status_b" -eq 0 ] || fail "player B ended with status $status_b"

# The line number of a step's first line in a script, and the agent the
# step chose or saw (the target line after its step line).
step_of() { grep -n -m1 -Fx "$2" "$work/$1.txt" | cut -d: -f1; }
target_of() {
  local n
  n="$(step_of "$1" "$2")"
  sed -n "/^step $n\$/,\${/^target /{s/^target //p;q}}" "$work/$1.out"
}
has() { grep -qxE "$2" "$work/$1.out"; }

in_order "$work/a.out" \
  '^login 0$' '^ui CHAR_CREATE_PREPARE$' '^ui CHAR_CREATE_SUCCESS$' '^play 0$' '^ui MAP_LOAD$' \
  '^agent [0-9]+ controlled$' '^ui PLAYER_AGENT_SET$' \
  '^ui MAP_REQUEST_RESULT 0 1 1 ' '^ui PLAYER_AGENT_SET$' '^ui CINEMATIC 1$' \
  '^ui CINE_SKIP_COUNT [12] 2$' '^ui CINE_SKIP_COUNT 2 2$' '^ui CINE_ENDED$' \
  '^ui NPC_DIALOG 1 [0-9]+$' '^ui QUEST_ADDED 1$' '^quest 1$' \
  '^agent [0-9]+ gadget state 1$' '^ui NPC_DIALOG 0 [0-9]+$' '^ui BLURB_LINE_ADDED$' \
  '^ui SKILLBAR_ACTIVE_CHANGED ' '^ui SKILLBAR_RECHARGE_STARTED ' \
  '^ui AGENT_EFFECT_ADDED [0-9]+$' '^agent [0-9]+ status 0x10 dead$' \
  '^ui COMPLETION_REWARD$' '^ui QUEST_REMOVED 1$' '^agent [0-9]+ gadget state 1$' \
  '^end 0 left the map$'
in_order "$work/b.out" \
  '^login 0$' '^ui CHAR_CREATE_PREPARE$' '^ui CHAR_CREATE_SUCCESS$' '^play 0$' \
  '^ui PLAYER_AGENT_SET$' \
  '^ui MAP_REQUEST_RESULT 0 1 1 ' '^ui PLAYER_AGENT_SET$' '^ui CINEMATIC 1$' \
  '^ui CINE_SKIP_COUNT [12] 2$' '^ui CINE_SKIP_COUNT 2 2$' '^ui CINE_ENDED$' \
  '^agent [0-9]+ status 0x10 dead$' '^end 0 left the map$'

# A saw B's character on the outpost, by its name, at B's goal, and saw it
# go; B saw A on the valley and saw it leave.
b_outpost="$(target_of a 'see Road Runner at 6800 5700 20000')"
has a "agent ${b_outpost:-none} player [0-9]+ class 0x[0-9a-f]+" ||
  fail "A got no character of B's agent (${b_outpost:-none})"
has a "agent ${b_outpost:-none} name Road Runner" || fail "A did not name B's agent"
in_order "$work/a.out" "^step $(step_of a 'gone Road Runner 20000')\$" \
  "^agent ${b_outpost:-none} removed\$" "^step $(step_of a 'walk 7600 5200 10000')\$"
a_valley="$(target_of b 'see Road Walker 10000')"
in_order "$work/b.out" "^step $(step_of b 'gone Road Walker 40000')\$" \
  "^agent ${a_valley:-none} removed\$" '^end 0 left the map$'

# The prowler: named by its string, hit (the effect on it, its health
# below full), then reported dead to both.
prowler="$(target_of a 'use 0 Prowler')"
has a "agent ${prowler:-none} name Prowler" || fail "the prowler ($prowler) has no name line"
has a "ui AGENT_EFFECT_ADDED ${prowler:-none}" || fail "the skill's effect is not on the prowler"
has a "agent ${prowler:-none} health 0\.[0-9]+" || fail "the prowler's health did not fall"
for player in a b; do
  has "$player" "agent ${prowler:-none} status 0x10 dead" ||
    fail "player ${player^^} did not see the prowler die"
done
[ "$(target_of b 'use 0 Prowler until dead 20000')" = "$prowler" ] ||
  fail "B fought another agent than the prowler"
# The quest giver, the chest and the gate by their names.
chest="$(target_of a 'open Old Chest')" gate="$(target_of a 'open North Gate')"
has a "agent $(target_of a 'talk Odo the Warden') name Odo the Warden" ||
  fail "the warden was not named"
for gadget in "${chest:-none}" "${gate:-none}"; do
  has a "agent $gadget gadget state 1" || fail "gadget $gadget was not opened"
done
[ "$chest" != "$gate" ] || fail "the chest and the gate are one agent"

if grep -q 'FAILED\|Assertion' "$work/serve.err"; then
  fail "the server logged a fault"
  cat "$work/serve.err"
fi
elapsed=$((SECONDS - started))
[ "$elapsed" -lt $((60 * road_time_factor)) ] || fail "the case took $elapsed seconds"
exit "$failures"
