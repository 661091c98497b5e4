// Graphics models inside the interface. The drag model (CtlDragModelProc) is
// the content of the floating drag frame: it shows one ready-made graphics
// model (a duplicate it owns) on content layer 4 and takes no input; it
// names no base class and passes nothing on. The 3D model view
// (Ctl3dModelProc, a window object reached with CtlInstanceGet) renders a
// model file in perspective inside its frame on every FRAME_MSG_RENDER,
// with its own camera and one directional light, and places its children
// with its Ui::CLayout. A frame that draws itself gets FRAME_MSG_RENDER in
// its client viewport when it has FRAME_STYLE_NORMALIZED_MOUSE; the view
// also registers for the broadcast. The record begins with the seconds the
// model's animation advances. It is shown only after it has a model and a
// light: rendering without either is an assertion.
#pragma once

#include "base/rtl/types.h"
#include "engine/controls/ctl.h"
#include "engine/gr/grmodel.h"

// Drag model messages.
constexpr u32 CTL_DRAG_MODEL_MSG_SET = 70;  // msg: const HGrModel* (the handle may be null)

// 3D model view messages.
constexpr u32 CTL_3DMODEL_MSG_EYE = 70;    // msg: const float[3]
constexpr u32 CTL_3DMODEL_MSG_LIGHT = 71;  // msg: const Ctl3dModelLight*
constexpr u32 CTL_3DMODEL_MSG_NOTHING = 72;
constexpr u32 CTL_3DMODEL_MSG_MODEL = 73;      // msg: const char16_t* const* {file name}
constexpr u32 CTL_3DMODEL_MSG_ANIMATION = 74;  // msg: const u32[2] {b, a}
constexpr u32 CTL_3DMODEL_MSG_TARGET = 75;     // msg: const float[3]

// Colours are words holding the bytes R, G, B (the fourth is not read).
struct Ctl3dModelLight {
  u32 dualColor;
  float dualIntensity;
  float direction[3];
  u32 color;
  float intensity;
};

u32 CtlDragModelProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 Ctl3dModelProc(const FrameMsgHeader* hdr, void* msg, void* param);

void Ctl3dModelSendMsg70(u32 frameId, const float eye[3]);
void Ctl3dModelSetLight(u32 frameId, u32 dualColor, float dualIntensity, const float direction[3],
                        u32 color, float intensity);
void Ctl3dModelSendMsg73(u32 frameId, const char16_t* fileName);
// ModelPlayAnimation(model, a, b): sends {b, a}.
void Ctl3dModelSendMsg74(u32 frameId, u32 a, u32 b);
