// The performance display: the core's performance graphs drawn over the
// frame at present time, with their titles and series labels.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"
#include "engine/gr/grddi.h"

void IDxPerfDisplayDraw(DxDeviceContext* context);
void IDxPerfDisplayDestroy(DxDeviceContext* context);
// Command 30: one sample of every series of a graph.
u32 IDxPerfDisplaySample(DxDeviceContext* context, const DdiCmdPerfGraphSample& cmd);
// Command 28 for id type 6.
void IDxPerfDisplayReleaseGraph(DxDeviceContext* context, u32 graphId);
