#include "engine/gr/dx9/dxdevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/ime/imeinput.h"
#include "base/os/input/osinput.h"
#include "engine/gr/dx9/dxadapter.h"
#include "engine/gr/dx9/dxbind.h"
#include "engine/gr/dx9/dxbuffer.h"
#include "engine/gr/dx9/dxdecl.h"
#include "engine/gr/dx9/dxdraw.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/dx9/dxframe.h"
#include "engine/gr/dx9/dxperf.h"
#include "engine/gr/dx9/dxshader.h"
#include "engine/gr/dx9/dxstate.h"
#include "engine/gr/dx9/dxtexture.h"
#include "engine/gr/dx9/dxwindow.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grid.h"
#include "engine/gr/grperf.h"
#include "platform/gpu/gpu_device.h"
#include "platform/present/present.h"
#include "platform/sys/clock.h"
#include "platform/sys/event.h"
#include "platform/window/window.h"

namespace {

bool s_updating = false;

// Capability bits command 6 may withdraw.
constexpr u32 kAllowDisable = GR_CAPS_VS_1_1 | GR_CAPS_VS_CONSTANTS | GR_CAPS_PS_1_1;

bool GetMetric(const DxDeviceContext* context, u32 metric, u32* value) {
  return IDxCallbacksChecked().deviceGetMetric(context->deviceId, metric, value);
}

u32 MetricOr(const DxDeviceContext* context, u32 metric, u32 fallback) {
  u32 value = fallback;
  return GetMetric(context, metric, &value) ? value : fallback;
}

void SetMetricAllModes(const DxDeviceContext* context, u32 metric, u32 value) {
  for (u32 mode = 0; mode < GR_MODES; ++mode)
    IDxCallbacksChecked().deviceSetModeMetric(context->deviceId, mode, metric, value, 0);
}

void ReportMetric(const DxDeviceContext* context, u32 metric, u32 value) {
  if (context->devMode < GR_MODES)
    IDxCallbacksChecked().deviceSetModeMetric(context->deviceId, context->devMode, metric, value,
                                              0);
}

// 100 ns units of the platform clock.
u64 Now100ns() {
  const u64 frequency = SysPerfFrequency();
  const u64 counter = SysPerfCounter();
  return frequency
             ? counter / frequency * 10000000ull + counter % frequency * 10000000ull / frequency
             : 0;
}

void ReportCaps(DxDeviceContext* context) {
  ReportMetric(context, GR_METRIC_CAPS,
               context->adapter.devCaps | (context->stencil ? GR_CAPS_STENCIL : 0));
}

bool CreateDevice(DxDeviceContext* context, u32 flags, GpuPresentParams* params) {
  CGpuFactory* factory = IDxGetD3D();
  CGpuDevice* device = nullptr;
  if (!factory || factory->CreateDevice(context->adapter.ordinal, context->adapter.deviceType,
                                        context->presentTarget, flags, params, &device) != GPU_OK) {
    context->device = nullptr;
    return false;
  }
  context->device = device;
  IDxBindNoteDevice(*device);
  const u32 memory = u32(std::min<u64>(context->adapter.videoMemory, 0xFFFFFFFFu));
  SetMetricAllModes(context, GR_METRIC_VIDEO_MEMORY, memory);
  SetMetricAllModes(context, GR_METRIC_PERF_HINT0, context->adapter.perfHint[0]);
  SetMetricAllModes(context, GR_METRIC_PERF_HINT1, context->adapter.perfHint[1]);
  SetMetricAllModes(context, GR_METRIC_DEVICE_ID, context->adapter.deviceId);
  SetMetricAllModes(context, GR_METRIC_VENDOR_ID, context->adapter.vendorId);
  static bool reported = false;
  if (!reported) {
    reported = true;
    GpuAdapterIdentifier id = {};
    const GpuResult result = factory->GetAdapterIdentifier(context->adapter.ordinal, 0, &id);
    ASSERTMSG(result == GPU_OK, "!FAILED(result)");
    const u64 v = id.driverVersion;
    char text[1024];
    std::snprintf(text, sizeof(text),
                  "VendorId    = 0x%04x\r\nDeviceId    = 0x%04x\r\nVersion     = "
                  "%u.%u.%04u.%04u\r\nDescription = %s\r\nCompat      = 0x%08x\r\nVidMem      "
                  "= %u MB\r\n",
                  id.vendorId, id.deviceId, u32(v >> 48), u32(v >> 32) & 0xFFFF,
                  u32(v >> 16) & 0xFFFF, u32(v) & 0xFFFF, id.description,
                  context->adapter.compatFlags,
                  u32((context->adapter.videoMemory + 0x80000) >> 20));
    ErrorReportSection("DirectX Device Info", text);
  }
  return true;
}

}  // namespace

bool& IDxUpdating() {
  return s_updating;
}

bool IDxIs32BitFormat(u32 format) {
  return format == GPU_FMT_R8G8B8 || format == GPU_FMT_A8R8G8B8 || format == GPU_FMT_X8R8G8B8;
}

void IDxDeviceSetGamma(DxDeviceContext* context) {
  u32 metric = 0;
  if (!context->device || !(context->adapter.devCaps & GR_CAPS_GAMMA_RAMP) ||
      !GetMetric(context, GR_METRIC_GAMMA, &metric))
    return;
  const float gamma = metric ? float(metric) / 65536.0f : 1.0f;
  GpuGammaRamp current = {};
  context->device->GetGammaRamp(0, &current);
  GpuGammaRamp ramp = {};
  for (u32 i = 0; i < 256; ++i) {
    const float level = std::floor(65535.0f * std::pow(float(i) / 255.0f, 1.0f / gamma));
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = u16(level);
  }
  // An unchanged ramp differs in its last entry's lowest bit, so that the
  // driver sees a change.
  if (std::memcmp(&ramp, &current, sizeof(ramp)) == 0) {
    ramp.red[255] ^= 1;
    ramp.green[255] ^= 1;
    ramp.blue[255] ^= 1;
  }
  context->device->SetGammaRamp(0, GPU_SGR_NO_CALIBRATION, &ramp);
}

u32 IDxDeviceCreate(DxDeviceContext* context, u32 adapterIndex) {
  context->devMode = GR_MODE_HIDDEN;
  if (!IDxBindAddRef())
    return DDI_RESULT_NO_D3D;
  if (!IDxAdapterGet(adapterIndex, &context->adapter))
    return DDI_RESULT_BAD_ARGUMENT;
  if (!IDxDeviceWindowCreate(context))
    return DDI_RESULT_BAD_ARGUMENT;
  ++IDxVisibleDeviceCount();
  context->viewport[0] = context->viewport[1] = 0;
  context->viewport[2] = context->viewport[3] = 1;
  context->frameCounter = 1;
  context->frustumId = context->cursorTexture = context->devRenderTarget = DDI_INVALID_ID;
  context->devMode = GR_MODE_WINDOWED;
  if (context->adapter.devCaps & GR_CAPS_VS_1_1)
    context->bonePalette = (context->adapter.vsConstants - 53) / 3;
  return DDI_RESULT_OK;
}

u32 IDxDeviceDestroy(DxDeviceContext* context) {
  ASSERTMSG(!s_updating, "!s_updating");
  s_updating = true;
  IDxDeviceReleaseResources(context, true);
  IDxDeviceReleaseTargets(context, true);
  if (context->devWindow) {
    IDxDeviceDestroyWindow(context);
  } else {
    ASSERTMSG(context->devMode == GR_MODE_HIDDEN, "context->devMode == GR_MODE_HIDDEN");
  }
  delete context->stateCache;
  context->stateCache = nullptr;
  IDxDrawDestroy(context);
  s_updating = false;
  IDxBindRelease();
  return DDI_RESULT_OK;
}

void IDxDeviceReleaseResources(DxDeviceContext* context, bool all) {
  // The hardware cursor belongs to the window, not to the device: a reset
  // keeps it (destroyed at every reset, it came back only with a size or
  // mode change, and other rebuilds left the game without its cursor).
  if (all) {
    IDxDeviceDestroyCursor(context);
    IDxShaderDestroyAll(context);
  }
  IDxReleaseVertexDeclarations(context);
  IDxBufferReleaseAll(context);
  IDxTextureReleaseAll(context, all);
  IDxFrameReleaseDepthBuffer(context);
}

void IDxDeviceReleaseTargets(DxDeviceContext* context, bool all) {
  IDxFrameReleaseHeld(context, true);
  if (all)
    IDxPerfDisplayDestroy(context);
  if (all && context->device) {
    context->device->Release();
    context->device = nullptr;
  }
}

void IDxDeviceEndScene(DxDeviceContext* context) {
  if (!context->inScene)
    return;
  if (context->device)
    context->device->EndScene();
  context->inScene = false;
}

u32 IDxDeviceBeginScene(DxDeviceContext* context) {
  if (context->inScene)
    return DDI_RESULT_OK;
  if (context->devLost && !IDxDeviceUpdate(context, DX_UPDATE_RESTORE))
    return DDI_RESULT_DEVICE_LOST_SKIPPED;
  ASSERTMSG(context->device, "context->device");
  if (!context->device || context->device->BeginScene() != GPU_OK)
    return DDI_RESULT_DEVICE_LOST_SKIPPED;
  context->inScene = true;
  return DDI_RESULT_OK;
}

bool IDxDeviceReset(DxDeviceContext* context) {
  IDxDeviceReleaseResources(context, false);
  const u32 compat = context->adapter.compatFlags;
  const bool fullScreen = context->devMode == GR_MODE_FULLSCREEN;
  GpuPresentParams params = {};
  u32 refresh = 0;
  if (fullScreen) {
    const u32 defaultBits = IDxIs32BitFormat(context->desktopMode.format) ? 32 : 16;
    const u32 bits = MetricOr(context, GR_METRIC_COLOR_BITS, defaultBits) > 16 ? 32 : 16;
    ReportMetric(context, GR_METRIC_COLOR_BITS, bits);
    params.backBufferFormat = bits == 32 ? GPU_FMT_X8R8G8B8 : GPU_FMT_R5G6B5;
    refresh = MetricOr(context, GR_METRIC_REFRESH, 0);
  } else {
    params.backBufferFormat = context->desktopMode.format;
  }
  const u32 level = MetricOr(context, GR_METRIC_MULTISAMPLE, 0);
  if (!(compat & COMPAT_NO_MULTISAMPLE) && level && level <= 4) {
    static constexpr u32 kTypes[5] = {GPU_MULTISAMPLE_NONE, 2, 3, 4, 8};
    if (context->adapter.nonMaskableOnly && context->adapter.msaaQuality) {
      params.multiSampleType = GPU_MULTISAMPLE_NONMASKABLE;
      params.multiSampleQuality = context->adapter.msaaQuality[level];
    } else {
      params.multiSampleType = kTypes[level];
    }
  }
  // Dialog mode belongs to operating systems before version 6; this one
  // reports 6.1, so it stays off.
  ImeSetCandidateUiHidden(fullScreen);
  const s32 width = context->clientRect[2] - context->clientRect[0];
  const s32 height = context->clientRect[3] - context->clientRect[1];
  params.backBufferWidth = u32(std::max(width, 1));
  params.backBufferHeight = u32(std::max(height, 1));
  params.backBufferCount = 0;
  params.swapEffect = GPU_SWAPEFFECT_DISCARD;
  params.target = context->presentTarget;
  params.windowed = fullScreen ? 0 : 1;
  params.enableAutoDepthStencil = 1;
  params.fullScreenRefreshRate = fullScreen ? refresh : 0;
  u32 vsync = 0;
  params.presentationInterval = !GetMetric(context, GR_METRIC_VSYNC, &vsync)
                                    ? GPU_PRESENT_INTERVAL_DEFAULT
                                : vsync ? GPU_PRESENT_INTERVAL_ONE
                                        : GPU_PRESENT_INTERVAL_IMMEDIATE;
  u32 depthFormats[2] = {GPU_FMT_D24S8, GPU_FMT_D16};
  u32 attempts = 2;
  if (!fullScreen && (compat & COMPAT_WINDOWED_DEPTH16)) {
    depthFormats[0] = GPU_FMT_D16;
    attempts = 1;
  }
  const bool existed = context->device != nullptr;
  u32 succeeded = attempts;
  if (existed) {
    IDxDeviceReleaseTargets(context, false);
    for (u32 i = 0; i < attempts && succeeded == attempts; ++i) {
      params.autoDepthStencilFormat = depthFormats[i];
      context->device->TestCooperativeLevel();
      if (context->device->Reset(&params) == GPU_OK)
        succeeded = i;
    }
  } else {
    const bool software = (compat & COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING) ||
                          !(context->adapter.devCaps & GR_CAPS_VS_1_1);
    const u32 processing =
        software ? GPU_CREATE_SOFTWARE_VERTEXPROCESSING : GPU_CREATE_HARDWARE_VERTEXPROCESSING;
    for (u32 i = 0; i < attempts && succeeded == attempts; ++i) {
      params.autoDepthStencilFormat = depthFormats[i];
      GpuPresentParams tried = params;
      if (context->adapter.deviceType == GPU_DEVTYPE_HAL) {
        if (CreateDevice(context, GPU_CREATE_PUREDEVICE | processing, &tried) ||
            (tried = params, CreateDevice(context, processing, &tried))) {
          context->softwareVertexProcessing = software;
          succeeded = i;
          break;
        }
      }
      tried = params;
      if (CreateDevice(context, GPU_CREATE_SOFTWARE_VERTEXPROCESSING, &tried)) {
        context->softwareVertexProcessing = true;
        succeeded = i;
      }
    }
  }
  if (succeeded == attempts) {
    context->devLost = true;
    return false;
  }
  context->stencil = succeeded == 0 && depthFormats[0] == GPU_FMT_D24S8;
  context->devLost = false;
  context->depthFormat = depthFormats[succeeded];
  context->multiSampleType = params.multiSampleType;
  context->multiSampleQuality = params.multiSampleQuality;
  const GpuResult modeResult = context->device->GetDisplayMode(0, &context->displayMode);
  ASSERTMSG(modeResult == GPU_OK, "!FAILED(result)");
  CGpuDevice* device = context->device;
  device->SetRenderState(GPU_RS_NORMALIZENORMALS,
                         (context->adapter.devCaps & GR_CAPS_HARDWARE_TNL) ? 1 : 0);
  device->SetRenderState(GPU_RS_DITHERENABLE, IDxIs32BitFormat(params.backBufferFormat) ? 0 : 1);
  device->SetRenderState(GPU_RS_LOCALVIEWER, 0);
  GpuMaterial material = {};
  for (u32 i = 0; i < 4; ++i)
    material.diffuse[i] = material.ambient[i] = 1.0f;
  device->SetMaterial(&material);
  // The device's targets are the back buffer and its depth surface again.
  context->devRenderTarget = DDI_INVALID_ID;
  context->depthDisabled = false;
  IDxDrawResetState(context);
  IDxShaderResetStates(context);
  IDxTextureRestoreAll(context);
  IDxDeviceSetGamma(context);
  ReportCaps(context);
  if (existed) {
    OsInputQueueMessage(context->devWindow, DX_MSG_DEVICE_RESET, 0, 0);
    IDxCallbacksChecked().deviceNotifyReset(context->deviceId);
  }
  return true;
}

bool IDxDeviceUpdate(DxDeviceContext* context, u32 bits) {
  if (!context->devWindow)
    return false;
  bits |= context->deferredUpdate;
  context->deferredUpdate = 0;
  IDxDeviceEndScene(context);
  ASSERTMSG(!s_updating, "!s_updating");
  s_updating = true;
  u32& visible = IDxVisibleDeviceCount();
  if (context->devMode != GR_MODE_HIDDEN && visible)
    --visible;
  u32 mode = context->devMode;
  if (IDxCallbacksChecked().deviceGetMode(context->deviceId, &mode)) {
    if (mode == GR_MODE_WINDOWED && (context->adapter.compatFlags & COMPAT_FULLSCREEN_ONLY))
      mode = GR_MODE_FULLSCREEN;
    context->devMode = mode;
    IDxCallbacksChecked().deviceSetMode(context->deviceId, mode, 0);
  }
  if (context->devMode != GR_MODE_HIDDEN)
    ++visible;
  if (context->devMode == GR_MODE_WINDOWED || (bits & 0x880))
    IDxDeviceReadDesktopMode(context);
  if (bits & 0x10) {
    const u32 limit = MetricOr(context, GR_METRIC_FPS_LIMIT, 0);
    context->frameInterval = limit ? 1000 / limit : 0;
  }
  if (bits & 0x1000)
    IDxShaderDestroyAll(context);
  if (bits & 0x10000) {
    const char* title = IDxCallbacksChecked().deviceGetTitle(context->deviceId);
    WinSetTitle(context->devWindow, title ? title : "");
  }
  if (bits & DX_UPDATE_REBUILD) {
    IDxDeviceSetWindowStyle(context);
    IDxDeviceCalcWindowRect(context, bits);
    const bool ok = IDxDeviceReset(context);
    if (context->device) {
      CGpuSurface* backBuffer = nullptr;
      if (context->device->GetBackBuffer(0, 0, 0, &backBuffer) == GPU_OK && backBuffer) {
        GpuSurfaceDesc desc = {};
        backBuffer->GetDesc(&desc);
        context->backBufferWidth = desc.width;
        context->backBufferHeight = desc.height;
        context->backBufferFormat = desc.format;
        backBuffer->Release();
      }
    } else {
      context->backBufferWidth = context->backBufferHeight = 0;
    }
    ReportMetric(context, GR_METRIC_WIDTH, context->backBufferWidth);
    ReportMetric(context, GR_METRIC_HEIGHT, context->backBufferHeight);
    if (!ok) {
      ASSERTMSG(context->devLost, "context->devLost");
      s_updating = false;
      return false;
    }
    IDxDevicePlaceWindow(context);
    IDxDeviceShowWindow(context);
    // A windowed game frees the pointer; a full-screen one that is active
    // keeps it inside its new client area.
    IDxDeviceConfineCursor(context, WinGetFocus() == context->devWindow);
  } else {
    if (bits & 0x400) {
      IDxDeviceCalcWindowRect(context, bits);
      IDxDevicePlaceWindow(context);
    }
    if ((bits & 0x1000) && context->device)
      IDxShaderResetStates(context);
  }
  if (!context->devLost) {
    if (bits & 0x2082)
      IDxDeviceApplyClipPlanes(context, nullptr);
    if (bits & 0x2080)
      IDxDeviceUpdateCursor(context);
    if (bits & 0x20A0)
      IDxDeviceSetGamma(context);
    if (bits & 0x42080)
      IDxDeviceApplyViewport(context);
  }
  if (bits & 0x24000) {
    context->trilinear = MetricOr(context, GR_METRIC_TRILINEAR, 0) &&
                         (context->adapter.devCaps & GR_CAPS_MIP_LINEAR);
  }
  if (bits & 0x1000)
    context->shaderQuality = MetricOr(context, GR_METRIC_SHADER_QUALITY, 3);
  if (bits & 0x8000)
    IDxTextureSetLodBase(context, MetricOr(context, GR_METRIC_TEXTURE_LOD, 0));
  s_updating = false;
  return true;
}

u32 IDxDeviceDisableCaps(DxDeviceContext* context, const DdiCmdDisableCaps& cmd) {
  if (!context)
    return DDI_RESULT_BAD_ARGUMENT;
  ASSERTMSG(cmd.disabledDevCaps & kAllowDisable, "cmd.disabledDevCaps & allowDisable");
  u32 withdrawn = cmd.disabledDevCaps & kAllowDisable;
  if (withdrawn & GR_CAPS_VS_1_1)
    withdrawn |= GR_CAPS_VS_CONSTANTS;
  context->adapter.devCaps &= ~withdrawn;
  ReportCaps(context);
  return DDI_RESULT_OK;
}

u32 IDxDeviceDriverReport(DxDeviceContext* context, const DdiCmdGetDescription& cmd) {
  if (!context)
    return DDI_RESULT_BAD_ARGUMENT;
  if (cmd.notOldDriver)
    *cmd.notOldDriver = (context->adapter.compatFlags & COMPAT_OLD_DRIVER) ? 0 : 1;
  if (cmd.vendorName && cmd.vendorNameChars) {
    u32 i = 0;
    for (; i + 1 < cmd.vendorNameChars && i + 1 < DX_VENDOR_NAME_CHARS &&
           context->adapter.vendorName[i];
         ++i)
      cmd.vendorName[i] = context->adapter.vendorName[i];
    cmd.vendorName[i] = 0;
  }
  return DDI_RESULT_OK;
}

u32 IDxDeviceResetCommand(DxDeviceContext* context) {
  ASSERTMSG(context && context->device, "context->device");
  if (!context || !context->device)
    return DDI_RESULT_BAD_ARGUMENT;
  IDxDeviceEndScene(context);
  if (!context->devLost && !(context->adapter.compatFlags & COMPAT_NO_RESET_COMMAND))
    IDxDeviceReset(context);
  return DDI_RESULT_OK;
}

u32 IDxDevicePresent(DxDeviceContext* context, const DdiCmdPresent& cmd) {
  if (!context || !context->device)
    return DDI_RESULT_BAD_ARGUMENT;
  if (!context->devWindow)
    return DDI_RESULT_OK;
  IDxDeviceEndScene(context);
  const u32 pixelBytes = IDxIs32BitFormat(context->displayMode.format) ? 4 : 2;
  const u64 figure = u64(context->displayMode.width) * context->displayMode.height * pixelBytes +
                     IDxSurfaceSize(context->heldBackBuffer) + IDxSurfaceSize(context->heldDepth) +
                     IDxSurfaceSize(context->rtDepth);
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  if (callbacks.perfCounterAdd) {
    callbacks.perfCounterAdd(GR_COUNTER_VIDMEM_RESOURCES, context->frameTextureBytes);
    callbacks.perfCounterAdd(GR_COUNTER_VIDMEM_TOTAL,
                             u32(std::min<u64>(figure + context->frameTextureBytes, 0xFFFFFFFFu)));
  }
  IDxFrameReleaseHeld(context, false);
  IDxPerfDisplayOverlay(context);
  if (!cmd.skip) {
    if (context->device->Present() == GPU_ERR_DEVICELOST)
      context->devLost = true;
    if (context->frameInterval) {
      const u64 now = Now100ns();
      const u64 elapsed = (now - context->lastPresentTime) / 10000;
      if (elapsed < context->frameInterval)
        SysSleep(u32(context->frameInterval - elapsed));
      context->lastPresentTime = now;
    }
  }
  IDxBufferEndFrame(context);
  IDxTextureBudget(context, figure);
  if (++context->frameCounter == 0)
    context->frameCounter = 1;
  context->frameTextureBytes = 0;
  OsInputTrimQueue(context->devWindow);
  if (context->needsReset) {
    context->needsReset = false;
    OsInputQueueMessage(context->devWindow, DX_MSG_DRIVER_ERROR, 0, 0);
  }
  return DDI_RESULT_OK;
}

u32 IDxDeviceApplyChanges(DxDeviceContext* context, const DdiCmdUpdate& cmd) {
  if (!IDxGetD3D()) {
    ASSERTMSG(false, "d3d");
    return DDI_RESULT_NO_D3D;
  }
  if (!context || !context->devWindow)
    return DDI_RESULT_OK;
  return IDxDeviceUpdate(context, cmd.pendingMask) ? DDI_RESULT_OK : 1;
}
