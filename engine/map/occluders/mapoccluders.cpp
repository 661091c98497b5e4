// Occluders: the chunk reader, the pivot tree and the near-eye query.
#include "engine/map/occluders/mapoccluders.h"

#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/map/services/mschunk.h"

struct OccluderNode {
  MapOccluder* planes[2] = {nullptr, nullptr};
  float radius[2] = {0.0f, 0.0f};
  OccluderNode* child[2] = {nullptr, nullptr};
};

namespace {

constexpr u32 TAG_LIST = 0;

float IDistSq(const Coord3f& a, const Coord3f& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

float ISqrt(float value) {
  MathFastSqrt(&value);
  return value;
}

void IFreeNodes(OccluderNode* node) {
  if (!node)
    return;
  IFreeNodes(node->child[0]);
  IFreeNodes(node->child[1]);
  delete node;
}

void IInsert(OccluderNode* node, MapOccluder* o) {
  for (;;) {
    if (!node->planes[0]) {
      node->planes[0] = o;
      return;
    }
    if (!node->planes[1]) {
      node->planes[1] = o;
      return;
    }
    const float d[2] = {IDistSq(o->centre, node->planes[0]->centre),
                        IDistSq(o->centre, node->planes[1]->centre)};
    const u32 side = d[0] < d[1] ? 0 : 1;
    if (!node->child[side])
      node->child[side] = new OccluderNode;
    if (node->radius[side] * node->radius[side] < d[side])
      node->radius[side] = ISqrt(d[side]);
    node = node->child[side];
  }
}

void IRebuild(MapOccluders* set) {
  set->dirty = false;
  IFreeNodes(set->root);
  set->root = new OccluderNode;
  for (u32 i = 0; i < set->occluders.Count(); ++i)
    IInsert(set->root, set->occluders[i]);
}

u32 IQuery(const OccluderNode* node, const Coord3f& eye, TArray<Coord3f>* points) {
  u32 count = 0;
  for (u32 i = 0; i < 2; ++i) {
    const MapOccluder* pivot = node->planes[i];
    if (!pivot)
      continue;
    const float d = IDistSq(eye, pivot->centre);
    if (MAP_OCCLUDERS_RANGE * MAP_OCCLUDERS_RANGE >= d) {
      points->AppendRun(pivot->points.Ptr(), pivot->points.Count());
      ++count;
    }
    if (node->child[i] && ISqrt(d) <= MAP_OCCLUDERS_RANGE + node->radius[i])
      count += IQuery(node->child[i], eye, points);
  }
  return count;
}

bool IReadList(MapOccluders* set, const u8** cursor, const u8* end) {
  u16 count = 0;
  if (!MsChunkRead(MAP_STAGE_STRIP, cursor, end, TAG_LIST) ||
      !MsCursorGet16(cursor, end, &count))
    return false;
  for (u32 i = 0; i < count; ++i) {
    u8 pointCount = 0;
    u32 value = 0;
    if (!MsCursorGet8(cursor, end, &pointCount) || !MsCursorGet32(cursor, end, &value))
      return false;
    // The graphics core reads four corners per occluder from the joined
    // list: any other count would shift every later quad and overrun it.
    if (pointCount != MAP_OCCLUDER_POINTS) {
      LogPrintf(2, u"Map occluder %u has %u points, expected %u", i, u32(pointCount),
                MAP_OCCLUDER_POINTS);
      return false;
    }
    if (size_t(end - *cursor) < size_t(pointCount) * 12)
      return false;
    MapOccluder* o = new MapOccluder;
    o->value = value;
    Coord3f sum{};
    for (u32 k = 0; k < pointCount; ++k) {
      Coord3f p;
      MsCursorGetFloat(cursor, end, &p.x);
      MsCursorGetFloat(cursor, end, &p.y);
      MsCursorGetFloat(cursor, end, &p.z);
      o->points.Push(p);
      sum.x += p.x, sum.y += p.y, sum.z += p.z;
    }
    o->centre = {sum.x / pointCount, sum.y / pointCount, sum.z / pointCount};
    set->occluders.Push(o);
    set->dirty = true;
  }
  return true;
}

}  // namespace

MapOccluders* MapOccludersCreate() {
  return new MapOccluders;
}

MapOccluders* MapOccludersLoad(u32 bytes, const u8* data) {
  MapOccluders* set = MapOccludersCreate();
  const u8* cursor = data;
  const u8* end = data ? data + bytes : data;
  u32 signature = 0, version = 0;
  const bool ok = data && MsCursorGet32(&cursor, end, &signature) &&
                  MsCursorGet32(&cursor, end, &version) &&
                  signature == MAP_OCCLUDERS_SIGNATURE && version == MAP_OCCLUDERS_VERSION &&
                  IReadList(set, &cursor, end) &&
                  MsChunkRead(MAP_STAGE_STRIP, &cursor, end, MS_CHUNK_END);
  if (ok)
    return set;
  MapOccludersDestroy(set);
  return nullptr;
}

void MapOccludersDestroy(MapOccluders* set) {
  if (!set)
    return;
  for (u32 i = 0; i < set->occluders.Count(); ++i)
    delete set->occluders[i];
  IFreeNodes(set->root);
  delete set;
}

u32 MapOccludersCollect(MapOccluders* set, const Coord3f& eye, TArray<Coord3f>* points) {
  if (!set)
    return 0;
  if (set->dirty)
    IRebuild(set);
  return IQuery(set->root, eye, points);
}

void MapOccludersCollectModels(const MapOccluders*, TArray<HHandle>*) {}

void MapOccludersToggleRendering(MapOccluders*) {
  LogPrintf(0, u"Occlusion plane rendering is only enabled for Dev. build versions.");
}
