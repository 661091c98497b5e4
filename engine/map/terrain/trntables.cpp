// Builds the chunk shape tables: boxes, their path order, triangle trees,
// vertex numbering and the small arithmetic tables.
#include "engine/map/terrain/trntables.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/os/errdump/ederror.h"

namespace ITerrain {
namespace {

constexpr u32 LEVELS = 6;  // box sizes 32, 16, 8, 4, 2, 1

u32 LevelFirstBox(u32 level) {
  return ((1u << (2 * level)) - 1) / 3;
}

// Child positions k (0 NW, 1 NE, 2 SW, 3 SE) around a box, clockwise and
// counter-clockwise as seen from above with y growing southward.
constexpr u32 CW[4] = {0, 1, 3, 2};
constexpr u32 CCW[4] = {0, 2, 3, 1};

bool BoxesShareEdge(const TrnTableSet& t, u32 a, u32 b) {
  if (a == b || t.boxSize[a] != t.boxSize[b])
    return false;
  int s = t.boxSize[a];
  int dx = int(t.boxOrigin[b].x) - int(t.boxOrigin[a].x);
  int dy = int(t.boxOrigin[b].y) - int(t.boxOrigin[a].y);
  return (dy == 0 && (dx == s || dx == -s)) || (dx == 0 && (dy == s || dy == -s));
}

// True when child k of box `box` lies on the side of `box` facing `other`
// (a box of the same size sharing an edge with it).
bool ChildFaces(const TrnTableSet& t, u32 box, u32 k, u32 other) {
  int dx = int(t.boxOrigin[other].x) - int(t.boxOrigin[box].x);
  int dy = int(t.boxOrigin[other].y) - int(t.boxOrigin[box].y);
  if (dx > 0)
    return (k & 1) == 1;
  if (dx < 0)
    return (k & 1) == 0;
  if (dy > 0)
    return (k & 2) == 2;
  return (k & 2) == 0;
}

// Orders the children of every box of one level along a path that continues
// from box to box, and returns the next level's path.
std::vector<u16> OrderChildren(TrnTableSet& t, const std::vector<u16>& path) {
  std::vector<u16> out;
  out.reserve(path.size() * 4);
  size_t n = path.size();
  u32 lastChild = 0;
  for (size_t idx = 0; idx < n; ++idx) {
    u32 box = path[idx];
    u32 prev = path[(idx + n - 1) % n];
    u32 next = path[(idx + 1) % n];
    bool nextAdjacent = BoxesShareEdge(t, box, next);
    // Candidate entry children: the one touching the previous box's last
    // child, or for a level's first box those on the side facing the
    // previous box (all four when it is not adjacent).
    u32 candidates[4];
    u32 candidateCount = 0;
    for (u32 k = 0; k < 4; ++k) {
      u32 child = 4 * box + 1 + k;
      bool ok;
      if (idx > 0)
        ok = BoxesShareEdge(t, child, lastChild);
      else
        ok = !BoxesShareEdge(t, box, prev) || ChildFaces(t, box, k, prev);
      if (ok)
        candidates[candidateCount++] = k;
    }
    ASSERT(candidateCount > 0);
    u32 order[4] = {};
    bool chosen = false;
    for (u32 c = 0; c < candidateCount && !chosen; ++c) {
      for (const u32* cycle : {CW, CCW}) {
        u32 start = 0;
        while (cycle[start] != candidates[c])
          ++start;
        for (u32 i = 0; i < 4; ++i)
          order[i] = cycle[(start + i) % 4];
        if (!nextAdjacent || ChildFaces(t, box, order[3], next)) {
          chosen = true;
          break;
        }
      }
    }
    if (!chosen) {
      u32 start = 0;
      while (CW[start] != candidates[0])
        ++start;
      for (u32 i = 0; i < 4; ++i)
        order[i] = CW[(start + i) % 4];
    }
    t.boxStartOffset[box] = static_cast<u8>(order[0]);
    for (u32 i = 0; i < 4; ++i)
      out.push_back(static_cast<u16>(4 * box + 1 + order[i]));
    lastChild = 4 * box + 1 + order[3];
  }
  return out;
}

void BuildBoxes(TrnTableSet& t) {
  // Sizes, origins, edge bits and bit offsets.
  t.boxSize[0] = 32;
  t.boxOrigin[0] = {0, 0};
  t.boxBitOffset[0] = 0;
  for (u32 i = 0; i < SPLITTABLE_BOXES; ++i) {
    u32 s = t.boxSize[i] / 2;
    for (u32 k = 0; k < 4; ++k) {
      u32 c = 4 * i + 1 + k;
      t.boxSize[c] = static_cast<u8>(s);
      t.boxOrigin[c] = {static_cast<u8>(t.boxOrigin[i].x + s * (k % 2)),
                        static_cast<u8>(t.boxOrigin[i].y + s * (k / 2))};
      t.boxBitOffset[c] = static_cast<u16>(t.boxBitOffset[i] + 4 * s * s * k);
    }
  }
  // Box number by level and cell position.
  static u16 boxAt[LEVELS][32][32];
  for (u32 b = 0; b < BOX_COUNT; ++b) {
    u32 s = t.boxSize[b];
    u32 level = CHUNK_SIZE_LOG2 - static_cast<u32>(__builtin_ctz(s));
    boxAt[level][t.boxOrigin[b].y / s][t.boxOrigin[b].x / s] = static_cast<u16>(b);
    u32 x = t.boxOrigin[b].x, y = t.boxOrigin[b].y;
    t.boxEdgeBits[b] = static_cast<u8>((x == 0 ? BOX_EDGE_WEST : 0) |
                                       (x + s == 32 ? BOX_EDGE_EAST : 0) |
                                       (y == 0 ? BOX_EDGE_NORTH : 0) |
                                       (y + s == 32 ? BOX_EDGE_SOUTH : 0));
  }
  for (u32 b = 0; b < BOX_COUNT; ++b) {
    u32 s = t.boxSize[b];
    u32 level = CHUNK_SIZE_LOG2 - static_cast<u32>(__builtin_ctz(s));
    u32 n = 32 / s;
    u32 gx = t.boxOrigin[b].x / s, gy = t.boxOrigin[b].y / s;
    t.boxNeighbour[DIR_WEST][b] = boxAt[level][gy][(gx + n - 1) % n];
    t.boxNeighbour[DIR_EAST][b] = boxAt[level][gy][(gx + 1) % n];
    t.boxNeighbour[DIR_NORTH][b] = boxAt[level][(gy + n - 1) % n][gx];
    t.boxNeighbour[DIR_SOUTH][b] = boxAt[level][(gy + 1) % n][gx];
  }
  // Path order, level by level.
  std::vector<u16> path{0};
  for (u32 level = 0; level < LEVELS; ++level) {
    for (size_t i = 0; i < path.size(); ++i)
      t.boxNext[path[i]] = path[(i + 1) % path.size()];
    if (level + 1 < LEVELS)
      path = OrderChildren(t, path);
  }
  ASSERT(LevelFirstBox(LEVELS) == BOX_COUNT);
}

struct TriPt {
  int x, y;
};

void BuildTriangles(TrnTableSet& t) {
  static TriPt node[TRI_NODES][3];
  node[0][0] = {0, 0};
  node[0][1] = {32, 0};
  node[0][2] = {0, 32};
  node[1][0] = {32, 32};
  node[1][1] = {0, 32};
  node[1][2] = {32, 0};
  for (u32 n = 0; 2 * n + 3 < TRI_NODES; ++n) {
    TriPt a = node[n][0], b = node[n][1], c = node[n][2];
    TriPt m = {(b.x + c.x) / 2, (b.y + c.y) / 2};
    bool legsAxisParallel = (a.x == b.x || a.y == b.y);
    if (legsAxisParallel)
      ASSERT(b.x != c.x && b.y != c.y);
    else if (!(b.x == c.x || b.y == c.y))
      ErrorAssert("No hypotenuse found\n", __FILE__, __LINE__);
    TriPt hb[3] = {m, a, b};
    TriPt hc[3] = {m, c, a};
    bool even = (TrnNodeLevel(n) % 2) == 0;
    std::copy(even ? hc : hb, (even ? hc : hb) + 3, node[2 * n + 2]);
    std::copy(even ? hb : hc, (even ? hb : hc) + 3, node[2 * n + 3]);
  }
  // Vertex numbers: the corners, then base midpoints in node order.
  static s16 number[33][33];
  for (auto& row : number)
    std::fill(row, row + 33, s16(-1));
  u32 next = 0;
  auto give = [&](TriPt p) {
    if (number[p.y][p.x] < 0) {
      number[p.y][p.x] = static_cast<s16>(next);
      t.vertCoord[next] = {static_cast<u8>(p.x), static_cast<u8>(p.y)};
      ++next;
    }
  };
  give({0, 32});
  give({0, 0});
  give({32, 0});
  give({32, 32});
  for (u32 n = 0; 2 * n + 3 < TRI_NODES; ++n) {
    TriPt b = node[n][1], c = node[n][2];
    give({(b.x + c.x) / 2, (b.y + c.y) / 2});
  }
  ASSERT(next == CHUNK_VERTEX_COUNT);
  for (u32 y = 0; y < 33; ++y)
    for (u32 x = 0; x < 33; ++x)
      t.vertIndex[y * 33 + x] = static_cast<u16>(number[y][x]);
  for (u32 n = 0; n < TRI_NODES; ++n)
    for (u32 v = 0; v < 3; ++v)
      t.triVerts[n][v] = static_cast<u16>(number[node[n][v].y][node[n][v].x]);

  // Partners, boundary flags and sizes.
  constexpr u16 FIRST_PARTNERS[6] = {1, 0, 4, 5, 2, 3};
  for (u32 j = 0; j < TRI_NODES; ++j) {
    u32 level = TrnNodeLevel(j);
    t.triSize[j] = static_cast<u8>(32u >> (level / 2));
    if (j < 6) {
      t.triPartner[j] = FIRST_PARTNERS[j];
      t.triFlags[j] = 1;
      continue;
    }
    u32 p = j / 2 - 1, g = p / 2 - 1;
    bool jEven = (j % 2) == 0, pEven = (p % 2) == 0;
    if (jEven && pEven)
      t.triPartner[j] = static_cast<u16>(4 * t.triPartner[g] + 9);
    else if (jEven)
      t.triPartner[j] = static_cast<u16>(j - 1);
    else if (pEven)
      t.triPartner[j] = static_cast<u16>(j + 1);
    else
      t.triPartner[j] = static_cast<u16>(4 * t.triPartner[g] + 6);
    bool siblingPartner = jEven != pEven;
    t.triFlags[j] = (level % 2 == 1 && siblingPartner) ? 0 : t.triFlags[p];
  }

  // Path table: the two nodes of level 2k that make up each sub-box at
  // depth k, the one holding the sub-box's west side first.
  for (u32 k = 0; k <= CHUNK_SIZE_LOG2; ++k) {
    u32 first = (2u << (2 * k)) - 2, last = (2u << (2 * k + 1)) - 2;
    u32 size = 32u >> k;
    for (u32 n = first; n < last; ++n) {
      int ox = std::min({node[n][0].x, node[n][1].x, node[n][2].x});
      int oy = std::min({node[n][0].y, node[n][1].y, node[n][2].y});
      u32 code = 0;
      for (u32 d = 1; d <= k; ++d) {
        u32 q = ((oy >> (5 - d)) & 1) * 2 + ((ox >> (5 - d)) & 1);
        code = 4 * code + q + 1;
      }
      int onWest = 0;
      for (const TriPt& p : node[n])
        onWest += p.x == ox;
      ASSERT(static_cast<u32>(std::max({node[n][0].x, node[n][1].x, node[n][2].x}) - ox) == size);
      t.pathNodes[code][onWest == 2 ? 0 : 1] = static_cast<u16>(n);
    }
  }
}

void BuildArithmetic(TrnTableSet& t) {
  const float t0 = 1.0f / 2048.0f, t32 = 2047.0f / 2048.0f;
  for (u32 i = 0; i < CHUNK_VERTS; ++i)
    t.texCoord[i] = t0 + (static_cast<float>(i) / 32.0f) * (t32 - t0);
  t.lightDivisor[0] = 0;
  for (u32 i = 1; i < 256; ++i)
    t.lightDivisor[i] = 0x70000 / i;
  for (u32 i = 0; i < 440; ++i) {
    u16 a = i == 0 ? u16(1) : static_cast<u16>(std::min<u32>(0x30000 / i, 0xFFFF));
    u16 b = i == 0 ? u16(0x8000) : static_cast<u16>(0x8000 / a);
    for (u32 lane = 0; lane < 4; ++lane) {
      t.recipA[i][lane] = a;
      t.recipB[i][lane] = b;
      t.counterC[i][lane] = static_cast<u16>(i);
    }
  }
}

TrnTableSet* BuildAll() {
  static TrnTableSet tables;
  BuildBoxes(tables);
  BuildTriangles(tables);
  BuildArithmetic(tables);
  return &tables;
}

// Built before main, as the chunk code expects; TrnTables() also covers
// callers from other static initialisers.
[[maybe_unused]] const TrnTableSet& s_startUp = TrnTables();

}  // namespace

const TrnTableSet& TrnTables() {
  static const TrnTableSet* tables = BuildAll();
  return *tables;
}

u32 TrnQuarterEdge(u32 quarter, u32 node) {
  bool even = (node % 2) == 0;
  switch (quarter) {
    case 0:
      return even ? EDGE_LEFT : EDGE_TOP;
    case 1:
      return even ? EDGE_TOP : EDGE_RIGHT;
    case 2:
      return even ? EDGE_BOTTOM : EDGE_LEFT;
    case 3:
      return even ? EDGE_RIGHT : EDGE_BOTTOM;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'edge'");
      return 0;
  }
}

}  // namespace ITerrain
