#include "engine/gr/dx9/dxexec.h"

#include <thread>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/input/osinput.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dxadapter.h"
#include "engine/gr/dx9/dxbuffer.h"
#include "engine/gr/dx9/dxdevice.h"
#include "engine/gr/dx9/dxdraw.h"
#include "engine/gr/dx9/dxframe.h"
#include "engine/gr/dx9/dxperf.h"
#include "engine/gr/dx9/dxshader.h"
#include "engine/gr/dx9/dxtexture.h"
#include "engine/gr/dx9/dxwindow.h"
#include "engine/gr/grid.h"

namespace {

DdiCallbacks s_callbacks = {};
bool s_haveCallbacks = false;
std::vector<DxDeviceContext*> s_contexts;
std::thread::id s_threadId;  // default-constructed: no render thread

void TrimContexts() {
  while (!s_contexts.empty() && !s_contexts.back())
    s_contexts.pop_back();
  if (s_contexts.empty())
    s_threadId = std::thread::id();
}

// A command for a device id that has no context.
u32 NoContext() {
  return DDI_RESULT_BAD_ARGUMENT;
}

template <class T>
const T& As(const DdiCommand* record) {
  return *reinterpret_cast<const T*>(record);
}

u32 CreateContext(u32 deviceId, const DdiCmdCreateDevice& cmd) {
  s_callbacks = *cmd.callbacks;
  s_haveCallbacks = true;
  auto* context = new DxDeviceContext;
  context->deviceId = deviceId;
  if (s_contexts.size() <= deviceId)
    s_contexts.resize(deviceId + 1, nullptr);
  delete s_contexts[deviceId];
  s_contexts[deviceId] = context;
  return IDxDeviceCreate(context, cmd.adapter);
}

u32 DestroyContext(u32 deviceId, DxDeviceContext* context) {
  const u32 result = IDxDeviceDestroy(context);
  delete context;
  s_contexts[deviceId] = nullptr;
  TrimContexts();
  return result;
}

}  // namespace

DdiExecuteProc DxBackendInstall() {
  return GrDdiSetExecute(DDI_INTERFACE_DX9, IDxDdiExecute);
}

const DdiCallbacks* IDxCallbacks() {
  return s_haveCallbacks ? &s_callbacks : nullptr;
}

const DdiCallbacks& IDxCallbacksChecked() {
  const DdiCallbacks* callbacks = IDxCallbacks();
  ASSERT(callbacks);
  return *callbacks;
}

DdiCallbacks* IDxCallbacksForTest() {
  return s_haveCallbacks ? &s_callbacks : nullptr;
}

DxDeviceContext* IDxContext(u32 deviceId) {
  return deviceId < s_contexts.size() ? s_contexts[deviceId] : nullptr;
}

bool IDxRenderThreadBound() {
  return s_threadId != std::thread::id();
}

u32 IDxDdiExecute(u32 deviceId, u32 bytes, const void* buffer) {
  const std::thread::id threadId = std::this_thread::get_id();
  if (s_threadId == std::thread::id())
    s_threadId = threadId;
  ASSERTMSG(s_threadId == threadId, "s_threadId == threadId");
  if (s_contexts.size() <= deviceId)
    s_contexts.resize(deviceId + 1, nullptr);
  DxDeviceContext* context = s_contexts[deviceId];
  const u32 precision = OsSetFpuPrecision(0);
  u32 result = DDI_RESULT_OK;
  const auto* at = static_cast<const u8*>(buffer);
  while (bytes) {
    u32 length = 0;
    result = IDxDdiDispatch(deviceId, context, reinterpret_cast<const DdiCommand*>(at), &length);
    if (result == DDI_RESULT_DEVICE_LOST_SKIPPED || result == DDI_RESULT_DEVICE_LOST)
      result = DDI_RESULT_OK;
    // A record that claims no bytes would never end the buffer.
    if (!length)
      break;
    at += length;
    bytes -= length < bytes ? length : bytes;
  }
  OsSetFpuPrecision(precision);
  TrimContexts();
  return result;
}

u32 IDxDdiDispatch(u32 deviceId, DxDeviceContext* context, const DdiCommand* record, u32* length) {
  *length = record->size;
  switch (record->type) {
    // Device operations.
    case DDI_CMD_DISABLE_CAPS:
      return IDxDeviceDisableCaps(context, As<DdiCmdDisableCaps>(record));
    case DDI_CMD_GET_DESCRIPTION:
      return IDxDeviceDriverReport(context, As<DdiCmdGetDescription>(record));
    case DDI_CMD_RESET:
      return IDxDeviceResetCommand(context);
    case DDI_CMD_PRESENT:
      return IDxDevicePresent(context, As<DdiCmdPresent>(record));
    case DDI_CMD_UPDATE:
      return IDxDeviceApplyChanges(context, As<DdiCmdUpdate>(record));
    case DDI_CMD_PERF_DISPLAY:
      return IDxPerfDisplayCommand(context, As<DdiCmdPerfDisplay>(record));

    // Frame operations.
    case DDI_CMD_CLEAR:
      return context ? IDxDeviceClear(context, As<DdiCmdClear>(record)) : NoContext();
    case DDI_CMD_SET_CLIP_PLANES:
      return context ? IDxDeviceSetClipPlanes(context, As<DdiCmdSetClipPlanes>(record))
                     : NoContext();
    case DDI_CMD_COPY_BACK_BUFFER:
      return context ? IDxDeviceCopyBackBuffer(context, As<DdiCmdCopyBackBuffer>(record))
                     : NoContext();
    case DDI_CMD_SET_FOG:
      return context ? IDxDeviceSetFog(context, As<DdiCmdSetFog>(record)) : NoContext();
    case DDI_CMD_SET_HAZE:
      return context ? IDxDeviceSetHaze(context, As<DdiCmdSetHaze>(record)) : NoContext();
    case DDI_CMD_READ_BACK:
      return context ? IDxDeviceReadBack(context, As<DdiCmdReadBack>(record)) : NoContext();
    case DDI_CMD_SET_RENDER_TARGET:
      return context ? IDxDeviceSetRenderTarget(context, As<DdiCmdSetRenderTarget>(record))
                     : NoContext();
    case DDI_CMD_SET_VIEWPORT:
      return context ? IDxDeviceSetViewport(context, As<DdiCmdSetViewport>(record)) : NoContext();
    case DDI_CMD_SET_LIGHT:
      return context ? IDxDeviceSetLightSlot(context, As<DdiCmdSetLight>(record)) : NoContext();

    // Window operations.
    case DDI_CMD_DESTROY_WINDOW:
      return IDxDeviceDestroyWindow(context);
    case DDI_CMD_SET_CURSOR:
      return IDxDeviceSetCursor(context, As<DdiCmdSetCursor>(record));
    case DDI_CMD_GET_WINDOW:
      return IDxDeviceGetWindow(context, As<DdiCmdGetWindow>(record));
    case DDI_CMD_WINDOW:
      return IDxDeviceWindowCommand(context, As<DdiCmdWindow>(record));

    case DDI_CMD_DESTROY_DEVICE:
      return DestroyContext(deviceId, context);
    case DDI_CMD_CREATE_DEVICE:
      return CreateContext(deviceId, As<DdiCmdCreateDevice>(record));

    case DDI_CMD_DRAW_BATCH: {
      const auto& batch = As<DdiCmdDrawBatch>(record);
      *length = batch.batchBytes;
      if (!context)
        return NoContext();
      if (context->inScene && (context->devLost || context->needsReset))
        return DDI_RESULT_OK;
      return IDxDrawBatch(context, batch);
    }
    case DDI_CMD_DRAW_MATERIAL:
    case DDI_CMD_DRAW_GEOMETRY:
    case DDI_CMD_DRAW_BUFFER:
      ASSERTMSG(false, "Encountered draw command outside of draw batch");
      return DDI_RESULT_OK;

    case DDI_CMD_ENUM_ADAPTER: {
      const u32 result = IDxAdapterEnumCommand(As<DdiCmdEnumAdapter>(record));
      // Probing and enumeration from a thread that owns no device do not
      // bind the render thread.
      TrimContexts();
      return result;
    }
    case DDI_CMD_ENUM_MODE:
      return IDxModeEnumCommand(As<DdiCmdEnumMode>(record));

    case DDI_CMD_RELEASE_ID: {
      const auto& release = As<DdiCmdReleaseId>(record);
      const u32 idType = release.idType;
      if (idType == DDI_ID_BUFFER) {
        if (context) {
          IDxBufferReleaseGeosetVertices(context, release.id);
          IDxBufferReleaseGeosetIndices(context, release.id);
        }
      } else if (idType == DDI_ID_SHADER) {
        if (context)
          IDxShaderDestroy(context, release.id);
      } else if (idType == DDI_ID_TEXTURE) {
        if (context)
          IDxTextureRelease(context, release.id);
      } else if (idType == DDI_ID_PERF_GRAPH) {
        if (context)
          IDxPerfDisplayReleaseGraph(context, release.id);
      } else {
        ASSERTMSG(false, "No valid case for switch variable 'cmd.type'");
      }
      return DDI_RESULT_OK;
    }
    case DDI_CMD_PERF_GRAPH_SAMPLE:
      return context ? IDxPerfDisplaySample(context, As<DdiCmdPerfGraphSample>(record))
                     : NoContext();
    case DDI_CMD_VALIDATE_SHADER:
      if (!context || !context->device)
        return DDI_RESULT_BAD_ARGUMENT;
      if (context->devLost)
        return DDI_RESULT_DEVICE_LOST_SKIPPED;
      return IDxShaderValidate(context, As<DdiCmdValidateShader>(record).shaderId);
    case DDI_CMD_PRELOAD:
      return IDxTexturePreload(context, As<DdiCmdPreload>(record));
    case DDI_CMD_TEXTURE_DIRTY:
      return IDxTextureUpdateRectCommand(context, As<DdiCmdTextureDirty>(record));
    default:
      return DDI_RESULT_FAILED;
  }
}
