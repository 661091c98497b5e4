#include "engine/map/terrain/trnlod.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"

namespace ITerrain {
namespace {

struct ForcedSplit {
  u32 box, edge;
};
std::vector<ForcedSplit> s_forced;

u32 EdgeOfDirection(u32 d) {
  static const u32 EDGES[DIRECTIONS] = {EDGE_LEFT, EDGE_RIGHT, EDGE_TOP, EDGE_BOTTOM};
  return EDGES[d];
}

u32 DirectionOfEdge(u32 edge) {
  switch (edge) {
    case EDGE_LEFT:
      return DIR_WEST;
    case EDGE_RIGHT:
      return DIR_EAST;
    case EDGE_TOP:
      return DIR_NORTH;
    case EDGE_BOTTOM:
      return DIR_SOUTH;
    default:
      ErrorAssert("Unknown edge type.", __FILE__, __LINE__);
  }
}

u32 Log2(u32 v) {
  return static_cast<u32>(__builtin_ctz(v));
}

// Cell coordinate (in the chunk) of vertex k of node n of leaf box `leaf`.
struct Cell {
  u32 x, y;
};
Cell NodeVertex(u32 leaf, u32 node, u32 k) {
  const TrnTableSet& t = TrnTables();
  u32 shift = CHUNK_SIZE_LOG2 - Log2(t.boxSize[leaf]);
  TrnXY v = t.vertCoord[t.triVerts[node][k]];
  return {static_cast<u32>(t.boxOrigin[leaf].x + (v.x >> shift)),
          static_cast<u32>(t.boxOrigin[leaf].y + (v.y >> shift))};
}

// True when node n of leaf box `leaf` has a side on the given edge of box b.
bool NodeOnEdge(u32 leaf, u32 node, u32 box, u32 edge) {
  const TrnTableSet& t = TrnTables();
  u32 x0 = t.boxOrigin[box].x, y0 = t.boxOrigin[box].y, s = t.boxSize[box];
  u32 on = 0;
  for (u32 k = 0; k < 3; ++k) {
    Cell c = NodeVertex(leaf, node, k);
    switch (edge) {
      case EDGE_LEFT:
        on += c.x == x0;
        break;
      case EDGE_RIGHT:
        on += c.x == x0 + s;
        break;
      case EDGE_TOP:
        on += c.y == y0;
        break;
      case EDGE_BOTTOM:
        on += c.y == y0 + s;
        break;
      default:
        ErrorAssert("Unknown edge type.", __FILE__, __LINE__);
    }
  }
  return on >= 2;
}

// Splits node n of the leaf box's tree; a missing node first gets its
// missing ancestors. Returns the first child; *propagated tells whether
// ancestors had to be created.
u32 SplitNode(CBoxMap* map, u32 leaf, u32 n, bool* propagated) {
  ASSERTMSG(!map->IsTriSplit(leaf, n), "!triMap.IsTriSplit(triIndex)");
  const u32 offset = TrnTables().boxBitOffset[leaf];
  *propagated = false;
  if (!map->TriExists(leaf, n)) {
    u32 chain[TRI_LEVELS];
    u32 depth = 0;
    u32 m = n;
    while (!map->TriExists(leaf, m)) {
      ASSERTMSG(m >= 6, "success");
      chain[depth++] = m;
      m = m / 2 - 1;
    }
    // Split the existing ancestor and every missing one below it.
    map->SetTriBit(offset + 2 * m + 2);
    map->SetTriBit(offset + 2 * m + 3);
    for (u32 i = depth; i-- > 1;) {
      map->SetTriBit(offset + 2 * chain[i] + 2);
      map->SetTriBit(offset + 2 * chain[i] + 3);
    }
    *propagated = true;
  }
  map->SetTriBit(offset + 2 * n + 2);
  map->SetTriBit(offset + 2 * n + 3);
  return 2 * n + 2;
}

bool HasNeighbourSlot(const CTerrain* terrain, const CChunk* chunk, u32 d) {
  switch (d) {
    case DIR_WEST:
      return chunk->x > 0;
    case DIR_EAST:
      return chunk->x + 1 < terrain->gridDims.x;
    case DIR_NORTH:
      return chunk->y > 0;
    default:
      return chunk->y + 1 < terrain->gridDims.y;
  }
}

TrnChunkCoord NeighbourCoord(const CChunk* chunk, u32 d) {
  switch (d) {
    case DIR_WEST:
      return {chunk->x - 1, chunk->y};
    case DIR_EAST:
      return {chunk->x + 1, chunk->y};
    case DIR_NORTH:
      return {chunk->x, chunk->y - 1};
    default:
      return {chunk->x, chunk->y + 1};
  }
}

void AwaitTriangulation(CChunk* chunk, std::vector<TrnChunkCoord>* list) {
  if (!chunk->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION)) {
    chunk->flags |= CHUNK_FLAG_AWAITING_TRIANGULATION;
    list->push_back({chunk->x, chunk->y});
  }
}

bool ReadyNeighbour(const CChunk* n) {
  return n && n->IsBuilt() && !n->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION);
}

void RecordSplit(CTerrain* terrain, CChunk* chunk, u32 box, u32 node,
                 std::vector<TrnEdgeSync>* edgeSync) {
  const TrnTableSet& t = TrnTables();
  u32 edge = TrnQuarterEdge((box - 1) % 4, node);
  u32 d = DirectionOfEdge(edge);
  u32 across = t.boxNeighbour[d][box];
  if (!(t.boxEdgeBits[box] & (1u << d))) {
    if (!chunk->Current().IsBoxSplit(across))
      s_forced.push_back({across, EdgeOfDirection(d ^ 1)});
    return;
  }
  if (!HasNeighbourSlot(terrain, chunk, d))
    return;
  chunk->edgeSplits[d].push_back(static_cast<u16>(across));
  CChunk* neighbour = chunk->neighbours[d];
  if (neighbour && neighbour->IsBuilt())
    neighbour->edgeChangeBits = static_cast<u8>(neighbour->edgeChangeBits | (1u << (d ^ 1)));
  if (!(chunk->splitsToBeSent & (1u << d))) {
    chunk->splitsToBeSent = static_cast<u8>(chunk->splitsToBeSent | (1u << d));
    edgeSync->push_back({chunk->x, chunk->y, d});
  }
}

void ForceEdge(CTerrain* terrain, CChunk* chunk, u32 box, u32 edge,
               std::vector<TrnEdgeSync>* edgeSync) {
  const TrnTableSet& t = TrnTables();
  CBoxMap& map = chunk->Current();
  u32 leaf = map.LeafContaining(box);
  if (map.IsBoxSplit(leaf) || leaf == box)
    return;
  ASSERTMSG(leaf < box, "leafBoxIndex < boxIndex");
  u32 parent = (box - 1) / 4;
  u32 path[CHUNK_SIZE_LOG2];
  u32 depth = 0;
  for (u32 d = parent; d != leaf; d = (d - 1) / 4) {
    ASSERTMSG(depth < CHUNK_SIZE_LOG2, "pathPtr - s_path < CHUNK_SIZE_LOG2");
    path[depth++] = (d - 1) % 4;
  }
  u32 code = 0;
  for (u32 i = depth; i-- > 0;)
    code = 4 * code + path[i] + 1;
  u32 tri = t.pathNodes[code][0];
  if (!NodeOnEdge(leaf, tri, parent, edge))
    tri = t.pathNodes[code][1];
  if (tri > 5 && !map.IsTriSplit(leaf, (tri / 2 - 1) / 2 - 1))
    ForceEdge(terrain, chunk, parent, edge, edgeSync);
  u32 first;
  if (map.IsTriSplit(leaf, tri)) {
    first = 2 * tri + 2;
  } else {
    bool propagated;
    first = SplitNode(&map, leaf, tri, &propagated);
    u32 partner = t.triPartner[tri];
    if (!map.IsTriSplit(leaf, partner)) {
      SplitNode(&map, leaf, partner, &propagated);
      if (propagated)
        RecordSplit(terrain, chunk, parent, tri, edgeSync);
    }
  }
  u32 child = NodeOnEdge(leaf, first, parent, edge) ? first : first + 1;
  if (!map.IsTriSplit(leaf, child)) {
    bool propagated;
    SplitNode(&map, leaf, child, &propagated);
  }
}

void ResolveForced(CTerrain* terrain, CChunk* chunk, std::vector<TrnEdgeSync>* edgeSync) {
  for (size_t i = 0; i < s_forced.size(); ++i) {
    ForcedSplit f = s_forced[i];
    ForceEdge(terrain, chunk, f.box, f.edge, edgeSync);
  }
  s_forced.clear();
}

struct EdgeRecord {
  u32 node, box, edge;
};

void TriangulateLeaf(CTerrain* terrain, CChunk* chunk, u32 leaf,
                     std::vector<TrnEdgeSync>* edgeSync) {
  const TrnTableSet& t = TrnTables();
  CBoxMap& map = chunk->Current();
  map.ResetTriangles(leaf);
  if (t.boxSize[leaf] == 1)
    return;
  EdgeRecord stack[4 * 2 * CHUNK_SIZE_LOG2 + 4];
  u32 depth = 0;
  stack[depth++] = {0, leaf, EDGE_LEFT};
  stack[depth++] = {0, leaf, EDGE_TOP};
  stack[depth++] = {1, leaf, EDGE_RIGHT};
  stack[depth++] = {1, leaf, EDGE_BOTTOM};
  while (depth) {
    EdgeRecord r = stack[--depth];
    u32 d = DirectionOfEdge(r.edge);
    u32 across = t.boxNeighbour[d][r.box];
    const CChunk* owner = chunk;
    if (t.boxEdgeBits[r.box] & (1u << d)) {
      owner = chunk->neighbours[d];
      if (!owner)
        continue;
    }
    if (t.boxSize[across] == 1 || !owner->boxMaps[0].IsBoxSplit(across))
      continue;
    u32 first;
    if (map.IsTriSplit(leaf, r.node)) {
      first = 2 * r.node + 2;
    } else {
      bool propagated;
      first = SplitNode(&map, leaf, r.node, &propagated);
      u32 partner = t.triPartner[r.node];
      if (!map.IsTriSplit(leaf, partner)) {
        SplitNode(&map, leaf, partner, &propagated);
        if (propagated)
          RecordSplit(terrain, chunk, r.box, r.node, edgeSync);
      }
    }
    u32 child = NodeOnEdge(leaf, first, r.box, r.edge) ? first : first + 1;
    u32 last = 2 * child + 2;
    if (!map.IsTriSplit(leaf, child)) {
      bool propagated;
      last = SplitNode(&map, leaf, child, &propagated);
    }
    if (t.boxSize[r.box] == 2)
      continue;
    // The two quarters of the record's box along the edge, each with the
    // grandchild that lies in it.
    u32 q0, q1;
    switch (r.edge) {
      case EDGE_LEFT:
        q0 = 4 * r.box + 3, q1 = 4 * r.box + 1;
        break;
      case EDGE_RIGHT:
        q0 = 4 * r.box + 2, q1 = 4 * r.box + 4;
        break;
      case EDGE_TOP:
        q0 = 4 * r.box + 1, q1 = 4 * r.box + 2;
        break;
      default:
        q0 = 4 * r.box + 4, q1 = 4 * r.box + 3;
        break;
    }
    // Match each grandchild with the quarter that holds it.
    Cell a = NodeVertex(leaf, last, 0);
    Cell b = NodeVertex(leaf, last, 1);
    Cell c = NodeVertex(leaf, last, 2);
    u32 cx = (a.x + b.x + c.x), cy = (a.y + b.y + c.y);  // 3 x centroid
    u32 qs = t.boxSize[q0];
    bool lastInQ0 = cx >= 3 * t.boxOrigin[q0].x && cx <= 3 * (t.boxOrigin[q0].x + qs) &&
                    cy >= 3 * t.boxOrigin[q0].y && cy <= 3 * (t.boxOrigin[q0].y + qs);
    stack[depth++] = {lastInQ0 ? last : last + 1, q0, r.edge};
    stack[depth++] = {lastInQ0 ? last + 1 : last, q1, r.edge};
  }
}

}  // namespace

float TrnLodTolerance(const float camera[3], const float point[3]) {
  float dx = camera[0] - point[0], dy = camera[1] - point[1], dz = camera[2] - point[2];
  float d = dx * dx + dy * dy + dz * dz;
  MathFastSqrt(&d);
  float scale = TrnGetLodFactor() * 5000.0f;
  MathFastRecip(&scale);
  float d2 = d * d;
  return (d + 9.9999998e-14f * d2 * d2) * scale;
}

void LinkNeighbours(CTerrain* terrain, CChunk* chunk) {
  for (u32 d = 0; d < DIRECTIONS; ++d) {
    chunk->neighbours[d] = nullptr;
    if (!HasNeighbourSlot(terrain, chunk, d))
      continue;
    CChunk* n = terrain->chunks.GetChunk(NeighbourCoord(chunk, d));
    if (!n || !n->IsBuilt())
      continue;
    chunk->neighbours[d] = n;
    n->neighbours[d ^ 1] = chunk;
    if (!n->edgeSplits[d ^ 1].empty())
      chunk->edgeChangeBits = static_cast<u8>(chunk->edgeChangeBits | (1u << d));
    if (!chunk->edgeSplits[d].empty())
      n->edgeChangeBits = static_cast<u8>(n->edgeChangeBits | (1u << (d ^ 1)));
  }
}

void UnlinkNeighbours(CChunk* chunk) {
  for (u32 d = 0; d < DIRECTIONS; ++d) {
    if (CChunk* n = chunk->neighbours[d]) {
      n->neighbours[d ^ 1] = nullptr;
      n->edgeChangeBits = static_cast<u8>(n->edgeChangeBits & ~(1u << (d ^ 1)));
      chunk->neighbours[d] = nullptr;
    }
  }
}

void Predecimate(CChunk* chunk, const float camera[3], std::vector<TrnChunkCoord>* list) {
  const TrnTableSet& t = TrnTables();
  CBoxMap& cur = chunk->Current();
  CBoxMap& prev = chunk->Previous();
  prev.CopyFrom(&cur);
  u32 changedSides = 0;
  bool changed;
  if (chunk->FlagTest(CHUNK_FLAG_FULLY_SPLIT)) {
    cur.SetAllSplit();
    changed = prev.changeWord != 0xFFFFFFFF;
    if (changed)
      changedSides = 15;
  } else {
    const float* h = chunk->cornerHeights;
    const float nw[3] = {chunk->west, chunk->north, h[0]};
    const float ne[3] = {chunk->west + CHUNK_WORLD_SIZE, chunk->north, h[1]};
    const float se[3] = {chunk->west + CHUNK_WORLD_SIZE, chunk->north - CHUNK_WORLD_SIZE, h[3]};
    const float sw[3] = {chunk->west, chunk->north - CHUNK_WORLD_SIZE, h[2]};
    float tNW = TrnLodTolerance(camera, nw), tNE = TrnLodTolerance(camera, ne);
    float tSE = TrnLodTolerance(camera, se), tSW = TrnLodTolerance(camera, sw);
    cur.ResetBoxes();
    const u8* errors = chunk->boxData->errors;
    u16 stack[4 * CHUNK_SIZE_LOG2 + 1];
    u32 depth = 0;
    stack[depth++] = 0;
    while (depth) {
      u32 i = stack[--depth];
      u32 B = t.boxSize[i];
      ASSERTMSG(B >= 2, "boxSize >= 2");
      float u = static_cast<float>(t.boxOrigin[i].x) / 32.0f;
      float w = static_cast<float>(t.boxOrigin[i].y) / 32.0f;
      float top = tNW + (tNE - tNW) * u;
      float v = (top + ((tSW + (tSE - tSW) * u) - top) * w) * 0.6666667f;
      // Any tolerance beyond the chunk's size means "coarsest"; keep the
      // floor conversion in its range.
      v = v > 1024.0f ? 1024.0f : (v < 0 ? 0 : v);
      u32 L = MathFloorToUnsigned(v);
      u32 C = 1u << MathHighBitPos(2 * L + 1);
      if (C > B)
        C = B;
      if (C < B) {
        u32 p = i;
        while (t.boxSize[p] > C)
          p = 4 * p + 1;
        while (C < B) {
          u32 q = (p - 1) / 4;
          bool pass = true;
          for (u32 k = 0; k < 4 && pass; ++k) {
            u32 e = C >= 2 ? errors[p + k] : 0;
            pass = static_cast<u32>(errors[q] - e) <= 6;
          }
          if (!pass)
            break;
          C *= 2;
          p = q;
        }
      }
      if (C == B && errors[i] > 40)
        C = B / 2;
      if (C < B) {
        if (!cur.IsBoxSplit(i))
          cur.SplitBox(i);
        if (!prev.IsBoxSplit(i))
          changedSides |= t.boxEdgeBits[i];
        if (B > 2)
          for (u32 k = 4; k >= 1; --k)
            stack[depth++] = static_cast<u16>(4 * i + k);
      } else if (prev.IsBoxSplit(i)) {
        changedSides |= t.boxEdgeBits[i];
      }
    }
    changed = cur.leafCount != prev.leafCount || cur.changeWord != prev.changeWord;
  }
  ASSERTMSG(!chunk->splitsToBeSent, "!m_splitsToBeSent");
  if (chunk->FlagTest(CHUNK_FLAG_MODEL_REPLACED)) {
    chunk->flags &= ~CHUNK_FLAG_MODEL_REPLACED;
    changed = true;
  }
  if (chunk->FlagTest(CHUNK_FLAG_NEVER_TRIANGULATED))
    changedSides = 15;
  if (changed) {
    chunk->inUse = 1;
    AwaitTriangulation(chunk, list);
  } else {
    cur.TakeChain(&prev);
    chunk->inUse = 0;
  }
  for (u32 d = 0; d < DIRECTIONS; ++d)
    if ((changedSides & (1u << d)) && ReadyNeighbour(chunk->neighbours[d]))
      AwaitTriangulation(chunk->neighbours[d], list);
}

void Triangulate(CTerrain* terrain, CChunk* chunk, std::vector<TrnChunkCoord>* triangulateList,
                 std::vector<TrnEdgeSync>* edgeSyncList) {
  ASSERT(chunk->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION));
  CBoxMap& cur = chunk->Current();
  cur.BuildLeafList();
  std::vector<u16> saved[DIRECTIONS];
  for (u32 d = 0; d < DIRECTIONS; ++d) {
    saved[d].swap(chunk->edgeSplits[d]);
    chunk->edgeSplits[d].clear();
    if (CChunk* n = chunk->neighbours[d])
      n->edgeChangeBits = static_cast<u8>(n->edgeChangeBits & ~(1u << (d ^ 1)));
  }
  if (!chunk->FlagTest(CHUNK_FLAG_FULLY_SPLIT)) {
    s_forced.clear();
    cur.leaves.ForEach([&](u16 leaf) { TriangulateLeaf(terrain, chunk, leaf, edgeSyncList); });
    ResolveForced(terrain, chunk, edgeSyncList);
  }
  for (u32 d = 0; d < DIRECTIONS; ++d) {
    CChunk* n = chunk->neighbours[d];
    if (!ReadyNeighbour(n))
      continue;
    const std::vector<u16>& now = chunk->edgeSplits[d];
    bool lost = now.size() < saved[d].size();
    for (size_t i = 0; i < saved[d].size() && !lost; ++i)
      lost = std::find(now.begin(), now.end(), saved[d][i]) == now.end();
    if (lost)
      AwaitTriangulation(n, triangulateList);
  }
  chunk->flags &= ~(CHUNK_FLAG_NEVER_TRIANGULATED | CHUNK_FLAG_AWAITING_TRIANGULATION);
  chunk->inUse = 0;
  chunk->Previous().leaves.Reset();
}

void PublishEdges(CChunk* chunk, std::vector<TrnEdgeSync>* edgeSyncList) {
  for (u32 d = 0; d < DIRECTIONS; ++d) {
    CChunk* n = chunk->neighbours[d];
    if (!(chunk->edgeChangeBits & (1u << d)) || !n || !n->IsBuilt())
      continue;
    if (!(n->splitsToBeSent & (1u << (d ^ 1)))) {
      n->splitsToBeSent = static_cast<u8>(n->splitsToBeSent | (1u << (d ^ 1)));
      edgeSyncList->push_back({n->x, n->y, d ^ 1});
    }
  }
}

void ApplyEdgeSplits(CTerrain* terrain, CChunk* chunk, CChunk* neighbour, u32 direction,
                     std::vector<TrnEdgeSync>* edgeSyncList) {
  ASSERT(direction < DIRECTIONS);
  chunk->splitsToBeSent = static_cast<u8>(chunk->splitsToBeSent & ~(1u << direction));
  s_forced.clear();
  // ForceEdge adds records to the neighbour's lists, never to this one.
  const std::vector<u16>& records = chunk->edgeSplits[direction];
  for (size_t i = 0; i < records.size(); ++i)
    ForceEdge(terrain, neighbour, records[i], EdgeOfDirection(direction ^ 1), edgeSyncList);
  ResolveForced(terrain, neighbour, edgeSyncList);
}

void BuildIndexList(CChunk* chunk) {
  ASSERT(chunk->FlagTest(CHUNK_FLAG_AWAITING_MODELING));
  ASSERTMSG(!chunk->hasIndices, "!m_indexBuffer.indices");
  chunk->flags &= ~CHUNK_FLAG_AWAITING_MODELING;
  if (chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL))
    return;
  const TrnTableSet& t = TrnTables();
  const CBoxMap& map = chunk->Current();
  std::vector<u16>& out = chunk->pendingIndices;
  out.clear();
  u16 maxIndex = 0;
  map.leaves.ForEach([&](u16 leaf) {
    u32 s = t.boxSize[leaf];
    u32 nodeCount = 4 * s * s - 2;
    u32 stack[2 * TRI_LEVELS + 2];
    u32 depth = 0;
    stack[depth++] = 1;
    stack[depth++] = 0;
    while (depth) {
      u32 n = stack[--depth];
      if (n >= nodeCount / 2 - 1 || !map.IsTriSplit(leaf, n)) {
        for (u32 k = 0; k < 3; ++k) {
          Cell c = NodeVertex(leaf, n, k);
          u16 index = t.vertIndex[c.y * CHUNK_VERTS + c.x];
          maxIndex = std::max(maxIndex, index);
          out.push_back(index);
        }
      } else {
        stack[depth++] = 2 * n + 3;
        stack[depth++] = 2 * n + 2;
      }
    }
  });
  chunk->pendingRange = out.empty() ? 0 : maxIndex + 1u;
  chunk->hasIndices = true;
}

void InstallChunkIndices(CChunk* chunk) {
  if (chunk->hasIndices) {
    if (!chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL)) {
      chunk->indices.swap(chunk->pendingIndices);
      chunk->indexRange = chunk->pendingRange;
      chunk->triangleCount = static_cast<u32>(chunk->indices.size() / 3);
    }
    chunk->pendingIndices.clear();
    chunk->hasIndices = false;
  }
  chunk->flags &= ~(CHUNK_FLAG_FULL_DETAIL_PENDING | CHUNK_FLAG_AWAITING_INSTALL);
}

void TrnLodDecimate(CTerrain* terrain, TrnLodLists* lists) {
  auto model = [&](CChunk* c) {
    if (!c->FlagTest(CHUNK_FLAG_AWAITING_MODELING)) {
      c->flags |= CHUNK_FLAG_AWAITING_MODELING;
      lists->modeling.push_back({c->x, c->y});
    }
    if (!c->FlagTest(CHUNK_FLAG_AWAITING_INSTALL)) {
      c->flags |= CHUNK_FLAG_AWAITING_INSTALL;
      lists->install.push_back({c->x, c->y});
    }
  };
  for (size_t i = 0; i < lists->triangulate.size(); ++i) {
    CChunk* c = terrain->chunks.GetChunk(lists->triangulate[i]);
    if (!c || !c->IsBuilt() || !c->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION))
      continue;
    Triangulate(terrain, c, &lists->triangulate, &lists->edgeSync);
    PublishEdges(c, &lists->edgeSync);
    model(c);
  }
  for (size_t i = 0; i < lists->edgeSync.size(); ++i) {
    TrnEdgeSync r = lists->edgeSync[i];
    CChunk* c = terrain->chunks.GetChunk({r.x, r.y});
    if (!c || !c->IsBuilt())
      continue;
    CChunk* n = c->neighbours[r.direction];
    if (!n || !n->IsBuilt()) {
      c->splitsToBeSent = static_cast<u8>(c->splitsToBeSent & ~(1u << r.direction));
      continue;
    }
    ApplyEdgeSplits(terrain, c, n, r.direction, &lists->edgeSync);
    model(n);
  }
  for (TrnChunkCoord coord : lists->modeling) {
    CChunk* c = terrain->chunks.GetChunk(coord);
    if (c && c->IsBuilt() && c->FlagTest(CHUNK_FLAG_AWAITING_MODELING))
      BuildIndexList(c);
  }
  lists->triangulate.clear();
  lists->modeling.clear();
  lists->edgeSync.clear();
}

void TrnLodReleaseScratch() {
  s_forced.clear();
  s_forced.shrink_to_fit();
}

}  // namespace ITerrain
