// The path map build: rasterises the walkable surface of every plane onto a
// grid of path cells, turns each plane's grid into trapezoids (runs of
// walkable cells in a row, merged with identical runs of the rows above),
// links neighbouring trapezoids and joins planes across the props' portals.
// The build only walks its inputs in order, so one map always gives the
// same bytes.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "base/rtl/log.h"
#include "engine/map/path/pathint.h"
#include "engine/map/services/mschunk.h"

namespace {

bool ISourceRefused(const char16_t* what) {
  LogPrintf(2, u"Path: source data do not read (%s)", what);
  return false;
}

bool IFinite2(float x, float y) {
  return std::isfinite(x) && std::isfinite(y);
}

// One plane's cells: 1 walkable, 0 not; row 0 at the south edge.
class CCellGrid {
 public:
  CCellGrid(const float rect[4], float cell)
      : m_x0(rect[0]), m_y0(rect[1]), m_x1(rect[2]), m_y1(rect[3]), m_cell(cell) {
    m_cols = u32(std::ceil((m_x1 - m_x0) / cell));
    m_rows = u32(std::ceil((m_y1 - m_y0) / cell));
  }
  u32 Cols() const { return m_cols; }
  u32 Rows() const { return m_rows; }
  float Cell() const { return m_cell; }
  float ColX(u32 c) const { return std::min(m_x0 + float(c) * m_cell, m_x1); }
  float RowY(u32 r) const { return std::min(m_y0 + float(r) * m_cell, m_y1); }
  float CentreX(u32 c) const { return (ColX(c) + ColX(c + 1)) * 0.5f; }
  float CentreY(u32 r) const { return (RowY(r) + RowY(r + 1)) * 0.5f; }

  // The cells whose centres may lie within `margin` of the box.
  bool Range(float bx0, float by0, float bx1, float by1, float margin, u32 r[4]) const {
    const float c0 = std::floor((bx0 - margin - m_x0) / m_cell);
    const float c1 = std::floor((bx1 + margin - m_x0) / m_cell);
    const float r0 = std::floor((by0 - margin - m_y0) / m_cell);
    const float r1 = std::floor((by1 + margin - m_y0) / m_cell);
    if (c1 < 0.0f || r1 < 0.0f || c0 >= float(m_cols) || r0 >= float(m_rows) || c0 > c1 ||
        r0 > r1)
      return false;
    r[0] = u32(std::max(c0, 0.0f));
    r[1] = u32(std::max(r0, 0.0f));
    r[2] = std::min(u32(c1), m_cols - 1);
    r[3] = std::min(u32(r1), m_rows - 1);
    return true;
  }

 private:
  float m_x0, m_y0, m_x1, m_y1, m_cell;
  u32 m_cols = 0, m_rows = 0;
};

using CellBits = std::vector<u8>;

float ISegmentDistance2(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = ax + dx * t - px, ey = ay + dy * t - py;
  return ex * ex + ey * ey;
}

void IClearNearSegment(const CCellGrid& g, CellBits* bits, float ax, float ay, float bx, float by,
                       float radius) {
  u32 r[4];
  if (!g.Range(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by), radius, r))
    return;
  for (u32 row = r[1]; row <= r[3]; ++row)
    for (u32 col = r[0]; col <= r[2]; ++col)
      if (ISegmentDistance2(g.CentreX(col), g.CentreY(row), ax, ay, bx, by) <= radius * radius)
        (*bits)[size_t(row) * g.Cols() + col] = 0;
}

void IClearDisc(const CCellGrid& g, CellBits* bits, float x, float y, float radius) {
  IClearNearSegment(g, bits, x, y, x, y, radius);
}

// Sets the cells whose centres lie inside the polygon (even-odd rule) to
// `value`.
void IFillPolygon(const CCellGrid& g, CellBits* bits, const std::vector<PathCollPoint>& pts,
                  u8 value) {
  if (pts.size() < 3)
    return;
  float bx0 = pts[0].x, by0 = pts[0].y, bx1 = pts[0].x, by1 = pts[0].y;
  for (const PathCollPoint& p : pts) {
    bx0 = std::min(bx0, p.x);
    by0 = std::min(by0, p.y);
    bx1 = std::max(bx1, p.x);
    by1 = std::max(by1, p.y);
  }
  u32 r[4];
  if (!g.Range(bx0, by0, bx1, by1, 0.0f, r))
    return;
  for (u32 row = r[1]; row <= r[3]; ++row) {
    const float y = g.CentreY(row);
    for (u32 col = r[0]; col <= r[2]; ++col) {
      const float x = g.CentreX(col);
      bool inside = false;
      for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const PathCollPoint& a = pts[i];
        const PathCollPoint& b = pts[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
          inside = !inside;
      }
      if (inside)
        (*bits)[size_t(row) * g.Cols() + col] = value;
    }
  }
}

// Clears the cells of terrain tiles whose corners differ by more than the
// step height. The vertex grid starts at the north-west corner.
void IClearSteep(const CCellGrid& g, CellBits* bits, const PathBloatInput& in, float maxStep) {
  const u32 w = in.heightDims[0], h = in.heightDims[1];
  auto height = [&](u32 i, u32 j) {
    return in.heights[size_t(std::min(j, h - 1)) * w + std::min(i, w - 1)];
  };
  for (u32 row = 0; row < g.Rows(); ++row) {
    const float fj = std::floor((in.rect[3] - g.CentreY(row)) / PATH_TILE);
    for (u32 col = 0; col < g.Cols(); ++col) {
      const float fi = std::floor((g.CentreX(col) - in.rect[0]) / PATH_TILE);
      if (fi < 0.0f || fj < 0.0f || fi >= float(w) || fj >= float(h))
        continue;
      const u32 i = u32(fi), j = u32(fj);
      const float a = height(i, j), b = height(i + 1, j), c = height(i, j + 1),
                  d = height(i + 1, j + 1);
      if (std::max({a, b, c, d}) - std::min({a, b, c, d}) > maxStep)
        (*bits)[size_t(row) * g.Cols() + col] = 0;
    }
  }
}

// Appends the plane's trapezoids and the links between them.
void IExtractTraps(const CCellGrid& g, const CellBits& bits, u32 plane, PathMapData* out) {
  struct Run {
    u32 c0, c1;  // inclusive
    u32 trap;
  };
  std::vector<Run> previous, current;
  for (u32 row = 0; row < g.Rows(); ++row) {
    current.clear();
    const u8* line = &bits[size_t(row) * g.Cols()];
    for (u32 col = 0; col < g.Cols();) {
      if (!line[col]) {
        ++col;
        continue;
      }
      u32 end = col;
      while (end + 1 < g.Cols() && line[end + 1])
        ++end;
      current.push_back({col, end, ~0u});
      col = end + 1;
    }
    // A run identical to one of the row below continues its trapezoid.
    size_t p = 0;
    for (Run& run : current) {
      while (p < previous.size() && previous[p].c1 < run.c0)
        ++p;
      if (p < previous.size() && previous[p].c0 == run.c0 && previous[p].c1 == run.c1) {
        run.trap = previous[p].trap;
        out->traps[run.trap].y1 = g.RowY(row + 1);
      } else {
        run.trap = u32(out->traps.size());
        const float xl = g.ColX(run.c0), xr = g.ColX(run.c1 + 1);
        out->traps.push_back({plane, g.RowY(row), g.RowY(row + 1), xl, xr, xl, xr});
      }
    }
    // Links across the edge between the two rows.
    const float y = g.RowY(row);
    size_t a = 0, b = 0;
    while (a < previous.size() && b < current.size()) {
      const Run& lo = previous[a];
      const Run& hi = current[b];
      const u32 c0 = std::max(lo.c0, hi.c0), c1 = std::min(lo.c1, hi.c1);
      if (c0 <= c1 && lo.trap != hi.trap)
        out->links.push_back({lo.trap, hi.trap, g.ColX(c0), y, g.ColX(c1 + 1), y});
      if (lo.c1 < hi.c1)
        ++a;
      else
        ++b;
    }
    std::swap(previous, current);
  }
}

// Whether the segment passes within `margin` of the trapezoid's box.
bool ISegmentNearTrap(const PathTrap& t, float ax, float ay, float bx, float by, float margin) {
  const float lo[2] = {std::min(t.xl0, t.xl1) - margin, t.y0 - margin};
  const float hi[2] = {std::max(t.xr0, t.xr1) + margin, t.y1 + margin};
  const float p[2] = {ax, ay}, d[2] = {bx - ax, by - ay};
  float t0 = 0.0f, t1 = 1.0f;
  for (u32 k = 0; k < 2; ++k) {
    if (d[k] == 0.0f) {
      if (p[k] < lo[k] || p[k] > hi[k])
        return false;
      continue;
    }
    float u0 = (lo[k] - p[k]) / d[k], u1 = (hi[k] - p[k]) / d[k];
    if (u0 > u1)
      std::swap(u0, u1);
    t0 = std::max(t0, u0);
    t1 = std::min(t1, u1);
    if (t0 > t1)
      return false;
  }
  return true;
}

struct Outline {
  u32 group;
  std::vector<PathCollPoint> points;
};

std::vector<Outline> ISplitOutlines(const std::vector<PathCollPoint>& points) {
  std::vector<Outline> outlines;
  bool open = false;
  for (const PathCollPoint& p : points) {
    if (!open) {
      outlines.push_back({p.group, {}});
      open = true;
    }
    outlines.back().points.push_back(p);
    if (p.flags & PATH_POINT_CLOSE)
      open = false;
  }
  return outlines;
}

}  // namespace

bool PathSourceRead(u32 bytes, const u8* data, PathSource* source) {
  const u8* at = data;
  const u8* end = data ? data + bytes : data;
  u32 magic = 0, version = 0;
  if (!data || bytes != PATH_SOURCE_BYTES)
    return ISourceRefused(u"size");
  MsCursorGet32(&at, end, &magic);
  MsCursorGet32(&at, end, &version);
  MsCursorGet32(&at, end, &source->subdivision);
  MsCursorGetFloat(&at, end, &source->agentRadius);
  MsCursorGetFloat(&at, end, &source->maxStep);
  if (magic != PATH_SOURCE_MAGIC || version != PATH_SOURCE_VERSION)
    return ISourceRefused(u"header");
  if (source->subdivision < 1 || source->subdivision > PATH_MAX_SUBDIVISION)
    return ISourceRefused(u"subdivision");
  if (!std::isfinite(source->agentRadius) || source->agentRadius < 0.0f ||
      source->agentRadius > PATH_TILE * 16.0f || !std::isfinite(source->maxStep) ||
      source->maxStep < 0.0f)
    return ISourceRefused(u"agent");
  return true;
}

bool PathBloat(u32 bytes, const u8* data, const PathBloatInput& in, MsProgress* progress,
               TArray<u8>* out) {
  out->SetCount(0);
  PathSource source{};
  if (!PathSourceRead(bytes, data, &source))
    return false;
  const float* rect = in.rect;
  const bool rectGood = std::isfinite(rect[0]) && std::isfinite(rect[1]) &&
                        std::isfinite(rect[2]) && std::isfinite(rect[3]) && rect[2] > rect[0] &&
                        rect[3] > rect[1] && (rect[2] - rect[0]) / PATH_TILE <= float(PATH_MAX_GRID) &&
                        (rect[3] - rect[1]) / PATH_TILE <= float(PATH_MAX_GRID);
  if (!rectGood) {
    LogPrintf(2, u"Path: the map rectangle gives no path grid");
    return false;
  }

  // A map too large for the subdivision asked for gets a coarser one.
  u32 subdivision = source.subdivision;
  const double tiles = std::ceil(double(rect[2] - rect[0]) / PATH_TILE) *
                       std::ceil(double(rect[3] - rect[1]) / PATH_TILE);
  while (subdivision > 1 && tiles * subdivision * subdivision > double(PATH_MAX_CELLS))
    --subdivision;
  if (subdivision != source.subdivision)
    LogPrintf(1, u"Path: subdivision %u lowered to %u for the size of the map",
              source.subdivision, subdivision);

  PathMapData d;
  for (u32 i = 0; i < 4; ++i)
    d.rect[i] = rect[i];
  d.cell = PATH_TILE / float(subdivision);
  d.agentRadius = source.agentRadius;
  const CCellGrid grid(rect, d.cell);
  // A wall blocks at least every cell it passes through.
  const float wallRadius = std::max(source.agentRadius, d.cell * 0.7072f);

  // The terrain: walkable unless too steep or near an obstacle.
  CellBits terrain(size_t(grid.Cols()) * grid.Rows(), 1);
  const bool heightsFit =
      in.heightDims[0] > 0 && in.heightDims[1] > 0 &&
      in.heights.size() == size_t(in.heightDims[0]) * in.heightDims[1];
  if (heightsFit)
    IClearSteep(grid, &terrain, in, source.maxStep);
  if (!heightsFit || float(in.heightDims[0]) * PATH_TILE != rect[2] - rect[0] ||
      float(in.heightDims[1]) * PATH_TILE != rect[3] - rect[1])
    d.flags |= PATH_FLAG_MISMATCH;
  if (progress)
    progress->SetFraction(0.2f);

  const std::vector<Outline> outlines = ISplitOutlines(in.collisionPoints);
  for (const Outline& o : outlines) {
    if (o.group != 0)
      continue;
    bool finite = true;
    for (const PathCollPoint& p : o.points)
      finite = finite && IFinite2(p.x, p.y);
    if (!finite)
      continue;
    IFillPolygon(grid, &terrain, o.points, 0);
    for (size_t i = 0; i < o.points.size(); ++i) {
      const PathCollPoint& a = o.points[i];
      const PathCollPoint& b = o.points[(i + 1) % o.points.size()];
      IClearNearSegment(grid, &terrain, a.x, a.y, b.x, b.y, source.agentRadius);
    }
    // Its bounding circle for the movement queries.
    float cx = 0.0f, cy = 0.0f, r2 = 0.0f;
    for (const PathCollPoint& p : o.points) {
      cx += p.x;
      cy += p.y;
    }
    cx /= float(o.points.size());
    cy /= float(o.points.size());
    for (const PathCollPoint& p : o.points)
      r2 = std::max(r2, (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy));
    d.obstacles.push_back({cx, cy, std::sqrt(r2)});
  }
  for (size_t i = 0; i < in.segments.size(); ++i) {
    const MapCollSegment& a = in.segments[i];
    if (!IFinite2(a.x, a.y))
      continue;
    if (i + 1 < in.segments.size() && !(a.words[0] & MAP_COLL_SEGMENT_END)) {
      const MapCollSegment& b = in.segments[i + 1];
      if (IFinite2(b.x, b.y))
        IClearNearSegment(grid, &terrain, a.x, a.y, b.x, b.y, wallRadius);
    } else {
      IClearDisc(grid, &terrain, a.x, a.y, wallRadius);
    }
  }
  for (const PathCircle& c : in.placements) {
    if (!(c.radius > 0.0f) || !IFinite2(c.x, c.y) || !std::isfinite(c.radius))
      continue;
    IClearDisc(grid, &terrain, c.x, c.y, c.radius + source.agentRadius);
    d.obstacles.push_back(c);
  }
  if (progress)
    progress->SetFraction(0.5f);

  d.planes.push_back({PATH_NO_PROP, 0, 0.0f, 0, 0});
  IExtractTraps(grid, terrain, 0, &d);
  d.planes[0].trapCount = u32(d.traps.size());

  // One plane per group of walkable prop outlines, in group order.
  std::set<u32> groups;
  for (const Outline& o : outlines)
    if (o.group != 0)
      groups.insert(o.group);
  std::vector<u32> planeOfGroup;  // parallel to `groups`
  for (u32 group : groups) {
    if (group >= in.groupTable.size()) {
      d.flags |= PATH_FLAG_MISMATCH;
      planeOfGroup.push_back(~0u);
      continue;
    }
    const u32 prop = in.groupTable[group];
    u32 first = group;
    while (first > 1 && in.groupTable[first - 1] == prop)
      --first;
    // The plane's grid covers the cells under its outlines only.
    float z = 0.0f;
    u32 zCount = 0;
    float box[4] = {rect[2], rect[3], rect[0], rect[1]};
    for (const Outline& o : outlines) {
      if (o.group != group)
        continue;
      for (const PathCollPoint& p : o.points) {
        if (!IFinite2(p.x, p.y) || !std::isfinite(p.z))
          continue;
        z += p.z;
        ++zCount;
        box[0] = std::min(box[0], p.x);
        box[1] = std::min(box[1], p.y);
        box[2] = std::max(box[2], p.x);
        box[3] = std::max(box[3], p.y);
      }
    }
    u32 cells[4] = {};
    const bool covered = zCount > 0 && grid.Range(box[0], box[1], box[2], box[3], 0.0f, cells);
    const float sub[4] = {grid.ColX(cells[0]), grid.RowY(cells[1]), grid.ColX(cells[2] + 1),
                          grid.RowY(cells[3] + 1)};
    const CCellGrid planeGrid(sub, d.cell);
    CellBits bits(covered ? size_t(planeGrid.Cols()) * planeGrid.Rows() : 0, 0);
    for (const Outline& o : outlines) {
      if (o.group != group || !covered)
        continue;
      bool finite = true;
      for (const PathCollPoint& p : o.points)
        finite = finite && IFinite2(p.x, p.y);
      if (finite)
        IFillPolygon(planeGrid, &bits, o.points, 1);
    }
    const u32 plane = u32(d.planes.size());
    planeOfGroup.push_back(plane);
    const u32 firstTrap = u32(d.traps.size());
    const float planeZ = zCount && std::isfinite(z) ? z / float(zCount) : 0.0f;
    d.planes.push_back({prop, group - first, planeZ, firstTrap, 0});
    if (covered)
      IExtractTraps(planeGrid, bits, plane, &d);
    d.planes[plane].trapCount = u32(d.traps.size()) - firstTrap;
  }
  auto planeOf = [&](u32 group) -> u32 {
    if (group == 0)
      return 0;
    auto it = groups.find(group);
    return it == groups.end() ? ~0u : planeOfGroup[size_t(std::distance(groups.begin(), it))];
  };
  if (progress)
    progress->SetFraction(0.8f);

  // Portals: an outline point with the portal flag and the point after it
  // (the outline's first point after its last) join the outline's plane
  // with the plane of the group beyond.
  std::set<std::pair<u32, u32>> joined;
  for (const Outline& o : outlines) {
    for (size_t i = 0; i < o.points.size(); ++i) {
      const PathCollPoint& a = o.points[i];
      if (!(a.flags & PATH_POINT_PORTAL))
        continue;
      const PathCollPoint& b = o.points[(i + 1) % o.points.size()];
      const u32 pa = planeOf(o.group), pb = planeOf(a.portalGroup);
      if (pa == ~0u || pb == ~0u || pa == pb || !IFinite2(a.x, a.y) || !IFinite2(b.x, b.y))
        continue;
      const PathPlane& A = d.planes[pa];
      const PathPlane& B = d.planes[pb];
      for (u32 ta = A.firstTrap; ta < A.firstTrap + A.trapCount; ++ta) {
        if (!ISegmentNearTrap(d.traps[ta], a.x, a.y, b.x, b.y, d.cell))
          continue;
        for (u32 tb = B.firstTrap; tb < B.firstTrap + B.trapCount; ++tb) {
          if (!ISegmentNearTrap(d.traps[tb], a.x, a.y, b.x, b.y, d.cell))
            continue;
          if (joined.insert({std::min(ta, tb), std::max(ta, tb)}).second)
            d.links.push_back({ta, tb, a.x, a.y, b.x, b.y});
        }
      }
    }
  }

  PathWriteData(d, out);
  if (progress)
    progress->SetFraction(1.0f);
  return true;
}
