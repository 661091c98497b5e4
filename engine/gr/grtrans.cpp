#include "engine/gr/grtrans.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grid.h"

class CGrTransformSnapshot : public CDdiIdObject {
 public:
  float m_viewDepth = 0;
  GrMatrix m_view = {};
  GrMatrix m_projection = {};
  GrPlane m_planes[5] = {};
  Coord3f m_points[5] = {};
  std::vector<GrPlane> m_occluders;
};

namespace IGrTrans {

constexpr u32 PUSH_COUNT = GR_TRANSFORM_PUSH_COUNT;
constexpr u32 MATRIX_COUNT = GR_TRANSFORM_MATRIX_COUNT;
constexpr u32 INVERSE = GR_TRANSFORMS;  // the sixth stack
constexpr float NEAR_RATIO = 1.0f / 1024.0f;

struct Stack {
  Stack() {
    GrMatrixIdentity(&matrices[0]);
  }
  u32 marks[PUSH_COUNT] = {};
  u32 pushIndex = 0;
  GrMatrix matrices[MATRIX_COUNT];
  u32 matrixIndex = 0;

  GrMatrix& Top() { return matrices[matrixIndex]; }
  bool TopProtected() const { return matrixIndex == marks[pushIndex]; }
};

struct State {
  Stack stacks[GR_TRANSFORMS + 1];
  CGrTransformSnapshot* current = nullptr;
  std::vector<CGrTransformSnapshot*> spares;
};

State& S() {
  static State s;
  return s;
}

Stack& StackOf(u32 slot) {
  return S().stacks[slot];
}

// Checks the slot; slots 0 and 1 also drop the current snapshot.
void Enter(u32 slot) {
  ASSERTMSG(slot < GR_TRANSFORMS, "transform < GR_TRANSFORMS");
  State& s = S();
  if (slot <= GR_TRANSFORM_VIEW && s.current) {
    CGrTransformSnapshot* current = s.current;
    s.current = nullptr;
    IGrTransformRelease(current);
  }
}

// The entry above the top, which the caller makes the new top.
GrMatrix* NextEntry(Stack& st) {
  ASSERTMSG(st.matrixIndex + 1 != MATRIX_COUNT, "m_matrixIndex != MATRIX_COUNT");
  return &st.matrices[st.matrixIndex + 1];
}

// top x X on the slot; on slot 0 the inverse stack is pre-multiplied by the
// given inverse rows.
void Multiply(u32 slot, const GrRow x[3], u32 flags, const GrRow* inverse) {
  Stack& st = StackOf(slot);
  GrMatrixMultiplyRows(NextEntry(st), st.Top(), x[0], x[1], x[2], flags);
  ++st.matrixIndex;
  if (slot == GR_TRANSFORM_PROJECTION && inverse) {
    Stack& inv = StackOf(INVERSE);
    GrMatrixPreMultiplyRows(NextEntry(inv), inverse[0], inverse[1], inverse[2], flags, inv.Top());
    ++inv.matrixIndex;
  }
}

void Push(Stack& st) {
  ++st.pushIndex;
  ASSERTMSG(st.pushIndex != PUSH_COUNT, "m_pushIndex != PUSH_COUNT");
  st.marks[st.pushIndex] = st.matrixIndex;
}

void Pop(Stack& st, u32 count) {
  ASSERTMSG(count, "popCount");
  ASSERTMSG(st.pushIndex >= count, "m_pushIndex >= popCount");
  st.pushIndex -= count;
  st.matrixIndex = st.marks[st.pushIndex + 1];
}

void DiscardPushes(Stack& st, u32 count) {
  Push(st);
  ASSERTMSG(st.pushIndex >= count, "m_pushIndex >= popCount");
  st.pushIndex -= count;
  st.matrixIndex = st.marks[st.pushIndex];
}

void Load(Stack& st, const GrMatrix& m) {
  u32 index = st.marks[st.pushIndex] + 1;
  ASSERTMSG(index != MATRIX_COUNT, "m_matrixIndex != MATRIX_COUNT");
  st.matrixIndex = index;
  st.matrices[index] = m;
}

GrMatrix Identity() {
  GrMatrix m;
  return *GrMatrixIdentity(&m);
}

// The flags of a scale by s.
u32 ScaleFlags(const Coord3f& s) {
  float dxy = s.x - s.y;
  float dyz = s.y - s.z;
  return (dxy * dxy + dyz * dyz < 0.0001f) ? GR_MATRIX_SCALE
                                            : GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
}

// Maps a point of the projection's (x, y, w) space into the world.
Coord3f ClipToWorld(const Coord3f& c) {
  State& s = S();
  Coord3f q = GrMatrixTransformPoint(s.stacks[INVERSE].Top(), c);
  return GrMatrixInverseTransformPoint(s.stacks[GR_TRANSFORM_VIEW].Top(), q);
}

void Build(CGrTransformSnapshot* snap) {
  State& s = S();
  snap->IdAcquire(DDI_ID_TRANSFORM);
  snap->m_view = s.stacks[GR_TRANSFORM_VIEW].Top();
  snap->m_projection = s.stacks[GR_TRANSFORM_PROJECTION].Top();
  static const Coord3f kFar[5] = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
  Coord3f* p = snap->m_points;
  for (int i = 0; i < 5; ++i) {
    p[i] = ClipToWorld(kFar[i]);
  }
  if (!(snap->m_projection.flags & GR_MATRIX_ORTHOGRAPHIC)) {
    static const int kTriples[5][3] = {{1, 4, 0}, {2, 1, 0}, {3, 2, 0}, {4, 3, 0}, {1, 2, 3}};
    for (int k = 0; k < 5; ++k) {
      GrCalcTriangleNormal(&snap->m_planes[k], p[kTriples[k][0]], p[kTriples[k][1]],
                           p[kTriples[k][2]]);
    }
  } else {
    static const Coord3f kNear[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    Coord3f n[4];
    for (int i = 0; i < 4; ++i) {
      n[i] = ClipToWorld(kNear[i]);
    }
    GrCalcTriangleNormal(&snap->m_planes[0], p[1], p[4], n[3]);
    GrCalcTriangleNormal(&snap->m_planes[1], p[2], p[1], n[0]);
    GrCalcTriangleNormal(&snap->m_planes[2], p[3], p[2], n[1]);
    GrCalcTriangleNormal(&snap->m_planes[3], p[4], p[3], n[2]);
    GrCalcTriangleNormal(&snap->m_planes[4], p[3], p[4], p[1]);
  }
  Coord3f nearCentre = ClipToWorld({0, 0, NEAR_RATIO});
  Coord3f farCentre = {(p[1].x + p[2].x + p[3].x + p[4].x) * 0.25f,
                       (p[1].y + p[2].y + p[3].y + p[4].y) * 0.25f,
                       (p[1].z + p[2].z + p[3].z + p[4].z) * 0.25f};
  Coord3f d = GrVecSub(farCentre, nearCentre);
  snap->m_viewDepth = std::sqrt(GrVecDot(d, d));
}

GrPlane PlaneFrom(const Coord3f& n, const Coord3f& on, bool negate) {
  GrPlane plane = {n.x, n.y, n.z, -GrVecDot(n, on)};
  if (negate) {
    plane = {-plane.nx, -plane.ny, -plane.nz, -plane.d};
  }
  return plane;
}

}  // namespace IGrTrans

using namespace IGrTrans;

void GrTransformPush(u32 slot) {
  Enter(slot);
  Push(StackOf(slot));
  if (slot == GR_TRANSFORM_PROJECTION) Push(StackOf(INVERSE));
}

void GrTransformPop(u32 slot, u32 count) {
  Enter(slot);
  Pop(StackOf(slot), count);
  if (slot == GR_TRANSFORM_PROJECTION) Pop(StackOf(INVERSE), count);
}

void GrTransformDiscardPushes(u32 slot, u32 count) {
  Enter(slot);
  DiscardPushes(StackOf(slot), count);
  if (slot == GR_TRANSFORM_PROJECTION) DiscardPushes(StackOf(INVERSE), count);
}

void GrTransformLoadIdentity(u32 slot) {
  Enter(slot);
  Load(StackOf(slot), Identity());
  if (slot == GR_TRANSFORM_PROJECTION) Load(StackOf(INVERSE), Identity());
}

void GrTransformLoadMatrix(u32 slot, const GrMatrix& m) {
  Enter(slot);
  Load(StackOf(slot), m);
  if (slot == GR_TRANSFORM_PROJECTION) {
    // Keeps the inverse stack true for a projection loaded whole.
    GrMatrix inverse = m;
    GrMatrixInvert(&inverse);
    Load(StackOf(INVERSE), inverse);
  }
}

void GrTransformLoadInverse(u32 slot) {
  Enter(slot);
  Stack& st = StackOf(slot);
  ASSERTMSG(st.pushIndex >= 1, "m_pushIndex >= popCount");
  u32 mark = st.marks[st.pushIndex];
  ASSERTMSG(mark + 1 != MATRIX_COUNT, "m_matrixIndex != MATRIX_COUNT");
  GrMatrix result;
  if (slot == GR_TRANSFORM_PROJECTION) {
    Stack& inv = StackOf(INVERSE);
    u32 invMark = inv.marks[inv.pushIndex];
    GrMatrix invResult;
    GrMatrixMultiply(&result, inv.Top(), st.matrices[mark]);
    GrMatrixMultiply(&invResult, inv.matrices[invMark], st.Top());
    --inv.pushIndex;
    inv.matrixIndex = invMark + 1;
    inv.matrices[inv.matrixIndex] = invResult;
  } else {
    GrMatrix topInverse = st.Top();
    if (topInverse.flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR)) {
      GrMatrixInvert(&topInverse);
    } else {
      GrMatrixInvertRigid(&topInverse);
    }
    GrMatrixMultiply(&result, topInverse, st.matrices[mark]);
  }
  --st.pushIndex;
  st.matrixIndex = mark + 1;
  st.matrices[st.matrixIndex] = result;
}

const GrMatrix* GrTransformGetTop(u32 slot) {
  ASSERTMSG(slot < GR_TRANSFORMS, "transform < GR_TRANSFORMS");
  return &StackOf(slot).Top();
}

u32 GrTransformGetTopIndex(u32 slot) {
  ASSERTMSG(slot < GR_TRANSFORMS, "transform < GR_TRANSFORMS");
  return StackOf(slot).matrixIndex;
}

u32 GrTransformGetPushIndex(u32 slot) {
  ASSERTMSG(slot < GR_TRANSFORMS, "transform < GR_TRANSFORMS");
  return StackOf(slot).pushIndex;
}

const GrMatrix* GrTransformGetInverseProjection() {
  return &StackOf(INVERSE).Top();
}

void GrTransformTranslate(u32 slot, const Coord3f& t) {
  Enter(slot);
  Stack& st = StackOf(slot);
  if (st.TopProtected()) {
    GrMatrixTranslateLocal(NextEntry(st), st.Top(), t);
    ++st.matrixIndex;
  } else {
    GrMatrixTranslateLocal(&st.Top(), st.Top(), t);
  }
  if (slot == GR_TRANSFORM_PROJECTION) {
    Stack& inv = StackOf(INVERSE);
    Coord3f minus = {-t.x, -t.y, -t.z};
    if (inv.TopProtected()) {
      GrMatrixTranslateWorld(NextEntry(inv), inv.Top(), minus);
      ++inv.matrixIndex;
    } else {
      GrMatrixTranslateWorld(&inv.Top(), inv.Top(), minus);
    }
  }
}

void GrTransformRotate(u32 slot, float angle, const Coord3f& axis) {
  Enter(slot);
  float magSq = GrVecDot(axis, axis);
  ASSERTMSG(std::fabs(magSq - 1.0f) < 0.02f, "fabs(magSq - 1.0f) < 0.02f");
  float c = std::cos(angle);
  float s = std::sin(angle);
  float k = 1.0f - c;
  float x = axis.x, y = axis.y, z = axis.z;
  const GrRow rows[3] = {{c + k * x * x, k * x * y + s * z, k * x * z - s * y, 0},
                         {k * x * y - s * z, c + k * y * y, k * y * z + s * x, 0},
                         {k * x * z + s * y, k * y * z - s * x, c + k * z * z, 0}};
  const GrRow inverse[3] = {{rows[0].x, rows[1].x, rows[2].x, 0},
                            {rows[0].y, rows[1].y, rows[2].y, 0},
                            {rows[0].z, rows[1].z, rows[2].z, 0}};
  Multiply(slot, rows, GR_MATRIX_ROTATE, inverse);
}

void GrTransformMultiplyAxes(u32 slot, const GrRow& r0, const GrRow& r1, const GrRow& r2) {
  Enter(slot);
  const GrRow rows[3] = {r0, r1, r2};
  GrRow inverse[3] = {{r0.x, r1.x, r2.x, 0}, {r0.y, r1.y, r2.y, 0}, {r0.z, r1.z, r2.z, 0}};
  for (GrRow& row : inverse) {
    row.w = -(row.x * r0.w + row.y * r1.w + row.z * r2.w);
  }
  Multiply(slot, rows, GR_MATRIX_ROTATE, inverse);
}

void GrTransformScale(u32 slot, const Coord3f& s) {
  Enter(slot);
  if (slot != GR_TRANSFORM_TEXTURE && slot != GR_TRANSFORM_PERTURB) {
    ASSERTMSG(s.x > 0, "scale.x > 0");
    ASSERTMSG(s.y > 0, "scale.y > 0");
    ASSERTMSG(s.z > 0, "scale.z > 0");
  }
  ASSERTMSG(slot != GR_TRANSFORM_VIEW, "transform != GR_TRANSFORM_VIEW");
  const GrRow rows[3] = {{s.x, 0, 0, 0}, {0, s.y, 0, 0}, {0, 0, s.z, 0}};
  GrRow inverse[3] = {};
  if (slot == GR_TRANSFORM_PROJECTION) {
    ASSERTMSG(s.x, "scale.x");
    ASSERTMSG(s.y, "scale.y");
    ASSERTMSG(s.z, "scale.z");
    inverse[0] = {1.0f / s.x, 0, 0, 0};
    inverse[1] = {0, 1.0f / s.y, 0, 0};
    inverse[2] = {0, 0, 1.0f / s.z, 0};
  }
  Multiply(slot, rows, ScaleFlags(s), inverse);
}

void GrTransformScaleUniform(u32 slot, float s) {
  Enter(slot);
  if (slot != GR_TRANSFORM_TEXTURE) {
    ASSERTMSG(s > 0, "scale > 0");
    ASSERTMSG(s < 10000.0f, "scale < 10000.0f");
  }
  ASSERTMSG(slot != GR_TRANSFORM_VIEW, "transform != GR_TRANSFORM_VIEW");
  const GrRow rows[3] = {{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}};
  GrRow inverse[3] = {};
  if (slot == GR_TRANSFORM_PROJECTION) {
    ASSERTMSG(s, "scale");
    float r = 1.0f / s;
    inverse[0] = {r, 0, 0, 0};
    inverse[1] = {0, r, 0, 0};
    inverse[2] = {0, 0, r, 0};
  }
  Multiply(slot, rows, GR_MATRIX_SCALE, inverse);
}

void GrTransformScaleTranslate(u32 slot, const Coord3f& s, const Coord3f& t) {
  Enter(slot);
  if (slot != GR_TRANSFORM_TEXTURE) {
    ASSERTMSG(s.x > 0, "scale.x > 0");
    ASSERTMSG(s.y > 0, "scale.y > 0");
    ASSERTMSG(s.z > 0, "scale.z > 0");
  }
  ASSERTMSG(slot != GR_TRANSFORM_VIEW, "transform != GR_TRANSFORM_VIEW");
  const GrRow rows[3] = {{s.x, 0, 0, t.x}, {0, s.y, 0, t.y}, {0, 0, s.z, t.z}};
  GrRow inverse[3] = {};
  if (slot == GR_TRANSFORM_PROJECTION) {
    ASSERTMSG(s.x, "scale.x");
    ASSERTMSG(s.y, "scale.y");
    ASSERTMSG(s.z, "scale.z");
    inverse[0] = {1.0f / s.x, 0, 0, -t.x / s.x};
    inverse[1] = {0, 1.0f / s.y, 0, -t.y / s.y};
    inverse[2] = {0, 0, 1.0f / s.z, -t.z / s.z};
  }
  Multiply(slot, rows, ScaleFlags(s), inverse);
}

void GrTransformMapRect(u32 slot, const GrRect& source, const GrRect& dest, const float offset[2],
                        const float scale[2], bool twoD) {
  Enter(slot);
  ASSERTMSG(slot != GR_TRANSFORM_VIEW, "transform != GR_TRANSFORM_VIEW");
  float sx = (dest.x1 - dest.x0) / (source.x1 - source.x0) * scale[0];
  float sy = (dest.y1 - dest.y0) / (source.y1 - source.y0) * scale[1];
  float tx = ((dest.x1 + dest.x0) - (source.x1 + source.x0)) * 0.5f + offset[0];
  float ty = ((dest.y1 + dest.y0) - (source.y1 + source.y0)) * 0.5f + offset[1];
  u32 flags = 0;
  if (!(sx == 1 && sy == 1)) {
    flags = sx == sy ? GR_MATRIX_SCALE : GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
  }
  if (twoD && (tx != 0 || ty != 0)) {
    flags |= GR_MATRIX_SHEAR;
  }
  float itx = -tx / sx;
  float ity = -ty / sy;
  GrRow rows[3];
  GrRow inverse[3];
  if (!twoD) {
    rows[0] = {sx, 0, 0, tx};
    rows[1] = {0, sy, 0, ty};
    inverse[0] = {1.0f / sx, 0, 0, itx};
    inverse[1] = {0, 1.0f / sy, 0, ity};
  } else {
    rows[0] = {sx, 0, tx, 0};
    rows[1] = {0, sy, ty, 0};
    inverse[0] = {1.0f / sx, 0, itx, 0};
    inverse[1] = {0, 1.0f / sy, ity, 0};
  }
  rows[2] = {0, 0, 1, 0};
  inverse[2] = {0, 0, 1, 0};
  Multiply(slot, rows, flags, inverse);
}

void GrTransformMultiplyViewInverse(u32 slot) {
  Enter(slot);
  GrMatrix viewTop = StackOf(GR_TRANSFORM_VIEW).Top();
  GrMatrix viewInverse = viewTop;
  GrMatrixInvertRigid(&viewInverse);
  Stack& st = StackOf(slot);
  GrMatrixMultiply(NextEntry(st), st.Top(), viewInverse);
  ++st.matrixIndex;
  if (slot == GR_TRANSFORM_PROJECTION) {
    Stack& inv = StackOf(INVERSE);
    GrMatrixMultiply(NextEntry(inv), viewTop, inv.Top());
    ++inv.matrixIndex;
  }
}

void GrTransformStrip(u32 slot, u32 stripFlags) {
  Enter(slot);
  for (Stack* st : {&StackOf(slot), slot == GR_TRANSFORM_PROJECTION ? &StackOf(INVERSE) : nullptr}) {
    if (!st) continue;
    if (st->TopProtected()) {
      *NextEntry(*st) = st->Top();
      ++st->matrixIndex;
    }
    GrMatrixStrip(&st->Top(), stripFlags);
  }
}

void GrTransformPoints(u32 slot, bool inverse, u32 count, Coord3f* points) {
  ASSERTMSG(slot < GR_TRANSFORMS, "transform < GR_TRANSFORMS");
  const GrMatrix& top = StackOf(slot).Top();
  for (u32 i = 0; i < count; ++i) {
    if (!inverse) {
      points[i] = GrMatrixTransformPoint(top, points[i]);
    } else if (slot == GR_TRANSFORM_PROJECTION) {
      points[i] = GrMatrixTransformPoint(StackOf(INVERSE).Top(), points[i]);
    } else {
      points[i] = GrMatrixInverseTransformPoint(top, points[i]);
    }
  }
}

void GrTransformNormals(u32 slot, bool inverse, u32 count, Coord3f* vectors) {
  ASSERTMSG(slot < GR_TRANSFORMS, "transform < GR_TRANSFORMS");
  const GrMatrix& top = StackOf(slot).Top();
  for (u32 i = 0; i < count; ++i) {
    if (!inverse) {
      vectors[i] = GrMatrixRotateVector(top, vectors[i]);
    } else if (slot == GR_TRANSFORM_PROJECTION) {
      vectors[i] = GrMatrixRotateVector(StackOf(INVERSE).Top(), vectors[i]);
    } else {
      vectors[i] = GrMatrixInverseTransformVector(top, vectors[i]);
    }
  }
}

void GrTransformFrustum(u32 slot, const GrRect& rect, float far) {
  Enter(slot);
  ASSERTMSG(slot != GR_TRANSFORM_VIEW, "transform != GR_TRANSFORM_VIEW");
  float w = rect.x1 - rect.x0;
  float h = rect.y1 - rect.y0;
  float a = -(rect.x1 + rect.x0) / (w * far);
  float c = -(rect.y1 + rect.y0) / (h * far);
  const GrRow rows[3] = {{2.0f / w, 0, a, 0}, {0, 2.0f / h, c, 0}, {0, 0, 1.0f / far, 0}};
  const GrRow inverse[3] = {{w / 2.0f, 0, -a * far * w / 2.0f, 0},
                            {0, h / 2.0f, -c * far * h / 2.0f, 0},
                            {0, 0, far, 0}};
  u32 flags = GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
  if (a != 0 || c != 0) {
    flags |= GR_MATRIX_SHEAR;
  }
  Multiply(slot, rows, flags, inverse);
}

void GrTransformOrtho(u32 slot, const GrRect& rect, float depth) {
  Enter(slot);
  float w = rect.x1 - rect.x0;
  float h = rect.y1 - rect.y0;
  const GrRow rows[3] = {{2.0f / w, 0, 0, -(rect.x1 + rect.x0) / w},
                         {0, 2.0f / h, 0, -(rect.y1 + rect.y0) / h},
                         {0, 0, 1.0f / depth, 0}};
  const GrRow inverse[3] = {{w / 2.0f, 0, 0, (rect.x1 + rect.x0) / 2.0f},
                            {0, h / 2.0f, 0, (rect.y1 + rect.y0) / 2.0f},
                            {0, 0, depth, 0}};
  Multiply(slot, rows, GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_ORTHOGRAPHIC,
           inverse);
}

void GrTransformPerspectiveAspect(u32 slot, float fov, float far, float aspect,
                                  EGrPerspectiveType type) {
  float t = std::tan(fov * 0.5f);
  float halfWidth = 0;
  float halfHeight = 0;
  switch (type) {
    case GR_PERSPECTIVE_DIAGONAL: {
      float clamped = aspect < 1.777778f ? aspect : 1.777778f;
      halfHeight = far * t / std::sqrt(clamped * clamped + 1.0f);
      halfWidth = halfHeight * aspect;
      break;
    }
    case GR_PERSPECTIVE_HORIZONTAL:
      halfWidth = far * t;
      halfHeight = halfWidth / aspect;
      break;
    case GR_PERSPECTIVE_VERTICAL:
      halfHeight = far * t;
      halfWidth = aspect * halfHeight;
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'EGrPerspectiveType'");
  }
  GrTransformFrustum(slot, {-halfWidth, -halfHeight, halfWidth, halfHeight}, far);
}

void GrTransformPerspective(u32 slot, float fov, float far, EGrPerspectiveType type) {
  u32 width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
  u32 height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
  float aspect = (width && height) ? float(width) / float(height) : 1.0f;
  GrTransformPerspectiveAspect(slot, fov, far, aspect, type);
}

float GrTransformConvertFieldOfView(float fov, float aspect, EGrPerspectiveType from,
                                    EGrPerspectiveType to) {
  ASSERTMSG(from <= GR_PERSPECTIVE_VERTICAL && to <= GR_PERSPECTIVE_VERTICAL,
            "No valid case for switch variable 'EGrPerspectiveType'");
  if (from == to) {
    return fov;
  }
  float d = std::sqrt(aspect * aspect + 1.0f);
  // What each convention's angle spans, at unit distance across the
  // vertical: the diagonal d, the width aspect, the height 1.
  const float span[3] = {d, aspect, 1.0f};
  float b = span[from];
  float c = span[to];
  return 2.0f * std::atan2(c, b / std::tan(fov * 0.5f));
}

void GrTransformLookAt(u32 slot, const Coord3f& eye, const Coord3f& target, const Coord3f& up) {
  Enter(slot);
  float upMag = std::sqrt(GrVecDot(up, up));
  ASSERTMSG(std::fabs(upMag - 1.0f) < 0.01f, "fabs(upMag - 1.0f) < 0.01f");
  Coord3f forward = GrVecNormalize(GrVecSub(target, eye));
  Coord3f right = GrVecNormalize(GrVecCross(up, forward));
  Coord3f second = GrVecNormalize(GrVecCross(forward, right));
  const GrRow rows[3] = {{right.x, right.y, right.z, -GrVecDot(right, eye)},
                         {second.x, second.y, second.z, -GrVecDot(second, eye)},
                         {forward.x, forward.y, forward.z, -GrVecDot(forward, eye)}};
  const GrRow inverse[3] = {{right.x, second.x, forward.x, eye.x},
                            {right.y, second.y, forward.y, eye.y},
                            {right.z, second.z, forward.z, eye.z}};
  Multiply(slot, rows, GR_MATRIX_ROTATE, inverse);
}

void GrTransformGetFieldOfViewTangents(float out[2]) {
  const GrMatrix& p = StackOf(GR_TRANSFORM_PROJECTION).Top();
  out[0] = p.m22 / p.m00;
  out[1] = p.m22 / p.m11;
}

void GrTransformUnprojectPoint(Coord3f* out, float x, float y, bool farPlane) {
  float u = farPlane ? 1.0f : NEAR_RATIO;
  *out = ClipToWorld({x * u, y * u, u});
}

void GrTransformUnprojectRay(Coord3f* out, float x, float y) {
  *out = {x, y, 1};
  Coord3f q = GrMatrixRotateVector(StackOf(INVERSE).Top(), *out);
  Coord3f r = GrMatrixInverseTransformVector(StackOf(GR_TRANSFORM_VIEW).Top(), q);
  float k = GrVecDot(r, r);
  MathFastRsqrt(&k);
  *out = GrVecScale(r, k);
}

void GrTransformPerspectiveTo4x4(const GrMatrix& p, float out[16]) {
  const float k = 1.0009775f;
  float (*m)[4] = reinterpret_cast<float (*)[4]>(out);
  const float rows[3][4] = {{p.m00, p.m01, p.m02, p.m03},
                            {p.m10, p.m11, p.m12, p.m13},
                            {p.m20, p.m21, p.m22, p.m23}};
  for (int r = 0; r < 4; ++r) {
    m[r][0] = rows[0][r];
    m[r][1] = rows[1][r];
    m[r][3] = rows[2][r];
    m[r][2] = r < 3 ? k * rows[2][r] : k * (rows[2][3] - NEAR_RATIO);
  }
  if (m[2][3] != 1.0f) {
    float q = m[2][3];
    ASSERTMSG(q, "m[2][3]");
    for (int i = 0; i < 16; ++i) {
      out[i] /= q;
    }
    m[2][3] = 1.0f;
  }
  ASSERTMSG(m[0][3] == 0, "m[0][3] == 0");
  ASSERTMSG(m[1][3] == 0, "m[1][3] == 0");
  ASSERTMSG(m[2][3] == 1, "m[2][3] == 1");
  ASSERTMSG(m[3][3] == 0, "m[3][3] == 0");
}

void GrTransformProjectPoints(u32 count, float (*points)[4]) {
  float m[4][4];
  GrTransformPerspectiveTo4x4(StackOf(GR_TRANSFORM_PROJECTION).Top(), &m[0][0]);
  for (u32 i = 0; i < count; ++i) {
    const float v[4] = {points[i][0], points[i][1], points[i][2], points[i][3]};
    for (int j = 0; j < 4; ++j) {
      points[i][j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + v[3] * m[3][j];
    }
  }
}

CGrTransformSnapshot* IGrTransformGetCurrent() {
  State& s = S();
  if (s.current) {
    return s.current;
  }
  ASSERT(IGrDeviceGetCount());
  CGrTransformSnapshot* snap;
  if (!s.spares.empty()) {
    snap = s.spares.back();  // still holds its one reference
    s.spares.pop_back();
  } else {
    snap = new CGrTransformSnapshot;
    snap->m_refCount.store(1);
  }
  s.current = snap;
  ASSERTMSG(snap->m_refCount.load() == 1, "m_current->GetRefCount() == 1");
  Build(snap);
  return snap;
}

void IGrTransformAddRef(CGrTransformSnapshot* snapshot) {
  snapshot->m_refCount.fetch_add(1);
}

void IGrTransformRelease(CGrTransformSnapshot* snapshot) {
  if (snapshot->m_refCount.load() != 1) {
    s32 prevCount = snapshot->m_refCount.fetch_sub(1);
    ASSERT(prevCount);
    return;
  }
  snapshot->IdRelease();
  snapshot->m_occluders.clear();
  S().spares.push_back(snapshot);
}

u32 IGrTransformGetId(const CGrTransformSnapshot* snapshot) {
  return snapshot->m_id;
}

void IGrTransformGetFrustum(const CGrTransformSnapshot* snapshot, const GrPlane** planes,
                            const Coord3f** points) {
  *planes = snapshot->m_planes;
  *points = snapshot->m_points;
}

void IGrTransformGetCullData(const CGrTransformSnapshot* snapshot, u32* id,
                             const GrPlane** planes, float* viewDepth, u32* occluderPlaneCount,
                             const GrPlane** occluderPlanes) {
  *id = snapshot->m_id;
  *planes = snapshot->m_planes;
  *viewDepth = snapshot->m_viewDepth;
  *occluderPlaneCount = u32(snapshot->m_occluders.size());
  *occluderPlanes = snapshot->m_occluders.data();
}

const GrMatrix* IGrTransformGetView(const CGrTransformSnapshot* snapshot) {
  return &snapshot->m_view;
}

const GrMatrix* IGrTransformGetProjection(const CGrTransformSnapshot* snapshot) {
  return &snapshot->m_projection;
}

CGrTransformSnapshot* IGrTransformFromId(u32 transformId) {
  return GrIdGet<CGrTransformSnapshot>(DDI_ID_TRANSFORM, transformId);
}

void GrTransformSetCurrentParam(u32 count, const Coord3f* points) {
  GrTransformSetOccluders(count, reinterpret_cast<const Coord3f(*)[4]>(points));
}

void GrTransformSetMatrixFlags(u32 slot, u32 flags) {
  Enter(slot);
  Stack& st = StackOf(slot);
  if (st.TopProtected()) {
    *NextEntry(st) = st.Top();
    ++st.matrixIndex;
    if (slot == GR_TRANSFORM_PROJECTION) {
      Stack& inv = StackOf(INVERSE);
      *NextEntry(inv) = inv.Top();
      ++inv.matrixIndex;
    }
  }
  st.Top().flags = flags;
}

void GrTransformSetOccluders(u32 count, const Coord3f (*quads)[4]) {
  CGrTransformSnapshot* snap = IGrTransformGetCurrent();
  Coord3f eye = GrMatrixInverseTransformPoint(snap->m_view, {0, 0, 0});
  snap->m_occluders.resize(size_t(count) * 5);
  GrPlane* out = snap->m_occluders.data();
  for (u32 i = 0; i < count; ++i) {
    const Coord3f* q = quads[i];
    Coord3f n = GrVecNormalizeFast(GrVecCross(GrVecSub(q[2], q[1]), GrVecSub(q[0], q[1])));
    bool flipped = GrVecDot(n, GrVecSub(eye, q[0])) < 0;
    *out++ = PlaneFrom(n, q[0], flipped);
    for (int k = 0; k < 4; ++k) {
      const Coord3f& a = q[k];
      const Coord3f& b = q[(k + 1) % 4];
      Coord3f e = GrVecNormalizeFast(GrVecCross(GrVecSub(b, a), GrVecSub(eye, a)));
      *out++ = PlaneFrom(e, eye, flipped);
    }
  }
}

void IGrTransformShutdown() {
  State& s = S();
  if (s.current) {
    CGrTransformSnapshot* current = s.current;
    s.current = nullptr;
    IGrTransformRelease(current);
  }
  while (!s.spares.empty()) {
    CGrTransformSnapshot* curr = s.spares.back();
    s.spares.pop_back();
    ASSERTMSG(curr->m_id == DDI_INVALID_ID, "curr->GetId() == DDI_INVALID_ID");
    ASSERTMSG(curr->m_type == DDI_IDS, "curr->GetType() == DDI_IDS");
    ASSERTMSG(curr->m_refCount.load() == 1, "curr->GetRefCount() == 1");
    curr->m_refCount.store(0);
    delete curr;
  }
}

void DdiTransformGetMatrix(u32 transformId, float view[16], float projection[16], Coord3f* eye) {
  auto* snap = GrIdGet<CGrTransformSnapshot>(DDI_ID_TRANSFORM, transformId);
  GrMatrixTo4x4(snap->m_view, view);
  *eye = GrMatrixInverseTransformPoint(snap->m_view, {0, 0, 0});
  if (snap->m_projection.flags & GR_MATRIX_ORTHOGRAPHIC) {
    GrMatrixTo4x4(snap->m_projection, projection);
  } else {
    GrTransformPerspectiveTo4x4(snap->m_projection, projection);
  }
}
