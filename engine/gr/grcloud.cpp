#include "engine/gr/grcloud.h"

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
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtrans.h"

// Named after the file: the library's files compile in batches.
namespace grcloud_impl {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float BOX_LIMIT = 1e6f;
constexpr u32 RAMP_SAMPLES = 256;
constexpr u32 EMITTER_PARTICLE_LIMIT = 128;
constexpr u32 WORLD_SLOT = 2;
constexpr GR_FVF POSITION_NORMAL = 5;

struct CloudParticle {
  Coord3f position, velocity, acceleration;
  float inverseMass, age, lifetime;
  u32 variant;
};

struct CloudEmitter {
  u32 kind = 0;
  float timeSinceEmission = 0;
  float period = 0;
  GrRangeStored spread{}, inherit{}, burst{}, jitter{}, mass{};
  Coord3f baseVelocity{};
  Coord3f previousPosition{}, previousVelocity{};
  CGrModel* model = nullptr;
  std::vector<u32> submodels;
  GrMatrix matrix{};
};

struct CloudObstacle {
  Coord3f normal;
  float d;
  u32 type;
  float damping;
};

struct TextureAnimation {
  u32 columns, rows, firstCell, frameCount;
  float fps;
  std::vector<float> frames;  // frameCount x four (u, v) pairs
};

// The frame a particle of this age shows: the frames shown since its birth
// (a rate and a life from model data may make more than the fast rounding
// takes; so many frames start again from the first cell) after the first.
u32 AnimationFrame(const TextureAnimation& a, float age) {
  float shown = std::nearbyint(a.fps * age);
  if (!(shown >= 0 && shown < 4294967296.0f)) shown = 0;
  return (u32(shown) + a.firstCell) % a.frameCount;
}

// Position and normal, the layout the model-surface emitter reads.
struct SurfaceVertex {
  Coord3f position, normal;
};

// Per axis H(f) = c0 + c1 f + c2 f^2 + c3 f^3 through P0 and P1 with
// tangents T0 and T1.
struct Hermite {
  Coord3f c0, c1, c2, c3;
  Coord3f At(float f) const {
    return GrVecAdd(GrVecAdd(c0, GrVecScale(c1, f)),
                    GrVecAdd(GrVecScale(c2, f * f), GrVecScale(c3, f * f * f)));
  }
  Coord3f Slope(float f) const {
    return GrVecAdd(c1, GrVecAdd(GrVecScale(c2, 2 * f), GrVecScale(c3, 3 * f * f)));
  }
};

Hermite CloudHermite(const Coord3f& p0, const Coord3f& p1, const Coord3f& t0,
                     const Coord3f& t1) {
  Hermite h;
  h.c0 = p0;
  h.c1 = t0;
  h.c2 = GrVecSub(GrVecSub(GrVecSub(GrVecScale(p1, 3), GrVecScale(p0, 3)), GrVecScale(t0, 2)), t1);
  h.c3 = GrVecAdd(GrVecAdd(GrVecSub(GrVecScale(p0, 2), GrVecScale(p1, 2)), t0), t1);
  return h;
}

Coord3f Row(const GrMatrix& m, u32 row) {
  const float* r = &m.m00 + row * 4;
  return {r[0], r[1], r[2]};
}

// x minus its component along the unit normal, scaled by `times`.
Coord3f RemoveNormal(const Coord3f& x, const Coord3f& normal, float times) {
  return GrVecSub(x, GrVecScale(normal, times * GrVecDot(normal, x)));
}

class CGrCloud : public CGrGeometry {
 public:
  ~CGrCloud() override;
  GR_FVF GetFvf() const override { return GR_EFFECT_VERTEX_FVF; }
  u32 GetIndexCount() const override {
    return (m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 6 * u32(m_particles.size()) : 0;
  }
  u32 GetVertexCount() const override {
    return ((m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 4 : 3) * u32(m_particles.size());
  }
  void Output(u32 vertexCount, void* destVertices, GR_FVF destFvf, u32 indexCount,
              u16* destIndices, const GrMatrix* matrices, const GrMatrix* view, u32* outPlaced,
              u32 drawFlags) override;

  bool Update(float dt, u32 emitterCount, const u32* enabled);
  void AdvanceParticles(u32 start, float dt);
  bool Collide(CloudParticle* p, float dt, const Coord3f& oldPosition,
               const Coord3f& oldVelocity) const;
  void EmitterUpdate(CloudEmitter* emitter, float dt);
  void ReleaseEmitterModel(CloudEmitter* emitter);
  void ReserveParticles();
  float MaxLife() const { return m_lifetime.Max(); }
  u32 SampleIndex(u32 tableCount, float age) const {
    u32 i = MathRoundToUnsigned(age * m_sampleRate);
    return std::min(tableCount - 1, i);
  }

  u32 m_updated = 0;
  Coord3f m_force{}, m_acceleration{};
  float m_drag = 0;
  GrRangeStored m_lifetime{};
  u32 m_rebirthProbability = 0;
  CGrGeometry* m_rebirthCloud = nullptr;
  u32 m_flags = 0;
  TextureAnimation* m_animation = nullptr;
  std::vector<CloudEmitter> m_emitters;
  std::vector<CloudParticle> m_particles;
  std::vector<CloudObstacle> m_obstacles;
  std::vector<u32> m_colors{0xFFFFFFFF};
  std::vector<float> m_scales;
  float m_size = 0;
  float m_sampleRate = 0;
  Coord3f m_boxMin{}, m_boxMax{};
};

CGrCloud::~CGrCloud() {
  for (CloudEmitter& emitter : m_emitters) ReleaseEmitterModel(&emitter);
  if (m_rebirthCloud) IGrGeometryRelease(m_rebirthCloud);
  delete m_animation;
}

void CGrCloud::ReleaseEmitterModel(CloudEmitter* emitter) {
  if (emitter->model) IGrModelRelease(emitter->model);
  emitter->model = nullptr;
  emitter->submodels.clear();
}

void CGrCloud::ReserveParticles() {
  size_t want = m_particles.size();
  for (const CloudEmitter& emitter : m_emitters) {
    float perLife = std::floor(MaxLife() / emitter.period) + 1.0f;
    want += perLife >= float(EMITTER_PARTICLE_LIMIT) ? EMITTER_PARTICLE_LIMIT : u32(perLife);
  }
  if (want > m_particles.capacity()) m_particles.reserve(want);
}

void CGrCloud::AdvanceParticles(u32 start, float dt) {
  for (u32 i = u32(m_particles.size()); i-- > start;) {
    CloudParticle* p = &m_particles[i];
    p->age += dt;
    bool alive = !(p->lifetime < p->age);
    if (alive) {
      const Coord3f oldPosition = p->position, oldVelocity = p->velocity;
      float* pos = &p->position.x;
      float* vel = &p->velocity.x;
      const float* acc = &p->acceleration.x;
      for (int axis = 0; axis < 3; ++axis) {
        float dv = dt * (acc[axis] - m_drag * vel[axis]);
        pos[axis] += dt * (vel[axis] + dv / 2);
        vel[axis] += dv;
      }
      if (!m_obstacles.empty()) alive = Collide(p, dt, oldPosition, oldVelocity);
    }
    if (!alive) {
      *p = m_particles.back();
      m_particles.pop_back();
      continue;
    }
    // Only survivors count, and each bound follows on its own: the box
    // starts empty at every update, so particles born into an empty cloud
    // still get both corners and particles that died leave no trace.
    const float* pos = &p->position.x;
    float* lo = &m_boxMin.x;
    float* hi = &m_boxMax.x;
    for (int axis = 0; axis < 3; ++axis) {
      if (pos[axis] < lo[axis]) lo[axis] = pos[axis];
      if (pos[axis] > hi[axis]) hi[axis] = pos[axis];
    }
  }
}

bool CGrCloud::Collide(CloudParticle* p, float dt, const Coord3f& oldPosition,
                       const Coord3f& oldVelocityIn) const {
  Coord3f oldVelocity = oldVelocityIn;
  for (const CloudObstacle& ob : m_obstacles) {
    float dn = GrVecDot(ob.normal, p->position) + ob.d;
    float dOld = GrVecDot(ob.normal, oldPosition) + ob.d;
    if (!(dn <= 0 && dOld > 0)) continue;
    if (ob.type == GR_CLOUD_OBSTACLE_KILL) return false;
    float t = dOld / (dOld - dn);
    p->position = GrVecAdd(GrVecScale(oldPosition, 1 - t), GrVecScale(p->position, t));
    p->velocity = GrVecAdd(GrVecScale(p->velocity, t), GrVecScale(oldVelocity, 1 - t));
    if (GrVecDot(ob.normal, GrVecAdd(p->position, p->velocity)) + ob.d > 0) {
      p->velocity = RemoveNormal(p->velocity, ob.normal, 1);
      oldVelocity = RemoveNormal(oldVelocity, ob.normal, 1);
      p->acceleration = RemoveNormal(p->acceleration, ob.normal, 1);
    }
    switch (ob.type) {
      case GR_CLOUD_OBSTACLE_BOUNCE:
        p->velocity = RemoveNormal(p->velocity, ob.normal, 2);
        oldVelocity = RemoveNormal(oldVelocity, ob.normal, 2);
        break;
      case GR_CLOUD_OBSTACLE_SLIDE:
        break;
      case GR_CLOUD_OBSTACLE_STOP:
        p->velocity = oldVelocity = p->acceleration = {0, 0, 0};
        continue;
      default:
        return false;  // refused when the obstacles were set
    }
    p->velocity = GrVecSub(p->velocity, GrVecScale(p->velocity, ob.damping));
    oldVelocity = GrVecSub(oldVelocity, GrVecScale(oldVelocity, ob.damping));
    p->position = GrVecAdd(p->position, GrVecScale(p->velocity, dt * (1 - t)));
  }
  return true;
}

// The model-surface emitter's vertices: one random submodel's geoset,
// placed by that submodel's transforms; empty when it has no geoset.
std::vector<SurfaceVertex> SurfaceVertices(const CloudEmitter& emitter) {
  std::vector<SurfaceVertex> out;
  u32 submodel = emitter.submodels[CRand() % emitter.submodels.size()];
  u32 submodelCount = 0;
  IGrModelGetSubmodels(emitter.model, &submodelCount);
  if (submodel >= submodelCount) return out;
  CDdiIdObject* geometry = IGrModelGetSubmodelGeometry(emitter.model, submodel);
  if (!geometry || geometry->m_type != DDI_ID_BUFFER) return out;
  u32 count = 0, fvf = 0;
  const void* vertices = nullptr;
  DdiBufferGetVertices(geometry->m_id, &count, &vertices, &fvf);
  u32 transformCount = 0;
  const GrMatrix* transforms = nullptr;
  IGrModelGetSubmodelTransforms(emitter.model, submodel, &transformCount, &transforms);
  out.resize(count);
  if (count) {
    ConvertFvf(out.data(), 0, POSITION_NORMAL, vertices, fvf, count, transforms,
               transforms != nullptr);
  }
  return out;
}

void CGrCloud::EmitterUpdate(CloudEmitter* e, float dt) {
  if (e->timeSinceEmission + dt < e->period) {
    e->timeSinceEmission += dt;
    return;
  }
  const Coord3f c = {e->matrix.m03, e->matrix.m13, e->matrix.m23};
  const Coord3f v = GrVecScale(GrVecSub(c, e->previousPosition), 1 / dt);
  const Hermite h =
      CloudHermite(e->previousPosition, c, GrVecScale(e->previousVelocity, dt), GrVecScale(v, dt));

  std::vector<SurfaceVertex> surface;
  if (e->kind == GR_CLOUD_EMITTER_MODEL && e->model) surface = SurfaceVertices(*e);

  const float maxLife = MaxLife();
  e->timeSinceEmission += dt;
  if (e->timeSinceEmission > maxLife) {
    // Periods and lives come from model data: the count of skipped
    // emissions may pass what the fast rounding takes.
    const float skipped = std::nearbyint((e->timeSinceEmission - maxLife) / e->period);
    e->timeSinceEmission -= e->period * skipped;
  }
  const Coord3f row0 = Row(e->matrix, 0), row1 = Row(e->matrix, 1);
  u32 emitted = 0;
  while (e->timeSinceEmission >= e->period) {
    if (m_particles.size() >= GR_CLOUD_MAX_PARTICLES || emitted++ == GR_CLOUD_MAX_PARTICLES) {
      // The cloud is full, or the period is too short for this update to
      // count down (or for the cloud to hold): the rest goes unborn.
      e->timeSinceEmission = std::fmod(e->timeSinceEmission, e->period);
      break;
    }
    e->timeSinceEmission -= e->period;
    const float time = e->timeSinceEmission;
    const float f = (dt - time) / dt;
    CloudParticle p{};
    p.position = h.At(f);
    Coord3f offset = {0, 0, 0};
    if (e->kind == GR_CLOUD_EMITTER_MODEL) {
      if (!surface.empty()) {
        const SurfaceVertex& sv = surface[CRand() % surface.size()];
        p.position = sv.position;
        if (!e->spread.IsZero()) offset = IGrRandomVectorInHemisphere(e->spread, sv.normal);
      }
    } else if (!e->spread.IsZero()) {
      switch (e->kind) {
        case GR_CLOUD_EMITTER_DISC: {
          float angle = float(CRand()) / 32767.0f * 2.0f * std::numbers::pi_v<float>;
          float radius = IGrRandomInRange(e->spread);
          offset = GrVecAdd(GrVecScale(row0, radius * std::cos(angle)),
                            GrVecScale(row1, radius * std::sin(angle)));
          break;
        }
        case GR_CLOUD_EMITTER_LINE:
          offset = GrVecScale(row0, IGrRandomInRange(e->spread));
          break;
        case GR_CLOUD_EMITTER_RECT: {
          float u = (float(CRand()) / 32767.0f - 0.5f) * 2.0f;
          float w = (float(CRand()) / 32767.0f - 0.5f) * 2.0f;
          offset = GrVecAdd(GrVecScale(row0, e->spread.Max() * u),
                            GrVecScale(row1, e->spread.min * w));
          break;
        }
        case GR_CLOUD_EMITTER_BALL:
          offset = IGrRandomVectorInRange(e->spread);
          break;
        default:
          break;  // refused when the emitter was added
      }
    }
    p.position = GrVecAdd(p.position, offset);
    p.velocity = e->baseVelocity;
    if (!e->inherit.IsZero()) {
      float s = IGrRandomInRange(e->inherit);
      p.velocity = GrVecAdd(p.velocity, GrVecScale(GrVecScale(h.Slope(f), 1 / dt), s));
    }
    if (!e->burst.IsZero()) {
      float s = IGrRandomInRange(e->burst);
      p.velocity = GrVecAdd(p.velocity, GrVecScale(offset, s));
    }
    if (!e->jitter.IsZero()) p.velocity = GrVecAdd(p.velocity, IGrRandomVectorInRange(e->jitter));
    p.inverseMass = 1 / IGrRandomInRange(e->mass);
    p.age = 0;
    p.lifetime = IGrRandomInRange(m_lifetime);
    p.acceleration = GrVecAdd(GrVecScale(m_force, p.inverseMass), m_acceleration);
    p.variant = CRand() & 15;
    m_particles.push_back(p);
    AdvanceParticles(u32(m_particles.size()) - 1, time);
  }
  e->previousPosition = c;
  e->previousVelocity = v;
}

bool CGrCloud::Update(float dt, u32 emitterCount, const u32* enabled) {
  IGrPerfCounterAdd(GR_COUNTER_CULL_GRID, u32(m_particles.size()));
  m_updated = 1;
  if (dt == 0) return !m_particles.empty();
  m_boxMin = {INF, INF, INF};
  m_boxMax = {-INF, -INF, -INF};
  AdvanceParticles(0, dt);
  for (u32 i = std::min(emitterCount, u32(m_emitters.size())); i-- > 0;) {
    if (enabled[i]) EmitterUpdate(&m_emitters[i], dt);
  }
  const float* lo = &m_boxMin.x;
  const float* hi = &m_boxMax.x;
  bool finite = true;
  for (int axis = 0; axis < 3; ++axis) {
    finite = finite && std::fabs(lo[axis]) < BOX_LIMIT && std::fabs(hi[axis]) < BOX_LIMIT;
  }
  if (finite) {
    const float pad = 1.5f * m_size;
    SetBoundBox({m_boxMin.x - pad, m_boxMin.y - pad, m_boxMin.z - pad},
                {m_boxMax.x + pad, m_boxMax.y + pad, m_boxMax.z + pad});
  } else {
    ClearBound();
  }
  return !m_particles.empty();
}

void CGrCloud::Output(u32 vertexCount, void* destVertices, GR_FVF destFvf, u32 indexCount,
                      u16* destIndices, const GrMatrix* matrices, const GrMatrix* view,
                      u32* outPlaced, u32 drawFlags) {
  const bool quads = m_flags & GR_CLOUD_QUAD_GEOMETRY;
  ASSERTMSG(destFvf == GR_EFFECT_VERTEX_FVF, "vertexFvf == CloudVertex::Fvf");
  ASSERTMSG(vertexCount == GetVertexCount(),
            "vertexCount == ((m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 4 * m_particleArray.Count() : "
            "3 * m_particleArray.Count())");
  ASSERTMSG(indexCount == GetIndexCount(),
            "indexCount == ((m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 6 * m_particleArray.Count() : 0)");
  *outPlaced = 1;
  const GrMatrix& w = matrices[0];
  const GrMatrix& v = *view;

  if ((drawFlags & GR_CLOUD_OUTPUT_SORT) && m_particles.size() >= 2) {
    // The view's depth axis carried into the cloud's space.
    const Coord3f d = {w.m00 * v.m20 + w.m10 * v.m21 + w.m20 * v.m22,
                       w.m01 * v.m20 + w.m11 * v.m21 + w.m21 * v.m22,
                       w.m02 * v.m20 + w.m12 * v.m21 + w.m22 * v.m22};
    std::sort(m_particles.begin(), m_particles.end(),
              [&](const CloudParticle& a, const CloudParticle& b) {
                return GrVecDot(a.position, d) > GrVecDot(b.position, d);
              });
  }

  float a = w.m00 * w.m00 + w.m01 * w.m01 + w.m02 * w.m02;
  MathFastSqrt(&a);
  auto* out = static_cast<GrEffectVertex*>(destVertices);
  u16* idx = destIndices;
  Coord3f facing[4];
  if (quads) {
    const float o[4][2] = {{-a / 2, a / 2}, {a / 2, a / 2}, {a / 2, -a / 2}, {-a / 2, -a / 2}};
    for (int k = 0; k < 4; ++k) facing[k] = GrMatrixInverseTransformVector(v, {o[k][0], o[k][1], 0});
  } else {
    const float scale = m_scales.empty() ? a * m_size : a;
    const float o[3][2] = {{0, 1.5f}, {1, -0.5f}, {-1, -0.5f}};
    for (int k = 0; k < 3; ++k) {
      facing[k] = GrMatrixInverseTransformVector(v, {o[k][0] * scale, o[k][1] * scale, 0});
    }
  }
  static const float QUAD_UV[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  static const float TRI_UV[6] = {0.5f, -1, 1.5f, 1, -0.5f, 1};
  for (u32 n = 0; n < m_particles.size(); ++n) {
    const CloudParticle& p = m_particles[n];
    const Coord3f centre = GrMatrixTransformPoint(w, p.position);
    const float size = m_scales.empty() ? m_size : m_scales[SampleIndex(u32(m_scales.size()), p.age)];
    u32 color = m_colors[SampleIndex(u32(m_colors.size()), p.age)];
    if (drawFlags & GR_OUTPUT_HALF_COLOR) color = IGrHalveColor(color);
    if (quads) {
      const float* uv = QUAD_UV;
      if (m_animation) uv = &m_animation->frames[AnimationFrame(*m_animation, p.age) * 8];
      for (u32 k = 0; k < 4; ++k) {
        Coord3f offset = facing[k];
        if (m_flags & GR_CLOUD_PLANAR_QUADS) {
          float angle = -22.5f * float((p.variant + 4 * k) % 16) * std::numbers::pi_v<float> / 180;
          offset = {a * 0.5f * std::cos(angle), a * 0.5f * std::sin(angle), 0};
        }
        *out++ = {GrVecAdd(centre, GrVecScale(offset, size)), color, uv[2 * k], uv[2 * k + 1]};
      }
      const u16 b = u16(4 * n);
      const u16 quad[6] = {b, u16(b + 1), u16(b + 3), u16(b + 3), u16(b + 1), u16(b + 2)};
      idx = std::copy(quad, quad + 6, idx);
    } else {
      const float scale = m_scales.empty() ? 1.0f : size;
      for (u32 k = 0; k < 3; ++k) {
        *out++ = {GrVecAdd(centre, GrVecScale(facing[k], scale)), color, TRI_UV[2 * k],
                  TRI_UV[2 * k + 1]};
      }
    }
  }
}

CGrCloud* Resolve(HGrCloud handle) {
  return IGrEffectGet<CGrCloud>(handle);
}

CloudEmitter* FindEmitter(CGrCloud* cloud, u32 index) {
  return index < cloud->m_emitters.size() ? &cloud->m_emitters[index] : nullptr;
}

bool CheckRange(const GrRange& range, const char* what) {
  if (!(range.min <= range.max)) {
    LogPrintfAnsi(2, "Cloud %s range (%g, %g) is reversed; ignored.\n", what, double(range.min),
                  double(range.max));
    return false;
  }
  return true;
}

}  // namespace grcloud_impl

HGrCloud GrCloudCreate(u32 transformIndex, float size, const Coord3f& force,
                       const Coord3f& acceleration, float drag, const GrRange& lifetime,
                       float rebirthProbability, HGrCloud rebirthCloud, u32 flags) {
  using namespace grcloud_impl;
  ASSERT(PropIsInteractive());
  CGrCloud* rebirth = rebirthCloud ? Resolve(rebirthCloud) : nullptr;
  if (!rebirth && rebirthProbability != 0) {
    LogPrintfAnsi(2, "Cloud rebirth probability %g without a rebirth cloud; refused.\n",
                  double(rebirthProbability));
    return nullptr;
  }
  if (!(lifetime.min > 0) || !CheckRange(lifetime, "lifetime")) {
    LogPrintfAnsi(2, "Cloud particle lifetime minimum %g is not above 0; refused.\n",
                  double(lifetime.min));
    return nullptr;
  }
  auto* cloud = new CGrCloud;
  cloud->Init(transformIndex);
  cloud->m_size = size;
  cloud->m_force = force;
  cloud->m_acceleration = acceleration;
  cloud->m_drag = drag;
  cloud->m_lifetime = IGrRangeStore(lifetime);
  cloud->m_rebirthProbability = rebirth ? u32(std::lround(rebirthProbability * 32767.0f)) : 0;
  if (rebirth) {
    cloud->m_rebirthCloud = rebirth;
    IGrGeometryAddRef(rebirth);
  }
  cloud->m_flags = flags & (GR_CLOUD_QUAD_GEOMETRY | GR_CLOUD_PLANAR_QUADS);
  if (flags & GR_CLOUD_PLANAR_QUADS) cloud->m_flags |= GR_CLOUD_QUAD_GEOMETRY;
  return HandleCreate(cloud, "HGrCloud", GR_GEOMETRY_KEY);
}

u32 GrCloudAddEmitter(HGrCloud handle, u32 kind, float period, const GrRange& spread,
                      const Coord3f& baseVelocity, const GrRange& inherit, const GrRange& burst,
                      const GrRange& jitter, const GrRange& mass) {
  using namespace grcloud_impl;
  CGrCloud* cloud = Resolve(handle);
  if (!(period > 0) || !(mass.min > 0) || kind > GR_CLOUD_EMITTER_BALL) {
    LogPrintfAnsi(2, "Cloud emitter refused: kind %u, period %g, mass minimum %g.\n", kind,
                  double(period), double(mass.min));
    return u32(-1);
  }
  if (!CheckRange(spread, "spread") || !CheckRange(inherit, "inherit") ||
      !CheckRange(burst, "burst") || !CheckRange(jitter, "jitter") || !CheckRange(mass, "mass")) {
    return u32(-1);
  }
  CloudEmitter e;
  e.kind = kind;
  e.timeSinceEmission = period;
  e.period = period;
  e.spread = IGrRangeStore(spread);
  e.baseVelocity = baseVelocity;
  e.inherit = IGrRangeStore(inherit);
  e.burst = IGrRangeStore(burst);
  e.jitter = IGrRangeStore(jitter);
  e.mass = IGrRangeStore(mass);
  GrMatrixIdentity(&e.matrix);
  cloud->m_emitters.push_back(std::move(e));
  cloud->ReserveParticles();
  return u32(cloud->m_emitters.size() - 1);
}

void GrCloudSetEmitterTransform(HGrCloud handle, u32 index) {
  using namespace grcloud_impl;
  CGrCloud* cloud = Resolve(handle);
  CloudEmitter* e = FindEmitter(cloud, index);
  if (!e) return;
  e->matrix = *GrTransformGetTop(WORLD_SLOT);
  if (!cloud->m_updated) e->previousPosition = {e->matrix.m03, e->matrix.m13, e->matrix.m23};
}

void GrCloudSetEmitterModel(HGrCloud handle, u32 index, HGrModel model, u32 submodelCount,
                            const u32* submodels) {
  using namespace grcloud_impl;
  CGrCloud* cloud = Resolve(handle);
  CGrModel* modelPtr = model ? IGrModelFromHandle(model) : nullptr;
  ASSERTMSG(!model || modelPtr, "!model || modelPtr");
  ASSERTMSG(index != u32(-1), "emitter != (unsigned)-1");
  ASSERTMSG(submodelCount && submodels, "submodelCount && submodel");
  CloudEmitter* e = FindEmitter(cloud, index);
  if (!e) return;
  if (modelPtr) IGrModelAddRef(modelPtr);
  cloud->ReleaseEmitterModel(e);
  e->model = modelPtr;
  e->submodels.assign(submodels, submodels + submodelCount);
}

void GrCloudSetColorRamp(HGrCloud handle, u32 keyCount, const float* keyTimes,
                         const u32* keyColors) {
  using namespace grcloud_impl;
  CGrCloud* cloud = Resolve(handle);
  ASSERTMSG(keyCount, "rampKeyCount");
  ASSERTMSG(keyTimes, "rampTime");
  ASSERTMSG(keyColors, "rampColor");
  if (keyCount <= 1 && cloud->m_scales.empty()) {
    cloud->m_colors.assign(1, keyColors[0]);
    cloud->m_sampleRate = 0;
    return;
  }
  const u32 n = IGrRampSampleCount(cloud->MaxLife(), RAMP_SAMPLES);
  cloud->m_sampleRate =
      IGrSampleColorRamp(&cloud->m_colors, n, cloud->MaxLife(), keyCount, keyTimes, keyColors);
}

void GrCloudSetScaleRamp(HGrCloud handle, u32 keyCount, const float* keyTimes,
                         const float* keyScales) {
  using namespace grcloud_impl;
  CGrCloud* cloud = Resolve(handle);
  ASSERTMSG(keyCount, "rampKeyCount");
  ASSERTMSG(keyTimes, "rampTime");
  ASSERTMSG(keyScales, "rampScale");
  if (keyCount == 1) {
    cloud->m_scales.clear();
    cloud->m_size = keyScales[0];
    return;
  }
  const u32 n = IGrRampSampleCount(cloud->MaxLife(), RAMP_SAMPLES);
  cloud->m_sampleRate =
      IGrSampleScaleRamp(&cloud->m_scales, n, cloud->MaxLife(), keyCount, keyTimes, keyScales);
  if (cloud->m_colors.size() != n) cloud->m_colors.assign(n, cloud->m_colors[0]);
  float largest = 0;
  for (u32 k = 0; k < keyCount; ++k) largest = std::max(largest, keyScales[k]);
  cloud->m_size = largest;
}

void GrCloudSetTextureAnimation(HGrCloud handle, u32 columns, u32 rows, u32 firstCell,
                                u32 frameCount, float framesPerSecond) {
  using namespace grcloud_impl;
  CGrCloud* cloud = Resolve(handle);
  if (!columns || !rows || !frameCount || frameCount > GR_CLOUD_MAX_FRAMES ||
      !(framesPerSecond >= 0)) {
    LogPrintfAnsi(2,
                  "Cloud texture animation of %u x %u cells and %u frames at %g a second "
                  "refused.\n",
                  columns, rows, frameCount, double(framesPerSecond));
    return;
  }
  auto* anim = new TextureAnimation{columns, rows, firstCell, frameCount, framesPerSecond, {}};
  anim->frames.resize(size_t(frameCount) * 8);
  const float du = 1.0f / float(columns), dv = 1.0f / float(rows);
  for (u32 k = 0; k < frameCount; ++k) {
    const u32 cell = firstCell + k;
    const float ul = float(cell % columns) * du, vt = float(cell / columns) * dv;
    const float rect[8] = {ul, vt, ul + du, vt, ul + du, vt + dv, ul, vt + dv};
    std::copy(rect, rect + 8, &anim->frames[size_t(k) * 8]);
  }
  delete cloud->m_animation;
  cloud->m_animation = anim;
  cloud->m_flags |= GR_CLOUD_QUAD_GEOMETRY;
}

void GrCloudSetObstacles(HGrCloud handle, u32 count, const float (*planes)[4], const u32* types,
                         const float* dampings) {
  using namespace grcloud_impl;
  CGrCloud* cloud = Resolve(handle);
  cloud->m_obstacles.clear();
  for (u32 i = 0; i < count; ++i) {
    if (types[i] > GR_CLOUD_OBSTACLE_KILL) {
      LogPrintfAnsi(2, "Cloud obstacle %u has unknown response %u; it kills particles.\n", i,
                    types[i]);
    }
    cloud->m_obstacles.push_back({{planes[i][0], planes[i][1], planes[i][2]}, planes[i][3],
                                  types[i], dampings[i]});
  }
}

bool GrCloudUpdate(HGrCloud handle, float dt, const void* /*context*/, u32 emitterCount,
                   const u32* enabled) {
  using namespace grcloud_impl;
  return Resolve(handle)->Update(dt, emitterCount, enabled);
}

float GrCloudRemoveEmitters(HGrCloud handle) {
  using namespace grcloud_impl;
  CGrCloud* cloud = Resolve(handle);
  for (CloudEmitter& e : cloud->m_emitters) cloud->ReleaseEmitterModel(&e);
  cloud->m_emitters.clear();
  float longest = 0;
  for (const CloudParticle& p : cloud->m_particles) longest = std::max(longest, p.lifetime - p.age);
  return longest;
}

bool GrCloudSetEmitterParams(HGrCloud cloud, float dt, const Coord3f* force, u32 emitterCount,
                             const s32* enabled) {
  std::vector<u32> flags(enabled, enabled + emitterCount);
  return GrCloudUpdate(cloud, dt, force, emitterCount, flags.data());
}

float GrCloudClear(HGrCloud cloud) {
  return GrCloudRemoveEmitters(cloud);
}

void GrCloudSetEmitterMotion(HGrCloud cloud, u32 columns, u32 rows, u32 firstCell,
                             u32 frameCount, float framesPerSecond) {
  GrCloudSetTextureAnimation(cloud, columns, rows, firstCell, frameCount, framesPerSecond);
}

u32 GrCloudGetParticleCount(HGrCloud cloud) {
  using namespace grcloud_impl;
  return u32(Resolve(cloud)->m_particles.size());
}

GrCloudParticleInfo GrCloudGetParticle(HGrCloud handle, u32 index) {
  using namespace grcloud_impl;
  CGrCloud* cloud = Resolve(handle);
  ASSERTMSG(index < cloud->m_particles.size(), "index < m_particleArray.Count()");
  const CloudParticle& p = cloud->m_particles[index];
  return {p.position, p.velocity, p.acceleration, p.inverseMass, p.age, p.lifetime, p.variant};
}

GrCloudTables GrCloudGetTables(HGrCloud handle) {
  using namespace grcloud_impl;
  CGrCloud* cloud = Resolve(handle);
  return {u32(cloud->m_colors.size()), u32(cloud->m_scales.size()), cloud->m_sampleRate,
          cloud->m_size};
}

CGrGeometry* IGrCloudGetGeometry(HGrCloud cloud) {
  using namespace grcloud_impl;
  return Resolve(cloud);
}
