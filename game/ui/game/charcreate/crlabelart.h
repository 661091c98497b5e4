// The label art of character creation: a class stacked on a step's text
// label that draws the creation's label strip behind the text. Frame thread
// only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 CR_LABEL_ART = 164439;  // 256 x 64

// Draws art 164439 over the label's rectangle widened 5 units to the left
// and moved 8 units up, on layer 0; answers zero borders.
u32 CrLabelArtProc(const FrameMsgHeader* hdr, void* msg, void* param);
