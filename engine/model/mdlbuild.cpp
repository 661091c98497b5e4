// The instance build: graphics objects from the file records. Work that
// depends only on the file (the geosets of the three detail levels) is done
// once per geometry record and shared by every instance on it.
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grsolid.h"
#include "engine/model/mdleffects.h"
#include "engine/model/mdlevents.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlmaterials.h"
#include "engine/model/mdltracks.h"

namespace {

constexpr float PLACEHOLDER_RADIUS = 36.0f;
constexpr float PLACEHOLDER_HEIGHT = 72.0f;
constexpr u32 PLACEHOLDER_RINGS = 4;
constexpr u32 TAG_FILE = 0xF0000000;
constexpr u32 TAG_COMPOSITE = 0xE0000000;

template <class T>
std::vector<T> Copy(const u8* data, u32 count) {
  std::vector<T> out(count);
  if (count)
    std::memcpy(out.data(), data, count * sizeof(T));
  return out;
}

HGrGeoset Reduced(HGrGeoset full, HGrGeoset before, u32 beforeCount, u32 count, const u8* indices) {
  if (count == beforeCount)
    return HandleDuplicate(before);
  std::vector<u16> list = Copy<u16>(indices, count);
  return GrGeosetCreateFromVertices(full, count, list.data(), 0);
}

// The geosets of every detail level, once per geometry record.
void BuildGeosets(ModelGeometryRecord* rec) {
  if (rec->geosetsBuilt)
    return;
  rec->geosetsBuilt = true;
  const TArray<MdlGeosetHdr>& sets = rec->data.geosets;
  for (u32 i = 0; i < sets.Count(); ++i) {
    const MdlGeosetHdr& s = sets[i];
    std::vector<u8> vertices(s.vertices, s.vertices + u64(s.vertexCount) * s.stride);
    std::vector<u16> indices = Copy<u16>(s.indices[0], s.indexCount[0]);
    HGrGeoset full;
    if (s.groupCount) {
      std::vector<u32> groups = Copy<u32>(s.groupMatrixCounts, s.groupCount);
      std::vector<u32> matrices = Copy<u32>(s.matrixIndices, s.matrixCount);
      full = GrGeosetCreateGroups(s.vertexCount, s.grFvf, vertices.data(), s.indexCount[0],
                                  indices.data(), s.groupCount, groups.data(), s.matrixCount,
                                  matrices.data(), 0);
    } else {
      full = GrGeosetCreate(s.vertexCount, s.grFvf, vertices.data(), s.indexCount[0],
                            indices.data(), 0);
    }
    HGrGeoset level2 = Reduced(full, full, s.indexCount[0], s.indexCount[1], s.indices[1]);
    HGrGeoset level3 = Reduced(full, level2, s.indexCount[1], s.indexCount[2], s.indices[2]);
    rec->geosetLevels[0].push_back(full);
    rec->geosetLevels[1].push_back(level2);
    rec->geosetLevels[2].push_back(level3);
  }
}

void BuildPlaceholder(ModelInstance* inst) {
  inst->flags &= ~MDLI_VALID;
  const u32 white = 0xFFFFFFFF;
  HGrMaterial material = GrMaterialCreateColor(&white);
  const float centre[2] = {0, 0};
  const float zRange[2] = {-PLACEHOLDER_HEIGHT, 0};
  inst->grModel = GrBuildRingModel(centre, PLACEHOLDER_RADIUS, zRange, PLACEHOLDER_RINGS, material);
  HandleClose(material);
}

void LogBadMaterial(const ModelInstance* inst) {
  CFileRefName ref;
  FileRefName(&ref, inst->geom->name.c_str());
  LogPrintf(2, u"Model: load failed on '%s' (%u)", ref.Get(), MDL_PARSE_MATERIALS);
}

}  // namespace

void ModelBuild(ModelInstance* inst) {
  ASSERT(!inst->grModel);
  const MdlGeometry& g = inst->geom->data;
  const MdlSkeleton& k = inst->skel->data;
  if (!inst->geom->ComponentCount() || !inst->skel->IsValid()) {
    BuildPlaceholder(inst);
    return;
  }
  BuildGeosets(inst->geom);
  ModelResolveTracks(inst);
  std::vector<HHandle> components(inst->geom->geosetLevels[0]);
  std::vector<u32>& materials = inst->componentMaterials;
  materials.clear();
  for (u32 i = 0; i < g.geosets.Count(); ++i)
    materials.push_back(g.geosets[i].materialIndex);
  ModelBuildClouds(inst, &components, &materials);
  ModelBuildCloths(inst, &components, &materials);
  ModelBuildLightnings(inst, &components, &materials);
  ModelBuildStreaks(inst, &components, &materials);
  ASSERT(components.size() == materials.size());
  // A material index the file does not hold fails the model like a bad
  // material section would.
  const u32 mtlCount = g.layeredMtlCount + g.binaryMtlCount;
  bool materialsOk = !components.empty();
  for (u32 index : materials) materialsOk = materialsOk && index < mtlCount;
  if (!materialsOk) {
    if (!components.empty())
      LogBadMaterial(inst);
    ModelReleaseClouds(inst);
    ModelReleaseCloths(inst);
    ModelReleaseLightnings(inst);
    ModelReleaseStreaks(inst);
    BuildPlaceholder(inst);
    return;
  }

  inst->flags |= MDLI_VALID;
  if (((k.skeletonFlags | g.geometryFlags) & 0x2) || g.lightCount || g.lightAnimCount ||
      g.clothCount || g.streakEmitterCount || k.texAnims.Count())
    inst->flags |= MDLI_ANIMATED_PARTS;
  if (k.colorTracks.Count())
    inst->flags |= MDLI_ANIMATED_PARTS | MDLI_COLOR_TRACKS;
  if (g.binaryMtlCount)
    inst->flags |= MDLI_ANIMATED_PARTS | MDLI_CONSTANT_TRACKS;

  ModelMaterialsBuild(inst);
  std::vector<HGrMaterial> mtls;
  std::vector<u32> colours;
  const u32 rgb = (u32(inst->tint[0] * 255) << 16) | (u32(inst->tint[1] * 255) << 8) |
                  u32(inst->tint[2] * 255);
  for (u32 index : materials) {
    ASSERT(inst->materialSets[0][index]);
    mtls.push_back(inst->materialSets[0][index]);
    colours.push_back((u32(inst->appliedOpacity) << 24) | rgb);
  }
  inst->grModel = GrModelCreate(u32(components.size()), components.data(), mtls.data(), nullptr,
                                colours.data());
  ASSERT(inst->grModel);
  ModelSetReservedTransforms(inst);
  ModelPlaceWorldSpaceEffects(inst);
  if (inst->appliedOpacity != 255) {
    const u8 applied = inst->appliedOpacity;
    inst->appliedOpacity = 255;
    ModelApplyOpacity(inst, applied);
  }
  inst->state |= MDLS_BUILT;
  if (inst->flags & MDLI_CREATE_READY)
    inst->state |= MDLS_READY;
  const u32 fileId = ExtractArchiveFileId(inst->skel->name.c_str());
  GrModelSetTag(inst->grModel, fileId | (inst->geom->name.empty() ? TAG_COMPOSITE : TAG_FILE));
  ModelBuildLights(inst);
  ModelStartAmbientSounds(inst);
  ModelSpawnAtBuild(inst);
}

void ModelBuildGeosetLevels(ModelGeometryRecord* rec) {
  BuildGeosets(rec);
}
