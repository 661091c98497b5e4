// The gadgets' rows of channel 0 (receive 262..276; gadgets send nothing of
// their own) and their struct images.
#pragma once

#include "net/gamemsg/gamemsg.h"

enum EGadgetMsg : u32 {
  GADGETMSG_DEF = 262,
  GADGETMSG_STATE = 263,
  GADGETMSG_ANIM = 264,
  GADGETMSG_DIALOG = 265,
  GADGETMSG_PROP_PATHING = 266,
  GADGETMSG_PROP_ANIM = 267,
};

constexpr u32 GADGETMSG_NAME_CHARS = 32;
constexpr u32 GADGETMSG_DIALOG_CHARS = 122;

#pragma pack(push, 1)
struct GadgetMsgDef {  // recv 262
  u32 id;
  u32 index;
  u32 modelFile;
  u32 flags;
  u32 scale;  // 1 byte on the wire, 100 = 1.0
  char16_t name[GADGETMSG_NAME_CHARS];
};
struct GadgetMsgState {  // recv 263 (state), 264 (animation)
  u32 id;
  u32 agent;
  u32 flags;
};
struct GadgetMsgDialog {  // recv 265
  u32 id;
  u32 op;  // 0 text, 1 button, 2 show
  u32 agent;
  u32 type;
  u32 value;
  u32 extra;
  char16_t text[GADGETMSG_DIALOG_CHARS];
};
struct GadgetMsgPropPathing {  // recv 266
  u32 id;
  u32 propId;
  u32 layer;
  u32 enable;  // 1 byte on the wire
};
struct GadgetMsgPropAnim {  // recv 267
  u32 id;
  u32 propId;
  u32 animation;
};
#pragma pack(pop)
