// Mip-map generation: missing levels are computed one at a time, each from
// the level before it, by the filter registered for the pixel format.
#pragma once

#include "base/rtl/hashtable.h"
#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"

// One filter operation: writes the level of nextDims at dst from the level at
// src. A pitch of 0 means rows lie back to back.
using ImgMipShrinkFn = void (*)(u8* dst, u32 dstPitch, const Coord2u* nextDims, const u8* src,
                                u32 srcPitch);

enum EImgMipOp { IMG_MIP_SHRINK_XY, IMG_MIP_SHRINK_X, IMG_MIP_SHRINK_Y, IMG_MIP_OPS };

struct ImgMipFilter {
  ImgMipFilter(GrPixelFormat format, ImgMipShrinkFn shrinkXY, ImgMipShrinkFn shrinkX,
               ImgMipShrinkFn shrinkY);
  ~ImgMipFilter();
  ImgMipFilter(const ImgMipFilter&) = delete;
  ImgMipFilter& operator=(const ImgMipFilter&) = delete;

  ImgMipShrinkFn ops[IMG_MIP_OPS];
  u32 format = GR_FORMATS;
  THashLink m_link;  // in the registry
};

void ImgMipRegister(ImgMipFilter* record, GrPixelFormat format);
const ImgMipFilter* ImgMipFind(GrPixelFormat format);

void ImgMipGenerate(u8* const* levelBits, GrPixelFormat format, const Coord2u& dims,
                    const u32* pitches, u32 levelsProvided, u32 levelsRequested);

// Referenced by the registry lookup so that the DXT filters, which only hold
// self-registering records, are always linked in.
void ImgMipLinkDxt();

// The alpha-weighted average of four or two ARGB 8888 pixels.
u32 ImgMipAverage4(u32 p0, u32 p1, u32 p2, u32 p3);
u32 ImgMipAverage2(u32 p0, u32 p1);
