// The graphics device of a context: creation from the core's modes and
// metrics, reset with a depth-format fallback (D24S8, then D16), present
// with an optional frame cap, and recovery from a lost device.
//
// A lost device (present answered "device lost", or a create/reset failed)
// is rebuilt by the next update that rebuilds; a successful reset of an
// existing device queues window message 0x8001 and tells the core, which
// counts the reset and skips its next present. A driver-internal error seen
// during a frame is reported as window message 0x8000 after the present.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"
#include "engine/gr/grddi.h"

// Window messages the back end queues for the game.
constexpr u32 DX_MSG_DRIVER_ERROR = 0x8000;
constexpr u32 DX_MSG_DEVICE_RESET = 0x8001;

// Pending-change bits the back end raises itself.
constexpr u32 DX_UPDATE_RESTORE = 0x80;
constexpr u32 DX_UPDATE_DISPLAY_CHANGE = 0x2005;
constexpr u32 DX_UPDATE_REBUILD = 0x2B8D;

u32 IDxDeviceCreate(DxDeviceContext* context, u32 adapterIndex);
u32 IDxDeviceDestroy(DxDeviceContext* context);
bool IDxDeviceUpdate(DxDeviceContext* context, u32 bits);
bool IDxDeviceReset(DxDeviceContext* context);
u32 IDxDeviceBeginScene(DxDeviceContext* context);
void IDxDeviceEndScene(DxDeviceContext* context);
void IDxDeviceReleaseTargets(DxDeviceContext* context, bool all);
void IDxDeviceReleaseResources(DxDeviceContext* context, bool all);
// Whether a display or back-buffer format has 32 bits a pixel.
bool IDxIs32BitFormat(u32 format);
// Sets the device's gamma ramp from GR_METRIC_GAMMA (16.16 fixed point; 0
// is 1.0) when the adapter has a ramp and the metric is present.
void IDxDeviceSetGamma(DxDeviceContext* context);
// Whether an update runs (the window procedure ignores what it causes).
bool& IDxUpdating();

u32 IDxDeviceDisableCaps(DxDeviceContext* context, const DdiCmdDisableCaps& cmd);
u32 IDxDeviceDriverReport(DxDeviceContext* context, const DdiCmdGetDescription& cmd);
u32 IDxDeviceResetCommand(DxDeviceContext* context);
u32 IDxDevicePresent(DxDeviceContext* context, const DdiCmdPresent& cmd);
u32 IDxDeviceApplyChanges(DxDeviceContext* context, const DdiCmdUpdate& cmd);
