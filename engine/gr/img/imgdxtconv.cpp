// Converters that read or write DXT blocks: decoders, encoders, transcoders
// between DXT formats and the blending converters onto DXT destinations.
#include "base/os/errdump/ederror.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgconv.h"
#include "engine/gr/img/imgdxt.h"

namespace {

using F = GrPixelFormat;
constexpr F ARGB = GR_FORMAT_ARGB_8888;

struct ISelectors {
  u32 alphaEnc;
  u32 colorMode;
  u32 words;
};

constexpr ISelectors ISelectorsOf(F format) {
  switch (format) {
    case GR_FORMAT_DXT1:
      return {IMG_DXT_ALPHA_ONE_BIT, IMG_DXT_COLOR_PLAIN, 2};
    case GR_FORMAT_DXT2:
      return {IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PREMULTIPLIED, 4};
    case GR_FORMAT_DXT3:
      return {IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN, 4};
    case GR_FORMAT_DXT4:
      return {IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PREMULTIPLIED, 4};
    case GR_FORMAT_DXTA:
      return {IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_ALPHA_ONLY, 2};
    case GR_FORMAT_DXTL:
      return {IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_NORMALISED, 4};
    default:  // DXT5, and DXTN once its channels are placed
      return {IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN, 4};
  }
}

constexpr u32 IBlockBytes(F format) {
  return ISelectorsOf(format).words * 4;
}

u32 IBlocks(u32 pixels) {
  return (pixels + 3) / 4;
}

void IStoreWords(u8* block, const u32* words, u32 count) {
  memcpy(block, words, count * 4);
}

// Fields of the colour part of a block.
struct IColorPart {
  u32 c0;
  u32 c1;
  u32 indices;
  bool FourColor() const { return c0 > c1; }
};

IColorPart IReadColor(const u8* part) {
  u32 words[2];
  memcpy(words, part, 8);
  return {words[0] & 0xFFFF, words[0] >> 16, words[1]};
}

// A colour part that can stand alone as a one-bit-alpha block without
// turning opaque pixels transparent: four-colour, or no pixel on index 3.
bool IColorPartOpaqueAlone(const u8* part) {
  IColorPart c = IReadColor(part);
  if (c.FourColor())
    return true;
  for (int i = 0; i < 16; ++i)
    if (((c.indices >> (2 * i)) & 3) == 3)
      return false;
  return true;
}

constexpr u64 IMG_DXT_INDICES_ALL_7 = 0xFFFFFFFFFFFFull;
constexpr u64 IMG_DXT_INDICES_ALL_1 = 0x249249249249ull;

bool IInterpAlphaOpaque(const u8* part) {
  u64 idx = ImgDxtInterpAlphaIndices(part);
  return (part[0] == 255 && idx == 0) || (part[0] <= part[1] && idx == IMG_DXT_INDICES_ALL_7);
}

bool IInterpAlphaZero(const u8* part) {
  u64 idx = ImgDxtInterpAlphaIndices(part);
  return (part[1] == 0 && idx == IMG_DXT_INDICES_ALL_1) || (part[0] == 0 && idx == 0);
}

u64 ILoad64(const u8* p) {
  u64 v;
  memcpy(&v, p, 8);
  return v;
}

// ---- Decoders --------------------------------------------------------------

template <F Format>
void IDecodeBlock(u32 px[16], const u8* block) {
  if constexpr (Format == GR_FORMAT_DXTA) {
    u32 palette[8];
    ImgDxtInterpAlphaPalette(palette, block[0], block[1]);
    u64 idx = ImgDxtInterpAlphaIndices(block);
    for (int i = 0; i < 16; ++i)
      px[i] = palette[(idx >> (3 * i)) & 7] << 24 | 0xFFFFFF;
  } else if constexpr (Format == GR_FORMAT_DXTN) {
    ImgDxtDecodeBlock(px, block, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN);
    for (int i = 0; i < 16; ++i)
      px[i] = 0xFF000000 | (px[i] >> 24) << 16 | (px[i] & 0xFFFF);
  } else {
    constexpr ISelectors sel = ISelectorsOf(Format);
    ImgDxtDecodeBlock(px, block, sel.alphaEnc, sel.colorMode);
  }
}

template <F Format, class D>
void IDecode(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits, const u32*,
             u32 sourcePitch, const Coord2u* size) {
  constexpr u32 blockBytes = IBlockBytes(Format);
  u32 bw = IBlocks(size->x), bh = IBlocks(size->y);
  for (u32 by = 0; by < bh; ++by) {
    const u8* s = sourceBits + u64(by) * sourcePitch;
    u32 rows = std::min(4u, size->y - 4 * by);
    for (u32 bx = 0; bx < bw; ++bx, s += blockBytes) {
      u32 px[16];
      IDecodeBlock<Format>(px, s);
      u32 cols = std::min(4u, size->x - 4 * bx);
      for (u32 y = 0; y < rows; ++y) {
        u8* d = destBits + u64(4 * by + y) * destPitch + u64(4 * bx) * D::kBytes;
        for (u32 x = 0; x < cols; ++x, d += D::kBytes)
          D::Pack(d, px[4 * y + x], nullptr);
      }
    }
  }
}

// ---- Encoders --------------------------------------------------------------

// Walks the destination blocks of a rectangle; for each, fills 16 pixels
// (those outside the rectangle repeat the pixel before them) from
// produce(x, y, previous) and hands them to store(block, pixels).
template <class Produce, class Store>
void IForEachGatheredBlock(u8* destBits, u32 destPitch, u32 blockBytes, const Coord2u* size,
                           Produce produce, Store store) {
  u32 bw = IBlocks(size->x), bh = IBlocks(size->y);
  for (u32 by = 0; by < bh; ++by) {
    u8* d = destBits + u64(by) * destPitch;
    for (u32 bx = 0; bx < bw; ++bx, d += blockBytes) {
      u32 px[16];
      for (u32 i = 0; i < 16; ++i) {
        u32 x = 4 * bx + i % 4, y = 4 * by + i / 4;
        if (x < size->x && y < size->y)
          px[i] = produce(d, x, y, i);
        else
          px[i] = px[i - 1];
      }
      store(d, px);
    }
  }
}

template <class S>
u32 IReadPixel(const u8* sourceBits, u32 sourcePitch, u32 x, u32 y) {
  return S::Unpack(sourceBits + u64(y) * sourcePitch + u64(x) * S::kBytes, nullptr);
}

// Encodes and stores `keep` words starting at word `first` of the result.
template <class S, F Dest, u32 First = 0, u32 Keep = ISelectorsOf(Dest).words>
void IEncode(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits, const u32*,
             u32 sourcePitch, const Coord2u* size) {
  constexpr ISelectors sel = ISelectorsOf(Dest);
  IForEachGatheredBlock(
      destBits, destPitch, sel.words * 4, size,
      [&](u8*, u32 x, u32 y, u32) {
        u32 c = IReadPixel<S>(sourceBits, sourcePitch, x, y);
        if constexpr (Dest == GR_FORMAT_DXTN)
          c = ((c >> 16) & 0xFF) << 24 | 0x800000 | (c & 0xFFFF);
        return c;
      },
      [&](u8* block, u32 px[16]) {
        u32 out[4], resultCount;
        ImgDxtEncodeBlock(out, &resultCount, px, sel.alphaEnc, sel.colorMode);
        if (Dest == GR_FORMAT_DXT1)
          ASSERT(resultCount == 2);
        else if (Keep == 2 && Dest != GR_FORMAT_DXTA)
          ASSERT(resultCount == 4);
        IStoreWords(block, out + First, Keep);
      });
}

// ARGB 8888 onto DXT1 keeping the destination's colour (flag 4) or alpha (flag 2).
template <u32 Flags>
void IEncodeDxt1Preserve(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                         const u32*, u32 sourcePitch, const Coord2u* size) {
  u32 decoded[16];
  IForEachGatheredBlock(
      destBits, destPitch, 8, size,
      [&](u8* block, u32 x, u32 y, u32 i) {
        if (i == 0)
          ImgDxtDecodeBlock(decoded, block, IMG_DXT_ALPHA_ONE_BIT, IMG_DXT_COLOR_PLAIN);
        u32 s = IReadPixel<ImgPxArgb8888>(sourceBits, sourcePitch, x, y);
        return Flags == GR_BLT_PRESERVE_DEST_RGB ? (decoded[i] & 0xFFFFFF) | (s & 0xFF000000)
                                                 : (s & 0xFFFFFF) | (decoded[i] & 0xFF000000);
      },
      [&](u8* block, u32 px[16]) {
        u32 out[4], resultCount;
        ImgDxtEncodeBlock(out, &resultCount, px, IMG_DXT_ALPHA_ONE_BIT, IMG_DXT_COLOR_PLAIN);
        ASSERT(resultCount == 2);
        IStoreWords(block, out, 2);
      });
}

// ---- Block-to-block members ------------------------------------------------

template <u32 SourceBytes, u32 DestBytes, class Fn>
void IForEachBlockPair(u8* destBits, u32 destPitch, const u8* sourceBits, u32 sourcePitch,
                       const Coord2u* size, Fn fn) {
  u32 bw = IBlocks(size->x), bh = IBlocks(size->y);
  for (u32 by = 0; by < bh; ++by) {
    u8* d = destBits + u64(by) * destPitch;
    const u8* s = sourceBits + u64(by) * sourcePitch;
    for (u32 bx = 0; bx < bw; ++bx, d += DestBytes, s += SourceBytes)
      fn(d, s);
  }
}

// Explicit 4-bit alphas of an interpolated alpha part.
void IExplicitFromInterp(u8* dest, const u8* part) {
  u32 palette[8];
  ImgDxtInterpAlphaPalette(palette, part[0], part[1]);
  u64 idx = ImgDxtInterpAlphaIndices(part);
  u64 bits = 0;
  for (int i = 0; i < 16; ++i)
    bits |= u64((palette[(idx >> (3 * i)) & 7] * 15 + 128) / 255) << (4 * i);
  memcpy(dest, &bits, 8);
}

void IAlphaHalfCopy(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                    const u32*, u32 sourcePitch, const Coord2u* size) {
  IForEachBlockPair<16, 16>(destBits, destPitch, sourceBits, sourcePitch, size,
                            [](u8* d, const u8* s) { memcpy(d, s, 8); });
}

void IDxtaOntoDxt5Alpha(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                        const u32*, u32 sourcePitch, const Coord2u* size) {
  IForEachBlockPair<8, 16>(destBits, destPitch, sourceBits, sourcePitch, size,
                           [](u8* d, const u8* s) { memcpy(d, s, 8); });
}

void IDxtaOntoDxt3Alpha(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                        const u32*, u32 sourcePitch, const Coord2u* size) {
  IForEachBlockPair<8, 16>(destBits, destPitch, sourceBits, sourcePitch, size,
                           [](u8* d, const u8* s) { IExplicitFromInterp(d, s); });
}

void IDxtaToDxt5(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                 const u32*, u32 sourcePitch, const Coord2u* size) {
  IForEachBlockPair<8, 16>(destBits, destPitch, sourceBits, sourcePitch, size,
                           [](u8* d, const u8* s) {
                             static constexpr u32 white[2] = {0xFFFEFFFF, 0x00000000};
                             memcpy(d, s, 8);
                             IStoreWords(d + 8, white, 2);
                           });
}

void IDxt5ToDxt3(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                 const u32*, u32 sourcePitch, const Coord2u* size) {
  IForEachBlockPair<16, 16>(destBits, destPitch, sourceBits, sourcePitch, size,
                            [](u8* d, const u8* s) {
                              IExplicitFromInterp(d, s);
                              memcpy(d + 8, s + 8, 8);
                            });
}

template <F Dest>
void IDxt1ToAlphaFormat(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                        const u32*, u32 sourcePitch, const Coord2u* size) {
  IForEachBlockPair<8, 16>(destBits, destPitch, sourceBits, sourcePitch, size,
                           [](u8* d, const u8* s) {
                             IColorPart c = IReadColor(s);
                             u32 alpha[2] = {0xFFFFFFFF, 0xFFFFFFFF};
                             if (!c.FourColor()) {
                               if constexpr (Dest == GR_FORMAT_DXT3) {
                                 u64 bits = 0;
                                 for (int i = 0; i < 16; ++i)
                                   if (((c.indices >> (2 * i)) & 3) != 3)
                                     bits |= u64(15) << (4 * i);
                                 memcpy(alpha, &bits, 8);
                               } else {
                                 u32 px[16];
                                 for (int i = 0; i < 16; ++i)
                                   px[i] = ((c.indices >> (2 * i)) & 3) == 3 ? 0 : 0xFF000000;
                                 ImgDxtEncodeInterpAlpha(alpha, px);
                               }
                             }
                             IStoreWords(d, alpha, 2);
                             memcpy(d + 8, s, 8);
                           });
}

void IDxt3ToDxt1(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                 const u32*, u32 sourcePitch, const Coord2u* size) {
  IForEachBlockPair<16, 8>(
      destBits, destPitch, sourceBits, sourcePitch, size, [](u8* d, const u8* s) {
        u64 alpha = ILoad64(s);
        if (alpha == ~u64(0) && IColorPartOpaqueAlone(s + 8)) {
          memcpy(d, s + 8, 8);
        } else if (alpha == 0) {
          u32 c0 = IReadColor(s + 8).c0;
          u32 words[2] = {c0 | c0 << 16, 0xFFFFFFFF};
          IStoreWords(d, words, 2);
        } else {
          u32 px[16], out[4], resultCount;
          ImgDxtDecodeBlock(px, s, IMG_DXT_ALPHA_EXPLICIT, IMG_DXT_COLOR_PLAIN);
          ImgDxtEncodeBlock(out, &resultCount, px, IMG_DXT_ALPHA_ONE_BIT, IMG_DXT_COLOR_PLAIN);
          ASSERT(resultCount == 2);
          IStoreWords(d, out, 2);
        }
      });
}

void IDxtlToDxt1(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                 const u32*, u32 sourcePitch, const Coord2u* size) {
  IForEachBlockPair<16, 8>(
      destBits, destPitch, sourceBits, sourcePitch, size, [](u8* d, const u8* s) {
        if (IInterpAlphaOpaque(s) && IColorPartOpaqueAlone(s + 8)) {
          memcpy(d, s + 8, 8);
        } else if (IInterpAlphaZero(s)) {
          static constexpr u32 black[2] = {0x00000001, 0x55555555};
          IStoreWords(d, black, 2);
        } else {
          u32 px[16], out[4], resultCount;
          ImgDxtDecodeBlock(px, s, IMG_DXT_ALPHA_INTERP, IMG_DXT_COLOR_PLAIN);
          ImgDxtEncodeBlock(out, &resultCount, px, IMG_DXT_ALPHA_NONE, IMG_DXT_COLOR_PREMULTIPLIED);
          ASSERT(resultCount == 2);
          IStoreWords(d, out, 2);
        }
      });
}

bool IAllIndices3(const IColorPart& c) {
  return !c.FourColor() && c.indices == 0xFFFFFFFF;
}

// DXT1 onto DXT1 keeping the destination's colour: only transparency moves.
void IDxt1Transparency(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                       const u32*, u32 sourcePitch, const Coord2u* size) {
  IForEachBlockPair<8, 8>(
      destBits, destPitch, sourceBits, sourcePitch, size, [](u8* d, const u8* s) {
        IColorPart sc = IReadColor(s), dc = IReadColor(d);
        if (IAllIndices3(sc) && IAllIndices3(dc))
          return;
        if (sc.FourColor() && dc.FourColor())
          return;
        u32 indices = 0;
        for (int i = 0; i < 16; ++i)
          if (!sc.FourColor() && ((sc.indices >> (2 * i)) & 3) == 3)
            indices |= 3u << (2 * i);
        u32 words[2] = {std::min(dc.c0, dc.c1) | std::max(dc.c0, dc.c1) << 16, indices};
        IStoreWords(d, words, 2);
      });
}

// ---- Blending onto DXT destinations ---------------------------------------

u32 IAddSat24(u32 a, u32 b) {
  ASSERT(!(a & ~0xffffff));
  ASSERT(!(b & ~0xffffff));
  u32 out = 0;
  for (u32 shift = 0; shift < 24; shift += 8)
    out |= std::min(255u, ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) << shift;
  return out;
}

// An uncompressed source over a DXT destination (flags 1, or 3 keeping the
// destination's alpha).
template <class S, F Dest, u32 Flags>
void IBlendOntoDxt(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                   const u32*, u32 sourcePitch, const Coord2u* size) {
  constexpr ISelectors sel = ISelectorsOf(Dest);
  u32 bw = IBlocks(size->x), bh = IBlocks(size->y);
  for (u32 by = 0; by < bh; ++by) {
    u8* d = destBits + u64(by) * destPitch;
    for (u32 bx = 0; bx < bw; ++bx, d += sel.words * 4) {
      u32 px[16];
      ImgDxtDecodeBlock(px, d, sel.alphaEnc, sel.colorMode);
      for (u32 i = 0; i < 16; ++i) {
        u32 x = 4 * bx + i % 4, y = 4 * by + i / 4;
        if (x >= size->x || y >= size->y)
          continue;
        u32 s = IReadPixel<S>(sourceBits, sourcePitch, x, y);
        u32 blended = ImgBlendPixel(s, px[i]);
        px[i] = Flags == GR_BLT_BLEND ? blended : (blended & 0xFFFFFF) | (px[i] & 0xFF000000);
      }
      u32 out[4], resultCount;
      ImgDxtEncodeBlock(out, &resultCount, px, sel.alphaEnc, sel.colorMode);
      IStoreWords(d, out, resultCount);
    }
  }
}

enum EIOpacity { BLOCK_MIXED, BLOCK_OPAQUE, BLOCK_TRANSPARENT };

EIOpacity IClassify(F format, const u8* block) {
  if (format == GR_FORMAT_DXT1) {
    IColorPart c = IReadColor(block);
    if (c.FourColor())
      return BLOCK_OPAQUE;
    return c.indices == 0xFFFFFFFF ? BLOCK_TRANSPARENT : BLOCK_MIXED;
  }
  if (format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3) {
    u64 alpha = ILoad64(block);
    return alpha == ~u64(0) ? BLOCK_OPAQUE : alpha == 0 ? BLOCK_TRANSPARENT : BLOCK_MIXED;
  }
  if (IInterpAlphaOpaque(block))
    return BLOCK_OPAQUE;
  u64 idx = ImgDxtInterpAlphaIndices(block);
  bool zero = (block[1] == 0 && idx == IMG_DXT_INDICES_ALL_1) || (block[0] == 0 && idx == 0);
  return zero ? BLOCK_TRANSPARENT : BLOCK_MIXED;
}

// Stores an opaque source block without decoding where the member allows;
// returns false when the block has to be blended pixel by pixel.
template <F Source, F Dest, u32 Flags>
bool IStoreOpaque(u8* d, const u8* s) {
  constexpr u32 blend = GR_BLT_BLEND;
  constexpr u32 blendKeepAlpha = GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA;
  constexpr u32 blendKeepColor = GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_RGB;
  if constexpr (Dest == GR_FORMAT_DXT1 && Source != GR_FORMAT_DXT1) {
    // The colour half becomes the one-bit-alpha block.
    if (Flags == blendKeepAlpha && !IReadColor(d).FourColor())
      return false;
    if (!IColorPartOpaqueAlone(s + 8))
      return false;
    memcpy(d, s + 8, 8);
    return true;
  } else if constexpr (Flags == blend) {
    memcpy(d, s, IBlockBytes(Dest));
    return true;
  } else if constexpr (Flags == blendKeepAlpha && Source != GR_FORMAT_DXT1) {
    // A premultiplied colour half is only valid under the alpha it was
    // multiplied by: under a destination alpha below opaque it is blended.
    if (Dest == GR_FORMAT_DXT2 && ILoad64(d) != ~u64(0))
      return false;
    if (Dest == GR_FORMAT_DXT4 && !IInterpAlphaOpaque(d))
      return false;
    memcpy(d + 8, s + 8, 8);
    return true;
  } else if constexpr (Flags == blendKeepColor) {
    memcpy(d, s, 8);
    return true;
  }
  return false;
}

template <F Source, F Dest, u32 Flags>
void IBlendDxt(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits, const u32*,
               u32 sourcePitch, const Coord2u* size) {
  static constexpr ISelectors dsel = ISelectorsOf(Dest);
  static constexpr ISelectors ssel = ISelectorsOf(Source);
  constexpr bool premultiplied = Source == GR_FORMAT_DXT2 || Source == GR_FORMAT_DXT4;
  IForEachBlockPair<IBlockBytes(Source), IBlockBytes(Dest)>(
      destBits, destPitch, sourceBits, sourcePitch, size, [](u8* d, const u8* s) {
        EIOpacity opacity = IClassify(Source, s);
        if (opacity == BLOCK_TRANSPARENT)
          return;
        if (opacity == BLOCK_OPAQUE && IStoreOpaque<Source, Dest, Flags>(d, s))
          return;
        u32 sp[16], dp[16];
        ImgDxtDecodeBlock(sp, s, ssel.alphaEnc, IMG_DXT_COLOR_PLAIN);
        ImgDxtDecodeBlock(dp, d, dsel.alphaEnc, dsel.colorMode);
        for (int i = 0; i < 16; ++i) {
          u32 sa = sp[i] >> 24, da = dp[i] >> 24;
          u32 color, alpha;
          if (Source == GR_FORMAT_DXT1) {
            if (!sa)
              continue;
            color = sp[i] & 0xFFFFFF;
            alpha = Flags == GR_BLT_BLEND ? 255 : da;
          } else {
            u32 k = ssel.alphaEnc == IMG_DXT_ALPHA_EXPLICIT ? sa / 17 : ImgBlendLevel(sa);
            u32 weighted = ImgBlendColor(0, dp[i], k);
            color = premultiplied ? IAddSat24(sp[i] & 0xFFFFFF, weighted)
                                  : IAddSat24(ImgBlendColor(sp[i], 0, k), weighted);
            alpha = Flags == (GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_ALPHA) ? da : std::max(sa, da);
            if (Flags == (GR_BLT_BLEND | GR_BLT_PRESERVE_DEST_RGB))
              color = dp[i] & 0xFFFFFF;
          }
          dp[i] = color | alpha << 24;
        }
        u32 out[4], resultCount;
        ImgDxtEncodeBlock(out, &resultCount, dp, dsel.alphaEnc, dsel.colorMode);
        if (Dest == GR_FORMAT_DXT1)
          ASSERT(resultCount == 2);
        IStoreWords(d, out, resultCount);
      });
}

#define IMG_CONV(name, dest, source, flags, fn) CImgBlitterFn name(dest, source, flags, fn)

// Decoders.
IMG_CONV(s_dxt1ToArgb, ARGB, GR_FORMAT_DXT1, 0, (&IDecode<GR_FORMAT_DXT1, ImgPxArgb8888>));
IMG_CONV(s_dxt2ToArgb, ARGB, GR_FORMAT_DXT2, 0, (&IDecode<GR_FORMAT_DXT2, ImgPxArgb8888>));
IMG_CONV(s_dxt3ToArgb, ARGB, GR_FORMAT_DXT3, 0, (&IDecode<GR_FORMAT_DXT3, ImgPxArgb8888>));
IMG_CONV(s_dxt4ToArgb, ARGB, GR_FORMAT_DXT4, 0, (&IDecode<GR_FORMAT_DXT4, ImgPxArgb8888>));
IMG_CONV(s_dxt5ToArgb, ARGB, GR_FORMAT_DXT5, 0, (&IDecode<GR_FORMAT_DXT5, ImgPxArgb8888>));
IMG_CONV(s_dxtaToArgb, ARGB, GR_FORMAT_DXTA, 0, (&IDecode<GR_FORMAT_DXTA, ImgPxArgb8888>));
IMG_CONV(s_dxtlToArgb, ARGB, GR_FORMAT_DXTL, 0, (&IDecode<GR_FORMAT_DXTL, ImgPxArgb8888>));
IMG_CONV(s_dxtnToArgb, ARGB, GR_FORMAT_DXTN, 0, (&IDecode<GR_FORMAT_DXTN, ImgPxArgb8888>));
IMG_CONV(s_dxt1To565, GR_FORMAT_RGB_565, GR_FORMAT_DXT1, 0,
         (&IDecode<GR_FORMAT_DXT1, ImgPxRgb565>));
IMG_CONV(s_dxt1ToL8, GR_FORMAT_L_8, GR_FORMAT_DXT1, 0, (&IDecode<GR_FORMAT_DXT1, ImgPxL8>));
IMG_CONV(s_dxt1ToA8, GR_FORMAT_A_8, GR_FORMAT_DXT1, 0, (&IDecode<GR_FORMAT_DXT1, ImgPxA8>));
IMG_CONV(s_dxt1To1555, GR_FORMAT_ARGB_1555, GR_FORMAT_DXT1, 0,
         (&IDecode<GR_FORMAT_DXT1, ImgPxArgb1555>));
IMG_CONV(s_dxt2To4444, GR_FORMAT_ARGB_4444, GR_FORMAT_DXT2, 0,
         (&IDecode<GR_FORMAT_DXT2, ImgPxArgb4444>));
IMG_CONV(s_dxt3To4444, GR_FORMAT_ARGB_4444, GR_FORMAT_DXT3, 0,
         (&IDecode<GR_FORMAT_DXT3, ImgPxArgb4444>));
IMG_CONV(s_dxt4To4444, GR_FORMAT_ARGB_4444, GR_FORMAT_DXT4, 0,
         (&IDecode<GR_FORMAT_DXT4, ImgPxArgb4444>));
IMG_CONV(s_dxt5To4444, GR_FORMAT_ARGB_4444, GR_FORMAT_DXT5, 0,
         (&IDecode<GR_FORMAT_DXT5, ImgPxArgb4444>));
IMG_CONV(s_dxtaTo4444, GR_FORMAT_ARGB_4444, GR_FORMAT_DXTA, 0,
         (&IDecode<GR_FORMAT_DXTA, ImgPxArgb4444>));
IMG_CONV(s_dxtlTo565, GR_FORMAT_RGB_565, GR_FORMAT_DXTL, 0,
         (&IDecode<GR_FORMAT_DXTL, ImgPxRgb565>));

// Encoders.
#define IMG_ENCODE(name, fmt) IMG_CONV(name, fmt, ARGB, 0, (&IEncode<ImgPxArgb8888, fmt>))
IMG_ENCODE(s_argbToDxt1, GR_FORMAT_DXT1);
IMG_ENCODE(s_argbToDxt2, GR_FORMAT_DXT2);
IMG_ENCODE(s_argbToDxt3, GR_FORMAT_DXT3);
IMG_ENCODE(s_argbToDxt4, GR_FORMAT_DXT4);
IMG_ENCODE(s_argbToDxt5, GR_FORMAT_DXT5);
IMG_ENCODE(s_argbToDxta, GR_FORMAT_DXTA);
IMG_ENCODE(s_argbToDxtl, GR_FORMAT_DXTL);
IMG_ENCODE(s_argbToDxtn, GR_FORMAT_DXTN);
IMG_CONV(s_4444ToDxt5, GR_FORMAT_DXT5, GR_FORMAT_ARGB_4444, 0,
         (&IEncode<ImgPxArgb4444, GR_FORMAT_DXT5>));
IMG_CONV(s_argbToDxt3Alpha, GR_FORMAT_DXT3, ARGB, GR_BLT_PRESERVE_DEST_RGB,
         (&IEncode<ImgPxArgb8888, GR_FORMAT_DXT3, 0, 2>));
IMG_CONV(s_argbToDxt5Alpha, GR_FORMAT_DXT5, ARGB, GR_BLT_PRESERVE_DEST_RGB,
         (&IEncode<ImgPxArgb8888, GR_FORMAT_DXT5, 0, 2>));
IMG_CONV(s_argbToDxt1Alpha, GR_FORMAT_DXT1, ARGB, GR_BLT_PRESERVE_DEST_RGB,
         &IEncodeDxt1Preserve<GR_BLT_PRESERVE_DEST_RGB>);
IMG_CONV(s_argbToDxt1Color, GR_FORMAT_DXT1, ARGB, GR_BLT_PRESERVE_DEST_ALPHA,
         &IEncodeDxt1Preserve<GR_BLT_PRESERVE_DEST_ALPHA>);

// Block-to-block members.
IMG_CONV(s_dxt3AlphaHalf, GR_FORMAT_DXT3, GR_FORMAT_DXT3, GR_BLT_PRESERVE_DEST_RGB,
         &IAlphaHalfCopy);
IMG_CONV(s_dxt5AlphaHalf, GR_FORMAT_DXT5, GR_FORMAT_DXT5, GR_BLT_PRESERVE_DEST_RGB,
         &IAlphaHalfCopy);
IMG_CONV(s_dxtaOntoDxt5, GR_FORMAT_DXT5, GR_FORMAT_DXTA, GR_BLT_PRESERVE_DEST_RGB,
         &IDxtaOntoDxt5Alpha);
IMG_CONV(s_dxtaOntoDxt3, GR_FORMAT_DXT3, GR_FORMAT_DXTA, GR_BLT_PRESERVE_DEST_RGB,
         &IDxtaOntoDxt3Alpha);
IMG_CONV(s_dxtaToDxt5, GR_FORMAT_DXT5, GR_FORMAT_DXTA, 0, &IDxtaToDxt5);
IMG_CONV(s_dxt1ToDxt3, GR_FORMAT_DXT3, GR_FORMAT_DXT1, 0, &IDxt1ToAlphaFormat<GR_FORMAT_DXT3>);
IMG_CONV(s_dxt1ToDxt5, GR_FORMAT_DXT5, GR_FORMAT_DXT1, 0, &IDxt1ToAlphaFormat<GR_FORMAT_DXT5>);
IMG_CONV(s_dxt3ToDxt1, GR_FORMAT_DXT1, GR_FORMAT_DXT3, 0, &IDxt3ToDxt1);
IMG_CONV(s_dxt5ToDxt3, GR_FORMAT_DXT3, GR_FORMAT_DXT5, 0, &IDxt5ToDxt3);
IMG_CONV(s_dxtlToDxt1, GR_FORMAT_DXT1, GR_FORMAT_DXTL, 0, &IDxtlToDxt1);
IMG_CONV(s_dxt1Transparency, GR_FORMAT_DXT1, GR_FORMAT_DXT1, GR_BLT_PRESERVE_DEST_RGB,
         &IDxt1Transparency);

// Blending an uncompressed source onto DXT destinations.
#define IMG_BLEND_DXT(name, fmt)                                                \
  IMG_CONV(name##Blend, fmt, ARGB, 1, (&IBlendOntoDxt<ImgPxArgb8888, fmt, 1>)); \
  IMG_CONV(name##KeepAlpha, fmt, ARGB, 3, (&IBlendOntoDxt<ImgPxArgb8888, fmt, 3>))
IMG_BLEND_DXT(s_argbOntoDxt1, GR_FORMAT_DXT1);
IMG_BLEND_DXT(s_argbOntoDxt2, GR_FORMAT_DXT2);
IMG_BLEND_DXT(s_argbOntoDxt3, GR_FORMAT_DXT3);
IMG_BLEND_DXT(s_argbOntoDxt4, GR_FORMAT_DXT4);
IMG_BLEND_DXT(s_argbOntoDxt5, GR_FORMAT_DXT5);
IMG_BLEND_DXT(s_argbOntoDxta, GR_FORMAT_DXTA);
IMG_BLEND_DXT(s_argbOntoDxtl, GR_FORMAT_DXTL);
IMG_CONV(s_4444OntoDxt5, GR_FORMAT_DXT5, GR_FORMAT_ARGB_4444, 1,
         (&IBlendOntoDxt<ImgPxArgb4444, GR_FORMAT_DXT5, 1>));

// Blending DXT sources onto DXT destinations.
#define IMG_BLEND_BLOCKS(name, dest, source, flags) \
  IMG_CONV(name, dest, source, flags, (&IBlendDxt<source, dest, flags>))
IMG_BLEND_BLOCKS(s_dxt1OntoDxt1, GR_FORMAT_DXT1, GR_FORMAT_DXT1, 1);
IMG_BLEND_BLOCKS(s_dxt1OntoDxt1KeepAlpha, GR_FORMAT_DXT1, GR_FORMAT_DXT1, 3);
IMG_BLEND_BLOCKS(s_dxt2OntoDxt2, GR_FORMAT_DXT2, GR_FORMAT_DXT2, 1);
IMG_BLEND_BLOCKS(s_dxt2OntoDxt2KeepAlpha, GR_FORMAT_DXT2, GR_FORMAT_DXT2, 3);
IMG_BLEND_BLOCKS(s_dxt3OntoDxt3, GR_FORMAT_DXT3, GR_FORMAT_DXT3, 1);
IMG_BLEND_BLOCKS(s_dxt3OntoDxt3KeepAlpha, GR_FORMAT_DXT3, GR_FORMAT_DXT3, 3);
IMG_BLEND_BLOCKS(s_dxt4OntoDxt4, GR_FORMAT_DXT4, GR_FORMAT_DXT4, 1);
IMG_BLEND_BLOCKS(s_dxt4OntoDxt4KeepAlpha, GR_FORMAT_DXT4, GR_FORMAT_DXT4, 3);
IMG_BLEND_BLOCKS(s_dxt5OntoDxt5, GR_FORMAT_DXT5, GR_FORMAT_DXT5, 1);
IMG_BLEND_BLOCKS(s_dxt5OntoDxt5KeepAlpha, GR_FORMAT_DXT5, GR_FORMAT_DXT5, 3);
IMG_BLEND_BLOCKS(s_dxt5OntoDxt5KeepColor, GR_FORMAT_DXT5, GR_FORMAT_DXT5, 5);
IMG_BLEND_BLOCKS(s_dxt2OntoDxt3, GR_FORMAT_DXT3, GR_FORMAT_DXT2, 1);
IMG_BLEND_BLOCKS(s_dxt2OntoDxt3KeepAlpha, GR_FORMAT_DXT3, GR_FORMAT_DXT2, 3);
IMG_BLEND_BLOCKS(s_dxt2OntoDxt1, GR_FORMAT_DXT1, GR_FORMAT_DXT2, 1);
IMG_BLEND_BLOCKS(s_dxt3OntoDxt1, GR_FORMAT_DXT1, GR_FORMAT_DXT3, 1);
IMG_BLEND_BLOCKS(s_dxt5OntoDxt1KeepAlpha, GR_FORMAT_DXT1, GR_FORMAT_DXT5, 3);

}  // namespace

void ImgConvLinkDxt() {}
