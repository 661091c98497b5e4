#include "engine/gr/grbuild.h"

#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;
constexpr u32 MIN_RINGS = 3;
constexpr u32 MAX_VERTICES = 0x10000;  // 16-bit indices

HGrGeoset MakeGeoset(std::vector<GrBuildVertex>& vertices, std::vector<u16>& indices) {
  return GrGeosetCreate(u32(vertices.size()), GR_BUILD_FVF, vertices.data(), u32(indices.size()),
                        indices.data(), 0);
}

// One submodel of the geoset and material; the model keeps the geoset.
HGrModel ModelOf(HGrGeoset geoset, HGrMaterial material) {
  if (!geoset) return nullptr;
  HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
  HandleClose(geoset);
  return model;
}

bool CheckRings(u32 rings, u32 verticesPerRing, u32 extraVertices) {
  ASSERTMSG(rings >= MIN_RINGS, "rings >= 3");
  if (rings < MIN_RINGS) return false;
  const bool fits = u64(rings) * verticesPerRing + extraVertices <= MAX_VERTICES;
  ASSERTMSG(fits, "vertex count fits 16-bit indices");
  return fits;
}

}  // namespace

HGrGeoset GrBuildBoxGeoset(const Coord3f& minPoint, const Coord3f& maxPoint) {
  const Coord3f& m = minPoint;
  const Coord3f& M = maxPoint;
  ASSERTMSG(M.x >= m.x, "maxPoint.x >= minPoint.x");
  ASSERTMSG(M.y >= m.y, "maxPoint.y >= minPoint.y");
  ASSERTMSG(M.z >= m.z, "maxPoint.z >= minPoint.z");
  if (!(M.x >= m.x && M.y >= m.y && M.z >= m.z)) return nullptr;
  const float cx = (m.x + M.x) * 0.5f;
  const float cy = (m.y + M.y) * 0.5f;
  const Coord3f down = {0, 0, -1}, up = {0, 0, 1}, south = {0, -1, 0}, east = {1, 0, 0},
                north = {0, 1, 0}, west = {-1, 0, 0};
  std::vector<GrBuildVertex> v = {
      // z = min: the centre and the four corners
      {{cx, cy, m.z}, down, 0, 0},
      {{m.x, m.y, m.z}, down, 0, 0.25f},
      {{M.x, m.y, m.z}, down, 0.25f, 0.25f},
      {{M.x, M.y, m.z}, down, 0.5f, 0.25f},
      {{m.x, M.y, m.z}, down, 0.75f, 0.25f},
      // z = max
      {{cx, cy, M.z}, up, 0, 1},
      {{m.x, m.y, M.z}, up, 0, 0.75f},
      {{M.x, m.y, M.z}, up, 0.25f, 0.75f},
      {{M.x, M.y, M.z}, up, 0.5f, 0.75f},
      {{m.x, M.y, M.z}, up, 0.75f, 0.75f},
      // y = min
      {{m.x, m.y, m.z}, south, 0, 0.25f},
      {{M.x, m.y, m.z}, south, 0.25f, 0.25f},
      {{m.x, m.y, M.z}, south, 0, 0.75f},
      {{M.x, m.y, M.z}, south, 0.25f, 0.75f},
      // x = max
      {{M.x, m.y, m.z}, east, 0.25f, 0.25f},
      {{M.x, M.y, m.z}, east, 0.5f, 0.25f},
      {{M.x, m.y, M.z}, east, 0.25f, 0.75f},
      {{M.x, M.y, M.z}, east, 0.5f, 0.75f},
      // y = max
      {{M.x, M.y, m.z}, north, 0.5f, 0.25f},
      {{m.x, M.y, m.z}, north, 0.75f, 0.25f},
      {{M.x, M.y, M.z}, north, 0.5f, 0.75f},
      {{m.x, M.y, M.z}, north, 0.75f, 0.75f},
      // x = min
      {{m.x, M.y, m.z}, west, 0.75f, 0.25f},
      {{m.x, m.y, m.z}, west, 1, 0.25f},
      {{m.x, M.y, M.z}, west, 0.75f, 0.75f},
      {{m.x, m.y, M.z}, west, 1, 0.75f},
  };
  std::vector<u16> i = {0,  2,  1,  0,  3,  2,  0,  4,  3,  0,  1,  4,  5,  6,  7,  5,
                        7,  8,  5,  8,  9,  5,  9,  6,  10, 11, 12, 12, 11, 13, 14, 15,
                        16, 16, 15, 17, 18, 19, 20, 20, 19, 21, 22, 23, 24, 24, 23, 25};
  return MakeGeoset(v, i);
}

HGrGeoset GrBuildQuadGeoset(const float rect[4], float depth, u32 layout) {
  const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
  const Coord3f normal = {0, 0, -1};
  // Corners (x0, y0), (x0, y1), (x1, y0), (x1, y1).
  static constexpr float kUnit[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  static constexpr float kSigned[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  const auto& uv = layout == GR_QUAD_LAYOUT_UNIT ? kUnit : kSigned;
  std::vector<GrBuildVertex> v = {
      {{x0, y0, depth}, normal, uv[0][0], uv[0][1]},
      {{x0, y1, depth}, normal, uv[1][0], uv[1][1]},
      {{x1, y0, depth}, normal, uv[2][0], uv[2][1]},
      {{x1, y1, depth}, normal, uv[3][0], uv[3][1]},
  };
  std::vector<u16> i = {0, 1, 2, 2, 1, 3};
  return MakeGeoset(v, i);
}

HGrModel GrBuildQuadModel(const float rect[4], float depth, u32 layout, HGrMaterial material) {
  return ModelOf(GrBuildQuadGeoset(rect, depth, layout), material);
}

HGrModel GrBuildDiscModel(const Coord3f& centre, float radius, u32 rings, u32 texMode,
                          HGrMaterial material) {
  if (!CheckRings(rings, 1, 1)) return nullptr;
  if (!IGrMaterialFromHandle(material)) return nullptr;
  const Coord3f normal = {0, 0, -1};
  const bool unit = texMode == GR_DISC_TEX_UNIT;
  std::vector<GrBuildVertex> v;
  v.reserve(rings + 1);
  v.push_back({centre, normal, unit ? 0.5f : 0.0f, unit ? 0.5f : 0.0f});
  const float step = TWO_PI / float(rings);
  float angle = 0;
  for (u32 k = 0; k < rings; ++k, angle += step) {
    const float c = std::cos(angle), s = std::sin(angle);
    const Coord3f rim = {centre.x + radius * c, centre.y + radius * s, centre.z};
    if (unit) {
      v.push_back({rim, normal, 0.5f + 0.5f * c, 0.5f - 0.5f * s});
    } else {
      v.push_back({rim, normal, c, s});
    }
  }
  std::vector<u16> i;
  i.reserve(size_t(rings) * 3);
  for (u32 k = 0; k < rings; ++k) {
    i.insert(i.end(), {0, u16((k + 1) % rings + 1), u16(k + 1)});
  }
  return ModelOf(MakeGeoset(v, i), material);
}

HGrGeoset GrBuildRingGeoset(const float centre[2], float radius, const float zRange[2],
                            u32 rings) {
  if (!CheckRings(rings, 4, 6)) return nullptr;
  const float x = centre[0], y = centre[1], z0 = zRange[0], z1 = zRange[1];
  const float step = TWO_PI / float(rings);
  const float a = std::atan2(std::fabs(z1 - z0) * 0.5f, radius);
  const float vTop = 0.5f + a / PI;
  const float vBottom = 0.5f - a / PI;
  const Coord3f up = {0, 0, 1}, down = {0, 0, -1};
  std::vector<GrBuildVertex> v(size_t(rings) * 4 + 6);
  v[0] = {{x, y, z1}, up, 0.5f, 1};
  v[rings + 2] = {{x, y, z0}, down, 0.5f, 0};
  float angle = 0;
  for (u32 k = 0; k <= rings; ++k, angle += step) {
    const float theta = k == rings ? 0.0f : angle;  // the last column closes the seam
    const float u = float(k) / float(rings);
    const float c = std::cos(theta), s = std::sin(theta);
    const float rx = x + radius * c, ry = y + radius * s;
    const Coord3f side = {c, s, 0};
    v[k + 1] = {{rx, ry, z1}, up, u, vTop};
    v[rings + 3 + k] = {{rx, ry, z0}, down, u, vBottom};
    v[2 * rings + 4 + 2 * k] = {{rx, ry, z1}, side, u, vTop};
    v[2 * rings + 5 + 2 * k] = {{rx, ry, z0}, side, u, vBottom};
  }
  std::vector<u16> i;
  i.reserve(size_t(rings) * 12);
  for (u32 j = 0; j < rings; ++j) i.insert(i.end(), {0, u16(j + 1), u16(j + 2)});
  for (u32 j = 0; j < rings; ++j) {
    i.insert(i.end(), {u16(rings + 2), u16(rings + 4 + j), u16(rings + 3 + j)});
  }
  for (u32 j = 0; j < rings; ++j) {
    const u32 b = 2 * rings + 4 + 2 * j;
    i.insert(i.end(), {u16(b), u16(b + 1), u16(b + 2), u16(b + 2), u16(b + 1), u16(b + 3)});
  }
  return MakeGeoset(v, i);
}

HGrModel GrBuildRingModel(const float centre[2], float radius, const float zRange[2], u32 rings,
                          HGrMaterial material) {
  return ModelOf(GrBuildRingGeoset(centre, radius, zRange, rings), material);
}
