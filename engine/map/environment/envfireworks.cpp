#include "engine/map/environment/envfireworks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/mathutil.h"
#include "base/rtl/time.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtrans.h"
#include "engine/map/environment/envgr.h"
#include "engine/sound/sndsound.h"

namespace {

constexpr u32 WHITE = 0xFFFFFFFFu;
constexpr u32 TRAIL_COLOR = 0x30FFFFFFu;
constexpr float SHELL_FLIGHT = 1.0f;
constexpr float TRAIL_RATE = 40.0f;
constexpr float BURST_LIFETIME = 2.0f;
constexpr float FLASH_LIFETIME = 0.6f;
constexpr u32 RING_PARTICLES = 60;
constexpr u32 SPHERE_PARTICLES = 100;
constexpr float SPHERE_SPEED = 2000.0f;
constexpr u32 ROW_FLASH = 0, ROW_SPHERE = 1, ROW_TRAIL = 2;

// Row materials: operation per row (row 3 never receives particles).
constexpr u32 ROW_OPS[ENV_FIREWORKS_ROWS] = {4, 4, 7, 4};
constexpr u32 ROW_STAGE_VALUE = 482;
constexpr u32 ROW_MATERIAL_FLAGS = 448;

// Palettes as (red, green, blue).
constexpr u8 PALETTES[2][6][3] = {
    {{16, 247, 255}, {0, 150, 233}, {0, 211, 255}, {238, 69, 0}, {200, 41, 0}, {247, 158, 0}},
    {{33, 135, 90}, {7, 255, 230}, {76, 200, 63}, {41, 137, 6}, {44, 185, 131}, {163, 105, 144}},
};

u32 s_liveEffects = 0;

EnvFireworksParticle IParticle(const float at[3], const float velocity[3], float lifetime,
                               float startSize, float endSize, u32 color, float fadeIn,
                               float hold) {
  EnvFireworksParticle p{};
  std::memcpy(p.position, at, sizeof(p.position));
  std::memcpy(p.velocity, velocity, sizeof(p.velocity));
  p.lifetime = lifetime;
  p.startSize = startSize, p.endSize = endSize;
  p.color = color;
  p.fadeIn = fadeIn, p.hold = hold;
  return p;
}

// A point on the half of the horizon with negative y, pi/16 to 2pi/5 up.
void ILaunchPoint(float out[3]) {
  const float azimuth = RandomFloatRange(-3.1415927f, 0.0f);
  const float elevation = RandomFloatRange(0.19634955f, 1.2566371f);
  out[0] = std::cos(azimuth) * ENV_FIREWORKS_RADIUS;
  out[1] = std::sin(azimuth) * ENV_FIREWORKS_RADIUS;
  out[2] = -std::sin(elevation) * ENV_FIREWORKS_RADIUS;
}

u32 IRandomInt() {
  return RandomRange(0, 32768);
}

void IRandomVector(float out[3]) {
  for (u32 i = 0; i < 3; ++i)
    out[i] = float(IRandomInt()) * 0.00006103702f - 1.0f;
  if (out[0] * out[0] + out[1] * out[1] + out[2] * out[2] < 0.010000001f)
    out[0] = 0.0f, out[1] = 0.0f, out[2] = -1.0f;
}

u32 IPaletteColor(const EnvFireworks& fw) {
  const u8* rgb = PALETTES[fw.palette == 0 ? 0 : 1][IRandomInt() % 6];
  return 0xFF000000u | u32(rgb[0]) << 16 | u32(rgb[1]) << 8 | rgb[2];
}

class CFlash final : public CEnvFireworksEffect {
 public:
  bool Update(EnvFireworks* fw, float) override {
    float at[3];
    ILaunchPoint(at);
    const float still[3] = {0, 0, 0};
    EnvFireworksAddParticle(
        fw, ROW_FLASH, IParticle(at, still, FLASH_LIFETIME, 250.0f, 5000.0f, WHITE, 0.1f, 0.0f),
        true);
    return false;
  }
};

class CShell : public CEnvFireworksEffect {
 public:
  CShell() {
    ILaunchPoint(m_burst);
    m_start[0] = m_burst[0], m_start[1] = m_burst[1], m_start[2] = 0.0f;
  }
  bool Update(EnvFireworks* fw, float dt) override {
    m_flight += dt;
    float at[3];
    MathVec3Lerp(at, m_start, m_burst, std::min(m_flight / SHELL_FLIGHT, 1.0f));
    m_trail += dt;
    if (m_trail > SHELL_FLIGHT / TRAIL_RATE) {
      m_trail = 0.0f;
      const float still[3] = {0, 0, 0};
      EnvFireworksAddParticle(
          fw, ROW_TRAIL,
          IParticle(at, still, BURST_LIFETIME, 100.0f, 2000.0f, TRAIL_COLOR, 0.1f, 0.4f), false);
    }
    // The burst comes in the update that passes the flight time; a clock of
    // exactly the flight time ends the shell without one.
    if (m_flight > SHELL_FLIGHT)
      Burst(fw);
    return m_flight < SHELL_FLIGHT;
  }

 protected:
  virtual void Burst(EnvFireworks* fw) = 0;
  // count particles of one colour at the burst point; the last one is a
  // still, invisible light carrier.
  void Spray(EnvFireworks* fw, u32 row, u32 count, float endSize, float speed, const float* axis) {
    const u32 color = IPaletteColor(*fw);
    const float still[3] = {0, 0, 0};
    for (u32 i = 0; i < count; ++i) {
      if (i + 1 == count) {
        EnvFireworksAddParticle(
            fw, row, IParticle(m_burst, still, BURST_LIFETIME, 0, 0, color, 0.1f, 0.3f), true);
        break;
      }
      float v[3];
      IRandomVector(v);
      MathNormalize3InPlace(v);
      if (axis) {
        // Around the ring's axis: up to three draws to leave it, then the
        // component across it.
        for (u32 draw = 1; draw < 3 && v[0] * axis[0] + v[1] * axis[1] + v[2] * axis[2] >= 0.95f;
             ++draw) {
          IRandomVector(v);
          MathNormalize3InPlace(v);
        }
        const float along = v[0] * axis[0] + v[1] * axis[1] + v[2] * axis[2];
        for (u32 k = 0; k < 3; ++k)
          v[k] -= along * axis[k];
        MathNormalize3InPlace(v);
      }
      MathVec3Scale(v, v, speed);
      EnvFireworksAddParticle(
          fw, row, IParticle(m_burst, v, BURST_LIFETIME, 100.0f, endSize, color, 0.1f, 0.3f),
          false);
    }
  }

  float m_start[3];
  float m_burst[3];
  float m_flight = 0.0f;
  float m_trail = 0.0f;
};

class CRingShell final : public CShell {
 protected:
  void Burst(EnvFireworks* fw) override {
    const float r = RandomFloat();
    const float speed = 1200.0f + (2500.0f - 1200.0f) * r;
    float axis[3];
    IRandomVector(axis);
    MathNormalize3InPlace(axis);
    const float still[3] = {0, 0, 0};
    const float fadeIn = RandomFloatRange(0.05f, 0.15f);
    const float hold = RandomFloatRange(0.0f, 0.6f);
    EnvFireworksAddParticle(fw, ROW_FLASH,
                            IParticle(m_burst, still, FLASH_LIFETIME, 250.0f,
                                      5000.0f * (0.8f + (1.5f - 0.8f) * r), WHITE, fadeIn, hold),
                            false);
    Spray(fw, ROW_FLASH, RING_PARTICLES, 500.0f, speed, axis);
  }
};

class CSphereShell final : public CShell {
 protected:
  void Burst(EnvFireworks* fw) override {
    Spray(fw, ROW_SPHERE, SPHERE_PARTICLES, 1000.0f, SPHERE_SPEED, nullptr);
  }
};

struct ILauncher {
  float a, b;
  CEnvFireworksEffect* (*make)();
};
const ILauncher LAUNCHERS[ENV_FIREWORKS_LAUNCHERS] = {
    {5.0f, 1.0f, []() -> CEnvFireworksEffect* { return new CFlash; }},
    {3.0f, 0.25f, []() -> CEnvFireworksEffect* { return new CRingShell; }},
    {3.0f, 0.5f, []() -> CEnvFireworksEffect* { return new CSphereShell; }},
};

void IUpdateParticles(EnvFireworks* fw, float dt) {
  for (std::vector<EnvFireworksParticle>& row : fw->rows) {
    for (size_t i = row.size(); i-- > 0;) {
      EnvFireworksParticle& p = row[i];
      p.age += dt;
      if (p.age > p.lifetime) {
        if (p.lightOwner) {
          const u8 dark[3] = {0, 0, 0};
          GrLightSetColor(fw->light, dark, 0.0f);
          fw->lightOwned = 0;
        }
        p = row.back();
        row.pop_back();
        continue;
      }
      for (u32 k = 0; k < 3; ++k) {
        const float h = dt * p.acceleration[k];
        p.position[k] += dt * (0.5f * h + p.velocity[k]);
        p.velocity[k] += h;
      }
    }
  }
}

// Fills row k's dynaset with its sprites; the bound is that of the row's
// own vertices.
void IFillRow(EnvFireworks* fw, u32 k) {
  const std::vector<EnvFireworksParticle>& row = fw->rows[k];
  const u32 count = u32(std::min<size_t>(row.size(), ENV_FIREWORKS_MAX_ROW_PARTICLES));
  auto* v = static_cast<EnvVertex*>(GrDynasetLockVertices(fw->dynasets[k], count * 4));
  u16* idx = GrDynasetLockIndices(fw->dynasets[k], count * 6);
  Coord3f lo = {0, 0, 0}, hi = {0, 0, 0};
  const float* r = fw->halfRight;
  const float* u = fw->halfUp;
  const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};  // (right, up) signs
  const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (u32 n = 0; n < count; ++n) {
    const EnvFireworksParticle& p = row[n];
    const float t = std::clamp(p.lifetime > 0.0f ? p.age / p.lifetime : 1.0f, 0.0f, 1.0f);
    const float size = p.startSize + (p.endSize - p.startSize) * t;
    const float a = EnvFireworksFade(t, p.fadeIn, p.hold);
    const u32 alpha = ((p.color >> 24) * MathFloorToUnsigned(a * 255.0f)) / 255u;
    const u32 color = (p.color & 0x00FFFFFFu) | alpha << 24;
    for (u32 c = 0; c < 4; ++c) {
      EnvVertex& out = v[n * 4 + c];
      const float sr = corners[c][0] * size, su = corners[c][1] * size;
      out = {p.position[0] + sr * r[0] + su * u[0],
             p.position[1] + sr * r[1] + su * u[1],
             p.position[2] + sr * r[2] + su * u[2],
             color,
             uvs[c][0],
             uvs[c][1]};
      const Coord3f at = {out.x, out.y, out.z};
      if (n == 0 && c == 0)
        lo = hi = at;
      lo = {std::min(lo.x, at.x), std::min(lo.y, at.y), std::min(lo.z, at.z)};
      hi = {std::max(hi.x, at.x), std::max(hi.y, at.y), std::max(hi.z, at.z)};
    }
    if (p.lightOwner) {
      float dir[3] = {-p.position[0], -p.position[1], -p.position[2]};
      float len = dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2];
      if (len > 0.0f) {
        MathFastRsqrt(&len);
        GrLightSetDirection(fw->light, {dir[0] * len, dir[1] * len, dir[2] * len}, false);
      }
      const u8 bgr[3] = {u8(p.color), u8(p.color >> 8), u8(p.color >> 16)};
      GrLightSetColor(fw->light, bgr, ENV_FIREWORKS_LIGHT_SCALE * a);
    }
    const u16 o = u16(n * 4);
    const u16 tri[6] = {o, u16(o + 1), u16(o + 3), u16(o + 3), u16(o + 1), u16(o + 2)};
    std::memcpy(idx + n * 6, tri, sizeof(tri));
  }
  GrDynasetUnlockIndices(fw->dynasets[k]);
  GrDynasetUnlockVertices(fw->dynasets[k], lo, hi);
}

HHandle IRowTexture(const char16_t* name) {
  if (name && *name)
    return GrTextureCreateFromFile(name, 0);
  return GrTextureCreateColor(&WHITE);
}

}  // namespace

CEnvFireworksEffect::CEnvFireworksEffect() {
  ++s_liveEffects;
}
CEnvFireworksEffect::~CEnvFireworksEffect() {
  --s_liveEffects;
}

u32 EnvFireworksLiveEffects() {
  return s_liveEffects;
}

float EnvFireworksFade(float t, float fadeIn, float hold) {
  if (fadeIn != 0.0f && t < fadeIn)
    return t / fadeIn;
  const float h = fadeIn + hold;
  if (t < h)
    return 1.0f;
  return h < 1.0f ? std::max(1.0f - (t - h) / (1.0f - h), 0.0f) : 0.0f;
}

void EnvFireworksAddParticle(EnvFireworks* fw, u32 row, const EnvFireworksParticle& particle,
                             bool wantsLight) {
  EnvFireworksParticle p = particle;
  p.lightOwner = wantsLight && !fw->lightOwned ? 1 : 0;
  if (p.lightOwner)
    fw->lightOwned = 1;
  fw->rows[row].push_back(p);
}

EnvFireworks* EnvFireworksCreate(const char16_t* const textures[ENV_FIREWORKS_ROWS],
                                 const char16_t* sound, s32 palette) {
  auto* fw = new EnvFireworks;
  const u8 dark[3] = {0, 0, 0};
  fw->light = GrLightCreateGlobal(GR_LIGHT_DIRECTIONAL, dark, 0.0f);
  GrLightSetDirection(fw->light, {0.0f, 0.0f, 1.0f}, false);
  HHandle materials[ENV_FIREWORKS_ROWS];
  for (u32 k = 0; k < ENV_FIREWORKS_ROWS; ++k) {
    fw->dynasets[k] = GrDynasetCreate(ENV_VERTEX_FVF, 0);
    fw->rows[k].reserve(3);
    HHandle texture = IRowTexture(textures[k]);
    const u32 op = ROW_OPS[k], stage = ROW_STAGE_VALUE;
    materials[k] = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, ROW_MATERIAL_FLAGS,
                                    op == 7 ? 9 : 10);
    EnvCloseHandle(&texture);
  }
  fw->model = GrModelCreate(ENV_FIREWORKS_ROWS, fw->dynasets, materials, nullptr, nullptr);
  for (HHandle& material : materials)
    EnvCloseHandle(&material);
  EnvPlaceModel(fw->model, {0.0f, 0.0f, 0.0f});
  fw->sound = sound ? SndPlay(sound, 1) : nullptr;
  fw->palette = palette;
  return fw;
}

void EnvFireworksDestroy(EnvFireworks* fw) {
  if (!fw)
    return;
  fw->effects.clear();
  for (HHandle* h : {&fw->model, &fw->light, &fw->sound})
    EnvCloseHandle(h);
  for (HHandle& dynaset : fw->dynasets)
    EnvCloseHandle(&dynaset);
  delete fw;
}

void EnvFireworksUpdate(EnvFireworks* fw, float dt, const float /*focus*/[3],
                        const float viewDir[3]) {
  for (u32 i = 0; i < ENV_FIREWORKS_LAUNCHERS; ++i) {
    fw->timers[i] -= dt;
    if (fw->timers[i] > 0.0f)
      continue;
    const float r1 = RandomFloat();
    const float r2 = RandomFloat();
    const float period = LAUNCHERS[i].a + (LAUNCHERS[i].b - LAUNCHERS[i].a) * r1;
    fw->timers[i] = r2 * period;
    std::unique_ptr<CEnvFireworksEffect> effect(LAUNCHERS[i].make());
    if (s_liveEffects < ENV_FIREWORKS_MAX_EFFECTS)
      fw->effects.push_back(std::move(effect));
  }

  // Sprite axes across the view; a view straight up or down keeps the last.
  if (viewDir[0] != 0.0f || viewDir[1] != 0.0f) {
    float right[3] = {viewDir[1], -viewDir[0], 0.0f};
    MathNormalize3Fast(right, right);
    const float up[3] = {viewDir[1] * right[2] - viewDir[2] * right[1],
                         viewDir[2] * right[0] - viewDir[0] * right[2],
                         viewDir[0] * right[1] - viewDir[1] * right[0]};
    MathVec3Scale(fw->halfRight, right, 0.5f);
    MathVec3Scale(fw->halfUp, up, 0.5f);
  }

  IUpdateParticles(fw, dt);
  for (size_t i = 0; i < fw->effects.size();) {
    if (fw->effects[i]->Update(fw, dt))
      ++i;
    else
      fw->effects.erase(fw->effects.begin() + long(i));
  }
  for (u32 k = 0; k < ENV_FIREWORKS_ROWS; ++k)
    IFillRow(fw, k);
}

void EnvFireworksRender(EnvFireworks* fw, TArray<HHandle>* list) {
  list->Push(fw->model);
}
