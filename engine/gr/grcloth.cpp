#include "engine/gr/grcloth.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grvwriter.h"

// Named after the file: the library's files compile in batches.
namespace grcloth_impl {

constexpr float STEP_SQUARED = 0.0011111112544313073f;  // (1/30)^2
constexpr float JUMP_DISTANCE_SQ = 1600.0f;              // 40 units

bool s_enabled = true;

// Output scratch, grown to the largest vertex count and kept.
std::vector<Coord3f> s_placed;
std::vector<Coord3f> s_targets;
std::vector<Coord3f> s_normalsOut;

struct ClothConstraint {
  u32 index[2];
  float restLength;
};

struct ClothCollider {
  u32 type;
  u32 transformIndex;
  Coord3f point;
  Coord3f axis;
  float radius;
};

struct ClothRebuildRecord {
  float weight[3];
  u16 source[3];
};

struct ClothParticleSet {
  std::vector<Coord3f> current;
  std::vector<Coord3f> previous;
  u32 count = 0;
  std::vector<ClothConstraint> constraints;
  std::vector<Coord3f> lockedRest;
  std::vector<Coord3f> lockedPlaced;
};

Coord3f Lerp(const Coord3f& a, const Coord3f& b, float w) {
  return GrVecAdd(a, GrVecScale(GrVecSub(b, a), w));
}

class CGrCloth : public CGrGeometry {
 public:
  u32 GetTag() const override { return m_modelTag; }
  GR_FVF GetFvf() const override { return m_fvf; }
  void Output(u32 vertexCount, void* destVertices, GR_FVF destFvf, u32 indexCount,
              u16* destIndices, const GrMatrix* matrices, const GrMatrix* view, u32* outPlaced,
              u32 drawFlags) override;
  u32 GetIndexCount() const override { return s_enabled ? u32(m_ib[m_lodLevel].size()) : 0; }
  u32 GetVertexCount() const override {
    if (!s_enabled) return 0;
    return m_cps[m_lodLevel].count * (m_twoSided ? 2 : 1);
  }

  void InitLod(u32 level, u32 vertexCount, u32 stride, const u8* positions, u32 indexCount,
               const u16* indices);
  void AddLod(u32 vertexCount, u32 indexCount, const u16* indices, const float* weights,
              const u16* sources);
  void SetLod(u32 level);
  void Step(float seconds, u32 iterations, CGrModel* model, u32 submodel, Coord3f a, float mass);
  void ScaleLengths(float factor);
  bool Collide(ClothParticleSet& set, CGrModel* model);
  void ComputeNormals();

  ClothParticleSet m_cps[2];
  u32 m_modelTag = 0;
  u32 m_twoSided = 0;
  u32 m_resetPending = 1;
  u32 m_flags = 0;
  GR_FVF m_fvf = 0;
  std::vector<u16> m_ib[2];
  GrMatrix m_anchor = {};
  GrMatrix m_prevAnchor = {};
  float m_scale = 0;
  u32 m_lodLevel = 0;
  float m_timeLeft = 0;
  std::vector<Coord3f> m_normals;
  std::vector<Coord3f> m_normalsPrev;
  u32 m_numLockedVerts = 0;
  u32 m_numLodLevels = 1;
  std::vector<ClothCollider> m_colliders;
  u32 m_vertexSize = 0;
  std::vector<float> m_texCoords;
  u32 m_texSetCount = 1;
  std::vector<ClothRebuildRecord> m_rebuild;
  std::vector<u32> m_vertGroups;
  std::vector<Coord3f> m_restPositions;
  std::vector<float> m_softLock;
};

CGrCloth* Resolve(HGrCloth handle) {
  return static_cast<CGrCloth*>(GrIdFromHandle<CGrGeometry>(handle, GR_GEOMETRY_KEY,
                                                            DDI_ID_GEOMETRY));
}

void CGrCloth::InitLod(u32 level, u32 vertexCount, u32 stride, const u8* positions,
                       u32 indexCount, const u16* indices) {
  ClothParticleSet& set = m_cps[level];
  set.count = vertexCount;
  set.current.assign(vertexCount, Coord3f{0, 0, 0});
  std::vector<u16>& ib = m_ib[level];
  ib.assign(indices, indices + indexCount);
  if (m_twoSided) {
    const u32 n = vertexCount;
    for (u32 t = 0; t + 2 < indexCount; t += 3) {
      ib.push_back(u16(indices[t + 2] + n));
      ib.push_back(u16(indices[t + 1] + n));
      ib.push_back(u16(indices[t] + n));
    }
  }
  for (u32 i = 0; i < vertexCount; ++i) {
    std::memcpy(&set.current[i], positions + size_t(i) * stride, sizeof(Coord3f));
  }
  set.lockedRest.assign(set.current.begin(), set.current.begin() + m_numLockedVerts);
  set.lockedPlaced.assign(m_numLockedVerts, Coord3f{0, 0, 0});
  set.previous = set.current;
}

void CGrCloth::AddLod(u32 vertexCount, u32 indexCount, const u16* indices, const float* weights,
                      const u16* sources) {
  ASSERTMSG(vertexCount >= m_numLockedVerts, "vertexCount >= m_numLockedVerts");
  ASSERTMSG(vertexCount <= m_cps[0].count, "vertexCount <= m_cps[0].GetPositionCount()");
  ASSERTMSG(m_numLodLevels == 1, "m_numLodLevels == 1");
  InitLod(1, vertexCount, sizeof(Coord3f), reinterpret_cast<const u8*>(m_cps[0].current.data()),
          indexCount, indices);
  const u32 records = m_cps[0].count - vertexCount;
  m_rebuild.resize(records);
  for (u32 r = 0; r < records; ++r) {
    for (u32 k = 0; k < 3; ++k) {
      m_rebuild[r].weight[k] = weights[r * 3 + k];
      m_rebuild[r].source[k] = sources[r * 3 + k];
      ASSERTMSG(sources[r * 3 + k] < vertexCount, "source < vertexCount");
    }
  }
  m_numLodLevels = 2;
}

void CGrCloth::SetLod(u32 level) {
  level = std::min(level, m_numLodLevels - 1);
  if (level == m_lodLevel) return;
  m_timeLeft = 0;
  const ClothParticleSet& from = m_cps[m_lodLevel];
  ClothParticleSet& to = m_cps[level];
  m_normals.assign(to.count, Coord3f{0, 0, 0});
  m_normalsPrev.assign(to.count, Coord3f{0, 0, 0});
  const u32 shared = std::min(from.count, to.count);
  std::copy_n(from.current.begin(), shared, to.current.begin());
  std::copy_n(from.previous.begin(), shared, to.previous.begin());
  if (level == 0 && m_lodLevel == 1) {
    // Vertices level 1 lacks are rebuilt at rest from three of its vertices.
    const std::vector<Coord3f>& p = from.current;
    for (u32 j = from.count; j < to.count; ++j) {
      const ClothRebuildRecord& r = m_rebuild[j - from.count];
      Coord3f v = GrVecAdd(GrVecAdd(GrVecScale(p[r.source[0]], r.weight[0]),
                                    GrVecScale(p[r.source[1]], r.weight[1])),
                           GrVecScale(p[r.source[2]], r.weight[2]));
      to.current[j] = v;
      to.previous[j] = v;
    }
  }
  m_lodLevel = level;
}

void CGrCloth::ScaleLengths(float factor) {
  for (ClothParticleSet& set : m_cps) {
    for (ClothConstraint& c : set.constraints) c.restLength *= factor;
  }
}

void Relax(ClothParticleSet& set) {
  std::vector<Coord3f>& p = set.current;
  for (const ClothConstraint& c : set.constraints) {
    Coord3f& p0 = p[c.index[0]];
    Coord3f& p1 = p[c.index[1]];
    const float r = c.restLength;
    const Coord3f d = GrVecSub(p1, p0);
    const float f = r * r + GrVecDot(d, d);
    const float g = 2 * r;
    // The length estimate divides by both; a zero rest length (or two
    // coinciding particles held at zero) has nothing to estimate from.
    if (g <= 0 || f <= 0) continue;
    float recipG = g;
    MathFastRecip(&recipG);
    float recipF = f;
    MathFastRecip(&recipF);
    const float len = f * recipG;
    const float inv = std::min(g * recipF, 1.0f);
    const float k = inv * (len - r) * 0.5f;
    p0 = GrVecAdd(p0, GrVecScale(d, k));
    p1 = GrVecSub(p1, GrVecScale(d, k));
  }
}

bool CGrCloth::Collide(ClothParticleSet& set, CGrModel* model) {
  const u32 first = u32(set.lockedRest.size());
  for (const ClothCollider& col : m_colliders) {
    const GrMatrix& m = *IGrModelGetWorldTransform(model, col.transformIndex);
    const Coord3f c = GrMatrixTransformPoint(m, col.point);
    Coord3f n = GrMatrixRotateVector(m, col.axis);
    float rs = GrVecDot(n, n);
    if (rs > 0) {
      MathFastRsqrt(&rs);
      n = GrVecScale(n, rs);
    }
    const float radius = GrMatrixGetMaxScale(m) * col.radius;
    const float r2 = radius * radius;
    switch (col.type) {
      case GR_CLOTH_COLLIDER_CYLINDER:
        for (u32 i = first; i < set.count; ++i) {
          Coord3f& p = set.current[i];
          const Coord3f v = GrVecSub(p, c);
          const float h = GrVecDot(v, n);
          if (h < 0) continue;
          const Coord3f q = GrVecSub(v, GrVecScale(n, h));
          const float q2 = GrVecDot(q, q);
          if (q2 < r2) {
            const float s = radius / ((q2 + r2) / (2 * radius) + 1e-8f);
            p = GrVecAdd(GrVecAdd(c, GrVecScale(n, h)), GrVecScale(q, s));
          }
        }
        break;
      case GR_CLOTH_COLLIDER_PLANE: {
        const float e = GrVecDot(n, c);
        for (u32 i = first; i < set.count; ++i) {
          Coord3f& p = set.current[i];
          const float side = GrVecDot(n, p);
          if (side < e) p = GrVecAdd(p, GrVecScale(n, e - side));
        }
        break;
      }
      case GR_CLOTH_COLLIDER_SPHERE:
        for (u32 i = first; i < set.count; ++i) {
          Coord3f& p = set.current[i];
          const Coord3f v = GrVecSub(p, c);
          const float v2 = GrVecDot(v, v);
          if (v2 < r2) {
            const float s = radius / ((r2 + v2) / (2 * radius) + 1e-8f);
            p = GrVecAdd(c, GrVecScale(v, s));
          }
        }
        break;
      default:
        ASSERTMSG(false, "No valid case for switch variable 'curr->type'");
        return false;
    }
  }
  return true;
}

void CGrCloth::ComputeNormals() {
  ASSERTMSG(m_normals.size() == m_normalsPrev.size(), "a.Count() == b.Count()");
  std::swap(m_normals, m_normalsPrev);
  std::fill(m_normals.begin(), m_normals.end(), Coord3f{0, 0, 0});
  const std::vector<Coord3f>& p = m_cps[m_lodLevel].current;
  const std::vector<u16>& ib = m_ib[m_lodLevel];
  const size_t end = m_twoSided ? ib.size() / 2 : ib.size();
  for (size_t t = 0; t + 2 < end; t += 3) {
    const u16 i0 = ib[t], i1 = ib[t + 1], i2 = ib[t + 2];
    const Coord3f n = GrVecCross(GrVecSub(p[i1], p[i0]), GrVecSub(p[i2], p[i0]));
    m_normals[i0] = GrVecAdd(m_normals[i0], n);
    m_normals[i1] = GrVecAdd(m_normals[i1], n);
    m_normals[i2] = GrVecAdd(m_normals[i2], n);
  }
  if (m_flags & GR_CLOTH_NORMALIZE) {
    for (Coord3f& n : m_normals) {
      const float m = GrVecDot(n, n);
      const float y0 = std::bit_cast<float>((0xBE800000u - std::bit_cast<u32>(m)) >> 1);
      const float y = y0 * (1.47f - 0.47f * m * y0 * y0);
      n = GrVecScale(n, y);
    }
  }
}

void CGrCloth::Step(float seconds, u32 iterations, CGrModel* model, u32 submodel, Coord3f a,
                    float mass) {
  if (!s_enabled) return;
  if (seconds < 1e-8f && !m_resetPending) return;
  m_timeLeft -= seconds;
  if (m_timeLeft > 0) return;
  m_timeLeft += GR_CLOTH_STEP;
  if (m_timeLeft < 0) m_timeLeft = 0;

  if (mass == 0) mass = 1e-8f;
  m_modelTag = IGrModelGetTag(model);
  u32 matrixCount = 0;
  const GrMatrix* matrices = nullptr;
  IGrModelGetSubmodelTransforms(model, submodel, &matrixCount, &matrices);
  ASSERTMSG(!m_vertGroups.empty() && m_vertGroups[0] < matrixCount, "index < m_count");
  const GrMatrix e = matrices[m_vertGroups[0]];

  ClothParticleSet& set = m_cps[m_lodLevel];
  bool jump = false;
  bool first = false;
  if (m_resetPending) {
    m_anchor = e;
    m_prevAnchor = e;
    m_scale = GrMatrixGetMaxScale(e);
    if (m_scale != 1) ScaleLengths(m_scale);
    for (u32 i = 0; i < set.count; ++i) {
      set.previous[i] = GrMatrixTransformPoint(e, set.previous[i]);
      set.current[i] = set.previous[i];
    }
    m_resetPending = 0;
    jump = true;
    first = true;
  }

  const Coord3f d = {e.m03 - m_anchor.m03, e.m13 - m_anchor.m13, e.m23 - m_anchor.m23};
  if (GrVecDot(d, d) > JUMP_DISTANCE_SQ) {
    for (u32 i = 0; i < set.count; ++i) {
      set.previous[i] = GrVecAdd(set.previous[i], d);
      set.current[i] = set.previous[i];
    }
    jump = true;
    m_prevAnchor = e;
  } else {
    m_prevAnchor = first ? e : m_anchor;
  }
  m_anchor = e;

  const float scale = GrMatrixGetMaxScale(e);
  if (std::abs(scale - m_scale) > 1e-8f) {
    ScaleLengths(scale / m_scale);
    m_scale = scale;
  }

  // Inertia: the anchor's own motion pushes the cloth the other way.
  const Coord3f t = {m_anchor.m03 - m_prevAnchor.m03, m_anchor.m13 - m_prevAnchor.m13,
                     m_anchor.m23 - m_prevAnchor.m23};
  float l = GrVecDot(t, t);
  MathFastSqrt(&l);
  if (l > 1e-8f && !jump) {
    a = GrVecAdd(a, GrVecScale(GrVecScale(t, -(l / GR_CLOTH_STEP) / l), 1 / mass));
  }

  ASSERTMSG(m_vertGroups.size() >= m_numLockedVerts, "m_vertGroups.Count() >= m_numLockedVerts");
  const Coord3f push = GrVecScale(a, STEP_SQUARED);
  for (u32 i = 0; i < set.count; ++i) {
    const Coord3f& c = set.current[i];
    const Coord3f& p = set.previous[i];
    set.previous[i] = {2 * c.x - p.x + push.x, 2 * c.y - p.y + push.y, 2 * c.z - p.z + push.z};
  }
  std::swap(set.current, set.previous);

  const u32 locked = u32(set.lockedRest.size());
  for (u32 i = 0; i < locked; ++i) {
    ASSERTMSG(m_vertGroups[i] < matrixCount, "index < m_count");
    set.lockedPlaced[i] = GrMatrixTransformPoint(matrices[m_vertGroups[i]], set.lockedRest[i]);
  }
  for (u32 it = 0; it < iterations; ++it) {
    Relax(set);
    if (!Collide(set, model)) return;
    std::copy(set.lockedPlaced.begin(), set.lockedPlaced.end(), set.current.begin());
  }
  if (jump) set.previous = set.current;

  // The bound in anchor space: all eight corners of the world box go through
  // the inverse anchor, so a rotated anchor still encloses the cloth.
  if (set.count) {
    Coord3f lo = set.current[0], hi = set.current[0];
    for (const Coord3f& p : set.current) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    Coord3f bmin = {0, 0, 0}, bmax = {0, 0, 0};
    for (u32 corner = 0; corner < 8; ++corner) {
      const Coord3f w = {corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y,
                         corner & 4 ? hi.z : lo.z};
      const Coord3f q = GrMatrixInverseTransformPoint(m_anchor, w);
      if (corner == 0) {
        bmin = bmax = q;
      } else {
        bmin = {std::min(bmin.x, q.x), std::min(bmin.y, q.y), std::min(bmin.z, q.z)};
        bmax = {std::max(bmax.x, q.x), std::max(bmax.y, q.y), std::max(bmax.z, q.z)};
      }
    }
    SetBoundBox(bmin, bmax);
  }
  ComputeNormals();
}

void CGrCloth::Output(u32 vertexCount, void* destVertices, GR_FVF destFvf, u32 indexCount,
                      u16* destIndices, const GrMatrix* matrices, const GrMatrix* view,
                      u32* outPlaced, u32 drawFlags) {
  (void)vertexCount;
  (void)view;
  (void)drawFlags;
  ASSERTMSG(destFvf == m_fvf, "vertexFvf == m_fvf");
  ASSERTMSG(indexCount == m_ib[m_lodLevel].size(), "indexCount == m_ib[m_lodLevel].Count()");
  *outPlaced = 1;
  const ClothParticleSet& set = m_cps[m_lodLevel];
  const u32 verts = set.count;
  ASSERTMSG(verts <= m_restPositions.size(), "verts <= m_restPositions.Count()");
  ASSERTMSG(verts == m_normals.size() && verts == m_normalsPrev.size(),
            "verts == m_normals.Count() && verts == m_normalsPrev.Count()");

  const float w = 1 - m_timeLeft * 30;
  GrMatrix anchor = m_prevAnchor;
  const float* pa = &m_prevAnchor.m00;
  const float* ca = &m_anchor.m00;
  float* out = &anchor.m00;
  for (u32 k = 0; k < 12; ++k) out[k] = pa[k] + (ca[k] - pa[k]) * w;
  anchor.flags = m_prevAnchor.flags | m_anchor.flags;
  GrMatrixInvert(&anchor);
  GrMatrix o;
  GrMatrixMultiply(&o, matrices[0], anchor);

  if (s_placed.size() < verts) {
    s_placed.resize(verts);
    s_targets.resize(verts);
    s_normalsOut.resize(verts);
  }
  ASSERTMSG(m_vertGroups.size() >= m_numLockedVerts, "m_vertGroups.Count() >= m_numLockedVerts");
  const u32 locked = std::min(m_numLockedVerts, verts);
  for (u32 i = 0; i < locked; ++i) {
    s_placed[i] = GrMatrixTransformPoint(matrices[m_vertGroups[i]], m_restPositions[i]);
  }
  const bool soft = m_flags & GR_CLOTH_SOFT_LOCKS;
  if (soft) {
    ASSERTMSG(m_vertGroups.size() >= verts, "m_vertGroups.Count() >= verts");
    ASSERTMSG(m_softLock.size() == m_cps[0].count - m_numLockedVerts,
              "m_softLock.Count() == m_cps[0].GetPositionCount() - m_numLockedVerts");
  }
  for (u32 i = locked; i < verts; ++i) {
    Coord3f s = GrMatrixTransformPoint(o, Lerp(set.previous[i], set.current[i], w));
    if (soft) {
      s_targets[i] = GrMatrixTransformPoint(matrices[m_vertGroups[i]], m_restPositions[i]);
      s = Lerp(s, s_targets[i], m_softLock[i - m_numLockedVerts]);
    }
    s_placed[i] = s;
  }
  for (u32 i = 0; i < verts; ++i) {
    const Coord3f n = m_lodLevel == 1 ? m_normals[i] : Lerp(m_normalsPrev[i], m_normals[i], w);
    s_normalsOut[i] = GrMatrixRotateVector(o, n);
  }

  const GrVertexWriter* writer = GrVertexWriterFind(m_texSetCount, 0);
  ASSERTMSG(writer, "output");
  writer->Write(destVertices, s_placed.data(), s_normalsOut.data(), m_texCoords.data(), verts);
  if (m_twoSided) {
    const GrVertexWriter* back = GrVertexWriterFind(m_texSetCount, 1);
    ASSERTMSG(back, "output");
    back->Write(static_cast<u8*>(destVertices) + size_t(verts) * m_vertexSize, s_placed.data(),
                s_normalsOut.data(), m_texCoords.data(), verts);
  }
  if (indexCount) std::memcpy(destIndices, m_ib[m_lodLevel].data(), size_t(indexCount) * 2);
}

}  // namespace grcloth_impl

HGrCloth GrClothCreate(u32 texSetCount, u32 vertexCount, const void* vertices, u32 indexCount,
                       const u16* indices, u32 lockedCount, const u32* vertGroups, u32 groupCount,
                       const u32* groupTransformCounts, u32 transformIndexCount,
                       const u32* transformIndices, u32 flags) {
  using namespace grcloth_impl;
  ASSERT(PropIsInteractive());
  ASSERTMSG(texSetCount >= 1 && texSetCount <= GR_VERTEX_WRITER_MAX_SETS, "texSetCount");
  ASSERTMSG(lockedCount <= vertexCount, "lockedCount <= vertexCount");
  auto* cloth = new CGrCloth;
  cloth->InitGroups(groupCount, groupTransformCounts, transformIndexCount, transformIndices);
  cloth->m_numLockedVerts = lockedCount;
  cloth->m_twoSided = flags & GR_CLOTH_TWO_SIDED;
  cloth->m_flags = flags;
  cloth->m_fvf = GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(texSetCount);
  cloth->m_vertexSize = GrFvfGetVertexSize(cloth->m_fvf);
  cloth->m_texSetCount = texSetCount;

  const u32 stride = 12 + 8 * texSetCount;
  const auto* src = static_cast<const u8*>(vertices);
  cloth->m_restPositions.resize(vertexCount);
  cloth->m_texCoords.resize(size_t(vertexCount) * 2 * texSetCount);
  for (u32 i = 0; i < vertexCount; ++i) {
    std::memcpy(&cloth->m_restPositions[i], src + size_t(i) * stride, 12);
    std::memcpy(&cloth->m_texCoords[size_t(i) * 2 * texSetCount], src + size_t(i) * stride + 12,
                8 * texSetCount);
  }
  const u32 groups = (flags & GR_CLOTH_SOFT_LOCKS) ? vertexCount : lockedCount;
  if (vertGroups) {
    cloth->m_vertGroups.assign(vertGroups, vertGroups + groups);
  } else {
    cloth->m_vertGroups.assign(groups, 0);
  }
  cloth->m_normals.assign(vertexCount, Coord3f{0, 0, 0});
  cloth->m_normalsPrev.assign(vertexCount, Coord3f{0, 0, 0});
  cloth->InitLod(0, vertexCount, stride, src, indexCount, indices);
  GrMatrixIdentity(&cloth->m_anchor);
  GrMatrixIdentity(&cloth->m_prevAnchor);
  return HandleCreate(cloth, "HGrCloth", GR_GEOMETRY_KEY);
}

void GrClothSetLodIndices(HGrCloth handle, u32 level, u32 count, const u16* pairs,
                          const float* restLengths) {
  using namespace grcloth_impl;
  CGrCloth* ptr = Resolve(handle);
  ASSERTMSG(level < ptr->m_numLodLevels, "level < m_numLodLevels");
  ClothParticleSet& set = ptr->m_cps[level];
  set.constraints.resize(count);
  for (u32 i = 0; i < count; ++i) {
    ClothConstraint& c = set.constraints[i];
    c.index[0] = pairs[i * 2];
    c.index[1] = pairs[i * 2 + 1];
    c.restLength = restLengths[i];
    ASSERTMSG(c.index[0] < set.count, "curr->index[0] < m_count");
    ASSERTMSG(c.index[1] < set.count, "curr->index[1] < m_count");
  }
  // Relaxation runs in this order, so equal input gives equal cloth.
  std::stable_sort(set.constraints.begin(), set.constraints.end(),
                   [](const ClothConstraint& a, const ClothConstraint& b) {
                     return a.index[0] != b.index[0] ? a.index[0] < b.index[0]
                                                     : a.index[1] < b.index[1];
                   });
}

void GrClothSetVertices(HGrCloth handle, u32 vertexCount, u32 indexCount, const u16* indices,
                        const float* weights, const u16* sources) {
  using namespace grcloth_impl;
  Resolve(handle)->AddLod(vertexCount, indexCount, indices, weights, sources);
}

void GrClothSetSoftLocks(HGrCloth handle, u32 count, const float* weights) {
  using namespace grcloth_impl;
  CGrCloth* ptr = Resolve(handle);
  ASSERTMSG(count == ptr->m_cps[0].count - ptr->m_numLockedVerts,
            "count == m_cps[0].GetPositionCount() - m_numLockedVerts");
  ptr->m_softLock.assign(weights, weights + count);
  ptr->m_flags |= GR_CLOTH_SOFT_LOCKS;
}

void GrClothAddCollider(HGrCloth handle, u32 type, u32 transformIndex, const Coord3f* point,
                        const Coord3f* axis, float radius) {
  using namespace grcloth_impl;
  Resolve(handle)->m_colliders.push_back({type, transformIndex, *point, *axis, radius});
}

void GrClothSetLod(HGrCloth handle, u32 level) {
  using namespace grcloth_impl;
  Resolve(handle)->SetLod(level);
}

void GrClothAttachModel(HGrCloth handle, float seconds, u32 iterations, HGrModel model,
                        u32 submodel, const Coord3f* acceleration, float mass) {
  using namespace grcloth_impl;
  CGrCloth* ptr = Resolve(handle);
  ptr->Step(seconds, iterations, IGrModelFromHandle(model), submodel, *acceleration, mass);
}

void GrClothEnable(bool on) {
  using namespace grcloth_impl;
  s_enabled = on;
}

const Coord3f* IGrClothGetPositions(HGrCloth handle, u32* count) {
  using namespace grcloth_impl;
  CGrCloth* ptr = Resolve(handle);
  *count = ptr->m_cps[ptr->m_lodLevel].count;
  return ptr->m_cps[ptr->m_lodLevel].current.data();
}

float IGrClothGetTimeLeft(HGrCloth handle) {
  using namespace grcloth_impl;
  return Resolve(handle)->m_timeLeft;
}
