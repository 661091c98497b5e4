// The character doll: a control that shows a character model in a window,
// built from an appearance word and nine equipment slots through a player
// composite (or a composite it is given), lit by two lights, with a camera
// that orbits it (mouse drag turns, wheel and vertical drag zoom), focuses
// a part of the body by view mode, and an optional slowly turning coloured
// ring behind it. The doll owns its composites, model, lights and ring; the
// frame owns the doll. Frame thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/composite/composite.h"

// Frame styles.
constexpr u32 DOLL_STYLE_BACKGROUND = 0x1000;
constexpr u32 DOLL_STYLE_COMPOSITE_FLAG = 0x2000;
constexpr u32 DOLL_STYLE_HEIGHT_72 = 0x4000;
constexpr u32 DOLL_STYLE_RING_AFTER_CLEAR = 0x8000;
constexpr u32 DOLL_STYLE_KIND_7 = 0x10000;
constexpr u32 DOLL_STYLE_FIXED_SLOTS = 0x20000;

constexpr u32 DOLL_SLOTS = 9;
constexpr u32 DOLL_VIEW_MODES = 14;
constexpr u32 DOLL_VIEW_NONE = 14;
constexpr s32 DOLL_PART_MASK_HIDDEN = -1;
constexpr float DOLL_DEFAULT_FOV = 0.9075712f;  // 52 degrees
constexpr float DOLL_MIN_FOV = 0.17453294f;     // 10 degrees

// Control messages.
constexpr u32 DOLL_MSG_DELAY = 70;           // msg: const float* seconds
constexpr u32 DOLL_MSG_APPEARANCE = 71;      // msg: the appearance word
constexpr u32 DOLL_MSG_RING_COLOUR = 72;     // msg: const GmDollRingColour*
constexpr u32 DOLL_MSG_PART_MASK = 73;       // msg: the mask word
constexpr u32 DOLL_MSG_COMPOSITE = 74;       // msg: const GmDollComposite*
constexpr u32 DOLL_MSG_COMPOSITE_MODEL = 75; // msg: const GmDollComposite*
constexpr u32 DOLL_MSG_SLOT = 76;            // msg: const GmDollSlot*
constexpr u32 DOLL_MSG_MOUSE = 77;           // msg: const GmDollMouse*
constexpr u32 DOLL_MSG_LEVEL = 78;           // msg: const float* level 0..1
constexpr u32 DOLL_MSG_APPEARANCE_RECORD = 79;  // msg: 28 bytes or null
constexpr u32 DOLL_MSG_ITEM_COUNT = 80;      // msg: the count
constexpr u32 DOLL_MSG_FLAGS = 81;           // msg: const u32[2] {clear, set}
constexpr u32 DOLL_MSG_VIEW = 82;            // msg: const GmDollView*
constexpr u32 DOLL_MSG_ITEM = 83;            // msg: const GmDollItem*

constexpr u32 DOLL_APPEARANCE_RECORD_BYTES = 28;

struct GmDollRingColour {
  u8 b0, b1, b2, b3;
  u32 immediate;
};
struct GmDollComposite {
  HComposite composite;
};
struct GmDollSlot {
  u32 item;
  u32 slot;
  u32 colour;
};
struct GmDollMouse {
  u32 rotate;
  u32 cursor;
  u32 viewMode;
};
struct GmDollView {
  u32 viewMode;
  u32 immediate;
};
struct GmDollItem {
  u32 compositeItem;
  u32 itemFlags;
  u32 dyeColour;
};

u32 GmDollProc(const FrameMsgHeader* hdr, void* msg, void* param);

// What the doll holds now (tests and windows that read it back).
struct GmDollState {
  bool hasModel;
  bool givenModel;
  s32 partMask;
  u32 viewMode;
  u32 focusedMode;
  float zoom, zoomTarget;
  float fov, fovTarget;
  float yaw;
  float lookAt[3];
  u32 slotItems[DOLL_SLOTS];
  u32 renderedModels;       // models drawn by the last render, ring included
  HComposite ownComposite;  // the player composite the doll built, or null
};
bool GmDollGetState(u32 frameId, GmDollState* out);
