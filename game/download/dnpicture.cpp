#include "game/download/dnpicture.h"

#include <cstdlib>
#include <vector>

#include "base/compress/compress.h"
#include "base/os/win32/osdialog.h"
#include "base/rtl/bytes.h"
#include "engine/gr/img/imgdxt.h"

namespace {

// OsGetCodePageKind's kind of code page 950 and OsGetDefaultLanguage's
// Traditional Chinese.
constexpr int CODE_PAGE_KIND_950 = 3;
constexpr int LANGUAGE_TRADITIONAL_CHINESE = 6;

// A texel colour 0xAARRGGBB; alpha 0 is transparent.
using TexelProc = u32 (*)(s32 x, s32 y);

u32 To565(u32 argb) {
  return (((argb >> 19) & 31) << 11) | (((argb >> 10) & 63) << 5) | ((argb >> 3) & 31);
}

// Squared distance of the RGB channels of two ARGB colours.
s32 Distance(u32 a, u32 b) {
  s32 sum = 0;
  for (u32 shift = 0; shift < 24; shift += 8) {
    const s32 d = s32((a >> shift) & 0xFF) - s32((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// One DXT1 block: the two end colours are the brightest and the darkest
// opaque texels; a block with transparent texels uses the three-colour mode.
void EncodeBlock(const u32 texels[16], u8 out[8]) {
  bool transparent = false;
  u32 high = 0, low = 0xFFFF;
  for (u32 i = 0; i < 16; ++i) {
    if (!(texels[i] >> 24)) {
      transparent = true;
      continue;
    }
    const u32 c = To565(texels[i]);
    high = c > high ? c : high;
    low = c < low ? c : low;
  }
  if (low > high)
    low = high = 0;
  u32 c0 = high, c1 = low;
  if (transparent || c0 == c1) {
    c0 = low;
    c1 = high;
  }
  u32 palette[4];
  ImgDxtColorPalette(palette, c0, c1, false);
  const bool four = c0 > c1;
  u32 indices = 0;
  for (u32 i = 0; i < 16; ++i) {
    u32 best = 0;
    if (!(texels[i] >> 24)) {
      best = 3;
    } else {
      s32 bestDistance = Distance(texels[i], palette[0]);
      for (u32 k = 1; k < (four ? 4u : 3u); ++k) {
        const s32 d = Distance(texels[i], palette[k]);
        if (d < bestDistance) {
          bestDistance = d;
          best = k;
        }
      }
    }
    indices |= best << (2 * i);
  }
  BytePut16(out, u16(c0));
  BytePut16(out + 2, u16(c1));
  BytePut32(out + 4, indices);
}

// The picture record of a picture drawn by `texel`.
std::vector<u8> BuildRecord(s32 width, s32 height, TexelProc texel) {
  std::vector<u8> blocks;
  for (s32 by = 0; by < height; by += 4) {
    for (s32 bx = 0; bx < width; bx += 4) {
      u32 texels[16];
      for (s32 i = 0; i < 16; ++i)
        texels[i] = texel(bx + i % 4, by + i / 4);
      u8 block[8];
      EncodeBlock(texels, block);
      blocks.insert(blocks.end(), block, block + 8);
    }
  }
  std::vector<u8> packed(blocks.size());
  u32 packedBytes = 0;
  CmpCompress(packed.data(), &packedBytes, blocks.data(), u32(blocks.size()), nullptr, 0, 0);
  std::vector<u8> record(16 + packedBytes);
  BytePut32(&record[0], u32(width));
  BytePut32(&record[4], u32(height));
  BytePut32(&record[8], packedBytes);
  std::copy(packed.begin(), packed.begin() + packedBytes, record.begin() + 12);
  BytePut32(&record[12 + packedBytes], u32(blocks.size()));
  return record;
}

u32 Grey(s32 v) {
  const u32 c = u32(v < 0 ? 0 : v > 255 ? 255 : v);
  return 0xFF000000u | (c << 16) | (c << 8) | c;
}

// A slate sky over a range of hills, a light title plate in the middle.
u32 MainTexel(s32 x, s32 y) {
  const s32 wave = std::abs((x % 92) - 46);  // 0..46
  const s32 ridge = 84 + wave / 2 + std::abs((x % 28) - 14) / 2;
  if (y > ridge)
    return 0xFF2E3A40u + u32((y - ridge) / 4) * 0x010101u;
  if (x >= 120 && x < 340 && y >= 36 && y < 72)
    return (y == 36 || y == 71 || x == 120 || x == 339) ? Grey(0x50) : Grey(0xC8);
  return Grey(0x58 + y / 3);
}

// The Traditional Chinese variant fills the whole window: the same hills
// under a taller sky, with an upright title plate (its title reads top to
// bottom) at the right.
u32 MainTraditionalTexel(s32 x, s32 y) {
  const s32 wave = std::abs((x % 92) - 46);
  const s32 ridge = 250 + wave / 2 + std::abs((x % 28) - 14) / 2;
  if (y > ridge)
    return 0xFF2E3A40u + u32((y - ridge) / 4) * 0x010101u;
  if (x >= 404 && x < 464 && y >= 32 && y < 236) {
    if (x == 404 || x == 463 || y == 32 || y == 235)
      return Grey(0x50);
    // Five title marks down the plate's middle.
    const bool mark = x >= 420 && x < 448 && (y - 44) % 38 < 26 && y >= 44 && y < 224;
    return mark ? Grey(0x40) : Grey(0xC8);
  }
  return Grey(0x58 + y / 8);
}

// A shading mask: white (no change) in the middle, darker to the edges.
u32 BannerTexel(s32, s32 y) {
  return Grey(255 - 120 * std::abs(y - 42) / 42);
}

// A yellow folder on a transparent ground.
u32 IconTexel(s32 x, s32 y) {
  if (y >= 2 && y < 4 && x >= 1 && x < 7)
    return 0xFFD8B040u;
  if (y >= 4 && y < 14 && x >= 1 && x < 15)
    return (y == 4 || y == 13 || x == 1 || x == 14) ? 0xFF806020u : 0xFFE8C858u;
  return 0;
}

// A grey disc with a ring; its grey lies between the shine's lower and
// upper colours, so the connecting screen's shine brightens it.
u32 LogoTexel(s32 x, s32 y) {
  const s32 dx = x - 40, dy = y - 32, d2 = dx * dx + dy * dy;
  if (d2 > 30 * 30)
    return 0;
  if (d2 > 26 * 26)
    return Grey(0x68);
  return Grey(0x44 + (y * 0x24) / 64);
}

DnPicture Of(const std::vector<u8>& record) {
  return DnPicture{record.data(), u32(record.size())};
}

}  // namespace

DnPicture DnPictureMain() {
  static const std::vector<u8> s_record = BuildRecord(DN_MAIN_WIDTH, DN_MAIN_HEIGHT, MainTexel);
  return Of(s_record);
}

DnPicture DnPictureMainTraditional() {
  static const std::vector<u8> s_record =
      BuildRecord(DN_MAIN_TC_WIDTH, DN_MAIN_TC_HEIGHT, MainTraditionalTexel);
  return Of(s_record);
}

bool DnPictureIsTraditional(int codePageKind, int language) {
  return codePageKind == CODE_PAGE_KIND_950 && language == LANGUAGE_TRADITIONAL_CHINESE;
}

DnPicture DnPictureBanner() {
  static const std::vector<u8> s_record =
      BuildRecord(DN_BANNER_WIDTH, DN_BANNER_HEIGHT, BannerTexel);
  return Of(s_record);
}

DnPicture DnPictureSmallIcon() {
  static const std::vector<u8> s_record = BuildRecord(DN_ICON_WIDTH, DN_ICON_HEIGHT, IconTexel);
  return Of(s_record);
}

DnPicture DnPictureLogo() {
  static const std::vector<u8> s_record = BuildRecord(DN_LOGO_WIDTH, DN_LOGO_HEIGHT, LogoTexel);
  return Of(s_record);
}

CDnCtl* DnCtlBackground(const DnRect& rect) {
  static const u32 STRIPES[4] = {0xFF737373u, 0xFF737373u, 0xFF7D7D7Du, 0xFF7D7D7Du};
  return DnCtlPattern(0, rect, STRIPES, 4);
}

CDnCtl* DnCtlMainPicture() {
  const bool traditional = DnPictureIsTraditional(OsWindowGetCodePageKind(), OsWindowGetLanguage());
  const s32 width = traditional ? DN_MAIN_TC_WIDTH : DN_MAIN_WIDTH;
  const s32 height = traditional ? DN_MAIN_TC_HEIGHT : DN_MAIN_HEIGHT;
  const DnRect place = CDnDlg::CenterRect({28, 50, 488, 186}, width, height,
                                          s32(DN_SCREEN_WIDTH), s32(DN_SCREEN_HEIGHT));
  return DnCtlImage(0, place, traditional ? DnPictureMainTraditional() : DnPictureMain());
}

CDnCtl* DnCtlLogo() {
  return DnCtlImage(0, {415, 292, 495, 356}, DnPictureLogo());
}
