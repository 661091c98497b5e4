// Texture stages: the record in which the back end receives a shader's
// passes (GrStageDef), and the combiner that spreads a material's texture
// layers over passes of a few stages each.
//
// A layer has a texture op (how it combines with everything below it) and
// layer flags, among them an optional argument operation (add, modulate,
// modulate x2 or blend by texture alpha). The combiner builds the records of
// one requested pass: texture stages, then a closing record whose colour op
// is the pass's frame-buffer blend mode. When the back end cannot run a pass
// it asks again with a smaller stage budget and the same layers come out
// over more passes. Earlier passes are replayed (not written) with the
// record counts they got, so every pass can be asked for on its own.
#pragma once

#include <cstddef>

#include "base/rtl/list.h"
#include "base/rtl/types.h"

constexpr u32 GR_TEXOPS = 24;  // also "no op" and the closing record's alpha op
constexpr u32 GR_TEXOP_LOAD = 0;
constexpr u32 GR_TEXOP_FIRST_EFFECT = 16;
constexpr u32 GR_TEXOP_KEEP_ALPHA = 16;
constexpr u32 GR_STAGES_MAX = 7;
constexpr s32 GR_STAGE_NONE = -1;
constexpr s32 GR_STAGE_NO_ARRAY = 0x7FFFFFFF;

// Layer flags.
constexpr u32 GR_TEXFLAG_ADD_ARG = 0x1;
constexpr u32 GR_TEXFLAG_MODULATE_ARG = 0x2;
constexpr u32 GR_TEXFLAG_MODULATE_2X_ARG = 0x4;
constexpr u32 GR_TEXFLAG_OP_ARG_MASK = 0x7;
constexpr u32 GR_TEXFLAG_CONSTANT_COLOR_ARG = 0x8;
constexpr u32 GR_TEXFLAG_CONSTANT_ALPHA_ARG = 0x10;
constexpr u32 GR_TEXFLAG_DIFFUSE_COLOR_ARG = 0x20;
constexpr u32 GR_TEXFLAG_DIFFUSE_ALPHA_ARG = 0x40;
constexpr u32 GR_TEXFLAG_ARG_COLOR_MASK = 0x28;
constexpr u32 GR_TEXFLAG_ARG_ALPHA_MASK = 0x50;
constexpr u32 GR_TEXFLAG_TRANSFORM = 0x800;
constexpr u32 GR_TEXFLAG_PROJECTED = 0x1000;
constexpr u32 GR_TEXFLAG_HIGH_ALPHA_REF = 0x40000;
constexpr u32 GR_TEXFLAG_CARRY = 0x80000;       // carried into later records
constexpr u32 GR_TEXFLAG_DXTL = 0x100000;
constexpr u32 GR_TEXFLAG_TEXTURE_IDENTITY = 0x200000;
constexpr u32 GR_TEXFLAG_PASS_BREAK = 0x400000;  // closes its pass; wireframe on a close
constexpr u32 GR_TEXFLAG_BUMP_ENV = 0x800000;
constexpr u32 DDI_TEXFLAG_PROCEDURAL_3D = 0x1000000;

// One texture stage, or the closing record of a pass (alphaOp GR_TEXOPS).
struct GrStageDef {
  u32 argFlags;
  u32 colorOp;
  u32 alphaOp;
  u32 texFlags;
  s32 texLayer;
  s32 texArray;
  s32 texTransform;
  s32 pixelProgram;
  s32 vertexProgram;
};
static_assert(sizeof(GrStageDef) == 36);

// 1 for the load ops (0, 1, 2), which replace what is below them.
bool CheckLoadOp(u32 op);
// 1 when a pass with this op computes alpha instead of keeping it.
bool CheckAlphaOp(u32 op);
// The layer's argument operation (3, 7, 13 or 14), GR_TEXOPS for none.
u32 GrStageArgumentOp(u32 layerFlags);

// Fills records (room for GR_STAGES_MAX) with pass `pass` of the layers.
// stageCounts[p] is the record budget of pass p (closing record included):
// the final counts for the passes before `pass`, the room offered for
// `pass`, whose final count is written back. *isLast is set when no layer
// remains after the pass.
void GrStageBuildPass(u32 layerCount, const u32* ops, const u32* flags, u32 pass,
                      u32* stageCounts, GrStageDef* records, bool* isLast);

// Layers of a material (at most GR_STAGE_MAX_LAYERS).
constexpr u32 GR_STAGE_MAX_LAYERS = 32;
// Whether GrStageBuildPass can spread these layers over passes under every
// stage budget without meeting a condition it asserts on: the check for
// layers read from outside data before they reach the builder.
bool GrStageCheckLayers(u32 layerCount, const u32* ops, const u32* flags);

// Unlinks the list link (at linkOffset) of each of count consecutive
// records, for arrays of nodes that sat in lists while a build ran.
template <class T>
void GrStageListUnlink(T* records, u32 count, s32 linkOffset) {
  ListNodeArrayUnlinkAll(records, count, sizeof(T), linkOffset);
}
