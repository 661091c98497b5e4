#include "engine/model/mdlcollide.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlinst.h"

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
const Coord3f DOWN{0, 0, 1};

// Corner points of the last collision-geoset query, kept between calls.
std::vector<Coord3f> s_points;

}  // namespace

// The parse has checked the layers' sizes and indices.
const std::vector<HGrGeoset>& ModelCollisionLayers(ModelGeometryRecord* rec) {
  if (rec->collisionBuilt)
    return rec->collisionGeosets;
  rec->collisionBuilt = true;
  const u8* p = rec->data.collisionLayers;
  for (u32 i = 0; i < rec->data.collisionCount; ++i) {
    const u32 indexCount = ByteGet32(p), vertexCount = ByteGet32(p + 4);
    std::vector<u16> indices(indexCount);
    for (u32 k = 0; k < indexCount; ++k) indices[k] = ByteGet16(p + 8 + 2 * k);
    std::vector<float> positions(3 * size_t(vertexCount));
    std::memcpy(positions.data(), p + 8 + 2 * size_t(indexCount), 12 * size_t(vertexCount));
    rec->collisionGeosets.push_back(GrGeosetCreate(vertexCount, GR_FVF_POSITION, positions.data(),
                                                   indexCount, indices.data(), 0));
    p += 8 + 2 * size_t(indexCount) + 12 * size_t(vertexCount);
  }
  return rec->collisionGeosets;
}

namespace {

// The geoset of a 1-based layer with the instance's world transform on the
// world slot; null for no layer.
HGrGeoset PlacedLayer(ModelInstance* inst, u32 layer) {
  const std::vector<HGrGeoset>& layers = ModelCollisionLayers(inst->geom);
  if (layer == 0 || layer > layers.size())
    return nullptr;
  ModelLoadWorldTransform(inst, false);
  return layers[layer - 1];
}

Coord3f Raised(const Coord3f& p) { return {p.x, p.y, p.z - MODEL_COLLISION_RAISE}; }

u32 Bits(float v) {
  u32 b;
  std::memcpy(&b, &v, 4);
  return b;
}

}  // namespace

u32 ModelGetCollisionLayerCount(HModel model) {
  return u32(ModelCollisionLayers(ModelFromHandle(model)->geom).size());
}

bool ModelQueryAltitude(HModel model, const Coord3f& position, u32 layer, float radius,
                        float* height) {
  ASSERTMSG(height, "height");
  HGrGeoset geoset = PlacedLayer(ModelFromHandle(model), layer);
  float dist = INF;
  if (!geoset || !GrGeosetIntersectRayAny(geoset, Raised(position), DOWN, radius, &dist))
    return false;
  *height = position.z - MODEL_COLLISION_RAISE + dist;
  return true;
}

bool ModelIntersectSegment(HModel model, const Coord3f& origin, const Coord3f& direction,
                           float radius, float* dist, u32* layer) {
  ASSERTMSG(dist, "dist");
  ASSERTMSG(layer, "layer");
  ModelInstance* inst = ModelFromHandle(model);
  const u32 count = u32(ModelCollisionLayers(inst->geom).size());
  for (u32 l = 1; l <= count; ++l) {
    float d = *dist;
    if (GrGeosetIntersectRay(PlacedLayer(inst, l), origin, direction, radius, &d)) {
      *dist = d;
      *layer = l;
      return true;
    }
  }
  *layer = 0;
  return false;
}

bool ModelGetCollisionGeoset(HModel model, const Coord3f& position, u32 layer, float radius,
                             HGrGeoset* geoset, u32* checksum, bool* changed) {
  ASSERTMSG(geoset, "geoset");
  ASSERTMSG(checksum, "checksum");
  ASSERTMSG(changed, "geosetChanged");
  *changed = false;
  HGrGeoset source = PlacedLayer(ModelFromHandle(model), layer);
  if (!source)
    return false;
  s_points.clear();
  GrGeosetIntersect(source, Raised(position), DOWN, radius, &s_points);
  if (s_points.empty()) {
    *checksum = 0;
    HandleCloseSafe(*geoset);
    *geoset = nullptr;
    *changed = true;
    return true;
  }
  // The corners move with the instance: the checksum is over world points.
  const GrMatrix& world = *GrTransformGetTop(GR_TRANSFORM_WORLD);
  u32 sum = u32(s_points.size());
  for (Coord3f& p : s_points) {
    p = GrMatrixTransformPoint(world, p);
    sum = (sum << 4) ^ Bits(p.x) ^ Bits(p.y) ^ Bits(p.z);
  }
  if (sum == *checksum)
    return false;
  // At most 65536 corners fit 16-bit indices; past that the set is cut.
  const u32 n = u32(std::min<size_t>(s_points.size(), 65535 / 3 * 3));
  std::vector<u16> indices(n);
  for (u32 i = 0; i < n; ++i) indices[i] = u16(i);
  HGrGeoset made = GrGeosetCreate(n, GR_FVF_POSITION, s_points.data(), n, indices.data(), 0);
  HandleCloseSafe(*geoset);
  *geoset = made;
  *checksum = sum;
  *changed = true;
  return true;
}
