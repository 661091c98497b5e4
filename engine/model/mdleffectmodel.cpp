#include "engine/model/mdleffectmodel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlcollide.h"

namespace {

constexpr u32 KIND_COUNT = 11;
constexpr u32 TAG_EFFECT_MODEL = 0xD0000000;
constexpr float PLANE_HALF_SIZE = 100000.0f;
constexpr float CLIP_EPSILON = 1e-8f;
constexpr u32 RING_SEGMENTS = 30;

// Colours of the shared effect textures (packed ARGB).
constexpr u32 RED = 0xFFFF0000, GREEN = 0xFF00FF00, WHITE = 0xFFFFFFFF;
constexpr u32 RED_SEE_THROUGH = 0x60FF0000, GREEN_SEE_THROUGH = 0x6000FF00,
              BLUE_SEE_THROUGH = 0x600000FF;
constexpr u32 LAYER_LINES = 0x400000, LAYER_MISSING_EFFECT = 0x400062, LAYER_FLAT = 26;

// A unit vector; a zero vector stays zero.
Coord3f Normalise(const Coord3f& v) {
  const float len = std::sqrt(GrVecDot(v, v));
  return len > 0 ? GrVecScale(v, 1 / len) : v;
}

// One-layer material on a solid texture.
HGrMaterial Layer(u32 colour, u32 op, u32 flags, u32 layerValue = 0) {
  HGrTexture texture = GrTextureCreateColor(&colour);
  HGrMaterial m = GrMaterialCreate(1, &texture, &op, &layerValue, nullptr, nullptr, flags, 0);
  HandleCloseSafe(texture);
  return m;
}
HGrMaterial Plain(u32 colour) { return Layer(colour, 0, 0x80); }
HGrMaterial SeeThrough(u32 colour) { return Layer(colour, 7, 0x80); }
HGrMaterial Flat() { return Layer(WHITE, 7, 0, LAYER_FLAT); }

// The submodels of an effect model being made. It owns the handles it is
// given (a null pair is skipped) and closes them once the model holds its
// own references.
struct Parts {
  std::vector<HHandle> geosets;
  std::vector<HGrMaterial> materials;
  std::vector<u32> colours;
  ~Parts() {
    for (HHandle h : geosets) HandleCloseSafe(h);
    for (HGrMaterial m : materials) HandleCloseSafe(m);
  }
  void Add(HHandle geoset, HGrMaterial material, u32 colour = WHITE) {
    if (!geoset || !material) {
      HandleCloseSafe(geoset);
      HandleCloseSafe(material);
      return;
    }
    geosets.push_back(geoset);
    materials.push_back(material);
    colours.push_back(colour);
  }
  HGrModel Make() const {
    if (geosets.empty())
      return nullptr;
    return GrModelCreate(u32(geosets.size()), geosets.data(), materials.data(), nullptr,
                         colours.data());
  }
};

// Triangles as a position-only geoset; null when there are none (or more
// corners than 16-bit indices reach).
HGrGeoset Triangles(std::vector<Coord3f> corners, const std::vector<u16>& indices) {
  if (indices.empty() || corners.size() > 0x10000)
    return nullptr;
  std::vector<u16> list = indices;
  return GrGeosetCreate(u32(corners.size()), GR_FVF_POSITION, corners.data(), u32(list.size()),
                        list.data(), 0);
}

// Quads (four corners each, in order around) as triangles 0 1 2, 0 2 3.
struct Quads {
  std::vector<Coord3f> corners;
  std::vector<u16> indices;
  void Add(const Coord3f& a, const Coord3f& b, const Coord3f& c, const Coord3f& d) {
    if (corners.size() + 4 > 0x10000)
      return;
    const u16 n = u16(corners.size());
    corners.insert(corners.end(), {a, b, c, d});
    indices.insert(indices.end(), {n, u16(n + 1), u16(n + 2), n, u16(n + 2), u16(n + 3)});
  }
  HGrGeoset Make() const { return Triangles(corners, indices); }
};

// ---- Collision file ---------------------------------------------------------

struct CollisionData {
  bool loaded = false;
  MdlCollisionInfo info;
  MdlCollisionPlanes planes;
};

CollisionData LoadCollision(const ModelInstance* inst) {
  CollisionData data;
  const char16_t* name = inst->skel->name.c_str();
  if (!*name)
    return data;
  HFile file = ModelLoadCollision(name, nullptr);
  if (!file)
    return data;
  u32 bytes = 0;
  const u8* image = static_cast<const u8*>(FileLockData(file, &bytes));
  if (image) {
    data.loaded = MdlParseCollisionInfo(name, image, bytes, &data.info);
    MdlParseCollisionPlanes(name, image, bytes, &data.planes);
  }
  FileUnlockData(file, image);
  HandleClose(file);
  return data;
}

u32 PlaneColour(u32 flags) {
  const u32 alpha = flags == 0 ? 0xFF000000 : 0x60000000;
  u32 rgb = 0x000000;
  if (flags & 1)
    rgb = 0x00FF00;
  else if (flags & 2)
    rgb = 0x0000FF;
  else if (flags == 12)
    rgb = 0xCF6060;
  else if (flags & 4)
    rgb = 0xFFFF00;
  else if (flags & 8)
    rgb = 0x00FFFF;
  return alpha | rgb;
}

// Clips a convex polygon by a plane, keeping the side at or below it;
// empty when nothing is left.
std::vector<Coord3f> Clip(const std::vector<Coord3f>& poly, const std::array<float, 4>& plane) {
  const Coord3f n{plane[0], plane[1], plane[2]};
  std::vector<float> s(poly.size());
  bool cut = false, below = false;
  for (size_t i = 0; i < poly.size(); ++i) {
    s[i] = GrVecDot(n, poly[i]) + plane[3];
    cut = cut || s[i] > CLIP_EPSILON;
    below = below || s[i] < -CLIP_EPSILON;
  }
  if (!cut)
    return poly;
  if (!below)
    return {};
  std::vector<Coord3f> out;
  for (size_t i = 0; i < poly.size(); ++i) {
    const size_t j = (i + 1) % poly.size();
    if (s[i] <= CLIP_EPSILON)
      out.push_back(poly[i]);
    if ((s[i] > CLIP_EPSILON) != (s[j] > CLIP_EPSILON) &&
        std::fabs(s[i] - s[j]) > 0) {
      const float t = s[i] / (s[i] - s[j]);
      out.push_back(GrVecAdd(poly[i], GrVecScale(GrVecSub(poly[j], poly[i]), t)));
    }
  }
  return out;
}

// A sphere around a polygon: the mean of its corners and the farthest
// corner's distance from it, in double.
struct Bound {
  double centre[3] = {0, 0, 0};
  double radius = 0;
};

Bound BoundOf(const std::vector<Coord3f>& poly) {
  Bound b;
  for (const Coord3f& p : poly) {
    b.centre[0] += p.x, b.centre[1] += p.y, b.centre[2] += p.z;
  }
  for (double& c : b.centre) c /= double(poly.size());
  for (const Coord3f& p : poly) {
    const double d[3] = {p.x - b.centre[0], p.y - b.centre[1], p.z - b.centre[2]};
    b.radius = std::max(b.radius, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  }
  return b;
}

// Whether the plane surely leaves every corner of the polygon inside the
// bound at or below the clip tolerance, so that clipping would hand the
// polygon back unchanged. The bound is the plane's value at the centre plus
// the normal's length times the radius, widened by far more than the float
// rounding of the corners' own values.
bool SurelyBelow(const Bound& b, const std::array<float, 4>& plane, double normalLength) {
  const double atCentre = plane[0] * b.centre[0] + plane[1] * b.centre[1] +
                          plane[2] * b.centre[2] + double(plane[3]);
  const double reach = normalLength * b.radius;
  const double scale = normalLength * (std::fabs(b.centre[0]) + std::fabs(b.centre[1]) +
                                       std::fabs(b.centre[2]) + b.radius) +
                       std::fabs(double(plane[3]));
  return atCentre + reach + 1e-5 * scale < -double(CLIP_EPSILON);
}

}  // namespace

void ModelPlaneGroupPolygons(const std::array<float, 4>* planes, u32 count, const char16_t* name,
                             std::vector<Coord3f>* corners, std::vector<u16>* indices) {
  corners->clear();
  indices->clear();
  std::vector<double> lengths(count);
  for (u32 j = 0; j < count; ++j)
    lengths[j] = std::sqrt(double(planes[j][0]) * planes[j][0] +
                           double(planes[j][1]) * planes[j][1] +
                           double(planes[j][2]) * planes[j][2]);
  for (u32 i = 0; i < count; ++i) {
    const Coord3f n{planes[i][0], planes[i][1], planes[i][2]};
    const Coord3f r = std::fabs(n.z) > 0.95f ? Coord3f{1, 0, 0} : Coord3f{0, 0, -1};
    const Coord3f t1 = Normalise(GrVecCross(r, n)), t2 = Normalise(GrVecCross(n, t1));
    const Coord3f centre = GrVecScale(n, -planes[i][3]);
    if (!(std::fabs(GrVecDot(n, centre) + planes[i][3]) < 1e-2f)) {
      CFileRefName ref;
      FileRefName(&ref, name);
      LogPrintf(2, u"Model: collision plane of '%s' left out (normal not of unit length)", ref.Get());
      continue;
    }
    const Coord3f a = GrVecScale(t1, PLANE_HALF_SIZE), b = GrVecScale(t2, PLANE_HALF_SIZE);
    std::vector<Coord3f> poly = {GrVecAdd(GrVecAdd(centre, a), b), GrVecAdd(GrVecSub(centre, a), b),
                                 GrVecSub(GrVecSub(centre, a), b), GrVecSub(GrVecAdd(centre, a), b)};
    // Every other plane in turn. Once the polygon has shrunk to its face,
    // most planes lie well clear of it: a test against its bound, a few
    // operations, passes them without visiting the corners, and only the
    // planes that may cut are clipped with (with the same result as
    // clipping with all of them).
    Bound bound = BoundOf(poly);
    for (u32 j = 0; j < count && !poly.empty(); ++j) {
      if (j == i || SurelyBelow(bound, planes[j], lengths[j]))
        continue;
      poly = Clip(poly, planes[j]);
      if (!poly.empty())
        bound = BoundOf(poly);
    }
    if (poly.size() < 3 || corners->size() + poly.size() > 0x10000)
      continue;
    const u16 first = u16(corners->size());
    corners->insert(corners->end(), poly.begin(), poly.end());
    for (size_t k = 1; k + 1 < poly.size(); ++k)
      indices->insert(indices->end(), {first, u16(first + k), u16(first + k + 1)});
  }
}

namespace {

// The volume a group of planes bounds, as one geoset.
HGrGeoset GroupVolume(const std::array<float, 4>* planes, u32 count, const char16_t* name) {
  std::vector<Coord3f> corners;
  std::vector<u16> indices;
  ModelPlaneGroupPolygons(planes, count, name, &corners, &indices);
  return Triangles(corners, indices);
}

void AddPlanes(const ModelInstance* inst, const CollisionData& data, Parts* parts) {
  const MdlCollisionPlanes& p = data.planes;
  u32 next = 0;
  for (u32 g = 0; g < p.flags.size() && g < p.planeCounts.size(); ++g) {
    const u32 count = p.planeCounts[g];
    if (next + u64(count) > p.planes.size())
      break;
    parts->Add(GroupVolume(p.planes.data() + next, count, inst->skel->name.c_str()), Flat(),
               PlaneColour(p.flags[g]));
    next += count;
  }
}

struct PathPoint {
  u8 flags, kind;
  Coord3f at;
};
PathPoint ReadPath(const std::array<u8, 16>& r) {
  PathPoint p{r[0], r[2], {}};
  p.at = {ByteGetFloat(&r[4]), ByteGetFloat(&r[8]), ByteGetFloat(&r[12])};
  return p;
}

// Walks the path chains: each segment from a point to the next with the
// first point's kind; single points go to `single`. A chain that ends
// without its end mark is cut there with a line.
template <class Segment, class Single>
void WalkPaths(const ModelInstance* inst, const CollisionData& data, Segment&& segment,
               Single&& single) {
  const auto& records = data.info.records;
  for (size_t i = 0; i < records.size(); ++i) {
    const PathPoint p = ReadPath(records[i]);
    if (p.flags & MODEL_FLAG_COLLISION_SINGLE) {
      single(p);
      continue;
    }
    if (i + 1 >= records.size() || (p.flags & MODEL_FLAG_COLLISION_END)) {
      CFileRefName ref;
      FileRefName(&ref, inst->skel->name.c_str());
      LogPrintf(2, u"Model: broken collision path in '%s' at record %u", ref.Get(), u32(i));
      continue;
    }
    const PathPoint q = ReadPath(records[i + 1]);
    segment(p, q);
    if (q.flags & MODEL_FLAG_COLLISION_END)
      ++i;
  }
}

void AddWalls(const ModelInstance* inst, const CollisionData& data, Parts* parts) {
  Quads walls[2];
  WalkPaths(
      inst, data,
      [&](const PathPoint& p, const PathPoint& q) {
        const float low = p.kind ? -25.0f : -100.0f, high = p.kind ? 0.0f : 100.0f;
        walls[p.kind ? 1 : 0].Add({p.at.x, p.at.y, p.at.z + low}, {q.at.x, q.at.y, q.at.z + low},
                                  {q.at.x, q.at.y, q.at.z + high}, {p.at.x, p.at.y, p.at.z + high});
      },
      [](const PathPoint&) {});
  parts->Add(walls[0].Make(), SeeThrough(RED_SEE_THROUGH));
  parts->Add(walls[1].Make(), SeeThrough(GREEN_SEE_THROUGH));
}

void AddRibbons(const ModelInstance* inst, const CollisionData& data, Parts* parts) {
  Quads ribbons[3];
  WalkPaths(
      inst, data,
      [&](const PathPoint& p, const PathPoint& q) {
        const Coord3f along = Normalise({q.at.x - p.at.x, q.at.y - p.at.y, 0});
        const Coord3f side = GrVecScale({-along.y, along.x, 0}, p.kind ? 5.0f : 10.0f);
        ribbons[p.kind ? 1 : 0].Add(GrVecAdd(p.at, side), GrVecAdd(q.at, side), GrVecSub(q.at, side),
                                    GrVecSub(p.at, side));
      },
      [&](const PathPoint& p) {
        const float h = 20;
        const Coord3f& c = p.at;
        ribbons[2].Add({c.x - h, c.y - h, c.z}, {c.x + h, c.y - h, c.z}, {c.x + h, c.y + h, c.z},
                       {c.x - h, c.y + h, c.z});
      });
  parts->Add(ribbons[0].Make(), Plain(RED));
  parts->Add(ribbons[1].Make(), Plain(GREEN));
  parts->Add(ribbons[2].Make(), Plain(WHITE));
}

// ---- Geosets ------------------------------------------------------------------

// A geoset's vertices in a new layout, with its own group tables.
HGrGeoset GroupedGeoset(const MdlGeosetHdr& s, u32 vertexCount, GR_FVF fvf, std::vector<u8>* vertices,
                        std::vector<u16>* indices) {
  if (vertexCount > 0x10000 || indices->empty())
    return nullptr;
  std::vector<u32> groups(s.groupCount), matrices(s.matrixCount);
  for (u32 g = 0; g < s.groupCount; ++g) groups[g] = ByteGet32(s.groupMatrixCounts + 4 * g);
  for (u32 m = 0; m < s.matrixCount; ++m) matrices[m] = ByteGet32(s.matrixIndices + 4 * m);
  return GrGeosetCreateGroups(vertexCount, fvf, vertices->data(), u32(indices->size()),
                              indices->data(), s.groupCount, groups.data(), s.matrixCount,
                              matrices.data(), 0);
}

u32 Offset(GR_FVF fvf, GR_FVF bit) { return GrFvfGetVertexSize(fvf & (bit - 1)); }

// Lines (degenerate triangles i, i+1, i+1) from every vertex along its
// normal (4 units; straight up without normals) and its tangent and
// bitangent where it has them.
HGrGeoset NormalLines(const MdlGeosetHdr& s) {
  const GR_FVF fvf = s.grFvf;
  std::vector<GR_FVF> vectors = {GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BITANGENT};
  std::vector<u8> vertices;
  std::vector<u16> indices;
  u32 count = 0;
  for (GR_FVF bit : vectors) {
    if (bit != GR_FVF_NORMAL && !(fvf & bit))
      continue;
    for (u32 v = 0; v < s.vertexCount && count + 2 <= 0x10000; ++v) {
      const u8* src = s.vertices + size_t(v) * s.stride;
      Coord3f dir{0, 0, -1};
      if (fvf & bit)
        std::memcpy(&dir, src + Offset(fvf, bit), 12);
      Coord3f p;
      std::memcpy(&p, src, 12);
      p = GrVecAdd(p, GrVecScale(dir, 4.0f));
      vertices.insert(vertices.end(), src, src + s.stride);
      vertices.insert(vertices.end(), src, src + s.stride);
      std::memcpy(vertices.data() + vertices.size() - s.stride, &p, 12);
      indices.insert(indices.end(), {u16(count), u16(count + 1), u16(count + 1)});
      count += 2;
    }
  }
  return GroupedGeoset(s, count, fvf, &vertices, &indices);
}

// A copy coloured by how many bones move each vertex.
HGrGeoset SkinColours(const MdlGeosetHdr& s) {
  constexpr GR_FVF FVF = GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_DIFFUSE;
  constexpr u32 COLOURS[5] = {WHITE, WHITE, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  const u32 stride = GrFvfGetVertexSize(FVF);
  std::vector<u8> vertices(size_t(s.vertexCount) * stride);
  for (u32 v = 0; v < s.vertexCount; ++v) {
    const u8* src = s.vertices + size_t(v) * s.stride;
    u8* dst = vertices.data() + size_t(v) * stride;
    std::memcpy(dst, src, 12);
    const u32 group = (s.grFvf & GR_FVF_GROUP) ? ByteGet32(src + 12) : 0;
    const u32 bones = group < s.groupCount ? ByteGet32(s.groupMatrixCounts + 4 * group) : 1;
    BytePut32(dst + Offset(FVF, GR_FVF_GROUP), group < s.groupCount ? group : 0);
    BytePut32(dst + Offset(FVF, GR_FVF_DIFFUSE), COLOURS[bones < 4 ? bones : 4]);
  }
  std::vector<u16> indices(s.indexCount[0]);
  for (u32 i = 0; i < s.indexCount[0]; ++i) indices[i] = ByteGet16(s.indices[0] + 2 * i);
  return GroupedGeoset(s, s.vertexCount, FVF, &vertices, &indices);
}

// Every geoset of the model: the view's geoset in place of those with
// positions, the model's own (and its material) for the others.
template <class View>
void AddGeosetView(ModelInstance* inst, HGrMaterial viewMaterial, View&& view, Parts* parts) {
  const MdlGeometry& g = inst->geom->data;
  for (u32 i = 0; i < g.geosets.Count() && i < inst->geom->geosetLevels[0].size(); ++i) {
    const MdlGeosetHdr& s = g.geosets[i];
    HGrMaterial own = inst->materialSets[0].size() > s.materialIndex
                          ? inst->materialSets[0][s.materialIndex]
                          : nullptr;
    if (s.grFvf & GR_FVF_POSITION)
      parts->Add(view(s), HandleDuplicate(viewMaterial));
    else if (own)
      parts->Add(HandleDuplicate(inst->geom->geosetLevels[0][i]), HandleDuplicate(own));
  }
  HandleCloseSafe(viewMaterial);
  inst->state |= MDLS_EFFECT_GEOSETS;
}

// ---- Markers -------------------------------------------------------------------

HGrModel Ring(float radius, float top, float bottom, u32 colour, u32 flags) {
  HGrMaterial material = GrMaterialCreateColorEx(&colour, flags, 0);
  const float centre[2] = {0, 0};
  const float z[2] = {top, bottom};
  HGrModel ring = GrBuildRingModel(centre, radius, z, RING_SEGMENTS, material);
  HandleCloseSafe(material);
  if (ring) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetWorldTransform(ring, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
  }
  return ring;
}

HGrModel Extent(const ModelInstance* inst, u32 index) {
  const float* e = inst->skel->data.extents[index];
  const float top = e[1] >= 0 ? e[1] : 0;
  const float bottom = e[1] >= 0 ? std::max(e[2], 0.0f) : e[1];
  return Ring(e[0], -top, -bottom, 0x80808080, 0);
}

void AddSoundEvents(const ModelInstance* inst, Parts* parts) {
  const MdlSkeleton& k = inst->skel->data;
  for (u32 i = 0; i < k.soundEventCount; ++i) {
    const u8* r = k.soundEvents + MDL_SOUND_EVENT_BYTES * size_t(i);
    const float scale = ByteGetFloat(r + 8);
    const Coord3f at{float(s16(ByteGet16(r + 12))), float(s16(ByteGet16(r + 14))),
                     float(s16(ByteGet16(r + 16)))};
    const u32 boxColour = 0xA80000FF, ringColour = 0x7F00FF00;
    parts->Add(GrBuildBoxGeoset(GrVecSub(at, {5, 5, 5}), GrVecAdd(at, {5, 5, 5})),
               GrMaterialCreateColorEx(&boxColour, 0x180, 0));
    const float centre[2] = {at.x, at.y};
    const float z[2] = {at.z - 50, at.z};
    parts->Add(GrBuildRingGeoset(centre, scale == 0 ? 1080.0f : scale, z, RING_SEGMENTS),
               GrMaterialCreateColorEx(&ringColour, 0x140, 0));
  }
}

HGrModel Build(ModelInstance* inst, u32 kind) {
  Parts parts;
  switch (kind) {
    case MODEL_EFFECT_MODEL_PLANES:
      AddPlanes(inst, LoadCollision(inst), &parts);
      break;
    case MODEL_EFFECT_MODEL_WALLS:
      AddWalls(inst, LoadCollision(inst), &parts);
      break;
    case MODEL_EFFECT_MODEL_COLLISION: {
      for (HGrGeoset layer : ModelCollisionLayers(inst->geom))
        parts.Add(HandleDuplicate(layer), SeeThrough(BLUE_SEE_THROUGH));
      const CollisionData data = LoadCollision(inst);
      AddWalls(inst, data, &parts);
      AddPlanes(inst, data, &parts);
      break;
    }
    case MODEL_EFFECT_MODEL_PATHS:
      AddRibbons(inst, LoadCollision(inst), &parts);
      break;
    case MODEL_EFFECT_MODEL_NORMALS:
      AddGeosetView(inst, Layer(WHITE, 0, 0x80, LAYER_LINES), NormalLines, &parts);
      break;
    case MODEL_EFFECT_MODEL_SKIN:
      AddGeosetView(inst, Layer(WHITE, 0, 0x80, LAYER_MISSING_EFFECT), SkinColours, &parts);
      break;
    case MODEL_EFFECT_MODEL_EXTENT0:
    case MODEL_EFFECT_MODEL_EXTENT1:
      return Extent(inst, kind - MODEL_EFFECT_MODEL_EXTENT0);
    case MODEL_EFFECT_MODEL_LIGHTS:
      return inst->geom->data.lightCount ? Ring(100, -5000, 5000, 0xA8FFFF00, 0x100) : nullptr;
    case MODEL_EFFECT_MODEL_SOUNDS:
      AddSoundEvents(inst, &parts);
      break;
    default:
      break;
  }
  return parts.Make();
}

}  // namespace

void ModelRebuildEffectModel(ModelInstance* inst) {
  HandleCloseSafe(inst->effectModel);
  inst->effectModel = nullptr;
  inst->state &= ~MDLS_EFFECT_GEOSETS;
  if (inst->effectModelKind == MODEL_EFFECT_MODEL_NONE)
    return;
  inst->effectModel = Build(inst, inst->effectModelKind);
  if (!inst->effectModel)
    return;
  inst->flags |= MDLI_DIRTY;
  // Drawn in the render group the instance's model was given.
  if (inst->grModel)
    GrModelSetLayer(inst->effectModel, IGrModelGetLayer(IGrModelFromHandle(inst->grModel)));
  GrModelSetTag(inst->effectModel,
                ExtractArchiveFileId(inst->skel->name.c_str()) | TAG_EFFECT_MODEL);
}

bool ModelSetEffectModel(HModel model, u32 kind) {
  ModelInstance* inst = ModelFromHandle(model);
  const bool known = kind < KIND_COUNT;
  inst->effectModelKind = known ? kind : MODEL_EFFECT_MODEL_NONE;
  ModelRebuildEffectModel(inst);
  return known;
}

u32 ModelGetEffectModelKind(HModel model) { return ModelFromHandle(model)->effectModelKind; }
