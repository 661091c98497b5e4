// Ground-cover zone definitions and the model tables beside them.
//
// Contract: a definition (what grows in the zones that carry it) is a list
// of layers, each with a spacing, keep-out radius, density, scale variance,
// pattern and its own models. `CZoneDefs` owns them in a table indexed by id
// (slot 0 is never used) and counts the zones bound to each; ids of
// definitions released while unreferenced are reused last-in first-out.
// `Create` refuses, with a log line, a layer whose scale variance lies
// outside [0, 0.5] or model counts that overrun the given columns, so a
// damaged chunk never trips an assertion. `CZoneModels` keeps the cluster
// models of the finest level (numbered 1, 2, 3 ... in list order, names
// compared without regard to ASCII case) and the per-model information of
// the coarser levels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/rtl/types.h"

namespace IZones {

constexpr u32 ZONE_LEVEL_COUNT = 5;
// Half-size in world units of the placement window of each level (range factor 1).
constexpr u32 ZONE_LEVEL_RANGES[ZONE_LEVEL_COUNT] = {1920, 4416, 7296, 12288, 15360};
// Level 0 with a range factor of 2 or more uses this instead of its entry above.
constexpr u32 ZONE_LEVEL0_HIGH_RANGE = 3840;
// How far before the range a layer starts to fade, by fade class.
constexpr u32 ZONE_FADE_DEDUCTIONS[3] = {500, 1000, 2000};
constexpr float ZONE_DEFAULT_FADE = 3000.0f;
constexpr float ZONE_MAX_FADE = 16000.0f;
// Definition ids from a chunk above this are refused: the table is indexed by id.
constexpr u32 ZONE_MAX_DEF_ID = 1u << 20;

struct ModelInfo;
struct ClusterModel;

struct ZoneLayer {
  u32 level;
  u32 fadeClass;
  float fadeStart;
  float spacing;
  float keepOut;
  float density;
  float scale;
  u32 pattern;
  u32 modelCount;
  u32 firstModel;  // index of the layer's first model in the definition's per-model arrays
};

struct ZoneDef {
  u32 id = 0;
  u32 refCount = 0;
  std::vector<ZoneLayer> layers;
  // Per model, the layers' models one after another.
  std::vector<float> probabilities;
  std::vector<u32> modelFlags;
  std::vector<std::u16string> modelNames;
  std::vector<ModelInfo*> modelInfos;  // filled on first use (levels 1 to 4)
  std::vector<const ClusterModel*> clusterModels;  // filled on first use (level 0)
  std::vector<float> fadeDistances;    // filled on first use
};

// The chunk's definition columns: n layers, m models (the sum of layerModels).
struct ZoneDefColumns {
  u32 layerCount = 0;
  const u32* fadeClass = nullptr;
  const float* spacing = nullptr;
  const float* keepOut = nullptr;
  const float* density = nullptr;
  const float* scale = nullptr;
  const u8* pattern = nullptr;
  const u32* layerModels = nullptr;
  // m entries each.
  u32 modelCount = 0;
  const float* probability = nullptr;
  const u32* modelFlags = nullptr;
  const std::u16string* names = nullptr;
};

// The ground-cover level of a layer's spacing: the smallest L with
// 96 x 2^L x 0.1 > spacing, else 4.
u32 ZoneLevelOfSpacing(float spacing);
// Where the distance fade of a layer begins.
float ZoneFadeStart(u32 level, u32 fadeClass, u32 rangeFactor);

class CZoneDefs {
 public:
  CZoneDefs();
  ~CZoneDefs();
  CZoneDefs(const CZoneDefs&) = delete;
  CZoneDefs& operator=(const CZoneDefs&) = delete;

  void SetRangeFactor(u32 factor) { m_rangeFactor = factor < 1 ? 1 : factor; }
  // Id 0 takes the most recently freed id, else the next one. Null, logged,
  // when the columns are inconsistent, or the id is taken or out of range.
  ZoneDef* Create(u32 id, const ZoneDefColumns& columns);
  ZoneDef* Get(u32 id) const { return id < m_defArray.size() ? m_defArray[id].get() : nullptr; }
  static void AddRef(ZoneDef* def) { ++def->refCount; }
  static void Release(ZoneDef* def);
  // Destroys every definition no zone refers to and frees its id.
  void ReleaseUnused();
  // Distinct level-0 model names by definition id, layer and model; the
  // first occurrence (ASCII case ignored) is kept.
  std::vector<std::u16string> CollectClusterModels(bool referencedOnly) const;
  u32 SlotCount() const { return static_cast<u32>(m_defArray.size()); }

 private:
  std::vector<std::unique_ptr<ZoneDef>> m_defArray;
  std::vector<u32> m_freeIds;
  u32 m_rangeFactor = 1;
};

struct ClusterModel {
  std::u16string fileName;
  u32 number;
  u32 textureWidth;
  u32 textureHeight;
};

struct ModelInfo {
  std::u16string fileName;
  float collisionRadius = 0;
  float radius = 0;
  float fadeDistance = ZONE_DEFAULT_FADE;
  u32 noSeeThrough = 0;
};

// One collision shape of a model file, as far as the ground cover reads it.
struct ZoneCollisionShape {
  u32 kind;
  float a;
  float b;
};

// Reads a model's collision file (the first flags word and the collision
// cylinders as shapes) into its information; nothing when it cannot be read.
void ZoneModelInfoLoad(ModelInfo* info);
// Applies a model file's header flags word and collision shapes to its information.
void ZoneModelInfoApply(ModelInfo* info, u32 headerFlags, const ZoneCollisionShape* shapes,
                        u32 shapeCount);

class CZoneModels {
 public:
  // Replaces the cluster model table; sizes holds width, height per name.
  void SetClusterModels(u32 count, const std::u16string* names, const u32 (*sizes)[2]);
  const ClusterModel* FindClusterModel(const std::u16string& fileName) const;
  // False when a name is not in the table (its size is then 0 x 0).
  bool GetTextureSizes(u32 count, const std::u16string* names, u32 (*sizes)[2]) const;
  // The model's information, created on first request from the model
  // file's collision data (the defaults when it cannot be read).
  ModelInfo* GetModelInfo(const std::u16string& fileName);
  u32 ClusterModelCount() const { return static_cast<u32>(m_clusterModels.size()); }

 private:
  std::vector<ClusterModel> m_clusterModels;
  std::vector<std::unique_ptr<ModelInfo>> m_modelInfos;
};

}  // namespace IZones
