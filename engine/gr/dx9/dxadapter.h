// Adapters, display modes and video memory.
//
// Binding builds one DxAdapterInfo per adapter that offers a hardware device
// with hardware rasterization: its compatibility flags (dxcompat.h), the
// capability bits the core sees as GR_METRIC_CAPS, its limits, multisample
// support and video memory. Indexes of the enumeration commands refer to
// this list, not to the device's adapter ordinals. The video-memory figure
// is taken once per process, from the first adapter.
#pragma once

#include <functional>

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"
#include "engine/gr/grddi.h"

class CGpuFactory;
struct GpuCaps;

// Answers whether multisample type `type` (2, 3, 4, 8 samples, or 1 for
// non-maskable) is available, and its quality levels.
using DxMultisampleProbe = std::function<bool(u32 type, u32* qualityLevels)>;

// The capability bits and limits of a record whose compatibility flags and
// vendor id are set, from the device's caps: the steps after the
// compatibility table. `videoMemory` is not touched.
void DxAdapterApplyCaps(const GpuCaps& caps, const DxMultisampleProbe& probe,
                        DxAdapterInfo* adapter);

void IDxAdapterEnumAll(CGpuFactory* factory);
bool IDxAdapterAdd(CGpuFactory* factory, u32 ordinal, u32 deviceType);
u32 IDxAdapterCount();
bool IDxAdapterGet(u32 index, DxAdapterInfo* destination);
void IDxAdapterListFree();
// The figure of video memory of the device's first adapter (the stand-in of
// the system's diagnostics).
u64 IDxVidMemFromDxDiag(CGpuFactory* factory);
// Forgets the figure taken once per process (tests that change adapters).
void IDxAdapterForgetVideoMemory();

u32 IDxAdapterEnumCommand(const DdiCmdEnumAdapter& cmd);
u32 IDxModeEnumCommand(const DdiCmdEnumMode& cmd);
