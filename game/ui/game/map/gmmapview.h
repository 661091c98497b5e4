// The map view renderer: draws one world's map in map pixels into the
// current frame, with its own view and projection transforms. Layers from
// the bottom: a low-resolution parchment over the whole world, detail
// chunks of 512 x 512 map pixels streamed from the archive on demand, the
// satellite layer, both revealed by exploration, the frontier lines, a
// pattern, the world map's animated overlays, and the edge fade; the quest
// marker is drawn by the host with RenderQuestMarker.
//
// Two hosts: the map window's view layer (plain style) and the world map
// (GMMAP_VIEW_WORLD_MAP_STYLE, which adds the overlays). The host says what
// is visible, where the player is, how much detail to show and how
// transparent to be; Update streams and fades chunks, at most one decoded
// per call. Chunk images are outside input: one that cannot be read or is
// not 512 x 512 is logged and left out. Event-pump thread only.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/types.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "game/ui/game/map/gmmaphelp.h"

struct GmMapFrontiers;

constexpr u32 GMMAP_VIEW_WORLD_MAP_STYLE = 0x1;
constexpr float GMMAP_CHUNK_FADE_SECONDS = 0.25f;
constexpr float GMMAP_CHUNK_EXPIRE_SECONDS = 10.0f;
constexpr float GMMAP_MARKER_FADE_PIXELS = 36.0f;

// What Render draws, batch by batch: models with their colours.
struct GmMapDrawItem {
  HGrModel model;
  u32 colour;
};
struct GmMapDrawBatch {
  std::vector<GmMapDrawItem> items;
};

// The trail of walked places: a quad of +-4 map pixels for every non-zero
// cell of the agent view's marker grid (cells of 1152 world units over the
// current map, the walked point's fractions in bits 0..5 and 6..11),
// placed on the mission rectangle. At most GMMAP_TRAIL_MAX_QUADS quads.
constexpr float GMMAP_TRAIL_CELL_UNITS = 1152;
constexpr u32 GMMAP_TRAIL_MAX_QUADS = 16383;  // 16-bit indices
struct GmMapTrailVertex {
  float x, y, z, u, v;
};
void GmMapBuildTrail(const u16* cells, u32 width, u32 height, const GmMapRect& missionRect,
                     std::vector<GmMapTrailVertex>* vertices, std::vector<u16>* indices);

class CMapView {
 public:
  CMapView(u32 world, u32 flags);
  ~CMapView();
  CMapView(const CMapView&) = delete;
  CMapView& operator=(const CMapView&) = delete;

  void SetChunkRect(const GmMapRect& rect);
  void SetRenderRect(const GmMapRect& rect);
  void SetBounds(const GmMapRect& rect);
  void SetMissionRect(const GmMapRect& rect) { m_missionRect = rect; }
  void SetPlayerPos(const GmMapPoint& point);
  // 0: satellite only, 1: detail chunks only; values outside 0..1 are
  // refused.
  void SetDetail(float detail);
  // Multiplies every alpha; values outside 0..1 are refused.
  void SetTransparency(float transparency);
  void SetMarkerScale(float scale) { m_markerScale = scale; }
  void SetPathTrail(bool on) { m_trailOn = on; }
  void SetQuestMarker(s32 quest, const GmMapPoint& direction, const GmMapPoint& target);
  void ClearQuestMarker() { SetQuestMarker(-1, GmMapPointUnknown(), GmMapPointUnknown()); }
  void RebuildFrontier();
  // After exploration grew around `rect` (map pixels).
  void RevealRect(const GmMapRect& rect);
  void Update(float seconds);
  // The batches of this frame (PrepareRender), then drawn.
  void Render();
  const std::vector<GmMapDrawBatch>& PrepareRender();
  void RenderQuestMarker();
  // The quest marker's alpha this frame (0..255) and whether it shows the
  // direction image; after PrepareRender.
  u32 QuestMarkerAlpha() const;
  bool QuestMarkerShowsDirection() const { return m_markerDirection; }

  float Detail() const { return m_detail; }
  float Transparency() const { return m_transparency; }
  // Chunks in the cache, and those with a model.
  u32 ChunkCount() const { return u32(m_chunks.size()); }
  u32 BuiltChunkCount() const;
  bool ChunkIsBuilt(s32 x, s32 y) const;
  // False once the device refused the chunk material: no chunks are built.
  bool ChunksUsable() const { return m_materialState != 0; }
  HGrModel ParchmentModel() const { return m_parchment; }
  HGrModel SatelliteModel() const { return m_satellite; }

 private:
  struct Chunk {
    s32 x, y;
    float fadeIn = GMMAP_CHUNK_FADE_SECONDS;
    HFile file = nullptr;
    float lastUsed = 0;
    HGrModel model = nullptr;
    bool pending = false;
    bool fading = false;
  };
  static u64 Key(s32 x, s32 y) { return u64(u32(x)) | u64(u32(y)) << 32; }
  // The view and projection of the render rectangle, world identity;
  // false (nothing pushed) for an empty rectangle.
  bool PushRenderTransforms() const;
  void PopRenderTransforms() const;
  void RequestChunks();
  bool BuildChunk(Chunk* chunk);
  void CloseChunk(Chunk* chunk);
  void BuildEdge();
  void BuildParchment();
  void BuildSatellite();
  void UpdateTrail();

  u32 m_world;
  bool m_worldMapStyle;
  bool m_firstRequest = true;
  u32 m_chunksX = 0, m_chunksY = 0;
  u32 m_parchmentX = 0, m_parchmentY = 0;
  u32 m_satelliteX = 0, m_satelliteY = 0, m_satelliteSize = 0;
  GmMapRect m_worldRect{};
  GmMapRect m_bounds{};
  GmMapRect m_seen{};
  GmMapRect m_renderRect{};
  GmMapRect m_chunkRect{};
  s32 m_chunkFirst[2] = {0, 0};
  u32 m_chunkCounts[2] = {0, 0};
  float m_time = 0;
  float m_transparency = 1;
  float m_detail = 1;
  float m_markerScale = 1;
  GmMapRect m_missionRect{};
  GmMapPoint m_player{0, 0};
  s32 m_quest = -1;
  GmMapPoint m_direction = GmMapPointUnknown(), m_target = GmMapPointUnknown();
  float m_directionAngle = 0, m_targetAngle = 0;
  float m_markerAlpha = 0;
  bool m_markerDirection = false;

  // The chunk cache.
  std::unordered_map<u64, Chunk> m_chunks;
  std::vector<u64> m_pending;  // in order of request
  HGrTexture m_ramp = nullptr;
  u32 m_materialState = 1;  // 1 not yet validated, 2 valid, 0 unusable

  HGrModel m_overlayA = nullptr, m_overlayB = nullptr;
  HGrModel m_pattern = nullptr;
  HGrModel m_edge = nullptr;
  HGrModel m_parchment = nullptr;
  HGrModel m_satellite = nullptr;
  std::vector<HGrTexture> m_satelliteTextures;
  GmMapFrontiers* m_frontiers = nullptr;
  std::vector<HGrModel> m_frontierModels;
  HGrModel m_markerDirectionQuad = nullptr, m_markerTargetQuad = nullptr;
  bool m_trailOn = false;
  s64 m_trailCell[2] = {-1, -1};
  HGrDynaset m_trailGeometry = nullptr;
  HGrModel m_trail = nullptr;
  std::vector<GmMapDrawBatch> m_batches;
};
