#include "engine/model/mdlinfo.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtexmod.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlbytes.h"

namespace {

bool s_debug = false;

}  // namespace

void ModelGetKeyPoints(HModel model, u32 key, std::vector<Coord3f>* positions,
                       std::vector<Coord3f>* directions) {
  ASSERTMSG(positions, "positions");
  const ModelInstance* inst = ModelFromHandle(model);
  if (!(inst->flags & MDLI_VALID))
    return;
  const bool posed = inst->flags & MDLI_POSED;
  for (u32 p = 0; p < inst->actionPoints.size(); ++p) {
    if (ModelKeyPointKey(inst, p) != key)
      continue;
    const ModelActionPoint& point = inst->actionPoints[p];
    positions->push_back(posed ? point.position : inst->position);
    if (directions)
      directions->push_back(posed ? point.direction : inst->forward);
  }
}

void ModelEnumKeyNames(HModel model, std::vector<u32>* keys) {
  ASSERTMSG(keys, "keys");
  const ModelInstance* inst = ModelFromHandle(model);
  for (u32 p = 0; p < inst->skel->data.keyPointCount; ++p) keys->push_back(ModelKeyPointKey(inst, p));
}

bool ModelGetBoundingSphere(HModel model, u32 index, Coord3f* centre, float* radius) {
  ASSERTMSG(centre && radius, "centre && radius");
  if (index != 2)
    return false;
  std::vector<Coord3f> points;
  ModelGetKeyPoints(model, MODEL_KEY_BOUNDING_CENTRE, &points, nullptr);
  if (points.size() != 1)
    return false;
  *centre = points[0];
  *radius = ModelFromHandle(model)->skel->data.extents[2][0];
  return true;
}

void ModelGetFileName(HModel model, char16_t* buffer, u32 size) {
  ASSERTMSG(buffer, "filename");
  if (!size)
    return;
  const std::u16string& name = ModelFromHandle(model)->skel->name;
  const size_t n = std::min<size_t>(name.size(), size - 1);
  name.copy(buffer, n);
  buffer[n] = 0;
}

u32 ModelGetGeometryClassFlags(HModel model) { return ModelFromHandle(model)->geom->data.classFlags; }

void ModelGetDependentFiles(HModel model, u32 key, std::vector<std::u16string>* files) {
  ASSERTMSG(files, "files");
  const MdlSkeleton& k = ModelFromHandle(model)->skel->data;
  for (u32 i = 0; i < k.dependencyCount; ++i) {
    const u8* record = k.dependencies + 12 * size_t(i);
    const u32 path = ByteGet32(record);
    if (ByteGet32(record + 8) == key && path < k.soundPaths.size())
      files->push_back(k.soundPaths[path]);
  }
}

void ModelGetTexture(HModel model, u32 blitId, HGrTexture* instanceTexture,
                     HGrTexture* fileTexture) {
  ASSERTMSG(blitId < MODEL_NUM_TEX_BLITIDS, "blitTexId < MODEL_NUM_TEX_BLITIDS");
  const ModelInstance* inst = ModelFromHandle(model);
  if (instanceTexture) {
    HGrTexture t = inst->blitTextures[blitId];
    *instanceTexture = t ? HandleDuplicate(t) : nullptr;
  }
  if (fileTexture) {
    HGrTexture t = inst->geom->defaultBlits[blitId];
    *fileTexture = t ? HandleDuplicate(t) : nullptr;
  }
}

void ModelResetTexture(HModel model, u32 blitId) {
  ASSERTMSG(blitId < MODEL_NUM_TEX_BLITIDS, "blitTexId < MODEL_NUM_TEX_BLITIDS");
  const ModelInstance* inst = ModelFromHandle(model);
  const HGrTexture dest = inst->blitTextures[blitId];
  const HGrTexture source = inst->geom->defaultBlits[blitId];
  if (!dest || !source)
    return;
  // Only a 2-D picture open to modification takes a copy of another 2-D
  // picture; a cube slot of the file, or a texture handed in without
  // modification, is left as it is.
  CIGrTexture* d = IGrTextureFromHandle(dest);
  CIGrTexture* s = IGrTextureFromHandle(source);
  if (d == s || IGrTextureGetType(d) != DDI_TEXTURE_2D || IGrTextureGetType(s) != DDI_TEXTURE_2D ||
      !(d->m_data->GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION)) {
    LogPrintf(2, u"Model: '%s' cannot reset blit texture %u",
              MdlPrintableName(inst->geom->name.c_str()).c_str(), blitId);
    return;
  }
  GrTextureCopy(dest, {0, 0}, source, 0);
}

void ModelSetRenderGroup(HModel model, u32 group) {
  const ModelInstance* inst = ModelFromHandle(model);
  GrModelSetLayer(inst->grModel, group);
  if (inst->effectModel)
    GrModelSetLayer(inst->effectModel, group);
}

void ModelToggleDebug() { s_debug = !s_debug; }
bool ModelGetDebug() { return s_debug; }
