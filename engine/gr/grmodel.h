// Models (HGrModel, access key 'grmd', DDI id type 5): what game code draws.
// A model is a fixed list of submodels, each one piece of geometry (a geoset
// or a dynamic geometry object) with a material, a colour, an enabled flag
// and a world-space bound, placed by the model's world transforms through
// its combiner (grcombiner.cpp). A submodel record is also the draw item of
// the renderer: once per frame the renderer hands each model to
// IGrModelQueue, which culls the enabled submodels against the model's
// transform snapshot and appends the visible ones, with their view depth,
// to the sort-group lists. While a model sits in a device's render queue
// its snapshot, light zones, materials and geometry must not change
// (asserted); the device ends those holds when it flushes
// (IGrModelReleaseQueue).
//
// The back end reaches models only by id: their tag (slot 19) and their
// transforms (slots 39 to 43).
//
// Light zones belong to the light module. A model keeps its two zones as
// opaque references that it takes and drops through the hooks the light
// module installs (IGrModelSetLightZoneHooks).
//
// Misuse (unknown handles, indices out of range, changes while queued)
// asserts. Everything runs on the interactive (render) thread.
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grbound.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmatrix.h"

using HGrModel = HHandle;
using HGrLightZone = HHandle;

constexpr u32 GR_MODEL_ACCESS_KEY = HandleKey("grmd");

// Layers: a model is drawn only when its layer's bit is in the layer mask.
constexpr u32 GR_MODEL_LAYERS = 32;

// IGrModelQueue flags: bin only the submodels of the last sort group
// (without it, that group is never binned).
constexpr u32 GR_MODEL_QUEUE_LAST_GROUP = 0x2;
constexpr u32 GR_SORT_LAST = GR_SORTS - 1;

// GrModelIntersectRay flags: translucent submodels are not hit.
constexpr u32 GR_MODEL_PICK_OPAQUE = 0x1;

// Growth step of a submodel's constant array.
constexpr u32 GR_MODEL_CONSTANT_GROWTH = 12;

class CDdiIdObject;
class CGrGeometry;
class CGrGeoset;
class CGrLightZone;
class CGrModel;
class CGrTransformSnapshot;

// A per-submodel value of a shader constant, used by the back end instead of
// the constant's global value.
struct GrModelConstant {
  u32 key;  // shader-constant id
  float value[4];
};
static_assert(sizeof(GrModelConstant) == 20);

// The submodel record, which is also the renderer's draw item. The fields
// keep the order of the original 31-word record; pointers are native.
struct GrSubmodel {
  u32 modelId;        // DDI id of the owning model
  u32 index;          // submodel index
  u32 geometryId;     // dynamic geometry's id (type 2), or DDI_INVALID_ID
  u32 geosetId;       // geoset's id (type 4), or DDI_INVALID_ID
  u32 sortOrder;      // the material's sort group
  float depth;        // view depth at the last binning, >= 0
  u32 shaderId;       // the material's shader (type 7)
  u32 shaderFlags;
  u32 collageId;      // the material's collage (type 0)
  u32 materialFlags;
  u32 snapshotId;     // transform snapshot at the last binning; DDI_INVALID_ID first
  u32 color;          // packed ARGB
  CGrLightZone* lightZone;        // the model's zones at the last binning
  CGrLightZone* secondLightZone;
  GrBound bound;      // world space
  u32 lightMask;      // written by the renderer
  GrModelConstant* constants;  // sorted by key
  u32 constantCapacity;
  u32 constantCount;
  u32 constantGrowth;
  CGrGeometry* geometry;   // dynamic geometry (a reference), or null
  CGrGeoset* geoset;       // geoset for drawing (a reference), or null
  CGrGeoset* pickGeoset;   // the same geoset for picking (a second reference), or null
  CGrMaterial* material;   // a reference
  u32 enabled;             // non-zero: drawn and picked
};

// The light module's side of the zones a model holds.
struct GrLightZoneHooks {
  CGrLightZone* (*fromHandle)(HGrLightZone zone);  // null for an unknown handle
  CGrLightZone* (*getCurrent)();                   // the current zone, or null
  void (*addRef)(CGrLightZone* zone);
  void (*release)(CGrLightZone* zone);
  CGrLightZone* (*copy)(CGrLightZone* zone);  // a new zone holding one reference
};
// Installs the hooks (null removes them); returns the previous ones.
const GrLightZoneHooks* IGrModelSetLightZoneHooks(const GrLightZoneHooks* hooks);

// Creation. geoset: geometry handles (access key 'grgm': geosets or dynamic
// geometry); enabled and colour may be null (enabled, 0xFFFFFFFF). 0 when a
// handle does not resolve.
HGrModel GrModelCreate(u32 count, const HHandle* geoset, const HGrMaterial* material,
                       const u32* enabled, const u32* colour);
// A new model sharing the geometry, materials, snapshot and light zone; tag,
// layer and holds start at 0.
HGrModel GrModelDuplicate(HGrModel model);
// Combined model (grcombiner.cpp): `count` single-group geosets baked into
// one, geoset i placed by the world matrix of rows x[i], y[i], z[i] and with
// texture set 0 mapped by the 2-D matrix of rows xt[i], yt[i]. texCoordModes
// holds a 4-bit mode per texture set: 0 keeps the geoset's coordinates,
// 1 writes the piece's world (x, y) where the geoset lacks the set, 2 writes
// zeros there.
HGrModel GrModelCreateEx(u32 count, const HGrGeoset* geoset, HGrMaterial material,
                         const float (*xWorldTransform)[4], const float (*yWorldTransform)[4],
                         const float (*zWorldTransform)[4], const float (*xTextureTransform)[3],
                         const float (*yTextureTransform)[3], u32 texCoordModes);

void GrModelSetColor(HGrModel model, const u32* colour);
void GrModelSetSubmodelColor(HGrModel model, u32 index, const u32* colour);
void GrModelSetAlpha(HGrModel model, u8 alpha);
void GrModelSetEnabled(HGrModel model, u32 value);
void GrModelSetSubmodelEnabled(HGrModel model, u32 index, u32 value);
void GrModelSetTag(HGrModel model, u32 tag);
void GrModelSetLayer(HGrModel model, u32 layer);
// Attach the current transform snapshot.
void GrModelSetTransforms(u32 count, const HGrModel* models);
void GrModelSetTransform(HGrModel model);
// The current light zone, or the given one (null: none).
void GrModelSetDefaultLightZone(u32 count, const HGrModel* models);
void GrModelSetLightZone(u32 count, const HGrModel* models, HGrLightZone zone);
void GrModelSetSubmodelMaterial(HGrModel model, u32 index, HGrMaterial material);
void GrModelSetMaterial(HGrModel model, HGrMaterial material);
void GrModelSetSubmodelGeoset(HGrModel model, u32 index, HHandle geometry);
void GrModelSetGeosets(HGrModel model, u32 count, const HHandle* geometry);
void GrModelSetSubmodelConstant(HGrModel model, u32 index, u32 constantId, const float value[4]);
// World transform `index` = top of the world slot; a transform with an
// overflowing row or a translation of 1e6 or more is replaced by the
// identity (the first 8 of the process are logged).
void GrModelSetWorldTransform(HGrModel model, u32 index);
// Loads world transform `index` onto the world slot.
void GrModelLoadTransform(HGrModel model, u32 index);
void GrModelSetPerturbTransform(HGrModel model, u32 index);
void GrModelSetTextureTransform(HGrModel model, u32 index);
// Ray (cone slope 0) or cone from origin along the unit direction; lowers
// *nearest on a nearer hit and answers whether any submodel was hit.
bool GrModelIntersectRay(HGrModel model, const Coord3f& origin, const Coord3f& direction,
                         float coneSlope, float* nearest, u32 flags);

// The frame cache's holds; a cached model must not be destroyed.
void GrModelCacheAdd(u32 count, const HGrModel* models);
u32 GrModelCacheRelease(u32 count, const HGrModel* models);

// The vertical cylinder around (centre x, y) holding every world-space
// submodel sphere of the models; zRange is {+inf, -inf} when none counts.
void GrBoundModelsCylinder(u32 count, const HGrModel* models, const float centre[2],
                           float* radius, float zRange[2]);

// Engine-internal.
// geometry: geosets or dynamic geometry objects; the model takes its own
// references and comes with one reference for the caller.
CGrModel* IGrModelCreate(u32 count, CDdiIdObject* const* geometry, CGrMaterial* const* material,
                         const u32* enabled, const u32* colour);
// A handle taking over the caller's reference.
HGrModel IGrModelCreateHandle(CGrModel* model);
CGrModel* IGrModelFromHandle(HGrModel model);
void IGrModelAddRef(CGrModel* model);
void IGrModelRelease(CGrModel* model);
u32 IGrModelGetId(const CGrModel* model);
u32 IGrModelGetTag(const CGrModel* model);
u32 IGrModelGetLayer(const CGrModel* model);
GrSubmodel* IGrModelGetSubmodels(CGrModel* model, u32* count);
// Light zones without handles (the light module).
void IGrModelSetLightZones(u32 count, const HGrModel* models, CGrLightZone* zone);
// Puts the model in the device's render queue and bins its visible,
// enabled submodels into sortLists[GR_SORTS]; triangleCounts has one entry
// per layer.
void IGrModelQueue(u32 deviceId, CGrModel* model, float* triangleCounts, u32 layerMask, u32 flags,
                   std::vector<GrSubmodel*>* sortLists);
// Ends the render holds of every model queued for the device.
void IGrModelReleaseQueue(u32 deviceId);
void IGrModelGetSubmodelTransforms(CGrModel* model, u32 submodel, u32* count,
                                   const GrMatrix** transforms);
CDdiIdObject* IGrModelGetSubmodelGeometry(CGrModel* model, u32 index);
GrMatrix* IGrModelGetWorldTransform(CGrModel* model, u32 index);
void IGrModelGetTransformedSpheres(CGrModel* model, u32* count, const GrSphere** spheres);
void IGrModelSetLayerObject(CGrModel* model, u32 layer);
void IGrModelSetWorldIdentity(CGrModel* model, u32 index);

// Back-end callbacks (slots 19, 39 to 43) and the direct 3 x 4 form. Each
// output buffer stays valid until the next call of the same callback.
u32 DdiModelGetTag(u32 modelId);
void DdiModelGetLocalVectors(u32 transformId, u32 modelId, u32 submodel, const float** vectors);
void DdiModelGetSubmodelTransforms(u32 modelId, u32 submodel, const GrMatrix** transforms);
void DdiModelGetSubmodelMatrices4x4(u32 modelId, u32 submodel, u32* count,
                                    const float** matrices);
void DdiModelGetSubmodelMatrices3x4(u32 modelId, u32 submodel, u32* count,
                                    const float** matrices);
void DdiModelGetTransformsByIndex(u32 modelId, u32 count, const u32* indices,
                                  const float** matrices);
void DdiModelGetTextureTransformsByIndex(u32 modelId, u32 count, const u32* indices,
                                         const u32* flags3d, const float** matrices);
