// The effect floater: an image that the effect monitor launches when an icon
// appears and animates along three key tracks (opacity, position, scale);
// it notifies its parent 6 when the longest track has run out. The upkeep
// information: the tooltip of a maintained effect's icon (the skill's name,
// the caster's name and a fixed line). The agent status dot: up to five
// 16-unit marks after an agent's name (four status flags and the combo
// state), a child of the agent status control.
#pragma once

#include "base/rtl/handle.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmodel.h"

// ---- the effect floater ----
// A scalar key: duration from the previous key (the first key's is
// ignored: it starts at 0), easing of the segment ending at it (1 linear,
// 2 cubic, 3 cube root, anything else holds the previous value), value.
struct GmFloaterScalarKey {
  float duration;
  u32 easing;
  float value;
};
struct GmFloaterPointKey {
  float duration;
  u32 easing;
  float x, y;
};
// Create parameter of GmEffectFloaterProc; the model is duplicated, the
// tracks copied. With style GM_EFFECT_FLOATER_STYLE_RELATIVE the position
// and size are fractions of the parent's size.
struct GmEffectFloaterCreate {
  HGrModel model;
  float left, lower, right, upper;  // the art rectangle of the model
  float width, height;              // the image's size at scale 1
  const GmFloaterScalarKey* opacity;
  u32 opacityCount;
  const GmFloaterPointKey* position;
  u32 positionCount;
  const GmFloaterScalarKey* scale;
  u32 scaleCount;
};
constexpr u32 GM_EFFECT_FLOATER_STYLE_RELATIVE = 0x1000;
constexpr u32 GM_EFFECT_FLOATER_NOTIFY_DONE = 6;
constexpr u32 GM_EFFECT_FLOATER_LAYER = 5;
u32 GmEffectFloaterProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Keys whose durations were turned into times (time of key i = sum of the
// durations of keys 1..i). Evaluation at time t: at or after the last key
// the last value; otherwise between the keys around t by the later key's
// easing. No keys: `fallback`.
void GmEffectFloaterTimes(GmFloaterScalarKey* keys, u32 count);
void GmEffectFloaterTimes(GmFloaterPointKey* keys, u32 count);
float GmEffectFloaterEvalScalar(const GmFloaterScalarKey* keys, u32 count, float t, float fallback);
void GmEffectFloaterEvalPoint(float out[2], const GmFloaterPointKey* keys, u32 count, float t);

// The state of a floater (false for a frame that is not one).
struct GmEffectFloaterState {
  float elapsed, duration;
  float opacity, scale;
  float position[2];
  bool done;
};
bool GmEffectFloaterGetState(u32 frameId, GmEffectFloaterState* out);

// ---- the upkeep information ----
// Create parameter of GmUpkeepInfoProc (the buff id is not shown).
struct GmUpkeepInfoCreate {
  u32 buff;
  u32 skill;
  u32 caster;
};
constexpr u32 GM_UPKEEP_INFO_CHILD_SKILL = 0;
constexpr u32 GM_UPKEEP_INFO_CHILD_CASTER = 1;
constexpr u32 GM_UPKEEP_INFO_CHILD_LINE = 2;
// Text of an unknown caster and the fixed last line.
constexpr u32 GM_UPKEEP_INFO_TEXT_NO_CASTER = 704;
constexpr u32 GM_UPKEEP_INFO_TEXT_LINE = 1114;
u32 GmUpkeepInfoProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the agent status dot ----
// Children: 1 to 4 the status marks, 0 the combo mark; each a 16-unit
// image shown from the right edge leftward in child order.
constexpr u32 GM_STATUS_DOT_CHILD_COMBO = 0;
constexpr u32 GM_STATUS_DOT_STATUS_CHILDREN = 4;
constexpr u32 GM_STATUS_DOT_SIZE = 16;
// The status flags of children 1 to 4; any of them in a change mask.
constexpr u32 GM_STATUS_DOT_FLAGS[GM_STATUS_DOT_STATUS_CHILDREN] = {0x80, 0x2, 0x800, 0x8000};
constexpr u32 GM_STATUS_DOT_FLAG_MASK = 0x8882;
// Combo states 1 to 3 show combo cells 0 to 2.
constexpr u32 CHAR_COMBO_STATES = 4;
constexpr u32 GM_STATUS_DOT_ART_STATUS = 391311;
constexpr u32 GM_STATUS_DOT_ART_COMBO = 391312;
// Control message 70 (msg: const u32* agent id) shows another agent.
constexpr u32 GM_STATUS_DOT_MSG_SET_AGENT = 70;
u32 GmAgentStatusDotProc(const FrameMsgHeader* hdr, void* msg, void* param);
void GmAgentStatusDotSetAgent(u32 frameId, u32 agent);
