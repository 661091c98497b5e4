#include "engine/gr/grlightning.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/crand.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/propctx.h"

// Named after the file: the library's files compile in batches.
namespace grlightning_impl {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr u32 RAMP_SAMPLES = 16;
constexpr u32 MAX_VERTICES = 0x10000;  // 16-bit indices

struct Endpoint {
  Coord3f position;
  u32 shape;
  GrRangeStored spread;
};

struct Source : Endpoint {
  float timer, period;
  u32 targetMask;
};

struct Point2 {
  float x, y;
};

struct Bolt {
  Coord3f start, end;
  float age, lifetime;
  Point2* points;  // numSegments + 2 entries, the first and last (0, 0)
  float phase;
  u32 source, target;
};

u32 LowBits(size_t count) {
  return count >= 32 ? ~0u : MathBitMask(u32(count));
}

u32 CheckShape(u32 shape) {
  if (shape <= GR_LIGHTNING_BALL) return shape;
  LogPrintfAnsi(2, "Lightning endpoint shape %u is unknown; a disc is used.\n", shape);
  return GR_LIGHTNING_DISC;
}

float CheckPeriod(float period) {
  return period < GR_LIGHTNING_MIN_PERIOD || std::isnan(period) ? GR_LIGHTNING_MIN_PERIOD : period;
}

Coord3f EndpointPoint(const Endpoint& ep, const Coord3f& direction) {
  switch (ep.shape) {
    case GR_LIGHTNING_DISC: {
      float angle = float(CRand()) / 32767.0f * 2.0f * std::numbers::pi_v<float>;
      float radius = IGrRandomInRange(ep.spread);
      return GrVecAdd(ep.position, {radius * std::cos(angle), radius * std::sin(angle), 0});
    }
    case GR_LIGHTNING_HEMISPHERE:
      return GrVecAdd(ep.position, IGrRandomVectorInHemisphere(ep.spread, direction));
    default:  // shapes are checked when they are stored
      return GrVecAdd(ep.position, IGrRandomVectorInRange(ep.spread));
  }
}

class CGrLightning : public CGrGeometry {
 public:
  ~CGrLightning() override {
    for (Bolt& b : m_bolts) delete[] b.points;
    for (Point2* p : m_freePoints) delete[] p;
  }
  GR_FVF GetFvf() const override { return GR_EFFECT_VERTEX_FVF; }
  u32 GetIndexCount() const override { return m_numSegments * u32(m_bolts.size()) * 6; }
  u32 GetVertexCount() const override { return (m_numSegments + 1) * u32(m_bolts.size()) * 2; }
  void Output(u32 vertexCount, void* destVertices, GR_FVF destFvf, u32 indexCount,
              u16* destIndices, const GrMatrix* matrices, const GrMatrix* view, u32* outPlaced,
              u32 drawFlags) override;

  void AgeBolts(float dt);
  void ShapeBolt(Bolt* bolt);
  void Displace(Point2* points, u32 first, u32 last);
  void SpawnBolt(u32 source, u32 targetBits);

  std::vector<Bolt> m_bolts;
  std::vector<u32> m_colors{0xFFFFFFFF};
  float m_flickerCountdown = 0;
  std::vector<Point2*> m_freePoints;
  GrLightningParams m_params{};
  GrRangeStored m_lifetime{};
  u32 m_numSegments = 1;
  float m_sampleRate = 0;
  std::vector<Source> m_sources;
  std::vector<Endpoint> m_targets;
  float m_flickerOffset = 0;
};

void CGrLightning::AgeBolts(float dt) {
  Coord3f lo = {INF, INF, INF}, hi = {-INF, -INF, -INF};
  for (size_t i = 0; i < m_bolts.size();) {
    Bolt& b = m_bolts[i];
    b.age += dt;
    if (b.age > b.lifetime) {
      m_freePoints.push_back(b.points);
      b = m_bolts.back();
      m_bolts.pop_back();
      continue;
    }
    for (const Coord3f& p : {b.start, b.end}) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    ++i;
  }
  if (!m_bolts.empty()) SetBoundBox(lo, hi);
}

void CGrLightning::Displace(Point2* points, u32 first, u32 last) {
  while (last - first >= 2) {
    const u32 m = first + (last - first) / 2;
    const float g = float(last - first) / float(m_numSegments);
    const float r1 = float(CRand());
    const float r2 = float(CRand());
    points[m].x = (points[first].x + points[last].x) / 2 +
                  (r2 * 2 / 32767.0f - 1) * g * m_params.jitter;
    points[m].y = (points[first].y + points[last].y) / 2 +
                  (r1 * 2 / 32767.0f - 1) * g * m_params.jitter;
    Displace(points, first, m);
    first = m;
  }
}

void CGrLightning::ShapeBolt(Bolt* bolt) {
  bolt->points[0] = bolt->points[m_numSegments + 1] = {0, 0};
  Displace(bolt->points, 0, m_numSegments + 1);
  bolt->phase = float(CRand()) / 32767.0f;
}

void CGrLightning::SpawnBolt(u32 sourceIndex, u32 targetBits) {
  const Source& source = m_sources[sourceIndex];
  u32 bits = targetBits & source.targetMask;
  if (!bits) return;
  if ((m_bolts.size() + 1) * (2 * m_numSegments + 2) > MAX_VERTICES) return;
  for (u32 k = CRand() % MathBitCount(bits); k; --k) bits &= bits - 1;
  const u32 targetIndex = MathLowBitPos(bits);
  const Endpoint& target = m_targets[targetIndex];
  Bolt b{};
  b.source = sourceIndex;
  b.target = targetIndex;
  b.end = EndpointPoint(target, GrVecSub(source.position, target.position));
  b.lifetime = IGrRandomInRange(m_lifetime);
  b.start = EndpointPoint(source, GrVecSub(target.position, source.position));
  if (!m_freePoints.empty()) {
    b.points = m_freePoints.back();
    m_freePoints.pop_back();
  } else {
    b.points = new Point2[m_numSegments + 2];
  }
  ShapeBolt(&b);
  m_bolts.push_back(b);
}

void CGrLightning::Output(u32 vertexCount, void* destVertices, GR_FVF destFvf, u32 indexCount,
                          u16* destIndices, const GrMatrix* matrices, const GrMatrix* view,
                          u32* outPlaced, u32 drawFlags) {
  const u32 n = m_numSegments;
  const u32 bolts = u32(m_bolts.size());
  ASSERTMSG(destFvf == GR_EFFECT_VERTEX_FVF, "vertexFvf == Vertex::Fvf");
  ASSERTMSG(vertexCount == bolts * (n * 2 + 2),
            "vertexCount == m_bolts.Count() * (m_params.numSegments * 2 + 2)");
  ASSERTMSG(indexCount == bolts * ((n - 1) * 6 + 6),
            "indexCount == m_bolts.Count() * ((m_params.numSegments - 1) * 6 + 6)");
  *outPlaced = 0;
  const Coord3f eye =
      GrMatrixInverseTransformPoint(matrices[0], GrMatrixInverseTransformPoint(*view, {0, 0, 0}));
  auto* pv = static_cast<GrEffectVertex*>(destVertices);
  u16* pi = destIndices;
  for (const Bolt& bolt : m_bolts) {
    const Coord3f d = GrVecSub(bolt.end, bolt.start);
    const float length = std::sqrt(GrVecDot(d, d));
    // A bolt whose ends meet has no direction; it is drawn along x.
    const Coord3f u = length > 0 ? GrVecScale(d, 1 / length) : Coord3f{1, 0, 0};
    Coord3f side = GrVecCross(GrVecSub(eye, bolt.start), u);
    float sideSq = GrVecDot(side, side);
    if (sideSq > 0) {
      MathFastRsqrt(&sideSq);
      side = GrVecScale(side, sideSq);
    }
    const Coord3f a = {u.y, -u.x, 0};
    const Coord3f b = GrVecCross(u, a);
    float u0 = m_params.scrollSpeed != 0
                   ? std::fmod(-bolt.age, 1 / m_params.scrollSpeed) * m_params.scrollSpeed
                   : 0;
    u0 += m_flickerOffset;
    if (m_params.flags & GR_LIGHTNING_RANDOM_PHASE) u0 += bolt.phase;
    const float du = length / (float(n + 1) * m_params.textureLength);
    u32 color = m_colors[std::min<u32>(u32(m_colors.size()) - 1,
                                       MathRoundToUnsigned(bolt.age * m_sampleRate))];
    if (drawFlags & GR_OUTPUT_HALF_COLOR) color = IGrHalveColor(color);

    const u16 v = u16(pv - static_cast<GrEffectVertex*>(destVertices));
    *pv++ = {bolt.start, color, u0, 0.5f};
    const Coord3f halfSide = GrVecScale(side, m_params.halfWidth);
    for (u32 k = 1; k <= n; ++k) {
      const Point2& p = bolt.points[k];
      Coord3f centre = GrVecAdd(bolt.start, GrVecScale(u, length * float(k) / float(n + 1)));
      centre = GrVecAdd(centre, GrVecScale(GrVecAdd(GrVecScale(b, p.x), GrVecScale(a, p.y)), length));
      const float tu = u0 + float(k) * du;
      *pv++ = {GrVecAdd(centre, halfSide), color, tu, 0};
      *pv++ = {GrVecSub(centre, halfSide), color, tu, 1};
    }
    *pv++ = {bolt.end, color, u0 + float(n + 1) * du, 0.5f};

    auto tri = [&](u32 i0, u32 i1, u32 i2) {
      *pi++ = u16(i0);
      *pi++ = u16(i1);
      *pi++ = u16(i2);
    };
    tri(v, v + 2, v + 1);
    for (u32 k = 0; k + 1 < n; ++k) {
      tri(v + 2 * k + 1, v + 2 * k + 2, v + 2 * k + 3);
      tri(v + 2 * k + 2, v + 2 * k + 4, v + 2 * k + 3);
    }
    const u32 w = v + 2 * n;
    tri(w - 1, w, w + 1);
  }
  ASSERTMSG(pv == static_cast<GrEffectVertex*>(destVertices) + vertexCount,
            "pv == (Vertex *)vertices + vertexCount");
  ASSERTMSG(pi == destIndices + indexCount, "pi == indices + indexCount");
}

CGrLightning* Resolve(HGrLightning handle) {
  return IGrEffectGet<CGrLightning>(handle);
}

}  // namespace grlightning_impl

HGrLightning GrLightningCreate(u32 transformIndex, const GrLightningParams& params) {
  using namespace grlightning_impl;
  ASSERT(PropIsInteractive());
  if (!(params.lifetime.min <= params.lifetime.max) || !params.numSegments ||
      params.numSegments > GR_LIGHTNING_MAX_SEGMENTS) {
    LogPrintfAnsi(2, "Lightning refused: lifetime (%g, %g), %u segments.\n",
                  double(params.lifetime.min), double(params.lifetime.max), params.numSegments);
    return nullptr;
  }
  auto* lightning = new CGrLightning;
  lightning->Init(transformIndex);
  lightning->m_params = params;
  lightning->m_lifetime = IGrRangeStore(params.lifetime);
  lightning->m_numSegments = params.numSegments;
  lightning->m_flickerCountdown = params.flickerRate > 0 ? 1 / params.flickerRate : INF;
  return HandleCreate(lightning, "HGrLightning", GR_GEOMETRY_KEY);
}

u32 GrLightningAddSource(HGrLightning handle, u32 shape, float period, const GrRange& spread,
                         const Coord3f& position, u32 targetMask) {
  using namespace grlightning_impl;
  CGrLightning* lightning = Resolve(handle);
  Source s{};
  s.position = position;
  s.shape = CheckShape(shape);
  s.spread = IGrRangeStore(spread);
  s.period = CheckPeriod(period);
  s.timer = float(CRand()) / 32767.0f * s.period;
  s.targetMask = targetMask;
  lightning->m_sources.push_back(s);
  return u32(lightning->m_sources.size() - 1);
}

u32 GrLightningAddTarget(HGrLightning handle, u32 shape, const GrRange& spread,
                         const Coord3f& position) {
  using namespace grlightning_impl;
  CGrLightning* lightning = Resolve(handle);
  ASSERTMSG(lightning->m_targets.size() < GR_LIGHTNING_MAX_TARGETS, "m_targets.Count() < 32");
  lightning->m_targets.push_back({position, CheckShape(shape), IGrRangeStore(spread)});
  return u32(lightning->m_targets.size() - 1);
}

void GrLightningSetSource(HGrLightning handle, u32 index, u32 shape, float period,
                          const GrRange& spread, const Coord3f& position, u32 targetMask) {
  using namespace grlightning_impl;
  CGrLightning* lightning = Resolve(handle);
  ASSERTMSG(index < lightning->m_sources.size(), "index < m_sources.Count()");
  Source& s = lightning->m_sources[index];
  const Coord3f move = GrVecSub(position, s.position);
  s.position = position;
  s.shape = CheckShape(shape);
  s.spread = IGrRangeStore(spread);
  // A period of 0 would fire forever within one update.
  s.period = CheckPeriod(period);
  s.targetMask = targetMask;
  for (Bolt& b : lightning->m_bolts) {
    if (b.source == index) b.start = GrVecAdd(b.start, move);
  }
}

void GrLightningSetTarget(HGrLightning handle, u32 index, u32 shape, const GrRange& spread,
                          const Coord3f& position) {
  using namespace grlightning_impl;
  CGrLightning* lightning = Resolve(handle);
  ASSERTMSG(index < lightning->m_targets.size(), "index < m_targets.Count()");
  Endpoint& t = lightning->m_targets[index];
  const Coord3f move = GrVecSub(position, t.position);
  t = {position, CheckShape(shape), IGrRangeStore(spread)};
  for (Bolt& b : lightning->m_bolts) {
    if (b.target == index) b.end = GrVecAdd(b.end, move);
  }
}

void GrLightningSetColorRamp(HGrLightning handle, u32 keyCount, const float* keyTimes,
                             const u32* keyColors) {
  using namespace grlightning_impl;
  CGrLightning* lightning = Resolve(handle);
  if (!keyCount) return;
  const float maxLife = lightning->m_lifetime.Max();
  if (keyCount == 1 || !(maxLife > 0)) {
    lightning->m_colors.assign(1, keyColors[0]);
    lightning->m_sampleRate = 0;
    return;
  }
  lightning->m_sampleRate =
      IGrSampleColorRamp(&lightning->m_colors, IGrRampSampleCount(maxLife, RAMP_SAMPLES), maxLife,
                         keyCount, keyTimes, keyColors);
}

bool GrLightningUpdate(HGrLightning handle, float dt, u32 sourceMask, u32 targetMask) {
  using namespace grlightning_impl;
  CGrLightning* lightning = Resolve(handle);
  dt = std::min(dt, 1.0f);
  lightning->AgeBolts(dt);
  lightning->m_flickerCountdown -= dt;
  if (lightning->m_flickerCountdown <= 0 && lightning->m_params.flickerRate > 0) {
    lightning->m_flickerOffset = float(CRand()) * 2 / 32767.0f - 1;
    lightning->m_flickerCountdown = 1 / lightning->m_params.flickerRate;
    for (Bolt& b : lightning->m_bolts) lightning->ShapeBolt(&b);
  }
  const u32 targets = targetMask & LowBits(lightning->m_targets.size());
  for (u32 a = sourceMask & LowBits(lightning->m_sources.size()); a;) {
    const u32 i = MathHighBitPos(a);
    Source& s = lightning->m_sources[i];
    s.timer += dt;
    while (s.period < s.timer) {
      s.timer -= s.period;
      lightning->SpawnBolt(i, targets);
    }
    a &= ~(1u << i);
  }
  return !lightning->m_bolts.empty();
}

u32 GrLightningAddBolt(HGrLightning lightning, u32 kind, float period, const GrRange& spread,
                       const Coord3f& position, u32 targetMask) {
  return GrLightningAddSource(lightning, kind, period, spread, position, targetMask);
}

u32 GrLightningAddBoltSimple(HGrLightning lightning, u32 kind, const GrRange& spread,
                             const Coord3f& position) {
  return GrLightningAddTarget(lightning, kind, spread, position);
}

void GrLightningSetBolt(HGrLightning lightning, u32 index, u32 kind, float period,
                        const GrRange& spread, const Coord3f& position, u32 targetMask) {
  GrLightningSetSource(lightning, index, kind, period, spread, position, targetMask);
}

void GrLightningSetBoltSimple(HGrLightning lightning, u32 index, u32 kind, const GrRange& spread,
                              const Coord3f& position) {
  GrLightningSetTarget(lightning, index, kind, spread, position);
}

void GrLightningSetTargets(HGrLightning lightning, u32 keyCount, const float* keyTimes,
                           const u32* keyColors) {
  GrLightningSetColorRamp(lightning, keyCount, keyTimes, keyColors);
}

u32 GrLightningGetBoltCount(HGrLightning lightning) {
  using namespace grlightning_impl;
  return u32(Resolve(lightning)->m_bolts.size());
}

GrLightningBoltInfo GrLightningGetBolt(HGrLightning handle, u32 index) {
  using namespace grlightning_impl;
  CGrLightning* lightning = Resolve(handle);
  ASSERTMSG(index < lightning->m_bolts.size(), "index < m_bolts.Count()");
  const Bolt& b = lightning->m_bolts[index];
  return {b.start, b.end, b.age, b.lifetime, b.phase, b.source, b.target};
}

CGrGeometry* IGrLightningGetGeometry(HGrLightning lightning) {
  using namespace grlightning_impl;
  return Resolve(lightning);
}
