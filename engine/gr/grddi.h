// The contract between the graphics core and a rendering back end. The core
// never calls a back end to draw: it packs command records into a device's
// three queues and, at each flush, hands every non-empty queue to the back
// end's one execute entry, which runs the records in order and answers one
// result code. The back end calls the core only through the 44-slot
// DdiCallbacks table that the create-device command hands it, and names core
// objects only by DDI id (grid.h).
//
// Record layout (64-bit). Every record is a typed struct that begins with a
// DdiCommand header {u32 size, u32 type}; the header is 8-byte aligned, so
// every record is too, and its size is sizeof(its struct) plus, for the three
// records with a tail (clip planes, preload, draw batch), the tail rounded up
// to a multiple of 8. Records lie back to back in a queue; pointers are
// native pointer fields, so a record is only ever read in the process that
// wrote it. Commands 22 to 25 appear only inside a command 21 batch, whose
// batchBytes word covers the header and all its sub-records. Sizes are fixed
// below by static_assert: a later change of a record is a change of this
// contract. Records are read by casting the queue bytes to these structs,
// which is sound because the bytes never leave the process.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/img/imgfmt.h"

// Back-end interfaces.
constexpr u32 DDI_INTERFACE_DEFAULT = 0;
constexpr u32 DDI_INTERFACE_DX9 = 1;
constexpr u32 DDI_INTERFACE_NULL = 2;
constexpr u32 DDI_INTERFACES = 3;

// Result codes of a record or a buffer.
constexpr u32 DDI_RESULT_OK = 0;
constexpr u32 DDI_RESULT_DEVICE_LOST_SKIPPED = 2;
constexpr u32 DDI_RESULT_DEVICE_LOST = 3;
constexpr u32 DDI_RESULT_BAD_ARGUMENT = 4;
constexpr u32 DDI_RESULT_NO_D3D = 5;
constexpr u32 DDI_RESULT_PAST_END = 6;
constexpr u32 DDI_RESULT_INVALID_STATE = 7;
constexpr u32 DDI_RESULT_OUT_OF_VIDEO_MEMORY = 8;
constexpr u32 DDI_RESULT_FAILED = 9;

// Command types.
constexpr u32 DDI_CMD_CLEAR = 0;
constexpr u32 DDI_CMD_SET_CLIP_PLANES = 1;
constexpr u32 DDI_CMD_DESTROY_WINDOW = 2;
constexpr u32 DDI_CMD_COPY_BACK_BUFFER = 3;
constexpr u32 DDI_CMD_SET_CURSOR = 4;
constexpr u32 DDI_CMD_DESTROY_DEVICE = 5;
constexpr u32 DDI_CMD_DISABLE_CAPS = 6;
constexpr u32 DDI_CMD_GET_DESCRIPTION = 7;
constexpr u32 DDI_CMD_GET_WINDOW = 8;
constexpr u32 DDI_CMD_SET_FOG = 9;
constexpr u32 DDI_CMD_SET_HAZE = 10;
constexpr u32 DDI_CMD_WINDOW = 11;
constexpr u32 DDI_CMD_CREATE_DEVICE = 12;
constexpr u32 DDI_CMD_RESET = 13;
constexpr u32 DDI_CMD_PERF_DISPLAY = 14;
constexpr u32 DDI_CMD_PRESENT = 15;
constexpr u32 DDI_CMD_READ_BACK = 16;
constexpr u32 DDI_CMD_UPDATE = 17;
constexpr u32 DDI_CMD_SET_RENDER_TARGET = 18;
constexpr u32 DDI_CMD_SET_VIEWPORT = 20;
constexpr u32 DDI_CMD_DRAW_BATCH = 21;
constexpr u32 DDI_CMD_DRAW_MATERIAL = 22;
constexpr u32 DDI_CMD_DRAW_GEOMETRY = 23;
constexpr u32 DDI_CMD_DRAW_BUFFER = 24;
constexpr u32 DDI_CMD_DRAW_SHADER = 25;
constexpr u32 DDI_CMD_ENUM_ADAPTER = 26;
constexpr u32 DDI_CMD_ENUM_MODE = 27;
constexpr u32 DDI_CMD_RELEASE_ID = 28;
constexpr u32 DDI_CMD_SET_LIGHT = 29;
constexpr u32 DDI_CMD_PERF_GRAPH_SAMPLE = 30;
constexpr u32 DDI_CMD_VALIDATE_SHADER = 32;
constexpr u32 DDI_CMD_PRELOAD = 33;
constexpr u32 DDI_CMD_TEXTURE_DIRTY = 34;
constexpr u32 DDI_CMD_TYPES = 35;

// Adapter capability bit that marks a reference rasterizer only.
constexpr u32 GR_CAPS_REFERENCE = 0x40000;

struct alignas(8) DdiCommand {
  u32 size;  // bytes of the whole record, header included; a multiple of 8
  u32 type;
};

struct DdiCmdClear {
  DdiCommand hdr;
  u32 flags;  // 1 colour, 2 depth, 4 stencil
  u32 color;  // packed ARGB
};
struct DdiCmdSetClipPlanes {
  DdiCommand hdr;
  u32 applyNow;
  u32 count;
  // followed by count planes of 4 f32 (a, b, c, d)
};
struct DdiCmdCopyBackBuffer {
  DdiCommand hdr;
  u32 textureId;
};
struct DdiCmdSetCursor {
  DdiCommand hdr;
  u32 textureId;  // DDI_INVALID_ID: no cursor image
  s32 hotX;
  s32 hotY;
};
struct DdiCmdDisableCaps {
  DdiCommand hdr;
  u32 disabledDevCaps;
};
struct DdiCmdGetDescription {
  DdiCommand hdr;
  u32* notOldDriver;
  char16_t* vendorName;
  u32 vendorNameChars;
};
struct DdiCmdGetWindow {
  DdiCommand hdr;
  void** window;
};
struct DdiCmdSetFog {
  DdiCommand hdr;
  u32 color;  // packed RGB
  float start;
  float end;
  u32 applyNow;
};
struct DdiCmdSetHaze {
  DdiCommand hdr;
  float start;
  float end;
  u32 applyNow;
};
struct DdiCmdWindow {
  DdiCommand hdr;
  u32 operation;  // 0..6
  u32 arg0;
  u32 arg1;
};
struct DdiCallbacks;
struct DdiCmdCreateDevice {
  DdiCommand hdr;
  u32 adapter;
  const DdiCallbacks* callbacks;
};
struct DdiCmdPerfDisplay {
  DdiCommand hdr;
  u32 on;
};
struct DdiCmdPresent {
  DdiCommand hdr;
  u32 skip;
};
// The back end calls it while it holds the locked surface.
using DdiReadBackProc = void (*)(void* destBits, GrPixelFormat destFormat, const Coord2u& destDims,
                                 const void* sourceBits, GrPixelFormat sourceFormat,
                                 const Coord2u& sourceDims, u32 sourcePitch);
struct DdiCmdReadBack {
  DdiCommand hdr;
  DdiReadBackProc convert;
  void* destBits;
  u32 destFormat;
  u32 width;
  u32 height;
};
struct DdiCmdUpdate {
  DdiCommand hdr;
  u32 pendingMask;
};
struct DdiCmdSetRenderTarget {
  DdiCommand hdr;
  u32 textureId;  // DDI_INVALID_ID: the back buffer
  u32 useDepthBuffer;
};
struct DdiCmdSetViewport {
  DdiCommand hdr;
  float x0, y0, x1, y1;  // fractions 0..1 of the target
  u32 applyNow;
};
struct DdiCmdDrawBatch {
  DdiCommand hdr;
  u32 ambient;     // packed ARGB
  u32 batchBytes;  // this header and all sub-records
};
struct DdiCmdDrawMaterial {
  DdiCommand hdr;
  u32 collageId;
  float nearestDepth;
};
// Commands 23 (geometry object) and 24 (geometry buffer).
struct DdiCmdDraw {
  DdiCommand hdr;
  u32 modelId;
  u32 submodel;
  u32 geometryId;  // type 23: geometry id (type 2); type 24: buffer id (type 4)
  u32 snapshotId;
  u32 materialFlags;
  u32 color;
  u32 run;
  u32 lights;
  const void* constants;  // entries {u32 key, 4 f32}, sorted by key
  u32 constantCount;
};
struct DdiCmdDrawShader {
  DdiCommand hdr;
  u32 shaderId;
  u32 shaderFlags;
};
struct DdiCmdEnumAdapter {
  DdiCommand hdr;
  u32 adapter;
  u32 nameChars;
  char16_t* name;  // or null
  u32* caps;       // or null
  u32* videoMemory;  // or null
};
struct DdiCmdEnumMode {
  DdiCommand hdr;
  u32 adapter;
  u32 mode;
  u32* width;
  u32* height;
  u32* colorBits;
  u32* refreshRate;
};
struct DdiCmdReleaseId {
  DdiCommand hdr;
  u32 idType;
  u32 id;
};
struct DdiCmdSetLight {
  DdiCommand hdr;
  u32 slot;  // 0..31
  u32 lightType;
  float color[3];
  float ambient[3];
  float vector[3];
  float nearDistance;
  float farDistance;
};
struct DdiCmdPerfGraphSample {
  DdiCommand hdr;
  u32 graphId;
  const float* samples;  // one per series, owned by the graph
};
struct DdiCmdValidateShader {
  DdiCommand hdr;
  u32 shaderId;
};
struct DdiCmdPreload {
  DdiCommand hdr;
  u32 count;
  u32 words[1];  // count words (the record holds at least one)
};
struct DdiCmdTextureDirty {
  DdiCommand hdr;
  u32 textureId;
  u32 left, top, right, bottom;  // right and bottom exclusive
};

static_assert(sizeof(DdiCommand) == 8);
static_assert(sizeof(DdiCmdClear) == 16 && sizeof(DdiCmdSetClipPlanes) == 16);
static_assert(sizeof(DdiCmdCopyBackBuffer) == 16 && sizeof(DdiCmdSetCursor) == 24);
static_assert(sizeof(DdiCmdGetDescription) == 32 && sizeof(DdiCmdGetWindow) == 16);
static_assert(sizeof(DdiCmdSetFog) == 24 && sizeof(DdiCmdSetHaze) == 24);
static_assert(sizeof(DdiCmdWindow) == 24 && sizeof(DdiCmdCreateDevice) == 24);
static_assert(sizeof(DdiCmdReadBack) == 40 && sizeof(DdiCmdUpdate) == 16);
static_assert(sizeof(DdiCmdSetViewport) == 32 && sizeof(DdiCmdDrawBatch) == 16);
static_assert(sizeof(DdiCmdDraw) == 56 && sizeof(DdiCmdDrawShader) == 16);
static_assert(sizeof(DdiCmdEnumAdapter) == 40 && sizeof(DdiCmdEnumMode) == 48);
static_assert(sizeof(DdiCmdReleaseId) == 16 && sizeof(DdiCmdSetLight) == 64);
static_assert(sizeof(DdiCmdPerfGraphSample) == 24 && sizeof(DdiCmdPreload) == 16);
static_assert(sizeof(DdiCmdTextureDirty) == 32);

// The bytes of a record of `payload` bytes after its fixed struct.
constexpr u32 DdiRecordBytes(u32 fixedBytes, u32 tailBytes) {
  return (fixedBytes + tailBytes + 7u) & ~7u;
}

// A back end's execute entry: runs `bytes` bytes of records of the device
// and answers the result of the last record (2 and 3 are answered as 0).
using DdiExecuteProc = u32 (*)(u32 deviceId, u32 bytes, const void* buffer);

// The execute entry of an interface. DDI_INTERFACE_NULL answers 7 to
// everything; DDI_INTERFACE_DX9 answers 5 (no Direct3D) until a back end
// binds itself with GrDdiSetExecute.
DdiExecuteProc GrDdiGetExecute(u32 interfaceId);
// Binds the execute entry of interface 1 or 2 and returns the previous one
// (the Direct3D 9 back end at start-up; the recording back end in tests).
DdiExecuteProc GrDdiSetExecute(u32 interfaceId, DdiExecuteProc proc);
u32 IDxNullExecute(u32 deviceId, u32 bytes, const void* buffer);

struct GrStageDef;

// The core's functions for the back end, in slot order. The slots whose
// modules come later (materials, textures, models) stay null until those
// modules fill them in IGrDeviceGetCallbacks.
struct DdiCallbacks {
  bool (*materialGetData)(u32 collageId, u32* count, const u32** ids);          // 0
  void (*noOperation)();                                                        // 1
  void (*deviceGetShaderConstants)(u32 deviceId, u32* count, const float** v);  // 2
  bool (*deviceGetMetric)(u32 deviceId, u32 metric, u32* value);                // 3
  bool (*deviceGetMode)(u32 deviceId, u32* mode);                               // 4
  u32 (*deviceGetParam)(u32 deviceId);                                          // 5
  const char* (*deviceGetTitle)(u32 deviceId);                                  // 6
  void (*deviceSetModeMetric)(u32 deviceId, u32 mode, u32 metric, u32 value, u32 flag);  // 7
  void (*deviceSetMode)(u32 deviceId, u32 mode, u32 flag);                      // 8
  void (*deviceNotifyReset)(u32 deviceId);                                      // 9
  u32 (*geometryGetFvf)(u32 geometryId);                                        // 10
  u32 (*geometryGetIndexCount)(u32 geometryId);                                 // 11
  u32 (*geometryGetVertexCount)(u32 geometryId);                                // 12
  void (*geometryOutput)(u32 vertexCount, void* destVertices, u32 destFvf, u32 indexCount,
                         u16* destIndices, u32 geometryId, u32 snapshotId,
                         const GrMatrix* matrices, u32* outPlaced, u32 drawFlags);  // 13
  void (*fvfPlaneDistances)(float* distances, const void* vertices, u32 fvf, u32 count,
                            const float (*planes)[4]);  // 14
  void (*convertFvf)(void* dest, u32 destFvf, const void* source, u32 sourceFvf, u32 count,
                     const GrMatrix* matrices);  // 15
  void (*bufferGetIndices)(u32 bufferId, u32* indexCount, const u16** indices,
                           u32* verticesInUse);  // 16
  void (*bufferGetVertices)(u32 bufferId, u32* vertexCount, const void** vertices,
                            u32* fvf);  // 17
  u32* (*idMarkCreated)(u32 deviceId, u32 type, u32 id);  // 18
  u32 (*modelGetTag)(u32 modelId);                        // 19
  void (*perfCounterAdd)(u32 counter, u32 value);         // 20
  void (*perfGraphGetData)(u32 graphId, const char16_t** title, u32* seriesCount,
                           const char16_t* const** seriesNames, const u32** seriesColors,
                           const float** range, u32* toggleCount,
                           const char16_t* const** toggleNames, u32* toggleState);  // 21
  void (*perfGraphSetToggles)(u32 graphId, u32 state);                              // 22
  bool (*shaderGetStage)(u32 shaderId, u32 pass, u32* capacity, GrStageDef* stages,
                         u32* shaderFlags, bool* lastPass);  // 23
  u32 (*materialConstRegister)(const char* name, u32 registerCount);  // 24
  const char* (*materialConstGetName)(u32 id);                        // 25
  const void* (*shaderGetBinary)(u32 shaderId, u32 tag, u32* shaderFlags,
                                 u32* textureTransformCount,
                                 const u32** textureTransforms);  // 26
  void (*materialAuxAGetInfo)(u32 programId, u32* bytes, const void** code, u32* constantCount,
                              const char* const** constantNames);  // 27
  void (*materialAuxBGetInfo)(u32 programId, u32* bytes, const void** code, u32* constantCount,
                              const char* const** constantNames);  // 28
  bool (*shaderIsBinary)(u32 shaderId);                            // 29
  void (*textureReleaseBits)(u32 textureId);                       // 30
  void (*textureBlt)(u32 textureId, void* dest, u32 destFormat, u32 destPitch, u32 level);  // 31
  void (*textureBltRect)(u32 textureId, u8* const* destLevels, u32 destFormat,
                         const Coord2u& destPos, const Coord2u& destDims, const u32* destPitches,
                         const Rect2u& sourceRect, u32 levelCount);  // 32
  void (*textureCubeBlt)(u32 textureId, u32 face, void* dest, u32 destFormat, u32 destPitch,
                         u32 level);                                                 // 33
  void (*textureGetLevelInfo)(u32 textureId, Coord2u* dims, u32* levels, u32* flags);  // 34
  bool (*textureGetFallbackFormat)(u32 textureId, u32 n, u32* format, u32* bitsPerPixel);  // 35
  u32 (*textureGetType)(u32 textureId);                                                // 36
  bool (*textureExists)(u32 textureId);                                                // 37
  void (*transformGetMatrix)(u32 transformId, float view[16], float projection[16],
                             Coord3f* eye);  // 38
  void (*modelGetLocalVectors)(u32 transformId, u32 modelId, u32 submodel,
                               const float** vectors);  // 39
  void (*modelGetSubmodelTransforms)(u32 modelId, u32 submodel, const GrMatrix** transforms);  // 40
  void (*modelGetSubmodelMatrices4x4)(u32 modelId, u32 submodel, u32* count,
                                      const float** matrices);  // 41
  void (*modelGetTransformsByIndex)(u32 modelId, u32 count, const u32* indices,
                                    const float** matrices);  // 42
  void (*modelGetTextureTransformsByIndex)(u32 modelId, u32 count, const u32* indices,
                                           const u32* flags3d, const float** matrices);  // 43
};
static_assert(sizeof(DdiCallbacks) == 44 * sizeof(void*));
