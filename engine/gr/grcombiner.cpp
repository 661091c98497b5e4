// The model combiner: world transforms into group transforms, and the
// bounds that follow them.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodeldata.h"

namespace IGrCombine {

constexpr u32 NO_SLOT = 0xFFFFFFFF;
constexpr u32 KEY_GROUP_UNIT = 0x1000000;  // key = transform count x unit - group
constexpr u32 PLACEMENT_FLAGS = GR_MATRIX_ROTATE | GR_MATRIX_SCALE;

// What the combiner reads from one submodel's geometry.
struct GeometryGroups {
  u32 groupCount = 0;
  u32 worldCount = 0;
  const u32* transformCounts = nullptr;  // per group
  const u32* transformIndices = nullptr;  // the groups' world indices, one group after another
};

GeometryGroups ReadGroups(const GrSubmodel& submodel) {
  GeometryGroups out;
  if (submodel.geometry) {
    out.groupCount = submodel.geometry->m_groupCount;
    out.worldCount = submodel.geometry->m_transformCount;
    submodel.geometry->GetGroupTransforms(&out.transformCounts, &out.transformIndices);
  } else {
    out.groupCount = IGrGeosetGetGroupCount(submodel.geoset);
    out.worldCount = IGrGeosetGetTransformCount(submodel.geoset);
    IGrGeosetGetGroupTransforms(submodel.geoset, &out.transformCounts, &out.transformIndices);
  }
  return out;
}

// Calls fn(global group number, transform count, world indices) for every
// group, in submodel and group order.
template <class Fn>
void ForEachGroup(const std::vector<GeometryGroups>& groups, const std::vector<u32>& groupStart,
                  Fn fn) {
  for (size_t i = 0; i < groups.size(); ++i) {
    const u32* worlds = groups[i].transformIndices;
    for (u32 local = 0; local < groups[i].groupCount; ++local) {
      const u32 n = groups[i].transformCounts[local];
      fn(groupStart[i] + local, n, worlds);
      worlds += n;
    }
  }
}

void LogBadInstruction(const CGrModel* model, u32 position) {
  const std::vector<u32>& list = model->m_combiner.m_instructions;
  const u32 count = u32(list.size());
  LogPrintfAnsi(2, "GrCombiner: Invalid combine instruction at %u of %u for model 0x%x", position,
                count, model->m_tag);
  std::string words;
  char word[12];
  const u32 first = count < 8 ? 0 : position;
  const u32 last = count < 8 ? count : std::min(count, position + 8);
  for (u32 i = first; i < last; ++i) {
    std::snprintf(word, sizeof(word), "%08x ", list[i]);
    words += word;
  }
  LogPrintfAnsi(2, "%s%s", count < 8 ? "GrCombiner: All instructions: " : "GrCombiner: Instructions: ",
                words.c_str());
}

// dest = the average of n sources (12 floats; flags OR-ed), or a copy for n = 1.
void Combine(GrMatrix* slots, u32 dest, const u32* sources, u32 n) {
  if (n == 1) {
    slots[dest] = slots[sources[0]];
    return;
  }
  static constexpr float kScale[5] = {0, 1, 0.5f, 0.33333334f, 0.25f};
  float sum[12];
  u32 flags = 0;
  const float* a = &slots[sources[0]].m00;
  for (u32 k = 0; k < 12; ++k) sum[k] = a[k];
  flags |= slots[sources[0]].flags;
  for (u32 s = 1; s < n; ++s) {
    const float* b = &slots[sources[s]].m00;
    for (u32 k = 0; k < 12; ++k) sum[k] += b[k];
    flags |= slots[sources[s]].flags;
  }
  float* d = &slots[dest].m00;
  for (u32 k = 0; k < 12; ++k) d[k] = sum[k] * kScale[n];
  slots[dest].flags = flags;
}

// Runs the four sections; false (after logging) at an index out of range.
bool RunInstructions(CGrModel* model) {
  GrCombiner& c = model->m_combiner;
  const u32* list = c.m_instructions.data();
  const u32 count = u32(c.m_instructions.size());
  const u32 slots = u32(c.m_combined.size());
  u32 pos = 0;
  for (u32 n = 4; n >= 1; --n) {
    while (pos < count && list[pos] != GR_COMBINE_END) {
      bool valid = pos + n < count;
      for (u32 k = 0; valid && k <= n; ++k) valid = list[pos + k] < slots;
      if (!valid) {
        LogBadInstruction(model, pos);
        return false;
      }
      Combine(c.m_combined.data(), list[pos], list + pos + 1, n);
      pos += n + 1;
    }
    ++pos;  // the section's end word
  }
  return true;
}

GrSphere PlaceSphere(const GrBound& bound, const GrMatrix& m) {
  if (!(m.flags & PLACEMENT_FLAGS)) {
    return {bound.centre.x + m.m03, bound.centre.y + m.m13, bound.centre.z + m.m23,
            bound.m_sphereRadius};
  }
  Coord3f c = GrMatrixTransformPoint(m, bound.centre);
  return {c.x, c.y, c.z, bound.m_sphereRadius * GrMatrixGetMaxScale(m)};
}

}  // namespace IGrCombine

using namespace IGrCombine;

void IGrCombinerBuild(CGrModel* model) {
  GrCombiner& c = model->m_combiner;
  const u32 submodelCount = u32(model->m_submodel.size());
  std::vector<GeometryGroups> groups(submodelCount);
  u32 worldCount = 0;
  c.m_groupStart.assign(submodelCount + 1, 0);
  for (u32 i = 0; i < submodelCount; ++i) {
    groups[i] = ReadGroups(model->m_submodel[i]);
    worldCount = std::max(worldCount, groups[i].worldCount);
    c.m_groupStart[i + 1] = c.m_groupStart[i] + groups[i].groupCount;
  }
  const u32 range = c.m_groupStart[submodelCount];
  ASSERTMSG(range, "combinedTransformRange");

  // The best group of each world transform: fewest transforms, then the
  // highest group number.
  std::vector<u32> scratch(worldCount, NO_SLOT);
  c.m_worldToCombined.assign(worldCount, NO_SLOT);
  u32 totalTransformCount = 0;
  ForEachGroup(groups, c.m_groupStart, [&](u32 g, u32 n, const u32* worlds) {
    const u32 key = n * KEY_GROUP_UNIT - g;
    for (u32 k = 0; k < n; ++k) {
      ASSERTMSG(worlds[k] < worldCount, "index < worldTransformCount");
      if (key < scratch[worlds[k]]) {
        scratch[worlds[k]] = key;
        c.m_worldToCombined[worlds[k]] = g;
      }
    }
    totalTransformCount += n;
  });

  // Slots of the world transforms.
  u32 nextSlot = range;
  u32 directPlacements = 0;
  for (u32 w = worldCount; w-- > 0;) {
    const u32 best = c.m_worldToCombined[w];
    if (scratch[w] <= KEY_GROUP_UNIT) {
      ++directPlacements;
    } else if (best == NO_SLOT) {
      c.m_worldToCombined[w] = nextSlot++;
    } else {
      bool sharedWithLower = false;
      for (u32 lower = 0; lower < w && !sharedWithLower; ++lower) {
        sharedWithLower = c.m_worldToCombined[lower] == best;
      }
      if (sharedWithLower) c.m_worldToCombined[w] = nextSlot++;
    }
  }
  c.m_combined.assign(nextSlot, GrMatrix{});
  ASSERTMSG(range >= directPlacements, "combinedTransformRange >= directPlacements");
  ASSERTMSG(totalTransformCount >= range, "totalTransformCount >= combinedTransformRange");

  // Instructions: sections of 4, 3, 2 and 1 transforms.
  const u32 instructionCount = range + totalTransformCount - 2 * directPlacements + 4;
  c.m_instructions.assign(instructionCount, 0);
  u32 instruction = 0;
  for (u32 section = 4; section >= 1; --section) {
    ForEachGroup(groups, c.m_groupStart, [&](u32 g, u32 n, const u32* worlds) {
      ASSERTMSG(n, "transformCount");
      ASSERTMSG(n <= 4, "transformCount <= 4");
      if (n != section || (n == 1 && c.m_worldToCombined[worlds[0]] == g)) return;
      ASSERTMSG(instruction + n + 1 < instructionCount, "instruction < instructionCount");
      c.m_instructions[instruction++] = g;
      for (u32 k = 0; k < n; ++k) c.m_instructions[instruction++] = c.m_worldToCombined[worlds[k]];
    });
    c.m_instructions[instruction++] = GR_COMBINE_END;
  }
  ASSERTMSG(instruction == instructionCount, "instruction == instructionCount");

  // Bounds per group.
  c.m_combinedBound.assign(range, GrBound{});
  c.m_combinedTransformedBound.assign(range, GrSphere{});
  c.m_dynasetToBound.clear();
  for (u32 i = 0; i < submodelCount; ++i) {
    const GrSubmodel& submodel = model->m_submodel[i];
    const u32 first = c.m_groupStart[i];
    if (submodel.geometry) {
      if (c.m_groupStart[i + 1] > first) {
        c.m_combinedBound[first] = submodel.geometry->m_bound;
        c.m_dynasetToBound.push_back({submodel.geometry, first});
      }
    } else {
      IGrGeosetGetGroupBounds(submodel.geoset, &c.m_combinedBound[first]);
    }
  }
  c.m_combinedDirty = 1;
}

void IGrCombinerUpdate(CGrModel* model) {
  GrCombiner& c = model->m_combiner;
  ASSERTMSG(IGrCombinerNeedsUpdate(model), "m_combinedDirty || m_dynasetToBound.Count()");
  if (c.m_combinedDirty) {
    c.m_combinedDirty = 0;
    if (!RunInstructions(model)) {
      IGrCombinerBuild(model);
      return;
    }
  }
  for (const GrCombiner::DynamicBound& entry : c.m_dynasetToBound) {
    c.m_combinedBound[entry.group] = entry.geometry->m_bound;
  }
  ASSERTMSG(!c.m_combinedTransformedBound.empty(), "m_combinedTransformedBound.Count()");
  ASSERTMSG(c.m_combinedTransformedBound.size() == c.m_combinedBound.size(),
            "m_combinedTransformedBound.Count() == m_combinedBound.Count()");
  for (size_t g = 0; g < c.m_combinedBound.size(); ++g) {
    c.m_combinedTransformedBound[g] = PlaceSphere(c.m_combinedBound[g], c.m_combined[g]);
  }
  for (u32 i = 0; i < model->m_submodel.size(); ++i) {
    GrSubmodel& submodel = model->m_submodel[i];
    const u32 first = c.m_groupStart[i];
    const u32 count = c.m_groupStart[i + 1] - first;
    const GrMatrix& m = c.m_combined[first];
    if (count == 1 && !(m.flags & PLACEMENT_FLAGS)) {
      submodel.bound = c.m_combinedBound[first];
      submodel.bound.centre = GrVecAdd(submodel.bound.centre, {m.m03, m.m13, m.m23});
    } else {
      GrBoundFromSpheres(&submodel.bound, count, &c.m_combinedTransformedBound[first]);
    }
  }
}

GrMatrix* IGrCombinerWorld(CGrModel* model, u32 index) {
  GrCombiner& c = model->m_combiner;
  ASSERTMSG(index < c.m_worldToCombined.size(), "index < m_worldToCombined.Count()");
  return &c.m_combined[c.m_worldToCombined[index]];
}

u32 IGrCombinerWorldCount(const CGrModel* model) {
  return u32(model->m_combiner.m_worldToCombined.size());
}

std::vector<GrMatrix> IGrCombinerSaveWorld(CGrModel* model) {
  const GrCombiner& c = model->m_combiner;
  std::vector<GrMatrix> saved;
  saved.reserve(c.m_worldToCombined.size());
  for (u32 slot : c.m_worldToCombined) saved.push_back(c.m_combined[slot]);
  return saved;
}

void IGrCombinerRestoreWorld(CGrModel* model, const std::vector<GrMatrix>& saved) {
  GrCombiner& c = model->m_combiner;
  const size_t count = std::min(saved.size(), c.m_worldToCombined.size());
  for (size_t i = 0; i < count; ++i) c.m_combined[c.m_worldToCombined[i]] = saved[i];
  c.m_combinedDirty = 1;
}

namespace {

constexpr u32 TEXCOORD_MODE_BITS = 4;
constexpr u32 TEXCOORD_MODE_WORLD_XY = 1;
constexpr u32 TEXCOORD_MODE_ZERO = 2;
constexpr u32 MAX_INDEXED_VERTICES = 0x10000;  // 16-bit indices

// The texture-set count of a combined model: what the material reads, or
// more when a mode names a higher set.
u32 CombinedTexSetCount(CGrMaterial* material, u32 texCoordModes) {
  u32 count = IGrMaterialGetTexArrayRange(material);
  if (texCoordModes) {
    const u32 highestBit = u32(std::bit_width(texCoordModes)) - 1;
    count = std::max(count, highestBit / TEXCOORD_MODE_BITS + 1);
  }
  return count;
}

}  // namespace

HGrModel GrModelCreateEx(u32 count, const HGrGeoset* geoset, HGrMaterial material,
                         const float (*xWorldTransform)[4], const float (*yWorldTransform)[4],
                         const float (*zWorldTransform)[4], const float (*xTextureTransform)[3],
                         const float (*yTextureTransform)[3], u32 texCoordModes) {
  ASSERTMSG(geoset, "geoset");
  ASSERTMSG(xWorldTransform, "xWorldTransform");
  ASSERTMSG(yWorldTransform, "yWorldTransform");
  ASSERTMSG(zWorldTransform, "zWorldTransform");
  ASSERTMSG(xTextureTransform, "xTextureTransform");
  ASSERTMSG(yTextureTransform, "yTextureTransform");
  ASSERTMSG(count, "count");
  if (!count || !geoset || !xWorldTransform || !yWorldTransform || !zWorldTransform ||
      !xTextureTransform || !yTextureTransform) {
    return nullptr;
  }
  CGrMaterial* materialPtr = material ? IGrMaterialFromHandle(material) : nullptr;
  std::vector<CGrGeoset*> pieces(count);
  bool resolved = materialPtr != nullptr;
  for (u32 i = 0; i < count && resolved; ++i) {
    pieces[i] = geoset[i] ? IGrGeosetFromHandle(geoset[i]) : nullptr;
    resolved = pieces[i] != nullptr;
  }
  ASSERTMSG(resolved, "result");
  if (!resolved) return nullptr;

  u32 vertexCount = 0;
  u32 indexCount = 0;
  for (CGrGeoset* piece : pieces) {
    ASSERTMSG(IGrGeosetGetGroupCount(piece) <= 1, "IGrGeosetGetGroupCount(**geosetCurr) <= 1");
    vertexCount += IGrGeosetGetVertexCount(piece);
    indexCount += IGrGeosetGetIndexCount(piece);
  }
  ASSERTMSG(vertexCount <= MAX_INDEXED_VERTICES, "vertexCount <= 65536");
  if (vertexCount > MAX_INDEXED_VERTICES) return nullptr;

  const u32 texSetCount = CombinedTexSetCount(materialPtr, texCoordModes);
  GR_FVF fvf;
  u32 stride;
  GrFvfCompose(true, texSetCount, 1, &fvf, &stride);
  auto* vertices = static_cast<u8*>(
      MemAlloc(std::max<size_t>(1, size_t(vertexCount) * stride), 0, __FILE__, __LINE__));
  auto* indices = static_cast<u16*>(
      MemAlloc(std::max<size_t>(1, size_t(indexCount) * sizeof(u16)), 0, __FILE__, __LINE__));
  u32 vertexOffset = 0;
  u32 indexOffset = 0;
  for (u32 i = 0; i < count; ++i) {
    const float* x = xWorldTransform[i];
    const float* y = yWorldTransform[i];
    const float* z = zWorldTransform[i];
    GrMatrix world;
    GrMatrixFromRows(&world, {x[0], x[1], x[2], x[3]}, {y[0], y[1], y[2], y[3]},
                     {z[0], z[1], z[2], z[3]});
    const float* tx = xTextureTransform[i];
    const float* ty = yTextureTransform[i];
    GrMatrix texture;
    GrMatrixFrom2d(&texture, {tx[0], tx[1], tx[2]}, {ty[0], ty[1], ty[2]});
    u8* first = vertices + size_t(vertexOffset) * stride;
    IGrGeosetOutput(pieces[i], vertices, fvf, indices, &vertexOffset, &indexOffset, &world,
                    &texture);
    const float worldXY[2] = {world.m03, world.m13};
    for (u32 set = 0; set < texSetCount; ++set) {
      const u32 mode = (texCoordModes >> (set * TEXCOORD_MODE_BITS)) & 0xF;
      if (mode == TEXCOORD_MODE_WORLD_XY) {
        IGrGeosetSetTexCoords(pieces[i], first, fvf, stride, worldXY, set);
      } else if (mode == TEXCOORD_MODE_ZERO) {
        IGrGeosetClearTexCoords(pieces[i], first, fvf, stride, set);
      }
    }
  }
  ASSERTMSG(vertexOffset == vertexCount, "vertexOffset == vertexCount");
  ASSERTMSG(indexOffset == indexCount, "indexOffset == indexCount");
  CGrGeoset* merged = IGrGeosetCreate(vertexCount, fvf, vertices, indexCount, indices, 1, nullptr,
                                      0, nullptr, GR_GEOSET_TAKE_INDICES | GR_GEOSET_TAKE_VERTICES);
  CDdiIdObject* geometry = IGrGeosetGetObject(merged);
  CGrModel* model = IGrModelCreate(1, &geometry, &materialPtr, nullptr, nullptr);
  IGrGeosetRelease(merged);
  return IGrModelCreateHandle(model);
}
