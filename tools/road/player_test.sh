#!/usr/bin/env bash
# The headless player's road: qvserver serving the demo content, and
# qvplayer creating its character on the creation map (game type 11: the
# profession's preview dressed in its starter pieces, a dye, the name),
# entering the outpost (mission 0), travelling to the valley (mission 1),
# seeing its cut-scene start, skipping it and seeing it end, then playing
# the mission: it talks to the warden and accepts the quest, opens the chest
# and answers its dialogue, walks up to the prowler and uses its first skill
# on it (the skill's activation, recharge and the effect on the target),
# walks to the quest's goal beyond the north gate (the quest completes),
# opens the gate and leaves. Each line the player prints must come, in this order; the whole run has a
# time limit of 50 seconds. A second start with --create plays the
# character the first one made.
#
#   player_test.sh QVSERVER QVPLAYER CONTENT_ARCHIVE WORK_DIR
set -uo pipefail
qvserver="$1" qvplayer="$2" archive="$3" work="$4"
source "$(dirname "$0")/roadlib.sh"

rm -rf "$work"
road_server_config "$work" "$archive"
road_account_add "$qvserver" "$work" player@example.org "road player password"

road_server_start "$qvserver" "$work"

# The player's own copy of the archive: the network client keeps records in it.
cp "$archive" "$work/player.dat"
cat > "$work/script.txt" <<SCRIPT
wait PLAYER_AGENT_SET
travel 1
wait PLAYER_AGENT_SET
wait CINEMATIC 5000
skip
wait CINE_ENDED 5000
talk npc
wait NPC_DIALOG 5000
choose 1
wait QUEST_ADDED 5000
open gadget
wait NPC_DIALOG 5000
choose 1
wait BLURB_LINE_ADDED 5000
walk 7000 5600 10000
use 0 hostile
wait SKILLBAR_ACTIVE_CHANGED 5000
wait SKILLBAR_RECHARGE_STARTED 10000
wait AGENT_EFFECT_ADDED 5000
walk 8500 9300 20000
wait QUEST_REMOVED 5000
open gadget
leave
SCRIPT
road_player_run "$work/player.out" "Road Walker" "$work/script.txt" "$work/player.dat"

# The lines, in order.
expected=(
  '^login 0$'
  '^ui CHAR_CREATE_PREPARE$'
  '^ui AGENT_PROFESSIONS 1 1 0$'
  '^ui ITEM_EQUIPPED 1 [0-9]+ 2 1$'
  '^ui CHAR_CREATE_SUCCESS$'
  '^ui MAP_LOAD$'
  '^agent [0-9]+ controlled$'
  '^ui PLAYER_AGENT_SET$'
  '^ui MAP_REQUEST_RESULT 0 1 1 '
  '^agent [0-9]+ gadget '
  '^ui PLAYER_AGENT_SET$'
  '^ui CINEMATIC 1$'
  '^ui CINE_SKIP_COUNT 1 1$'
  '^ui CINE_ENDED$'
  '^ui NPC_DIALOG 1 [0-9]+$'
  '^ui QUEST_ADDED 1$'
  '^agent [0-9]+ gadget state 1$'
  '^ui NPC_DIALOG 0 [0-9]+$'
  '^ui BLURB_LINE_ADDED$'
  '^ui SKILLBAR_ACTIVE_CHANGED '
  '^ui SKILLBAR_RECHARGE_STARTED '
  '^ui AGENT_EFFECT_ADDED [0-9]+$'
  '^ui COMPLETION_REWARD$'
  '^ui QUEST_REMOVED 1$'
  '^agent [0-9]+ gadget state 1$'
  '^end 0 left the map$'
)
in_order "$work/player.out" "${expected[@]}"
# The target each acting step chose (the line after its step line).
target_of() { sed -n "/^step $1\$/{n;s/^target //p;q}" "$work/player.out"; }
prowler="$(target_of 16)" chest="$(target_of 11)" gate="$(target_of 22)"
grep -qx "ui AGENT_EFFECT_ADDED ${prowler:-none}" "$work/player.out" ||
  { echo "FAILED: the skill's effect is not on the prowler (${prowler:-none})"; failures=$((failures + 1)); }
for gadget in "${chest:-none}" "${gate:-none}"; do
  grep -qx "agent $gadget gadget state 1" "$work/player.out" ||
    { echo "FAILED: gadget $gadget was not opened"; failures=$((failures + 1)); }
done
[ "$chest" != "$gate" ] || { echo "FAILED: the chest and the gate are one agent"; failures=$((failures + 1)); }
# A second start with --create finds the character the first one made and
# plays it: no creation map, no refusal of a name taken.
printf '%s\n' "wait PLAYER_AGENT_SET" "leave" > "$work/again.txt"
road_player_run "$work/again.out" "Road Walker" "$work/again.txt" "$work/player.dat"
in_order "$work/again.out" '^login 0$' '^play 0$' '^ui PLAYER_AGENT_SET$' '^end 0 left the map$'
! grep -q '^ui CHAR_CREATE' "$work/again.out" ||
  { echo "FAILED: the second start made its character again"; failures=$((failures + 1)); }
if grep -q 'FAILED\|Assertion' "$work/serve.err"; then
  echo "FAILED: the server logged a fault"
  cat "$work/serve.err"
  failures=$((failures + 1))
fi
exit "$failures"
