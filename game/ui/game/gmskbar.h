// The skill bar: the eight hot keys of one agent's skill bar as square
// slots, each drawing its skill with the skill image control. A click uses
// the skill (in a game map) or starts a drag; drops rearrange the bar or add
// a skill from the skills windows (in an outpost). On the outpost bar
// (style 0x2000) a click asks the game view for the deck builder on the
// bar's agent (UI_MSG_DECK_BUILDER_OPEN), and the slots are darkened while
// the deck builder is open. The bar keeps no skill state of its own: every
// value is read from the character client and every change is a request to
// it, which shows when its UI messages come back.
// The game view creates the player's bar as its HUD child 101 "SkillBar".
// Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 SKILL_BAR_SLOTS = 8;
constexpr u32 SKILL_SLOT_CHILD_IMAGE = 2;
constexpr u32 SKILL_SLOT_CHILD_DARKENER = 0;  // while the deck builder is open

// Styles of the container (the slots take the low three).
constexpr u32 SKILL_SLOT_STYLE_ALWAYS_TIP = 0x1000;
constexpr u32 SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON = 0x2000;
constexpr u32 SKILL_SLOT_STYLE_USABLE = 0x4000;
constexpr u32 SKILL_BAR_STYLE_BACKGROUND = 0x8000;
constexpr u32 SKILL_BAR_STYLE_SINGLE_ROW = 0x10000;
constexpr u32 SKILL_SLOT_STYLES = 0x1000 | 0x2000 | 0x4000;

// Control messages of the container.
constexpr u32 SKILL_BAR_MSG_GET_ICON_DIMS = 70;  // param: float[2]
constexpr u32 SKILL_BAR_MSG_SET_AGENT = 71;      // msg: u32* agent
// Control messages of a slot.
constexpr u32 SKILL_SLOT_MSG_SET_AGENT = 70;  // msg: u32* agent
constexpr u32 SKILL_SLOT_MSG_SET_MODE = 71;   // msg: u32[2] {edge, type}

constexpr u32 MODE_EDGE_BOTTOM = 0;
constexpr u32 MODE_EDGE_LEFT = 1;
constexpr u32 MODE_EDGE_RIGHT = 2;
constexpr u32 MODE_EDGE_TOP = 3;
constexpr u32 MODE_EDGES = 4;
constexpr u32 MODE_TYPE_LOCKED = 0;    // game map
constexpr u32 MODE_TYPE_UNLOCKED = 1;  // outpost
constexpr u32 MODE_TYPES = 2;

// A skill drag (drag kind 8) carries this record; hot key 8 is a skill
// dragged from outside a bar.
constexpr u32 MOUSE_OP_DRAG_SKILL = 8;
constexpr u32 SKILL_DRAG_FROM_OUTSIDE = 8;
struct GmSkillDrag {
  u32 skillId;
  u32 agentId;
  u32 hotKeyIndex;
};
constexpr s32 SKILL_DRAG_ACCEPTED = 3;
constexpr s32 SKILL_DRAG_TAKEN = 5;  // a target's result: the source empties its key

constexpr u32 SKILL_KEY_LABEL_NONE = 117;
constexpr u32 SKILL_KEY_ACTION_FIRST = 164;  // key actions 164..171 use hot keys 0..7

// The background art of the mode rows: a bar along the bottom or top edge,
// a bar at a side; in a game map and in an outpost.
constexpr u32 SKILL_BAR_ART_LOCKED_HORZ = 330102;
constexpr u32 SKILL_BAR_ART_LOCKED_VERT = 330103;
constexpr u32 SKILL_BAR_ART_UNLOCKED_HORZ = 330104;
constexpr u32 SKILL_BAR_ART_UNLOCKED_VERT = 330105;

// One row of the mode table (type × 4 + edge). The bar draws the archive's
// art file `artId`; `artPath` is the art's name.
struct SkillBarModeEntry {
  u32 artId;
  const char16_t* artPath;
  u32 artDims[2];
  float insets[4];  // left, lower, right, upper
  u32 tipCodes[2];
  float tipOffset[2];
  u32 mirror;  // bit 0 left-right, bit 1 top-bottom
};
const SkillBarModeEntry& GmSkillBarModeEntry(u32 type, u32 edge);

struct GmSkillBarGrid {
  u32 columns;
  u32 rows;
  float size;
};
// |w / h − c² / 8|, the mismatch of a c × 8/c grid.
float GmSkillBarGridCost(float width, float height, u32 columns);
GmSkillBarGrid GmSkillBarComputeGrid(float width, float height, bool singleRow);
// The lower-left corner of slot i in a bar of the given height.
void GmSkillBarSlotPos(const GmSkillBarGrid& grid, u32 slot, float height, float out[2]);
// The edge a placed bar is at.
u32 GmSkillBarChooseEdge(const FramePlacedMsg& placed);

// The recharge pair {remaining, total} of a hot key from its remaining ms
// and the skill's recharge seconds.
void GmSkillSlotRechargePair(u32 skill, u32 remainingMs, u32 skillRechargeSeconds, float out[2]);
// The lowest key index whose action uses the hot key; SKILL_KEY_LABEL_NONE
// when none.
u32 GmSkillSlotKeyLabel(const u32 remap[SKILL_KEY_LABEL_NONE], u32 hotKey);
// Whether a slot showing `slotSkill` of `slotAgent` takes a drag; `map` is
// the mission client's map kind (1 game map).
bool GmSkillSlotAcceptsDrag(u32 slotAgent, u32 slotSkill, u32 map, const GmSkillDrag& drag);

// Where a skill from outside goes: the hot key to empty first (copy 0's
// key when every allowed copy is in use, else CHAR_SKILLBAR_KEYS), the
// copy to use, and whether the conflicting keys are cleared.
struct GmSkillPlacePlan {
  bool place;          // false: nothing happens (no copy allowed)
  u32 moveFromKey;     // 8: none
  u32 copy;
  bool clearConflicts;
};
GmSkillPlacePlan GmSkillSlotPlanPlace(const u32 skills[SKILL_BAR_SLOTS],
                                      const u32 copies[SKILL_BAR_SLOTS], u32 skill, u32 allowed);

u32 GmSkillBarProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmSkillSlotProc(const FrameMsgHeader* hdr, void* msg, void* param);
