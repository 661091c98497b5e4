// Draw batches: command 21 with its material (22), geometry (23, 24) and
// shader (25) sub-records, drawn pass by pass of each material shader.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"
#include "engine/gr/grddi.h"

u32 IDxDrawBatch(DxDeviceContext* context, const DdiCmdDrawBatch& batch);
// The draw-state cache back to its values after a device creation or reset.
void IDxDrawResetState(DxDeviceContext* context);
// Forgets the vertex format last declared (another drawer set its own).
void IDxDrawForgetVertexFormat(DxDeviceContext* context);
// After another drawer used the device: forget every cached draw state.
void IDxDrawClearState(DxDeviceContext* context);
void IDxDrawDestroy(DxDeviceContext* context);
