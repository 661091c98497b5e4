#include "platform/gpu/gpu_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/gpu/gpu_format.h"
#include "platform/gpu/gpu_log.h"
#include "platform/gpu/gpu_test_util.h"

namespace gpu_device_test {

using namespace gputest;

namespace {

// A one-instruction shader that passes v0 to oPos.
std::vector<std::uint32_t> PassThroughShader() {
  return Join({{0xFFFE0101}, Dcl(0, 0, 0), {0x01, Dst(RASTOUT | 0), Src(INPUT | 0)}, {0xFFFF}});
}

}  // namespace

// ---------------------------------------------------------------- factory

TEST(GpuFactory, ReportsTheFirstTierCaps) {
  GpuFactoryConfig config;
  config.adapters[0].tier = 1;
  CGpuFactory* factory = GpuFactoryCreate(&config);
  ASSERT_EQ(factory->GetAdapterCount(), 1u);
  GpuCaps caps;
  ASSERT_EQ(factory->GetDeviceCaps(0, GPU_DEVTYPE_HAL, &caps), GPU_OK);
  EXPECT_EQ(caps.vertexShaderVersion, 0xFFFE0101u);
  EXPECT_EQ(caps.maxVertexShaderConst, 256u);
  EXPECT_EQ(caps.pixelShaderVersion, 0u);
  EXPECT_EQ(caps.maxTextureBlendStages, 8u);
  EXPECT_EQ(caps.maxSimultaneousTextures, 8u);
  EXPECT_EQ(caps.maxUserClipPlanes, 0u);
  EXPECT_TRUE(caps.devCaps & GPU_DEVCAPS_HWRASTERIZATION);
  EXPECT_TRUE(caps.devCaps & GPU_DEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_TRUE(caps.caps2 & GPU_CAPS2_FULLSCREENGAMMA);
  EXPECT_TRUE(caps.textureCaps & GPU_PTEXTURECAPS_POW2);
  EXPECT_FALSE(caps.textureCaps & GPU_PTEXTURECAPS_NONPOW2CONDITIONAL);
  EXPECT_TRUE(caps.textureFilterCaps & GPU_PTFILTERCAPS_MIPFLINEAR);
  EXPECT_FALSE(caps.textureFilterCaps & GPU_PTFILTERCAPS_MINFANISOTROPIC);
  EXPECT_TRUE(caps.cubeTextureFilterCaps & GPU_PTFILTERCAPS_MIPFPOINT);
  EXPECT_EQ(factory->GetDeviceCaps(0, GPU_DEVTYPE_REF, &caps), GPU_ERR_NOTAVAILABLE);
  EXPECT_EQ(factory->GetDeviceCaps(1, GPU_DEVTYPE_HAL, &caps), GPU_ERR_INVALIDCALL);

  GpuAdapterIdentifier id;
  ASSERT_EQ(factory->GetAdapterIdentifier(0, 0, &id), GPU_OK);
  EXPECT_STREQ(id.description, "software stand-in");
  EXPECT_EQ(id.vendorId, 0xFFFFu);
  EXPECT_EQ(id.deviceId, 0xFFFFu);

  for (std::uint32_t type : {GPU_MULTISAMPLE_NONMASKABLE, 2u, 3u, 4u, 8u}) {
    std::uint32_t quality = 7;
    EXPECT_EQ(factory->CheckDeviceMultiSampleType(0, GPU_DEVTYPE_HAL, GPU_FMT_X8R8G8B8, 0, type,
                                                  &quality),
              GPU_ERR_NOTAVAILABLE)
        << type;
    EXPECT_EQ(quality, 0u);
  }
  factory->Release();
}

// The factory's default: pixel shaders up to ps_2_0 and what a
// post-processing capability test reads (textures of any size, render-target
// formats, at least 32 MB of video memory); the rest as on the first tier.
TEST(GpuFactory, ReportsTheSecondTierCapsByDefault) {
  CGpuFactory* factory = GpuFactoryCreate();
  GpuCaps caps;
  ASSERT_EQ(factory->GetDeviceCaps(0, GPU_DEVTYPE_HAL, &caps), GPU_OK);
  EXPECT_EQ(caps.pixelShaderVersion, 0xFFFF0200u);
  EXPECT_EQ(caps.pixelShader1xMaxValue, 8.0f);
  EXPECT_EQ(caps.vertexShaderVersion, 0xFFFE0101u);
  EXPECT_TRUE(caps.textureCaps & GPU_PTEXTURECAPS_NONPOW2CONDITIONAL);
  EXPECT_TRUE(caps.textureCaps & GPU_PTEXTURECAPS_POW2);
  EXPECT_EQ(caps.maxTextureBlendStages, 8u);
  EXPECT_GE(factory->GetAdapterVideoMemory(0), 32ull << 20);
  for (std::uint32_t format : {GPU_FMT_A8R8G8B8, GPU_FMT_X8R8G8B8})
    EXPECT_EQ(factory->CheckDeviceFormat(0, GPU_DEVTYPE_HAL, GPU_FMT_X8R8G8B8,
                                         GPU_USAGE_RENDERTARGET, GPU_RTYPE_TEXTURE, format),
              GPU_OK);
  factory->Release();
}

TEST(GpuFactory, ChecksFormatsByUse) {
  CGpuFactory* factory = GpuFactoryCreate();
  struct Case {
    std::uint32_t usage, type, format;
    GpuResult expected;
  } const cases[] = {
      {0, GPU_RTYPE_TEXTURE, GPU_FMT_A8R8G8B8, GPU_OK},
      {0, GPU_RTYPE_TEXTURE, GPU_FMT_X8R8G8B8, GPU_OK},
      {0, GPU_RTYPE_TEXTURE, GPU_FMT_A4R4G4B4, GPU_OK},
      {0, GPU_RTYPE_TEXTURE, GPU_FMT_DXT1, GPU_OK},
      {0, GPU_RTYPE_TEXTURE, GPU_FMT_DXT3, GPU_OK},
      {0, GPU_RTYPE_CUBETEXTURE, GPU_FMT_DXT5, GPU_OK},
      {0, GPU_RTYPE_TEXTURE, GPU_FMT_V8U8, GPU_OK},
      {0, GPU_RTYPE_TEXTURE, GPU_FMT_DXT2, GPU_OK},
      {0, GPU_RTYPE_TEXTURE, GPU_FMT_DXT4, GPU_OK},
      {0, GPU_RTYPE_TEXTURE, GpuFourCC('A', 'T', 'I', '1'), GPU_ERR_NOTAVAILABLE},
      {0, GPU_RTYPE_TEXTURE, GPU_FMT_D16, GPU_ERR_NOTAVAILABLE},
      {GPU_USAGE_RENDERTARGET, GPU_RTYPE_TEXTURE, GPU_FMT_A8R8G8B8, GPU_OK},
      {GPU_USAGE_RENDERTARGET, GPU_RTYPE_TEXTURE, GPU_FMT_X8R8G8B8, GPU_OK},
      {GPU_USAGE_RENDERTARGET, GPU_RTYPE_TEXTURE, GPU_FMT_A4R4G4B4, GPU_ERR_NOTAVAILABLE},
      {GPU_USAGE_DEPTHSTENCIL, GPU_RTYPE_SURFACE, GPU_FMT_D24S8, GPU_OK},
      {GPU_USAGE_DEPTHSTENCIL, GPU_RTYPE_SURFACE, GPU_FMT_D16, GPU_OK},
      {GPU_USAGE_DEPTHSTENCIL, GPU_RTYPE_SURFACE, GPU_FMT_A8R8G8B8, GPU_ERR_NOTAVAILABLE},
      {0x400, GPU_RTYPE_TEXTURE, GPU_FMT_A8R8G8B8, GPU_ERR_NOTAVAILABLE},  // automatic mips
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        factory->CheckDeviceFormat(0, GPU_DEVTYPE_HAL, GPU_FMT_X8R8G8B8, c.usage, c.type, c.format),
        c.expected)
        << c.format << " usage " << c.usage;
  }
  EXPECT_EQ(factory->CheckDepthStencilMatch(0, GPU_DEVTYPE_HAL, GPU_FMT_X8R8G8B8, GPU_FMT_X8R8G8B8,
                                            GPU_FMT_D24S8),
            GPU_OK);
  factory->Release();
}

// The back end's creation order: pure hardware, hardware, then software
// processing. With hardware processing scripted to fail, software is what works.
TEST(GpuFactory, CreateDeviceFailingWithHardwareProcessingFallsBackToSoftware) {
  CGpuFactory* factory = GpuFactoryCreate();
  GpuFailure failure;
  failure.call = GPU_CALL_CREATE_DEVICE;
  failure.result = GPU_ERR_NOTAVAILABLE;
  failure.times = 0;
  failure.keyMask = GPU_CREATE_HARDWARE_VERTEXPROCESSING << 8;
  failure.keyValue = GPU_CREATE_HARDWARE_VERTEXPROCESSING << 8;
  factory->CallLog().Script(failure);
  CGpuCaptureTarget target;
  const std::uint32_t attempts[] = {
      GPU_CREATE_PUREDEVICE | GPU_CREATE_HARDWARE_VERTEXPROCESSING,
      GPU_CREATE_HARDWARE_VERTEXPROCESSING,
      GPU_CREATE_SOFTWARE_VERTEXPROCESSING,
  };
  CGpuDevice* device = nullptr;
  std::uint32_t used = 0;
  for (std::uint32_t flags : attempts) {
    GpuPresentParams p = WindowedParams();
    if (factory->CreateDevice(0, GPU_DEVTYPE_HAL, &target, flags, &p, &device) == GPU_OK) {
      used = flags;
      break;
    }
  }
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(used, GPU_CREATE_SOFTWARE_VERTEXPROCESSING);
  std::uint32_t flags = 0;
  device->GetCreationFlags(&flags);
  EXPECT_EQ(flags, GPU_CREATE_SOFTWARE_VERTEXPROCESSING);
  EXPECT_EQ(factory->CallLog().FailuresFired(), 2u);
  device->Release();
  factory->Release();
}

TEST(GpuFactory, EnumeratesDisplayModesDesktopFirst) {
  CGpuFactory* factory = GpuFactoryCreate();
  EXPECT_EQ(factory->GetAdapterModeCount(0, GPU_FMT_X8R8G8B8), 4u);
  EXPECT_EQ(factory->GetAdapterModeCount(0, GPU_FMT_R5G6B5), 0u);
  GpuDisplayMode mode;
  ASSERT_EQ(factory->EnumAdapterModes(0, GPU_FMT_X8R8G8B8, 1, &mode), GPU_OK);
  EXPECT_EQ(mode.width, 1024u);
  EXPECT_EQ(factory->EnumAdapterModes(0, GPU_FMT_X8R8G8B8, 4, &mode), GPU_ERR_INVALIDCALL);
  factory->CallLog().Script({GPU_CALL_GET_ADAPTER_DISPLAY_MODE, GPU_ERR_DEVICELOST});
  EXPECT_EQ(factory->GetAdapterDisplayMode(0, &mode), GPU_ERR_DEVICELOST);
  ASSERT_EQ(factory->GetAdapterDisplayMode(0, &mode), GPU_OK);
  EXPECT_EQ(mode.width, 1280u);
  EXPECT_EQ(mode.height, 1024u);
  EXPECT_EQ(mode.format, GPU_FMT_X8R8G8B8);
  factory->Release();
}

TEST(GpuFactory, CreatesDevicesOnlyWithValidFlagsAndParameters) {
  CGpuFactory* factory = GpuFactoryCreate();
  CGpuCaptureTarget target(100, 50);
  struct Case {
    const char* name;
    std::uint32_t type, flags;
    std::function<void(GpuPresentParams&)> edit;
    GpuResult expected;
  } const cases[] = {
      {"pure hardware", GPU_DEVTYPE_HAL,
       GPU_CREATE_PUREDEVICE | GPU_CREATE_HARDWARE_VERTEXPROCESSING, nullptr, GPU_OK},
      {"software", GPU_DEVTYPE_HAL, GPU_CREATE_SOFTWARE_VERTEXPROCESSING, nullptr, GPU_OK},
      {"pure software", GPU_DEVTYPE_HAL,
       GPU_CREATE_PUREDEVICE | GPU_CREATE_SOFTWARE_VERTEXPROCESSING, nullptr, GPU_ERR_INVALIDCALL},
      {"no processing flag", GPU_DEVTYPE_HAL, 0, nullptr, GPU_ERR_INVALIDCALL},
      {"reference device", GPU_DEVTYPE_REF, GPU_CREATE_SOFTWARE_VERTEXPROCESSING, nullptr,
       GPU_ERR_NOTAVAILABLE},
      {"multisampled", GPU_DEVTYPE_HAL, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
       [](GpuPresentParams& p) { p.multiSampleType = 4; }, GPU_ERR_INVALIDCALL},
      {"depth format", GPU_DEVTYPE_HAL, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
       [](GpuPresentParams& p) { p.autoDepthStencilFormat = GPU_FMT_A8R8G8B8; },
       GPU_ERR_INVALIDCALL},
      {"full screen at a listed mode", GPU_DEVTYPE_HAL, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
       [](GpuPresentParams& p) {
         p.windowed = 0, p.backBufferWidth = 800, p.backBufferHeight = 600;
       },
       GPU_OK},
      {"full screen at 16 bits", GPU_DEVTYPE_HAL, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
       [](GpuPresentParams& p) {
         p.windowed = 0, p.backBufferWidth = 800, p.backBufferHeight = 600;
         p.backBufferFormat = GPU_FMT_R5G6B5;
       },
       GPU_OK},
      {"full screen at an unlisted size", GPU_DEVTYPE_HAL, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
       [](GpuPresentParams& p) {
         p.windowed = 0, p.backBufferWidth = 801, p.backBufferHeight = 600;
       },
       GPU_ERR_INVALIDCALL},
      {"immediate presentation", GPU_DEVTYPE_HAL, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
       [](GpuPresentParams& p) { p.presentationInterval = GPU_PRESENT_INTERVAL_IMMEDIATE; },
       GPU_OK},
      {"presentation on every retrace", GPU_DEVTYPE_HAL, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
       [](GpuPresentParams& p) { p.presentationInterval = GPU_PRESENT_INTERVAL_ONE; }, GPU_OK},
      {"presentation on every second retrace", GPU_DEVTYPE_HAL,
       GPU_CREATE_HARDWARE_VERTEXPROCESSING,
       [](GpuPresentParams& p) { p.presentationInterval = 2; }, GPU_ERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    GpuPresentParams p = WindowedParams();
    if (c.edit)
      c.edit(p);
    CGpuDevice* device = nullptr;
    EXPECT_EQ(factory->CreateDevice(0, c.type, &target, c.flags, &p, &device), c.expected)
        << c.name;
    EXPECT_EQ(device != nullptr, c.expected == GPU_OK) << c.name;
    if (device)
      device->Release();
  }
  // A zero size takes the target's client size, an unknown format the desktop's.
  GpuPresentParams p = WindowedParams();
  p.backBufferWidth = p.backBufferHeight = 0;
  p.backBufferFormat = GPU_FMT_UNKNOWN;
  CGpuDevice* device = nullptr;
  ASSERT_EQ(factory->CreateDevice(0, GPU_DEVTYPE_HAL, &target, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
                                  &p, &device),
            GPU_OK);
  EXPECT_EQ(p.backBufferWidth, 100u);
  EXPECT_EQ(p.backBufferHeight, 50u);
  EXPECT_EQ(p.backBufferFormat, GPU_FMT_X8R8G8B8);
  device->Release();
  factory->Release();
}

// ---------------------------------------------------------------- scripted failures

TEST(GpuDevice, ScriptedFailuresFireOnceOnTheirCall) {
  struct Case {
    const char* call;
    GpuResult result;
    std::uint32_t keyMask, keyValue;
    std::function<GpuResult(DeviceFixture&)> run;
  } const cases[] = {
      {"Present", GPU_ERR_DEVICELOST, 0, 0, [](DeviceFixture& f) { return f.device->Present(); }},
      {"CreateVertexBuffer", GPU_E_OUTOFMEMORY, 0, 0,
       [](DeviceFixture& f) {
         CGpuVertexBuffer* vb = nullptr;
         const GpuResult r = f.device->CreateVertexBuffer(64, 0, 0, GPU_POOL_MANAGED, &vb);
         if (vb)
           vb->Release();
         return r;
       }},
      {"CreateVertexBuffer", GPU_ERR_DRIVERINTERNALERROR, 0, 0,
       [](DeviceFixture& f) {
         CGpuVertexBuffer* vb = nullptr;
         const GpuResult r = f.device->CreateVertexBuffer(
             64, GPU_USAGE_DYNAMIC | GPU_USAGE_WRITEONLY, 0, GPU_POOL_DEFAULT, &vb);
         if (vb)
           vb->Release();
         return r;
       }},
      {"CreateTexture", GPU_ERR_OUTOFVIDEOMEMORY, GPU_USAGE_RENDERTARGET, GPU_USAGE_RENDERTARGET,
       [](DeviceFixture& f) {
         CGpuTexture* t = nullptr;
         const GpuResult r = f.device->CreateTexture(16, 16, 1, GPU_USAGE_RENDERTARGET,
                                                     GPU_FMT_A8R8G8B8, GPU_POOL_DEFAULT, &t);
         if (t)
           t->Release();
         return r;
       }},
      {"SetRenderTarget", GPU_ERR_DRIVERINTERNALERROR, 0, 0,
       [](DeviceFixture& f) {
         CGpuSurface* bb = nullptr;
         f.device->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, &bb);
         const GpuResult r = f.device->SetRenderTarget(0, bb);
         bb->Release();
         return r;
       }},
      {"GetRenderTargetData", GPU_ERR_NOTAVAILABLE, 0, 0,
       [](DeviceFixture& f) {
         CGpuSurface* bb = nullptr;
         CGpuSurface* copy = nullptr;
         f.device->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, &bb);
         f.device->CreateOffscreenPlainSurface(64, 32, GPU_FMT_X8R8G8B8, GPU_POOL_SYSTEMMEM, &copy);
         const GpuResult r = f.device->GetRenderTargetData(bb, copy);
         bb->Release();
         copy->Release();
         return r;
       }},
      {"CreateVertexShader", GPU_ERR_INVALIDCALL, 0, 0,
       [](DeviceFixture& f) {
         const auto tokens = PassThroughShader();
         CGpuVertexShader* vs = nullptr;
         const GpuResult r = f.device->CreateVertexShader(tokens.data(), tokens.size(), &vs);
         if (vs)
           vs->Release();
         return r;
       }},
      {"DrawPrimitiveUP", GPU_ERR_DRIVERINTERNALERROR, 0, 0,
       [](DeviceFixture& f) {
         const float vertex[4] = {0, 0, 0, 1};
         f.device->SetFVF(GPU_FVF_XYZRHW);
         f.device->BeginScene();
         const GpuResult r = f.device->DrawPrimitiveUP(GPU_PT_POINTLIST, 1, vertex, 16);
         f.device->EndScene();
         return r;
       }},
      {"Reset", GPU_ERR_DEVICELOST, 0xFFFFFFFF, GPU_FMT_D24S8,
       [](DeviceFixture& f) {
         GpuPresentParams p = WindowedParams(GPU_FMT_D24S8);
         return f.device->Reset(&p);
       }},
  };
  for (const Case& c : cases) {
    DeviceFixture f;
    const GpuCall call = GpuCallFromName(c.call);
    ASSERT_NE(call, GPU_CALL_COUNT) << c.call;
    GpuFailure failure;
    failure.call = call;
    failure.result = c.result;
    failure.keyMask = c.keyMask;
    failure.keyValue = c.keyValue;
    f.device->CallLog().Script(failure);
    EXPECT_EQ(c.run(f), c.result) << c.call;
    EXPECT_EQ(f.device->CallLog().FailuresFired(), 1u) << c.call;
    if (f.device->IsLost()) {
      EXPECT_EQ(f.device->TestCooperativeLevel(), GPU_ERR_DEVICENOTRESET) << c.call;
      EXPECT_EQ(f.device->Present(), GPU_ERR_DEVICELOST) << c.call;
      GpuPresentParams p = WindowedParams();
      ASSERT_EQ(f.device->Reset(&p), GPU_OK) << c.call;
    }
    EXPECT_EQ(c.run(f), GPU_OK) << c.call << " second time";
  }
}

TEST(GpuDevice, ScriptedFailuresMatchTheirKeyAndCount) {
  DeviceFixture f;
  // Only default-pool vertex buffers fail, and only the second and third.
  GpuFailure failure;
  failure.call = GPU_CALL_CREATE_VERTEX_BUFFER;
  failure.result = GPU_E_OUTOFMEMORY;
  failure.times = 2;
  failure.skip = 1;
  failure.keyMask = 0x30000000;
  failure.keyValue = GPU_POOL_DEFAULT << 28;
  f.device->CallLog().Script(failure);
  const struct {
    std::uint32_t pool;
    GpuResult expected;
  } steps[] = {
      {GPU_POOL_SYSTEMMEM, GPU_OK},          {GPU_POOL_DEFAULT, GPU_OK},
      {GPU_POOL_DEFAULT, GPU_E_OUTOFMEMORY}, {GPU_POOL_SYSTEMMEM, GPU_OK},
      {GPU_POOL_DEFAULT, GPU_E_OUTOFMEMORY}, {GPU_POOL_DEFAULT, GPU_OK},
  };
  for (const auto& step : steps) {
    CGpuVertexBuffer* vb = nullptr;
    EXPECT_EQ(f.device->CreateVertexBuffer(32, 0, 0, step.pool, &vb), step.expected);
    if (vb)
      vb->Release();
  }
  EXPECT_EQ(f.device->CallLog().Count(GPU_CALL_CREATE_VERTEX_BUFFER), 6u);
}

TEST(GpuFactory, CreateDeviceFailingWithD24S8CanFallBackToD16) {
  CGpuFactory* factory = GpuFactoryCreate();
  factory->CallLog().Script(
      {GPU_CALL_CREATE_DEVICE, GPU_ERR_NOTAVAILABLE, 0, 0, 0xFF, GPU_FMT_D24S8});
  CGpuCaptureTarget target;
  CGpuDevice* device = nullptr;
  for (std::uint32_t depth : {GPU_FMT_D24S8, GPU_FMT_D16}) {
    GpuPresentParams p = WindowedParams(depth);
    const GpuResult r = factory->CreateDevice(0, GPU_DEVTYPE_HAL, &target,
                                              GPU_CREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    EXPECT_EQ(r, depth == GPU_FMT_D24S8 ? GPU_ERR_NOTAVAILABLE : GPU_OK);
  }
  ASSERT_NE(device, nullptr);
  CGpuSurface* depth = nullptr;
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), GPU_OK);
  GpuSurfaceDesc desc;
  depth->GetDesc(&desc);
  EXPECT_EQ(desc.format, GPU_FMT_D16);
  depth->Release();
  device->Release();
  factory->Release();
}

// ---------------------------------------------------------------- lifecycle

TEST(GpuDevice, ResetIsRefusedWhileADefaultPoolResourceLives) {
  DeviceFixture f;
  CGpuVertexBuffer* vb = nullptr;
  CGpuTexture* managed = nullptr;
  CGpuIndexBuffer* bound = nullptr;
  ASSERT_EQ(f.device->CreateVertexBuffer(64, GPU_USAGE_DYNAMIC, 0, GPU_POOL_DEFAULT, &vb), GPU_OK);
  ASSERT_EQ(f.device->CreateTexture(8, 8, 0, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED, &managed),
            GPU_OK);
  ASSERT_EQ(f.device->CreateIndexBuffer(64, 0, GPU_FMT_INDEX16, GPU_POOL_DEFAULT, &bound), GPU_OK);
  // Held only by the device's binding: that does not keep the reset back.
  f.device->SetIndices(bound);
  bound->Release();
  f.device->SetRenderState(GPU_RS_CULLMODE, GPU_CULL_NONE);

  GpuPresentParams p = WindowedParams();
  p.backBufferWidth = 32;
  EXPECT_EQ(f.device->Reset(&p), GPU_ERR_INVALIDCALL);
  EXPECT_TRUE(f.device->IsLost());
  EXPECT_EQ(f.device->TestCooperativeLevel(), GPU_ERR_DEVICENOTRESET);

  vb->Release();
  const std::uint64_t before = f.device->DefaultPoolBytes();
  ASSERT_EQ(f.device->Reset(&p), GPU_OK);
  EXPECT_FALSE(f.device->IsLost());
  EXPECT_LT(f.device->DefaultPoolBytes(), before);  // the index buffer went with its binding
  std::uint32_t cull = 0;
  f.device->GetRenderState(GPU_RS_CULLMODE, &cull);
  EXPECT_EQ(cull, GPU_CULL_CCW);
  CGpuSurface* bb = nullptr;
  f.device->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, &bb);
  GpuSurfaceDesc desc;
  bb->GetDesc(&desc);
  EXPECT_EQ(desc.width, 32u);
  bb->Release();
  // The caller's references to the back buffer and the depth surface keep
  // the reset back as well, however they were taken.
  p.backBufferWidth = 16;
  using Take = GpuResult (*)(CGpuDevice*, CGpuSurface**);
  const Take takes[] = {
      [](CGpuDevice* d, CGpuSurface** s) {
        return d->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, s);
      },
      [](CGpuDevice* d, CGpuSurface** s) { return d->GetRenderTarget(0, s); },
      [](CGpuDevice* d, CGpuSurface** s) { return d->GetDepthStencilSurface(s); },
  };
  for (Take take : takes) {
    CGpuSurface* held = nullptr;
    ASSERT_EQ(take(f.device, &held), GPU_OK);
    EXPECT_EQ(f.device->Reset(&p), GPU_ERR_INVALIDCALL);
    EXPECT_TRUE(f.device->IsLost());
    held->Release();
    EXPECT_EQ(f.device->Reset(&p), GPU_OK);
    EXPECT_FALSE(f.device->IsLost());
  }
  f.device->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, &bb);
  bb->GetDesc(&desc);
  EXPECT_EQ(desc.width, 16u);
  bb->Release();
  // The managed texture survives.
  GpuLockedRect locked;
  EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), GPU_OK);
  managed->UnlockRect(0);
  managed->Release();
}

TEST(GpuDevice, ScenesPairAndDrawsNeedOne) {
  DeviceFixture f;
  const float vertex[4] = {1, 2, 0.5f, 1};
  f.device->SetFVF(GPU_FVF_XYZRHW);
  EXPECT_EQ(f.device->DrawPrimitiveUP(GPU_PT_POINTLIST, 1, vertex, 16), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->EndScene(), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->BeginScene(), GPU_OK);
  EXPECT_EQ(f.device->BeginScene(), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->Present(), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->DrawPrimitiveUP(GPU_PT_POINTLIST, 1, vertex, 16), GPU_OK);
  EXPECT_EQ(f.device->EndScene(), GPU_OK);
  EXPECT_EQ(f.device->Present(), GPU_OK);
  EXPECT_EQ(f.device->FrameCount(), 1u);
  EXPECT_EQ(f.device->CallLog().Count(GPU_CALL_BEGIN_SCENE), 2u);
}

TEST(GpuDevice, ClearsAndPresentsIntoTheCapture) {
  DeviceFixture f;
  ASSERT_EQ(f.device->Clear(0, nullptr, GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL,
                            0xFF102030, 1.0f, 0),
            GPU_OK);
  const GpuRect rect = {-5, -5, 10, 4};  // clipped to the viewport
  ASSERT_EQ(f.device->Clear(1, &rect, GPU_CLEAR_TARGET, 0x00ABCDEF, 0, 0), GPU_OK);
  GpuViewport viewport = {40, 8, 8, 8, 0, 1};
  ASSERT_EQ(f.device->SetViewport(&viewport), GPU_OK);
  ASSERT_EQ(f.device->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF00FF00, 0, 0), GPU_OK);
  ASSERT_EQ(f.device->Present(), GPU_OK);
  ASSERT_EQ(f.capture.FrameCount(), 1u);
  ASSERT_EQ(f.capture.Width(), 64u);
  EXPECT_EQ(f.capture.Pixel(0, 0), 0xFFABCDEFu);  // X8R8G8B8 presents alpha 0xFF
  EXPECT_EQ(f.capture.Pixel(9, 3), 0xFFABCDEFu);
  EXPECT_EQ(f.capture.Pixel(10, 3), 0xFF102030u);
  EXPECT_EQ(f.capture.Pixel(40, 8), 0xFF00FF00u);
  EXPECT_EQ(f.capture.Pixel(47, 15), 0xFF00FF00u);
  EXPECT_EQ(f.capture.Pixel(48, 15), 0xFF102030u);
  const std::uint64_t hash = f.capture.Hash();
  ASSERT_EQ(f.device->Present(), GPU_OK);
  EXPECT_EQ(f.capture.Hash(), hash);

  viewport = {60, 0, 8, 8, 0, 1};  // beyond the target
  EXPECT_EQ(f.device->SetViewport(&viewport), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->Clear(1, nullptr, GPU_CLEAR_TARGET, 0, 0, 0), GPU_ERR_INVALIDCALL);
}

TEST(GpuDevice, SixteenBitBackBufferPresentsWidened) {
  CGpuFactory* factory = GpuFactoryCreate();
  CGpuCaptureTarget target;
  GpuPresentParams p = WindowedParams(GPU_FMT_D16);
  p.backBufferFormat = GPU_FMT_R5G6B5;
  CGpuDevice* device = nullptr;
  ASSERT_EQ(factory->CreateDevice(0, GPU_DEVTYPE_HAL, &target, GPU_CREATE_HARDWARE_VERTEXPROCESSING,
                                  &p, &device),
            GPU_OK);
  EXPECT_EQ(device->Clear(0, nullptr, GPU_CLEAR_STENCIL, 0, 0, 1), GPU_ERR_INVALIDCALL);
  device->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFFFF8000, 1.0f, 0);
  device->Present();
  EXPECT_EQ(target.Pixel(5, 5), 0xFFFF8200u);  // 5-6-5 bits widened by replication
  device->Release();
  factory->Release();
}

TEST(GpuDevice, GammaRampShapesPresentedFramesOnlyWhereTheAdapterHasOne) {
  // A ramp that inverts red, halves green and keeps blue.
  GpuGammaRamp ramp = {};
  for (std::uint32_t i = 0; i < 256; ++i) {
    ramp.red[i] = std::uint16_t((255 - i) * 257);
    ramp.green[i] = std::uint16_t(i / 2 * 257);
    ramp.blue[i] = std::uint16_t(i << 8 | 0xFF);  // the low byte does not show
  }
  struct Case {
    const char* what;
    bool adapterHasRamp;
    std::uint32_t want;
  };
  for (const Case& c :
       {Case{"with a ramp", true, 0x80EF2860u}, Case{"without a ramp", false, 0x80105060u}}) {
    SCOPED_TRACE(c.what);
    GpuFactoryConfig config;
    config.adapters[0].gammaRamp = c.adapterHasRamp;
    CGpuFactory* factory = GpuFactoryCreate(&config);
    GpuCaps caps;
    ASSERT_EQ(factory->GetDeviceCaps(0, GPU_DEVTYPE_HAL, &caps), GPU_OK);
    EXPECT_EQ((caps.caps2 & GPU_CAPS2_FULLSCREENGAMMA) != 0, c.adapterHasRamp);
    CGpuCaptureTarget target;
    GpuPresentParams p = WindowedParams();
    p.backBufferFormat = GPU_FMT_A8R8G8B8;
    CGpuDevice* device = nullptr;
    ASSERT_EQ(factory->CreateDevice(0, GPU_DEVTYPE_HAL, &target,
                                    GPU_CREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              GPU_OK);
    device->Clear(0, nullptr, GPU_CLEAR_TARGET, 0x80105060, 1.0f, 0);
    device->SetGammaRamp(0, GPU_SGR_NO_CALIBRATION, &ramp);
    GpuGammaRamp back = {};
    device->GetGammaRamp(0, &back);
    EXPECT_EQ(back.red[0], ramp.red[0]);  // kept either way
    ASSERT_EQ(device->Present(), GPU_OK);
    EXPECT_EQ(target.Pixel(3, 3), c.want);  // alpha untouched
    // The identity ramp presents the back buffer as it is.
    for (std::uint32_t i = 0; i < 256; ++i)
      back.red[i] = back.green[i] = back.blue[i] = std::uint16_t(i * 257);
    device->SetGammaRamp(0, GPU_SGR_NO_CALIBRATION, &back);
    ASSERT_EQ(device->Present(), GPU_OK);
    EXPECT_EQ(target.Pixel(3, 3), 0x80105060u);
    device->Release();
    factory->Release();
  }
}

// Large clears, and presents large enough to be shared among the
// rasteriser's threads, give the same back buffer, depth surface and frame
// as on one thread, for every kind of row: 32-bit and 16-bit targets, both
// depth formats, depth or stencil alone, rectangles that start and end
// inside a band of rows, and the gamma ramp.
TEST(GpuDevice, LargeClearsAndPresentsMatchOneThread) {
  struct Case {
    const char* what;
    std::uint32_t backBuffer, depth;
    bool gamma;
  } cases[] = {
      {"X8R8G8B8, D24S8", GPU_FMT_X8R8G8B8, GPU_FMT_D24S8, false},
      {"A8R8G8B8, D24S8, gamma", GPU_FMT_A8R8G8B8, GPU_FMT_D24S8, true},
      {"R5G6B5, D16", GPU_FMT_R5G6B5, GPU_FMT_D16, false},
      {"X1R5G5B5, D16, gamma", GPU_FMT_X1R5G5B5, GPU_FMT_D16, true},
  };
  constexpr std::uint32_t kW = 320, kH = 240;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct Result {
      std::vector<std::uint32_t> frame;
      std::vector<std::uint8_t> depth;
    } results[2];
    const std::uint32_t threadCounts[2] = {1, 8};
    for (int i = 0; i < 2; ++i) {
      GpuFactoryConfig config;
      config.adapters[0].gammaRamp = true;
      CGpuFactory* factory = GpuFactoryCreate(&config);
      CGpuCaptureTarget target;
      GpuPresentParams p = WindowedParams(c.depth);
      p.backBufferWidth = kW;
      p.backBufferHeight = kH;
      p.backBufferFormat = c.backBuffer;
      CGpuDevice* device = nullptr;
      ASSERT_EQ(factory->CreateDevice(0, GPU_DEVTYPE_HAL, &target,
                                      GPU_CREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
                GPU_OK);
      device->SetRasterThreads(threadCounts[i]);
      if (c.gamma) {
        GpuGammaRamp ramp = {};
        for (std::uint32_t k = 0; k < 256; ++k) {
          ramp.red[k] = std::uint16_t((255 - k) * 257);
          ramp.green[k] = std::uint16_t(k / 2 * 257);
          ramp.blue[k] = std::uint16_t(k * 257);
        }
        device->SetGammaRamp(0, GPU_SGR_NO_CALIBRATION, &ramp);
      }
      const bool stencil = c.depth == GPU_FMT_D24S8;
      const std::uint32_t all =
          GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | (stencil ? GPU_CLEAR_STENCIL : 0);
      ASSERT_EQ(device->Clear(0, nullptr, all, 0xFF102030, 0.75f, 0x5A), GPU_OK);
      const GpuRect rects[] = {{7, 33, 301, 229}, {0, 1, 320, 97}};
      ASSERT_EQ(
          device->Clear(1, &rects[0], GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER, 0xFFC08040, 0.25f, 0),
          GPU_OK);
      ASSERT_EQ(device->Clear(1, &rects[1], stencil ? GPU_CLEAR_STENCIL : GPU_CLEAR_ZBUFFER, 0,
                              0.5f, 0xC3),
                GPU_OK);
      ASSERT_EQ(device->Present(), GPU_OK);
      results[i].frame = target.Pixels();
      const GpuImage& depth = device->CurrentDepthStencil()->Image();
      for (std::uint32_t y = 0; y < depth.height; ++y)
        results[i].depth.insert(results[i].depth.end(), depth.Row(y),
                                depth.Row(y) + depth.width * (stencil ? 4 : 2));
      if (!c.gamma && c.backBuffer == GPU_FMT_X8R8G8B8) {
        EXPECT_EQ(target.Pixel(6, 33), 0xFF102030u);
        EXPECT_EQ(target.Pixel(7, 33), 0xFFC08040u);
        EXPECT_EQ(target.Pixel(300, 228), 0xFFC08040u);
        EXPECT_EQ(target.Pixel(300, 229), 0xFF102030u);
        std::uint32_t stored;
        std::memcpy(&stored, depth.Row(96) + 4 * 8, 4);
        EXPECT_EQ(stored, std::uint32_t(0.25 * 16777215.0 + 0.5) << 8 | 0xC3);
        std::memcpy(&stored, depth.Row(97) + 4 * 8, 4);
        EXPECT_EQ(stored, std::uint32_t(0.25 * 16777215.0 + 0.5) << 8 | 0x5A);
      }
      device->Release();
      factory->Release();
    }
    EXPECT_TRUE(results[0].frame == results[1].frame);
    EXPECT_TRUE(results[0].depth == results[1].depth);
  }
}

// ---------------------------------------------------------------- states

TEST(GpuDevice, StatesStartAtTheirDefaults) {
  DeviceFixture f;
  struct Case {
    std::uint32_t state, value;
  } const renderDefaults[] = {
      {GPU_RS_ZENABLE, 1},
      {GPU_RS_FILLMODE, 3},
      {GPU_RS_ZWRITEENABLE, 1},
      {GPU_RS_ALPHATESTENABLE, 0},
      {GPU_RS_SRCBLEND, 2},
      {GPU_RS_DESTBLEND, 1},
      {GPU_RS_CULLMODE, 3},
      {GPU_RS_ZFUNC, 4},
      {GPU_RS_ALPHAREF, 0},
      {GPU_RS_ALPHAFUNC, 8},
      {GPU_RS_ALPHABLENDENABLE, 0},
      {GPU_RS_FOGCOLOR, 0},
      {GPU_RS_STENCILPASS, 1},
      {GPU_RS_STENCILFUNC, 8},
      {GPU_RS_STENCILMASK, 0xFFFFFFFF},
      {GPU_RS_TEXTUREFACTOR, 0xFFFFFFFF},
      {GPU_RS_COLORWRITEENABLE, 0xF},
      {GPU_RS_DEPTHBIAS, 0},
  };
  for (const Case& c : renderDefaults) {
    std::uint32_t v = 0xDEAD;
    ASSERT_EQ(f.device->GetRenderState(c.state, &v), GPU_OK);
    EXPECT_EQ(v, c.value) << "render state " << c.state;
  }
  const struct {
    std::uint32_t stage, type, value;
  } stageDefaults[] = {
      {0, GPU_TSS_COLOROP, GPU_TOP_MODULATE},
      {1, GPU_TSS_COLOROP, GPU_TOP_DISABLE},
      {0, GPU_TSS_ALPHAOP, GPU_TOP_SELECTARG1},
      {7, GPU_TSS_ALPHAOP, GPU_TOP_DISABLE},
      {3, GPU_TSS_COLORARG1, GPU_TA_TEXTURE},
      {3, GPU_TSS_COLORARG2, GPU_TA_CURRENT},
      {5, GPU_TSS_TEXCOORDINDEX, 5},
      {2, GPU_TSS_TEXTURETRANSFORMFLAGS, 0},
  };
  for (const auto& c : stageDefaults) {
    std::uint32_t v = 0xDEAD;
    ASSERT_EQ(f.device->GetTextureStageState(c.stage, c.type, &v), GPU_OK);
    EXPECT_EQ(v, c.value) << "stage " << c.stage << " state " << c.type;
  }
  const struct {
    std::uint32_t type, value;
  } samplerDefaults[] = {
      {GPU_SAMP_ADDRESSU, GPU_TADDRESS_WRAP},
      {GPU_SAMP_ADDRESSV, GPU_TADDRESS_WRAP},
      {GPU_SAMP_MAGFILTER, GPU_TEXF_POINT},
      {GPU_SAMP_MINFILTER, GPU_TEXF_POINT},
      {GPU_SAMP_MIPFILTER, GPU_TEXF_NONE},
      {GPU_SAMP_MAXANISOTROPY, 1},
      {GPU_SAMP_MAXMIPLEVEL, 0},
  };
  for (const auto& c : samplerDefaults) {
    std::uint32_t v = 0xDEAD;
    ASSERT_EQ(f.device->GetSamplerState(6, c.type, &v), GPU_OK);
    EXPECT_EQ(v, c.value) << "sampler state " << c.type;
  }
  EXPECT_EQ(f.device->SetRenderState(256, 0), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->SetTextureStageState(8, GPU_TSS_COLOROP, 1), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->SetSamplerState(16, GPU_SAMP_ADDRESSU, 1), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->SetSamplerState(0, 32, 1), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->SetRenderState(GPU_RS_DEPTHBIAS, Bits(-1.0f / 65535.0f)), GPU_OK);
  std::uint32_t v = 0;
  f.device->GetRenderState(GPU_RS_DEPTHBIAS, &v);
  EXPECT_EQ(v, Bits(-1.0f / 65535.0f));
  EXPECT_EQ(f.device->CallLog().Count(GPU_CALL_SET_RENDER_STATE), 2u);
}

TEST(GpuDevice, StageOperationsAndArgumentsTheStagesLackAreRefused) {
  DeviceFixture f;
  static std::vector<std::string> logged;
  logged.clear();
  const GpuLogSink previous =
      GpuSetLogSink([](const char* message) { logged.emplace_back(message); });
  struct Case {
    std::uint32_t type, value;
    bool accepted;
  } const cases[] = {
      {GPU_TSS_COLOROP, GPU_TOP_BLENDCURRENTALPHA, true},
      {GPU_TSS_COLOROP, 6, false},   // modulate 4x
      {GPU_TSS_COLOROP, 24, false},  // dot product
      {GPU_TSS_COLOROP, 0, false},
      {GPU_TSS_ALPHAOP, GPU_TOP_MODULATEALPHA_ADDCOLOR, true},
      {GPU_TSS_ALPHAOP, 10, false},  // subtract
      {GPU_TSS_COLORARG1, GPU_TA_SPECULAR | GPU_TA_COMPLEMENT, true},
      {GPU_TSS_COLORARG2, 5, false},     // the temporary register
      {GPU_TSS_ALPHAARG1, 0x22, false},  // alpha replicate
      {GPU_TSS_ALPHAARG2, GPU_TA_TFACTOR, true},
      {GPU_TSS_TEXCOORDINDEX, 0x10001, true},
  };
  for (const Case& c : cases) {
    std::uint32_t before = 0;
    f.device->GetTextureStageState(1, c.type, &before);
    EXPECT_EQ(f.device->SetTextureStageState(1, c.type, c.value),
              c.accepted ? GPU_OK : GPU_ERR_INVALIDCALL)
        << c.type << " " << c.value;
    std::uint32_t after = 0;
    f.device->GetTextureStageState(1, c.type, &after);
    EXPECT_EQ(after, c.accepted ? c.value : before) << c.type << " " << c.value;
  }
  EXPECT_EQ(logged.size(), 6u);
  EXPECT_EQ(logged[0], "Texture stage state 1: value 0x6 is not supported");
  // Refused again: logged only the first time.
  EXPECT_EQ(f.device->SetTextureStageState(2, GPU_TSS_COLOROP, 6), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(logged.size(), 6u);
  GpuSetLogSink(previous);
}

TEST(GpuDevice, ShaderConstantsAndPixelShaders) {
  DeviceFixture f(1);  // no pixel shaders on the first tier
  float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(f.device->SetVertexShaderConstantF(254, values, 2), GPU_OK);
  EXPECT_EQ(f.device->SetVertexShaderConstantF(255, values, 2), GPU_ERR_INVALIDCALL);
  float back[8] = {};
  EXPECT_EQ(f.device->GetVertexShaderConstantF(254, back, 2), GPU_OK);
  EXPECT_EQ(std::memcmp(back, values, sizeof(values)), 0);
  const std::uint32_t ps[] = {0xFFFF0101, 0xFFFF};
  CGpuPixelShader* shader = nullptr;
  EXPECT_EQ(f.device->CreatePixelShader(ps, 2, &shader), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(shader, nullptr);
  EXPECT_EQ(f.device->SetPixelShader(nullptr), GPU_OK);
  static std::string logged;
  logged.clear();
  const GpuLogSink previous = GpuSetLogSink([](const char* message) { logged += message; });
  const std::uint32_t bad[] = {0xFFFE0101, 0x12, 0xFFFF};
  CGpuVertexShader* vs = nullptr;
  EXPECT_EQ(f.device->CreateVertexShader(bad, 3, &vs), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->LastShaderError(), GPU_VS_ERR_OPCODE);
  EXPECT_EQ(f.device->LastShaderErrorDetail(), "token 1: opcode");
  EXPECT_EQ(logged, "vertex shader rejected (opcode): token 1: opcode");
  GpuSetLogSink(previous);
}

TEST(GpuDevice, ObjectsOutliveTheirDevice) {
  DeviceFixture f;
  CGpuTexture* texture = nullptr;
  CGpuVertexBuffer* vb = nullptr;
  CGpuSurface* bb = nullptr;
  ASSERT_EQ(f.device->CreateTexture(8, 8, 0, 0, GPU_FMT_DXT1, GPU_POOL_MANAGED, &texture), GPU_OK);
  ASSERT_EQ(f.device->CreateVertexBuffer(64, 0, 0, GPU_POOL_DEFAULT, &vb), GPU_OK);
  f.device->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, &bb);
  f.device->SetTexture(0, texture);
  f.device->SetStreamSource(0, vb, 0, 16);
  EXPECT_EQ(f.device->Release(), 0u);
  f.device = nullptr;
  CGpuSurface* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(1, &level), GPU_OK);
  EXPECT_EQ(level->GetDevice(), nullptr);
  GpuLockedRect locked;
  EXPECT_EQ(level->LockRect(&locked, nullptr, 0), GPU_OK);
  level->UnlockRect();
  level->Release();
  void* data = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), GPU_OK);
  vb->Unlock();
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(vb->Release(), 0u);
  EXPECT_EQ(bb->Release(), 0u);
}

TEST(GpuPresent, CaptureWritesAPortablePixmap) {
  DeviceFixture f;
  f.device->Clear(0, nullptr, GPU_CLEAR_TARGET, 0xFF123456, 1, 0);
  ASSERT_EQ(f.device->Present(), GPU_OK);
  const std::string path = testing::TempDir() + "gpu_capture.ppm";
  ASSERT_TRUE(f.capture.WritePpm(path));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<unsigned char> bytes(64 * 32 * 3 + 64);
  const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  std::remove(path.c_str());
  const std::string header = "P6\n64 32\n255\n";
  ASSERT_EQ(size, header.size() + 64 * 32 * 3);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + header.size()), header);
  EXPECT_EQ(bytes[header.size()], 0x12);
  EXPECT_EQ(bytes[size - 1], 0x56);
  EXPECT_FALSE(f.capture.WritePpm("/nonexistent-folder/frame.ppm"));
}

// The shader-simplification path of the back end: shaders beyond a size fail.
TEST(GpuDevice, ScriptedShaderRejectionByInstructionSlots) {
  DeviceFixture f;
  GpuFailure failure;
  failure.call = GPU_CALL_CREATE_VERTEX_SHADER;
  failure.result = GPU_ERR_INVALIDCALL;
  failure.times = 0;  // every matching call
  failure.keyAtLeast = 5;
  f.device->CallLog().Script(failure);
  auto shaderOf = [](std::uint32_t extraMoves) {
    std::vector<std::uint32_t> tokens = Join({{0xFFFE0101}, Dcl(0, 0, 0)});
    for (std::uint32_t i = 0; i < extraMoves; ++i)
      tokens.insert(tokens.end(), {0x01, Dst(TEMP | 0), Src(INPUT | 0)});
    tokens.insert(tokens.end(), {0x14, Dst(RASTOUT | 0), Src(INPUT | 0), Src(CONST | 0), 0xFFFF});
    return tokens;
  };
  const struct {
    std::uint32_t extra;
    GpuResult expected;
  } cases[] = {{0, GPU_OK}, {1, GPU_ERR_INVALIDCALL}, {3, GPU_ERR_INVALIDCALL}, {0, GPU_OK}};
  for (const auto& c : cases) {
    const auto tokens = shaderOf(c.extra);
    CGpuVertexShader* vs = nullptr;
    EXPECT_EQ(f.device->CreateVertexShader(tokens.data(), tokens.size(), &vs), c.expected)
        << c.extra;
    if (vs)
      vs->Release();
  }
  EXPECT_EQ(f.device->CallLog().FailuresFired(), 2u);
}

TEST(GpuDevice, DisplayModeAndBackBufferFollowThePresentation) {
  DeviceFixture f;
  GpuDisplayMode mode;
  ASSERT_EQ(f.device->GetDisplayMode(0, &mode), GPU_OK);
  EXPECT_EQ(mode.width, 1280u);  // windowed: the desktop
  CGpuSurface* bb = nullptr;
  f.device->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, &bb);
  GpuLockedRect locked;
  EXPECT_EQ(bb->LockRect(&locked, nullptr, GPU_LOCK_READONLY), GPU_ERR_INVALIDCALL);
  bb->Release();
  EXPECT_EQ(f.device->GetBackBuffer(0, 1, GPU_BACKBUFFER_TYPE_MONO, &bb), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(bb, nullptr);

  // Full screen at a listed mode, with the lockable flag the dialog mode asks for.
  GpuPresentParams p = WindowedParams();
  p.windowed = 0;
  p.backBufferWidth = 1024;
  p.backBufferHeight = 768;
  p.fullScreenRefreshRate = 60;
  p.flags = GPU_PRESENTFLAG_LOCKABLE_BACKBUFFER;
  ASSERT_EQ(f.device->Reset(&p), GPU_OK);
  ASSERT_EQ(f.device->GetDisplayMode(0, &mode), GPU_OK);
  EXPECT_EQ(mode.width, 1024u);
  EXPECT_EQ(mode.height, 768u);
  EXPECT_EQ(mode.refreshRate, 60u);
  f.device->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, &bb);
  ASSERT_EQ(bb->LockRect(&locked, nullptr, GPU_LOCK_READONLY), GPU_OK);
  EXPECT_EQ(locked.pitch, 1024 * 4);
  EXPECT_EQ(bb->UnlockRect(), GPU_OK);
  bb->Release();
  GpuViewport viewport;
  f.device->GetViewport(&viewport);
  EXPECT_EQ(viewport.width, 1024u);
  EXPECT_EQ(viewport.height, 768u);
}

TEST(GpuDevice, FramesCarryThePresentationIntervalOfTheLastReset) {
  DeviceFixture f;
  ASSERT_EQ(f.device->Present(), GPU_OK);
  EXPECT_EQ(f.capture.PresentInterval(), GPU_PRESENT_INTERVAL_DEFAULT);
  GpuPresentParams p = WindowedParams();
  p.presentationInterval = GPU_PRESENT_INTERVAL_IMMEDIATE;
  ASSERT_EQ(f.device->Reset(&p), GPU_OK);
  ASSERT_EQ(f.device->Present(), GPU_OK);
  EXPECT_EQ(f.capture.PresentInterval(), GPU_PRESENT_INTERVAL_IMMEDIATE);
  // An interval the caps do not offer is refused and leaves the device lost.
  p.presentationInterval = 4;
  EXPECT_EQ(f.device->Reset(&p), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(f.device->Present(), GPU_ERR_DEVICELOST);
}

// Second tier: valid pixel programs are made, bad ones refused with their
// reason, and the scripted-failure key is the program's instruction count.
TEST(GpuDevice, PixelShadersOnTheSecondTier) {
  const std::uint32_t valid[] = {0xFFFF0104, 0x00000001, 0x800F0000, 0x90E40000, 0xFFFF, 7};
  for (std::uint32_t tier : {1u, 2u}) {
    DeviceFixture f(tier);
    CGpuPixelShader* shader = nullptr;
    EXPECT_EQ(f.device->CreatePixelShader(valid, 6, &shader),
              tier == 2 ? GPU_OK : GPU_ERR_INVALIDCALL);
    if (!shader)
      continue;
    EXPECT_EQ(shader->Function().size(), 5u);  // up to the end token
    EXPECT_EQ(f.device->SetPixelShader(shader), GPU_OK);
    EXPECT_EQ(f.device->PixelShader(), shader);
    shader->Release();
    EXPECT_EQ(f.device->SetPixelShader(nullptr), GPU_OK);
  }
  DeviceFixture f;
  static std::string logged;
  logged.clear();
  const GpuLogSink previous = GpuSetLogSink([](const char* message) { logged += message; });
  const std::uint32_t empty[] = {0xFFFF0101, 0xFFFF};
  CGpuPixelShader* shader = nullptr;
  EXPECT_EQ(f.device->CreatePixelShader(empty, 2, &shader), GPU_ERR_INVALIDCALL);
  EXPECT_EQ(shader, nullptr);
  EXPECT_EQ(f.device->LastPixelShaderError(), GPU_PS_ERR_NO_OUTPUT);
  EXPECT_EQ(logged,
            "pixel shader rejected (no output): token 1: the colour output is never written");
  GpuSetLogSink(previous);

  f.device->CallLog().Script({GPU_CALL_CREATE_PIXEL_SHADER, GPU_ERR_OUTOFVIDEOMEMORY, 1, 0, 0, 0, 1});
  EXPECT_EQ(f.device->CreatePixelShader(valid, 6, &shader), GPU_ERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(f.device->CreatePixelShader(valid, 6, &shader), GPU_OK);
  shader->Release();
}

}  // namespace gpu_device_test
