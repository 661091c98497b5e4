#include "engine/gr/grrender.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "engine/gr/grddi.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grid.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grperf.h"

namespace {

constexpr float FAR_DEPTH = std::numeric_limits<float>::infinity();
constexpr u32 RENDER_QUEUE = 2;

const u32 s_sortType[GR_SORTS] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 2, 2};

std::vector<GrSubmodel*> s_groups[GR_SORTS];
// Every binned item in draw order (groups 1..16 in turn), reused.
std::vector<GrSubmodel*> s_chain;
std::vector<float> s_nearestShader;
std::vector<float> s_nearestCollage;
// One batch's records, built before they go to the queue in one piece.
std::vector<u8> s_batch;

// Grows a depth table to cover the id, filling the gap.
float& DepthEntry(std::vector<float>& table, u32 id, float fill) {
  if (id >= table.size())
    table.resize(size_t(id) + 1, fill);
  return table[id];
}

void ComputeNearestDepths(bool keep) {
  if (!keep) {
    std::fill(s_nearestShader.begin(), s_nearestShader.end(), FAR_DEPTH);
    std::fill(s_nearestCollage.begin(), s_nearestCollage.end(), FAR_DEPTH);
  }
  // Kept tables only grow: an id new to them starts at depth 0.
  float fill = keep ? 0.0f : FAR_DEPTH;
  for (u32 group = 1; group < GR_SORTS; ++group) {
    for (GrSubmodel* item : s_groups[group]) {
      float& shader = DepthEntry(s_nearestShader, item->shaderId, fill);
      float& collage = DepthEntry(s_nearestCollage, item->collageId, fill);
      if (!keep) {
        shader = std::min(shader, item->depth);
        collage = std::min(collage, item->depth);
      }
    }
  }
}

float Nearest(const std::vector<float>& table, u32 id) {
  return id < table.size() ? table[id] : FAR_DEPTH;
}

bool StateLess(const GrSubmodel* a, const GrSubmodel* b) {
  if (a->shaderId != b->shaderId)
    return a->shaderId < b->shaderId;
  if (a->collageId != b->collageId)
    return a->collageId < b->collageId;
  return a->snapshotId < b->snapshotId;
}

bool NearRunsLess(const GrSubmodel* a, const GrSubmodel* b) {
  if (a->shaderId != b->shaderId) {
    float da = s_nearestShader[a->shaderId];
    float db = s_nearestShader[b->shaderId];
    if (da != db)
      return da < db;
    return a->shaderId < b->shaderId;
  }
  if (a->collageId != b->collageId) {
    float da = s_nearestCollage[a->collageId];
    float db = s_nearestCollage[b->collageId];
    if (da != db)
      return da < db;
    return a->collageId < b->collageId;
  }
  return a->snapshotId < b->snapshotId;
}

bool FarToNearLess(const GrSubmodel* a, const GrSubmodel* b) {
  if (a->depth != b->depth)
    return a->depth > b->depth;
  return StateLess(a, b);
}

void SortGroup(u32 group) {
  std::vector<GrSubmodel*>& items = s_groups[group];
  if (items.size() < 2)
    return;
  switch (s_sortType[group]) {
    // Lambdas, so the comparisons inline into the sort.
    case GR_SORT_TYPE_NEAR_RUNS:
      std::sort(items.begin(), items.end(),
                [](const GrSubmodel* a, const GrSubmodel* b) { return NearRunsLess(a, b); });
      break;
    case GR_SORT_TYPE_STATE:
      std::sort(items.begin(), items.end(),
                [](const GrSubmodel* a, const GrSubmodel* b) { return StateLess(a, b); });
      break;
    case GR_SORT_TYPE_FAR_TO_NEAR:
      std::sort(items.begin(), items.end(),
                [](const GrSubmodel* a, const GrSubmodel* b) { return FarToNearLess(a, b); });
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 's_sortType[sortGroup]'");
  }
}

bool HasNormals(const GrSubmodel* item) {
  if (item->geometryId == DDI_INVALID_ID)
    return true;
  return (DdiGeometryGetFvf(item->geometryId) & GR_FVF_NORMAL) != 0;
}

// Selects the lights of the items from `first` on; answers the end of the
// batch (the chain's end, or the item whose selection failed).
size_t LightPass(u32 deviceId, size_t first, bool debugObject) {
  u32 batchMask = 0;
  for (size_t i = first; i < s_chain.size(); ++i) {
    GrSubmodel* item = s_chain[i];
    bool lit = (debugObject || (item->shaderFlags & GR_SHADER_FLAG_LIT)) && HasNormals(item);
    if (!lit) {
      item->lightMask = 0;
      continue;
    }
    bool picked = GrLightPickForModel(deviceId, item->lightZone, item->secondLightZone,
                                      item->bound, true, &item->lightMask, &batchMask);
    if (!picked && i != first)
      return i;
  }
  return s_chain.size();
}

// The batch being written: s_batch holds room for the largest batch of its
// items, s_batchBytes how much is used.
size_t s_batchBytes = 0;

template <class T>
T* Append(u32 type) {
  T* record = reinterpret_cast<T*>(s_batch.data() + s_batchBytes);
  s_batchBytes += sizeof(T);
  std::memset(record, 0, sizeof(T));
  record->hdr.size = sizeof(T);
  record->hdr.type = type;
  return record;
}

// Writes the batch of items [first, end) to the device's queue.
void EmitBatch(u32 deviceId, size_t first, size_t end, u32 ambient) {
  size_t most = sizeof(DdiCmdDrawBatch) +
                (end - first) * (sizeof(DdiCmdDrawShader) + sizeof(DdiCmdDrawMaterial) +
                                 sizeof(DdiCmdDraw));
  if (s_batch.size() < most)
    s_batch.resize(most);
  s_batchBytes = 0;
  Append<DdiCmdDrawBatch>(DDI_CMD_DRAW_BATCH)->ambient = ambient;
  u32 lastShader = DDI_INVALID_ID;
  u32 lastCollage = DDI_INVALID_ID;
  u32 lastGroup = 0;
  u32 run = 0;
  for (size_t i = first; i < end; ++i) {
    const GrSubmodel* item = s_chain[i];
    if (item->shaderId != lastShader) {
      auto* cmd = Append<DdiCmdDrawShader>(DDI_CMD_DRAW_SHADER);
      cmd->shaderId = item->shaderId;
      cmd->shaderFlags = item->shaderFlags;
      lastShader = item->shaderId;
    }
    if (item->collageId != lastCollage) {
      auto* cmd = Append<DdiCmdDrawMaterial>(DDI_CMD_DRAW_MATERIAL);
      cmd->collageId = item->collageId;
      cmd->nearestDepth = Nearest(s_nearestCollage, item->collageId);
      lastCollage = item->collageId;
    }
    if (item->sortOrder != lastGroup || s_sortType[item->sortOrder] == GR_SORT_TYPE_STATE)
      ++run;
    lastGroup = item->sortOrder;
    bool geometry = item->geometryId != DDI_INVALID_ID;
    auto* cmd = Append<DdiCmdDraw>(geometry ? DDI_CMD_DRAW_GEOMETRY : DDI_CMD_DRAW_BUFFER);
    cmd->modelId = item->modelId;
    cmd->submodel = item->index;
    cmd->geometryId = geometry ? item->geometryId : item->geosetId;
    cmd->snapshotId = item->snapshotId;
    cmd->materialFlags = item->materialFlags;
    cmd->color = (item->materialFlags & GR_MATERIAL_HALF_COLOR) ? (item->color >> 1) & 0x7F7F7F7F
                                                               : item->color;
    cmd->run = run;
    cmd->lights = item->lightMask;
    cmd->constants = item->constants;
    cmd->constantCount = item->constantCount;
  }
  u32 bytes = static_cast<u32>(s_batchBytes);
  reinterpret_cast<DdiCmdDrawBatch*>(s_batch.data())->batchBytes = bytes;
  void* queued = IGrDeviceAllocCommand(deviceId, RENDER_QUEUE, bytes);
  std::memcpy(queued, s_batch.data(), bytes);
}

}  // namespace

u32 IGrRenderSortType(u32 group) {
  ASSERT(group < GR_SORTS);
  return s_sortType[group];
}

std::vector<GrSubmodel*>* IGrRenderBeginGroups() {
  for (std::vector<GrSubmodel*>& group : s_groups)
    group.clear();
  return s_groups;
}

float IGrRenderNearestShaderDepth(u32 shaderId) {
  return Nearest(s_nearestShader, shaderId);
}

float IGrRenderNearestCollageDepth(u32 collageId) {
  return Nearest(s_nearestCollage, collageId);
}

void IGrRenderGroups(u32 deviceId, u32 flags, bool debugObject) {
  ComputeNearestDepths(flags & GR_RENDER_KEEP_NEAREST_DEPTHS);
  ASSERTMSG(s_groups[GR_SORT_DEFAULT].empty(), "!array[GR_SORT_DEFAULT].Count()");
  s_chain.clear();
  for (u32 group = 1; group < GR_SORTS; ++group) {
    SortGroup(group);
    s_chain.insert(s_chain.end(), s_groups[group].begin(), s_groups[group].end());
  }
  if (s_chain.empty())
    return;
  u32 ambient = GrLightGetAmbient();
  for (size_t first = 0; first < s_chain.size();) {
    size_t end = LightPass(deviceId, first, debugObject);
    EmitBatch(deviceId, first, end, ambient);
    first = end;
  }
}

void GrDeviceRenderModels(HGrDevice device, u32 count, const HGrModel* models, u32 flags) {
  u32 deviceId = IGrDeviceOpenSubFrame(device);
  IGrPerfCounterAdd(GR_COUNTER_RENDER_CALLS, 1);
  IGrPerfCounterAdd(GR_COUNTER_RENDER_MODELS, count);
  std::vector<GrSubmodel*>* groups = IGrRenderBeginGroups();
  float* triangleCounts = IGrDeviceGetTriangleCounts(deviceId);
  for (u32 i = 0; i < count; ++i) {
    IGrModelQueue(deviceId, IGrModelFromHandle(models[i]), triangleCounts, 0xFFFFFFFF,
                  flags & 0xFF, groups);
  }
  IGrRenderGroups(deviceId, flags, IGrDeviceHasDebugObject(deviceId));
}
