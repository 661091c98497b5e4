// Image flips: every level of an image mirrored in place, left-right,
// top-bottom or both, by operations registered per flip kind. DXT levels are
// flipped block by block without decoding.
#pragma once

#include "base/rtl/hashtable.h"
#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"

// Flip kinds: uncompressed formats use their bit count (8, 16, 24, 32).
constexpr u32 IMG_FLIP_KIND_DXT1 = 0;
constexpr u32 IMG_FLIP_KIND_DXT_EXPLICIT = 1;
constexpr u32 IMG_FLIP_KIND_DXT_INTERP = 2;
constexpr u32 IMG_FLIP_KIND_DXT_ALPHA = 3;

constexpr u32 DXT_BLOCK_CX = 4;
constexpr u32 DXT_BLOCK_CY = 4;

// Flips one level: pitch is the bytes from one row of pixels (or of blocks)
// to the next.
using ImgFlipFn = void (*)(u8* bits, const Coord2u& dims, u32 pitch);

struct ImgFlipKey {
  u32 kind;
  u32 horizontal;
  u32 vertical;
};

struct ImgFlipper {
  ImgFlipper(u32 kind, u32 horizontal, u32 vertical, ImgFlipFn flip);
  ~ImgFlipper();
  ImgFlipper(const ImgFlipper&) = delete;
  ImgFlipper& operator=(const ImgFlipper&) = delete;

  ImgFlipFn flip;
  ImgFlipKey key = {};
  THashLink m_link;  // in the registry
};

void ImgFlipRegister(ImgFlipper* record, u32 kind, u32 horizontal, u32 vertical);
const ImgFlipper* ImgFlipFind(const ImgFlipKey& key);

void ImgFlip(u8* const* levelBits, GrPixelFormat format, Coord2u dims, u32 levels, u32 horizontal,
             u32 vertical);

// Flips a level of dims (each side 1 to 4) inside its single block.
void ImgFlipInBlockColor(u8* block, const Coord2u& dims, u32 horizontal, u32 vertical);
void ImgFlipInBlockExplicit(u8* block, const Coord2u& dims, u32 horizontal, u32 vertical);
void ImgFlipInBlockInterp(u8* block, const Coord2u& dims, u32 horizontal, u32 vertical);
void ImgFlipInBlockAlpha(u8* block, const Coord2u& dims, u32 horizontal, u32 vertical);

// Referenced by the lookup so that the DXT flips are always linked in.
void ImgFlipLinkDxt();
