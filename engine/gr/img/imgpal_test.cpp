#include "engine/gr/img/imgpal.h"

#include <vector>

#include "tools/testing/qvtest.h"

namespace {

struct Palette {
  u32 entries[256];
  explicit Palette(u32 fill) {
    for (u32& e : entries)
      e = fill;
  }
};

u32 Key(u32 r5, u32 g6, u32 b5) {
  return r5 << 11 | g6 << 5 | b5;
}

TEST(ImgPal, NearestOpaqueEntry) {
  // Entries spread over the cube, all opaque, plus repeats.
  Palette pal(0xFF000000);
  for (u32 i = 0; i < 256; ++i)
    pal.entries[i] =
        0xFF000000 | ((i * 37) & 0xFF) << 16 | ((i * 91) & 0xFF) << 8 | ((i * 13) & 0xFF);
  pal.entries[200] = 0x40FFFFFF;  // translucent white: never a key's choice
  u8* inverse = ImgPalCreateInverse(pal.entries);
  ASSERT_NE(inverse, nullptr);

  // Where a key's bucket holds the nearest entry, the map finds it; check
  // keys whose colour equals an opaque entry exactly.
  for (u32 i = 0; i < 256; ++i) {
    u32 c = pal.entries[i];
    if ((c >> 24) < 128)
      continue;
    u32 r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    // Only colours a key can show exactly.
    if (((r >> 3) << 3 | r >> 5) != r || ((g >> 2) << 2 | g >> 6) != g ||
        ((b >> 3) << 3 | b >> 5) != b)
      continue;
    u8 chosen = inverse[Key(r >> 3, g >> 2, b >> 3)];
    EXPECT_EQ(pal.entries[chosen] & 0xFFFFFF, c & 0xFFFFFF) << i;
  }
  for (u32 k = 0; k < 65536; ++k)
    ASSERT_NE(inverse[k], 200) << k;
  // The transparent index is the entry with the smallest alpha.
  EXPECT_EQ(inverse[IMG_PAL_TRANSPARENT_KEY], 200);
  ImgPalFreeInverse(inverse);
}

TEST(ImgPal, TiesAndEmptyBuckets) {
  // All opaque: the transparent index is the first entry.
  Palette pal(0xFF000000);
  pal.entries[3] = 0xFF808080;
  pal.entries[9] = 0xFF808080;  // same colour, higher index
  pal.entries[0] = 0xFF000000;
  u8* inverse = ImgPalCreateInverse(pal.entries);
  EXPECT_EQ(inverse[IMG_PAL_TRANSPARENT_KEY], 0);
  EXPECT_EQ(inverse[Key(16, 32, 16)], 3);  // (132, 130, 132): nearest grey, lower index
  EXPECT_EQ(inverse[Key(0, 0, 0)], 0);
  // White's bucket is empty: it takes the entry nearest the bucket centre
  // (240, 240, 240), which is the grey, not black.
  EXPECT_EQ(inverse[Key(31, 63, 31)], 9);
  ImgPalFreeInverse(inverse);

  EXPECT_ASSERT(ImgPalFreeInverse(nullptr), "inverse");
}

TEST(ImgPal, PaletteWithoutOpaqueEntries) {
  Palette pal(0x10FFFFFF);
  pal.entries[7] = 0x00000000;
  u8* inverse = ImgPalCreateInverse(pal.entries);
  for (u32 k = 0; k <= IMG_PAL_TRANSPARENT_KEY; ++k)
    ASSERT_EQ(inverse[k], 7) << k;
  ImgPalFreeInverse(inverse);
}

TEST(ImgPal, HasAlpha) {
  Palette pal(0xFF123456);
  EXPECT_FALSE(ImgPalHasAlpha(pal.entries));
  pal.entries[255] = 0xFE123456;
  EXPECT_TRUE(ImgPalHasAlpha(pal.entries));
}

}  // namespace
