// Vertex and index buffers: ranges sub-allocated from shared device buffers.
//
// A request below two thirds of 256 KiB gets a range of a shared 256 KiB
// buffer of its kind (vertex or index) and lifetime (per frame or
// persistent), aligned to its stride; a larger request gets a buffer of
// exactly its size, destroyed with the range. Per-frame ranges are freed at
// the next frame end and their buffers emptied; persistent ranges (geoset
// uploads) live until released. Buffers idle for 601 frames are destroyed
// and fragmented persistent buffers are reclaimed whole: their ranges lose
// their owner, and a holder that finds its range without owner builds a new
// one. Everything lives in the device's default pool (system memory as the
// last resort) and is released before a reset.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"

class CGpuIndexBuffer;
class CGpuVertexBuffer;
struct DxBuffer;

constexpr u32 DX_BUFFER_GUARD_VALUE = 0xBFFBB0F0;
constexpr u32 DX_BUFFER_FREED_VALUE = 0xDEADBEEF;
constexpr u32 DX_BUFFER_SHARED_SIZE = 0x40000;
// Requests of this many bytes or more get a buffer of their own.
constexpr u32 DX_BUFFER_DEDICATED_MIN = DX_BUFFER_SHARED_SIZE * 2 / 3;
constexpr u32 DX_BUFFER_IDLE_FRAMES = 601;
constexpr u32 DX_BUFFER_KIND_INDEX = 0;
constexpr u32 DX_BUFFER_KIND_VERTEX = 1;

struct DxBufferAlloc {
  DxBuffer* owner;  // null once the buffer is gone
  u32 fvf;          // vertex-format code of a vertex range, 0 for indices
  u32 guardValue;
  u32 offset;    // a multiple of stride
  u32 reserved;  // the range and the padding in front of it
  u32 stride;
  u32 used;
};

struct DxBuffer {
  CGpuIndexBuffer* index = nullptr;
  CGpuVertexBuffer* vertex = nullptr;
  u32 fill = 0;
  u32 live = 0;
  bool perFrame = false;
  u32 lastUsed = 0;
  u32 lastLocked = 0;
  u32 size = 0;
  std::vector<DxBufferAlloc*> ranges;
};

struct DxGeosetVertices {
  DxBufferAlloc* vertex;
  u32 fvf;
  u32 softwareTransformed;
};
struct DxGeosetIndices {
  DxBufferAlloc* index;
  u32 indexCount;
};

struct DxBufferAllocator {
  std::vector<DxBufferAlloc*> ranges;   // every live range
  std::vector<DxBuffer*> recency;       // most recently used first
  std::vector<DxBuffer*> shared[2];     // by kind, newest first
  std::vector<DxBuffer*> dedicated[2];  // by kind
  std::vector<DxBufferAlloc*> releaseList;
  u32 frame = 1;
  std::vector<DxGeosetVertices> geosetVb;  // by geoset id
  std::vector<DxGeosetIndices> geosetIb;
  // The stream and index buffers last set in this draw sequence.
  const CGpuVertexBuffer* lastStream = nullptr;
  u32 lastStride = 0;
  const CGpuIndexBuffer* lastIndices = nullptr;
};

DxBufferAlloc* IDxBufferAlloc(DxDeviceContext* context, u32 kind, u32 stride, u32 count,
                              bool perFrame);
void* IDxBufferLock(DxDeviceContext* context, DxBufferAlloc* range);
void IDxBufferUnlock(DxBufferAlloc* range);
void IDxBufferFreeLater(DxDeviceContext* context, DxBufferAlloc* range);
void IDxBufferTouch(DxDeviceContext* context, DxBufferAlloc* range);
void IDxBufferSetStream(DxDeviceContext* context, DxBufferAlloc* range);
void IDxBufferSetIndices(DxDeviceContext* context, DxBufferAlloc* range);
// First element and element count of a range.
void IDxBufferGetRange(const DxBufferAlloc* range, u32* first, u32* count);
void IDxBufferEndFrame(DxDeviceContext* context);
void IDxBufferReleaseAll(DxDeviceContext* context);
void IDxBufferReleaseGeosetIndices(DxDeviceContext* context, u32 id);
void IDxBufferReleaseGeosetVertices(DxDeviceContext* context, u32 id);
// Forgets the stream and index buffers last set (a new draw sequence).
void IDxBufferForgetBindings(DxDeviceContext* context);

// A draw's geometry in device buffers (draw batches).
struct DxPrepared {
  DxBufferAlloc* vertices = nullptr;  // null: nothing to draw
  DxBufferAlloc* indices = nullptr;   // null: a non-indexed draw
  u32 vertexCount = 0;
  u32 format = 0;       // vertex-format code
  bool placed = false;  // the vertices are already placed by the submodel transforms
};

struct DdiCmdDraw;
// Command 23: dynamic geometry written into per-frame ranges.
void IDxBufferPrepareGeometry(DxDeviceContext* context, const DdiCmdDraw& draw,
                              DxPrepared* prepared);
// Command 24: a geoset in persistent ranges (per-frame when skinned on the
// processor or when its triangles are sorted), uploaded once.
void IDxBufferPrepareGeoset(DxDeviceContext* context, const DdiCmdDraw& draw, u32 shaderFlags,
                            DxPrepared* prepared);
// Sorts triangles by a key per triangle, largest first; equal keys by their
// indices, smaller first.
void IDxBufferSortTriangles(u16* indices, u32 indexCount, const float* distances,
                            u32 materialFlags);
