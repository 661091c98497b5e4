// The map window's mission-map layer: on a restricted map the window shows
// the mission's own map image instead of the world map. The image (DXT1
// only; any other format shows no tiles, only the edge band) is cut into
// 256 x 256 tiles, each a texture of its own, and framed by the edge fade
// over the camera's bounds. The image comes from the archive: one that
// cannot be read, is empty or is not DXT1 is logged and shows no tiles.
// Event-pump thread only.
#pragma once

#include <vector>

#include "engine/gr/grmodel.h"
#include "game/ui/game/map/gmmapcamera.h"

constexpr u32 GMMAP_MISSION_TILE_PIXELS = 256;
constexpr u32 GMMAP_MISSION_TILE_BLOCKS = 64;  // DXT blocks across a tile
constexpr u32 GMMAP_DXT1_BLOCK_BYTES = 8;
constexpr float GMMAP_MISSION_EDGE_BAND = 32;

// The tiles of a DXT1 image of `width` x `height` pixels held in `bytes`
// bytes: columns = (width + 255) / 256, rows = (height + 255) / 256, row by
// row; each tile 64 x 64 blocks, the blocks the image does not reach
// zeroed. False (no tiles) for an empty image or one whose bytes fall short
// of its size.
struct GmMapMissionTiles {
  u32 columns = 0, rows = 0;
  std::vector<std::vector<u8>> tiles;
};
bool GmMapCutMissionTiles(const u8* bits, u32 bytes, u32 width, u32 height,
                          GmMapMissionTiles* out);

class CMapMissionLayer : public IMapLayer {
 public:
  // Reads the current mission's map image.
  explicit CMapMissionLayer(const CMapCamera* camera);
  ~CMapMissionLayer() override;
  CMapMissionLayer(const CMapMissionLayer&) = delete;
  CMapMissionLayer& operator=(const CMapMissionLayer&) = delete;

  HGrModel GetTilesModel() const { return m_tiles; }
  HGrModel GetEdgeModel() const { return m_edge; }

  void Update(float seconds) override;
  void Render() override;

 private:
  const CMapCamera* m_camera;
  HGrModel m_tiles = nullptr;
  HGrModel m_edge = nullptr;
  GmMapRect m_covered{0, 0, 0, 0};
};

// Draws models through the camera's view: map pixels placed at (x, -y).
void GmMapRenderThroughCamera(const GmMapCamera& camera, u32 count, const HGrModel* models);
