#!/usr/bin/env bash
# The social road: qvserver serving the demo content, and qvplayer with the
# item, account, comm, party, guild, trade and friend clients creating its
# character and entering the outpost (mission 0), where it holds the game
# service's starter kit (the chest piece worn and shown), the gold, the
# demo guild and a party of its own; then it moves a stack between bags
# and takes its weapon off (each taken out, then put in), invites Wren, the
# companion, into its party (she joins: two players), talks to her to
# trade (she offers 100 gold and an item at once; the player puts the book
# in, offers 100 gold and accepts: the trade completes and closes, the gold
# and items move), sets the guild's announcement (answered, and heard back),
# says a line, prints its items' names (decoded in English), whispers to
# Wren twice, the second time with tabs (she answers through the login
# service with the words she heard: each line is logged, printed and found
# in the chat dump it writes, the tabs shown as spaces), adds the player an earlier run
# made to its friends through the login service (added, offline) and Wren
# (added, online while her map is up; a name nobody has is refused) and
# leaves. Each line must come in this order; each run has a time limit of
# 50 seconds.
#
#   social_test.sh QVSERVER QVPLAYER CONTENT_ARCHIVE WORK_DIR
set -uo pipefail
qvserver="$1" qvplayer="$2" archive="$3" work="$4"
source "$(dirname "$0")/roadlib.sh"

rm -rf "$work"
road_server_config "$work" "$archive"
road_account_add "$qvserver" "$work" player@example.org "road player password"

road_server_start "$qvserver" "$work"

# The player's own copy of the archive: the network client keeps records in it.
cp "$archive" "$work/player.dat"

# A first player, made to be found as a friend.
echo "road friend password" | "$qvserver" --data "$work/server" account add friend@example.org \
  > "$work/friend-account.out" 2>&1 || { echo "FAILED: qvserver account add"; exit 1; }
printf 'wait PLAYER_AGENT_SET\nleave\n' > "$work/friend-script.txt"
cp "$archive" "$work/friend.dat"
echo "road friend password" | timeout -k 5 $((50 * road_time_factor)) "$qvplayer" --email friend@example.org \
  --character "Ada Friend" --create --script "$work/friend-script.txt" \
  --archive "$work/friend.dat" --port-map "6112=$services, 80=$web" --account-key "$key" \
  --time-limit-ms $((20000 * road_time_factor)) > "$work/friend.out" 2>&1 ||
  { echo "FAILED: the friend's run"; cat "$work/friend.out"; exit 1; }
cat > "$work/script.txt" <<SCRIPT
wait PLAYER_AGENT_SET
wait GUILD_ROSTER_LOADED 5000
move 6 1 0
wait ITEM_TAKEN 5000
wait ITEM_PUT 5000
unequip 1
wait ITEM_TAKEN 5000
wait ITEM_PUT 5000
party
invite Wren
wait PARTY_PLAYER_REMOVE 5000
wait PARTY_OWN_PARTY 5000
party
talk Wren
wait TRADE_OPENED 5000
offer-item 7 1
wait TRADE_DONE 5000
offer-gold 100
wait TRADE_DONE 5000
accept
wait TRADE_DONE 5000
wait TRADE_CLOSED 5000
announce Meet at the gate
wait GUILD_MOTD 5000
wait GUILD_TRANSACTION 5000
say 3400
items
whisper Wren, Meet me at the gate
wait CHAT_TEXT 5000
whisper Wren, Bring\tthe lantern\tand rope
wait CHAT_TEXT 5000
dump
wait CHAT_TEXT 5000
friend Ada Friend
wait FRIEND_ADDED 5000
friend Wren
wait FRIEND_ADDED 5000
friend Nobody Here
wait FRIEND_ADD_FAILED 5000
friends
leave
SCRIPT
mkdir -p "$work/documents"
XDG_DOCUMENTS_DIR="$work/documents" road_player_run "$work/player.out" "Road Trader" "$work/script.txt" "$work/player.dat"

# The lines, in order (items: agent, item, bag slot or equipment slot, slot).
expected=(
  '^login 0$'
  '^ui CHAR_CREATE_SUCCESS$'
  '^agent [0-9]+ player 65534 class 0x3000fffe$'
  '^ui PLAYER_AGENT_SET$'
  '^ui ITEM_EQUIPPED [0-9]+ 3 2 1$'
  '^ui ITEM_PUT [0-9]+ 6 0 1$'
  '^ui ITEM_GOLD_CARRIED [0-9]+ 1000$'
  '^ui PARTY_OWN_PARTY [0-9]+ 1$'
  '^ui GUILD_OWN_GUILD$'
  '^ui GUILD_ROSTER_LOADED$'
  '^ui ITEM_TAKEN [0-9]+ 6 0 1$'
  '^ui ITEM_PUT [0-9]+ 6 1 0$'
  '^ui ITEM_TAKEN [0-9]+ 1 '
  '^ui ITEM_PUT [0-9]+ 1 0 1$'
  '^party 1$'
  '^ui PARTY_PLAYER_REMOVE 65534 65534$'
  '^ui PARTY_OWN_PARTY [0-9]+ 1$'
  '^party 2$'
  '^ui TRADE_OPENED 1 [0-9]+$'
  '^ui TRADE_PARTNER_GOLD$'
  '^ui TRADE_DONE$'
  '^ui TRADE_DONE$'
  '^ui TRADE_DONE$'
  '^ui ITEM_GOLD_CARRIED [0-9]+ 900$'
  '^ui ITEM_GOLD_CARRIED [0-9]+ 1000$'
  '^ui ITEM_PUT [0-9]+ [0-9]+ 0 2$'
  '^ui TRADE_CLOSED$'
  '^ui GUILD_MOTD$'
  '^ui GUILD_TRANSACTION [0-9]+ 0$'
  '^ui FRIEND_ADDED [0-9]+$'
  '^ui FRIEND_ADDED [0-9]+$'
  '^ui FRIEND_ADD_FAILED$'
  '^friend Ada Friend category 1 status 0$'
  '^friend Wren category 1 status 1$'
  '^end 0 left the map$'
)
in_order "$work/player.out" "${expected[@]}"
# The chat lines print as they are decoded, in the order they were posted.
grep '^chat ' "$work/player.out" > "$work/chat.out"
in_order "$work/chat.out" \
  '^chat 10 Guild announcement from Road Trader: Meet at the gate$' \
  '^chat 14 Wren whispers: Meet me at the gate$' \
  '^chat 14 Wren whispers: Bring the lantern and rope$' \
  '^chat 10 Chat log saved to .*qv001\.txt$' \
  '^chat 7 The player Nobody Here does not exist\.$'
# The items' names in English (the book went to Wren, her lantern oil came).
for name in 'Iron Sword' 'Oak Shield' 'Valley Jerkin' 'Valley Leggings' "Warden's Robe" \
  'Iron Ingot' "Wren's Lantern Oil"; do
  grep -qE "^item [0-9]+ name ([0-9]+ )?$name" "$work/player.out" ||
    { echo "FAILED: no item named '$name'"; failures=$((failures + 1)); }
done
# The chat dump holds the whispers (UTF-16LE, lines ending CR LF).
dump="$(ls "$work"/documents/ChatDumps/qv001.txt 2>/dev/null)"
for line in 'Wren whispers: Meet me at the gate' 'Wren whispers: Bring the lantern and rope'; do
  if [ -z "$dump" ] ||
    ! grep -qx "$line" < <(iconv -f UTF-16LE -t UTF-8 "$dump" | tr -d '\r\0'); then
    echo "FAILED: the chat dump does not hold '$line'"
    failures=$((failures + 1))
  fi
done
# The companion is the agent the invitation and the trade named.
# (names decoded meanwhile may print between a step and its target).
target_of() {
  awk -v step="step $1" '$0 == step { on = 1; next } on && /^step / { exit }
                         on && /^target / { print $2; exit }' "$work/player.out"
}
[ -n "$(target_of 10)" ] && [ "$(target_of 10)" = "$(target_of 14)" ] ||
  { echo "FAILED: the invitation and the trade named different agents"; failures=$((failures + 1)); }
if grep -q 'FAILED\|Assertion' "$work/serve.err"; then
  echo "FAILED: the server logged a fault"
  cat "$work/serve.err"
  failures=$((failures + 1))
fi
exit "$failures"
