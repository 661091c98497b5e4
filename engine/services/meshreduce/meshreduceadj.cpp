#include "engine/services/meshreduce/meshreduceadj.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/os/errdump/ederror.h"

namespace {

struct WeldNode {
  u32 key;
  float x, y, z;
};

void PositionOf(const u8* vertices, u32 vertexSize, u32 index, float p[3]) {
  std::memcpy(p, vertices + size_t(index) * vertexSize, 12);
}

// The weld key: (x + y + z) / (10 x weld distance) truncated to 64 bits,
// low 32 bits kept. Sums outside the 64-bit range or not a number give 0.
u32 WeldKey(const float p[3], float tenWeld) {
  double q = double(p[0] + p[1] + p[2]) / tenWeld;
  if (!(q > -9.2e18 && q < 9.2e18))
    return 0;
  return static_cast<u32>(static_cast<s64>(q));
}

}  // namespace

void MeshReduceWeldVertices(u32 vertexSize, u32 vertexCount, const void* vertices,
                            float weldDistance, std::vector<u32>* indexMap,
                            std::vector<std::vector<u16>>* members) {
  const u8* base = static_cast<const u8*>(vertices);
  const float weld2 = weldDistance * weldDistance;
  const float tenWeld = 10 * weldDistance;
  std::vector<WeldNode> nodes;
  std::unordered_multimap<u32, u32> table;  // key -> node
  indexMap->assign(vertexCount, 0);
  members->clear();
  for (u32 v = 0; v < vertexCount; ++v) {
    float p[3];
    PositionOf(base, vertexSize, v, p);
    const u32 k = WeldKey(p, tenWeld);
    u32 found = 0xFFFFFFFF;
    for (u32 probe : {k - 1, k, k + 1}) {
      // The chain order decides between two nodes of one key: the oldest wins.
      u32 best = 0xFFFFFFFF;
      auto range = table.equal_range(probe);
      for (auto it = range.first; it != range.second; ++it) {
        const WeldNode& n = nodes[it->second];
        float dx = p[0] - n.x, dy = p[1] - n.y, dz = p[2] - n.z;
        if (dx * dx + dy * dy + dz * dz <= weld2 && it->second < best)
          best = it->second;
      }
      if (best != 0xFFFFFFFF) {
        found = best;
        break;
      }
    }
    if (found == 0xFFFFFFFF) {
      // Filed one below the vertex's own key.
      found = static_cast<u32>(nodes.size());
      nodes.push_back({k - 1, p[0], p[1], p[2]});
      table.emplace(k - 1, found);
      members->emplace_back();
    }
    (*members)[found].insert((*members)[found].begin(), static_cast<u16>(v));
    (*indexMap)[v] = found;
  }
}

u32 MeshReduceBuildAdjacency(u32 vertexSize, u32 vertexCount, const void* vertices,
                             u32 indexCount, const u16* indices, float weldDistance,
                             MeshReduceAdjacency* adjacency) {
  ASSERT(indexCount % 3 == 0);
  ASSERT(vertexSize >= 12);
  adjacency->exactNeighbors.assign(indexCount, MESH_REDUCE_NO_NEIGHBOR);
  adjacency->weldedNeighbors.assign(indexCount, MESH_REDUCE_NO_NEIGHBOR);
  adjacency->sharedLists.clear();

  std::vector<u32> node;
  std::vector<std::vector<u16>> members;
  MeshReduceWeldVertices(vertexSize, vertexCount, vertices, weldDistance, &node, &members);

  auto pairKey = [](u32 a, u32 b) { return (u64(a) << 32) | b; };
  std::unordered_map<u64, u32> welded, exact;  // directed edge -> first triangle
  u32 result = 0;
  const u32 triangles = indexCount / 3;
  for (u32 t = 0; t < triangles; ++t) {
    for (u32 i = 0; i < 3; ++i) {
      u32 a = indices[3 * t + i], b = indices[3 * t + (i + 1) % 3];
      ASSERT(a < vertexCount && b < vertexCount);
      if (!welded.emplace(pairKey(node[a], node[b]), t).second)
        result = 1;
      exact.emplace(pairKey(a, b), t);
    }
  }
  for (u32 t = 0; t < triangles; ++t) {
    for (u32 i = 0; i < 3; ++i) {
      u32 a = indices[3 * t + i], b = indices[3 * t + (i + 1) % 3];
      auto e = exact.find(pairKey(b, a));
      if (e != exact.end())
        adjacency->exactNeighbors[3 * t + i] = e->second;
      auto w = welded.find(pairKey(node[b], node[a]));
      if (w != welded.end())
        adjacency->weldedNeighbors[3 * t + i] = w->second;
    }
  }
  for (const std::vector<u16>& list : members) {
    if (list.size() < 2)
      continue;
    adjacency->sharedLists.push_back(static_cast<u16>(list.size()));
    adjacency->sharedLists.insert(adjacency->sharedLists.end(), list.begin(), list.end());
  }
  return result;
}
