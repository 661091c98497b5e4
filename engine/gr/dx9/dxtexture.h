// Back-end textures: one DxTexture per core texture id that a device
// context has used, holding the device's texture.
//
// A texture is made on first use (a sampler binding, a preload, a render-
// target switch or a read-back) in the first of the core's fallback formats
// the device supports (a 4 x 4 A4R4G4B4 stand-in when none is), and its
// pixels are uploaded through the core's blit callbacks. Render targets live
// in the default pool and are rebuilt after every reset; the others are
// managed and survive it. Managed textures stay inside the video-memory
// budget by skipping top mip levels: at most 4 textures drop a level per
// frame over budget, and one gets a level back per frame once 600 frames
// passed without overrun.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"
#include "engine/gr/grddi.h"

class CGpuBaseTexture;
class CGpuTexture;

// Texture flag bits the back end reads (the core's texture flag word).
constexpr u32 DX_TEXFLAG_HALF_SIZE = 0x8;
constexpr u32 DX_TEXFLAG_DEVICE_HINT = 0x10;
constexpr u32 DX_TEXFLAG_SINGLE_LEVEL = 0x20;
constexpr u32 DX_TEXFLAG_DXT1_ALPHA = 0x80;
constexpr u32 DX_TEXFLAG_RENDER_TARGET_DEPTH = 0x200;
constexpr u32 DX_TEXFLAG_RENDER_TARGET = 0x10000;
constexpr u32 DX_TEXFLAG_TRANSFER_DEVICE = 0x20000;

constexpr u32 DX_TEXTURE_NO_FORMAT = 23;  // GR_FORMATS
constexpr u32 DX_TEXTURE_BUDGET_DROPS = 4;
constexpr u32 DX_TEXTURE_RESTORE_WAIT = 600;

struct DxTexture {
  CGpuBaseTexture* texture = nullptr;  // null while released
  CGpuTexture* staging = nullptr;      // system-memory copy for reads and partial uploads
  DxDeviceContext* context = nullptr;
  float priority = 0;
  u32 pool = 1;  // GPU_POOL_MANAGED, or GPU_POOL_DEFAULT for render targets
  u32 width = 0;
  u32 height = 0;
  u32 flags = 0;
  u32 format = DX_TEXTURE_NO_FORMAT;  // GrPixelFormat
  u32 bits = 0;                       // per pixel, of the chosen format
  u32 lastUsed = 0;
  u32 levels = 1;
  u32 skipped = 0;
  u32 textureId = 0;
  u32 type = 0;  // DDI_TEXTURE_2D or DDI_TEXTURE_CUBE
  u32 byteSize = 0;
};

// The device format of a pixel format (0: none) and whether it counts as a
// render target with alpha.
u32 IDxTextureDeviceFormat(u32 pixelFormat);
// Bits per pixel of a device format (0 for depth and unknown formats).
u32 IDxFormatBits(u32 deviceFormat);
// Bytes of `levels` levels of w x h at `skipped` skipped levels.
u32 IDxTextureCalcSize(u32 width, u32 height, u32 bits, u32 levels, u32 skipped);

void IDxTextureDetectFormats(DxDeviceContext* context);
DxTexture* IDxTextureCreate(DxDeviceContext* context, u32 textureId);
// The texture's top-level surface (one reference) with its format and size;
// a render target is read through a system-memory copy when `forReading`.
// 7 when a render target is required and the texture is none.
u32 IDxTextureGetSurface(DxDeviceContext* context, u32 textureId, bool forReading,
                         bool renderTarget, u32* format, u32* width, u32* height,
                         CGpuSurface** surface);
bool IDxTextureGetSize(DxDeviceContext* context, u32 textureId, u32* width, u32* height);
void IDxTextureBind(DxDeviceContext* context, u32 samplerCount, const u32* ids, float priority);
void IDxTextureUnbindAll(DxDeviceContext* context);
void IDxTextureSetLodBase(DxDeviceContext* context, u32 base);
// Skips `skip` top levels; 1 when it changed.
u32 IDxTextureSetSkip(DxTexture* texture, u32 skip);
// At the end of every present, with the figure of display and held surfaces.
void IDxTextureBudget(DxDeviceContext* context, u64 figure);
void IDxTextureReleaseAll(DxDeviceContext* context, bool all);
void IDxTextureRestoreAll(DxDeviceContext* context);
void IDxTextureRelease(DxDeviceContext* context, u32 textureId);
u32 IDxTexturePreload(DxDeviceContext* context, const DdiCmdPreload& cmd);
u32 IDxTextureUpdateRectCommand(DxDeviceContext* context, const DdiCmdTextureDirty& cmd);
