// The game view's frame.
#include "game/ui/game/gmview.h"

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

void GmViewHookRegisterMessages(u32) {}
u32 GmViewHookUiMessage(u32, u32, void*, void*) {
  return 0;
}
void GmViewHookBindKeys(u32) {}
u32 GmViewHookKeyDown(u32, const FrameKeyMsg*) {
  return 0;
}
u32 GmViewHookKeyUp(u32, const FrameKeyMsg*) {
  return 0;
}
void GmViewHookUpdateNameFilter() {}
