#include "platform/gpu/gpu_resource.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_format.h"

namespace {

// Checks a lock rectangle against an image and turns it into the locked
// pointer. Compressed images lock whole 4x4 blocks.
GpuResult LockImage(GpuImage& image, const GpuRect* rect, GpuLockedRect* locked) {
  GpuRect r = {0, 0, std::int32_t(image.width), std::int32_t(image.height)};
  if (rect) {
    r = *rect;
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
        r.right > std::int32_t(image.width) || r.bottom > std::int32_t(image.height))
      return GPU_ERR_INVALIDCALL;
  }
  const GpuFormatInfo* info = GpuFormatGetInfo(image.format);
  std::size_t offset;
  if (info->blockBytes) {
    auto aligned = [](std::int32_t v, std::uint32_t size) {
      return (v & 3) == 0 || std::uint32_t(v) == size;
    };
    if ((r.left & 3) || (r.top & 3) || !aligned(r.right, image.width) ||
        !aligned(r.bottom, image.height))
      return GPU_ERR_INVALIDCALL;
    offset = std::size_t(r.top / 4) * image.pitch + std::size_t(r.left / 4) * info->blockBytes;
  } else {
    offset = std::size_t(r.top) * image.pitch + std::size_t(r.left) * info->bytesPerPixel;
  }
  locked->pitch = std::int32_t(image.pitch);
  locked->bits = image.bits.data() + offset;
  return GPU_OK;
}

void UniteRect(bool* dirty, GpuRect* into, const GpuRect& r) {
  if (!*dirty) {
    *into = r;
    *dirty = true;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

GpuResult Enter(CGpuDevice* device, GpuCall call) {
  return device ? device->CallLog().Enter(call) : GPU_OK;
}

}  // namespace

// ---------------------------------------------------------------- objects

CGpuObject::CGpuObject(CGpuDevice* device) : m_device(device) {
  if (m_device)
    m_device->Track(this);
}

CGpuObject::~CGpuObject() {
  if (m_device && m_tracked)
    m_device->Untrack(this);
}

std::uint32_t CGpuObject::AddRef() {
  return ++m_refs;
}

std::uint32_t CGpuObject::Release() {
  if (m_refs == 0)
    return 0;  // a release too many: nothing left to drop
  const std::uint32_t left = --m_refs;
  if (left == 0 && m_bindRefs == 0)
    Destroy();
  return left;
}

void CGpuObject::BindRelease() {
  if (m_bindRefs && --m_bindRefs == 0 && m_refs == 0)
    Destroy();
}

void CGpuObject::Destroy() {
  // Draws the software rasteriser keeps waiting may read or write it.
  if (m_device)
    m_device->FinishSoftwareDrawing();
  delete this;
}

CGpuResource::CGpuResource(CGpuDevice* device, std::uint32_t type, std::uint32_t pool,
                           std::uint32_t usage, std::size_t bytes)
    : CGpuObject(device), m_type(type), m_pool(pool), m_usage(usage), m_bytes(bytes) {}

CGpuResource::~CGpuResource() {
  if (m_device && m_pool == GPU_POOL_DEFAULT)
    m_device->Unreserve(m_bytes);
}

std::uint32_t CGpuResource::SetPriority(std::uint32_t priority) {
  const std::uint32_t old = m_priority;
  m_priority = priority;
  return old;
}

void GpuImage::Allocate(std::uint32_t fmt, std::uint32_t w, std::uint32_t h) {
  format = fmt;
  width = w;
  height = h;
  pitch = GpuFormatPitch(fmt, w);
  bits.assign(GpuFormatImageBytes(fmt, w, h), 0);
  Touch();
}

void GpuImage::FillColor(const GpuRect& r, std::uint32_t argb) {
  if (r.left >= r.right || r.top >= r.bottom)
    return;
  const std::size_t bpp = GpuFormatGetInfo(format)->bytesPerPixel;
  std::uint8_t pixel[4];
  GpuFormatWriteArgb(format, argb, pixel);
  // The first row pixel by pixel, copied to the others.
  const std::uint8_t* first = Row(std::uint32_t(r.top)) + std::size_t(r.left) * bpp;
  std::uint8_t* row = Row(std::uint32_t(r.top)) + std::size_t(r.left) * bpp;
  for (std::int32_t x = r.left; x < r.right; ++x)
    std::memcpy(row + std::size_t(x - r.left) * bpp, pixel, bpp);
  const std::size_t bytes = std::size_t(r.right - r.left) * bpp;
  for (std::int32_t y = r.top + 1; y < r.bottom; ++y)
    std::memcpy(Row(std::uint32_t(y)) + std::size_t(r.left) * bpp, first, bytes);
}

void GpuImage::FillDepth(const GpuRect& r, std::uint32_t flags, float z, std::uint32_t stencil) {
  const float clamped = std::min(1.0f, std::max(0.0f, z));
  const std::size_t width = std::size_t(r.right - r.left);
  if (format == GPU_FMT_D16) {
    if (!(flags & GPU_CLEAR_ZBUFFER))
      return;
    const std::uint16_t v = std::uint16_t(clamped * 65535.0f + 0.5f);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
      std::uint8_t* row = Row(std::uint32_t(y)) + std::size_t(r.left) * 2;
      for (std::size_t x = 0; x < width; ++x)
        std::memcpy(row + x * 2, &v, 2);
    }
    return;
  }
  // Depth in the high 24 bits, stencil in the low 8: the bits kept and set.
  std::uint32_t keep = 0xFFFFFFFFu, set = 0;
  if (flags & GPU_CLEAR_ZBUFFER) {
    keep &= 0xFFu;
    set |= std::uint32_t(double(clamped) * 16777215.0 + 0.5) << 8;
  }
  if (flags & GPU_CLEAR_STENCIL) {
    keep &= ~0xFFu;
    set |= stencil & 0xFF;
  }
  const __m128i keep4 = _mm_set1_epi32(std::int32_t(keep)), set4 = _mm_set1_epi32(std::int32_t(set));
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    std::uint8_t* row = Row(std::uint32_t(y)) + std::size_t(r.left) * 4;
    std::size_t x = 0;
    for (; x + 4 <= width; x += 4) {  // four at a time, the same bits
      __m128i* p = reinterpret_cast<__m128i*>(row + x * 4);
      _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), keep4), set4));
    }
    for (; x < width; ++x) {
      std::uint32_t v;
      std::memcpy(&v, row + x * 4, 4);
      v = (v & keep) | set;
      std::memcpy(row + x * 4, &v, 4);
    }
  }
}

// ---------------------------------------------------------------- buffers

CGpuBuffer::CGpuBuffer(CGpuDevice* device, std::uint32_t type, std::uint32_t size,
                       std::uint32_t usage, std::uint32_t format, std::uint32_t pool)
    : CGpuResource(device, type, pool, usage, size), m_data(size, 0), m_format(format) {}

GpuResult CGpuBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data,
                           std::uint32_t flags) {
  const GpuResult scripted =
      Enter(m_device, m_type == GPU_RTYPE_VERTEXBUFFER ? GPU_CALL_VERTEX_BUFFER_LOCK
                                                       : GPU_CALL_INDEX_BUFFER_LOCK);
  if (scripted != GPU_OK)
    return scripted;
  if (!data)
    return GPU_ERR_INVALIDCALL;
  *data = nullptr;
  // Discard and no-overwrite promise something about the device's use of
  // the buffer, which only dynamic buffers may promise.
  if ((flags & (GPU_LOCK_DISCARD | GPU_LOCK_NOOVERWRITE)) && !(m_usage & GPU_USAGE_DYNAMIC))
    return GPU_ERR_INVALIDCALL;
  if ((flags & GPU_LOCK_DISCARD) && (flags & GPU_LOCK_NOOVERWRITE))
    return GPU_ERR_INVALIDCALL;
  if (offset > m_data.size())
    return GPU_ERR_INVALIDCALL;
  if (size == 0)
    size = std::uint32_t(m_data.size() - offset);
  if (std::uint64_t(offset) + size > m_data.size())
    return GPU_ERR_INVALIDCALL;
  if (!(flags & GPU_LOCK_READONLY) && size) {
    GpuBufferChanges& l = m_locked;
    const bool first = l.Empty();
    l.begin = first ? offset : std::min(l.begin, offset);
    l.end = first ? offset + size : std::max(l.end, offset + size);
    l.discarded = l.discarded || (flags & GPU_LOCK_DISCARD);
    l.noOverwrite = (first || l.noOverwrite) && (flags & GPU_LOCK_NOOVERWRITE);
  }
  ++m_lockCount;
  *data = m_data.data() + offset;
  return GPU_OK;
}

GpuResult CGpuBuffer::Unlock() {
  if (!m_lockCount)
    return GPU_ERR_INVALIDCALL;
  if (--m_lockCount || m_locked.Empty())
    return GPU_OK;
  // A discard leaves nothing of the earlier contents to keep.
  GpuBufferChanges& c = m_changes;
  if (m_locked.discarded || c.Empty()) {
    c = m_locked;
  } else {
    c.begin = std::min(c.begin, m_locked.begin);
    c.end = std::max(c.end, m_locked.end);
    c.noOverwrite = c.noOverwrite && m_locked.noOverwrite;
  }
  m_locked = GpuBufferChanges();
  return GPU_OK;
}

GpuResult CGpuBuffer::GetDesc(GpuBufferDesc* desc) const {
  if (!desc)
    return GPU_ERR_INVALIDCALL;
  desc->format = m_type == GPU_RTYPE_INDEXBUFFER ? m_format : GPU_FMT_UNKNOWN;
  desc->type = m_type;
  desc->usage = m_usage;
  desc->pool = m_pool;
  desc->size = std::uint32_t(m_data.size());
  desc->fvf = m_type == GPU_RTYPE_VERTEXBUFFER ? m_format : 0;
  return GPU_OK;
}

// ---------------------------------------------------------------- surfaces

CGpuSurface::CGpuSurface(CGpuDevice* device, std::uint32_t format, std::uint32_t width,
                         std::uint32_t height, std::uint32_t usage, std::uint32_t pool,
                         bool lockable)
    : CGpuResource(device, GPU_RTYPE_SURFACE, pool, usage,
                   GpuFormatImageBytes(format, width, height)),
      m_own(new GpuImage()),
      m_image(m_own.get()),
      m_lockable(lockable) {
  m_own->Allocate(format, width, height);
}

CGpuSurface::CGpuSurface(CGpuBaseTexture* container, GpuImage* image, std::uint32_t face,
                         std::uint32_t level)
    : CGpuResource(nullptr, GPU_RTYPE_SURFACE, container->GetPool(), container->GetUsage(), 0),
      m_image(image),
      m_container(container),
      m_face(face),
      m_level(level),
      m_lockable(true) {
  m_device = container->GetDevice();
  m_tracked = false;
}

std::uint32_t CGpuSurface::AddRef() {
  return m_container ? m_container->AddRef() : CGpuResource::AddRef();
}

std::uint32_t CGpuSurface::Release() {
  return m_container ? m_container->Release() : CGpuResource::Release();
}

GpuResult CGpuSurface::GetDesc(GpuSurfaceDesc* desc) const {
  if (!desc)
    return GPU_ERR_INVALIDCALL;
  desc->format = m_image->format;
  desc->type = GPU_RTYPE_SURFACE;
  desc->usage = m_usage;
  desc->pool = m_pool;
  desc->multiSampleType = GPU_MULTISAMPLE_NONE;
  desc->multiSampleQuality = 0;
  desc->width = m_image->width;
  desc->height = m_image->height;
  return GPU_OK;
}

GpuResult CGpuSurface::LockRect(GpuLockedRect* locked, const GpuRect* rect, std::uint32_t flags) {
  if (m_container)
    return m_container->LockFace(m_face, m_level, locked, rect, flags);
  const GpuResult scripted = Enter(m_device, GPU_CALL_SURFACE_LOCK_RECT);
  if (scripted != GPU_OK)
    return scripted;
  if (!locked || !m_lockable || m_locked)
    return GPU_ERR_INVALIDCALL;
  // What a GPU rasteriser drew is written back before the pixels are seen.
  if (m_device)
    m_device->ResolveDrawing(m_image);
  const GpuResult r = LockImage(*m_image, rect, locked);
  if (r == GPU_OK) {
    m_locked = true;
    m_lockedForWrite = !(flags & GPU_LOCK_READONLY);
  }
  return r;
}

GpuResult CGpuSurface::UnlockRect() {
  if (m_container)
    return m_container->UnlockFace(m_face, m_level);
  if (!m_locked)
    return GPU_ERR_INVALIDCALL;
  m_locked = false;
  if (m_lockedForWrite)
    m_image->Touch();
  return GPU_OK;
}

// ---------------------------------------------------------------- textures

CGpuBaseTexture::CGpuBaseTexture(CGpuDevice* device, std::uint32_t type, std::uint32_t faces,
                                 std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                 std::uint32_t usage, std::uint32_t format, std::uint32_t pool)
    : CGpuResource(device, type, pool, usage, 0),
      m_faces(faces),
      m_levels(levels),
      m_format(format),
      m_images(std::size_t(faces) * levels),
      m_locked(std::size_t(faces) * levels, false) {
  for (std::uint32_t f = 0; f < faces; ++f) {
    for (std::uint32_t l = 0; l < levels; ++l) {
      GpuImage& image = Level(f, l);
      image.Allocate(format, std::max(1u, width >> l), std::max(1u, height >> l));
      m_bytes += image.bits.size();
      m_surfaces.push_back(new CGpuSurface(this, &image, f, l));
    }
    // A new texture is dirty in full, so the first update copies all of it.
    m_dirty[f] = true;
    m_dirtyRect[f] = {0, 0, std::int32_t(width), std::int32_t(height)};
  }
}

CGpuBaseTexture::~CGpuBaseTexture() {
  for (CGpuSurface* surface : m_surfaces)
    delete surface;
}

GpuResult CGpuBaseTexture::GetLevelDesc(std::uint32_t level, GpuSurfaceDesc* desc) const {
  if (level >= m_levels || !desc)
    return GPU_ERR_INVALIDCALL;
  return m_surfaces[level]->GetDesc(desc);
}

std::uint32_t CGpuBaseTexture::SetLOD(std::uint32_t lod) {
  if (m_pool != GPU_POOL_MANAGED)
    return 0;
  const std::uint32_t old = m_lod;
  m_lod = std::min(lod, m_levels - 1);
  return old;
}

bool CGpuBaseTexture::GetDirtyRect(std::uint32_t face, GpuRect* rect) const {
  if (face >= m_faces || !m_dirty[face])
    return false;
  *rect = m_dirtyRect[face];
  return true;
}

GpuResult CGpuBaseTexture::LockFace(std::uint32_t face, std::uint32_t level, GpuLockedRect* locked,
                                    const GpuRect* rect, std::uint32_t flags) {
  const GpuResult scripted = Enter(m_device, GPU_CALL_TEXTURE_LOCK_RECT);
  if (scripted != GPU_OK)
    return scripted;
  if (!locked || face >= m_faces || level >= m_levels)
    return GPU_ERR_INVALIDCALL;
  const std::size_t index = std::size_t(face) * m_levels + level;
  // Default-pool textures live in video memory and are not lockable unless dynamic.
  if (m_pool == GPU_POOL_DEFAULT && !(m_usage & GPU_USAGE_DYNAMIC))
    return GPU_ERR_INVALIDCALL;
  if (m_locked[index])
    return GPU_ERR_INVALIDCALL;
  if (m_device)
    m_device->ResolveDrawing(&Level(face, level));
  const GpuResult r = LockImage(Level(face, level), rect, locked);
  if (r != GPU_OK)
    return r;
  m_locked[index] = true;
  if (!(flags & (GPU_LOCK_READONLY | GPU_LOCK_NO_DIRTY_UPDATE))) {
    // The dirty region is kept in the coordinates of the top level.
    const GpuImage& image = Level(face, level);
    GpuRect r0 =
        rect ? *rect : GpuRect{0, 0, std::int32_t(image.width), std::int32_t(image.height)};
    r0.left <<= level, r0.top <<= level, r0.right <<= level, r0.bottom <<= level;
    const GpuImage& top = Level(face, 0);
    r0.right = std::min(r0.right, std::int32_t(top.width));
    r0.bottom = std::min(r0.bottom, std::int32_t(top.height));
    UniteRect(&m_dirty[face], &m_dirtyRect[face], r0);
  }
  return GPU_OK;
}

GpuResult CGpuBaseTexture::UnlockFace(std::uint32_t face, std::uint32_t level) {
  if (face >= m_faces || level >= m_levels)
    return GPU_ERR_INVALIDCALL;
  const std::size_t index = std::size_t(face) * m_levels + level;
  if (!m_locked[index])
    return GPU_ERR_INVALIDCALL;
  m_locked[index] = false;
  // Read-only locks of texture levels are rare; every unlock counts as a change.
  Level(face, level).Touch();
  return GPU_OK;
}

GpuResult CGpuBaseTexture::SurfaceOf(std::uint32_t face, std::uint32_t level,
                                     CGpuSurface** surface) {
  if (!surface || face >= m_faces || level >= m_levels)
    return GPU_ERR_INVALIDCALL;
  *surface = m_surfaces[std::size_t(face) * m_levels + level];
  AddRef();
  return GPU_OK;
}

GpuResult CGpuBaseTexture::AddDirty(std::uint32_t face, const GpuRect* rect) {
  if (face >= m_faces)
    return GPU_ERR_INVALIDCALL;
  const GpuImage& top = Level(face, 0);
  GpuRect r = {0, 0, std::int32_t(top.width), std::int32_t(top.height)};
  if (rect) {
    r.left = std::max(rect->left, 0);
    r.top = std::max(rect->top, 0);
    r.right = std::min(rect->right, r.right);
    r.bottom = std::min(rect->bottom, r.bottom);
    if (r.left >= r.right || r.top >= r.bottom)
      return GPU_ERR_INVALIDCALL;
  }
  UniteRect(&m_dirty[face], &m_dirtyRect[face], r);
  return GPU_OK;
}

void CGpuBaseTexture::ClearDirty() {
  std::fill(std::begin(m_dirty), std::end(m_dirty), false);
}

// ---------------------------------------------------------------- declarations

GpuResult CGpuVertexDeclaration::GetDeclaration(GpuVertexElement* elements,
                                                std::uint32_t* count) const {
  if (!count)
    return GPU_ERR_INVALIDCALL;
  *count = std::uint32_t(m_elements.size() + 1);
  if (elements) {
    std::copy(m_elements.begin(), m_elements.end(), elements);
    elements[m_elements.size()] = GPU_DECL_END;
  }
  return GPU_OK;
}
