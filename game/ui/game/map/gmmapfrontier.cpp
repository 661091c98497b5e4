#include "game/ui/game/map/gmmapfrontier.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/time.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "game/const/const.h"
#include "game/ui/game/map/gmmaphelp.h"

namespace {

constexpr GR_FVF STRIP_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1);
constexpr float MOVE_TOLERANCE = 0.001f;
constexpr float SETTING_TOLERANCE = 0.01f;
constexpr float BIAS_TOLERANCE = 0.0001f;
constexpr float U_WRAP = 1000.0f;
constexpr float FRONTIER_ON_LINE = 1e-7f;
constexpr u32 CHAIN_VERTEX_RESERVE = 100;
// The sides of the contested world and their line art.
constexpr u32 SIDES = 2;
constexpr u32 SIDE_ART[SIDES] = {265588, 265590};
constexpr float SIDE_TEXTURE_SCALE = 0.5f;
constexpr u32 SIDE_TEXTURE_FLAGS = 0;
constexpr u32 BLENDED_TEXOP = 7;
constexpr u32 BLENDED_LAYER_FLAGS = 402;
// Strips run either way round: neither material culls.
constexpr u32 BLENDED_FLAGS = GR_MATERIAL_DISABLE_CULLING;
constexpr u32 PLAIN_TEXOP = 4;
constexpr u32 PLAIN_FLAGS = GR_MATERIAL_DISABLE_CULLING;
constexpr u32 STRIP_SORT = 15;
// The set-up values.
constexpr float FALLOFF_SCALE = 20, FALLOFF_START = 500, FALLOFF_END = 1000, FALLOFF_BIAS = 0;
constexpr float CELL_SIZE = 25;
constexpr float ALPHA_LOW = 0.17f, ALPHA_HIGH = 0.18f;

// ---- chains while tracing: nodes in a pool, linked by index ----

constexpr s32 NONE = -1;

struct Node {
  s32 prev = NONE, next = NONE;
  GmMapFrontierChain::Point point;
};

class CChainPool {
 public:
  s32 Add(const GmMapFrontierChain::Point& p) {
    m_nodes.push_back(Node{NONE, NONE, p});
    return s32(m_nodes.size() - 1);
  }
  // Joins two chain ends; either end may be a chain's first or last node.
  void Join(s32 a, s32 b) {
    if (a == b)
      return;
    if (IsLast(a) && IsFirst(b))
      return Link(a, b);
    if (IsLast(b) && IsFirst(a))
      return Link(b, a);
    if (IsLast(a) && IsLast(b)) {
      Reverse(b);  // b becomes its chain's first node
      return Link(a, b);
    }
    // Both first nodes: turn a's chain round so a is last.
    Reverse(a);
    Link(a, b);
  }
  // Extends the chain end `end` by the new node `added`.
  void Extend(s32 end, s32 added) {
    if (IsLast(end))
      Link(end, added);
    else
      Link(added, end);
  }
  void Link(s32 a, s32 b) {
    m_nodes[a].next = b;
    m_nodes[b].prev = a;
  }
  std::vector<GmMapFrontierChain> Chains() const;

 private:
  bool IsFirst(s32 n) const { return m_nodes[n].prev == NONE; }
  bool IsLast(s32 n) const { return m_nodes[n].next == NONE; }
  // Reverses the open chain that holds `n`.
  void Reverse(s32 n) {
    s32 first = n;
    while (m_nodes[first].prev != NONE)
      first = m_nodes[first].prev;
    for (s32 i = first; i != NONE;) {
      Node& node = m_nodes[i];
      const s32 next = node.next;
      std::swap(node.prev, node.next);
      i = next;
    }
  }
  std::vector<Node> m_nodes;
};

std::vector<GmMapFrontierChain> CChainPool::Chains() const {
  std::vector<GmMapFrontierChain> chains;
  std::vector<bool> seen(m_nodes.size());
  for (s32 start = 0; start < s32(m_nodes.size()); ++start) {
    if (seen[start])
      continue;
    // Back to the first node, or round the loop to its lowest node.
    s32 first = start, lowest = start;
    bool closed = false;
    while (m_nodes[first].prev != NONE) {
      first = m_nodes[first].prev;
      lowest = std::min(lowest, first);
      if (first == start) {
        closed = true;
        break;
      }
    }
    if (closed)
      first = lowest;
    GmMapFrontierChain chain;
    chain.closed = closed;
    s32 i = first;
    do {
      seen[i] = true;
      chain.points.push_back(m_nodes[i].point);
      i = m_nodes[i].next;
    } while (i != NONE && i != first);
    chains.push_back(std::move(chain));
  }
  return chains;
}

// One raster sample with the chain ends on its two edges.
struct Sample {
  float value = 0, gx = 0, gy = 0, opposing = 0;
  s32 vertical = NONE;    // the crossing between this sample and the one below
  s32 horizontal = NONE;  // the crossing between this sample and the one left of it
};

GmMapFrontierChain::Point Between(const Sample& a, const Sample& b, float t, float x, float y) {
  return {x, y, a.gx + (b.gx - a.gx) * t, a.gy + (b.gy - a.gy) * t,
          a.opposing + (b.opposing - a.opposing) * t};
}

void CloseHandle(HHandle* handle) {
  if (*handle)
    HandleClose(*handle);
  *handle = nullptr;
}

}  // namespace

CGmMapFrontier::CGmMapFrontier() {
  SetFalloff(1, 0, 1000, 0);
}

CGmMapFrontier::~CGmMapFrontier() {
  for (auto& [side, record] : m_sides) {
    CloseHandle(&record.material);
    CloseHandle(&record.model);
  }
}

void CGmMapFrontier::MarkDirty() {
  for (auto& [side, record] : m_sides)
    record.dirty = true;
}

CGmMapFrontier::Side& CGmMapFrontier::SideRecord(u32 side) {
  return m_sides[side];
}

bool CGmMapFrontier::IsDirty(u32 side) const {
  auto it = m_sides.find(side);
  return it == m_sides.end() || it->second.dirty;
}

void CGmMapFrontier::SetControlPoint(u32 mission, u32 side, float x, float y) {
  ASSERT(std::isfinite(x) && std::isfinite(y));
  SideRecord(side);
  auto it = m_points.find(mission);
  if (it != m_points.end() && it->second.side == side &&
      std::fabs(it->second.x - x) <= MOVE_TOLERANCE && std::fabs(it->second.y - y) <= MOVE_TOLERANCE)
    return;
  m_points[mission] = {side, x, y};
  MarkDirty();
}

void CGmMapFrontier::RemoveControlPoint(u32 mission) {
  if (m_points.erase(mission))
    MarkDirty();
}

void CGmMapFrontier::SetFalloff(float scale, float start, float end, float bias) {
  ASSERT(start < end);
  const float k = 1 / scale;
  if (std::fabs(k - m_k) <= SETTING_TOLERANCE && std::fabs(start - m_start) <= SETTING_TOLERANCE &&
      std::fabs(end - m_end) <= SETTING_TOLERANCE && std::fabs(bias - m_bias) <= BIAS_TOLERANCE &&
      m_slope != 0)
    return;
  m_k = k, m_start = start, m_end = end, m_bias = bias;
  m_end2 = end * end;
  m_near = 1 / (start * k + 1);
  m_slope = m_near / (end - start);
  m_intercept = end * m_slope;
  MarkDirty();
}

void CGmMapFrontier::SetCellSize(float size) {
  if (std::fabs(size - m_cell) > SETTING_TOLERANCE) {
    m_cell = size;
    MarkDirty();
  }
}

void CGmMapFrontier::SetAlphaBand(float low, float high) {
  if (std::fabs(low - m_alphaLow) > SETTING_TOLERANCE ||
      std::fabs(high - m_alphaHigh) > SETTING_TOLERANCE) {
    m_alphaLow = low, m_alphaHigh = high;
    MarkDirty();
  }
}

void CGmMapFrontier::SetSideMaterial(u32 side, HGrMaterial material, float textureScale) {
  Side& record = SideRecord(side);
  CloseHandle(&record.material);
  record.material = material ? HandleDuplicate(material) : nullptr;
  if (record.model && record.material)
    GrModelSetMaterial(record.model, record.material);
  record.textureScale = textureScale;
}

GmMapFrontierSample CGmMapFrontier::Evaluate(u32 side, float x, float y) const {
  std::vector<ControlPoint> points;
  points.reserve(m_points.size());
  for (const auto& [mission, p] : m_points)
    points.push_back(p);
  return EvaluateOver(points, side, x, y);
}

GmMapFrontierSample CGmMapFrontier::EvaluateOver(const std::vector<ControlPoint>& points, u32 side,
                                                 float x, float y) const {
  float own = 0, ownGx = 0, ownGy = 0, other = 0, otherGx = 0, otherGy = 0;
  for (const ControlPoint& p : points) {
    const float dx = p.x - x, dy = p.y - y;
    float d = dx * dx + dy * dy;
    if (d >= m_end2)
      continue;  // out of reach: no root taken
    MathFastSqrt(&d);
    float e, g;
    if (d < m_start) {
      e = 1 / (d * m_k + 1);
      g = d > 0 ? m_k * e * e / d : 0;
    } else {
      e = m_intercept - d * m_slope;
      g = d > 0 ? m_slope / d : 0;
    }
    if (p.side == side) {
      own += e, ownGx -= g * dx, ownGy -= g * dy;
    } else {
      other += e, otherGx -= g * dx, otherGy -= g * dy;
    }
  }
  const float s = 1 - 1 / (own + 1), o = 1 - 1 / (other + 1);
  float value = s - o - m_bias;
  // A sample exactly on the frontier would make no crossing with either
  // neighbour and cut the line (locations sit on whole map units, the raster
  // too): where any influence reaches, it counts as just inside.
  if (value == 0 && (own > 0 || other > 0))
    value = FRONTIER_ON_LINE;
  return {value, ownGx / (own + 1) - otherGx / (other + 1),
          ownGy / (own + 1) - otherGy / (other + 1), other};
}

bool CGmMapFrontier::RasterBounds(float* left, float* bottom, u32* columns, u32* rows) const {
  if (m_points.empty())
    return false;
  float end = m_end;
  if (std::isnan(end))
    end = FALLOFF_END;
  float l = INFINITY, r = -INFINITY, b = INFINITY, t = -INFINITY;
  for (const auto& [mission, p] : m_points) {
    l = std::min(l, p.x), r = std::max(r, p.x);
    b = std::min(b, p.y), t = std::max(t, p.y);
  }
  l -= end, r += end, b -= end, t += end;
  const float width = r - l, height = t - b;
  if (std::isnan(width) || std::isnan(height)) {
    LogPrintfAnsi(0, "NaN from CalculateRasterBounds: %g, %g, %g, %g, %g, %g", l, r, b, t, width,
                  height);
    return false;
  }
  *left = l, *bottom = b;
  *columns = u32(std::ceil(width / m_cell));
  *rows = u32(std::ceil(height / m_cell));
  return true;
}

std::vector<GmMapFrontierChain> CGmMapFrontier::TraceChains(u32 side) const {
  float left, bottom;
  u32 columns, rows;
  if (!RasterBounds(&left, &bottom, &columns, &rows))
    return {};
  const float c = m_cell;
  CChainPool pool;
  std::vector<Sample> samples(columns + 1);  // record 0: the left border, always zero
  std::vector<ControlPoint> all, row;
  for (const auto& [mission, p] : m_points)
    all.push_back(p);
  for (u32 i = 0; i < rows; ++i) {
    const float y = bottom + float(i + 1) * c;
    // Only the points within reach of this row take part (in the same
    // order, so the sums are the same).
    row.clear();
    for (const ControlPoint& p : all)
      if (std::fabs(p.y - y) < m_end)
        row.push_back(p);
    for (u32 j = 0; j < columns; ++j) {
      const float x = left + float(j + 1) * c;
      const GmMapFrontierSample f = EvaluateOver(row, side, x, y);
      Sample here;
      here.value = f.value, here.gx = f.gx, here.gy = f.gy, here.opposing = f.opposing;
      const Sample& below = samples[j + 1];
      const Sample& leftSample = samples[j];
      // The crossings on this cell's right and top edges.
      if (below.value * here.value < 0) {
        const float t = -below.value / (here.value - below.value);
        here.vertical = pool.Add(Between(below, here, t, x, y - (1 - t) * c));
      }
      if (here.value * leftSample.value < 0) {
        const float t = -leftSample.value / (here.value - leftSample.value);
        here.horizontal = pool.Add(Between(leftSample, here, t, x - (1 - t) * c, y));
      }
      // The chain ends entering through the left and bottom edges.
      const s32 enterLeft = j ? leftSample.vertical : NONE;
      const s32 enterBottom = below.horizontal;
      const s32 adds[2] = {here.vertical, here.horizontal};
      const u32 entering = (enterLeft != NONE) + (enterBottom != NONE);
      const u32 added = (here.vertical != NONE) + (here.horizontal != NONE);
      if (entering == 2) {
        pool.Join(enterLeft, enterBottom);
        if (added == 2)
          pool.Link(here.vertical, here.horizontal);
      } else if (entering == 1) {
        const s32 end = enterLeft != NONE ? enterLeft : enterBottom;
        if (added >= 1)
          pool.Extend(end, adds[0] != NONE ? adds[0] : adds[1]);
      } else if (added == 2) {
        pool.Link(here.vertical, here.horizontal);
      }
      samples[j + 1] = here;
    }
  }
  return pool.Chains();
}

float CGmMapFrontier::Alpha(float opposing) const {
  if (opposing <= m_alphaLow)
    return 0;
  if (opposing >= m_alphaHigh)
    return 255;
  return std::floor(255 * (opposing - m_alphaLow) / (m_alphaHigh - m_alphaLow));
}

std::vector<GmMapFrontierMesh> CGmMapFrontier::BuildMeshes(
    const std::vector<GmMapFrontierChain>& chains, float textureScale) const {
  std::vector<GmMapFrontierMesh> meshes(1);
  struct Edge {
    float ox, oy, ix, iy, mx, my;
    u32 alpha;
  };
  for (const GmMapFrontierChain& chain : chains) {
    const size_t n = chain.points.size();
    if (n < 2)
      continue;  // a lone crossing draws no line
    std::vector<Edge> edges(n);
    for (size_t i = 0; i < n; ++i) {
      const GmMapFrontierChain::Point& p = chain.points[i];
      float g[2] = {p.gx, p.gy}, unit[2] = {0, 0};
      if (g[0] != 0 || g[1] != 0)
        MathNormalize2Fast(unit, g);
      const float offX = unit[0] * -GMMAP_FRONTIER_WIDTH, offY = unit[1] * -GMMAP_FRONTIER_WIDTH;
      edges[i] = {p.x + offX, p.y + offY, p.x, p.y, p.x + offX / 2, p.y + offY / 2,
                  u32(Alpha(p.opposing))};
    }
    const size_t segments = chain.closed ? n : n - 1;
    float u = 0;
    bool inStrip = false;
    GmMapFrontierMesh* mesh = &meshes.back();
    auto emit = [&](const Edge& e, float texU) {
      const u32 colour = (e.alpha << 24) | 0xFFFFFF;
      mesh->vertices.push_back({e.ox, e.oy, 0, colour, texU, 1});
      mesh->vertices.push_back({e.ix, e.iy, 0, colour, texU, 0});
    };
    mesh->vertices.reserve(mesh->vertices.size() + CHAIN_VERTEX_RESERVE);
    for (size_t s = 0; s < segments; ++s) {
      const Edge& a = edges[s];
      const Edge& b = edges[(s + 1) % n];
      // Texture coordinate along the line, in strip widths; kept within
      // +-1000 by starting the strip again.
      const float width = std::hypot((a.ox + b.ox) / 2 - (a.ix + b.ix) / 2,
                                     (a.oy + b.oy) / 2 - (a.iy + b.iy) / 2);
      const float length = std::hypot(b.mx - a.mx, b.my - a.my);
      float uA = u, uB = u + (width > 0 ? length / width * textureScale : 0);
      bool restart = false;
      if (uB > U_WRAP || uB < -U_WRAP) {
        const float shift = uB > U_WRAP ? -U_WRAP : U_WRAP;
        uA += shift, uB += shift;
        restart = true;
      }
      u = uB;
      if (!a.alpha && !b.alpha) {
        inStrip = false;  // nobody contests this stretch
        continue;
      }
      if (mesh->vertices.size() + 4 > GMMAP_FRONTIER_MAX_VERTICES) {
        meshes.emplace_back();
        mesh = &meshes.back();
        inStrip = false;
      }
      if (!inStrip || restart) {
        emit(a, uA);
        inStrip = true;
      }
      emit(b, uB);
      const u16 v = u16(mesh->vertices.size());
      const u16 tri[6] = {u16(v - 4), u16(v - 3), u16(v - 2), u16(v - 2), u16(v - 3), u16(v - 1)};
      mesh->indices.insert(mesh->indices.end(), tri, tri + 6);
    }
  }
  std::erase_if(meshes, [](const GmMapFrontierMesh& m) { return m.indices.empty(); });
  return meshes;
}

HGrModel CGmMapFrontier::BuildModel(u32 side) {
  Side& record = SideRecord(side);
  if (record.dirty) {
    CloseHandle(&record.model);
    if (!record.material) {
      const u32 colour = (RandomGet() & 0xFFFFFF) | 0x80000000;
      record.material = GrMaterialCreateColorEx(&colour, 0, 0);
    }
    if (!m_points.empty()) {
      const std::vector<GmMapFrontierMesh> meshes =
          BuildMeshes(TraceChains(side), record.textureScale);
      std::vector<HHandle> geosets;
      for (const GmMapFrontierMesh& mesh : meshes)
        geosets.push_back(GrGeosetCreate(u32(mesh.vertices.size()), STRIP_FVF,
                                         const_cast<GmMapFrontierVertex*>(mesh.vertices.data()),
                                         u32(mesh.indices.size()),
                                         const_cast<u16*>(mesh.indices.data()), 0));
      if (!geosets.empty()) {
        std::vector<HGrMaterial> materials(geosets.size(), record.material);
        record.model =
            GrModelCreate(u32(geosets.size()), geosets.data(), materials.data(), nullptr, nullptr);
      }
      for (HHandle geoset : geosets)
        if (geoset)
          HandleClose(geoset);
    }
    record.dirty = false;
  }
  return record.model ? HandleDuplicate(record.model) : nullptr;
}

// ---- the set ----

namespace {

HGrMaterial SideMaterial(u32 side) {
  char16_t name[3];
  FileIdToName(SIDE_ART[side], name);
  HGrTexture texture = GrTextureCreateFromFile(name, SIDE_TEXTURE_FLAGS);
  if (!texture)
    return nullptr;
  u32 op = BLENDED_TEXOP;
  const u32 layerFlags = BLENDED_LAYER_FLAGS;
  HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr,
                                          BLENDED_FLAGS, STRIP_SORT);
  if (material && !GrDeviceValidateMaterial(nullptr, material)) {
    HandleClose(material);
    op = PLAIN_TEXOP;
    material =
        GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, PLAIN_FLAGS, STRIP_SORT);
  }
  HandleClose(texture);
  return material;
}

}  // namespace

GmMapFrontiers* GmMapFrontiersCreate(u32 world) {
  auto* set = new GmMapFrontiers;
  set->world = world;
  if (world == GMMAP_TERRITORY_WORLD && GrDeviceExists()) {
    for (u32 side = 0; side < SIDES; ++side) {
      HGrMaterial material = SideMaterial(side);
      set->frontier.SetSideMaterial(side, material, SIDE_TEXTURE_SCALE);
      if (material)
        HandleClose(material);
    }
  }
  set->frontier.SetFalloff(FALLOFF_SCALE, FALLOFF_START, FALLOFF_END, FALLOFF_BIAS);
  set->frontier.SetCellSize(CELL_SIZE);
  set->frontier.SetAlphaBand(ALPHA_LOW, ALPHA_HIGH);
  GmMapFrontiersRefresh(set);
  return set;
}

void GmMapFrontiersRefresh(GmMapFrontiers* set) {
  if (set->world >= WORLDS)
    return;
  u32 count = 0;
  const u32* missions = ConstWorldGetMissions(set->world, &count);
  for (u32 i = 0; i < count; ++i) {
    const u32 mission = missions[i];
    if (mission >= MISSIONS)
      continue;
    const ConstMissionData& record = *ConstMissionGetData(mission);
    if (!record.mapX || !record.mapY)
      continue;
    const u32 side = GmMapGetTerritorySide(mission);
    if (side == GMMAP_SIDE_NONE)
      set->frontier.RemoveControlPoint(mission);
    else
      set->frontier.SetControlPoint(mission, side, float(record.mapX), -float(record.mapY));
  }
}

void GmMapFrontiersGetModels(GmMapFrontiers* set, std::vector<HGrModel>* models) {
  ASSERT(models && models->empty());
  if (set->world != GMMAP_TERRITORY_WORLD)
    return;
  for (u32 side = 0; side < SIDES; ++side)
    if (HGrModel model = set->frontier.BuildModel(side))
      models->push_back(model);
}

void GmMapFrontiersDestroy(GmMapFrontiers* set) {
  delete set;
}
