// The UI messages the game modules raise with FrameBroadcastMessage, and
// the payload each one carries. A payload lives only for the broadcast: a
// window that keeps anything copies it. Pointers inside a payload point into
// the raising module's state and are valid during the broadcast only.
// Payloads are plain records of 32-bit words unless a field says otherwise;
// an id that carries no payload broadcasts a null message. The ids are
// fixed: windows register for them by number. A payload named in a comment
// but not defined below belongs to a part of the character client still to
// come and is added with it.
#pragma once

#include "base/rtl/types.h"

struct CharAttribute;
struct CharBuffSource;
struct CharBuffTarget;
struct PrefWindow;

// ---- characters: agents, players, looks ----
constexpr u32 UI_MSG_PLAYER_AGENT_SET = 0x10000013;       // no payload
constexpr u32 UI_MSG_AGENT_NAME_CHANGED = 0x1000001e;     // UiMsgAgentWord {agent, 0}
constexpr u32 UI_MSG_SKILL_USED = 0x10000025;             // UiMsgAgentWord {agent, skill}
constexpr u32 UI_MSG_ACCOUNT_RECORD_SET = 0x1000002a;     // CharAccountHead
constexpr u32 UI_MSG_ACCOUNT_RECORD_CHANGED = 0x1000002c; // CharAccountHead
constexpr u32 UI_MSG_AGENT_BUNDLE_TAKEN = 0x10000031;     // UiMsgAgentWord {agent, item}
constexpr u32 UI_MSG_AGENT_BUNDLE_DROPPED = 0x10000032;   // UiMsgAgent
constexpr u32 UI_MSG_CHAR_CONTROLLED_VALUE = 0x10000035;  // UiMsgValue
constexpr u32 UI_MSG_HENCHMAN_AVAILABLE = 0x10000036;     // UiMsgAgent
constexpr u32 UI_MSG_HENCHMAN_UNAVAILABLE = 0x10000037;   // UiMsgAgent
constexpr u32 UI_MSG_AGENT_MODEL_CHANGED = 0x1000003e;    // UiMsgAgentModel
constexpr u32 UI_MSG_PROFESSION_BITS_CHANGED = 0x1000004d;  // UiMsgAgentWord {agent, bits}
constexpr u32 UI_MSG_AGENT_PROFESSIONS = 0x1000004e;      // UiMsgAgentProfessions
constexpr u32 UI_MSG_CHAR_PROFESSIONS_CHANGED = UI_MSG_AGENT_PROFESSIONS;
constexpr u32 UI_MSG_TITLE_DISPLAY_CHANGED = 0x10000064;  // UiMsgValue {player}
constexpr u32 UI_MSG_CHAR_STAT_CHANGED = 0x10000066;      // UiMsgValue {stat index}
constexpr u32 UI_MSG_FACTION_CHANGED_0 = 0x10000067;      // UiMsgFaction; + faction 0..3
constexpr u32 UI_MSG_VISIBILITY_CHANGED = 0x1000006b;     // UiMsgVisibility
constexpr u32 UI_MSG_CHAT_SPEECH = 0x1000007f;            // UiMsgChatSpeech
constexpr u32 UI_MSG_CHAT_MESSAGE = UI_MSG_CHAT_SPEECH;
constexpr u32 UI_MSG_CHAT_MESSAGE_TAGGED = 0x10000080;    // UiMsgChatTagged
constexpr u32 UI_MSG_CHAT_SPEECH_TAGGED = UI_MSG_CHAT_MESSAGE_TAGGED;
constexpr u32 UI_MSG_CHAT_PLAYER_MESSAGE = 0x10000081;    // UiMsgChatPlayer
constexpr u32 UI_MSG_CHAT_PLAYER = UI_MSG_CHAT_PLAYER_MESSAGE;

// ---- attributes ----
constexpr u32 UI_MSG_ATTRIB_REMOVED = 0x1000002d;        // UiMsgAgentWord {agent, attribute}
constexpr u32 UI_MSG_ATTRIBS_CHANGED = 0x1000002e;       // UiMsgAgentWord {agent, points available}
constexpr u32 UI_MSG_ATTRIBUTE_POINTS_CHANGED = UI_MSG_ATTRIBS_CHANGED;
constexpr u32 UI_MSG_ATTRIB_TOTAL_CHANGED = 0x1000002f;  // UiMsgAgentWord {agent, total}
constexpr u32 UI_MSG_ATTRIB_CHANGED = 0x10000030;        // UiMsgAttrib
constexpr u32 UI_MSG_ATTRIB_VALUES_CHANGED = UI_MSG_ATTRIB_CHANGED;

// ---- heroes, pets, flags ----
constexpr u32 UI_MSG_HERO_ACTIVATED = 0x10000038;        // CharActiveHero
constexpr u32 UI_MSG_HERO_ADDED = 0x10000039;            // CharHeroData
constexpr u32 UI_MSG_HERO_AI_MODE_CHANGED = 0x1000003a;  // CharActiveHero
constexpr u32 UI_MSG_HERO_DEACTIVATED = 0x1000003b;      // CharActiveHero (agent in word 1)
constexpr u32 UI_MSG_HERO_DATA_FLAG_SET = 0x1000003c;    // CharHeroData
constexpr u32 UI_MSG_HERO_DATA_FLAG_CLEARED = 0x1000003d;  // CharHeroData
constexpr u32 UI_MSG_HERO_TARGET_CHANGED = 0x1000003f;   // CharActiveHero
constexpr u32 UI_MSG_PET_CHANGED = 0x10000049;           // UiMsgPet
constexpr u32 UI_MSG_PET_REMOVED = 0x1000004a;           // UiMsgAgent
constexpr u32 UI_MSG_PET_AI_MODE = 0x1000004b;           // UiMsgAgentWord {agent, mode}
constexpr u32 UI_MSG_PET_TARGET = 0x1000004c;            // UiMsgAgentWord {agent, target}
constexpr u32 UI_MSG_PET_UPDATED = 0x100000ab;           // UiMsgAgent
constexpr u32 UI_MSG_HERO_FLAG_SET = 0x1000009e;         // UiMsgHeroFlag
constexpr u32 UI_MSG_PARTY_FLAG_SET = 0x1000009f;        // UiMsgPoint

// ---- skills, effects, morale ----
constexpr u32 UI_MSG_AGENT_EFFECT_TIMER = 0x10000046;        // UiMsgAgent
constexpr u32 UI_MSG_AGENT_MORALE = 0x10000047;              // UiMsgAgentWord {agent, morale}
constexpr u32 UI_MSG_SKILL_OWNED_ADDED = 0x10000051;         // UiMsgSkillCopies
constexpr u32 UI_MSG_SKILL_CAPTURE_OFFER = 0x10000052;       // UiMsgSkillCaptureOffer
constexpr u32 UI_MSG_SKILL_CAPTURE_CLOSED = 0x10000053;      // no payload
constexpr u32 UI_MSG_SKILL_PLACE_OFFER = 0x100000a3;         // {skill, vendor agent, learned}
constexpr u32 UI_MSG_AGENT_EFFECT_ADDED = 0x10000055;        // UiMsgEffectAdded
constexpr u32 UI_MSG_EFFECT_EXTENDED = 0x10000056;           // UiMsgEffectExtended
constexpr u32 UI_MSG_EFFECT_REMOVED = 0x10000057;            // UiMsgValue {buff}
constexpr u32 UI_MSG_SKILLBAR_ADRENALINE_TIMER = 0x10000058; // UiMsgAgentFloat {agent, 25.0}
constexpr u32 UI_MSG_SKILLBAR_CHARGE_CHANGED = 0x10000059;   // UiMsgAgent
constexpr u32 UI_MSG_SKILLBAR_SLOT_FLAG_CHANGED = 0x1000005a;  // UiMsgSlotFlag
constexpr u32 UI_MSG_SKILLBAR_PENDING_CHANGED = 0x1000005b;  // UiMsgSkillbarKey {…, pending}
constexpr u32 UI_MSG_SKILLBAR_ACTIVE_CHANGED = 0x1000005c;   // UiMsgSkillbarKey {…, active}
constexpr u32 UI_MSG_SKILLBAR_RECHARGE_STARTED = 0x1000005d; // UiMsgSkillbarRecharge
constexpr u32 UI_MSG_SKILLBAR_CHANGED = 0x1000005e;          // UiMsgAgent
constexpr u32 UI_MSG_SKILLS_OWNED_RESET = 0x1000005f;        // no payload
constexpr u32 UI_MSG_SKILL_OWNED_REMOVED = 0x10000060;       // UiMsgSkillCopies
constexpr u32 UI_MSG_SEALED_DECK_START = 0x10000061;         // UiMsgValue {seed}
constexpr u32 UI_MSG_AGENT_UPKEEP_ADDED = 0x10000062;        // UiMsgUpkeepAdded
constexpr u32 UI_MSG_AGENT_UPKEEP_REMOVED = 0x10000063;      // UiMsgAgentWord {agent, buff}
constexpr u32 UI_MSG_TITLE_CHANGED = 0x10000065;             // UiMsgValue {title}
constexpr u32 UI_MSG_CHAR_TABLE_ENTRY_CHANGED = UI_MSG_TITLE_CHANGED;
constexpr u32 UI_MSG_MORALE = 0x1000006c;                    // UiMsgMorale
constexpr u32 UI_MSG_PRELOAD_SKILL_ICONS = 0x10000111;       // UiMsgSkillIcons

// ---- map: exploration, markers, notices, compass ----
constexpr u32 UI_MSG_MAP_EXPLORED = 0x1000008e;        // no payload
constexpr u32 UI_MSG_MAP_MARKER_CHANGED = 0x1000008f;  // UiMsgValue {marker id}
constexpr u32 UI_MSG_COMPASS_DRAWING = 0x1000009c;     // UiMsgCompassDrawing
constexpr u32 UI_MSG_COMPASS_PING = 0x1000009d;        // UiMsgCompassPing
constexpr u32 UI_MSG_BLURB_LINE_ADDED = 0x10000147;    // UiMsgBlurbLine
constexpr u32 UI_MSG_BLURB_LINES_CLEARED = 0x10000148; // no payload

// ---- quests ----
constexpr u32 UI_MSG_QUEST_ADDED = 0x10000149;          // QuestMarkerMsg
constexpr u32 UI_MSG_QUEST_DESCRIPTION = 0x1000014a;    // UiMsgValue {quest}
constexpr u32 UI_MSG_QUEST_ACTIVE_CLEARED = 0x1000014b; // no payload
constexpr u32 UI_MSG_QUEST_ACTIVE_SET = 0x1000014c;     // QuestMarkerMsg
constexpr u32 UI_MSG_QUEST_REMOVED = 0x1000014d;        // UiMsgValue {quest}
constexpr u32 UI_MSG_QUEST_FOCUS = 0x1000014e;          // QuestMarkerMsg
constexpr u32 UI_MSG_QUEST_MARKER_UPDATED = UI_MSG_QUEST_FOCUS;
constexpr u32 UI_MSG_QUEST_MARKER_SET = 0x1000014f;     // QuestMarkerMsg
constexpr u32 UI_MSG_COMPLETION_REWARD_QUIET = 0x10000150;            // UiMsgCompletion
constexpr u32 UI_MSG_COMPLETION_REWARD = 0x10000151;                  // UiMsgCompletion
constexpr u32 UI_MSG_QUEST_COMPLETE_MEDAL = 0x10000152;               // UiMsgCompletion
constexpr u32 UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL = 0x10000153;   // UiMsgCompletion
constexpr u32 UI_MSG_COMPLETION_OTHER = 0x10000154;                   // UiMsgCompletion
constexpr u32 UI_MSG_COMPLETION_REWARD_OTHER = UI_MSG_COMPLETION_OTHER;
constexpr u32 UI_MSG_QUEST_MISSION_ADDED = 0x10000155;      // UiMsgQuestObjective
constexpr u32 UI_MSG_QUEST_MISSION_COMPLETED = 0x10000156;  // UiMsgValue {entry}
constexpr u32 UI_MSG_QUEST_MISSION_TEXT = 0x10000157;       // UiMsgQuestObjective
// Ours, above every id the windows use: 0x10000154 is the completion
// message above and 0x10000158 the score summary below.
constexpr u32 UI_MSG_MISSION_SETS_CHANGED = 0x100001ba;     // no payload

// ---- scores ----
constexpr u32 UI_MSG_SCORE_BOX_SET = 0x100000af;      // UiMsgScoreBox
constexpr u32 UI_MSG_SCORE_BOX_REMOVED = 0x100000b0;  // UiMsgValue {box}
constexpr u32 UI_MSG_SCORE_TEAMS_CHANGED = 0x10000159;  // no payload
constexpr u32 UI_MSG_SCORE_SAMPLES = 0x1000015a;        // UiMsgValue {sample count}
constexpr u32 UI_MSG_SCORE_SUMMARY = 0x10000158;        // UiMsgScoreSummary
constexpr u32 UI_MSG_OBSERVED_TEAMS = 0x1000010c;       // UiMsgObservedTeams

// ---- dialogues and vendors ----
constexpr u32 UI_MSG_NPC_DIALOG_BUTTON = 0x100000a1;  // UiMsgDialogButton
constexpr u32 UI_MSG_NPC_DIALOG = 0x100000a4;         // UiMsgDialog
constexpr u32 UI_MSG_VENDOR_TRANSACTION = 0x100000b3;         // VnTransaction
constexpr u32 UI_MSG_VENDOR_TRANSACTION_FAILED = 0x100000b4;  // UiMsgAgentWord {service, reason}
constexpr u32 UI_MSG_VENDOR_OFFER_HEROES = 0x100000b5;        // UiMsgVendorList {word, heroes, 30 words each}
constexpr u32 UI_MSG_VENDOR_OFFER_ITEMS = 0x100000b6;         // UiMsgVendorList {15, items}
constexpr u32 UI_MSG_VENDOR_STOCK = 0x100000b7;               // UiMsgVendorStock
constexpr u32 UI_MSG_VENDOR_OFFER_SKILLS = 0x100000b8;        // UiMsgVendorSkills
constexpr u32 UI_MSG_VENDOR_TRANSACTION_DONE = 0x100000b9;    // UiMsgValue {service}
constexpr u32 UI_MSG_VENDOR_ITEM_REPLACED = 0x100000ba;       // UiMsgVendorReplaced
constexpr u32 UI_MSG_VENDOR_QUOTE = 0x100000bb;               // UiMsgAgentWord {item, price}

// ---- preferences ----
constexpr u32 UI_MSG_PREF_ENUM_CHANGED = 0x1000013e;    // UiMsgPref {pref, index}
constexpr u32 UI_MSG_PREF_FLAG_CHANGED = 0x1000013f;    // UiMsgPref {pref, value}
constexpr u32 UI_MSG_PREF_VALUE_CHANGED = 0x10000140;   // UiMsgPref {pref, client value}
constexpr u32 UI_MSG_PREF_WINDOW_CHANGED = 0x10000141;  // UiMsgPrefWindow

#pragma pack(push, 4)
struct UiMsgAgent {
  u32 agent;
};
struct UiMsgPref {
  u32 pref;
  u32 value;
};
struct UiMsgPrefWindow {
  u32 pref;
  const PrefWindow* record;  // the stored record
};
struct UiMsgValue {
  u32 value;
};
// An agent and one word whose meaning the id gives.
struct UiMsgAgentWord {
  u32 agent;
  u32 value;
};
struct UiMsgAgentFloat {
  u32 agent;
  float value;
};
struct UiMsgAgentModel {
  u32 word;  // the equipment slot that changed
  u32 agent;
};
struct UiMsgAgentProfessions {
  u32 agent;
  u32 primary;
  u32 secondary;
};
struct UiMsgFaction {
  u32 points;
  u32 max;
};
struct UiMsgVisibility {
  u32 changedMask;
  u32 flags;
};
struct UiMsgChatSpeech {
  u32 kind;
  const char16_t* text;  // coded
  u32 word;              // the channel
  u32 agent;
  u32 suppress;
  // The speaker's name as coded text, null when the line names none. The
  // chat log writes it before the line; the word above holds the channel,
  // so the name has a field of its own (the character client fills it
  // from the speech row's sender, the game view from the NPC's name).
  const char16_t* sender = nullptr;
};
struct UiMsgChatTagged {
  u32 channel;
  const char16_t* text;    // coded
  const char16_t* sender;  // literal name
  const char16_t* tag;     // literal
};
struct UiMsgChatPlayer {
  u32 kind;              // the channel of the line
  const char16_t* text;  // coded
  u32 player;
};
struct UiMsgSkillbarKey {
  u32 agent;
  u32 skill;
  u32 copy;
  u32 flag;  // active or pending
};
struct UiMsgSkillbarRecharge {
  u32 agent;
  u32 skill;
  u32 copy;
  float seconds;
  float total;
};
struct UiMsgSlotFlag {
  u32 agent;
  u32 hotKey;
  u32 flag;
};
// The capture offer: the arrays are valid during the broadcast only.
struct UiMsgSkillCaptureOffer {
  u32 bossCount;
  const u32* bosses;
  u32 skillCount;
  const u32* skills;
};
struct UiMsgSkillCopies {
  u32 skill;
  u32 copies;
};
struct UiMsgSkillIcons {
  u32 count;
  const u32* fileIds;
};
struct UiMsgAttrib {
  u32 agent;
  const CharAttribute* record;
};
struct UiMsgEffectAdded {
  u32 agent;
  const CharBuffTarget* record;
};
struct UiMsgEffectExtended {
  u32 buff;
  u32 level;
  float duration;
};
struct UiMsgUpkeepAdded {
  u32 agent;
  const CharBuffSource* record;
};
struct UiMsgMorale {
  u32 morale;
  u32 bonus;
};

// ---- heroes, pets, flags; quests; progress; dialogues and vendors ----
struct UiMsgPet {
  u32 agent;
  u32 owner;
  u32 mode;
  u32 target;
};
// A flag point: {x, y, plane, word}, x +infinity when the flag was removed.
struct UiMsgPoint {
  float x;
  float y;
  u32 plane;
  u32 word;
};
struct UiMsgHeroFlag {
  u32 agent;
  UiMsgPoint point;
};
// A quest and its marker (x, y +infinity when it has none).
struct QuestMarkerMsg {
  u32 quest;
  float x;
  float y;
  u32 plane;
  u32 word;
  u32 mission;  // MISSIONS: none
  u32 flags;
};
struct UiMsgQuestObjective {
  u32 entry;
  const char16_t* text;  // coded
  u32 flags;
};
// A party member's compass stroke: knots as {x, y} pairs.
struct UiMsgCompassDrawing {
  u32 sender;
  u32 stroke;
  u32 count;
  const s32 (*knots)[2];
};
struct UiMsgCompassPing {
  s32 x;
  s32 y;
  u32 color;  // ARGB
};
struct UiMsgBlurbLine {
  const char16_t* text;  // coded
  u32 flags;
};
// A row of the animation monitor (texts coded) and its removal. Nothing in
// this build raises them (the agent view keeps no monitor flag yet); tests
// broadcast them.
constexpr u32 UI_MSG_MONITORED_AGENT_UPDATE = 0x10000015;  // UiMsgMonitoredAgent
constexpr u32 UI_MSG_MONITORED_AGENT_REMOVE = 0x10000016;  // UiMsgValue {agent}
struct UiMsgMonitoredAgent {
  u32 agent;
  const char16_t* name;
  const char16_t* sequence;
  const char16_t* animation;
};
struct UiMsgCompletionRow {
  u32 kind;
  u32 v1;
  u32 v2;
  u32 v3;
};
struct UiMsgCompletion {
  const char16_t* notes;  // coded
  u32 count;
  const UiMsgCompletionRow* rows;
  u32 medal;
  u32 flags1;
  u32 flags2;
};
struct UiMsgScoreBox {
  u32 box;
  u32 words[8];
};
// A colour of 0 means none: with neither colour set the line shows text A
// alone. Texts are coded, empty when none.
struct UiMsgScoreSummary {
  u32 colourA;
  const char16_t* textA;
  u32 colourB;
  const char16_t* textB;
};
struct UiMsgObservedTeams {
  u32 count;
  const u32* tokens;
};
struct UiMsgDialogButton {
  u32 type;
  const char16_t* label;  // coded
  u32 value;
  u32 extra;
};
struct UiMsgDialog {
  u32 kind;  // 1 from the character client, 0 from the gadget client
  u32 agent;
  const char16_t* text;  // coded, the pieces joined
};
// The records of a hero, item or skill offer.
struct UiMsgVendorList {
  u32 word;
  u32 count;
  const u32* records;
};
// The skills of an unlock vendor: unlocked ones, then locked ones.
struct UiMsgVendorSkills {
  u32 service;
  u32 unlockedCount;
  const u32* unlocked;
  u32 lockedCount;
  const u32* locked;
};
// An offered item replaced by another (0: none).
struct UiMsgVendorReplaced {
  u32 service;
  u32 oldItem;
  u32 newItem;
};
struct UiMsgVendorStock {
  u32 service;
  u32 count;
  const u32* items;
  const u32* prices;
};
#pragma pack(pop)

// ---- missions: session, map entry, character creation ----
constexpr u32 UI_MSG_CHAPTERS_CHANGED = 0x10000006;       // no payload
constexpr u32 UI_MSG_PLAYER_FLAGS_CHANGED = 0x1000008a;   // no payload
constexpr u32 UI_MSG_MISSION_CLOCK_CLEARED = 0x10000091;  // no payload
constexpr u32 UI_MSG_MISSION_CLOCK_SET = 0x10000092;      // UiMsgMissionClock
constexpr u32 UI_MSG_CHAR_CREATE_PREPARE = 0x10000093;    // no payload
constexpr u32 UI_MSG_CHAR_CREATE_SUCCESS = 0x10000094;    // UiMsgCharCreated
constexpr u32 UI_MSG_CHAR_CREATE_FAILED = 0x10000095;     // UiMsgValue {error}
constexpr u32 UI_MSG_MAP_LOAD = 0x10000096;               // UiMsgMapLoad
constexpr u32 UI_MSG_UPDATE_SUMMARY = 0x10000099;         // UiMsgUpdateSummary
constexpr u32 UI_MSG_MESSAGE_BOX = 0x100000a8;            // UiMsgMessageBox
constexpr u32 UI_MSG_MISSION_PROGRESS_ADDED = 0x100000ac;    // UiMsgValue {entry}
constexpr u32 UI_MSG_MISSION_PROGRESS_REMOVED = 0x100000ad;  // UiMsgValue {entry}
constexpr u32 UI_MSG_MISSION_PROGRESS_CHANGED = 0x100000ae;  // UiMsgValue {entry}
constexpr u32 UI_MSG_HINT = 0x100000df;                   // UiMsgHint
// Ours: a hint of that kind came into view (the hint window raises it).
constexpr u32 UI_MSG_HINT_SHOWN = 0x100001c0;             // UiMsgValue {hint kind}
constexpr u32 UI_MSG_GAME_DISCONNECTED = 0x1000010e;      // UiMsgValue {reason}
constexpr u32 UI_MSG_LOADING_START = 0x1000010f;          // UiMsgLoadingStart
constexpr u32 UI_MSG_MAP_REQUEST_RESULT = 0x10000110;     // UiMsgMapRequestResult

// ---- missions: observing, tournaments, feats ----
constexpr u32 UI_MSG_FEATS_ARRIVED = 0x10000084;            // UiMsgAgentWord {feat, category}
constexpr u32 UI_MSG_OBSERVE_REQUEST_ENDED = 0x1000010b;    // no payload
constexpr u32 UI_MSG_OBSERVE_GAMES_CHANGED = 0x1000010d;    // no payload
constexpr u32 UI_MSG_BATTLE_ENTRIES_CHANGED = 0x10000114;   // no payload
constexpr u32 UI_MSG_TOURNAMENT_DATA_CHANGED = 0x1000015b;  // no payload
constexpr u32 UI_MSG_TOURNAMENT_ROUND = 0x1000015c;         // UiMsgAgentWord {id, round}
constexpr u32 UI_MSG_FEAT_BOARD = 0x10000042;               // UiMsgAgentWord {agent, feat}
constexpr u32 UI_MSG_CREDITS_ROLL = 0x10000097;             // UiMsgValue {chapter}
constexpr u32 UI_MSG_CREDITS_BROWSE = 0x1000016b;           // no payload (no raiser: tests)

// ---- cut-scenes ----
constexpr u32 UI_MSG_CINE_SKIP_COUNT = 0x10000074;    // UiMsgAgentWord {count, total}
constexpr u32 UI_MSG_CINEMATIC = 0x10000075;          // UiMsgValue {1 start}
constexpr u32 UI_MSG_CINE_STARTED = UI_MSG_CINEMATIC;
constexpr u32 UI_MSG_CINE_SUBTITLE = 0x10000076;      // UiMsgCineSubtitle
constexpr u32 UI_MSG_CINE_TITLE = 0x10000077;         // UiMsgCineTitle
constexpr u32 UI_MSG_CINE_BARS = 0x10000078;          // UiMsgValue {on}
constexpr u32 UI_MSG_CINE_ENDED = 0x10000079;         // no payload
constexpr u32 UI_MSG_CINE_SKIP_DISABLED = 0x1000007a; // no payload
constexpr u32 UI_MSG_CINE_FADE_IN = 0x1000007b;       // UiMsgCineFadeIn
constexpr u32 UI_MSG_CINE_FADE_OUT = 0x1000007c;      // UiMsgCineFadeOut

#pragma pack(push, 4)
// The map the mission client asks the interface to build. The handler
// builds it (MapCreate with the file name) and sets `map` non-zero when the
// map exists; only then does the client tell the server it is ready.
struct UiMsgMapLoad {
  const char16_t* fileName;  // the map file's id name
  u32 mission;
  u32 musicOff;
  float x;
  float y;
  float facing;
  u32 connectFlags;
  u32 map;  // out
};
struct UiMsgUpdateSummary {
  u32 mission;
  u32 unused;
  u32 mapParam;
};
struct UiMsgMessageBox {
  u32 unused;
  const char16_t* text;  // coded
};
struct UiMsgLoadingStart {
  u32 keepMap;
  u32 mission;
  u32 value;
};
// The answer to a map request: 0 or the error, then the request's game
// type, map, language, territory and district, a zero word and the value.
struct UiMsgMapRequestResult {
  u32 code;
  u32 details[6];
  u32 value;
};
struct UiMsgCharCreated {
  u32 id[4];             // the character's 16-byte id
  const char16_t* name;  // literal
  u32 startMission;
  u32 summaryBytes;
  const u8* summary;
};
struct UiMsgMissionClock {
  u32 tooltip;
  u32 noClock;
  const char16_t* text;  // coded
};
struct UiMsgHint {
  u32 hint;
  const char16_t* text;  // coded
  u32 pictureFile;
  u32 ms;
  u32 kind;
};
struct UiMsgCineSubtitle {
  u32 text;  // string id
  u32 ms;
};
struct UiMsgCineTitle {
  u32 text;
  u32 subtitle;
  u32 ms;
};
struct UiMsgCineFadeIn {
  float seconds;
};
struct UiMsgCineFadeOut {
  float seconds;
  u32 colour;  // ARGB
  u32 op;
};
#pragma pack(pop)

// ---- items (the item client) ----
// Payloads are records of 32-bit words in the order the comment gives;
// "agent" is the inventory's owner.
constexpr u32 UI_MSG_ITEM_BAG_ATTACHED = 0x100000e1;     // {agent, bag slot, bag item or 0}
constexpr u32 UI_MSG_ITEM_BAG_COMPACTED = 0x100000e2;    // {agent, bag slot}
constexpr u32 UI_MSG_ITEM_BAG_SLOTS_SWAPPED = 0x100000e3;  // {agent, bag slot 1, bag slot 2}
constexpr u32 UI_MSG_ITEM_BAG_DETACHED = 0x100000e4;     // {agent, bag slot}
constexpr u32 UI_MSG_ITEM_BAG_RESIZED = 0x100000e5;      // {agent, bag slot, size}
constexpr u32 UI_MSG_ITEM_WEAPON_SET_SELECTED = 0x100000e7;  // {agent, set}
constexpr u32 UI_MSG_ITEM_VALUE_NOTICE = 0x100000e8;     // {0, value} (received 315 kind 3)
constexpr u32 UI_MSG_ITEM_WEAPON_SET_CHANGED = 0x100000e9;  // {agent, set}
constexpr u32 UI_MSG_ITEM_GOLD_CARRIED = 0x100000ea;     // {agent, gold carried}
constexpr u32 UI_MSG_ITEM_GOLD_STORED = 0x100000eb;      // {agent, gold stored}
constexpr u32 UI_MSG_ITEM_PUT = 0x100000ec;              // {agent, item, bag slot, slot}
constexpr u32 UI_MSG_ITEM_EQUIPPED = 0x100000ed;         // {agent, item, equip slot, visible}
constexpr u32 UI_MSG_ITEM_SET_MASK = 0x100000ee;         // {agent, item, set mask}
constexpr u32 UI_MSG_ITEM_TAKEN = 0x100000ef;            // {agent, item, bag slot, slot}
constexpr u32 UI_MSG_ITEM_UNEQUIPPED = 0x100000f0;       // {agent, item, equip slot}
constexpr u32 UI_MSG_ITEM_309 = 0x100000f1;              // {value}
constexpr u32 UI_MSG_ITEM_310 = 0x100000f2;              // {a, b}
constexpr u32 UI_MSG_ITEM_TRADER_LIST = 0x100000f3;      // {list}
constexpr u32 UI_MSG_ITEM_PICKED_UP = 0x100000f4;        // {item}: the controlled character took it
constexpr u32 UI_MSG_ITEM_346 = 0x100000f5;              // {item}
constexpr u32 UI_MSG_ITEM_ADDED = 0x100000f6;            // {item}
constexpr u32 UI_MSG_ITEM_REMOVED = 0x100000f7;          // {item}
constexpr u32 UI_MSG_ITEM_PVP_TEMPLATE = 0x100000f8;     // {agent}
constexpr u32 UI_MSG_ITEM_ADDED_REMOVED = 0x100000f9;    // {item}
constexpr u32 UI_MSG_ITEM_354 = 0x100000fb;              // {a, b, e1, e2, e3}
constexpr u32 UI_MSG_ITEM_355 = 0x100000fc;              // no payload
constexpr u32 UI_MSG_ITEM_356 = 0x100000fd;              // no payload
constexpr u32 UI_MSG_ITEM_357 = 0x100000fe;              // no payload
constexpr u32 UI_MSG_ITEM_358 = 0x100000ff;              // {value}
constexpr u32 UI_MSG_ITEM_339 = 0x10000101;              // {a, b, c}
constexpr u32 UI_MSG_ITEM_CHANGED = 0x10000104;          // {item}
constexpr u32 UI_MSG_ITEM_FILES_READY = 0x10000105;      // {item}
constexpr u32 UI_MSG_ITEM_361 = 0x10000106;              // {a, b, e1, e2, e3}
constexpr u32 UI_MSG_ITEM_360 = 0x10000107;              // {a, b}
constexpr u32 UI_MSG_ITEM_362 = 0x10000108;              // no payload
constexpr u32 UI_MSG_ITEM_363 = 0x10000109;              // no payload
constexpr u32 UI_MSG_ITEM_364 = 0x1000010a;              // {value}

// The item client's payloads: n words.
template <u32 N>
struct UiMsgWords {
  u32 words[N];
};

// ---- chat lines (the comm client) ----
constexpr u32 UI_MSG_CHAT_TEXT = 0x1000007e;  // UiMsgChatText
struct UiMsgChatText {
  u32 commType;  // 0..14
  const char16_t* text;  // coded text
};

// ---- parties (the party client) ----
// "party" in a payload is the party id with the own party's id replaced by 0.
constexpr u32 UI_MSG_PARTY_OWN_PARTY = 0x10000112;         // {party id as received, leader flag}
constexpr u32 UI_MSG_PARTY_PLAYER_AGENT = 0x10000113;      // {player, agent, player that lost it}
constexpr u32 UI_MSG_PARTY_BATTLE_ENTRIES = 0x10000114;    // no payload
constexpr u32 UI_MSG_PARTY_BATTLE_REFUSED = 0x10000115;    // UiMsgPartyCode
constexpr u32 UI_MSG_PARTY_LOCKED = 0x10000116;            // {1 locked, 0 unlocked}
constexpr u32 UI_MSG_PARTY_ERROR = 0x10000117;             // UiMsgPartyCode
constexpr u32 UI_MSG_PARTY_SEARCH_FLAG = 0x10000118;       // {flag}
constexpr u32 UI_MSG_PARTY_HENCHMAN_ADD = 0x10000119;      // UiMsgPartyRecord (PartyHenchman)
constexpr u32 UI_MSG_PARTY_HENCHMAN_REMOVE = 0x1000011a;   // {party, agent}
constexpr u32 UI_MSG_PARTY_HENCHMEN_CLEAR = 0x1000011b;    // {party}
constexpr u32 UI_MSG_PARTY_HERO_ADD = 0x1000011c;          // UiMsgPartyRecord (PartyHero)
constexpr u32 UI_MSG_PARTY_HERO_REMOVE = 0x1000011d;       // {party, hero agent, owner, hero id}
constexpr u32 UI_MSG_PARTY_INVITE_IN_ADD = 0x1000011e;     // {party}
constexpr u32 UI_MSG_PARTY_INVITE_OUT_ADD = 0x1000011f;    // {party}
constexpr u32 UI_MSG_PARTY_LEADER = 0x10000120;            // no payload
constexpr u32 UI_MSG_PARTY_PLAYER_ADD = 0x10000121;        // UiMsgPartyRecord (PartyPlayer)
constexpr u32 UI_MSG_PARTY_PLAYER_FLAG1_SET = 0x10000122;  // UiMsgPartyRecord (PartyPlayer)
constexpr u32 UI_MSG_PARTY_PLAYER_FLAG4_CLEAR = 0x10000123;  // UiMsgPartyRecord (PartyPlayer)
constexpr u32 UI_MSG_PARTY_PLAYER_FLAG1_CLEAR = 0x10000124;  // UiMsgPartyRecord (PartyPlayer)
constexpr u32 UI_MSG_PARTY_PLAYER_FLAG4_SET = 0x10000125;  // UiMsgPartyRecord (PartyPlayer)
constexpr u32 UI_MSG_PARTY_PLAYER_REMOVE = 0x10000126;     // {party, player}
constexpr u32 UI_MSG_PARTY_PLAYER_READY = 0x10000127;      // UiMsgPartyRecord (PartyPlayer)
constexpr u32 UI_MSG_PARTY_MEMBERSHIP_LOCK = 0x10000128;   // {1 taken, 0 released}
constexpr u32 UI_MSG_PARTY_OBSERVED = 0x10000129;          // no payload
constexpr u32 UI_MSG_PARTY_CANCEL_REFUSED = 0x1000012a;    // UiMsgPartyCode
constexpr u32 UI_MSG_PARTY_NOTICE = 0x1000012b;            // UiMsgPartyNotice
constexpr u32 UI_MSG_PARTY_FORMATION = 0x1000012c;         // UiMsgPartyFormation
constexpr u32 UI_MSG_PARTY_REDIRECT = 0x1000012d;          // no payload
constexpr u32 UI_MSG_PARTY_TRAVEL = 0x1000012e;            // {1 began, 0 ended}
constexpr u32 UI_MSG_PARTY_INVITE_REMOVE = 0x1000012f;     // {party, reason}
constexpr u32 UI_MSG_PARTY_EXTRA_MEMBERS = 0x10000130;     // {party, count}
constexpr u32 UI_MSG_PARTY_SEARCH_ADD = 0x10000131;        // UiMsgRecord (PartySearchEntry)
constexpr u32 UI_MSG_PARTY_SEARCH_OWN = 0x10000132;        // {entry}
constexpr u32 UI_MSG_PARTY_SEARCH_REMOVE = 0x10000133;     // {entry}
constexpr u32 UI_MSG_PARTY_SEARCH_CHANGE = 0x10000134;     // UiMsgPartySearchChange
constexpr u32 UI_MSG_PARTY_SEARCH_INCOMING = 0x10000135;   // {entry}
constexpr u32 UI_MSG_PARTY_SEARCH_REQUEST_END = 0x10000136;  // {entry}
constexpr u32 UI_MSG_PARTY_SEARCH_OUTGOING = 0x10000137;   // {entry}
constexpr u32 UI_MSG_PARTY_TRAVEL_REFUSED = 0x10000138;    // UiMsgPartyTravelRefused
constexpr u32 UI_MSG_PARTY_MINION_ADD = 0x10000139;        // UiMsgPartyRecord (u32 agent)
constexpr u32 UI_MSG_PARTY_MINION_REMOVE = 0x1000013a;     // {party, agent}
constexpr u32 UI_MSG_PARTY_MESSAGE_BOX = 0x1000013c;       // UiMsgPartyCode {notice, text}

struct UiMsgText {
  const char16_t* text;
};
struct UiMsgRecord {
  const void* record;
};
struct UiMsgPartyRecord {
  u32 party;
  const void* record;
};
struct UiMsgPartyCode {
  u32 code;
  const char16_t* text;  // coded; null when none
};
struct UiMsgPartyTravelRefused {
  u32 code;
  u32 notice;  // 8: none
  const char16_t* text;
};
struct UiMsgPartyNotice {
  const char16_t* text;
  u32 flag;
  u32 value;
};
struct UiMsgPartyFormation {
  const void* summary;  // PartyFormation
};
struct UiMsgPartySearchChange {
  const void* entry;  // PartySearchEntry
  u32 changes;
};

// ---- guilds (the guild client) ----
constexpr u32 UI_MSG_GUILD_ALLIANCE_ENTRY = 0x100000c6;   // UiMsgRecord (GuildAllianceEntry)
constexpr u32 UI_MSG_GUILD_ALLIANCE_REMOVE = 0x100000c7;  // {guild}
constexpr u32 UI_MSG_GUILD_ALLIANCE_CLEAR = 0x100000c8;   // no payload
constexpr u32 UI_MSG_GUILD_OWN_GUILD = 0x100000c9;        // UiMsgGuildOwn
constexpr u32 UI_MSG_GUILD_LEFT = 0x100000ca;             // no payload
constexpr u32 UI_MSG_GUILD_HALL_LIST = 0x100000cb;        // no payload
constexpr u32 UI_MSG_GUILD_ROSTER_LOADED = 0x100000cc;    // no payload
constexpr u32 UI_MSG_GUILD_RANK = 0x100000cd;             // {rank}
constexpr u32 UI_MSG_GUILD_INFO_FULL = 0x100000ce;        // UiMsgPartyRecord {guild, GuildRecord}
constexpr u32 UI_MSG_GUILD_INFO = 0x100000cf;             // UiMsgPartyRecord {guild, GuildRecord}
constexpr u32 UI_MSG_GUILD_STATUS = 0x100000d0;           // {status}
constexpr u32 UI_MSG_GUILD_EVENT = 0x100000d1;            // UiMsgRecord (GuildEvent)
constexpr u32 UI_MSG_GUILD_FACTION = 0x100000d2;          // {side, points}
constexpr u32 UI_MSG_GUILD_INVITE_ADD = 0x100000d3;       // UiMsgRecord (GuildInvite)
constexpr u32 UI_MSG_GUILD_INVITE_REMOVE = 0x100000d4;    // {slot}
constexpr u32 UI_MSG_GUILD_FEATURES = 0x100000d5;         // {guild, feature level}
constexpr u32 UI_MSG_GUILD_MEMBER_ADD = 0x100000d6;       // UiMsgRecord (GuildMember name)
constexpr u32 UI_MSG_GUILD_MEMBER_REMOVE = 0x100000d7;    // {slot}
constexpr u32 UI_MSG_GUILD_MEMBER_UPDATE = 0x100000d8;    // UiMsgGuildMemberUpdate
constexpr u32 UI_MSG_GUILD_HALL_MAP = 0x100000d9;         // {map}
constexpr u32 UI_MSG_GUILD_MOTD = 0x100000da;             // UiMsgGuildMotd
constexpr u32 UI_MSG_GUILD_VALUE_A = 0x100000db;          // {value}
constexpr u32 UI_MSG_GUILD_VALUE_B = 0x100000dc;          // {value}
constexpr u32 UI_MSG_GUILD_TRANSACTION = 0x100000dd;      // {transaction, result}
constexpr u32 UI_MSG_GUILD_REFRESH = 0x100000de;          // no payload

struct UiMsgGuildOwn {
  const char16_t* name;
  const char16_t* tag;
  u32 tabard[7];
};
struct UiMsgGuildMemberUpdate {
  const char16_t* member;
  u32 time;
  u32 c;
};
struct UiMsgGuildMotd {
  const char16_t* text;
  const char16_t* author;
};

// ---- trade (the trade client) ----
constexpr u32 UI_MSG_TRADE_ITEM_ADDED = 0x10000102;       // {item, 0}
constexpr u32 UI_MSG_TRADE_ITEM_REMOVED = 0x10000103;     // {item}
constexpr u32 UI_MSG_TRADE_ENDED_BY_RESULT = 0x1000015d;  // no payload
constexpr u32 UI_MSG_TRADE_PARTNER_GOLD = 0x1000015e;     // no payload
constexpr u32 UI_MSG_TRADE_CLOSED = 0x1000015f;           // no payload
constexpr u32 UI_MSG_TRADE_OPENED = 0x10000160;           // {1 by the partner / 0, value}
constexpr u32 UI_MSG_TRADE_PARTNER_NOTICE = 0x10000161;   // no payload
constexpr u32 UI_MSG_TRADE_PARTNER_RESET = 0x10000162;    // no payload
constexpr u32 UI_MSG_TRADE_RESULT_NOTICE = 0x10000163;    // no payload
constexpr u32 UI_MSG_TRADE_STATUS = 0x10000164;           // {value}
constexpr u32 UI_MSG_TRADE_REFUSED = 0x10000165;          // no payload
constexpr u32 UI_MSG_TRADE_DONE = 0x10000166;             // no payload

// ---- friends (the friend client) ----
constexpr u32 UI_MSG_FRIEND_ADDED = 0x10000085;          // UiMsgValue {friend id}
constexpr u32 UI_MSG_FRIEND_ADD_FAILED = 0x10000086;     // no payload
constexpr u32 UI_MSG_FRIEND_REMOVED = 0x10000087;        // UiMsgValue {friend id}
constexpr u32 UI_MSG_FRIEND_RENAME_RESULT = 0x10000088;  // UiMsgFriendRename
constexpr u32 UI_MSG_FRIEND_CHANGED = 0x10000089;        // UiMsgFriendChanged

struct UiMsgFriendRename {
  const char16_t* name;
  u32 result;
};
struct UiMsgFriendChanged {
  const void* record;  // FriendRecord
  u32 category;        // before the change
  u32 status;          // before the change
};

// ---- the chat edit line ----
constexpr u32 UI_MSG_CHAT_NAME_SET_CHANGED = 0x1000007d;  // {words, word count}

// ---- the chat window and what it asks of others ----
constexpr u32 UI_MSG_CHAT_LOG_REFRESH = 0x1000013d;    // no payload: the chat filter level changed
constexpr u32 UI_MSG_CHAT_INSERT_TEXT = 0x10000189;    // const char16_t* the text to append
constexpr u32 UI_MSG_EXAMINE_TARGET = 0x10000191;      // no payload (game masters)
constexpr u32 UI_MSG_EXAMINE_TOGGLE = 0x10000192;      // no payload (game masters)
constexpr u32 UI_MSG_HELP_OPEN = 0x10000196;           // no payload: the help guide
// The help guide's recent lists changed (no payload). The missions' message
// takes the free id before the skills' one.
constexpr u32 UI_MSG_HELP_RECENT_MISSIONS = 0x10000194;
constexpr u32 UI_MSG_HELP_RECENT_SKILLS = 0x10000195;
// A template link clicked in the chat log (ours: above every id named).
constexpr u32 UI_MSG_TEMPLATE_LINK_OPEN = 0x100001bb;  // UiMsgTemplateLink
struct UiMsgTemplateLink {
  u32 type;  // 0 skill, 1 equipment
  const char16_t* code;
  const char16_t* name;  // as the player wrote it
};

// ---- templates (the template store); the parameter is the value itself ----
constexpr u32 UI_MSG_TEMPLATE_ADDED = 0x10000002;    // template id
constexpr u32 UI_MSG_TEMPLATE_REMOVED = 0x10000003;  // template id
constexpr u32 UI_MSG_TEMPLATES_LOADED = 0x10000004;  // type
constexpr u32 UI_MSG_TEMPLATE_CHANGED = 0x10000005;  // template id

// ---- the account (the account client) ----
constexpr u32 UI_MSG_ACCOUNT_FEATURE_COUNT = 0x10000001;  // {key, total, used}
constexpr u32 UI_MSG_HERO_LOCKED = 0x100000a5;            // {hero}
constexpr u32 UI_MSG_PVP_UNLOCK_REMOVED = 0x100000a6;     // {unlock}
constexpr u32 UI_MSG_SKILL_LOCKED = 0x100000a7;           // {skill}
constexpr u32 UI_MSG_HERO_UNLOCKED = 0x100000bc;          // {hero, extra, look 1, look 2}
constexpr u32 UI_MSG_HEROES_CHANGED = 0x100000bd;         // no payload
constexpr u32 UI_MSG_PVP_UNLOCK_ADDED = 0x100000be;       // {unlock, name, description, image}
constexpr u32 UI_MSG_SKILL_UNLOCKED = 0x100000c1;         // {skill}
constexpr u32 UI_MSG_SKILLS_CHANGED = 0x100000c2;         // no payload
constexpr u32 UI_MSG_SKILLS_UNLOCKED_RESET = UI_MSG_SKILLS_CHANGED;
constexpr u32 UI_MSG_ACCOUNT_TEXT = 0x100000c4;           // the text
constexpr u32 UI_MSG_PVP_UNLOCKS_CHANGED = 0x100000fa;    // no payload

// ---- the interface core (root frame, UI state frame, skins, icons) ----
constexpr u32 UI_MSG_PLAY_SESSION = 0x10000050;         // {active, second word}
// Raised by the windows themselves: the chat's "report" command opens the
// vote window; the party's wait line (an empty text removes it).
constexpr u32 UI_MSG_REPORT_PLAYER = 0x1000006d;        // UiMsgReportPlayer
constexpr u32 UI_MSG_PARTY_WAIT = 0x1000013b;           // UiMsgPartyWait
constexpr u32 UI_MSG_DIALOG_MOVED = 0x10000083;         // u32* the dialog's frame id
constexpr u32 UI_MSG_LEAVE_GAME = 0x1000009B;           // {leave, variant}
constexpr u32 UI_MSG_RATING_NOTICE_START = 0x10000142;  // no payload
constexpr u32 UI_MSG_RATING_NOTICE_STOP = 0x10000143;   // no payload
constexpr u32 UI_MSG_QUERY_CREATION_PENDING = 0x10000167;  // u32* out, preset to 0
constexpr u32 UI_MSG_QUERY_CREATION_PREVIEW = 0x10000168;  // u32* out, preset to 0
// The HUD customisation: the page asks the game view for its customisable
// windows (param: GmViewCustomizeTable*, zeroed), ends the customisation
// (every placement handle goes), and the options window shows or hides the
// handles as the page is selected or not.
constexpr u32 UI_MSG_CUSTOMIZE_QUERY = 0x10000169;     // param: the answer record
constexpr u32 UI_MSG_CUSTOMIZE_END = 0x10000174;       // no payload
constexpr u32 UI_MSG_CUSTOMIZE_SHOW = 0x10000175;      // const u32* {show}
constexpr u32 UI_MSG_REQUEST_LOGOUT = 0x1000016C;       // no payload: ask whether to log out
constexpr u32 UI_MSG_REQUEST_OPTIONS = 0x1000016D;      // no payload: open the options
constexpr u32 UI_MSG_GET_UI_STATE = 0x10000170;         // u32* out, preset to UI_STATE_NONE (10)
constexpr u32 UI_MSG_TRAVEL_CANCELLED = 0x10000171;     // no payload
constexpr u32 UI_MSG_ICON_CHANGED = 0x10000172;         // {item id}
constexpr u32 UI_MSG_CUSTOMIZE_SHOWN = 0x10000175;      // u32 1 or 0: the HUD customisation page shown
constexpr u32 UI_MSG_CHAT_FILTER_CHANGED = 0x1000013D;  // u32 the chat filter level chosen
constexpr u32 UI_MSG_TRAVEL_TO_START = 0x10000176;      // no payload
constexpr u32 UI_MSG_TRAVEL_TO_GUILD_HALL = 0x10000177; // 16-byte guild hall id
constexpr u32 UI_MSG_TRAVEL_HOME = 0x10000178;          // no payload
constexpr u32 UI_MSG_TRAVEL_DEFAULT = 0x10000179;       // no payload
constexpr u32 UI_MSG_DISTRICT_TRAVEL = 0x1000017A;      // {mission, territory, language, district}
constexpr u32 UI_MSG_TRAVEL_TO_MAP = UI_MSG_DISTRICT_TRAVEL;
constexpr u32 UI_MSG_LAUNCH_URL = 0x1000017B;           // UTF-8 address
constexpr u32 UI_MSG_URL_LAUNCH_DECLINED = 0x1000017C;  // UTF-8 address
constexpr u32 UI_MSG_URL_LAUNCHED = 0x1000017D;         // UTF-8 address
constexpr u32 UI_MSG_CONFIRM_QUIT = 0x1000017E;         // u32 ask flag (pointer-sized value)
// District populations arrived (or their query failed) for a pair.
constexpr u32 UI_MSG_DISTRICT_COUNTS = 0x1000016E;      // UiMsgDistrictCounts

struct UiMsgReportPlayer {
  u32 value;
  const char16_t* name;  // the player's literal name
};
struct UiMsgDistrictCounts {
  u32 mission;
  s32 territory;
};
// The mission status lines' buttons: button 0 and button 2 pressed (the
// line id), whether button 2 starts disabled (u32* reply, preset to 0) and
// its enabling (0 enables, anything else disables).
constexpr u32 UI_MSG_MISSION_STATUS_BUTTON = 0x100001a2;          // UiMsgValue {line}
constexpr u32 UI_MSG_MISSION_STATUS_BUTTON2 = 0x10000187;         // UiMsgValue {line}
constexpr u32 UI_MSG_MISSION_STATUS_BUTTON2_QUERY = 0x10000186;   // param u32*
constexpr u32 UI_MSG_MISSION_STATUS_BUTTON2_ENABLE = 0x10000188;  // UiMsgValue {0 enables}
struct UiMsgPartyWait {
  const char16_t* text;  // coded; empty or null removes the line
  u32 options;
  u32 line;
  u32 seconds;  // 0: no countdown
};
// The party window's party search button: open the party search window
// when closed, close it otherwise.
constexpr u32 UI_MSG_PARTY_SEARCH_TOGGLE = 0x100001a8;  // no payload

// ---- the inventory windows and the game view ----
// The inventory asks which agent its equipment panel shows (param u32*,
// preset to the controlled character), then asks the game view to equip an
// item on that agent; moves, dyes, upgrade kits and salvage go the same way.
constexpr u32 UI_MSG_INV_DYE_ITEM = 0x10000190;     // {dye, target}
constexpr u32 UI_MSG_INV_QUERY_AGENT = 0x1000019c;  // param u32*
constexpr u32 UI_MSG_INV_EQUIP_ITEM = 0x1000019d;   // {item, agent}
constexpr u32 UI_MSG_INV_MOVE_ITEM = 0x1000019e;    // {item, bag slot, slot (255 any), split}
constexpr u32 UI_MSG_INV_APPLY_ITEM = 0x100001a1;   // {0, mode, target, item}
constexpr u32 UI_MSG_SALVAGE = 0x10000100;          // {target, tool} or {0, 0}
// The all-bags window rebuilds on it.
constexpr u32 UI_MSG_INV_BAGS_CHANGED = 0x100000e6;  // no payload

// ---- the deck builder and the outpost skill bar ----
// A click on the outpost skill bar asks the game view to open or close the
// deck builder for the bar's agent; the payload is the dialog's create
// parameter. The deck builder broadcasts the agent whose bar it edits
// whenever that changes (0 as it closes) and answers a bar asking for it
// (u32* reply, preset to 0: none open). The query's and the agent's ids are
// ours, the free ones either side of the open message.
constexpr u32 UI_MSG_DECK_BUILDER_QUERY_AGENT = 0x1000018c;  // param u32*
constexpr u32 UI_MSG_DECK_BUILDER_OPEN = 0x1000018d;         // const u32* the agent
constexpr u32 UI_MSG_DECK_BUILDER_AGENT = 0x1000018e;        // UiMsgAgent {agent or 0}
