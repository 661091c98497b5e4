// The character client: players, character agents and their looks as the
// game server tells them, the controlled agent, the character's values,
// effects, morale, attributes and skills.
// Its state lives in slot 11 of the property context (PROP_SLOT_CHAR) and
// runs on the thread that pumps the client's event context (message
// dispatch, UI calls, AgentUpdate); nothing here locks. Everything the
// server sends is checked where it arrives: a value out of range is logged
// with the row's id and dropped, a coded text that fails validation is kept
// as the empty text, and the connection stays up. Callers hold agent and
// player ids, never records; a pointer a getter returns stays valid until
// the next row is dispatched or the client is reset. The client tells the
// interface through the UI messages of game/uimsg/uimsg.h and the agent view
// through the AvDriver table (avdriver.h). Requests go out on the network
// client's game connection; without one they send nothing.
#pragma once

#include "base/rtl/types.h"

struct AgentPoint;

// Counts fixed by the game.
constexpr u32 CHAR_APPEARANCE_VALUES = 12;  // 0 hands, 1..5 and 6..10 by source, 11 level
constexpr u32 CHAR_EQUIP_SLOTS = 5;
constexpr u32 CHAR_COMPOSITES = 8;
constexpr u32 CHAR_STATS = 15;
constexpr u32 CHAR_FACTIONS = 4;
constexpr u32 CHAR_NAME_CHARS = 20;
constexpr u32 CHAR_PROFESSION_UNKNOWN = 11;
constexpr u32 CHAR_ALLEGIANCE_UNKNOWN = 7;
constexpr u32 CHAR_PREFS_BYTES = 256;

// Class ids: player classes are made from the player id, monster classes
// come from the server.
constexpr u32 CHAR_CLASS_PLAYER = 0x30000000;
constexpr u32 CHAR_CLASS_MONSTER = 0x20000000;
constexpr u32 CHAR_CLASS_MONSTER_MAX = 0xFFFF;  // highest n of 0x20000000 + n

// Map kinds the mission client reports (MISSION_MAP_* of the mission client).
constexpr u32 CHAR_MAP_OUTPOST = 0;
constexpr u32 CHAR_MAP_GAME = 1;
constexpr u32 CHAR_MAP_NONE = 2;

// Appearance word fields (CharCliAppearancePack/Unpack).
constexpr u32 CHAR_LOOK_FACE = 0;
constexpr u32 CHAR_LOOK_HAIR_COLOR = 1;
constexpr u32 CHAR_LOOK_HAIR_STYLE = 2;
constexpr u32 CHAR_LOOK_PROFESSION = 3;
constexpr u32 CHAR_LOOK_RACE = 4;
constexpr u32 CHAR_LOOK_HEIGHT = 5;  // signed -8..7
constexpr u32 CHAR_LOOK_SEX = 6;
constexpr u32 CHAR_LOOK_SKIN = 7;
constexpr u32 CHAR_LOOK_FIELDS = 8;

// Player flags word bit of a PvP-only character.
constexpr u32 CHAR_PLAYER_FLAG_PVP = 1u << 11;

// A class record: a monster class from the server, or a player's class made
// from the player's record.
struct CharClassRecord {
  u32 modelFile;   // word 0
  u32 skinFile;    // word 1, 0 none
  u32 flags;       // word 2
  u32 profession;  // word 3
  u32 appearance;  // word 4
  u32 level;       // word 5
  u32 modelId;     // word 6
};

// A player's summary record; words 4 and 7 are unused.
struct CharPlayerSummary {
  u32 appearance;  // word 0
  u32 flags;       // word 1: CHAR_PLAYER_FLAG_PVP
  u32 titleTier;   // word 2
  u32 rank;        // word 3
  u32 word4;
  u32 primary;     // word 5
  u32 secondary;   // word 6
  u32 word7;
};

// What a player composite is built from.
struct CharDisplayData {
  u32 appearance;
  u32 equipItem[CHAR_EQUIP_SLOTS];
  u32 equipColor[CHAR_EQUIP_SLOTS];
  u32 compositeMask;
};

// The account record (acctNameData): the account name and six words.
struct CharAccountHead {
  char16_t name[CHAR_NAME_CHARS];
  u32 values[6];
};

// ---- start-up ----
// Registers the character rows (send 12..191, receive 48..99) into channel 0
// and the definition of character agents (kind 1). Call after
// NetCliInitialize and AgentInitialize, again after every NetCliInitialize.
void CharCliInitialize();
// Removes the definition and forgets everything.
void CharCliShutdown();
// Forgets the map's players, agents and values (the mission client, on
// leaving a map and before entering one). Agents are the agent world's:
// AgentDestroyAll runs first.
void CharCliReset();
// The mission client: the map of the given kind is built; agent views that
// waited for it are created now, and a controlled agent set before it is
// announced.
void CharCliMapLoaded(u32 mapKind);
u32 CharCliGetMapKind();

// ---- agents ----
u32 CharCliAgentGetControlled();
u32 CharCliAgentGetMaster(u32 agent);
u32 CharCliAgentGetLevel(u32 agent);
u32 CharCliAgentGetAllegiance(u32 agent);
bool CharCliAgentIsInSet(u32 agent);
const CharDisplayData* CharCliAgentGetDisplayData(u32 agent);
// The coded display name; text 3 for a known character without a name,
// null for an agent the client does not know.
const char16_t* CharCliAgentGetName(u32 agent, u32 flags = 0);
u32 CharCliAgentGetAppearance(u32 agent);
u32 CharCliAgentGetAppearanceValue(u32 agent, u32 index);
const CharClassRecord* CharCliAgentGetClassRecord(u32 agent);
const CharClassRecord* CharCliGetClassRecord(u32 classId);
u32 CharCliAgentGetEquipItem(u32 agent, u32 slot);
u32 CharCliAgentGetEquipColor(u32 agent, u32 slot);
// Iterates the composite ids; iterator 0 starts. 0 when no more.
u32 CharCliCharacterEnumCompositeData(u32 agent, u32* iterator, u32* compositeId);
u32 CharCliCharacterGetCompositeMask(u32 agent);
u32 CharCliAgentGetPrimaryProfession(u32 agent);
u32 CharCliAgentGetSecondaryProfession(u32 agent);
u32 CharCliAgentGetProfessionBits(u32 agent);
u32 CharCliAgentGetBundleItem(u32 agent);
u32 CharCliGetMinionOwner(u32 agent);

// ---- looks ----
// Value -1 packs the field's mask.
u32 CharCliAppearancePack(u32 field, s32 value);
s32 CharCliAppearanceUnpack(u32 field, u32 appearance);

// ---- players ----
u32 CharCliPlayerGetAgent(u32 player);
// The player's name as coded text, null when unknown; the lookup for text
// parameters of kinds 13 to 15.
const char16_t* CharCliPlayerGetName(u32 player);
const char16_t* CharCliPlayerGetSecondName(u32 player);
// The second name, null when the player has none.
const char16_t* CharCliPlayerGetSecondNameChecked(u32 player);
u32 CharCliFindPlayerByName(const char16_t* name);
const CharPlayerSummary* CharCliPlayerGetAppearance(u32 player);
u32 CharCliPlayerGetTitleValue(u32 player);
u32 CharCliPlayerGetLinkedRecord(u32 player);
bool CharCliIsPvpCharacter();
const CharAccountHead* CharCliGetContextHead();
// The name the server gave the player's own character as an agent name
// (coded text), which it shows instead of its player name; null when none.
const char16_t* CharCliGetOwnNameOverride();
// The henchmen available in this outpost in the order they came; cursor 0
// starts. 0 after the last.
u32 CharCliEnumPartyMembers(u32* cursor);
// The character preference blob the server sent for the character in play,
// for the preference store to read; null before one arrived.
const u8* CharCliGetCharPrefs(u32* bytes);

// ---- the character's values ----
u32 CharCliGetStat(u32 stat);
u32 CharCliGetFactionMaxA();
u32 CharCliGetFactionMaxB();
u32 CharCliGetFactionMaxC();
u32 CharCliGetFactionMaxD();
u32 CharCliGetFactionAllegiance();
u32 CharCliGetVisibilityFlags();
bool CharCliIsVisibilityFlagSet(u32 bits);
u32 CharCliGetControlledChapter();
u32 CharCliGetPetValue();
u32 CharCliGetControlledValue684();
u32 CharCliGetSealedDeckSeed();
// Bit 0 of the controlled character's state word.
bool CharCliControlledIsFlagged();
// True when the controlled character was hit less than 2.5 s ago.
bool CharCliControlledRecentlyHit();

// ---- the controlled character ----
// Its movement controller moves the character in the agent world at once
// and tells the server. Movement does nothing while no character is
// controlled or the controller is locked (flag 0x10: the character is dead
// or knocked down).

// The controller's facing (unit x, y; zeros while no character is
// controlled); the camera reads it as the character's heading. Both names
// give the same vector.
void CharCliGetControlledDirection(float out[2]);
void CharCliGetControlledPosition(float out[2]);
// Walks along a unit direction. The movement kind comes from the walking
// keys' signs: forward 1, forward and minus side 2, forward and plus side
// 3, back 4, 5, 6 likewise, minus side 7, plus side 8, none 1. The server
// hears of it only with `send`.
void CharCliMoveDirection(const float dir[2], float distance, s32 forwardSign, s32 sidewaysSign,
                          u32 send);
// Walks to a point of the map; nothing outside the map rectangle.
void CharCliMoveToMapPoint(const AgentPoint& point);
// Walks to a point {x, y, 0, 0} in world units.
void CharCliMoveToPoint(const AgentPoint& point);
// The keyboard's turn input, -1..1.
void CharCliSetRotation(float turn);
// The character turns to the camera's direction.
void CharCliCameraFollow(const float dir[2]);
// Sets (1) or clears (0) the controller's flag 4.
void CharCliSetAutoRun(u32 flag);
// Stops the current movement or action; nothing when the character stands
// at the point the server last heard of.
void CharCliCancelAction();
// Actions on a target in the world; each stops the current action first.
// Attacking only on a game map; the others not while the controller is
// locked.
void CharCliWorldActionAttack(u32 target, u32 call);
void CharCliWorldActionInteract(u32 target);
void CharCliWorldActionTalk(u32 target, u32 call);
void CharCliWorldActionItem(u32 target, u32 call);
void CharCliWorldActionGadget(u32 target, u32 call);
// Part of the cancel command; only while the character is alive.
void CharCliSendMsg38();
// Stop, then a trade request to the agent.
void CharCliSendMsg71(u32 agent);
// Stop, then something dragged dropped onto the agent.
void CharCliSendMsg80(u32 agent, u32 thing);
// The character's own requests; the server's rows tell what came of them.
constexpr u32 CHAR_WEAPON_SETS = 4;
constexpr u32 CHAR_VOTE_REASONS = 6;
// Only while the character carries a bundle.
void CharCliDropBundle();
void CharCliSelectWeaponSet(u32 set);
void CharCliSwapWeaponSet(u32 agent, u32 weapon, u32 offHand);
void CharCliUseItemOnSelf(u32 item);
void CharCliUseItemOnHero(u32 heroAgent, u32 item);
// Takes off the item of an equipment slot into a bag's slot (255: any) of
// the player's inventory, from the character or from a hero.
void CharCliMoveItemToBag(u32 equipSlot, u32 bag, u32 bagSlot);
void CharCliMoveItemToAgent(u32 heroAgent, u32 equipSlot, u32 bag, u32 bagSlot);
// A stroke drawn on the compass: at most 16 knots {x, y}, each sent as
// (y << 16) | (x & 0xFFFF).
void CharCliSendCompassDrawing(u32 stroke, u32 count, const s32 knots[][2]);
// A vote about a player by name; nothing for a name of 20 units or more.
void CharCliVote(const char16_t* name, u32 reason);
void CharCliSendHairstyle(u32 appearance);
// Asks the server to make the preview character again (chapter 0 for a
// PvP-only character).
void CharCliSendCreateCharacter(u32 chapter, u32 profession);

// ---- skills ----
constexpr u32 CHAR_SKILLBAR_KEYS = 8;
constexpr u32 CHAR_HOTKEY_NONE = 255;
constexpr u32 CHAR_RECHARGE_DISABLED = 0x7FFFFFFF;

// The skill and copy on a hot key (0, 0 when empty).
void CharCliSkillBarGetSlot(u32 agent, u32 hotKey, u32* skill, u32* copy);
// The hot key's adrenaline charge.
u32 CharCliSkillBarGetSlotData(u32 agent, u32 hotKey);
bool CharCliSkillBarTestSlotFlag(u32 agent, u32 hotKey);
bool CharCliSkillBarIsSlotPending(u32 agent, u32 hotKey);
bool CharCliSkillBarIsActiveSlot(u32 agent, u32 hotKey);
// Remaining recharge in ms on the agent clock: 0 when ready,
// CHAR_RECHARGE_DISABLED when the key is disabled.
u32 CharCliSkillBarGetRechargeMs(u32 agent, u32 hotKey);
// Requests of the skill bar; the server's answer changes it.
void CharCliSkillBarSetSlot(u32 agent, u32 hotKey, u32 skill, u32 copy);
void CharCliSkillBarSwap(u32 agent, u32 hotKeyA, u32 hotKeyB);
// In an outpost only: sets the keys at once and asks the server to.
void CharCliSkillBarLoad(u32 agent, const u32 skills[CHAR_SKILLBAR_KEYS]);
// Using skills: one request pair behind three entries. A hot key becomes
// active only when the server says so.
void CharCliSkillBarSetSkill(u32 agent, u32 hotKey, u32 target);
void CharCliSkillBarClearSkill(u32 agent, u32 hotKey);
// On a game map only.
void CharCliSkillOrderUse(u32 agent, u32 hotKey, u32 target);
void CharCliSkillOrderCancel(u32 agent, u32 hotKey);
// On a game map only, when the key is recharged and the target fits.
void CharCliSkillUse(u32 agent, u32 hotKey, u32 target, u32 flag);
void CharCliHeroUseSkill(u32 heroAgent, u32 hotKey, u32 target = 0);
// True when the skill's target type admits the agent.
bool CharCliSkillTargetIsValid(u32 targetType, u32 agent);
u32 CharCliSkillGetOwnedCopies(u32 skill);
// Iterates the owned skills (iterator 0 starts); 0 when no more.
u32 CharCliSkillEnumOwned(u32* iterator, u32* skill, u32* copies);

// ---- effects ----
constexpr u32 CHAR_EFFECTS_PER_AGENT = 64;

// An effect lying on an agent.
struct CharBuffTarget {
  u32 skill;
  u32 level;
  u32 buff;
  u32 source;      // 0 for a timed effect
  float duration;  // seconds, 0 untimed
  u32 start;       // agent time in ms
};
// An effect an agent maintains.
struct CharBuffSource {
  u32 skill;
  u32 word;
  u32 buff;
  u32 target;
};
using CharBuffTargetProc = void (*)(const CharBuffTarget* record);
using CharBuffSourceProc = void (*)(const CharBuffSource* record);

// The effects the agent maintains, and those lying on it, oldest first.
void CharCliBuffEnum(u32 agent, CharBuffSourceProc callback);
void CharCliBuffEnumTargets(u32 agent, CharBuffTargetProc callback);
// Drops a maintained effect.
void CharCliCancelBuff(u32 buff);
// The agent's number (from 1) among the agents with timed effects, 0 when
// it has none.
u32 CharCliEffectFindTimer(u32 agent);

// ---- morale ----
// The controlled character's morale (100 neutral) and its bonus.
u32 CharCliGetMorale();
u32 CharCliGetMoraleBonus();
// An agent's morale (100 neutral, also for an agent without a report).
u32 CharCliEffectGetValue(u32 agent);

// ---- attributes ----
constexpr u32 CHAR_ATTRIBUTES = 51;

// One attribute of an agent.
struct CharAttribute {
  u32 attribute;
  u32 base;
  s32 effective;  // may be negative
  u32 refund;     // points back for lowering one level
  s32 cost;       // points for raising one level, -1 at the maximum
};

// The agent's record of an attribute, null when the agent has none.
const CharAttribute* CharCliAttribGet(u32 agent, u32 attribute);
// The next attribute record of the agent (iterator 0 starts), null after
// the last.
const CharAttribute* CharCliAttribEnum(u32 agent, u32* iterator);
u32 CharCliAttribGetPointsAvail(u32 agent);
u32 CharCliAttribGetPointsTotal(u32 agent);
// Raise (when the cost is neither 0 nor -1 and the unspent points reach it)
// or lower (when the base is above 0) one level at once and ask the server;
// its next attributes replace what was changed here.
void CharCliAttribIncrease(u32 agent, u32 attribute);
void CharCliAttribDecrease(u32 agent, u32 attribute);
// The gold price of learning a skill by its index.
u32 CharCliGetSkillPrice(u32 index);

// ---- requests ----
void CharCliSendMsg191(u32 shownTarget, u32 secondary);
void CharCliSendMsg30(u32 word);
void CharCliSendMsg31(u32 agent, u32 buff);
void CharCliSendMsg32(u32 agent, u32 skill);
// Calls a target to the party with a call kind.
void CharCliCallTarget(u32 kind, u32 agent);
// The party call about a skill an agent uses.
void CharCliSendMsg34(u32 agent, u32 skill);
void CharCliSendMsg64(u32 agent);
void CharCliSendMsg65(u32 marker);
void CharCliSendMsg66(u32 player);
// On a game map only: drop an item, part of a stack, gold.
void CharCliSendMsg42(u32 item);
void CharCliSendMsg42Pair(u32 item, u32 count);
void CharCliSendMsg45(u32 amount);
// Sends the character preference blob; nothing while no character is in
// play.
void CharCliUploadCharPrefs(u32 bytes, const void* data);
