// The shore strips as graphics models: one material per strip over the
// chain's texture (through texture transform i, sort group 6), the two
// copies of a cell, their per-frame transforms and colours, and the cells
// the view sees.
#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "engine/map/shore/mapshoregr.h"
#include "engine/map/environment/envgr.h"
#include "engine/map/visibility/mapvis.h"

namespace {

constexpr u32 SHORE_SORT = 6;
constexpr GR_FVF SHORE_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;
constexpr float XY_DIST = 96.0f;
static_assert(sizeof(ShoreVertex) == 24, "position, colour, one coordinate pair");

// The texture times the vertex colour (the strip's fade), blended by its
// alpha; the two-stage form also takes the copy's colour and alpha as the
// second stage's factor.
HHandle IMaterial(HHandle texture, u32 strip, bool twoStage) {
  const s32 transform = s32(strip);
  if (twoStage) {
    const u32 op = 7, stages = 2;
    const u32 args[2] = {0x3, 0xC}, colorOps[2] = {13, 13}, alphaOps[2] = {13, 13};
    const u32 values[2] = {GR_TEXFLAG_TRANSFORM, 0};
    const s32 arrays[2] = {0, 0}, transforms[2] = {transform, -1};
    const HHandle textures[2] = {texture, nullptr};
    return GrMaterialCreatePasses(1, &op, &stages, 2, args, textures, colorOps, alphaOps, values,
                                  arrays, transforms, 0, SHORE_SORT);
  }
  const u32 op = 7;
  const u32 flags = GR_TEXFLAG_TRANSFORM | GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_DIFFUSE_COLOR_ARG |
                    GR_TEXFLAG_DIFFUSE_ALPHA_ARG;
  const s32 array = 0;
  return GrMaterialCreate(1, &texture, &op, &flags, &array, &transform, 0, SHORE_SORT);
}

// The material of strip i; the first strip of the shore decides once
// whether the device takes the two-stage form.
HHandle IStripMaterial(MapShore* shore, HHandle texture, u32 strip) {
  if (shore->flags & MAP_SHORE_FLAG_UNTESTED) {
    HHandle material = IMaterial(texture, strip, true);
    const bool ok =
        material && (!GrDeviceExists() || GrDeviceValidateMaterial(nullptr, material));
    shore->flags = ok ? MAP_SHORE_FLAG_TWO_STAGE : 0;
    if (ok)
      return material;
    if (material)
      HandleClose(material);
  }
  return IMaterial(texture, strip, (shore->flags & MAP_SHORE_FLAG_TWO_STAGE) != 0);
}


}  // namespace

void MapShoreGrBuildCell(MapShore* shore, ShoreCell* cell) {
  if (cell->strips.empty() || !PropIsInteractive())
    return;
  const u32 n = u32(cell->strips.size());
  std::vector<HHandle> geosets(n, nullptr), materials(n, nullptr);
  bool ok = true;
  for (u32 i = 0; i < n && ok; ++i) {
    ShoreStrip& strip = cell->strips[i];
    const ShoreChain& chain = *shore->chains[strip.chain];
    HHandle texture = GrTextureCreateFromFile(chain.texture.Ptr(), 0);
    materials[i] = texture ? IStripMaterial(shore, texture, i) : nullptr;
    HandleCloseSafe(texture);
    geosets[i] = GrGeosetCreate(u32(strip.vertices.size()), SHORE_FVF, strip.vertices.data(),
                                u32(strip.indices.size()), strip.indices.data(), 0);
    ok = materials[i] && geosets[i];
  }
  if (ok) {
    cell->model[0] = GrModelCreate(n, geosets.data(), materials.data(), nullptr, nullptr);
    cell->model[1] = cell->model[0] ? GrModelDuplicate(cell->model[0]) : nullptr;
  }
  for (u32 i = 0; i < n; ++i) {
    HandleCloseSafe(geosets[i]);
    HandleCloseSafe(materials[i]);
  }
  if (!cell->model[1]) {
    MapShoreGrReleaseCell(cell);
    return;
  }
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(cell->model[0], 0);
  GrModelSetWorldTransform(cell->model[1], 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void MapShoreGrReleaseCell(ShoreCell* cell) {
  EnvCloseHandle(&cell->model[0]);
  EnvCloseHandle(&cell->model[1]);
}

void MapShoreGrAnimateCell(const MapShore* shore, const ShoreCell& cell) {
  if (!cell.model[0])
    return;
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD, {0.0f, 0.0f, cell.z});
  GrTransformPush(GR_TRANSFORM_TEXTURE);
  const u32 light = u32(shore->lightColour[0]) | u32(shore->lightColour[1]) << 8 |
                    u32(shore->lightColour[2]) << 16;
  for (u32 copy = 0; copy < 2; ++copy) {
    GrModelSetWorldTransform(cell.model[copy], 0);
    for (u32 i = 0; i < cell.strips.size(); ++i) {
      const ShoreStrip& strip = cell.strips[i];
      GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
      GrTransformTranslate(GR_TRANSFORM_TEXTURE,
                           {strip.offset[copy][0], strip.offset[copy][1], 0.0f});
      GrModelSetTextureTransform(cell.model[copy], i);
      const u32 colour = light | u32(strip.alpha[copy]) << 24;
      GrModelSetSubmodelColor(cell.model[copy], i, &colour);
    }
  }
  GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void MapShoreCollectModels(const MapShore* shore, TArray<HHandle>* list) {
  if (!shore || shore->active.Empty())
    return;
  const s64 camX = s64(std::floor((shore->camera[0] - shore->mapRect[0]) / XY_DIST)) >> 5;
  const s64 camY = s64(std::floor((shore->mapRect[3] - shore->camera[1]) / XY_DIST)) >> 5;
  u32 rows[VIS_CHUNK_ROWS];
  MapVisGetChunkRows(VIS_TYPE_VIEW, camX, camY, rows);
  const s64 half = VIS_CHUNK_ROWS / 2;
  const ShoreRect& a = shore->active;
  for (s32 cy = a.y0; cy < a.y1; ++cy) {
    const s64 row = s64(shore->mapCells.y1 - 1 - cy) - camY + half;
    for (s32 cx = a.x0; cx < a.x1; ++cx) {
      const s64 column = s64(cx) - camX + half;
      // Chunks outside the rows were not decided: drawn.
      const bool seen = row < 0 || row >= s64(VIS_CHUNK_ROWS) || column < 0 || column >= 32 ||
                        (rows[row] >> column) & 1;
      const ShoreCell* cell = MapShoreGetCell(shore, cx, cy);
      if (!seen || !cell || !cell->model[0])
        continue;
      list->Push(cell->model[0]);
      list->Push(cell->model[1]);
    }
  }
}
