#include "game/ui/game/map/gmmaphelp.h"

#include <cmath>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexture.h"
#include "engine/map/map.h"
#include "game/agent/agent.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/guild/cli/guildcli.h"
#include "game/mission/missioncli.h"

namespace {

constexpr GR_FVF TILE_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
// The mission whose port joins the list when a listed port shares its world
// and it is unlocked.
constexpr u32 EXTRA_PORT_MISSION = 857;
constexpr u32 PVP_EXCLUDED_WORLD = 3;
constexpr u32 EDGE_TEXOP = 15;
constexpr u32 EDGE_MATERIAL_FLAGS = 154;
constexpr u32 EDGE_SORT = 15;

GmMapRect RectOf(const s32 r[4]) {
  return {float(r[0]), float(r[1]), float(r[2]), float(r[3])};
}

bool AllZero(const s32 r[4]) {
  return !r[0] && !r[1] && !r[2] && !r[3];
}

bool IsUnlocked(u32 mission) {
  const u32* bits = CharCliGetUnlockedOutposts();
  return mission < CHAR_BITS_WORDS * 32 && (bits[mission >> 5] >> (mission & 31)) & 1;
}

// The rectangle of a record as the current map kind chooses it.
GmMapRect ChooseRect(const ConstMissionData& record) {
  const bool game = MissionCliGetMap() != MISSION_MAP_OUTPOST;
  const s32* first = game ? record.gameRect : record.outpostRect;
  const s32* second = game ? record.outpostRect : record.gameRect;
  return RectOf(AllZero(first) ? second : first);
}

}  // namespace

bool GmMapRectIsEmpty(const GmMapRect& rect) {
  return !(rect.x1 > rect.x0) || !(rect.y1 > rect.y0);
}

bool GmMapPointIsKnown(const GmMapPoint& point) {
  return std::isfinite(point.x) && std::isfinite(point.y);
}

GmMapPoint GmMapPointUnknown() {
  const float inf = std::numeric_limits<float>::infinity();
  return {inf, inf};
}

bool GmMapIsRestricted() {
  if (MissionCliIsObserver())
    return true;
  const u32 mission = MissionCliGetMissionId();
  if (mission >= MISSIONS)
    return false;
  return ConstMissionGetData(mission)->minimapFile != 0 &&
         (MissionCliGetMapFlags() & GMMAP_FLAG_MISSION_MAP_VIEW) &&
         MissionCliGetMap() != MISSION_MAP_OUTPOST;
}

bool GmMapShowsPathTrail(u32 mapKind, u32 flags) {
  return mapKind != MISSION_MAP_OUTPOST && !(flags & GMMAP_FLAG_MISSION_MAP_VIEW);
}

GmMapRect GmMapGetMissionRect(u32 mission) {
  return ChooseRect(*ConstMissionGetData(mission));
}

GmMapPoint GmMapWorldToMapIn(const float worldRect[4], const GmMapRect& missionRect,
                             float worldX, float worldY) {
  if (GmMapRectIsEmpty(missionRect))
    return {missionRect.x0, missionRect.y0};
  return {(worldX - worldRect[0]) / GMMAP_WORLD_UNITS_PER_PIXEL + missionRect.x0,
          (worldRect[3] - worldY) / GMMAP_WORLD_UNITS_PER_PIXEL + missionRect.y0};
}

GmMapPoint GmMapWorldToMap(const GmMapRect& missionRect, float worldX, float worldY) {
  float worldRect[4];
  MapGetRect(worldRect);
  return GmMapWorldToMapIn(worldRect, missionRect, worldX, worldY);
}

GmMapPoint GmMapGetQuestTargetPoint(const GmMapRect& missionRect, u32 questMap) {
  if (questMap >= MISSIONS || GmMapRectIsEmpty(missionRect))
    return GmMapPointUnknown();
  const ConstMissionData& record = *ConstMissionGetData(questMap);
  if (record.world != MissionCliGetMapWorld())
    return GmMapPointUnknown();
  if (record.mapX || record.mapY)
    return {float(record.mapX), float(record.mapY) - GMMAP_QUEST_TARGET_RISE};
  const s32* game = record.gameRect;
  const s32* outpost = record.outpostRect;
  const bool onGame = MissionCliGetMap() != MISSION_MAP_OUTPOST;
  const s32* first = onGame ? game : outpost;
  const s32* second = onGame ? outpost : game;
  const s32* chosen = AllZero(first) ? second : first;
  if (AllZero(chosen))
    return GmMapPointUnknown();
  return {float((chosen[0] + chosen[2]) >> 1), float((chosen[1] + chosen[3]) >> 1)};
}

u32 GmMapGetActiveQuestMap() {
  u32 quest, mission;
  AgentPoint marker;
  return CharCliChallengeGetActive(&quest, &marker, &mission) ? mission : MISSIONS;
}

u32 GmMapGetTravelFlags(u32 mission, bool* locked) {
  *locked = false;
  if (mission >= MISSIONS)
    return 0;
  const ConstMissionData* record = ConstMissionGetData(mission);
  if (record->flags & GMMAP_FLAG_HAS_SUCCESSOR) {
    // The constant table comes from the archive: a record that names no
    // successor is judged by itself.
    if (record->successor < MISSIONS) {
      mission = record->successor;
      record = ConstMissionGetData(mission);
    } else {
      LogPrintfOnceAnsi(2, __FILE__, __LINE__,
                        "mission %u: flag 0x8000000 without a successor; judged by itself",
                        mission);
    }
  }
  bool travel = true, explorable = true, tag = true;
  switch (record->type) {
    case 2:
      travel = false, explorable = false;
      break;
    case 14:
      travel = false, explorable = false, tag = false;
      break;
    case 17:
    case 18:
      travel = false, tag = false;
      break;
    default:
      break;
  }
  *locked = !(record->flags & GMMAP_FLAG_HIDDEN) && !IsUnlocked(mission);
  const bool noPoint = !record->mapX && !record->mapY;
  const bool blocked = (record->flags & GMMAP_FLAG_BLOCKED) || *locked || (explorable && noPoint);
  u32 flags = 0;
  if (travel && !blocked)
    flags |= GMMAP_TRAVEL;
  if (explorable && !blocked)
    flags |= GMMAP_EXPLORABLE;
  if (tag && (!blocked || mission == GmMapGetActiveQuestMap()))
    flags |= GMMAP_TAG;
  return flags;
}

void GmMapGetPortList(u32 world, std::vector<u32>* list) {
  ASSERT(world < WORLDS);
  list->clear();
  if (MissionCliIsObserver())
    return;
  const u32 firstPort = ConstMissionGetChapterData(0)->portMission;
  if (!CharCliIsPvpCharacter()) {
    for (u32 chapter = CHAPTERS - 1; chapter >= 1; --chapter) {
      const u32 port = ConstMissionGetChapterData(chapter)->portMission;
      if (port < MISSIONS && IsUnlocked(port))
        list->push_back(port);
    }
    if (!list->empty() && firstPort < MISSIONS)
      list->push_back(firstPort);
  } else if (world != PVP_EXCLUDED_WORLD && firstPort < MISSIONS) {
    list->push_back(firstPort);
  }
  const u32 extraWorld = ConstMissionGetData(EXTRA_PORT_MISSION)->world;
  bool onExtraWorld = false;
  for (u32 port : *list)
    onExtraWorld = onExtraWorld || ConstMissionGetData(port)->world == extraWorld;
  if (onExtraWorld && IsUnlocked(EXTRA_PORT_MISSION))
    list->push_back(EXTRA_PORT_MISSION);
}

u32 GmMapGetTerritorySide(u32 mission) {
  const ConstMissionData& record = *ConstMissionGetData(mission);
  if (record.world != GMMAP_TERRITORY_WORLD)
    return GMMAP_SIDE_NONE;
  if (record.territorySide != GMMAP_SIDE_NONE)
    return record.territorySide;
  if (!record.territory)
    return GMMAP_SIDE_NONE;
  return GuildCliGetGuildHallMap() < record.territory ? 1 : 0;
}

u32 GmMapSideToTeamColour(u32 side) {
  return side == 0 ? 1 : side == 1 ? 2 : 5;
}

// ---- geometry ----

std::vector<GmMapTile> GmMapLayoutTileGrid(const GmMapRect& rect, u32 columns, u32 rows,
                                           u32 texWidth, u32 texHeight, u32 share) {
  std::vector<GmMapTile> tiles;
  if (!columns || !rows || !texWidth || !texHeight)
    return tiles;
  const float texel = (rect.x1 - rect.x0) / float(columns * texWidth);
  const float tileWidth = float(texWidth - share) * texel;
  const float tileHeight = float(texHeight - share) * texel;
  const float u0 = 0.5f / float(texWidth), v0 = 0.5f / float(texHeight);
  tiles.reserve(size_t(columns) * rows);
  for (u32 row = 0; row < rows; ++row)
    for (u32 column = 0; column < columns; ++column) {
      GmMapTile t;
      t.x0 = rect.x0 + float(column) * tileWidth;
      t.x1 = t.x0 + tileWidth;
      t.yTop = rect.y1 - float(row) * tileHeight;
      t.yBottom = t.yTop - tileHeight;
      t.u0 = u0, t.u1 = 1 - u0, t.v0 = v0, t.v1 = 1 - v0;
      tiles.push_back(t);
    }
  return tiles;
}

HGrModel GmMapBuildTileGrid(const GmMapRect& rect, u32 columns, u32 rows, u32 texWidth,
                            u32 texHeight, u32 share, const HGrMaterial* materials) {
  const std::vector<GmMapTile> tiles =
      GmMapLayoutTileGrid(rect, columns, rows, texWidth, texHeight, share);
  if (tiles.empty())
    return nullptr;
  std::vector<HHandle> geosets;
  geosets.reserve(tiles.size());
  for (const GmMapTile& t : tiles) {
    // Top left, top right, bottom left, bottom right.
    float v[4][5] = {{t.x0, t.yTop, 0, t.u0, t.v0},
                     {t.x1, t.yTop, 0, t.u1, t.v0},
                     {t.x0, t.yBottom, 0, t.u0, t.v1},
                     {t.x1, t.yBottom, 0, t.u1, t.v1}};
    u16 indices[6] = {0, 3, 2, 0, 1, 3};
    geosets.push_back(GrGeosetCreate(4, TILE_FVF, v, 6, indices, 0));
  }
  HGrModel model = GrModelCreate(u32(geosets.size()), geosets.data(), materials, nullptr, nullptr);
  for (HHandle geoset : geosets)
    HandleClose(geoset);
  return model;
}

void GmMapBuildEdgeVertices(const GmMapRect& rect, float width, const GmMapRect& outer,
                            GmMapEdgeVertex vertices[GMMAP_EDGE_VERTICES],
                            u16 indices[GMMAP_EDGE_INDICES]) {
  // Row 0 of the ramp is opaque, row 31 clear; sample the texel centres.
  const float edgeV = 0.5f / GMMAP_EDGE_RAMP;
  const float innerV = (GMMAP_EDGE_RAMP - 0.5f) / GMMAP_EDGE_RAMP;
  const float l = rect.x0, r = rect.x1, b = rect.y0, t = rect.y1;
  auto put = [&](u32 i, float x, float y, float v) { vertices[i] = {x, y, 0, 0.5f, v}; };
  // 0..3 the rectangle's corners: top left, top right, bottom right, bottom
  // left.
  put(0, l, t, edgeV);
  put(1, r, t, edgeV);
  put(2, r, b, edgeV);
  put(3, l, b, edgeV);
  // 4..11 the band's inner points, two at each corner: moved the band width
  // inside along the side edge (4..7) and along the top or bottom edge
  // (8..11).
  put(4, l, t - width, innerV);
  put(5, r, t - width, innerV);
  put(6, r, b + width, innerV);
  put(7, l, b + width, innerV);
  put(8, l + width, t, innerV);
  put(9, r - width, t, innerV);
  put(10, r - width, b, innerV);
  put(11, l + width, b, innerV);
  // 12..15 the outer rectangle's corners, in the same order.
  put(12, outer.x0, outer.y1, edgeV);
  put(13, outer.x1, outer.y1, edgeV);
  put(14, outer.x1, outer.y0, edgeV);
  put(15, outer.x0, outer.y0, edgeV);
  const u16 quads[8][4] = {
      {0, 1, 5, 4},     // the top band
      {1, 2, 10, 9},    // the right band
      {2, 3, 7, 6},     // the bottom band
      {3, 0, 8, 11},    // the left band
      {12, 13, 1, 0},   // outer fill above
      {13, 14, 2, 1},   // to the right
      {14, 15, 3, 2},   // below
      {15, 12, 0, 3},   // to the left
  };
  u32 n = 0;
  for (const auto& q : quads) {
    const u16 tri[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    for (u16 index : tri)
      indices[n++] = index;
  }
}

HGrGeoset GmMapBuildEdgeGeoset(const GmMapRect& rect, float width, const GmMapRect& outer) {
  GmMapEdgeVertex vertices[GMMAP_EDGE_VERTICES];
  u16 indices[GMMAP_EDGE_INDICES];
  GmMapBuildEdgeVertices(rect, width, outer, vertices, indices);
  return GrGeosetCreate(GMMAP_EDGE_VERTICES, TILE_FVF, vertices, GMMAP_EDGE_INDICES, indices, 0);
}

HGrModel GmMapCreateEdgeModel(const GmMapRect& rect, float width, const GmMapRect& outer) {
  u8** bits = GrImageAlloc(GR_FORMAT_L_8, {GMMAP_EDGE_RAMP, GMMAP_EDGE_RAMP}, 1, nullptr);
  for (u32 row = 0; row < GMMAP_EDGE_RAMP; ++row) {
    const u8 value = u8(255 - (row * 255) / (GMMAP_EDGE_RAMP - 1));
    for (u32 column = 0; column < GMMAP_EDGE_RAMP; ++column)
      bits[0][row * GMMAP_EDGE_RAMP + column] = value;
  }
  HGrTexture texture =
      GrTextureCreate(bits, GR_FORMAT_L_8, {GMMAP_EDGE_RAMP, GMMAP_EDGE_RAMP}, 1, 0);
  GrImageFree(bits);
  // The flags are the layer's, the sort the material's.
  const u32 op = EDGE_TEXOP, layerFlags = EDGE_MATERIAL_FLAGS;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, 0, EDGE_SORT);
  HandleClose(texture);
  HGrGeoset geoset = GmMapBuildEdgeGeoset(rect, width, outer);
  HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
  HandleClose(geoset);
  if (material)
    HandleClose(material);
  return model;
}

void GmMapUpdateEdgeModel(HGrModel model, const GmMapRect& rect, float width,
                          const GmMapRect& outer) {
  HGrGeoset geoset = GmMapBuildEdgeGeoset(rect, width, outer);
  GrModelSetSubmodelGeoset(model, 0, geoset);
  HandleClose(geoset);
}
