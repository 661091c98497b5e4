// The character client's rows of channel 0 (send 12..191 without the ids of
// the other registrants inside that span, receive 48..252) and their struct
// images. Names are literal strings (20 units, at most 19 on the wire);
// every other text is coded text.
#pragma once

#include "net/gamemsg/gamemsg.h"

enum ECharMsgRecv : u32 {
  CHARMSG_PLAYER = 48,
  CHARMSG_PLAYER_REMOVE = 49,
  CHARMSG_CLASS_DEF = 50,
  CHARMSG_CHAR_AGENT = 51,
  CHARMSG_AGENT_VALUE = 52,
  CHARMSG_AGENT_EQUIP = 53,
  CHARMSG_AGENT_NAME = 54,
  CHARMSG_CONTROLLED = 55,
  CHARMSG_AGENT_STAT = 56,
  CHARMSG_AGENT_STATUS = 57,
  CHARMSG_PROFESSIONS = 58,
  CHARMSG_ATTRIBUTES = 59,
  CHARMSG_EFFECT_ADD = 60,
  CHARMSG_EFFECT_REMOVE = 61,
  CHARMSG_EFFECT_EXTEND = 62,
  CHARMSG_UPKEEP = 63,
  CHARMSG_MINION = 64,
  CHARMSG_MORALE = 65,
  CHARMSG_CHAR_VALUE = 66,
  CHARMSG_CHAR_PREFS = 67,
  CHARMSG_SKILLBAR = 68,
  CHARMSG_SKILLBAR_SLOT = 69,
  CHARMSG_SKILL_ACTIVE = 70,
  CHARMSG_SKILL_RECHARGE = 71,
  CHARMSG_SKILLS_OWNED = 72,
  CHARMSG_SKILL_OFFER = 73,
  CHARMSG_HERO_DATA = 74,
  CHARMSG_HERO_ACTIVE = 75,
  CHARMSG_PARTY_FLAG = 76,
  CHARMSG_PET = 77,
  CHARMSG_HENCHMAN = 78,
  CHARMSG_QUEST_OBJECTIVE = 79,
  CHARMSG_BUNDLE = 80,
  CHARMSG_QUEST = 81,
  CHARMSG_QUEST_DESC = 82,
  CHARMSG_QUEST_REMOVE = 83,
  CHARMSG_QUEST_ACTIVE = 84,
  CHARMSG_MARKER = 85,
  CHARMSG_EXPLORE = 86,
  CHARMSG_NOTICE = 87,
  CHARMSG_TITLE = 88,
  CHARMSG_COMPASS = 89,
  CHARMSG_SPEECH = 90,
  CHARMSG_ACCOUNT_HEAD = 91,
  CHARMSG_COMPLETION = 92,
  CHARMSG_SCORE_SAMPLE = 93,
  CHARMSG_SCORE_BOX = 94,
  CHARMSG_DIALOG = 95,
  CHARMSG_VENDOR_OFFER = 96,
  CHARMSG_VENDOR_STOCK = 97,
  CHARMSG_VENDOR_RESULT = 98,
  CHARMSG_BITS = 99,
  CHARMSG_VENDOR_LIST = 100,
  CHARMSG_VENDOR_REPLACE = 101,
  CHARMSG_SCORE_SUMMARY = 103,
  CHARMSG_ATTACK_SPEED = 104,
  CHARMSG_PROJECTILE = 105,
  CHARMSG_PROJECTILE_HIT = 106,
  CHARMSG_TRANSFORM = 107,
  CHARMSG_VOICE = 108,
  CHARMSG_MANNEQUIN = 109,
  CHARMSG_FEAT_BOARD = 102,  // {agent, feat}: GameMsgTwoWords
};

enum ECharMsgSend : u32 {
  CHARMSG_SEND_MOVE_TO_POINT = 12,
  CHARMSG_SEND_MOVE_DIR = 13,
  CHARMSG_SEND_ATTRIB_SET_ALL = 14,
  CHARMSG_SEND_QUEST_ABANDON = 15,
  CHARMSG_SEND_QUEST_DESC_REQ = 16,
  CHARMSG_SEND_QUEST_CLEAR_ACTIVE = 17,
  CHARMSG_SEND_QUEST_SET_ACTIVE = 18,
  CHARMSG_SEND_PET_MODE = 19,
  CHARMSG_SEND_HERO_TARGET = 20,
  CHARMSG_SEND_HERO_TARGET_CLEAR = 21,
  CHARMSG_SEND_STOP = 22,
  CHARMSG_SEND_ATTRIB_STEP = 23,
  CHARMSG_SEND_HERO_FLAG = 24,
  CHARMSG_SEND_PARTY_FLAG = 25,
  CHARMSG_SEND_SKILL_USE = 26,
  CHARMSG_SEND_SKILL_CANCEL = 27,
  CHARMSG_SEND_HERO_ADD = 28,
  CHARMSG_SEND_HERO_KICK = 29,
  CHARMSG_SEND_MSG30 = 30,
  CHARMSG_SEND_MSG31 = 31,
  CHARMSG_SEND_MSG32 = 32,
  CHARMSG_SEND_CALL_TARGET = 33,
  CHARMSG_SEND_CALL_SKILL = 34,
  CHARMSG_SEND_SKILLBAR_SET = 35,
  CHARMSG_SEND_ACT_ATTACK = 36,
  CHARMSG_SEND_SKILLBAR_SWAP = 37,
  CHARMSG_SEND_CANCEL_ACTION = 38,
  CHARMSG_SEND_CANCEL_BUFF = 39,
  CHARMSG_SEND_SKILLBAR_LOAD = 40,
  CHARMSG_SEND_COMPASS_DRAW = 41,
  CHARMSG_SEND_DROP_ITEM = 42,
  CHARMSG_SEND_HERO_USE_SKILL = 43,
  CHARMSG_SEND_DROP_BUNDLE = 44,
  CHARMSG_SEND_DROP_GOLD = 45,
  CHARMSG_SEND_USE_ITEM = 46,
  CHARMSG_SEND_USE_ITEM_ON_HERO = 47,
  CHARMSG_SEND_WEAPON_SET = 48,
  CHARMSG_SEND_ACT_INTERACT = 49,
  CHARMSG_SEND_GUILD_BUY = 50,
  CHARMSG_SEND_GUILD_FACTION = 51,
  CHARMSG_SEND_GUILD_REGISTER = 52,
  CHARMSG_SEND_WEAPON_SWAP = 53,
  CHARMSG_SEND_GUILD_TABARD = 54,
  CHARMSG_SEND_ACT_TALK = 55,
  CHARMSG_SEND_VISIBILITY = 56,
  CHARMSG_SEND_DIALOG_SELECT = 57,
  CHARMSG_SEND_SKILL_PLACE = 58,
  CHARMSG_SEND_QUOTE = 59,
  CHARMSG_SEND_QUOTE_CANCEL = 60,
  CHARMSG_SEND_ACT_ITEM = 61,
  CHARMSG_SEND_TITLE_DISPLAY = 62,
  CHARMSG_SEND_SECONDARY_PROF = 63,
  CHARMSG_SEND_MSG64 = 64,
  CHARMSG_SEND_OBSERVE_MARKER = 65,
  CHARMSG_SEND_MSG66 = 66,
  CHARMSG_SEND_CHAR_PREFS = 67,
  CHARMSG_SEND_HAIRSTYLE = 68,
  CHARMSG_SEND_HERO_REPLACE = 69,
  CHARMSG_SEND_TRADE_REQUEST = 71,
  CHARMSG_SEND_TRANSACT = 75,
  CHARMSG_SEND_DISPLAY_NAME = 76,
  CHARMSG_SEND_UNEQUIP = 77,
  CHARMSG_SEND_UNEQUIP_HERO = 78,
  CHARMSG_SEND_ACT_GADGET = 79,
  CHARMSG_SEND_DROP_ON_AGENT = 80,
  CHARMSG_SEND_GADGET_ANSWER = 81,
  CHARMSG_SEND_CAPTURE_CANCEL = 88,
  CHARMSG_SEND_CAPTURE_SELECT = 89,
  CHARMSG_SEND_CREATE_PREVIEW = 94,
  CHARMSG_SEND_VOTE = 190,
  CHARMSG_SEND_SELECT = 191,
};

constexpr u32 CHARMSG_NAME_CHARS = 20;
constexpr u32 CHARMSG_SHORT_TEXT_CHARS = 32;
constexpr u32 CHARMSG_LINE_CHARS = 64;
constexpr u32 CHARMSG_MEDIUM_TEXT_CHARS = 128;
constexpr u32 CHARMSG_TEXT_CHARS = 256;
constexpr u32 CHARMSG_COMPOSITES = 8;
constexpr u32 CHARMSG_ATTRIBUTE_COUNT = 51;
constexpr u32 CHARMSG_ATTRIB_SET_MAX = 64;
constexpr u32 CHARMSG_SKILLBAR_KEYS = 8;
constexpr u32 CHARMSG_OWNED_SKILLS_MAX = 128;
constexpr u32 CHARMSG_PREFS_BYTES = 256;
constexpr u32 CHARMSG_EXPLORE_WORDS = 1024;
constexpr u32 CHARMSG_BITS_WORDS = 256;
constexpr u32 CHARMSG_COMPASS_KNOTS = 16;
constexpr u32 CHARMSG_COMPLETION_ROWS = 8;
constexpr u32 CHARMSG_SCORE_WORDS = 8;
constexpr u32 CHARMSG_VENDOR_WORDS = 64;
constexpr u32 CHARMSG_VENDOR_LIST_WORDS = 128;
constexpr u32 CHARMSG_ITEM_LIST = 16;
constexpr u32 CHARMSG_GUILD_NAME_CHARS = 32;
constexpr u32 CHARMSG_GUILD_TAG_CHARS = 6;
constexpr u32 CHARMSG_MANNEQUIN_ITEMS = 8;

// The AGENT_STATUS bit of a dead character (bit 0 is the flag
// CharCliControlledIsFlagged reads).
constexpr u32 CHARMSG_STATUS_DEAD = 0x10;
// The PLAYER row's flag of a PvP-only character.
constexpr u32 CHARMSG_PLAYER_FLAG_PVP = 1u << 11;

#pragma pack(push, 1)
// ---- received ----
struct CharMsgPlayer {  // recv 48
  u32 id;
  u32 player;
  u32 agent;
  u32 appearance;
  u32 playerFlags;
  u32 primary;    // 1 byte on the wire
  u32 secondary;  // 1 byte on the wire
  u32 titleTier;
  u32 rank;
  char16_t name[CHARMSG_NAME_CHARS];
  char16_t secondName[CHARMSG_NAME_CHARS];
};
// recv 49 player remove, 55 controlled, 83 quest remove, 84 quest active:
// GameMsgWord
struct CharMsgClassDef {  // recv 50
  u32 id;
  u32 classId;
  u32 modelFile;
  u32 skinFile;
  u32 flags;
  u32 profession;  // 1 byte on the wire
  u32 level;       // 1 byte on the wire
  u32 appearance;
  u32 modelId;
  char16_t name[CHARMSG_SHORT_TEXT_CHARS];
};
struct CharMsgCharAgent {  // recv 51
  u32 id;
  u32 agent;
  u32 classId;
  u32 player;
  u32 allegiance;  // 1 byte on the wire
  u32 level;       // 1 byte on the wire
  u32 primary;     // 1 byte on the wire
  u32 secondary;   // 1 byte on the wire
  u32 appearance;
  u32 state;
  u32 master;
  u32 guild;
  u32 compositeMask;
  u32 compositeCount;
  u32 composites[CHARMSG_COMPOSITES];
};
struct CharMsgAgentValue {  // recv 52
  u32 id;
  u32 type;
  u32 agent;
  u32 source;
  u32 value;
};
struct CharMsgAgentEquip {  // recv 53
  u32 id;
  u32 agent;
  u32 slot;  // 1 byte on the wire
  u32 itemWord;
  u32 colour;
};
struct CharMsgAgentName {  // recv 54
  u32 id;
  u32 agent;
  char16_t name[CHARMSG_SHORT_TEXT_CHARS];
};
struct CharMsgAgentStat {  // recv 56
  u32 id;
  u32 agent;
  u32 stat;  // 1 byte on the wire: 0 health, 1 energy
  float fraction;
  u32 max;
  float regen;
};
// recv 57 status (agent, status), 61 effect remove (agent, buff), 66 value
// (key, value), 80 bundle (agent, item), 98 vendor result (service,
// reason): GameMsgTwoWords
struct CharMsgProfessions {  // recv 58
  u32 id;
  u32 agent;
  u32 primary;    // 1 byte on the wire
  u32 secondary;  // 1 byte on the wire
  u32 secondaryBits;
};
struct CharMsgAttribute {
  u32 attribute;  // every field 1 byte on the wire
  u32 base;
  u32 effective;
  u32 refund;
  u32 cost;  // 255 = -1
};
struct CharMsgAttributes {  // recv 59
  u32 id;
  u32 agent;
  u32 avail;
  u32 total;
  u32 count;
  CharMsgAttribute item[CHARMSG_ATTRIBUTE_COUNT];
};
struct CharMsgEffectAdd {  // recv 60
  u32 id;
  u32 agent;
  u32 skill;
  u32 level;
  u32 buff;
  u32 source;
  float duration;
  u32 start;
};
struct CharMsgEffectExtend {  // recv 62
  u32 id;
  u32 buff;
  u32 level;
  float duration;
};
struct CharMsgUpkeep {  // recv 63
  u32 id;
  u32 op;  // 1 byte on the wire: 1 add, 0 remove
  u32 agent;
  u32 skill;
  u32 word;
  u32 buff;
  u32 target;
};
// recv 64 minion (agent, owner, flags), 65 morale (agent, morale, bonus):
// GameMsgThreeWords
struct CharMsgPrefs {  // recv 67; send 67
  u32 id;
  u32 bytes;
  u8 data[CHARMSG_PREFS_BYTES];
};
struct CharMsgSkillbarKey {
  u32 skill;
  u32 copy;  // 1 byte on the wire
};
struct CharMsgSkillbar {  // recv 68
  u32 id;
  u32 agent;
  u32 count;
  CharMsgSkillbarKey key[CHARMSG_SKILLBAR_KEYS];
};
struct CharMsgSkillbarSlot {  // recv 69
  u32 id;
  u32 agent;
  u32 hotKey;  // 1 byte on the wire
  u32 rechargeMs;
  u32 adrenaline;  // 2 bytes on the wire
  u32 flag;        // 1 byte on the wire
  u32 pending;     // 1 byte on the wire
};
struct CharMsgSkillActive {  // recv 70 (activation ms), 71 (recharge ms)
  u32 id;
  u32 agent;
  u32 hotKey;  // 1 byte on the wire, 255 none
  u32 skill;
  u32 copy;  // 1 byte on the wire
  u32 ms;
};
struct CharMsgOwnedSkill {
  u32 skill;   // 2 bytes on the wire
  u32 copies;  // 1 byte on the wire
};
struct CharMsgSkillsOwned {  // recv 72
  u32 id;
  u32 mode;  // 1 byte on the wire: 0 replace, 1 add, 2 remove
  u32 count;
  CharMsgOwnedSkill item[CHARMSG_OWNED_SKILLS_MAX];
};
// Kinds of the skill offer: closed, a capture offer of skills, a captured
// skill (the first) waiting for its hot key.
constexpr u32 CHARMSG_SKILL_OFFER_CLOSED = 0;
constexpr u32 CHARMSG_SKILL_OFFER_CAPTURE = 1;
constexpr u32 CHARMSG_SKILL_OFFER_PLACE = 2;
struct CharMsgSkillOffer {  // recv 73
  u32 id;
  u32 kind;  // 1 byte on the wire, CHARMSG_SKILL_OFFER_*
  u32 count;
  u32 skill[CHARMSG_SKILLBAR_KEYS];
};
struct CharMsgHeroData {  // recv 74
  u32 id;
  u32 hero;
  u32 agent;
  u32 level;      // 1 byte on the wire
  u32 primary;    // 1 byte on the wire
  u32 secondary;  // 1 byte on the wire
  u32 flags;      // bit 31 removed
  u32 appearance;
  char16_t name[CHARMSG_NAME_CHARS];
};
struct CharMsgHeroActive {  // recv 75
  u32 id;
  u32 hero;
  u32 agent;  // 0 leaves
  u32 inventory;
  u32 mode;  // 1 byte on the wire
  u32 target;
  GameMsgPoint flag;
  u32 flagWord;
};
struct CharMsgPointWord {  // recv 76 party flag; send 12, 25
  u32 id;
  GameMsgPoint point;
  u32 word;
};
struct CharMsgPet {  // recv 77
  u32 id;
  u32 agent;
  u32 owner;  // 0 removed
  u32 mode;   // 1 byte on the wire
  u32 target;
  u32 model1;
  u32 model2;
  char16_t name[CHARMSG_NAME_CHARS];
};
// recv 78 henchman (agent, available as 1 byte): GameMsgTwoWords
struct CharMsgQuestObjective {  // recv 79
  u32 id;
  u32 entry;
  u32 flags;  // 1 byte on the wire
  char16_t name[CHARMSG_MEDIUM_TEXT_CHARS];
};
struct CharMsgQuest {  // recv 81
  u32 id;
  u32 quest;
  u32 flags;  // 1 byte on the wire
  GameMsgPoint marker;
  u32 markerWord;
  u32 markerMission;
  char16_t name[CHARMSG_LINE_CHARS];
  char16_t location[CHARMSG_LINE_CHARS];
};
struct CharMsgQuestDesc {  // recv 82
  u32 id;
  u32 quest;
  u32 mission;
  char16_t description[CHARMSG_TEXT_CHARS];
  char16_t objective[CHARMSG_MEDIUM_TEXT_CHARS];
  char16_t place[CHARMSG_LINE_CHARS];
};
struct CharMsgMarker {  // recv 85
  u32 id;
  u32 op;  // 1 byte on the wire: 1 set, 0 remove
  u32 marker;
  float pos[2];
  u32 flags;
  u32 w4;
  u32 teamColour;
  u32 w6;
  u32 imageFile;
  char16_t tooltip[CHARMSG_LINE_CHARS];
};
struct CharMsgExplore {  // recv 86
  u32 id;
  u32 across;  // 2 bytes on the wire, a multiple of 32
  u32 down;    // 2 bytes on the wire
  u32 firstWord;
  u32 count;
  u32 words[CHARMSG_EXPLORE_WORDS];
};
struct CharMsgNotice {  // recv 87
  u32 id;
  u32 op;  // 1 byte on the wire: 0 clear, 1 line
  u32 flags;
  char16_t text[CHARMSG_TEXT_CHARS];
};
struct CharMsgTitle {  // recv 88
  u32 id;
  u32 title;
  u32 flags;
  u32 points;
  u32 tier;
  u32 tierStart;
  u32 nextTier;
  u32 nextPoints;
  u32 word;
  u32 lowestTier;
};
struct CharMsgCompass {  // recv 89
  u32 id;
  u32 kind;  // 1 byte on the wire: 0 drawing, 1 ping
  u32 sender;
  u32 stroke;
  u32 colour;
  u32 count;
  u32 knot[CHARMSG_COMPASS_KNOTS];
};
struct CharMsgSpeech {  // recv 90
  u32 id;
  u32 kind;  // 1 byte on the wire
  u32 channel;
  u32 agent;
  u32 player;
  char16_t sender[CHARMSG_NAME_CHARS];
  char16_t tag[CHARMSG_NAME_CHARS];
  char16_t text[CHARMSG_TEXT_CHARS];
};
struct CharMsgAccountHead {  // recv 91
  u32 id;
  char16_t name[CHARMSG_NAME_CHARS];
  u32 values[6];
};
struct CharMsgCompletionRow {
  u32 kind;
  u32 v1;
  u32 v2;
  u32 v3;
};
struct CharMsgCompletion {  // recv 92
  u32 id;
  u32 kind;  // 1 byte on the wire, 0..4
  u32 medal;
  u32 flags1;
  u32 flags2;
  char16_t notes[CHARMSG_TEXT_CHARS];
  u32 count;
  CharMsgCompletionRow row[CHARMSG_COMPLETION_ROWS];
};
struct CharMsgScoreSample {  // recv 93
  u32 id;
  u32 team;
  u32 type;   // 1 byte on the wire, < 3
  u32 value;  // 1 byte on the wire
};
struct CharMsgScoreBox {  // recv 94
  u32 id;
  u32 box;     // 1 byte on the wire, 0..5
  u32 remove;  // 1 byte on the wire
  u32 count;
  u32 word[CHARMSG_SCORE_WORDS];
};
struct CharMsgDialog {  // recv 95
  u32 id;
  u32 op;  // 1 byte on the wire: 0 text piece, 1 button, 2 show
  u32 agent;
  u32 buttonType;
  u32 value;
  u32 extra;
  char16_t text[CHARMSG_MEDIUM_TEXT_CHARS];
};
struct CharMsgVendorOffer {  // recv 96
  u32 id;
  u32 service;
  u32 agent;
  u32 price;
  u32 isNew;  // 1 byte on the wire
  u32 a;
  u32 b;
  char16_t text[CHARMSG_LINE_CHARS];
  u32 count;
  u32 word[CHARMSG_VENDOR_WORDS];
};
struct CharMsgStockItem {
  u32 item;
  u32 price;
};
struct CharMsgVendorStock {  // recv 97
  u32 id;
  u32 service;
  u32 quote;  // 1 byte on the wire
  u32 count;
  CharMsgStockItem item[CHARMSG_VENDOR_WORDS];
};
// A vendor's list: hero offers (service 14), unlockable items (15) or
// skills (16, words 0..split-1 unlocked, the rest locked).
struct CharMsgVendorList {  // recv 100
  u32 id;
  u32 service;
  u32 word;
  u32 split;
  u32 count;
  u32 words[CHARMSG_VENDOR_LIST_WORDS];
};
// recv 101 offered item replaced {service, old item, new item}: GameMsgThreeWords
struct CharMsgBits {  // recv 99
  u32 id;
  u32 set;  // 1 byte on the wire: 0 A, 1 B, 2 2A, 3 2B, 4 map bits 83C, 5 518, 6 outposts
  u32 firstWord;
  u32 count;
  u32 words[CHARMSG_BITS_WORDS];
};
struct CharMsgScoreSummary {  // recv 103
  u32 id;
  u32 colourA;
  char16_t textA[CHARMSG_LINE_CHARS];
  u32 colourB;
  char16_t textB[CHARMSG_LINE_CHARS];
};
struct CharMsgAttackSpeed {  // recv 104
  u32 id;
  u32 agent;
  float interval;  // seconds between two attacks
  float modifier;  // the animation's speed factor
};
struct CharMsgProjectile {  // recv 105
  u32 id;
  u32 agent;    // the shooter
  u32 key;      // names the flight for its hit (recv 106)
  float seconds;  // flight time
  u32 effect;   // the effect that flies
  GameMsgPoint target;
};
// recv 106 projectile hit {agent, key, value}: GameMsgThreeWords
// recv 107 transform {agent, monster class id (0: back to itself)}: GameMsgTwoWords
// recv 108 voice {agent, sound file id, flags}: GameMsgThreeWords
struct CharMsgMannequinItem {
  u32 composite;
  u32 colour;
  u32 variant;
};
struct CharMsgMannequin {  // recv 109
  u32 id;
  u32 op;      // 1 byte on the wire: 1 build, 0 take down
  u32 number;  // 1 byte on the wire, < 64
  u32 appearance;
  float position[2];
  float height;
  float facing[2];
  u32 count;
  CharMsgMannequinItem item[CHARMSG_MANNEQUIN_ITEMS];
};

// ---- sent ----
// send 12 move to point, 25 party flag: CharMsgPointWord
struct CharMsgMoveDir {  // send 13
  u32 id;
  float dir[2];
  float distance;
  u32 kind;  // 1 byte on the wire, 1..8
};
struct CharMsgAttribValue {
  u32 attribute;  // 1 byte on the wire
  u32 value;      // 1 byte on the wire
};
struct CharMsgAttribSetAll {  // send 14
  u32 id;
  u32 agent;
  u32 count;
  CharMsgAttribValue item[CHARMSG_ATTRIB_SET_MAX];
};
// One word (GameMsgWord): send 15, 16, 21, 28, 29, 30, 39, 45, 46, 48 (set as
// 1 byte), 49, 57, 58, 60, 62, 64, 65, 66, 68, 71, 81, 89. Two words
// (GameMsgTwoWords): 18 (quest, has marker as 1 byte), 19 (agent, mode as 1
// byte), 20, 27 (agent, hot key as 1 byte), 31, 32, 33, 34, 36, 55, 61, 79
// (target, call as 1 byte), 42, 47, 56, 63 (agent, profession as 1 byte),
// 69, 191. Three words (GameMsgThreeWords): 23 (agent, attribute, up as
// bytes), 37 (agent, a, b as bytes), 51, 53, 80. No fields (GameMsgEmpty):
// 17, 38, 44, 88.
struct CharMsgStop {  // send 22
  u32 id;
  GameMsgPoint point;
};
struct CharMsgHeroFlag {  // send 24
  u32 id;
  u32 heroAgent;
  GameMsgPoint point;
  u32 word;
};
struct CharMsgSkillUse {  // send 26
  u32 id;
  u32 agent;
  u32 hotKey;  // 1 byte on the wire
  u32 target;
  u32 flag;  // 1 byte on the wire
};
struct CharMsgSkillbarSet {  // send 35
  u32 id;
  u32 agent;
  u32 key;  // 1 byte on the wire
  u32 skill;
  u32 copy;  // 1 byte on the wire
};
struct CharMsgSkillbarLoad {  // send 40
  u32 id;
  u32 agent;
  u32 count;
  u32 skill[CHARMSG_SKILLBAR_KEYS];
};
struct CharMsgCompassDraw {  // send 41
  u32 id;
  u32 stroke;
  u32 count;
  u32 knot[CHARMSG_COMPASS_KNOTS];
};
struct CharMsgHeroUseSkill {  // send 43
  u32 id;
  u32 heroAgent;
  u32 hotKey;  // 1 byte on the wire
  u32 target;
};
struct CharMsgGuildBuy {  // send 50
  u32 id;
  u32 service;
  u32 gold;
  u32 count;
  u32 items[CHARMSG_ITEM_LIST];
};
struct CharMsgGuildRegister {  // send 52
  u32 id;
  u32 price;
  char16_t name[CHARMSG_GUILD_NAME_CHARS];
  char16_t tag[CHARMSG_GUILD_TAG_CHARS];
};
struct CharMsgGuildTabard {  // send 54
  u32 id;
  u32 price;
  u32 tabard[7];
};
struct CharMsgQuote {  // send 59
  u32 id;
  u32 service;
  u32 priceList;  // 1 byte on the wire
  u32 giveCount;
  u32 give[CHARMSG_ITEM_LIST];
  u32 receiveCount;
  u32 receive[CHARMSG_ITEM_LIST];
};
struct CharMsgTransact {  // send 75
  u32 id;
  u32 service;
  u32 goldPaid;
  u32 giveCount;
  u32 give[CHARMSG_ITEM_LIST];
  u32 giveQtyCount;  // 0 when every stack goes whole
  u32 giveQty[CHARMSG_ITEM_LIST];
  u32 goldGot;
  u32 receiveCount;
  u32 receive[CHARMSG_ITEM_LIST];
  u32 receiveQtyCount;
  u32 receiveQty[CHARMSG_ITEM_LIST];
};
struct CharMsgDisplayName {  // send 76
  u32 id;
  u32 zero;
  char16_t name[CHARMSG_NAME_CHARS];
};
struct CharMsgUnequip {  // send 77
  u32 id;
  u32 slot;  // 1 byte on the wire
  u32 bag;
  u32 bagSlot;  // 1 byte on the wire
};
struct CharMsgUnequipHero {  // send 78
  u32 id;
  u32 heroAgent;
  u32 slot;  // 1 byte on the wire
  u32 bag;
  u32 bagSlot;  // 1 byte on the wire
};
struct CharMsgCreatePreview {  // send 94: 12 bytes
  u32 id;
  u32 chapter;
  u32 profession;
};
struct CharMsgVote {  // send 190
  u32 id;
  char16_t name[CHARMSG_NAME_CHARS];
  u32 reason;  // 1 byte on the wire
};
#pragma pack(pop)
static_assert(sizeof(CharMsgCreatePreview) == 12);
