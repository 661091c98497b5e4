// The render cache. The drawing order: every visible frame with its drawing
// number, the order in which the frames are drawn and, read backward, hit by
// the mouse; rebuilt lazily after the tree's visibility or order changed.
// The render list: the commands that draw the drawing order (runs of
// models, viewports, frames that draw themselves), rebuilt when content
// changed and replayed every rendered frame. Also the UI input counter that
// leaves some frames out while input is disabled.
#include <algorithm>
#include <cmath>

#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrender.h"

namespace IFrame {

namespace {

enum CommandKind : u32 {
  CMD_MODELS = 0,           // index: first model, value: count
  CMD_RENDER_FRAME = 1,     // index: frame
  CMD_CLIENT_VIEWPORT = 2,  // index: frame
  CMD_FRAME_VIEWPORT = 3,   // index: frame
};

struct Command {
  u32 kind;
  u32 index;
  u32 value;
};

struct CacheState {
  u32 frameCount = 0;
  std::vector<FrameRecord*> list;
  std::vector<u32> listIds;
  bool stale = true;
  s32 inputCounter = 0;
  // The render list; the model array is registered with the graphics
  // model cache while the list is valid.
  std::vector<Command> commands;
  bool renderStale = true;
  std::vector<HGrModel> models;
  bool registered = false;
  std::vector<u32> frames;  // frame ids of commands 1 to 3
  std::vector<std::vector<HGrModel>> batches;
};
CacheState s_cache;

// Drawing stages of a frame: the layers drawn in one viewport.
struct Stage {
  bool client;
  u32 firstLayer;
  u32 endLayer;
  u32 viewportKind;
};
constexpr Stage s_stages[3] = {{false, 0, 4, CMD_FRAME_VIEWPORT},
                               {true, 4, 9, CMD_CLIENT_VIEWPORT},
                               {false, 9, 10, CMD_FRAME_VIEWPORT}};

void ReleaseRegistration() {
  if (s_cache.registered && !s_cache.models.empty())
    GrModelCacheRelease(u32(s_cache.models.size()), s_cache.models.data());
  s_cache.registered = false;
  s_cache.models.clear();
  s_cache.commands.clear();
  s_cache.frames.clear();
  s_cache.renderStale = true;
}

void Flush() {
  for (auto& batch : s_cache.batches) {
    if (batch.empty())
      continue;
    u32 first = u32(s_cache.models.size());
    s_cache.models.insert(s_cache.models.end(), batch.begin(), batch.end());
    GrModelCacheAdd(u32(batch.size()), batch.data());
    s_cache.commands.push_back({CMD_MODELS, first, u32(batch.size())});
    batch.clear();
  }
}

u32 FrameIndex(FrameRecord* frame) {
  if (s_cache.frames.empty() || s_cache.frames.back() != frame->id)
    s_cache.frames.push_back(frame->id);
  return u32(s_cache.frames.size() - 1);
}

void AppendToBatch(u32 batchIndex, const HGrModel* models, u32 count) {
  if (s_cache.batches.size() <= batchIndex)
    s_cache.batches.resize(batchIndex + 1);
  s_cache.batches[batchIndex].insert(s_cache.batches[batchIndex].end(), models, models + count);
}

void RebuildRenderList();

// Numbers the frame and its subtree; *maxGiven is the largest number given
// so far in the enclosing subtree.
void Walk(FrameRecord* frame, u32 number, u32* maxGiven) {
  if (Test(frame, FRAME_STATE_NOT_VISIBLE))
    return;
  frame->drawNumber = number;
  if (!(s_cache.inputCounter < 0 && Test(frame, FRAME_STATE_HIDE_WITHOUT_INPUT)))
    s_cache.list.push_back(frame);
  u32 subtreeMax = number;
  u32 childNumber = number + 1;
  bool first = true;
  s32 previousLayer = 0;
  for (FrameRecord* child = Relative(frame, FRAME_RELATION_DEPTH_FIRST, nullptr); child;
       child = Relative(frame, FRAME_RELATION_DEPTH_NEXT, child)) {
    if (child->styles & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
      continue;
    // Siblings of one layer share numbers; a higher layer is drawn entirely
    // above the lower ones.
    if (!first && child->rel.layer != previousLayer)
      childNumber = subtreeMax + 1;
    subtreeMax = std::max(subtreeMax, childNumber);
    Walk(child, childNumber, &subtreeMax);
    previousLayer = child->rel.layer;
    first = false;
  }
  *maxGiven = std::max(*maxGiven, subtreeMax);
}

void Rebuild() {
  s_cache.list.clear();
  s_cache.stale = false;
  FrameRecord* root = Root();
  if (!root)
    return;
  TArray<FrameRecord*> popups;
  TArray<FrameRecord*> overlays;
  CollectPopups(&popups);
  CollectOverlays(&overlays);
  u32 maxGiven = 0;
  Walk(root, 0, &maxGiven);
  for (FrameRecord* popup : popups) {
    if (!NotVisible(popup))
      Walk(popup, maxGiven + 1, &maxGiven);
  }
  std::vector<FrameRecord*> byLayer(overlays.Ptr(), overlays.Ptr() + overlays.Count());
  std::stable_sort(byLayer.begin(), byLayer.end(), [](FrameRecord* a, FrameRecord* b) {
    return a->rel.layer < b->rel.layer;
  });
  for (FrameRecord* overlay : byLayer) {
    if (!NotVisible(overlay))
      Walk(overlay, maxGiven + 1, &maxGiven);
  }
  std::stable_sort(s_cache.list.begin(), s_cache.list.end(),
                   [](FrameRecord* a, FrameRecord* b) { return a->drawNumber < b->drawNumber; });
}

}  // namespace

namespace {

void RebuildRenderList() {
  ReleaseRegistration();
  s_cache.registered = true;
  s_cache.renderStale = false;
  float lastRect[4] = {NAN, NAN, NAN, NAN};
  bool lastDrawable = false;
  bool haveNumber = false;
  u32 lastNumber = 0;
  for (FrameRecord* frame : s_cache.list) {
    if (!haveNumber || frame->drawNumber != lastNumber)
      Flush();
    haveNumber = true;
    lastNumber = frame->drawNumber;
    u32 batchIndex = 0;
    bool owesRender = frame->styles & FRAME_STYLE_NORMALIZED_MOUSE;
    bool skipRest = false;
    for (const Stage& stage : s_stages) {
      if (skipRest && !(owesRender && stage.client))
        break;
      float rect[4];
      bool drawable = StageRect(frame, stage.client, rect);
      if (!std::equal(rect, rect + 4, lastRect)) {
        std::copy(rect, rect + 4, lastRect);
        lastDrawable = drawable;
        if (drawable) {
          Flush();
          s_cache.commands.push_back({stage.viewportKind, FrameIndex(frame), 0});
        }
      }
      if (!lastDrawable)
        continue;
      if (stage.client && owesRender) {
        Flush();
        s_cache.commands.push_back({CMD_RENDER_FRAME, FrameIndex(frame), 0});
        owesRender = false;
      }
      for (u32 layer = stage.firstLayer; layer < stage.endLayer && !skipRest; ++layer) {
        const std::vector<HGrModel>* models = ContentLayer(frame, layer);
        u32 count = models ? u32(models->size()) : 0;
        if (layer == 0) {
          if (HGrModel shade = ContentShade(frame)) {
            AppendToBatch(batchIndex, &shade, 1);
            if (!count)
              ++batchIndex;
          }
        }
        if (count) {
          AppendToBatch(batchIndex, models->data(), count);
          ++batchIndex;
        }
      }
    }
  }
  Flush();
}

// Sets the viewport of a frame's stage; a rectangle turned inside out is
// not set.
void SetStageViewport(u32 kind, FrameRecord* frame) {
  float rect[4];
  StageRect(frame, kind == CMD_CLIENT_VIEWPORT, rect);
  float screen[2];
  ScreenDims(screen);
  float v[4] = {std::clamp(rect[0] / screen[0], 0.0f, 1.0f),
                std::clamp(rect[1] / screen[1], 0.0f, 1.0f),
                std::clamp(rect[2] / screen[0], 0.0f, 1.0f),
                std::clamp(rect[3] / screen[1], 0.0f, 1.0f)};
  if (v[2] < v[0] || v[3] < v[1]) {
    LogPrintfAnsi(1,
                  kind == CMD_CLIENT_VIEWPORT
                      ? "FrCache: ignored invalid client viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)"
                      : "FrCache: ignored invalid frame viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)",
                  double(v[0]), double(v[1]), double(v[2]), double(v[3]));
    return;
  }
  GrDeviceSetViewport(nullptr, v[0], v[1], v[2], v[3]);
}

}  // namespace

void CacheInvalidateRender() {
  ReleaseRegistration();
}

void CacheRender(float elapsed) {
  if (s_cache.stale) {
    Rebuild();
    ReleaseRegistration();
    RebuildRenderList();
  } else if (s_cache.renderStale) {
    RebuildRenderList();
  }
  float viewport[4] = {0, 0, 1, 1};
  // A frame that draws itself may change the tree: the commands are walked
  // by index and frames are checked by id.
  for (size_t i = 0; i < s_cache.commands.size(); ++i) {
    const Command cmd = s_cache.commands[i];
    if (cmd.kind == CMD_MODELS) {
      GrDeviceRenderModels(nullptr, cmd.value, s_cache.models.data() + cmd.index, 1);
      continue;
    }
    u32 id = s_cache.frames[cmd.index];
    if (!IsLive(id))
      continue;
    FrameRecord* frame = FromId(id);
    if (cmd.kind == CMD_RENDER_FRAME) {
      if (Test(frame, FRAME_STATE_NO_CACHE_RENDER))
        continue;
      FrameRenderMsg msg = {elapsed, {viewport[0], viewport[1], viewport[2], viewport[3]}};
      Send(frame, FRAME_MSG_RENDER, &msg, nullptr);
    } else {
      SetStageViewport(cmd.kind, frame);
      float rect[4];
      StageRect(frame, cmd.kind == CMD_CLIENT_VIEWPORT, rect);
      std::copy(rect, rect + 4, viewport);
    }
  }
  GrDeviceSetViewport(nullptr, 0, 0, 1, 1);
}

void CacheConstruct(FrameRecord* frame) {
  frame->drawNumber = 0;
  ++s_cache.frameCount;
  s_cache.stale = true;
}

void CacheTeardown(FrameRecord*) {
  s_cache.stale = true;
  ASSERTMSG(s_cache.frameCount, "s_cacheCount");
  if (s_cache.frameCount && !--s_cache.frameCount) {
    ReleaseRegistration();
    s_cache.list = std::vector<FrameRecord*>();
    s_cache.listIds = std::vector<u32>();
    s_cache.commands = std::vector<Command>();
    s_cache.models = std::vector<HGrModel>();
    s_cache.frames = std::vector<u32>();
    s_cache.batches = std::vector<std::vector<HGrModel>>();
  }
}

void CacheStateHook(FrameRecord*, u32 newState, u32 changed) {
  if (FrameStateVisibilityChanged(newState, changed) ||
      (changed & FRAME_STATE_HIDE_WITHOUT_INPUT))
    CacheInvalidateOrder();
}

void CacheInvalidateOrder() {
  s_cache.stale = true;
  MouseMarkDirty();
}

const std::vector<FrameRecord*>& DrawingList() {
  if (s_cache.stale)
    Rebuild();
  return s_cache.list;
}

u32 DrawingNumber(FrameRecord* frame) {
  if (s_cache.stale)
    Rebuild();
  return frame->drawNumber;
}

bool InputEnabled() {
  return s_cache.inputCounter >= 0;
}

void CacheReset() {
  ReleaseRegistration();
  s_cache.list.clear();
  s_cache.stale = true;
  s_cache.inputCounter = 0;
}

}  // namespace IFrame

using namespace IFrame;

void FrameCacheInvalidateOrder() {
  CacheInvalidateOrder();
}

void FrameCacheInvalidateRender() {
  CacheInvalidateRender();
}

void FrameCacheRender(float elapsed) {
  CacheRender(elapsed);
}

void FrameGetDrawingList(const u32** frameIds, u32* count) {
  ASSERTMSG(count, "count");
  const std::vector<FrameRecord*>& list = DrawingList();
  s_cache.listIds.clear();
  for (FrameRecord* frame : list)
    s_cache.listIds.push_back(frame->id);
  *frameIds = s_cache.listIds.data();
  if (count)
    *count = u32(s_cache.listIds.size());
}

u32 FrameGetDrawingNumber(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  return frame ? DrawingNumber(frame) : 0;
}

void FrameEnableInput(bool enable) {
  s32 before = s_cache.inputCounter;
  s_cache.inputCounter += enable ? 1 : -1;
  if ((before < 0) != (s_cache.inputCounter < 0)) {
    // Frames hidden without input come and go, and what is under the mouse
    // changes with them.
    CacheInvalidateOrder();
    MouseMarkDirty();
  }
}

bool FrameIsInputEnabled() {
  return InputEnabled();
}

void FrameShowInterface(bool show) {
  FrameEnableInput(show);
}
