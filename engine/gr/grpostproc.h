// Post-processing: full-screen effects over a frame's models (bloom, motion
// blur, saturation and tint, a wavy screen distortion). Game code switches
// effects on through the setters and gives them targets; PostProcUpdate
// eases every value each frame with critically damped springs (smooth time
// 1 s) weighted by one blend spring, and PostProcRenderScene draws the
// frame. A device passes the capability test when it has non-power-of-two
// conditional textures and render targets (metric 19 & 0x84200 == 0x84000)
// and at least 32 MB of video memory; it then gets the render targets (1
// and 2 a quarter of the back buffer, 3 full size) and each frame with an
// effect on renders the scene into target 3 and composes it onto the back
// buffer through full-screen passes whose materials are in postproc/.
// Devices that fail the test, shader quality 0, debug drawing, or targets
// the back end cannot render into draw the frame directly, and a positive
// bloom amount becomes a brightening full-screen quad appended to the
// model list.
// All state is module-global and belongs to the thread that renders frames.
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"

using HGrModel = HHandle;

// Active flags written by PostProcUpdate.
constexpr u32 POSTPROC_BLOOM = 0x1;
constexpr u32 POSTPROC_OVERLAYS = 0x2;
constexpr u32 POSTPROC_MOTION_BLUR = 0x4;
constexpr u32 POSTPROC_TINT = 0x8;

// Channel flags: the animated effects that are on.
constexpr u32 POSTPROC_CHANNEL_BLOOM = 0x1;
constexpr u32 POSTPROC_CHANNEL_DISTORTION = 0x2;
constexpr u32 POSTPROC_CHANNEL_MOTION = 0x4;
constexpr u32 POSTPROC_CHANNEL_TINT = 0x8;

// The capability test's inputs.
constexpr u32 POSTPROC_CAPS_MASK = 0x84200;
constexpr u32 POSTPROC_CAPS_WANTED = 0x84000;
constexpr u32 POSTPROC_MIN_VIDEO_MEMORY = 0x2000000;

void PostProcInitialize();
void PostProcShutdown();
bool PostProcIsInitialized();
void PostProcBlendIn(float seconds);
// 0 seconds ends the effects at once.
void PostProcBlendOut(float seconds);
void PostProcSetBloom(float amount, u32 addSmooth);
// The bloom range and colour of the environment (colour bytes in blue,
// green, red order); kept for the bloom pass.
void PostProcSetBloomColor(float rangeStart, const u8 colour[3], float rangeEnd);
void PostProcSetBloomTarget(float amount);
void PostProcSetDistortion(float amplitude, float frequency, float phaseRate);
void PostProcSetMotionBlur(float amount, float zoom);
void PostProcSetTint(float tintAmount, u32 colour, float saturation);
void PostProcSetBaseTint(float tintAmount, u32 colour, float saturation);
void PostProcResetEffects();
void PostProcUpdate(float dt);
// Draws the models (then the overlays, when post-processing runs) with a
// depth clear, and a colour clear too when clearColour is set.
void PostProcRenderScene(std::vector<HGrModel>* models, const std::vector<HGrModel>* overlays,
                         u32 clearColour, u32 colour);
// Target n (0 to 4); null for 0 (the back buffer) and while no targets exist.
HHandle PostProcGetRenderTarget(u32 n);

// The values PostProcUpdate leaves for the frame (for tests and tools).
struct PostProcValues {
  float bloom;
  float motion[2];       // amount, zoom
  float tint[2];         // tint amount, saturation
  float tintColour[3];   // R, G, B
  float distortionPhase;
  float blend;
  u32 activeFlags;
  u32 channelFlags;
  u32 allowedMask;
  float bloomRangeStart;
  float bloomRangeEnd;
  u8 bloomColour[3];     // blue, green, red
};
PostProcValues PostProcGetValues();
