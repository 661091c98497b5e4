// The game view's state record and its numbers: the state flag bits, the
// hide mask with its show types, the child ids of the HUD controls and the
// floating dialogs, and the ranges of the agent texts. There is only ever
// one game view, so its state is one module-level record (GmViewGetState);
// the frame procedure, the UI message handling and the key commands all
// work on it. Creation resets it, destruction clears the screen size.
// Main thread only.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "game/const/const.h"

// ---- hide mask ---------------------------------------------------------------

// Child ids 0..133 have a hide-mask byte; a control is shown only while its
// byte is 0.
constexpr u32 CONTROL_DIRECTLY_MAPPED_TERM = 134;
// Bit s of a hide-mask byte is set while show type s hides the control.
constexpr u32 SHOW_TYPES = 4;
constexpr u32 GMVIEW_SHOW_STATE = 0;      // single controls (party window, trade button)
constexpr u32 GMVIEW_SHOW_CINEMATIC = 1;  // child ids 10..133
constexpr u32 GMVIEW_SHOW_WORLD_MAP = 2;  // child ids 11..131
constexpr u32 GMVIEW_SHOW_CUSTOMIZE = 3;  // the player's HUD customisation

constexpr u32 GMVIEW_CINEMATIC_HIDE_FIRST = 10;
constexpr u32 GMVIEW_CINEMATIC_HIDE_LAST = 133;
constexpr u32 GMVIEW_WORLD_MAP_HIDE_FIRST = 11;
constexpr u32 GMVIEW_WORLD_MAP_HIDE_LAST = 131;

// ---- state flags ---------------------------------------------------------------

constexpr u32 GMVIEW_FLAG_POINTER_MOVED = 0x1;        // since the last hover pick
constexpr u32 GMVIEW_FLAG_HOVER_FORCED = 0x2;         // a window forces the hover (0x10000185)
constexpr u32 GMVIEW_FLAG_SKILL_EVENT_LOG = 0x4;      // developer skill-event log
constexpr u32 GMVIEW_FLAG_EXAMINE = 0x8;              // examine mode of game masters
constexpr u32 GMVIEW_FLAG_MATCH_CREATED = 0x10;       // match score frame created
constexpr u32 GMVIEW_FLAG_TITLE_AFTER_CINEMATIC = 0x20;
constexpr u32 GMVIEW_FLAG_TITLE_AFTER_GUILD = 0x40;
constexpr u32 GMVIEW_FLAG_NO_SINGLE_CLICK = 0x80;     // flag preference 21 off
constexpr u32 GMVIEW_FLAG_POINTER_OVER = 0x100;
constexpr u32 GMVIEW_FLAG_DRAG_OVER = 0x200;          // a drag of kind 15 is over the view
constexpr u32 GMVIEW_FLAG_NO_CLICK_MOVE = 0x400;      // flag preference 23 off
constexpr u32 GMVIEW_FLAG_REFLECT_AGENTS = 0x800;     // agents drawn into the reflection pass
constexpr u32 GMVIEW_FLAG_REFLECTION = 0x1000;        // the map reported a reflection this frame
constexpr u32 GMVIEW_FLAG_NAMES_A = 0x4000;           // flag preference 89 / key 137
constexpr u32 GMVIEW_FLAG_NAMES_B = 0x8000;           // flag preference 90 / key 148
constexpr u32 GMVIEW_FLAG_TARGET_CALL = 0x10000;      // key 208 held
constexpr u32 GMVIEW_FLAG_DEV_CONCISE = 0x20000;      // developer key D held
constexpr u32 GMVIEW_FLAG_OPENED_IN_CINEMATIC = 0x40000;
constexpr u32 GMVIEW_FLAG_WORLD_MAP_OPEN = 0x80000;

// Create parameter: a pointer to the UI state frame's mission-connect flags;
// bit 0 = the map was entered inside a cinematic, without a loading screen.
constexpr u32 GMVIEW_CREATE_IN_CINEMATIC = 0x1;

// ---- child ids -------------------------------------------------------------------

constexpr u32 CONTROL_ANIM_MONITOR = 0;
constexpr u32 CONTROL_CINEMATIC_EFFECTS = 1;
constexpr u32 CONTROL_FEAT_NOTICE = 2;
constexpr u32 CONTROL_FEAT_NOTICE_2 = 3;
constexpr u32 CONTROL_ERROR_TEXT = 4;
constexpr u32 CONTROL_LABEL = 6;  // the map title and guild-name labels (a free id)
constexpr u32 CONTROL_PERF = 7;
constexpr u32 CONTROL_QUEST_COMPLETE = 8;
constexpr u32 CONTROL_OVERLAY = 9;
constexpr u32 CONTROL_BOOK = 10;
constexpr u32 CONTROL_BUNDLE = 11;
constexpr u32 CONTROL_CHAT = 12;
constexpr u32 CONTROL_COMPASS = 13;
constexpr u32 CONTROL_DAMAGE_MONITOR = 14;
constexpr u32 CONTROL_CLOCK = 15;
constexpr u32 CONTROL_DEV_SOUND = 16;
constexpr u32 CONTROL_DEV_TEXT = 17;
constexpr u32 CONTROL_DIALOG_FIRST = 18;  // floating dialog d is child d + 18
constexpr u32 CONTROL_DIALOG_LAST = 74;
constexpr u32 CONTROL_EFFECTS = 75;
constexpr u32 CONTROL_DISTRICT = 76;
constexpr u32 CONTROL_DN_STAT = 77;
constexpr u32 CONTROL_LEVEL_PROGRESS = 79;
constexpr u32 CONTROL_MISSION_PROGRESS = 84;
constexpr u32 CONTROL_MISSION_STATUS = 85;
constexpr u32 CONTROL_OBSERVE_AUTO = 86;
constexpr u32 CONTROL_RETURN_CONFIRM = 87;
constexpr u32 CONTROL_OBSERVED_PARTIES = 88;
constexpr u32 CONTROL_PARTY_MAIN = 89;
constexpr u32 CONTROL_PARTY_REDIRECT = 90;
constexpr u32 CONTROL_DROP_CONFIRM = 91;
constexpr u32 CONTROL_NPC_DIALOGUE_1 = 92;
constexpr u32 CONTROL_NPC_DIALOGUE_2 = 93;
constexpr u32 CONTROL_BLURB = 94;
constexpr u32 CONTROL_HINT = 95;
constexpr u32 CONTROL_NOTIFY_TEXT = 96;
constexpr u32 CONTROL_UNLOCK_BLURB = 97;
constexpr u32 CONTROL_SALVAGE_CONFIRM = 98;
constexpr u32 CONTROL_SALVAGE_START = 99;
constexpr u32 CONTROL_SCORE_SUMMARY = 100;
constexpr u32 CONTROL_SKILL_BAR = 101;
constexpr u32 CONTROL_SKILL_MONITOR = 102;
constexpr u32 CONTROL_SKILL_UPKEEP = 103;
constexpr u32 CONTROL_SKILL_WARMUP = 104;
constexpr u32 CONTROL_GOLD_AMOUNT = 105;
constexpr u32 CONTROL_SPLIT_STACK = 106;
constexpr u32 CONTROL_SPLIT_TO_BAG = 107;
constexpr u32 CONTROL_STAT_ENERGY = 108;
constexpr u32 CONTROL_STAT_HEALTH = 109;
constexpr u32 CONTROL_START_MENU_BAR = 110;
constexpr u32 CONTROL_TARGET = 111;
constexpr u32 CONTROL_BTN_TRADE = 112;
constexpr u32 CONTROL_WEAPON_BAR = 113;
constexpr u32 CONTROL_START_MENU_ITEM_FIRST = 114;  // start-menu item n is child n + 114
constexpr u32 CONTROL_START_MENU_ITEM_LAST = 130;
constexpr u32 CONTROL_WORLD_MAP = 133;
constexpr u32 CONTROL_PARTY_SPAWNED = 134;  // observer mode; several may exist
// The HUD customisation page may create its placement handles from here on.
constexpr u32 CONTROL_CUSTOMIZE_FIRST_FREE = 135;

// Ranged child ids, built by GmViewChildCode(range, agent or player).
constexpr u32 GMVIEW_RANGE_AGENT_TEXT = 0x01000000;  // names, numbers, model texts
constexpr u32 GMVIEW_RANGE_MONOLOGUE = 0x02000000;
constexpr u32 GMVIEW_RANGE_SPEECH = 0x03000000;
constexpr u32 GMVIEW_RANGE_PARTY_TEXT = 0x04000000;  // over other players' characters
constexpr u32 GMVIEW_RANGE_SIZE = 0x01000000;

// ---- floating dialogs --------------------------------------------------------------

// Index d of s_floatingDialogs; the dialog is child d + 18.
constexpr u32 DLG_AGENT_COMMANDER_0 = 0;  // hero commanders of hero slots 0..6
constexpr u32 DLG_AGENT_COMMANDERS = 7;   // number of hero commanders
constexpr u32 DLG_ANNOUNCEMENT = 7;
constexpr u32 DLG_ATTRIBUTES = 8;
constexpr u32 DLG_AUTO_TOURN = 9;
constexpr u32 DLG_DECK_BUILDER = 10;
constexpr u32 DLG_DYE = 11;
constexpr u32 DLG_FEAT_BOARD = 12;
constexpr u32 DLG_FRIENDS = 13;
constexpr u32 DLG_GUILD = 14;
constexpr u32 DLG_HAIR_STYLE = 15;
constexpr u32 DLG_HELP_GUIDE = 16;
constexpr u32 DLG_INVENTORY = 17;
constexpr u32 DLG_INV_ACCOUNT = 18;
constexpr u32 DLG_INV_AGGREGATE = 19;
constexpr u32 DLG_INV_AUXILIARY = 20;
constexpr u32 DLG_INV_EQUIP_SET = 21;
constexpr u32 DLG_INV_UPGRADE = 22;
constexpr u32 DLG_MAP_WINDOW = 23;
constexpr u32 DLG_MERCENARY_ROSTER = 24;
constexpr u32 DLG_NPC_INTERACT = 25;
constexpr u32 DLG_OBSERVE_SELECT = 26;
constexpr u32 DLG_PARTY_BATTLE = 27;
constexpr u32 DLG_PARTY_MINIONS = 28;
constexpr u32 DLG_PARTY_SEARCH = 29;
constexpr u32 DLG_PET_COMMANDER_PLAYER = 30;
constexpr u32 DLG_PET_COMMANDER_HERO_0 = 31;  // pets of hero slots 0..6
constexpr u32 DLG_PVP_ITEM_CREATE = 38;
constexpr u32 DLG_QUEST = 39;
constexpr u32 DLG_SALVAGE = 40;
constexpr u32 DLG_SCORE_CHART = 41;
constexpr u32 DLG_SELECT_MISSION = 42;
constexpr u32 DLG_SKILL_CAPTURE = 43;
constexpr u32 DLG_SKILL_PLACE = 44;
constexpr u32 DLG_SKILL_TOME = 45;
constexpr u32 DLG_TEMPLATES_CODE_EQUIP = 46;
constexpr u32 DLG_TEMPLATES_CODE_SKILL = 47;
constexpr u32 DLG_TEMPLATES_LOAD_EQUIP = 48;
constexpr u32 DLG_TEMPLATES_LOAD_SKILL = 49;
constexpr u32 DLG_TEMPLATES_MANAGE = 50;
constexpr u32 DLG_TEMPLATES_SAVE_EQUIP = 51;
constexpr u32 DLG_TEMPLATES_SAVE_SKILL = 52;
constexpr u32 DLG_TRADE = 53;
constexpr u32 DLG_VENDOR = 54;
constexpr u32 DLG_VENDOR_NPC = 55;  // "NPCInteract" with the vendor procedure
constexpr u32 DLG_VOTE = 56;
constexpr u32 GMVIEW_FLOATING_DIALOGS = 57;

// "None" values of the table's columns.
constexpr u32 GMVIEW_NO_TITLE = 100298;
// CONST_KEY_TERM (298, game/const/const.h): no key command.
constexpr u32 START_MENU_ITEMS = 17;    // no start-menu item
constexpr u32 GMVIEW_NO_WINDOW_PREF = 102;
// Persist word bits.
constexpr u32 GMVIEW_PERSIST_VISIBLE = 0x1;  // visible bit kept and restored
constexpr u32 GMVIEW_PERSIST_ALWAYS = 0x2;   // restored without a start-menu item
// Window preferences the table does not name.
constexpr u32 GMVIEW_PREF_PARTY_WINDOW = 72;
constexpr u32 GMVIEW_PREF_VENDOR = 92;

// ---- the state record ----------------------------------------------------------------

struct GmViewState {
  u32 flags = 0;
  u8 hideMask[CONTROL_DIRECTLY_MAPPED_TERM] = {};
  float cameraPosition[3] = {};
  float cameraTarget[3] = {};
  float cameraFov = 0.0f;
  float pointer[2] = {};        // window fractions
  u32 screenSize[2] = {};       // 0 after destruction
  u32 upgrade[4] = {};          // item, upgrade component, target slot, fourth word
  u32 salvage[2] = {};          // the salvaged item and the salvage kit (UI_MSG_SALVAGE)
  u32 vendorAgent = 0;
  u32 lastTradeTime = 0;        // millisecond clock; creation time - 60000
  float attackHint = 0.0f;      // +1 per attack order, -1 per second
  u32 hoveredKind = 0;          // 0, 219, 512 or 1024
  u32 pickCounter = 0;          // picking runs on every fourth world pass
  u32 observerPartyFrames = 0;  // spawned party frames (child 134)
  s32 devPreset = -1;           // developer post-processing preset, -1 off
  u32 devMapDataIndex = 0;
  // Filled by the world pass, drawn by the scene render; emptied, never freed.
  TArray<HHandle> agentModels;
  TArray<HHandle> overlays;
};

GmViewState* GmViewGetState();

inline bool GmViewHasFlag(u32 flag) {
  return (GmViewGetState()->flags & flag) != 0;
}

// Hide-mask helpers on the state alone (no frame is touched).
inline bool GmViewIsHiddenBy(u32 controlCode, u32 showType) {
  return controlCode < CONTROL_DIRECTLY_MAPPED_TERM && showType < SHOW_TYPES &&
         (GmViewGetState()->hideMask[controlCode] & (1u << showType)) != 0;
}
inline bool GmViewIsMaskedHidden(u32 controlCode) {
  return controlCode < CONTROL_DIRECTLY_MAPPED_TERM && GmViewGetState()->hideMask[controlCode] != 0;
}
