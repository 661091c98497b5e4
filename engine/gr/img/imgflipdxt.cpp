// Flips of DXT levels: blocks change places and the per-pixel index fields
// inside each block are rearranged; endpoints travel with their block.
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/gr/img/imgflip.h"

namespace {

// One per-pixel field array inside a block.
struct IFieldSet {
  u32 offset;  // byte offset in the block
  u32 bytes;   // bytes the fields occupy
  u32 width;   // bits per pixel
};

constexpr IFieldSet s_colorIndices = {4, 4, 2};
constexpr IFieldSet s_explicitAlpha = {0, 8, 4};
constexpr IFieldSet s_interpAlpha = {2, 6, 3};

// Pixel i takes the field of pixel source[i].
void IPermute(u8* block, const IFieldSet& set, const u8 source[16]) {
  u64 bits = 0;
  memcpy(&bits, block + set.offset, set.bytes);
  const u64 mask = (u64(1) << set.width) - 1;
  u64 out = 0;
  for (u32 i = 0; i < 16; ++i)
    out |= ((bits >> (set.width * source[i])) & mask) << (set.width * i);
  memcpy(block + set.offset, &out, set.bytes);
}

// The field sets of each flip kind, in block order.
struct IKindLayout {
  u32 blockBytes;
  u32 count;
  IFieldSet sets[2];
};

constexpr IKindLayout s_layouts[4] = {
    {8, 1, {s_colorIndices}},
    {16, 2, {s_explicitAlpha, {8 + s_colorIndices.offset, 4, 2}}},
    {16, 2, {s_interpAlpha, {8 + s_colorIndices.offset, 4, 2}}},
    {8, 1, {s_interpAlpha}},
};

// The pixel map of a flip of the w x h pixels at the block's top left.
void IMirrorMap(u8 source[16], u32 w, u32 h, u32 horizontal, u32 vertical) {
  for (u32 y = 0; y < 4; ++y) {
    for (u32 x = 0; x < 4; ++x) {
      u32 sx = x, sy = y;
      if (x < w && y < h) {
        sx = horizontal ? w - 1 - x : x;
        sy = vertical ? h - 1 - y : y;
      }
      source[y * 4 + x] = u8(sy * 4 + sx);
    }
  }
}

void IMirrorBlock(u8* block, u32 kind, const u8 source[16]) {
  const IKindLayout& layout = s_layouts[kind];
  for (u32 s = 0; s < layout.count; ++s)
    IPermute(block, layout.sets[s], source);
}

void IInBlock(u8* block, u32 kind, const Coord2u& dims, u32 horizontal, u32 vertical) {
  ASSERT(dims.x);
  ASSERT(dims.y);
  if (!dims.x || !dims.y || dims.x > DXT_BLOCK_CX || dims.y > DXT_BLOCK_CY)
    return;
  if ((!horizontal || dims.x == 1) && (!vertical || dims.y == 1))
    return;
  u8 source[16];
  IMirrorMap(source, dims.x, dims.y, horizontal, vertical);
  IMirrorBlock(block, kind, source);
}

// Block (c, r) and its mirror image exchange places, each mirrored inside.
template <u32 Kind, u32 H, u32 V>
void IFlipBlocks(u8* bits, const Coord2u& dims, u32 pitch) {
  if (H) {
    ASSERT(!(dims.x % DXT_BLOCK_CX));
    if (dims.x % DXT_BLOCK_CX)
      return;
  }
  if (V) {
    ASSERT(!(dims.y % DXT_BLOCK_CY));
    if (dims.y % DXT_BLOCK_CY)
      return;
  }
  const u32 bytes = s_layouts[Kind].blockBytes;
  const u32 bx = (dims.x + 3) / 4, by = (dims.y + 3) / 4;
  u8 source[16];
  IMirrorMap(source, 4, 4, H, V);
  for (u32 r = 0; r < by; ++r) {
    u32 r2 = V ? by - 1 - r : r;
    if (r2 < r)
      break;
    for (u32 c = 0; c < bx; ++c) {
      u32 c2 = H ? bx - 1 - c : c;
      if (r2 == r && c2 < c)
        break;
      u8* a = bits + size_t(r) * pitch + size_t(c) * bytes;
      u8* b = bits + size_t(r2) * pitch + size_t(c2) * bytes;
      IMirrorBlock(a, Kind, source);
      if (a != b) {
        IMirrorBlock(b, Kind, source);
        u8 tmp[16];
        memcpy(tmp, a, bytes);
        memcpy(a, b, bytes);
        memcpy(b, tmp, bytes);
      }
    }
  }
}

template <u32 Kind, u32 H, u32 V>
struct IBlockFlipper : ImgFlipper {
  IBlockFlipper() : ImgFlipper(Kind, H, V, &IFlipBlocks<Kind, H, V>) {}
};

IBlockFlipper<IMG_FLIP_KIND_DXT1, 1, 0> s_flipDxt1h;
IBlockFlipper<IMG_FLIP_KIND_DXT1, 0, 1> s_flipDxt1v;
IBlockFlipper<IMG_FLIP_KIND_DXT1, 1, 1> s_flipDxt1hv;
IBlockFlipper<IMG_FLIP_KIND_DXT_EXPLICIT, 1, 0> s_flipExplicith;
IBlockFlipper<IMG_FLIP_KIND_DXT_EXPLICIT, 0, 1> s_flipExplicitv;
IBlockFlipper<IMG_FLIP_KIND_DXT_EXPLICIT, 1, 1> s_flipExplicithv;
IBlockFlipper<IMG_FLIP_KIND_DXT_INTERP, 1, 0> s_flipInterph;
IBlockFlipper<IMG_FLIP_KIND_DXT_INTERP, 0, 1> s_flipInterpv;
IBlockFlipper<IMG_FLIP_KIND_DXT_INTERP, 1, 1> s_flipInterphv;
IBlockFlipper<IMG_FLIP_KIND_DXT_ALPHA, 1, 0> s_flipAlphah;
IBlockFlipper<IMG_FLIP_KIND_DXT_ALPHA, 0, 1> s_flipAlphav;
IBlockFlipper<IMG_FLIP_KIND_DXT_ALPHA, 1, 1> s_flipAlphahv;

}  // namespace

void ImgFlipInBlockColor(u8* block, const Coord2u& dims, u32 horizontal, u32 vertical) {
  IInBlock(block, IMG_FLIP_KIND_DXT1, dims, horizontal, vertical);
}

void ImgFlipInBlockExplicit(u8* block, const Coord2u& dims, u32 horizontal, u32 vertical) {
  IInBlock(block, IMG_FLIP_KIND_DXT_EXPLICIT, dims, horizontal, vertical);
}

void ImgFlipInBlockInterp(u8* block, const Coord2u& dims, u32 horizontal, u32 vertical) {
  IInBlock(block, IMG_FLIP_KIND_DXT_INTERP, dims, horizontal, vertical);
}

void ImgFlipInBlockAlpha(u8* block, const Coord2u& dims, u32 horizontal, u32 vertical) {
  IInBlock(block, IMG_FLIP_KIND_DXT_ALPHA, dims, horizontal, vertical);
}

void ImgFlipLinkDxt() {}
