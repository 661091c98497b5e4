#include "engine/gr/dx9/dxbuffer.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "platform/gpu/gpu_device.h"

namespace {

constexpr u32 kLockDiscard = GPU_LOCK_DISCARD | GPU_LOCK_NOSYSLOCK;
constexpr u32 kLockNoOverwrite = GPU_LOCK_NOOVERWRITE | GPU_LOCK_NOSYSLOCK;

CGpuBuffer* DeviceBuffer(DxBuffer* buffer) {
  return buffer->vertex ? static_cast<CGpuBuffer*>(buffer->vertex)
                        : static_cast<CGpuBuffer*>(buffer->index);
}

void Erase(std::vector<DxBuffer*>& list, DxBuffer* buffer) {
  list.erase(std::remove(list.begin(), list.end(), buffer), list.end());
}

void NoteFailure(DxDeviceContext* context, GpuResult result) {
  if (result == GPU_ERR_DRIVERINTERNALERROR)
    context->needsReset = true;
  if (result == GPU_E_OUTOFMEMORY)
    LogPrintfAnsi(3, "Out of memory creating a device buffer");
}

// Creates the device buffer: the default pool, again after evicting managed
// resources, then system memory. A driver-internal error ends the attempts.
DxBuffer* CreateBuffer(DxDeviceContext* context, u32 kind, u32 size, bool perFrame) {
  u32 usage = GPU_USAGE_WRITEONLY | GPU_USAGE_DYNAMIC;
  if (context->softwareVertexProcessing)
    usage |= GPU_USAGE_SOFTWAREPROCESSING;
  auto* buffer = new DxBuffer;
  const u32 pools[3] = {GPU_POOL_DEFAULT, GPU_POOL_DEFAULT, GPU_POOL_SYSTEMMEM};
  GpuResult result = GPU_OK;
  for (u32 attempt = 0; attempt < 3; ++attempt) {
    if (attempt == 1)
      context->device->EvictManagedResources();
    result =
        kind == DX_BUFFER_KIND_VERTEX
            ? context->device->CreateVertexBuffer(size, usage, 0, pools[attempt], &buffer->vertex)
            : context->device->CreateIndexBuffer(size, usage, GPU_FMT_INDEX16, pools[attempt],
                                                 &buffer->index);
    if (result == GPU_OK || result == GPU_ERR_DRIVERINTERNALERROR)
      break;
  }
  if (result != GPU_OK) {
    NoteFailure(context, result);
    delete buffer;
    return nullptr;
  }
  buffer->size = size;
  buffer->perFrame = perFrame;
  buffer->lastUsed = context->bufferAllocator->frame;
  context->bufferAllocator->recency.insert(context->bufferAllocator->recency.begin(), buffer);
  return buffer;
}

void DestroyBuffer(DxBufferAllocator* allocator, DxBuffer* buffer) {
  for (DxBufferAlloc* range : buffer->ranges)
    range->owner = nullptr;
  Erase(allocator->recency, buffer);
  for (auto& list : allocator->shared)
    Erase(list, buffer);
  for (auto& list : allocator->dedicated)
    Erase(list, buffer);
  if (CGpuBuffer* device = DeviceBuffer(buffer))
    device->Release();
  delete buffer;
}

void FreeRange(DxBufferAllocator* allocator, DxBufferAlloc* range) {
  ASSERTMSG(range->guardValue == DX_BUFFER_GUARD_VALUE, "alloc->guardValue == BUFFER_GUARD_VALUE");
  if (DxBuffer* buffer = range->owner) {
    auto& ranges = buffer->ranges;
    ranges.erase(std::remove(ranges.begin(), ranges.end(), range), ranges.end());
    if (range->reserved == buffer->size) {
      DestroyBuffer(allocator, buffer);
    } else {
      buffer->live -= range->reserved;
    }
  }
  range->guardValue = DX_BUFFER_FREED_VALUE;
  auto& all = allocator->ranges;
  all.erase(std::remove(all.begin(), all.end(), range), all.end());
  delete range;
}

}  // namespace

DxBufferAlloc* IDxBufferAlloc(DxDeviceContext* context, u32 kind, u32 stride, u32 count,
                              bool perFrame) {
  ASSERT(stride);
  if (!context->bufferAllocator)
    context->bufferAllocator = new DxBufferAllocator;
  DxBufferAllocator* allocator = context->bufferAllocator;
  const u64 bytes = u64(stride) * count;
  if (!bytes || bytes > 0xFFFFFFFFu)
    return nullptr;
  const u32 size = u32(bytes);
  DxBuffer* buffer = nullptr;
  u32 offset = 0, reserved = size;
  if (size < DX_BUFFER_DEDICATED_MIN) {
    for (DxBuffer* candidate : allocator->shared[kind]) {
      if (candidate->perFrame != perFrame)
        continue;
      const u32 padding = (stride - candidate->fill % stride) % stride;
      if (candidate->size - candidate->fill >= padding + size) {
        buffer = candidate;
        offset = candidate->fill + padding;
        reserved = padding + size;
        break;
      }
    }
    if (!buffer) {
      buffer = CreateBuffer(context, kind, DX_BUFFER_SHARED_SIZE, perFrame);
      if (!buffer)
        return nullptr;
      allocator->shared[kind].insert(allocator->shared[kind].begin(), buffer);
    }
  } else {
    buffer = CreateBuffer(context, kind, size, perFrame);
    if (!buffer)
      return nullptr;
    allocator->dedicated[kind].push_back(buffer);
  }
  buffer->fill += reserved;
  buffer->live += reserved;
  auto* range = new DxBufferAlloc{buffer, 0, DX_BUFFER_GUARD_VALUE, offset, reserved, stride, size};
  buffer->ranges.push_back(range);
  allocator->ranges.push_back(range);
  if (perFrame)
    allocator->releaseList.push_back(range);
  return range;
}

void* IDxBufferLock(DxDeviceContext* context, DxBufferAlloc* range) {
  ASSERTMSG(range, "alloc");
  DxBuffer* buffer = range ? range->owner : nullptr;
  ASSERTMSG(buffer, "buffer");
  if (!buffer)
    return nullptr;
  const u32 frame = context->bufferAllocator->frame;
  u32 flags = 0;
  if (!(context->adapter.compatFlags & COMPAT_NO_LOCK_HINTS))
    flags = buffer->perFrame && buffer->lastLocked != frame ? kLockDiscard : kLockNoOverwrite;
  buffer->lastLocked = frame;
  void* data = nullptr;
  const GpuResult result = DeviceBuffer(buffer)->Lock(range->offset, range->used, &data, flags);
  if (result != GPU_OK) {
    NoteFailure(context, result);
    return nullptr;
  }
  return data;
}

void IDxBufferUnlock(DxBufferAlloc* range) {
  ASSERTMSG(range, "alloc");
  ASSERTMSG(range && range->owner, "buffer");
  if (range && range->owner)
    DeviceBuffer(range->owner)->Unlock();
}

void IDxBufferFreeLater(DxDeviceContext* context, DxBufferAlloc* range) {
  context->bufferAllocator->releaseList.push_back(range);
}

void IDxBufferTouch(DxDeviceContext* context, DxBufferAlloc* range) {
  DxBuffer* buffer = range->owner;
  if (!buffer)
    return;
  DxBufferAllocator* allocator = context->bufferAllocator;
  buffer->lastUsed = allocator->frame;
  Erase(allocator->recency, buffer);
  allocator->recency.insert(allocator->recency.begin(), buffer);
}

void IDxBufferSetStream(DxDeviceContext* context, DxBufferAlloc* range) {
  ASSERTMSG(range->guardValue == DX_BUFFER_GUARD_VALUE, "alloc->guardValue == BUFFER_GUARD_VALUE");
  ASSERTMSG(context->bufferAllocator, "context->bufferAllocator");
  ASSERTMSG(range->owner, "vertexBuffer");
  ASSERTMSG(range->owner->vertex, "vertexBuffer->vertex");
  ASSERTMSG(range->fvf, "alloc->fvf");
  IDxBufferTouch(context, range);
  DxBufferAllocator* allocator = context->bufferAllocator;
  if (allocator->lastStream == range->owner->vertex && allocator->lastStride == range->stride)
    return;
  context->device->SetStreamSource(0, range->owner->vertex, 0, range->stride);
  allocator->lastStream = range->owner->vertex;
  allocator->lastStride = range->stride;
}

void IDxBufferSetIndices(DxDeviceContext* context, DxBufferAlloc* range) {
  ASSERTMSG(range->guardValue == DX_BUFFER_GUARD_VALUE,
            "indexAlloc->guardValue == BUFFER_GUARD_VALUE");
  ASSERTMSG(range->owner && range->owner->index, "indexBuffer");
  IDxBufferTouch(context, range);
  DxBufferAllocator* allocator = context->bufferAllocator;
  if (allocator->lastIndices == range->owner->index)
    return;
  context->device->SetIndices(range->owner->index);
  allocator->lastIndices = range->owner->index;
}

void IDxBufferGetRange(const DxBufferAlloc* range, u32* first, u32* count) {
  ASSERTMSG(range->guardValue == DX_BUFFER_GUARD_VALUE, "alloc->guardValue == BUFFER_GUARD_VALUE");
  ASSERTMSG(range->offset % range->stride == 0, "(alloc->offset % alloc->stride) == 0");
  ASSERTMSG(range->used % range->stride == 0, "(alloc->used % alloc->stride) == 0");
  *first = range->offset / range->stride;
  *count = range->used / range->stride;
}

void IDxBufferEndFrame(DxDeviceContext* context) {
  DxBufferAllocator* allocator = context->bufferAllocator;
  if (!allocator)
    return;
  std::vector<DxBufferAlloc*> release;
  release.swap(allocator->releaseList);
  for (DxBufferAlloc* range : release)
    FreeRange(allocator, range);
  const std::vector<DxBuffer*> buffers = allocator->recency;
  for (DxBuffer* buffer : buffers) {
    if (allocator->frame - buffer->lastUsed >= DX_BUFFER_IDLE_FRAMES) {
      DestroyBuffer(allocator, buffer);
    } else if (buffer->perFrame) {
      buffer->fill = buffer->live = 0;
    } else if (buffer->fill > buffer->size / 4 * 3 && buffer->live < buffer->size / 4) {
      for (DxBufferAlloc* range : buffer->ranges)
        range->owner = nullptr;
      buffer->ranges.clear();
      buffer->fill = buffer->live = 0;
      void* data = nullptr;
      CGpuBuffer* device = DeviceBuffer(buffer);
      if (device->Lock(0, 0, &data, GPU_LOCK_DISCARD) == GPU_OK)
        device->Unlock();
    }
  }
  if (++allocator->frame == 0)
    allocator->frame = 1;
}

void IDxBufferReleaseAll(DxDeviceContext* context) {
  DxBufferAllocator* allocator = context->bufferAllocator;
  if (!allocator)
    return;
  while (!allocator->recency.empty())
    DestroyBuffer(allocator, allocator->recency.front());
  for (DxBufferAlloc* range : allocator->ranges) {
    range->guardValue = DX_BUFFER_FREED_VALUE;
    delete range;
  }
  delete allocator;
  context->bufferAllocator = nullptr;
}

void IDxBufferReleaseGeosetIndices(DxDeviceContext* context, u32 id) {
  DxBufferAllocator* allocator = context->bufferAllocator;
  if (!allocator || id >= allocator->geosetIb.size() || !allocator->geosetIb[id].index)
    return;
  allocator->releaseList.push_back(allocator->geosetIb[id].index);
  allocator->geosetIb[id] = {};
}

void IDxBufferReleaseGeosetVertices(DxDeviceContext* context, u32 id) {
  DxBufferAllocator* allocator = context->bufferAllocator;
  if (!allocator || id >= allocator->geosetVb.size() || !allocator->geosetVb[id].vertex)
    return;
  allocator->releaseList.push_back(allocator->geosetVb[id].vertex);
  allocator->geosetVb[id] = {};
}

void IDxBufferForgetBindings(DxDeviceContext* context) {
  if (!context->bufferAllocator)
    return;
  context->bufferAllocator->lastStream = nullptr;
  context->bufferAllocator->lastStride = 0;
  context->bufferAllocator->lastIndices = nullptr;
}
