#include "engine/gr/fnt/fntconv.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/fnt/fntcolor.h"

namespace {

// Keys hash as (effects << 2) ^ bytes into a table that no two registered
// keys share a slot of.
constexpr u32 CONVERTER_SLOTS = 512;

struct ConverterSlot {
  u32 bytes = 0;
  u32 effects = 0;
  FontConvertProc proc = nullptr;
};

ConverterSlot* Slots() {
  static ConverterSlot s_slots[CONVERTER_SLOTS];
  return s_slots;
}

u32 SlotOf(u32 bytes, u32 effects) { return ((effects << 2) ^ bytes) % CONVERTER_SLOTS; }

template <u32 BYTES>
inline void Put(u8* dest, u32 value) {
  if constexpr (BYTES == 1) {
    *dest = u8(value);
  } else if constexpr (BYTES == 2) {
    const u16 v = u16(value);
    std::memcpy(dest, &v, 2);
  } else {
    std::memcpy(dest, &value, 4);
  }
}

inline const u32* Row(const u32* ramp, u32 row) { return ramp + row * FONT_RAMP_ENTRIES; }

// The row of the blended-black table for a neighbour's coverage b.
inline u32 ShadowRow(u32 b) { return b ? FONT_RAMP_BLENDED_BLACK + b / 16 : FONT_RAMP_NORMAL; }

// Runs `pixel(x, y, c) -> ramp entry` over every pixel of the band.
template <u32 BYTES, typename Pixel>
void Each(u8* dest, u32 destPitch, const u8* coverage, Coord2u dims, Pixel pixel) {
  for (u32 y = 0; y < dims.y; ++y) {
    const u8* src = coverage + size_t(y) * dims.x;
    u8* out = dest + size_t(y) * destPitch * BYTES;
    for (u32 x = 0; x < dims.x; ++x) Put<BYTES>(out + x * BYTES, pixel(x, y, src[x]));
  }
}

template <u32 BYTES>
void ConvertPlain(u8* dest, u32 pitch, const u8* cov, Coord2u dims, const u32* ramp) {
  const u32* row = Row(ramp, FONT_RAMP_NORMAL);
  Each<BYTES>(dest, pitch, cov, dims, [&](u32, u32, u8 c) { return row[c]; });
}

template <u32 BYTES>
void ConvertInverted(u8* dest, u32 pitch, const u8* cov, Coord2u dims, const u32* ramp) {
  const u32* row = Row(ramp, FONT_RAMP_NORMAL);
  Each<BYTES>(dest, pitch, cov, dims, [&](u32, u32, u8 c) { return row[255 - c]; });
}

template <u32 BYTES>
void ConvertBold(u8* dest, u32 pitch, const u8* cov, Coord2u dims, const u32* ramp) {
  const u32* row = Row(ramp, FONT_RAMP_NORMAL);
  Each<BYTES>(dest, pitch, cov, dims, [&](u32 x, u32 y, u8 c) {
    const u8 left = x ? cov[size_t(y) * dims.x + x - 1] : 0;
    return row[left > c ? left : c];
  });
}

template <u32 BYTES>
void ConvertShadowLowerRight(u8* dest, u32 pitch, const u8* cov, Coord2u dims, const u32* ramp) {
  Each<BYTES>(dest, pitch, cov, dims, [&](u32 x, u32 y, u8 c) {
    const u32 b = x && y ? cov[size_t(y - 1) * dims.x + x - 1] : 0;
    return Row(ramp, ShadowRow(b))[c];
  });
}

template <u32 BYTES>
void ConvertShadowUpperLeft(u8* dest, u32 pitch, const u8* cov, Coord2u dims, const u32* ramp) {
  Each<BYTES>(dest, pitch, cov, dims, [&](u32 x, u32 y, u8 c) {
    const u32 b = x + 1 < dims.x && y + 1 < dims.y ? cov[size_t(y + 1) * dims.x + x + 1] : 0;
    return Row(ramp, ShadowRow(b))[c];
  });
}

// The sum of the coverage within `radius` of (x, y), inside the band.
u32 NeighbourhoodSum(const u8* cov, Coord2u dims, u32 x, u32 y, u32 radius) {
  const u32 x0 = x >= radius ? x - radius : 0, y0 = y >= radius ? y - radius : 0;
  const u32 x1 = x + radius < dims.x ? x + radius : dims.x - 1;
  const u32 y1 = y + radius < dims.y ? y + radius : dims.y - 1;
  u32 sum = 0;
  for (u32 j = y0; j <= y1; ++j) {
    for (u32 i = x0; i <= x1; ++i) sum += cov[size_t(j) * dims.x + i];
  }
  return sum;
}

template <u32 BYTES>
void ConvertOutline(u8* dest, u32 pitch, const u8* cov, Coord2u dims, const u32* ramp) {
  Each<BYTES>(dest, pitch, cov, dims, [&](u32 x, u32 y, u8 c) {
    const u32 sum = NeighbourhoodSum(cov, dims, x, y, 1);
    const u32 row = sum >= 512 ? FONT_RAMP_BLENDED_BLACK + 15
                    : sum > 1  ? sum / 32 + 1
                               : FONT_RAMP_NORMAL;
    return Row(ramp, row)[c];
  });
}

template <u32 BYTES>
void ConvertGlow(u8* dest, u32 pitch, const u8* cov, Coord2u dims, const u32* ramp) {
  Each<BYTES>(dest, pitch, cov, dims, [&](u32 x, u32 y, u8 c) {
    const u32 sum = NeighbourhoodSum(cov, dims, x, y, 2);
    const u32 glow = sum / 12;
    const u32 row = glow >= 256 ? FONT_RAMP_BLENDED_BLACK + 15
                    : glow > 0  ? 1 + sum / 192
                                : FONT_RAMP_NORMAL;
    return Row(ramp, row)[c];
  });
}

// The thirteen converters, registered before main.
const bool s_registered = [] {
  bool ok = true;
  ok &= FontConverterRegister(1, 0, ConvertPlain<1>);
  ok &= FontConverterRegister(2, 0, ConvertPlain<2>);
  ok &= FontConverterRegister(4, 0, ConvertPlain<4>);
  ok &= FontConverterRegister(2, FONT_EFFECT_BOLD, ConvertBold<2>);
  ok &= FontConverterRegister(1, FONT_EFFECT_INVERTED, ConvertInverted<1>);
  ok &= FontConverterRegister(2, FONT_EFFECT_INVERTED, ConvertInverted<2>);
  ok &= FontConverterRegister(4, FONT_EFFECT_INVERTED, ConvertInverted<4>);
  ok &= FontConverterRegister(2, FONT_EFFECT_OUTLINE, ConvertOutline<2>);
  ok &= FontConverterRegister(1, FONT_EFFECT_SHADOW_LOWER_RIGHT, ConvertShadowLowerRight<1>);
  ok &= FontConverterRegister(2, FONT_EFFECT_SHADOW_LOWER_RIGHT, ConvertShadowLowerRight<2>);
  ok &= FontConverterRegister(4, FONT_EFFECT_SHADOW_LOWER_RIGHT, ConvertShadowLowerRight<4>);
  ok &= FontConverterRegister(2, FONT_EFFECT_SHADOW_UPPER_LEFT, ConvertShadowUpperLeft<2>);
  ok &= FontConverterRegister(2, FONT_EFFECT_GLOW, ConvertGlow<2>);
  return ok;
}();

}  // namespace

bool FontConverterRegister(u32 bytesPerPixel, u32 effects, FontConvertProc proc) {
  ASSERT(proc);
  ConverterSlot& slot = Slots()[SlotOf(bytesPerPixel, effects)];
  if (slot.proc) return false;
  slot = {bytesPerPixel, effects, proc};
  return true;
}

FontConvertProc FontConverterFind(u32 bytesPerPixel, u32 effects) {
  const ConverterSlot& slot = Slots()[SlotOf(bytesPerPixel, effects)];
  return slot.proc && slot.bytes == bytesPerPixel && slot.effects == effects ? slot.proc
                                                                              : nullptr;
}

void FontConvert(u8* const* destLevels, u32 x, u32 y, u32 pageWidth, const u8* const* bandLevels,
                 Coord2u bandDims, u32 levelCount, u32 effects, const u32* ramp,
                 u32 bytesPerPixel) {
  ASSERTMSG(pageWidth >= bandDims.x, "destWidth >= bandDims.x");
  ASSERT(s_registered);
  effects &= FONT_EFFECT_MASK;
  FontConvertProc conv = FontConverterFind(bytesPerPixel, effects);
  if (!conv) {
    LogPrintfAnsi(2, "FontConvert(): No converter available for effects 0x%x", effects);
    conv = FontConverterFind(bytesPerPixel, 0);
  }
  ASSERTMSG(conv, "conv");
  for (u32 i = 0; i < levelCount; ++i) {
    const u32 pitch = pageWidth >> i ? pageWidth >> i : 1;
    u8* dest = destLevels[i] + size_t(bytesPerPixel) * ((y >> i) * pitch + (x >> i));
    const Coord2u dims = {bandDims.x >> i ? bandDims.x >> i : 1,
                          bandDims.y >> i ? bandDims.y >> i : 1};
    conv(dest, pitch, bandLevels[i], dims, ramp);
  }
}
