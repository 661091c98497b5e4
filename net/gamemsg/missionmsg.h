// The mission client's rows of channel 0 (send 134..148, receive 365..432)
// and their struct images.
#pragma once

#include "net/gamemsg/gamemsg.h"

enum EMissionMsg : u32 {
  MISSIONMSG_SEND_MAP_READY = 134,
  MISSIONMSG_SEND_CREATE_CHARACTER = 137,
  MISSIONMSG_SEND_FEATS_REQ = 139,
  MISSIONMSG_SEND_OBSERVE_REQ = 140,
  MISSIONMSG_SEND_OBSERVE_LIST_REQ = 141,  // no fields (GameMsgEmpty)
  MISSIONMSG_SEND_TOURNAMENT_REQ = 142,
  MISSIONMSG_SEND_TEXT_LANGUAGE = 146,
  MISSIONMSG_SEND_AUDIO_LANGUAGE = 147,

  MISSIONMSG_MAP_ENTER = 365,
  MISSIONMSG_MAP_LOAD = 366,
  MISSIONMSG_PLAYER_FLAGS = 367,
  MISSIONMSG_CONFIG = 368,
  MISSIONMSG_CREATE_START = 369,  // no fields (GameMsgEmpty)
  MISSIONMSG_CREATE_RESULT = 370,
  MISSIONMSG_TEAM = 371,
  MISSIONMSG_MESSAGE = 372,
  MISSIONMSG_TRAVEL = 373,
  MISSIONMSG_PROGRESS = 374,
  MISSIONMSG_CLOCK = 375,
  MISSIONMSG_HINT = 376,
  MISSIONMSG_SCORE_TIMER = 377,
  MISSIONMSG_OBSERVE_LIST = 378,
  MISSIONMSG_OBSERVE_RESULT = 379,
  MISSIONMSG_TOURNAMENT = 380,
  MISSIONMSG_TOURNAMENT_ROUND = 381,
  MISSIONMSG_FEAT_LIST = 382,
  MISSIONMSG_FEAT_NAMES = 383,
  MISSIONMSG_CREDITS_ROLL = 384,
};

constexpr u32 MISSIONMSG_NAME_CHARS = 20;
constexpr u32 MISSIONMSG_CONFIG_CHARS = 32;
constexpr u32 MISSIONMSG_TEAM_NAME_CHARS = 32;
constexpr u32 MISSIONMSG_TEXT_CHARS = 256;
constexpr u32 MISSIONMSG_PROGRESS_CHARS = 128;
constexpr u32 MISSIONMSG_CLOCK_CHARS = 64;
constexpr u32 MISSIONMSG_SUMMARY_MAX = 64;
constexpr u32 MISSIONMSG_OBSERVE_GAMES = 32;
constexpr u32 MISSIONMSG_ROUND_PARTIES = 64;
constexpr u32 MISSIONMSG_FEAT_NAMES_MAX = 8;
constexpr u32 MISSIONMSG_FEATS = 16;

#pragma pack(push, 1)
struct MissionMsgMapReady {  // send 134
  u32 id;
  u32 mission;
  u32 proto;
};
struct MissionMsgCreateCharacter {  // send 137: 52 bytes
  u32 id;
  char16_t name[MISSIONMSG_NAME_CHARS];
  u32 appearance;
  u32 zero;
};
// send 139 feats (feat, category), 142 tournament (id, round): GameMsgTwoWords
// recv 384 credits roll (chapter): GameMsgWord
// send 140 observe (key), 146, 147 languages: GameMsgWord

struct MissionMsgMapEnter {  // recv 365
  u32 id;
  u32 proto;
  u32 mission;
  u32 mapKind;  // 1 byte on the wire
  u32 district;
  u32 districtLanguage;  // 1 byte on the wire
  u32 player;
  u32 playerFlags;
  u32 mapStateFlag;
  u32 timeLo;
  u32 timeHi;
  u32 summaryMapParam;
  u32 subInstance;  // 1 byte on the wire
};
struct MissionMsgMapLoad {  // recv 366
  u32 id;
  float spawn[2];
  float facing;
  u32 connectFlags;
  u32 musicOff;  // 1 byte on the wire
};
// recv 367 player flags: GameMsgWord
struct MissionMsgConfig {  // recv 368
  u32 id;
  char16_t name[MISSIONMSG_CONFIG_CHARS];
  u32 value;
};
struct MissionMsgCreateResult {  // recv 370
  u32 id;
  u32 error;
  u8 character[16];
  char16_t name[MISSIONMSG_NAME_CHARS];
  u32 startMission;
  u32 summaryBytes;
  u8 summary[MISSIONMSG_SUMMARY_MAX];
};
struct MissionMsgTeam {  // recv 371
  u32 id;
  u32 party;
  u32 token;
  u32 colour;
  u32 flags;
  u32 ownerValue;
  u32 ownerFlags;
  u32 value;
  char16_t name[MISSIONMSG_TEAM_NAME_CHARS];
};
struct MissionMsgMessage {  // recv 372
  u32 id;
  char16_t text[MISSIONMSG_TEXT_CHARS];
};
struct MissionMsgTravel {  // recv 373
  u32 id;
  u32 gameType;
  u32 mission;
  u32 territory;
  u32 district;
  u32 language;
};
struct MissionMsgProgress {  // recv 374
  u32 id;
  u32 entry;  // 1 byte on the wire
  u32 op;     // 1 byte on the wire: 0 remove, 1 set
  float fraction;
  float rate;
  u32 values[3];
  char16_t content[MISSIONMSG_PROGRESS_CHARS];
  char16_t tooltip[MISSIONMSG_PROGRESS_CHARS];
};
struct MissionMsgClock {  // recv 375
  u32 id;
  u32 kind;  // 1 byte on the wire: 0 none, 1 countdown, 2 elapsed
  u32 durationMs;
  u32 startTime;
  u32 tooltipFlag;  // 1 byte on the wire
  char16_t text[MISSIONMSG_CLOCK_CHARS];
};
struct MissionMsgHint {  // recv 376
  u32 id;
  u32 hint;
  u32 pictureFile;
  u32 ms;
  u32 kind;
  char16_t text[MISSIONMSG_TEXT_CHARS];
};
struct MissionMsgScoreTimer {  // recv 377
  u32 id;
  u32 box;  // 1 byte on the wire
  u32 ms;
  u32 countsDown;  // 1 byte on the wire
};
struct MissionMsgObserveTeam {
  u32 colour;
  u32 flags;
  u32 hasTabard;
  u32 tabard[7];
  char16_t name[MISSIONMSG_TEAM_NAME_CHARS];
};
struct MissionMsgObserveGame {
  u32 key;
  u32 mission;
  u32 minutes;
  u32 type;      // 1 byte on the wire
  u32 round;     // 1 byte on the wire
  u32 teamKind;  // 1 byte on the wire
  MissionMsgObserveTeam team[2];
};
struct MissionMsgObserveList {  // recv 378
  u32 id;
  u32 count;
  MissionMsgObserveGame game[MISSIONMSG_OBSERVE_GAMES];
};
// recv 379 observe result (key, error): GameMsgTwoWords
struct MissionMsgTournament {  // recv 380
  u32 id;
  u32 tournament;
  u32 type;  // 1 byte on the wire, 255 removes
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
  u32 period;  // 1 byte on the wire
};
struct MissionMsgRoundParty {
  u32 opponent;
  u32 status;  // 1 byte on the wire
  u32 state;   // 1 byte on the wire
};
struct MissionMsgTournamentRound {  // recv 381
  u32 id;
  u32 tournament;
  u32 round;
  u32 count;
  MissionMsgRoundParty party[MISSIONMSG_ROUND_PARTIES];
};
struct MissionMsgFeat {
  u32 detail;  // 1 byte on the wire
  u32 rank;
  u32 score;
  char16_t name[MISSIONMSG_TEAM_NAME_CHARS];
};
struct MissionMsgFeatList {  // recv 382
  u32 id;
  u32 feat;
  u32 category;
  u32 count;
  MissionMsgFeat item[MISSIONMSG_FEATS];
};
// The names (literal player names) of entry `index` of a stored feat list.
struct MissionMsgFeatNames {  // recv 383
  u32 id;
  u32 feat;
  u32 category;
  u32 index;
  u32 count;
  char16_t name[MISSIONMSG_FEAT_NAMES_MAX][MISSIONMSG_NAME_CHARS];
};
#pragma pack(pop)
static_assert(sizeof(MissionMsgCreateCharacter) == 52);
static_assert(sizeof(MissionMsgObserveGame) == 232);
