// What the effect seams (mdlfx_*.cpp) share: reading their records out of
// the geometry chunk (the parse checked every section's size), the
// transform an effect is placed by, and the log line of a record the
// graphics core refused.
#pragma once

#include <cstring>

#include "base/rtl/bytes.h"
#include "engine/gr/grfx.h"
#include "engine/gr/grmatrix.h"
#include "engine/model/mdlinst.h"

// Record sizes of the light and lightning sections (a lightning record is
// followed by its bolts, plain or simple).
constexpr u32 MDL_FX_LIGHT_BYTES = 28;
constexpr u32 MDL_FX_LIGHTNING_BYTES = 48;
constexpr u32 MDL_FX_BOLT_BYTES = 24;
constexpr u32 MDL_FX_SIMPLE_BOLT_BYTES = 16;

inline GrRange MdlFxRange(const u8* p) {
  return {ByteGetFloat(p), ByteGetFloat(p + 4)};
}

inline Coord3f MdlFxVec(const u8* p) {
  return {ByteGetFloat(p), ByteGetFloat(p + 4), ByteGetFloat(p + 8)};
}

// World transforms of the geometry: the highest index named by a geoset, a
// cloud, a cloud emitter or a streak, plus one, and at least one. Index -1
// (world space) is the transform after them. The build stores it in
// inst->worldCount before any effect is made.
u32 MdlFxTransformCount(const ModelInstance* inst);
// Whether an effect's stored transform places it in world space: 0xFFFFFFFF,
// or a number past what a model file may name (such a file is damaged; the
// effect stays in world space rather than sizing the transforms by it).
inline bool MdlFxWorldSpace(u32 stored) {
  return stored > MDL_MAX_MATRIX_INDEX;
}
inline u32 MdlFxTransform(const ModelInstance* inst, u32 stored) {
  return MdlFxWorldSpace(stored) ? inst->worldCount : stored;
}

// "Model: <kind> <index> of '<file>' refused" (severity 2).
void MdlFxLogRefused(const ModelInstance* inst, const char16_t* kind, u32 index);
// "Model: <kind> <index> of '<file>' refused: <count> <what>, at most
// <limit>" (severity 2), for a count past what the graphics core takes.
void MdlFxLogOverLimit(const ModelInstance* inst, const char16_t* kind, u32 index,
                       const char16_t* what, u32 count, u32 limit);
