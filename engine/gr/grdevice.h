// The graphics device (HGrDevice, DDI id type 1): the core's front of one
// rendering back end. It keeps the display settings of three modes (26
// metrics each, with valid bits and the pending-change mask that the next
// command 17 carries), the fog stack, the global shader constants, the three
// command queues and the frame and sub-frame state that decides when queued
// records reach the back end.
//
// Frames: the first drawing or flushing operation opens a frame and a
// sub-frame; a sub-frame's records reach the back end in one flush, so
// operations that need a synchronous answer are refused inside a sub-frame.
// GrDeviceEndFrame presents, flushes, closes the frame and runs the other
// modules' per-frame steps. Settings changed outside a frame are stored by
// the back end and applied by the command 17 that opens the next sub-frame;
// a new device starts with every setting pending.
//
// A null device handle means the default device (the first one created).
// One thread drives the devices and runs the back end inside its flushes;
// nothing here locks. Records that a callback queues while a flush runs go
// to the next queue (see IGrDeviceQueueAlloc).
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grddi.h"

using HGrDevice = HHandle;

constexpr u32 GR_QUEUES = 3;

constexpr u32 GR_MODES = 3;
constexpr u32 GR_MODE_FULLSCREEN = 0;
constexpr u32 GR_MODE_HIDDEN = 1;
constexpr u32 GR_MODE_WINDOWED = 2;
constexpr u32 GR_MODE_NONE = 3;

constexpr u32 GR_METRICS = 26;
constexpr u32 GR_METRIC_COLOR_BITS = 0;
constexpr u32 GR_METRIC_DIALOG_MODE = 2;
constexpr u32 GR_METRIC_FPS_LIMIT = 3;
constexpr u32 GR_METRIC_GAMMA = 4;
constexpr u32 GR_METRIC_MULTISAMPLE = 5;
constexpr u32 GR_METRIC_X = 6;
constexpr u32 GR_METRIC_Y = 7;
constexpr u32 GR_METRIC_REFRESH = 8;
constexpr u32 GR_METRIC_SHADER_QUALITY = 9;
constexpr u32 GR_METRIC_WIDTH = 10;
constexpr u32 GR_METRIC_HEIGHT = 11;
constexpr u32 GR_METRIC_TEX_FILTER = 12;
constexpr u32 GR_METRIC_TEXTURE_LOD = 13;
constexpr u32 GR_METRIC_TRILINEAR = 14;
constexpr u32 GR_METRIC_VSYNC = 15;
constexpr u32 GR_METRIC_BORDERLESS = 16;
constexpr u32 GR_METRIC_DEVICE_ID = 17;
constexpr u32 GR_METRIC_VENDOR_ID = 18;
constexpr u32 GR_METRIC_CAPS = 19;
constexpr u32 GR_METRIC_PERF_HINT0 = 20;
constexpr u32 GR_METRIC_PERF_HINT1 = 21;
constexpr u32 GR_METRIC_DESKTOP_REFRESH = 22;
constexpr u32 GR_METRIC_TEXTURE_MAX_CX = 23;
constexpr u32 GR_METRIC_TEXTURE_MAX_CY = 24;
constexpr u32 GR_METRIC_VIDEO_MEMORY = 25;

// Pending-change bits besides the metrics' own.
constexpr u32 GR_PENDING_CLIP_PLANES = 0x2;
constexpr u32 GR_PENDING_FOG = 0x40;
constexpr u32 GR_PENDING_TITLE = 0x10000;
constexpr u32 GR_PENDING_VIEWPORT = 0x40000;
constexpr u32 GR_PENDING_ALL = 0xFFF7FFFF;

constexpr u32 GR_DEBUGS = 6;

// GrDeviceClear flags.
constexpr u32 GR_CLEAR_COLOR = 1;
constexpr u32 GR_CLEAR_DEPTH = 2;
constexpr u32 GR_CLEAR_STENCIL = 4;

HGrDevice GrDeviceCreate(u32 interfaceId, u32 adapter, HGrDevice templateDevice);
void GrDeviceSetDefault(HGrDevice device);
bool GrDeviceExists();
u32 GrDeviceGetInterface(HGrDevice device);
bool GrDeviceEnumAdapter(u32 interfaceId, u32 adapter, u32 nameChars, char16_t* name, u32* caps,
                         u32* videoMemory);
bool GrDeviceEnumMode(u32 interfaceId, u32 adapter, u32 mode, u32* width, u32* height,
                      u32* colorBits, u32* refreshRate);
u32 GrDeviceGetMode(HGrDevice device);
void GrDeviceSetMode(HGrDevice device, u32 mode);
u32 GrDeviceGetMetric(HGrDevice device, u32 metric);
u32 GrDeviceGetModeMetric(HGrDevice device, u32 mode, u32 metric);
void GrDeviceSetModeMetric(HGrDevice device, u32 mode, u32 metric, u32 value);
u32 GrDeviceGetResetCount(HGrDevice device);
u32 GrDeviceReset(HGrDevice device);
void* GrDeviceGetWindow(HGrDevice device);
bool GrDeviceWindowCommand(HGrDevice device, u32 operation, u32 arg0, u32 arg1);
void GrDeviceSetTitle(HGrDevice device, const char16_t* title);
bool GrDeviceDisableCaps(HGrDevice device, u32 caps);
// Debug drawing modes (< GR_DEBUGS): 0 none, 1 the back end's performance
// display, 2 and 3 recoloured clears and every item lit, 4 and 5 every item
// lit (grdebug.h).
void GrDeviceSetDebugMode(HGrDevice device, u32 mode);
u32 GrDeviceGetDebugMode(HGrDevice device);
void GrDeviceSetShaderConstant(HGrDevice device, u32 constantId, const u32 values[4]);
// The same four floats on the current device; nothing while no device
// exists (the map sets its constants whether or not one is made yet).
void GrDeviceSetShaderConstantFloats(u32 constantId, const float values[4]);
void GrDeviceClear(HGrDevice device, u32 flags, u32 color);
void GrDeviceSetClipPlanes(HGrDevice device, u32 count, const float (*planes)[4]);
void GrDeviceSetViewport(HGrDevice device, float x0, float y0, float x1, float y1);
void GrDeviceSetFog(HGrDevice device, u32 color, float start, float end);
void GrDeviceSetHaze(HGrDevice device, float start, float end);
void GrDevicePushFog(HGrDevice device);
void GrDevicePopFog(HGrDevice device);
bool GrDeviceReadBackBuffer(HGrDevice device, GrPixelFormat format, const Coord2u& dims,
                            void* bits);
bool GrDeviceValidate(HGrDevice device);
bool GrDeviceFlush(HGrDevice device);
// Textures and materials (outside a sub-frame). The device keeps a
// reference to its cursor and render-target textures until they change.
void GrDeviceSetCursor(HGrDevice device, HHandle texture, s32 hotX, s32 hotY);
// A null texture is the back buffer (which needs the depth buffer).
bool GrDeviceSetRenderTarget(HGrDevice device, HHandle texture, bool useDepthBuffer);
bool GrDeviceCopyBackBuffer(HGrDevice device, HHandle renderTarget);
bool GrDevicePreloadTextures(HGrDevice device, u32 count, const HHandle* textures);
// Has the back end check the material's shader; the flush's result.
bool GrDeviceValidateMaterial(HGrDevice device, HHandle material);
void GrDeviceEndFrame(HGrDevice device);

// Engine-internal.
s32 IGrDeviceGetDefaultId();
u32 IGrDeviceGetCount();
u32 IGrDeviceGetDetailLevel(u32 deviceId);
// Resolves the handle (null: the default device), opens the frame and the
// sub-frame (pending settings go out first) and answers the device's id.
u32 IGrDeviceOpenSubFrame(HGrDevice device);
// The triangles binned per model layer.
float* IGrDeviceGetTriangleCounts(u32 deviceId);
// Whether the device holds the object of a debug drawing mode.
bool IGrDeviceHasDebugObject(u32 deviceId);
// Appends a record of `bytes` bytes (a multiple of 8) to the queue of the
// device named by its id, writes its size word and returns it; a record for
// the queue being flushed goes to the next queue. The caller writes the type
// and the payload before anything else is queued on the device.
void* IGrDeviceAllocCommand(u32 deviceId, u32 queue, u32 bytes);
bool IGrDeviceFlush(u32 deviceId);
// The callback table handed to back ends.
const DdiCallbacks* IGrDeviceGetCallbacks();
// Conversion callback of command 16.
void IGrDeviceReadBackBlit(void* destBits, GrPixelFormat destFormat, const Coord2u& destDims,
                           const void* sourceBits, GrPixelFormat sourceFormat,
                           const Coord2u& sourceDims, u32 sourcePitch);

// Back-end callbacks (slots 2 to 9).
void DdiDeviceGetShaderConstants(u32 deviceId, u32* count, const float** values);
bool DdiDeviceGetMetric(u32 deviceId, u32 metric, u32* value);
bool DdiDeviceGetMode(u32 deviceId, u32* mode);
u32 DdiDeviceGetParam(u32 deviceId);
const char* DdiDeviceGetTitle(u32 deviceId);
void DdiDeviceSetModeMetric(u32 deviceId, u32 mode, u32 metric, u32 value, u32 flag);
void DdiDeviceSetMode(u32 deviceId, u32 mode, u32 flag);
void DdiDeviceNotifyReset(u32 deviceId);
