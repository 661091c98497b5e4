#include "engine/model/mdlcloth.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/model/mdlcursor.h"
#include "engine/services/meshreduce/meshreduce.h"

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

namespace {

constexpr u32 CLOTH_STRIPPED_HEAD = 31;
constexpr u32 CLOTH_BLOATED_HEAD = 46;
constexpr u32 CLOTH_COLLIDER_BYTES = 36;
constexpr u8 CLOTH_FLAG_LEVEL0_ONLY = 0x02;
constexpr u8 CLOTH_FLAG_EVERY_VERTEX_GROUPED = 0x40;
constexpr u32 CLOTH_MAX_TEX_SETS = 8;

void Put16(std::vector<u8>* out, u32 v) {
  u8 b[2];
  BytePut16(b, static_cast<u16>(v));
  out->insert(out->end(), b, b + 2);
}
void Put32(std::vector<u8>* out, u32 v) {
  u8 b[4];
  BytePut32(b, v);
  out->insert(out->end(), b, b + 4);
}
template <typename T>
void PutArray(std::vector<u8>* out, const std::vector<T>& values) {
  const u8* p = reinterpret_cast<const u8*>(values.data());
  out->insert(out->end(), p, p + values.size() * sizeof(T));
}

struct Vec3 {
  float x, y, z;
};
Vec3 PositionOf(const std::vector<u8>& vertices, u32 stride, u32 i) {
  Vec3 v;
  std::memcpy(&v, vertices.data() + size_t(i) * stride, 12);
  return v;
}
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float TriangleArea(Vec3 x, Vec3 y, Vec3 z) {
  Vec3 u = Sub(y, x), v = Sub(z, x);
  Vec3 c = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  return 0.5f * std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
}

// A stripped record's head and views of its arrays.
struct StrippedCloth {
  u32 groupCount, transformTotal, material;
  u8 flags;
  const u8* carried;  // offsets 13..18: u32, byte, bend switch
  u8 bend, texSets;
  u32 vertexCount, indexCount, lockCount, colliderCount, softLockRecords;
  u32 wordCount, stride;
  const u8* groups;  // group counts then transform ids
  const u8* words;
  const u8* vertices;
  const u8* indices;
  const u8* colliders;
  const u8* softLocks;
};

bool ReadStrippedCloth(CMdlCursor* c, StrippedCloth* r) {
  const u8* h;
  if (!c->Take(CLOTH_STRIPPED_HEAD, &h))
    return false;
  r->groupCount = ByteGet32(h);
  r->transformTotal = ByteGet32(h + 4);
  r->material = ByteGet32(h + 8);
  r->flags = h[12];
  r->carried = h + 13;
  r->bend = h[18];
  r->texSets = h[19];
  r->vertexCount = ByteGet16(h + 20);
  r->indexCount = ByteGet32(h + 22);
  r->lockCount = ByteGet16(h + 26);
  r->colliderCount = h[28];
  r->softLockRecords = ByteGet16(h + 29);
  if (r->texSets > CLOTH_MAX_TEX_SETS)
    return false;
  r->stride = 12 + 8 * r->texSets;
  r->wordCount = (r->flags & CLOTH_FLAG_EVERY_VERTEX_GROUPED) ? r->vertexCount : r->lockCount;
  return c->Take(4ull * r->groupCount + 4ull * r->transformTotal, &r->groups) &&
         c->Take(4ull * r->wordCount, &r->words) &&
         c->Take(u64(r->vertexCount) * r->stride, &r->vertices) &&
         c->Take(2ull * r->indexCount, &r->indices) &&
         c->Take(u64(CLOTH_COLLIDER_BYTES) * r->colliderCount, &r->colliders) &&
         c->Take(3ull * r->softLockRecords, &r->softLocks);
}

struct Level {
  std::vector<u16> indices;
  std::vector<u16> edges;
  std::vector<float> restLengths;
};

bool BuildEdges(const StrippedCloth& r, u32 vertexCount, const std::vector<u8>& vertices,
                Level* level) {
  MeshReduceAdjacency adjacency;
  MeshReduceBuildAdjacency(r.stride, vertexCount, vertices.data(), u32(level->indices.size()),
                           level->indices.data(), 0.1f, &adjacency);
  return IMdlDecompClothEdges(vertexCount, r.stride, vertices.data(), u32(level->indices.size()),
                              level->indices.data(), r.lockCount, adjacency, r.bend != 0,
                              &level->edges, &level->restLengths);
}

// Decodes one record; a null result string means success.
const char* DecodeRecord(const StrippedCloth& r, std::vector<u8>* out) {
  const u32 V = r.vertexCount, L = r.lockCount, I = r.indexCount;
  if (L > V)
    return "more locked vertices than vertices";
  if (I % 3)
    return "index count not a multiple of 3";
  u8 flags = r.flags;
  if (L == V)
    flags |= CLOTH_FLAG_LEVEL0_ONLY;

  std::vector<u8> vertices(r.vertices, r.vertices + size_t(V) * r.stride);
  std::vector<u32> words(r.wordCount);
  std::memcpy(words.data(), r.words, 4 * words.size());
  Level level0, level1;
  level0.indices.resize(I);
  std::memcpy(level0.indices.data(), r.indices, 2 * size_t(I));
  for (u16 i : level0.indices)
    if (i >= V)
      return "index not below the vertex count";

  // Soft locks name free vertices by their stored numbers.
  std::vector<float> softWeights;
  if (r.softLockRecords && V != L)
    softWeights.assign(V - L, 0.0f);
  std::vector<u32> newIndex(V);
  for (u32 i = 0; i < V; ++i)
    newIndex[i] = i;

  u32 V1 = 0;
  std::vector<float> transWeights;
  std::vector<u16> transVertices;
  bool hasLevel1 = !(flags & CLOTH_FLAG_LEVEL0_ONLY);
  if (hasLevel1) {
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(r.stride, V, vertices.data(), I, level0.indices.data(), 0.1f,
                             &adjacency);
    std::vector<u16> locked(L);
    for (u32 i = 0; i < L; ++i)
      locked[i] = static_cast<u16>(i);
    const GR_FVF fvf = GR_FVF_POSITION | (((1u << r.texSets) - 1) << 8);
    MeshReduceToCount(fvf, V, vertices.data(), I, level0.indices.data(), L, locked.data(),
                      adjacency, I / 6, 100.0f, 100.0f, &level1.indices);
    if (level1.indices.empty())
      return "no triangles";

    // Locked vertices keep their places; level 1's vertices follow in order
    // of first use, then the rest in order of first use by level 0.
    constexpr u32 kUnset = 0xFFFFFFFF;
    std::fill(newIndex.begin() + L, newIndex.end(), kUnset);
    u32 next = L;
    for (const std::vector<u16>* list : {&level1.indices, &level0.indices})
      for (u16 i : *list)
        if (newIndex[i] == kUnset)
          newIndex[i] = next++;
    if (next != V)
      return "a vertex neither locked nor used by a triangle";
    std::vector<u8> moved(vertices.size());
    for (u32 i = 0; i < V; ++i)
      std::memcpy(moved.data() + size_t(newIndex[i]) * r.stride,
                  vertices.data() + size_t(i) * r.stride, r.stride);
    vertices.swap(moved);
    if (words.size() == V) {
      std::vector<u32> movedWords(V);
      for (u32 i = 0; i < V; ++i)
        movedWords[newIndex[i]] = words[i];
      words.swap(movedWords);
    }
    for (std::vector<u16>* list : {&level0.indices, &level1.indices})
      for (u16& i : *list)
        i = static_cast<u16>(newIndex[i]);
    V1 = 1 + *std::max_element(level1.indices.begin(), level1.indices.end());

    // Each vertex level 1 drops hangs on the level 1 triangle whose
    // barycentric blend lands nearest to it (the first one on a tie).
    for (u32 P = V1; P < V; ++P) {
      const Vec3 p = PositionOf(vertices, r.stride, P);
      float best = HUGE_VALF, w[3] = {0, 0, 0};
      u16 tri[3] = {0, 0, 0};
      for (size_t t = 0; t + 2 < level1.indices.size(); t += 3) {
        const u16* c = &level1.indices[t];
        Vec3 a = PositionOf(vertices, r.stride, c[0]), b = PositionOf(vertices, r.stride, c[1]),
             d = PositionOf(vertices, r.stride, c[2]);
        float wa = TriangleArea(p, b, d), wb = TriangleArea(p, d, a), wc = TriangleArea(p, a, b);
        float sum = wa + wb + wc;
        if (!(sum > 0))
          continue;
        wa /= sum, wb /= sum, wc /= sum;
        Vec3 q = {wa * a.x + wb * b.x + wc * d.x, wa * a.y + wb * b.y + wc * d.y,
                  wa * a.z + wb * b.z + wc * d.z};
        Vec3 e = Sub(q, p);
        float dist = e.x * e.x + e.y * e.y + e.z * e.z;
        if (dist < best) {
          best = dist;
          w[0] = wa, w[1] = wb, w[2] = wc;
          tri[0] = c[0], tri[1] = c[1], tri[2] = c[2];
        }
      }
      transWeights.insert(transWeights.end(), w, w + 3);
      transVertices.insert(transVertices.end(), tri, tri + 3);
    }
  }

  for (u32 k = 0; k < r.softLockRecords; ++k) {
    const u8* rec = r.softLocks + 3 * k;
    u32 v = ByteGet16(rec);
    if (v < L || v >= V)
      return "a soft lock on a vertex that is not free";
    softWeights[newIndex[v] - L] = rec[2] / 255.0f;
  }

  if (!BuildEdges(r, V, vertices, &level0))
    return "an edge of length 0.001 or less";
  if (hasLevel1) {
    if (!BuildEdges(r, V1, vertices, &level1))
      return "an edge of length 0.001 or less";
    if (!MdlClothValidate(V1, u32(level1.indices.size()), level1.indices.data(), L)) {
      hasLevel1 = false;
      flags |= CLOTH_FLAG_LEVEL0_ONLY;
    }
  }
  if (!hasLevel1) {
    level1 = Level();
    V1 = 0;
    transWeights.clear();
    transVertices.clear();
  }
  if (level0.edges.size() / 2 > 0xFFFF || level1.edges.size() / 2 > 0xFFFF)
    return "more than 65535 edges";

  Put32(out, r.groupCount);
  Put32(out, r.transformTotal);
  Put32(out, r.material);
  out->push_back(flags);
  out->insert(out->end(), r.carried, r.carried + 6);
  out->push_back(r.texSets);
  Put16(out, V);
  Put32(out, I);
  Put32(out, L);
  Put32(out, r.colliderCount);
  Put16(out, u32(softWeights.size()));
  Put16(out, u32(level0.edges.size() / 2));
  Put16(out, u32(level1.edges.size() / 2));
  Put16(out, V1);
  Put32(out, u32(level1.indices.size()));
  out->insert(out->end(), r.groups, r.groups + 4 * size_t(r.groupCount + r.transformTotal));
  PutArray(out, words);
  PutArray(out, vertices);
  PutArray(out, level0.indices);
  out->insert(out->end(), r.colliders, r.colliders + CLOTH_COLLIDER_BYTES * r.colliderCount);
  PutArray(out, softWeights);
  PutArray(out, level0.edges);
  PutArray(out, level0.restLengths);
  PutArray(out, level1.edges);
  PutArray(out, level1.restLengths);
  PutArray(out, level1.indices);
  PutArray(out, transWeights);
  PutArray(out, transVertices);
  return nullptr;
}

}  // namespace

bool IMdlDecompCloth(const u8* section, const u8* end, std::vector<u8>* out) {
  CMdlCursor c(section, end);
  const u8* head;
  if (!c.Take(8, &head)) {
    LogPrintfAnsi(2, "Cloth: section head truncated");
    return false;
  }
  const u32 count = ByteGet32(head + 4);
  for (u32 k = 0; k < count; ++k) {
    StrippedCloth r;
    if (!ReadStrippedCloth(&c, &r)) {
      LogPrintfAnsi(2, "Cloth: record %u runs past its section", k);
      return false;
    }
    if (const char* fault = DecodeRecord(r, out)) {
      LogPrintfAnsi(2, "Cloth: record %u refused: %s", k, fault);
      return false;
    }
  }
  return true;
}

bool MdlClothRecordLayout(const u8* at, u64 left, MdlClothLayout* out) {
  constexpr u64 HEAD_BYTES = 46;
  if (left < HEAD_BYTES)
    return false;
  const u32 flags = at[12], texSets = at[19];
  const u64 vertices = ByteGet16(at + 20), indices = ByteGet32(at + 22), locks = ByteGet32(at + 26);
  const u64 softLocks = ByteGet16(at + 34), edges0 = ByteGet16(at + 36), edges1 = ByteGet16(at + 38);
  const u64 vertices1 = ByteGet16(at + 40), indices1 = ByteGet32(at + 42);
  const bool level1 = !(flags & 0x02);
  if (locks > vertices || (level1 && vertices1 > vertices))
    return false;
  const u64 transitions = level1 ? vertices - vertices1 : 0;
  const u64 groupWords = (flags & 0x40) ? vertices : locks;
  out->groupCount = ByteGet32(at);
  out->transformTotal = ByteGet32(at + 4);
  out->colliderCount = ByteGet32(at + 30);
  out->groupCounts = HEAD_BYTES;
  out->transforms = out->groupCounts + 4ull * out->groupCount;
  out->colliders = out->transforms + 4ull * out->transformTotal + 4 * groupWords +
                   vertices * (12 + 8ull * texSets) + 2 * indices;
  out->bytes = out->colliders + 36ull * out->colliderCount + 4 * softLocks + 8 * edges0 +
               8 * edges1 + 2 * indices1 + 18 * transitions;
  return out->bytes <= left;
}
