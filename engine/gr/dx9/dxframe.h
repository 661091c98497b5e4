// Frame operations of a device context: clearing, user clip planes, fog and
// haze constants, the viewport, the render target (the back buffer or a
// texture), copying and reading back the back buffer, and the light slots.
//
// Fog, haze, lights and clip planes are stored in the context for the draw
// code; the viewport is kept as fractions of the current target (y grows
// upwards in them) and mapped to pixels whenever it is applied. A texture
// target that the device's own depth buffer cannot serve (larger than the
// back buffer, or a multisampled device) shares one depth buffer that only
// grows. Results are the core's DDI_RESULT_* codes.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"
#include "engine/gr/grddi.h"

u32 IDxDeviceClear(DxDeviceContext* context, const DdiCmdClear& cmd);
// `cmd` is followed by its planes; `bytes` is the whole record.
u32 IDxDeviceSetClipPlanes(DxDeviceContext* context, const DdiCmdSetClipPlanes& cmd);
u32 IDxDeviceCopyBackBuffer(DxDeviceContext* context, const DdiCmdCopyBackBuffer& cmd);
u32 IDxDeviceSetFog(DxDeviceContext* context, const DdiCmdSetFog& cmd);
u32 IDxDeviceSetHaze(DxDeviceContext* context, const DdiCmdSetHaze& cmd);
u32 IDxDeviceReadBack(DxDeviceContext* context, const DdiCmdReadBack& cmd);
u32 IDxDeviceSetRenderTarget(DxDeviceContext* context, const DdiCmdSetRenderTarget& cmd);
u32 IDxDeviceSetViewport(DxDeviceContext* context, const DdiCmdSetViewport& cmd);
u32 IDxDeviceSetLightSlot(DxDeviceContext* context, const DdiCmdSetLight& cmd);

// Sets the stored planes on the device, each transformed by `matrix` (4 x 4,
// row-major, the plane a row vector) when given; 7 when a call failed.
u32 IDxDeviceApplyClipPlanes(DxDeviceContext* context, const float* matrix);
void IDxDeviceSetClipTransform(DxDeviceContext* context, const float* matrix, u32 frustumId);
// Maps the viewport fractions to the current target; 7 when refused.
u32 IDxDeviceApplyViewport(DxDeviceContext* context);
// The target's pixel rectangle of the fractions (tests and the draw code).
GpuViewport IDxViewportFromFractions(const float fractions[4], u32 width, u32 height);
void IDxVec4Scale(float* destination, const float* source, float factor);
// The byte size of a surface (0 for null); see IDxFormatBits.
u32 IDxSurfaceSize(CGpuSurface* surface);
// Releases the held back buffer and depth surface (present), and with
// `readBack` also the read-back surface.
void IDxFrameReleaseHeld(DxDeviceContext* context, bool readBack);
// Releases the shared render-target depth buffer (before a reset).
void IDxFrameReleaseDepthBuffer(DxDeviceContext* context);
