#include "engine/gr/fnt/fntcolor.h"

#include <memory>
#include <unordered_map>

#include "base/os/errdump/ederror.h"

namespace {

struct RampKey {
  u32 format;
  u32 argb;
  u8 levels[4];  // black, second black, white, second white
  bool operator==(const RampKey& other) const {
    return format == other.format && argb == other.argb && levels[0] == other.levels[0] &&
           levels[1] == other.levels[1] && levels[2] == other.levels[2] &&
           levels[3] == other.levels[3];
  }
};

// The format plus the sum of the eight colour and level bytes.
struct RampKeyHash {
  size_t operator()(const RampKey& key) const {
    u32 sum = key.format;
    for (u32 i = 0; i < 4; ++i) sum += (key.argb >> (8 * i)) & 0xFF;
    for (u8 level : key.levels) sum += level;
    return sum;
  }
};

struct CFontRamp {
  u32 m_ramp[FONT_RAMP_ROWS * FONT_RAMP_ENTRIES];
  u32 m_age = 0;
};

u32 IdentityConvert(u32, u32 argb) { return argb; }

FontColorConvertProc s_convert = IdentityConvert;
std::unordered_map<RampKey, std::unique_ptr<CFontRamp>, RampKeyHash> s_ramps;

struct Rgb {
  int c[3];  // blue, green, red
};

// a + (b - a) * num / denom, per channel.
Rgb Lerp(const Rgb& a, const Rgb& b, int num, int denom) {
  ASSERTMSG(denom, "denom");
  Rgb out;
  for (int i = 0; i < 3; ++i) out.c[i] = a.c[i] + (b.c[i] - a.c[i]) * num / denom;
  return out;
}

void BuildRamp(const RampKey& key, u32* ramp) {
  const int k0 = key.levels[0], k1 = key.levels[1], w0 = key.levels[2], w1 = key.levels[3];
  const int alphaMax = int(key.argb >> 24);
  const Rgb colour = {{int(key.argb & 0xFF), int((key.argb >> 8) & 0xFF),
                       int((key.argb >> 16) & 0xFF)}};
  ASSERTMSG(w0, "denom");
  Rgb dark;
  for (int i = 0; i < 3; ++i) dark.c[i] = colour.c[i] * (k1 < w0 ? k1 : w0) / w0;
  Rgb bright;
  for (int i = 0; i < 3; ++i) {
    const int a = colour.c[(i + 1) % 3], b = colour.c[(i + 2) % 3];
    const int v = ((a > b ? a : b) + 5 * colour.c[i]) / 3;
    bright.c[i] = v < 255 ? v : 255;
  }

  int alpha[256];
  Rgb shade[256];
  for (int c = 0; c < 256; ++c) {
    if (c <= k0) {
      alpha[c] = 0;
    } else if (c < k1) {
      alpha[c] = alphaMax * (c - k0) / (k1 - k0);
    } else {
      alpha[c] = alphaMax;
    }
    if (c <= k1) {
      shade[c] = dark;
    } else if (c <= w0) {
      shade[c] = Lerp(dark, colour, c - k1, w0 - k1);
    } else if (c < w1) {
      shade[c] = Lerp(colour, bright, c - w0, w1 - w0);
    } else {
      shade[c] = bright;
    }
  }

  for (int c = 0; c < 256; ++c) {
    const Rgb& s = shade[c];
    ramp[FONT_RAMP_NORMAL * FONT_RAMP_ENTRIES + c] =
        s_convert(key.format, u32(alpha[c]) << 24 | u32(s.c[2]) << 16 | u32(s.c[1]) << 8 |
                                  u32(s.c[0]));
  }
  for (int r = 0; r < 16; ++r) {
    const int black = alpha[16 * r];
    u32* row = ramp + (FONT_RAMP_BLENDED_BLACK + r) * FONT_RAMP_ENTRIES;
    for (int c = 0; c < 256; ++c) {
      const int t = (255 - black) * (255 - alpha[c]) / 255;
      const int outAlpha = 255 - t;
      int rgb[3];
      for (int i = 0; i < 3; ++i) {
        rgb[i] = t == 255 ? shade[c].c[i] : shade[c].c[i] * alpha[c] / outAlpha;
      }
      row[c] = s_convert(key.format,
                         u32(outAlpha) << 24 | u32(rgb[2]) << 16 | u32(rgb[1]) << 8 | u32(rgb[0]));
    }
  }
  for (int c = 0; c < 256; ++c) {
    ASSERTMSG(alpha[0] || ramp[FONT_RAMP_BLENDED_BLACK * FONT_RAMP_ENTRIES + c] ==
                              ramp[FONT_RAMP_NORMAL * FONT_RAMP_ENTRIES + c],
              "blackIndex || (m_ramp[index + FONT_RAMP_BLENDED_BLACK] == "
              "m_ramp[index + FONT_RAMP_NORMAL])");
  }
}

}  // namespace

void FontRampSetConverter(FontColorConvertProc proc) {
  s_convert = proc ? proc : IdentityConvert;
}

const u32* FontRampGet(u32 format, u32 argb, const u8 black[2], const u8 white[2]) {
  const RampKey key = {format, argb, {black[0], black[1], white[0], white[1]}};
  std::unique_ptr<CFontRamp>& slot = s_ramps[key];
  if (!slot) {
    slot = std::make_unique<CFontRamp>();
    BuildRamp(key, slot->m_ramp);
  }
  slot->m_age = 0;
  return slot->m_ramp;
}

void FontRampTrim(bool freeAll) {
  if (freeAll) {
    s_ramps.clear();
    return;
  }
  for (auto it = s_ramps.begin(); it != s_ramps.end();) {
    if (++it->second->m_age >= FONT_RAMP_MAX_AGE) {
      it = s_ramps.erase(it);
    } else {
      ++it;
    }
  }
}

u32 FontRampCount() { return u32(s_ramps.size()); }
