// Two small pieces of the character panels: the character stat line
// (GmCharStatProc: a label and the stat's value, following its changes) and
// the attribute line's tooltip (GmTipCharAttribProc, gmtipcharattrib: level,
// refund, cost and missing points).
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Create parameter: the stat index (u32*) below CHAR_STATS.
u32 GmCharStatProc(const FrameMsgHeader* hdr, void* msg, void* param);
constexpr u32 GM_CHAR_STAT_CHILD_LINE = 0;
// The stat line's label and its tooltip's coded texts.
u32 GmCharStatLabelTextId(u32 stat);
std::u16string GmCharStatTipText(u32 stat);

// Create record {agent, attribute}; the tooltip frame's styles choose the
// parts: the level, the refund for lowering and the cost of raising.
struct GmTipCharAttribCreate {
  u32 agent;
  u32 attribute;
};
constexpr u32 GM_TIP_CHAR_ATTRIB_STYLE_LEVEL = 0x1000;
constexpr u32 GM_TIP_CHAR_ATTRIB_STYLE_LOWER = 0x2000;
constexpr u32 GM_TIP_CHAR_ATTRIB_STYLE_RAISE = 0x4000;
constexpr float GM_TIP_CHAR_ATTRIB_WIDTH = 400;
u32 GmTipCharAttribProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The tooltip's coded text for those styles.
std::u16string GmTipCharAttribBuild(u32 agent, u32 attribute, u32 styles);
