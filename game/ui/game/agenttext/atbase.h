// Agent texts: small frames the game view hangs over agents in the 3-D view.
// Name plates, speech bubbles and party labels (the avoid texts) are placed
// and pushed apart once per rendered frame by AtAvoidUpdate so that none
// overlaps another; floating texts and model floaters (the float texts) rise
// and fade on their own updates and are stacked sideways when they appear.
//
// Each text is a child frame of the game view (layer AT_FRAME_LAYER) whose
// procedure owns one object in its class word, made on FRAME_MSG_CREATE from
// the create record and deleted on FRAME_MSG_DESTROY. A text projects its
// agent through the view and projection transforms the game view set for the
// frame; a text whose agent is gone, behind the camera or off screen hides
// itself. The shared resources live from AtInitialize to AtShutdown (the game
// view's life). Everything runs on the event-pump thread; nothing locks.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr s32 AT_FRAME_LAYER = -7;

// Flags of every agent text.
constexpr u32 AT_FLAG_BACKGROUND = 0x1;
constexpr u32 AT_FLAG_DARK = 0x2;
constexpr u32 AT_FLAG_HIDDEN = 0x4;
constexpr u32 AT_FLAG_SHORT = 0x8;      // speech bubbles: a short text
constexpr u32 AT_FLAG_CLICKABLE = 0x10;
constexpr u32 AT_FLAG_ABOVE_HEAD = 0x20;
constexpr u32 AT_FLAG_THREE_QUARTERS = 0x40;
constexpr u32 AT_FLAG_STATUS = 0x80;    // name plates: status marker; bubbles: duration given

// A screen rectangle in the game view's client units (y grows upward).
struct AtRect {
  float left, lower, right, upper;
};

// Strict overlap on both axes: rectangles that only touch do not overlap.
inline bool AtRectsOverlap(const AtRect& a, const AtRect& b) {
  const float l = a.left > b.left ? a.left : b.left;
  const float r = a.right < b.right ? a.right : b.right;
  const float lo = a.lower > b.lower ? a.lower : b.lower;
  const float up = a.upper < b.upper ? a.upper : b.upper;
  return l < r && lo < up;
}
inline float AtRectCentreY(const AtRect& r) {
  return r.lower + (r.upper - r.lower) / 2;
}

// The rectangle of a box centred on anchor + offset, clamped into the view's
// width: right at most W - 1, else left at least 1. No vertical clamp.
AtRect AtPlaceRect(const float anchor[2], const float offset[2], const float box[2],
                   float viewWidth);

// ---- the sorted list of the avoid texts ----
// A node of the list that AtAvoidUpdate sorts by vertical centre and
// separates; pos is the frame position that follows the rectangle.
struct AtAvoidList;
struct AtAvoidNode {
  AtRect rect = {};
  float pos[2] = {};
  AtAvoidNode* prev = nullptr;
  AtAvoidNode* next = nullptr;
  AtAvoidList* list = nullptr;
  void* owner = nullptr;  // the text the node places
};
struct AtAvoidList {
  AtAvoidNode* head = nullptr;
  AtAvoidNode* tail = nullptr;
};
// Inserts before the first node with a greater centre (equal centres keep
// the earlier node first), or at the end; unlinks it from its old list.
void AtSortedInsert(AtAvoidList* list, AtAvoidNode* node);
// The same order for nodes given in creation order, built at once: a
// stable sort by centre, then linked in that order.
void AtSortedBuild(AtAvoidList* list, AtAvoidNode* const* nodes, u32 count);
void AtSortedUnlink(AtAvoidNode* node);
// From the lowest centre up, pushes each node up just clear of every node
// before it that it overlaps, restarting the backward walk after each push;
// `placed` runs for each node once its place is final.
void AtAvoidSeparate(AtAvoidList* list, void (*placed)(AtAvoidNode*, void*), void* context);

// ---- life cycle and the per-frame pass ----
void AtInitialize();
void AtShutdown();
// Takes the camera from the view and projection transforms, places every
// avoid text and separates them; once per rendered frame after the game
// view set its camera. Floats project with the camera taken last.
void AtAvoidUpdate();
// Takes the camera without placing (AtInitialize and AtAvoidUpdate do).
void AtTakeCamera();
// Live counts (tests).
u32 AtAvoidCount();
u32 AtFloatCount();
// The rectangle an avoid text was last placed in; false for a frame that is
// no avoid text (tests and tools).
bool AtAvoidGetRect(u32 frame, AtRect* out);

// ---- frame procedures (create parameter: the record each kind reads) ----
// The common last handler: background quad, hit test, click to select, hover.
u32 AtBaseProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A rising text: AtFloatRecord.
u32 AtFloatProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A name plate: UiMsgAgentNameplate (the agent view's nameplate payload).
u32 AtNameProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A speech bubble: AtMonologRecord.
u32 AtMonologProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A party label over another player: AtPartyRecord.
u32 AtPartyProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A number floater: UiMsgAgentFloatSkill.
u32 AtModelNumberProc(const FrameMsgHeader* hdr, void* msg, void* param);
// A text floater: UiMsgAgentFloatNotice.
u32 AtModelTextProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The records.
struct AtFloatRecord {  // the agent view's UiMsgAgentFloatText
  u32 agent;
  u32 kind;
  const char16_t* text;  // coded
  u32 colour;
  u32 textStyle;
  u32 fast;  // non-zero: the quick row
};
struct AtMonologRecord {  // the game view's GmMonologue
  u32 agent;
  const char16_t* text;  // coded
  u32 milliseconds;      // 0: by the text's length
  u32 shortText;
};
struct AtPartyRecord {
  u32 player;
  u32 partySize;
  u32 colour;
};

// UI messages the texts send or answer.
constexpr u32 UI_MSG_AGENT_HOVER = 0x10000185;        // {agent or 0}
constexpr u32 UI_MSG_AGENT_NAME_UPDATE = 0x1000001c;  // UiMsgAgentNameplate
constexpr u32 AT_SELECT_DOUBLE_CLICK = 0x1;
constexpr u32 AT_SELECT_DUE_TO_CLICK = 0x2;

// Flag preference 60: name plates at full opacity at any distance.
constexpr u32 AT_PREF_PLATES_OPAQUE = 60;
// Value preference 7: the model floaters' size (percent).
constexpr u32 AT_PREF_FLOATER_SIZE = 7;
