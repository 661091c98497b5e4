// Inverse palettes: for every RGB 565 key the nearest opaque palette entry,
// plus the index used for transparent pixels.
#pragma once

#include "base/rtl/types.h"

// Bytes of an inverse map: one per RGB 565 key, then the transparent index.
constexpr u32 IMG_PAL_INVERSE_BYTES = 65537;
constexpr u32 IMG_PAL_TRANSPARENT_KEY = 65536;

u8* ImgPalCreateInverse(const u32 palette[256]);
void ImgPalFreeInverse(u8* inverse);
bool ImgPalHasAlpha(const u32 palette[256]);
