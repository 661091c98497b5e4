// Converters between uncompressed formats: copies, unpackers into ARGB 8888,
// packers from it, direct pairs and the blending converters.
#include "engine/gr/img/imgconv.h"

#include "engine/gr/img/imgblt.h"

namespace {

// Copies rows of rowBytes bytes, in one piece when both sides are packed.
void ICopyRows(u8* dest, u32 destPitch, const u8* source, u32 sourcePitch, u32 rowBytes, u32 rows) {
  if (destPitch == rowBytes && sourcePitch == rowBytes) {
    memcpy(dest, source, u64(rowBytes) * rows);
    return;
  }
  for (u32 y = 0; y < rows; ++y, dest += destPitch, source += sourcePitch)
    memcpy(dest, source, rowBytes);
}

template <u32 Bytes>
void ICopyPixels(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                 const u32*, u32 sourcePitch, const Coord2u* size) {
  ICopyRows(destBits, destPitch, sourceBits, sourcePitch, size->x * Bytes, size->y);
}

template <u32 BlockBytes>
void ICopyBlocks(u8* destBits, const u32*, const u8*, u32 destPitch, const u8* sourceBits,
                 const u32*, u32 sourcePitch, const Coord2u* size) {
  ICopyRows(destBits, destPitch, sourceBits, sourcePitch, (size->x + 3) / 4 * BlockBytes,
            (size->y + 3) / 4);
}

// Walks the rectangle row by row; op(dest pixel, source pixel) handles one
// pixel of S bytes into one of D bytes.
template <u32 SourceBytes, u32 DestBytes, class Op>
void IForEachPixel(u8* destBits, u32 destPitch, const u8* sourceBits, u32 sourcePitch,
                   const Coord2u* size, Op op) {
  for (u32 y = 0; y < size->y; ++y) {
    const u8* s = sourceBits + u64(y) * sourcePitch;
    u8* d = destBits + u64(y) * destPitch;
    for (u32 x = 0; x < size->x; ++x, s += SourceBytes, d += DestBytes)
      op(d, s);
  }
}

template <class S, class D>
void IConvertPixels(u8* destBits, const u32* destPalette, const u8* inverse, u32 destPitch,
                    const u8* sourceBits, const u32* sourcePalette, u32 sourcePitch,
                    const Coord2u* size) {
  IForEachPixel<S::kBytes, D::kBytes>(
      destBits, destPitch, sourceBits, sourcePitch, size,
      [&](u8* d, const u8* s) { D::Pack(d, S::Unpack(s, sourcePalette), inverse); });
}

template <class S, class D>
void IBlendPixels(u8* destBits, const u32* destPalette, const u8* inverse, u32 destPitch,
                  const u8* sourceBits, const u32* sourcePalette, u32 sourcePitch,
                  const Coord2u* size) {
  IForEachPixel<S::kBytes, D::kBytes>(
      destBits, destPitch, sourceBits, sourcePitch, size, [&](u8* d, const u8* s) {
        D::Pack(d, ImgBlendPixel(S::Unpack(s, sourcePalette), D::Unpack(d, destPalette)), inverse);
      });
}

// P 8 over P 8: the source colour where its entry is opaque, else the
// destination's colour; either is stored through the inverse map.
void IBlendPaletted(u8* destBits, const u32* destPalette, const u8* inverse, u32 destPitch,
                    const u8* sourceBits, const u32* sourcePalette, u32 sourcePitch,
                    const Coord2u* size) {
  IForEachPixel<1, 1>(destBits, destPitch, sourceBits, sourcePitch, size, [&](u8* d, const u8* s) {
    u32 color = sourcePalette[*s];
    if ((color >> 24) < 128)
      color = destPalette[*d];
    ImgPxP8::Pack(d, color, inverse);
  });
}

using F = GrPixelFormat;
constexpr F ARGB = GR_FORMAT_ARGB_8888;

#define IMG_CONV(name, dest, source, flags, fn) CImgBlitterFn name(dest, source, flags, fn)

// Copies onto the same format.
IMG_CONV(s_copyArgb8888, ARGB, ARGB, 0, &ICopyPixels<4>);
IMG_CONV(s_copyXrgb8888, GR_FORMAT_XRGB_8888, GR_FORMAT_XRGB_8888, 0, &ICopyPixels<4>);
IMG_CONV(s_copyR32f, GR_FORMAT_R_32F, GR_FORMAT_R_32F, 0, &ICopyPixels<4>);
IMG_CONV(s_copyArgb4444, GR_FORMAT_ARGB_4444, GR_FORMAT_ARGB_4444, 0, &ICopyPixels<2>);
IMG_CONV(s_copyArgb1555, GR_FORMAT_ARGB_1555, GR_FORMAT_ARGB_1555, 0, &ICopyPixels<2>);
IMG_CONV(s_copyRgb565, GR_FORMAT_RGB_565, GR_FORMAT_RGB_565, 0, &ICopyPixels<2>);
IMG_CONV(s_copyRgb555, GR_FORMAT_RGB_555, GR_FORMAT_RGB_555, 0, &ICopyPixels<2>);
IMG_CONV(s_copyAl88, GR_FORMAT_AL_88, GR_FORMAT_AL_88, 0, &ICopyPixels<2>);
IMG_CONV(s_copyVu88, GR_FORMAT_VU_88, GR_FORMAT_VU_88, 0, &ICopyPixels<2>);
IMG_CONV(s_copyRgb565Blend, GR_FORMAT_RGB_565, GR_FORMAT_RGB_565, 1, &ICopyPixels<2>);
IMG_CONV(s_copyRgb555Blend, GR_FORMAT_RGB_555, GR_FORMAT_RGB_555, 1, &ICopyPixels<2>);
IMG_CONV(s_copyVu88Blend, GR_FORMAT_VU_88, GR_FORMAT_VU_88, 1, &ICopyPixels<2>);
IMG_CONV(s_copyRgb888, GR_FORMAT_RGB_888, GR_FORMAT_RGB_888, 0, &ICopyPixels<3>);
IMG_CONV(s_copyRgb888Blend, GR_FORMAT_RGB_888, GR_FORMAT_RGB_888, 1, &ICopyPixels<3>);
IMG_CONV(s_copyAl44, GR_FORMAT_AL_44, GR_FORMAT_AL_44, 0, &ICopyPixels<1>);
IMG_CONV(s_copyAl8, GR_FORMAT_AL_8, GR_FORMAT_AL_8, 0, &ICopyPixels<1>);
IMG_CONV(s_copyL8, GR_FORMAT_L_8, GR_FORMAT_L_8, 0, &ICopyPixels<1>);
IMG_CONV(s_copyA8, GR_FORMAT_A_8, GR_FORMAT_A_8, 0, &ICopyPixels<1>);
IMG_CONV(s_copyP8, GR_FORMAT_P_8, GR_FORMAT_P_8, 0, &ICopyPixels<1>);
IMG_CONV(s_copyL8Blend, GR_FORMAT_L_8, GR_FORMAT_L_8, 1, &ICopyPixels<1>);
IMG_CONV(s_copyDxt1, GR_FORMAT_DXT1, GR_FORMAT_DXT1, 0, &ICopyBlocks<8>);
IMG_CONV(s_copyDxta, GR_FORMAT_DXTA, GR_FORMAT_DXTA, 0, &ICopyBlocks<8>);
IMG_CONV(s_copyDxtaBlend, GR_FORMAT_DXTA, GR_FORMAT_DXTA, 1, &ICopyBlocks<8>);
IMG_CONV(s_copyDxt2, GR_FORMAT_DXT2, GR_FORMAT_DXT2, 0, &ICopyBlocks<16>);
IMG_CONV(s_copyDxt3, GR_FORMAT_DXT3, GR_FORMAT_DXT3, 0, &ICopyBlocks<16>);
IMG_CONV(s_copyDxt4, GR_FORMAT_DXT4, GR_FORMAT_DXT4, 0, &ICopyBlocks<16>);
IMG_CONV(s_copyDxt5, GR_FORMAT_DXT5, GR_FORMAT_DXT5, 0, &ICopyBlocks<16>);
IMG_CONV(s_copyDxtl, GR_FORMAT_DXTL, GR_FORMAT_DXTL, 0, &ICopyBlocks<16>);
IMG_CONV(s_copyDxtn, GR_FORMAT_DXTN, GR_FORMAT_DXTN, 0, &ICopyBlocks<16>);
IMG_CONV(s_copyDxtlBlend, GR_FORMAT_DXTL, GR_FORMAT_DXTL, 1, &ICopyBlocks<16>);

// Unpackers into ARGB 8888.
#define IMG_UNPACK(name, fmt, px) IMG_CONV(name, ARGB, fmt, 0, (&IConvertPixels<px, ImgPxArgb8888>))
IMG_UNPACK(s_unpackArgb4444, GR_FORMAT_ARGB_4444, ImgPxArgb4444);
IMG_UNPACK(s_unpackArgb1555, GR_FORMAT_ARGB_1555, ImgPxArgb1555);
IMG_UNPACK(s_unpackRgb888, GR_FORMAT_RGB_888, ImgPxRgb888);
IMG_UNPACK(s_unpackRgb565, GR_FORMAT_RGB_565, ImgPxRgb565);
IMG_UNPACK(s_unpackRgb555, GR_FORMAT_RGB_555, ImgPxRgb555);
IMG_UNPACK(s_unpackAl88, GR_FORMAT_AL_88, ImgPxAl88);
IMG_UNPACK(s_unpackAl44, GR_FORMAT_AL_44, ImgPxAl44);
IMG_UNPACK(s_unpackAl8, GR_FORMAT_AL_8, ImgPxAl8);
IMG_UNPACK(s_unpackL8, GR_FORMAT_L_8, ImgPxL8);
IMG_UNPACK(s_unpackA8, GR_FORMAT_A_8, ImgPxA8);
IMG_UNPACK(s_unpackR32f, GR_FORMAT_R_32F, ImgPxR32f);
IMG_UNPACK(s_unpackP8, GR_FORMAT_P_8, ImgPxP8);
IMG_UNPACK(s_unpackVu88, GR_FORMAT_VU_88, ImgPxVu88);
IMG_UNPACK(s_unpackXrgb8888, GR_FORMAT_XRGB_8888, ImgPxXrgb8888);

// Packers from ARGB 8888 (AL 8 and L 8 store the same byte).
#define IMG_PACK(name, fmt, px) IMG_CONV(name, fmt, ARGB, 0, (&IConvertPixels<ImgPxArgb8888, px>))
IMG_PACK(s_packXrgb8888, GR_FORMAT_XRGB_8888, ImgPxXrgb8888);
IMG_PACK(s_packArgb4444, GR_FORMAT_ARGB_4444, ImgPxArgb4444);
IMG_PACK(s_packArgb1555, GR_FORMAT_ARGB_1555, ImgPxArgb1555);
IMG_PACK(s_packRgb888, GR_FORMAT_RGB_888, ImgPxRgb888);
IMG_PACK(s_packRgb565, GR_FORMAT_RGB_565, ImgPxRgb565);
IMG_PACK(s_packRgb555, GR_FORMAT_RGB_555, ImgPxRgb555);
IMG_PACK(s_packAl88, GR_FORMAT_AL_88, ImgPxAl88);
IMG_PACK(s_packAl44, GR_FORMAT_AL_44, ImgPxAl44);
IMG_PACK(s_packAl8, GR_FORMAT_AL_8, ImgPxL8);
IMG_PACK(s_packL8, GR_FORMAT_L_8, ImgPxL8);
IMG_PACK(s_packA8, GR_FORMAT_A_8, ImgPxA8);
IMG_PACK(s_packP8, GR_FORMAT_P_8, ImgPxP8);
IMG_PACK(s_packVu88, GR_FORMAT_VU_88, ImgPxVu88);

// Direct pairs.
IMG_CONV(s_p8ToRgb888, GR_FORMAT_RGB_888, GR_FORMAT_P_8, 0,
         (&IConvertPixels<ImgPxP8, ImgPxRgb888>));
IMG_CONV(s_a8ToArgb4444, GR_FORMAT_ARGB_4444, GR_FORMAT_A_8, 0,
         (&IConvertPixels<ImgPxA8, ImgPxArgb4444>));
IMG_CONV(s_l8ToRgb565, GR_FORMAT_RGB_565, GR_FORMAT_L_8, 0,
         (&IConvertPixels<ImgPxL8, ImgPxRgb565>));

// Blending onto the same format.
#define IMG_BLEND_SELF(name, fmt, px) IMG_CONV(name, fmt, fmt, 1, (&IBlendPixels<px, px>))
IMG_BLEND_SELF(s_blendArgb8888, ARGB, ImgPxArgb8888);
IMG_BLEND_SELF(s_blendXrgb8888, GR_FORMAT_XRGB_8888, ImgPxArgb8888);
IMG_BLEND_SELF(s_blendArgb4444, GR_FORMAT_ARGB_4444, ImgPxArgb4444);
IMG_BLEND_SELF(s_blendArgb1555, GR_FORMAT_ARGB_1555, ImgPxArgb1555);
IMG_BLEND_SELF(s_blendAl88, GR_FORMAT_AL_88, ImgPxAl88);
IMG_BLEND_SELF(s_blendAl44, GR_FORMAT_AL_44, ImgPxAl44);
IMG_BLEND_SELF(s_blendAl8, GR_FORMAT_AL_8, ImgPxAl8);
IMG_BLEND_SELF(s_blendA8, GR_FORMAT_A_8, ImgPxA8);
IMG_CONV(s_blendP8, GR_FORMAT_P_8, GR_FORMAT_P_8, 1, &IBlendPaletted);

// Blending ARGB 8888 onto another format.
#define IMG_BLEND(name, fmt, px) IMG_CONV(name, fmt, ARGB, 1, (&IBlendPixels<ImgPxArgb8888, px>))
IMG_BLEND(s_blendToXrgb8888, GR_FORMAT_XRGB_8888, ImgPxXrgb8888);
IMG_BLEND(s_blendToArgb4444, GR_FORMAT_ARGB_4444, ImgPxArgb4444);
IMG_BLEND(s_blendToArgb1555, GR_FORMAT_ARGB_1555, ImgPxArgb1555);
IMG_BLEND(s_blendToRgb888, GR_FORMAT_RGB_888, ImgPxRgb888);
IMG_BLEND(s_blendToRgb565, GR_FORMAT_RGB_565, ImgPxRgb565);
IMG_BLEND(s_blendToRgb555, GR_FORMAT_RGB_555, ImgPxRgb555);
IMG_BLEND(s_blendToAl88, GR_FORMAT_AL_88, ImgPxAl88);
IMG_BLEND(s_blendToAl44, GR_FORMAT_AL_44, ImgPxAl44);
IMG_BLEND(s_blendToAl8, GR_FORMAT_AL_8, ImgPxAl8);
IMG_BLEND(s_blendToL8, GR_FORMAT_L_8, ImgPxL8);
IMG_BLEND(s_blendToA8, GR_FORMAT_A_8, ImgPxA8);
IMG_BLEND(s_blendToP8, GR_FORMAT_P_8, ImgPxP8);

}  // namespace

void ImgConvLinkUncompressed() {}
