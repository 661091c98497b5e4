#include "engine/gr/dx9/dxtexture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dxbind.h"
#include "engine/gr/dx9/dxbuffer.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/grid.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgfmt.h"
#include "platform/gpu/gpu_device.h"

namespace {

struct FormatRow {
  u32 deviceFormat;
  bool alphaTarget;
};

// By GrPixelFormat.
constexpr FormatRow kFormats[DX_TEXTURE_NO_FORMAT + 1] = {
    {GPU_FMT_A8R8G8B8, true},
    {GPU_FMT_X8R8G8B8, false},
    {GPU_FMT_A4R4G4B4, true},
    {GPU_FMT_A1R5G5B5, true},
    {GPU_FMT_R8G8B8, false},
    {GPU_FMT_R5G6B5, false},
    {GPU_FMT_X1R5G5B5, false},
    {GPU_FMT_R32F, false},
    {GPU_FMT_A8L8, true},
    {GPU_FMT_A4L4, true},
    {0, false},
    {GPU_FMT_L8, false},
    {GPU_FMT_A8, true},
    {0, false},
    {GPU_FMT_V8U8, false},
    {GPU_FMT_DXT1, true},
    {GPU_FMT_DXT2, true},
    {GPU_FMT_DXT3, true},
    {GPU_FMT_DXT4, true},
    {GPU_FMT_DXT5, true},
    {0, true},
    {GPU_FMT_DXT5, false},
    {GPU_FMT_DXT5, false},
    {0, false},
};

bool Is16BitDisplay(u32 format) {
  return format == GPU_FMT_R5G6B5 || format == GPU_FMT_X1R5G5B5 || format == GPU_FMT_A1R5G5B5 ||
         format == GPU_FMT_A4R4G4B4 || format == GPU_FMT_X4R4G4B4;
}

void Forget(DxTexture* texture) {
  if (texture->texture) {
    texture->texture->Release();
    texture->texture = nullptr;
  }
  if (texture->staging) {
    texture->staging->Release();
    texture->staging = nullptr;
  }
}

void Destroy(DxTexture* texture) {
  DxDeviceContext* context = texture->context;
  ASSERTMSG(texture == context->texArray[texture->textureId],
            "this == m_context->texArray[m_textureId]");
  context->texArray[texture->textureId] = nullptr;
  if (texture->skipped > context->texLodBase && context->texReducedCount)
    --context->texReducedCount;
  Forget(texture);
  auto& list = context->texList;
  list.erase(std::remove(list.begin(), list.end(), texture), list.end());
  delete texture;
}

DxTexture* Find(DxDeviceContext* context, u32 textureId) {
  return textureId < context->texArray.size() ? context->texArray[textureId] : nullptr;
}

DxTexture* FindOrCreate(DxDeviceContext* context, u32 textureId) {
  DxTexture* texture = Find(context, textureId);
  return texture ? texture : IDxTextureCreate(context, textureId);
}

void MarkUsed(DxTexture* texture) {
  DxDeviceContext* context = texture->context;
  if (texture->lastUsed != context->frameCounter) {
    texture->lastUsed = context->frameCounter;
    context->frameTextureBytes += texture->byteSize;
  }
}

u32 ChooseFormat(DxDeviceContext* context, u32 textureId, bool renderTarget, u32 flags, u32* bits) {
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  const u32 compat = context->adapter.compatFlags;
  u32 last = DX_TEXTURE_NO_FORMAT;
  u32 lastBits = 0;
  for (u32 i = 0;; ++i) {
    u32 format = DX_TEXTURE_NO_FORMAT, formatBits = 0;
    if (!callbacks.textureGetFallbackFormat(textureId, i, &format, &formatBits))
      break;
    last = format;
    lastBits = formatBits;
    if (format >= DX_TEXTURE_NO_FORMAT)
      continue;
    if (format == GR_FORMAT_DXT1 && (flags & DX_TEXFLAG_DXT1_ALPHA) &&
        (compat & COMPAT_NO_DXT1_ALPHA))
      continue;
    if (renderTarget && formatBits == 16 && (compat & COMPAT_RT16_MATCH_DISPLAY) &&
        !Is16BitDisplay(context->displayMode.format))
      continue;
    const u32 mask =
        renderTarget ? context->texSupportedRenderTargets : context->texSupportedFormats;
    if (mask & (1u << format)) {
      *bits = formatBits;
      return format;
    }
  }
  *bits = lastBits;
  return last;
}

GpuResult MakeDeviceTexture(DxDeviceContext* context, DxTexture* texture, u32 usage,
                            u32 deviceFormat) {
  CGpuDevice* device = context->device;
  if (texture->type == DDI_TEXTURE_CUBE) {
    CGpuCubeTexture* cube = nullptr;
    const GpuResult result = device->CreateCubeTexture(texture->width, texture->levels, usage,
                                                       deviceFormat, texture->pool, &cube);
    texture->texture = cube;
    return result;
  }
  CGpuTexture* plain = nullptr;
  const GpuResult result = device->CreateTexture(texture->width, texture->height, texture->levels,
                                                 usage, deviceFormat, texture->pool, &plain);
  texture->texture = plain;
  return result;
}

void Upload(DxTexture* texture) {
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  GpuLockedRect locked = {};
  if (texture->type == DDI_TEXTURE_CUBE) {
    auto* cube = static_cast<CGpuCubeTexture*>(texture->texture);
    for (u32 face = 0; face < 6; ++face) {
      for (u32 level = 0; level < texture->levels; ++level) {
        if (cube->LockRect(face, level, &locked, nullptr, 0) != GPU_OK)
          continue;
        callbacks.textureCubeBlt(texture->textureId, face, locked.bits, texture->format,
                                 u32(locked.pitch), level);
        cube->UnlockRect(face, level);
      }
    }
    return;
  }
  auto* plain = static_cast<CGpuTexture*>(texture->texture);
  for (u32 level = 0; level < texture->levels; ++level) {
    if (plain->LockRect(level, &locked, nullptr, 0) != GPU_OK)
      continue;
    callbacks.textureBlt(texture->textureId, locked.bits, texture->format, u32(locked.pitch),
                         level);
    plain->UnlockRect(level);
  }
}

// The top-level surface, read through the staging copy for render targets.
u32 LockSurface(DxTexture* texture, bool forReading, CGpuSurface** surface) {
  *surface = nullptr;
  if (texture->type != DDI_TEXTURE_2D) {
    ASSERTMSG(false, "m_type == DDI_TEXTURE_2D");
    return DDI_RESULT_INVALID_STATE;
  }
  if (!texture->texture)
    return DDI_RESULT_OUT_OF_VIDEO_MEMORY;
  auto* plain = static_cast<CGpuTexture*>(texture->texture);
  CGpuSurface* top = nullptr;
  plain->GetSurfaceLevel(0, &top);
  ASSERTMSG(top, "textureSurface");
  if (!forReading || !(texture->flags & DX_TEXFLAG_RENDER_TARGET)) {
    *surface = top;
    return DDI_RESULT_OK;
  }
  CGpuDevice* device = texture->context->device;
  if (!texture->staging &&
      device->CreateTexture(texture->width, texture->height, 1, 0, plain->Format(),
                            GPU_POOL_SYSTEMMEM, &texture->staging) != GPU_OK) {
    top->Release();
    return DDI_RESULT_OUT_OF_VIDEO_MEMORY;
  }
  CGpuSurface* staged = nullptr;
  texture->staging->GetSurfaceLevel(0, &staged);
  ASSERTMSG(staged, "stagingSurface");
  const GpuResult copied = device->GetRenderTargetData(top, staged);
  top->Release();
  if (copied == GPU_OK) {
    *surface = staged;
    return DDI_RESULT_OK;
  }
  staged->Release();
  if (copied == GPU_ERR_DRIVERINTERNALERROR)
    return DDI_RESULT_DEVICE_LOST;
  if (copied == GPU_ERR_DEVICELOST)
    return DDI_RESULT_DEVICE_LOST_SKIPPED;
  if (copied == GPU_ERR_NOTAVAILABLE)
    return DDI_RESULT_INVALID_STATE;
  ASSERTMSG(false, "!FAILED(result)");
  return DDI_RESULT_OK;
}

bool BudgetCandidate(const DxTexture* t, u32 frame) {
  return t->texture && t->lastUsed == frame &&
         !(t->flags & (DX_TEXFLAG_DEVICE_HINT | DX_TEXFLAG_SINGLE_LEVEL)) &&
         t->pool == GPU_POOL_MANAGED;
}

}  // namespace

u32 IDxTextureDeviceFormat(u32 pixelFormat) {
  return pixelFormat < DX_TEXTURE_NO_FORMAT ? kFormats[pixelFormat].deviceFormat : 0;
}

u32 IDxFormatBits(u32 deviceFormat) {
  switch (deviceFormat) {
    case GPU_FMT_R8G8B8:
      return 24;
    case GPU_FMT_A8R8G8B8:
    case GPU_FMT_X8R8G8B8:
    case GPU_FMT_R32F:
      return 32;
    case GPU_FMT_R5G6B5:
    case GPU_FMT_X1R5G5B5:
    case GPU_FMT_A1R5G5B5:
    case GPU_FMT_A4R4G4B4:
    case GPU_FMT_X4R4G4B4:
    case GPU_FMT_A8L8:
    case GPU_FMT_V8U8:
      return 16;
    case GPU_FMT_A8:
    case GPU_FMT_L8:
    case GPU_FMT_A4L4:
    case GPU_FMT_DXT2:
    case GPU_FMT_DXT3:
    case GPU_FMT_DXT4:
    case GPU_FMT_DXT5:
      return 8;
    case GPU_FMT_DXT1:
      return 4;
    default:
      return 0;
  }
}

u32 IDxTextureCalcSize(u32 width, u32 height, u32 bits, u32 levels, u32 skipped) {
  if (levels <= 1)
    skipped = 0;
  const u64 w = std::max(width >> skipped, 1u);
  const u64 h = std::max(height >> skipped, 1u);
  const u64 top = h * bits * w / 8;
  const u64 size = levels >= 2 ? top * 4 / 3 : top;
  return u32(std::min<u64>(size, 0xFFFFFFFFu));
}

void IDxTextureDetectFormats(DxDeviceContext* context) {
  CGpuDevice* device = context->device;
  CGpuFactory* factory = IDxGetD3D();
  CGpuSurface* depthBuffer = nullptr;
  device->GetDepthStencilSurface(&depthBuffer);
  ASSERTMSG(depthBuffer, "depthBuffer");
  GpuSurfaceDesc depthDesc = {};
  if (depthBuffer) {
    depthBuffer->GetDesc(&depthDesc);
    depthBuffer->Release();
  }
  GpuDisplayMode mode = {};
  device->GetDisplayMode(0, &mode);
  context->adapter.devCaps &= ~(GR_CAPS_RENDER_TARGET | GR_CAPS_RENDER_TARGET_ALPHA);
  context->texSupportedFormats = context->texSupportedRenderTargets = 0;
  const u32 compat = context->adapter.compatFlags;
  const u32 ordinal = context->adapter.ordinal;
  const u32 type = context->adapter.deviceType;
  const auto check = [](GpuResult result) {
    ASSERTMSG(result == GPU_OK || result == GPU_ERR_NOTAVAILABLE,
              "(result == D3D_OK) || (result == D3DERR_NOTAVAILABLE)");
    return result == GPU_OK;
  };
  for (u32 format = 0; format < DX_TEXTURE_NO_FORMAT; ++format) {
    const u32 deviceFormat = kFormats[format].deviceFormat;
    if (!deviceFormat)
      continue;
    if ((compat & COMPAT_NO_32BIT_TEXTURES) &&
        (format == GR_FORMAT_ARGB_8888 || format == GR_FORMAT_XRGB_8888 ||
         format == GR_FORMAT_RGB_888))
      continue;
    if (check(factory->CheckDeviceFormat(ordinal, type, mode.format, 0, GPU_RTYPE_TEXTURE,
                                         deviceFormat)))
      context->texSupportedFormats |= 1u << format;
    if (compat & COMPAT_NO_RENDER_TARGETS)
      continue;
    if (check(factory->CheckDeviceFormat(ordinal, type, mode.format, GPU_USAGE_RENDERTARGET,
                                         GPU_RTYPE_TEXTURE, deviceFormat)) &&
        check(factory->CheckDepthStencilMatch(ordinal, type, mode.format, deviceFormat,
                                              depthDesc.format))) {
      context->texSupportedRenderTargets |= 1u << format;
      context->adapter.devCaps |= GR_CAPS_RENDER_TARGET;
      if (kFormats[format].alphaTarget)
        context->adapter.devCaps |= GR_CAPS_RENDER_TARGET_ALPHA;
    }
  }
}

DxTexture* IDxTextureCreate(DxDeviceContext* context, u32 textureId) {
  if (context->texArray.size() <= textureId)
    context->texArray.resize(textureId + 1, nullptr);
  ASSERTMSG(!context->texArray[textureId], "!context->texArray[textureId]");
  const DdiCallbacks& callbacks = IDxCallbacksChecked();
  auto* texture = new DxTexture;
  texture->context = context;
  texture->textureId = textureId;
  texture->priority = std::numeric_limits<float>::infinity();
  texture->pool = GPU_POOL_MANAGED;
  // Not used yet: the first use of the frame counts its bytes.
  texture->lastUsed = context->frameCounter - 1;
  texture->type = callbacks.textureGetType(textureId);
  Coord2u dims = {};
  callbacks.textureGetLevelInfo(textureId, &dims, &texture->levels, &texture->flags);
  texture->width = dims.x;
  texture->height = dims.y;
  texture->levels = std::max(texture->levels, 1u);
  if (texture->type == DDI_TEXTURE_CUBE && !(context->adapter.devCaps & GR_CAPS_CUBE_MIPMAP))
    texture->levels = 1;
  bool renderTarget = texture->flags & DX_TEXFLAG_RENDER_TARGET;
  texture->format = ChooseFormat(context, textureId, renderTarget, texture->flags, &texture->bits);
  if (renderTarget && texture->format != DX_TEXTURE_NO_FORMAT &&
      !(context->texSupportedRenderTargets & (1u << texture->format))) {
    LogPrintfAnsi(2, "Format %u, BB format %u, Tex formats 0x%x, Rt formats 0x%x, devCaps 0x%x",
                  texture->format, context->displayMode.format, context->texSupportedFormats,
                  context->texSupportedRenderTargets, context->adapter.devCaps);
    ASSERTMSG(false, "context->texSupportedRenderTargets & (1 << m_format)");
  }
  const u32 deviceFormat = IDxTextureDeviceFormat(texture->format);
  if (deviceFormat) {
    u32 usage = 0;
    if (renderTarget) {
      texture->pool = GPU_POOL_DEFAULT;
      usage = GPU_USAGE_RENDERTARGET;
    }
    if (MakeDeviceTexture(context, texture, usage, deviceFormat) != GPU_OK && renderTarget) {
      context->device->EvictManagedResources();
      if (!context->drawInBatch)
        IDxBufferReleaseAll(context);
      MakeDeviceTexture(context, texture, usage, deviceFormat);
    }
  } else {
    // No format the device takes: a small stand-in keeps the sampler valid.
    renderTarget = false;
    texture->flags &= ~DX_TEXFLAG_RENDER_TARGET;
    texture->width = texture->height = 4;
    texture->levels = 1;
    texture->bits = 16;
    MakeDeviceTexture(context, texture, 0, GPU_FMT_A4R4G4B4);
  }
  if (texture->texture && texture->pool == GPU_POOL_MANAGED &&
      !(texture->flags & DX_TEXFLAG_DEVICE_HINT) && (texture->width > 4 || texture->height > 4)) {
    u32 skip = context->texLodBase;
    if ((texture->flags & DX_TEXFLAG_HALF_SIZE) && skip)
      --skip;
    texture->skipped = std::min(skip, texture->levels - 1);
    texture->texture->SetLOD(texture->skipped);
    if (texture->skipped > context->texLodBase)
      ++context->texReducedCount;
  }
  if (texture->texture && deviceFormat && !renderTarget) {
    Upload(texture);
    if (texture->flags & DX_TEXFLAG_TRANSFER_DEVICE)
      callbacks.textureReleaseBits(textureId);
  }
  texture->byteSize = IDxTextureCalcSize(texture->width, texture->height, texture->bits,
                                         texture->levels, texture->skipped);
  context->texArray[textureId] = texture;
  context->texList.push_back(texture);
  if (callbacks.idMarkCreated)
    callbacks.idMarkCreated(context->deviceId, DDI_ID_TEXTURE, textureId);
  return texture;
}

u32 IDxTextureGetSurface(DxDeviceContext* context, u32 textureId, bool forReading,
                         bool renderTarget, u32* format, u32* width, u32* height,
                         CGpuSurface** surface) {
  *surface = nullptr;
  DxTexture* texture = FindOrCreate(context, textureId);
  *format = texture->format;
  *width = texture->width;
  *height = texture->height;
  if (renderTarget && !(texture->flags & DX_TEXFLAG_RENDER_TARGET))
    return DDI_RESULT_INVALID_STATE;
  const u32 result = LockSurface(texture, forReading, surface);
  if (result == DDI_RESULT_DEVICE_LOST)
    context->needsReset = true;
  return result;
}

bool IDxTextureGetSize(DxDeviceContext* context, u32 textureId, u32* width, u32* height) {
  const DxTexture* texture = Find(context, textureId);
  if (!texture)
    return false;
  *width = texture->width;
  *height = texture->height;
  return true;
}

void IDxTextureBind(DxDeviceContext* context, u32 samplerCount, const u32* ids, float priority) {
  ASSERTMSG(samplerCount <= DX_MAX_SAMPLERS, "samplerCount <= SHADER_MAX_STAGES");
  samplerCount = std::min(samplerCount, DX_MAX_SAMPLERS);
  while (context->samplerCount < samplerCount)
    context->samplerIds[context->samplerCount++] = DDI_INVALID_ID;
  for (u32 s = context->samplerCount; s-- > 0;) {
    const bool unused = s >= samplerCount || ids[s] == DDI_INVALID_ID;
    if (unused && context->samplerIds[s] != DDI_INVALID_ID) {
      context->device->SetTexture(s, nullptr);
      context->samplerIds[s] = DDI_INVALID_ID;
    }
  }
  for (u32 s = samplerCount; s-- > 0;) {
    const u32 id = ids[s];
    if (id == DDI_INVALID_ID || id == context->samplerIds[s])
      continue;
    DxTexture* texture = FindOrCreate(context, id);
    if (texture->lastUsed != context->frameCounter)
      texture->priority = priority;
    else
      texture->priority = std::min(texture->priority, priority);
    MarkUsed(texture);
    if (texture->texture) {
      const GpuResult result = context->device->SetTexture(s, texture->texture);
      ASSERTMSG(result == GPU_OK, "!FAILED(result)");
    }
    context->samplerIds[s] = id;
  }
}

void IDxTextureUnbindAll(DxDeviceContext* context) {
  for (u32 s = 0; s < context->samplerCount; ++s)
    if (context->samplerIds[s] != DDI_INVALID_ID && context->device)
      context->device->SetTexture(s, nullptr);
  context->samplerCount = 0;
}

u32 IDxTextureSetSkip(DxTexture* texture, u32 skip) {
  DxDeviceContext* context = texture->context;
  if (!texture->texture || (texture->flags & DX_TEXFLAG_DEVICE_HINT) ||
      texture->pool != GPU_POOL_MANAGED || (texture->width <= 4 && texture->height <= 4))
    return 0;
  skip = std::min(skip, texture->levels - 1);
  if (skip == texture->skipped)
    return 0;
  texture->texture->SetLOD(skip);
  const u32 base = context->texLodBase;
  if (texture->skipped <= base && skip > base)
    ++context->texReducedCount;
  else if (texture->skipped > base && skip <= base && context->texReducedCount)
    --context->texReducedCount;
  texture->skipped = skip;
  texture->byteSize =
      IDxTextureCalcSize(texture->width, texture->height, texture->bits, texture->levels, skip);
  return 1;
}

void IDxTextureSetLodBase(DxDeviceContext* context, u32 base) {
  if (base == context->texLodBase)
    return;
  context->texLodBase = base;
  context->texReducedCount = 0;
  if (context->devLost)
    return;
  for (DxTexture* texture : context->texList)
    IDxTextureSetSkip(texture, (texture->flags & DX_TEXFLAG_HALF_SIZE) && base ? base - 1 : base);
}

void IDxTextureBudget(DxDeviceContext* context, u64 figure) {
  const u64 memory = context->adapter.videoMemory;
  if (!memory || figure >= memory / 8 * 7)
    return;
  u64 total = figure + context->frameTextureBytes;
  const u32 frame = context->frameCounter;
  static std::vector<DxTexture*> candidates;  // reused: render thread only
  candidates.clear();
  if (total > memory) {
    context->texLastOverBudget = frame;
    for (DxTexture* t : context->texList)
      if (BudgetCandidate(t, frame) && t->skipped + 1 < t->levels)
        candidates.push_back(t);
    std::stable_sort(candidates.begin(), candidates.end(), [](DxTexture* a, DxTexture* b) {
      return a->skipped != b->skipped ? a->skipped < b->skipped : a->priority > b->priority;
    });
    u32 dropped = 0;
    for (DxTexture* t : candidates) {
      if (total <= memory || dropped == DX_TEXTURE_BUDGET_DROPS)
        break;
      const u32 before = t->byteSize;
      if (IDxTextureSetSkip(t, t->skipped + 1)) {
        total -= before - t->byteSize;
        ++dropped;
      }
    }
    return;
  }
  const u64 roomy = memory > 0x100000 ? memory - 0x100000 : 0;
  if (!context->texReducedCount || frame - context->texLastOverBudget <= DX_TEXTURE_RESTORE_WAIT ||
      total >= roomy)
    return;
  for (DxTexture* t : context->texList)
    if (BudgetCandidate(t, frame) && t->skipped > context->texLodBase)
      candidates.push_back(t);
  std::stable_sort(candidates.begin(), candidates.end(), [](DxTexture* a, DxTexture* b) {
    return a->skipped != b->skipped ? a->skipped > b->skipped : a->priority < b->priority;
  });
  for (DxTexture* t : candidates) {
    const u32 restored =
        IDxTextureCalcSize(t->width, t->height, t->bits, t->levels, t->skipped - 1);
    if (total - t->byteSize + restored < roomy) {
      IDxTextureSetSkip(t, t->skipped - 1);
      break;
    }
  }
}

void IDxTextureReleaseAll(DxDeviceContext* context, bool all) {
  if (all) {
    while (!context->texList.empty())
      Destroy(context->texList.back());
    context->texArray.clear();
    context->texArray.shrink_to_fit();
    context->samplerCount = 0;
    return;
  }
  for (DxTexture* texture : context->texList)
    if (texture->pool == GPU_POOL_DEFAULT)
      Forget(texture);
  context->samplerCount = 0;
}

void IDxTextureRestoreAll(DxDeviceContext* context) {
  IDxTextureDetectFormats(context);
  std::vector<DxTexture*> lost;
  for (DxTexture* texture : context->texList)
    if (!texture->texture)
      lost.push_back(texture);
  const auto rank = [](const DxTexture* t) {
    return (t->flags & DX_TEXFLAG_RENDER_TARGET)         ? 0
           : (t->flags & DX_TEXFLAG_RENDER_TARGET_DEPTH) ? 1
                                                         : 2;
  };
  std::stable_sort(lost.begin(), lost.end(), [&](const DxTexture* a, const DxTexture* b) {
    return rank(a) != rank(b) ? rank(a) < rank(b) : a->byteSize > b->byteSize;
  });
  std::vector<u32> ids;
  for (DxTexture* texture : lost)
    ids.push_back(texture->textureId);
  for (u32 id : ids) {
    Destroy(context->texArray[id]);
    IDxTextureCreate(context, id);
  }
}

void IDxTextureRelease(DxDeviceContext* context, u32 textureId) {
  DxTexture* texture = Find(context, textureId);
  if (!texture)
    return;
  if (texture->flags & DX_TEXFLAG_RENDER_TARGET)
    ASSERTMSG(textureId != context->devRenderTarget,
              "textureId != IDxDeviceGetRenderTarget(context)");
  for (u32 s = 0; s < context->samplerCount; ++s) {
    if (context->samplerIds[s] == textureId) {
      context->device->SetTexture(s, nullptr);
      context->samplerIds[s] = DDI_INVALID_ID;
    }
  }
  Destroy(texture);
}

u32 IDxTexturePreload(DxDeviceContext* context, const DdiCmdPreload& cmd) {
  if (!context || !context->device)
    return DDI_RESULT_OK;
  // The words follow the count; the record's size bounds them.
  const u32 room = (cmd.hdr.size - u32(offsetof(DdiCmdPreload, words))) / 4;
  const u32 count = std::min(cmd.count, room);
  if (context->texArray.size() < 32 * count + 1)
    context->texArray.resize(32 * count + 1, nullptr);
  for (u32 w = 0; w < count; ++w) {
    for (u32 bit = 32; bit-- > 0;) {
      if (!(cmd.words[w] & (1u << bit)))
        continue;
      DxTexture* texture = FindOrCreate(context, 32 * w + bit);
      ASSERTMSG(texture, "texture");
      MarkUsed(texture);
    }
  }
  return DDI_RESULT_OK;
}

u32 IDxTextureUpdateRectCommand(DxDeviceContext* context, const DdiCmdTextureDirty& cmd) {
  if (!context || !context->device)
    return DDI_RESULT_OK;
  DxTexture* texture = Find(context, cmd.textureId);
  if (!texture)
    return DDI_RESULT_OK;
  if (context->devLost) {
    IDxTextureRelease(context, cmd.textureId);
    return DDI_RESULT_OK;
  }
  if (!texture->texture)
    return DDI_RESULT_OK;
  if (texture->type != DDI_TEXTURE_2D) {
    ASSERTMSG(false, "m_type == DDI_TEXTURE_2D");
    return DDI_RESULT_OK;
  }
  auto* plain = static_cast<CGpuTexture*>(texture->texture);
  if (texture->pool == GPU_POOL_DEFAULT && !texture->staging &&
      context->device->CreateTexture(texture->width, texture->height, texture->levels, 0,
                                     plain->Format(), GPU_POOL_SYSTEMMEM,
                                     &texture->staging) != GPU_OK)
    return DDI_RESULT_OK;
  const u32 right = std::min(cmd.right, texture->width);
  const u32 bottom = std::min(cmd.bottom, texture->height);
  if (cmd.left >= right || cmd.top >= bottom)
    return DDI_RESULT_OK;
  CGpuTexture* target = texture->staging ? texture->staging : plain;
  const u32 levels = target->GetLevelCount();
  std::vector<u8*> bits(levels, nullptr);
  std::vector<u32> pitches(levels, 0);
  u32 locked = 0;
  for (; locked < levels; ++locked) {
    GpuLockedRect rect = {};
    if (target->LockRect(locked, &rect, nullptr, GPU_LOCK_NO_DIRTY_UPDATE) != GPU_OK)
      break;
    bits[locked] = static_cast<u8*>(rect.bits);
    pitches[locked] = u32(rect.pitch);
  }
  ASSERTMSG(locked == levels, "lock.pBits");
  if (locked == levels) {
    const Coord2u position = {cmd.left, cmd.top};
    const Coord2u size = {texture->width, texture->height};
    const Rect2u rect = {cmd.left, cmd.top, right, bottom};
    IDxCallbacksChecked().textureBltRect(cmd.textureId, bits.data(), texture->format, position,
                                         size, pitches.data(), rect, levels);
  }
  for (u32 level = 0; level < locked; ++level)
    target->UnlockRect(level);
  const GpuRect dirty = {s32(cmd.left), s32(cmd.top), s32(right), s32(bottom)};
  target->AddDirtyRect(&dirty);
  if (texture->staging)
    context->device->UpdateTexture(texture->staging, plain);
  return DDI_RESULT_OK;
}
