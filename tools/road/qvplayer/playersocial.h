// The headless player's social actions: the item, account, comm, party,
// guild, trade and friend clients joined to the run, the script's actions that use
// them and the UI messages of theirs the player prints.
//
//   move <item> <bag slot> <slot>   move an item (the item client's request)
//   unequip <item>                  take an equipped item off
//   invite <target>                 invite an agent into the party
//   offer-item <item> <quantity>    put an item into the open trade's offer
//   offer-gold <gold>               offer gold in the open trade: this
//                                   submits the offer (0 offers the items
//                                   alone)
//   accept                          accept the trade (row 7; it completes
//                                   once both sides have accepted)
//   reopen                          withdraw the acceptance and the
//                                   submitted offer (row 4)
//   announce <text...>              set the guild's announcement
//   say <text id>                   a chat line (one string of the texts)
//   party                           print "party N": the own party's players
//   friend <name...>                add a player to the friends (the login
//                                   service answers)
//   friends                         print "friend NAME status S" for each
//   items                           print "item ID name TEXT" for every item
//                                   carried or worn, the name decoded
//   whisper <name>, <text...>       whisper to a player (the login service
//                                   delivers it; a companion answers); \t
//                                   in the text stands for a tab
//   dump                            write the chat log into a chat dump
//   join                            accept the first party invitation that
//                                   came in (print "join PARTY")
//   ready <0|1>                     set the own ready flag in the party
//                                   (print "ready N")
//   advertise <type> <text...>      advertise the own party in party search
//   take                            take in the first advertised party that
//                                   asked to join (print "take ENTRY")
//   draw <knots>                    send a compass stroke of 1 to 16 knots
//                                   from the own position (one knot: a
//                                   ping); print "draw N X Y"
//
// Party invitations and the party's compass drawings and pings are printed
// as UI lines (PARTY_INVITE_IN_ADD party, COMPASS_DRAWING sender stroke
// count, COMPASS_PING x y colour), and the party's travel (PARTY_TRAVEL 1
// as it leaves, 0 when it stays).
//
// Every chat line (UI_MSG_CHAT_TEXT) is kept in the chat log, as the
// interface root keeps it, and printed decoded: "chat COMMTYPE TEXT".
//
// A trade opens when the companion is talked to (`talk Wren`) or when
// another player asks for one (the trade client answers by itself).
#pragma once

#include <string>
#include <vector>

#include <cstdio>

#include "base/rtl/types.h"
#include "tools/road/qvplayer/playerscript.h"

// The social UI messages: a name for a printed line (null: not one), the
// leading words worth printing, and every id.
const char* PlayerSocialUiName(u32 id);
u32 PlayerSocialUiWords(u32 id);
void PlayerSocialUiIds(std::vector<u32>* ids);

// Reads a social action into *step (kind PLAYER_STEP_SOCIAL): false with
// *error empty when the words are no social action, false with the fault
// in *error for a bad one.
bool PlayerSocialParse(const std::vector<std::string>& words, PlayerStep* step,
                       std::string* error);
// Whether a social action names a target agent (the caller finds it).
bool PlayerSocialNeedsTarget(const PlayerStep& step);
// Runs it; `target` is the agent found for it (or 0); lines go to `out`.
void PlayerSocialRun(const PlayerStep& step, u32 target, std::FILE* out);

// A UI message the player registered (the chat lines are logged and
// printed).
void PlayerSocialOnUi(u32 id, const void* msg);

// Whether chat lines or item names are still being decoded (the run ends
// once they are printed, or at its time limit).
bool PlayerSocialDecoding();

// Registers the clients' rows (after NetCliInitialize), starts the chat
// log, and removes their state at the end; decoded lines go to `out`.
void PlayerSocialInitialize(std::FILE* out);
void PlayerSocialShutdown();
