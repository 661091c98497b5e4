// Material sets: the graphics materials of a model instance, one per
// material of its geometry (layered materials first, then binary ones).
//
// The materials depend on a key: the instance's effects (up to four ids,
// kept in descending order and read as one little-endian word), 1 for the
// partial-opacity set, or a diagnostic material state (-1 mip view, -2
// complexity view). Materials built for one key, blit texture set and set
// flags form a set shared by every instance of the geometry with the same
// inputs; a set nobody uses is kept ten seconds of model time (1,000,000
// units) so instances made again soon find their materials at once.
// Effects come from effect tables (AMET files): for a key they add texture
// layers to layered materials. A key or texture the table lacks gives the
// missing-effect material and a log line, never a stop.
#pragma once

#include "engine/model/mdlinst.h"

constexpr s32 MDL_SET_KEY_PARTIAL = 1;
constexpr s32 MDL_SET_KEY_CLEAR_LAYER = 2;
constexpr s32 MDL_SET_KEY_MIP_VIEW = -1;
constexpr s32 MDL_SET_KEY_COMPLEXITY = -2;
constexpr u32 MDL_SET_KEEP_UNITS = 1000000;

// A shader constant an override entry sets on the submodels using it.
struct ModelSetConstant {
  u32 id = 0;  // GrMaterialConstRegister1 of its name
  float value[4] = {};
};

struct ModelMaterialSet {
  ModelGeometryRecord* geom = nullptr;
  s32 key = 0;
  HGrTexture blits[MODEL_NUM_TEX_BLITIDS] = {};  // compared, not owned
  u32 setFlags = 0;
  u32 contributed = 0;            // instance flags the set adds: 0x1000, 0x800, 0x20000000
  std::vector<HGrMaterial> mtls;  // owned
  // Per material: its parameter range [begin, end) in `params` (indices of
  // the geometry's binary material parameters; empty for layered ones) and
  // the constants of its override entry.
  std::vector<u32> paramBegin, paramEnd;
  std::vector<u32> params;
  std::vector<std::vector<ModelSetConstant>> constants;
  u32 refCount = 1;
  s32 releaseTime = 0;
};

// Instance side (the build and the HModel API).
void ModelMaterialsBuild(ModelInstance* inst);
void ModelMaterialsRelease(ModelInstance* inst);
bool ModelMaterialsAreReady(ModelInstance* inst);
// The effect key of four effect slots.
u32 ModelEffectKey(const u8 effects[4]);

// Finds or builds the set for the inputs and puts it in place of *set
// (released), moving the contributed bits of *instFlags along.
void ModelMaterialSetGet(ModelGeometryRecord* geom, s32 key, const HGrTexture* blits,
                         u32 projectedIndex, ModelMaterialSet** set, u32* instFlags);
void ModelMaterialSetRelease(ModelGeometryRecord* geom, ModelMaterialSet* set);
// Advances the purge clock by `units` of model time.
void ModelMaterialsPurge(s32 units);
u32 ModelMaterialsUnusedCount();
// Destroys the sets of a geometry record that goes away.
void ModelMaterialsGeometryGone(ModelGeometryRecord* geom);

// Effect tables: the archive table from a file id (0 none), the disk table
// from a path (null none).
void ModelEffectsSetFiles(u32 archiveFileId, const char16_t* diskPath);

void ModelSetBasicMaterials(bool on);
// Shared textures, materials and effect tables, and every unused set.
void ModelMaterialsShutdown();
