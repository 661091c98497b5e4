#include "engine/gr/grgeoset.h"

#include <atomic>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grid.h"
#include "engine/gr/grtrans.h"

namespace IGrGeoset {

constexpr u32 GEOSET_KEY = HandleKey("grgm");
constexpr float TOLERANCE = 0.1f;
constexpr float INF = std::numeric_limits<float>::infinity();

// The immutable block a geoset refers to.
struct CGrGeosetData {
  std::atomic<u32> refCount{0};
  TArray<u16> indices;
  u32 groupCount = 1;
  u32 verticesInUse = 0;
  TArray<u8> vertices;
  std::vector<u32> groupVertexCounts;
  std::vector<u32> groupTransformCounts;
  std::vector<u32> transformIndices;
  GR_FVF fvf = 0;
  u32 vertexCount = 0;
  u32 vertexSize = 0;
  u32 transformCount = 0;
};

void AddRef(CGrGeosetData* data) {
  data->refCount.fetch_add(1);
}

void Release(CGrGeosetData* data) {
  if (data->refCount.fetch_sub(1) == 1) {
    delete data;
  }
}

// Counts by component, as the geometry code always has.
u32 CountVertexSize(GR_FVF fvf) {
  u32 size = 0;
  for (GR_FVF bit : {GR_FVF_POSITION, GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BITANGENT,
                     GR_FVF_TANGENT_FRAME}) {
    if (fvf & bit) size += 12;
  }
  if (fvf & GR_FVF_GROUP) size += 4;
  if (fvf & GR_FVF_DIFFUSE) size += 4;
  return size + 8 * GR_FVF_TEXCOORD_COUNT(fvf);
}

CGrGeosetData* CopyData(const CGrGeosetData& src) {
  auto* dst = new CGrGeosetData;
  ASSERT(dst != &src);
  ASSERTMSG(dst->refCount.load() == 0, "dst->GetRefCount() == 0");
  dst->indices = src.indices;
  dst->groupCount = src.groupCount;
  dst->verticesInUse = src.verticesInUse;
  dst->vertices = src.vertices;
  dst->groupVertexCounts = src.groupVertexCounts;
  dst->groupTransformCounts = src.groupTransformCounts;
  dst->transformIndices = src.transformIndices;
  dst->fvf = src.fvf;
  dst->vertexCount = src.vertexCount;
  dst->vertexSize = src.vertexSize;
  dst->transformCount = src.transformCount;
  return dst;
}

void SetIndexData(CGrGeosetData* data, u32 indexCount, u16* indices, u32 flags) {
  if (flags & GR_GEOSET_TAKE_INDICES) {
    data->indices.Attach(indices, indexCount);
  } else {
    data->indices.Assign(indices, indexCount);
  }
}

// Scratch arrays shared by every query.
std::vector<Coord3f> s_positions;
std::vector<u8> s_codes;

enum class Kind { Ray, Cylinder, Cone };

struct Query {
  Kind kind;
  float size;  // radius of the cylinder or spread of the cone
};

float EdgeSide(float ax, float ay, float bx, float by, float px, float py) {
  // ((b - a) x (p - a)).z
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

bool InsideProjection(const Coord3f* p, float x, float y) {
  for (int k = 0; k < 3; ++k) {
    const Coord3f& a = p[k];
    const Coord3f& b = p[(k + 1) % 3];
    if (EdgeSide(a.x, a.y, b.x, b.y, x, y) > 0) {
      return false;
    }
  }
  return true;
}

void RayTriangle(const Coord3f* p, float* dist) {
  if (!InsideProjection(p, 0, 0)) {
    return;
  }
  // Positions come from model files: a triangle with one that is not a
  // finite number has no plane, and the ray passes it.
  Coord3f n = GrVecNormalizeFast(GrVecCross(GrVecSub(p[2], p[1]), GrVecSub(p[0], p[1])));
  if (std::isnan(n.z)) return;
  float minZ = std::fmin(p[0].z, std::fmin(p[1].z, p[2].z));
  float maxZ = std::fmax(p[0].z, std::fmax(p[1].z, p[2].z));
  float depth = minZ;
  if (n.z != 0) {
    float z = GrVecDot(n, p[0]) / n.z;
    if (std::isnan(z)) return;
    depth = z < minZ ? minZ : (z > maxZ ? maxZ : z);
  }
  if (depth < *dist) *dist = depth;
}

// The body's test of a point: negative or zero inside.
float BodyValue(const Query& q, float x, float y, float z) {
  float bound = q.kind == Kind::Cone ? q.size * z : q.size;
  return x * x + y * y - bound * bound;
}

bool InsideBody(const Query& q, const Coord3f& p) {
  return BodyValue(q, p.x, p.y, p.z) <= 0 && (q.kind != Kind::Cone || p.z >= 0);
}

// The smallest depth of the part of edge a + u.e (u in 0..1) inside the
// body, or +infinity.
float EdgeCandidate(const Query& q, const Coord3f& a, const Coord3f& b) {
  Coord3f e = GrVecSub(b, a);
  float s2 = q.kind == Kind::Cone ? q.size * q.size : 0;
  float A = e.x * e.x + e.y * e.y - s2 * e.z * e.z;
  float B = 2 * (a.x * e.x + a.y * e.y - s2 * a.z * e.z);
  float C = a.x * a.x + a.y * a.y - (q.kind == Kind::Cone ? s2 * a.z * a.z : q.size * q.size);
  float roots[2];
  int rootCount = 0;
  if (A == 0) {
    if (q.kind == Kind::Cylinder) {
      // Parallel to the axis: the nearer end.
      return std::fmin(a.z, b.z);
    }
    if (B != 0) {
      float sign = B > 0 ? 1.0f : -1.0f;
      roots[rootCount++] = 2 * C / (-sign * std::sqrt(B * B) - B);
    }
  } else {
    float disc = B * B - 4 * A * C;
    if (disc < 0) {
      return INF;
    }
    float root = std::sqrt(disc);
    float u1 = (-B - root) / (2 * A);
    float u2 = (-B + root) / (2 * A);
    roots[rootCount++] = std::fmin(u1, u2);
    roots[rootCount++] = std::fmax(u1, u2);
  }
  if (A != 0 && rootCount == 0) {
    return INF;
  }
  // Split 0..1 at the roots inside it; every piece whose middle is inside
  // the body contributes its nearer end.
  float cuts[4] = {0};
  int cutCount = 1;
  for (int i = 0; i < rootCount; ++i) {
    if (roots[i] > 0 && roots[i] < 1) cuts[cutCount++] = roots[i];
  }
  cuts[cutCount++] = 1;
  float best = INF;
  for (int i = 0; i + 1 < cutCount; ++i) {
    float mid = (cuts[i] + cuts[i + 1]) * 0.5f;
    Coord3f pm = GrVecAdd(a, GrVecScale(e, mid));
    if (!InsideBody(q, pm)) continue;
    float z0 = a.z + cuts[i] * e.z;
    float z1 = a.z + cuts[i + 1] * e.z;
    best = std::fmin(best, std::fmin(z0, z1));
  }
  return best;
}

void BodyTriangle(const Query& q, const Coord3f* p, float* dist) {
  float minZ = std::fmin(p[0].z, std::fmin(p[1].z, p[2].z));
  if (minZ >= *dist) {
    return;
  }
  if (InsideBody(q, p[0]) && InsideBody(q, p[1]) && InsideBody(q, p[2])) {
    *dist = minZ;
    return;
  }
  float plane[4];
  MathPlaneFromPoints(plane, &p[0].x, &p[1].x, &p[2].x);
  float nx = plane[0], ny = plane[1], nz = plane[2], d = plane[3];
  if (nz != 0) {
    float lenXY = std::sqrt(nx * nx + ny * ny);
    float cx = 0, cy = 0, t;
    if (q.kind == Kind::Cylinder) {
      if (lenXY != 0) {
        cx = -nx / lenXY * q.size;
        cy = -ny / lenXY * q.size;
        t = -(cx * nx + cy * ny + d) / nz;
      } else {
        t = -nz * d;
      }
    } else {
      if (lenXY != 0) {
        float t0 = -d / nz;
        float k = lenXY / nz;
        float bigB = t0 * q.size / (1 - k * q.size);
        t = t0 + k * bigB;
        cx = -bigB * nx / lenXY;
        cy = -bigB * ny / lenXY;
      } else {
        t = -nz * d;
      }
    }
    if (t >= *dist) {
      return;
    }
    if (InsideProjection(p, cx, cy)) {
      *dist = t;
      return;
    }
  }
  for (int k = 0; k < 3; ++k) {
    float candidate = EdgeCandidate(q, p[k], p[(k + 1) % 3]);
    if (candidate < *dist) *dist = candidate;
  }
  ASSERTMSG(minZ <= *dist + TOLERANCE, "minDist <= *dist + TOLERANCE");
}

u8 Outcode(const Query& q, const Coord3f& p, float far) {
  u8 code = 0;
  if (q.kind == Kind::Cone && p.z <= 0) {
    code = 16 | (p.x < 0 ? 1 : 2) | (p.y < 0 ? 4 : 8);
  } else {
    float lo = q.kind == Kind::Ray ? 0 : -(q.kind == Kind::Cone ? q.size * p.z : q.size);
    float hi = -lo;
    if (q.kind == Kind::Ray) {
      code |= p.x < 0 ? 1 : 2;
      code |= p.y < 0 ? 4 : 8;
    } else {
      if (p.x < lo) code |= 1;
      if (p.x > hi) code |= 2;
      if (p.y < lo) code |= 4;
      if (p.y > hi) code |= 8;
    }
    if (p.z < 0) code |= 16;
  }
  if (p.z > far) code |= 32;
  return code;
}

// Places the vertices in ray space and runs the query; hits (when given)
// collects every triangle that is met.
bool RunQuery(const CGrGeosetData& data, const GrMatrix* groupMatrices, bool sameMatrixForAll,
              const Coord3f& start, const Coord3f& dir, const Query& q, float* dist,
              std::vector<Coord3f>* hits) {
  Coord3f up = std::fabs(dir.y) > std::fabs(dir.x) ? Coord3f{1, 0, 0} : Coord3f{0, 1, 0};
  Coord3f x = GrVecNormalize(GrVecCross(up, dir));
  Coord3f y = GrVecNormalize(GrVecCross(dir, x));
  GrMatrix frame = {x.x,   x.y,   x.z,   -GrVecDot(x, start),  y.x, y.y, y.z,
                    -GrVecDot(y, start), dir.x, dir.y, dir.z, -GrVecDot(dir, start), 0};
  u32 count = data.vertexCount;
  if (s_positions.size() < count) {
    s_positions.resize(count);
    s_codes.resize(count);
  }
  float far = hits ? INF : *dist;
  const u8* v = data.vertices.Ptr();
  u32 vertex = 0;
  u8 all = 0x3F;
  for (u32 g = 0; g < data.groupCount; ++g) {
    GrMatrix placed;
    GrMatrixMultiply(&placed, frame, groupMatrices[sameMatrixForAll ? 0 : g]);
    for (u32 i = 0; i < data.groupVertexCounts[g]; ++i, ++vertex) {
      Coord3f p;
      std::memcpy(&p, v + size_t(vertex) * data.vertexSize, 12);
      s_positions[vertex] = GrMatrixTransformPoint(placed, p);
      s_codes[vertex] = Outcode(q, s_positions[vertex], far);
      all &= s_codes[vertex];
    }
  }
  if (all) {
    return false;
  }
  count = vertex;  // vertices of the groups in use
  float startDist = *dist;
  const u16* idx = data.indices.Ptr();
  u32 triangles = data.indices.Count() / 3;
  for (u32 t = 0; t < triangles; ++t) {
    u16 i0 = idx[3 * t], i1 = idx[3 * t + 1], i2 = idx[3 * t + 2];
    if (i0 >= count || i1 >= count || i2 >= count) continue;
    if (s_codes[i0] & s_codes[i1] & s_codes[i2] & 0x3F) continue;
    const Coord3f p[3] = {s_positions[i0], s_positions[i1], s_positions[i2]};
    if ((p[0].y - p[1].y) * (p[2].x - p[1].x) - (p[2].y - p[1].y) * (p[0].x - p[1].x) > 0) {
      continue;
    }
    float depth = hits ? INF : *dist;
    if (q.kind == Kind::Ray) {
      RayTriangle(p, &depth);
    } else {
      BodyTriangle(q, p, &depth);
    }
    if (hits) {
      if (depth != INF) {
        const u8* base = data.vertices.Ptr();
        for (u16 i : {i0, i1, i2}) {
          Coord3f pos;
          std::memcpy(&pos, base + size_t(i) * data.vertexSize, 12);
          hits->push_back(pos);
        }
      }
    } else {
      *dist = depth;
    }
  }
  return *dist < startDist;
}

}  // namespace IGrGeoset

using namespace IGrGeoset;

class CGrGeoset : public CDdiIdObject {
 public:
  CGrGeoset() : CDdiIdObject(DDI_ID_BUFFER) {}
  ~CGrGeoset() override {
    if (m_data) Release(m_data);
  }
  void Publish(CGrGeosetData* data) {
    AddRef(data);
    if (m_data) Release(m_data);
    m_data = data;
  }
  CGrGeosetData* m_data = nullptr;
};

// Named after the file: the library's files compile in batches.
namespace grgeoset_impl {

CGrGeoset* Resolve(HGrGeoset handle) {
  return GrIdFromHandle<CGrGeoset>(handle, GEOSET_KEY, DDI_ID_BUFFER);
}

HGrGeoset MakeHandle(CGrGeoset* geoset) {
  HGrGeoset handle = HandleCreate(geoset, "HGrGeoset", GEOSET_KEY);
  geoset->m_refCount.fetch_sub(1);  // the handle holds the only reference
  return handle;
}

}  // namespace grgeoset_impl

CGrGeoset* IGrGeosetCreate(u32 vertexCount, GR_FVF fvf, void* vertices, u32 indexCount,
                           u16* indices, u32 groupCount, const u32* groupTransformCounts,
                           u32 transformIndexCount, const u32* transformIndices, u32 flags) {
  ASSERT(PropIsInteractive());
  if (!groupCount) groupCount = 1;
  ASSERTMSG((groupCount <= 1) || (fvf & GR_FVF_GROUP),
            "(groupCount <= 1) || (vertexFvf & GR_FVF_GROUP)");
  ASSERTMSG(fvf & GR_FVF_POSITION, "vertexFvf & GR_FVF_POSITION");
  auto* data = new CGrGeosetData;
  data->fvf = fvf;
  data->vertexCount = data->verticesInUse = vertexCount;
  data->vertexSize = CountVertexSize(fvf);
  size_t bytes = size_t(vertexCount) * data->vertexSize;
  if (flags & GR_GEOSET_TAKE_VERTICES) {
    data->vertices.Attach(static_cast<u8*>(vertices), u32(bytes));
  } else {
    data->vertices.Assign(static_cast<const u8*>(vertices), u32(bytes));
  }
  SetIndexData(data, indexCount, indices, flags);
  data->groupCount = groupCount;
  data->groupVertexCounts.assign(groupCount, 0);
  if ((fvf & GR_FVF_GROUP) && vertexCount) {
    u32 groupOffset = 12;
    for (u32 i = 0; i < vertexCount; ++i) {
      u32 group;
      std::memcpy(&group, data->vertices.Ptr() + size_t(i) * data->vertexSize + groupOffset, 4);
      ASSERTMSG(group < groupCount, "group < groupCount");
      ++data->groupVertexCounts[group];
    }
  } else {
    ASSERTMSG(groupCount == 1, "groupCount == 1");
    data->groupVertexCounts[0] = vertexCount;
  }
  if (groupTransformCounts) {
    data->groupTransformCounts.assign(groupTransformCounts, groupTransformCounts + groupCount);
    for (u32 count : data->groupTransformCounts) {
      ASSERTMSG(count, "geo->groupTransformCount[group]");
    }
  } else {
    data->groupTransformCounts.assign(groupCount, 1);
  }
  data->transformIndices.assign(groupCount > transformIndexCount ? groupCount : transformIndexCount,
                                0);
  if (transformIndices) {
    std::copy(transformIndices, transformIndices + transformIndexCount,
              data->transformIndices.begin());
  }
  data->transformCount = 0;
  for (u32 index : data->transformIndices) {
    if (index + 1 > data->transformCount) data->transformCount = index + 1;
  }
  auto* geoset = new CGrGeoset;
  geoset->Publish(data);
  geoset->m_refCount.fetch_add(1);
  return geoset;
}

CGrGeoset* IGrGeosetFromHandle(HGrGeoset geoset) {
  using namespace grgeoset_impl;
  return Resolve(geoset);
}

void IGrGeosetAddRef(CGrGeoset* geoset) {
  geoset->m_refCount.fetch_add(1);
}

CDdiIdObject* IGrGeosetGetObject(CGrGeoset* geoset) {
  return geoset;
}

CGrGeoset* IGrGeosetFromObject(CDdiIdObject* object) {
  ASSERTMSG(object->m_type == DDI_ID_BUFFER, "ptr->m_type == type");
  return static_cast<CGrGeoset*>(object);
}

void IGrGeosetRelease(CGrGeoset* geoset) {
  if (geoset->m_refCount.fetch_sub(1) == 1) {
    delete geoset;
  }
}

HGrGeoset GrGeosetCreate(u32 vertexCount, GR_FVF fvf, void* vertices, u32 indexCount,
                         u16* indices, u32 flags) {
  using namespace grgeoset_impl;
  return MakeHandle(
      IGrGeosetCreate(vertexCount, fvf, vertices, indexCount, indices, 1, nullptr, 0, nullptr,
                      flags));
}

HGrGeoset GrGeosetCreateGroups(u32 vertexCount, GR_FVF fvf, void* vertices, u32 indexCount,
                               u16* indices, u32 groupCount, const u32* groupTransformCounts,
                               u32 transformIndexCount, const u32* transformIndices, u32 flags) {
  using namespace grgeoset_impl;
  return MakeHandle(IGrGeosetCreate(vertexCount, fvf, vertices, indexCount, indices, groupCount,
                                    groupTransformCounts, transformIndexCount, transformIndices,
                                    flags));
}

HGrGeoset GrGeosetCreateFromVertices(HGrGeoset source, u32 indexCount, u16* indices, u32 flags) {
  using namespace grgeoset_impl;
  ASSERT(PropIsInteractive());
  CGrGeoset* sourcePtr = Resolve(source);
  ASSERT(sourcePtr);
  CGrGeosetData* data = CopyData(*sourcePtr->m_data);
  SetIndexData(data, indexCount, indices, flags);
  auto* geoset = new CGrGeoset;
  geoset->Publish(data);
  geoset->m_refCount.fetch_add(1);
  return MakeHandle(geoset);
}

void GrGeosetSetIndices(HGrGeoset handle, u32 indexCount, u16* indices, u32 verticesInUse,
                        u32 flags) {
  using namespace grgeoset_impl;
  CGrGeoset* geoset = Resolve(handle);
  CGrGeosetData* data = CopyData(*geoset->m_data);
  SetIndexData(data, indexCount, indices, flags);
  data->verticesInUse = verticesInUse;
  u32 sum = 0;
  u32 groups = data->groupCount;
  for (u32 g = 0; g < data->groupCount; ++g) {
    sum += data->groupVertexCounts[g];
    if (sum > verticesInUse) {
      groups = g + 1;
      break;
    }
  }
  data->groupCount = groups;
  geoset->Publish(data);
  GrIdReleaseOnDevices(DDI_ID_BUFFER, geoset->m_id);
}

bool IGrGeosetIntersect(CGrGeoset* geoset, const GrMatrix* groupMatrices, const Coord3f& start,
                        const Coord3f& dir, float spread, float* dist) {
  Query q = {spread == 0 ? Kind::Ray : Kind::Cone, spread};
  return RunQuery(*geoset->m_data, groupMatrices, false, start, dir, q, dist, nullptr);
}

// The public queries place every group by the world slot's current matrix:
// callers use them for single-group geosets, and no matrix beyond the top
// of the stack is ever read.
void GrGeosetIntersect(HGrGeoset handle, const Coord3f& start, const Coord3f& dir, float radius,
                       std::vector<Coord3f>* hits) {
  using namespace grgeoset_impl;
  CGrGeoset* geoset = Resolve(handle);
  Query q = {radius == 0 ? Kind::Ray : Kind::Cylinder, radius};
  float dist = INF;
  RunQuery(*geoset->m_data, GrTransformGetTop(GR_TRANSFORM_WORLD), true, start, dir, q, &dist,
           hits);
}

bool GrGeosetIntersectRay(HGrGeoset handle, const Coord3f& start, const Coord3f& dir,
                          float spread, float* dist) {
  using namespace grgeoset_impl;
  CGrGeoset* geoset = Resolve(handle);
  Query q = {spread == 0 ? Kind::Ray : Kind::Cone, spread};
  return RunQuery(*geoset->m_data, GrTransformGetTop(GR_TRANSFORM_WORLD), true, start, dir, q,
                  dist, nullptr);
}

bool GrGeosetIntersectRayAny(HGrGeoset handle, const Coord3f& start, const Coord3f& dir,
                             float radius, float* dist) {
  using namespace grgeoset_impl;
  CGrGeoset* geoset = Resolve(handle);
  Query q = {radius == 0 ? Kind::Ray : Kind::Cylinder, radius};
  return RunQuery(*geoset->m_data, GrTransformGetTop(GR_TRANSFORM_WORLD), true, start, dir, q,
                  dist, nullptr);
}

u32 IGrGeosetGetGroupCount(const CGrGeoset* geoset) {
  return geoset->m_data->groupCount;
}

u32 IGrGeosetGetIndexCount(const CGrGeoset* geoset) {
  return geoset->m_data->indices.Count();
}

u32 IGrGeosetGetVertexCount(const CGrGeoset* geoset) {
  return geoset->m_data->verticesInUse;
}

u32 IGrGeosetGetTransformCount(const CGrGeoset* geoset) {
  return geoset->m_data->transformCount;
}

void IGrGeosetGetGroupTransforms(const CGrGeoset* geoset, const u32** groupTransformCounts,
                                 const u32** transformIndices) {
  *groupTransformCounts = geoset->m_data->groupTransformCounts.data();
  *transformIndices = geoset->m_data->transformIndices.data();
}

u32 IGrGeosetGetIdentity(const CGrGeoset* geoset) {
  return geoset->m_id;
}

GR_FVF IGrGeosetGetFvf(const CGrGeoset* geoset) {
  return geoset->m_data->fvf;
}

void IGrGeosetGetGroupBounds(const CGrGeoset* geoset, GrBound* bounds) {
  const CGrGeosetData& data = *geoset->m_data;
  u32 first = 0;
  for (u32 g = 0; g < data.groupCount; ++g) {
    GrBoundFromPointsStrided(&bounds[g], data.groupVertexCounts[g],
                             data.vertices.Ptr() + size_t(first) * data.vertexSize,
                             data.vertexSize);
    first += data.groupVertexCounts[g];
  }
}

void IGrGeosetOutput(const CGrGeoset* geoset, void* dest, GR_FVF destFvf, u16* destIndices,
                     u32* vertexBase, u32* indexPos, const GrMatrix* groupMatrices,
                     const GrMatrix* textureMatrix) {
  const CGrGeosetData& data = *geoset->m_data;
  ConvertFvf(dest, *vertexBase, destFvf, data.vertices.Ptr(), data.fvf, data.vertexCount,
             groupMatrices, groupMatrices != nullptr);
  if (GR_FVF_TEXCOORD_COUNT(destFvf) && textureMatrix) {
    GrFvfTransformTexCoords(dest, *vertexBase, destFvf, 0, data.vertexCount, *textureMatrix);
  }
  const u16* src = data.indices.Ptr();
  for (u32 i = 0; i < data.indices.Count(); ++i) {
    destIndices[*indexPos + i] = u16(src[i] + *vertexBase);
  }
  *vertexBase += data.vertexCount;
  *indexPos += data.indices.Count();
}

namespace grgeoset_impl {

void WriteTexCoords(const CGrGeoset* geoset, void* dest, GR_FVF destFvf, u32 stride,
                    const float uv[2], u32 set) {
  const CGrGeosetData& data = *geoset->m_data;
  ASSERTMSG(set < GR_FVF_TEXCOORD_COUNT(destFvf), "texCoord < texCount");
  if (GR_FVF_TEXCOORD_COUNT(data.fvf) >= set + 1) {
    return;
  }
  u32 offset = GrFvfGetVertexSize(destFvf & ((GR_FVF_TEXCOORD0 << set) - 1));
  u8* out = static_cast<u8*>(dest) + offset;
  for (u32 i = 0; i < data.vertexCount; ++i, out += stride) {
    std::memcpy(out, uv, 8);
  }
}

}  // namespace grgeoset_impl

void IGrGeosetSetTexCoords(const CGrGeoset* geoset, void* dest, GR_FVF destFvf, u32 stride,
                           const float uv[2], u32 set) {
  using namespace grgeoset_impl;
  WriteTexCoords(geoset, dest, destFvf, stride, uv, set);
}

void IGrGeosetClearTexCoords(const CGrGeoset* geoset, void* dest, GR_FVF destFvf, u32 stride,
                             u32 set) {
  using namespace grgeoset_impl;
  const float zero[2] = {0, 0};
  WriteTexCoords(geoset, dest, destFvf, stride, zero, set);
}

void DdiBufferGetIndices(u32 bufferId, u32* indexCount, const u16** indices, u32* verticesInUse) {
  auto* geoset = GrIdGet<CGrGeoset>(DDI_ID_BUFFER, bufferId);
  *indexCount = geoset->m_data->indices.Count();
  *indices = geoset->m_data->indices.Ptr();
  *verticesInUse = geoset->m_data->verticesInUse;
}

void DdiBufferGetVertices(u32 bufferId, u32* vertexCount, const void** vertices, u32* fvf) {
  auto* geoset = GrIdGet<CGrGeoset>(DDI_ID_BUFFER, bufferId);
  *vertexCount = geoset->m_data->vertexCount;
  *vertices = geoset->m_data->vertices.Ptr();
  *fvf = geoset->m_data->fvf;
}
