#include "engine/map/sight/mapsight.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "engine/map/mapint.h"
#include "engine/map/services/mschunk.h"

namespace {

constexpr float GRAZE = 1e-8f;
constexpr u32 NODE_BYTES = 16;
// Deeper than any tree the build writes for a map; bounds the walk's
// recursion on damaged data.
constexpr u32 MAX_DEPTH = 64;

float IFloat(const u8* at) {
  float v;
  std::memcpy(&v, at, 4);
  return v;
}

// Reads one sized sub-chunk into a blob.
bool IReadBlob(const u8** cursor, const u8* end, u32 tag, std::vector<u8>* blob) {
  u32 size = 0;
  if (!MsChunkRead(MAP_STAGE_BLOAT, cursor, end, tag, &size))
    return false;
  const u8* bytes = MsCursorTake(cursor, end, size);
  if (!bytes)
    return false;
  blob->assign(bytes, bytes + size);
  return true;
}

bool IFits(const std::vector<u8>& blob, u64 offset, u64 bytes) {
  return offset <= blob.size() && bytes <= blob.size() - offset;
}

// Every node fits, lists placements that exist and has children after it;
// each node is reached once (a tree).
bool ICheckNodes(const StData& data) {
  if (data.nodes.empty())
    return true;
  std::vector<bool> seen(data.nodes.size() / NODE_BYTES + 1, false);
  std::vector<std::pair<u32, u32>> stack{{0, 0}};  // offset, depth
  while (!stack.empty()) {
    const auto [at, depth] = stack.back();
    stack.pop_back();
    if (depth > MAX_DEPTH)
      return false;
    if (at % 4 || !IFits(data.nodes, at, NODE_BYTES))
      return false;
    const u8* node = data.nodes.data() + at;
    const u32 count = ByteGet32(node + 12);
    if (!IFits(data.nodes, u64(at) + NODE_BYTES, u64(count) * 4))
      return false;
    for (u32 i = 0; i < count; ++i)
      if (ByteGet32(node + NODE_BYTES + 4 * i) >= data.placements.size())
        return false;
    for (u32 side = 0; side < 2; ++side) {
      const u32 child = ByteGet32(node + 4 * side);
      if (!child)
        continue;
      if (child <= at || child / NODE_BYTES >= seen.size() || seen[child / NODE_BYTES])
        return false;
      seen[child / NODE_BYTES] = true;
      stack.push_back({child, depth + 1});
    }
  }
  return true;
}

// Every placement's solid model and its solids lie inside the model blob.
bool ICheckModels(const StData& data) {
  std::unordered_set<u32> checked;
  for (const StPlacement& placement : data.placements) {
    if (!checked.insert(placement.model).second)
      continue;
    if (!IFits(data.models, placement.model, 4))
      return false;
    const u32 solids = ByteGet32(data.models.data() + placement.model);
    if (!IFits(data.models, u64(placement.model) + 4, u64(solids) * 4))
      return false;
    for (u32 s = 0; s < solids; ++s) {
      const u32 solid = ByteGet32(data.models.data() + placement.model + 4 + 4 * s);
      if (!IFits(data.models, solid, 8))
        return false;
      const u32 planes = ByteGet32(data.models.data() + solid + 4);
      if (!IFits(data.models, u64(solid) + 8, u64(planes) * 16))
        return false;
    }
  }
  return true;
}

bool IImport(StData* data, u32 bytes, const u8* chunk) {
  const u8* cursor = chunk;
  const u8* end = chunk + bytes;
  const u8* header = chunk ? MsCursorTake(&cursor, end, 8) : nullptr;
  if (!header || ByteGet32(header) != SIGHT_CHUNK_MAGIC || ByteGet32(header + 4) != SIGHT_VERSION)
    return false;
  std::vector<u8> placements;
  if (!IReadBlob(&cursor, end, 0, &data->nodes) || !IReadBlob(&cursor, end, 1, &placements) ||
      placements.size() % SIGHT_PLACEMENT_BYTES || !IReadBlob(&cursor, end, 2, &data->models))
    return false;
  data->placements.resize(placements.size() / SIGHT_PLACEMENT_BYTES);
  for (size_t i = 0; i < data->placements.size(); ++i) {
    const u8* at = placements.data() + i * SIGHT_PLACEMENT_BYTES;
    StPlacement& p = data->placements[i];
    p.model = ByteGet32(at);
    std::memcpy(p.rows, at + 4, 48);
    p.id = ByteGet32(at + 52);
    if (p.id != SIGHT_NO_ID)
      data->idTable.emplace(p.id, u32(i));
  }
  return ICheckNodes(*data) && ICheckModels(*data) &&
         MsChunkRead(MAP_STAGE_BLOAT, &cursor, end, MS_CHUNK_END);
}

struct Vec3 {
  float x, y, z;
};

// Where the segment first enters the solid, as a fraction; false when it
// does not. A swept test grows the solid by the radius and counts a start
// inside it as a hit at 0.
bool ISolidHit(const u8* solid, const Vec3& p0, const Vec3& p1, float radius, float* u) {
  const u32 planes = ByteGet32(solid + 4);
  const bool swept = radius > 0.0f;
  if (swept && !planes) {
    *u = 0.0f;
    return true;
  }
  const Vec3 dir{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
  float tEnter = -1.0f, tExit = 1.0f;
  bool startOut = false, endOut = false;
  for (u32 i = 0; i < planes; ++i) {
    const u8* plane = solid + 8 + 16 * i;
    const float nx = IFloat(plane), ny = IFloat(plane + 4), nz = IFloat(plane + 8);
    const float d = IFloat(plane + 12) - (swept ? radius : 0.0f);
    const float s0 = nx * p0.x + ny * p0.y + nz * p0.z + d;
    const float s1 = nx * p1.x + ny * p1.y + nz * p1.z + d;
    if (s0 > 0.0f && s1 > 0.0f)
      return false;
    if (s0 > 0.0f)
      startOut = true;
    const bool inside = s0 < 0.0f && s1 < 0.0f;
    const bool facing = nx * dir.x + ny * dir.y + nz * dir.z < 0.0f;
    if (!inside && (!swept || facing)) {
      if (s0 > s1)
        tEnter = std::max(tEnter, (s0 - GRAZE) / (s0 - s1));
      else
        tExit = std::min(tExit, (s0 + GRAZE) / (s0 - s1));
    }
    if (s1 > 0.0f)
      endOut = true;
  }
  if (!startOut) {
    if (!swept)
      return false;
    *u = 0.0f;
    return true;
  }
  if ((endOut && tEnter >= tExit) || tEnter <= -1.0f)
    return false;
  *u = std::max(tEnter, 0.0f);
  return true;
}

Vec3 ITransform(const float rows[3][4], const float p[3]) {
  float out[3];
  for (u32 r = 0; r < 3; ++r)
    out[r] = rows[r][0] * p[0] + rows[r][1] * p[1] + rows[r][2] * p[2] + rows[r][3];
  return {out[0], out[1], out[2]};
}

struct Query {
  MapSight* sight;
  const float* from;
  const float* to;
  u32 flags;
  float radius;
  float t;

  void TestNode(const u8* node) {
    const StData& data = sight->data;
    const u32 count = ByteGet32(node + 12);
    for (u32 i = 0; i < count; ++i) {
      const u32 index = ByteGet32(node + NODE_BYTES + 4 * i);
      if (sight->stamps[index] == sight->queryCounter)
        continue;
      sight->stamps[index] = sight->queryCounter;
      const StPlacement& placement = data.placements[index];
      const Vec3 p0 = ITransform(placement.rows, from);
      const Vec3 p1 = ITransform(placement.rows, to);
      const u8* model = data.models.data() + placement.model;
      const u32 solids = ByteGet32(model);
      for (u32 s = 0; s < solids; ++s) {
        const u8* solid = data.models.data() + ByteGet32(model + 4 + 4 * s);
        const u32 solidFlags = ByteGet32(solid);
        if (!(solidFlags & flags & SIGHT_QUERY_KINDS))
          continue;
        const u32 state = sight->states[index];
        if (((solidFlags & SIGHT_SOLID_STATE1) && state != 1) ||
            ((solidFlags & SIGHT_SOLID_STATE2) && state != 2))
          continue;
        float u = 1.0f;
        if (ISolidHit(solid, p0, p1, radius, &u))
          t = std::min(t, u);
      }
    }
  }

  const u8* Node(u32 offset) const { return sight->data.nodes.data() + offset; }

  // The nodes a 2-D sub-segment (a, b) reaches; `sweep` widens the split by
  // the radius until the first node the segment straddles.
  void Walk(u32 offset, u32 axis, const float a[2], const float b[2], bool sweep) {
    for (;;) {
      const u8* node = Node(offset);
      TestNode(node);
      const float split = IFloat(node + 8);
      const float ta = a[axis] - split, tb = b[axis] - split;
      const float margin = sweep ? radius : 0.0f;
      u32 next = 0;
      if (ta > margin && tb > margin)
        next = ByteGet32(node + 4);
      else if (ta <= -margin && tb <= -margin)
        next = ByteGet32(node);
      else
        return Split(node, axis, a, b, ta, tb);
      if (!next)
        return;
      offset = next;
      axis ^= 1;
    }
  }

  void Split(const u8* node, u32 axis, const float a[2], const float b[2], float ta, float tb) {
    const u32 child0 = ByteGet32(node), child1 = ByteGet32(node + 4);
    if (ta == tb) {
      // A sub-segment along the split within the radius: both sides.
      if (child0)
        Walk(child0, axis ^ 1, a, b, false);
      if (child1)
        Walk(child1, axis ^ 1, a, b, false);
      return;
    }
    const float k = ta / (ta - tb);
    const float m[2] = {a[0] + k * (b[0] - a[0]), a[1] + k * (b[1] - a[1])};
    const float* first0 = ta < tb ? a : m;
    const float* last0 = ta < tb ? m : b;
    const float* first1 = ta < tb ? m : a;
    const float* last1 = ta < tb ? b : m;
    if (child0)
      Walk(child0, axis ^ 1, first0, last0, false);
    if (child1)
      Walk(child1, axis ^ 1, first1, last1, false);
  }
};

}  // namespace

MapSight* StCreate(const u32 sightWords[4], const float mapRect[4]) {
  MapSight* sight = new MapSight;
  std::memcpy(sight->data.sightWords, sightWords, sizeof(sight->data.sightWords));
  std::memcpy(sight->data.mapRect, mapRect, sizeof(sight->data.mapRect));
  return sight;
}

MapSight* StImport(const u32 sightWords[4], const float mapRect[4], u32 bytes, const u8* data) {
  ASSERTMSG(data || !bytes, "bloatData || !bloatDataLength");
  MapSight* sight = StCreate(sightWords, mapRect);
  if (!IImport(&sight->data, bytes, data)) {
    StDestroy(sight);
    return nullptr;
  }
  sight->stamps.assign(sight->data.placements.size(), 0);
  sight->states.assign(sight->data.placements.size(), 0);
  return sight;
}

void StDestroy(MapSight* sight) {
  delete sight;
}

bool StIsLineOfSight(MapSight* sight, const float from[3], const float to[3], u32 flags, float* t,
                     float radius) {
  ASSERTMSG(sight, "sight");
  if (!sight || sight->data.nodes.empty())
    return false;
  // A counter that wraps to 0 would match the stamps of untested placements.
  if (++sight->queryCounter == 0) {
    std::fill(sight->stamps.begin(), sight->stamps.end(), 0);
    sight->queryCounter = 1;
  }
  Query query{sight, from, to, flags ? flags : SIGHT_QUERY_B, radius, 1.0f};
  const float a[2] = {from[0], from[1]}, b[2] = {to[0], to[1]};
  query.Walk(0, 0, a, b, radius > 0.0f);
  if (t)
    *t = query.t;
  return query.t < 1.0f;
}

void StSetPlacementState(MapSight* sight, u32 id, u32 value) {
  ASSERTMSG(sight, "sight");
  if (!sight)
    return;
  const auto found = sight->data.idTable.find(id);
  if (found != sight->data.idTable.end())
    sight->states[found->second] = value;
}

void MapSetSightPlacementState(u32 id, u32 value) {
  MapContext* map = MapGetContext();
  if (map && map->sight)
    StSetPlacementState(map->sight, id, value);
}
