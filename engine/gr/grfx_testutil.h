// Shared by the effect tests: draws an effect geometry the way a back end
// does (counts, then the output callback with the current snapshot) and
// keeps what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/grfx.h"
#include "engine/gr/grtrans.h"

struct EffectOutput {
  std::vector<GrEffectVertex> vertices;
  std::vector<u16> indices;
  u32 placed = 0xDEAD;
};

inline EffectOutput DrawEffect(CGrGeometry* geometry, const GrMatrix& world, u32 drawFlags = 0) {
  EffectOutput out;
  const u32 id = geometry->m_id;
  out.vertices.resize(DdiGeometryGetVertexCount(id));
  out.indices.resize(DdiGeometryGetIndexCount(id));
  EXPECT_EQ(DdiGeometryGetFvf(id), GR_EFFECT_VERTEX_FVF);
  DdiGeometryOutput(u32(out.vertices.size()), out.vertices.data(), GR_EFFECT_VERTEX_FVF,
                    u32(out.indices.size()), out.indices.data(), id,
                    IGrTransformGetId(IGrTransformGetCurrent()), &world, &out.placed, drawFlags);
  return out;
}

inline GrMatrix IdentityMatrix() {
  GrMatrix m;
  GrMatrixIdentity(&m);
  return m;
}
