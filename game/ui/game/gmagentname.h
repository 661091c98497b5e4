// The agent name control: who an agent is in one line, the profession
// abbreviations with the level (the profession line, child 1) followed by
// the name (child 0). It follows the agent's view, level, professions and
// name through the agent view's and the character client's UI messages,
// only for the agent it shows; while marked absent neither text changes
// and both catch up when it is present again. Interactive thread only.
#pragma once

#include <string>

#include "engine/frame/frame.h"

constexpr u32 AGENT_NAME_CHILD_NAME = 0;
constexpr u32 AGENT_NAME_CHILD_PROFESSION = 1;

// Styles.
constexpr u32 AGENT_NAME_STYLE_NO_LEVEL = 0x1000;
constexpr u32 AGENT_NAME_STYLE_PROFESSION_ONLY = 0x2000;  // no name child
constexpr u32 AGENT_NAME_STYLE_HALF_OPACITY = 0x4000;
constexpr u32 AGENT_NAME_STYLE_CHARACTER = 0x8000;  // professions whatever the agent's kind

// Control messages.
constexpr u32 AGENT_NAME_MSG_SET_AGENT = 70;     // msg: agent id (0 none)
constexpr u32 AGENT_NAME_MSG_SET_COLOR = 71;     // msg: const u32* ARGB
constexpr u32 AGENT_NAME_MSG_SET_PRESENT = 72;   // msg: 0 absent, else present
constexpr u32 AGENT_NAME_MSG_SET_FLAGS = 73;     // msg: text flags of both texts
constexpr u32 AGENT_NAME_MSG_SET_PLAYER = 74;    // msg: player id (0 none)
constexpr u32 AGENT_NAME_MSG_SET_NAME = 75;      // msg: coded text
constexpr u32 AGENT_NAME_MSG_SET_PROFESSIONS = 76;  // msg: const GmAgentNameProfessions*

struct GmAgentNameProfessions {
  u32 primary;
  u32 secondary;
  s32 level;  // -1 none
};

u32 GmAgentNameProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The profession line as coded text: "primary/secondary level", without a
// level for -1, text 1 for no profession and no level.
std::u16string GmGetProfessionText(u32 primary, u32 secondary, s32 level);
// The same for an agent's view (its level only when asked).
std::u16string GmAgentGetProfessionText(u32 agent, bool withLevel);
