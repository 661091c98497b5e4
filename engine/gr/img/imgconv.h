// Per-format pixel rules shared by the converters: how one stored pixel
// widens to ARGB 8888 (Unpack) and how an ARGB 8888 value is stored (Pack),
// and the blend arithmetic.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/types.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/gr/img/imgpal.h"

inline u32 ImgLuma(u32 c) {
  return (((c >> 16) & 0xFF) * 14443 + ((c >> 8) & 0xFF) * 46649 + (c & 0xFF) * 4701) >> 16;
}

// Weight 0..15 of an 8-bit alpha.
inline u32 ImgBlendLevel(u32 alpha) {
  return (alpha * 15 + 128) / 255;
}

// Colour channels weighted by k and 15 - k; the sum never exceeds 255.
inline u32 ImgBlendColor(u32 s, u32 d, u32 k) {
  u32 out = 0;
  for (u32 shift = 0; shift < 24; shift += 8)
    out |=
        (g_alphaBlendTable[k][(s >> shift) & 0xFF] + g_alphaBlendTable[15 - k][(d >> shift) & 0xFF])
        << shift;
  return out;
}

// The source over the destination, weighted by the source alpha; the larger
// alpha results.
inline u32 ImgBlendPixel(u32 s, u32 d) {
  return ImgBlendColor(s, d, ImgBlendLevel(s >> 24)) | std::max(s >> 24, d >> 24) << 24;
}

inline u32 ImgLoad16(const u8* p) {
  return u32(p[0]) | u32(p[1]) << 8;
}
inline void ImgStore16(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
}
inline u32 ImgLoad32(const u8* p) {
  u32 v;
  memcpy(&v, p, 4);
  return v;
}
inline void ImgStore32(u8* p, u32 v) {
  memcpy(p, &v, 4);
}

struct ImgPxArgb8888 {
  static constexpr u32 kBytes = 4;
  static u32 Unpack(const u8* p, const u32*) { return ImgLoad32(p); }
  static void Pack(u8* p, u32 c, const u8*) { ImgStore32(p, c); }
};

struct ImgPxXrgb8888 {
  static constexpr u32 kBytes = 4;
  static u32 Unpack(const u8* p, const u32*) { return ImgLoad32(p) | 0xFF000000; }
  static void Pack(u8* p, u32 c, const u8*) { ImgStore32(p, c); }
};

struct ImgPxArgb4444 {
  static constexpr u32 kBytes = 2;
  static u32 Unpack(const u8* p, const u32*) {
    u32 v = ImgLoad16(p);
    return ImgUp4(v >> 12) << 24 | ImgUp4((v >> 8) & 15) << 16 | ImgUp4((v >> 4) & 15) << 8 |
           ImgUp4(v & 15);
  }
  static void Pack(u8* p, u32 c, const u8*) {
    ImgStore16(p, ImgDn4(c >> 24) << 12 | ImgDn4((c >> 16) & 0xFF) << 8 |
                      ImgDn4((c >> 8) & 0xFF) << 4 | ImgDn4(c & 0xFF));
  }
};

struct ImgPxArgb1555 {
  static constexpr u32 kBytes = 2;
  static u32 Unpack(const u8* p, const u32*) {
    u32 v = ImgLoad16(p);
    return (v & 0x8000 ? 0xFF000000 : 0) | ImgUp5((v >> 10) & 31) << 16 |
           ImgUp5((v >> 5) & 31) << 8 | ImgUp5(v & 31);
  }
  static void Pack(u8* p, u32 c, const u8*) {
    ImgStore16(p, (c >> 31) << 15 | ImgDn5((c >> 16) & 0xFF) << 10 | ImgDn5((c >> 8) & 0xFF) << 5 |
                      ImgDn5(c & 0xFF));
  }
};

struct ImgPxRgb888 {
  static constexpr u32 kBytes = 3;
  static u32 Unpack(const u8* p, const u32*) {
    return 0xFF000000 | u32(p[2]) << 16 | u32(p[1]) << 8 | p[0];
  }
  static void Pack(u8* p, u32 c, const u8*) {
    p[0] = u8(c);
    p[1] = u8(c >> 8);
    p[2] = u8(c >> 16);
  }
};

struct ImgPxRgb565 {
  static constexpr u32 kBytes = 2;
  static u32 Unpack(const u8* p, const u32*) {
    u32 v = ImgLoad16(p);
    return 0xFF000000 | ImgUp5(v >> 11) << 16 | ImgUp6((v >> 5) & 63) << 8 | ImgUp5(v & 31);
  }
  static void Pack(u8* p, u32 c, const u8*) {
    ImgStore16(p, ImgDn5((c >> 16) & 0xFF) << 11 | ImgDn6((c >> 8) & 0xFF) << 5 | ImgDn5(c & 0xFF));
  }
};

struct ImgPxRgb555 {
  static constexpr u32 kBytes = 2;
  static u32 Unpack(const u8* p, const u32*) {
    u32 v = ImgLoad16(p);
    return 0xFF000000 | ImgUp5((v >> 10) & 31) << 16 | ImgUp5((v >> 5) & 31) << 8 | ImgUp5(v & 31);
  }
  static void Pack(u8* p, u32 c, const u8*) {
    ImgStore16(p, ImgDn5((c >> 16) & 0xFF) << 10 | ImgDn5((c >> 8) & 0xFF) << 5 | ImgDn5(c & 0xFF));
  }
};

struct ImgPxR32f {
  static constexpr u32 kBytes = 4;
  // The low byte of the floored product; values below 0 and not-a-number
  // give 0 rather than an undefined conversion.
  static u32 Unpack(const u8* p, const u32*) {
    float f;
    memcpy(&f, p, 4);
    float product = std::floor(255.0f * f);
    u32 v = 0;
    if (product >= 0.0f)
      v = product < 18446744073709551616.0f ? u32(u64(product) & 0xFF) : 0xFF;
    return 0xFF000000 | v * 0x010101;
  }
};

struct ImgPxAl88 {
  static constexpr u32 kBytes = 2;
  static u32 Unpack(const u8* p, const u32*) { return u32(p[1]) << 24 | u32(p[0]) * 0x010101; }
  static void Pack(u8* p, u32 c, const u8*) {
    p[0] = u8(ImgLuma(c));
    p[1] = u8(c >> 24);
  }
};

struct ImgPxAl44 {
  static constexpr u32 kBytes = 1;
  static u32 Unpack(const u8* p, const u32*) {
    return ImgUp4(p[0] >> 4) << 24 | ImgUp4(p[0] & 15) * 0x010101;
  }
  static void Pack(u8* p, u32 c, const u8*) {
    p[0] = u8(ImgDn4(c >> 24) << 4 | ImgDn4(ImgLuma(c)));
  }
};

struct ImgPxAl8 {
  static constexpr u32 kBytes = 1;
  static u32 Unpack(const u8* p, const u32*) { return u32(p[0]) * 0x01010101; }
  static void Pack(u8* p, u32 c, const u8*) { p[0] = u8(ImgLuma(c)); }
};

struct ImgPxL8 {
  static constexpr u32 kBytes = 1;
  static u32 Unpack(const u8* p, const u32*) { return 0xFF000000 | u32(p[0]) * 0x010101; }
  static void Pack(u8* p, u32 c, const u8*) { p[0] = u8(ImgLuma(c)); }
};

struct ImgPxA8 {
  static constexpr u32 kBytes = 1;
  static u32 Unpack(const u8* p, const u32*) { return u32(p[0]) << 24 | 0xFFFFFF; }
  static void Pack(u8* p, u32 c, const u8*) { p[0] = u8(c >> 24); }
};

struct ImgPxP8 {
  static constexpr u32 kBytes = 1;
  static u32 Unpack(const u8* p, const u32* palette) { return palette[p[0]]; }
  static void Pack(u8* p, u32 c, const u8* inverse) {
    if ((c >> 24) < 128) {
      p[0] = inverse[IMG_PAL_TRANSPARENT_KEY];
      return;
    }
    u32 key = ImgDn5((c >> 16) & 0xFF) << 11 | ImgDn6((c >> 8) & 0xFF) << 5 | ImgDn5(c & 0xFF);
    p[0] = inverse[key];
  }
};

struct ImgPxVu88 {
  static constexpr u32 kBytes = 2;
  static u32 Unpack(const u8* p, const u32*) {
    return 0xFF0000FF | u32(p[0] ^ 0x80) << 16 | u32(p[1] ^ 0x80) << 8;
  }
  static void Pack(u8* p, u32 c, const u8*) {
    p[0] = u8(((c >> 16) & 0xFF) ^ 0x80);
    p[1] = u8(((c >> 8) & 0xFF) ^ 0x80);
  }
};
