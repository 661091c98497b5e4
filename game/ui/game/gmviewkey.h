// The game view's key commands and selection. The game view binds every key
// action it serves to itself (the keys work without the keyboard focus),
// turns key downs and ups into commands, and turns a selection
// (UI_MSG_GAME_SELECT, by a click in the world, a party window or a key)
// into the agent view's manual target, the server's interaction message and
// the world action of the core actions. Game masters have developer
// commands on Ctrl+Shift keys. Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// ---- selection ----
constexpr u32 UI_MSG_GAME_SELECT = 0x100000b1;
constexpr u32 UI_MSG_GAME_SELECT_PLAYER = 0x100000b2;  // a player id instead of the agent

struct UiMsgGameSelect {
  static constexpr u32 FLAG_DBL_CLICK = 1;
  static constexpr u32 FLAG_DUE_TO_CLICK = 2;
  static constexpr u32 FLAG_NO_INTERACT = 4;
  u32 selectFlags;
  u32 agentId;  // the player id for UI_MSG_GAME_SELECT_PLAYER
};

// Key action codes: CONST_KEY_FIRST (128) .. 297 bindable, 298..306 fixed.
constexpr u32 GMVIEW_KEY_CALL_MODIFIER = 208;  // held: selecting never acts
constexpr u32 GMVIEW_KEY_CALL_TARGET = 148;    // held with a double click: call the target
// The call key: an OS key bound to key action 148 is down (never while
// observing).
bool GmIsCallKeyDown();

// The world actions of the core actions: 0 attack, 1 interact, 2 talk,
// 3 item, 4 trade, 5 gadget; 6 none.
constexpr u32 GMVIEW_WORLD_ACTION_NONE = 6;
// The default world action for a target and the performer of a world
// action belong to the core actions, which install them here; without them
// the default is none and nothing is performed.
struct GmViewCoreActions {
  u32 (*getDefault)(u32 target);                           // 0..5, 6 none
  void (*doWorld)(u32 worldAction, u32 target, u32 noCall);  // worldAction < 6
};
void GmViewSetCoreActions(const GmViewCoreActions* actions);

// What the world action of a selection depends on, and the choice.
struct GmActInputs {
  u32 viewFlags;          // the game view's state flags
  u32 selectFlags;
  bool attackOnly;
  bool hasControlled;     // a controlled character exists
  bool controlledDead;    // its status has flag 0x10
  bool isControlled;      // the agent is the controlled character
  u32 kind;               // AvGetKind of the agent
  u32 allegiance;         // of a character
  u32 defaultAction;      // the core actions' default, 6 none
};
u32 GmViewChooseWorldAction(const GmActInputs& in);

void GmViewActOnAgent(u32 agent, bool attackOnly, u32 selectFlags);
void GmViewInteractPlayer(u32 agent, u32 player);
bool GmCheckAgentAccess(u32 agent);
bool GmCheckPlayerAccess(u32 player);
// Steps 1..4 of a selection of an agent (0x100000b1) or a player (0x100000b2).
void GmViewSelectAgent(const UiMsgGameSelect& msg);
void GmViewSelectPlayer(const UiMsgGameSelect& msg);
// One attack order counted towards the attack hint.
void GmViewCountAttackOrder();

// ---- party ----
void GmViewTargetPartySlot(u32 position);
void GmViewCyclePartyTarget(bool forward);
void GmViewShowParty(u32 frame, bool show);
void GmViewToggleParty(u32 frame);

// ---- keys ----
void GmViewBindKeys(u32 frame);
void GmViewBindDevKeys(u32 frame);
u32 GmViewOnKeyDown(u32 frame, const FrameKeyMsg* key);
u32 GmViewOnKeyUp(u32 frame, const FrameKeyMsg* key);
// Handled keys return true and stop the key. Only for game masters and only
// with exactly Ctrl+Shift held.
bool GmViewDevCommand(u32 frame, u32 key, u32 modifiers);
void GmViewUpdateNameFilter();
// The name-display union of flags 0x4000 and 0x8000 (for tests as well).
u32 GmViewNameFilterFor(u32 viewFlags, bool gameMap, bool observer);
void GmViewHeroUseSkill(u32 heroSlot, u32 hotKey);
void GmViewCompassCommand(u32 frame, u32 key);

// ---- items ----
// UI message 0x100000fb {kind, item, three material items}: the server's
// salvage offer for the item a kit was used on (0: no material).
struct GmSalvageRecord {
  u32 kind;
  u32 item;
  u32 materials[3];
};
void GmViewSalvageItem(u32 frame, const GmSalvageRecord& record);
