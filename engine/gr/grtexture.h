// 2-D textures: an image with a mip chain that materials, cursors, render
// targets and text show. Callers hold an HGrTexture (access key 'grtx'),
// which refers to a wrapper (CIGrTexture); the wrapper refers to the texture
// data, an id object of DDI id type 10 that keeps the pixels in one image
// block. The core never uploads pixels: a change releases the devices'
// copies (command 28) or, for part of a texture, sends a dirty rectangle
// (command 34) at the next flush, and the back end pulls the description and
// pixels through callback slots 30-37.
//
// Textures made from files share one data object per name (and single-level
// choice), load in the background through the file API and are decoded by
// the per-frame pump within a budget of 64 KiB of file data, each file at
// most once every 10 frames. Until their pixels are there, or for good when
// the file failed, they show as a transparent 4 x 4 DXT1 placeholder.
//
// One thread: creation, the pump, the flush and the callbacks all run on the
// thread that runs frames. Only reference counts are atomic.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/gr/img/imgunpack.h"

using HGrTexture = HHandle;

constexpr u32 GR_TEXTURE_ACCESS_KEY = HandleKey("grtx");

// Texture flag word. Bits not named here are stored and passed on unchanged.
constexpr u32 GR_TEXTURE_TRANSFER_OWNERSHIP = 0x1;   // creation: adopt the caller's block
constexpr u32 GR_TEXTURE_BLIT_SOURCE = 0x2;          // keep the memory copy: blits read it
constexpr u32 GR_TEXTURE_CURSOR = 0x4;               // a 32 x 32 cursor image
constexpr u32 GR_TEXTURE_DEVICE_HINT = 0x10;         // for the back end only
constexpr u32 GR_TEXTURE_SINGLE_LEVEL = 0x20;        // one level; part of the file-cache key
constexpr u32 GR_TEXTURE_ENABLE_MODIFICATION = 0x40; // may be modified; own wrapper each time
constexpr u32 GR_TEXTURE_FORCE_MIP_LEVELS = 0x100;   // take the caller's level count
constexpr u32 GR_TEXTURE_RENDER_TARGET_DEPTH = 0x200;
constexpr u32 DDI_TEXTURE_RENDER_TARGET = 0x10000;   // no memory copy, never modified
constexpr u32 DDI_TEXTURE_TRANSFER_DEVICE = 0x20000; // the device copy is authoritative

constexpr u32 DDI_TEXTURE_2D = 0;
constexpr u32 DDI_TEXTURE_CUBE = 1;

// File loading budgets: a pending file is advanced at most once every
// GR_TEXTURE_RETRY_FRAMES frames, and a frame stops decoding once it has
// handled GR_TEXTURE_FRAME_BYTES of file data.
constexpr u32 GR_TEXTURE_RETRY_FRAMES = 10;
constexpr u32 GR_TEXTURE_FRAME_BYTES = 0x10000;

class CIGrTexture;

// Every creating function asserts PropIsInteractive(). Bits are a level table
// of an image block; `levels` is how many levels it holds.
HGrTexture GrTextureCreate(u8** bits, GrPixelFormat format, const Coord2u& dims, u32 levels,
                           u32 flags);
// The same without a handle: the wrapper with one reference for the caller.
CIGrTexture* IGrTextureCreate(u8** bits, GrPixelFormat format, const Coord2u& dims, u32 levels,
                              u32 flags);
// A modifiable texture whose memory comes with its first blit.
HGrTexture GrTextureCreateBlank(GrPixelFormat format, const Coord2u& dims, u32 levels, u32 flags);
HGrTexture GrTextureCreateRenderTarget(const Coord2u& dims, bool alpha);
HGrTexture GrTextureCreateRenderTargetEx(const Coord2u& dims, GrPixelFormat format, bool depth);
void GrTextureSetRenderTargetFormat(HGrTexture texture, const Coord2u& dims, GrPixelFormat format);
// A cached texture loaded from a path or an archive file-id name.
HGrTexture GrTextureCreateFromFile(const char16_t* fileName, u32 flags);
// Another handle on the texture's data.
HGrTexture GrTextureCreateAlias(HGrTexture texture);
// The alpha (0..255) of a DXT5 texel; a level past the last samples the last.
u32 GrTextureSampleAlpha(HGrTexture texture, const ImgUv& uv, u32 level);

// Internal users (materials, the device, fonts) hold wrappers directly.
CIGrTexture* IGrTextureFromHandle(HGrTexture texture);
// A handle on a wrapper.
HGrTexture IGrTextureMakeHandle(CIGrTexture* wrapper);
void IGrTextureAddRef(CIGrTexture* texture);
void IGrTextureRelease(CIGrTexture* texture);
u32 IGrTextureGetType(CIGrTexture* texture);
u32 IGrTextureGetId(CIGrTexture* texture);
void IGrTextureUpdate(CIGrTexture* texture);
bool IGrTextureIsReady(CIGrTexture* texture);
// Gives a wrapper data of its own before it is modified; see grtexdata.h.
void IGrTextureDetach(CIGrTexture* texture);
u32 IGrTextureGetDetachCount();
// Called when the wrapper dies, before it leaves its data.
using GrTextureCloseProc = void (*)(CIGrTexture* texture, void* data);
void IGrTextureSetCloseCallback(CIGrTexture* texture, GrTextureCloseProc callback, void* data);

// Once per frame from GrDeviceEndFrame: advances pending file loads.
void IGrTexturePumpFrame();
// From every device flush, before the queues go out: sends the dirty
// rectangles gathered since the last flush.
void IGrTextureFlushDirty();
// Records a changed rectangle (right and bottom exclusive) of the texture.
void IGrTextureMarkDirty(CIGrTexture* texture, const Rect2u& rect);

// Back-end callbacks (slots 30, 31, 32, 34, 35, 36, 37).
void DdiTextureReleaseBits(u32 textureId);
void DdiTextureBlt(u32 textureId, void* dest, u32 destFormat, u32 destPitch, u32 level);
void DdiTextureBltRect(u32 textureId, u8* const* destLevels, u32 destFormat,
                       const Coord2u& destPos, const Coord2u& destDims, const u32* destPitches,
                       const Rect2u& sourceRect, u32 levelCount);
void DdiTextureGetLevelInfo(u32 textureId, Coord2u* dims, u32* levels, u32* flags);
bool DdiTextureGetFallbackFormat(u32 textureId, u32 n, u32* format, u32* bitsPerPixel);
u32 DdiTextureGetType(u32 textureId);
bool DdiTextureExists(u32 textureId);

// The n-th substitute (n >= 1) the back end may use for a texture of the
// format when the device cannot take the format itself; GR_FORMATS when the
// list has fewer than n entries.
GrPixelFormat GrTextureFallbackFormat(GrPixelFormat format, u32 n);
