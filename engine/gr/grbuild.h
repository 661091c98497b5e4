// Builders of simple shapes as ordinary geosets (and models) in the vertex
// format GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(1): an
// axis-aligned box, a flat quad, a flat disc and a closed cylinder ("ring")
// textured as if wrapped by a sphere map. The model builders close their
// own geoset handle, so the model holds the only reference.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"

constexpr GR_FVF GR_BUILD_FVF = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(1);

// The vertex every builder writes.
struct GrBuildVertex {
  Coord3f position;
  Coord3f normal;
  float u, v;
};
static_assert(sizeof(GrBuildVertex) == 32);

// Quad texture-coordinate layouts: 1 maps the rectangle onto (0, 1)..(1, 0);
// any other value onto -1..1.
constexpr u32 GR_QUAD_LAYOUT_UNIT = 1;
// Disc texture modes: 1 maps the disc into the unit square; any other value
// gives the rim (cos, sin).
constexpr u32 GR_DISC_TEX_UNIT = 1;

// 26 vertices, 16 triangles; 0 when maxPoint is below minPoint on an axis.
HGrGeoset GrBuildBoxGeoset(const Coord3f& minPoint, const Coord3f& maxPoint);
// rect: x0, y0, x1, y1; the quad lies at z = depth facing -z.
HGrGeoset GrBuildQuadGeoset(const float rect[4], float depth, u32 layout);
HGrModel GrBuildQuadModel(const float rect[4], float depth, u32 layout, HGrMaterial material);
// rings + 1 vertices, facing -z; 0 when rings < 3 or the material is unknown.
HGrModel GrBuildDiscModel(const Coord3f& centre, float radius, u32 rings, u32 texMode,
                          HGrMaterial material);
// Around the vertical axis through centre (x, y), from zRange[0] to
// zRange[1]: 4 x rings + 6 vertices; 0 when rings < 3.
HGrGeoset GrBuildRingGeoset(const float centre[2], float radius, const float zRange[2], u32 rings);
HGrModel GrBuildRingModel(const float centre[2], float radius, const float zRange[2], u32 rings,
                          HGrMaterial material);
