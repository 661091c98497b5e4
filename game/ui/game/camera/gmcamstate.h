// The camera state record and its per-frame integration. A controller ends
// every frame with GmCamStateUpdate: yaw, pitch, distance and height ease
// toward their targets, the eye is placed on a sphere around the look-at
// point and kept out of the terrain, and eye, reverse point, look-at and
// field of view are smoothed. World z points down (a smaller z is higher);
// pitch is positive with the eye above the look-at point. Unset values are
// +infinity. Main thread only; the terrain queries go to the map in slot 5.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

constexpr float GMCAM_UNSET = __builtin_huge_valf();

// State flags.
constexpr u32 GMCAM_FLAG_FREE_LOOK = 0x1;     // input rotation does not turn the character
constexpr u32 GMCAM_FLAG_INVERT = 0x2;        // vertical drag and rotation inverted
constexpr u32 GMCAM_FLAG_NO_SIGHT = 0x4;      // no sight-line pull-in, no terrain sphere
constexpr u32 GMCAM_FLAG_ALTITUDE = 0x8;      // altitude floor instead of the terrain pitch
constexpr u32 GMCAM_FLAG_NO_TERRAIN = 0x10;   // neither terrain pitch nor altitude floor
constexpr u32 GMCAM_FLAG_PERSISTENT = 0x20;   // target changes copied to the persistent fields

// A smoothed point: its current value and the last target it was given.
struct GmCamPoint {
  float current[3];
  float target[3];
};

struct GmCamState {
  u32 pitchManual = 1;
  float pitchFar = 0.5235988f;
  float pitchNear = -0.3926991f;
  float curveFar = 900.0f;
  float curveNear = 25.0f;
  float yaw = GMCAM_UNSET;
  float pitch = 0.0f;
  float distance = 400.0f;
  float height = 0.0f;
  u32 flags = 0;
  float m_persistentAngle = GMCAM_UNSET;
  float persistentPitch = 0.224f;
  float persistentDistance = 400.0f;
  float tension = 6.0f;
  float m_sinceWalk = GMCAM_UNSET;
  float m_sinceInput = GMCAM_UNSET;
  float m_sinceSelect = GMCAM_UNSET;
  float m_sinceTarget = GMCAM_UNSET;
  float m_sinceReset = 0.0f;
  float m_sinceZoom = GMCAM_UNSET;
  float yawTarget = GMCAM_UNSET;
  float pitchTarget = 0.224f;
  float distanceTarget = 400.0f;
  float maxDistance = 900.0f;
  float minDistance = 25.0f;
  float heightTarget = 0.0f;
  GmCamPoint eye;
  GmCamPoint reverse;
  GmCamPoint lookAt;
  float fov = 1.3089970f;
  float fovTarget = 1.3089970f;
  // The terrain profile scratch list, reused every frame.
  std::vector<Coord3f> m_lineList;
};

// Free look off, yaw and persistent yaw unset, tension 6, m_sinceReset 0,
// height target 0, field of view and its target = fov, points unset.
void GmCamStateReset(GmCamState* state, float fov);

void GmCamStateUpdate(GmCamState* state, float dt, float tension, const float target[3],
                      const float facing[2], float fov);
float GmCamCurvePitch(const GmCamState& state, float distance);
float GmCamClearTerrainPitch(GmCamState* state, const float dir[2], float pitch, float distance,
                             const float lookAt[3]);
float GmCamTerrainSlope(GmCamState* state, const float dir[2], float slope, float distance,
                        const float lookAt[3]);
// The point lifted so that a sphere of the radius rests clear of the
// terrain triangles; unchanged outside the map rectangle. Allocates nothing.
void GmCamClearTerrainSphere(float out[3], const float point[3], float radius);

// Sphere (origin[3] is its radius) swept from origin along dir: 1 with the
// distance of first contact with the triangle a, b, c, else 0.
u32 MathSweepSphereTriangle(const float origin[4], const float dir[3], float maxDistance,
                            const float a[3], const float b[3], const float c[3], float* out);
// Barycentric (u, v) of p in triangle a, b, c: p = a + u (b - a) + v (c - a).
void MathTriangleBarycentric(const float p[3], const float a[3], const float b[3],
                             const float c[3], float* u, float* v);
// The nearest of the closest points on the three edges to p.
void MathClosestPointOnTriangleEdges(float out[3], const float p[3], const float a[3],
                                     const float b[3], const float c[3]);

// Easing helpers shared by the controllers.
float MathWrapAngle(float angle);
float MathLerpAngle(float from, float to, float rate, float dt, float* outDelta);
float MathLerpClamped(float from, float to, float rate, float dt);
void GmCamSnapYaw(GmCamState* state);
void GmCamSmoothScalar(float* value, float* storedTarget, float dt, float target);
void GmCamSmoothPoint(GmCamPoint* point, float dt, float maxSpeed, float rate,
                      const float newTarget[3], bool jump);
void GmCamSmoothOrbitPoint(GmCamPoint* point, float dt, const float newTarget[3],
                           const float pivot[3]);

// Adjusters of the targets; instant also sets the current value. Under the
// persistent flag the persistent field follows the target.
void GmCamAdjustYaw(GmCamState* state, float delta, bool instant);
void GmCamAdjustPitch(GmCamState* state, float delta, bool instant);
void GmCamAdjustDistance(GmCamState* state, float delta, bool instant);
void GmCamSetYawFromDirection(GmCamState* state, const float dir[2]);
