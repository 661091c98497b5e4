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

#include <vector>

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
constexpr u32 CHAR_MANNEQUINS = 64;  // the agent view's mannequin numbers 0..63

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

// Bit of an agent's status word as the server reports it: the agent is
// dead. The character client and the agent view read the same word.
constexpr u32 CHAR_STATUS_DEAD = 0x10;

// Player flags word bit of a PvP-only character.
constexpr u32 CHAR_PLAYER_FLAG_PVP = 1u << 11;

// Flags of a class record (word 2) the game layer defines itself: a spirit
// (AvCharIsSpirit). The other bits are read where they act (the agent view).
constexpr u32 CHAR_CLASS_FLAG_SPIRIT = 0x01000000;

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
// Registers the character rows (send 12..191, receive 48..109) into channel 0
// and the definition of character agents (kind 1). Call after
// NetCliInitialize and AgentInitialize, again after every NetCliInitialize.
void CharCliInitialize();
// Removes the definition and forgets everything.
void CharCliShutdown();
// Forgets the map's players, agents and values (the mission client, on
// leaving a map and before entering one). Agents are the agent world's:
// AgentDestroyAll runs first.
void CharCliReset();
// The preference store as the character client writes it: the program
// installs the store's setters (the store sits above this module); with
// none installed nothing is stored.
struct CharPrefHooks {
  void (*SetValue)(u32 pref, u32 value);
  u32 (*SetFlag)(u32 pref, u32 value);
};
void CharCliSetPrefHooks(const CharPrefHooks* hooks);
// The item client's stack size of an item (0: unknown), which a vendor
// transaction compares its quantities with; installed by the program.
void CharCliSetItemQuantityProc(u32 (*proc)(u32 item));
// The preferences a sealed-deck start writes: value 34 the seed, value 35
// the deck size, flags 73..77 set.
constexpr u32 CHAR_PREF_SEALED_SEED = 34;
constexpr u32 CHAR_PREF_SEALED_SIZE = 35;
constexpr u32 CHAR_PREF_SEALED_FLAG_FIRST = 73;
constexpr u32 CHAR_PREF_SEALED_FLAGS = 5;
constexpr u32 CHAR_SEALED_DECK_SIZE = 20;

// The mission client: the map of the given kind is built; agent views that
// waited for it are created now, and a controlled agent set before it is
// announced.
void CharCliMapLoaded(u32 mapKind);

// What the character client tells the party client, which stands above it:
// a player's agent as it changes (0: the player has none now), and a
// character's minions as they are bound to it and released (also when the
// minion leaves). Installed by the program; with none installed, or a null
// entry, nothing is told. A reset tells nothing: the party client is reset
// with it.
struct CharPartyHooks {
  void (*PlayerAgentChanged)(u32 player, u32 agent);
  void (*MinionBound)(u32 owner, u32 minion);
  void (*MinionReleased)(u32 owner, u32 minion);
};
void CharCliSetPartyHooks(const CharPartyHooks* hooks);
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
// The flags the server gave with the agent's minion binding (0 for none).
u32 CharCliGetMinionFlags(u32 agent);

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
// The second name as plain text, as the server sent it (for the chat's
// whisper target and name completion); null when the player is unknown or
// has none.
const char16_t* CharCliPlayerGetPlainSecondName(u32 player);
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

// The feat table's rows (feat boards name one of them).
constexpr u32 CHAR_FEATS = 13;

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
// or knocked down, or a cut-scene plays).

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
// The cut-scene client locks the controller while a scene plays; a walk
// under way stops where the character stands.
void CharCliSetCinematicLock(bool on);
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
// In an outpost, for an agent with a bar: keys 0..count-1 take the skills,
// the rest are emptied, at once; the server is told.
void CharCliSkillBarLoad(u32 agent, u32 count, const u32* skills);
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
// Target types of the skill records (0: the skill takes no target).
enum ECharSkillTarget : u32 {
  CHAR_TARGET_NONE = 0,
  CHAR_TARGET_SELF = 1,          // the controlled character only
  CHAR_TARGET_ALLY = 2,          // a living character not hostile to it, itself included
  CHAR_TARGET_OTHER_ALLY = 3,    // the same without itself
  CHAR_TARGET_FOE = 4,           // a living hostile character (allegiance 3)
  CHAR_TARGET_OTHER = 5,         // any other living character
  CHAR_TARGET_DEAD_ALLY = 6,     // a dead character not hostile to it
};
constexpr u32 CHAR_ALLEGIANCE_HOSTILE = 3;
// True when the skill's target type admits the agent for the controlled
// character; an unknown type admits nothing.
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

// ---- skill offers ----
// Answers a skill capture with the chosen skill, or declines it.
void CharCliSkillCaptureSelect(u32 skill);
void CharCliSkillCaptureCancel();
// Answers a skill placing offer with a hot key, CHAR_SKILL_PLACE_NONE for
// none.
constexpr u32 CHAR_SKILL_PLACE_NONE = 0xFFFFFFFF;
void CharCliSkillPlaceSelect(u32 hotKey);

// ---- progress: attributes, professions, visibility, experience ----
constexpr u32 CHAR_ATTRIB_SET_MAX = 64;
// Asks the server to set the agent's attributes to the listed values.
void CharCliAttribSetAll(u32 agent, u32 count, const u32* attributes, const u32* values);
void CharCliChangeSecondaryProfession(u32 agent, u32 profession);
// Sets the visibility bits under the mask at once and asks the server to.
void CharCliSetVisibilityFlag(u32 bits, u32 mask);
// The experience at which the level of `experience` starts and the next one
// starts; end CHAR_EXPERIENCE_LAST at the last level.
constexpr u32 CHAR_EXPERIENCE_LAST = 0xFFFFFFFF;
void CharCliExperienceGetSkillRange(u32 experience, u32* start, u32* end);

// ---- progress: titles ----
constexpr u32 CHAR_TITLE_NONE = 0xFFFFFFFF;
constexpr u32 CHAR_TITLE_POINTS_TENTHS = 0x1;  // title flags: points in tenths
constexpr u32 CHAR_TIER_UNRANKED = 0x1;        // tier flags

// A title the character holds, as the server tells it.
struct CharTitle {
  u32 flags;
  u32 points;
  u32 tier;  // tier numbers count through every title's tiers, title 0's first
  u32 tierStart;
  u32 nextTier;
  u32 nextPoints;  // CHAR_TITLE_NONE: no next tier
  u32 word;
  u32 lowestTier;  // the lowest tier that may be displayed
};
// A tier of the title table.
struct CharTitleTier {
  u32 flags;  // CHAR_TIER_UNRANKED for rank 0
  u32 value;  // the points at which the tier starts
  u32 rank;
  u32 title;
  u32 maleName;
  u32 femaleName;
};

// The next title the character holds (iterator 0 starts), CHAR_TITLE_NONE
// after the last.
u32 CharCliTitleEnum(u32* iterator);
const CharTitle* CharCliTitleGet(u32 title);  // null when not held
u32 CharCliTitleGetValue(u32 title);           // non-zero when held
const CharTitleTier* CharCliTitleTierGet(u32 tier);  // null outside the table
// Coded names; null when there is no such tier. Sex is appearance field 6
// (1 female); form 1 is the plain name, the only form there is.
const char16_t* CharCliTitleTierGetName(u32 tier, u32 sex, u32 form = 1);
const char16_t* CharCliTitleGetCurrentName(u32 title);
const char16_t* CharCliTitleGetNextName(u32 title);
// A title's points as coded text: tenths with CHAR_TITLE_POINTS_TENTHS,
// whole numbers otherwise. Valid until the next call.
const char16_t* CharCliFormatTitleRank(u32 flags, u32 points);
void CharCliSetDisplayTitle(u32 title);
void CharCliClearDisplayTitle();

// ---- progress: mission bit sets, exploration ----
constexpr u32 CHAR_BITS_WORDS = 256;  // every bit set holds 8192 bits
// Bit sets indexed by mission id (sets A, B, 2A, 2B, 83C, unlocked
// outposts) or by a mission's progress bit (518); CHAR_BITS_WORDS words.
const u32* CharCliGetMissionSetA();
const u32* CharCliGetMissionSetB();
const u32* CharCliGetMissionSet2A();
const u32* CharCliGetMissionSet2B();
const u32* CharCliGetMapBits83C();
const u32* CharCliGetMapBits518();
const u32* CharCliGetUnlockedOutposts();
// Bit of set A (2A) x 2 + bit of set B (2B).
u32 CharCliGetMissionStatus(u32 mission);
u32 CharCliGetMissionStatus2(u32 mission);
// The exploration grid {blocks across, blocks down} (blocks of 32 map
// pixels, 0 across: no grid) and its bits, row by row, across / 32 words a
// row.
const u32* CharCliGetMapDims();
const u32* CharCliGetMapBits();

// ---- progress: markers ----
constexpr u32 CHAR_MARKERS = 256;  // marker ids are below this
constexpr u32 CHAR_MARKER_SHOWN = 0x1;
struct MapMarker {
  u32 id;
  float x;
  float y;
  u32 flags;  // CHAR_MARKER_SHOWN: always shown
  u32 word4;
  u32 teamColor;  // 0 none
  u32 word6;
  u32 imageFile;
  const char16_t* tooltip;  // coded, null when none
};
// Copies the marker; false (and a zeroed record) when there is none.
bool CharCliMarkerGet(u32 id, MapMarker* out);
// The next marker from *index on, skipping free ids; false after the last.
bool CharCliMarkerEnum(u32* index, MapMarker* out);

// ---- progress: notices, scores, observing ----
constexpr u32 CHAR_NOTICE_LINES = 64;
constexpr u32 CHAR_NOTICE_HEADING = 0x1;
constexpr u32 CHAR_NOTICE_NEW = 0x2;
struct CharNoticeLine {
  const char16_t* text;  // coded
  u32 flags;
};
// The next notice line, oldest first; false (and a zeroed record) after the
// last.
bool CharCliEnumNoticeLines(u32* index, CharNoticeLine* out);

constexpr u32 CHAR_SCORE_SAMPLES = 1800;  // one per 2 s: an hour
constexpr u32 CHAR_SCORE_TEAMS = 16;
// The next team with score history (iterator 0 starts), 0 after the last.
u32 CharCliScoreEnumTeams(u32* iterator);
// The team's samples of a score type (below CHAR_SCORES_TEAM), oldest
// first, one value on a 0..255 scale per 2 s.
void CharCliScoreEnumSeries(u32 team, u32 type, std::vector<u8>* out);
struct CharScoreSlice {
  u32 team;
  u32 type;
  u32 value;
  u32 time;  // agent time of its arrival
};
// The newest sample; 0 (and a zeroed record) without history.
u32 CharCliScoreGetTimeSlice(CharScoreSlice* out);
// Broadcasts the team tokens of the players' characters on the map
// (UI_MSG_OBSERVED_TEAMS).
void CharCliObserverUpdate();

// ---- heroes, pets, flags ----
constexpr u32 CHAR_HERO_FIRST = 1;
constexpr u32 CHAR_HERO_LAST = 37;
constexpr u32 CHAR_HERO_ALL = 38;  // HeroKickFromParty: every hero
constexpr u32 CHAR_HERO_FLAG = 0x1;           // hero data flags bit 0
constexpr u32 CHAR_HERO_REMOVED = 0x80000000;  // on the wire only
constexpr u32 CHAR_PET_MODES = 3;

// A hero in the party, 36 bytes; callers read it by word.
struct CharActiveHero {
  u32 hero;       // word 0
  u32 agent;      // word 1
  u32 inventory;  // word 2
  u32 mode;       // word 3: behaviour mode
  float flagX;    // words 4..7: the flag point, flagX +infinity when none
  float flagY;
  u32 flagPlane;
  u32 flagWord;
  u32 target;     // word 8: the locked target, 0 none
};
// A hero of the player's pool.
struct CharHeroData {
  u32 hero;   // word 0
  u32 agent;  // word 1: 0 while the hero is not in the party
  u32 level;
  u32 primary;
  u32 secondary;
  u32 flags;  // CHAR_HERO_FLAG
  u32 appearance;
  u32 equipItem[CHAR_EQUIP_SLOTS];   // of the hero's agent while it has one
  u32 equipColor[CHAR_EQUIP_SLOTS];
  u32 modelFile;  // the two model files of the agent's class
  u32 skinFile;
  char16_t name[CHAR_NAME_CHARS];  // literal, empty without a name of its own
};
// A pet: an agent with an owner.
struct CharPetInfo {
  u32 owner;
  u32 mode;
  u32 target;
  u32 modelFile;
  u32 skinFile;
  const char16_t* name;  // coded, empty when none
};

// The next active hero in the order they joined (iterator 0 starts), null
// after the last.
const CharActiveHero* CharCliHeroEnumActive(u32* iterator);
const CharActiveHero* CharCliHeroFindByAgent(u32 agent);
u32 CharCliHeroGetActiveCount();
// A hero data record, null for a hero the pool has not.
const CharHeroData* CharCliHeroGetData(u32 hero);
const CharHeroData* CharCliHeroEnumData(u32* iterator);
u32 CharCliHeroGetDataCount();
bool CharCliHeroIsFlagSet(u32 hero);
// In an outpost: adds the hero (1..37) to the party, or removes one (1..38,
// CHAR_HERO_ALL every hero). AddToParty answers the map kind (0 when it
// asked the server).
u32 CharCliHeroAddToParty(u32 hero);
void CharCliHeroKickFromParty(u32 hero);
// Dismisses the hero; it leaves the pool when the server says so.
void CharCliHeroRemove(u32 hero);
void CharCliHeroReplace(u32 hero, u32 chatter);
void CharCliHeroSetTarget(u32 heroAgent, u32 target);
void CharCliHeroClearTarget(u32 heroAgent);
// On a game map: places a hero's flag or the party's; x +infinity removes it.
void CharCliHeroFlagPosition(u32 heroAgent, const AgentPoint& point);
void CharCliPartyFlagPosition(const AgentPoint& point);
// The party flag {x, y, plane, word}; x +infinity when none is placed.
void CharCliGetPartyFlag(u32 out[4]);
// The next pet's agent (iterator 0 starts), 0 after the last.
u32 CharCliPetFind(u32* iterator);
// Copies the pet record; false (and a zeroed record) when the agent is no pet.
bool CharCliPetGetInfo(u32 agent, CharPetInfo* out);
// Sets the behaviour mode (below CHAR_PET_MODES) of any agent it is given:
// pets, and active heroes.
void CharCliPetSetAiMode(u32 agent, u32 mode);

// ---- quests ----
constexpr u32 CHAR_QUESTS = 128;
constexpr u32 CHAR_QUEST_NONE = 0xFFFFFFFF;
constexpr u32 CHAR_QUEST_MARKED = 0x02;  // quest flags: marker set
constexpr u32 CHAR_OBJECTIVES = 64;
constexpr u32 CHAR_OBJECTIVE_MAIN = 0x1;
constexpr u32 CHAR_OBJECTIVE_DONE = 0x2;

// Texts are coded; an empty text is the empty string.
struct CharQuestText {
  const char16_t* location;
  const char16_t* name;
  u32 flags;
};
struct CharQuestDescription {
  const char16_t* description;
  const char16_t* objective;
  const char16_t* place;
  u32 mission;  // MISSIONS: none
};
struct CharQuestObjective {
  const char16_t* name;
  u32 flags;  // CHAR_OBJECTIVE_MAIN, CHAR_OBJECTIVE_DONE
};

// The next quest of the log in stored order (iterator 0 starts),
// CHAR_QUEST_NONE after the last.
u32 CharCliChallengeEnum(u32* iterator);
bool CharCliChallengeGetText(u32 quest, CharQuestText* out);
// False until the quest's description arrived.
bool CharCliChallengeGetDescription(u32 quest, CharQuestDescription* out);
// The active quest, its marker (x +infinity when none) and the marker's
// mission; false when no quest is active.
bool CharCliChallengeGetActive(u32* quest, AgentPoint* marker, u32* mission);
void CharCliChallengeRequestDescription(u32 quest);
void CharCliChallengeSetActive(u32 quest);
void CharCliChallengeClearActive();
void CharCliChallengeAbandon(u32 quest);
// The current mission's objective entries.
u32 CharCliQuestMissionEnum(u32* iterator);  // CHAR_QUEST_NONE after the last
bool CharCliQuestMissionGet(u32 entry, CharQuestObjective* out);

// ---- dialogues and vendors ----
constexpr u32 CHAR_DIALOG_CHARS = 1024;  // the joined text, with its end
constexpr u32 CHAR_VENDOR_SERVICES = 32;
constexpr u32 CHAR_VENDOR_WORDS = 64;
constexpr u32 CHAR_ITEM_LIST = 16;
constexpr u32 CHAR_SERVICE_HEROES = 14;
constexpr u32 CHAR_SERVICE_ITEMS = 15;
constexpr u32 CHAR_SERVICE_SKILLS = 16;

// One service a service character offers.
struct VnTransaction {
  u32 service;
  u32 agent;
  u32 price;  // gold
  u32 isNew;  // the first announcement of a new conversation
  u32 a;      // the service's own words
  u32 b;
  const char16_t* text;  // coded
  u32 count;
  const u32* words;
};
// A guild's tabard.
struct GuildTabard {
  u32 words[7];
};

// Requests of a conversation; nothing is sent without a controlled
// character.
void CharCliDialogSelect(u32 code);
// The answer of a gadget dialogue.
void CharCliSendMsg81(u32 value);
// Quantities null when every stack goes whole.
void CharCliTransactItems(u32 service, u32 goldPaid, u32 giveCount, const u32* giveItems,
                          const u32* giveQuantities, u32 goldReceived, u32 receiveCount,
                          const u32* receiveItems, const u32* receiveQuantities);
// A quote for one item (price list 0) or the prices of up to 16 (1).
void CharCliRequestQuote(u32 service, u32 priceList, u32 zero1, u32 giveCount,
                         const u32* giveItems, u32 zero2, u32 receiveCount,
                         const u32* receiveItems);
void CharCliCancelQuote(u32 service);
void CharCliGuildBuyService(u32 service, u32 gold, u32 count, const u32* items);
void CharCliGuildAdjustFaction(u32 zero, u32 faction, u32 amount);
void CharCliGuildRegister(u32 price, const char16_t* name, const char16_t* tag);
void CharCliGuildSetTabard(u32 price, const GuildTabard& tabard);
void CharCliSetAccountDisplayName(u32 zero, const char16_t* name);
