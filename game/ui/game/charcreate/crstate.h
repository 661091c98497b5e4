// The creation's state bar (child 9 "State" of the creation frame): one
// label a step, left to right and centred. The label of the current step
// shows its name on a highlighted strip; the others are round marks, those
// of the steps before the current one ticked. Clicking a label jumps to its
// step. On every step change the bar also tells the pre-game screen which
// camera view the step wants (CrStateCameraView). Its create parameter is
// the creation context. Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// The create parameter of a label.
struct CrStateLabelParams {
  u32 index;       // the label's place in the bar
  u32 state;       // the step it stands for (below CREATE_STATES)
  u32 layoutType;  // below CR_LAYOUT_TYPES
};
constexpr u32 CR_LAYOUT_TYPES = 3;

// The label's control message: the current step (msg value).
constexpr u32 CR_STATE_LABEL_MSG_SET_CURRENT = 70;
constexpr u32 CR_STATE_LABEL_CHILD_TEXT = 1;

// Art: the current step's strip (64 x 64) and the marks (four 32 x 32 cells
// of a 64 x 64 art: cell 2 a step, cell 1 the tick over a step done).
constexpr u32 CR_STATE_ART_STRIP = 164424;
constexpr u32 CR_STATE_ART_MARKS = 144533;
constexpr u32 CR_STATE_MARK_STEP = 2;
constexpr u32 CR_STATE_MARK_DONE = 1;
constexpr float CR_STATE_LABEL_SIZE = 32;
constexpr float CR_STATE_CAP_WIDTH = 16;

// The state-bar label text of a step.
u32 CrStateLabelText(u32 state);

// The camera view (the pre-game screen's control message 81) for a step:
// appearance 2 (close-up), body 1, name 3; the first three steps 0 until
// one of the last three has been entered (*detailSeen, updated here), then
// 3.
u32 CrStateCameraView(u32 state, bool* detailSeen);

// x of each label in a bar of the given width: side by side without gaps,
// the row centred.
void CrStateLayoutRow(float barWidth, const float* widths, u32 count, float* x);

u32 CrStateBarProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CrStateLabelProc(const FrameMsgHeader* hdr, void* msg, void* param);
