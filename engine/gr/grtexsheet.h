// Texture sheets: one texture shared by many small rectangles (glyph pages,
// small interface pictures, impostors), so that they draw from one device
// texture. A packer splits the sheet into a tree of rectangles, two
// children per split. Every rectangle handed out is a texture wrapper of its
// own on the sheet's one texture data, used like any texture; when that
// wrapper dies its rectangle returns to the packer. Rectangles may outlive
// their sheet: they keep the texture data alive and free nothing once the
// sheet is gone.
//
// Callers hold an HGrTextureSheet (access key 'grts'); closing the last
// handle destroys the sheet. Internal users (fonts) hold the sheet object
// itself through the I-functions and destroy it with IGrTextureSheetDestroy.
// The sheet's texture is made on the first allocation or request for it.
// An allocation that does not fit answers null and logs nothing; a
// rectangle with a zero side never fits. One thread, as for all textures.
#pragma once

#include "engine/gr/grtexture.h"

using HGrTextureSheet = HHandle;

constexpr u32 GR_TEXTURE_SHEET_ACCESS_KEY = HandleKey("grts");

class CIGrRectangleSheet;

// A render-target sheet (ARGB 8888, one level). Asserts PropIsInteractive().
HGrTextureSheet GrTextureSheetCreate(const Coord2u& dims);
// A rectangle of exactly dims: a new texture handle on the sheet's texture
// and the rectangle in texels (right and bottom exclusive); null when it
// does not fit.
HGrTexture GrTextureSheetAlloc(HGrTextureSheet sheet, const Coord2u& dims, Rect2u* rect);
// Whether an allocation of dims would succeed now.
bool GrTextureSheetCanFit(HGrTextureSheet sheet, const Coord2u& dims);
// A new handle on the whole sheet's texture.
HGrTexture GrTextureSheetGetTexture(HGrTextureSheet sheet);
// Both true when no texel is left free.
bool GrTextureSheetIsFull(HGrTextureSheet sheet);
bool GrTextureSheetIsEmpty(HGrTextureSheet sheet);

// Without handles. flags: the texture flag word of the sheet's texture
// (GR_TEXTURE_ENABLE_MODIFICATION is added).
CIGrRectangleSheet* IGrTextureSheetCreate(const Coord2u& dims, GrPixelFormat format, u32 flags);
// Allocates a rectangle of dims and fills it from (0, 0) of bits, an image
// block of `levels` levels in `format` whose sides are powers of two and at
// least dims; answers the rectangle's wrapper with one reference for the
// caller, or null when it does not fit.
CIGrTexture* IGrTextureSheetAllocData(CIGrRectangleSheet* sheet, const Coord2u& dims,
                                      const u8* const* bits, GrPixelFormat format,
                                      const Coord2u& bitsDims, u32 levels, Rect2u* rect);
bool IGrTextureSheetCanFit(CIGrRectangleSheet* sheet, const Coord2u& dims);
bool IGrTextureSheetIsFull(CIGrRectangleSheet* sheet);
// The sheet's whole-texture wrapper (made if needed); the sheet keeps the
// reference.
CIGrTexture* IGrTextureSheetGetTexture(CIGrRectangleSheet* sheet);
// Destroys a sheet made by IGrTextureSheetCreate; null is allowed.
void IGrTextureSheetDestroy(CIGrRectangleSheet* sheet);

CIGrRectangleSheet* IGrTextureSheetFromHandle(HGrTextureSheet sheet);
// Nodes of the packer's tree, free texels (for tests).
u32 IGrTextureSheetGetNodeCount(CIGrRectangleSheet* sheet);
u32 IGrTextureSheetGetFreeTexels(CIGrRectangleSheet* sheet);
