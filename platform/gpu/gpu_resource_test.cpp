#include "platform/gpu/gpu_resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu/gpu_format.h"
#include "platform/gpu/gpu_test_util.h"

namespace gpu_resource_test {

using namespace gputest;

TEST(GpuBuffer, LockFlagsFollowTheBufferUsage) {
  DeviceFixture f;
  CGpuVertexBuffer* dynamic = nullptr;
  CGpuVertexBuffer* fixed = nullptr;
  ASSERT_EQ(f.device->CreateVertexBuffer(256, GPU_USAGE_DYNAMIC | GPU_USAGE_WRITEONLY, 0,
                                         GPU_POOL_DEFAULT, &dynamic),
            GPU_OK);
  ASSERT_EQ(f.device->CreateVertexBuffer(256, GPU_USAGE_WRITEONLY, 0, GPU_POOL_MANAGED, &fixed),
            GPU_OK);
  struct Case {
    const char* name;
    CGpuVertexBuffer* buffer;
    std::uint32_t offset, size, flags;
    GpuResult expected;
  } const cases[] = {
      {"whole", fixed, 0, 0, 0, GPU_OK},
      {"range", fixed, 16, 32, 0, GPU_OK},
      {"to the end", fixed, 250, 6, 0, GPU_OK},
      {"past the end", fixed, 250, 7, 0, GPU_ERR_INVALIDCALL},
      {"offset past the end", fixed, 257, 0, 0, GPU_ERR_INVALIDCALL},
      {"discard of a static buffer", fixed, 0, 0, GPU_LOCK_DISCARD, GPU_ERR_INVALIDCALL},
      {"no-overwrite of a static buffer", fixed, 0, 0, GPU_LOCK_NOOVERWRITE, GPU_ERR_INVALIDCALL},
      {"discard", dynamic, 0, 0, GPU_LOCK_DISCARD | GPU_LOCK_NOSYSLOCK, GPU_OK},
      {"no-overwrite", dynamic, 64, 64, GPU_LOCK_NOOVERWRITE | GPU_LOCK_NOSYSLOCK, GPU_OK},
      {"both", dynamic, 0, 0, GPU_LOCK_DISCARD | GPU_LOCK_NOOVERWRITE, GPU_ERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    void* data = nullptr;
    EXPECT_EQ(c.buffer->Lock(c.offset, c.size, &data, c.flags), c.expected) << c.name;
    if (c.expected == GPU_OK) {
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(static_cast<std::uint8_t*>(data) - c.buffer->Data(), std::ptrdiff_t(c.offset));
      EXPECT_EQ(c.buffer->Unlock(), GPU_OK);
    } else {
      EXPECT_EQ(data, nullptr) << c.name;
    }
  }
  EXPECT_EQ(fixed->Unlock(), GPU_ERR_INVALIDCALL);
  // What a lock writes is what draws read, also after a no-overwrite append.
  void* data = nullptr;
  dynamic->Lock(8, 4, &data, GPU_LOCK_NOOVERWRITE);
  std::memcpy(data, "abcd", 4);
  dynamic->Unlock();
  EXPECT_EQ(std::memcmp(dynamic->Data() + 8, "abcd", 4), 0);
  GpuBufferDesc desc;
  dynamic->GetDesc(&desc);
  EXPECT_EQ(desc.size, 256u);
  EXPECT_EQ(desc.pool, GPU_POOL_DEFAULT);
  dynamic->Release();
  fixed->Release();
}

TEST(GpuBuffer, UnlocksGatherWhatACopyMustTakeUp) {
  DeviceFixture f;
  CGpuVertexBuffer* vb = nullptr;
  ASSERT_EQ(f.device->CreateVertexBuffer(1024, GPU_USAGE_DYNAMIC | GPU_USAGE_WRITEONLY, 0,
                                         GPU_POOL_DEFAULT, &vb),
            GPU_OK);
  constexpr std::uint32_t D = GPU_LOCK_DISCARD, N = GPU_LOCK_NOOVERWRITE, R = GPU_LOCK_READONLY;
  struct LockCall {
    std::uint32_t offset, size, flags;
  };
  struct Case {
    const char* name;
    std::vector<LockCall> locks;
    std::uint32_t begin, end;
    bool discarded, noOverwrite;
  } const cases[] = {
      {"nothing", {}, 0, 0, false, true},
      {"read only", {{0, 64, R}}, 0, 0, false, true},
      {"one plain lock", {{16, 32, 0}}, 16, 48, false, false},
      {"appends", {{0, 64, N}, {64, 64, N}}, 0, 128, false, true},
      {"an append after a plain lock", {{512, 8, 0}, {0, 64, N}}, 0, 520, false, false},
      {"a discard drops what came before", {{512, 8, 0}, {0, 64, D}}, 0, 64, true, false},
      {"appends after a discard", {{0, 64, D}, {64, 32, N}}, 0, 96, true, false},
      {"size 0 locks to the end", {{1000, 0, N}}, 1000, 1024, false, true},
  };
  for (const Case& c : cases) {
    for (const LockCall& l : c.locks) {
      void* data = nullptr;
      ASSERT_EQ(vb->Lock(l.offset, l.size, &data, l.flags), GPU_OK) << c.name;
      vb->Unlock();
    }
    const GpuBufferChanges got = vb->TakeChanges();
    EXPECT_EQ(got.begin, c.begin) << c.name;
    EXPECT_EQ(got.end, c.end) << c.name;
    if (!got.Empty()) {
      EXPECT_EQ(got.discarded, c.discarded) << c.name;
      EXPECT_EQ(got.noOverwrite, c.noOverwrite) << c.name;
    }
    EXPECT_TRUE(vb->TakeChanges().Empty()) << c.name << ": taken once";
  }
  // Nested locks count when the last one is unlocked.
  void* data = nullptr;
  vb->Lock(0, 8, &data, 0);
  vb->Lock(100, 8, &data, 0);
  vb->Unlock();
  EXPECT_TRUE(vb->TakeChanges().Empty());
  vb->Unlock();
  const GpuBufferChanges nested = vb->TakeChanges();
  EXPECT_EQ(nested.begin, 0u);
  EXPECT_EQ(nested.end, 108u);
  vb->Release();
}

TEST(GpuBuffer, DefaultPoolCountsAgainstVideoMemory) {
  GpuFactoryConfig config;
  config.adapters[0].videoMemory = 64 * 32 * 4 * 2 + 1000;  // swap chain plus 1000 bytes
  CGpuFactory* factory = GpuFactoryCreate(&config);
  CGpuCaptureTarget target;
  GpuPresentParams p = WindowedParams();
  CGpuDevice* device = nullptr;
  ASSERT_EQ(factory->CreateDevice(0, GPU_DEVTYPE_HAL, &target, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
                                  &p, &device),
            GPU_OK);
  CGpuVertexBuffer* a = nullptr;
  CGpuVertexBuffer* b = nullptr;
  EXPECT_EQ(device->CreateVertexBuffer(800, 0, 0, GPU_POOL_DEFAULT, &a), GPU_OK);
  EXPECT_EQ(device->CreateVertexBuffer(800, 0, 0, GPU_POOL_DEFAULT, &b), GPU_ERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device->CreateVertexBuffer(800, 0, 0, GPU_POOL_SYSTEMMEM, &b), GPU_OK);
  EXPECT_EQ(device->GetAvailableTextureMem(), 200u);
  a->Release();
  EXPECT_EQ(device->GetAvailableTextureMem(), 1000u);
  b->Release();
  device->Release();
  factory->Release();
}

TEST(GpuTexture, CreationChecksSizeLevelsAndUse) {
  struct Case {
    const char* name;
    std::uint32_t tier, width, height, levels, usage, format, pool;
    GpuResult expected;
    std::uint32_t levelCount;
  } const cases[] = {
      {"full chain", 2, 16, 4, 0, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, GPU_OK, 5},
      {"two levels", 2, 16, 16, 2, 0, GPU_FMT_A4R4G4B4, GPU_POOL_MANAGED, GPU_OK, 2},
      {"too many levels", 2, 4, 4, 4, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, GPU_ERR_INVALIDCALL,
       0},
      {"not a power of two, first tier", 1, 12, 16, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED,
       GPU_ERR_INVALIDCALL, 0},
      {"not a power of two, one level", 2, 12, 16, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED,
       GPU_OK, 1},
      {"not a power of two, chain asked", 2, 12, 16, 0, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED,
       GPU_OK, 1},
      {"not a power of two, two levels", 2, 12, 16, 2, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED,
       GPU_ERR_INVALIDCALL, 0},
      {"screen-sized render target", 2, 320, 200, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_X8R8G8B8,
       GPU_POOL_DEFAULT, GPU_OK, 1},
      {"too large", 2, 8192, 16, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, GPU_ERR_INVALIDCALL, 0},
      {"render target", 2, 32, 32, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_X8R8G8B8, GPU_POOL_DEFAULT,
       GPU_OK, 1},
      {"managed render target", 2, 32, 32, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_X8R8G8B8,
       GPU_POOL_MANAGED, GPU_ERR_INVALIDCALL, 0},
      {"16-bit render target", 2, 32, 32, 1, GPU_USAGE_RENDERTARGET, GPU_FMT_A4R4G4B4,
       GPU_POOL_DEFAULT, GPU_ERR_INVALIDCALL, 0},
      {"depth format", 2, 32, 32, 1, 0, GPU_FMT_D16, GPU_POOL_MANAGED, GPU_ERR_INVALIDCALL, 0},
      {"dynamic managed", 2, 32, 32, 1, GPU_USAGE_DYNAMIC, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED,
       GPU_ERR_INVALIDCALL, 0},
      {"four-by-four DXT1", 2, 4, 4, 1, 0, GPU_FMT_DXT1, GPU_POOL_MANAGED, GPU_OK, 1},
  };
  for (const Case& c : cases) {
    DeviceFixture f(c.tier);
    CGpuTexture* t = nullptr;
    EXPECT_EQ(f.device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &t),
              c.expected)
        << c.name;
    if (t) {
      EXPECT_EQ(t->GetLevelCount(), c.levelCount) << c.name;
      t->Release();
    }
  }
  // Cube textures keep power-of-two edges on every tier.
  DeviceFixture f;
  CGpuCubeTexture* cube = nullptr;
  EXPECT_EQ(f.device->CreateCubeTexture(12, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &cube),
            GPU_ERR_INVALIDCALL);
}

TEST(GpuTexture, CompressedLevelsStayInBlocks) {
  DeviceFixture f;
  struct Case {
    std::uint32_t format, blockBytes;
  } const cases[] = {{GPU_FMT_DXT1, 8},
                     {GPU_FMT_DXT2, 16},
                     {GPU_FMT_DXT3, 16},
                     {GPU_FMT_DXT4, 16},
                     {GPU_FMT_DXT5, 16}};
  for (const Case& c : cases) {
    CGpuTexture* t = nullptr;
    ASSERT_EQ(f.device->CreateTexture(16, 8, 0, 0, c.format, GPU_POOL_MANAGED, &t), GPU_OK);
    const std::uint32_t expectedPitch[] = {4, 2, 1, 1, 1};  // blocks per row of each level
    for (std::uint32_t level = 0; level < 5; ++level) {
      GpuLockedRect locked;
      ASSERT_EQ(t->LockRect(level, &locked, nullptr, GPU_LOCK_READONLY), GPU_OK);
      EXPECT_EQ(locked.pitch, std::int32_t(expectedPitch[level] * c.blockBytes)) << level;
      t->UnlockRect(level);
    }
    EXPECT_EQ(t->Level(0, 0).bits.size(), 4u * 2 * c.blockBytes);
    // Locks address whole blocks.
    const GpuRect aligned = {4, 4, 8, 8}, unaligned = {2, 0, 8, 4}, edge = {0, 0, 2, 1};
    GpuLockedRect locked;
    ASSERT_EQ(t->LockRect(0, &locked, &aligned, 0), GPU_OK);
    EXPECT_EQ(static_cast<std::uint8_t*>(locked.bits) - t->Level(0, 0).bits.data(),
              std::ptrdiff_t(4 * c.blockBytes + c.blockBytes));
    t->UnlockRect(0);
    EXPECT_EQ(t->LockRect(0, &locked, &unaligned, 0), GPU_ERR_INVALIDCALL);
    EXPECT_EQ(t->LockRect(3, &locked, &edge, 0), GPU_OK);  // a 2x1 level locks to its edge
    t->UnlockRect(3);
    t->Release();
  }
}

TEST(GpuTexture, LocksOnlyWhereTheMemoryIsReachable) {
  DeviceFixture f;
  CGpuTexture* video = nullptr;
  CGpuTexture* dynamic = nullptr;
  ASSERT_EQ(f.device->CreateTexture(8, 8, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT, &video),
            GPU_OK);
  ASSERT_EQ(f.device->CreateTexture(8, 8, 1, GPU_USAGE_DYNAMIC, GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT,
                                    &dynamic),
            GPU_OK);
  GpuLockedRect locked;
  EXPECT_EQ(video->LockRect(0, &locked, nullptr, 0), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(dynamic->LockRect(0, &locked, nullptr, 0), GPU_OK);
  EXPECT_EQ(dynamic->LockRect(0, &locked, nullptr, 0), GPU_ERR_INVALIDCALL);  // already locked
  EXPECT_EQ(dynamic->UnlockRect(0), GPU_OK);
  EXPECT_EQ(dynamic->UnlockRect(0), GPU_ERR_INVALIDCALL);
  const GpuRect outside = {0, 0, 9, 8};
  EXPECT_EQ(dynamic->LockRect(0, &locked, &outside, 0), GPU_ERR_INVALIDCALL);
  video->Release();
  dynamic->Release();
}

TEST(GpuTexture, SetLODClampsManagedTexturesOnly) {
  DeviceFixture f;
  CGpuTexture* managed = nullptr;
  CGpuTexture* video = nullptr;
  f.device->CreateTexture(16, 16, 0, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &managed);
  f.device->CreateTexture(16, 16, 0, 0, GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT, &video);
  EXPECT_EQ(managed->SetLOD(2), 0u);
  EXPECT_EQ(managed->GetLOD(), 2u);
  EXPECT_EQ(managed->SetLOD(9), 2u);
  EXPECT_EQ(managed->GetLOD(), 4u);  // the last level
  EXPECT_EQ(video->SetLOD(2), 0u);
  EXPECT_EQ(video->GetLOD(), 0u);
  managed->Release();
  video->Release();
}

TEST(GpuTexture, UpdateCopiesTheDirtyRegionOnly) {
  DeviceFixture f;
  CGpuTexture* staging = nullptr;
  CGpuTexture* video = nullptr;
  ASSERT_EQ(f.device->CreateTexture(8, 8, 0, 0, GPU_FMT_A8R8G8B8, GPU_POOL_SYSTEMMEM, &staging),
            GPU_OK);
  ASSERT_EQ(f.device->CreateTexture(8, 8, 0, 0, GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT, &video),
            GPU_OK);
  auto fill = [&](std::uint32_t value, std::uint32_t flags) {
    for (std::uint32_t level = 0; level < 4; ++level) {
      GpuLockedRect locked;
      ASSERT_EQ(staging->LockRect(level, &locked, nullptr, flags), GPU_OK);
      const GpuImage& image = staging->Level(0, level);
      for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
          std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch + x * 4, &value,
                      4);
      staging->UnlockRect(level);
    }
  };
  auto pixel = [&](std::uint32_t level, std::uint32_t x, std::uint32_t y) {
    std::uint32_t v;
    std::memcpy(&v, video->Level(0, level).Row(y) + x * 4, 4);
    return v;
  };
  // A new texture is dirty in full.
  fill(1, GPU_LOCK_NO_DIRTY_UPDATE);
  GpuRect dirty;
  ASSERT_TRUE(staging->GetDirtyRect(0, &dirty));
  EXPECT_EQ(dirty.right, 8);
  ASSERT_EQ(f.device->UpdateTexture(staging, video), GPU_OK);
  EXPECT_FALSE(staging->GetDirtyRect(0, &dirty));
  EXPECT_EQ(pixel(0, 7, 7), 1u);
  EXPECT_EQ(pixel(3, 0, 0), 1u);

  // Changed without marking: nothing is copied until a region is named.
  fill(2, GPU_LOCK_NO_DIRTY_UPDATE);
  ASSERT_EQ(f.device->UpdateTexture(staging, video), GPU_OK);
  EXPECT_EQ(pixel(0, 0, 0), 1u);
  const GpuRect region = {4, 0, 6, 2};
  ASSERT_EQ(staging->AddDirtyRect(&region), GPU_OK);
  ASSERT_EQ(f.device->UpdateTexture(staging, video), GPU_OK);
  EXPECT_EQ(pixel(0, 4, 0), 2u);
  EXPECT_EQ(pixel(0, 5, 1), 2u);
  EXPECT_EQ(pixel(0, 3, 0), 1u);
  EXPECT_EQ(pixel(0, 6, 0), 1u);
  EXPECT_EQ(pixel(1, 2, 0), 2u);  // the same region, one level down
  EXPECT_EQ(pixel(1, 1, 0), 1u);

  // Wrong pools or formats are refused.
  EXPECT_EQ(f.device->UpdateTexture(video, staging), GPU_ERR_INVALIDCALL);
  CGpuTexture* other = nullptr;
  f.device->CreateTexture(8, 8, 0, 0, GPU_FMT_X8R8G8B8, GPU_POOL_DEFAULT, &other);
  EXPECT_EQ(f.device->UpdateTexture(staging, other), GPU_ERR_INVALIDCALL);
  other->Release();
  // A larger source feeds a smaller destination from its matching level.
  CGpuTexture* small = nullptr;
  f.device->CreateTexture(4, 4, 2, 0, GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT, &small);
  staging->AddDirtyRect(nullptr);
  EXPECT_EQ(f.device->UpdateTexture(staging, small), GPU_OK);
  small->Release();
  staging->Release();
  video->Release();
}

TEST(GpuTexture, CubeFacesAndLevelSurfacesShareTheTexture) {
  DeviceFixture f;
  CGpuCubeTexture* cube = nullptr;
  ASSERT_EQ(f.device->CreateCubeTexture(8, 0, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &cube),
            GPU_OK);
  EXPECT_EQ(cube->GetLevelCount(), 4u);
  EXPECT_EQ(cube->GetFaceCount(), 6u);
  for (std::uint32_t face = 0; face < 6; ++face) {
    GpuLockedRect locked;
    ASSERT_EQ(cube->LockRect(face, 1, &locked, nullptr, 0), GPU_OK);
    std::memset(locked.bits, int(face + 1), 4);
    cube->UnlockRect(face, 1);
  }
  for (std::uint32_t face = 0; face < 6; ++face) {
    CGpuSurface* s = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(face, 1, &s), GPU_OK);
    EXPECT_EQ(s->GetContainer(), cube);
    EXPECT_EQ(s->Image().bits[0], face + 1);
    GpuSurfaceDesc desc;
    s->GetDesc(&desc);
    EXPECT_EQ(desc.width, 4u);
    s->Release();
  }
  CGpuSurface* s = nullptr;
  EXPECT_EQ(cube->GetCubeMapSurface(6, 0, &s), GPU_ERR_INVALIDCALL);
  // The surface holds the texture: releasing the texture first keeps both.
  cube->GetCubeMapSurface(2, 0, &s);
  EXPECT_EQ(cube->Release(), 1u);
  GpuLockedRect locked;
  EXPECT_EQ(s->LockRect(&locked, nullptr, 0), GPU_OK);
  s->UnlockRect();
  EXPECT_EQ(s->Release(), 0u);
}

TEST(GpuSurface, CopiesBetweenSurfaces) {
  DeviceFixture f;
  CGpuSurface* bb = nullptr;
  CGpuSurface* target = nullptr;
  CGpuSurface* half = nullptr;
  CGpuSurface* readBack = nullptr;
  f.device->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, &bb);
  ASSERT_EQ(f.device->CreateRenderTarget(64, 32, GPU_FMT_A8R8G8B8, 0, 0, 0, &target), GPU_OK);
  ASSERT_EQ(f.device->CreateRenderTarget(32, 16, GPU_FMT_X8R8G8B8, 0, 0, 0, &half), GPU_OK);
  ASSERT_EQ(f.device->CreateOffscreenPlainSurface(32, 16, GPU_FMT_X8R8G8B8, GPU_POOL_SYSTEMMEM,
                                                  &readBack),
            GPU_OK);
  // Left half one colour, right half another, one odd pixel at (1, 1).
  const GpuRect left = {0, 0, 32, 32}, right = {32, 0, 64, 32}, dot = {1, 1, 2, 2};
  f.device->Clear(1, &left, GPU_CLEAR_TARGET, 0xFF0000FF, 1, 0);
  f.device->Clear(1, &right, GPU_CLEAR_TARGET, 0xFF00FF00, 1, 0);
  f.device->Clear(1, &dot, GPU_CLEAR_TARGET, 0xFFFF0000, 1, 0);
  auto at = [](CGpuSurface* s, std::uint32_t x, std::uint32_t y) {
    std::uint32_t v;
    std::memcpy(&v, s->Image().Row(y) + x * 4, 4);
    return v;
  };
  ASSERT_EQ(f.device->StretchRect(bb, nullptr, target, nullptr, GPU_TEXF_NONE), GPU_OK);
  EXPECT_EQ(at(target, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(at(target, 40, 20), 0xFF00FF00u);
  ASSERT_EQ(f.device->StretchRect(bb, nullptr, half, nullptr, GPU_TEXF_POINT), GPU_OK);
  EXPECT_EQ(at(half, 0, 0), 0xFFFF0000u);  // (0, 0) samples (1, 1)
  EXPECT_EQ(at(half, 15, 0), 0xFF0000FFu);
  EXPECT_EQ(at(half, 16, 0), 0xFF00FF00u);
  ASSERT_EQ(f.device->GetRenderTargetData(half, readBack), GPU_OK);
  GpuLockedRect locked;
  ASSERT_EQ(readBack->LockRect(&locked, nullptr, GPU_LOCK_READONLY), GPU_OK);
  std::uint32_t v;
  std::memcpy(&v, static_cast<std::uint8_t*>(locked.bits) + 16 * 4, 4);
  EXPECT_EQ(v, 0xFF00FF00u);
  readBack->UnlockRect();
  // Render targets made unlockable stay so; sizes must match for read-back.
  EXPECT_EQ(half->LockRect(&locked, nullptr, 0), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->GetRenderTargetData(bb, readBack), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->StretchRect(bb, nullptr, readBack, nullptr, GPU_TEXF_NONE),
            GPU_ERR_INVALIDCALL);
  // A render target can be set, and sets the viewport to its size.
  ASSERT_EQ(f.device->SetRenderTarget(0, half), GPU_OK);
  GpuViewport viewport;
  f.device->GetViewport(&viewport);
  EXPECT_EQ(viewport.width, 32u);
  EXPECT_EQ(f.device->SetRenderTarget(0, readBack), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->SetRenderTarget(1, half), GPU_ERR_INVALIDCALL);
  f.device->SetRenderTarget(0, bb);
  for (CGpuSurface* s : {bb, target, half, readBack})
    s->Release();
}

TEST(GpuFormat, ConvertsPixelsBothWays) {
  struct Case {
    std::uint32_t format, argbIn, argbOut;
  } const cases[] = {
      {GPU_FMT_A8R8G8B8, 0x80112233, 0x80112233}, {GPU_FMT_X8R8G8B8, 0x80112233, 0xFF112233},
      {GPU_FMT_R5G6B5, 0xFFFFFFFF, 0xFFFFFFFF},   {GPU_FMT_R5G6B5, 0xFF000000, 0xFF000000},
      {GPU_FMT_A1R5G5B5, 0x7FFF0000, 0x00FF0000}, {GPU_FMT_A4R4G4B4, 0x8899AABB, 0x8899AABB},
      {GPU_FMT_L8, 0x00450000, 0xFF454545},       {GPU_FMT_A8L8, 0x33440000, 0x33444444},
      {GPU_FMT_A8, 0x7F123456, 0x7F000000},
  };
  for (const Case& c : cases) {
    std::uint8_t pixel[4] = {};
    std::uint32_t out = 0;
    ASSERT_TRUE(GpuFormatWriteArgb(c.format, c.argbIn, pixel)) << c.format;
    ASSERT_TRUE(GpuFormatReadArgb(c.format, pixel, &out)) << c.format;
    EXPECT_EQ(out, c.argbOut) << c.format;
  }
  std::uint8_t block[16] = {};
  std::uint32_t out;
  EXPECT_FALSE(GpuFormatReadArgb(GPU_FMT_DXT1, block, &out));
}

}  // namespace gpu_resource_test
