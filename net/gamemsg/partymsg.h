// The party client's rows of channel 0 (send 150..176, receive 433..484)
// and their struct images. Party, player and agent ids travel in 16 bits.
#pragma once

#include "net/gamemsg/gamemsg.h"

constexpr u32 PARTYMSG_NAME_CHARS = 20;
constexpr u32 PARTYMSG_ENTRY_NAME_CHARS = 32;
constexpr u32 PARTYMSG_JOIN_TEXT_CHARS = 64;
constexpr u32 PARTYMSG_TEXT_CHARS = 122;
constexpr u32 PARTYMSG_FORMATION_MAX = 16;

enum EPartyMsg : u32 {
  // ---- sent ----
  PARTYMSG_SEND_BATTLE_START = 150,
  PARTYMSG_SEND_BATTLE_STOP = 151,
  PARTYMSG_SEND_FORMATION = 152,
  PARTYMSG_SEND_SEARCH_FLAG = 153,
  PARTYMSG_SEND_ACCEPT_INVITE = 154,
  PARTYMSG_SEND_CANCEL_INVITE = 155,
  PARTYMSG_SEND_DECLINE_INVITE = 156,
  PARTYMSG_SEND_INVITE_AGENT = 157,
  PARTYMSG_SEND_INVITE_PLAYER = 158,
  PARTYMSG_SEND_INVITE_NAME = 159,
  PARTYMSG_SEND_LEAVE = 160,
  PARTYMSG_SEND_CANCEL_TRAVEL = 161,
  PARTYMSG_SEND_JOIN_BATTLE = 162,
  PARTYMSG_SEND_TRAVEL = 163,
  PARTYMSG_SEND_TRAVEL_TO = 164,
  PARTYMSG_SEND_REDIRECT = 165,
  PARTYMSG_SEND_KICK_AGENT = 166,
  PARTYMSG_SEND_KICK_PLAYER = 167,
  PARTYMSG_SEND_SEARCH_POST = 168,
  PARTYMSG_SEND_SEARCH_REFRESH = 169,
  PARTYMSG_SEND_SEARCH_JOIN = 170,
  PARTYMSG_SEND_SEARCH_INVITE = 171,
  PARTYMSG_SEND_SEARCH_TYPE = 172,
  PARTYMSG_SEND_READY = 173,
  PARTYMSG_SEND_TRANSFER_KEY = 174,
  PARTYMSG_SEND_TRANSFER_MAP = 175,
  PARTYMSG_SEND_TRANSFER_DEFAULT = 176,

  // ---- received ----
  PARTYMSG_OWN_PARTY = 433,
  PARTYMSG_BATTLE_ENTRY = 434,
  PARTYMSG_BATTLE_CLEAR = 435,
  PARTYMSG_BATTLE_ENTRY_QUIET = 436,
  PARTYMSG_BATTLE_CHANGED = 437,
  PARTYMSG_BATTLE_REMOVE = 438,
  PARTYMSG_BATTLE_RESULT = 439,
  PARTYMSG_LOCK = 440,
  PARTYMSG_UNLOCK = 441,
  PARTYMSG_NOTICE = 442,
  PARTYMSG_ERROR = 443,
  PARTYMSG_ACTIVITY = 444,
  PARTYMSG_SEARCH_FLAG = 445,
  PARTYMSG_HENCHMAN_ADD = 446,
  PARTYMSG_HENCHMAN_REMOVE = 447,
  PARTYMSG_HENCHMEN_CLEAR = 448,
  PARTYMSG_HERO_ADD = 449,
  PARTYMSG_HERO_REMOVE = 450,
  PARTYMSG_INVITE_OUT_ADD = 451,
  PARTYMSG_INVITE_IN_ADD = 452,
  PARTYMSG_INVITE_OUT_REMOVE = 453,
  PARTYMSG_INVITE_IN_REMOVE = 454,
  PARTYMSG_INVITE_IN_REMOVE_2 = 455,
  PARTYMSG_INVITE_OUT_REMOVE_2 = 456,
  PARTYMSG_LEADER = 457,
  PARTYMSG_PLAYER_ADD = 458,
  PARTYMSG_PLAYER_FLAG4_CLEAR = 459,
  PARTYMSG_PLAYER_FLAG4_SET = 460,
  PARTYMSG_PLAYER_FLAG1_SET = 461,
  PARTYMSG_PLAYER_FLAG1_CLEAR = 462,
  PARTYMSG_PLAYER_REMOVE = 463,
  PARTYMSG_PLAYER_READY = 464,
  PARTYMSG_BUILD_BEGIN = 465,
  PARTYMSG_BUILD_END = 466,
  PARTYMSG_MESSAGE_BOX = 467,
  PARTYMSG_OBSERVED = 468,
  PARTYMSG_CANCEL_RESULT = 469,
  PARTYMSG_FORMATION = 470,
  PARTYMSG_REDIRECT = 471,
  PARTYMSG_TRAVEL = 472,
  PARTYMSG_EXTRA_MEMBERS = 473,
  PARTYMSG_SEARCH_REQUEST = 474,
  PARTYMSG_SEARCH_REQUEST_END = 475,
  PARTYMSG_SEARCH_ENTRY = 476,
  PARTYMSG_SEARCH_OWN = 477,
  PARTYMSG_SEARCH_REMOVE = 478,
  PARTYMSG_SEARCH_CD = 479,
  PARTYMSG_SEARCH_EF = 480,
  PARTYMSG_TRAVEL_RESULT = 481,
  PARTYMSG_TRAVEL_TEXT = 482,
  PARTYMSG_TRAVEL_NOTICE = 483,
  PARTYMSG_NOTICE_BOX = 484,
};

#pragma pack(push, 1)
// ---- sent ----
struct PartyMsgSendJoinBattle {  // send 162
  u32 id;
  u32 entry;  // 8 bits
  char16_t text[PARTYMSG_JOIN_TEXT_CHARS];
};
struct PartyMsgSendName {  // send 159
  u32 id;
  char16_t name[PARTYMSG_NAME_CHARS];
};
struct PartyMsgSendSearchPost {  // send 168
  u32 id;
  u32 kind;  // 8 bits
  char16_t text[PARTYMSG_ENTRY_NAME_CHARS];
  u32 entry;  // 16 bits
};
struct PartyMsgSendTransferKey {  // send 174
  u32 id;
  u8 key[16];
  u32 value;  // 8 bits
};
struct PartyMsgSendTransferMap {  // send 175
  u32 id;
  u32 map;  // 16 bits
  u32 a;  // 8 bits
  u32 b;  // 16 bits
  u32 c;  // 8 bits
  u32 value;  // 8 bits
};

// ---- received ----
struct PartyMsgBattleEntry {  // recv 434, 436
  u32 id;
  u32 entry;
  u32 type;
  char16_t name[PARTYMSG_ENTRY_NAME_CHARS];
  u32 value1;
  u32 value2;
  u32 tournament;
};
struct PartyMsgText {  // recv 442 (value, flag, text), 472 (state, flag, text)
  u32 id;
  u32 value;
  u32 flag;
  char16_t text[PARTYMSG_TEXT_CHARS];
};
struct PartyMsgTextOnly {  // recv 467, 482
  u32 id;
  char16_t text[PARTYMSG_TEXT_CHARS];
};
struct PartyMsgHenchman {  // recv 446
  u32 id;
  u32 party;
  u32 agent;
  char16_t name[PARTYMSG_NAME_CHARS];
  u32 value1;
  u32 value2;
};
struct PartyMsgHero {  // recv 449
  u32 id;
  u32 party;
  u32 owner;
  u32 agent;
  u32 heroId;
  u32 value;
};
struct PartyMsgFormation {  // recv 470
  u32 id;
  u32 count;
  u16 values[PARTYMSG_FORMATION_MAX];
  u32 itemCount;
  struct {
    u32 a, b, c;
  } items[PARTYMSG_FORMATION_MAX];
};
struct PartyMsgSearchEntry {  // recv 476
  u32 id;
  u32 entry;
  u32 a, b, c, d, e, f;
  char16_t text1[PARTYMSG_ENTRY_NAME_CHARS];
  char16_t text2[PARTYMSG_NAME_CHARS];
  u32 g, h, i, j;
};
#pragma pack(pop)
