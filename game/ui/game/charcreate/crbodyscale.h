// The body step's height slider (state 4, child 1 "BodyScale" of the
// creation frame): a vertical slider of heights -8 to 7 that the frame
// keeps beside the new character's model on the right half of the screen.
// Moving it sets the context's height at once. The frame follows the model
// through the pre-game screen's extent message (73, {bottom, top} in
// normalised screen heights) and places the slider, its marker and its
// label again only when the model's top moved by more than a tenth; when
// the model cannot be followed the slider fades out. The slider's thumb is
// a pointer band of art 164459 whose texture sways gently.
//
// The create parameter is the creation context. Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 CR_BODY_SCALE_CHILD_LABEL = 0;   // "Label", text 418
constexpr u32 CR_BODY_SCALE_CHILD_SLIDER = 1;  // "ScaleSlider"
constexpr u32 CR_BODY_SCALE_CHILD_MARKER = 2;  // "SliderMarker"
// Replaces the stored model of the slider's thumb band (msg: HGrModel, a
// reference the body scale takes over).
constexpr u32 CR_BODY_SCALE_MSG_SET_TRACK = 71;
constexpr s32 CR_HEIGHT_MIN = -8;
constexpr s32 CR_HEIGHT_MAX = 7;

u32 CrBodyScaleProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The slider over the engine slider (vertical): metrics {16, 32, half the
// screen width}; its thumb drawn as the band, its track not at all.
u32 CrScaleSliderProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The marker beside the model: border art 164463 around its rectangle.
u32 CrSliderMarkerProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Whether the model's extent {bottom, top} can be followed: not {0, 0}, top
// at most 1, bottom at least -1.
bool CrBodyScaleCanFollow(const float extent[2]);
// Whether the slider is placed again for a model top after the reference
// top: moved by more than a tenth of the reference, or the slider nearly
// invisible. A reference of 0 places again for any other top and never
// divides by it.
bool CrBodyScaleMoved(float referenceTop, float top, float sliderOpacity);

// Where slider, marker and label go for the model's bottom B and top T in
// the body scale's coordinates, with h = half the screen width. Sizes are
// never negative.
struct CrBodyScalePlacement {
  float sliderPos[2], sliderSize[2];
  float markerPos[2], markerSize[2];
  float labelPos[2];
};
CrBodyScalePlacement CrBodyScalePlace(float bottom, float top, float halfWidth);

// The horizontal shift of the band's texture after `time` seconds.
float CrBodyScaleTrackShift(float time);
