// Image lists: sets of equally sized images (cells) packed into texture
// pages, for icons and other small pictures. A list is either cut from one
// art file (its texture is page 0, whose cells are already filled) or made
// blank and filled by drawing into cells. Each page may have two texture
// layers, combined in one material per page. Cell indexes are handed out in
// order and reused most recently freed first.
//
// An image list is a handle; closing the last one releases every page
// texture and material. Misuse (a bad index, a position outside the page, a
// third layer, copying between lists of other cell sizes) asserts and does
// nothing. Interactive thread only.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgfmt.h"

using HFrameImageList = HHandle;

constexpr u32 FRAME_IMAGE_LIST_LAYERS = 2;
// FrameImageListBlit flags: bit 0 blends (the blit flags), bit 1 picks layer 1.
constexpr u32 FRAME_IMAGE_BLIT_BLEND = 0x1;
constexpr u32 FRAME_IMAGE_BLIT_LAYER1 = 0x2;

// From an art file of artDims holding `count` cells of imgDims; null when an
// argument is missing or the art is smaller than a cell.
HFrameImageList FrameImageListCreate(GrPixelFormat format, u32 texOp, u32 value,
                                     const Coord2u& imgDims, const Coord2u& artDims,
                                     const char16_t* artFilename, u32 count);
// Blank, one cell per page (the cell rounded up to powers of two, at most 512).
HFrameImageList FrameImageListCreateBlank(GrPixelFormat format, u32 texOp, u32 value,
                                          const Coord2u& imgDims);
void FrameImageListAddLayer(HFrameImageList imageList, GrPixelFormat format, u32 texOp,
                            u32 value);
u32 FrameImageListAllocIndex(HFrameImageList imageList);
void FrameImageListFreeIndex(HFrameImageList imageList, u32 index);
void FrameImageListGetDims(HFrameImageList imageList, float outDims[2]);
void FrameImageListSetMaterialParams(HFrameImageList imageList, u32 materialFlags,
                                     u32 sortOrder);
// The page material of the cell (a new reference) and the cell's texture
// origin and size in its page, inset by half a texel.
HGrMaterial FrameImageListGetImage(HFrameImageList imageList, u32 index, float texDims[2],
                                   float texPos[2]);
// A new ARGB 8888 texture holding just the cell, its layers drawn in order.
HGrTexture FrameImageListGetImageTexture(HFrameImageList imageList, u32 index, float outDims[2],
                                         float outPos[2]);
void FrameImageListBlit(HFrameImageList imageList, u32 index, const Coord2u& pos, HGrTexture src,
                        const Rect2u& srcRect, u32 mode, u32 flags);
void FrameImageListBlitRect(HFrameImageList imageList, u32 index, HGrTexture src,
                            const Coord2u& srcPos, u32 mode, u32 flags);
void FrameImageListCopy(HFrameImageList dstList, u32 dstIndex, HFrameImageList srcList,
                        u32 srcIndex, u32 flags);
// The page and pixel position of a cell (for tests and tools).
void FrameImageListCellPlace(HFrameImageList imageList, u32 index, u32* page, Coord2u* pos);
// The texture of a page of a layer, or null while that page is empty.
HGrTexture FrameImageListPageTexture(HFrameImageList imageList, u32 layer, u32 page);
