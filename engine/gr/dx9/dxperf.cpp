#include "engine/gr/dx9/dxperf.h"

void IDxPerfDisplayDraw(DxDeviceContext* context) {
  (void)context;
}

void IDxPerfDisplayDestroy(DxDeviceContext* context) {
  context->perfDisplay = nullptr;
}

u32 IDxPerfDisplaySample(DxDeviceContext* context, const DdiCmdPerfGraphSample& cmd) {
  (void)context;
  (void)cmd;
  return DDI_RESULT_OK;
}

void IDxPerfDisplayReleaseGraph(DxDeviceContext* context, u32 graphId) {
  (void)context;
  (void)graphId;
}
