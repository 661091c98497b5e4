#include "platform/gpu/gpu_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <emmintrin.h>

#include "platform/gpu/gpu_format.h"
#include "platform/gpu/gpu_log.h"
#include "platform/gpu/gpu_raster.h"

namespace {

constexpr std::uint32_t kMaxTextureSize = 4096;
constexpr std::uint32_t kMaxSurfaceSize = 8192;
constexpr std::uint32_t kMaxStreamStride = 255;
constexpr std::uint32_t kPixelConstants = GPU_PS_CONSTS;
// Draws with at least this many vertices share their vertex processing
// among the workers, in chunks of this many.
constexpr std::uint32_t kParallelVertices = 2048;
constexpr std::uint32_t kVertexChunk = 512;
// Vertex workers besides the caller, at most.
constexpr std::uint32_t kMaxVertexWorkers = 63;

// Render states with a default other than 0.
struct StateDefault {
  std::uint32_t state, value;
};
const StateDefault kRenderDefaults[] = {
    {GPU_RS_FILLMODE, GPU_FILL_SOLID},
    {GPU_RS_SHADEMODE, GPU_SHADE_GOURAUD},
    {GPU_RS_ZWRITEENABLE, 1},
    {GPU_RS_LASTPIXEL, 1},
    {GPU_RS_SRCBLEND, GPU_BLEND_ONE},
    {GPU_RS_DESTBLEND, GPU_BLEND_ZERO},
    {GPU_RS_CULLMODE, GPU_CULL_CCW},
    {GPU_RS_ZFUNC, GPU_CMP_LESSEQUAL},
    {GPU_RS_ALPHAFUNC, GPU_CMP_ALWAYS},
    {GPU_RS_FOGEND, 0x3F800000},      // 1.0
    {GPU_RS_FOGDENSITY, 0x3F800000},  // 1.0
    {GPU_RS_STENCILFAIL, GPU_STENCILOP_KEEP},
    {GPU_RS_STENCILZFAIL, GPU_STENCILOP_KEEP},
    {GPU_RS_STENCILPASS, GPU_STENCILOP_KEEP},
    {GPU_RS_STENCILFUNC, GPU_CMP_ALWAYS},
    {GPU_RS_STENCILMASK, 0xFFFFFFFF},
    {GPU_RS_STENCILWRITEMASK, 0xFFFFFFFF},
    {GPU_RS_TEXTUREFACTOR, 0xFFFFFFFF},
    {136, 1},  // clipping
    {GPU_RS_LIGHTING, 1},
    {141, 1},  // colour vertex
    {GPU_RS_LOCALVIEWER, 1},
    {145, 1},           // diffuse material source: colour 1
    {146, 2},           // specular material source: colour 2
    {154, 0x3F800000},  // point size 1.0
    {155, 0x3F800000},  // point size minimum 1.0
    {158, 0x3F800000},  // point scale A 1.0
    {GPU_RS_MULTISAMPLEANTIALIAS, 1},
    {162, 0xFFFFFFFF},  // multisample mask
    {166, 0x42800000},  // point size maximum 64.0
    {GPU_RS_COLORWRITEENABLE, 0xF},
    {GPU_RS_BLENDOP, GPU_BLENDOP_ADD},
    {172, 3},           // position degree: cubic
    {173, 1},           // normal degree: linear
    {178, 0x3F800000},  // tessellation levels 1.0
    {179, 0x3F800000},
    {182, 0x3F800000},  // adaptive tessellation z 1.0
    {186, GPU_STENCILOP_KEEP},
    {187, GPU_STENCILOP_KEEP},
    {188, GPU_STENCILOP_KEEP},
    {189, GPU_CMP_ALWAYS},
    {190, 0xF},  // colour write enables of further targets
    {191, 0xF},
    {192, 0xF},
    {193, 0xFFFFFFFF},  // blend factor
    {207, GPU_BLEND_ONE},
    {208, GPU_BLEND_ZERO},
    {209, GPU_BLENDOP_ADD},
};

bool IsDisplayFormat(std::uint32_t format) {
  return format == GPU_FMT_X8R8G8B8 || format == GPU_FMT_R5G6B5;
}

bool IsBackBufferFormat(std::uint32_t format) {
  return format == GPU_FMT_X8R8G8B8 || format == GPU_FMT_A8R8G8B8 || format == GPU_FMT_R5G6B5 ||
         format == GPU_FMT_X1R5G5B5 || format == GPU_FMT_A1R5G5B5;
}

bool IsRenderTargetFormat(std::uint32_t format) {
  return format == GPU_FMT_A8R8G8B8 || format == GPU_FMT_X8R8G8B8;
}

bool IsDepthFormat(std::uint32_t format) {
  return format == GPU_FMT_D16 || format == GPU_FMT_D24S8;
}

bool IsColorFormat(std::uint32_t format) {
  const GpuFormatInfo* info = GpuFormatGetInfo(format);
  return info && !info->isDepth;
}

std::uint32_t CreationKey(std::uint32_t usage, std::uint32_t pool) {
  return usage | pool << 28;
}

// The presentation parameters as the device will use them: fills in the
// size and format left open, and checks the rest.
GpuResult CompleteParams(const GpuAdapterConfig& adapter, IGpuPresentTarget* focus,
                         GpuPresentParams* p) {
  if (!p->target)
    p->target = focus;
  const GpuDisplayMode& desktop = adapter.modes.front();
  if (p->windowed) {
    if (p->backBufferWidth == 0 || p->backBufferHeight == 0) {
      if (!p->target)
        return GPU_ERR_INVALIDCALL;
      std::uint32_t w = 0, h = 0;
      p->target->GetClientSize(&w, &h);
      if (p->backBufferWidth == 0)
        p->backBufferWidth = std::max(1u, w);
      if (p->backBufferHeight == 0)
        p->backBufferHeight = std::max(1u, h);
    }
    if (p->backBufferFormat == GPU_FMT_UNKNOWN)
      p->backBufferFormat = desktop.format;
    if (!IsBackBufferFormat(p->backBufferFormat))
      return GPU_ERR_INVALIDCALL;
    if (p->fullScreenRefreshRate)
      return GPU_ERR_INVALIDCALL;
  } else {
    if (!IsDisplayFormat(p->backBufferFormat))
      return GPU_ERR_INVALIDCALL;
    bool found = false;
    for (const GpuDisplayMode& m : adapter.modes) {
      if (m.width == p->backBufferWidth && m.height == p->backBufferHeight &&
          (p->fullScreenRefreshRate == 0 || p->fullScreenRefreshRate == m.refreshRate))
        found = true;
    }
    if (!found)
      return GPU_ERR_INVALIDCALL;
  }
  if (p->backBufferWidth > kMaxSurfaceSize || p->backBufferHeight > kMaxSurfaceSize)
    return GPU_ERR_INVALIDCALL;
  if (p->backBufferCount == 0)
    p->backBufferCount = 1;
  if (p->backBufferCount > 3)
    return GPU_ERR_INVALIDCALL;
  if (p->multiSampleType != GPU_MULTISAMPLE_NONE || p->multiSampleQuality != 0)
    return GPU_ERR_INVALIDCALL;
  if (p->swapEffect < GPU_SWAPEFFECT_DISCARD || p->swapEffect > GPU_SWAPEFFECT_COPY)
    return GPU_ERR_INVALIDCALL;
  if (p->enableAutoDepthStencil && !IsDepthFormat(p->autoDepthStencilFormat))
    return GPU_ERR_INVALIDCALL;
  // Only the intervals the caps report (and the default) are accepted.
  if (p->presentationInterval != GPU_PRESENT_INTERVAL_DEFAULT &&
      p->presentationInterval != GPU_PRESENT_INTERVAL_ONE &&
      p->presentationInterval != GPU_PRESENT_INTERVAL_IMMEDIATE)
    return GPU_ERR_INVALIDCALL;
  return GPU_OK;
}

bool Intersect(const GpuRect& a, const GpuRect& b, GpuRect* out) {
  out->left = std::max(a.left, b.left);
  out->top = std::max(a.top, b.top);
  out->right = std::min(a.right, b.right);
  out->bottom = std::min(a.bottom, b.bottom);
  return out->left < out->right && out->top < out->bottom;
}

// Copies rows of a region between two images of one format.
void CopyRegion(const GpuImage& src, GpuImage& dst, std::uint32_t left, std::uint32_t top,
                std::uint32_t right, std::uint32_t bottom) {
  const GpuFormatInfo* info = GpuFormatGetInfo(src.format);
  std::size_t offset, bytes;
  std::uint32_t rowBegin, rowEnd;
  if (info->blockBytes) {
    offset = std::size_t(left / 4) * info->blockBytes;
    bytes = std::size_t((right + 3) / 4 - left / 4) * info->blockBytes;
    rowBegin = top / 4, rowEnd = (bottom + 3) / 4;
  } else {
    offset = std::size_t(left) * info->bytesPerPixel;
    bytes = std::size_t(right - left) * info->bytesPerPixel;
    rowBegin = top, rowEnd = bottom;
  }
  for (std::uint32_t y = rowBegin; y < rowEnd; ++y)
    std::memcpy(dst.Row(y) + offset, src.Row(y) + offset, bytes);
}

}  // namespace

// ================================================================ factory

CGpuFactory* GpuFactoryCreate(const GpuFactoryConfig* config) {
  GpuFactoryConfig copy = config ? *config : GpuFactoryConfig();
  for (GpuAdapterConfig& a : copy.adapters) {
    if (a.modes.empty())
      a.modes.push_back({1280, 1024, 60, GPU_FMT_X8R8G8B8});
    a.maxVertexShaderConst = std::min(a.maxVertexShaderConst, GPU_VS_MAX_CONSTS);
  }
  return new CGpuFactory(copy);
}

std::uint32_t CGpuFactory::Release() {
  if (m_refs == 0)
    return 0;
  const std::uint32_t left = --m_refs;
  if (left == 0)
    delete this;
  return left;
}

const GpuAdapterConfig* CGpuFactory::Adapter(std::uint32_t adapter) const {
  return adapter < m_config.adapters.size() ? &m_config.adapters[adapter] : nullptr;
}

GpuResult CGpuFactory::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                            GpuAdapterIdentifier* id) {
  const GpuAdapterConfig* a = Adapter(adapter);
  if (!a || !id)
    return GPU_ERR_INVALIDCALL;
  std::memset(id, 0, sizeof(*id));
  std::snprintf(id->driver, sizeof(id->driver), "%s", a->driver.c_str());
  std::snprintf(id->description, sizeof(id->description), "%s", a->description.c_str());
  std::snprintf(id->deviceName, sizeof(id->deviceName), "gpu%u", adapter);
  id->driverVersion = a->driverVersion;
  id->vendorId = a->vendorId;
  id->deviceId = a->deviceId;
  return GPU_OK;
}

std::uint32_t CGpuFactory::GetAdapterModeCount(std::uint32_t adapter, std::uint32_t format) const {
  const GpuAdapterConfig* a = Adapter(adapter);
  if (!a)
    return 0;
  return std::uint32_t(std::count_if(a->modes.begin(), a->modes.end(),
                                     [&](const GpuDisplayMode& m) { return m.format == format; }));
}

GpuResult CGpuFactory::EnumAdapterModes(std::uint32_t adapter, std::uint32_t format,
                                        std::uint32_t mode, GpuDisplayMode* out) const {
  const GpuAdapterConfig* a = Adapter(adapter);
  if (!a || !out)
    return GPU_ERR_INVALIDCALL;
  for (const GpuDisplayMode& m : a->modes) {
    if (m.format == format && mode-- == 0) {
      *out = m;
      return GPU_OK;
    }
  }
  return GPU_ERR_INVALIDCALL;
}

GpuResult CGpuFactory::GetAdapterDisplayMode(std::uint32_t adapter, GpuDisplayMode* mode) {
  const GpuResult scripted = m_log.Enter(GPU_CALL_GET_ADAPTER_DISPLAY_MODE);
  if (scripted != GPU_OK)
    return scripted;
  const GpuAdapterConfig* a = Adapter(adapter);
  if (!a || !mode)
    return GPU_ERR_INVALIDCALL;
  *mode = a->modes.front();
  return GPU_OK;
}

GpuResult CGpuFactory::GetDeviceCaps(std::uint32_t adapter, std::uint32_t deviceType,
                                     GpuCaps* caps) const {
  const GpuAdapterConfig* a = Adapter(adapter);
  if (!a || !caps)
    return GPU_ERR_INVALIDCALL;
  if (deviceType != GPU_DEVTYPE_HAL)
    return GPU_ERR_NOTAVAILABLE;
  std::memset(caps, 0, sizeof(*caps));
  caps->deviceType = GPU_DEVTYPE_HAL;
  caps->adapterOrdinal = adapter;
  caps->presentationIntervals = GPU_PRESENT_INTERVAL_ONE | GPU_PRESENT_INTERVAL_IMMEDIATE;
  if (a->gammaRamp)
    caps->caps2 |= GPU_CAPS2_FULLSCREENGAMMA;
  caps->devCaps =
      GPU_DEVCAPS_HWTRANSFORMANDLIGHT | GPU_DEVCAPS_HWRASTERIZATION | GPU_DEVCAPS_PUREDEVICE;
  caps->primitiveMiscCaps = GPU_PMISCCAPS_COLORWRITEENABLE;
  caps->zCmpCaps = caps->alphaCmpCaps = 0xFF;  // all eight compare functions
  caps->srcBlendCaps = caps->destBlendCaps = 0x7FF;
  caps->stencilCaps = 0xFF;  // all eight stencil operations
  caps->textureCaps = GPU_PTEXTURECAPS_PERSPECTIVE | GPU_PTEXTURECAPS_POW2 |
                      GPU_PTEXTURECAPS_ALPHA | GPU_PTEXTURECAPS_PROJECTED |
                      GPU_PTEXTURECAPS_CUBEMAP | GPU_PTEXTURECAPS_MIPMAP |
                      GPU_PTEXTURECAPS_MIPCUBEMAP | GPU_PTEXTURECAPS_CUBEMAP_POW2;
  caps->textureFilterCaps = caps->cubeTextureFilterCaps =
      GPU_PTFILTERCAPS_MINFPOINT | GPU_PTFILTERCAPS_MINFLINEAR | GPU_PTFILTERCAPS_MIPFPOINT |
      GPU_PTFILTERCAPS_MIPFLINEAR | GPU_PTFILTERCAPS_MAGFPOINT | GPU_PTFILTERCAPS_MAGFLINEAR;
  caps->maxTextureWidth = caps->maxTextureHeight = kMaxTextureSize;
  caps->maxAnisotropy = 1;
  caps->fvfCaps = GPU_VS_TEXCOORDS;
  caps->maxTextureBlendStages = caps->maxSimultaneousTextures = GPU_STAGES;
  caps->maxUserClipPlanes = 0;
  caps->maxPrimitiveCount = 0xFFFFF;
  caps->maxVertexIndex = 0xFFFFFF;
  caps->maxStreams = GPU_MAX_STREAMS;
  caps->maxStreamStride = kMaxStreamStride;
  caps->vertexShaderVersion = GPU_VS_VERSION_1_1;
  caps->maxVertexShaderConst = a->maxVertexShaderConst;
  caps->pixelShaderVersion = 0;
  if (a->tier >= 2) {
    caps->pixelShaderVersion = GPU_PS_VERSION_2_0;
    caps->pixelShader1xMaxValue = GPU_PS1_MAX_VALUE;
    caps->textureCaps |= GPU_PTEXTURECAPS_NONPOW2CONDITIONAL;
  }
  return GPU_OK;
}

GpuResult CGpuFactory::CheckDeviceFormat(std::uint32_t adapter, std::uint32_t deviceType,
                                         std::uint32_t adapterFormat, std::uint32_t usage,
                                         std::uint32_t resourceType, std::uint32_t format) const {
  if (!Adapter(adapter) || !IsDisplayFormat(adapterFormat))
    return GPU_ERR_INVALIDCALL;
  if (deviceType != GPU_DEVTYPE_HAL)
    return GPU_ERR_NOTAVAILABLE;
  if (usage & ~(GPU_USAGE_RENDERTARGET | GPU_USAGE_DEPTHSTENCIL | GPU_USAGE_DYNAMIC))
    return GPU_ERR_NOTAVAILABLE;
  switch (resourceType) {
    case GPU_RTYPE_TEXTURE:
    case GPU_RTYPE_CUBETEXTURE:
      if (usage & GPU_USAGE_DEPTHSTENCIL)
        return GPU_ERR_NOTAVAILABLE;
      if (usage & GPU_USAGE_RENDERTARGET)
        return IsRenderTargetFormat(format) ? GPU_OK : GPU_ERR_NOTAVAILABLE;
      return IsColorFormat(format) ? GPU_OK : GPU_ERR_NOTAVAILABLE;
    case GPU_RTYPE_SURFACE:
      if (usage & GPU_USAGE_DEPTHSTENCIL)
        return IsDepthFormat(format) ? GPU_OK : GPU_ERR_NOTAVAILABLE;
      if (usage & GPU_USAGE_RENDERTARGET)
        return IsRenderTargetFormat(format) ? GPU_OK : GPU_ERR_NOTAVAILABLE;
      return IsColorFormat(format) ? GPU_OK : GPU_ERR_NOTAVAILABLE;
    default:
      return GPU_ERR_NOTAVAILABLE;
  }
}

GpuResult CGpuFactory::CheckDepthStencilMatch(std::uint32_t adapter, std::uint32_t deviceType,
                                              std::uint32_t adapterFormat,
                                              std::uint32_t renderTargetFormat,
                                              std::uint32_t depthStencilFormat) const {
  if (!Adapter(adapter) || !IsDisplayFormat(adapterFormat))
    return GPU_ERR_INVALIDCALL;
  if (deviceType != GPU_DEVTYPE_HAL)
    return GPU_ERR_NOTAVAILABLE;
  return IsBackBufferFormat(renderTargetFormat) && IsDepthFormat(depthStencilFormat)
             ? GPU_OK
             : GPU_ERR_NOTAVAILABLE;
}

GpuResult CGpuFactory::CheckDeviceMultiSampleType(std::uint32_t adapter, std::uint32_t deviceType,
                                                  std::uint32_t surfaceFormat,
                                                  std::uint32_t windowed, std::uint32_t type,
                                                  std::uint32_t* qualityLevels) const {
  if (!Adapter(adapter))
    return GPU_ERR_INVALIDCALL;
  if (qualityLevels)
    *qualityLevels = 0;
  if (deviceType != GPU_DEVTYPE_HAL || type != GPU_MULTISAMPLE_NONE)
    return GPU_ERR_NOTAVAILABLE;
  if (qualityLevels)
    *qualityLevels = 1;
  return GPU_OK;
}

std::uint64_t CGpuFactory::GetAdapterVideoMemory(std::uint32_t adapter) const {
  const GpuAdapterConfig* a = Adapter(adapter);
  return a ? a->videoMemory : 0;
}

GpuResult CGpuFactory::CreateDevice(std::uint32_t adapter, std::uint32_t deviceType,
                                    IGpuPresentTarget* focus, std::uint32_t behaviorFlags,
                                    GpuPresentParams* params, CGpuDevice** device) {
  const GpuResult scripted =
      m_log.Enter(GPU_CALL_CREATE_DEVICE,
                  (params && params->enableAutoDepthStencil ? params->autoDepthStencilFormat : 0) |
                      behaviorFlags << 8);
  if (device)
    *device = nullptr;
  if (scripted != GPU_OK)
    return scripted;
  const GpuAdapterConfig* a = Adapter(adapter);
  if (!a || !params || !device)
    return GPU_ERR_INVALIDCALL;
  if (deviceType != GPU_DEVTYPE_HAL)
    return GPU_ERR_NOTAVAILABLE;
  const std::uint32_t vp =
      behaviorFlags & (GPU_CREATE_SOFTWARE_VERTEXPROCESSING | GPU_CREATE_HARDWARE_VERTEXPROCESSING |
                       GPU_CREATE_MIXED_VERTEXPROCESSING);
  if (vp != GPU_CREATE_SOFTWARE_VERTEXPROCESSING && vp != GPU_CREATE_HARDWARE_VERTEXPROCESSING &&
      vp != GPU_CREATE_MIXED_VERTEXPROCESSING)
    return GPU_ERR_INVALIDCALL;
  // A pure device is a hardware-processing device.
  if ((behaviorFlags & GPU_CREATE_PUREDEVICE) && vp != GPU_CREATE_HARDWARE_VERTEXPROCESSING)
    return GPU_ERR_INVALIDCALL;
  GpuPresentParams p = *params;
  GpuResult r = CompleteParams(*a, focus, &p);
  if (r != GPU_OK)
    return r;
  CGpuDevice* d = new CGpuDevice(this, adapter, behaviorFlags);
  r = d->BuildSwapChain(p);
  if (r != GPU_OK) {
    d->Release();
    return r;
  }
  if (m_config.rasterizerMaker) {
    d->m_madeRasterizer = m_config.rasterizerMaker(*d);
    if (d->m_madeRasterizer)
      d->m_rasterizer = d->m_madeRasterizer.get();
  }
  *params = p;
  *device = d;
  return GPU_OK;
}

// ================================================================ device

CGpuDevice::CGpuDevice(CGpuFactory* factory, std::uint32_t adapter, std::uint32_t flags)
    : m_factory(factory),
      m_adapter(adapter),
      m_flags(flags),
      m_vsContext(new GpuVsContext()),
      m_vertexThreads(std::min(kMaxVertexWorkers, std::max(1u, std::thread::hardware_concurrency()) - 1)) {
  m_factory->AddRef();
  for (std::uint32_t i = 0; i < 256; ++i) {
    m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = std::uint16_t(i * 257);
  }
  m_ownRasterizer.reset(new CGpuRasterizer());
  m_rasterizer = m_ownRasterizer.get();
  ResetStates();
}

CGpuDevice::~CGpuDevice() {
  FinishSoftwareDrawing();
  ResetStates();
  Bind(m_renderTarget, static_cast<CGpuSurface*>(nullptr));
  Bind(m_depthStencil, static_cast<CGpuSurface*>(nullptr));
  Bind(m_backBuffer, static_cast<CGpuSurface*>(nullptr));
  Bind(m_autoDepth, static_cast<CGpuSurface*>(nullptr));
  // Objects the caller still holds outlive the device without it.
  for (CGpuObject* object : m_objects) {
    object->m_device = nullptr;
    if (auto* texture = dynamic_cast<CGpuBaseTexture*>(object)) {
      for (CGpuSurface* surface : texture->m_surfaces)
        surface->m_device = nullptr;
    }
  }
  m_objects.clear();
  m_factory->Release();
}

void CGpuDevice::FinishSoftwareDrawing() {
  if (m_ownRasterizer)
    m_ownRasterizer->Flush();
}

std::uint32_t CGpuDevice::Release() {
  if (m_refs == 0)
    return 0;
  const std::uint32_t left = --m_refs;
  if (left == 0)
    delete this;
  return left;
}

void CGpuDevice::Untrack(CGpuObject* object) {
  auto it = std::find(m_objects.begin(), m_objects.end(), object);
  if (it != m_objects.end()) {
    *it = m_objects.back();
    m_objects.pop_back();
  }
}

bool CGpuDevice::Reserve(std::size_t bytes) {
  if (m_defaultPoolBytes + bytes > m_factory->GetAdapterVideoMemory(m_adapter))
    return false;
  m_defaultPoolBytes += bytes;
  return true;
}

template <class T>
void CGpuDevice::Bind(T*& slot, T* object) {
  if (slot == object)
    return;
  if (object)
    object->BindAddRef();
  T* old = slot;
  slot = object;
  if (old)
    old->BindRelease();
}

template <class T>
GpuResult CGpuDevice::EnterCreate(T** out, GpuCall call, std::uint32_t key) {
  const GpuResult scripted = CallLog().Enter(call, key);
  if (!out)
    return GPU_ERR_INVALIDCALL;
  *out = nullptr;
  return scripted;
}

template <class T>
GpuResult CGpuDevice::BindChecked(GpuCall call, T*& slot, T* object) {
  const GpuResult scripted = CallLog().Enter(call);
  if (scripted != GPU_OK)
    return scripted;
  if (object && object->GetDevice() != this)
    return GPU_ERR_INVALIDCALL;
  Bind(slot, object);
  return GPU_OK;
}

void CGpuDevice::ResetStates() {
  std::memset(m_renderStates, 0, sizeof(m_renderStates));
  for (const StateDefault& d : kRenderDefaults)
    m_renderStates[d.state] = d.value;
  m_renderStates[GPU_RS_ZENABLE] = m_params.enableAutoDepthStencil ? 1 : 0;
  for (auto& sampler : m_samplerStates) {
    std::memset(sampler, 0, sizeof(sampler));
    sampler[GPU_SAMP_ADDRESSU] = sampler[GPU_SAMP_ADDRESSV] = sampler[GPU_SAMP_ADDRESSW] =
        GPU_TADDRESS_WRAP;
    sampler[GPU_SAMP_MAGFILTER] = sampler[GPU_SAMP_MINFILTER] = GPU_TEXF_POINT;
    sampler[GPU_SAMP_MIPFILTER] = GPU_TEXF_NONE;
    sampler[GPU_SAMP_MAXANISOTROPY] = 1;
  }
  for (std::uint32_t s = 0; s < GPU_STAGES; ++s) {
    std::uint32_t* stage = m_stageStates[s];
    std::memset(stage, 0, sizeof(m_stageStates[s]));
    stage[GPU_TSS_COLOROP] = s == 0 ? GPU_TOP_MODULATE : GPU_TOP_DISABLE;
    stage[GPU_TSS_ALPHAOP] = s == 0 ? GPU_TOP_SELECTARG1 : GPU_TOP_DISABLE;
    stage[GPU_TSS_COLORARG1] = stage[GPU_TSS_ALPHAARG1] = GPU_TA_TEXTURE;
    stage[GPU_TSS_COLORARG2] = stage[GPU_TSS_ALPHAARG2] = GPU_TA_CURRENT;
    stage[GPU_TSS_COLORARG0] = stage[GPU_TSS_ALPHAARG0] = stage[GPU_TSS_RESULTARG] = GPU_TA_CURRENT;
    stage[GPU_TSS_TEXCOORDINDEX] = s;
  }
  for (auto& texture : m_textures)
    Bind(texture, static_cast<CGpuBaseTexture*>(nullptr));
  for (Stream& stream : m_streams) {
    Bind(stream.buffer, static_cast<CGpuVertexBuffer*>(nullptr));
    stream.offset = stream.stride = 0;
  }
  Bind(m_indices, static_cast<CGpuIndexBuffer*>(nullptr));
  Bind(m_declaration, static_cast<CGpuVertexDeclaration*>(nullptr));
  Bind(m_vertexShader, static_cast<CGpuVertexShader*>(nullptr));
  Bind(m_pixelShader, static_cast<CGpuPixelShader*>(nullptr));
  m_fvf = 0;
  m_fvfElements.clear();
  std::memset(m_vsConstants, 0, sizeof(m_vsConstants));
  std::memset(m_psConstants, 0, sizeof(m_psConstants));
  Bind(m_renderTarget, m_backBuffer);
  Bind(m_depthStencil, m_autoDepth);
  if (m_backBuffer) {
    m_viewport = {0, 0, m_backBuffer->Image().width, m_backBuffer->Image().height, 0.0f, 1.0f};
  }
}

GpuResult CGpuDevice::BuildSwapChain(const GpuPresentParams& p) {
  // Surfaces the device keeps for itself: the device holds them through a
  // binding, so they never count as live references at Reset.
  auto build = [this](CGpuSurface*& slot, std::uint32_t format, std::uint32_t usage,
                      bool lockable) -> GpuResult {
    const std::uint32_t w = m_params.backBufferWidth, h = m_params.backBufferHeight;
    const std::size_t bytes = GpuFormatImageBytes(format, w, h);
    if (slot) {
      Unreserve(slot->m_bytes);
      if (!Reserve(bytes)) {
        slot->m_bytes = 0;
        return GPU_ERR_OUTOFVIDEOMEMORY;
      }
      slot->m_bytes = bytes;
      slot->m_own->Allocate(format, w, h);
      slot->m_lockable = lockable;
      return GPU_OK;
    }
    if (!Reserve(bytes))
      return GPU_ERR_OUTOFVIDEOMEMORY;
    CGpuSurface* s = new CGpuSurface(this, format, w, h, usage, GPU_POOL_DEFAULT, lockable);
    Bind(slot, s);
    s->Release();
    return GPU_OK;
  };
  m_params = p;
  GpuResult r = build(m_backBuffer, p.backBufferFormat, GPU_USAGE_RENDERTARGET,
                      p.flags & GPU_PRESENTFLAG_LOCKABLE_BACKBUFFER);
  if (r == GPU_OK && p.enableAutoDepthStencil) {
    r = build(m_autoDepth, p.autoDepthStencilFormat, GPU_USAGE_DEPTHSTENCIL, false);
  } else if (m_autoDepth) {
    Bind(m_depthStencil, static_cast<CGpuSurface*>(nullptr));
    Bind(m_autoDepth, static_cast<CGpuSurface*>(nullptr));
  }
  ResetStates();
  return r;
}

// ---------------------------------------------------------------- lifecycle

void CGpuDevice::SetRasterThreads(std::uint32_t threads) {
  m_ownRasterizer->SetThreads(threads);
}

void CGpuDevice::SetVertexThreads(std::uint32_t threads) {
  m_vertexThreads = std::min(threads, kMaxVertexWorkers);
}

GpuResult CGpuDevice::TestCooperativeLevel() {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_TEST_COOPERATIVE_LEVEL);
  if (scripted != GPU_OK)
    return scripted;
  if (m_rasterizer && m_rasterizer->Lost())
    m_lost = true;
  return m_lost ? GPU_ERR_DEVICENOTRESET : GPU_OK;
}

GpuResult CGpuDevice::Reset(GpuPresentParams* params) {
  const GpuResult scripted = CallLog().Enter(
      GPU_CALL_RESET,
      params && params->enableAutoDepthStencil ? params->autoDepthStencilFormat : 0);
  m_inScene = false;
  if (scripted != GPU_OK) {
    m_lost = true;
    return scripted;
  }
  if (!params)
    return GPU_ERR_INVALIDCALL;
  // Every default-pool reference of the caller must be gone, the back
  // buffer's and the depth surface's from GetBackBuffer, GetRenderTarget and
  // GetDepthStencilSurface included: the swap chain is rebuilt.
  for (CGpuObject* object : m_objects) {
    auto* resource = dynamic_cast<CGpuResource*>(object);
    if (resource && resource->m_pool == GPU_POOL_DEFAULT && resource->m_refs > 0) {
      m_lost = true;
      return GPU_ERR_INVALIDCALL;
    }
  }
  // The swap chain's images are rebuilt in place: what is drawn into them goes first.
  FinishSoftwareDrawing();
  // A rasteriser whose GPU was lost must be drawing again first.
  if (m_rasterizer && !m_rasterizer->Restore(*this)) {
    m_lost = true;
    return GPU_ERR_DEVICELOST;
  }
  GpuPresentParams p = *params;
  GpuResult r = CompleteParams(*m_factory->Adapter(m_adapter), m_params.target, &p);
  if (r == GPU_OK) {
    // Bindings of default-pool resources go first, so that nothing of the
    // old swap chain is held while it is rebuilt.
    ResetStates();
    r = BuildSwapChain(p);
  }
  if (r != GPU_OK) {
    m_lost = true;
    return r;
  }
  *params = p;
  m_lost = false;
  return GPU_OK;
}

GpuResult CGpuDevice::Present() {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_PRESENT);
  if (scripted == GPU_ERR_DEVICELOST)
    m_lost = true;
  if (scripted != GPU_OK)
    return scripted;
  if (m_rasterizer && m_rasterizer->Lost())
    m_lost = true;
  if (m_lost)
    return GPU_ERR_DEVICELOST;
  if (m_inScene)
    return GPU_ERR_INVALIDCALL;
  ++m_frames;
  if (!m_params.target)
    return GPU_OK;
  const GpuImage& image = m_backBuffer->Image();
  GpuResult shown = GPU_OK;
  if (m_rasterizer && m_rasterizer->Present(*this, image, m_gammaIdentity ? nullptr : &m_gamma,
                                            m_params.presentationInterval, &shown))
    return shown;
  ResolveDrawing(&image);
  // Kept between frames: a frame's worth of fresh memory every Present costs
  // page faults and a fill for nothing.
  std::vector<std::uint32_t>& pixels = m_presentPixels;
  pixels.resize(std::size_t(image.width) * image.height);
  const GpuFormatInfo* info = GpuFormatGetInfo(image.format);
  ForRowBands(0, std::int32_t(image.height), image.width, [&](std::int32_t top, std::int32_t bottom) {
    for (std::uint32_t y = std::uint32_t(top); y < std::uint32_t(bottom); ++y) {
      const std::uint8_t* row = image.Row(y);
      std::uint32_t* out = pixels.data() + std::size_t(y) * image.width;
      if (image.format == GPU_FMT_A8R8G8B8) {
        std::memcpy(out, row, std::size_t(image.width) * 4);
      } else if (image.format == GPU_FMT_X8R8G8B8) {
        // Copied with the alpha set in one pass, four pixels at a time.
        const __m128i alpha = _mm_set1_epi32(std::int32_t(0xFF000000u));
        std::uint32_t x = 0;
        for (; x + 4 <= image.width; x += 4) {
          const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x * 4));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(p, alpha));
        }
        for (; x < image.width; ++x) {
          std::memcpy(&out[x], row + x * 4, 4);
          out[x] |= 0xFF000000u;
        }
      } else {
        for (std::uint32_t x = 0; x < image.width; ++x)
          GpuFormatReadArgb(image.format, row + x * info->bytesPerPixel, &out[x]);
      }
      if (m_gammaIdentity)
        continue;
      for (std::uint32_t x = 0; x < image.width; ++x) {
        const std::uint32_t p = out[x];
        out[x] = (p & 0xFF000000u) | std::uint32_t(m_gamma.red[(p >> 16) & 0xFF] >> 8) << 16 |
                 std::uint32_t(m_gamma.green[(p >> 8) & 0xFF] >> 8) << 8 |
                 std::uint32_t(m_gamma.blue[p & 0xFF] >> 8);
      }
    }
  });
  // The target may take the pixels by swapping buffers: every pixel is
  // written again at the next present.
  return m_params.target->PresentFrame(
      {image.width, image.height, pixels.data(), m_params.presentationInterval, &pixels});
}

GpuResult CGpuDevice::BeginScene() {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_BEGIN_SCENE);
  if (scripted != GPU_OK)
    return scripted;
  if (m_inScene)
    return GPU_ERR_INVALIDCALL;
  m_inScene = true;
  return GPU_OK;
}

GpuResult CGpuDevice::EndScene() {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_END_SCENE);
  if (scripted != GPU_OK)
    return scripted;
  if (!m_inScene)
    return GPU_ERR_INVALIDCALL;
  m_inScene = false;
  // A scene's pixels are in memory once it ends.
  FinishSoftwareDrawing();
  return GPU_OK;
}

GpuResult CGpuDevice::GetDeviceCaps(GpuCaps* caps) const {
  return m_factory->GetDeviceCaps(m_adapter, GPU_DEVTYPE_HAL, caps);
}

GpuResult CGpuDevice::GetDisplayMode(std::uint32_t swapChain, GpuDisplayMode* mode) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_GET_DISPLAY_MODE);
  if (scripted != GPU_OK)
    return scripted;
  if (swapChain != 0 || !mode)
    return GPU_ERR_INVALIDCALL;
  const GpuAdapterConfig& a = *m_factory->Adapter(m_adapter);
  if (m_params.windowed) {
    *mode = a.modes.front();
  } else {
    *mode = {m_params.backBufferWidth, m_params.backBufferHeight,
             m_params.fullScreenRefreshRate ? m_params.fullScreenRefreshRate
                                            : a.modes.front().refreshRate,
             m_params.backBufferFormat};
  }
  return GPU_OK;
}

GpuResult CGpuDevice::GetCreationFlags(std::uint32_t* flags) const {
  if (!flags)
    return GPU_ERR_INVALIDCALL;
  *flags = m_flags;
  return GPU_OK;
}

void CGpuDevice::SetGammaRamp(std::uint32_t swapChain, std::uint32_t flags,
                              const GpuGammaRamp* ramp) {
  CallLog().Enter(GPU_CALL_SET_GAMMA_RAMP);
  if (swapChain != 0 || !ramp)
    return;
  m_gamma = *ramp;
  // An adapter without a ramp keeps it but presents frames unchanged.
  const GpuAdapterConfig* adapter = m_factory->Adapter(m_adapter);
  m_gammaIdentity = true;
  for (std::uint32_t i = 0; i < 256 && m_gammaIdentity; ++i) {
    m_gammaIdentity =
        !adapter || !adapter->gammaRamp ||
        ((m_gamma.red[i] >> 8) == i && (m_gamma.green[i] >> 8) == i && (m_gamma.blue[i] >> 8) == i);
  }
}

void CGpuDevice::GetGammaRamp(std::uint32_t swapChain, GpuGammaRamp* ramp) const {
  if (ramp)
    *ramp = m_gamma;
}

GpuResult CGpuDevice::SetMaterial(const GpuMaterial* material) {
  if (!material)
    return GPU_ERR_INVALIDCALL;
  m_material = *material;
  return GPU_OK;
}

std::uint64_t CGpuDevice::GetAvailableTextureMem() const {
  return m_factory->GetAdapterVideoMemory(m_adapter) - m_defaultPoolBytes;
}

GpuResult CGpuDevice::SetClipPlane(std::uint32_t index, const float* plane) {
  return GPU_ERR_INVALIDCALL;  // the device has no user clip planes
}

// ---------------------------------------------------------------- resources

GpuResult CGpuDevice::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage,
                                         std::uint32_t fvf, std::uint32_t pool,
                                         CGpuVertexBuffer** buffer) {
  const GpuResult scripted =
      EnterCreate(buffer, GPU_CALL_CREATE_VERTEX_BUFFER, CreationKey(usage, pool));
  if (scripted != GPU_OK)
    return scripted;
  std::vector<GpuVertexElement> elements;
  if (!buffer || length == 0 || pool > GPU_POOL_SYSTEMMEM ||
      (usage & (GPU_USAGE_RENDERTARGET | GPU_USAGE_DEPTHSTENCIL)) ||
      (fvf && !GpuDeclFromFvf(fvf, &elements)) ||
      ((usage & GPU_USAGE_DYNAMIC) && pool == GPU_POOL_MANAGED))
    return GPU_ERR_INVALIDCALL;
  if (pool == GPU_POOL_DEFAULT && !Reserve(length))
    return GPU_ERR_OUTOFVIDEOMEMORY;
  *buffer = new CGpuVertexBuffer(this, length, usage, fvf, pool);
  return GPU_OK;
}

GpuResult CGpuDevice::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage,
                                        std::uint32_t format, std::uint32_t pool,
                                        CGpuIndexBuffer** buffer) {
  const GpuResult scripted =
      EnterCreate(buffer, GPU_CALL_CREATE_INDEX_BUFFER, CreationKey(usage, pool));
  if (scripted != GPU_OK)
    return scripted;
  if (!buffer || length == 0 || pool > GPU_POOL_SYSTEMMEM ||
      (format != GPU_FMT_INDEX16 && format != GPU_FMT_INDEX32) ||
      (usage & (GPU_USAGE_RENDERTARGET | GPU_USAGE_DEPTHSTENCIL)) ||
      ((usage & GPU_USAGE_DYNAMIC) && pool == GPU_POOL_MANAGED))
    return GPU_ERR_INVALIDCALL;
  if (pool == GPU_POOL_DEFAULT && !Reserve(length))
    return GPU_ERR_OUTOFVIDEOMEMORY;
  *buffer = new CGpuIndexBuffer(this, length, usage, format, pool);
  return GPU_OK;
}

namespace {

// Checks the arguments of a texture of `faces` faces and completes the level
// count. `anySize2D`: 2-D textures of other sizes than powers of two are
// allowed with one level.
GpuResult CheckTexture(std::uint32_t faces, bool anySize2D, std::uint32_t width,
                       std::uint32_t height, std::uint32_t* levels, std::uint32_t usage,
                       std::uint32_t format, std::uint32_t pool) {
  if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize ||
      pool > GPU_POOL_SCRATCH || !IsColorFormat(format))
    return GPU_ERR_INVALIDCALL;
  if (!GpuIsPow2(width) || !GpuIsPow2(height)) {
    if (faces != 1 || !anySize2D || *levels > 1)
      return GPU_ERR_INVALIDCALL;
    *levels = 1;
  }
  if (usage & ~(GPU_USAGE_RENDERTARGET | GPU_USAGE_DYNAMIC))
    return GPU_ERR_INVALIDCALL;
  if ((usage & GPU_USAGE_RENDERTARGET) &&
      (pool != GPU_POOL_DEFAULT || !IsRenderTargetFormat(format)))
    return GPU_ERR_INVALIDCALL;
  if ((usage & GPU_USAGE_DYNAMIC) && pool == GPU_POOL_MANAGED)
    return GPU_ERR_INVALIDCALL;
  const std::uint32_t full = GpuFullMipCount(width, height);
  if (*levels == 0)
    *levels = full;
  if (*levels > full)
    return GPU_ERR_INVALIDCALL;
  return GPU_OK;
}

std::size_t TextureBytes(std::uint32_t faces, std::uint32_t width, std::uint32_t height,
                         std::uint32_t levels, std::uint32_t format) {
  std::size_t bytes = 0;
  for (std::uint32_t l = 0; l < levels; ++l)
    bytes += GpuFormatImageBytes(format, std::max(1u, width >> l), std::max(1u, height >> l));
  return bytes * faces;
}

}  // namespace

template <class T>
GpuResult CGpuDevice::MakeTexture(GpuCall call, std::uint32_t type, std::uint32_t faces,
                                  std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                  std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                                  T** texture) {
  const GpuResult scripted = EnterCreate(texture, call, CreationKey(usage, pool));
  if (scripted != GPU_OK)
    return scripted;
  if (!texture)
    return GPU_ERR_INVALIDCALL;
  const GpuResult r = CheckTexture(faces, m_factory->Adapter(m_adapter)->tier >= 2, width, height,
                                   &levels, usage, format, pool);
  if (r != GPU_OK)
    return r;
  if (pool == GPU_POOL_DEFAULT && !Reserve(TextureBytes(faces, width, height, levels, format)))
    return GPU_ERR_OUTOFVIDEOMEMORY;
  *texture = new T(this, type, faces, width, height, levels, usage, format, pool);
  return GPU_OK;
}

GpuResult CGpuDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                    std::uint32_t usage, std::uint32_t format, std::uint32_t pool,
                                    CGpuTexture** texture) {
  return MakeTexture(GPU_CALL_CREATE_TEXTURE, GPU_RTYPE_TEXTURE, 1, width, height, levels, usage,
                     format, pool, texture);
}

GpuResult CGpuDevice::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels,
                                        std::uint32_t usage, std::uint32_t format,
                                        std::uint32_t pool, CGpuCubeTexture** texture) {
  return MakeTexture(GPU_CALL_CREATE_CUBE_TEXTURE, GPU_RTYPE_CUBETEXTURE, 6, edge, edge, levels,
                     usage, format, pool, texture);
}

GpuResult CGpuDevice::MakeSurface(GpuCall call, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t format, bool formatOk, std::uint32_t multiSample,
                                  std::uint32_t quality, std::uint32_t usage, std::uint32_t pool,
                                  bool lockable, CGpuSurface** surface) {
  const GpuResult scripted = EnterCreate(surface, call, CreationKey(usage, pool));
  if (scripted != GPU_OK)
    return scripted;
  if (!surface || width == 0 || height == 0 || width > kMaxSurfaceSize ||
      height > kMaxSurfaceSize || !formatOk || multiSample != GPU_MULTISAMPLE_NONE || quality != 0)
    return GPU_ERR_INVALIDCALL;
  if (pool == GPU_POOL_DEFAULT && !Reserve(GpuFormatImageBytes(format, width, height)))
    return GPU_ERR_OUTOFVIDEOMEMORY;
  *surface = new CGpuSurface(this, format, width, height, usage, pool, lockable);
  return GPU_OK;
}

GpuResult CGpuDevice::CreateRenderTarget(std::uint32_t width, std::uint32_t height,
                                         std::uint32_t format, std::uint32_t multiSample,
                                         std::uint32_t quality, std::uint32_t lockable,
                                         CGpuSurface** surface) {
  return MakeSurface(GPU_CALL_CREATE_RENDER_TARGET, width, height, format,
                     IsRenderTargetFormat(format), multiSample, quality, GPU_USAGE_RENDERTARGET,
                     GPU_POOL_DEFAULT, lockable != 0, surface);
}

GpuResult CGpuDevice::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height,
                                                std::uint32_t format, std::uint32_t multiSample,
                                                std::uint32_t quality, std::uint32_t discard,
                                                CGpuSurface** surface) {
  return MakeSurface(GPU_CALL_CREATE_DEPTH_STENCIL_SURFACE, width, height, format,
                     IsDepthFormat(format), multiSample, quality, GPU_USAGE_DEPTHSTENCIL,
                     GPU_POOL_DEFAULT, false, surface);
}

GpuResult CGpuDevice::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                                  std::uint32_t format, std::uint32_t pool,
                                                  CGpuSurface** surface) {
  // Plain surfaces live in video or system memory, never in the managed pool.
  const bool poolOk = pool != GPU_POOL_MANAGED && pool <= GPU_POOL_SCRATCH;
  return MakeSurface(GPU_CALL_CREATE_OFFSCREEN_PLAIN_SURFACE, width, height, format,
                     poolOk && IsColorFormat(format), GPU_MULTISAMPLE_NONE, 0, 0, pool, true,
                     surface);
}

GpuResult CGpuDevice::UpdateTexture(CGpuBaseTexture* source, CGpuBaseTexture* destination) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_UPDATE_TEXTURE);
  if (scripted != GPU_OK)
    return scripted;
  if (!source || !destination || source->GetDevice() != this || destination->GetDevice() != this ||
      source->m_pool != GPU_POOL_SYSTEMMEM || destination->m_pool != GPU_POOL_DEFAULT ||
      source->m_type != destination->m_type || source->m_format != destination->m_format)
    return GPU_ERR_INVALIDCALL;
  // The source may carry more detailed levels than the destination: skip
  // them so that the sizes line up.
  const GpuImage& dstTop = destination->Level(0, 0);
  std::uint32_t skip = 0;
  while (skip < source->m_levels && source->Level(0, skip).width != dstTop.width)
    ++skip;
  if (skip == source->m_levels || source->Level(0, skip).height != dstTop.height ||
      source->m_levels - skip < destination->m_levels)
    return GPU_ERR_INVALIDCALL;
  const bool compressed = GpuFormatIsCompressed(source->m_format);
  for (std::uint32_t face = 0; face < source->m_faces; ++face) {
    GpuRect dirty;
    if (!source->GetDirtyRect(face, &dirty))
      continue;
    for (std::uint32_t level = 0; level < destination->m_levels; ++level) {
      const std::uint32_t shift = skip + level;
      const GpuImage& src = source->Level(face, shift);
      GpuImage& dst = destination->Level(face, level);
      std::uint32_t left = std::uint32_t(dirty.left) >> shift;
      std::uint32_t top = std::uint32_t(dirty.top) >> shift;
      std::uint32_t right = (std::uint32_t(dirty.right) + (1u << shift) - 1) >> shift;
      std::uint32_t bottom = (std::uint32_t(dirty.bottom) + (1u << shift) - 1) >> shift;
      right = std::min(std::max(right, left + 1), src.width);
      bottom = std::min(std::max(bottom, top + 1), src.height);
      if (compressed) {
        left &= ~3u, top &= ~3u;
        right = std::min((right + 3) & ~3u, src.width);
        bottom = std::min((bottom + 3) & ~3u, src.height);
      }
      ResolveDrawing(&dst);
      CopyRegion(src, dst, left, top, right, bottom);
      dst.Touch();
    }
  }
  source->ClearDirty();
  return GPU_OK;
}

GpuResult CGpuDevice::StretchRect(CGpuSurface* source, const GpuRect* sourceRect,
                                  CGpuSurface* destination, const GpuRect* destRect,
                                  std::uint32_t filter) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_STRETCH_RECT);
  if (scripted != GPU_OK)
    return scripted;
  if (!source || !destination || source == destination || filter > GPU_TEXF_LINEAR ||
      source->m_pool != GPU_POOL_DEFAULT || destination->m_pool != GPU_POOL_DEFAULT ||
      !destination->IsRenderTarget() || source->IsDepthStencil())
    return GPU_ERR_INVALIDCALL;
  const GpuImage& src = source->Image();
  GpuImage& dst = destination->Image();
  ResolveDrawing(&src);
  ResolveDrawing(&dst);
  dst.Touch();
  const bool sameFormat = src.format == dst.format;
  if (!sameFormat && !(IsRenderTargetFormat(src.format) && IsRenderTargetFormat(dst.format)))
    return GPU_ERR_INVALIDCALL;
  const GpuRect fullSrc = {0, 0, std::int32_t(src.width), std::int32_t(src.height)};
  const GpuRect fullDst = {0, 0, std::int32_t(dst.width), std::int32_t(dst.height)};
  const GpuRect s = sourceRect ? *sourceRect : fullSrc;
  const GpuRect d = destRect ? *destRect : fullDst;
  GpuRect check;
  auto inside = [&check](const GpuRect& r, const GpuRect& full) {
    return Intersect(r, full, &check) && check.left == r.left && check.top == r.top &&
           check.right == r.right && check.bottom == r.bottom;
  };
  if (!inside(s, fullSrc) || !inside(d, fullDst))
    return GPU_ERR_INVALIDCALL;
  const std::uint32_t sw = std::uint32_t(s.right - s.left), sh = std::uint32_t(s.bottom - s.top);
  const std::uint32_t dw = std::uint32_t(d.right - d.left), dh = std::uint32_t(d.bottom - d.top);
  const std::uint32_t bpp = GpuFormatGetInfo(src.format)->bytesPerPixel;
  // Nearest pixel: destination pixel i takes source pixel (2i + 1) * sw / (2 dw).
  for (std::uint32_t y = 0; y < dh; ++y) {
    const std::uint32_t sy =
        std::uint32_t(s.top) + std::uint32_t((2ull * y + 1) * sh / (2ull * dh));
    const std::uint8_t* in = src.Row(sy);
    std::uint8_t* out = dst.Row(std::uint32_t(d.top) + y);
    for (std::uint32_t x = 0; x < dw; ++x) {
      const std::uint32_t sx =
          std::uint32_t(s.left) + std::uint32_t((2ull * x + 1) * sw / (2ull * dw));
      std::uint8_t* o = out + (std::uint32_t(d.left) + x) * bpp;
      if (sameFormat) {
        std::memcpy(o, in + sx * bpp, bpp);
      } else {
        std::uint32_t argb;
        GpuFormatReadArgb(src.format, in + sx * bpp, &argb);
        GpuFormatWriteArgb(dst.format, argb, o);
      }
    }
  }
  return GPU_OK;
}

GpuResult CGpuDevice::GetRenderTargetData(CGpuSurface* renderTarget, CGpuSurface* destination) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_GET_RENDER_TARGET_DATA);
  if (scripted != GPU_OK)
    return scripted;
  if (!renderTarget || !destination || !renderTarget->IsRenderTarget() ||
      renderTarget->m_pool != GPU_POOL_DEFAULT || destination->m_pool != GPU_POOL_SYSTEMMEM)
    return GPU_ERR_INVALIDCALL;
  const GpuImage& src = renderTarget->Image();
  GpuImage& dst = destination->Image();
  if (src.format != dst.format || src.width != dst.width || src.height != dst.height)
    return GPU_ERR_INVALIDCALL;
  ResolveDrawing(&src);
  CopyRegion(src, dst, 0, 0, src.width, src.height);
  dst.Touch();
  return GPU_OK;
}

GpuResult CGpuDevice::GetBackBuffer(std::uint32_t swapChain, std::uint32_t index,
                                    std::uint32_t type, CGpuSurface** surface) {
  const GpuResult scripted = EnterCreate(surface, GPU_CALL_GET_BACK_BUFFER);
  if (scripted != GPU_OK)
    return scripted;
  if (!surface || swapChain != 0 || index >= m_params.backBufferCount ||
      type != GPU_BACKBUFFER_TYPE_MONO)
    return GPU_ERR_INVALIDCALL;
  *surface = m_backBuffer;
  m_backBuffer->AddRef();
  return GPU_OK;
}

GpuResult CGpuDevice::GetDepthStencilSurface(CGpuSurface** surface) {
  if (!surface)
    return GPU_ERR_INVALIDCALL;
  *surface = m_depthStencil;
  if (!m_depthStencil)
    return GPU_ERR_NOTFOUND;
  m_depthStencil->AddRef();
  return GPU_OK;
}

GpuResult CGpuDevice::GetRenderTarget(std::uint32_t index, CGpuSurface** surface) {
  if (!surface)
    return GPU_ERR_INVALIDCALL;
  *surface = nullptr;
  if (index != 0)
    return GPU_ERR_NOTFOUND;
  *surface = m_renderTarget;
  m_renderTarget->AddRef();
  return GPU_OK;
}

GpuResult CGpuDevice::SetRenderTarget(std::uint32_t index, CGpuSurface* surface) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_SET_RENDER_TARGET);
  if (scripted != GPU_OK)
    return scripted;
  if (index != 0 || !surface || surface->GetDevice() != this || !surface->IsRenderTarget())
    return GPU_ERR_INVALIDCALL;
  Bind(m_renderTarget, surface);
  m_viewport = {0, 0, surface->Image().width, surface->Image().height, 0.0f, 1.0f};
  return GPU_OK;
}

GpuResult CGpuDevice::SetDepthStencilSurface(CGpuSurface* surface) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_SET_DEPTH_STENCIL_SURFACE);
  if (scripted != GPU_OK)
    return scripted;
  if (surface && (surface->GetDevice() != this || !surface->IsDepthStencil()))
    return GPU_ERR_INVALIDCALL;
  Bind(m_depthStencil, surface);
  return GPU_OK;
}

// ---------------------------------------------------------------- states

GpuResult CGpuDevice::Clear(std::uint32_t count, const GpuRect* rects, std::uint32_t flags,
                            std::uint32_t color, float z, std::uint32_t stencil) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_CLEAR);
  if (scripted != GPU_OK)
    return scripted;
  if ((count && !rects) || !flags ||
      (flags & ~(GPU_CLEAR_TARGET | GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL)))
    return GPU_ERR_INVALIDCALL;
  if ((flags & (GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL)) && !m_depthStencil)
    return GPU_ERR_INVALIDCALL;
  if ((flags & GPU_CLEAR_STENCIL) && m_depthStencil->Image().format != GPU_FMT_D24S8)
    return GPU_ERR_INVALIDCALL;
  if (m_lost)
    return GPU_OK;
  const GpuRect view = {std::int32_t(m_viewport.x), std::int32_t(m_viewport.y),
                        std::int32_t(m_viewport.x + m_viewport.width),
                        std::int32_t(m_viewport.y + m_viewport.height)};
  auto clearRect = [&](const GpuRect& area) {
    GpuRect r;
    if (!Intersect(area, view, &r))
      return;
    if (m_rasterizer && m_rasterizer->Clear(*this, r, flags, color, z, stencil))
      return;
    GpuImage* image = nullptr;
    if (flags & GPU_CLEAR_TARGET) {
      image = &m_renderTarget->Image();
      ResolveDrawing(image);
      image->Touch();
    }
    GpuImage* depth = nullptr;
    GpuRect d = {};
    if (flags & (GPU_CLEAR_ZBUFFER | GPU_CLEAR_STENCIL)) {
      depth = &m_depthStencil->Image();
      ResolveDrawing(depth);
      depth->Touch();
      if (!Intersect(r, {0, 0, std::int32_t(depth->width), std::int32_t(depth->height)}, &d))
        depth = nullptr;
    }
    // On this thread (the software rasteriser on several threads took the
    // clear above, to run it in the scene's job of tiles).
    if (image)
      image->FillColor(r, color);
    if (depth)
      depth->FillDepth(d, flags, z, stencil);
  };
  if (count == 0) {
    clearRect(view);
  } else {
    for (std::uint32_t i = 0; i < count; ++i)
      clearRect(rects[i]);
  }
  return GPU_OK;
}

GpuResult CGpuDevice::SetViewport(const GpuViewport* viewport) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_SET_VIEWPORT);
  if (scripted != GPU_OK)
    return scripted;
  if (!viewport)
    return GPU_ERR_INVALIDCALL;
  const GpuImage& target = m_renderTarget->Image();
  const GpuViewport& v = *viewport;
  if (v.width == 0 || v.height == 0 || std::uint64_t(v.x) + v.width > target.width ||
      std::uint64_t(v.y) + v.height > target.height || !(v.minZ >= 0.0f && v.minZ <= 1.0f) ||
      !(v.maxZ >= 0.0f && v.maxZ <= 1.0f))
    return GPU_ERR_INVALIDCALL;
  m_viewport = v;
  return GPU_OK;
}

GpuResult CGpuDevice::GetViewport(GpuViewport* viewport) const {
  if (!viewport)
    return GPU_ERR_INVALIDCALL;
  *viewport = m_viewport;
  return GPU_OK;
}

GpuResult CGpuDevice::SetRenderState(std::uint32_t state, std::uint32_t value) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_SET_RENDER_STATE);
  if (scripted != GPU_OK)
    return scripted;
  if (state >= GPU_RS_COUNT)
    return GPU_ERR_INVALIDCALL;
  m_renderStates[state] = value;
  return GPU_OK;
}

GpuResult CGpuDevice::GetRenderState(std::uint32_t state, std::uint32_t* value) const {
  if (state >= GPU_RS_COUNT || !value)
    return GPU_ERR_INVALIDCALL;
  *value = m_renderStates[state];
  return GPU_OK;
}

namespace {

// Writes one entry of a per-unit state table.
template <std::size_t Units, std::size_t States>
GpuResult StoreState(std::uint32_t (&table)[Units][States], std::uint32_t unit, std::uint32_t type,
                     std::uint32_t value) {
  if (unit >= Units || type >= States)
    return GPU_ERR_INVALIDCALL;
  table[unit][type] = value;
  return GPU_OK;
}

// Reads one entry of a per-unit state table.
template <std::size_t Units, std::size_t States>
GpuResult LoadState(const std::uint32_t (&table)[Units][States], std::uint32_t unit,
                    std::uint32_t type, std::uint32_t* value) {
  if (unit >= Units || type >= States || !value)
    return GPU_ERR_INVALIDCALL;
  *value = table[unit][type];
  return GPU_OK;
}

}  // namespace

GpuResult CGpuDevice::SetSamplerState(std::uint32_t sampler, std::uint32_t type,
                                      std::uint32_t value) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_SET_SAMPLER_STATE);
  return scripted != GPU_OK ? scripted : StoreState(m_samplerStates, sampler, type, value);
}

GpuResult CGpuDevice::GetSamplerState(std::uint32_t sampler, std::uint32_t type,
                                      std::uint32_t* value) const {
  return LoadState(m_samplerStates, sampler, type, value);
}

// Whether the stages carry out an operation or read an argument; anything
// else would be drawn some other way without a word.
static bool IKnownStageValue(std::uint32_t type, std::uint32_t value) {
  switch (type) {
    case GPU_TSS_COLOROP:
    case GPU_TSS_ALPHAOP:
      switch (value) {
        case GPU_TOP_DISABLE:
        case GPU_TOP_SELECTARG1:
        case GPU_TOP_SELECTARG2:
        case GPU_TOP_MODULATE:
        case GPU_TOP_MODULATE2X:
        case GPU_TOP_ADD:
        case GPU_TOP_ADDSMOOTH:
        case GPU_TOP_BLENDTEXTUREALPHA:
        case GPU_TOP_BLENDTEXTUREALPHAPM:
        case GPU_TOP_BLENDCURRENTALPHA:
        case GPU_TOP_MODULATEALPHA_ADDCOLOR:
        case GPU_TOP_BUMPENVMAP:
          return true;
        default:
          return false;
      }
    case GPU_TSS_COLORARG1:
    case GPU_TSS_COLORARG2:
    case GPU_TSS_ALPHAARG1:
    case GPU_TSS_ALPHAARG2:
      return (value & ~GPU_TA_COMPLEMENT) <= GPU_TA_SPECULAR;
    default:
      return true;
  }
}

GpuResult CGpuDevice::SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                           std::uint32_t value) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_SET_TEXTURE_STAGE_STATE);
  if (scripted != GPU_OK)
    return scripted;
  if (!IKnownStageValue(type, value)) {
    const std::uint64_t key = std::uint64_t(type) << 32 | value;
    if (std::find(m_refusedStageValues.begin(), m_refusedStageValues.end(), key) ==
        m_refusedStageValues.end()) {
      m_refusedStageValues.push_back(key);
      GpuLog("Texture stage state %u: value %#x is not supported", type, value);
    }
    return GPU_ERR_INVALIDCALL;
  }
  return StoreState(m_stageStates, stage, type, value);
}

GpuResult CGpuDevice::GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                           std::uint32_t* value) const {
  return LoadState(m_stageStates, stage, type, value);
}

GpuResult CGpuDevice::SetTexture(std::uint32_t sampler, CGpuBaseTexture* texture) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_SET_TEXTURE);
  if (scripted != GPU_OK)
    return scripted;
  if (sampler >= GPU_SAMPLERS)
    return GPU_ERR_INVALIDCALL;
  // Only textures the device can sample from: video and managed memory.
  if (texture && (texture->GetDevice() != this || texture->m_pool == GPU_POOL_SYSTEMMEM ||
                  texture->m_pool == GPU_POOL_SCRATCH))
    return GPU_ERR_INVALIDCALL;
  Bind(m_textures[sampler], texture);
  return GPU_OK;
}

GpuResult CGpuDevice::SetStreamSource(std::uint32_t stream, CGpuVertexBuffer* buffer,
                                      std::uint32_t offset, std::uint32_t stride) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_SET_STREAM_SOURCE);
  if (scripted != GPU_OK)
    return scripted;
  if (stream >= GPU_MAX_STREAMS || stride > kMaxStreamStride ||
      (buffer && (buffer->GetDevice() != this || offset > buffer->Size())))
    return GPU_ERR_INVALIDCALL;
  Bind(m_streams[stream].buffer, buffer);
  m_streams[stream].offset = buffer ? offset : 0;
  m_streams[stream].stride = buffer ? stride : 0;
  return GPU_OK;
}

GpuResult CGpuDevice::SetIndices(CGpuIndexBuffer* buffer) {
  return BindChecked(GPU_CALL_SET_INDICES, m_indices, buffer);
}

GpuResult CGpuDevice::SetFVF(std::uint32_t fvf) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_SET_FVF);
  if (scripted != GPU_OK)
    return scripted;
  std::vector<GpuVertexElement> elements;
  if (fvf && !GpuDeclFromFvf(fvf, &elements))
    return GPU_ERR_INVALIDCALL;
  m_fvf = fvf;
  m_fvfElements = std::move(elements);
  Bind(m_declaration, static_cast<CGpuVertexDeclaration*>(nullptr));
  return GPU_OK;
}

GpuResult CGpuDevice::GetFVF(std::uint32_t* fvf) const {
  if (!fvf)
    return GPU_ERR_INVALIDCALL;
  *fvf = m_fvf;
  return GPU_OK;
}

GpuResult CGpuDevice::CreateVertexDeclaration(const GpuVertexElement* elements,
                                              CGpuVertexDeclaration** declaration) {
  const GpuResult scripted = EnterCreate(declaration, GPU_CALL_CREATE_VERTEX_DECLARATION);
  if (scripted != GPU_OK)
    return scripted;
  std::vector<GpuVertexElement> parsed;
  // A declaration has at most one element per usage and index: 64 is plenty.
  if (!declaration || !GpuDeclParse(elements, 65, &parsed))
    return GPU_ERR_INVALIDCALL;
  *declaration = new CGpuVertexDeclaration(this, std::move(parsed));
  return GPU_OK;
}

GpuResult CGpuDevice::SetVertexDeclaration(CGpuVertexDeclaration* declaration) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_SET_VERTEX_DECLARATION);
  if (scripted != GPU_OK)
    return scripted;
  if (declaration && declaration->GetDevice() != this)
    return GPU_ERR_INVALIDCALL;
  Bind(m_declaration, declaration);
  m_fvf = 0;
  m_fvfElements.clear();
  return GPU_OK;
}

GpuResult CGpuDevice::CreateVertexShader(const std::uint32_t* tokens, std::size_t count,
                                         CGpuVertexShader** shader) {
  GpuVsProgram program;
  m_lastShaderDetail.clear();
  m_lastShaderError =
      GpuVsValidate(tokens, count, m_factory->Adapter(m_adapter)->maxVertexShaderConst, &program,
                    &m_lastShaderDetail);
  const GpuResult scripted = EnterCreate(shader, GPU_CALL_CREATE_VERTEX_SHADER, program.slots);
  if (scripted != GPU_OK)
    return scripted;
  if (m_lastShaderError != GPU_VS_OK) {
    GpuLog("vertex shader rejected (%s): %s", GpuVsErrorName(m_lastShaderError),
           m_lastShaderDetail.c_str());
    return GPU_ERR_INVALIDCALL;
  }
  std::vector<std::uint32_t> copy(tokens, tokens + program.tokenCount);
  *shader = new CGpuVertexShader(this, std::move(program), std::move(copy));
  return GPU_OK;
}

GpuResult CGpuDevice::CreatePixelShader(const std::uint32_t* tokens, std::size_t count,
                                        CGpuPixelShader** shader) {
  GpuPsProgram program;
  m_lastShaderDetail.clear();
  m_lastPixelShaderError = GpuPsValidate(tokens, count, &program, &m_lastShaderDetail);
  const GpuResult scripted = EnterCreate(shader, GPU_CALL_CREATE_PIXEL_SHADER,
                                         program.arithmeticSlots + program.textureSlots);
  if (scripted != GPU_OK)
    return scripted;
  if (m_factory->Adapter(m_adapter)->tier < 2)
    return GPU_ERR_INVALIDCALL;  // a first-tier device has no pixel shaders
  if (m_lastPixelShaderError != GPU_PS_OK) {
    GpuLog("pixel shader rejected (%s): %s", GpuPsErrorName(m_lastPixelShaderError),
           m_lastShaderDetail.c_str());
    return GPU_ERR_INVALIDCALL;
  }
  std::vector<std::uint32_t> copy(tokens, tokens + program.tokenCount);
  *shader = new CGpuPixelShader(this, std::move(program), std::move(copy));
  return GPU_OK;
}

GpuResult CGpuDevice::SetVertexShader(CGpuVertexShader* shader) {
  return BindChecked(GPU_CALL_SET_VERTEX_SHADER, m_vertexShader, shader);
}

GpuResult CGpuDevice::SetPixelShader(CGpuPixelShader* shader) {
  return BindChecked(GPU_CALL_SET_PIXEL_SHADER, m_pixelShader, shader);
}

GpuResult CGpuDevice::SetVertexShaderConstantF(std::uint32_t start, const float* values,
                                               std::uint32_t count) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_SET_VERTEX_SHADER_CONSTANT_F);
  if (scripted != GPU_OK)
    return scripted;
  const std::uint32_t limit = m_factory->Adapter(m_adapter)->maxVertexShaderConst;
  if ((count && !values) || start > limit || count > limit - start)
    return GPU_ERR_INVALIDCALL;
  if (count)
    std::memcpy(m_vsConstants[start], values, sizeof(float[4]) * count);
  return GPU_OK;
}

std::uint32_t CGpuDevice::VertexShaderConstantCount() const {
  return m_factory->Adapter(m_adapter)->maxVertexShaderConst;
}

GpuResult CGpuDevice::GetVertexShaderConstantF(std::uint32_t start, float* values,
                                               std::uint32_t count) const {
  const std::uint32_t limit = m_factory->Adapter(m_adapter)->maxVertexShaderConst;
  if ((count && !values) || start > limit || count > limit - start)
    return GPU_ERR_INVALIDCALL;
  if (count)
    std::memcpy(values, m_vsConstants[start], sizeof(float[4]) * count);
  return GPU_OK;
}

GpuResult CGpuDevice::SetPixelShaderConstantF(std::uint32_t start, const float* values,
                                              std::uint32_t count) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_SET_PIXEL_SHADER_CONSTANT_F);
  if (scripted != GPU_OK)
    return scripted;
  if ((count && !values) || start > kPixelConstants || count > kPixelConstants - start)
    return GPU_ERR_INVALIDCALL;
  if (count)
    std::memcpy(m_psConstants[start], values, sizeof(float[4]) * count);
  return GPU_OK;
}

// ---------------------------------------------------------------- draws

GpuVertexInput CGpuDevice::BoundInput() const {
  GpuVertexInput input = {};
  input.elements = m_declaration ? &m_declaration->Elements() : m_fvf ? &m_fvfElements : nullptr;
  input.program = m_vertexShader ? &m_vertexShader->Program() : nullptr;
  for (std::uint32_t s = 0; s < GPU_MAX_STREAMS; ++s) {
    const Stream& stream = m_streams[s];
    if (stream.buffer)
      input.streams[s] = {stream.buffer->Data() + stream.offset,
                          stream.buffer->Size() - stream.offset, stream.stride};
  }
  return input;
}

CGpuWorkers* CGpuDevice::VertexWorkers() {
  if (m_workerContexts.size() != m_vertexThreads) {
    m_workerContexts.clear();
    for (std::uint32_t i = 0; i < m_vertexThreads; ++i)
      m_workerContexts.emplace_back(new GpuVsContext());
  }
  // The rasteriser's threads when there are as many: threads that have just
  // drawn are awake for the next draw's vertices.
  if (m_ownRasterizer->Threads() == m_vertexThreads + 1) {
    m_workers.reset();
    return m_ownRasterizer->Workers();
  }
  if (!m_workers || m_workers->Threads() != m_vertexThreads)
    m_workers.reset(new CGpuWorkers(m_vertexThreads));
  return m_workers.get();
}

void CGpuDevice::ForRowBands(std::int32_t top, std::int32_t bottom, std::uint64_t rowPixels,
                             const std::function<void(std::int32_t, std::int32_t)>& rows) {
  constexpr std::int32_t kBand = 32;
  constexpr std::uint64_t kSharePixels = 65536;
  CGpuWorkers* workers = nullptr;
  if (m_rasterizer == m_ownRasterizer.get() && bottom - top > kBand &&
      std::uint64_t(bottom - top) * rowPixels >= kSharePixels)
    workers = m_ownRasterizer->Workers();
  if (!workers) {
    rows(top, bottom);
    return;
  }
  const std::uint32_t bands = std::uint32_t((bottom - top + kBand - 1) / kBand);
  workers->Run(bands, [&](std::uint32_t band, std::uint32_t) {
    const std::int32_t y0 = top + std::int32_t(band) * kBand;
    rows(y0, std::min(bottom, y0 + kBand));
  });
}

GpuResult CGpuDevice::Draw(std::uint32_t type, std::uint32_t primitiveCount,
                           const GpuVertexInput& input, std::uint32_t firstVertex,
                           const std::uint32_t* indices, std::uint32_t indexCount,
                           std::uint32_t vertexCount, GpuDrawCall* call) {
  if (!GpuVertexInputCheck(input, firstVertex, vertexCount))
    return GPU_ERR_INVALIDCALL;
  if (m_lost)
    return GPU_OK;
  if (input.program && m_rasterizer) {
    call->type = type;
    call->primitiveCount = primitiveCount;
    call->input = &input;
    call->shader = m_vertexShader;
    call->firstVertex = firstVertex;
    call->vertexCount = vertexCount;
    for (std::uint32_t s = 0; s < GPU_MAX_STREAMS; ++s) {
      if (input.streams[s].data && m_streams[s].buffer &&
          input.streams[s].data == m_streams[s].buffer->Data() + m_streams[s].offset) {
        call->buffers[s] = m_streams[s].buffer;
        call->offsets[s] = m_streams[s].offset;
      }
    }
    if (m_rasterizer->DrawVertexProgram(*this, *call))
      return GPU_OK;
  }
  GpuPrimitiveBatch batch = {};
  batch.type = type;
  batch.primitiveCount = primitiveCount;
  m_transformed.resize(vertexCount);
  const std::uint32_t constCount = m_factory->Adapter(m_adapter)->maxVertexShaderConst;
  // Vertices left to the rasteriser's draw, when `deferred` is set.
  std::function<void(std::uint32_t, std::uint32_t)> process;
  GpuVertexStage stage = {};
  const GpuVertexStage* deferred = nullptr;
  if (input.program && m_vertexThreads && vertexCount >= kParallelVertices) {
    CGpuWorkers* workers = VertexWorkers();
    GpuVsPrepareConstants(*input.program, m_vsConstants, constCount, m_vsContext.get());
    for (auto& context : m_workerContexts)
      GpuVsPrepareConstants(*input.program, m_vsConstants, constCount, context.get());
    process = [&](std::uint32_t task, std::uint32_t slot) {
      const std::uint32_t start = task * kVertexChunk;
      const std::uint32_t n = std::min(kVertexChunk, vertexCount - start);
      GpuVsContext* context = slot ? m_workerContexts[slot - 1].get() : m_vsContext.get();
      GpuPrimitiveBatch described;
      GpuVertexProcess(input, firstVertex + start, n, context, m_transformed.data() + start,
                       &described);
    };
    stage = {(vertexCount + kVertexChunk - 1) / kVertexChunk, kVertexChunk, &process};
    // The software rasteriser on the same threads runs the vertices in the
    // draw's own job, setting up triangles as their vertices come.
    if (m_rasterizer == m_ownRasterizer.get() && workers == m_ownRasterizer->Workers())
      deferred = &stage;
    else
      workers->Run(stage.tasks, process);
    batch.pretransformed = false;
    batch.outputsWritten = input.program->outputsWritten;
    std::memcpy(batch.outputMask, input.program->outputMask, sizeof(batch.outputMask));
  } else {
    if (input.program)
      GpuVsPrepareConstants(*input.program, m_vsConstants, constCount, m_vsContext.get());
    GpuVertexProcess(input, firstVertex, vertexCount, m_vsContext.get(), m_transformed.data(),
                     &batch);
  }
  batch.vertices = m_transformed.data();
  batch.vertexCount = vertexCount;
  batch.indices = indices;
  batch.indexCount = indices ? indexCount : 0;
  if (deferred || (m_rasterizer && m_rasterizer == m_ownRasterizer.get()))
    m_ownRasterizer->DrawBatch(*this, batch, deferred);
  else if (m_rasterizer)
    m_rasterizer->DrawBatch(*this, batch);
  return GPU_OK;
}

GpuResult CGpuDevice::DrawPrimitive(std::uint32_t type, std::uint32_t startVertex,
                                    std::uint32_t primitiveCount) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_DRAW_PRIMITIVE);
  if (scripted != GPU_OK)
    return scripted;
  const std::uint32_t count = GpuPrimitiveVertexCount(type, primitiveCount);
  if (!m_inScene || !count)
    return GPU_ERR_INVALIDCALL;
  const GpuVertexInput input = BoundInput();
  GpuDrawCall call = {};
  return Draw(type, primitiveCount, input, startVertex, nullptr, 0, count, &call);
}

GpuResult CGpuDevice::DrawIndexedPrimitive(std::uint32_t type, std::int32_t baseVertex,
                                           std::uint32_t minIndex, std::uint32_t numVertices,
                                           std::uint32_t startIndex, std::uint32_t primitiveCount) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_DRAW_INDEXED_PRIMITIVE);
  if (scripted != GPU_OK)
    return scripted;
  const std::uint32_t count = GpuPrimitiveVertexCount(type, primitiveCount);
  if (!m_inScene || !count || !m_indices)
    return GPU_ERR_INVALIDCALL;
  const std::uint32_t indexSize = m_indices->IndexSize();
  if ((std::uint64_t(startIndex) + count) * indexSize > m_indices->Size())
    return GPU_ERR_INVALIDCALL;
  // The vertices actually referenced decide what is processed, whatever
  // the minimum index and vertex count hints say.
  m_batchIndices.resize(count);
  const std::uint8_t* raw = m_indices->Data() + std::size_t(startIndex) * indexSize;
  std::uint32_t lo = 0xFFFFFFFFu, hi = 0;
  // One loop per index size, so that each read is a plain load.
  auto widen = [&](auto index) {
    for (std::uint32_t i = 0; i < count; ++i) {
      decltype(index) v;
      std::memcpy(&v, raw + std::size_t(i) * sizeof(v), sizeof(v));
      m_batchIndices[i] = v;
      lo = std::min<std::uint32_t>(lo, v);
      hi = std::max<std::uint32_t>(hi, v);
    }
  };
  if (indexSize == 2)
    widen(std::uint16_t());
  else
    widen(std::uint32_t());
  const std::int64_t first = std::int64_t(baseVertex) + lo;
  if (first < 0 || std::int64_t(baseVertex) + hi > 0xFFFFFFFFll)
    return GPU_ERR_INVALIDCALL;
  for (std::uint32_t& v : m_batchIndices)
    v -= lo;
  const GpuVertexInput input = BoundInput();
  GpuDrawCall call = {};
  call.indexBuffer = m_indices;
  call.startIndex = startIndex;
  call.baseVertex = baseVertex;
  return Draw(type, primitiveCount, input, std::uint32_t(first), m_batchIndices.data(), count,
              hi - lo + 1, &call);
}

GpuResult CGpuDevice::DrawPrimitiveUP(std::uint32_t type, std::uint32_t primitiveCount,
                                      const void* data, std::uint32_t stride) {
  const GpuResult scripted = CallLog().Enter(GPU_CALL_DRAW_PRIMITIVE_UP);
  if (scripted != GPU_OK)
    return scripted;
  const std::uint32_t count = GpuPrimitiveVertexCount(type, primitiveCount);
  if (!m_inScene || !count || !data || stride == 0 || stride > kMaxStreamStride)
    return GPU_ERR_INVALIDCALL;
  GpuVertexInput input = BoundInput();
  input.streams[0] = {static_cast<const std::uint8_t*>(data), std::size_t(count) * stride, stride};
  GpuDrawCall call = {};  // stream 0 is the application's memory
  const GpuResult r = Draw(type, primitiveCount, input, 0, nullptr, 0, count, &call);
  // Drawing from user memory leaves stream 0 unset.
  Bind(m_streams[0].buffer, static_cast<CGpuVertexBuffer*>(nullptr));
  m_streams[0].offset = m_streams[0].stride = 0;
  return r;
}
