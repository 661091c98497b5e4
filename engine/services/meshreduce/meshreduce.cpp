#include "engine/services/meshreduce/meshreduce.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <limits>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/priqueue.h"
#include "engine/gr/grmatrix.h"

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr u32 EDGE_BOUNDARY = 2;
constexpr u32 EDGE_SEAM = 4;
constexpr u32 NONE = 0xFFFFFFFF;

struct Quadric {
  float c[10] = {};  // xx, xy, xz, x1, yy, yz, y1, zz, z1, 11
  float w = 0;
  void Add(const Quadric& o) {
    for (int i = 0; i < 10; ++i)
      c[i] += o.c[i];
    w += o.w;
  }
};

Quadric PlaneQuadric(float a, float b, float cc, float d, float weight) {
  Quadric q;
  const float v[10] = {a * a, a * b, a * cc, a * d, b * b, b * cc, b * d, cc * cc, cc * d, d * d};
  for (int i = 0; i < 10; ++i)
    q.c[i] = weight * v[i];
  q.w = weight;
  return q;
}

float FastSqrt(float v) {
  if (v <= 0)
    return 0;
  MathFastSqrt(&v);
  return v;
}

// E(p) = sqrt(|f| / w).
float QuadricError(const Quadric& q, const Coord3f& p) {
  const float* c = q.c;
  float f = c[0] * p.x * p.x + 2 * c[1] * p.x * p.y + 2 * c[2] * p.x * p.z + 2 * c[3] * p.x +
            c[4] * p.y * p.y + 2 * c[5] * p.y * p.z + 2 * c[6] * p.y + c[7] * p.z * p.z +
            2 * c[8] * p.z + c[9];
  if (q.w <= 0)
    return 0;
  return FastSqrt(std::fabs(f) / q.w);
}

struct UvQuadric {
  float w = 0, wu = 0, wv = 0, wuu = 0;
  void Add(const UvQuadric& o) {
    w += o.w, wu += o.wu, wv += o.wv, wuu += o.wuu;
  }
};

struct Vertex {
  UvQuadric uv;
  bool locked = false;
  Coord3f pos;
  float u = 0, v = 0;
  Quadric q;
  s32 shared = -1;
  std::vector<u32> tris;  // live triangles around the vertex
};

struct Triangle {
  u32 c[3];
  bool alive;
};

struct Edge {
  TPriority link;
  u32 a, b;  // the vertices of its first use, in that use's order
  u32 flags = 0;
  u32 collapseVertex = NONE;
  bool alive = true;
  float Cost() const {
    float f;
    std::memcpy(&f, &link.m_priority, 4);
    return f;
  }
};

// Non-negative floats order like their bit patterns.
struct PriorityCheapest {
  using Record = TPriority;
  static bool Before(const TPriority* a, const TPriority* b) {
    return a->m_priority < b->m_priority;
  }
};

Coord3f Sub(const Coord3f& a, const Coord3f& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Coord3f Cross(const Coord3f& a, const Coord3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Coord3f& a, const Coord3f& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

class CReducer {
 public:
  CReducer(GR_FVF fvf, u32 vertexCount, const void* vertices, u32 indexCount, const u16* indices,
           const MeshReduceAdjacency& adjacency, float boundaryWeight, float seamWeight);
  void Lock(u32 count, const u16* locked) {
    for (u32 i = 0; i < count; ++i)
      if (locked[i] < m_verts.size())
        m_verts[locked[i]].locked = true;
  }
  // budget: collapses allowed (NONE = unlimited).
  void Reduce(float threshold, u32 budget);
  void Write(std::vector<u16>* out) const;

 private:
  static u64 Key(u32 a, u32 b) { return a < b ? (u64(a) << 32) | b : (u64(b) << 32) | a; }
  Edge* FindEdge(u32 a, u32 b) {
    auto it = m_edgeTable.find(Key(a, b));
    return it == m_edgeTable.end() ? nullptr : it->second;
  }
  Edge* FindOrCreateEdge(u32 a, u32 b) {
    if (Edge* e = FindEdge(a, b))
      return e;
    m_edges.emplace_back();
    Edge* e = &m_edges.back();
    e->a = a;
    e->b = b;
    m_edgeTable.emplace(Key(a, b), e);
    m_edgeOrder.push_back(e);
    m_vertexEdges[a].push_back(e);
    m_vertexEdges[b].push_back(e);
    return e;
  }
  u32 UseCount(u32 a, u32 b) const {
    u32 n = 0;
    for (u32 t : m_verts[a].tris)
      if (std::count(m_tris[t].c, m_tris[t].c + 3, b))
        ++n;
    return n;
  }
  void RemoveEdge(Edge* e) {
    m_queue.Remove(e);
    auto it = m_edgeTable.find(Key(e->a, e->b));
    if (it != m_edgeTable.end() && it->second == e)
      m_edgeTable.erase(it);
    e->alive = false;
  }
  void DropEdgeIfUnused(u32 a, u32 b) {
    if (Edge* e = FindEdge(a, b))
      if (!UseCount(a, b))
        RemoveEdge(e);
  }
  void UnlinkTriangle(u32 t) {
    Triangle& tri = m_tris[t];
    tri.alive = false;
    for (u32 c : tri.c) {
      auto& list = m_verts[c].tris;
      list.erase(std::remove(list.begin(), list.end(), t), list.end());
    }
    for (u32 i = 0; i < 3; ++i)
      DropEdgeIfUnused(tri.c[i], tri.c[(i + 1) % 3]);
  }
  float TextureArea(const u32 c[3]) const;
  bool FoldTest(u32 v, u32 t) const;
  void ComputeCost(Edge* e);
  std::vector<Edge*> ParallelEdges(Edge* e);
  void Collapse(Edge* e);
  void Move(u32 v, u32 t);
  std::vector<u16> SharedMembers(u32 v) const {
    if (m_verts[v].shared < 0)
      return {static_cast<u16>(v)};
    return m_shared[m_verts[v].shared];
  }

  bool m_hasUv;
  std::vector<Vertex> m_verts;
  std::vector<Triangle> m_tris;
  std::vector<std::vector<u16>> m_shared;
  std::deque<Edge> m_edges;  // stable addresses
  std::vector<Edge*> m_edgeOrder;
  std::unordered_map<u64, Edge*> m_edgeTable;
  // Per vertex, the edges created with it as an end (removed ones are pruned
  // when the vertex moves), so a move visits its own edges only.
  std::vector<std::vector<Edge*>> m_vertexEdges;
  TPriorityQueue<Edge, PriorityCheapest> m_queue{static_cast<s32>(offsetof(Edge, link))};
};

CReducer::CReducer(GR_FVF fvf, u32 vertexCount, const void* vertices, u32 indexCount,
                   const u16* indices, const MeshReduceAdjacency& adjacency,
                   float boundaryWeight, float seamWeight) {
  const u8* base = static_cast<const u8*>(vertices);
  const u32 stride = GrFvfGetVertexSize(fvf);
  const u32 uvOffset = GrFvfGetVertexSize(fvf & ~0xFF00u);
  m_hasUv = (fvf & GR_FVF_TEXCOORD0) != 0;
  m_verts.resize(vertexCount);
  m_vertexEdges.resize(vertexCount);
  for (u32 i = 0; i < vertexCount; ++i) {
    Vertex& v = m_verts[i];
    std::memcpy(&v.pos, base + size_t(i) * stride, 12);
    if (m_hasUv) {
      std::memcpy(&v.u, base + size_t(i) * stride + uvOffset, 4);
      std::memcpy(&v.v, base + size_t(i) * stride + uvOffset + 4, 4);
    }
  }
  // Shared vertex lists.
  const std::vector<u16>& lists = adjacency.sharedLists;
  for (size_t at = 0; at < lists.size();) {
    u32 n = lists[at++];
    std::vector<u16> members(lists.begin() + at, lists.begin() + std::min(at + n, lists.size()));
    at += n;
    for (u16 m : members)
      if (m < vertexCount)
        m_verts[m].shared = static_cast<s32>(m_shared.size());
    m_shared.push_back(std::move(members));
  }
  // Triangles, edges and face quadrics.
  const u32 triCount = indexCount / 3;
  m_tris.resize(triCount);
  for (u32 t = 0; t < triCount; ++t) {
    Triangle& tri = m_tris[t];
    tri.alive = true;
    for (u32 i = 0; i < 3; ++i)
      tri.c[i] = indices[3 * t + i];
    for (u32 i = 0; i < 3; ++i) {
      Edge* e = FindOrCreateEdge(tri.c[i], tri.c[(i + 1) % 3]);
      u32 welded = adjacency.weldedNeighbors[3 * t + i];
      if (welded == MESH_REDUCE_NO_NEIGHBOR)
        e->flags |= EDGE_BOUNDARY;
      if (adjacency.exactNeighbors[3 * t + i] != welded)
        e->flags |= EDGE_SEAM;
      m_verts[tri.c[i]].tris.push_back(t);
    }
    const Coord3f& p0 = m_verts[tri.c[0]].pos;
    const Coord3f& p1 = m_verts[tri.c[1]].pos;
    const Coord3f& p2 = m_verts[tri.c[2]].pos;
    GrPlane plane;
    GrCalcTriangleNormal(&plane, p0, p1, p2);
    Coord3f n = Cross(Sub(p1, p0), Sub(p2, p0));
    float area = 0.5f * std::sqrt(Dot(n, n));
    Quadric q = PlaneQuadric(plane.nx, plane.ny, plane.nz, plane.d, area);
    for (u32 c : tri.c)
      m_verts[c].q.Add(q);
  }
  if (m_hasUv)
    for (Vertex& v : m_verts)
      v.uv = {v.q.w, v.q.w * v.u, v.q.w * v.v, v.q.w * (v.u * v.u + v.v * v.v)};
  // Boundary and seam planes.
  for (Edge* e : m_edgeOrder) {
    if (!(e->flags & (EDGE_BOUNDARY | EDGE_SEAM)))
      continue;
    const float scale = ((e->flags & EDGE_BOUNDARY) ? boundaryWeight : 0) +
                        ((e->flags & EDGE_SEAM) ? seamWeight : 0);
    const Coord3f A = m_verts[e->a].pos, B = m_verts[e->b].pos;
    for (u32 t : m_verts[e->a].tris) {
      const Triangle& tri = m_tris[t];
      if (!std::count(tri.c, tri.c + 3, e->b))
        continue;
      Coord3f n = Cross(Sub(m_verts[tri.c[1]].pos, m_verts[tri.c[0]].pos),
                        Sub(m_verts[tri.c[2]].pos, m_verts[tri.c[0]].pos));
      float len = std::sqrt(Dot(n, n));
      if (len <= 0)
        continue;
      float area = 0.5f * len;
      n = {n.x / len, n.y / len, n.z / len};
      Coord3f pn = Cross(n, Sub(B, A));
      float plen = std::sqrt(Dot(pn, pn));
      if (plen <= 0)
        continue;
      pn = {pn.x / plen, pn.y / plen, pn.z / plen};
      Quadric q = PlaneQuadric(pn.x, pn.y, pn.z, -Dot(pn, A), area);
      for (float& c : q.c)
        c *= scale;
      m_verts[e->a].q.Add(q);
      m_verts[e->b].q.Add(q);
    }
  }
  // Shared lists pool their quadrics.
  for (const std::vector<u16>& list : m_shared) {
    Quadric q;
    UvQuadric uv;
    for (u16 m : list) {
      q.Add(m_verts[m].q);
      uv.Add(m_verts[m].uv);
    }
    for (u16 m : list) {
      m_verts[m].q = q;
      m_verts[m].uv = uv;
    }
  }
}

float CReducer::TextureArea(const u32 c[3]) const {
  if (!m_hasUv)
    return 0;
  const Vertex &a = m_verts[c[0]], &b = m_verts[c[1]], &cc = m_verts[c[2]];
  float ex = cc.u - a.u, ey = cc.v - a.v;
  float len = FastSqrt(ex * ex + ey * ey);
  if (len <= 0)
    return 0;
  // Distance of b from the line through a and c.
  float dist = std::fabs((b.u - a.u) * ey - (b.v - a.v) * ex) / len;
  return dist * len * 0.5f;
}

bool CReducer::FoldTest(u32 v, u32 t) const {
  float A = 0, S = 0, S2 = 0;
  std::vector<std::array<u32, 3>> seen;
  for (u32 ti : m_verts[v].tris) {
    const Triangle& tri = m_tris[ti];
    std::array<u32, 3> face = {tri.c[0], tri.c[1], tri.c[2]};
    std::sort(face.begin(), face.end());
    if (std::find(seen.begin(), seen.end(), face) != seen.end())
      continue;
    seen.push_back(face);
    const Coord3f& p0 = m_verts[tri.c[0]].pos;
    Coord3f n = Cross(Sub(m_verts[tri.c[1]].pos, p0), Sub(m_verts[tri.c[2]].pos, p0));
    A += FastSqrt(Dot(n, n));
    S += TextureArea(tri.c);
    u32 c[3];
    for (u32 i = 0; i < 3; ++i)
      c[i] = tri.c[i] == v ? t : tri.c[i];
    if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2])
      continue;
    const Coord3f& q0 = m_verts[c[0]].pos;
    Coord3f n2 = Cross(Sub(m_verts[c[1]].pos, q0), Sub(m_verts[c[2]].pos, q0));
    if (FastSqrt(Dot(n2, n2)) < 0.001f && A >= 0.001f)
      return false;
    if (Dot(n, n2) < 0.001f)
      return false;
    S2 += TextureArea(c);
  }
  return !(S2 < 0.6f * S);
}

void CReducer::ComputeCost(Edge* e) {
  const Vertex& a = m_verts[e->a];
  const Vertex& b = m_verts[e->b];
  Quadric Q = a.q;
  Q.Add(b.q);
  UvQuadric U = a.uv;
  U.Add(b.uv);
  float cA = a.locked ? kInfinity : QuadricError(Q, b.pos) * Q.w;
  float cB = b.locked ? kInfinity : QuadricError(Q, a.pos) * Q.w;
  float tA = 0, tB = 0;
  if (m_hasUv && U.w > 0) {
    auto stretch = [&](float u, float v) {
      float err = U.w * (u * u + v * v) - 2 * (u * U.wu + v * U.wv) + U.wuu;
      return FastSqrt(U.w * FastSqrt(std::fabs(err) / U.w) * 1.41421356f /
                      (2 * 3.14159265f));
    };
    tA = stretch(b.u, b.v) * U.w;
    tB = stretch(a.u, a.v) * U.w;
  }
  float denominator = U.w + Q.w;
  if (denominator <= 0)
    denominator = 1;
  float kA = (tA + cA) / denominator;
  float kB = (tB + cB) / denominator;
  float cost;
  u32 from, onto;
  if (kB <= kA) {
    cost = kB;
    from = e->b;
    onto = e->a;
  } else {
    cost = kA;
    from = e->a;
    onto = e->b;
  }
  e->collapseVertex = from;
  if (cost != kInfinity) {
    bool ok = FoldTest(from, onto);
    for (u16 m : SharedMembers(from))
      if (ok && m != from)
        ok = FoldTest(m, onto);
    if (!ok)
      cost *= 4;
  }
  u32 bits;
  std::memcpy(&bits, &cost, 4);
  if (m_queue.GetLink(e)->IsLinked())
    m_queue.Remove(e);
  e->link.m_priority = bits;
  m_queue.Add(e);
}

std::vector<Edge*> CReducer::ParallelEdges(Edge* e) {
  if (m_verts[e->a].shared < 0 && m_verts[e->b].shared < 0)
    return {e};
  const bool collapseA = e->collapseVertex == e->a;
  std::vector<Edge*> edges;
  for (u16 ma : SharedMembers(e->a))
    for (u16 mb : SharedMembers(e->b)) {
      Edge* p = FindEdge(ma, mb);
      if (!p)
        continue;
      // The end on the same side as e's collapse vertex.
      p->collapseVertex = collapseA ? ma : mb;
      edges.push_back(p);
    }
  return edges;
}

void CReducer::Collapse(Edge* e) {
  const u32 v = e->collapseVertex;
  const u32 t = v == e->a ? e->b : e->a;
  if (m_verts[v].locked)
    return;  // a locked twin of a moving vertex stays where it is
  std::vector<u32> around;
  for (u32 ti : m_verts[v].tris)
    if (std::count(m_tris[ti].c, m_tris[ti].c + 3, t))
      around.push_back(ti);
  for (u32 ti : around)
    UnlinkTriangle(ti);
  if (e->alive)
    RemoveEdge(e);
  Move(v, t);
}

void CReducer::Move(u32 v, u32 t) {
  if (v == t)
    return;
  std::vector<u32> tris = m_verts[v].tris;
  m_verts[v].tris.clear();
  for (u32 ti : tris) {
    Triangle& tri = m_tris[ti];
    if (!tri.alive)
      continue;
    u32 old[3] = {tri.c[0], tri.c[1], tri.c[2]};
    for (u32& c : tri.c)
      if (c == v)
        c = t;
    // Old edges of v lose this use.
    for (u32 i = 0; i < 3; ++i)
      if (old[i] == v || old[(i + 1) % 3] == v)
        DropEdgeIfUnused(old[i], old[(i + 1) % 3]);
    if (tri.c[0] == tri.c[1] || tri.c[1] == tri.c[2] || tri.c[0] == tri.c[2]) {
      // Two corners met: the triangle is gone.
      tri.alive = false;
      for (u32 c : tri.c) {
        auto& list = m_verts[c].tris;
        list.erase(std::remove(list.begin(), list.end(), ti), list.end());
      }
      for (u32 i = 0; i < 3; ++i)
        if (tri.c[i] != tri.c[(i + 1) % 3])
          DropEdgeIfUnused(tri.c[i], tri.c[(i + 1) % 3]);
      continue;
    }
    m_verts[t].tris.push_back(ti);
    for (u32 i = 0; i < 3; ++i)
      FindOrCreateEdge(tri.c[i], tri.c[(i + 1) % 3]);
  }
  // Drop every edge of v that no triangle uses any more.
  std::vector<Edge*> edges;
  edges.swap(m_vertexEdges[v]);
  for (Edge* e : edges) {
    if (FindEdge(e->a, e->b) != e)
      continue;  // removed already
    if (!UseCount(e->a, e->b))
      RemoveEdge(e);
    else
      m_vertexEdges[v].push_back(e);
  }
  m_verts[t].q.Add(m_verts[v].q);
  m_verts[t].uv.Add(m_verts[v].uv);
  std::vector<Edge*> around;
  for (u32 ti : m_verts[t].tris)
    for (u32 c : m_tris[ti].c)
      if (c != t)
        if (Edge* e = FindEdge(t, c))
          if (std::find(around.begin(), around.end(), e) == around.end())
            around.push_back(e);
  for (Edge* e : around)
    ComputeCost(e);
}

void CReducer::Reduce(float threshold, u32 budget) {
  for (Edge* e : m_edgeOrder)
    if (e->alive)
      ComputeCost(e);
  while (m_queue.Count() && m_queue.Top()->Cost() < threshold && budget) {
    Edge* e = m_queue.Dequeue();
    if (budget != NONE)
      --budget;
    const float cost = e->Cost();
    if (cost == kInfinity)
      break;
    const u32 v = e->collapseVertex;
    const u32 t = v == e->a ? e->b : e->a;
    std::vector<Edge*> parallels = ParallelEdges(e);
    float highest = cost;
    for (Edge* p : parallels)
      if (p->Cost() > highest && p != e)
        highest = p->Cost();
    if (highest > cost) {
      u32 bits;
      std::memcpy(&bits, &highest, 4);
      e->link.m_priority = bits;
      m_queue.Add(e);
      if (budget != NONE)
        ++budget;
      continue;
    }
    for (Edge* p : parallels)
      if (p->alive || p == e)
        Collapse(p);
    if (m_verts[v].shared >= 0) {
      const std::vector<u16> members = SharedMembers(v);
      const std::vector<u16> targets = SharedMembers(t);
      for (u16 m : members) {
        if (m_verts[m].tris.empty() || m_verts[m].locked)
          continue;
        u32 best = t;
        auto d2 = [&](u32 x) {
          float du = m_verts[x].u - m_verts[m].u, dv = m_verts[x].v - m_verts[m].v;
          return du * du + dv * dv;
        };
        if (m_hasUv)
          for (u16 x : targets)
            if (d2(x) < d2(best))
              best = x;
        Move(m, best);
      }
    }
  }
}

void CReducer::Write(std::vector<u16>* out) const {
  for (const Triangle& tri : m_tris)
    if (tri.alive)
      for (u32 c : tri.c)
        out->push_back(static_cast<u16>(c));
}

// Builds, locks, reduces while the cheapest edge costs below the threshold
// and within the budget, and writes the survivors.
void Run(GR_FVF fvf, u32 vertexCount, const void* vertices, u32 indexCount, const u16* indices,
         u32 lockedCount, const u16* locked, const MeshReduceAdjacency& adjacency,
         float threshold, u32 budget, float boundaryWeight, float seamWeight,
         std::vector<u16>* out) {
  CReducer reducer(fvf, vertexCount, vertices, indexCount, indices, adjacency, boundaryWeight,
                   seamWeight);
  reducer.Lock(lockedCount, locked);
  reducer.Reduce(threshold, budget);
  reducer.Write(out);
}

}  // namespace

void MeshReduceModelLod(GR_FVF fvf, u32 vertexCount, const void* vertices, u32 indexCount,
                        const u16* indices, u32 lockedCount, const u16* locked,
                        const MeshReduceAdjacency& adjacency, float errorThreshold,
                        float boundaryWeight, float seamWeight, std::vector<u16>* out) {
  Run(fvf, vertexCount, vertices, indexCount, indices, lockedCount, locked, adjacency,
      errorThreshold, NONE, boundaryWeight, seamWeight, out);
}

void MeshReduceToCount(GR_FVF fvf, u32 vertexCount, const void* vertices, u32 indexCount,
                       const u16* indices, u32 lockedCount, const u16* locked,
                       const MeshReduceAdjacency& adjacency, u32 targetTriangles,
                       float boundaryWeight, float seamWeight, std::vector<u16>* out) {
  const u32 triangles = indexCount / 3;
  const u32 target = targetTriangles < triangles ? targetTriangles : triangles;
  Run(fvf, vertexCount, vertices, indexCount, indices, lockedCount, locked, adjacency, kInfinity,
      (triangles - target) / 2, boundaryWeight, seamWeight, out);
}
