// The account client's rows of channel 0 (receive 15..29; it sends none).
#pragma once

#include "net/gamemsg/gamemsg.h"

constexpr u32 ACCOUNTMSG_TEXT_CHARS = 122;
constexpr u32 ACCOUNTMSG_HERO_WORDS = 8;
constexpr u32 ACCOUNTMSG_SKILL_WORDS = 128;
constexpr u32 ACCOUNTMSG_MODIFIERS = 64;

enum EAccountMsg : u32 {
  ACCOUNTMSG_FEATURE_COUNT = 15,
  ACCOUNTMSG_HERO_LOCK = 16,
  ACCOUNTMSG_PVP_REMOVE = 17,
  ACCOUNTMSG_SKILL_LOCK = 18,
  ACCOUNTMSG_TEXT = 22,
  ACCOUNTMSG_HERO_UNLOCK = 23,
  ACCOUNTMSG_HEROES = 24,
  ACCOUNTMSG_PVP_ADD = 25,
  ACCOUNTMSG_PVP_PENDING = 26,
  ACCOUNTMSG_PVP_COMMIT = 27,
  ACCOUNTMSG_SKILL_UNLOCK = 28,
  ACCOUNTMSG_SKILLS = 29,
};

#pragma pack(push, 1)
struct AccountMsgText {  // recv 22
  u32 id;
  char16_t text[ACCOUNTMSG_TEXT_CHARS];
};
struct AccountMsgHeroUnlock {  // recv 23
  u32 id;
  u32 hero;
  u32 extra;
  u32 look1;
  u32 look2;
  u32 quiet;
};
struct AccountMsgHeroes {  // recv 24
  u32 id;
  u32 count;
  u32 words[ACCOUNTMSG_HERO_WORDS];
};
struct AccountMsgPvpAdd {  // recv 25
  u32 id;
  u32 unlock;
  u32 quiet;
  u32 count;
  u32 words[ACCOUNTMSG_MODIFIERS];
};
struct AccountMsgPvpPending {  // recv 26
  u32 id;
  u32 unlock;
  u32 count;
  u32 words[ACCOUNTMSG_MODIFIERS];
};
struct AccountMsgSkills {  // recv 29
  u32 id;
  u32 count;
  u32 words[ACCOUNTMSG_SKILL_WORDS];
};
#pragma pack(pop)
