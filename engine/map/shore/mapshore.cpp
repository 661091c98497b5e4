// Shorelines: the Shore chunk reader, the strip geometry of a chain in a
// cell, the scrolling grid of cells around the camera and the surf
// animation of the two copies of every strip.
#include "engine/map/shore/mapshore.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/str.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/shore/mapshoregr.h"

namespace {

constexpr u32 FALLBACK_TEXTURE_DIMS = 128;
constexpr float COPY_B_U_OFFSET = -0.65f;
constexpr size_t MAX_VERTICES = 0x10000;  // 16-bit indices

MapShoreTextureDims s_dimsReader = nullptr;

float ISqrt(float value) {
  MathFastSqrt(&value);
  return value;
}

bool IInside(const ShorePoint& p, const float r[4]) {
  return r[0] <= p.x && p.x < r[2] && r[1] <= p.y && p.y < r[3];
}

// The name at `index` of a Dependencies list, or null past its end.
const char16_t* IName(const char16_t* names, u32 index) {
  if (!names)
    return nullptr;
  for (u32 i = 0; *names; ++i) {
    if (i == index)
      return names;
    names += StrLen(names) + 1;
  }
  return nullptr;
}

bool IReadChain(const u8** cursor, const u8* end, const char16_t* names, ShoreChain* c) {
  u32 flags = 0, count = 0, texture = 0;
  if (!MsCursorGet32(cursor, end, &flags) || !MsCursorGetFloat(cursor, end, &c->height) ||
      !MsCursorGetFloat(cursor, end, &c->opacity) ||
      !MsCursorGetFloat(cursor, end, &c->frequency) || !MsCursorGet32(cursor, end, &count))
    return false;
  if (!(c->opacity >= 0.0f && c->opacity <= 1.0f))
    return false;
  // The surf's period is 1 / frequency: a value that is not finite would
  // carry NaN into every strip's texture coordinates.
  if (!std::isfinite(c->frequency))
    return false;
  // A strip needs a segment; the whole record must fit.
  if (count < 2 || size_t(end - *cursor) < size_t(count) * 8 + 4)
    return false;
  c->loop = (flags & MAP_SHORE_LOOP) != 0;
  c->bounds[0] = c->bounds[1] = 1e30f;
  c->bounds[2] = c->bounds[3] = -1e30f;
  for (u32 i = 0; i < count; ++i) {
    ShorePoint p{};
    MsCursorGetFloat(cursor, end, &p.x);
    MsCursorGetFloat(cursor, end, &p.y);
    c->points.Push(p);
    c->bounds[0] = std::min(c->bounds[0], p.x);
    c->bounds[1] = std::min(c->bounds[1], p.y);
    c->bounds[2] = std::max(c->bounds[2], p.x);
    c->bounds[3] = std::max(c->bounds[3], p.y);
  }
  MsCursorGet32(cursor, end, &texture);
  const char16_t* name = IName(names, texture);
  if (!name)
    return false;
  c->texture.Assign(name, StrLen(name) + 1);
  return true;
}

void ITextureDims(ShoreChain* c) {
  if (c->texWidth)
    return;
  u32 w = 0, h = 0;
  if (!s_dimsReader || !s_dimsReader(c->texture.Ptr(), &w, &h) || !w || !h) {
    LogPrintf(2, u"Could not get texture dimensions for shore texture.\n");
    w = h = FALLBACK_TEXTURE_DIMS;
  }
  c->texWidth = w;
  c->texHeight = h;
}

ShoreCell& ICell(MapShore* s, s32 x, s32 y) {
  return s->grid[u32(x - s->origin[0]) + MAP_SHORE_GRID * u32(y - s->origin[1])];
}

void IRelease(ShoreCell* cell) {
  MapShoreGrReleaseCell(cell);
  cell->strips.clear();
  cell->strips.shrink_to_fit();
}

void IBuildCell(MapShore* s, s32 x, s32 y) {
  ShoreCell& cell = ICell(s, x, y);
  IRelease(&cell);
  const float r[4] = {s->mapRect[0] + MAP_SHORE_CELL * x, s->mapRect[1] + MAP_SHORE_CELL * y,
                      s->mapRect[0] + MAP_SHORE_CELL * (x + 1),
                      s->mapRect[1] + MAP_SHORE_CELL * (y + 1)};
  for (u32 i = 0; i < s->chains.Count(); ++i) {
    ShoreChain* c = s->chains[i];
    if (!(std::max(r[0], c->bounds[0]) < std::min(r[2], c->bounds[2]) &&
          std::max(r[1], c->bounds[1]) < std::min(r[3], c->bounds[3])))
      continue;
    ITextureDims(c);
    ShoreStrip strip;
    MapShoreBuildStrip(*c, r, c->texWidth, c->texHeight, &strip.vertices, &strip.indices);
    if (strip.vertices.empty())
      continue;
    strip.period = c->frequency != 0.0f ? 1.0f / c->frequency : 0.0f;
    strip.chain = i;
    cell.strips.push_back(std::move(strip));
  }
  MapShoreGrBuildCell(s, &cell);
}

// Calls fn(x, y) for every cell of `a` outside `keep`.
template <class Fn>
void IOutside(const ShoreRect& a, const ShoreRect& keep, Fn fn) {
  for (s32 y = a.y0; y < a.y1; ++y)
    for (s32 x = a.x0; x < a.x1; ++x)
      if (keep.Empty() || x < keep.x0 || x >= keep.x1 || y < keep.y0 || y >= keep.y1)
        fn(x, y);
}

void IMoveActive(MapShore* s, s32 cx, s32 cy) {
  const s32 reach = s32(MAP_SHORE_REACH);
  ShoreRect n{std::max(cx - reach, 0), std::max(cy - reach, 0),
              std::min(cx + reach, s->mapCells.x1), std::min(cy + reach, s->mapCells.y1)};
  if (n.Empty())
    n = {};
  const ShoreRect a = s->active;
  if (n.x0 == a.x0 && n.y0 == a.y0 && n.x1 == a.x1 && n.y1 == a.y1)
    return;
  ShoreRect in{std::max(a.x0, n.x0), std::max(a.y0, n.y0), std::min(a.x1, n.x1),
               std::min(a.y1, n.y1)};
  if (a.Empty() || in.Empty()) {
    for (ShoreCell& cell : s->grid)
      IRelease(&cell);
    s->origin[0] = n.x0;
    s->origin[1] = n.y0;
    s->active = n;
    IOutside(n, ShoreRect{}, [&](s32 x, s32 y) { IBuildCell(s, x, y); });
    return;
  }
  IOutside(a, in, [&](s32 x, s32 y) { IRelease(&ICell(s, x, y)); });
  // Scroll: every kept record moves to its index under the new origin.
  ShoreCell moved[MAP_SHORE_GRID * MAP_SHORE_GRID];
  for (s32 y = in.y0; y < in.y1; ++y)
    for (s32 x = in.x0; x < in.x1; ++x)
      std::swap(moved[u32(x - n.x0) + MAP_SHORE_GRID * u32(y - n.y0)], ICell(s, x, y));
  std::swap_ranges(moved, moved + std::size(moved), s->grid);
  s->origin[0] = n.x0;
  s->origin[1] = n.y0;
  s->active = n;
  IOutside(n, in, [&](s32 x, s32 y) { IBuildCell(s, x, y); });
}

void ISetCamera(MapShore* s, const float eye[3]) {
  if (s->mapCells.Empty())
    return;  // no cells to build
  const float x = std::clamp(eye[0], s->mapRect[0], s->mapRect[2]);
  const float y = std::clamp(eye[1], s->mapRect[1], s->mapRect[3]);
  if (x == s->camera[0] && y == s->camera[1])
    return;
  const s32 oldX = s32(std::floor((s->camera[0] - s->mapRect[0]) / MAP_SHORE_CELL));
  const s32 oldY = s32(std::floor((s->camera[1] - s->mapRect[1]) / MAP_SHORE_CELL));
  s->camera[0] = x;
  s->camera[1] = y;
  s->camera[2] = eye[2];
  const s32 cx = s32(std::floor((x - s->mapRect[0]) / MAP_SHORE_CELL));
  const s32 cy = s32(std::floor((y - s->mapRect[1]) / MAP_SHORE_CELL));
  if (cx != oldX || cy != oldY)
    IMoveActive(s, cx, cy);
}

// One copy of a strip at wave phase c.
void IAnimateStrip(ShoreStrip* strip, u32 copy, float c, float uOffset) {
  float alpha, slide;
  if (c < 0.5f) {
    alpha = 0.4f * std::pow(2.0f * c, 8.0f) + 0.5f;
    slide = std::sin(MATH_PI * c);
  } else {
    alpha = 0.9f * std::cos(MATH_PI * (c - 0.5f));
    slide = std::cos(0.5f * MATH_PI * (c - 0.5f));
  }
  strip->offset[copy][0] = uOffset;
  strip->offset[copy][1] = slide * 1.0625f - 1.0f;
  strip->alpha[copy] = u8(std::floor(std::clamp(255.0f * alpha, 0.0f, 255.0f)));
}

// Cells along a side of the map; a rectangle that is not finite or inside
// out has none.
s32 ICellCount(float side) {
  const float cells = std::round(side / MAP_SHORE_CELL);
  return cells >= 1.0f && cells <= float(1 << 20) ? s32(cells) : 0;
}

float IFrac(float v) {
  return v - std::floor(v);
}

// The surf phase in [0, 1) at `time` for a strip of period p; 0.5 (still)
// for period 0, and also for a period or a time / p outside the float range
// (from an extreme frequency), which would otherwise give NaN.
float IPhase(float time, float p) {
  if (p == 0.0f || !std::isfinite(p))
    return 0.5f;
  const float phase = IFrac(time / p);
  return std::isfinite(phase) ? phase : 0.5f;
}

void IAnimate(MapShore* s, float dt, float waterLevel) {
  s->time += dt;
  for (ShoreCell& cell : s->grid) {
    cell.z = std::min(waterLevel, 0.0f);
    for (ShoreStrip& strip : cell.strips) {
      const float p = strip.period;
      IAnimateStrip(&strip, 0, IPhase(s->time, p), 0.0f);
      IAnimateStrip(&strip, 1, IPhase(s->time + p / 2, p), COPY_B_U_OFFSET);
    }
    MapShoreGrAnimateCell(s, cell);
  }
}

}  // namespace

MapShore* MapShoreCreate(const float mapRect[4]) {
  MapShore* s = new MapShore;
  std::copy(mapRect, mapRect + 4, s->mapRect);
  // Start outside the map so that the first update builds the grid.
  s->camera[0] = 2 * mapRect[0] - mapRect[2];
  s->camera[1] = 2 * mapRect[3] - mapRect[1];
  s->mapCells = {0, 0, ICellCount(mapRect[2] - mapRect[0]), ICellCount(mapRect[3] - mapRect[1])};
  return s;
}

MapShore* MapShoreLoad(const float mapRect[4], u32 bytes, const u8* data, const char16_t* names) {
  MapShore* s = MapShoreCreate(mapRect);
  const u8* cursor = data;
  const u8* end = data ? data + bytes : data;
  u32 signature = 0, version = 0, count = 0, endBytes = 0;
  bool ok = data && MsCursorGet32(&cursor, end, &signature) &&
            MsCursorGet32(&cursor, end, &version) && signature == MAP_SHORE_SIGNATURE &&
            version == MAP_SHORE_VERSION && MsCursorGet32(&cursor, end, &count);
  for (u32 i = 0; ok && i < count; ++i) {
    ShoreChain* c = new ShoreChain;
    ok = IReadChain(&cursor, end, names, c);
    if (ok)
      s->chains.Push(c);
    else
      delete c;
  }
  ok = ok && MsChunkRead(MAP_STAGE_BLOAT, &cursor, end, MS_CHUNK_END, &endBytes);
  if (ok)
    return s;
  MapShoreDestroy(s);
  return nullptr;
}

void MapShoreDestroy(MapShore* shore) {
  if (!shore)
    return;
  for (ShoreCell& cell : shore->grid)
    MapShoreGrReleaseCell(&cell);
  for (u32 i = 0; i < shore->chains.Count(); ++i)
    delete shore->chains[i];
  delete shore;
}

void MapShoreUpdate(MapShore* shore, float dt, float waterLevel, const float eye[3]) {
  ISetCamera(shore, eye);
  IAnimate(shore, dt, waterLevel);
}

void MapShoreSetLight(MapShore* shore, const float lightDir[3], const u8 colourA[3],
                      float intensityA, const u8 colourB[3], float intensityB) {
  std::copy(lightDir, lightDir + 3, shore->lightDir);
  const float e = lightDir[2];
  for (u32 k = 0; k < 3; ++k) {
    const float v =
        (e * intensityA * colourA[k] / 255.0f + intensityB * colourB[k] / 255.0f) * 255.0f;
    // A sun below the horizon gives a negative sum: black, not a wrapped byte.
    shore->lightColour[k] = u8(std::clamp(std::floor(v), 0.0f, 255.0f));
  }
}

const ShoreCell* MapShoreGetCell(const MapShore* shore, s32 x, s32 y) {
  const ShoreRect& a = shore->active;
  if (a.Empty() || x < a.x0 || x >= a.x1 || y < a.y0 || y >= a.y1)
    return nullptr;
  return &shore->grid[u32(x - shore->origin[0]) + MAP_SHORE_GRID * u32(y - shore->origin[1])];
}

void MapShoreSetTextureDimsReader(MapShoreTextureDims reader) {
  s_dimsReader = reader;
}

ShorePoint MapShoreChainNormal(const ShoreChain& chain, u32 k) {
  const s32 n = s32(chain.points.Count());
  const s32 s = chain.loop && n < 8 ? 1 : 2;
  float x = 0.0f, y = 0.0f;
  for (s32 j = s32(k) - s; j <= s32(k) + s - 1; ++j) {
    s32 a = j, b = j + 1;
    if (chain.loop) {
      a = ((a % n) + n) % n;
      b = ((b % n) + n) % n;
    } else if (a < 0 || b >= n) {
      continue;
    }
    const ShorePoint& p = chain.points[u32(a)];
    const ShorePoint& q = chain.points[u32(b)];
    x += -(q.y - p.y);
    y += q.x - p.x;
  }
  const float length = std::sqrt(x * x + y * y);
  if (length == 0.0f)
    return {0.0f, 0.0f};
  return {x / length, y / length};
}

void MapShoreBuildStrip(const ShoreChain& chain, const float r[4], u32 texWidth, u32 texHeight,
                        std::vector<ShoreVertex>* vertices, std::vector<u16>* indices) {
  vertices->clear();
  indices->clear();
  const u32 n = chain.points.Count();
  if (n < 2 || !texWidth)
    return;
  const float width = float(texHeight) * 96.0f / 112.0f;
  const u32 segments = chain.loop ? n : n - 1;
  const float innerZ = chain.height - 1.0f;
  const float outerZ = (chain.height - 1.0f) / 2.0f;
  const u32 solid = u32(u8(chain.opacity * 255.0f)) << 24 | MAP_SHORE_WHITE;
  float u = 0.0f;
  auto emit = [&](u32 k) {
    const ShorePoint& p = chain.points[k % n];
    const ShorePoint normal = MapShoreChainNormal(chain, k % n);
    const bool fades = !chain.loop && (k == 0 || k == n - 1);
    vertices->push_back({p.x + width * normal.x, p.y + width * normal.y, outerZ, MAP_SHORE_WHITE,
                         u, 1.0f});
    vertices->push_back({p.x, p.y, innerZ, fades ? MAP_SHORE_WHITE : solid, u, 0.0f});
  };
  std::vector<u32> quads;  // first vertex of every segment
  for (u32 k = 0; k < segments; ++k) {
    if (!IInside(chain.points[k], r))
      continue;
    // 16-bit indices: a strip that would pass them stops where it is.
    if (vertices->size() + 4 > MAX_VERTICES)
      break;
    const u32 v = u32(vertices->size());
    emit(k);
    for (u32 i : {v, v + 3, v + 1, v, v + 2, v + 3})
      indices->push_back(u16(i));
    quads.push_back(v);
    const ShorePoint& a = chain.points[k];
    const ShorePoint& b = chain.points[(k + 1) % n];
    const float dx = b.x - a.x, dy = b.y - a.y;
    u += ISqrt(dx * dx + dy * dy) / 96.0f * 112.0f / float(texWidth);
    const bool nextEmits = k + 1 < segments && IInside(chain.points[k + 1], r) &&
                           vertices->size() + 6 <= MAX_VERTICES;
    if (!nextEmits)
      emit(k + 1);
  }
  // Fold repair: a second triangle facing down swaps the two outer corners.
  for (u32 v : quads) {
    ShoreVertex& o0 = (*vertices)[v];
    ShoreVertex& o1 = (*vertices)[v + 2];
    const ShoreVertex& i1 = (*vertices)[v + 3];
    const float ax = o0.x - o1.x, ay = o0.y - o1.y;
    const float bx = i1.x - o1.x, by = i1.y - o1.y;
    if (ax * by - ay * bx <= 0.0f)
      std::swap(o0, o1);
  }
}
