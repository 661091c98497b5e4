// Streaks (fading ribbons behind two key points of a model) and projectiles
// (models flown on parabolic arcs over the terrain).
#include "game/agentview/avstreak.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/model/mdlpreload.h"
#include "engine/model/mdlseq.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avsound.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "base/rtl/mathrotate.h"

namespace {

constexpr u32 STREAK_HANDLE_KEY = 0;
constexpr u32 STREAK_TEXTURE_FLAGS = 64;
constexpr u32 STREAK_TEXTURE_OP = 7;
constexpr u32 STREAK_LAYER_VALUE = 66;
constexpr u32 STREAK_MATERIAL_FLAGS = 194;
constexpr u32 STREAK_MODEL_LAYER = 2;
constexpr float INF = std::numeric_limits<float>::infinity();

bool IsInf(float x) { return std::fabs(x) >= INF; }

// ---- streaks ----

class CStreak final : public CRefObject {
 public:
  ~CStreak() override {
    HandleCloseSafe(m_followed);
    HandleCloseSafe(m_model);
    HandleCloseSafe(m_dynaset);
  }

  const ConstStreakClass* m_class = nullptr;
  u32 m_alpha = 0;
  float m_age = 0;
  float m_createRate = 0;
  float m_fadeRate = 0;
  Coord3f m_older[2] = {};    // the pair before the current one
  Coord3f m_current[2] = {};  // the last pair read
  Coord3f m_boxMin = {INF, INF, INF};
  Coord3f m_boxMax = {-INF, -INF, -INF};
  HHandle m_dynaset = nullptr;
  HHandle m_model = nullptr;
  HModel m_followed = nullptr;
  u32 m_created = 0;
  s32 m_lastSlot = -1;
  std::vector<AvStreakVertex> m_vertices;  // 6 a slot
  std::vector<u8> m_live;                  // per slot
  std::vector<u32> m_recycled;             // slots free for reuse
  bool m_inList = false;
  u32 m_indexCount = 0;
};

struct StreakState {
  std::vector<CStreak*> list;
  std::vector<Coord3f> points;  // scratch for the key points
};

StreakState& Streaks() {
  static StreakState state;
  return state;
}

void Release(CStreak* streak) {
  if (streak->m_refCount.fetch_sub(1) == 1)
    delete streak;
}

CStreak* StreakOf(HStreak handle) {
  return static_cast<CStreak*>(HandleGetObject(handle, STREAK_HANDLE_KEY));
}

bool ReadPoints(HModel model, Coord3f out[2]) {
  return AvModelGetKeyPoints(model, AV_STREAK_KEY, 2, out);
}

u8 AlphaOf(u32 colour) { return u8(colour >> 24); }
u32 WithAlpha(u32 colour, u32 alpha) { return (colour & 0x00FFFFFF) | (alpha << 24); }

void Extend(CStreak* s, const Coord3f& p) {
  ASSERTMSG(!IsInf(p.x), "position.x != (float)HUGE_VAL");
  s->m_boxMin = {std::min(s->m_boxMin.x, p.x), std::min(s->m_boxMin.y, p.y),
                 std::min(s->m_boxMin.z, p.z)};
  s->m_boxMax = {std::max(s->m_boxMax.x, p.x), std::max(s->m_boxMax.y, p.y),
                 std::max(s->m_boxMax.z, p.z)};
}

Coord3f Interpolate(const Coord3f& older, const Coord3f& previous, const Coord3f& newest,
                    float f) {
  const float o[3] = {older.x, older.y, older.z}, p[3] = {previous.x, previous.y, previous.z},
              n[3] = {newest.x, newest.y, newest.z};
  float out[3];
  MathVec3SmoothPath(out, o, p, n, f);
  return {out[0], out[1], out[2]};
}

// Builds one segment at fraction f towards the new points.
void BuildSegment(CStreak* s, u32 slot, float f, const Coord3f fresh[2]) {
  AvStreakVertex* v = &s->m_vertices[size_t(slot) * 6];
  AvStreakVertex oldFirst, oldSecond;  // the older edge
  const float u = 0.1f * float(s->m_created);
  if (s->m_lastSlot >= 0) {
    const AvStreakVertex* last = &s->m_vertices[size_t(s->m_lastSlot) * 6];
    oldFirst = last[2];
    oldSecond = last[5];
  } else {
    oldFirst = {s->m_current[0], WithAlpha(0xFFFFFF, s->m_alpha), u, 1.0f};
    oldSecond = {s->m_current[1], WithAlpha(0xFFFFFF, s->m_alpha), u, 0.0f};
  }
  AvStreakVertex newFirst, newSecond;
  for (u32 k = 0; k < 2; ++k) {
    const AvStreakVertex& old = k == 0 ? oldFirst : oldSecond;
    AvStreakVertex& edge = k == 0 ? newFirst : newSecond;
    edge.position = f >= 1.0f ? fresh[k] : Interpolate(s->m_older[k], s->m_current[k], fresh[k], f);
    const float from = AlphaOf(old.colour);
    const u32 alpha = u32(std::lround(from + (float(s->m_alpha) - from) * f));
    edge.colour = WithAlpha(0xFFFFFF, std::min<u32>(alpha, 255));
    edge.u = u + 0.1f;
    edge.v = k == 0 ? 1.0f : 0.0f;
  }
  oldFirst.u = oldSecond.u = u;
  v[0] = oldSecond;
  v[1] = oldFirst;
  v[2] = newFirst;
  v[3] = v[0];
  v[4] = v[2];
  v[5] = newSecond;
  s->m_live[slot] = 1;
  s->m_lastSlot = s32(slot);
  ++s->m_created;
}

u32 TakeSlot(CStreak* s) {
  if (!s->m_recycled.empty()) {
    const u32 slot = s->m_recycled.back();
    s->m_recycled.pop_back();
    return slot;
  }
  const u32 slot = u32(s->m_live.size());
  s->m_live.push_back(0);
  s->m_vertices.resize(s->m_live.size() * 6);
  return slot;
}

// Writes the vertex set to the dynaset (the lock of this frame).
void Upload(CStreak* s) {
  const u32 count = u32(s->m_vertices.size());
  void* dest = GrDynasetLockVertices(s->m_dynaset, count);
  if (count)
    std::memcpy(dest, s->m_vertices.data(), count * sizeof(AvStreakVertex));
  const bool empty = s->m_boxMin.x > s->m_boxMax.x;
  GrDynasetUnlockVertices(s->m_dynaset, empty ? Coord3f{0, 0, 0} : s->m_boxMin,
                          empty ? Coord3f{0, 0, 0} : s->m_boxMax);
  if (s->m_indexCount != count) {
    // Segments are plain triangles: the indices count up.
    std::vector<u16> indices(count);
    for (u32 i = 0; i < count; ++i)
      indices[i] = u16(i);
    GrDynasetSetIndices(s->m_dynaset, count, indices.data());
    s->m_indexCount = count;
  }
}

// One frame of a streak; true when it is done.
bool UpdateStreak(CStreak* s, float t) {
  bool done = true;
  const u32 slots = u32(s->m_live.size());
  if (slots) {
    const s32 k = s32(std::lround(t * s->m_fadeRate));
    for (u32 slot = 0; slot < slots; ++slot) {
      if (!s->m_live[slot])
        continue;
      AvStreakVertex* v = &s->m_vertices[size_t(slot) * 6];
      for (u32 i = 0; i < 6; ++i)
        v[i].colour = WithAlpha(v[i].colour, u32(std::max(0, s32(AlphaOf(v[i].colour)) - k)));
      if (AlphaOf(v[2].colour) == 0 && AlphaOf(v[5].colour) == 0) {
        s->m_live[slot] = 0;
        s->m_recycled.push_back(slot);
        if (s->m_lastSlot == s32(slot))
          s->m_lastSlot = -1;
      } else {
        done = false;
      }
    }
  }
  if (s->m_created == 0)
    done = false;
  s->m_age += t;
  ASSERTMSG(s->m_age >= 0.0f, "m_age >= 0.0f");
  ASSERTMSG(s->m_createRate >= 0.0f, "m_createRate >= 0.0f");
  const u32 target =
      u32(std::floor(std::min(s->m_age * s->m_createRate, float(s->m_class->segments))));
  if (s->m_created < target) {
    Coord3f fresh[2];
    const bool result = ReadPoints(s->m_followed, fresh);
    ASSERTMSG(result, "result");
    if (!result || IsInf(fresh[0].x)) {
      done = true;
    } else {
      if (s->m_created == 0) {
        // The first segments start at the points themselves.
        s->m_older[0] = s->m_current[0] = fresh[0];
        s->m_older[1] = s->m_current[1] = fresh[1];
      }
      Extend(s, fresh[0]);
      Extend(s, fresh[1]);
      done = false;
      const u32 n = target - s->m_created;
      for (u32 i = 1; i <= n; ++i)
        BuildSegment(s, TakeSlot(s), float(i) / float(n), fresh);
      s->m_older[0] = s->m_current[0];
      s->m_older[1] = s->m_current[1];
      s->m_current[0] = fresh[0];
      s->m_current[1] = fresh[1];
    }
  }
  Upload(s);
  return done;
}

HHandle StreakTexture(const ConstStreakClass& c) {
  HHandle texture = nullptr;
  if (c.texture) {
    char16_t name[FILE_ID_MAX_PATH] = {};
    FileIdToName(c.texture, name);
    texture = GrTextureCreateFromFile(name, STREAK_TEXTURE_FLAGS);
  } else {
    const u32 colour = AV_STREAK_SOLID_COLOUR;
    texture = GrTextureCreateColorEx(&colour, STREAK_TEXTURE_FLAGS);
  }
  if (texture) {
    const u8 bytes[3] = {c.red, c.green, c.blue};
    float hue = 0, saturation = 1, value = 1;
    ConstColorDecodeRotation(bytes, &hue, &saturation, &value);
    GrTextureAdjustColor(texture, 0.0f, 1.0f, hue, saturation, value);
  }
  return texture;
}

// ---- projectiles ----

}  // namespace

struct AvProjectile {
  HModel model = nullptr;
  Coord3f start{}, end{};
  float flightTime = 0;
  float vx = 0, vy = 0;
  AvArc arc{};
  u32 flags = 0;
  float elapsed = 0;
  u32 streakClass = 0;
};

namespace {

struct ProjectileState {
  std::vector<AvProjectile*> active;
  std::vector<AvProjectile*> free;
  std::vector<Coord3f> terrain;  // the profile buffer, reused
  ModelRenderList scratch;
};

ProjectileState& Projectiles() {
  static ProjectileState state;
  return state;
}

Coord3f Normalise(const Coord3f& v) {
  const float len2 = v.x * v.x + v.y * v.y + v.z * v.z;
  if (len2 <= 0)
    return {0, 0, 0};
  const float r = 1.0f / std::sqrt(len2);
  return {v.x * r, v.y * r, v.z * r};
}

Coord3f Cross(const Coord3f& a, const Coord3f& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Coord3f PositionAt(const AvProjectile& p, float t) {
  return {p.start.x + p.vx * t, p.start.y + p.vy * t, p.start.z + t * (p.arc.vz + p.arc.a * t)};
}

void FreeProjectile(AvProjectile* p) {
  HandleCloseSafe(p->model);
  p->model = nullptr;
  Projectiles().free.push_back(p);
}

}  // namespace

// ---- streaks ----

HStreak AvStreakCreate(u32 streakClass, HModel model, float duration, u32 flags) {
  // Classes and durations come from skill rows and the server's flight
  // times: one out of range is logged and refused.
  if (streakClass >= STREAK_CLASSES) {
    AvLog(2, u"Unknown streak class %u", streakClass);
    return nullptr;
  }
  if (!(duration < 60.0f)) {
    AvLog(2, u"Streak of %g seconds refused", double(duration));
    return nullptr;
  }
  if (!model || !(duration > 0))
    return nullptr;
  Coord3f points[2];
  if (!ReadPoints(model, points) || IsInf(points[1].x))
    return nullptr;
  const ConstStreakClass* c = ConstStreakGetClass(streakClass);
  if (!c)
    return nullptr;
  auto* s = new CStreak;
  s->m_class = c;
  s->m_alpha = c->alpha;
  s->m_createRate = float(c->segments) / duration;
  s->m_fadeRate = c->fade > 0 ? float(c->alpha) / c->fade : 1.0e6f;  // no fade time: gone at once
  s->m_dynaset = GrDynasetCreate(AV_STREAK_VERTEX_FVF, 0);
  HHandle texture = StreakTexture(*c);
  const u32 op = STREAK_TEXTURE_OP, layer = STREAK_LAYER_VALUE;
  HHandle material =
      GrMaterialCreate(1, &texture, &op, &layer, nullptr, nullptr, STREAK_MATERIAL_FLAGS, 0);
  HandleCloseSafe(texture);
  s->m_model = GrModelCreate(1, &s->m_dynaset, &material, nullptr, nullptr);
  HandleCloseSafe(material);
  if (s->m_model) {
    GrModelSetLayer(s->m_model, STREAK_MODEL_LAYER);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetWorldTransform(s->m_model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
  }
  s->m_followed = HandleDuplicate(model);
  s->m_refCount.fetch_add(1);
  s->m_inList = true;
  Streaks().list.push_back(s);
  if (flags & AV_STREAK_NO_HANDLE)
    return nullptr;
  return HandleCreate(s, "HStreak", STREAK_HANDLE_KEY);
}

bool IAvStreakUpdateAll(float seconds, TArray<HHandle>* drawList) {
  std::vector<CStreak*>& list = Streaks().list;
  bool added = false;
  for (size_t i = 0; i < list.size();) {
    CStreak* s = list[i];
    if (UpdateStreak(s, seconds) || !s->m_model) {
      list.erase(list.begin() + std::ptrdiff_t(i));
      s->m_inList = false;
      Release(s);
      continue;
    }
    if (drawList) {
      drawList->Push(s->m_model);
      GrModelSetTransforms(1, &s->m_model);
      added = true;
    }
    ++i;
  }
  return added;
}

void IAvStreakShutdown() {
  for (CStreak* s : Streaks().list) {
    s->m_inList = false;
    Release(s);
  }
  Streaks().list.clear();
  Streaks().list.shrink_to_fit();
  std::vector<Coord3f>().swap(Streaks().points);
}

bool AvStreakGetInfo(HStreak streak, AvStreakInfo* out) {
  const CStreak* s = StreakOf(streak);
  if (!s)
    return false;
  u32 live = 0;
  for (u8 l : s->m_live)
    live += l;
  *out = {s->m_created, u32(s->m_live.size()), live, s->m_age, s->m_createRate, s->m_fadeRate,
          s->m_model};
  return true;
}

const std::vector<AvStreakVertex>* AvStreakGetVertices(HStreak streak) {
  const CStreak* s = StreakOf(streak);
  return s ? &s->m_vertices : nullptr;
}

u32 AvStreakCount() { return u32(Streaks().list.size()); }

// ---- projectiles ----

bool AvProjectileSolveArc(std::vector<Coord3f>* profile, float endHeight, float T, AvArc* out) {
  std::vector<Coord3f>& pts = *profile;
  if (pts.empty() || !(T > 0))
    return false;
  Coord3f& last = pts.back();
  last.y = std::min(last.y, endHeight);
  const float hEnd = last.y;
  const float w = last.x / T;
  if (w == 0)
    return false;
  float a = AV_PROJECTILE_GRAVITY;
  float vz = hEnd / T - T * a;
  if (T > 0.25f) {
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
      const float s = pts[i].x, h = pts[i].y;
      const float t = s / w;
      if (t * (t * a + vz) > h) {
        const float l = (s - w * T) * (s * T);
        if (l != 0) {
          a = std::min(w * (T * (w * h) - s * hEnd) / l, AV_PROJECTILE_MAX_ACCELERATION);
          vz = hEnd / T - T * a;
        }
      }
    }
  }
  *out = {w, a, vz};
  return std::fabs(a) <= AV_PROJECTILE_MAX_ACCELERATION && std::fabs(vz) <= AV_PROJECTILE_MAX_VZ;
}

AvProjectile* AvProjectileCreate(const char16_t* file, const Coord3f& start, const Coord3f& end,
                                 float T, u32 flags) {
  // Without a map there is no ground to fly over.
  if (T == 0 || !(T > 0) || !file || !MapIsCreated() || !ModelPreload(file) || IsInf(start.x) || IsInf(end.x) ||
      !std::isfinite(start.x + start.y + start.z + end.x + end.y + end.z))
    return nullptr;
  const float dx = end.x - start.x, dy = end.y - start.y;
  const float d2 = dx * dx + dy * dy;
  if (d2 > 25000000.0f || d2 < 144.0f)
    return nullptr;
  ProjectileState& ps = Projectiles();
  AvProjectile* p;
  if (!ps.free.empty()) {
    p = ps.free.back();
    ps.free.pop_back();
  } else {
    p = new AvProjectile;
  }
  *p = AvProjectile{};
  p->model = ModelCreateEx(file, start, 2, nullptr);
  p->start = start;
  p->end = end;
  if (end.x == start.x && end.y == start.y)
    p->end = {end.x + 1, end.y + 1, end.z + 1};
  p->flightTime = T;
  p->flags = flags;

  // The terrain profile under the flight.
  ASSERTMSG(!(p->end.x == p->start.x && p->end.y == p->start.y && p->end.z == p->start.z),
            "proj->end != proj->start");
  ps.terrain.clear();
  MapQueryTerrainLine(p->start, p->end, &ps.terrain);
  for (Coord3f& q : ps.terrain) {
    const float hx = q.x - p->start.x, hy = q.y - p->start.y;
    q = {std::sqrt(hx * hx + hy * hy), q.z - p->start.z, 0};
  }
  bool solved = p->model && AvProjectileSolveArc(&ps.terrain, p->end.z - p->start.z, T, &p->arc);
  if (solved) {
    const float angle = std::atan2(p->end.y - p->start.y, p->end.x - p->start.x);
    p->vx = std::cos(angle) * p->arc.w;
    p->vy = std::sin(angle) * p->arc.w;
    solved = p->vx != 0 || p->vy != 0;
  }
  if (!solved) {
    FreeProjectile(p);
    return nullptr;
  }
  ModelPlayAnimation(p->model, AV_PROJECTILE_SEQUENCE, 6);
  ps.active.push_back(p);
  return p;
}

void AvProjectileSetStreak(AvProjectile* p, u32 streakClass) {
  if (streakClass >= STREAK_CLASSES) {
    AvLog(2, u"Unknown streak class %u", streakClass);
    return;
  }
  if (p)
    p->streakClass = streakClass;
}

void AvProjectilePlacement(const AvProjectile* p, float t, Coord3f* position, Coord3f* forwardAxis,
                           Coord3f* upAxis) {
  *position = PositionAt(*p, t);
  Coord3f forward = Normalise({p->vx, p->vy, p->arc.vz + 2 * p->arc.a * t});
  if (p->flags & AV_PROJECTILE_BACKWARDS)
    forward = {-forward.x, -forward.y, -forward.z};
  if (forward.x == 0 && forward.y == 0 && forward.z == 0) {
    AvLog(2, u"Projectile forward: (%g,%g,%g)", double(forward.x), double(forward.y),
          double(forward.z));
    forward = {0.57735f, 0.57735f, 0.57735f};
  }
  const Coord3f up = Normalise({forward.x * forward.z, forward.y * forward.z,
                                -(forward.x * forward.x + forward.y * forward.y)});
  const Coord3f norm = Normalise(Cross(forward, up));
  ASSERTMSG(std::fabs(forward.x) < INF, "(float)fabs(forward.x) < (float)HUGE_VAL");
  ASSERTMSG(std::fabs(forward.y) < INF, "(float)fabs(forward.y) < (float)HUGE_VAL");
  ASSERTMSG(std::fabs(forward.z) < INF, "(float)fabs(forward.z) < (float)HUGE_VAL");
  ASSERTMSG(std::fabs(norm.y) < INF, "(float)fabs(norm.y) < (float)HUGE_VAL");
  ASSERTMSG(std::fabs(norm.z) < INF, "(float)fabs(norm.z) < (float)HUGE_VAL");
  ASSERTMSG(std::fabs(up.y) < INF, "(float)fabs(up.y) < (float)HUGE_VAL");
  ASSERTMSG(std::fabs(up.z) < INF, "(float)fabs(up.z) < (float)HUGE_VAL");
  *forwardAxis = {norm.y, forward.y, up.y};
  *upAxis = {norm.z, forward.z, up.z};
  if (forwardAxis->x == 0 && forwardAxis->y == 0 && forwardAxis->z == 0)
    AvLog(2, u"Projectile forward: (%g,%g,%g)", double(forward.x), double(forward.y),
          double(forward.z));
}

void IAvProjectileUpdateAll(float seconds, TArray<HHandle>* drawList) {
  ProjectileState& ps = Projectiles();
  for (size_t i = 0; i < ps.active.size();) {
    AvProjectile* p = ps.active[i];
    const float previous = p->elapsed;
    p->elapsed += seconds;
    if (p->elapsed > p->flightTime) {
      if (p->elapsed - p->flightTime < 1.0f) {
        if (HSound sound = AvSoundPlayModelKey(p->model, 0, PositionAt(*p, p->flightTime), false))
          HandleClose(sound);
      }
      ps.active.erase(ps.active.begin() + std::ptrdiff_t(i));
      FreeProjectile(p);
      continue;
    }
    Coord3f position, forward, up;
    AvProjectilePlacement(p, p->elapsed, &position, &forward, &up);
    ModelSetPosition(p->model, position, forward, up);
    ps.scratch.clear();
    ModelRender(p->model, seconds, &ps.scratch, 0);
    if (drawList)
      for (HGrModel m : ps.scratch)
        drawList->Push(m);
    if (previous == 0 && p->streakClass != 0)
      AvStreakCreate(p->streakClass, p->model, std::max(0.0f, p->flightTime - p->elapsed),
                     AV_STREAK_NO_HANDLE);
    ++i;
  }
}

void IAvProjectileShutdown() {
  ProjectileState& ps = Projectiles();
  for (AvProjectile* p : ps.active) {
    HandleCloseSafe(p->model);
    delete p;
  }
  for (AvProjectile* p : ps.free)
    delete p;
  ps.active.clear();
  ps.free.clear();
  ps.active.shrink_to_fit();
  ps.free.shrink_to_fit();
  std::vector<Coord3f>().swap(ps.terrain);
  ModelRenderList().swap(ps.scratch);
}

bool AvProjectileGetInfo(const AvProjectile* p, AvProjectileInfo* out) {
  if (!p)
    return false;
  *out = {p->start, p->end, p->flightTime, p->elapsed, p->arc, p->vx, p->vy, p->streakClass,
          p->model};
  return true;
}

u32 AvProjectileCount() { return u32(Projectiles().active.size()); }
