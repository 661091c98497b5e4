// Cloths of a model instance: one graphics cloth per bloated cloth record,
// with its level 0 constraints, its level 1 (unless the record has none),
// its colliders and its soft locks; each is a component of the instance's
// graphics model. The records come from the file: one that breaks a rule
// the graphics core relies on is refused with a log line, and one that
// does not fit its section takes the records after it with it.
#include <algorithm>
#include <limits>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"

#include "engine/gr/grcloth.h"
#include "engine/gr/grcloud.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grvwriter.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlfx_util.h"

namespace {

constexpr u32 HEAD_BYTES = 46;
constexpr u32 COLLIDER_BYTES = 36;
constexpr u32 FLAG_TWO_SIDED = 0x01;
constexpr u32 FLAG_NO_LEVEL1 = 0x02;
constexpr u32 FLAG_GROUP_PER_VERTEX = 0x40;
// A group blends at most this many transforms.
constexpr u32 GROUP_MAX_TRANSFORMS = 4;
// Device capability bit: normals need not be renormalised.
constexpr u32 CAPS_NORMALIZED = 0x80;

// Reads a record's arrays in order, each copied out (the data has no
// alignment) and checked against what is left.
class Arrays {
 public:
  Arrays(const u8* at, u64 left) : m_at(at), m_left(left) {}
  template <class T>
  bool Take(u64 count, std::vector<T>* out) {
    const u64 bytes = count * sizeof(T);
    if (bytes > m_left) return false;
    out->resize(count);
    if (bytes) std::memcpy(out->data(), m_at, bytes);
    m_at += bytes;
    m_left -= bytes;
    return true;
  }
  u64 Used(const u8* start) const { return u64(m_at - start); }

 private:
  const u8* m_at;
  u64 m_left;
};

struct ClothRecord {
  u32 groupCount, transformTotal, material, flags, texSets, vertexCount, indexCount, lockCount,
      colliderCount, softLockCount, edges0, edges1, vertexCount1, indexCount1;
  std::vector<u32> groupCounts, transforms, groupWords;
  std::vector<u8> vertices, colliders;
  std::vector<u16> indices, pairs0, pairs1, indices1, sources;
  std::vector<float> softLocks, rest0, rest1, weights;
  float weight;   // the mass the cloth step divides the force by
  u32 rigidness;  // solver iterations, 1..31
};

// One record at `at` with `left` bytes in the section; its size in *used.
bool ReadRecord(const u8* at, u64 left, ClothRecord* r, u64* used) {
  if (left < HEAD_BYTES) return false;
  r->groupCount = ByteGet32(at);
  r->transformTotal = ByteGet32(at + 4);
  r->material = ByteGet32(at + 8);
  r->flags = at[12];
  r->weight = ByteGetFloat(at + 13);
  r->rigidness = at[17];
  r->texSets = at[19];
  r->vertexCount = ByteGet16(at + 20);
  r->indexCount = ByteGet32(at + 22);
  r->lockCount = ByteGet32(at + 26);
  r->colliderCount = ByteGet32(at + 30);
  r->softLockCount = ByteGet16(at + 34);
  r->edges0 = ByteGet16(at + 36);
  r->edges1 = ByteGet16(at + 38);
  r->vertexCount1 = ByteGet16(at + 40);
  r->indexCount1 = ByteGet32(at + 42);
  const bool level1 = !(r->flags & FLAG_NO_LEVEL1);
  if (r->lockCount > r->vertexCount || (level1 && r->vertexCount1 > r->vertexCount))
    return false;
  const u32 words = (r->flags & FLAG_GROUP_PER_VERTEX) ? r->vertexCount : r->lockCount;
  const u32 transitions = level1 ? r->vertexCount - r->vertexCount1 : 0;
  Arrays a(at + HEAD_BYTES, left - HEAD_BYTES);
  const bool ok = a.Take(r->groupCount, &r->groupCounts) &&
                  a.Take(r->transformTotal, &r->transforms) && a.Take(words, &r->groupWords) &&
                  a.Take(u64(r->vertexCount) * (12 + 8ull * r->texSets), &r->vertices) &&
                  a.Take(r->indexCount, &r->indices) &&
                  a.Take(u64(COLLIDER_BYTES) * r->colliderCount, &r->colliders) &&
                  a.Take(r->softLockCount, &r->softLocks) && a.Take(2ull * r->edges0, &r->pairs0) &&
                  a.Take(r->edges0, &r->rest0) && a.Take(2ull * r->edges1, &r->pairs1) &&
                  a.Take(r->edges1, &r->rest1) && a.Take(r->indexCount1, &r->indices1) &&
                  a.Take(3ull * transitions, &r->weights) && a.Take(3ull * transitions, &r->sources);
  *used = a.Used(at);
  return ok;
}

bool Below(const std::vector<u16>& values, u32 limit) {
  for (u16 v : values)
    if (v >= limit) return false;
  return true;
}

// The world transforms the cloth's groups name: the largest index plus one.
u32 ClothTransformCount(const ClothRecord& r) {
  u32 count = 0;
  for (u32 index : r.transforms) count = std::max(count, index + 1);
  return count;
}

// World transforms the instance's graphics model is sure to have once it is
// made: those of the geosets, of the clouds made so far and of this cloth.
// Later components can only add to them.
u32 PlacedTransforms(const ModelInstance* inst, u32 clothTransforms) {
  u32 count = clothTransforms;
  for (HGrGeoset geoset : inst->geom->geosetLevels[0])
    count = std::max(count, IGrGeosetGetTransformCount(IGrGeosetFromHandle(geoset)));
  for (HGrCloud cloud : inst->clouds)
    count = std::max(count, IGrCloudGetGeometry(cloud)->m_transformCount);
  return count;
}

// What the graphics core asserts on, checked here since the record is
// outside data: texture sets, indices, constraint pairs and sources inside
// their levels, group words inside the group table, groups of one to four
// transforms each within the transform numbers a model file may name, soft
// locks covering the free vertices, known collider types on transforms the
// model has. `placed`: the transforms the graphics model will have.
bool Valid(const ClothRecord& r, u32 placed) {
  const bool level1 = !(r.flags & FLAG_NO_LEVEL1);
  const u32 v1 = level1 ? r.vertexCount1 : r.vertexCount;
  bool ok = r.texSets >= 1 && r.texSets <= GR_VERTEX_WRITER_MAX_SETS && r.vertexCount &&
            r.indexCount % 3 == 0 && r.indexCount1 % 3 == 0 && Below(r.indices, r.vertexCount) &&
            Below(r.pairs0, r.vertexCount) && Below(r.pairs1, v1) && Below(r.indices1, v1) &&
            Below(r.sources, v1) && (!level1 || v1 >= r.lockCount);
  u64 transforms = 0;
  for (u32 n : r.groupCounts) {
    ok = ok && n >= 1 && n <= GROUP_MAX_TRANSFORMS;
    transforms += n;
  }
  ok = ok && r.groupCount && transforms == r.transformTotal;
  for (u32 index : r.transforms) ok = ok && index <= MDL_MAX_MATRIX_INDEX;
  for (u32 word : r.groupWords) ok = ok && word < r.groupCount;
  if ((r.flags & FLAG_GROUP_PER_VERTEX) && r.softLockCount)
    ok = ok && r.softLockCount == r.vertexCount - r.lockCount;
  for (u32 c = 0; c < r.colliderCount; ++c) {
    const u8* k = r.colliders.data() + COLLIDER_BYTES * c;
    ok = ok && ByteGet32(k) < placed && ByteGet32(k + 4) <= GR_CLOTH_COLLIDER_SPHERE;
  }
  return ok;
}

}  // namespace

void ModelBuildCloths(ModelInstance* inst, std::vector<HHandle>* components,
                      std::vector<u32>* materials) {
  const MdlGeometry& g = inst->geom->data;
  if (!g.cloths)
    return;
  const u32 caps = GrDeviceGetMetric(nullptr, GR_METRIC_CAPS);
  const u8* at = g.cloths;
  u64 left = g.clothBytes;
  for (u32 i = 0; i < g.clothCount; ++i) {
    ClothRecord r;
    u64 used = 0;
    const bool fits = ReadRecord(at, left, &r, &used);
    if (!fits || !Valid(r, PlacedTransforms(inst, ClothTransformCount(r)))) {
      MdlFxLogRefused(inst, u"cloth", i);
      if (!fits) return;
      at += used;
      left -= used;
      continue;
    }
    at += used;
    left -= used;
    u32 flags = (caps & CAPS_NORMALIZED) ? 0 : GR_CLOTH_NORMALIZE;
    if (r.flags & FLAG_TWO_SIDED) flags |= GR_CLOTH_TWO_SIDED;
    if (r.flags & FLAG_GROUP_PER_VERTEX) flags |= GR_CLOTH_SOFT_LOCKS;
    const HGrCloth cloth = GrClothCreate(
        r.texSets, r.vertexCount, r.vertices.data(), r.indexCount, r.indices.data(), r.lockCount,
        r.groupWords.empty() ? nullptr : r.groupWords.data(), r.groupCount, r.groupCounts.data(),
        r.transformTotal, r.transforms.data(), flags);
    if (!cloth) {
      MdlFxLogRefused(inst, u"cloth", i);
      continue;
    }
    GrClothSetLodIndices(cloth, 0, r.edges0, r.pairs0.data(), r.rest0.data());
    if (!(r.flags & FLAG_NO_LEVEL1)) {
      GrClothSetVertices(cloth, r.vertexCount1, r.indexCount1, r.indices1.data(), r.weights.data(),
                         r.sources.data());
      GrClothSetLodIndices(cloth, 1, r.edges1, r.pairs1.data(), r.rest1.data());
    }
    // Collider: transform index, type, point, axis, radius.
    for (u32 c = 0; c < r.colliderCount; ++c) {
      const u8* k = r.colliders.data() + COLLIDER_BYTES * c;
      const Coord3f point = MdlFxVec(k + 8);
      const Coord3f axis = MdlFxVec(k + 20);
      GrClothAddCollider(cloth, ByteGet32(k + 4), ByteGet32(k), &point, &axis, ByteGetFloat(k + 32));
    }
    if ((r.flags & FLAG_GROUP_PER_VERTEX) && r.softLockCount)
      GrClothSetSoftLocks(cloth, r.softLockCount, r.softLocks.data());
    // A cloth without a usable weight or rigidness is drawn but not stepped.
    const bool steps = r.rigidness >= 1 && r.rigidness <= 31 && r.weight > 0 &&
                       r.weight < std::numeric_limits<float>::infinity();
    if (!steps) {
      CFileRefName ref;
      FileRefName(&ref, inst->geom->name.c_str());
      LogPrintf(2, u"Model: cloth %u of '%s' has weight %f and rigidness %u; it is not simulated", i,
                ref.Get(), double(r.weight), r.rigidness);
    }
    inst->clothRefs.push_back({u32(components->size()), steps ? r.rigidness : 0, r.weight});
    inst->clothRecords.push_back(i);
    inst->cloths.push_back(cloth);
    components->push_back(cloth);
    materials->push_back(r.material);
  }
}

void ModelReleaseCloths(ModelInstance* inst) {
  for (HHandle h : inst->cloths) HandleCloseSafe(h);
  inst->cloths.clear();
  inst->clothRefs.clear();
  inst->clothRecords.clear();
}
