// The colour picker: a grid of colour swatches of which the player picks
// one. Each swatch is a radio button (no box, clicked on press) that draws
// a tinted square under a frame from the shared swatch art; the selected
// swatch shows the animated selection ring, and the swatch under the mouse
// or with the focus grows on a critically damped spring. The palette is a
// list of packed colours: item dyes or guild colours.
//
// The picker owns its swatch image list (one 32 x 32 cell per colour) and
// the swatches; the shared art (archive file 175123: cell 0 the frame, 2
// the highlighted frame, 3 the white face that is tinted) lives from the
// class's start to its end. Interface thread only.
#pragma once

#include "base/rtl/mathutil.h"
#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameimagelist.h"

constexpr u32 GM_CTL_COLOR_PICK_ART = 175123;
constexpr u32 GM_CTL_COLOR_PICK_CELL = 32;
constexpr s32 GM_CTL_COLOR_PICK_NONE = -1;

// Picker control messages.
constexpr u32 GM_CTL_COLOR_PICK_MSG_GET_SELECTED = 70;  // param: s32*
constexpr u32 GM_CTL_COLOR_PICK_MSG_SELECT = 71;        // msg: index (clicks that swatch)
constexpr u32 GM_CTL_COLOR_PICK_MSG_SET_COLORS = 72;    // msg: const GmCtlColorPickColors*
// Notify to the owner: a swatch was picked; value = its index.
constexpr u32 GM_CTL_COLOR_PICK_NOTIFY_PICKED = 6;

// Swatch control message: the image lists and the first-swatch flag.
constexpr u32 GM_CTL_COLOR_SWATCH_MSG_SET_LISTS = 81;  // msg: const GmCtlColorSwatchLists*
constexpr u32 GM_CTL_COLOR_SWATCH_CHILD_SELECTION = 0;
constexpr u32 GM_CTL_COLOR_SWATCH_STYLES = 0x70000;
constexpr float GM_CTL_COLOR_SWATCH_SMOOTH_TIME = 0.075f;
constexpr float GM_CTL_COLOR_SWATCH_REST_SCALE = 0.85f;

// The create parameter.
struct GmCtlColorPickCreate {
  const u32* colors;
  u32 guild;        // non-zero: packed guild colours; zero: item dyes
  u32 firstSwatch;  // swatch 0 shows only its frame (a choice without colour)
  u32 count;
  u32 rows;
  s32 selected;  // GM_CTL_COLOR_PICK_NONE for none
};

// Message 72: a new palette of the picker's colour count.
struct GmCtlColorPickColors {
  const u32* colors;
  s32 selected;
};

struct GmCtlColorSwatchLists {
  HFrameImageList shared;
  HFrameImageList swatches;
  u32 firstSwatch;
};

u32 GmCtlColorPickProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmCtlColorSwatchProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The engine button under a swatch, without its own background and borders.
u32 GmCtlColorSwatchButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The place of swatch j in a picker of width x height (y up): rows from the
// top, square cells of the smaller of width / columns and height / rows.
// False, and nothing placed, without rows, colours or area.
bool GmCtlColorPickSwatchRect(u32 count, u32 rows, float width, float height, u32 j,
                              float outPos[2], float outSize[2]);

// How a swatch looks in a state: the selection ring shown, its layer among
// the swatches, the cell of the shared art that frames it and the scale it
// grows or shrinks to.
struct GmCtlColorSwatchLook {
  bool ring;
  s32 layer;
  u32 frameCell;
  float target;
};
GmCtlColorSwatchLook GmCtlColorSwatchLookOf(bool checkedOrPushed, bool hoverOrFocus);

// One step of the swatch's scale spring; once within a ten-thousandth of
// its target and all but still it rests exactly there. True while it
// moves (the swatch must be drawn again).
bool GmCtlColorSwatchStep(MathSmooth1* scale, float dt);

// The five colour adjustments (brightness, contrast, hue, saturation,
// value) of a palette entry.
void GmCtlColorPickTint(u32 colour, bool guild, float out[5]);
