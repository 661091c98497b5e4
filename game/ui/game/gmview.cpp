// The game view's frame.
#include "game/ui/game/gmview.h"

#include "game/ui/game/gmviewkey.h"
#include "game/ui/game/gmviewmsg.h"

namespace {

GmViewState s_state;

}  // namespace

GmViewState* GmViewGetState() {
  return &s_state;
}

void GmViewGetScreenSize(u32 out[2]) {
  out[0] = s_state.screenSize[0];
  out[1] = s_state.screenSize[1];
}

u32 GmViewProc(const FrameMsgHeader*, void*, void*) {
  return 0;
}

// ---- hooks ----------------------------------------------------------------------

void GmViewHookRegisterMessages(u32 frame) {
  GmViewRegisterMessages(frame);
}
u32 GmViewHookUiMessage(u32 frame, u32 msgId, void* msg, void* param) {
  return GmViewOnUiMessage(frame, msgId, msg, param);
}
void GmViewHookBindKeys(u32 frame) {
  GmViewBindKeys(frame);
}
u32 GmViewHookKeyDown(u32 frame, const FrameKeyMsg* key) {
  return GmViewOnKeyDown(frame, key);
}
u32 GmViewHookKeyUp(u32 frame, const FrameKeyMsg* key) {
  return GmViewOnKeyUp(frame, key);
}
void GmViewHookUpdateNameFilter() {
  GmViewUpdateNameFilter();
}
