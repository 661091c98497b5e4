// Inside the ground cover: the zones object, the placement map with its
// level windows, slot rings and placement pools, the population and the
// level-0 clusters. Code outside engine/map/zones uses zones.h.
#pragma once

#include <array>
#include <memory>
#include <unordered_set>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "base/rtl/types.h"
#include "engine/map/zones/zonedefs.h"
#include "engine/map/zones/zonegeom.h"
#include "engine/map/zones/zones.h"

namespace IZones {

constexpr u32 SLOTS_PER_CHUNK = 5;
// Window half-size in chunks: n(L) / Dv[L] + A[L], n(L) = f x M[L].
constexpr u32 ZONE_LEVEL_DIVISORS[ZONE_LEVEL_COUNT] = {96, 192, 384, 768, 1536};
constexpr u32 ZONE_LEVEL_ADDENDS[ZONE_LEVEL_COUNT] = {4, 1, 1, 1, 1};
// Placement indices live in the low 24 bits of a slot word.
constexpr u32 ZONE_POOL_LIMIT = 1u << 24;
constexpr u32 ZONE_POOL_STEP = 8192;
// Lower-left corners of a chunk's five squares, in fractions of its side.
constexpr float ZONE_SLOT_OFFSETS[SLOTS_PER_CHUNK][2] = {
    {0.6f, 0.8f}, {0.8f, 0.2f}, {0.4f, 0.4f}, {0.0f, 0.6f}, {0.2f, 0.0f}};
constexpr float ZONE_SEE_THROUGH_RADIUS = 36.0f;
constexpr float ZONE_FADE_TIMER = 1.5f;
constexpr u32 ZONE_RENDER_GROUP = 8;  // the render group of ground-cover models

// Placement model flags.
constexpr u32 ZONE_MODEL_NO_HEIGHT_TEST = 0x1;
constexpr u32 ZONE_MODEL_NOT_REPORTED = 0x2;
constexpr u32 ZONE_MODEL_FOLLOW_NORMAL = 0x4;
constexpr u32 ZONE_MODEL_STEEP = 0x8;
constexpr u32 ZONE_MODEL_FLAT = 0x10;
constexpr u32 ZONE_MODEL_PARTLY_NORMAL = 0x20;
constexpr u32 ZONE_MODEL_AT_ALTITUDE = 0x40;
constexpr u32 ZONE_MODEL_ABOVE_ALTITUDE = 0x80;
constexpr u32 ZONE_MODEL_ABOVE_ALTITUDE_120 = 0x100;
constexpr u32 ZONE_MODEL_TILE_FLAG_2 = 0x200;
constexpr u32 ZONE_MODEL_TILE_FLAG_40 = 0x400;
constexpr u32 ZONE_MODEL_SCALE_DOWN = 0x800;

// Site test results.
constexpr u32 ZONE_SITE_LIT = 0;
constexpr u32 ZONE_SITE_SHADOWED = 1;
constexpr u32 ZONE_SITE_REJECTED = 2;

// A placement names its model within the layer by a byte.
constexpr u32 ZONE_MAX_LAYER_MODELS = 256;

struct Placement {
  HHandle model = nullptr;  // levels 1-4: the model instance (none in collect mode)
  u32 cluster = 0;          // level 0: the model's cluster model number
  u8 mipLevel = 0;
  u8 modelIndex = 0;  // within the layer
  float position[3];
  float forward[3];
  float up[3];
  float fadeTimer;
  float opacity;
  const ZoneDef* def;
  const ZoneLayer* layer;
  u32 renderStamp;
};

// One 4 x 4 cell of level-0 chunks drawn as one graphics model.
constexpr u8 CLUSTER_FLAG_WIND = 1;
constexpr u8 CLUSTER_FLAG_MULTITEXTURED = 2;
struct Cluster {
  float centre[2];
  float height;
  float texOffset[2];
  HHandle model;
  u8 opacity;
  u8 flags;
};

// What a cluster model number draws: its geoset and the rows that map its
// texture coordinates into the atlas.
constexpr u32 CLUSTER_ENTRY_WIND = 1;  // the model sways in the wind
struct ClusterEntry {
  HHandle geoset = nullptr;
  float rowX[3] = {0, 0, 0};
  float rowY[3] = {0, 0, 0};
  u32 flags = 0;
};

// Device capability bits the cluster materials depend on.
constexpr u32 ZONE_CAPS_PROGRAM_MATERIALS = 0x200;
constexpr u32 ZONE_CAPS_SHADERS = 0x8000 | 0x800000;
constexpr u32 ZONE_CAPS_VERTEX_PROGRAMS = 0x800000;
// The cluster shader state: bit 0 the program path may be tried, bit 1 it
// validated.
constexpr u32 ZONE_SHADER_TRY = 0x1;
constexpr u32 ZONE_SHADER_VALID = 0x2;
// The side of a terrain chunk, which the light texture covers.
constexpr float ZONE_TERRAIN_CHUNK_SIDE = 3072.0f;

// A rectangle of chunks {x0, y0, x1, y1}, upper bounds exclusive.
struct ChunkRect {
  s32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  bool operator==(const ChunkRect&) const = default;
};
ChunkRect ChunkRectIntersect(const ChunkRect& a, const ChunkRect& b);

// Calls f(x0, y0) with the first chunk of every 4 x 4 cluster cell of
// level 0 that meets `rect`. Cells lie on multiples of four chunks, as the
// level-0 window does, so a cell is grouped alike whichever window or strip
// reaches it, also where a map edge clips the window between them.
template <typename F>
void ForEachClusterCell(const ChunkRect& rect, F&& f) {
  if (rect.Empty())
    return;
  for (s32 y = rect.y0 & ~3; y < rect.y1; y += 4)
    for (s32 x = rect.x0 & ~3; x < rect.x1; x += 4)
      f(x, y);
}

struct LevelWindow {
  ChunkRect active;
  ChunkRect mapRect;  // the level's map rectangle in chunks
  std::vector<u32> ring;
  s32 width = 0;  // 2d
  s32 height = 0;
  s32 half = 0;  // d
  s32 origin[2] = {0, 0};
  s32 position[2] = {0, 0};
};

// The window half-size d(L) in chunks and the visible radius R(L).
s32 ZoneLevelHalfSize(u32 level, u32 rangeFactor);
float ZoneLevelRadius(u32 level, u32 rangeFactor);
// Rounds to the nearest integer, a half going to the even neighbour.
float ZoneRoundEven(float value);
// The value noise of the pattern layers.
float ZoneValueNoise(s32 ix, s32 iy, float scale);

// The atlas block a texture of this size takes: the size itself when it is
// a power of two from 8 x 8 to 512 x 512, as wide as high or twice as wide,
// else 8 x 8.
void ZoneTextureBlockSize(const u32 size[2], u32 block[2]);
// The atlas block of each of texCount textures shared by models: the
// largest of the blocks its models take (8 x 8 for a texture no model
// uses), so that no model's rows reach past its texture's block.
void ZoneSharedTextureBlocks(u32 modelCount, const u32 (*modelBlocks)[2], const u32* texIndex,
                             u32 texCount, u32 (*texBlocks)[2]);
// Where each texture of an atlas goes: sizes (w, h) in, atlas size and
// offsets out. Logs and stacks everything at the corner when more than one
// 2048 x 2048 atlas would be needed.
void ZonePackTextures(u32 count, const u32 (*sizes)[2], u32 atlas[2], u32 (*offsets)[2]);
// The cluster's opacity byte at squared distance distSq from the camera.
u8 ZoneClusterOpacity(float distSq, u32 rangeFactor);

class CPlacementMap;

}  // namespace IZones

struct MapZones {
  MapZones(const float mapRect[4], u32 mapFlags, bool live);
  ~MapZones();
  MapZones(const MapZones&) = delete;
  MapZones& operator=(const MapZones&) = delete;

  IZones::CZoneDefs defs;
  const MapEnvironment* environment = nullptr;  // the map's, kept; the wind comes from ZnRender
  IZones::CZoneModels models;
  std::unique_ptr<IZones::CPlacementMap> placement;  // null while bloating
  IZones::CZoneSet set;
};

namespace IZones {

class CPlacementMap {
 public:
  CPlacementMap(MapZones* zones, const float mapRect[4], u32 mapFlags);
  ~CPlacementMap();
  CPlacementMap(const CPlacementMap&) = delete;
  CPlacementMap& operator=(const CPlacementMap&) = delete;

  void SetTerrain(ITerrain::CTerrain* terrain) { m_terrain = terrain; }
  void SetSuspended(bool suspended) { m_suspended = suspended; }
  void Activate();
  void Update(const float camera[3], const float focus[3]);
  void Render(u32 pass, float dt, float wind, u32 frame, TArray<HHandle>* models);
  void GetPlacements(u32 minMipLevel, bool skipZero, std::vector<ZnPlacement>* out);

  // The placements of a chunk (count 0 when it holds none or lies outside
  // the level's stored window).
  u32 GetChunk(u32 level, s32 cx, s32 cy, const Placement** first, u32* filled) const;
  const LevelWindow& Level(u32 level) const { return m_levels[level]; }
  u32 RangeFactor() const { return m_rangeFactor; }
  bool PropsInvalid() const { return m_propsInvalid; }
  const std::vector<const Placement*>& VisiblePlacements(u32 pass) const {
    return m_visible[pass];
  }
  const std::vector<const Cluster*>& VisibleClusters(u32 pass) const {
    return m_visibleClusters[pass];
  }
  // Cluster resources (znclusters.cpp): the entries by cluster model
  // number (0 unused), the atlas, the shader state.
  const std::vector<ClusterEntry>& ClusterEntries() const { return m_entries; }
  HHandle ClusterAtlas() const { return m_atlas; }
  u32 ShaderState() const { return m_shaderState; }
  // The cluster record of the 4 x 4 cell whose first chunk is (x0, y0), a
  // cell that meets level 0's window.
  const Cluster& ClusterRecord(s32 x0, s32 y0) const {
    return const_cast<CPlacementMap*>(this)->ClusterAt(x0, y0)[0];
  }
  // Loads the light-texture transform of a multitextured cluster into the
  // texture slot and sets it on its model.
  void SetClusterTextureTransform(const Cluster* cluster) const;
  float WindPhase() const { return m_windPhase; }
  // Distance fade helpers (znrender.cpp).
  float InitialOpacity(const Placement& p) const;
  void UpdateOpacity(Placement* p, float dt, const HHandle* models, u32 count);
  const float* Camera() const { return m_camera; }

 private:
  u32 SlotIndex(const LevelWindow& w, s32 cx, s32 cy) const;
  void StoreChunk(u32 level, s32 cx, s32 cy, u32 count, u32 filled, const Placement* records);
  void ClearRect(u32 level, const ChunkRect& rect);
  void PopulateRect(u32 level, const ChunkRect& rect);
  void Recentre(u32 level, s32 cx, s32 cy);
  void ReleaseBlock(u32 count, u32 index);

  // Population (znpopulate.cpp).
  void PopulateChunk(u32 level, s32 cx, s32 cy);
  u8 ChunkCoverage(const Zone* zone, u32 level, s32 cx, s32 cy) const;
  bool ConflictsCoarser(float px, float py, float r, u32 level, s32 cx, s32 cy) const;
  u32 CheckSite(float px, float py, float a, float altitude, u32 flags, float normal[3]) const;
  void CreatePlacement(Placement* p, bool found, float px, float py, const float normal[3],
                       const Zone* zone, const ZoneLayer* layer, u32 model, bool shadowed,
                       MinStd* random);
  void Orient(Placement* p, u32 flags, const float normal[3], float angle) const;

  // Clusters (znclusters.cpp).
  void BuildClusterResources();
  void ReleaseClusterResources();
  void BuildCluster(s32 x0, s32 y0, Cluster* cluster);
  void ReleaseCluster(Cluster* cluster);
  HHandle CreateClusterMaterial(HHandle lightTexture, Cluster* cluster, bool wind);
  void UpdateWind(float dt, float wind);

  // Visibility (znrender.cpp).
  Cluster* ClusterAt(s32 x0, s32 y0);
  void RebuildVisibleLists();
  void DistanceFade(const Placement& p, float* outer, float* inner, float* distance) const;

  MapZones* m_zones;
  ITerrain::CTerrain* m_terrain = nullptr;
  float m_mapRect[4];
  u32 m_mapFlags;
  u32 m_rangeFactor;
  LevelWindow m_levels[ZONE_LEVEL_COUNT];
  std::vector<Placement> m_pools[SLOTS_PER_CHUNK + 1];
  std::vector<u32> m_freeBlocks[SLOTS_PER_CHUNK + 1];
  std::vector<Cluster> m_clusters;
  float m_camera[3];
  float m_focus[3] = {0, 0, 0};
  float m_viewDir[3] = {0, 0, 0};
  float m_viewDistance = 0;
  bool m_propsInvalid = true;
  bool m_suspended = false;
  float m_windPhase = 0;
  std::vector<ClusterEntry> m_entries;
  HHandle m_atlas = nullptr;
  bool m_clusterResources = false;
  u32 m_shaderState = ZONE_SHADER_TRY;
  u32 m_windConstant = 0;  // the id of "znAfs", 0 until first use
  // Reusable arrays of a cluster build.
  std::vector<HHandle> m_clusterGeosets;
  std::vector<std::array<float, 4>> m_clusterRows[3];
  std::vector<std::array<float, 3>> m_clusterTexRows[2];
  std::vector<const Placement*> m_visible[2];
  std::vector<const Cluster*> m_visibleClusters[2];

  // Population scratch and collect mode.
  struct Entry {
    const Zone* zone;
    const ZoneLayer* layer;
    u8 code;
  };
  std::vector<Zone*> m_reusableZones;
  std::vector<Entry> m_reusableLayers;
  std::vector<ZnPlacement>* m_collect = nullptr;
  bool m_skipZero = false;
  std::unordered_set<u64> m_collected;
};

}  // namespace IZones
