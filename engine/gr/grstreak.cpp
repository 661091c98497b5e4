#include "engine/gr/grstreak.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/propctx.h"

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

struct StreakPoint {
  Coord3f a, b, velocityA, velocityB;
  float life;             // 1 when dropped, falling to 0
  float texturePosition;
};

struct Box {
  Coord3f max = {-INF, -INF, -INF};
  Coord3f min = {INF, INF, INF};
  void Take(const Coord3f& p) { Join(p, p); }
  void Join(const Coord3f& lo, const Coord3f& hi) {
    min = {std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z)};
    max = {std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z)};
  }
};

struct StreakEmitter {
  u32 color = 0xFFFFFFFF;
  float time = 0;
  float dropPeriod = 0;
  u32 firstUpdate = 1;
  u32 flags = 0;
  Coord3f previousA{}, previousB{}, currentA{}, currentB{};
  float lifeTime = 0;
  Box box;
  u32 capacity = 0;
  u32 count = 0;
  std::unique_ptr<StreakPoint[]> ring;
  u32 start = 0;
  float textureScale = 0;
  float accumulator = 0;

  StreakPoint& At(u32 i) { return ring[(start + i) % capacity]; }
  const StreakPoint& At(u32 i) const { return ring[(start + i) % capacity]; }
  // The ring never overflows for valid periods; should rounding ever fill
  // it, the oldest point makes room.
  StreakPoint& Append() {
    if (count == capacity) DropOldest();
    return At(count++);
  }
  void DropOldest() {
    start = (start + 1) % capacity;
    --count;
  }
};

// Runs from p1 (t = 0) to p2 (t = 1), leaving p1 along (p2 - p0) / 2.
Coord3f StreakCurvePoint(float t, const Coord3f& p0, const Coord3f& p1, const Coord3f& p2) {
  const float t2 = t * t, t3 = t2 * t;
  const float w0 = -0.25f * t3 + 0.75f * t2 - 0.5f * t;
  const float w1 = 0.5f * t3 - 1.5f * t2 + 1;
  const float w2 = -0.25f * t3 + 0.75f * t2 + 0.5f * t;
  return GrVecAdd(GrVecAdd(GrVecScale(p0, w0), GrVecScale(p1, w1)), GrVecScale(p2, w2));
}

class CGrStreak : public CGrGeometry {
 public:
  GR_FVF GetFvf() const override { return GR_EFFECT_VERTEX_FVF; }
  u32 GetIndexCount() const override {
    u32 n = 0;
    for (const auto& e : m_emitters) n += e->count ? 6 * (e->count - 1) : 0;
    return n;
  }
  u32 GetVertexCount() const override { return 2 * m_totalSegments; }
  void Output(u32 vertexCount, void* destVertices, GR_FVF destFvf, u32 indexCount,
              u16* destIndices, const GrMatrix* matrices, const GrMatrix* view, u32* outPlaced,
              u32 drawFlags) override;

  void UpdateEmitter(StreakEmitter* e, float dt, const Coord3f& a, const Coord3f& va,
                     const Coord3f& b, const Coord3f& vb);

  Coord3f m_acceleration{};
  std::vector<std::unique_ptr<StreakEmitter>> m_emitters;
  u32 m_totalSegments = 0;
};

void CGrStreak::UpdateEmitter(StreakEmitter* e, float dt, const Coord3f& a, const Coord3f& va,
                              const Coord3f& b, const Coord3f& vb) {
  const Coord3f g = m_acceleration;
  e->box = Box{};
  if (e->firstUpdate) {
    e->previousA = e->currentA = a;
    e->previousB = e->currentB = b;
    e->firstUpdate = 0;
  }
  if (e->count > 1) --e->count;  // the head of the last update
  float s = dt;
  if (e->flags & GR_STREAK_BY_DISTANCE) {
    const Coord3f d = GrVecSub(a, e->currentA);
    s = std::sqrt(GrVecDot(d, d));
  }

  // Aging: points whose successor's life runs out go first.
  const float c = s / e->lifeTime;
  while (e->count > 1 && e->At(1).life <= c) e->DropOldest();
  for (u32 i = 0; i < e->count; ++i) {
    StreakPoint& p = e->At(i);
    p.life = std::max(0.0f, p.life - c);
    p.a = GrVecAdd(p.a, GrVecScale(p.velocityA, s));
    p.b = GrVecAdd(p.b, GrVecScale(p.velocityB, s));
    p.velocityA = GrVecAdd(p.velocityA, GrVecScale(g, s));
    p.velocityB = GrVecAdd(p.velocityB, GrVecScale(g, s));
    e->box.Take(p.a);
    e->box.Take(p.b);
  }

  e->time += s;
  if (e->time > e->lifeTime) {
    // A long way travelled may skip more drops than the fast rounding takes.
    e->time -= e->dropPeriod * std::nearbyint((e->time - e->lifeTime) / e->dropPeriod);
  }
  while (e->dropPeriod <= e->time) {
    e->accumulator += e->dropPeriod;
    e->time -= e->dropPeriod;
    const float age = e->time;
    const float t = (s - age) / s;
    StreakPoint& p = e->Append();
    p.a = StreakCurvePoint(t, e->previousA, e->currentA, a);
    p.b = StreakCurvePoint(t, e->previousB, e->currentB, b);
    p.velocityA = va;
    p.velocityB = vb;
    p.life = 1 - age / e->lifeTime;
    p.texturePosition = e->accumulator;
    const Coord3f fall = GrVecScale(g, age * age / 2);
    p.a = GrVecAdd(p.a, GrVecAdd(GrVecScale(va, age), fall));
    p.b = GrVecAdd(p.b, GrVecAdd(GrVecScale(vb, age), fall));
    p.velocityA = GrVecAdd(p.velocityA, GrVecScale(g, age));
    p.velocityB = GrVecAdd(p.velocityB, GrVecScale(g, age));
  }
  e->previousA = e->currentA;
  e->previousB = e->currentB;
  e->currentA = a;
  e->currentB = b;

  e->Append() = {a, b, va, vb, 1, e->accumulator + e->time};
  e->box.Take(a);
  e->box.Take(b);

  m_totalSegments = 0;
  for (const auto& emitter : m_emitters) m_totalSegments += emitter->count;
}

void CGrStreak::Output(u32 vertexCount, void* destVertices, GR_FVF destFvf, u32 indexCount,
                       u16* destIndices, const GrMatrix* /*matrices*/, const GrMatrix* /*view*/,
                       u32* outPlaced, u32 drawFlags) {
  ASSERTMSG(vertexCount == m_totalSegments * 2, "vertexCount == m_totalSegments * 2");
  ASSERTMSG(destFvf == GR_EFFECT_VERTEX_FVF, "vertexFvf == Vertex::Fvf");
  *outPlaced = 0;
  auto* pv = static_cast<GrEffectVertex*>(destVertices);
  u16* pi = destIndices;
  u32 v = 0;
  for (const auto& e : m_emitters) {
    const u32 alphaByte = e->color >> 24;
    for (u32 i = 0; i < e->count; ++i) {
      const StreakPoint& p = e->At(i);
      u32 alpha = (e->flags & GR_STREAK_FULL_ALPHA)
                      ? 255
                      : std::min(255u, MathFloorToUnsigned(p.life * float(alphaByte)));
      u32 color = (e->color & 0xFFFFFF) | (alpha << 24);
      if (drawFlags & GR_OUTPUT_HALF_COLOR) color = IGrHalveColor(color);
      const float u =
          (e->flags & GR_STREAK_FIXED_TEXTURE)
              ? e->textureScale * p.texturePosition / e->lifeTime
              : e->textureScale * (p.texturePosition - (e->accumulator + e->time)) / e->lifeTime +
                    1;
      *pv++ = {p.a, color, u, 0};
      *pv++ = {p.b, color, u, 1};
    }
    for (u32 q = 0; q + 1 < e->count; ++q, v += 2) {
      const u16 quad[6] = {u16(v), u16(v + 2), u16(v + 3), u16(v), u16(v + 3), u16(v + 1)};
      pi = std::copy(quad, quad + 6, pi);
    }
    if (e->count) v += 2;
  }
  ASSERTMSG(pv == static_cast<GrEffectVertex*>(destVertices) + vertexCount, "pv == pvTerm");
  ASSERTMSG(pi == destIndices + indexCount, "pi == piTerm");
}

CGrStreak* Resolve(HGrStreak handle) {
  return IGrEffectGet<CGrStreak>(handle);
}

StreakEmitter* Emitter(CGrStreak* streak, u32 index) {
  ASSERTMSG(index < streak->m_emitters.size(), "emitter < m_emitters.Count()");
  return streak->m_emitters[index].get();
}

}  // namespace

HGrStreak GrStreakCreate(u32 transformIndex) {
  ASSERT(PropIsInteractive());
  auto* streak = new CGrStreak;
  streak->Init(transformIndex);
  return HandleCreate(streak, "HGrStreak", GR_GEOMETRY_KEY);
}

u32 GrStreakAddEmitter(HGrStreak handle, float lifeTime, float period, float textureScale,
                       u32 flags) {
  CGrStreak* streak = Resolve(handle);
  // The ring holds life / period points: refuse periods too short for the
  // room the streak has left.
  u32 used = 0;
  for (const auto& other : streak->m_emitters) used += other->capacity;
  const float points = lifeTime / period;
  if (!(period > 0) || !(lifeTime > 0) || !(points < float(GR_STREAK_MAX_POINTS)) ||
      used + MathCeilToUnsigned(points) + 3 > GR_STREAK_MAX_POINTS) {
    LogPrintfAnsi(2, "Streak emitter refused: lifetime %g, period %g.\n", double(lifeTime),
                  double(period));
    return u32(-1);
  }
  auto e = std::make_unique<StreakEmitter>();
  e->dropPeriod = period;
  e->flags = flags;
  e->lifeTime = lifeTime;
  e->capacity = MathCeilToUnsigned(points) + 3;
  e->ring = std::make_unique<StreakPoint[]>(e->capacity);
  e->textureScale = textureScale;
  streak->m_emitters.push_back(std::move(e));
  return u32(streak->m_emitters.size() - 1);
}

void GrStreakSetEmitterColor(HGrStreak handle, u32 emitter, u32 color) {
  Emitter(Resolve(handle), emitter)->color = color;
}

void GrStreakSetEmitterColor(HGrStreak handle, u32 emitter, const u8 color[4]) {
  GrStreakSetEmitterColor(handle, emitter,
                          u32(color[0]) | u32(color[1]) << 8 | u32(color[2]) << 16 |
                              u32(color[3]) << 24);
}

void GrStreakUpdateEmitter(HGrStreak handle, u32 emitter, float dt, const Coord3f& a,
                           const Coord3f& velocityA, const Coord3f& b, const Coord3f& velocityB) {
  CGrStreak* streak = Resolve(handle);
  streak->UpdateEmitter(Emitter(streak, emitter), dt, a, velocityA, b, velocityB);
}

void GrStreakUpdateBounds(HGrStreak handle) {
  CGrStreak* streak = Resolve(handle);
  if (streak->m_emitters.empty()) {
    streak->SetBoundBox({0, 0, 0}, {0, 0, 0});
    return;
  }
  Box box = streak->m_emitters[0]->box;
  for (const auto& e : streak->m_emitters) box.Join(e->box.min, e->box.max);
  streak->SetBoundBox(box.min, box.max);
}

void GrStreakSetEmitter(HGrStreak streak, u32 emitter, float dt, const Coord3f& a,
                        const Coord3f& velocityA, const Coord3f& b, const Coord3f& velocityB) {
  GrStreakUpdateEmitter(streak, emitter, dt, a, velocityA, b, velocityB);
}

void GrStreakClear(HGrStreak streak) {
  GrStreakUpdateBounds(streak);
}

GrStreakEmitterInfo GrStreakGetEmitterInfo(HGrStreak handle, u32 emitter) {
  StreakEmitter* e = Emitter(Resolve(handle), emitter);
  return {e->capacity, e->count};
}

CGrGeometry* IGrStreakGetGeometry(HGrStreak streak) {
  return Resolve(streak);
}
