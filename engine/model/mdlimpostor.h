// Model impostors: beyond its fade distance a model whose skeleton allows
// it (MDL_SKELETON_FLAG_IMPOSTOR) is drawn as one textured quad showing a
// picture of the model seen from one of MODEL_IMPOSTOR_ANGLES horizontal
// directions. Pictures are rendered on demand into rectangles of shared
// 256 x 256 render-target sheets; every instance showing the same geometry
// and skeleton with the same facing octant and key shares one target set
// of pictures. Switching between the model and its impostor cross-fades
// over IMPOSTOR_FADE_FULL model time units.
//
// Ids: impostor and target-set ids start at 1; 0 means none. Records are
// recycled through free lists, never freed while the manager lives. Without
// render-target support (device capability GR_CAPS_RENDER_TARGETS) no
// sheets exist, ModelImpostorsAreCreated answers false and every instance
// is drawn in full; impostors and target sets are still kept, and quads are
// made with a temporary white material. Frame thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"
#include "engine/model/mdlcache.h"

constexpr u32 MODEL_IMPOSTOR_ANGLES = 8;
constexpr s32 IMPOSTOR_FADE_FULL = 150000;
constexpr u32 IMPOSTOR_SHEETS = 14;
constexpr u32 IMPOSTOR_SHEET_SIZE = 256;
constexpr u32 GR_CAPS_RENDER_TARGETS = 0x100000;
constexpr u32 GR_CAPS_PIXEL_SHADERS = 0x8000;

// Render flags of ModelImpostorPrepare.
constexpr u32 IMPOSTOR_RENDER_NO_CROSSFADE = 0x1;  // never the impostor inside the distance
constexpr u32 IMPOSTOR_RENDER_FROZEN = 0x2;        // fade and use counts held

// Sheets (after the graphics device is created / before it goes).
void ModelImpostorsCreate();
void ModelImpostorsRelease();
bool ModelImpostorsAreCreated();
// Device-reset check and the periodic pass (every 50000 units).
void ModelImpostorsUpdate(s32 modelTime);

u32 ModelImpostorCreate(ModelGeometryRecord* geom, ModelSkeletonRecord* skel,
                        const Coord3f& position, const Coord3f& facing, const Coord3f& up,
                        u32 numAngles, u32 key);
// False for id 0.
bool ModelImpostorDestroy(u32 impostorId);
void ModelImpostorSetPosition(u32 impostorId, const Coord3f& position, const Coord3f& forward,
                              const Coord3f& up);
// The per-frame decision: true to draw the impostor. *decided is set when
// the distance test was made.
bool ModelImpostorPrepare(u32 impostorId, const Coord3f& camera, float fadeDistanceSq,
                          s32 modelTime, u32 renderFlags, bool* decided);
// -1 before the first decision, else 0 (model only) .. IMPOSTOR_FADE_FULL.
s32 ModelImpostorGetFade(u32 impostorId);
HGrModel ModelImpostorGetModel(u32 impostorId);
// Places the quad: the camera axis rows (of the top model view) at the
// impostor's position, rolled between the two roll quaternions by the
// view direction's y squared, times the instance's uniform scale.
void ModelImpostorSetTransform(u32 impostorId, const GrRow axes[3], float dirX, float dirY,
                               float scale);
// Splits the instance alpha between model and impostor; true once the fade
// is complete.
bool ModelImpostorSplitAlpha(u32 impostorId, u8 alpha, u8* modelAlpha);

// The octant 0..7 of a horizontal direction.
u32 ModelImpostorOctant(float x, float y);
// The picture size for a skeleton extent {radius, height b, height c}.
Coord2u ModelImpostorPictureSize(const float extent[3]);

// Inspection (tests and the performance display).
u32 ModelImpostorGetTargetSet(u32 impostorId);
u32 ModelImpostorTargetSetUsers(u32 targetSetId);
// The texels of view `angle` of a target set (0 x 0 without a rectangle).
Coord2u ModelImpostorTargetSize(u32 targetSetId, u32 angle);
bool ModelImpostorTargetHasPicture(u32 targetSetId, u32 angle);
u32 ModelImpostorAssignedTargets();
