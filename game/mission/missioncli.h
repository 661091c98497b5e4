// The mission client: the session on a map (which mission, what kind of
// map, the local player and its flags, the server's configuration), the way
// into a map (map transfer through the login server, the game connection,
// the map's entry and load), character creation, the record kept for
// reconnecting, progress and clocks, teams, observing, tournaments and
// feats. Its state lives in slot 17 of the property context
// (PROP_SLOT_MISSION) and runs on the thread that pumps the client's event
// context; nothing here locks.
//
// It owns the resets of the game modules: on leaving a map, on the game
// connection's end (network event 31) and before entering a map it empties
// the agent world, the character, cut-scene and gadget clients and its own
// map state (the reconnect record survives a lost connection). Everything
// the server sends is checked where it arrives: a value out of range is
// logged with the row's id and dropped, a coded text that fails validation
// is kept empty, and the connection stays up. The caches of observable
// games, tournaments and feats read ExeTimeGetMs. The interface is told
// through the UI messages of game/uimsg/uimsg.h.
#pragma once

#include <vector>

#include "base/rtl/types.h"

struct SockAddr;

// Map kinds.
constexpr u32 MISSION_MAP_OUTPOST = 0;
constexpr u32 MISSION_MAP_GAME = 1;
constexpr u32 MISSION_MAPS = 2;  // no map

constexpr u32 MISSION_NONE = 877;           // MISSIONS: no mission
constexpr u32 MISSION_LANGUAGE_NONE = 18;   // no district language
constexpr u32 MISSION_GAME_TYPE_CREATE = 11;  // character creation
constexpr u32 MISSION_NAME_CHARS = 20;
constexpr u32 MISSION_EMAIL_CHARS = 64;
constexpr u32 MISSION_ADDRESS_BYTES = 24;
constexpr u32 MISSION_PROGRESS_ENTRIES = 32;
constexpr u32 MISSION_SCORE_BOXES = 6;
constexpr u32 MISSION_CONFIG_VALUES = 64;  // server configuration names kept at most
constexpr u32 MISSION_TEAMS_MAX = 32;
constexpr u32 MISSION_TOURNAMENTS_MAX = 64;
constexpr u32 MISSION_TOURNAMENT_ROUNDS_MAX = 64;  // rounds of party data kept per tournament
constexpr u32 MISSION_FEAT_LISTS_MAX = 64;

// The account's chapter masks (bit c: chapter c) travel in its feature list
// as the features MISSION_CHAPTER_MASK_FEATURE to + 3.
constexpr u32 MISSION_CHAPTER_MASKS = 4;
constexpr u16 MISSION_CHAPTER_MASK_FEATURE = 128;
// The mission flag of a match between teams: no chat is shared across the
// sides there.
constexpr u32 MISSION_FLAG_TEAM_MATCH = 0x40000;

// Cache ages (ExeTimeGetMs).
constexpr u32 MISSION_OBSERVE_FRESH_MS = 15000;
constexpr u32 MISSION_FEATS_FRESH_MS = 60000;
constexpr u32 MISSION_ROUND_REPEAT_MS = 2000;
constexpr u32 MISSION_ROUND_FORGET_MS = 60000;

// ---- the character summary ----
// A character's summary as the login server stores it with the character,
// decoded into 28 words.
constexpr u32 MISSION_SUMMARY_ITEMS = 5;
constexpr u32 MISSION_SUMMARY_VERSION = 6;
constexpr u32 MISSION_SUMMARY_MAX_BYTES = 37 + 5 * MISSION_SUMMARY_ITEMS;

struct CharacterSummary {
  u32 appearance;                        // 0
  u32 chapter;                           // 1
  u32 guildHall[4];                      // 2..5
  u32 itemCount;                         // 6, at most 5
  u32 itemIds[MISSION_SUMMARY_ITEMS];    // 7..11 composite ids
  u32 itemColors[MISSION_SUMMARY_ITEMS]; // 12..16
  u32 itemFlags[MISSION_SUMMARY_ITEMS];  // 17..21
  u32 level;                             // 22
  u32 mapId;                             // 23
  u32 mapParam;                          // 24
  u32 pvp;                               // 25
  u32 secondary;                         // 26
  u32 flag;                              // 27
};
static_assert(sizeof(CharacterSummary) == 28 * 4);

// Decodes a summary blob (version 6, or version 5, which lacks the last
// three words: they become 0 and *converted 1). False for fewer than 2
// bytes, a version other than 5 or 6, more than 5 items or too few bytes;
// never reads past `bytes`.
bool MissionCliDecodeCharacterSummary(u32 bytes, const void* data, CharacterSummary* out,
                                      u32* converted = nullptr);
// Appends the version-6 blob (37 + 5 x item count bytes); false (nothing
// appended) for more than 5 items.
bool MissionCliEncodeCharacterSummary(const CharacterSummary& summary, std::vector<u8>* out);

// ---- start-up ----
// Registers the mission rows (send 134..148, receive 365..382) into channel
// 0. Call after NetCliInitialize, again after every NetCliInitialize.
void MissionCliInitialize();
void MissionCliShutdown();
// The item, account and social clients, whose rows the game map sends beside
// the mission's: their rows registered (after NetCliInitialize), and their
// state ended in the reverse order.
void MissionCliInitializeMapClients();
void MissionCliShutdownMapClients();
// Handlers of the network client's events 29 (map transfer), 30 (game
// connection) and 31 (game connection closed) in the active event context.
void MissionCliRegisterEvents();
void MissionCliUnregisterEvents();

// ---- the way into a map ----
// Map requests: one is pending from the request until the game connection
// answers (or the request fails, is cancelled or closed). A language of -1
// is the text language; a territory of -3 keeps the current one.
void MissionCliRedirectMission(u32 gameType, u32 mission, s32 territory, u32 district,
                               s32 language);
// The character-creation map (game type 11).
void MissionCliRequestDefaultMap(u32 pvp);
// A map named by a 16-byte id (a guild hall: game type 2).
void MissionCliRequestMapByType(u32 gameType, const u32 id[4]);
// Sends the last request again; nothing when there is none.
void MissionCliRetryMapRequest();
// Abandons the pending request: its answers are ignored, a game connection
// it started is closed; the request stays for a retry.
void MissionCliCancelMapRequest();
// Cancels and forgets the request.
void MissionCliCloseMapRequest();
// The player leaves the game (log out, back to the selection, quit): the
// game connection in use closes and its end is reported as a lost one
// (UI_MSG_GAME_DISCONNECTED with the network client's reason), which takes
// the interface out of the game; no reconnect is offered for it. Nothing
// without a connection.
void MissionCliCloseGame();
bool MissionCliIsMapRequestPending();
// Leaves the map: closes the game connection, resets the game modules and
// forgets the reconnect record.
void MissionCliLeaveMap();

// ---- the session ----
u32 MissionCliGetMap();
u32 MissionCliGetMissionId();
u32 MissionCliGetHomeMissionId();
u32 MissionCliGetMapType();
u32 MissionCliGetMapFlags();
u32 MissionCliGetMapWorld();
bool MissionCliIsMapChapter5();
// Game types of the map requests besides creation's: a map of the mission
// table, a guild hall (a mission whose constant type is 4).
constexpr u32 MISSION_GAME_TYPE_MAP = 1;
constexpr u32 MISSION_GAME_TYPE_GUILD_HALL = 2;
constexpr u32 MISSION_TYPE_GUILD_HALL = 4;
// The game type a request for the mission's map uses. The second argument
// (the caller's "explorable area" flag) changes nothing: explorable areas
// are requested as any map.
u32 MissionCliGetMissionGameType(u32 mission, u32 explorable = 0);
s32 MissionCliGetDistrict();
u32 MissionCliGetDistrictLanguage();
u32 MissionCliGetSummaryMapParam();
u32 MissionCliGetPlayerId();
bool MissionCliIsObserver();
bool MissionCliIsGameMaster();
bool MissionCliIsPlayerFlag1();
bool MissionCliIsPlayerFlag2();
bool MissionCliIsMapStateFlag();
bool MissionCliIsAlternateContentTerritory();
// True where the map shares no general chat: no map, a map outside every
// district (no district language) and a game map of a team match. The chat
// window then lets every script through on the general channels, since the
// line reaches no common audience.
bool MissionCliIsChatRestricted();
// A value the server set by name, or the default.
u32 MissionCliConfigGetValue(const char16_t* name, u32 defaultValue);
// The game server's 24-byte address (first byte 0 while unknown).
void MissionCliGetServerAddress(u8 out[MISSION_ADDRESS_BYTES]);
// The server's time as a file time: the time it gave on entering the map,
// moved on by the local clock.
u64 MissionCliGetServerTime();

// ---- the chosen character ----
void MissionCliSetCharacterId(const u8 id[16]);
void MissionCliGetCharacterId(u8 out[16]);
void MissionCliSetCharacterName(const char16_t* name);
const char16_t* MissionCliGetCharacterName();
void MissionCliSetAccountEmail(const char16_t* email);
const char16_t* MissionCliGetAccountEmail();
// Text and audio languages (at most 10); told to the server while on a map.
void MissionCliSetTextLanguage(u32 language);
void MissionCliSetLanguageUse1(u32 language);

// ---- reconnecting (kept in memory for this run only) ----
bool MissionCliReconnectRecordMatches(const u8 characterId[16]);
// Connects to the recorded game server again; 0 when there is no record.
u32 MissionCliReconnectFromRecord();
void MissionCliDeleteReconnectRecord();
// The recorded map block (24 bytes: game type, map, language, territory,
// district, value), zeros without a record.
void MissionCliGetReconnectRecordMap(u8 out[24]);
// The recorded game server's address; false, and *out untouched, without a
// record.
bool MissionCliGetReconnectAddress(SockAddr* out);

// ---- character creation and the account ----
// Marks the account's chapter masks for recomputation (after every log-in)
// and reads them again from the account's features at once; the account's
// update from the login server (event 26) reads them too. When one of the
// four changed, UI_MSG_CHAPTERS_CHANGED tells the windows.
void MissionCliResetChapterMasks();
// Sends the create-character request: the name and {appearance word, 0}.
void MissionCliSendCharacterNameQuery(const char16_t* name, const u32 words[2]);

// ---- hooks of other modules ----
// The party client's message box row (467: {id, coded text of 256 units}).
int MissionCliOnPartyMessageBox(const void* msg, void* param);
// The party client's busy or travel state changed (party rows 444, 472).
void MissionCliRefreshTournamentNotice();

// ---- progress and clocks ----
struct MissionProgress {
  float fraction;
  float rate;
  u32 values[3];
  const char16_t* content;  // coded
  const char16_t* tooltip;  // coded, null when none
  float fade;               // 0..1, moved on by the rate
};
void MissionCliAdvanceProgressFades(float seconds);
// 1 and the entry, or 0 and a zeroed entry when the id has none.
u32 MissionCliGetProgress(u32 id, MissionProgress* out);
// The mission clock in ms (remaining, or elapsed); 0 when there is none.
u32 MissionCliGetMissionTimer(u32* ms);
// A score box's timer in ms (remaining, or elapsed when it counts up).
u32 MissionCliGetScoreTimer(u32 box);

// ---- teams (by party id) ----
struct MissionTeamGuild {
  u32 party;
  u32 token;
  u32 colour;
  u32 flags;       // 4: the team carries a guild
  u32 ownerValue;  // word 4
  u32 ownerFlags;
  u32 value;
};
u32 MissionCliGetTeamCount();
void MissionCliEnumTeamTokens(std::vector<u32>* out);
u32 MissionCliGetTeamPartyId(u32 token, u32 unused = 0);
// Coded text; text 3 when unknown.
const char16_t* MissionCliGetTeamName(u32 party);
u32 MissionCliGetTeamColor(u32 party);
u32 MissionCliGetTeamValue(u32 party);
u32 MissionCliGetTeamOwnerValue(u32 party);
u32 MissionCliGetTeamOwnerFlags(u32 party);
// On a game map, the team's record when it carries a guild; else null.
const MissionTeamGuild* MissionCliGetTeamGuildInfo(u32 party);

// ---- observing ----
struct ObservableTeam {
  u32 colour;  // 0 none
  u32 flags;
  u32 hasTabard;
  u32 tabard[7];
  const char16_t* name;  // coded
};
struct ObservableGame {
  u32 key;
  u32 mission;
  u32 minutes;
  u32 type;  // 0..9
  u32 round;
  u32 teamKind;  // 1 or 2
  ObservableTeam team[2];
};
// A list younger than 15 000 ms is announced again; else it is asked for.
void MissionCliObserveRefreshGames();
u32 MissionCliObserveGetGameCount();
const ObservableGame* MissionCliObserveGetGame(u32 index);
const ObservableGame* MissionCliObserveFindGame(u32 key);
// Asks to observe a game of the table.
void MissionCliObserveRequestGame(u32 key);

// ---- tournaments ----
struct MissionTournament {
  u32 id;
  u32 type;
  u32 nameText;
  u32 descriptionText;
  u32 start;
  u32 end;
  u32 third;
  u32 roundTotal;
  u32 currentRound;
  u32 roundCount;
  u32 n1;
  u32 n2;
  u32 n3;
  u32 feeCount;
  u32 ticket;
  u32 period;
};
struct MissionTournamentParty {
  s32 opponent;  // -1 none
  u32 status;
  u32 state;
};
const MissionTournament* MissionCliGetTournament(u32 id);
u32 MissionCliGetTournamentType(u32 id);
u32 MissionCliGetTournamentCount();
// Cursor 0 starts; null after the last.
const MissionTournament* MissionCliEnumTournaments(u32* cursor);
const MissionTournamentParty* MissionCliGetTournamentParty(u32 id, u32 round, u32 index);
u32 MissionCliGetTournamentRound(u32 id);
// Non-zero (the party count, at least 1) when the round's parties arrived.
u32 MissionCliGetTournamentRoundCount(u32 id, u32 round);
// Asks for a round's parties unless the same round was asked for less than
// 2 s ago; a request older than 60 s is forgotten.
void MissionCliRequestTournamentUpdate(u32 id, u32 round);

// ---- feats ----
constexpr u32 MISSION_FEAT_NAMES = 8;
// Chapters 1 to 5 have credits to roll (rx 384).
constexpr u32 MISSION_CREDITS_CHAPTERS = 5;
struct MissionFeat {
  u32 feat;
  u32 detail;
  u32 category;
  u32 rank;
  u32 score;
  const char16_t* name;  // coded
  u32 nameCount;
  const char16_t* names[MISSION_FEAT_NAMES];
};
// A list younger than 60 s is announced again; else it is asked for.
void MissionCliRequestFeats(u32 feat, u32 category);
const MissionFeat* MissionCliGetFeat(u32 feat, u32 category, u32 n);
