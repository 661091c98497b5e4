#include "engine/gr/dx9/dxadapter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/gr/dx9/dxbind.h"
#include "engine/gr/dx9/dxcompat.h"
#include "platform/gpu/gpu_device.h"

namespace {

std::vector<DxAdapterInfo> s_adapters;
bool s_haveVideoMemory = false;
u64 s_videoMemory = 0;

// Quality asked for multisample levels 0..4 on adapters that only offer
// non-maskable multisampling.
constexpr u32 kQualityNvidia[5] = {0, 0, 1, 2, 2};
constexpr u32 kQualityOther[5] = {0, 0, 0, 1, 1};
constexpr u32 kVendorNvidia = 0x10DE;

constexpr u32 kPs11 = 0xFFFF0101;
constexpr u32 kPs14 = 0xFFFF0104;
constexpr u32 kPs20 = 0xFFFF0200;
constexpr u32 kVs10 = 0xFFFE0100;
constexpr u32 kVs11 = 0xFFFE0101;

u64 VideoMemory(CGpuFactory* factory, u32 compatFlags) {
  if (s_haveVideoMemory)
    return s_videoMemory;
  if (compatFlags & COMPAT_VIDMEM_16MB) {
    s_videoMemory = 0x1000000;
  } else if (compatFlags & COMPAT_VIDMEM_64MB) {
    s_videoMemory = 0x4000000;
  } else {
    // There is no second source to ask: without a figure the memory is 0.
    s_videoMemory = IDxVidMemFromDxDiag(factory);
  }
  s_haveVideoMemory = true;
  return s_videoMemory;
}

}  // namespace

void DxAdapterApplyCaps(const GpuCaps& caps, const DxMultisampleProbe& probe,
                        DxAdapterInfo* adapter) {
  const u32 compat = adapter->compatFlags;
  u32 bits = GR_CAPS_VALID;
  if (adapter->deviceType == GPU_DEVTYPE_HAL) {
    bits |= GR_CAPS_HARDWARE_DEVICE;
    if (caps.devCaps & GPU_DEVCAPS_HWRASTERIZATION)
      bits |= GR_CAPS_HARDWARE_RASTER;
    if (caps.devCaps & GPU_DEVCAPS_HWTRANSFORMANDLIGHT)
      bits |= GR_CAPS_HARDWARE_TNL;
  }
  if (caps.caps2 & GPU_CAPS2_FULLSCREENGAMMA)
    bits |= GR_CAPS_GAMMA_RAMP;
  if (!(compat & COMPAT_NO_ANISOTROPY) &&
      (caps.textureFilterCaps & GPU_PTFILTERCAPS_MINFANISOTROPIC)) {
    if (caps.maxAnisotropy > 3)
      bits |= GR_CAPS_ANISOTROPY_4;
    if (caps.maxAnisotropy > 7)
      bits |= GR_CAPS_ANISOTROPY_8;
    if (caps.maxAnisotropy > 15)
      bits |= GR_CAPS_ANISOTROPY_16;
  }
  if (caps.textureFilterCaps & GPU_PTFILTERCAPS_MIPFLINEAR)
    bits |= GR_CAPS_MIP_LINEAR;
  if (caps.cubeTextureFilterCaps & GPU_PTFILTERCAPS_MIPFPOINT)
    bits |= GR_CAPS_CUBE_MIPMAP;
  if (caps.pixelShaderVersion >= kPs11)
    bits |= GR_CAPS_PS_1_1;
  if (caps.pixelShaderVersion >= kPs14)
    bits |= GR_CAPS_PS_1_4;
  if (caps.pixelShaderVersion >= kPs20)
    bits |= GR_CAPS_PS_2_0;
  if (caps.vertexShaderVersion > kVs10)
    bits |= GR_CAPS_VS_1_1;
  if ((caps.textureCaps & GPU_PTEXTURECAPS_NONPOW2CONDITIONAL) ||
      !(caps.textureCaps & GPU_PTEXTURECAPS_POW2)) {
    bits |= GR_CAPS_NONPOW2;
  }
  if (compat & COMPAT_SOFTWARE_VERTEX_SHADERS) {
    ASSERTMSG(compat & COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING,
              "device->compatFlags & COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING");
    adapter->vertexShaderVersion = kVs11;
    bits |= GR_CAPS_VS_1_1 | GR_CAPS_HARDWARE_TNL;
  }
  if (!(bits & GR_CAPS_PS_1_1))
    bits &= ~GR_CAPS_VS_1_1;
  if (compat & COMPAT_NO_PIXEL_SHADERS)
    bits &= ~GR_CAPS_PS_1_1;
  if (compat & COMPAT_NO_VERTEX_SHADERS)
    bits &= ~GR_CAPS_VS_1_1;
  if (bits & GR_CAPS_VS_1_1) {
    adapter->vsInstructions = 128;
    bits |= GR_CAPS_VS_CONSTANTS;
    adapter->vsConstants = std::clamp<u32>(caps.maxVertexShaderConst, 96, 256);
  } else {
    adapter->vsInstructions = 0;
    adapter->vsConstants = 0;
  }
  adapter->nonMaskableOnly = 0;
  adapter->msaaQuality = nullptr;
  if (!(compat & COMPAT_NO_MULTISAMPLE) && probe) {
    constexpr u32 kTypes[4] = {2, 3, 4, 8};
    constexpr u32 kLevels[4] = {GR_CAPS_MSAA_LEVEL1, GR_CAPS_MSAA_LEVEL2, GR_CAPS_MSAA_LEVEL3,
                                GR_CAPS_MSAA_LEVEL4};
    for (u32 i = 0; i < 4; ++i) {
      u32 quality = 0;
      if (probe(kTypes[i], &quality))
        bits |= kLevels[i];
    }
    u32 quality = 0;
    if (!(bits & (GR_CAPS_MSAA_LEVEL1 | GR_CAPS_MSAA_LEVEL2 | GR_CAPS_MSAA_LEVEL3)) &&
        probe(GPU_MULTISAMPLE_NONMASKABLE, &quality)) {
      bits |= GR_CAPS_MSAA_LEVEL1;
      adapter->nonMaskableOnly = 1;
      if (adapter->vendorId == kVendorNvidia) {
        adapter->msaaQuality = kQualityNvidia;
        if (quality >= 1)
          bits |= GR_CAPS_MSAA_LEVEL2;
        if (quality >= 2)
          bits |= GR_CAPS_MSAA_LEVEL3;
      } else {
        adapter->msaaQuality = kQualityOther;
        if (quality >= 1)
          bits |= GR_CAPS_MSAA_LEVEL3;
      }
    }
  }
  adapter->devCaps = bits;
}

void IDxAdapterEnumAll(CGpuFactory* factory) {
  ASSERTMSG(factory, "d3d");
  s_adapters.clear();
  for (u32 i = 0; i < factory->GetAdapterCount(); ++i)
    IDxAdapterAdd(factory, i, GPU_DEVTYPE_HAL);
}

bool IDxAdapterAdd(CGpuFactory* factory, u32 ordinal, u32 deviceType) {
  GpuCaps caps = {};
  if (factory->GetDeviceCaps(ordinal, deviceType, &caps) != GPU_OK)
    return false;
  const bool hardwareRaster = caps.devCaps & GPU_DEVCAPS_HWRASTERIZATION;
  if (hardwareRaster != (deviceType == GPU_DEVTYPE_HAL))
    return false;
  DxAdapterInfo adapter = {};
  adapter.ordinal = ordinal;
  adapter.deviceType = deviceType;
  adapter.maxUserClipPlanes = caps.maxUserClipPlanes;
  adapter.pixelShaderVersion = caps.pixelShaderVersion;
  adapter.stageLimit = std::min(caps.maxTextureBlendStages, caps.maxSimultaneousTextures);
  adapter.vertexShaderVersion = caps.vertexShaderVersion;
  DxCompatApply(factory, &adapter);
  if (!adapter.maxUserClipPlanes)
    adapter.compatFlags |= COMPAT_NO_CLIP_PLANES;
  adapter.videoMemory = VideoMemory(factory, adapter.compatFlags);
  DxAdapterApplyCaps(
      caps,
      [&](u32 type, u32* quality) {
        return factory->CheckDeviceMultiSampleType(ordinal, deviceType, GPU_FMT_X8R8G8B8, 0, type,
                                                   quality) == GPU_OK;
      },
      &adapter);
  s_adapters.push_back(adapter);
  return true;
}

u32 IDxAdapterCount() {
  return u32(s_adapters.size());
}

bool IDxAdapterGet(u32 index, DxAdapterInfo* destination) {
  if (index >= s_adapters.size())
    return false;
  *destination = s_adapters[index];
  return true;
}

void IDxAdapterListFree() {
  s_adapters.clear();
  s_adapters.shrink_to_fit();
}

u64 IDxVidMemFromDxDiag(CGpuFactory* factory) {
  return factory && factory->GetAdapterCount() ? factory->GetAdapterVideoMemory(0) : 0;
}

void IDxAdapterForgetVideoMemory() {
  s_haveVideoMemory = false;
  s_videoMemory = 0;
}

u32 IDxAdapterEnumCommand(const DdiCmdEnumAdapter& cmd) {
  CGpuFactory* factory = IDxGetD3D();
  if (!factory)
    return DDI_RESULT_NO_D3D;
  if (cmd.adapter >= s_adapters.size())
    return DDI_RESULT_BAD_ARGUMENT;
  const DxAdapterInfo& adapter = s_adapters[cmd.adapter];
  GpuAdapterIdentifier identifier = {};
  const GpuResult result = factory->GetAdapterIdentifier(adapter.ordinal, 0, &identifier);
  ASSERTMSG(result == GPU_OK, "!FAILED(result)");
  if (cmd.name && cmd.nameChars) {
    // The description is ASCII; anything else is widened byte by byte.
    u32 i = 0;
    for (; i + 1 < cmd.nameChars && identifier.description[i]; ++i)
      cmd.name[i] = char16_t(static_cast<unsigned char>(identifier.description[i]));
    cmd.name[i] = 0;
  }
  if (cmd.caps)
    *cmd.caps = adapter.devCaps;
  if (cmd.videoMemory)
    *cmd.videoMemory = u32(std::min<u64>(adapter.videoMemory, 0xFFFFFFFFu));
  return DDI_RESULT_OK;
}

u32 IDxModeEnumCommand(const DdiCmdEnumMode& cmd) {
  CGpuFactory* factory = IDxGetD3D();
  if (!factory)
    return DDI_RESULT_NO_D3D;
  if (cmd.adapter >= s_adapters.size())
    return DDI_RESULT_BAD_ARGUMENT;
  const u32 ordinal = s_adapters[cmd.adapter].ordinal;
  if (cmd.mode >= factory->GetAdapterModeCount(ordinal, GPU_FMT_X8R8G8B8))
    return DDI_RESULT_PAST_END;
  GpuDisplayMode mode = {};
  const GpuResult result = factory->EnumAdapterModes(ordinal, GPU_FMT_X8R8G8B8, cmd.mode, &mode);
  ASSERTMSG(result == GPU_OK, "!FAILED(result)");
  if (cmd.width)
    *cmd.width = mode.width;
  if (cmd.height)
    *cmd.height = mode.height;
  if (cmd.refreshRate)
    *cmd.refreshRate = mode.refreshRate;
  if (cmd.colorBits) {
    const bool bits24 = mode.format == GPU_FMT_R8G8B8 || mode.format == GPU_FMT_A8R8G8B8 ||
                        mode.format == GPU_FMT_X8R8G8B8;
    *cmd.colorBits = bits24 ? 24 : 16;
  }
  return DDI_RESULT_OK;
}
