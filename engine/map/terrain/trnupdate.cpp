// The terrain update manager: camera, active rectangle, the work loop and
// the steps of the build, predecimate, decimate, light and texture tasks.
#include "engine/map/terrain/trnupdate.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "engine/map/terrain/trnlod.h"
#include "engine/map/terrain/trnblend.h"
#include "engine/map/terrain/trnlightmap.h"
#include "engine/map/terrain/trnshadow.h"
#include "engine/map/terrain/trntexture.h"

namespace ITerrain {
namespace {

constexpr float HALF_CHUNK = 1536.0f;
constexpr float CAMERA_JUMP_SQ = 2359296.0f;  // 1536 squared
constexpr u32 LEVEL_JUMP = 5000;
constexpr u32 LEVEL_NEAR = 10;
constexpr u32 LEVEL_IDLE = 3;
constexpr u32 FLUSH_LEVEL = 5000;
constexpr s64 PRIVATE_ALLOWANCE = 5000000;
constexpr GR_FVF FVF_LOD = 0x105;
constexpr GR_FVF FVF_FULL = 0xF05;
constexpr u32 FULL_DETAIL_INDICES = 6144;
constexpr u32 MODEL_LAYER = 5;

u32 s_radiusFactor = 1;

CUpdateMgr& Update(CTerrain* terrain) {
  return *terrain->update;
}

void CheckTerrain(const CTerrain* terrainPtr) {
  ASSERTMSG(terrainPtr, "terrainPtr");
  ASSERTMSG(terrainPtr->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
}

bool RectEmpty(const TrnRect& r) {
  return r.x0 >= r.x1 || r.y0 >= r.y1;
}

bool InGrid(const CTerrain* terrain, s64 x, s64 y) {
  return x >= 0 && y >= 0 && x < terrain->gridDims.x && y < terrain->gridDims.y;
}

// Takes `cost` from the allowance when it fits; `test` is what must fit.
bool Spend(CUpdateMgr& u, s64 cost, s64 test) {
  if (test > u.allowance)
    return false;
  u.allowance -= cost;
  return true;
}
bool Spend(CUpdateMgr& u, s64 cost) {
  return Spend(u, cost, cost);
}

u32 LeafBoxes(const CChunk* chunk) {
  return chunk->boxMaps[chunk->current].leafCount;
}

void AddInstall(CUpdateMgr& u, CChunk* chunk) {
  if (!chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL)) {
    chunk->flags |= CHUNK_FLAG_AWAITING_INSTALL;
    u.lists->install.push_back({chunk->x, chunk->y});
  }
}

void AddModeling(CUpdateMgr& u, CChunk* chunk) {
  if (!chunk->FlagTest(CHUNK_FLAG_AWAITING_MODELING)) {
    chunk->flags |= CHUNK_FLAG_AWAITING_MODELING;
    u.lists->modeling.push_back({chunk->x, chunk->y});
  }
}

void SetPending(HHandle* slot, HHandle h) {
  HandleCloseSafe(*slot);
  *slot = h ? HandleDuplicate(h) : nullptr;
}

void SetPendingGeoset(CChunk* chunk, HHandle h) {
  ASSERTMSG(!chunk->FlagTest(CHUNK_FLAG_DESTROYED), "!FlagTest(CHUNK_FLAG_DESTROYED)");
  SetPending(&chunk->pendingGeoset, h);
  chunk->flags = (chunk->flags & ~CHUNK_FLAG_PENDING_GEOSET_FULL) |
                 (chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL) ? u32(CHUNK_FLAG_PENDING_GEOSET_FULL) : 0u);
}

void SetPendingMaterial(CChunk* chunk, HHandle h) {
  ASSERTMSG(!chunk->FlagTest(CHUNK_FLAG_DESTROYED), "!FlagTest(CHUNK_FLAG_DESTROYED)");
  SetPending(&chunk->pendingMaterial, h);
  chunk->flags = (chunk->flags & ~CHUNK_FLAG_PENDING_MATERIAL_FULL) |
                 (chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL) ? u32(CHUNK_FLAG_PENDING_MATERIAL_FULL) : 0u);
}

void CloseHandle(HHandle* h) {
  HandleCloseSafe(*h);
  *h = nullptr;
}

// Switches a chunk's waiting geoset, material and index list in.
void InstallChunk(CTerrain* terrain, CChunk* chunk) {
  ASSERTMSG(chunk->IsBuilt() && chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL),
            "ChunkIsBuilt(chunk) && chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL)");
  const bool modelFull = chunk->FlagTest(CHUNK_FLAG_MODEL_FULL_DETAIL);
  bool rebuild = false;
  bool geosetReplaced = false;
  if (chunk->pendingGeoset) {
    CloseHandle(&chunk->debugModel);
    if (chunk->model && chunk->FlagTest(CHUNK_FLAG_PENDING_GEOSET_FULL) == modelFull) {
      CloseHandle(&chunk->geoset);
      chunk->geoset = chunk->pendingGeoset;
      chunk->pendingGeoset = nullptr;
      geosetReplaced = true;
      GrModelSetSubmodelGeoset(chunk->model, 0, chunk->geoset);
    } else {
      rebuild = true;
    }
  }
  if (chunk->pendingMaterial) {
    if (chunk->model && chunk->FlagTest(CHUNK_FLAG_PENDING_MATERIAL_FULL) == modelFull) {
      CloseHandle(&chunk->material);
      chunk->material = chunk->pendingMaterial;
      chunk->pendingMaterial = nullptr;
      GrModelSetSubmodelMaterial(chunk->model, 0, chunk->material);
    } else {
      rebuild = true;
    }
  }
  if (rebuild && chunk->pendingGeoset && chunk->pendingMaterial &&
      chunk->FlagTest(CHUNK_FLAG_PENDING_GEOSET_FULL) ==
          chunk->FlagTest(CHUNK_FLAG_PENDING_MATERIAL_FULL)) {
    CloseHandle(&chunk->geoset);
    CloseHandle(&chunk->material);
    CloseHandle(&chunk->model);
    chunk->geoset = chunk->pendingGeoset;
    chunk->material = chunk->pendingMaterial;
    chunk->pendingGeoset = chunk->pendingMaterial = nullptr;
    geosetReplaced = true;
    chunk->model = GrModelCreate(1, &chunk->geoset, &chunk->material, nullptr, nullptr);
    if (chunk->model) {
      IGrModelSetWorldIdentity(IGrModelFromHandle(chunk->model), 0);
      GrModelSetLayer(chunk->model, MODEL_LAYER);
    }
    if (chunk->FlagTest(CHUNK_FLAG_PENDING_GEOSET_FULL))
      chunk->flags |= CHUNK_FLAG_MODEL_FULL_DETAIL;
    else
      chunk->flags &= ~CHUNK_FLAG_MODEL_FULL_DETAIL;
  }
  // The level-of-detail index list goes to a level-of-detail geoset only:
  // a waiting list, or the drawn one when the geoset was just replaced (a
  // new geoset starts without indices).
  const bool newIndices = chunk->hasIndices;
  InstallChunkIndices(chunk);
  if ((newIndices || geosetReplaced) && chunk->geoset && !chunk->indices.empty() &&
      !chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL) && !chunk->FlagTest(CHUNK_FLAG_MODEL_FULL_DETAIL)) {
    GrGeosetSetIndices(chunk->geoset, static_cast<u32>(chunk->indices.size()),
                       chunk->indices.data(), chunk->indexRange, 0);
  }
  (void)terrain;
}

void InstallAll(CTerrain* terrain) {
  CUpdateMgr& u = Update(terrain);
  for (TrnChunkCoord coord : u.lists->install) {
    CChunk* chunk = terrain->chunks.GetChunk(coord);
    ASSERTMSG(chunk, "ptr != term");
    InstallChunk(terrain, chunk);
  }
  u.lists->install.clear();
}

void RemoveFromInstall(CUpdateMgr& u, TrnChunkCoord coord) {
  auto& list = u.lists->install;
  auto it = std::find(list.begin(), list.end(), coord);
  ASSERTMSG(it != list.end(), "ptr != term");
  *it = list.back();
  list.pop_back();
}

// ---- queuing ----

void QueueChunkBuild(CTerrain* terrain, CChunk* chunk, u32 extraFlags) {
  const u32 key = Update(terrain).generation;
  chunk->flags |= CHUNK_FLAG_BUILD_QUEUED | CHUNK_FLAG_PREDECIMATE_QUEUED |
                  CHUNK_FLAG_TEXTURE_QUEUED | extraFlags;
  const TrnChunkCoord coord{chunk->x, chunk->y};
  terrain->tasks.AddTask(TASK_BUILD, key, coord);
  terrain->tasks.AddTask(TASK_PREDECIMATE, key, coord);
  terrain->tasks.AddTask(TASK_TEXTURE, key, coord);
}

void CreateRect(CTerrain* terrain, TrnRect rect, u32 mode) {
  CUpdateMgr& u = Update(terrain);
  bool queued = false;
  for (CChunkIter it(&terrain->chunks, rect); !it.Done(); it.Next()) {
    CChunk* chunk = terrain->chunks.GetOrCreateChunk(it.Coord());
    if (chunk->FlagTest(CHUNK_FLAG_BUILD_QUEUED))
      continue;
    u32 extra = (mode & 1) ? u32(CHUNK_FLAG_FULL_DETAIL) : 0u;
    if (mode & 2)
      extra |= CHUNK_FLAG_LIGHT_QUEUED;
    QueueChunkBuild(terrain, chunk, extra);
    if (mode & 2)
      terrain->tasks.AddTask(TASK_LIGHT, u.generation, it.Coord());
    queued = true;
  }
  if (queued)
    terrain->tasks.AddDecimateTask(TASK_DECIMATE, u.generation);
}

void FinishDecimate(CTerrain* terrain);

void ReleaseRect(CTerrain* terrain, TrnRect rect) {
  CUpdateMgr& u = Update(terrain);
  if (terrain->tasks.ActiveTask() == TASK_DECIMATE && terrain->tasks.Head(TASK_DECIMATE))
    FinishDecimate(terrain);
  auto inside = [&](TrnChunkCoord c) {
    return c.x >= rect.x0 && c.x < rect.x1 && c.y >= rect.y0 && c.y < rect.y1;
  };
  if (inside(u.scratchChunk))
    u.scratchChunk = {0xFFFFFFFF, 0xFFFFFFFF};
  TrnTexForgetOrder(terrain, rect);
  for (CChunkIter it(&terrain->chunks, rect); !it.Done(); it.Next()) {
    CChunk* chunk = it.Chunk();
    if (!chunk)
      continue;
    const TrnChunkCoord coord = it.Coord();
    if (chunk->FlagTest(CHUNK_FLAG_BUILD_PHASE1)) {
      terrain->tasks.RemoveHead(TASK_BUILD);
      chunk->flags &= ~CHUNK_FLAG_BUILD_PHASE1;
    } else if (chunk->FlagTest(CHUNK_FLAG_TEXTURE_RUNNING)) {
      terrain->tasks.RemoveHead(TASK_TEXTURE);
      chunk->flags &= ~CHUNK_FLAG_TEXTURE_RUNNING;
      TrnTexFreeBuffers(terrain);
    }
    static const struct {
      u32 flag, type;
    } QUEUED[] = {{CHUNK_FLAG_BUILD_QUEUED, TASK_BUILD},
                  {CHUNK_FLAG_PREDECIMATE_QUEUED, TASK_PREDECIMATE},
                  {CHUNK_FLAG_LIGHT_QUEUED, TASK_LIGHT},
                  {CHUNK_FLAG_TEXTURE_QUEUED, TASK_TEXTURE}};
    for (const auto& q : QUEUED)
      if (chunk->FlagTest(q.flag))
        terrain->tasks.RemoveByCoord(q.type, coord);
    chunk->flags &= ~(CHUNK_FLAG_BUILD_QUEUED | CHUNK_FLAG_PREDECIMATE_QUEUED |
                      CHUNK_FLAG_LIGHT_QUEUED | CHUNK_FLAG_TEXTURE_QUEUED);
    if (chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL))
      RemoveFromInstall(u, coord);
    UnlinkNeighbours(chunk);
    terrain->chunks.ReleaseChunk(coord);
  }
}

// The parts of rectangle a outside rectangle b (which overlaps it), as at
// most two rectangles: the rows above and below b, then the columns beside
// it within b's rows.
void ForEachOutside(TrnRect a, TrnRect b, auto&& f) {
  const u32 y0 = std::max(a.y0, b.y0), y1 = std::min(a.y1, b.y1);
  if (a.y0 < b.y0)
    f(TrnRect{a.x0, a.y0, a.x1, b.y0});
  if (a.y1 > b.y1)
    f(TrnRect{a.x0, b.y1, a.x1, a.y1});
  if (a.x0 < b.x0)
    f(TrnRect{a.x0, y0, b.x0, y1});
  if (a.x1 > b.x1)
    f(TrnRect{b.x1, y0, a.x1, y1});
}

void UpdateActiveRect(CTerrain* terrain, s32 cx, s32 cy) {
  CUpdateMgr& u = Update(terrain);
  const s64 r = std::min<u32>(TRN_MAX_RADIUS, u.viewRadius * s_radiusFactor);
  auto clampTo = [](s64 v, u32 limit) {
    return static_cast<u32>(std::clamp<s64>(v, 0, limit));
  };
  const TrnDims g = terrain->gridDims;
  TrnRect n{clampTo(cx - r, g.x), clampTo(cy - r, g.y), clampTo(s64(cx) + r + 1, g.x),
            clampTo(s64(cy) + r + 1, g.y)};
  const TrnRect o = u.active;
  if (RectEmpty(n))
    n = {0, 0, 0, 0};
  if (n.x0 == o.x0 && n.y0 == o.y0 && n.x1 == o.x1 && n.y1 == o.y1)
    return;
  const bool overlap = !RectEmpty(o) && !RectEmpty(n) && n.x0 < o.x1 && o.x0 < n.x1 &&
                       n.y0 < o.y1 && o.y0 < n.y1;
  if (overlap) {
    ForEachOutside(o, n, [&](TrnRect part) { ReleaseRect(terrain, part); });
    ForEachOutside(n, o, [&](TrnRect part) { CreateRect(terrain, part, 0); });
  } else {
    if (!RectEmpty(o))
      ReleaseRect(terrain, o);
    if (!RectEmpty(n))
      CreateRect(terrain, n, 0);
  }
  u.active = n;
}

void UpdateCamera(CTerrain* terrain, const float camera[3], const float target[3], u32 process) {
  CUpdateMgr& u = Update(terrain);
  const TrnRectF& rect = terrain->mapRect;
  const double hxF = std::floor((double(camera[0]) - rect.x0) / HALF_CHUNK);
  const double hyF = std::floor((double(rect.y1) - camera[1]) / HALF_CHUNK);
  // A camera far off the map still gives a cell; it only has to differ.
  const s32 hx = static_cast<s32>(std::clamp(hxF, -1e9, 1e9));
  const s32 hy = static_cast<s32>(std::clamp(hyF, -1e9, 1e9));
  const s32 qcx = hx >> 1, qcy = hy >> 1;
  const u32 quarter = static_cast<u32>((hy & 1) * 2 + (hx & 1));
  static const s32 NEAR[4][4][2] = {{{-1, -1}, {0, -1}, {-1, 0}, {0, 0}},
                                    {{0, -1}, {1, -1}, {1, 0}, {0, 0}},
                                    {{-1, 0}, {-1, 1}, {0, 1}, {0, 0}},
                                    {{1, 0}, {0, 1}, {1, 1}, {0, 0}}};
  bool nearPending = false;
  for (const auto& off : NEAR[quarter]) {
    const s64 x = s64(qcx) + off[0], y = s64(qcy) + off[1];
    if (!InGrid(terrain, x, y))
      continue;
    const CChunk* c = terrain->chunks.GetChunk({u32(x), u32(y)});
    if (c && c->FlagTest(CHUNK_FLAG_FULL_DETAIL_PENDING))
      nearPending = true;
  }
  u.flags = nearPending ? (u.flags | UPDATE_FLAG_NEAR) : (u.flags & ~UPDATE_FLAG_NEAR);

  const float dx = u.camera[0] - camera[0], dy = u.camera[1] - camera[1];
  u32 level = dx * dx + dy * dy > CAMERA_JUMP_SQ ? LEVEL_JUMP
              : nearPending                      ? LEVEL_NEAR
                                                 : LEVEL_IDLE;
  if (u.flags & UPDATE_FLAG_IDLE) {
    u.flags &= ~UPDATE_FLAG_IDLE;
    level = std::max(level, u.cameraLevel);
  }
  u.cameraLevel = level;
  if (!process)
    u.flags |= UPDATE_FLAG_IDLE;

  if (hx != u.cameraCell[0] || hy != u.cameraCell[1]) {
    ++u.generation;
    u.cameraCell[0] = hx;
    u.cameraCell[1] = hy;
    const double cxF = std::floor((double(camera[0]) - rect.x0) / CHUNK_WORLD_SIZE);
    const double cyF = std::floor((double(rect.y1) - camera[1]) / CHUNK_WORLD_SIZE);
    const s32 cx = static_cast<s32>(std::clamp(cxF, -1e9, 1e9));
    const s32 cy = static_cast<s32>(std::clamp(cyF, -1e9, 1e9));
    if (cx != u.cameraChunk[0] || cy != u.cameraChunk[1]) {
      u.cameraChunk[0] = cx;
      u.cameraChunk[1] = cy;
      UpdateActiveRect(terrain, cx, cy);
    }
    u.flags |= UPDATE_FLAG_DIRTY;
  }
  for (u32 i = 0; i < 3; ++i) {
    u.camera[i] = camera[i];
    u.target[i] = target[i];
  }
}

void Reevaluate(CTerrain* terrain) {
  CUpdateMgr& u = Update(terrain);
  u.flags &= ~UPDATE_FLAG_DIRTY;
  bool any = false;
  for (CChunkIter it(&terrain->chunks, u.active); !it.Done(); it.Next()) {
    CChunk* chunk = it.Chunk();
    if (!chunk || !chunk->IsBuilt())
      continue;
    any = true;
    const u32 result = ChunkUpdateLevel(chunk, terrain, u.camera[0], u.camera[1]);
    if ((result & 1) && !chunk->FlagTest(CHUNK_FLAG_BUILD_QUEUED)) {
      QueueChunkBuild(terrain, chunk, 0);
    } else if ((result & 2) && !chunk->FlagTest(CHUNK_FLAG_TEXTURE_QUEUED)) {
      chunk->flags |= CHUNK_FLAG_TEXTURE_QUEUED;
      terrain->tasks.AddTask(TASK_TEXTURE, u.generation, it.Coord());
    }
    if (!chunk->FlagTest(CHUNK_FLAG_PREDECIMATE_QUEUED)) {
      chunk->flags |= CHUNK_FLAG_PREDECIMATE_QUEUED;
      terrain->tasks.AddTask(TASK_PREDECIMATE, u.generation, it.Coord());
    }
  }
  if (any)
    terrain->tasks.AddDecimateTask(TASK_DECIMATE, u.generation);
}

// ---- task steps; each returns false when its cost does not fit ----

TrnTask* HeadOf(CTerrain* terrain, u32 type) {
  TrnTask* task = terrain->tasks.Head(type);
  ASSERTMSG(task, "task");
  return task;
}

bool BuildGeometry(CTerrain* terrain, TrnTask* task) {
  CUpdateMgr& u = Update(terrain);
  CChunk* chunk = terrain->chunks.GetChunk(task->coord);
  ASSERTMSG(chunk, "chunk");
  if (!Spend(u, chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL) ? 1000 : 120))
    return false;
  if (!chunk->IsBuilt()) {
    SetPosition(terrain, chunk, task->coord);
    LinkNeighbours(terrain, chunk);
    const u32 x = task->coord.x * CHUNK_SIZE, y = task->coord.y * CHUNK_SIZE;
    chunk->cornerHeights[0] = terrain->Height(x, y);
    chunk->cornerHeights[1] = terrain->Height(x + CHUNK_SIZE, y);
    chunk->cornerHeights[2] = terrain->Height(x, y + CHUNK_SIZE);
    chunk->cornerHeights[3] = terrain->Height(x + CHUNK_SIZE, y + CHUNK_SIZE);
    ChunkUpdateLevel(chunk, terrain, u.camera[0], u.camera[1]);
    chunk->flags |= CHUNK_FLAG_BUILT;
  }
  if (chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL))
    BuildFullDetailMesh(terrain, chunk);
  else
    BuildLodVertices(terrain, chunk);
  chunk->flags = (chunk->flags & ~CHUNK_FLAG_BUILD_QUEUED) | CHUNK_FLAG_BUILD_PHASE1;
  task->phase = 1;
  return true;
}

bool BuildModel(CTerrain* terrain, TrnTask* task) {
  CUpdateMgr& u = Update(terrain);
  CChunk* chunk = terrain->chunks.GetChunk(task->coord);
  ASSERTMSG(chunk && chunk->IsBuilt(), "ChunkIsBuilt(chunk)");
  const bool full = chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL);
  const bool missing = chunk->FlagTest(CHUNK_FLAG_BOX_DATA_MISSING);
  if (!Spend(u, missing ? (full ? 1000 : 970) : (full ? 130 : 100)))
    return false;
  if (missing) {
    ComputeBoxPeaks(terrain, chunk);
    ComputeBoxErrors(terrain, chunk);
    chunk->flags &= ~CHUNK_FLAG_BOX_DATA_MISSING;
  }
  if (PropIsInteractive()) {
    HHandle geoset;
    if (full && u.fullDetail) {
      u16 indices[FULL_DETAIL_INDICES];
      BuildFullDetailIndices(indices);
      geoset = GrGeosetCreate(4 * CHUNK_SIZE * CHUNK_SIZE, FVF_FULL, u.fullDetail.get(),
                              FULL_DETAIL_INDICES, indices, 0);
    } else {
      geoset = GrGeosetCreate(CHUNK_VERTEX_COUNT, FVF_LOD, u.scratch, 0, nullptr, 0);
    }
    SetPendingGeoset(chunk, geoset);
    HandleCloseSafe(geoset);
  }
  u.fullDetail.reset();
  chunk->flags = (chunk->flags & ~CHUNK_FLAG_BUILD_PHASE1) | CHUNK_FLAG_MODEL_REPLACED;
  AddInstall(u, chunk);
  terrain->tasks.RemoveHead(TASK_BUILD);
  return true;
}

bool BuildStep(CTerrain* terrain) {
  TrnTask* task = HeadOf(terrain, TASK_BUILD);
  switch (task->phase) {
    case 0:
      return BuildGeometry(terrain, task);
    case 1:
      return BuildModel(terrain, task);
    default:
      ASSERTMSG(false, "No valid case for switch variable 'task->phase'");
      return false;
  }
}

bool PredecimateStep(CTerrain* terrain) {
  CUpdateMgr& u = Update(terrain);
  TrnTask* task = HeadOf(terrain, TASK_PREDECIMATE);
  if (!Spend(u, 45))
    return false;
  CChunk* chunk = terrain->chunks.GetChunk(task->coord);
  if (chunk && chunk->IsBuilt()) {
    chunk->flags &= ~CHUNK_FLAG_PREDECIMATE_QUEUED;
    Predecimate(chunk, u.camera, &u.lists->triangulate);
  }
  terrain->tasks.RemoveHead(TASK_PREDECIMATE);
  return true;
}

// The decimate phases from the task's phase and cursors on. False when an
// item did not fit the allowance (the cursor stays on it).
bool DecimateRun(CTerrain* terrain, TrnTask* task) {
  CUpdateMgr& u = Update(terrain);
  TrnLodLists& lists = *u.lists;
  if (task->phase == 0) {
    for (u32& i = u.cursor[0]; i < lists.triangulate.size(); ++i) {
      CChunk* chunk = terrain->chunks.GetChunk(lists.triangulate[i]);
      if (!chunk || !chunk->IsBuilt() || !chunk->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION))
        continue;
      if (!Spend(u, std::min<s64>(1000, (s64(LeafBoxes(chunk)) * 1433 + 204800) >> 10)))
        return false;
      Triangulate(terrain, chunk, &lists.triangulate, &lists.edgeSync);
      PublishEdges(chunk, &lists.edgeSync);
      AddModeling(u, chunk);
      AddInstall(u, chunk);
    }
    task->phase = lists.edgeSync.empty() ? 2 : 1;
  }
  if (task->phase == 1) {
    for (u32& i = u.cursor[1]; i < lists.edgeSync.size(); ++i) {
      const TrnEdgeSync r = lists.edgeSync[i];
      CChunk* chunk = terrain->chunks.GetChunk({r.x, r.y});
      if (!chunk || !chunk->IsBuilt())
        continue;
      CChunk* n = chunk->neighbours[r.direction];
      if (!n || !n->IsBuilt()) {
        // The neighbour picks the splits up when it is linked.
        chunk->splitsToBeSent = static_cast<u8>(chunk->splitsToBeSent & ~(1u << r.direction));
        continue;
      }
      if (!Spend(u, 5))
        return false;
      ApplyEdgeSplits(terrain, chunk, n, r.direction, &lists.edgeSync);
      AddModeling(u, n);
      AddInstall(u, n);
    }
    task->phase = 2;
  }
  if (task->phase == 2) {
    for (u32& i = u.cursor[2]; i < lists.modeling.size(); ++i) {
      CChunk* chunk = terrain->chunks.GetChunk(lists.modeling[i]);
      if (!chunk || !chunk->IsBuilt() || !chunk->FlagTest(CHUNK_FLAG_AWAITING_MODELING))
        continue;
      if (!Spend(u, std::min<s64>(1000, s64(LeafBoxes(chunk)) + 100)))
        return false;
      BuildIndexList(chunk);
    }
    lists.triangulate.clear();
    lists.modeling.clear();
    lists.edgeSync.clear();
    u.cursor[0] = u.cursor[1] = u.cursor[2] = 0;
    terrain->tasks.RemoveHead(TASK_DECIMATE);
    return true;
  }
  ASSERTMSG(false, "No valid case for switch variable 'phase'");
  return false;
}

bool DecimateStep(CTerrain* terrain) {
  return DecimateRun(terrain, HeadOf(terrain, TASK_DECIMATE));
}

void FinishDecimate(CTerrain* terrain) {
  CUpdateMgr& u = Update(terrain);
  const s64 saved = u.allowance;
  u.allowance = PRIVATE_ALLOWANCE;
  const bool done = DecimateRun(terrain, HeadOf(terrain, TASK_DECIMATE));
  ASSERT(done);
  u.allowance = saved;
}

// Recomputes the baked intensity of a rectangle of vertices from the heights
// around them (a neighbour past the map's edge takes the vertex's height).
void LightRect(CTerrain* terrain, TrnRect rect) {
  const u32 w = terrain->dims.x + 1, h = terrain->dims.y + 1;
  rect.x1 = std::min(rect.x1, w);
  rect.y1 = std::min(rect.y1, h);
  const TrnLightDir light = terrain->tex.lightDir;
  for (u32 y = rect.y0; y < rect.y1; ++y)
    for (u32 x = rect.x0; x < rect.x1; ++x) {
      const float c = terrain->Height(x, y);
      const float up = y > 0 ? terrain->Height(x, y - 1) : c;
      const float left = x > 0 ? terrain->Height(x - 1, y) : c;
      const float right = x + 1 < w ? terrain->Height(x + 1, y) : c;
      const float down = y + 1 < h ? terrain->Height(x, y + 1) : c;
      terrain->mapMgr.intensity.At(x, y) = TrnIntensityAt(c, up, left, right, down, light);
    }
}

bool LightStep(CTerrain* terrain) {
  CUpdateMgr& u = Update(terrain);
  TrnTask* task = HeadOf(terrain, TASK_LIGHT);
  if (!Spend(u, 1000))
    return false;
  CChunk* chunk = terrain->chunks.GetChunk(task->coord);
  if (chunk && chunk->IsBuilt()) {
    chunk->flags = (chunk->flags & ~CHUNK_FLAG_LIGHT_QUEUED) | CHUNK_FLAG_LIGHT_RUNNING;
    const u32 x = task->coord.x * CHUNK_SIZE, y = task->coord.y * CHUNK_SIZE;
    LightRect(terrain, {x, y, x + CHUNK_SIZE + 1, y + CHUNK_SIZE + 1});
    chunk->flags &= ~CHUNK_FLAG_LIGHT_RUNNING;
  }
  terrain->tasks.RemoveHead(TASK_LIGHT);
  return true;
}

bool TextureStep(CTerrain* terrain) {
  CUpdateMgr& u = Update(terrain);
  TrnTask* task = HeadOf(terrain, TASK_TEXTURE);
  CChunk* chunk = terrain->chunks.GetChunk(task->coord);
  switch (task->phase) {
    case 0:
      if (!chunk || !chunk->IsBuilt()) {
        terrain->tasks.RemoveHead(TASK_TEXTURE);
        return true;
      }
      chunk->builtTexLevel = chunk->targetTexLevel;
      chunk->flags = (chunk->flags & ~CHUNK_FLAG_TEXTURE_QUEUED) | CHUNK_FLAG_TEXTURE_RUNNING;
      TrnTexBeginTask(terrain, chunk);
      task->phase = 1;
      task->step = 0;
      return true;
    case 1:
      return TrnTexShadowPhase(terrain, task, &u.allowance);
    case 2:
      return TrnTexLightPhase(terrain, task, &u.allowance);
    case 3:
      return TrnTexBlendLoPhase(terrain, task, &u.allowance);
    case 4:
      return TrnTexBlendLoMips(terrain, task, &u.allowance);
    case 5: {
      HHandle material = nullptr, light = nullptr;
      if (!TrnTexMaterial(terrain, task, &u.allowance, &material, &light))
        return false;
      HandleCloseSafe(chunk->aux);
      chunk->aux = light;
      if (material) {
        SetPendingMaterial(chunk, material);
        HandleCloseSafe(material);
      }
      AddInstall(u, chunk);
      chunk->flags &= ~CHUNK_FLAG_TEXTURE_RUNNING;
      terrain->tasks.RemoveHead(TASK_TEXTURE);
      return true;
    }
    default:
      ASSERTMSG(false, "No valid case for switch variable 'task->phase'");
      return false;
  }
}

// ---- requeue ----

void RequeueRectNoGen(CTerrain* terrain, TrnRect rect, u32 mode) {
  CUpdateMgr& u = Update(terrain);
  bool built = false;
  for (CChunkIter it(&terrain->chunks, rect); !it.Done(); it.Next()) {
    CChunk* chunk = it.Chunk();
    if (!chunk || !chunk->IsBuilt())
      continue;
    if (mode & 2)
      terrain->tasks.AddTask(TASK_LIGHT, u.generation, it.Coord());
    if ((mode & 1) && (chunk->flags & (CHUNK_FLAG_BUILD_QUEUED | CHUNK_FLAG_FULL_DETAIL)) ==
                          CHUNK_FLAG_FULL_DETAIL) {
      QueueChunkBuild(terrain, chunk, 0);
      built = true;
    } else if (!chunk->FlagTest(CHUNK_FLAG_TEXTURE_QUEUED)) {
      chunk->flags |= CHUNK_FLAG_TEXTURE_QUEUED;
      terrain->tasks.AddTask(TASK_TEXTURE, u.generation, it.Coord());
    }
  }
  if (built)
    terrain->tasks.AddDecimateTask(TASK_DECIMATE, u.generation);
}

TrnRect ClipToGrid(const CTerrain* terrain, TrnRect r) {
  r.x1 = std::min(r.x1, terrain->gridDims.x);
  r.y1 = std::min(r.y1, terrain->gridDims.y);
  r.x0 = std::min(r.x0, r.x1);
  r.y0 = std::min(r.y0, r.y1);
  return r;
}

}  // namespace

CUpdateMgr::CUpdateMgr() : lists(std::make_unique<TrnLodLists>()) {}
CUpdateMgr::~CUpdateMgr() = default;

void DoWork(CTerrain* terrain, u32 level) {
  CUpdateMgr& u = Update(terrain);
  if (u.flags & UPDATE_FLAG_HIDDEN)
    return;
  if (terrain->tasks.Total() == 0 && (u.flags & UPDATE_FLAG_DIRTY))
    Reevaluate(terrain);
  if (terrain->tasks.Total() == 0)
    return;
  if (!level)
    level = std::max(u.baseLevel, u.cameraLevel);
  u.allowance = s64(level) * 1000;
  if (u.cameraLevel == LEVEL_JUMP || u.cameraLevel - 1 <= LEVEL_IDLE)
    u.cameraLevel = LEVEL_IDLE;
  else
    --u.cameraLevel;
  if (u.allowance <= 0)
    return;
  for (bool ran = true; ran;) {
    const u32 key = terrain->tasks.CurrentKey();
    if (key != u.lastKey) {
      InstallAll(terrain);
      u.lastKey = key;
      if (u.flags & UPDATE_FLAG_DIRTY)
        Reevaluate(terrain);
    }
    switch (terrain->tasks.ActiveTask()) {
      case TASK_BUILD:
        ran = BuildStep(terrain);
        break;
      case TASK_PREDECIMATE:
        ran = PredecimateStep(terrain);
        break;
      case TASK_DECIMATE:
        ran = DecimateStep(terrain);
        break;
      case TASK_LIGHT:
        ran = LightStep(terrain);
        break;
      case TASK_TEXTURE:
        ran = TextureStep(terrain);
        break;
      case TASK_NONE:
        return;
      default:
        ASSERTMSG(false, "No valid case for switch variable 'taskType'");
        return;
    }
    if (terrain->tasks.Total() == 0) {
      u.generation = 0;
      u.lastKey = 0xFFFFFFFF;
    }
    if (u.allowance < 1)
      break;
  }
}

void TrnUpdate(CTerrain* terrainPtr, const float cameraPos[3], const float cameraTarget[3],
               u32 process) {
  CheckTerrain(terrainPtr);
  UpdateCamera(terrainPtr, cameraPos, cameraTarget, process);
  if (process)
    DoWork(terrainPtr, 0);
}

void TrnRender(CTerrain* terrainPtr, const u32* visRows, TArray<HHandle>* models) {
  CheckTerrain(terrainPtr);
  ASSERTMSG(models, "models");
  CUpdateMgr& u = Update(terrainPtr);
  if (RectEmpty(u.active))
    return;
  const u32 area = (u.active.x1 - u.active.x0) * (u.active.y1 - u.active.y0);
  models->Resize(models->Count() + 2 * area, models->Count());
  const s64 cx = u.cameraChunk[0], cy = u.cameraChunk[1];
  for (CChunkIter it(&terrainPtr->chunks, u.active); !it.Done(); it.Next()) {
    CChunk* chunk = it.Chunk();
    if (!chunk || !chunk->IsBuilt())
      continue;
    if (visRows) {
      const s64 row = s64(it.Coord().y) - cy + TRN_MAX_RADIUS;
      const s64 bit = s64(it.Coord().x) - cx + TRN_MAX_RADIUS;
      if (row < 0 || row >= TRN_VIS_ROWS || bit < 0 || bit >= 32 ||
          !((visRows[row] >> bit) & 1))
        continue;
    }
    if (!terrainPtr->debug)
      CloseHandle(&chunk->debugModel);
    else if (!chunk->debugModel)
      chunk->debugModel = TrnDebugModelCreate(terrainPtr, chunk);
    if (chunk->model)
      models->Push(chunk->model);
    if (chunk->debugModel)
      models->Push(chunk->debugModel);
  }
}

void TrnSetWorkLevel(CTerrain* terrainPtr, u32 budget) {
  CheckTerrain(terrainPtr);
  ASSERTMSG(budget < MAP_TERRAIN_BUDGETS, "budget < MAP_TERRAIN_BUDGETS");
  static const u32 LEVEL[MAP_TERRAIN_BUDGETS] = {3000, 5000, 5000000};
  Update(terrainPtr).baseLevel = LEVEL[std::min(budget, MAP_TERRAIN_BUDGETS - 1)];
}

void TrnSetVisible(CTerrain* terrainPtr, u32 visible) {
  CheckTerrain(terrainPtr);
  CUpdateMgr& u = Update(terrainPtr);
  u.flags = visible ? (u.flags & ~UPDATE_FLAG_HIDDEN) : (u.flags | UPDATE_FLAG_HIDDEN);
}

void TrnSetRadiusFactor(u32 factor) {
  s_radiusFactor = factor ? factor : 1;
}

void InvalidateRect(CTerrain* terrain, TrnRect rect, u32 mode) {
  CUpdateMgr& u = Update(terrain);
  ++u.generation;
  rect = ClipToGrid(terrain, rect);
  CreateRect(terrain, rect, mode);
  const TrnRect& a = u.active;
  if (rect.x1 < a.x1) {
    TrnRect east{std::max(a.x0, rect.x1), std::max(a.y0, rect.y0), std::min(rect.x1 + 2, a.x1),
                 std::min(rect.y1, a.y1)};
    if (!RectEmpty(east))
      RequeueRectNoGen(terrain, east, 1);
  }
}

void RequeueRect(CTerrain* terrain, TrnRect rect, u32 mode) {
  ++Update(terrain).generation;
  RequeueRectNoGen(terrain, ClipToGrid(terrain, rect), mode);
}

void Flush(CTerrain* terrain) {
  if (terrain->tasks.Total() != 0)
    DoWork(terrain, FLUSH_LEVEL);
}

void RunUntilTriangulated(CTerrain* terrain, CChunk* chunk, u32 level) {
  CUpdateMgr& u = Update(terrain);
  const u32 saved = u.flags;
  u.flags &= ~UPDATE_FLAG_HIDDEN;
  if (u.cameraLevel == LEVEL_JUMP) {
    DoWork(terrain, LEVEL_JUMP);
  } else {
    // A chunk whose work is not queued cannot get triangulated: stop when
    // the queues run dry.
    while (chunk->FlagTest(CHUNK_FLAG_NEVER_TRIANGULATED) && terrain->tasks.Total() != 0)
      DoWork(terrain, level);
  }
  u.flags = (u.flags & ~UPDATE_FLAG_HIDDEN) | (saved & UPDATE_FLAG_HIDDEN);
}

}  // namespace ITerrain
