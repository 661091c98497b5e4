#include "engine/gr/grdevice.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/propctx.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/gr/fnt/fntcolor.h"
#include "engine/gr/grdebug.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grid.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/gr/img/imgblt.h"

namespace IGrDevice {

constexpr u32 QUEUE_CHUNK = 65536;
constexpr u32 DEVICE_KEY = HandleKey("grdv");

// The pending bit that a change of each metric of the current mode adds.
constexpr u32 METRIC_PENDING_BIT[GR_METRICS] = {
    0x1,    0x4,    0x8,    0x10,    0x20,    0x100,   0x400, 0x400, 0x800,
    0x1000, 0x2000, 0x2000, 0x4000,  0x8000,  0x20000, 0x800, 0x82400};

struct FogState {
  u32 color;  // packed RGB
  float fogStart;
  float fogEnd;
  float hazeEnd;
  float hazeStart;
};

// The frame-time smoothing shared by all devices.
float s_smoothSeconds;
float s_smoothCarry;

}  // namespace IGrDevice

using namespace IGrDevice;

class CGrDevice : public CDdiIdObject {
 public:
  CGrDevice();
  ~CGrDevice() override;

  bool InFrame() const { return m_inFrame; }
  bool InSubFrame() const { return m_inSubFrame; }

  void* QueueAlloc(u32 queue, u32 bytes);
  bool Flush();
  u32 ExecuteDirect(const void* record, u32 bytes);
  // Queues command 17 with the pending mask and flushes; the mask is cleared
  // when the flush succeeds.
  bool SendPending();
  void BeginSubFrame();
  bool EndSubFrame();
  u32 MetricValue(u32 mode, u32 metric) const;
  template <class T>
  T* Queue(u32 queue, u32 type, u32 bytes = sizeof(T)) {
    auto* cmd = static_cast<T*>(QueueAlloc(queue, bytes));
    cmd->hdr.type = type;
    return cmd;
  }

  u32 m_debugMode = 0;
  CGrDebug* m_debugObject = nullptr;  // of debug modes 2 to 5
  // Triangles binned per model layer (the renderer adds to them).
  float m_triangleCounts[GR_MODEL_LAYERS] = {};
  u32 m_skipNextPresent = 0;
  std::vector<FogState> m_fogStack{FogState{}};
  bool m_inFrame = false;
  bool m_inSubFrame = false;
  u32 m_interfaceId = DDI_INTERFACE_NULL;
  std::vector<float> m_shaderConstants;  // 4 per constant id
  u32 m_metrics[GR_MODES][GR_METRICS] = {};
  u32 m_metricValid[GR_MODES] = {};
  u32 m_mode = GR_MODE_NONE;
  u32 m_parentWindow = 0;
  TArray<u8> m_queues[GR_QUEUES] = {TArray<u8>(QUEUE_CHUNK), TArray<u8>(QUEUE_CHUNK),
                                    TArray<u8>(QUEUE_CHUNK)};
  u32 m_queueFlushing = GR_QUEUES;
  u32 m_resetCount = 0;
  std::string m_title;  // UTF-8
  bool m_hasTitle = false;
  u32 m_pending = GR_PENDING_ALL;
  u64 m_lastFrameTime = 0;
  CGrPerfGraph* m_frameTimeGraph = nullptr;
  CIGrTexture* m_cursor = nullptr;        // holds a reference
  CIGrTexture* m_renderTarget = nullptr;  // holds a reference
};

namespace IGrDevice {

CGrDevice* s_defaultDevice;
u32 s_deviceCount;
u32 s_defaultInterface;  // 0 until probed

CGrDevice* ResolveDevice(HGrDevice handle) {
  CGrDevice* ptr = handle ? GrIdFromHandle<CGrDevice>(handle, DEVICE_KEY, DDI_ID_DEVICE)
                          : s_defaultDevice;
  ASSERT(ptr);
  return ptr;
}

CGrDevice* DeviceFromId(u32 deviceId) {
  return GrIdGet<CGrDevice>(DDI_ID_DEVICE, deviceId);
}

// False (after the assertion) inside a sub-frame.
bool NotInSubFrame(const CGrDevice* ptr) {
  ASSERT(!ptr->InSubFrame());
  return !ptr->InSubFrame();
}

u32 ProbeInterface() {
  if (s_defaultInterface) {
    return s_defaultInterface;
  }
  for (u32 candidate : {DDI_INTERFACE_NULL, DDI_INTERFACE_DX9}) {
    u32 caps = 0;
    DdiCmdEnumAdapter cmd = {};
    cmd.hdr = {sizeof(cmd), DDI_CMD_ENUM_ADAPTER};
    cmd.caps = &caps;
    if (GrDdiGetExecute(candidate)(0, sizeof(cmd), &cmd) == DDI_RESULT_OK &&
        !(caps & GR_CAPS_REFERENCE)) {
      s_defaultInterface = candidate;
      return candidate;
    }
  }
  s_defaultInterface = DDI_INTERFACE_DX9;
  return s_defaultInterface;
}

u32 ExecuteOnInterface(u32 interfaceId, u32 deviceId, const void* record, u32 bytes) {
  if (!interfaceId) {
    interfaceId = ProbeInterface();
  }
  return GrDdiGetExecute(interfaceId)(deviceId, bytes, record);
}

void NoOperation() {}

const DdiCallbacks s_callbacks = {
    .materialGetData = DdiMaterialGetData,
    .noOperation = NoOperation,
    .deviceGetShaderConstants = DdiDeviceGetShaderConstants,
    .deviceGetMetric = DdiDeviceGetMetric,
    .deviceGetMode = DdiDeviceGetMode,
    .deviceGetParam = DdiDeviceGetParam,
    .deviceGetTitle = DdiDeviceGetTitle,
    .deviceSetModeMetric = DdiDeviceSetModeMetric,
    .deviceSetMode = DdiDeviceSetMode,
    .deviceNotifyReset = DdiDeviceNotifyReset,
    .geometryGetFvf = DdiGeometryGetFvf,
    .geometryGetIndexCount = DdiGeometryGetIndexCount,
    .geometryGetVertexCount = DdiGeometryGetVertexCount,
    .geometryOutput = DdiGeometryOutput,
    .fvfPlaneDistances = GrFvfPlaneDistances,
    .convertFvf = DdiConvertFvf,
    .bufferGetIndices = DdiBufferGetIndices,
    .bufferGetVertices = DdiBufferGetVertices,
    .idMarkCreated = GrIdMarkCreated,
    .modelGetTag = DdiModelGetTag,
    .perfCounterAdd = GrPerfCounterAdd,
    .perfGraphGetData = DdiPerfGraphGetData,
    .perfGraphSetToggles = DdiPerfGraphSetToggles,
    .shaderGetStage = DdiShaderGetStage,
    .materialConstRegister = GrMaterialConstRegister,
    .materialConstGetName = GrMaterialConstGetName,
    .shaderGetBinary = DdiShaderGetBinary,
    .materialAuxAGetInfo = DdiMaterialAuxAGetInfo,
    .materialAuxBGetInfo = DdiMaterialAuxBGetInfo,
    .shaderIsBinary = DdiShaderIsBinary,
    .textureReleaseBits = DdiTextureReleaseBits,
    .textureBlt = DdiTextureBlt,
    .textureBltRect = DdiTextureBltRect,
    .textureCubeBlt = DdiTextureCubeBlt,
    .textureGetLevelInfo = DdiTextureGetLevelInfo,
    .textureGetFallbackFormat = DdiTextureGetFallbackFormat,
    .textureGetType = DdiTextureGetType,
    .textureExists = DdiTextureExists,
    .transformGetMatrix = DdiTransformGetMatrix,
    .modelGetLocalVectors = DdiModelGetLocalVectors,
    .modelGetSubmodelTransforms = DdiModelGetSubmodelTransforms,
    .modelGetSubmodelMatrices4x4 = DdiModelGetSubmodelMatrices4x4,
    .modelGetTransformsByIndex = DdiModelGetTransformsByIndex,
    .modelGetTextureTransformsByIndex = DdiModelGetTextureTransformsByIndex,
};

}  // namespace IGrDevice

CGrDevice::CGrDevice() : CDdiIdObject(DDI_ID_DEVICE) {
  for (u32 mode = 0; mode < GR_MODES; ++mode) {
    m_metrics[mode][GR_METRIC_SHADER_QUALITY] = 3;
    m_metricValid[mode] = 1u << GR_METRIC_SHADER_QUALITY;
  }
  ++s_deviceCount;
  static const char16_t* const kSeries[] = {u"Time", u"Smooth time"};
  static const u32 kColors[] = {0xFF4040FF, 0xFFFFFF00};
  m_frameTimeGraph =
      IGrPerfGraphCreate(u"Frame Time (ms)", 2, kSeries, kColors, {0, 100}, 0, nullptr);
  m_lastFrameTime = TimeGetFileTime();
}

CGrDevice::~CGrDevice() {
  IGrModelReleaseQueue(m_id);
  IGrFontEndFrame();
  static_cast<DdiCommand*>(QueueAlloc(2, sizeof(DdiCommand)))->type = DDI_CMD_DESTROY_DEVICE;
  Flush();
  GrIdReleaseDevice(m_id);
  IGrDebugRelease(m_debugObject);
  if (m_cursor) IGrTextureRelease(m_cursor);
  if (m_renderTarget) IGrTextureRelease(m_renderTarget);
  IGrPerfGraphRelease(m_frameTimeGraph);
  if (s_defaultDevice == this) {
    s_defaultDevice = nullptr;
  }
  if (--s_deviceCount == 0) {
    IGrTransformShutdown();
    FontRampTrim(true);
  }
}

void* CGrDevice::QueueAlloc(u32 queue, u32 bytes) {
  ASSERTMSG(queue < GR_QUEUES, "type < GR_QUEUES");
  ASSERT(bytes >= sizeof(DdiCommand) && bytes % 8 == 0);
  if (queue == m_queueFlushing) {
    queue = (queue + 1) % GR_QUEUES;
  }
  auto* record = reinterpret_cast<DdiCommand*>(m_queues[queue].Grow(bytes));
  std::memset(record, 0, bytes);
  record->size = bytes;
  return record;
}

bool CGrDevice::Flush() {
  ASSERTMSG(m_queueFlushing == GR_QUEUES, "m_queueFlushing == GR_QUEUES");
  GrIdSendPreload(m_id);
  IGrTextureFlushDirty();
  bool result = true;
  DdiExecuteProc execute = GrDdiGetExecute(m_interfaceId);
  for (u32 i = 0; i < GR_QUEUES; ++i) {
    m_queueFlushing = i;
    TArray<u8>& queue = m_queues[i];
    if (queue.Count()) {
      u32 answer = execute(m_id, queue.Count(), queue.Ptr());
      queue.Trim(0);
      result = answer == DDI_RESULT_OK;
    }
  }
  m_queueFlushing = GR_QUEUES;
  GrIdClearPreload(m_id);
  return result;
}

u32 CGrDevice::ExecuteDirect(const void* record, u32 bytes) {
  return GrDdiGetExecute(m_interfaceId)(m_id, bytes, record);
}

bool CGrDevice::SendPending() {
  Queue<DdiCmdUpdate>(2, DDI_CMD_UPDATE)->pendingMask = m_pending;
  bool ok = Flush();
  if (ok) {
    m_pending = 0;
  }
  return ok;
}

void CGrDevice::BeginSubFrame() {
  m_inFrame = true;
  if (!m_inSubFrame) {
    if (m_pending) {
      SendPending();
    }
    m_inSubFrame = true;
  }
}

bool CGrDevice::EndSubFrame() {
  bool result = Flush();
  IGrModelReleaseQueue(m_id);
  GrLightResetSlots();
  m_inSubFrame = false;
  return result;
}

u32 CGrDevice::MetricValue(u32 mode, u32 metric) const {
  return (m_metricValid[mode] & (1u << metric)) ? m_metrics[mode][metric] : 0;
}

HGrDevice GrDeviceCreate(u32 interfaceId, u32 adapter, HGrDevice templateDevice) {
  ASSERT(PropIsInteractive());
  auto* ptr = new CGrDevice;
  ptr->m_interfaceId = interfaceId ? interfaceId : ProbeInterface();
  if (templateDevice) {
    const CGrDevice* from = ResolveDevice(templateDevice);
    std::memcpy(ptr->m_metrics, from->m_metrics, sizeof(ptr->m_metrics));
    std::memcpy(ptr->m_metricValid, from->m_metricValid, sizeof(ptr->m_metricValid));
    ptr->m_mode = from->m_mode;
    ASSERTMSG(!ptr->m_hasTitle, "!m_title");
    ptr->m_title = from->m_title;
    ptr->m_hasTitle = from->m_hasTitle;
  }
  auto* cmd = ptr->Queue<DdiCmdCreateDevice>(2, DDI_CMD_CREATE_DEVICE);
  cmd->adapter = adapter;
  cmd->callbacks = &s_callbacks;
  if (!ptr->Flush()) {
    delete ptr;
    return nullptr;
  }
  if (!s_defaultDevice) {
    s_defaultDevice = ptr;
  }
  return HandleCreate(ptr, "HGrDevice", DEVICE_KEY);
}

void GrDeviceSetDefault(HGrDevice device) {
  s_defaultDevice = GrIdFromHandle<CGrDevice>(device, DEVICE_KEY, DDI_ID_DEVICE);
}

bool GrDeviceExists() {
  return s_defaultDevice != nullptr;
}

u32 GrDeviceGetInterface(HGrDevice device) {
  CGrDevice* ptr = ResolveDevice(device);
  return ptr ? ptr->m_interfaceId : DDI_INTERFACES;
}

bool GrDeviceEnumAdapter(u32 interfaceId, u32 adapter, u32 nameChars, char16_t* name, u32* caps,
                         u32* videoMemory) {
  if (name && nameChars) name[0] = 0;
  if (caps) *caps = 0;
  if (videoMemory) *videoMemory = 0;
  DdiCmdEnumAdapter cmd = {};
  cmd.hdr = {sizeof(cmd), DDI_CMD_ENUM_ADAPTER};
  cmd.adapter = adapter;
  cmd.nameChars = nameChars;
  cmd.name = name;
  cmd.caps = caps;
  cmd.videoMemory = videoMemory;
  return ExecuteOnInterface(interfaceId, 0, &cmd, sizeof(cmd)) == DDI_RESULT_OK;
}

bool GrDeviceEnumMode(u32 interfaceId, u32 adapter, u32 mode, u32* width, u32* height,
                      u32* colorBits, u32* refreshRate) {
  ASSERT(width);
  ASSERT(height);
  ASSERT(refreshRate);
  ASSERT(colorBits);
  *width = *height = *colorBits = *refreshRate = 0;
  DdiCmdEnumMode cmd = {};
  cmd.hdr = {sizeof(cmd), DDI_CMD_ENUM_MODE};
  cmd.adapter = adapter;
  cmd.mode = mode;
  cmd.width = width;
  cmd.height = height;
  cmd.colorBits = colorBits;
  cmd.refreshRate = refreshRate;
  return ExecuteOnInterface(interfaceId, 0, &cmd, sizeof(cmd)) == DDI_RESULT_OK;
}

u32 GrDeviceGetMode(HGrDevice device) {
  CGrDevice* ptr = ResolveDevice(device);
  if (!ptr->InFrame() && ptr->m_pending) {
    ptr->SendPending();
  }
  return ptr->m_mode;
}

void GrDeviceSetMode(HGrDevice device, u32 mode) {
  CGrDevice* ptr = ResolveDevice(device);
  ASSERT(mode < GR_MODES);
  if (mode < GR_MODES && mode != ptr->m_mode) {
    ptr->m_mode = mode;
    ptr->m_pending = GR_PENDING_ALL;
  }
}

u32 GrDeviceGetModeMetric(HGrDevice device, u32 mode, u32 metric) {
  CGrDevice* ptr = ResolveDevice(device);
  ASSERT(mode < GR_MODES);
  ASSERT(metric < GR_METRICS);
  if (mode >= GR_MODES || metric >= GR_METRICS) {
    return 0;
  }
  if (!ptr->InFrame() && ptr->m_pending) {
    ptr->SendPending();
  }
  return ptr->MetricValue(mode, metric);
}

u32 GrDeviceGetMetric(HGrDevice device, u32 metric) {
  CGrDevice* ptr = ResolveDevice(device);
  ASSERT(metric < GR_METRICS);
  if (metric >= GR_METRICS) {
    return 0;
  }
  if (!ptr->InFrame() && ptr->m_pending) {
    ptr->SendPending();
  }
  return ptr->m_mode < GR_MODES ? ptr->MetricValue(ptr->m_mode, metric) : 0;
}

void GrDeviceSetModeMetric(HGrDevice device, u32 mode, u32 metric, u32 value) {
  CGrDevice* ptr = ResolveDevice(device);
  ASSERT(mode < GR_MODES);
  ASSERT(metric < GR_METRICS);
  ASSERT(metric != GR_METRIC_TEXTURE_MAX_CX);
  ASSERT(metric != GR_METRIC_TEXTURE_MAX_CY);
  if (mode >= GR_MODES || metric >= GR_METRICS || metric == GR_METRIC_TEXTURE_MAX_CX ||
      metric == GR_METRIC_TEXTURE_MAX_CY) {
    return;
  }
  ptr->m_metrics[mode][metric] = value;
  ptr->m_metricValid[mode] |= 1u << metric;
  if (mode == ptr->m_mode) {
    ptr->m_pending |= METRIC_PENDING_BIT[metric];
  }
}

u32 GrDeviceGetResetCount(HGrDevice device) {
  return ResolveDevice(device)->m_resetCount;
}

u32 GrDeviceReset(HGrDevice device) {
  CGrDevice* ptr = ResolveDevice(device);
  ptr->Flush();
  DdiCommand cmd = {sizeof(DdiCommand), DDI_CMD_RESET};
  u32 result = ptr->ExecuteDirect(&cmd, sizeof(cmd));
  ++ptr->m_resetCount;
  return result;
}

void* GrDeviceGetWindow(HGrDevice device) {
  CGrDevice* ptr = ResolveDevice(device);
  if (!NotInSubFrame(ptr)) {
    return nullptr;
  }
  if (ptr->m_pending) {
    ptr->SendPending();
  }
  void* window = nullptr;
  ptr->Queue<DdiCmdGetWindow>(2, DDI_CMD_GET_WINDOW)->window = &window;
  return ptr->Flush() ? window : nullptr;
}

bool GrDeviceWindowCommand(HGrDevice device, u32 operation, u32 arg0, u32 arg1) {
  CGrDevice* ptr = ResolveDevice(device);
  if (!NotInSubFrame(ptr)) {
    return false;
  }
  auto* cmd = ptr->Queue<DdiCmdWindow>(2, DDI_CMD_WINDOW);
  cmd->operation = operation;
  cmd->arg0 = arg0;
  cmd->arg1 = arg1;
  return ptr->Flush();
}

void GrDeviceSetTitle(HGrDevice device, const char16_t* title) {
  CGrDevice* ptr = ResolveDevice(device);
  ASSERT(title);
  std::vector<char> utf8(StrLen(title) * 3 + 1);
  StrToUtf8(utf8.data(), title, u32(utf8.size()));
  ptr->m_title = utf8.data();
  ptr->m_hasTitle = true;
  ptr->m_pending |= GR_PENDING_TITLE;
}

bool GrDeviceDisableCaps(HGrDevice device, u32 caps) {
  CGrDevice* ptr = ResolveDevice(device);
  ptr->Queue<DdiCmdDisableCaps>(2, DDI_CMD_DISABLE_CAPS)->disabledDevCaps = caps;
  return ptr->Flush();
}

void GrDeviceSetDebugMode(HGrDevice device, u32 mode) {
  CGrDevice* ptr = ResolveDevice(device);
  ASSERTMSG(mode < GR_DEBUGS, "debugMode < GR_DEBUGS");
  IGrDebugRelease(ptr->m_debugObject);
  ptr->m_debugObject = GrDebugCreate(mode);
  ptr->m_debugMode = mode;
}

u32 GrDeviceGetDebugMode(HGrDevice device) {
  return ResolveDevice(device)->m_debugMode;
}

void GrDeviceSetShaderConstant(HGrDevice device, u32 constantId, const u32 values[4]) {
  CGrDevice* ptr = ResolveDevice(device);
  if (ptr->m_shaderConstants.size() < 4 * (size_t(constantId) + 1)) {
    ptr->m_shaderConstants.resize(4 * (size_t(constantId) + 1), 0.0f);
  }
  std::memcpy(&ptr->m_shaderConstants[4 * size_t(constantId)], values, 16);
}

void GrDeviceSetShaderConstantFloats(u32 constantId, const float values[4]) {
  if (!GrDeviceExists())
    return;
  u32 bits[4];
  std::memcpy(bits, values, sizeof(bits));
  GrDeviceSetShaderConstant(nullptr, constantId, bits);
}

void GrDeviceClear(HGrDevice device, u32 flags, u32 color) {
  CGrDevice* ptr = ResolveDevice(device);
  ptr->BeginSubFrame();
  if (ptr->m_debugObject)
    GrDebugClearOverride(ptr->m_debugObject, &flags, &color);
  auto* cmd = ptr->Queue<DdiCmdClear>(2, DDI_CMD_CLEAR);
  cmd->flags = flags;
  cmd->color = color;
}

void GrDeviceSetClipPlanes(HGrDevice device, u32 count, const float (*planes)[4]) {
  CGrDevice* ptr = ResolveDevice(device);
  u32 bytes = DdiRecordBytes(sizeof(DdiCmdSetClipPlanes), 16 * count);
  auto* cmd = ptr->Queue<DdiCmdSetClipPlanes>(2, DDI_CMD_SET_CLIP_PLANES, bytes);
  cmd->applyNow = ptr->InFrame();
  cmd->count = count;
  if (count) {
    std::memcpy(cmd + 1, planes, 16 * size_t(count));
  }
  if (!ptr->InFrame()) {
    ptr->m_pending |= GR_PENDING_CLIP_PLANES;
  }
}

void GrDeviceSetViewport(HGrDevice device, float x0, float y0, float x1, float y1) {
  CGrDevice* ptr = ResolveDevice(device);
  ASSERTMSG(x0 >= 0, "viewport.x0 >= 0");
  ASSERTMSG(y0 >= 0, "viewport.y0 >= 0");
  ASSERTMSG(x1 >= x0, "viewport.x1 >= viewport.x0");
  ASSERTMSG(y1 >= y0, "viewport.y1 >= viewport.y0");
  ASSERTMSG(x1 <= 1, "viewport.x1 <= 1");
  ASSERTMSG(y1 <= 1, "viewport.y1 <= 1");
  auto* cmd = ptr->Queue<DdiCmdSetViewport>(2, DDI_CMD_SET_VIEWPORT);
  cmd->x0 = x0;
  cmd->y0 = y0;
  cmd->x1 = x1;
  cmd->y1 = y1;
  cmd->applyNow = ptr->InFrame();
  if (!ptr->InFrame()) {
    ptr->m_pending |= GR_PENDING_VIEWPORT;
  }
}

namespace IGrDevice {

void QueueFog(CGrDevice* ptr, u32 color, float start, float end) {
  auto* cmd = ptr->Queue<DdiCmdSetFog>(2, DDI_CMD_SET_FOG);
  cmd->color = color;
  cmd->start = start;
  cmd->end = end;
  cmd->applyNow = ptr->InFrame();
  if (!ptr->InFrame()) {
    ptr->m_pending |= GR_PENDING_FOG;
  }
}

void QueueHaze(CGrDevice* ptr, float start, float end) {
  auto* cmd = ptr->Queue<DdiCmdSetHaze>(2, DDI_CMD_SET_HAZE);
  cmd->start = start;
  cmd->end = end;
  cmd->applyNow = ptr->InFrame();
  if (!ptr->InFrame()) {
    ptr->m_pending |= GR_PENDING_FOG;
  }
}

}  // namespace IGrDevice

void GrDeviceSetFog(HGrDevice device, u32 color, float start, float end) {
  CGrDevice* ptr = ResolveDevice(device);
  QueueFog(ptr, color, start, end);
  FogState& fog = ptr->m_fogStack.back();
  fog.color = color;
  fog.fogStart = start;
  fog.fogEnd = end;
}

void GrDeviceSetHaze(HGrDevice device, float start, float end) {
  CGrDevice* ptr = ResolveDevice(device);
  QueueHaze(ptr, start, end);
  FogState& fog = ptr->m_fogStack.back();
  fog.hazeStart = start;
  fog.hazeEnd = end;
}

void GrDevicePushFog(HGrDevice device) {
  CGrDevice* ptr = ResolveDevice(device);
  FogState copy = ptr->m_fogStack.back();
  ptr->m_fogStack.push_back(copy);
}

void GrDevicePopFog(HGrDevice device) {
  CGrDevice* ptr = ResolveDevice(device);
  // The stack always keeps its first entry: popping it is reported and
  // leaves the current fog state as it is.
  ASSERTMSG(ptr->m_fogStack.size() > 1, "m_count");
  if (ptr->m_fogStack.size() > 1) {
    ptr->m_fogStack.pop_back();
  }
  const FogState& fog = ptr->m_fogStack.back();
  QueueFog(ptr, fog.color, fog.fogStart, fog.fogEnd);
  QueueHaze(ptr, fog.hazeStart, fog.hazeEnd);
}

void IGrDeviceReadBackBlit(void* destBits, GrPixelFormat destFormat, const Coord2u& destDims,
                           const void* sourceBits, GrPixelFormat sourceFormat,
                           const Coord2u& sourceDims, u32 sourcePitch) {
  u32 destPitch = destDims.x * ImgFmtGetBitCount(destFormat) / 8;
  if (!sourceBits) {
    // Exactly the destination's bytes, whatever its pixel size.
    std::memset(destBits, 0, size_t(destPitch) * destDims.y);
    return;
  }
  Coord2u dims = {destDims.x < sourceDims.x ? destDims.x : sourceDims.x,
                  destDims.y < sourceDims.y ? destDims.y : sourceDims.y};
  u8* dest = static_cast<u8*>(destBits);
  const u8* source = static_cast<const u8*>(sourceBits);
  ImgBltLevels(&dest, nullptr, destFormat, &destPitch, &source, nullptr, sourceFormat,
               &sourcePitch, dims, 1, 0, nullptr);
}

bool GrDeviceReadBackBuffer(HGrDevice device, GrPixelFormat format, const Coord2u& dims,
                            void* bits) {
  CGrDevice* ptr = ResolveDevice(device);
  ASSERTMSG(!(ImgFmtClassify(format) & IMG_FMT_COMPRESSED), "!(flags & IMG_FMT_COMPRESSED)");
  ASSERT(bits);
  if (ptr->InSubFrame()) {
    ptr->EndSubFrame();
  }
  auto* cmd = ptr->Queue<DdiCmdReadBack>(2, DDI_CMD_READ_BACK);
  cmd->convert = IGrDeviceReadBackBlit;
  cmd->destBits = bits;
  cmd->destFormat = format;
  cmd->width = dims.x;
  cmd->height = dims.y;
  return ptr->Flush();
}

bool GrDeviceValidate(HGrDevice device) {
  CGrDevice* ptr = ResolveDevice(device);
  if (!NotInSubFrame(ptr)) {
    return false;
  }
  return !ptr->m_pending || ptr->SendPending();
}

namespace {

// Outside a sub-frame: sends pending settings and flushes, so that what
// follows reaches the back end in a flush of its own.
bool PrepareSwitch(CGrDevice* ptr) {
  if (!NotInSubFrame(ptr)) return false;
  if (ptr->m_pending) return ptr->SendPending();
  return ptr->Flush();
}

// Keeps a reference to the new texture and drops the old one.
void Hold(CIGrTexture** slot, CIGrTexture* texture) {
  if (texture) IGrTextureAddRef(texture);
  if (*slot) IGrTextureRelease(*slot);
  *slot = texture;
}

}  // namespace

void GrDeviceSetCursor(HGrDevice device, HGrTexture texture, s32 hotX, s32 hotY) {
  CGrDevice* ptr = ResolveDevice(device);
  CIGrTexture* wrapper = texture ? IGrTextureFromHandle(texture) : nullptr;
  if (wrapper) {
    if (!PrepareSwitch(ptr) && ptr->InSubFrame()) return;
    IGrTextureUpdate(wrapper);
  }
  Hold(&ptr->m_cursor, wrapper);
  auto* cmd = ptr->Queue<DdiCmdSetCursor>(2, DDI_CMD_SET_CURSOR);
  cmd->textureId = wrapper ? IGrTextureGetId(wrapper) : DDI_INVALID_ID;
  cmd->hotX = hotX;
  cmd->hotY = hotY;
}

bool GrDeviceSetRenderTarget(HGrDevice device, HGrTexture texture, bool useDepthBuffer) {
  CGrDevice* ptr = ResolveDevice(device);
  ASSERTMSG(texture || useDepthBuffer, "texture || useDepthBuffer");
  CIGrTexture* wrapper = texture ? IGrTextureFromHandle(texture) : nullptr;
  if (wrapper && !PrepareSwitch(ptr) && ptr->InSubFrame()) return false;
  Hold(&ptr->m_renderTarget, wrapper);
  auto* cmd = ptr->Queue<DdiCmdSetRenderTarget>(2, DDI_CMD_SET_RENDER_TARGET);
  cmd->textureId = wrapper ? IGrTextureGetId(wrapper) : DDI_INVALID_ID;
  cmd->useDepthBuffer = useDepthBuffer;
  ptr->BeginSubFrame();
  if (!wrapper) return ptr->EndSubFrame();
  return true;
}

bool GrDeviceCopyBackBuffer(HGrDevice device, HGrTexture texture) {
  CGrDevice* ptr = ResolveDevice(device);
  if (!NotInSubFrame(ptr)) return false;
  CIGrTexture* wrapper = IGrTextureFromHandle(texture);
  ptr->Queue<DdiCmdCopyBackBuffer>(2, DDI_CMD_COPY_BACK_BUFFER)->textureId =
      IGrTextureGetId(wrapper);
  return ptr->Flush();
}

bool GrDevicePreloadTextures(HGrDevice device, u32 count, const HGrTexture* textures) {
  CGrDevice* ptr = ResolveDevice(device);
  std::vector<u32> ids(count);
  for (u32 i = 0; i < count; ++i) {
    CIGrTexture* wrapper = HandleGet<CIGrTexture>(textures[i], GR_TEXTURE_ACCESS_KEY);
    ASSERTMSG(wrapper, "texturePtr");
    if (!wrapper) return false;
    ids[i] = IGrTextureGetId(wrapper);
  }
  GrIdMarkPreload(ptr->m_id, count, ids.data(), 0xFFFFFFFF, 0.0f);
  return ptr->Flush();
}

bool GrDeviceValidateMaterial(HGrDevice device, HGrMaterial material) {
  CGrDevice* ptr = ResolveDevice(device);
  ASSERTMSG(ptr, "devicePtr");
  CGrMaterial* object = IGrMaterialFromHandle(material);
  ASSERTMSG(!ptr->InSubFrame(), "!devicePtr->InSubFrame()");
  if (ptr->InSubFrame()) return false;
  const GrMaterialRenderInfo info = IGrMaterialGetRenderInfo(object);
  ptr->Queue<DdiCmdValidateShader>(2, DDI_CMD_VALIDATE_SHADER)->shaderId = info.shaderId;
  return ptr->Flush();
}

bool GrDeviceFlush(HGrDevice device) {
  CGrDevice* ptr = ResolveDevice(device);
  ptr->BeginSubFrame();
  return ptr->EndSubFrame();
}

void GrDeviceEndFrame(HGrDevice device) {
  CGrDevice* ptr = ResolveDevice(device);
  ptr->BeginSubFrame();
  ASSERT(ptr->InFrame());
  if (ptr->m_frameTimeGraph) {
    u64 now = TimeGetFileTime();
    float ms = float(now - ptr->m_lastFrameTime) / 10000.0f;
    float seconds = ms / 1000.0f;
    float shown;
    if (seconds < 0.25f) {
      s_smoothSeconds = s_smoothSeconds + (seconds - s_smoothSeconds) * 0.125f;
      shown = s_smoothSeconds + s_smoothCarry * 0.125f;
      s_smoothCarry = s_smoothCarry + (seconds - shown);
    } else {
      shown = seconds + s_smoothCarry;
      s_smoothCarry = 0;
    }
    const float samples[2] = {ms, shown * 1000.0f};
    IGrPerfGraphAddSample(ptr->m_frameTimeGraph, samples);
    ptr->m_lastFrameTime = now;
  }
  ptr->Queue<DdiCmdPresent>(2, DDI_CMD_PRESENT)->skip = ptr->m_skipNextPresent;
  ptr->m_skipNextPresent = 0;
  if (ptr->InSubFrame()) {
    ptr->EndSubFrame();
  }
  ptr->m_inFrame = false;
  // The other modules' per-frame steps, in this order: fonts (end of frame),
  // lights, performance counters, the texture modification budget, material
  // file polling, the texture pump, cube textures, the ageing of the fonts'
  // colour ramps.
  IGrFontEndFrame();
  GrLightEndFrame();
  GrPerfFrameAdvance();
  IGrTextureResetModCount();
  IGrMaterialFilesPoll();
  IGrTexturePumpFrame();
  IGrTextureCubePumpFrame();
  FontRampTrim(false);
}

s32 IGrDeviceGetDefaultId() {
  return s_defaultDevice ? s32(s_defaultDevice->m_id) : -1;
}

u32 IGrDeviceGetCount() {
  return s_deviceCount;
}

u32 IGrDeviceOpenSubFrame(HGrDevice device) {
  CGrDevice* ptr = ResolveDevice(device);
  ptr->BeginSubFrame();
  return ptr->m_id;
}

float* IGrDeviceGetTriangleCounts(u32 deviceId) {
  return DeviceFromId(deviceId)->m_triangleCounts;
}

bool IGrDeviceHasDebugObject(u32 deviceId) {
  return DeviceFromId(deviceId)->m_debugObject != nullptr;
}

u32 IGrDeviceGetDetailLevel(u32 deviceId) {
  CGrDevice* ptr = DeviceFromId(deviceId);
  return ptr->m_mode < GR_MODES ? ptr->MetricValue(ptr->m_mode, GR_METRIC_SHADER_QUALITY) : 3;
}

void* IGrDeviceAllocCommand(u32 deviceId, u32 queue, u32 bytes) {
  ASSERTMSG(queue < GR_QUEUES, "type < GR_QUEUES");
  return DeviceFromId(deviceId)->QueueAlloc(queue, bytes);
}

bool IGrDeviceFlush(u32 deviceId) {
  return DeviceFromId(deviceId)->Flush();
}

const DdiCallbacks* IGrDeviceGetCallbacks() {
  return &s_callbacks;
}

void DdiDeviceGetShaderConstants(u32 deviceId, u32* count, const float** values) {
  CGrDevice* ptr = DeviceFromId(deviceId);
  *count = u32(ptr->m_shaderConstants.size() / 4);
  *values = ptr->m_shaderConstants.data();
}

bool DdiDeviceGetMetric(u32 deviceId, u32 metric, u32* value) {
  CGrDevice* ptr = DeviceFromId(deviceId);
  ASSERTMSG(ptr->m_mode < GR_MODES, "mode < GR_MODES");
  if (ptr->m_mode >= GR_MODES || metric >= GR_METRICS ||
      !(ptr->m_metricValid[ptr->m_mode] & (1u << metric))) {
    return false;
  }
  *value = ptr->m_metrics[ptr->m_mode][metric];
  return true;
}

bool DdiDeviceGetMode(u32 deviceId, u32* mode) {
  CGrDevice* ptr = DeviceFromId(deviceId);
  if (ptr->m_mode >= GR_MODES) {
    return false;
  }
  *mode = ptr->m_mode;
  return true;
}

u32 DdiDeviceGetParam(u32 deviceId) {
  return DeviceFromId(deviceId)->m_parentWindow;
}

const char* DdiDeviceGetTitle(u32 deviceId) {
  CGrDevice* ptr = DeviceFromId(deviceId);
  return ptr->m_hasTitle ? ptr->m_title.c_str() : "Untitled";
}

void DdiDeviceSetModeMetric(u32 deviceId, u32 mode, u32 metric, u32 value, u32 flag) {
  CGrDevice* ptr = DeviceFromId(deviceId);
  ASSERT(mode < GR_MODES);
  if (mode >= GR_MODES || metric >= GR_METRICS) {
    return;
  }
  ptr->m_metrics[mode][metric] = value;
  ptr->m_metricValid[mode] |= 1u << metric;
  if (flag && mode == ptr->m_mode) {
    ptr->m_pending |= METRIC_PENDING_BIT[metric];
  }
}

void DdiDeviceSetMode(u32 deviceId, u32 mode, u32 flag) {
  CGrDevice* ptr = DeviceFromId(deviceId);
  if (mode != ptr->m_mode) {
    ptr->m_mode = mode;
    if (flag) {
      ptr->m_pending = GR_PENDING_ALL;
    }
  }
}

void DdiDeviceNotifyReset(u32 deviceId) {
  CGrDevice* ptr = DeviceFromId(deviceId);
  ++ptr->m_resetCount;
  ptr->m_skipNextPresent = 1;
}
