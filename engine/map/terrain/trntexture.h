// The terrain's texturing state and the texture task.
//
// CTexWork is the part of the texture manager that holds objects: the tile
// cache with its atlas and colour list, the texture random generator, the
// cached corner order bytes of one chunk, and the scratch of the one texture
// task that runs at a time (shadow bit map, light-map bytes, the DXT5 light
// image and the DXT1 colour image under construction). The texture task
// takes a chunk through six phases: corner order (0), shadow decode (1),
// light map and light texture (2), low-resolution blend (3) and its smaller
// mips (4), and the chunk's textures and material (5); full-detail chunks
// skip 3 and 4. Each phase spends budget units and waits for the next frame
// when they do not fit. Without an interactive property context no graphics
// object is made. Everything runs on the map's thread.
#pragma once

#include <algorithm>
#include <vector>

#include "base/rtl/time.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trntilecache.h"

namespace ITerrain {

constexpr u32 TRN_DISPLAY_NORMAL = 0;
constexpr u32 TRN_DISPLAY_OVERLAY = 1;
constexpr u32 TRN_LIGHT_BUFFER_BYTES = 65536;
constexpr u32 TRN_PROGRAM_UNTRIED = 1;
constexpr u32 TRN_PROGRAM_USABLE = 2;
constexpr u32 TRN_PROGRAM_UNUSABLE = 0;
// Device capability bits the chunk materials depend on: program materials,
// pixel programs, one-pass programs and vertex programs.
constexpr u32 TRN_CAPS_PROGRAMS = 0x200;
constexpr u32 TRN_CAPS_PIXEL_SHADER = 0x8000;
constexpr u32 TRN_CAPS_ONE_PASS = 0x400000;
constexpr u32 TRN_CAPS_VERTEX_SHADER = 0x800000;
// The material flags and sort group of the lit program materials.
constexpr u32 TRN_PROGRAM_FLAGS = 0x1000400;
constexpr u32 TRN_MATERIAL_SORT = 1;
// The material kinds validated once per terrain: the full-detail one-pass
// program material, the full-detail pass material and the low-resolution
// program material.
constexpr u32 TRN_KIND_HI_PROGRAM = 0;
constexpr u32 TRN_KIND_HI_PASSES = 1;
constexpr u32 TRN_KIND_LO_PROGRAM = 2;
constexpr u32 TRN_VALIDATED_KINDS = 3;

struct CTexWork {
  CTileCache cache;
  MinStd rng{};
  TrnChunkCoord orderChunk{0xFFFFFFFF, 0xFFFFFFFF};
  u8 order[CHUNK_SIZE * CHUNK_SIZE] = {};
  u8 shadowBits[SHADOW_MAP_BYTES] = {};
  std::vector<u8> lightBuffer;     // TRN_LIGHT_BUFFER_BYTES, level-0 pitch
  u8** lightMap = nullptr;         // DXT5 light image under construction
  u8** loRes = nullptr;            // DXT1 colour image under construction
  HHandle overlayTexture = nullptr;
  HHandle shinyTexture = nullptr;  // trnshiny.h; null: none named or made yet
  HHandle (*cubeMapSource)(const float point[3]) = nullptr;  // trnshiny.h; null: no cube maps
  // The lit pixel programs of full-detail and low-resolution chunks (made
  // on first use), and whether the device takes the kinds it validates
  // (TRN_KIND_*): TRN_PROGRAM_UNTRIED until the first one is validated.
  HHandle programs[2] = {};
  u32 programState[TRN_VALIDATED_KINDS] = {TRN_PROGRAM_UNTRIED, TRN_PROGRAM_UNTRIED,
                                           TRN_PROGRAM_UNTRIED};
  // The reflection passes' programs of shiny program materials (trnshiny.h),
  // made on first use: [bump][pixel, vertex].
  HHandle shinyPrograms[2][2] = {};
  bool fullDetail = false;         // the running task makes a full-detail material

  ~CTexWork();
};

// The texture work of a terrain whose texturing has started.
inline CTexWork& TrnTexWork(CTerrain* terrain) {
  return *terrain->tex.work;
}
// The level (0..3) of a chunk's built texture.
inline u32 TrnTexBuiltLevel(const CChunk* chunk) {
  return static_cast<u32>(std::clamp(chunk->builtTexLevel, 0, 3));
}

void TrnTexInit(CTerrain* terrain);
void TrnTexDestroy(CTerrain* terrain);
// Texture phase 0: the corner order of the chunk, and whether the task
// makes a full-detail material (decided once, as the chunk's flags may
// change while the task runs).
void TrnTexBeginTask(CTerrain* terrain, const CChunk* chunk);
// Frees the images of a cancelled texture task.
void TrnTexFreeBuffers(CTerrain* terrain);
// Forgets the cached corner order when its chunk leaves the active rectangle.
void TrnTexForgetOrder(CTerrain* terrain, TrnRect released);

// Sets the tile texture list (count 0: one solid white tile). Names are
// archive file names or paths.
void TrnTexSetTileTextures(CTerrain* terrain, u32 count, const char16_t* const* names);
const u16* TrnGetTileColors(const CTerrain* terrainPtr, u32* count);
const CTileCache& TrnTexCache(const CTerrain* terrain);

void TrnTexSetQuality(CTerrain* terrain, u32 quality);
// The sampler flag word every terrain material passes for its tile and
// colour layers: 0x180 below texture quality 3, 0x2180 from 3 on.
u32 TrnTexSamplerFlags();
// The device's capability word; 0 without a device.
u32 TrnTexDeviceCaps();
void TrnSetDisplayMode(CTerrain* terrainPtr, u32 mode);
void TrnSetOverlayTexture(CTerrain* terrainPtr, HHandle texture);
void TrnTexSetFlag20(CTerrain* terrain, bool on);

// The lit pixel program of full-detail or low-resolution chunks (kept by
// the texturing state; null when it cannot be made). Shiny program
// materials draw it as their first pass.
HHandle TrnTexLitProgram(CTexWork& w, bool fullDetail);

// Texture phase 5: the chunk's light texture and material (new references
// for the caller, null without an interactive context); false when the
// budget did not allow it.
bool TrnTexMaterial(CTerrain* terrain, TrnTask* task, s64* budget, HHandle* material,
                    HHandle* light);

}  // namespace ITerrain
