// The model view stack: where the camera is, for the model system alone.
// Detail levels, impostor decisions and billboard bones read the top view.
// A caller that renders with a temporary camera pushes a copy, sets it,
// renders and pops again. The stack always holds at least one view (the
// identity camera at the origin until the first ModelSetView) and at most
// MODEL_VIEW_MAX; pushing past it or popping the last view asserts. Frame
// thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

constexpr u32 MODEL_VIEW_MAX = 9;

struct ModelView {
  Coord3f eye;
  GrRow billboard[3];  // turns a bone's axes toward the camera
  GrRow upright[3];    // the same about the vertical axis only
};

// Eye and view direction of the top view. A direction straight up or down
// keeps the previous billboard axes.
void ModelSetView(float eyeX, float eyeY, float eyeZ, float dirX, float dirY, float dirZ);
void ModelPushView();
void ModelPopView();
const ModelView& ModelTopView();
u32 ModelViewCount();
