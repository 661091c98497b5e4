// The agent view: the presentation side of the agent world. For every agent
// the movement simulation knows it keeps a view object that owns the
// agent's models, ground ring and nameplate state, advances them once per
// frame (AvUpdate) and hands their models to the game view for drawing
// (AvCollectRender). One agent view per process, alive between AvInit and
// AvShutdown; everything runs on the thread that pumps the event context
// and nothing locks. Views are held by the manager (avmanager.h); their
// common behaviour is IAgentView::CAgentData (avagent.h). The character
// client reaches this module only through the AvDriver table that AvInit
// installs (game/char/avdriver.h).
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

// View kinds; also the filter bits of agent queries.
constexpr u32 AV_KIND_CHAR = 219;
constexpr u32 AV_KIND_GADGET = 512;
constexpr u32 AV_KIND_ITEM = 1024;

// The mode word.
constexpr u32 AV_MODE_CINEMATIC = 0x1;
constexpr u32 AV_MODE_HOVER_OFF = 0x2;  // tested by the hover pick; set by no code here
constexpr u32 AV_MODE_OBSERVING = 0x4;

// UI messages of the agent view.
constexpr u32 UI_MSG_AGENT_CHAR_CREATED = 0x10000007;
constexpr u32 UI_MSG_AGENT_CHAR_DESTROYED = 0x10000008;
constexpr u32 UI_MSG_AGENT_STATUS_CHANGED = 0x10000009;
constexpr u32 UI_MSG_AGENT_FLOAT_TEXT = 0x1000000d;
constexpr u32 UI_MSG_AGENT_FLOAT_SKILL = 0x1000000f;
constexpr u32 UI_MSG_AGENT_FLOAT_NOTICE = 0x10000011;
constexpr u32 UI_MSG_AGENT_LEVEL_CHANGED = 0x10000014;
constexpr u32 UI_MSG_AGENT_NAMEPLATE_ADDED = 0x10000019;
constexpr u32 UI_MSG_AGENT_NAMEPLATE_REMOVED = 0x1000001a;
constexpr u32 UI_MSG_AGENT_NAMEPLATE_CHANGED = 0x1000001b;
constexpr u32 UI_MSG_AGENT_PROFESSIONS_CHANGED = 0x1000001d;
constexpr u32 UI_MSG_AGENT_CONTROLLED_CHANGED = 0x10000022;
constexpr u32 UI_MSG_AGENT_INIT_REPORTING = 0x1000006f;

// ---- life cycle ----
void AvInit();
void AvShutdown();
bool AvIsStarted();
void AvLogSave();

// ---- per frame ----
void AvUpdate(float seconds);
// Appends this frame's models to `list`; first and count give the agent
// views' own entries. The manager closes its entries at the next
// collection: hand them to the graphics core within the frame.
int AvCollectRender(float seconds, TArray<HHandle>* list, int* first, int* count);
void AvSetCamera(const Coord3f& eye, const Coord3f& target);
const Coord3f& AvGetCameraEye();
// Distance of a world point from the camera eye.
float AvCameraDistance(const Coord3f& point);

// The agent view's clock in seconds: 0 at AvInit, advanced by AvUpdate.
double AvGetClock();

// ---- controlled agent ----
void AvSetControlledAgent(u32 agent);
u32 AvGetControlledAgent();
u32 AvGetMarkerId();
// The view follows a map marker of the character client instead of an agent
// (an observer's): no controlled agent, the focus on the marker.
void AvSetMapMarker(u32 marker);
void AvSetSkillTextOption(u32 value);
u32 AvGetSkillTextOption();

// ---- suspend and cinematic mode ----
void AvSuspend();
// Whether a suspend (the interface hiding the markers, a cut-scene) holds.
bool AvIsSuspended();
void AvResume();
void AvCinematicBegin();
void AvCinematicEnd();
bool AvCinematicIsActive();

void AvCharDestroy(u32 agent);

// ---- payloads ----
// Five words: the marker id, then words 1 to 4 of the marker record.
struct UiMsgAgentInitReporting {
  u32 marker;
  u32 words[4];
};
// A nameplate shown or changed (eleven words; texts are coded texts that
// live while the broadcast lasts).
struct UiMsgAgentNameplate {
  u32 agent;
  u32 opaque;
  u32 opaque2;
  const char16_t* name;
  s32 style;
  u32 colour;
  u32 extra;
  u32 hovered;  // 0x100 while hovered
  const char16_t* hoverName;
  u32 hoverColour;
  u32 hoverExtra;
};
struct UiMsgAgentFloatText {
  u32 agent;
  u32 category;
  const char16_t* text;
  u32 colour;
  u32 size;
  u32 flags;
};
struct UiMsgAgentFloatSkill {
  u32 agent;
  u32 category;
  const char16_t* name;
  u32 word3;
  u32 kind;
  u32 word5;
  u32 skill;
  u32 option;
  u32 source;
  s32 value;
  u32 word10;
};
struct UiMsgAgentFloatNotice {
  u32 agent;
  u32 category;
  const char16_t* text;
  u32 colour;
  u32 size;
  u32 words[5];
};
