#include "engine/gr/grmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodeldata.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtrans.h"

namespace IGrModel {

constexpr u32 BAD_TRANSFORM_LOG_LIMIT = 8;
constexpr float BAD_TRANSLATION = 1e6f;

const GrLightZoneHooks* s_lightZoneHooks = nullptr;
u32 s_badTransformCount = 0;
// Per device id: the models binned since the device's last flush.
std::vector<std::vector<CGrModel*>> s_renderQueues;

CGrModel* Resolve(HGrModel model) {
  return GrIdFromHandle<CGrModel>(model, GR_MODEL_ACCESS_KEY, DDI_ID_MODEL);
}

CGrModel* FromId(u32 modelId) {
  return GrIdGet<CGrModel>(DDI_ID_MODEL, modelId);
}

GrSubmodel& Submodel(CGrModel* model, u32 index) {
  ASSERTMSG(index < model->m_submodel.size(), "index < m_submodel.Count()");
  return model->m_submodel[index];
}

void ZoneAddRef(CGrLightZone* zone) {
  if (!zone) return;
  ASSERTMSG(s_lightZoneHooks, "light zones need the light module");
  s_lightZoneHooks->addRef(zone);
}

void ZoneRelease(CGrLightZone* zone) {
  if (!zone) return;
  ASSERTMSG(s_lightZoneHooks, "light zones need the light module");
  s_lightZoneHooks->release(zone);
}

// A geometry handle (access key 'grgm'): a geoset or dynamic geometry.
CDdiIdObject* ResolveGeometry(HHandle geometry) {
  auto* ptr = static_cast<CDdiIdObject*>(HandleGetObject(geometry, GR_GEOMETRY_KEY));
  if (ptr) {
    ASSERTMSG(ptr->m_type == DDI_ID_BUFFER || ptr->m_type == DDI_ID_GEOMETRY,
              "geometry type is a geoset or dynamic geometry");
  }
  return ptr;
}

void AttachGeometry(GrSubmodel* submodel, CDdiIdObject* geometry) {
  if (geometry->m_type == DDI_ID_BUFFER) {
    CGrGeoset* geoset = IGrGeosetFromObject(geometry);
    IGrGeosetAddRef(geoset);
    IGrGeosetAddRef(geoset);
    submodel->geoset = submodel->pickGeoset = geoset;
    submodel->geometry = nullptr;
    submodel->geosetId = geometry->m_id;
    submodel->geometryId = DDI_INVALID_ID;
  } else {
    geometry->m_refCount.fetch_add(1);
    submodel->geometry = static_cast<CGrGeometry*>(geometry);
    submodel->geoset = submodel->pickGeoset = nullptr;
    submodel->geometryId = geometry->m_id;
    submodel->geosetId = DDI_INVALID_ID;
  }
}

void DetachGeometry(GrSubmodel* submodel) {
  if (submodel->geometry) {
    CGrGeometry* geometry = submodel->geometry;
    if (geometry->m_refCount.fetch_sub(1) == 1) delete geometry;
  }
  if (submodel->geoset) IGrGeosetRelease(submodel->geoset);
  if (submodel->pickGeoset) IGrGeosetRelease(submodel->pickGeoset);
  submodel->geometry = nullptr;
  submodel->geoset = submodel->pickGeoset = nullptr;
}

CDdiIdObject* SubmodelGeometry(const GrSubmodel& submodel) {
  if (submodel.geometry) return submodel.geometry;
  if (submodel.geoset) return IGrGeosetGetObject(submodel.geoset);
  return submodel.pickGeoset ? IGrGeosetGetObject(submodel.pickGeoset) : nullptr;
}

void SetMaterialWords(GrSubmodel* submodel) {
  GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(submodel->material);
  submodel->sortOrder = info.sortOrder;
  submodel->shaderId = info.shaderId;
  submodel->shaderFlags = info.shaderFlags;
  submodel->collageId = info.collageId;
  submodel->materialFlags = info.materialFlags;
}

// Grows the texture-transform array (and, for bump materials, the
// perturbation array) to the material's texture-transform range.
void GrowTransformArrays(CGrModel* model, CGrMaterial* material) {
  const u32 range = IGrMaterialGetTexTransformRange(material);
  if (model->m_textureTransforms.size() < range) model->m_textureTransforms.resize(range, GrMatrix{});
  if ((IGrMaterialGetRenderInfo(material).shaderFlags & GR_SHADER_BUMP_ENV) &&
      model->m_perturbTransforms.size() < range) {
    model->m_perturbTransforms.resize(range, GrMatrix{});
  }
}

void AssertNotQueued(const CGrModel* model) {
  ASSERTMSG(model->m_renderRefCount == 0, "m_renderRefCount == 0");
}

void CopyConstants(GrSubmodel* submodel) {
  if (!submodel->constants) return;
  auto* copy = new GrModelConstant[submodel->constantCapacity];
  std::memcpy(copy, submodel->constants, submodel->constantCount * sizeof(GrModelConstant));
  submodel->constants = copy;
}

// A transform whose rows overflow or whose translation is out of the world
// is replaced by the identity; the first few are logged.
void CheckWorldTransform(const CGrModel* model, u32 index, GrMatrix* m) {
  const float rows[3][4] = {{m->m00, m->m01, m->m02, m->m03},
                            {m->m10, m->m11, m->m12, m->m13},
                            {m->m20, m->m21, m->m22, m->m23}};
  float lengthSq[3];
  bool bad = false;
  for (u32 r = 0; r < 3; ++r) {
    lengthSq[r] = rows[r][0] * rows[r][0] + rows[r][1] * rows[r][1] + rows[r][2] * rows[r][2];
    bad = bad || std::isinf(lengthSq[r]) || std::fabs(rows[r][3]) >= BAD_TRANSLATION;
  }
  if (!bad) return;
  if (s_badTransformCount++ < BAD_TRANSFORM_LOG_LIMIT) {
    LogPrintfAnsi(2, "Bad transform (index %d) set on model 0x%x. (%f, %f, %f)", s32(index),
                  model->m_tag, double(lengthSq[0]), double(lengthSq[1]), double(lengthSq[2]));
    for (const auto& row : rows) {
      LogPrintfAnsi(2, "(%f, %f, %f, %f)", double(row[0]), double(row[1]), double(row[2]),
                    double(row[3]));
    }
  }
  GrMatrixIdentity(m);
}

// After a geometry change: rebuild the combiner keeping the world
// transforms, and make the back ends drop what they built from the model.
void RebuildAfterGeometryChange(CGrModel* model) {
  std::vector<GrMatrix> saved = IGrCombinerSaveWorld(model);
  IGrCombinerBuild(model);
  IGrCombinerRestoreWorld(model, saved);
  GrIdReleaseOnDevices(DDI_ID_MODEL, model->m_id);
}

void SetTransformEntry(std::vector<GrMatrix>* array, u32 index, u32 slot) {
  if (array->size() <= index) array->resize(index + 1, GrMatrix{});
  (*array)[index] = *GrTransformGetTop(slot);
}

void BringUpToDate(CGrModel* model) {
  if (IGrCombinerNeedsUpdate(model)) IGrCombinerUpdate(model);
}

// Output buffers of the back-end callbacks, each valid until the next call
// of the same callback.
std::vector<float> s_localVectors;
std::vector<float> s_matrices4x4;
std::vector<float> s_matrices3x4;
std::vector<float> s_perturbByIndex;
std::vector<float> s_textureByIndex;

}  // namespace IGrModel

using namespace IGrModel;

CGrModel::~CGrModel() {
  if (m_renderRefCount) {
    LogPrintfAnsi(2, "Model 0x%x closed while queued for render.\n", m_tag);
    ASSERTMSG(false, "Model closed while in render queue");
  }
  if (m_cachedCount) {
    LogPrintfAnsi(2, "Model 0x%x closed while cached.\n", m_tag);
    ASSERTMSG(false, "Model closed while cached");
  }
  for (GrSubmodel& submodel : m_submodel) {
    IGrMaterialRelease(submodel.material);
    DetachGeometry(&submodel);
    delete[] submodel.constants;
  }
  if (m_frustum) IGrTransformRelease(m_frustum);
  ZoneRelease(m_lightZone);
  ZoneRelease(m_secondLightZone);
}

const GrLightZoneHooks* IGrModelSetLightZoneHooks(const GrLightZoneHooks* hooks) {
  const GrLightZoneHooks* previous = s_lightZoneHooks;
  s_lightZoneHooks = hooks;
  return previous;
}

CGrModel* IGrModelCreate(u32 count, CDdiIdObject* const* geometry, CGrMaterial* const* material,
                         const u32* enabled, const u32* colour) {
  ASSERTMSG(count, "count");
  auto* model = new CGrModel;
  model->m_submodel.resize(count);
  for (u32 i = 0; i < count; ++i) {
    GrSubmodel& submodel = model->m_submodel[i];
    submodel = GrSubmodel{};
    submodel.modelId = model->m_id;
    submodel.index = i;
    AttachGeometry(&submodel, geometry[i]);
    submodel.material = material[i];
    IGrMaterialAddRef(material[i]);
    SetMaterialWords(&submodel);
    submodel.snapshotId = DDI_INVALID_ID;
    submodel.color = colour ? colour[i] : 0xFFFFFFFF;
    submodel.enabled = enabled ? enabled[i] : 1;
    submodel.constantGrowth = GR_MODEL_CONSTANT_GROWTH;
    GrowTransformArrays(model, material[i]);
  }
  IGrCombinerBuild(model);
  model->m_refCount.fetch_add(1);
  return model;
}

HGrModel IGrModelCreateHandle(CGrModel* model) {
  ASSERT(PropIsInteractive());
  HGrModel handle = HandleCreate(model, "HGrModel", GR_MODEL_ACCESS_KEY);
  model->m_refCount.fetch_sub(1);  // the handle holds the caller's reference
  return handle;
}

HGrModel GrModelCreate(u32 count, const HHandle* geoset, const HGrMaterial* material,
                       const u32* enabled, const u32* colour) {
  ASSERTMSG(count, "count");
  ASSERTMSG(geoset, "geoset");
  ASSERTMSG(material, "material");
  if (!count || !geoset || !material) return nullptr;
  std::vector<CDdiIdObject*> geometry(count);
  std::vector<CGrMaterial*> materials(count);
  bool resolved = true;
  for (u32 i = 0; i < count && resolved; ++i) {
    geometry[i] = ResolveGeometry(geoset[i]);
    materials[i] = material[i] ? IGrMaterialFromHandle(material[i]) : nullptr;
    resolved = geometry[i] && materials[i];
  }
  ASSERTMSG(resolved, "result");
  if (!resolved) return nullptr;
  return IGrModelCreateHandle(
      IGrModelCreate(count, geometry.data(), materials.data(), enabled, colour));
}

HGrModel GrModelDuplicate(HGrModel handle) {
  CGrModel* source = Resolve(handle);
  auto* model = new CGrModel;
  model->m_combiner = source->m_combiner;
  model->m_perturbTransforms = source->m_perturbTransforms;
  model->m_textureTransforms = source->m_textureTransforms;
  model->m_submodel = source->m_submodel;
  for (GrSubmodel& submodel : model->m_submodel) {
    submodel.modelId = model->m_id;
    CopyConstants(&submodel);
    if (submodel.geometry) submodel.geometry->m_refCount.fetch_add(1);
    if (submodel.geoset) IGrGeosetAddRef(submodel.geoset);
    if (submodel.pickGeoset) IGrGeosetAddRef(submodel.pickGeoset);
    IGrMaterialAddRef(submodel.material);
  }
  if (source->m_frustum) {
    model->m_frustum = source->m_frustum;
    IGrTransformAddRef(model->m_frustum);
  }
  model->m_lightZone = source->m_lightZone;
  ZoneAddRef(model->m_lightZone);
  if (source->m_secondLightZone) {
    ASSERTMSG(s_lightZoneHooks, "light zones need the light module");
    model->m_secondLightZone = s_lightZoneHooks->copy(source->m_secondLightZone);
  }
  model->m_refCount.fetch_add(1);
  return IGrModelCreateHandle(model);
}

void GrModelSetColor(HGrModel handle, const u32* colour) {
  for (GrSubmodel& submodel : Resolve(handle)->m_submodel) submodel.color = *colour;
}

void GrModelSetSubmodelColor(HGrModel handle, u32 index, const u32* colour) {
  Submodel(Resolve(handle), index).color = *colour;
}

void GrModelSetAlpha(HGrModel handle, u8 alpha) {
  for (GrSubmodel& submodel : Resolve(handle)->m_submodel) {
    submodel.color = (submodel.color & 0x00FFFFFF) | (u32(alpha) << 24);
  }
}

void GrModelSetEnabled(HGrModel handle, u32 value) {
  for (GrSubmodel& submodel : Resolve(handle)->m_submodel) submodel.enabled = value;
}

void GrModelSetSubmodelEnabled(HGrModel handle, u32 index, u32 value) {
  Submodel(Resolve(handle), index).enabled = value;
}

void GrModelSetTag(HGrModel handle, u32 tag) {
  Resolve(handle)->m_tag = tag;
}

void GrModelSetLayer(HGrModel handle, u32 layer) {
  ASSERTMSG(layer < GR_MODEL_LAYERS, "layer < 32");
  Resolve(handle)->m_layer = layer;
}

void GrModelSetTransforms(u32 count, const HGrModel* models) {
  CGrTransformSnapshot* snapshot = IGrTransformGetCurrent();
  for (u32 i = 0; i < count; ++i) {
    CGrModel* model = Resolve(models[i]);
    AssertNotQueued(model);
    IGrTransformAddRef(snapshot);
    if (model->m_frustum) IGrTransformRelease(model->m_frustum);
    model->m_frustum = snapshot;
  }
}

void GrModelSetTransform(HGrModel model) {
  GrModelSetTransforms(1, &model);
}

void IGrModelSetLightZones(u32 count, const HGrModel* models, CGrLightZone* zone) {
  for (u32 i = 0; i < count; ++i) {
    CGrModel* model = Resolve(models[i]);
    AssertNotQueued(model);
    ZoneAddRef(zone);
    ZoneRelease(model->m_lightZone);
    model->m_lightZone = zone;
  }
}

void GrModelSetDefaultLightZone(u32 count, const HGrModel* models) {
  ASSERTMSG(s_lightZoneHooks, "light zones need the light module");
  IGrModelSetLightZones(count, models, s_lightZoneHooks->getCurrent());
}

void GrModelSetLightZone(u32 count, const HGrModel* models, HGrLightZone zone) {
  CGrLightZone* zonePtr = nullptr;
  if (zone) {
    ASSERTMSG(s_lightZoneHooks, "light zones need the light module");
    zonePtr = s_lightZoneHooks->fromHandle(zone);
    ASSERTMSG(zonePtr, "zonePtr");
  }
  IGrModelSetLightZones(count, models, zonePtr);
}

// Named after the file: the library's files compile in batches.
namespace grmodel_impl {

void SetSubmodelMaterial(CGrModel* model, u32 index, CGrMaterial* material) {
  AssertNotQueued(model);
  GrSubmodel& submodel = Submodel(model, index);
  IGrMaterialAddRef(material);
  IGrMaterialRelease(submodel.material);
  submodel.material = material;
  SetMaterialWords(&submodel);
  GrowTransformArrays(model, material);
}

}  // namespace grmodel_impl

void GrModelSetSubmodelMaterial(HGrModel handle, u32 index, HGrMaterial material) {
  using namespace grmodel_impl;
  CGrModel* model = Resolve(handle);
  CGrMaterial* materialPtr = IGrMaterialFromHandle(material);
  if (!materialPtr) return;
  SetSubmodelMaterial(model, index, materialPtr);
  GrIdReleaseOnDevices(DDI_ID_MODEL, model->m_id);
}

void GrModelSetMaterial(HGrModel handle, HGrMaterial material) {
  using namespace grmodel_impl;
  CGrModel* model = Resolve(handle);
  CGrMaterial* materialPtr = IGrMaterialFromHandle(material);
  if (!materialPtr) return;
  for (u32 i = u32(model->m_submodel.size()); i-- > 0;) {
    SetSubmodelMaterial(model, i, materialPtr);
    GrIdReleaseOnDevices(DDI_ID_MODEL, model->m_id);
  }
}

void GrModelSetSubmodelGeoset(HGrModel handle, u32 index, HHandle geometry) {
  CGrModel* model = Resolve(handle);
  AssertNotQueued(model);
  GrSubmodel& submodel = Submodel(model, index);
  CDdiIdObject* geometryPtr = ResolveGeometry(geometry);
  ASSERTMSG(geometryPtr, "geometryPtr");
  if (!geometryPtr) return;
  geometryPtr->m_refCount.fetch_add(1);  // kept alive if it is the one replaced
  DetachGeometry(&submodel);
  AttachGeometry(&submodel, geometryPtr);
  geometryPtr->m_refCount.fetch_sub(1);
  RebuildAfterGeometryChange(model);
}

void GrModelSetGeosets(HGrModel handle, u32 count, const HHandle* geometry) {
  CGrModel* model = Resolve(handle);
  AssertNotQueued(model);
  ASSERTMSG(count, "count");
  ASSERTMSG(geometry, "geoset");
  ASSERTMSG(count <= model->m_submodel.size(), "count <= m_submodel.Count()");
  if (!count || !geometry || count > model->m_submodel.size()) return;
  std::vector<CDdiIdObject*> resolved(count);
  for (u32 i = 0; i < count; ++i) {
    resolved[i] = ResolveGeometry(geometry[i]);
    ASSERTMSG(resolved[i], "geometryPtr");
    if (!resolved[i]) return;
  }
  for (u32 i = 0; i < count; ++i) {
    resolved[i]->m_refCount.fetch_add(1);
    DetachGeometry(&model->m_submodel[i]);
    AttachGeometry(&model->m_submodel[i], resolved[i]);
    resolved[i]->m_refCount.fetch_sub(1);
  }
  RebuildAfterGeometryChange(model);
}

void GrModelSetSubmodelConstant(HGrModel handle, u32 index, u32 constantId,
                                const float value[4]) {
  GrSubmodel& submodel = Submodel(Resolve(handle), index);
  GrModelConstant* begin = submodel.constants;
  GrModelConstant* end = begin + submodel.constantCount;
  GrModelConstant* at = std::lower_bound(
      begin, end, constantId, [](const GrModelConstant& c, u32 key) { return c.key < key; });
  if (at != end && at->key == constantId) {
    std::memcpy(at->value, value, sizeof(at->value));
    return;
  }
  const u32 position = u32(at - begin);
  if (submodel.constantCount == submodel.constantCapacity) {
    const u32 capacity = submodel.constantCapacity + submodel.constantGrowth;
    auto* grown = new GrModelConstant[capacity];
    if (submodel.constantCount) {
      std::memcpy(grown, submodel.constants, submodel.constantCount * sizeof(GrModelConstant));
    }
    delete[] submodel.constants;
    submodel.constants = grown;
    submodel.constantCapacity = capacity;
  }
  GrModelConstant* slot = submodel.constants + position;
  std::memmove(slot + 1, slot, (submodel.constantCount - position) * sizeof(GrModelConstant));
  slot->key = constantId;
  std::memcpy(slot->value, value, sizeof(slot->value));
  ++submodel.constantCount;
}

void GrModelSetWorldTransform(HGrModel handle, u32 index) {
  CGrModel* model = Resolve(handle);
  GrMatrix m = *GrTransformGetTop(GR_TRANSFORM_WORLD);
  ASSERTMSG(!(m.flags & GR_MATRIX_SHEAR), "!(m.flags & GR_MATRIX_SHEAR)");
  CheckWorldTransform(model, index, &m);
  *IGrCombinerWorld(model, index) = m;
  model->m_combiner.m_combinedDirty = 1;
}

void GrModelLoadTransform(HGrModel handle, u32 index) {
  GrTransformLoadMatrix(GR_TRANSFORM_WORLD, *IGrCombinerWorld(Resolve(handle), index));
}

void GrModelSetPerturbTransform(HGrModel handle, u32 index) {
  SetTransformEntry(&Resolve(handle)->m_perturbTransforms, index, GR_TRANSFORM_PERTURB);
}

void GrModelSetTextureTransform(HGrModel handle, u32 index) {
  SetTransformEntry(&Resolve(handle)->m_textureTransforms, index, GR_TRANSFORM_TEXTURE);
}

bool GrModelIntersectRay(HGrModel handle, const Coord3f& origin, const Coord3f& direction,
                         float coneSlope, float* nearest, u32 flags) {
  CGrModel* model = Resolve(handle);
  const float magSq = GrVecDot(direction, direction);
  if (std::fabs(magSq - 1.0f) > 0.02f) {
    LogPrintfAnsi(2, "(%g, %g, %g) magnitude %g", double(direction.x), double(direction.y),
                  double(direction.z), std::sqrt(double(magSq)));
    ASSERTMSG(false, "Invalid unit vector");
  }
  BringUpToDate(model);
  const GrCombiner& c = model->m_combiner;
  bool hit = false;
  for (u32 i = u32(model->m_submodel.size()); i-- > 0;) {
    const GrSubmodel& submodel = model->m_submodel[i];
    if (!submodel.enabled || !submodel.pickGeoset) continue;
    if ((flags & GR_MODEL_PICK_OPAQUE) && (submodel.shaderFlags & GR_SHADER_TRANSLUCENT)) continue;
    const GrSphere sphere = {submodel.bound.centre.x, submodel.bound.centre.y,
                             submodel.bound.centre.z, submodel.bound.m_sphereRadius};
    if (coneSlope == 0) {
      if (!(GrSphereRayDistance(sphere, origin, direction) < *nearest)) continue;
    } else if (!GrSphereConeTest(sphere, origin, direction, coneSlope)) {
      continue;
    }
    hit |= IGrGeosetIntersect(submodel.pickGeoset, &c.m_combined[c.m_groupStart[i]], origin,
                              direction, coneSlope, nearest);
  }
  return hit;
}

void GrModelCacheAdd(u32 count, const HGrModel* models) {
  for (u32 i = 0; i < count; ++i) ++Resolve(models[i])->m_cachedCount;
}

u32 GrModelCacheRelease(u32 count, const HGrModel* models) {
  u32 last = 0;
  for (u32 i = 0; i < count; ++i) {
    CGrModel* model = Resolve(models[i]);
    ASSERTMSG(model->m_cachedCount, "m_cachedCount");
    last = --model->m_cachedCount;
  }
  return last;
}

void GrBoundModelsCylinder(u32 count, const HGrModel* models, const float centre[2],
                           float* radius, float zRange[2]) {
  *radius = 0;
  zRange[0] = std::numeric_limits<float>::infinity();
  zRange[1] = -std::numeric_limits<float>::infinity();
  for (u32 i = 0; i < count; ++i) {
    u32 sphereCount;
    const GrSphere* spheres;
    IGrModelGetTransformedSpheres(Resolve(models[i]), &sphereCount, &spheres);
    for (u32 s = 0; s < sphereCount; ++s) {
      const GrSphere& sphere = spheres[s];
      if (sphere.r == 0) continue;
      const float dx = sphere.x - centre[0];
      const float dy = sphere.y - centre[1];
      float distance = dx * dx + dy * dy;
      MathFastSqrt(&distance);
      *radius = std::max(*radius, distance + sphere.r);
      zRange[0] = std::min(zRange[0], sphere.z - sphere.r);
      zRange[1] = std::max(zRange[1], sphere.z + sphere.r);
    }
  }
}

CGrModel* IGrModelFromHandle(HGrModel model) {
  return Resolve(model);
}

void IGrModelAddRef(CGrModel* model) {
  model->m_refCount.fetch_add(1);
}

void IGrModelRelease(CGrModel* model) {
  if (model->m_refCount.fetch_sub(1) == 1) delete model;
}

u32 IGrModelGetId(const CGrModel* model) {
  return model->m_id;
}

u32 IGrModelGetTag(const CGrModel* model) {
  return model->m_tag;
}

u32 IGrModelGetLayer(const CGrModel* model) {
  return model->m_layer;
}

GrSubmodel* IGrModelGetSubmodels(CGrModel* model, u32* count) {
  *count = u32(model->m_submodel.size());
  return model->m_submodel.data();
}

void IGrModelQueue(u32 deviceId, CGrModel* model, float* triangleCounts, u32 layerMask, u32 flags,
                   std::vector<GrSubmodel*>* sortLists) {
  ++model->m_renderRefCount;
  if (s_renderQueues.size() <= deviceId) s_renderQueues.resize(deviceId + 1);
  s_renderQueues[deviceId].push_back(model);
  if (!(layerMask & (1u << model->m_layer))) return;
  BringUpToDate(model);
  ASSERTMSG(model->m_frustum, "m_frustum");
  u32 snapshotId;
  const GrPlane* planes;
  float viewDepth;
  u32 occluderPlaneCount;
  const GrPlane* occluderPlanes;
  IGrTransformGetCullData(model->m_frustum, &snapshotId, &planes, &viewDepth, &occluderPlaneCount,
                          &occluderPlanes);
  const u32 detailLevel = IGrDeviceGetDetailLevel(deviceId);
  const bool lastGroupOnly = flags & GR_MODEL_QUEUE_LAST_GROUP;
  u32 binned = 0;
  for (GrSubmodel& submodel : model->m_submodel) {
    if (!submodel.enabled || !IGrMaterialIsReady(submodel.material)) continue;
    float depth = 0;
    if (!GrBoundIsVisible(submodel.bound, planes, viewDepth, occluderPlaneCount, occluderPlanes,
                          &depth)) {
      continue;
    }
    submodel.depth = (depth > 0) ? depth : 0;  // negative and not-a-number depths become 0
    if (lastGroupOnly != (submodel.sortOrder == GR_SORT_LAST)) continue;
    u32 triangles;
    u32 vertexCount;
    if (submodel.geometry) {
      const u32 indexCount = submodel.geometry->GetIndexCount();
      vertexCount = submodel.geometry->GetVertexCount();
      triangles = (indexCount ? indexCount : vertexCount) / 3;
    } else {
      triangles = IGrGeosetGetIndexCount(submodel.geoset) / 3;
      vertexCount = IGrGeosetGetVertexCount(submodel.geoset);
    }
    if (!triangles) continue;
    ASSERTMSG(vertexCount, "vertexCount");
    submodel.snapshotId = snapshotId;
    submodel.lightZone = model->m_lightZone;
    submodel.secondLightZone = model->m_secondLightZone;
    ASSERTMSG(submodel.sortOrder < GR_SORTS, "submodel->sortOrder < GR_SORTS");
    sortLists[submodel.sortOrder].push_back(&submodel);
    IGrMaterialMarkTextures(submodel.material, deviceId, detailLevel, submodel.depth);
    triangleCounts[model->m_layer] += float(triangles);
    IGrPerfCounterAdd(GR_COUNTER_TRIANGLES_BINNED, triangles);
    IGrPerfCounterAdd(GR_COUNTER_VERTICES_BINNED, vertexCount);
    ++binned;
  }
  IGrPerfCounterAdd(GR_COUNTER_SUBMODELS_OF_MODELS, u32(model->m_submodel.size()));
  IGrPerfCounterAdd(GR_COUNTER_SUBMODELS_BINNED, binned);
  IGrPerfCounterAdd(GR_COUNTER_MODELS_BINNED, u32(model->m_combiner.m_worldToCombined.size() +
                                                  model->m_textureTransforms.size()));
}

void IGrModelReleaseQueue(u32 deviceId) {
  if (deviceId >= s_renderQueues.size()) return;
  std::vector<CGrModel*>& queue = s_renderQueues[deviceId];
  for (CGrModel* model : queue) {
    ASSERTMSG(model->m_renderRefCount, "m_renderRefCount");
    --model->m_renderRefCount;
  }
  queue.clear();
}

void IGrModelGetSubmodelTransforms(CGrModel* model, u32 submodel, u32* count,
                                   const GrMatrix** transforms) {
  ASSERTMSG(submodel < model->m_submodel.size(), "submodel < m_submodel.Count()");
  BringUpToDate(model);
  const GrCombiner& c = model->m_combiner;
  const u32 offset = c.m_groupStart[submodel];
  *count = c.m_groupStart[submodel + 1] - offset;
  ASSERTMSG(offset + *count <= c.m_combinedBound.size(), "offset + count <= m_combinedBound.Count()");
  *transforms = &c.m_combined[offset];
}

CDdiIdObject* IGrModelGetSubmodelGeometry(CGrModel* model, u32 index) {
  return SubmodelGeometry(Submodel(model, index));
}

GrMatrix* IGrModelGetWorldTransform(CGrModel* model, u32 index) {
  return IGrCombinerWorld(model, index);
}

void IGrModelGetTransformedSpheres(CGrModel* model, u32* count, const GrSphere** spheres) {
  BringUpToDate(model);
  *count = u32(model->m_combiner.m_combinedTransformedBound.size());
  *spheres = model->m_combiner.m_combinedTransformedBound.data();
}

void IGrModelSetLayerObject(CGrModel* model, u32 layer) {
  ASSERTMSG(layer < GR_MODEL_LAYERS, "layer < 32");
  model->m_layer = layer;
}

void IGrModelSetWorldIdentity(CGrModel* model, u32 index) {
  GrMatrixIdentity(IGrCombinerWorld(model, index));
  model->m_combiner.m_combinedDirty = 1;
}

u32 DdiModelGetTag(u32 modelId) {
  return FromId(modelId)->m_tag;
}

void DdiModelGetLocalVectors(u32 transformId, u32 modelId, u32 submodel, const float** vectors) {
  CGrTransformSnapshot* snapshot = IGrTransformFromId(transformId);
  GrMatrix pv;
  GrMatrixMultiply(&pv, *IGrTransformGetProjection(snapshot), *IGrTransformGetView(snapshot));
  const float r[4] = {pv.m20, pv.m21, pv.m22, pv.m23};
  u32 count;
  const GrMatrix* m;
  IGrModelGetSubmodelTransforms(FromId(modelId), submodel, &count, &m);
  s_localVectors.resize(size_t(count) * 4);
  float* out = s_localVectors.data();
  for (u32 i = 0; i < count; ++i, out += 4) {
    out[0] = r[0] * m[i].m00 + r[1] * m[i].m10 + r[2] * m[i].m20;
    out[1] = r[0] * m[i].m01 + r[1] * m[i].m11 + r[2] * m[i].m21;
    out[2] = r[0] * m[i].m02 + r[1] * m[i].m12 + r[2] * m[i].m22;
    out[3] = r[0] * m[i].m03 + r[1] * m[i].m13 + r[2] * m[i].m23 + r[3];
  }
  *vectors = s_localVectors.data();
}

void DdiModelGetSubmodelTransforms(u32 modelId, u32 submodel, const GrMatrix** transforms) {
  u32 count;
  IGrModelGetSubmodelTransforms(FromId(modelId), submodel, &count, transforms);
}

void DdiModelGetSubmodelMatrices4x4(u32 modelId, u32 submodel, u32* count,
                                    const float** matrices) {
  const GrMatrix* m;
  IGrModelGetSubmodelTransforms(FromId(modelId), submodel, count, &m);
  s_matrices4x4.resize(size_t(*count) * 16);
  for (u32 i = 0; i < *count; ++i) GrMatrixTo4x4(m[i], &s_matrices4x4[size_t(i) * 16]);
  *matrices = s_matrices4x4.data();
}

void DdiModelGetSubmodelMatrices3x4(u32 modelId, u32 submodel, u32* count,
                                    const float** matrices) {
  const GrMatrix* m;
  IGrModelGetSubmodelTransforms(FromId(modelId), submodel, count, &m);
  s_matrices3x4.resize(size_t(*count) * 12);
  for (u32 i = 0; i < *count; ++i) std::memcpy(&s_matrices3x4[size_t(i) * 12], &m[i].m00, 48);
  *matrices = s_matrices3x4.data();
}

namespace grmodel_impl {

// The entry an index word names: -1 means none; otherwise its low byte.
const GrMatrix* IndexedTransform(const std::vector<GrMatrix>& transforms, u32 word) {
  if (word == DDI_INVALID_ID) return nullptr;
  const u32 index = word & 0xFF;
  ASSERTMSG(index < transforms.size(), "index < transformCount");
  return index < transforms.size() ? &transforms[index] : nullptr;
}

}  // namespace grmodel_impl

void DdiModelGetTransformsByIndex(u32 modelId, u32 count, const u32* indices,
                                  const float** matrices) {
  using namespace grmodel_impl;
  const CGrModel* model = FromId(modelId);
  s_perturbByIndex.resize(size_t(count) * 4);
  for (u32 i = 0; i < count; ++i) {
    const GrMatrix* m = IndexedTransform(model->m_perturbTransforms, indices[i]);
    if (!m) continue;
    float* out = &s_perturbByIndex[size_t(i) * 4];
    out[0] = m->m00;
    out[1] = m->m10;
    out[2] = m->m01;
    out[3] = m->m11;
  }
  *matrices = s_perturbByIndex.data();
}

void DdiModelGetTextureTransformsByIndex(u32 modelId, u32 count, const u32* indices,
                                         const u32* flags3d, const float** matrices) {
  using namespace grmodel_impl;
  const CGrModel* model = FromId(modelId);
  s_textureByIndex.resize(size_t(count) * 16);
  for (u32 i = 0; i < count; ++i) {
    const GrMatrix* m = IndexedTransform(model->m_textureTransforms, indices[i]);
    if (!m) continue;
    float* out = &s_textureByIndex[size_t(i) * 16];
    if (flags3d[i]) {
      GrMatrixTo4x4(*m, out);
    } else {
      const float form[16] = {m->m00, m->m10, 0, 0, m->m01, m->m11, 0, 0,
                              m->m03, m->m13, 1, 0, 0,      0,      0, 1};
      std::memcpy(out, form, sizeof(form));
    }
  }
  *matrices = s_textureByIndex.data();
}
