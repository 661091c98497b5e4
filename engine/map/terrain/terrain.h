// The client terrain of a map: a height field over the map rectangle in
// cells of 96 units and chunks of 32 x 32 cells.
//
// CTerrain owns its map store (heights, tile ids, intensity, shadows), the
// chunk grid with one record per chunk that currently exists, the task
// queues and the light and texture settings the build reads. World axes: x
// east, y north, z down (a smaller height is higher ground); cell and chunk
// rows count southward from the rectangle's north edge y1. The map creates
// the terrain (TrnCreate for a map without terrain data, or the importer),
// keeps it and destroys it with TrnDestroy. Chunk records released from the
// grid wait in a free list with their blocks and are reused, so a moving
// camera allocates nothing in steady state. Everything runs on the map's
// thread; the queries share the module's walk stacks and never run at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "engine/map/terrain/trnbox.h"
#include "engine/map/terrain/trnmapmgr.h"
#include "engine/map/terrain/trntables.h"
#include "engine/map/terrain/trntask.h"

namespace ITerrain {

constexpr s32 TERRAIN_TYPE_CLIENT = 0;
constexpr u32 TERRAIN_MAX_DIM = 4096;
constexpr u32 MAP_PREF_REFLECTIONS_TERM = 4;
constexpr u32 MAP_PREF_TEX_QUALITY_TERM = 5;

struct TrnRectF {
  float x0, y0, x1, y1;
};

// Chunk flags.
enum : u32 {
  CHUNK_FLAG_FULL_DETAIL_PENDING = 0x1,
  CHUNK_FLAG_AWAITING_TRIANGULATION = 0x2,
  CHUNK_FLAG_AWAITING_MODELING = 0x4,
  CHUNK_FLAG_AWAITING_INSTALL = 0x8,
  CHUNK_FLAG_BUILT = 0x10,
  CHUNK_FLAG_BUILD_PHASE1 = 0x20,
  CHUNK_FLAG_LIGHT_RUNNING = 0x40,
  CHUNK_FLAG_TEXTURE_RUNNING = 0x80,
  CHUNK_FLAG_DESTROYED = 0x100,
  CHUNK_FLAG_BOX_DATA_MISSING = 0x200,
  CHUNK_FLAG_MODEL_FULL_DETAIL = 0x400,
  CHUNK_FLAG_NEVER_TRIANGULATED = 0x800,
  CHUNK_FLAG_MODEL_REPLACED = 0x1000,
  CHUNK_FLAG_FULL_DETAIL = 0x2000,
  CHUNK_FLAG_FULLY_SPLIT = 0x4000,
  CHUNK_FLAG_PENDING_GEOSET_FULL = 0x8000,
  CHUNK_FLAG_PENDING_MATERIAL_FULL = 0x10000,
  CHUNK_FLAG_BUILD_QUEUED = 0x20000,
  CHUNK_FLAG_LIGHT_QUEUED = 0x40000,
  CHUNK_FLAG_PREDECIMATE_QUEUED = 0x80000,
  CHUNK_FLAG_TEXTURE_QUEUED = 0x100000,
};

// Per-box data of a chunk, allocated once per record: the lowest vertex of
// each splittable box and its error byte.
struct TrnBoxData {
  u16 peaks[SPLITTABLE_BOXES];
  u8 errors[SPLITTABLE_BOXES];
};

struct CChunk {
  u32 x = 0, y = 0;
  float west = 0, north = 0;
  CChunk* neighbours[DIRECTIONS] = {};
  float cameraDistance = 0;
  float cornerHeights[4] = {};  // NW, NE, SW, SE
  std::vector<u16> indices;         // the installed index list (empty when none)
  u32 indexRange = 0;               // highest index used + 1
  std::vector<u16> pendingIndices;  // built by the modeling step, waiting to be installed
  u32 pendingRange = 0;
  bool hasIndices = false;          // pendingIndices holds a list
  std::unique_ptr<TrnBoxData> boxData;
  float highest = 0, lowest = 0;  // the largest and least height (z) of the chunk
  CBoxMap boxMaps[2];
  u32 current = 0;  // the map being built
  u32 inUse = 0;    // the map drawn from
  u32 flags = 0;
  s32 targetTexLevel = -1, builtTexLevel = -1;
  u32 triangleCount = 0;
  // Split records {box in the neighbour's numbering} per side.
  std::vector<u16> edgeSplits[DIRECTIONS];
  u8 edgeChangeBits = 0;
  u8 splitsToBeSent = 0;
  // Graphics objects: the drawn geoset and material, the ones waiting for
  // the next install, the model over the drawn pair, the light texture and
  // the debug model. Null when absent; the chunk holds one reference each.
  HHandle geoset = nullptr, pendingGeoset = nullptr;
  HHandle material = nullptr, pendingMaterial = nullptr;
  HHandle model = nullptr, aux = nullptr, debugModel = nullptr;

  bool FlagTest(u32 f) const { return (flags & f) != 0; }
  CBoxMap& Current() { return boxMaps[current]; }
  CBoxMap& Previous() { return boxMaps[current ^ 1]; }
  const CBoxMap& InUse() const { return boxMaps[inUse]; }
  bool IsBuilt() const { return FlagTest(CHUNK_FLAG_BUILT); }
};

class CChunkMgr {
 public:
  void Init(TrnDims gridDims);
  void Destroy();
  CChunk* GetChunk(TrnChunkCoord coord) const;
  CChunk* GetOrCreateChunk(TrnChunkCoord coord);
  void ReleaseChunk(TrnChunkCoord coord);
  TrnDims GridDims() const { return m_gridDims; }
  CChainStore& Store() { return m_chunkBuffer; }
  u32 FreeRecords() const { return static_cast<u32>(m_free.size()); }

 private:
  void ResetChunk(CChunk* chunk, TrnChunkCoord coord);

  CChainStore m_chunkBuffer;
  std::vector<CChunk*> m_chunks;
  TrnDims m_gridDims{0, 0};
  std::vector<CChunk*> m_free;
};

// Visits the chunk coordinates of a rectangle row by row, x fastest.
class CChunkIter {
 public:
  CChunkIter(const CChunkMgr* mgr, TrnRect rect);
  bool Done() const { return m_y >= m_rect.y1 || m_rect.x0 >= m_rect.x1; }
  TrnChunkCoord Coord() const { return {m_x, m_y}; }
  CChunk* Chunk() const { return m_mgr->GetChunk(Coord()); }
  void Next();

 private:
  const CChunkMgr* m_mgr;
  TrnRect m_rect;
  u32 m_x, m_y;
};

struct CTexWork;
struct CTexWorkDeleter {
  void operator()(CTexWork* work) const;
};

// The light and texture settings the terrain's build and light steps read;
// `work` holds the tile cache and the texture task's images (trntexture.h).
struct CTexMgr {
  u32 displayMode = 0;
  u32 unclampedLight = 0;
  u32 texQuality = 2;
  float ambient = 0.55f;
  float diffuse = 0.7f;
  u16 shadowColor = 0;
  float lightAngle = 0.6981317f;
  TrnLightDir lightDir{0.76604444f, 0.0f, 0.64278764f};
  float shine[4] = {};  // normal scale, shiny height, shiny scale, shiny strength
  bool hasShine = false;
  std::u16string shineTexture;               // empty: none named
  std::vector<std::u16string> tileTextures;  // tile id k names entry k
  // The last light constants set (trntexstate.h).
  float lightAmbient[4] = {0, 0, 0, 1};
  float lightDiffusePlusAmbient[4] = {0, 0, 0, 1};
  std::unique_ptr<CTexWork, CTexWorkDeleter> work;
};

struct TrnLodLists;

// Update manager flags.
enum : u32 {
  UPDATE_FLAG_NEAR = 0x1,     // a chunk near the camera waits for its full-detail upgrade
  UPDATE_FLAG_HIDDEN = 0x2,   // the terrain runs no work
  UPDATE_FLAG_DIRTY = 0x4,    // the camera moved since the last re-evaluation
  UPDATE_FLAG_IDLE = 0x8,     // the previous update ran no work
};

// The update manager: the camera state, the active chunk rectangle, the
// generation counter that keys queued work, the decimate task's lists and
// cursors, and the chunk build's scratch vertices (trnupdate.h).
struct CUpdateMgr {
  CUpdateMgr();
  ~CUpdateMgr();
  u32 lastKey = 0;
  TrnRect active{0, 0, 0, 0};
  u32 generation = 0;
  u32 cameraLevel = 3;
  u32 baseLevel = 3;
  TrnChunkCoord scratchChunk{0xFFFFFFFF, 0xFFFFFFFF};
  float camera[3] = {-50000.0f, 50000.0f, 0.0f};
  float target[3] = {};
  s32 cameraChunk[2] = {INT32_MIN, INT32_MIN};
  s32 cameraCell[2] = {INT32_MIN, INT32_MIN};
  u32 flags = 0;
  u32 cursor[3] = {};  // triangulate, edge-sync and modeling positions of the decimate task
  std::unique_ptr<TrnLodLists> lists;
  TrnLodVertex scratch[CHUNK_VERTEX_COUNT];
  std::unique_ptr<TrnFullVertex[]> fullDetail;
  u32 viewRadius = 8;
  s64 allowance = 0;  // what is left of the running work loop's allowance
};

class CTerrain {
 public:
  s32 type = TERRAIN_TYPE_CLIENT;
  TrnDims dims{0, 0};
  TrnDims gridDims{0, 0};
  u32 flags = 0;
  TrnRectF mapRect{0, 0, 0, 0};
  CMapMgr mapMgr;
  u32 debug = 0;
  CChunkMgr chunks;
  CTaskMgr tasks;
  CTexMgr tex;
  std::unique_ptr<CUpdateMgr> update;

  float Height(u32 x, u32 y) const { return mapMgr.heights.At(x, y); }
};

// Rounds the map rectangle to whole chunks (0 cells become 64), keeping its
// north-west corner.
void TrnAdjustRect(const TrnRectF& mapRect, TrnDims* adjDims, TrnRectF* adjRect);
// An empty terrain for the map rectangle.
CTerrain* TrnCreate(const TrnRectF& mapRect, u32 flags);
// A terrain of the given size over the rectangle as given, without default
// contents (the importer fills it).
CTerrain* TrnCreateForImport(TrnDims dims, const TrnRectF& mapRect, u32 flags);
void TrnDestroy(CTerrain* terrain);

s32 TrnGetPref(u32 type);
void TrnSetPref(u32 type, s32 value);
void TrnApplyPrefs(CTerrain* terrainPtr);
void TrnToggleDebug(CTerrain* terrain);

void SetPosition(CTerrain* terrain, CChunk* chunk, TrnChunkCoord coord);
// Result bit 1: the geometry kind changed; bit 2: the texture level changed.
u32 ChunkUpdateLevel(CChunk* chunk, const CTerrain* terrain, float cameraX, float cameraY);
float TrnGetLodFactor();
void TrnSetLodScale(CTerrain* terrainPtr, float scale);
// For tests: puts back a factor read with TrnGetLodFactor. The scale's
// reciprocal is approximate, so switching the scale to 10 and back to 1
// does not give the starting factor of exactly 1.
void TrnSetLodFactorForTest(float factor);

// Map store access through the terrain.
void TrnHeightIterInit(CTiledGridIter<float>* iter, const CTerrain* terrain, TrnRect rect);
void TrnTileIterInit(CTiledGridIter<u8>* iter, const CTerrain* terrain, TrnRect rect);
u32 TrnGetTileFlags(const CTerrain* terrain, u32 x, u32 y);
const u32* TrnGetTileTable(const CTerrain* terrain, u32* count);
void TrnCopyHeights(const CTerrain* terrain, TrnDims* dimsOut, std::vector<float>* heights);
struct TrnBox3 {
  float x0, y0, z0, x1, y1, z1;
};
void TrnChunkGetBounds(const CTerrain* terrain, u32 cx, u32 cy, TrnBox3* box);
bool TrnShadowDecode(const CTerrain* terrain, u32 cx, u32 cy, u8* bits);

// Walk stacks of the queries: four 16376-byte scratch blocks, each taken by
// one query at a time; the blocks stay until TrnReleaseScratch.
constexpr u32 TRN_STACK_BYTES = 16376;
void* TrnStackAcquire(u32 index);
void* TrnStackGet(u32 index);
void TrnStackRelease(u32 index);
// Holds a walk stack for a scope.
class TrnStackHold {
 public:
  explicit TrnStackHold(u32 index) : m_index(index) { TrnStackAcquire(index); }
  ~TrnStackHold() { TrnStackRelease(m_index); }
  TrnStackHold(const TrnStackHold&) = delete;
  TrnStackHold& operator=(const TrnStackHold&) = delete;

 private:
  u32 m_index;
};
// Releases the module's scratch stores (TrnDestroy does this too).
void TrnReleaseScratch();

}  // namespace ITerrain
