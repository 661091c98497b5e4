// The terrain object: creation over a map rectangle, the chunk grid and its
// records, preferences, chunk levels and the queries' walk stacks.
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/trnlod.h"
#include "engine/map/terrain/trnquery.h"
#include "engine/map/terrain/trntexture.h"

namespace ITerrain {
namespace {

struct Prefs {
  s32 texQuality = 2;
  s32 reflections = 1;
};
Prefs s_prefs;
float s_lodFactor = 1.0f;
// The walk stacks: taken and given back by every query, their blocks kept
// until the scratch stores are released, so that a query allocates nothing.
bool s_stack[4];
std::unique_ptr<u8[]> s_stackBlock[4];

// Cells of one axis of the map rectangle: the nearest whole number of cells,
// 64 for none, otherwise rounded up to whole chunks and limited to the
// largest terrain. Rectangles come from map files, so a bad one is logged
// and limited rather than trusted.
u32 AdjustAxis(float extent, const char* axis) {
  if (!(extent >= 0)) {
    LogPrintfAnsi(2, "Terrain: map rectangle has a negative %s extent; using the default size",
                  axis);
    extent = 0;
  }
  float cellsF = extent / XY_DIST;
  if (cellsF > 2.0f * TERRAIN_MAX_DIM) {
    LogPrintfAnsi(2, "Terrain: map rectangle exceeds %u cells in %s; limited", TERRAIN_MAX_DIM,
                  axis);
    return TERRAIN_MAX_DIM;
  }
  u32 cells = MathRoundToUnsigned(cellsF);
  if (cells == 0)
    cells = 64;
  else if (cells % CHUNK_SIZE != 0)
    cells = (cells / CHUNK_SIZE + 1) * CHUNK_SIZE;
  if (cells > TERRAIN_MAX_DIM) {
    LogPrintfAnsi(2, "Terrain: map rectangle exceeds %u cells in %s; limited", TERRAIN_MAX_DIM,
                  axis);
    cells = TERRAIN_MAX_DIM;
  }
  return cells;
}

CTerrain* NewTerrain(TrnDims dims, const TrnRectF& rect, u32 flags) {
  auto* terrain = new CTerrain;
  terrain->type = TERRAIN_TYPE_CLIENT;
  terrain->dims = dims;
  terrain->gridDims = {dims.x / CHUNK_SIZE, dims.y / CHUNK_SIZE};
  terrain->flags = flags;
  terrain->mapRect = rect;
  terrain->mapMgr.Create(dims);
  terrain->debug = 0;
  terrain->chunks.Init(terrain->gridDims);
  terrain->tasks.Init();
  terrain->tex = CTexMgr{};
  terrain->tex.texQuality = static_cast<u32>(s_prefs.texQuality);
  terrain->update = std::make_unique<CUpdateMgr>();
  TrnTexInit(terrain);
  TrnApplyPrefs(terrain);
  if (flags & 0x20)
    terrain->tex.unclampedLight = 1;
  return terrain;
}

}  // namespace

void TrnAdjustRect(const TrnRectF& mapRect, TrnDims* adjDims, TrnRectF* adjRect) {
  adjDims->x = AdjustAxis(mapRect.x1 - mapRect.x0, "x");
  adjDims->y = AdjustAxis(mapRect.y1 - mapRect.y0, "y");
  *adjRect = {mapRect.x0, mapRect.y1 - XY_DIST * static_cast<float>(adjDims->y),
              mapRect.x0 + XY_DIST * static_cast<float>(adjDims->x), mapRect.y1};
}

CTerrain* TrnCreate(const TrnRectF& mapRect, u32 flags) {
  TrnDims dims;
  TrnRectF rect;
  TrnAdjustRect(mapRect, &dims, &rect);
  CTerrain* terrain = NewTerrain(dims, rect, flags);
  CMapMgr& store = terrain->mapMgr;
  store.heights.FillFullTiles(-100.0f);
  store.tileIds.FillFullTiles(0);
  // The last vertex column and row repeat their neighbours, as after an
  // import, so the default ground stays flat up to the map's edge.
  store.heights.FillBorder();
  // The chunks' height ranges bound the segment queries' walk.
  store.ChunkRangesUpdateAll();
  const u32 flag0 = 0;
  const u8 type0 = 0;
  store.SetTileFlags(1, &flag0);
  store.SetTileTypes(1, &type0);
  float v = terrain->tex.ambient + terrain->tex.diffuse * terrain->tex.lightDir.z;
  v = v > 1.0f ? 1.0f : v;
  store.shadows.SetDefault();
  store.intensity.FillFullTiles(static_cast<u8>(MathRoundToUnsigned(v * 255.0f)));
  store.intensity.FillBorder();
  terrain->tex.shadowColor = 0;
  TrnTexSetTileTextures(terrain, 0, nullptr);
  return terrain;
}

CTerrain* TrnCreateForImport(TrnDims dims, const TrnRectF& mapRect, u32 flags) {
  ASSERT(dims.x % CHUNK_SIZE == 0 && dims.y % CHUNK_SIZE == 0);
  ASSERT(dims.x <= TERRAIN_MAX_DIM && dims.y <= TERRAIN_MAX_DIM);
  return NewTerrain(dims, mapRect, flags);
}

void TrnDestroy(CTerrain* terrain) {
  if (terrain) {
    terrain->tasks.Destroy();
    terrain->chunks.Destroy();
    terrain->mapMgr.Destroy();
    delete terrain;
  }
  TrnReleaseScratch();
  ASSERT(terrain);
}

s32 TrnGetPref(u32 type) {
  switch (type) {
    case 1:
      return s_prefs.reflections;
    case 2:
      return s_prefs.texQuality;
    default:
      ASSERTMSG(false, "No valid case for switch variable '\"Invalid pref\"'");
      return s_prefs.texQuality;
  }
}

void TrnSetPref(u32 type, s32 value) {
  switch (type) {
    case 1:
      ASSERTMSG(static_cast<u32>(value) < MAP_PREF_REFLECTIONS_TERM,
                "s_prefs.reflections < MAP_PREF_REFLECTIONS_TERM");
      s_prefs.reflections = value;
      break;
    case 2:
      ASSERTMSG(static_cast<u32>(value) < MAP_PREF_TEX_QUALITY_TERM,
                "s_prefs.texQuality < MAP_PREF_TEX_QUALITY_TERM");
      s_prefs.texQuality = value;
      break;
    default:
      break;
  }
}

void TrnApplyPrefs(CTerrain* terrainPtr) {
  ASSERT(terrainPtr);
  ASSERT(terrainPtr->type == TERRAIN_TYPE_CLIENT);
  if (static_cast<u32>(s_prefs.texQuality) == terrainPtr->tex.texQuality)
    return;
  TrnTexSetQuality(terrainPtr, static_cast<u32>(s_prefs.texQuality));
}

void TrnToggleDebug(CTerrain* terrain) {
  ASSERT(terrain);
  terrain->debug = !terrain->debug;
}

// ---- chunk grid ----

void CChunkMgr::Init(TrnDims gridDims) {
  m_gridDims = gridDims;
  m_chunkBuffer.Init();
  m_chunks.assign(static_cast<size_t>(gridDims.x) * gridDims.y, nullptr);
  m_free.clear();
}

void CChunkMgr::Destroy() {
  for (CChunk*& chunk : m_chunks) {
    if (chunk) {
      ReleaseChunk({chunk->x, chunk->y});
    }
  }
  for (CChunk* chunk : m_free) {
    ASSERTMSG(chunk->boxData, "m_peakField");
    chunk->boxMaps[0].Destroy();
    chunk->boxMaps[1].Destroy();
    delete chunk;
  }
  m_free.clear();
  m_chunks.clear();
  m_chunkBuffer.Destroy();
}

CChunk* CChunkMgr::GetChunk(TrnChunkCoord coord) const {
  ASSERT(coord.x < m_gridDims.x);
  ASSERT(coord.y < m_gridDims.y);
  return m_chunks[static_cast<size_t>(coord.y) * m_gridDims.x + coord.x];
}

void CChunkMgr::ResetChunk(CChunk* chunk, TrnChunkCoord coord) {
  chunk->x = coord.x;
  chunk->y = coord.y;
  chunk->west = chunk->north = 0;
  for (CChunk*& n : chunk->neighbours)
    n = nullptr;
  chunk->cameraDistance = 0;
  for (float& h : chunk->cornerHeights)
    h = 0;
  chunk->indices.clear();
  chunk->indexRange = 0;
  chunk->pendingIndices.clear();
  chunk->hasIndices = false;
  if (!chunk->boxData)
    chunk->boxData = std::make_unique<TrnBoxData>();
  chunk->boxMaps[0].Reset();
  chunk->boxMaps[1].Reset();
  chunk->current = 0;
  chunk->inUse = 0;
  chunk->flags = CHUNK_FLAG_NEVER_TRIANGULATED | CHUNK_FLAG_BOX_DATA_MISSING;
  chunk->targetTexLevel = chunk->builtTexLevel = -1;
  chunk->triangleCount = 0;
  for (auto& list : chunk->edgeSplits)
    list.clear();
  chunk->edgeChangeBits = 0;
  chunk->splitsToBeSent = 0;
}

CChunk* CChunkMgr::GetOrCreateChunk(TrnChunkCoord coord) {
  if (CChunk* existing = GetChunk(coord))
    return existing;
  CChunk* chunk;
  if (!m_free.empty()) {
    chunk = m_free.back();
    m_free.pop_back();
    ASSERT(chunk->FlagTest(CHUNK_FLAG_DESTROYED));
  } else {
    chunk = new CChunk;
    chunk->boxMaps[0].Init(&m_chunkBuffer);
    chunk->boxMaps[1].Init(&m_chunkBuffer);
  }
  ResetChunk(chunk, coord);
  m_chunks[static_cast<size_t>(coord.y) * m_gridDims.x + coord.x] = chunk;
  return chunk;
}

void CChunkMgr::ReleaseChunk(TrnChunkCoord coord) {
  CChunk* chunk = GetChunk(coord);
  ASSERT(chunk);
  for (HHandle* h : {&chunk->geoset, &chunk->pendingGeoset, &chunk->material,
                     &chunk->pendingMaterial, &chunk->model, &chunk->aux, &chunk->debugModel}) {
    HandleCloseSafe(*h);
    *h = nullptr;
  }
  chunk->indices.clear();
  chunk->pendingIndices.clear();
  chunk->hasIndices = false;
  chunk->boxMaps[0].leaves.Reset();
  chunk->boxMaps[1].leaves.Reset();
  // Split records of a released chunk describe geometry that is gone.
  for (auto& list : chunk->edgeSplits)
    list.clear();
  chunk->flags |= CHUNK_FLAG_DESTROYED;
  m_free.push_back(chunk);
  m_chunks[static_cast<size_t>(coord.y) * m_gridDims.x + coord.x] = nullptr;
}

CChunkIter::CChunkIter(const CChunkMgr* mgr, TrnRect rect) : m_mgr(mgr), m_rect(rect) {
  ASSERT(m_mgr);
  ASSERT(rect.x1 <= m_mgr->GridDims().x && rect.y1 <= m_mgr->GridDims().y);
  ASSERT(rect.x1 >= rect.x0 && rect.y1 >= rect.y0);
  m_x = rect.x0;
  m_y = rect.y0;
}

void CChunkIter::Next() {
  if (++m_x >= m_rect.x1) {
    m_x = m_rect.x0;
    ++m_y;
  }
}

void SetPosition(CTerrain* terrain, CChunk* chunk, TrnChunkCoord coord) {
  ASSERT(!chunk->FlagTest(CHUNK_FLAG_DESTROYED));
  chunk->x = coord.x;
  chunk->y = coord.y;
  chunk->west = terrain->mapRect.x0 + XY_DIST * static_cast<float>(32 * coord.x);
  chunk->north = terrain->mapRect.y1 - XY_DIST * static_cast<float>(32 * coord.y);
}

u32 ChunkUpdateLevel(CChunk* chunk, const CTerrain* terrain, float cameraX, float cameraY) {
  static const float THRESHOLD[5] = {1535.69287109375f, 1535.69287109375f, 3071.69287109375f,
                                     3071.69287109375f, 3071.69287109375f};
  float east = chunk->west + CHUNK_WORLD_SIZE, south = chunk->north - CHUNK_WORLD_SIZE;
  float dx = cameraX > east ? cameraX - east : (cameraX < chunk->west ? chunk->west - cameraX : 0);
  float dy = cameraY > chunk->north ? cameraY - chunk->north : (cameraY < south ? south - cameraY : 0);
  float d = (dx > dy ? dx : dy) * s_lodFactor;
  chunk->cameraDistance = d;
  u32 quality = terrain->tex.texQuality;
  ASSERT(quality < MAP_PREF_TEX_QUALITY_TERM);
  s32 level = 0;
  if (d != 0) {
    float over = d - THRESHOLD[quality];
    over = over > 0 ? over : 0;
    float steps = std::ceil(over / CHUNK_WORLD_SIZE);
    level = steps > 3 ? 3 : static_cast<s32>(steps);
  }
  s32 old = chunk->targetTexLevel;
  chunk->targetTexLevel = level;
  const u32 detailBits = CHUNK_FLAG_FULLY_SPLIT | CHUNK_FLAG_FULL_DETAIL | CHUNK_FLAG_FULL_DETAIL_PENDING;
  if (quality < 2) {
    if (level == 0) {
      chunk->flags = (chunk->flags | CHUNK_FLAG_FULLY_SPLIT) &
                     ~(CHUNK_FLAG_FULL_DETAIL | CHUNK_FLAG_FULL_DETAIL_PENDING);
    } else {
      chunk->flags &= ~detailBits;
    }
    return level != old ? 2 : 0;
  }
  bool wasSplit = chunk->FlagTest(CHUNK_FLAG_FULLY_SPLIT);
  if (level > 0) {
    chunk->flags &= ~detailBits;
    return wasSplit ? 1 : (level != old ? 2 : 0);
  }
  if (!chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL))
    chunk->flags |= CHUNK_FLAG_FULL_DETAIL_PENDING;
  chunk->flags |= CHUNK_FLAG_FULLY_SPLIT | CHUNK_FLAG_FULL_DETAIL;
  return wasSplit ? 0 : 1;
}

float TrnGetLodFactor() {
  return s_lodFactor;
}

void TrnSetLodFactorForTest(float factor) {
  s_lodFactor = factor;
}

void TrnSetLodScale(CTerrain* terrainPtr, float scale) {
  if (scale < 0.1f)
    scale = 0.1f;
  MathFastRecip(&scale);
  s_lodFactor = scale;
  // The chunks' levels depend on the factor: look at them again at the
  // next update even if the camera stays.
  if (terrainPtr) {
    ASSERT(terrainPtr->type == TERRAIN_TYPE_CLIENT);
    terrainPtr->update->flags |= UPDATE_FLAG_DIRTY;
  }
}

// ---- map store access ----

namespace {
template <class T>
void CheckIterRect(const CTerrain* terrain, TrnRect rect) {
  ASSERT(terrain);
  ASSERT(rect.x1 <= terrain->dims.x + 1);
  ASSERT(rect.y1 <= terrain->dims.y + 1);
  ASSERT(rect.x0 <= rect.x1);
  ASSERT(rect.y0 <= rect.y1);
}
}  // namespace

void TrnHeightIterInit(CTiledGridIter<float>* iter, const CTerrain* terrain, TrnRect rect) {
  CheckIterRect<float>(terrain, rect);
  iter->Init(&terrain->mapMgr.heights, rect);
}

void TrnTileIterInit(CTiledGridIter<u8>* iter, const CTerrain* terrain, TrnRect rect) {
  CheckIterRect<u8>(terrain, rect);
  iter->Init(&terrain->mapMgr.tileIds, rect);
}

u32 TrnGetTileFlags(const CTerrain* terrain, u32 x, u32 y) {
  ASSERT(terrain);
  u32 tileId = terrain->mapMgr.tileIds.At(x, y);
  ASSERT(tileId < terrain->mapMgr.GetTileCount());
  return terrain->mapMgr.tileFlags[tileId];
}

const u32* TrnGetTileTable(const CTerrain* terrain, u32* count) {
  ASSERT(terrain);
  ASSERT(count);
  *count = terrain->mapMgr.GetTileCount();
  return terrain->mapMgr.tileFlags.data();
}

void TrnCopyHeights(const CTerrain* terrain, TrnDims* dimsOut, std::vector<float>* heights) {
  ASSERT(terrain);
  *dimsOut = terrain->dims;
  heights->resize(static_cast<size_t>(terrain->dims.x) * terrain->dims.y);
  size_t i = 0;
  for (u32 y = 0; y < terrain->dims.y; ++y)
    for (u32 x = 0; x < terrain->dims.x; ++x)
      (*heights)[i++] = terrain->Height(x, y);
}

void TrnChunkGetBounds(const CTerrain* terrain, u32 cx, u32 cy, TrnBox3* box) {
  const TrnHeightRange& range =
      terrain->mapMgr.chunkRanges[static_cast<size_t>(cy) * terrain->gridDims.x + cx];
  box->x0 = terrain->mapRect.x0 + static_cast<float>(cx) * CHUNK_WORLD_SIZE;
  box->x1 = box->x0 + CHUNK_WORLD_SIZE;
  box->y1 = terrain->mapRect.y1 - static_cast<float>(cy) * CHUNK_WORLD_SIZE;
  box->y0 = box->y1 - CHUNK_WORLD_SIZE;
  box->z0 = range.minimum;
  box->z1 = range.maximum;
}

bool TrnShadowDecode(const CTerrain* terrain, u32 cx, u32 cy, u8* bits) {
  return terrain->mapMgr.shadows.Decode(cx, cy, bits);
}

// ---- walk stacks ----

void TrnReleaseScratch() {
  TrnLodReleaseScratch();
  TrnOverlayReleaseScratch();
  for (u32 i = 0; i < ArrSize(s_stack); ++i)
    if (!s_stack[i])
      s_stackBlock[i].reset();
}

void* TrnStackAcquire(u32 index) {
  ASSERT(index < ArrSize(s_stack));
  ASSERT(!s_stack[index]);
  if (!s_stackBlock[index])
    s_stackBlock[index].reset(new u8[TRN_STACK_BYTES]);
  s_stack[index] = true;
  return s_stackBlock[index].get();
}

void* TrnStackGet(u32 index) {
  ASSERT(s_stack[index]);
  return s_stackBlock[index].get();
}

void TrnStackRelease(u32 index) {
  ASSERT(s_stack[index]);
  s_stack[index] = false;
}

}  // namespace ITerrain
