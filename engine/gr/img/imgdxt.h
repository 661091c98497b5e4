// DXT block codec: encodes 16 ARGB 8888 pixels into one 4 x 4 block and
// decodes blocks back. The colour encoder fits endpoints along the dominant
// axis of a luma/chroma space and refines them one step at a time; its output
// for a given input is fixed.
#pragma once

#include "base/rtl/types.h"

// Alpha encodings.
constexpr u32 IMG_DXT_ALPHA_NONE = 0;
constexpr u32 IMG_DXT_ALPHA_ONE_BIT = 1;
constexpr u32 IMG_DXT_ALPHA_EXPLICIT = 2;
constexpr u32 IMG_DXT_ALPHA_INTERP = 3;

// Colour modes.
constexpr u32 IMG_DXT_COLOR_PLAIN = 0;
constexpr u32 IMG_DXT_COLOR_PREMULTIPLIED = 1;
constexpr u32 IMG_DXT_COLOR_NORMALISED = 2;
constexpr u32 IMG_DXT_COLOR_ALPHA_ONLY = 3;

// Encodes 16 pixels (changed: they serve as scratch) into up to four words,
// alpha part first; resultCount receives the number of words written.
void ImgDxtEncodeBlock(u32 out[4], u32* resultCount, u32 pixels[16], u32 alphaEnc, u32 colorMode);
// Decodes a block (alpha encoding 1, 2 or 3) into 16 pixels.
void ImgDxtDecodeBlock(u32 pixels[16], const void* block, u32 alphaEnc, u32 colorMode);
// Colour part of the pixels: alpha below threshold marks a transparent pixel.
void ImgDxtEncodeColor(u32 out[2], const u32 pixels[16], u32 alphaThreshold);
// Interpolated alpha part of the pixels' alphas; returns its first word.
u32 ImgDxtEncodeInterpAlpha(u32 out[2], const u32 pixels[16]);
// Replaces every pixel's alpha by the value the part gives it.
void ImgDxtDecodeInterpAlpha(u32 pixels[16], const void* part);
void ImgDxtAlphaBlock(u32 out[2], u32 alpha);
void ImgDxtColorBlock(u32 out[2], u32 color, bool allowThreeColor);

// Block palettes, shared with the converters that read existing blocks.
// Colour palette entries are ARGB 8888; with oneBitAlpha entry 3 of a
// three-colour block has alpha 0 and every other entry alpha 255, else the
// alpha bytes are 0.
void ImgDxtColorPalette(u32 palette[4], u32 color0, u32 color1, bool oneBitAlpha);
void ImgDxtInterpAlphaPalette(u32 palette[8], u32 alpha0, u32 alpha1);
// Un-premultiplies with rounding: each channel min(255, (c x 255 + a / 2) / a);
// a pixel with alpha 0 is returned as it is.
u32 ImgDxtUnpremultiplyRounded(u32 color);
// The 48-bit index field of an interpolated alpha part.
u64 ImgDxtInterpAlphaIndices(const u8* part);
