// The texturing state's objects, the tile list and the chunk materials.
#include "engine/map/terrain/trntexture.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/map/terrain/shaders/trnshaders.h"
#include "engine/map/terrain/trnblend.h"
#include "engine/map/terrain/trnlightmap.h"
#include "engine/map/terrain/trnshiny.h"
#include "engine/map/terrain/trnupdate.h"

namespace ITerrain {
namespace {

constexpr u32 FILE_READ = FILE_OPEN_READ, FILE_READ_WRITE = FILE_OPEN_READ | FILE_OPEN_WRITE;
constexpr u32 TEX_OP_LOAD = 0, TEX_OP_BLEND_TEXTURE_ALPHA = 7, TEX_OP_MODULATE = 13;
// Stage arguments of the pass material: the texture's colour and alpha, or
// the diffuse colour, against what the stages above made.
constexpr u32 STAGE_ARGS_TEXTURE = 0x3, STAGE_ARGS_DIFFUSE = 0x10;
constexpr u32 LAYER_ARGS = 0x62;        // modulate by the diffuse colour and alpha
constexpr u32 OVERLAY_LAYER = 0x980;
constexpr u32 LORES_TEXTURE_FLAGS = 0x11;
constexpr u32 PASS_FLAGS = 0x1000000;
const char* const LIGHT_CONSTANTS[2] = {"lightDiffusePlusAmbient", "lightAmbient"};

u32 s_samplerFlags = 0x180;

u32 SamplerFlagsFor(u32 quality) {
  return quality < 3 ? 0x180 : 0x2180;
}

std::u16string Lower(const char16_t* name) {
  std::u16string s(name);
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

void ClearImage(u8*** image) {
  GrImageFree(*image);
  *image = nullptr;
}

// Fixed-function materials: the tile layers of a full-detail chunk (the
// atlas through each of the three layer coordinate sets) or the colour
// texture of a low-resolution chunk, and the overlay above them.
HHandle MakeMaterial(const CTexWork& w, u32 mode, u32 layers, const HHandle* textures) {
  HHandle tex[4];
  u32 ops[4], flags[4];
  s32 arrays[4];
  for (u32 k = 0; k < layers; ++k) {
    tex[k] = textures[k];
    ops[k] = k ? TEX_OP_BLEND_TEXTURE_ALPHA : TEX_OP_LOAD;
    flags[k] = s_samplerFlags | LAYER_ARGS;
    arrays[k] = static_cast<s32>(k);
  }
  u32 count = layers;
  if (mode == TRN_DISPLAY_OVERLAY) {
    ASSERTMSG(w.overlayTexture, "m_overlayTexture");
    tex[count] = w.overlayTexture;
    ops[count] = TEX_OP_BLEND_TEXTURE_ALPHA;
    flags[count] = OVERLAY_LAYER;
    arrays[count] = static_cast<s32>(layers == 1 ? 0 : 3);
    ++count;
  } else {
    ASSERTMSG(mode == TRN_DISPLAY_NORMAL, "No valid case for switch variable 'm_displayMode'");
  }
  return GrMaterialCreate(count, tex, ops, flags, arrays, nullptr, 0, TRN_MATERIAL_SORT);
}

// Validates a kind the first time it is made: a kind the device refuses
// is closed and never tried again on this terrain.
HHandle ValidatedOnce(CTexWork& w, u32 kind, HHandle material) {
  if (material && w.programState[kind] == TRN_PROGRAM_UNTRIED) {
    const bool usable = GrDeviceValidateMaterial(nullptr, material);
    w.programState[kind] = usable ? TRN_PROGRAM_USABLE : TRN_PROGRAM_UNUSABLE;
    if (!usable) {
      HandleClose(material);
      material = nullptr;
    }
  }
  return material;
}

// The lit one-pass program material (full detail: the atlas three times
// and the light texture; low resolution: the colour and light textures),
// when the device has one-pass programs and takes this kind.
HHandle MakeProgramMaterial(CTexWork& w, bool fullDetail, u32 layers, const HHandle* textures) {
  const u32 needed = TRN_CAPS_PROGRAMS | TRN_CAPS_PIXEL_SHADER | TRN_CAPS_ONE_PASS;
  const u32 kind = fullDetail ? TRN_KIND_HI_PROGRAM : TRN_KIND_LO_PROGRAM;
  if ((TrnTexDeviceCaps() & needed) != needed || w.programState[kind] == TRN_PROGRAM_UNUSABLE)
    return nullptr;
  HHandle program = TrnTexLitProgram(w, fullDetail);
  if (!program)
    return nullptr;
  u32 flags[4];
  s32 arrays[4];
  for (u32 k = 0; k < layers; ++k) {
    flags[k] = s_samplerFlags;
    arrays[k] = static_cast<s32>(fullDetail ? k : 0);
  }
  const u32 blend = 0;
  return ValidatedOnce(
      w, kind,
      GrMaterialCreateProgram(1, &program, nullptr, &layers, textures, flags, arrays, nullptr,
                              &blend, TRN_PROGRAM_FLAGS, TRN_MATERIAL_SORT));
}

// The full-detail pass material of a device that takes program materials
// but not the one-pass program: the three tile layers as the
// fixed-function material blends them, then a stage without a texture
// that modulates them by the lit vertex colour (material flag 0x1000000).
// The light texture is not read.
HHandle MakePassMaterial(CTexWork& w, HHandle atlas) {
  if (!(TrnTexDeviceCaps() & TRN_CAPS_PROGRAMS) ||
      w.programState[TRN_KIND_HI_PASSES] == TRN_PROGRAM_UNUSABLE)
    return nullptr;
  constexpr u32 STAGES = 4;
  const HHandle textures[STAGES] = {atlas, atlas, atlas, nullptr};
  const u32 colourOps[STAGES] = {TEX_OP_LOAD, TEX_OP_BLEND_TEXTURE_ALPHA,
                                 TEX_OP_BLEND_TEXTURE_ALPHA, TEX_OP_MODULATE};
  const u32 alphaOps[STAGES] = {TEX_OP_LOAD, GR_TEXOP_KEEP_ALPHA, GR_TEXOP_KEEP_ALPHA,
                                GR_TEXOP_KEEP_ALPHA};
  const u32 args[STAGES] = {STAGE_ARGS_TEXTURE, STAGE_ARGS_TEXTURE, STAGE_ARGS_TEXTURE,
                            STAGE_ARGS_DIFFUSE};
  const u32 flags[STAGES] = {s_samplerFlags, s_samplerFlags, s_samplerFlags, 0};
  const s32 arrays[STAGES] = {0, 1, 2, 0};
  const u32 frame = 0, stages = STAGES;
  return ValidatedOnce(
      w, TRN_KIND_HI_PASSES,
      GrMaterialCreatePasses(1, &frame, &stages, STAGES, args, textures, colourOps, alphaOps, flags,
                             arrays, nullptr, PASS_FLAGS, TRN_MATERIAL_SORT));
}

// The lit material data (the same shading as the program materials) on a
// device that runs pixel programs but takes no program materials; null
// elsewhere, where the fixed-function layers stand in.
HHandle MakeDataMaterial(const CTerrain* terrain, bool fullDetail, u32 layers,
                         const HHandle* textures) {
  const u32 caps = TrnTexDeviceCaps();
  if ((caps & TRN_CAPS_PROGRAMS) || !(caps & TRN_CAPS_PIXEL_SHADER))
    return nullptr;
  const bool unclamped = terrain->tex.unclampedLight != 0;
  const TrnProgramData data =
      fullDetail ? TrnHiMaterialData(unclamped) : TrnLoMaterialData(unclamped);
  return GrMaterialCreateFromData(data.size, data.bytes, layers, textures, 0, nullptr, 0);
}

}  // namespace

void CTexWorkDeleter::operator()(CTexWork* work) const {
  delete work;
}

CTexWork::~CTexWork() {
  GrImageFree(lightMap);
  GrImageFree(loRes);
  HandleCloseSafe(overlayTexture);
  HandleCloseSafe(shinyTexture);
  for (HHandle program : programs)
    HandleCloseSafe(program);
  for (auto& pair : shinyPrograms)
    for (HHandle program : pair)
      HandleCloseSafe(program);
}

HHandle TrnTexLitProgram(CTexWork& w, bool fullDetail) {
  HHandle& program = w.programs[fullDetail ? 0 : 1];
  if (!program) {
    const TrnProgramData data = fullDetail ? TrnHiProgramData() : TrnLoProgramData();
    program = GrMaterialProgramCreate(GR_PROGRAM_PIXEL, data.size, data.bytes, 2, LIGHT_CONSTANTS);
  }
  return program;
}

void TrnTexInit(CTerrain* terrain) {
  terrain->tex.work.reset(new CTexWork);
  terrain->tex.work->lightBuffer.assign(TRN_LIGHT_BUFFER_BYTES, 0);
  s_samplerFlags = SamplerFlagsFor(terrain->tex.texQuality);
}

void TrnTexDestroy(CTerrain* terrain) {
  terrain->tex.work.reset();
}

void TrnTexBeginTask(CTerrain* terrain, const CChunk* chunk) {
  TrnTexSortCorners(terrain, {chunk->x, chunk->y});
  terrain->tex.work->fullDetail =
      chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL) && chunk->builtTexLevel == 0;
}

void TrnTexFreeBuffers(CTerrain* terrain) {
  CTexWork& w = *terrain->tex.work;
  ClearImage(&w.lightMap);
  ClearImage(&w.loRes);
}

void TrnTexForgetOrder(CTerrain* terrain, TrnRect released) {
  CTexWork& w = *terrain->tex.work;
  const TrnChunkCoord c = w.orderChunk;
  if (c.x >= released.x0 && c.x < released.x1 && c.y >= released.y0 && c.y < released.y1)
    w.orderChunk = {0xFFFFFFFF, 0xFFFFFFFF};
}

void TrnTexSetTileTextures(CTerrain* terrain, u32 count, const char16_t* const* names) {
  CTileCache& cache = terrain->tex.work->cache;
  if (count > MAP_TILE_MAX_COUNT) {
    LogPrintfAnsi(2, "Terrain: %u tile textures, only the first %u are used", count,
                  MAP_TILE_MAX_COUNT);
    count = MAP_TILE_MAX_COUNT;
  }
  // An entry of the cache no longer holds its image once the atlas has it:
  // a new list reloads its tiles.
  cache.byName.clear();
  cache.byId.assign(std::max(1u, count), nullptr);
  cache.colors.assign(count, 0);
  TrnTileAtlasBuild(&cache.atlas, std::max(1u, count));
  if (count == 0) {
    auto solid = std::unique_ptr<CTileTexture>(TrnTileTextureCreateSolid());
    cache.byId[0] = solid.get();
    TrnTileAtlasAdd(&cache.atlas, solid.get());
    cache.byName.emplace(Lower(solid->name.c_str()), std::move(solid));
    return;
  }
  for (u32 i = 0; i < count; ++i) {
    const std::u16string key = Lower(names[i]);
    auto found = cache.byName.find(key);
    CTileTexture* entry;
    if (found != cache.byName.end()) {
      entry = found->second.get();  // the same name earlier in the list
    } else {
      // An archive file is reopened for writing, so the load can store its
      // converted form; a disk file is only read.
      HHandle file = FileOpen(names[i], FILE_READ, nullptr);
      if (file && ExtractArchiveFileId(names[i])) {
        if (HHandle writable = FileOpen(names[i], FILE_READ_WRITE, nullptr)) {
          HandleClose(file);
          file = writable;
        }
      }
      auto created = std::unique_ptr<CTileTexture>(TrnTileTextureCreate(names[i], file));
      HandleCloseSafe(file);
      entry = created.get();
      TrnTileAtlasAdd(&cache.atlas, entry);
      cache.byName.emplace(key, std::move(created));
    }
    cache.byId[i] = entry;
    cache.colors[i] = entry->color;
  }
}

const u16* TrnGetTileColors(const CTerrain* terrainPtr, u32* count) {
  ASSERTMSG(terrainPtr, "terrainPtr");
  ASSERTMSG(terrainPtr->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
  const std::vector<u16>& colors = terrainPtr->tex.work->cache.colors;
  *count = static_cast<u32>(colors.size());
  return colors.data();
}

const CTileCache& TrnTexCache(const CTerrain* terrain) {
  return terrain->tex.work->cache;
}

u32 TrnTexSamplerFlags() {
  return s_samplerFlags;
}

u32 TrnTexDeviceCaps() {
  return GrDeviceExists() ? GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) : 0;
}

void TrnTexSetQuality(CTerrain* terrain, u32 quality) {
  terrain->tex.texQuality = quality;
  s_samplerFlags = SamplerFlagsFor(quality);
}

void TrnSetDisplayMode(CTerrain* terrainPtr, u32 mode) {
  ASSERTMSG(terrainPtr, "terrainPtr");
  ASSERTMSG(terrainPtr->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
  if (terrainPtr->tex.displayMode == mode)
    return;
  Flush(terrainPtr);
  terrainPtr->tex.displayMode = mode;
  RequeueRect(terrainPtr, terrainPtr->update->active, 1);
  Flush(terrainPtr);
}

void TrnSetOverlayTexture(CTerrain* terrainPtr, HHandle texture) {
  ASSERTMSG(terrainPtr, "terrainPtr");
  ASSERTMSG(terrainPtr->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
  CTexWork& w = *terrainPtr->tex.work;
  HandleCloseSafe(w.overlayTexture);
  w.overlayTexture = texture ? HandleDuplicate(texture) : nullptr;
  RequeueRect(terrainPtr, terrainPtr->update->active, 1);
}

void TrnTexSetFlag20(CTerrain* terrain, bool on) {
  if ((terrain->tex.unclampedLight != 0) == on)
    return;
  Flush(terrain);
  terrain->tex.unclampedLight = on;
  RequeueRect(terrain, terrain->update->active, 1);
  Flush(terrain);
}

bool TrnTexMaterial(CTerrain* terrain, TrnTask* task, s64* budget, HHandle* material,
                    HHandle* light) {
  ASSERTMSG(task, "task");
  CChunk* chunk = terrain->chunks.GetChunk(task->coord);
  ASSERTMSG(chunk, "chunk");
  CTexWork& w = *terrain->tex.work;
  const bool full = w.fullDetail;
  const u32 level = static_cast<u32>(std::clamp(chunk->builtTexLevel, 0, 3));
  if (full) {
    ASSERTMSG(level == 0, "level == 0");
    if (500 > *budget)
      return false;
    *budget -= 500;
  } else {
    static const s64 COST[4] = {1300, 900, 90, 50};
    if (std::min<s64>(COST[level], 1000) > *budget)
      return false;
    *budget -= COST[level];
  }
  *material = *light = nullptr;
  if (!PropIsInteractive()) {
    TrnTexFreeBuffers(terrain);
    return true;
  }
  const u32 lightSide = 256u >> level;
  if (w.lightMap) {
    *light = GrTextureCreate(w.lightMap, GR_FORMAT_DXT5, {lightSide, lightSide},
                             GrImageCalcLevelCount({lightSide, lightSide}),
                             GR_TEXTURE_TRANSFER_OWNERSHIP);
    w.lightMap = nullptr;
  }
  const u32 mode = terrain->tex.displayMode;
  if (full) {
    const HHandle atlas = w.cache.atlas.texture;
    const HHandle layers[4] = {atlas, atlas, atlas, *light};
    const bool lit = mode == TRN_DISPLAY_NORMAL && atlas && *light;
    if (lit && TrnTexChunkIsShiny(terrain, task->coord))
      *material = TrnTexMakeShinyMaterial(terrain, task->coord, true, layers);
    if (!*material && lit)
      *material = MakeProgramMaterial(w, true, 4, layers);
    if (!*material && mode == TRN_DISPLAY_NORMAL && atlas)
      *material = MakePassMaterial(w, atlas);
    if (!*material && lit)
      *material = MakeDataMaterial(terrain, true, 4, layers);
    if (!*material && atlas)
      *material = MakeMaterial(w, mode, 3, layers);
  } else {
    const u32 side = 1024u >> level;
    HHandle colour = nullptr;
    if (w.loRes) {
      colour = GrTextureCreate(w.loRes, GR_FORMAT_DXT1, {side, side},
                               GrImageCalcLevelCount({side, side}), LORES_TEXTURE_FLAGS);
      w.loRes = nullptr;
    }
    const HHandle layers[2] = {colour, *light};
    const bool lit = mode == TRN_DISPLAY_NORMAL && colour && *light;
    if (lit && TrnTexChunkIsShiny(terrain, task->coord))
      *material = TrnTexMakeShinyMaterial(terrain, task->coord, false, layers);
    if (!*material && lit)
      *material = MakeProgramMaterial(w, false, 2, layers);
    if (!*material && lit)
      *material = MakeDataMaterial(terrain, false, 2, layers);
    if (!*material && colour)
      *material = MakeMaterial(w, mode, 1, &colour);
    HandleCloseSafe(colour);
  }
  TrnTexFreeBuffers(terrain);
  return true;
}

}  // namespace ITerrain
