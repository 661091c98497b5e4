// Drawing order: every visible frame with its drawing number, the order in
// which the frames are drawn and, read backward, hit by the mouse. The list
// is rebuilt lazily after the tree's visibility or order changed. Also the
// UI input counter that leaves some frames out while input is disabled.
#include <algorithm>

#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"

namespace IFrame {

namespace {

struct CacheState {
  u32 frameCount = 0;
  std::vector<FrameRecord*> list;
  bool stale = true;
  s32 inputCounter = 0;
};
CacheState s_cache;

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

void CacheConstruct(FrameRecord* frame) {
  frame->drawNumber = 0;
  ++s_cache.frameCount;
  s_cache.stale = true;
}

void CacheTeardown(FrameRecord*) {
  s_cache.stale = true;
  ASSERTMSG(s_cache.frameCount, "s_cacheCount");
  if (s_cache.frameCount && !--s_cache.frameCount)
    s_cache.list = std::vector<FrameRecord*>();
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
  s_cache.list.clear();
  s_cache.stale = true;
  s_cache.inputCounter = 0;
}

}  // namespace IFrame

using namespace IFrame;

void FrameCacheInvalidateOrder() {
  CacheInvalidateOrder();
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
