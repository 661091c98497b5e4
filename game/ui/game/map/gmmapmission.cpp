#include "game/ui/game/map/gmmapmission.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/imgfmt.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"

namespace {

constexpr u32 MISSION_TILE_TEXTURE_FLAGS = GR_TEXTURE_SINGLE_LEVEL;
constexpr u32 MISSION_TILE_OP = 7, MISSION_TILE_FLAGS = 410;
constexpr u32 MISSION_MODEL_LAYER = 6;

}  // namespace

bool GmMapCutMissionTiles(const u8* bits, u32 bytes, u32 width, u32 height,
                          GmMapMissionTiles* out) {
  *out = GmMapMissionTiles{};
  if (!bits || !width || !height)
    return false;
  const u32 across = (width + 3) / 4, down = (height + 3) / 4;
  if (u64(across) * down * GMMAP_DXT1_BLOCK_BYTES > bytes)
    return false;
  out->columns = (width + GMMAP_MISSION_TILE_PIXELS - 1) / GMMAP_MISSION_TILE_PIXELS;
  out->rows = (height + GMMAP_MISSION_TILE_PIXELS - 1) / GMMAP_MISSION_TILE_PIXELS;
  constexpr u32 rowBytes = GMMAP_MISSION_TILE_BLOCKS * GMMAP_DXT1_BLOCK_BYTES;
  for (u32 ty = 0; ty < out->rows; ++ty)
    for (u32 tx = 0; tx < out->columns; ++tx) {
      std::vector<u8> tile(GMMAP_MISSION_TILE_BLOCKS * rowBytes, 0);
      const u32 bx0 = tx * GMMAP_MISSION_TILE_BLOCKS, by0 = ty * GMMAP_MISSION_TILE_BLOCKS;
      const u32 blocks = std::min(GMMAP_MISSION_TILE_BLOCKS, across - bx0);
      const u32 blockRows = std::min(GMMAP_MISSION_TILE_BLOCKS, down - by0);
      for (u32 r = 0; r < blockRows; ++r)
        std::memcpy(tile.data() + r * rowBytes,
                    bits + (u64(by0 + r) * across + bx0) * GMMAP_DXT1_BLOCK_BYTES,
                    blocks * GMMAP_DXT1_BLOCK_BYTES);
      out->tiles.push_back(std::move(tile));
    }
  return true;
}

void GmMapRenderThroughCamera(const GmMapCamera& c, u32 count, const HGrModel* models) {
  const float vw = c.width / c.zoom, vh = c.height / c.zoom;
  if (!count || !(vw > 0) || !(vh > 0))
    return;
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformTranslate(GR_TRANSFORM_VIEW, {-(c.centre.x - vw / 2), c.centre.y + vh / 2, 0});
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, vw, vh}, 1);
  GrModelSetTransforms(count, models);
  GrDeviceRenderModels(nullptr, count, models, 0);
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
}

CMapMissionLayer::CMapMissionLayer(const CMapCamera* camera) : m_camera(camera) {
  const u32 mission = MissionCliGetMissionId();
  if (mission >= MISSIONS)
    return;
  const u32 file = ConstMissionGetData(mission)->minimapFile;
  if (!file)
    return;
  char16_t name[3];
  FileIdToName(file, name);
  u8** bits = nullptr;
  GrPixelFormat format{};
  Coord2u dims{0, 0};
  u32 levels = 0;
  if (!GrImageReadFile(name, &bits, nullptr, &format, &dims, &levels)) {
    LogPrintfAnsi(2, "Mission %u: map image %u cannot be read; no tiles", mission, file);
    return;
  }
  GmMapMissionTiles tiles;
  const bool cut =
      format == GR_FORMAT_DXT1 &&
      GmMapCutMissionTiles(bits[0], ImgCalcFormatLevelSize(format, dims, 0), dims.x, dims.y,
                           &tiles);
  GrImageFree(bits);
  if (!cut) {
    LogPrintfAnsi(2, "Mission %u: map image %u is %s; no tiles", mission, file,
                  format == GR_FORMAT_DXT1 ? "empty" : "not DXT1");
    return;
  }
  std::vector<HGrMaterial> materials;
  for (std::vector<u8>& tile : tiles.tiles) {
    u8* level = tile.data();
    HGrTexture texture =
        GrTextureCreate(&level, GR_FORMAT_DXT1,
                        {GMMAP_MISSION_TILE_PIXELS, GMMAP_MISSION_TILE_PIXELS}, 1,
                        MISSION_TILE_TEXTURE_FLAGS);
    const u32 op = MISSION_TILE_OP;
    // The tiles' flags are their layer's.
    const u32 layerFlags = MISSION_TILE_FLAGS;
    materials.push_back(texture ? GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr,
                                                   nullptr, 0, 0)
                                : nullptr);
    if (texture)
      HandleClose(texture);
  }
  if (std::find(materials.begin(), materials.end(), nullptr) == materials.end()) {
    const GmMapRect rect{0, -float(tiles.rows * GMMAP_MISSION_TILE_PIXELS),
                         float(tiles.columns * GMMAP_MISSION_TILE_PIXELS), 0};
    m_tiles = GmMapBuildTileGrid(rect, tiles.columns, tiles.rows, GMMAP_MISSION_TILE_PIXELS,
                                 GMMAP_MISSION_TILE_PIXELS, 0, materials.data());
    if (m_tiles)
      GrModelSetLayer(m_tiles, MISSION_MODEL_LAYER);
  }
  for (HGrMaterial m : materials)
    if (m)
      HandleClose(m);
}

CMapMissionLayer::~CMapMissionLayer() {
  if (m_tiles)
    HandleClose(m_tiles);
  if (m_edge)
    HandleClose(m_edge);
}

void CMapMissionLayer::Update(float) {
  const GmMapCamera& c = m_camera->View();
  const float vw = c.width / c.zoom, vh = c.height / c.zoom;
  const GmMapRect visible{c.centre.x - vw / 2, -c.centre.y - vh / 2, c.centre.x + vw / 2,
                          -c.centre.y + vh / 2};
  const bool inside = m_edge && visible.x0 >= m_covered.x0 && visible.y0 >= m_covered.y0 &&
                      visible.x1 <= m_covered.x1 && visible.y1 <= m_covered.y1;
  if (inside)
    return;
  m_covered = visible;
  const GmMapRect& b = m_camera->GetBounds();
  const GmMapRect band{b.x0, -b.y1, b.x1, -b.y0};
  // Beyond the bounds the band's outside is filled as far as the view goes.
  const GmMapRect outer{std::min(band.x0, visible.x0), std::min(band.y0, visible.y0),
                        std::max(band.x1, visible.x1), std::max(band.y1, visible.y1)};
  if (m_edge)
    GmMapUpdateEdgeModel(m_edge, band, GMMAP_MISSION_EDGE_BAND, outer);
  else
    m_edge = GmMapCreateEdgeModel(band, GMMAP_MISSION_EDGE_BAND, outer);
}

void CMapMissionLayer::Render() {
  HGrModel models[2];
  u32 count = 0;
  if (m_tiles)
    models[count++] = m_tiles;
  if (m_edge)
    models[count++] = m_edge;
  // Both are built in map pixels already.
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  for (u32 i = 0; i < count; ++i)
    GrModelSetWorldTransform(models[i], 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  GmMapRenderThroughCamera(m_camera->View(), count, models);
}
