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
constexpr u32 UI_MSG_TITLE_DISPLAY_CHANGED = 0x10000064;  // UiMsgValue {player}
constexpr u32 UI_MSG_CHAR_STAT_CHANGED = 0x10000066;      // UiMsgValue {stat index}
constexpr u32 UI_MSG_FACTION_CHANGED_0 = 0x10000067;      // UiMsgFaction; + faction 0..3
constexpr u32 UI_MSG_VISIBILITY_CHANGED = 0x1000006b;     // UiMsgVisibility
constexpr u32 UI_MSG_CHAT_SPEECH = 0x1000007f;            // UiMsgChatSpeech
constexpr u32 UI_MSG_CHAT_MESSAGE_TAGGED = 0x10000080;    // UiMsgChatTagged
constexpr u32 UI_MSG_CHAT_PLAYER_MESSAGE = 0x10000081;    // UiMsgChatPlayer

// ---- attributes ----
constexpr u32 UI_MSG_ATTRIB_REMOVED = 0x1000002d;        // UiMsgAgentWord {agent, attribute}
constexpr u32 UI_MSG_ATTRIBS_CHANGED = 0x1000002e;       // UiMsgAgentWord {agent, points available}
constexpr u32 UI_MSG_ATTRIB_TOTAL_CHANGED = 0x1000002f;  // UiMsgAgentWord {agent, total}
constexpr u32 UI_MSG_ATTRIB_CHANGED = 0x10000030;        // UiMsgAttrib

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
constexpr u32 UI_MSG_SKILL_CAPTURE_CLOSED = 0x10000053;      // no payload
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
constexpr u32 UI_MSG_QUEST_MARKER_SET = 0x1000014f;     // QuestMarkerMsg
constexpr u32 UI_MSG_COMPLETION_REWARD_QUIET = 0x10000150;            // UiMsgCompletion
constexpr u32 UI_MSG_COMPLETION_REWARD = 0x10000151;                  // UiMsgCompletion
constexpr u32 UI_MSG_QUEST_COMPLETE_MEDAL = 0x10000152;               // UiMsgCompletion
constexpr u32 UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL = 0x10000153;   // UiMsgCompletion
constexpr u32 UI_MSG_COMPLETION_OTHER = 0x10000154;                   // UiMsgCompletion
constexpr u32 UI_MSG_QUEST_MISSION_ADDED = 0x10000155;      // UiMsgQuestObjective
constexpr u32 UI_MSG_QUEST_MISSION_COMPLETED = 0x10000156;  // UiMsgValue {entry}
constexpr u32 UI_MSG_QUEST_MISSION_TEXT = 0x10000157;       // UiMsgQuestObjective
// Declared by the windows at the id of the completion message above, which
// keeps that id; the mission bit sets' change gets an id of its own.
constexpr u32 UI_MSG_MISSION_SETS_CHANGED = 0x10000158;     // no payload

// ---- scores ----
constexpr u32 UI_MSG_SCORE_BOX_SET = 0x100000af;      // UiMsgScoreBox
constexpr u32 UI_MSG_SCORE_BOX_REMOVED = 0x100000b0;  // UiMsgValue {box}
constexpr u32 UI_MSG_SCORE_TEAMS_CHANGED = 0x10000159;  // no payload
constexpr u32 UI_MSG_SCORE_SAMPLES = 0x1000015a;        // UiMsgValue {sample count}

// ---- dialogues and vendors ----
constexpr u32 UI_MSG_NPC_DIALOG_BUTTON = 0x100000a1;  // UiMsgDialogButton
constexpr u32 UI_MSG_NPC_DIALOG = 0x100000a4;         // UiMsgDialog
constexpr u32 UI_MSG_VENDOR_TRANSACTION = 0x100000b3;         // VnTransaction
constexpr u32 UI_MSG_VENDOR_TRANSACTION_FAILED = 0x100000b4;  // UiMsgAgentWord {service, reason}
constexpr u32 UI_MSG_VENDOR_OFFER_HEROES = 0x100000b5;        // UiMsgVendorList
constexpr u32 UI_MSG_VENDOR_OFFER_ITEMS = 0x100000b6;         // UiMsgVendorList
constexpr u32 UI_MSG_VENDOR_STOCK = 0x100000b7;               // UiMsgVendorStock
constexpr u32 UI_MSG_VENDOR_OFFER_SKILLS = 0x100000b8;        // UiMsgVendorList
constexpr u32 UI_MSG_VENDOR_TRANSACTION_DONE = 0x100000b9;    // UiMsgValue {service}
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
};
struct UiMsgChatTagged {
  u32 channel;
  const char16_t* text;    // coded
  const char16_t* sender;  // literal name
  const char16_t* tag;     // literal
};
struct UiMsgChatPlayer {
  u32 kind;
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
#pragma pack(pop)
