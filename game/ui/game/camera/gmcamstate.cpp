#include "game/ui/game/camera/gmcamstate.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "engine/map/map.h"
#include "engine/map/terrain/trngrid.h"

// Named after the file: the library's files compile in batches.
namespace gmcamstate_impl {

constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;
constexpr float CELL = 96.0f;
// Cells the sphere test may visit in one direction (radius 50 over 96-unit
// cells spans at most three; one spare).
constexpr u32 MAX_CELLS = 4;

float Clamp01(float v) {
  return std::min(std::max(v, 0.0f), 1.0f);
}

void Set3(float out[3], const float in[3]) {
  out[0] = in[0];
  out[1] = in[1];
  out[2] = in[2];
}

float Dot3(const float a[3], const float b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Sub3(float out[3], const float a[3], const float b[3]) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

void ClosestOnSegment(float out[3], const float p[3], const float a[3], const float b[3]) {
  float ab[3], ap[3];
  Sub3(ab, b, a);
  Sub3(ap, p, a);
  const float len2 = Dot3(ab, ab);
  const float t = len2 > 0.0f ? Clamp01(Dot3(ap, ab) / len2) : 0.0f;
  for (u32 i = 0; i < 3; ++i)
    out[i] = a[i] + ab[i] * t;
}

void PersistYaw(GmCamState* s) {
  if (s->flags & GMCAM_FLAG_PERSISTENT)
    s->m_persistentAngle = s->yawTarget;
}

}  // namespace gmcamstate_impl

// --- easing helpers ------------------------------------------------------------

float MathWrapAngle(float x) {
  using namespace gmcamstate_impl;
  if (std::fabs(x) > 9.424778f)
    x = std::fmod(x, TWO_PI);
  if (x > PI)
    x -= TWO_PI;
  else if (x < -PI)
    x += TWO_PI;
  return x;
}

float MathLerpAngle(float from, float to, float rate, float dt, float* outDelta) {
  using namespace gmcamstate_impl;
  float e = MathWrapAngle(from), f = MathWrapAngle(to);
  const float k = Clamp01(rate * dt);
  if (f - e > PI)
    e += TWO_PI;
  else if (e - f > PI)
    f += TWO_PI;
  const float result = e + k * (f - e);
  if (outDelta)
    *outDelta = result - e;
  return result;
}

float MathLerpClamped(float a, float b, float rate, float dt) {
  using namespace gmcamstate_impl;
  return a + (b - a) * Clamp01(rate * dt);
}

void GmCamSnapYaw(GmCamState* s) {
  using namespace gmcamstate_impl;
  if (s->yaw == GMCAM_UNSET)
    return;
  if (s->yaw - s->yawTarget > PI)
    s->yaw -= TWO_PI;
  else if (s->yawTarget - s->yaw > PI)
    s->yaw += TWO_PI;
}

void GmCamSmoothScalar(float* value, float* storedTarget, float dt, float target) {
  using namespace gmcamstate_impl;
  *storedTarget = target;
  *value += (target - *value) * Clamp01(dt * 10.0f);
}

namespace gmcamstate_impl {

// The 500-unit jump: true when the point was placed at the target.
bool TakeJump(GmCamPoint* p, const float t[3]) {
  const float dx = t[0] - p->target[0], dy = t[1] - p->target[1], dz = t[2] - p->target[2];
  const float d2 = dx * dx + dy * dy + dz * dz;
  // Unset points give an infinite or not-a-number distance: they jump too.
  if (d2 >= 250000.0f || std::isnan(d2) || std::isinf(p->current[0])) {
    Set3(p->current, t);
    Set3(p->target, t);
    return true;
  }
  return false;
}

}  // namespace gmcamstate_impl

void GmCamSmoothPoint(GmCamPoint* p, float dt, float maxSpeed, float rate, const float t[3],
                      bool jump) {
  using namespace gmcamstate_impl;
  if (jump && TakeJump(p, t))
    return;
  Set3(p->target, t);
  const float k = Clamp01(dt * rate);
  float step[3];
  for (u32 i = 0; i < 3; ++i)
    step[i] = k * (t[i] - p->current[i]);
  const float len = std::sqrt(Dot3(step, step));
  const float limit = dt * maxSpeed;
  if (len > limit) {
    for (u32 i = 0; i < 3; ++i)
      p->current[i] += step[i] / len * limit;
  } else {
    for (u32 i = 0; i < 3; ++i)
      p->current[i] += step[i];
  }
}

void GmCamSmoothOrbitPoint(GmCamPoint* p, float dt, const float t[3], const float pivot[3]) {
  using namespace gmcamstate_impl;
  if (TakeJump(p, t))
    return;
  float a[3], b[3];
  Sub3(a, p->current, pivot);
  Sub3(b, t, pivot);
  const float da = std::sqrt(Dot3(a, a)), db = std::sqrt(Dot3(b, b));
  const float ya = std::atan2(a[1], a[0]);
  float yb = std::atan2(b[1], b[0]);
  const float pa = da > 0.0f ? std::asin(std::clamp(a[2] / da, -1.0f, 1.0f)) : 0.0f;
  const float pb = db > 0.0f ? std::asin(std::clamp(b[2] / db, -1.0f, 1.0f)) : 0.0f;
  if (yb - ya > PI)
    yb -= TWO_PI;
  else if (ya - yb > PI)
    yb += TWO_PI;
  const float k = Clamp01(dt * 10.0f);
  const float d = da + (db - da) * k, y = ya + (yb - ya) * k, pt = pa + (pb - pa) * k;
  p->current[0] = pivot[0] + d * std::cos(pt) * std::cos(y);
  p->current[1] = pivot[1] + d * std::cos(pt) * std::sin(y);
  p->current[2] = pivot[2] + d * std::sin(pt);
  Set3(p->target, t);
}

// --- adjusters -------------------------------------------------------------------

void GmCamAdjustYaw(GmCamState* s, float delta, bool instant) {
  using namespace gmcamstate_impl;
  s->yawTarget += delta;
  if (s->yawTarget > PI)
    s->yawTarget -= TWO_PI;
  else if (s->yawTarget < -PI)
    s->yawTarget += TWO_PI;
  PersistYaw(s);
  if (instant)
    s->yaw = s->yawTarget;
  else
    GmCamSnapYaw(s);
}

void GmCamAdjustPitch(GmCamState* s, float delta, bool instant) {
  s->pitchManual = 1;
  s->pitchTarget = std::clamp(s->pitchTarget + delta, -0.9424779f, 0.9424779f);
  if (s->flags & GMCAM_FLAG_PERSISTENT)
    s->persistentPitch = s->pitchTarget;
  if (instant)
    s->pitch = s->pitchTarget;
}

void GmCamAdjustDistance(GmCamState* s, float delta, bool instant) {
  s->distanceTarget += delta;
  if (s->distanceTarget > s->maxDistance)
    s->distanceTarget = s->maxDistance;
  else if (s->distanceTarget < s->minDistance)
    s->distanceTarget = s->minDistance;
  if (s->flags & GMCAM_FLAG_PERSISTENT)
    s->persistentDistance = s->distanceTarget;
  if (instant)
    s->distance = s->distanceTarget;
}

void GmCamSetYawFromDirection(GmCamState* s, const float dir[2]) {
  using namespace gmcamstate_impl;
  s->yawTarget = std::atan2(dir[1], dir[0]);
  PersistYaw(s);
  GmCamSnapYaw(s);
}

// --- the state step ----------------------------------------------------------------

void GmCamStateReset(GmCamState* s, float fov) {
  s->flags &= ~GMCAM_FLAG_FREE_LOOK;
  s->yaw = GMCAM_UNSET;
  s->m_persistentAngle = GMCAM_UNSET;
  s->tension = 6.0f;
  s->m_sinceReset = 0.0f;
  s->heightTarget = 0.0f;
  s->fov = s->fovTarget = fov;
  for (GmCamPoint* p : {&s->eye, &s->reverse, &s->lookAt})
    for (u32 i = 0; i < 3; ++i)
      p->current[i] = p->target[i] = GMCAM_UNSET;
}

float GmCamCurvePitch(const GmCamState& s, float d) {
  float t = 0.0f;
  if (d > s.curveNear) {
    const float b = std::pow(d + 1.0f - s.curveNear, 0.35f);
    const float e = std::pow(s.curveFar + 1.0f - s.curveNear, 0.35f);
    t = b >= e ? 1.0f : (b - 1.0f) / (e - 1.0f);
  }
  return s.pitchNear + (s.pitchFar - s.pitchNear) * t;
}

float GmCamClearTerrainPitch(GmCamState* s, const float dir[2], float pitch, float distance,
                             const float lookAt[3]) {
  if ((dir[0] == 0.0f && dir[1] == 0.0f) || (s->flags & GMCAM_FLAG_NO_TERRAIN))
    return pitch;
  const float s0 = -std::tan(pitch);
  const float slope = GmCamTerrainSlope(s, dir, s0, distance, lookAt);
  return slope != s0 ? -std::atan(slope) : pitch;
}

float GmCamTerrainSlope(GmCamState* s, const float dir[2], float slope, float D,
                        const float L[3]) {
  if (D == 0.0f)
    return slope;
  s->m_lineList.clear();
  const Coord3f start{L[0], L[1], L[2]};
  const Coord3f end{L[0] - dir[0] * D, L[1] - dir[1] * D, L[2]};
  MapQueryTerrainLine(start, end, &s->m_lineList);
  // A line that misses the terrain gives no profile: nothing to clear.
  if (s->m_lineList.size() < 2)
    return slope;
  // Profile points (r, h) in place: x = r, y = h.
  for (Coord3f& p : s->m_lineList) {
    const float r = std::hypot(p.x - L[0], p.y - L[1]);
    p.y = p.z - 40.0f * r / D - L[2];
    p.x = r;
  }
  const std::vector<Coord3f>& pts = s->m_lineList;
  const float D2 = D * D;
  size_t stop = pts.size();
  for (size_t i = 1; i < pts.size(); ++i) {
    const float r = pts[i].x, h = pts[i].y;
    const float o = std::min(r * slope, h);
    if (o * o + r * r >= D2) {
      stop = i;
      break;
    }
    if (r >= 25.0f && h / r <= slope)
      slope = h / r;
  }
  if (stop == pts.size())
    return slope;
  const Coord3f& p = pts[stop];
  // The predecessor: the last earlier point with a smaller r.
  size_t qi = stop - 1;
  while (qi > 0 && pts[qi].x >= p.x)
    --qi;
  const Coord3f& q = pts[qi];
  if (slope * p.x <= p.y || !(p.x > q.x))
    return slope;
  const float m = (p.y - q.y) / (p.x - q.x);
  const float b = p.y - m * p.x;
  const float rc = m == slope ? p.x : b / (slope - m);
  if (rc * rc + (slope * rc) * (slope * rc) >= D2)
    return slope;
  const float disc = (2 * m * b) * (2 * m * b) - 4 * (m * m + 1) * (b * b - D2);
  // The segment's line misses the camera circle: no contact, the slope stays.
  if (disc < 0.0f)
    return slope;
  const float r2 = (std::sqrt(disc) - 2 * m * b) / (2 * (m * m + 1));
  if (r2 == 0.0f)
    return slope;
  return (m * r2 + b) / r2;
}

// --- terrain sphere ------------------------------------------------------------------

void MathTriangleBarycentric(const float p[3], const float a[3], const float b[3],
                             const float c[3], float* u, float* v) {
  using namespace gmcamstate_impl;
  float v0[3], v1[3], v2[3];
  Sub3(v0, b, a);
  Sub3(v1, c, a);
  Sub3(v2, p, a);
  const float d00 = Dot3(v0, v0), d01 = Dot3(v0, v1), d11 = Dot3(v1, v1);
  const float d20 = Dot3(v2, v0), d21 = Dot3(v2, v1);
  const float den = d00 * d11 - d01 * d01;
  if (den == 0.0f) {
    *u = *v = -1.0f;
    return;
  }
  *u = (d11 * d20 - d01 * d21) / den;
  *v = (d00 * d21 - d01 * d20) / den;
}

void MathClosestPointOnTriangleEdges(float out[3], const float p[3], const float a[3],
                                     const float b[3], const float c[3]) {
  using namespace gmcamstate_impl;
  const float* ends[3][2] = {{a, b}, {b, c}, {c, a}};
  float best = GMCAM_UNSET;
  for (const auto& e : ends) {
    float x[3], d[3];
    ClosestOnSegment(x, p, e[0], e[1]);
    Sub3(d, x, p);
    const float d2 = Dot3(d, d);
    if (d2 < best) {
      best = d2;
      Set3(out, x);
    }
  }
}

u32 MathSweepSphereTriangle(const float O[4], const float dir[3], float maxDistance,
                            const float a[3], const float b[3], const float c[3], float* out) {
  using namespace gmcamstate_impl;
  const float R = O[3];
  float e1[3], e2[3], n[3];
  Sub3(e1, b, a);
  Sub3(e2, c, a);
  n[0] = e1[1] * e2[2] - e1[2] * e2[1];
  n[1] = e1[2] * e2[0] - e1[0] * e2[2];
  n[2] = e1[0] * e2[1] - e1[1] * e2[0];
  const float len = std::sqrt(Dot3(n, n));
  if (len == 0.0f)
    return 0;
  for (float& v : n)
    v /= len;
  const float d0 = Dot3(n, O) - Dot3(n, a);
  if (d0 < R)
    return 0;
  const float approach = -Dot3(n, dir);
  if ((d0 - R) / maxDistance > approach || approach <= 0.0f)
    return 0;
  float t = (d0 - R) / approach;
  float contact[3];
  for (u32 i = 0; i < 3; ++i)
    contact[i] = O[i] + t * dir[i] - n[i] * R;
  float u, v;
  MathTriangleBarycentric(contact, a, b, c, &u, &v);
  if (!(u >= 0.0f && v >= 0.0f && u + v <= 1.0f)) {
    float x[3], w3[3];
    MathClosestPointOnTriangleEdges(x, contact, a, b, c);
    Sub3(w3, x, O);
    const float v2 = Dot3(w3, w3), w = Dot3(w3, dir);
    if (v2 > R * R && w < 0.0f)
      return 0;
    const float disc = w * w - (v2 - R * R);
    if (disc < 0.0f)
      return 0;
    t = w - std::sqrt(disc);
  }
  if (!(t < maxDistance))
    return 0;
  *out = t;
  return 1;
}

void GmCamClearTerrainSphere(float out[3], const float P[3], float R) {
  using namespace gmcamstate_impl;
  float rect[4];
  MapGetRect(rect);
  const float minX = rect[0], minY = rect[1], maxX = rect[2], maxY = rect[3];
  const float p[3] = {P[0], P[1], P[2]};
  Set3(out, p);
  if (p[0] <= minX || p[1] <= minY || p[0] >= maxX || p[1] >= maxY)
    return;
  u32 vr[4];
  MapGetTerrainVertexRect(vr);
  auto lower = [](float v) { return v < 0.0f ? 0u : u32(std::floor(v / CELL)); };
  auto upper = [](float v) { return v < 0.0f ? 0u : u32(std::ceil(v / CELL)); };
  u32 i0 = std::max(lower(p[0] - minX - R), vr[0]);
  u32 i1 = std::min(upper(p[0] - minX + R), vr[2] > 0 ? vr[2] - 1 : 0);
  u32 j0 = std::max(lower(maxY - p[1] - R), vr[1]);
  u32 j1 = std::min(upper(maxY - p[1] + R), vr[3] > 0 ? vr[3] - 1 : 0);
  if (i0 >= i1 || j0 >= j1)
    return;
  i1 = std::min(i1, i0 + MAX_CELLS);
  j1 = std::min(j1, j0 + MAX_CELLS);
  // Corner heights of the visited cells, read row by row.
  float h[MAX_CELLS + 1][MAX_CELLS + 1];
  ITerrain::CTiledGridIter<float> iter;
  if (!MapGetTerrainHeightIter(&iter, ITerrain::TrnRect{i0, j0, i1 + 1, j1 + 1}))
    return;
  for (u32 j = 0; j <= j1 - j0; ++j)
    for (u32 i = 0; i <= i1 - i0; ++i) {
      h[j][i] = iter.Value();
      iter.Next();
    }
  const float O[4] = {p[0], p[1], p[2] - 10000.0f, R};
  const float down[3] = {0.0f, 0.0f, 1.0f};
  float best = GMCAM_UNSET;
  for (u32 j = j0; j < j1; ++j)
    for (u32 i = i0; i < i1; ++i) {
      const float x0 = minX + CELL * float(i), x1 = x0 + CELL;
      const float y0 = maxY - CELL * float(j), y1 = y0 - CELL;
      const float c00[3] = {x0, y0, h[j - j0][i - i0]};
      const float c10[3] = {x1, y0, h[j - j0][i - i0 + 1]};
      const float c01[3] = {x0, y1, h[j - j0 + 1][i - i0]};
      const float c11[3] = {x1, y1, h[j - j0 + 1][i - i0 + 1]};
      float t;
      if (MathSweepSphereTriangle(O, down, 10000.0f, c00, c10, c01, &t) && t < best)
        best = t;
      if (MathSweepSphereTriangle(O, down, 10000.0f, c01, c10, c11, &t) && t < best)
        best = t;
    }
  if (best != GMCAM_UNSET) {
    out[0] = O[0];
    out[1] = O[1];
    out[2] = O[2] + best;
  }
}

void GmCamStateUpdate(GmCamState* s, float dt, float tension, const float target[3],
                      const float facing[2], float fov) {
  using namespace gmcamstate_impl;
  if (s->yawTarget == GMCAM_UNSET)
    s->yawTarget = std::atan2(facing[1], facing[0]);
  if (s->yaw == GMCAM_UNSET)
    s->yaw = s->yawTarget;
  if (s->m_persistentAngle == GMCAM_UNSET)
    s->m_persistentAngle = s->yawTarget;
  ASSERTMSG(s->m_persistentAngle != GMCAM_UNSET, "m_persistentAngle != (float)HUGE_VAL");

  if (tension == 6.0f)
    s->tension += (6.0f - s->tension) * Clamp01(dt);
  else
    s->tension = tension;

  s->distanceTarget = std::clamp(s->distanceTarget, s->minDistance, s->maxDistance);
  if (s->pitchManual == 0)
    s->pitchTarget = GmCamCurvePitch(*s, s->distanceTarget);
  s->yaw = MathLerpAngle(s->yaw, s->yawTarget, s->tension, dt, nullptr);
  s->pitch = MathLerpAngle(s->pitch, s->pitchTarget, s->tension, dt, nullptr);
  s->distance = MathLerpClamped(s->distance, s->distanceTarget, s->tension, dt);
  s->height = MathLerpClamped(s->height, s->heightTarget, s->tension, dt);
  if (s->pitchManual != 0 && s->pitch < 0.0f)
    s->distance = std::max(
        s->minDistance,
        std::min(s->distance, 60.0f / std::max(0.001f, std::cos(s->pitch + 1.5707964f))));

  float L[3] = {target[0], target[1], std::min(target[2] + s->height, -20.0f)};
  const float c = std::cos(s->yaw), sn = std::sin(s->yaw);
  float pA = s->pitch, pB = s->pitch;
  if (!(s->flags & (GMCAM_FLAG_ALTITUDE | GMCAM_FLAG_NO_TERRAIN))) {
    const float fwd[2] = {c, sn}, back[2] = {-c, -sn};
    pA = GmCamClearTerrainPitch(s, fwd, s->pitch, s->distance, L);
    pB = GmCamClearTerrainPitch(s, back, s->pitch, s->distance, L);
  }
  const float D = s->distance;
  float P[3] = {L[0] - D * c * std::cos(pA), L[1] - D * sn * std::cos(pA),
                L[2] - D * std::sin(pA)};
  float Q[3] = {L[0] + D * c * std::cos(pB), L[1] + D * sn * std::cos(pB),
                L[2] - D * std::sin(pB)};
  if ((s->flags & GMCAM_FLAG_ALTITUDE) && !(s->flags & GMCAM_FLAG_NO_TERRAIN)) {
    P[2] = std::min(P[2], MapGetAltitude(MapPathPoint{P[0], P[1], 0, 0}, 0.0f) - 100.0f);
    Q[2] = std::min(Q[2], MapGetAltitude(MapPathPoint{Q[0], Q[1], 0, 0}, 0.0f) - 100.0f);
  }
  float d = 0.0f;
  if (P[2] > -20.0f)
    d = -20.0f - P[2];
  if (Q[2] > -20.0f && -20.0f - Q[2] <= d)
    d = -20.0f - Q[2];
  if (d != 0.0f) {
    P[2] += d;
    Q[2] += d;
    L[2] += d;
  }
  if (!(s->flags & GMCAM_FLAG_NO_SIGHT) && D > 55.0f) {
    float fraction = 1.0f;
    if (MapIsLineOfSight(L, P, 4, &fraction, 0) != 0)
      for (u32 i = 0; i < 3; ++i)
        P[i] = L[i] + (P[i] - L[i]) * fraction;
    GmCamClearTerrainSphere(P, P, 50.0f);
  }
  GmCamSmoothPoint(&s->eye, dt, GMCAM_UNSET, 10.0f, P, true);
  GmCamSmoothPoint(&s->reverse, dt, GMCAM_UNSET, 10.0f, Q, true);
  GmCamSmoothPoint(&s->lookAt, dt, GMCAM_UNSET, 10.0f, L, true);
  s->fovTarget = fov;
  s->fov += (fov - s->fov) * Clamp01(dt * 10.0f);
  for (float* t : {&s->m_sinceWalk, &s->m_sinceInput, &s->m_sinceSelect, &s->m_sinceTarget,
                   &s->m_sinceReset, &s->m_sinceZoom})
    *t += dt;  // unset (+infinity) stays unset
}
