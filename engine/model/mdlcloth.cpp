#include "engine/model/mdlcloth.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

#include "base/rtl/log.h"

namespace {

u32 PairKey(u32 a, u32 b) {
  return a < b ? (a << 16) | b : (b << 16) | a;
}

// Unordered vertex pairs in insertion order.
struct EdgeSet {
  std::vector<u32> order;
  std::unordered_set<u32> seen;
  bool Add(u32 a, u32 b) {
    u32 key = PairKey(a, b);
    if (!seen.insert(key).second)
      return false;
    order.push_back(key);
    return true;
  }
};

}  // namespace

bool IMdlDecompClothEdges(u32 vertexCount, u32 vertexSize, const void* vertices, u32 indexCount,
                          const u16* indices, u32 lockCount, const MeshReduceAdjacency& adjacency,
                          bool bend, std::vector<u16>* edges, std::vector<float>* restLengths) {
  EdgeSet set;
  const u32 triangles = indexCount / 3;
  for (u32 t = 0; t < triangles; ++t) {
    const u16* c = indices + 3 * t;
    for (u32 i = 0; i < 3; ++i)
      set.Add(c[i], c[(i + 1) % 3]);
    if (!bend)
      continue;
    for (u32 i = 0; i < 3; ++i) {
      u32 a = c[i], b = c[(i + 1) % 3];
      u32 n = adjacency.exactNeighbors.size() > 3 * t + i ? adjacency.exactNeighbors[3 * t + i]
                                                          : MESH_REDUCE_NO_NEIGHBOR;
      if (n == MESH_REDUCE_NO_NEIGHBOR || n >= triangles)
        continue;
      const u16* d = indices + 3 * n;
      auto has = [&](const u16* tri, u32 v) { return tri[0] == v || tri[1] == v || tri[2] == v; };
      if (!has(d, a) || !has(d, b))
        continue;
      auto far = [&](const u16* tri) {
        for (u32 k = 0; k < 3; ++k)
          if (tri[k] != a && tri[k] != b)
            return u32(tri[k]);
        return a;
      };
      u32 f0 = far(c), f1 = far(d);
      if (f0 != f1)
        set.Add(f0, f1);
    }
  }
  const u8* base = static_cast<const u8*>(vertices);
  for (u32 key : set.order) {
    u32 a = key >> 16, b = key & 0xFFFF;
    if (a < lockCount && b < lockCount)
      continue;
    if (a >= vertexCount || b >= vertexCount)
      return false;
    float p[3], q[3];
    std::memcpy(p, base + size_t(a) * vertexSize, 12);
    std::memcpy(q, base + size_t(b) * vertexSize, 12);
    float dist = std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                           (p[2] - q[2]) * (p[2] - q[2]));
    if (!(dist > 1e-3f && dist < HUGE_VALF))
      return false;
    edges->push_back(static_cast<u16>(a));
    edges->push_back(static_cast<u16>(b));
    restLengths->push_back(dist);
  }
  return true;
}

bool MdlClothValidate(u32 vertexCount, u32 indexCount, const u16* indices, u32 lockCount) {
  if (!indexCount || !indices || indexCount % 3 || !lockCount)
    return false;
  std::vector<bool> used(vertexCount);
  for (u32 i = 0; i < indexCount; ++i) {
    if (indices[i] >= vertexCount)
      return false;
    used[indices[i]] = true;
  }
  for (u32 v = 0; v < lockCount; ++v)
    if (v >= vertexCount || !used[v])
      return false;
  EdgeSet set;
  std::vector<std::vector<u32>> touching(vertexCount);  // edge numbers per vertex
  for (u32 t = 0; t < indexCount / 3; ++t)
    for (u32 i = 0; i < 3; ++i) {
      u32 a = indices[3 * t + i], b = indices[3 * t + (i + 1) % 3];
      if (set.Add(a, b)) {
        touching[a].push_back(u32(set.order.size() - 1));
        touching[b].push_back(u32(set.order.size() - 1));
      }
    }
  std::vector<bool> vertexSeen(vertexCount), edgeSeen(set.order.size());
  std::vector<u32> stack;
  for (u32 start = 0; start < lockCount; ++start) {
    stack.push_back(start);
    while (!stack.empty()) {
      u32 v = stack.back();
      stack.pop_back();
      vertexSeen[v] = true;
      for (u32 e : touching[v]) {
        if (edgeSeen[e])
          continue;
        edgeSeen[e] = true;
        u32 key = set.order[e];
        u32 other = (key >> 16) == v ? (key & 0xFFFF) : (key >> 16);
        stack.push_back(other);
      }
    }
  }
  for (u32 e = 0; e < set.order.size(); ++e)
    if (!edgeSeen[e]) {
      LogPrintfAnsi(2, "Cloth edge (%u, %u) is not connected to a locked vertex.",
                    set.order[e] >> 16, set.order[e] & 0xFFFF);
      return false;
    }
  return true;
}
