#include "engine/gr/dx9/dxframe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dxdevice.h"
#include "engine/gr/dx9/dxdraw.h"
#include "engine/gr/dx9/dxperf.h"
#include "engine/gr/dx9/dxstate.h"
#include "engine/gr/dx9/dxtexture.h"
#include "engine/gr/grid.h"
#include "engine/gr/img/imgfmt.h"
#include "platform/gpu/gpu_device.h"

namespace {

constexpr float kMinFogRange = 1e-4f;

void Release(CGpuSurface*& surface) {
  if (surface) {
    surface->Release();
    surface = nullptr;
  }
}

bool Failed(GpuResult result) {
  return s32(result) < 0;
}

// The pixel format of a display format, as the read-back callback gets it.
GrPixelFormat ReadBackFormat(u32 displayFormat) {
  switch (displayFormat) {
    case GPU_FMT_R8G8B8:
      return GR_FORMAT_RGB_888;
    case GPU_FMT_A8R8G8B8:
    case GPU_FMT_X8R8G8B8:
      return GR_FORMAT_ARGB_8888;
    case GPU_FMT_R5G6B5:
      return GR_FORMAT_RGB_565;
    case GPU_FMT_X1R5G5B5:
    case GPU_FMT_A1R5G5B5:
      return GR_FORMAT_ARGB_1555;
    case GPU_FMT_A4R4G4B4:
    case GPU_FMT_X4R4G4B4:
      return GR_FORMAT_ARGB_4444;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'mode.Format'");
      return GR_FORMAT_ARGB_8888;
  }
}

// Holds the device's back buffer and depth surface until present.
void HoldTargets(DxDeviceContext* context) {
  if (!context->heldBackBuffer)
    context->device->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, &context->heldBackBuffer);
  if (!context->heldDepth)
    context->device->GetDepthStencilSurface(&context->heldDepth);
}

// The depth surface a texture target of w x h draws with, or null; sets
// *result to 8 when the shared depth buffer ran out of video memory.
CGpuSurface* TargetDepth(DxDeviceContext* context, u32 w, u32 h, bool depth, u32* result) {
  if (!depth && !(context->adapter.compatFlags & COMPAT_RT_DEPTH_ALWAYS))
    return nullptr;
  if (context->backBufferWidth >= w && context->backBufferHeight >= h &&
      context->multiSampleType == GPU_MULTISAMPLE_NONE)
    return context->heldDepth;
  if (context->rtDepth && context->rtDepthWidth >= w && context->rtDepthHeight >= h)
    return context->rtDepth;
  const u32 width = std::max(context->rtDepthWidth, w);
  const u32 height = std::max(context->rtDepthHeight, h);
  IDxFrameReleaseDepthBuffer(context);
  context->device->EvictManagedResources();
  const GpuResult created = context->device->CreateDepthStencilSurface(
      width, height, context->depthFormat, GPU_MULTISAMPLE_NONE, 0, 1, &context->rtDepth);
  if (created == GPU_OK) {
    context->rtDepthWidth = width;
    context->rtDepthHeight = height;
  } else if (created == GPU_ERR_OUTOFVIDEOMEMORY) {
    *result = DDI_RESULT_OUT_OF_VIDEO_MEMORY;
  } else {
    ASSERTMSG(false, "!FAILED(result)");
  }
  return context->rtDepth;
}

// The back buffer resolved into a plain surface when the device is
// multisampled, else the back buffer itself (one more reference either way).
CGpuSurface* ResolvedBackBuffer(DxDeviceContext* context, CGpuSurface* backBuffer, u32 w, u32 h) {
  const u32 format = context->displayMode.format;
  if (context->multiSampleType == GPU_MULTISAMPLE_NONE) {
    backBuffer->AddRef();
    return backBuffer;
  }
  CGpuSurface* resolved = nullptr;
  GpuResult result =
      context->device->CreateRenderTarget(w, h, format, GPU_MULTISAMPLE_NONE, 0, 0, &resolved);
  if (Failed(result)) {
    context->device->EvictManagedResources();
    result =
        context->device->CreateRenderTarget(w, h, format, GPU_MULTISAMPLE_NONE, 0, 0, &resolved);
  }
  if (Failed(result)) {
    LogPrintfAnsi(2,
                  "Unable to create temp resolving surface for anti-aliased back buffer. (%u, %u) "
                  "%u 0x%08x",
                  w, h, format, u32(result));
    backBuffer->AddRef();
    return backBuffer;
  }
  result = context->device->StretchRect(backBuffer, nullptr, resolved, nullptr, GPU_TEXF_POINT);
  if (Failed(result)) {
    LogPrintfAnsi(2, "StretchRect to resolve surface failed. (%u, %u) %u 0x%08x", w, h, format,
                  u32(result));
    resolved->Release();
    backBuffer->AddRef();
    return backBuffer;
  }
  return resolved;
}

// Copies the back buffer into the read-back surface; *surface gets it.
u32 ReadBackBuffer(DxDeviceContext* context, CGpuSurface** surface, GrPixelFormat* format, u32* w,
                   u32* h) {
  *w = context->backBufferWidth;
  *h = context->backBufferHeight;
  if (!*w || !*h)
    return DDI_RESULT_OK;
  const u32 displayFormat = context->displayMode.format;
  *format = ReadBackFormat(displayFormat);
  if (!context->readBack || context->readBackWidth != *w || context->readBackHeight != *h ||
      context->readBackFormat != displayFormat) {
    Release(context->readBack);
    const GpuResult created = context->device->CreateOffscreenPlainSurface(
        *w, *h, displayFormat, GPU_POOL_SYSTEMMEM, &context->readBack);
    if (Failed(created)) {
      LogPrintfAnsi(2, "(%u, %u, %u)\n", *w, *h, displayFormat);
      ASSERTMSG(false, "!FAILED(result)");
      return DDI_RESULT_FAILED;
    }
    context->readBackWidth = *w;
    context->readBackHeight = *h;
    context->readBackFormat = displayFormat;
  }
  CGpuSurface* backBuffer = nullptr;
  if (context->device->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, &backBuffer) != GPU_OK)
    return DDI_RESULT_FAILED;
  CGpuSurface* source = ResolvedBackBuffer(context, backBuffer, *w, *h);
  const GpuResult copied = context->device->GetRenderTargetData(source, context->readBack);
  source->Release();
  backBuffer->Release();
  if (copied == GPU_ERR_DEVICELOST)
    return DDI_RESULT_DEVICE_LOST_SKIPPED;
  if (copied == GPU_ERR_NOTAVAILABLE)
    return DDI_RESULT_INVALID_STATE;
  if (Failed(copied))
    return DDI_RESULT_FAILED;
  context->readBack->AddRef();
  *surface = context->readBack;
  return DDI_RESULT_OK;
}

}  // namespace

void IDxVec4Scale(float* destination, const float* source, float factor) {
  for (u32 i = 0; i < 4; ++i)
    destination[i] = source[i] * factor;
}

u32 IDxSurfaceSize(CGpuSurface* surface) {
  if (!surface)
    return 0;
  GpuSurfaceDesc desc = {};
  surface->GetDesc(&desc);
  return u32(u64(IDxFormatBits(desc.format)) * desc.width * desc.height / 8);
}

void IDxFrameReleaseHeld(DxDeviceContext* context, bool readBack) {
  Release(context->heldBackBuffer);
  Release(context->heldDepth);
  if (readBack)
    Release(context->readBack);
}

void IDxFrameReleaseDepthBuffer(DxDeviceContext* context) {
  Release(context->rtDepth);
  context->rtDepthWidth = context->rtDepthHeight = 0;
}

u32 IDxDeviceClear(DxDeviceContext* context, const DdiCmdClear& cmd) {
  ASSERTMSG(context && context->device, "context->device");
  if (!context || !context->device)
    return DDI_RESULT_BAD_ARGUMENT;
  if (IDxDeviceBeginScene(context) != DDI_RESULT_OK)
    return DDI_RESULT_DEVICE_LOST_SKIPPED;
  u32 flags = 0;
  if ((cmd.flags & 0x1) || (context->devRenderTarget == DDI_INVALID_ID &&
                            (context->adapter.compatFlags & COMPAT_ALWAYS_CLEAR)))
    flags |= GPU_CLEAR_TARGET;
  if (cmd.flags & 0x2) {
    ASSERTMSG(!context->depthDisabled, "!context->depthDisabled");
    flags |= GPU_CLEAR_ZBUFFER;
  }
  if ((cmd.flags & 0x4) && context->stencil) {
    ASSERTMSG(!context->depthDisabled, "!context->depthDisabled");
    flags |= GPU_CLEAR_STENCIL;
  }
  context->device->Clear(0, nullptr, flags, cmd.color, 1.0f, 0);
  return DDI_RESULT_OK;
}

u32 IDxDeviceSetClipPlanes(DxDeviceContext* context, const DdiCmdSetClipPlanes& cmd) {
  ASSERTMSG(context && context->device, "context->device");
  if (!context || !context->device)
    return DDI_RESULT_BAD_ARGUMENT;
  // The planes follow the fixed part; the record's size bounds them.
  const u32 room = cmd.hdr.size > sizeof(cmd) ? (cmd.hdr.size - u32(sizeof(cmd))) / 16 : 0;
  ASSERTMSG(cmd.count <= room, "cmd.count <= planes in the record");
  const u32 count = std::min(cmd.count, room);
  const auto* planes = reinterpret_cast<const float*>(&cmd + 1);
  context->clipPlanes.assign(planes, planes + count * 4);
  if (cmd.applyNow && !context->devLost)
    IDxDeviceApplyClipPlanes(context, nullptr);
  return DDI_RESULT_OK;
}

u32 IDxDeviceApplyClipPlanes(DxDeviceContext* context, const float* matrix) {
  const u32 count = u32(context->clipPlanes.size() / 4);
  context->clipPlaneCount = count;
  if (context->adapter.compatFlags & COMPAT_NO_CLIP_PLANES)
    return DDI_RESULT_OK;
  if (!matrix)
    context->frustumId = DDI_INVALID_ID;
  bool failed = false;
  for (u32 i = 0; i < count; ++i) {
    const float* p = &context->clipPlanes[i * 4];
    float plane[4];
    if (matrix) {
      for (u32 j = 0; j < 4; ++j)
        plane[j] =
            p[0] * matrix[j] + p[1] * matrix[4 + j] + p[2] * matrix[8 + j] + p[3] * matrix[12 + j];
    } else {
      std::memcpy(plane, p, sizeof(plane));
    }
    failed |= Failed(context->device->SetClipPlane(i, plane));
  }
  const u32 mask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
  failed |= Failed(context->device->SetRenderState(GPU_RS_CLIPPLANEENABLE, mask));
  return failed ? DDI_RESULT_INVALID_STATE : DDI_RESULT_OK;
}

void IDxDeviceSetClipTransform(DxDeviceContext* context, const float* matrix, u32 frustumId) {
  ASSERTMSG(frustumId == DDI_INVALID_ID || matrix, "frustumId == DDI_INVALID_ID || matrix");
  context->frustumId = frustumId;
  IDxDeviceApplyClipPlanes(context, matrix);
}

u32 IDxDeviceSetFog(DxDeviceContext* context, const DdiCmdSetFog& cmd) {
  context->fogEnabled = cmd.end != 0 && cmd.end >= cmd.start;
  if (!context->fogEnabled)
    return DDI_RESULT_OK;
  // Start equal to end is a sharp edge: a tiny range keeps the scale finite,
  // where an infinite one would make the fog at the end distance inf - inf.
  const float range = std::max(cmd.end - cmd.start, kMinFogRange);
  context->fogConstants[0] = cmd.start;
  context->fogConstants[1] = cmd.end;
  context->fogConstants[2] = 1.0f / range;
  context->fogConstants[3] = cmd.end / range;
  context->fogColor[0] = float((cmd.color >> 16) & 0xFF) / 255.0f;
  context->fogColor[1] = float((cmd.color >> 8) & 0xFF) / 255.0f;
  context->fogColor[2] = float(cmd.color & 0xFF) / 255.0f;
  context->fogColor[3] = 1.0f;
  context->fogColorWord = cmd.color;
  return DDI_RESULT_OK;
}

u32 IDxDeviceSetHaze(DxDeviceContext* context, const DdiCmdSetHaze& cmd) {
  if (context->adapter.compatFlags & COMPAT_NO_HAZE)
    return DDI_RESULT_OK;
  context->hazeEnabled = cmd.end > cmd.start;
  if (context->hazeEnabled) {
    const float range = cmd.end - cmd.start;
    context->hazeConstants[0] = cmd.start;
    context->hazeConstants[1] = 1.0f / (2.0f * range);
    context->hazeConstants[2] = 1.0f / range;
    context->hazeConstants[3] = cmd.end / range;
  }
  return DDI_RESULT_OK;
}

GpuViewport IDxViewportFromFractions(const float f[4], u32 width, u32 height) {
  const auto round = [](float v) { return s32(std::lround(v)); };
  const float w = float(width), h = float(height);
  const s32 x = round(f[0] * w);
  const s32 y = round((1.0f - f[3]) * h);
  GpuViewport viewport = {};
  viewport.x = u32(std::max(x, 0));
  viewport.y = u32(std::max(y, 0));
  viewport.width = u32(std::max(round(f[2] * w) - x, 0));
  viewport.height = u32(std::max(round((1.0f - f[1]) * h) - y, 0));
  viewport.minZ = 0.0f;
  viewport.maxZ = 1.0f;
  return viewport;
}

u32 IDxDeviceApplyViewport(DxDeviceContext* context) {
  ASSERTMSG(context->device, "context->device");
  u32 width = context->backBufferWidth;
  u32 height = context->backBufferHeight;
  if (context->devRenderTarget != DDI_INVALID_ID) {
    u32 w = 0, h = 0;
    if (IDxTextureGetSize(context, context->devRenderTarget, &w, &h)) {
      width = w;
      height = h;
    }
  }
  if (s32(width) < 0 || s32(height) < 0) {
    LogPrintfAnsi(2, "rt 0x%x, width %u, height %u, bb width %u, bb height %u",
                  context->devRenderTarget, width, height, context->backBufferWidth,
                  context->backBufferHeight);
    ASSERTMSG(s32(width) >= 0, "(int)width >= 0");
    ASSERTMSG(s32(height) >= 0, "(int)height >= 0");
  }
  const GpuViewport viewport = IDxViewportFromFractions(context->viewport, width, height);
  return context->device->SetViewport(&viewport) == GPU_OK ? DDI_RESULT_OK
                                                           : DDI_RESULT_INVALID_STATE;
}

u32 IDxDeviceSetViewport(DxDeviceContext* context, const DdiCmdSetViewport& cmd) {
  context->viewport[0] = cmd.x0;
  context->viewport[1] = cmd.y0;
  context->viewport[2] = cmd.x1;
  context->viewport[3] = cmd.y1;
  if (!cmd.applyNow)
    return DDI_RESULT_OK;
  ASSERTMSG(context->device, "context->device");
  if (!context->device)
    return DDI_RESULT_BAD_ARGUMENT;
  if (context->devLost)
    return DDI_RESULT_OK;
  IDxDeviceApplyViewport(context);
  return DDI_RESULT_OK;
}

u32 IDxDeviceSetRenderTarget(DxDeviceContext* context, const DdiCmdSetRenderTarget& cmd) {
  ASSERTMSG(context->device, "context->device");
  if (!context->device)
    return DDI_RESULT_BAD_ARGUMENT;
  if (context->devLost)
    return DDI_RESULT_DEVICE_LOST_SKIPPED;
  HoldTargets(context);
  context->devRenderTarget = cmd.textureId;
  if (cmd.textureId == DDI_INVALID_ID) {
    context->depthDisabled = false;
    context->device->SetRenderTarget(0, context->heldBackBuffer);
    context->device->SetDepthStencilSurface(context->heldDepth);
    IDxDeviceApplyViewport(context);
    return DDI_RESULT_OK;
  }
  CGpuSurface* surface = nullptr;
  u32 format = 0, w = 0, h = 0;
  const u32 got =
      IDxTextureGetSurface(context, cmd.textureId, false, true, &format, &w, &h, &surface);
  if (!surface)
    return got;
  context->depthDisabled = !cmd.useDepthBuffer;
  u32 result = DDI_RESULT_OK;
  CGpuSurface* depth = TargetDepth(context, w, h, cmd.useDepthBuffer != 0, &result);
  if (context->device->SetRenderTarget(0, surface) == GPU_ERR_DRIVERINTERNALERROR) {
    surface->Release();
    context->needsReset = true;
    return DDI_RESULT_DEVICE_LOST;
  }
  context->device->SetDepthStencilSurface(depth);
  surface->Release();
  IDxDeviceApplyViewport(context);
  return result;
}

u32 IDxDeviceCopyBackBuffer(DxDeviceContext* context, const DdiCmdCopyBackBuffer& cmd) {
  if (!context->device)
    return DDI_RESULT_BAD_ARGUMENT;
  if (context->devLost)
    return DDI_RESULT_DEVICE_LOST_SKIPPED;
  IDxDeviceEndScene(context);
  ASSERTMSG(context->devRenderTarget == DDI_INVALID_ID,
            "context->devRenderTarget == DDI_INVALID_ID");
  CGpuSurface* backBuffer = nullptr;
  context->device->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, &backBuffer);
  CGpuSurface* surface = nullptr;
  u32 format = 0, w = 0, h = 0;
  IDxTextureGetSurface(context, cmd.textureId, false, false, &format, &w, &h, &surface);
  u32 result = DDI_RESULT_INVALID_STATE;
  if (backBuffer && surface && w == context->backBufferWidth && h == context->backBufferHeight) {
    const GpuResult copied =
        context->device->StretchRect(backBuffer, nullptr, surface, nullptr, GPU_TEXF_NONE);
    if (copied == GPU_ERR_DEVICELOST) {
      result = DDI_RESULT_DEVICE_LOST_SKIPPED;
    } else if (Failed(copied)) {
      GpuSurfaceDesc desc = {};
      surface->GetDesc(&desc);
      LogPrintfAnsi(2, "Failed to copy %u to %u.\n", context->displayMode.format, desc.format);
      ASSERTMSG(false, "!FAILED(result)");
    } else {
      result = DDI_RESULT_OK;
    }
  }
  Release(surface);
  Release(backBuffer);
  return result;
}

u32 IDxDeviceReadBack(DxDeviceContext* context, const DdiCmdReadBack& cmd) {
  if (!context->device)
    return DDI_RESULT_BAD_ARGUMENT;
  if (context->devLost)
    return DDI_RESULT_DEVICE_LOST_SKIPPED;
  IDxDeviceEndScene(context);
  // Read-backs show the performance display as the screen does.
  IDxPerfDisplayOverlay(context);
  CGpuSurface* surface = nullptr;
  GrPixelFormat format = GR_FORMAT_ARGB_8888;
  u32 w = 0, h = 0;
  u32 result;
  if (context->devRenderTarget == DDI_INVALID_ID) {
    result = ReadBackBuffer(context, &surface, &format, &w, &h);
    if (!w || !h)
      return result;
  } else {
    u32 textureFormat = 0;
    result = IDxTextureGetSurface(context, context->devRenderTarget, true, false, &textureFormat,
                                  &w, &h, &surface);
    if (result != DDI_RESULT_OK)
      return result;
    if (!w || !h) {
      Release(surface);
      return DDI_RESULT_OK;
    }
    format = GrPixelFormat(textureFormat);
  }
  const Coord2u destDims = {cmd.width, cmd.height};
  const Coord2u sourceDims = {w, h};
  GpuLockedRect locked = {};
  if (surface && surface->LockRect(&locked, nullptr, GPU_LOCK_READONLY) == GPU_OK) {
    cmd.convert(cmd.destBits, GrPixelFormat(cmd.destFormat), destDims, locked.bits, format,
                sourceDims, u32(locked.pitch));
    const GpuResult unlocked = surface->UnlockRect();
    ASSERTMSG(unlocked == GPU_OK, "!FAILED(result)");
  } else {
    // The callback zeroes the destination; the caller must not take that
    // for a picture.
    cmd.convert(cmd.destBits, GrPixelFormat(cmd.destFormat), destDims, nullptr, format, sourceDims,
                0);
    if (result == DDI_RESULT_OK)
      result = DDI_RESULT_FAILED;
  }
  Release(surface);
  return result;
}

u32 IDxDeviceSetLightSlot(DxDeviceContext* context, const DdiCmdSetLight& cmd) {
  ASSERTMSG(cmd.slot < DX_LIGHT_SLOTS, "cmd.slot < 32");
  if (cmd.slot >= DX_LIGHT_SLOTS)
    return DDI_RESULT_OK;
  DxLightSlot& slot = context->lights[cmd.slot];
  slot.type = cmd.lightType;
  for (u32 i = 0; i < 3; ++i) {
    slot.vector[i] = cmd.vector[i];
    slot.color[i] = cmd.color[2 - i];
    slot.ambient[i] = cmd.ambient[2 - i];
  }
  slot.zero0 = slot.zero1 = 0;
  slot.rangeScale = 32.0f / cmd.farDistance;
  slot.range = std::min(cmd.farDistance, 1e19f);
  return DDI_RESULT_OK;
}
