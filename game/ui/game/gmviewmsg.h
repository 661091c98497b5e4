// The game view's UI message handling: one dispatch table of every UI
// message the game view answers (agent texts, camera, cinematics, screen
// effects, selection, chat notices, HUD popups, floating dialogs, party,
// preferences), registered at creation and dispatched from GmViewProc. A
// handler reads its payload with the record layout of the message and
// answers 0 unless it is a query.
//
// Values that come from the server through the game modules (agent ids that
// become child ids, hero behaviour modes, skill and effect ids, screen-effect
// presets, account features) are range-checked here, where they enter the
// interface: a bad one is logged with the message id and the message is
// dropped. A handler whose target window is not built yet does what it can
// (bookkeeping, destroying, forwarding to an existing child) and skips the
// rest; messages whose target child is absent are dropped.
// Main thread only.
#pragma once

#include "base/rtl/types.h"

// Registers the game view for every message of the table except the
// monologue (0x10000017, registered while no cinematic runs) and the
// developer skill-event log (0x10000023..0x10000027, registered while the
// log is on).
void GmViewRegisterMessages(u32 frame);
// The handler of msgId; 0 for a message the game view does not handle.
u32 GmViewOnUiMessage(u32 frame, u32 msgId, void* msg, void* param);
// Whether msgId is in the table (for tests and the frame procedure).
bool GmViewHandlesUiMessage(u32 msgId);
// The table's ids in their order.
u32 GmViewUiMessageCount();
u32 GmViewUiMessageAt(u32 index);

// The monologue bubble over an agent (child 0x02000000 + agent).
struct GmMonologue {
  u32 agent;
  const char16_t* text;  // coded
  u32 ms;
  u32 kind;  // 0 from a speech line, 1 from a player's line
};
void GmViewCreateMonologue(u32 frame, const GmMonologue& record);

// "/.examine %u" with the selected target, for game masters.
void GmViewExamineTarget();
// The chat command that examines an agent; holds every 32-bit id.
constexpr u32 GMVIEW_EXAMINE_CHARS = 24;
void GmViewFormatExamine(char16_t (&out)[GMVIEW_EXAMINE_CHARS], u32 agent);

// Screen-effect presets of UI message 0x10000034 and the developer key F7.
constexpr u32 GMVIEW_SCREEN_EFFECT_PRESETS = 9;
struct GmScreenEffectPreset {
  float low;
  float high;
  float blur;
  float radius1;
  float radius2;
  float tint;
  u8 colour[3];  // R, G, B
};
const GmScreenEffectPreset& GmViewScreenEffectPreset(u32 preset);
// The values a preset gives at an amount (amount squared for presets other
// than 0): levels, tint amount and ARGB colour, blur.
struct GmScreenEffect {
  float levels[2];
  float tint;
  u32 colour;
  float blur[3];
};
GmScreenEffect GmViewScreenEffectValues(u32 preset, float amount);
// Applies a preset (amount 0 blends the effect out over 1 s).
void GmViewApplyScreenEffect(u32 preset, float amount);

// {item, bag, slot or 255, split}: the split dialog or a move of the stack.
struct GmMoveItem {
  u32 item;
  u32 bag;
  u32 slot;
  u32 split;
};
void GmViewMoveItem(u32 frame, const GmMoveItem& record);
