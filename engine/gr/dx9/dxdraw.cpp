#include "engine/gr/dx9/dxdraw.h"

#include "engine/gr/dx9/dxexec.h"

u32 IDxDrawBatch(DxDeviceContext* context, const DdiCmdDrawBatch& batch) {
  (void)context;
  (void)batch;
  return DDI_RESULT_NOT_SUPPORTED_YET;
}
void IDxDrawResetState(DxDeviceContext* context) { (void)context; }
void IDxDrawForgetVertexFormat(DxDeviceContext* context) { (void)context; }
void IDxDrawClearState(DxDeviceContext* context) { (void)context; }
void IDxDrawDestroy(DxDeviceContext* context) { (void)context; }
