// Objects a device makes: buffers, surfaces, textures, vertex declarations
// and shaders. Each is reference counted: creation hands out one reference,
// Release drops one and the object goes when none are left. While the device
// has an object bound (a stream source, a texture of a stage, ...) it keeps a
// reference of its own, which does not count as a live reference at Reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/gpu_ps.h"
#include "platform/gpu/gpu_shader.h"
#include "platform/gpu/gpu_types.h"

class CGpuDevice;

class CGpuObject {
 public:
  virtual std::uint32_t AddRef();
  virtual std::uint32_t Release();
  // The device that made the object; null once the device is gone.
  CGpuDevice* GetDevice() const { return m_device; }
  std::uint32_t PublicRefs() const { return m_refs; }

 protected:
  explicit CGpuObject(CGpuDevice* device);
  virtual ~CGpuObject();
  // A reference held by the device's bindings.
  void BindAddRef() { ++m_bindRefs; }
  void BindRelease();
  // Deletes the object once no reference is left.
  void Destroy();
  friend class CGpuDevice;

  CGpuDevice* m_device;
  std::uint32_t m_refs = 1;
  std::uint32_t m_bindRefs = 0;
  bool m_tracked = true;  // registered with the device
};

class CGpuResource : public CGpuObject {
 public:
  std::uint32_t GetType() const { return m_type; }
  std::uint32_t GetPool() const { return m_pool; }
  std::uint32_t GetUsage() const { return m_usage; }
  std::uint32_t SetPriority(std::uint32_t priority);
  std::uint32_t GetPriority() const { return m_priority; }
  void PreLoad() {}

 protected:
  CGpuResource(CGpuDevice* device, std::uint32_t type, std::uint32_t pool, std::uint32_t usage,
               std::size_t bytes);
  ~CGpuResource() override;
  friend class CGpuDevice;

  std::uint32_t m_type, m_pool, m_usage;
  std::size_t m_bytes;  // counted against video memory in the default pool
  std::uint32_t m_priority = 0;
};

// A copy of an image's pixels or a buffer's bytes kept elsewhere (a GPU
// back end's texture, render buffer or buffer); it goes with what it copies.
struct GpuImageMirror {
  virtual ~GpuImageMirror() = default;
};

// Pixels of one image: a surface or one level of a texture face.
struct GpuImage {
  std::uint32_t format = 0;
  std::uint32_t width = 0, height = 0;
  std::uint32_t pitch = 0;  // bytes per row (per block row when compressed)
  std::vector<std::uint8_t> bits;
  // Counts changes of `bits` made in memory (locks, clears, copies), so that
  // a mirror knows when it is out of date.
  std::uint32_t generation = 0;
  std::shared_ptr<GpuImageMirror> mirror;

  void Touch() { ++generation; }

  void Allocate(std::uint32_t fmt, std::uint32_t w, std::uint32_t h);
  // Clears rectangle r (inside the image) of a colour image to `argb`, in
  // the image's format.
  void FillColor(const GpuRect& r, std::uint32_t argb);
  // Clears rectangle r (inside the image) of a depth image: the depth to z
  // (clamped to 0..1, rounded to the format's nearest step) with
  // GPU_CLEAR_ZBUFFER, the stencil to `stencil` with GPU_CLEAR_STENCIL.
  void FillDepth(const GpuRect& r, std::uint32_t flags, float z, std::uint32_t stencil);
  std::uint8_t* Row(std::uint32_t y) { return bits.data() + std::size_t(y) * pitch; }
  const std::uint8_t* Row(std::uint32_t y) const { return bits.data() + std::size_t(y) * pitch; }
};

// What a buffer's unlocks changed in memory since a copy kept elsewhere
// last caught up: the bytes begin .. end - 1 (none when they are equal)
// and what the locks promised about the rest.
struct GpuBufferChanges {
  std::uint32_t begin = 0, end = 0;
  // A discard lock was among them: bytes outside the changed ones need not
  // be kept (draws after it read only what was written since).
  bool discarded = false;
  // Every lock promised not to overwrite bytes that earlier draws read
  // (no-overwrite), so a copy may be written without waiting for them.
  bool noOverwrite = true;

  bool Empty() const { return begin == end; }
};

class CGpuBuffer : public CGpuResource {
 public:
  // Locks bytes offset .. offset + size - 1 (size 0: to the end).
  GpuResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
  GpuResult Unlock();
  GpuResult GetDesc(GpuBufferDesc* desc) const;
  bool IsLocked() const { return m_lockCount != 0; }
  const std::uint8_t* Data() const { return m_data.data(); }
  std::size_t Size() const { return m_data.size(); }

  // The changes gathered since the last call, which starts a new gathering.
  // A copy of the buffer (a GPU back end's) takes them before a draw reads it.
  GpuBufferChanges TakeChanges() {
    const GpuBufferChanges taken = m_changes;
    m_changes = GpuBufferChanges();
    return taken;
  }
  // The copy of the buffer kept elsewhere; it goes when the buffer goes.
  std::shared_ptr<GpuImageMirror> mirror;

 protected:
  CGpuBuffer(CGpuDevice* device, std::uint32_t type, std::uint32_t size, std::uint32_t usage,
             std::uint32_t format, std::uint32_t pool);
  friend class CGpuDevice;

  std::vector<std::uint8_t> m_data;
  std::uint32_t m_format;  // fvf of vertex buffers, index format of index buffers
  std::uint32_t m_lockCount = 0;
  // The locks open now: their bytes and flags, added to the changes at unlock.
  GpuBufferChanges m_locked;
  GpuBufferChanges m_changes;
};

class CGpuVertexBuffer : public CGpuBuffer {
 private:
  CGpuVertexBuffer(CGpuDevice* device, std::uint32_t size, std::uint32_t usage, std::uint32_t fvf,
                   std::uint32_t pool)
      : CGpuBuffer(device, GPU_RTYPE_VERTEXBUFFER, size, usage, fvf, pool) {}
  friend class CGpuDevice;
};

class CGpuIndexBuffer : public CGpuBuffer {
 public:
  std::uint32_t IndexSize() const { return m_format == GPU_FMT_INDEX32 ? 4 : 2; }

 private:
  CGpuIndexBuffer(CGpuDevice* device, std::uint32_t size, std::uint32_t usage, std::uint32_t format,
                  std::uint32_t pool)
      : CGpuBuffer(device, GPU_RTYPE_INDEXBUFFER, size, usage, format, pool) {}
  friend class CGpuDevice;
};

class CGpuBaseTexture;

class CGpuSurface : public CGpuResource {
 public:
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  GpuResult GetDesc(GpuSurfaceDesc* desc) const;
  GpuResult LockRect(GpuLockedRect* locked, const GpuRect* rect, std::uint32_t flags);
  GpuResult UnlockRect();
  // The texture the surface is a level of; null for a surface of its own.
  CGpuBaseTexture* GetContainer() const { return m_container; }
  bool IsRenderTarget() const { return m_usage & GPU_USAGE_RENDERTARGET; }
  bool IsDepthStencil() const { return m_usage & GPU_USAGE_DEPTHSTENCIL; }
  GpuImage& Image() { return *m_image; }
  const GpuImage& Image() const { return *m_image; }

 private:
  // A surface of its own.
  CGpuSurface(CGpuDevice* device, std::uint32_t format, std::uint32_t width, std::uint32_t height,
              std::uint32_t usage, std::uint32_t pool, bool lockable);
  // A level of a texture face; its references are the texture's.
  CGpuSurface(CGpuBaseTexture* container, GpuImage* image, std::uint32_t face, std::uint32_t level);
  ~CGpuSurface() override = default;
  friend class CGpuDevice;
  friend class CGpuBaseTexture;

  std::unique_ptr<GpuImage> m_own;
  GpuImage* m_image;
  CGpuBaseTexture* m_container = nullptr;
  std::uint32_t m_face = 0, m_level = 0;
  bool m_lockable;
  bool m_locked = false;
  bool m_lockedForWrite = false;
};

// A 2-D texture (one face) or a cube texture (six faces), with levels.
class CGpuBaseTexture : public CGpuResource {
 public:
  std::uint32_t GetLevelCount() const { return m_levels; }
  std::uint32_t GetFaceCount() const { return m_faces; }
  std::uint32_t Format() const { return m_format; }
  GpuResult GetLevelDesc(std::uint32_t level, GpuSurfaceDesc* desc) const;
  // The most detailed level sampling may use (managed textures only);
  // returns the previous value.
  std::uint32_t SetLOD(std::uint32_t lod);
  std::uint32_t GetLOD() const { return m_lod; }
  // The union of regions changed since the last update from this texture;
  // false when nothing is dirty.
  bool GetDirtyRect(std::uint32_t face, GpuRect* rect) const;
  GpuImage& Level(std::uint32_t face, std::uint32_t level) {
    return m_images[face * m_levels + level];
  }
  const GpuImage& Level(std::uint32_t face, std::uint32_t level) const {
    return m_images[face * m_levels + level];
  }

 protected:
  CGpuBaseTexture(CGpuDevice* device, std::uint32_t type, std::uint32_t faces, std::uint32_t width,
                  std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                  std::uint32_t format, std::uint32_t pool);
  ~CGpuBaseTexture() override;
  GpuResult LockFace(std::uint32_t face, std::uint32_t level, GpuLockedRect* locked,
                     const GpuRect* rect, std::uint32_t flags);
  GpuResult UnlockFace(std::uint32_t face, std::uint32_t level);
  GpuResult SurfaceOf(std::uint32_t face, std::uint32_t level, CGpuSurface** surface);
  GpuResult AddDirty(std::uint32_t face, const GpuRect* rect);
  void ClearDirty();
  friend class CGpuDevice;
  friend class CGpuSurface;

  std::uint32_t m_faces, m_levels, m_format;
  std::uint32_t m_lod = 0;
  std::vector<GpuImage> m_images;
  std::vector<CGpuSurface*> m_surfaces;  // owned
  std::vector<bool> m_locked;
  bool m_dirty[6] = {};
  GpuRect m_dirtyRect[6] = {};
};

class CGpuTexture : public CGpuBaseTexture {
 public:
  GpuResult LockRect(std::uint32_t level, GpuLockedRect* locked, const GpuRect* rect,
                     std::uint32_t flags) {
    return LockFace(0, level, locked, rect, flags);
  }
  GpuResult UnlockRect(std::uint32_t level) { return UnlockFace(0, level); }
  GpuResult GetSurfaceLevel(std::uint32_t level, CGpuSurface** surface) {
    return SurfaceOf(0, level, surface);
  }
  GpuResult AddDirtyRect(const GpuRect* rect) { return AddDirty(0, rect); }

 private:
  using CGpuBaseTexture::CGpuBaseTexture;
  friend class CGpuDevice;
};

class CGpuCubeTexture : public CGpuBaseTexture {
 public:
  GpuResult LockRect(std::uint32_t face, std::uint32_t level, GpuLockedRect* locked,
                     const GpuRect* rect, std::uint32_t flags) {
    return LockFace(face, level, locked, rect, flags);
  }
  GpuResult UnlockRect(std::uint32_t face, std::uint32_t level) { return UnlockFace(face, level); }
  GpuResult GetCubeMapSurface(std::uint32_t face, std::uint32_t level, CGpuSurface** surface) {
    return SurfaceOf(face, level, surface);
  }
  GpuResult AddDirtyRect(std::uint32_t face, const GpuRect* rect) { return AddDirty(face, rect); }

 private:
  using CGpuBaseTexture::CGpuBaseTexture;
  friend class CGpuDevice;
};

class CGpuVertexDeclaration : public CGpuObject {
 public:
  // Copies the elements and the end marker into `elements` (when not null)
  // and their count, end marker included, into `count`.
  GpuResult GetDeclaration(GpuVertexElement* elements, std::uint32_t* count) const;
  const std::vector<GpuVertexElement>& Elements() const { return m_elements; }

 private:
  CGpuVertexDeclaration(CGpuDevice* device, std::vector<GpuVertexElement> elements)
      : CGpuObject(device), m_elements(std::move(elements)) {}
  friend class CGpuDevice;
  std::vector<GpuVertexElement> m_elements;
};

class CGpuVertexShader : public CGpuObject {
 public:
  const GpuVsProgram& Program() const { return m_program; }
  // The token stream the shader was made from, up to and including its end token.
  const std::vector<std::uint32_t>& Function() const { return m_tokens; }

 private:
  CGpuVertexShader(CGpuDevice* device, GpuVsProgram program, std::vector<std::uint32_t> tokens)
      : CGpuObject(device), m_program(std::move(program)), m_tokens(std::move(tokens)) {}
  friend class CGpuDevice;
  GpuVsProgram m_program;
  std::vector<std::uint32_t> m_tokens;
};

// A validated pixel program (second-tier devices only).
class CGpuPixelShader : public CGpuObject {
 public:
  const GpuPsProgram& Program() const { return m_program; }
  // The token stream the shader was made from, up to and including its end token.
  const std::vector<std::uint32_t>& Function() const { return m_tokens; }

 private:
  CGpuPixelShader(CGpuDevice* device, GpuPsProgram program, std::vector<std::uint32_t> tokens)
      : CGpuObject(device), m_program(std::move(program)), m_tokens(std::move(tokens)) {}
  friend class CGpuDevice;
  GpuPsProgram m_program;
  std::vector<std::uint32_t> m_tokens;
};
