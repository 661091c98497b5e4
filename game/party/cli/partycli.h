// The party client: the client's copy of the parties the game server tells
// it about (the own party and every party it has heard of, each with its
// players, henchmen, heroes and minions), the battle entries offered while
// the party is locked, the invitation lists, the request and travel state,
// the formation summary and the party search list; and every party
// request. Requests check the state locally, send one row of the party
// table and mark themselves pending until the server answers.
//
// State lives in property-context slot 19 (PROP_SLOT_PARTY), used on the
// thread that pumps the client's event context; no locks. Party id 0 names
// the own party in every query and UI payload. Received rows are checked
// where they enter: a row naming a party, player or entry that does not
// exist is logged and dropped; lists that grow from server data are bounded.
// The mission client sits above this module; it installs the calls this
// client makes of it (PartyCliSetMissionHooks).
#pragma once

#include <array>
#include <vector>

#include "base/rtl/types.h"

constexpr u32 PARTY_RESULT_ALLOWED = 80;
constexpr u32 PARTY_RESULT_PENDING = 2;
constexpr u32 PARTY_RESULT_REFUSED = 42;
constexpr u32 PARTY_RESULT_NOT_LEADER = 55;
constexpr u32 PARTY_NOTICE_NONE = 8;
constexpr u32 PARTY_BATTLE_SLOTS = 20;
constexpr u32 PARTY_MEMBERS_MAX = 64;   // players, henchmen or heroes kept per party
constexpr u32 PARTY_MINIONS_MAX = 256;
constexpr u32 PARTY_ID_LIMIT = 0x10000;
constexpr u32 PARTY_MAP_NONE = 877;

struct PartyPlayer {
  u32 player;
  u32 agent;  // 0 until the character client reports one
  u32 flags;  // 0x1, 0x2 ready, 0x4
};
struct PartyHenchman {
  u32 agentId;
  char16_t name[20];
  u32 value1;
  u32 value2;
};
struct PartyHero {
  u32 agent;
  u32 owner;
  u32 heroId;
  u32 reserved[2];
  u32 value;
};
struct PartyMember {
  u32 position;
  u32 kind;  // 0 player, 1 agent
  u32 id;
};
struct PartyBattleEntry {
  u32 index;
  u32 type;
  char16_t name[32];
  u32 value1;
  u32 value2;
  u32 tournament;  // 0 none
};
struct PartyFormation {
  std::vector<u32> values;
  std::vector<std::array<u32, 3>> items;
};
struct PartySearchEntry {
  u32 index;
  u32 e, f, a, b, c, d;
  char16_t text1[32];
  char16_t text2[20];
  u32 g, h, i, j;
};

// The mission client's answers the party client needs; installed by the
// mission client (null entries answer "none").
struct PartyMissionHooks {
  u32 (*GetMissionId)();                 // PARTY_MAP_NONE when none
  bool (*HasTournament)(u32 key);
  u32 (*GetTournamentType)(u32 key);
  void (*RefreshTournamentNotice)();
};
void PartyCliSetMissionHooks(const PartyMissionHooks* hooks);

// ---- start-up and lifecycle ----
void PartyCliInitialize();  // registers the party rows (after NetCliInitialize)
void PartyCliReset();

// ---- queries ----
u32 PartyCliGetOwnPartyId();
u32 PartyCliGetPlayerCount(u32 party);
const PartyPlayer* PartyCliGetPlayer(u32 party, u32 index);
u32 PartyCliGetHenchmanCount(u32 party);
const PartyHenchman* PartyCliGetHenchman(u32 party, u32 index);
u32 PartyCliGetHeroCount(u32 party);
const PartyHero* PartyCliGetHero(u32 party, u32 index);
u32 PartyCliGetMinionCount(u32 party);
const u32* PartyCliGetMinion(u32 party, u32 index);
u32 PartyCliGetExtraMemberCount(u32 party);
const PartyMember* PartyCliGetMemberAt(u32 party, u32 position);
const PartyMember* PartyCliFindAgentMember(u32 party, u32 agent);
const PartyMember* PartyCliFindPlayerMember(u32 party, u32 player);
bool PartyCliFindPlayer(u32 party, u32 player, u32* index);
bool PartyCliFindHenchman(u32 party, u32 agent, u32* index);
bool PartyCliFindHeroOwner(u32 party, u32 agent, u32* owner);
bool PartyCliIsPlayerReady(u32 party, u32 player);
bool PartyCliIsInvited(u32 player);
void PartyCliListIncomingInvites(std::vector<u32>* out);
void PartyCliListOutgoingInvites(std::vector<u32>* out);
const PartyBattleEntry* PartyCliEnumBattleEntries(u32* cursor);
const PartyBattleEntry* PartyCliGetBattleEntry(u32 index);
const PartyPlayer* PartyCliGetArrivedPlayer(u32 n);
bool PartyCliIsLeader();
// True while a request to start or join a battle waits for its answer.
bool PartyCliHasPendingJoin();
bool PartyCliIsStateBit4();
bool PartyCliIsStateBit6();
bool PartyCliIsStateBit8();
bool PartyCliIsTravelActive();
bool PartyCliIsBusy();
bool PartyCliIsMembershipLocked();
// The coded result text of a code (text 2599 for codes without one).
const char16_t* PartyCliGetResultText(u32 code);

// ---- reports from the character client ----
void PartyCliOnPlayerUpdate(u32 player, u32 agent);
void PartyCliAddMinion(u32 party, u32 agent);
void PartyCliRemoveMinion(u32 party, u32 agent);

// ---- requests ----
void PartyCliBattleStart();
void PartyCliBattleStop();
void PartyCliRequestFormation();
void PartyCliSetSearchFlag(u32 flag);
void PartyCliAcceptInvite(u32 party);
void PartyCliCancelInvite(u32 party);
void PartyCliDeclineInvite(u32 party);
void PartyCliInviteAgent(u32 agent);
void PartyCliInvitePlayer(u32 player);
void PartyCliInviteByName(const char16_t* name);
void PartyCliLeave();
void PartyCliCancelTravel();
void PartyCliJoinBattle(u32 entry, const char16_t* text);
void PartyCliJoinTournamentBattle(u32 tournament);
void PartyCliTravel(u32 value);
void PartyCliTravelTo(u32 map, u32 value2, u32 value3);
void PartyCliRedirect();
void PartyCliKickAgent(u32 agent);
void PartyCliKickPlayer(u32 player);
void PartyCliSetReady(u32 ready);
void PartyCliTransferToKey(const u8 key[16], u32 value);
void PartyCliTransferToMap(u32 map, u32 a, u32 b, u32 c, u32 value);
void PartyCliTransferDefault(u32 value);

// ---- party search list ----
u32 PartyCliSearchGetOwnEntry();
const PartySearchEntry* PartyCliSearchGetEntry(u32 index);
const PartySearchEntry* PartyCliSearchEnumEntries(u32* cursor);
bool PartyCliSearchIsJoinPending(u32 index);
bool PartyCliSearchIsInvitePending(u32 index);
void PartyCliSearchPost(u32 kind, const char16_t* text, u32 index);
void PartyCliSearchRefresh();
void PartyCliSearchRequestJoin(u32 index);
void PartyCliSearchRequestInvite(u32 index);
void PartyCliSearchSetType(u32 kind);
