// Transform stacks, snapshots and camera math. Five global transform slots
// (projection, view, world, texture, perturbation) each keep a stack of 96
// matrices with 30 push marks; the projection slot also keeps an inverse
// stack whose top is always the inverse of its top. A multiplication never
// changes the top in place: it writes top x X into the next entry, so a pop
// is an index restore. The entry at the last push mark is protected.
//
// A transform snapshot (DDI id type 3) freezes the view and projection with
// the view volume's points and planes and the occluder planes; it is built
// on demand, stays current until the projection or view slot changes, and
// lives while models hold it. Released snapshots are kept for reuse.
//
// The projection builders: a perspective projection gives W = z / far, and
// its 4 x 4 form for the back end puts the near plane at far / 1024.
//
// Everything here belongs to the render thread; nothing locks. Misuse
// (slots out of range, stack overflow, unbalanced pops) asserts.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"

constexpr u32 GR_TRANSFORMS = 5;
constexpr u32 GR_TRANSFORM_PROJECTION = 0;
constexpr u32 GR_TRANSFORM_VIEW = 1;
constexpr u32 GR_TRANSFORM_WORLD = 2;
constexpr u32 GR_TRANSFORM_TEXTURE = 3;
constexpr u32 GR_TRANSFORM_PERTURB = 4;

constexpr u32 GR_TRANSFORM_PUSH_COUNT = 30;
constexpr u32 GR_TRANSFORM_MATRIX_COUNT = 96;

// What a field-of-view angle spans.
enum EGrPerspectiveType : u32 {
  GR_PERSPECTIVE_DIAGONAL = 0,
  GR_PERSPECTIVE_HORIZONTAL = 1,
  GR_PERSPECTIVE_VERTICAL = 2,
};

// {x0, y0, x1, y1}: left, bottom, right, top.
struct GrRect {
  float x0, y0, x1, y1;
};

void GrTransformPush(u32 slot);
void GrTransformPop(u32 slot, u32 count);
void GrTransformDiscardPushes(u32 slot, u32 count);
void GrTransformLoadIdentity(u32 slot);
void GrTransformLoadMatrix(u32 slot, const GrMatrix& m);
void GrTransformLoadInverse(u32 slot);
const GrMatrix* GrTransformGetTop(u32 slot);
void GrTransformTranslate(u32 slot, const Coord3f& t);
void GrTransformRotate(u32 slot, float angle, const Coord3f& axis);
void GrTransformMultiplyAxes(u32 slot, const GrRow& r0, const GrRow& r1, const GrRow& r2);
void GrTransformScale(u32 slot, const Coord3f& s);
void GrTransformScaleUniform(u32 slot, float s);
void GrTransformScaleTranslate(u32 slot, const Coord3f& s, const Coord3f& t);
void GrTransformMapRect(u32 slot, const GrRect& source, const GrRect& dest, const float offset[2],
                        const float scale[2], bool twoD);
void GrTransformMultiplyViewInverse(u32 slot);
void GrTransformStrip(u32 slot, u32 stripFlags);
void GrTransformPoints(u32 slot, bool inverse, u32 count, Coord3f* points);
void GrTransformNormals(u32 slot, bool inverse, u32 count, Coord3f* vectors);
// The current index of the slot's top and of its last push mark (tests and
// diagnostics).
u32 GrTransformGetTopIndex(u32 slot);
u32 GrTransformGetPushIndex(u32 slot);
// The top of the projection slot's inverse stack.
const GrMatrix* GrTransformGetInverseProjection();

// Projections and camera math.
void GrTransformFrustum(u32 slot, const GrRect& rect, float far);
void GrTransformOrtho(u32 slot, const GrRect& rect, float depth);
void GrTransformPerspectiveAspect(u32 slot, float fov, float far, float aspect,
                                  EGrPerspectiveType type);
// The aspect is width / height of the default device, 1 when either is 0.
void GrTransformPerspective(u32 slot, float fov, float far, EGrPerspectiveType type);
float GrTransformConvertFieldOfView(float fov, float aspect, EGrPerspectiveType from,
                                    EGrPerspectiveType to);
void GrTransformLookAt(u32 slot, const Coord3f& eye, const Coord3f& target, const Coord3f& up);
void GrTransformGetFieldOfViewTangents(float out[2]);
void GrTransformUnprojectPoint(Coord3f* out, float x, float y, bool farPlane);
void GrTransformUnprojectRay(Coord3f* out, float x, float y);
void GrTransformProjectPoints(u32 count, float (*points)[4]);
// The back end's 4 x 4 form of a perspective projection (row vectors).
void GrTransformPerspectiveTo4x4(const GrMatrix& projection, float out[16]);

// Snapshots.
class CGrTransformSnapshot;
CGrTransformSnapshot* IGrTransformGetCurrent();
void IGrTransformRelease(CGrTransformSnapshot* snapshot);
void IGrTransformAddRef(CGrTransformSnapshot* snapshot);
u32 IGrTransformGetId(const CGrTransformSnapshot* snapshot);
void IGrTransformGetFrustum(const CGrTransformSnapshot* snapshot, const GrPlane** planes,
                            const Coord3f** points);
void IGrTransformGetCullData(const CGrTransformSnapshot* snapshot, u32* id,
                             const GrPlane** planes, float* viewDepth, u32* occluderPlaneCount,
                             const GrPlane** occluderPlanes);
const GrMatrix* IGrTransformGetView(const CGrTransformSnapshot* snapshot);
const GrMatrix* IGrTransformGetProjection(const CGrTransformSnapshot* snapshot);
// The snapshot of a transform id (asserted to exist).
CGrTransformSnapshot* IGrTransformFromId(u32 transformId);
// Replaces the occluder planes of the current snapshot: five per quad.
void GrTransformSetOccluders(u32 count, const Coord3f (*quads)[4]);
// The same from a flat list of count quads, four points each (the map's
// name for it); the points are copied.
void GrTransformSetCurrentParam(u32 count, const Coord3f* points);
// Sets the flag word of the slot's top matrix (billboard bones mark the
// world top as scaled); a protected top is first copied above its mark.
void GrTransformSetMatrixFlags(u32 slot, u32 flags);
// Drops the current snapshot and destroys the spares (the last device's
// destruction).
void IGrTransformShutdown();

// Back-end callback (slot 38).
void DdiTransformGetMatrix(u32 transformId, float view[16], float projection[16], Coord3f* eye);
