#include "engine/map/visibility/mapvis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/gr/grdevice.h"
#include "engine/map/mapvisdata.h"
#include "engine/map/terrain/terrain.h"

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float OFF_MAP = -FLT_MAX;
constexpr float EYE_LIFT = 50.0f;
constexpr u32 NEAR_HIDDEN_STEPS = 10;
constexpr u32 CACHE_SIDE = 26;
constexpr u32 CHUNK_CELLS = BLOCKS_PER_CHUNK_X * BLOCKS_PER_CHUNK_Y;
constexpr u32 BORDER = MAP_CX - 1;
constexpr u32 ROW_BITS = MAP_CX_DWORDS * 32;  // 416
constexpr float VERTEX = 96.0f;
// More vertices per axis than any terrain holds; keeps a strange rectangle
// from giving a window past the integers used here.
constexpr double MAX_VERTICES = 1 << 20;

struct VisCell {
  float top;
  float bottom;
};

struct ChunkEntry {
  VisCell cells[CHUNK_CELLS];
  float top;
  bool valid;
  s32 cx, cy;
};

struct Point {
  s32 x, y;
};

u32 LevelWords(u32 level) {
  return ((MAP_CX >> level) + 31) / 32;
}

struct State {
  std::vector<u32> level[VIS_TYPES][VIS_LEVELS];
  std::vector<u32> rays[VIS_TYPES];
  std::vector<VisCell> grid;
  std::vector<ChunkEntry> cache;
  std::vector<u8> pairOr;
  s32 originX = 0, originY = 0;
  Point cameraBlock{-1, -1};
  float eyeZ = INF;
  float minTop = INF;
  float rayLimit = INF;
  float reflectZ = INF;
  float heightBias = VIS_DEFAULT_HEIGHT_BIAS;
  bool refine = true;
  float originWorldX = 0.0f, originWorldY = 0.0f;
  s32 intersection[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 in vertex units

  State() {
    for (u32 t = 0; t < VIS_TYPES; ++t) {
      for (u32 l = 0; l < VIS_LEVELS; ++l)
        level[t][l].assign(size_t(LevelWords(l)) * (MAP_CY >> l), 0);
      rays[t].assign(size_t(MAP_CX_DWORDS) * MAP_CY, 0);
    }
    grid.resize(size_t(MAP_CX) * MAP_CY);
    cache.resize(CACHE_SIDE * CACHE_SIDE);
    pairOr.resize(65536);
    for (u32 v = 0; v < 65536; ++v) {
      u32 out = 0;
      for (u32 k = 0; k < 8; ++k)
        if (v & (3u << (2 * k)))
          out |= 1u << k;
      pairOr[v] = u8(out);
    }
  }
  VisCell& Cell(u32 c, u32 r) { return grid[size_t(r) * MAP_CX + c]; }
};

State& S() {
  static State s_state;
  return s_state;
}

// Rounds to the nearest integer, halves to even.
double RoundEven(double v) {
  return std::nearbyint(v);
}

// The nearest integer of a grid coordinate; 0 for one no grid can hold (a
// map rectangle from a damaged file).
s32 IRoundToInt(double v) {
  return std::fabs(v) < double(1 << 30) ? s32(RoundEven(v)) : 0;
}

// Vertices of the terrain along each axis, or the rectangle's when the map
// has no terrain; always whole chunks.
void IMapExtent(const MapVisSource& source, s32* width, s32* height) {
  const float* rect = source.rect;
  double w = RoundEven((double(rect[2]) - rect[0]) / VERTEX);
  double h = RoundEven((double(rect[3]) - rect[1]) / VERTEX);
  if (!(w > 0.0))
    w = 0.0;
  if (!(h > 0.0))
    h = 0.0;
  w = std::min(w, MAX_VERTICES);
  h = std::min(h, MAX_VERTICES);
  if (source.terrain) {
    w = std::min(w, double(source.terrain->mapMgr.dims.x));
    h = std::min(h, double(source.terrain->mapMgr.dims.y));
  }
  *width = s32(w) / s32(MAP_CHUNK_SIZE) * s32(MAP_CHUNK_SIZE);
  *height = s32(h) / s32(MAP_CHUNK_SIZE) * s32(MAP_CHUNK_SIZE);
}

// Fills a cache entry with chunk (cx, cy) of the terrain.
void ILoadChunk(State& s, const MapVisSource& source, s32 cx, s32 cy, ChunkEntry* entry) {
  entry->top = INF;
  entry->valid = true;
  entry->cx = cx;
  entry->cy = cy;
  constexpr u32 SIDE = MAP_CHUNK_SIZE + 1;
  float heights[SIDE][SIDE];
  for (u32 j = 0; j < SIDE; ++j) {
    for (u32 i = 0; i < SIDE; ++i) {
      const float h = source.terrain ? source.terrain->Height(u32(cx) * 32 + i, u32(cy) * 32 + j)
                                     : 0.0f;
      heights[j][i] = std::min(h, 0.0f);
    }
  }
  for (u32 j = 0; j < BLOCKS_PER_CHUNK_Y; ++j) {
    for (u32 i = 0; i < BLOCKS_PER_CHUNK_X; ++i) {
      float top = INF, bottom = -INF;
      for (u32 b = 0; b < 3; ++b) {
        for (u32 a = 0; a < 3; ++a) {
          const float h = heights[2 * j + b][2 * i + a];
          top = std::min(top, h);
          bottom = std::max(bottom, h);
        }
      }
      VisCell& cell = entry->cells[j * BLOCKS_PER_CHUNK_X + i];
      cell.top = top - s.heightBias;
      cell.bottom = bottom;
      entry->top = std::min(entry->top, cell.top);
    }
  }
  if (source.visData && s.refine) {
    float tops[CHUNK_CELLS];
    for (u32 k = 0; k < CHUNK_CELLS; ++k)
      tops[k] = entry->cells[k].top;
    MapVisDataRefine(source.visData, u32(cx), u32(cy), tops);
    for (u32 k = 0; k < CHUNK_CELLS; ++k) {
      entry->cells[k].top = tops[k];
      entry->top = std::min(entry->top, tops[k]);
    }
  }
}

void IRebuildGrid(State& s, const MapVisSource& source) {
  const s32* box = s.intersection;
  ASSERTMSG(!(box[0] % s32(MAP_CHUNK_SIZE)), "!(s_intersection.x0 % MAP_CHUNK_SIZE)");
  ASSERTMSG(!(box[1] % s32(MAP_CHUNK_SIZE)), "!(s_intersection.y0 % MAP_CHUNK_SIZE)");
  ASSERTMSG(!(box[2] % s32(MAP_CHUNK_SIZE)), "!(s_intersection.x1 % MAP_CHUNK_SIZE)");
  ASSERTMSG(!(box[3] % s32(MAP_CHUNK_SIZE)), "!(s_intersection.y1 % MAP_CHUNK_SIZE)");
  s.minTop = INF;
  for (s32 cy = box[1] / 32; cy < box[3] / 32; ++cy) {
    for (s32 cx = box[0] / 32; cx < box[2] / 32; ++cx) {
      ChunkEntry& entry = s.cache[(u32(cy) % CACHE_SIDE) * CACHE_SIDE + u32(cx) % CACHE_SIDE];
      if (!entry.valid || entry.cx != cx || entry.cy != cy)
        ILoadChunk(s, source, cx, cy, &entry);
      const u32 c0 = u32(32 * cx - s.originX) / 2;
      const u32 r0 = u32(32 * cy - s.originY) / 2;
      for (u32 j = 0; j < BLOCKS_PER_CHUNK_Y; ++j)
        std::memcpy(&s.Cell(c0, r0 + j), &entry.cells[j * BLOCKS_PER_CHUNK_X],
                    BLOCKS_PER_CHUNK_X * sizeof(VisCell));
      s.minTop = std::min(s.minTop, entry.top);
    }
  }
  // Cells off the map, then the wall that ends every ray.
  for (u32 r = 1; r < BORDER; ++r) {
    for (u32 c = 1; c < BORDER; ++c) {
      const s32 vx = s.originX + 2 * s32(c), vy = s.originY + 2 * s32(r);
      if (vx < box[0] || vx >= box[2] || vy < box[1] || vy >= box[3])
        s.Cell(c, r) = {OFF_MAP, OFF_MAP};
    }
  }
  for (u32 k = 0; k < MAP_CX; ++k) {
    s.Cell(k, 0) = s.Cell(k, BORDER) = {-INF, -INF};
    s.Cell(0, k) = s.Cell(BORDER, k) = {-INF, -INF};
  }
}

void ISetBit(std::vector<u32>& bits, u32 c, u32 r) {
  bits[size_t(r) * MAP_CX_DWORDS + c / 32] |= 1u << (c % 32);
}

struct Ray {
  State& s;
  float eye;
  float* minHidden;
  float v;
  float slope = INF;
  u32 steps = 0;
  bool waterSeen = false;
  Point last{0, 0};

  // Tests one cell; false when the walk ends.
  bool Test(s32 a, s32 b) {
    const u32 c = u32(a) < MAP_CX ? u32(a) : BORDER;
    const u32 r = u32(b) < MAP_CY ? u32(b) : BORDER;
    last = {s32(c), s32(r)};
    const VisCell& cell = s.Cell(c, r);
    if (cell.top < v) {
      if (cell.bottom < v) {
        ASSERTMSG(steps, "steps");
        v = cell.bottom;
        if (v <= s.rayLimit)
          return false;
        slope = (v - eye) / float(steps);
      }
      if (v >= s.reflectZ)
        waterSeen = true;
      ISetBit(s.rays[VIS_TYPE_VIEW], c, r);
      if (waterSeen)
        ISetBit(s.rays[VIS_TYPE_REFLECT], c, r);
    } else {
      *minHidden = std::min(*minHidden, float(steps));
    }
    return true;
  }

  void Walk(Point start, Point target) {
    const s32 dx = target.x - start.x, dy = target.y - start.y;
    const s32 sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    const s32 ax = std::abs(dx), ay = std::abs(dy);
    const bool xMajor = ax >= ay;
    Point first{0, 0}, second{0, 0};
    if (sx > 0 && sy >= 0) {
      first = xMajor ? Point{-1, 0} : Point{0, -1};
      second = {-1, 0};
    } else if (sx <= 0 && sy > 0) {
      first = xMajor ? Point{0, 0} : Point{-1, -1};
      second = {-1, -1};
    } else if (sx < 0 && sy <= 0) {
      first = xMajor ? Point{0, -1} : Point{-1, 0};
      second = {0, -1};
    } else if (sx >= 0 && sy < 0) {
      first = xMajor ? Point{-1, -1} : Point{0, 0};
      second = {0, 0};
    } else {
      ASSERTMSG(false, sx >= 0 ? "dirSign.x >= 0" : "dirSign.y < 0");
      return;
    }
    s32 a = start.x, b = start.y;
    s32 sum = 0;
    for (;;) {
      if (xMajor)
        a += sx;
      else
        b += sy;
      v = v + slope;
      ++steps;
      if (v <= s.rayLimit)
        break;
      if (!Test(a + first.x, b + first.y))
        break;
      if (xMajor) {
        sum += ay;
        if (sum < ax)
          continue;
        sum -= ax;
        b += sy;
      } else {
        sum += ax;
        if (sum < ay)
          continue;
        sum -= ay;
        a += sx;
      }
      if (!Test(a + second.x, b + second.y))
        break;
    }
    // A descending sight line that ran off the map shows the water there.
    if (v == OFF_MAP && slope > 0.0f)
      ISetBit(s.rays[VIS_TYPE_REFLECT], u32(last.x), u32(last.y));
  }
};

void ICastRays(State& s) {
  for (std::vector<u32>& bits : s.rays)
    std::fill(bits.begin(), bits.end(), 0);
  s.rayLimit = std::min(s.eyeZ, s.minTop - 1.0f);
  const s32 cx = s.cameraBlock.x, cy = s.cameraBlock.y;
  s32 x = BORDER, y = cy;
  bool previousNear = false;
  for (;;) {
    const s32 fA = (x > cx) || (x == cx && y < cy);
    const s32 fB = (y < cy) || (y == cy && x < cx);
    float minHidden = INF;
    Ray one{s, s.eyeZ, &minHidden, s.eyeZ};
    one.Walk({cx + 1 - fB, cy + 1 - fA}, {x + fB, y + fA});
    const bool near = minHidden < float(NEAR_HIDDEN_STEPS);
    if (near || previousNear) {
      Ray two{s, s.eyeZ, &minHidden, s.eyeZ};
      two.Walk({cx + fB, cy + fA}, {x + 1 - fB, y + 1 - fA});
    }
    previousNear = near;
    // The next border cell, clockwise from (399, cy) back to it.
    if (x == s32(BORDER) && y != s32(BORDER)) {
      ++y;
      if (y == cy)
        break;
    } else if (y == 0) {
      ++x;
    } else if (x == 0) {
      --y;
    } else {
      ASSERTMSG(y == s32(BORDER), "occluder.y == MAP_CY - 1");
      --x;
    }
  }
}

// Copies the ray bits of row r inside [start, end) into level 0.
void IClipRow(const u32* ray, u32* dest, s32 start, s32 end) {
  std::memset(dest, 0, MAP_CX_DWORDS * 4);
  if (start >= end)
    return;
  const u32 first = u32(start), stop = u32(std::min<s32>(end, ROW_BITS));
  for (u32 w = first / 32; w * 32 < stop; ++w) {
    u32 bits = ray[w];
    if (w == first / 32)
      bits &= ~0u << (first % 32);
    if (w == stop / 32)
      bits &= (1u << (stop % 32)) - 1;
    dest[w] = bits;
  }
}

void IBuildLevels(State& s, const GrCullRowRange* footprint) {
  const s32 cb = IRoundToInt(double(s.originWorldX) / VIS_CELL_SIZE);
  const s32 cb2 = cb + s32(MAP_CX);
  for (u32 t = 0; t < VIS_TYPES; ++t) {
    u32* dest = s.level[t][0].data();
    for (u32 r = 0; r < MAP_CY; ++r, dest += MAP_CX_DWORDS) {
      ASSERTMSG(u32(dest - s.level[t][0].data()) == r * MAP_CX_DWORDS,
                "(unsigned)(dest - s_level[visType][0].Ptr()) == y * MAP_CX_DWORDS");
      s32 start = 0, end = s32(ROW_BITS);
      if (footprint) {
        const GrCullRowRange& range = footprint[MAP_CY - 1 - r];
        start = range.first < cb ? 0 : range.first - cb;
        end = range.end > cb2 ? s32(ROW_BITS) : range.end - cb;
      }
      IClipRow(&s.rays[t][size_t(r) * MAP_CX_DWORDS], dest, start, end);
    }
    ASSERTMSG(dest == s.level[t][0].data() + s.level[t][0].size(),
              "dest == s_level[visType][0].Term()");
    for (u32 l = 1; l < VIS_LEVELS; ++l) {
      const u32 srcWords = LevelWords(l - 1), dstWords = LevelWords(l);
      const u32* src = s.level[t][l - 1].data();
      u16* target = reinterpret_cast<u16*>(s.level[t][l].data());
      for (u32 r = 0; r < (MAP_CY >> l); ++r) {
        const u32* upper = src + size_t(2 * r) * srcWords;
        const u32* lower = upper + srcWords;
        for (u32 i = 0; i < srcWords; ++i) {
          const u32 lo = u32(s.pairOr[upper[i] & 0xFFFF]) | s.pairOr[lower[i] & 0xFFFF];
          const u32 hi = u32(s.pairOr[upper[i] >> 16]) | s.pairOr[lower[i] >> 16];
          *target++ = u16(hi << 8 | lo);
        }
        if (srcWords & 1)
          *target++ = 0;
        (void)dstWords;
      }
      ASSERTMSG(target == reinterpret_cast<u16*>(s.level[t][l].data() + s.level[t][l].size()),
                "target == (word *)s_level[visType][level].Term()");
    }
  }
}

}  // namespace

void MapVisReset() {
  State& s = S();
  for (ChunkEntry& entry : s.cache)
    entry.valid = false;
  s.eyeZ = INF;
  s.minTop = INF;
  s.heightBias = VIS_DEFAULT_HEIGHT_BIAS;
}

void MapVisSetHeightBias(float bias) {
  S().heightBias = bias;
}

void MapVisSetRefinement(bool enabled) {
  S().refine = enabled;
}

bool MapVisGetRefinement() {
  return S().refine;
}

void MapVisUpdateWithFootprint(const MapVisSource& source, float camX, float camY, float camZ,
                               float reflectZ, const GrCullRowRange* footprint, bool* changed,
                               bool* reflectionVisible) {
  State& s = S();
  const float* rect = source.rect;
  // The camera is clamped to the map rectangle first.
  const float cx = std::min(std::max(rect[0], camX), rect[2]);
  const float cy = std::min(std::max(rect[1], camY), rect[3]);
  const double fx = std::floor((double(cx) - rect[0]) / VERTEX);
  const double fy = std::floor((double(rect[3]) - cy) / VERTEX);
  const s32 bx = s32(std::min(fx > 0.0 ? fx : 0.0, MAX_VERTICES));
  const s32 by = s32(std::min(fy > 0.0 ? fy : 0.0, MAX_VERTICES));
  const s32 originX = (bx / 32 - s32(CAMERA_CHUNK_X)) * 32;
  const s32 originY = (by / 32 - s32(CAMERA_CHUNK_Y)) * 32;
  s.originWorldX = float(originX) * VERTEX + rect[0];
  s.originWorldY = rect[3] - float(originY) * VERTEX;
  s32 width = 0, height = 0;
  IMapExtent(source, &width, &height);
  s.intersection[0] = std::max(originX, 0);
  s.intersection[1] = std::max(originY, 0);
  s.intersection[2] = std::min(width, originX + 800);
  s.intersection[3] = std::min(height, originY + 800);
  s.intersection[2] = std::max(s.intersection[2], s.intersection[0]);
  s.intersection[3] = std::max(s.intersection[3], s.intersection[1]);

  bool rebuilt = false;
  if (originX != s.originX || originY != s.originY || s.minTop == INF) {
    s.originX = originX;
    s.originY = originY;
    IRebuildGrid(s, source);
    s.eyeZ = INF;
    rebuilt = true;
  }
  const Point block{std::clamp((bx - originX) >> 1, 1, s32(BORDER) - 1),
                    std::clamp((by - originY) >> 1, 1, s32(BORDER) - 1)};
  ASSERTMSG(block.x >= s32(CAMERA_CHUNK_X * BLOCKS_PER_CHUNK_X),
            "cameraBlock.x >= CAMERA_CHUNK_X * BLOCKS_PER_CHUNK_X");
  ASSERTMSG(block.y >= s32(CAMERA_CHUNK_Y * BLOCKS_PER_CHUNK_Y),
            "cameraBlock.y >= CAMERA_CHUNK_Y * BLOCKS_PER_CHUNK_Y");
  ASSERTMSG(block.x < s32((CAMERA_CHUNK_X + 1) * BLOCKS_PER_CHUNK_X),
            "cameraBlock.x < (CAMERA_CHUNK_X + 1) * BLOCKS_PER_CHUNK_X");
  ASSERTMSG(block.y < s32((CAMERA_CHUNK_Y + 1) * BLOCKS_PER_CHUNK_Y),
            "cameraBlock.y < (CAMERA_CHUNK_Y + 1) * BLOCKS_PER_CHUNK_Y");
  bool cast = false;
  if (block.x != s.cameraBlock.x || block.y != s.cameraBlock.y || s.eyeZ > camZ ||
      reflectZ != s.reflectZ) {
    s.cameraBlock = block;
    s.reflectZ = reflectZ;
    s.eyeZ = camZ - EYE_LIFT;
    ICastRays(s);
    cast = true;
  }
  IBuildLevels(s, footprint);
  if (changed)
    *changed = rebuilt || cast;
  if (reflectionVisible) {
    const std::vector<u32>& top = s.level[VIS_TYPE_REFLECT][VIS_LEVELS - 1];
    *reflectionVisible = std::any_of(top.begin(), top.end(), [](u32 w) { return w != 0; });
  }
}

void MapVisUpdate(const MapVisSource& source, float camX, float camY, float camZ, float reflectZ,
                  bool* changed, bool* reflectionVisible) {
  if (!GrDeviceExists()) {
    MapVisUpdateWithFootprint(source, camX, camY, camZ, reflectZ, nullptr, changed,
                              reflectionVisible);
    return;
  }
  // The window's origin decides the grid rows; compute it as the update will.
  const float* rect = source.rect;
  const float cy = std::min(std::max(rect[1], camY), rect[3]);
  const double fy = std::floor((double(rect[3]) - cy) / VERTEX);
  const s32 by = s32(std::min(fy > 0.0 ? fy : 0.0, MAX_VERTICES));
  const s32 originY = (by / 32 - s32(CAMERA_CHUNK_Y)) * 32;
  const float originWorldY = rect[3] - float(originY) * VERTEX;
  const s32 rt = IRoundToInt(double(originWorldY) / VIS_CELL_SIZE);
  static GrCullRowRange s_rows[MAP_CY];
  const float step[2] = {VIS_CELL_SIZE, VIS_CELL_SIZE};
  GrCullBuildGridRanges(step, {rt - s32(MAP_CY), rt}, s_rows, nullptr);
  MapVisUpdateWithFootprint(source, camX, camY, camZ, reflectZ, s_rows, changed,
                            reflectionVisible);
}

const u32* MapGetVisLevel(u32 visType, u32 level, const u32** term) {
  ASSERTMSG(visType < VIS_TYPES, "visType < VIS_TYPES");
  ASSERTMSG(level < VIS_LEVELS, "level < VIS_LEVELS");
  const std::vector<u32>& bits = S().level[visType][level];
  if (term)
    *term = bits.data() + bits.size();
  return bits.data();
}

bool MapVisGetLevelBit(u32 visType, u32 level, u32 c, u32 r) {
  const u32* bits = MapGetVisLevel(visType, level, nullptr);
  const u32 words = LevelWords(level);
  ASSERTMSG(c < words * 32 && r < (MAP_CY >> level), "c < words * 32 && r < rows");
  return (bits[size_t(r) * words + c / 32] >> (c % 32)) & 1;
}

void MapVisSetAllVisible() {
  for (auto& type : S().level)
    for (std::vector<u32>& bits : type)
      std::fill(bits.begin(), bits.end(), 0xFFFFFFFFu);
}

void MapVisGetWindow(s32* originX, s32* originY, u32* cameraCellX, u32* cameraCellY) {
  const State& s = S();
  *originX = s.originX;
  *originY = s.originY;
  *cameraCellX = u32(s.cameraBlock.x);
  *cameraCellY = u32(s.cameraBlock.y);
}

void MapVisGetWindowState(MapVisWindowState* out) {
  const State& s = S();
  out->originX = s.originX;
  out->originY = s.originY;
  out->originWorldX = s.originWorldX;
  out->originWorldY = s.originWorldY;
  std::copy(s.intersection, s.intersection + 4, out->intersection);
  out->cameraCellX = u32(s.cameraBlock.x);
  out->cameraCellY = u32(s.cameraBlock.y);
  out->reflectZ = s.reflectZ;
}

void MapVisGetCellHeights(u32 c, u32 r, float* top, float* bottom) {
  ASSERTMSG(c < MAP_CX && r < MAP_CY, "c < MAP_CX && r < MAP_CY");
  const VisCell& cell = S().grid[size_t(r) * MAP_CX + c];
  *top = cell.top;
  *bottom = cell.bottom;
}

bool MapVisGetRayBit(u32 visType, u32 c, u32 r) {
  ASSERTMSG(visType < VIS_TYPES, "visType < VIS_TYPES");
  ASSERTMSG(c < MAP_CX && r < MAP_CY, "c < MAP_CX && r < MAP_CY");
  return (S().rays[visType][size_t(r) * MAP_CX_DWORDS + c / 32] >> (c % 32)) & 1;
}

void MapVisGetChunkRows(u32 visType, s64 chunkX, s64 chunkY, u32 rows[VIS_CHUNK_ROWS]) {
  ASSERTMSG(visType < VIS_TYPES, "visType < VIS_TYPES");
  const State& s = S();
  const std::vector<u32>& top = s.level[visType][VIS_LEVELS - 1];
  const s64 half = s64(VIS_CHUNK_ROWS / 2);
  // Window chunk of the rows' first chunk; the origin is a multiple of 32.
  const s64 firstX = chunkX - half - s64(s.originX / s32(MAP_CHUNK_SIZE));
  const s64 firstY = chunkY - half - s64(s.originY / s32(MAP_CHUNK_SIZE));
  for (u32 r = 0; r < VIS_CHUNK_ROWS; ++r) {
    const s64 wy = firstY + r;
    u32 row = 0;
    for (u32 b = 0; b < VIS_CHUNK_ROWS; ++b) {
      const s64 wx = firstX + b;
      const bool inWindow =
          wx >= 0 && wx < s64(VIS_CHUNK_ROWS) && wy >= 0 && wy < s64(VIS_CHUNK_ROWS);
      if (!inWindow || ((top[size_t(wy)] >> wx) & 1))
        row |= 1u << b;
    }
    rows[r] = row;
  }
}

void MapByteGridSeek(MapByteGridCursor* cursor, u32 x, u32 y) {
  u64 tile = u64(x / 32) + u64(y / 32) * cursor->tilesPerRow;
  if (tile >= cursor->tileCount) {
    tile = 0;
    x = y = 0;
  }
  cursor->position = cursor->tiles + tile * 1024 + (y % 32) * 32 + (x % 32);
  cursor->span = 32 - x % 32;
}
