// The skill tooltip (GmTipSkillProc): the tooltip frame that skill slots and
// skill lists register for a skill. It shows the skill's name, one stat
// figure per cost or time the skill has and the description at the right
// attribute level, with a line on switching a hero's use of the skill.
//
// The character action menu (GmCharActionProc): a button class that opens a
// list of up to GM_CHAR_ACTIONS actions about a named character, chosen by a
// click or by dragging onto an item and releasing.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Tooltip create record (the tooltip parameter of FrameSetTooltip).
struct TipSkillMsgCreate {
  // Tip flags: bit 0 the hero hint to switch the skill on, bit 1 the hint
  // to switch it off (a hero's slot whose flag is set); never both.
  static constexpr u32 FLAG_SHOW_DISABLE_AI_HINT = 1;
  static constexpr u32 FLAG_SHOW_ENABLE_AI_HINT = 2;
  u32 skillId;     // not 0
  u32 tipFlags;
  u32 powerType;   // 0 the agent's level, 1 the level range, 2 attribLevel
  u32 agentId;
  u32 attribLevel;
};
u32 GmTipSkillProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Children of the skill tooltip: stat figures by stat type (0..9), then the
// description and the name.
constexpr u32 GM_TIP_SKILL_CHILD_DESC = 11;
constexpr u32 GM_TIP_SKILL_CHILD_NAME = 12;

// The tooltip's description text for a record (with the hero hint line).
std::u16string GmTipSkillDescription(const TipSkillMsgCreate& rec);

// Character action menu. Create record {action mask (bits 0..5), name}; the
// button tells its parent the chosen action index with notification 9.
constexpr u32 GM_CHAR_ACTIONS = 6;
constexpr u32 GM_CHAR_ACTION_NOTIFY_CHOSEN = 9;
constexpr u32 GM_CHAR_ACTION_NAME_CHARS = 20;
struct GmCharActionCreate {
  u32 actionMask;
  char16_t name[GM_CHAR_ACTION_NAME_CHARS + 1];
};
u32 GmCharActionProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmCharActionItemProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The text id of action index 0..5.
u32 GmCharActionTextId(u32 action);
