// Core actions: what the player can do to the agent he has targeted. Six
// world actions (attack, interact or approach, talk, the item action, a
// message for other windows such as the trade button, the gadget action)
// and calling the target out to the party. This module decides which
// actions a target offers, in which order and which is its default, performs
// them through the character client, and owns the core-action control: a
// small button with a drop menu that lists the offered actions.
//
// The game view uses the default and the world-action performer directly
// (it installs GmCoreActionGetDefault and GmCoreActionDoWorld with
// GmViewSetCoreActions). Everything runs on the event-pump thread. Targets
// are agent ids the caller checked; an invalid target gives the empty list
// and the menu's placeholder entry, never an assertion.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Core action numbers: 0..30; 3 calls the target; 24..29 are world actions
// 0..5. 31 codes the placeholder entry of an empty menu.
constexpr u32 CORE_ACTIONS = 31;
constexpr u32 CORE_ACTION_CALL_TARGET = 3;
constexpr u32 CORE_ACTION_WORLD_FIRST = 24;
constexpr u32 CORE_ACTION_WORLD_TERM = 30;
constexpr u32 CORE_ACTION_EMPTY = 31;
constexpr u32 WORLD_ACTIONS = 6;
constexpr u32 WORLD_ACTION_ATTACK = 0;
constexpr u32 WORLD_ACTION_INTERACT = 1;
constexpr u32 WORLD_ACTION_TALK = 2;
constexpr u32 WORLD_ACTION_ITEM = 3;
constexpr u32 WORLD_ACTION_MESSAGE = 4;  // UI message 0x100001A0 {target}
constexpr u32 WORLD_ACTION_GADGET = 5;
constexpr u32 WORLD_ACTION_NONE = 6;

// The message world action 4 broadcasts with the target agent: trade with it.
constexpr u32 UI_MSG_CORE_ACTION_TRADE = 0x100001A0;

// Menu texts.
constexpr u32 CORE_ACTION_TEXT_ATTACK = 38887;
constexpr u32 CORE_ACTION_TEXT_CALL = 38888;
constexpr u32 CORE_ACTION_TEXT_EMPTY = 38889;
constexpr u32 CORE_ACTION_TEXT_INTERACT = 38890;  // a living character
constexpr u32 CORE_ACTION_TEXT_APPROACH = 38891;  // anything else
constexpr u32 CORE_ACTION_TEXT_TALK = 38892;
constexpr u32 CORE_ACTION_TEXT_ITEM = 38893;
constexpr u32 CORE_ACTION_TEXT_MESSAGE = 38894;
constexpr u32 CORE_ACTION_TEXT_GADGET = 38895;

// What the choice depends on, read from the clients by
// GmCoreActionReadInputs; the rules below take it alone.
struct GmCoreActionInputs {
  bool valid = false;           // AvValidate(target)
  bool observer = false;        // the local player observes
  bool isControlled = false;    // the target is the controlled character
  bool controlledDead = false;  // the controlled character's status has 0x10
  u32 kind = 0;                 // AvGetKind: 219 character, 512 gadget, 1024 item
  u32 statusFlags = 0;          // of a character target
  u32 allegiance = 0;           // of a character target
  u32 mapKind = 0;              // MissionCliGetMap: 0 outpost
  bool spirit = false;          // AvCharIsSpirit(target)
  bool canAttack = false;       // GmCoreActionCanAttack
  u32 linked = 0;               // AvCharGetLinkedChar(target)
};
GmCoreActionInputs GmCoreActionReadInputs(u32 target);
// The default world action 0..5, WORLD_ACTION_NONE for none.
u32 GmCoreActionDefaultFor(const GmCoreActionInputs& in);
// The offered world actions as a mask (bit w = world action w).
u32 GmCoreActionOfferedFor(const GmCoreActionInputs& in);
// The core actions offered, in menu order: the default first, the other
// world actions in display order, calling the target last; empty for an
// invalid target or an observer.
void GmCoreActionListFor(const GmCoreActionInputs& in, std::vector<u32>* list);
// The menu text of an action for a target that is (or is not) a living
// character: only 25 depends on it.
u32 GmCoreActionTextId(u32 action, bool livingCharacter);

// 1 when the controlled character, owned by nobody, holds a weapon of the
// kind that attacks (bit 25 of the item's flags word) in equip slot 0.
u32 GmCoreActionCanAttack();
u32 GmCoreActionGetDefault(u32 target);
// worldAction < 6 and a valid target; the call key calls the target out
// unless noCall is set.
void GmCoreActionDoWorld(u32 worldAction, u32 target, u32 noCall);

// ---- the control ----
constexpr u32 CORE_ACTION_NAME_CHARS = 20;  // with the terminator
struct GmCoreAction {
  u32 frameId = 0;
  struct {
    u32 agentId = 0;
    char16_t decodedName[CORE_ACTION_NAME_CHARS] = {};
  } m_target;
  u32 wordA = 0;
  u32 wordB = 0;
};
// Control messages of GmCoreActionProc.
constexpr u32 CORE_ACTION_MSG_SET_AGENT = 70;  // msg: agent id (FrameMsgValue)
constexpr u32 CORE_ACTION_MSG_SET_NAME = 71;   // msg: decoded name or null
constexpr u32 CORE_ACTION_MSG_SET_WORD_A = 72;
constexpr u32 CORE_ACTION_MSG_SET_WORD_B = 73;
constexpr u32 CORE_ACTION_CHILD_MENU = 0;
constexpr u32 CORE_ACTION_MENU_STYLES = 128;

u32 GmCoreActionProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The drop menu's button: a solid square coloured by its state.
u32 GmCoreActionButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Button states 1..5 (normal, hover, disabled, pushed, menu open) and their
// colours; 0 for any other state (nothing drawn).
u32 GmCoreActionStateColor(u32 state);
GmCoreAction* GmCoreActionGet(const FrameMsgHeader* hdr);
void GmCoreActionBuildList(const GmCoreAction* object, std::vector<u32>* list);
void GmCoreActionShowMenu(const GmCoreAction* object, u32 menuFrame);
void GmCoreActionPerform(const GmCoreAction* object, u32 action);
