#include "engine/gr/img/imgpal.h"

#include <algorithm>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "engine/gr/img/imgfmt.h"

namespace {

constexpr u32 BUCKETS_PER_AXIS = 15;
constexpr u32 BUCKETS = BUCKETS_PER_AXIS * BUCKETS_PER_AXIS * BUCKETS_PER_AXIS;

u32 IBucketOf(u32 v) {
  int b = int((v + 8) >> 4) - 1;
  return u32(std::min(14, std::max(0, b)));
}

u32 IBucketIndex(u32 r, u32 g, u32 b) {
  return IBucketOf(r) * 225 + IBucketOf(g) * 15 + IBucketOf(b);
}

// The buckets on one axis whose candidate list an entry of value v joins.
u32 IEntryBuckets(u32 v, u32 out[2]) {
  if (v < 16) {
    out[0] = 0;
    return 1;
  }
  if (v >= 240) {
    out[0] = 14;
    return 1;
  }
  out[0] = v / 16 - 1;
  out[1] = v / 16;
  return 2;
}

u32 IDistance(u32 a, u32 b) {
  u32 d = 0;
  for (u32 shift = 0; shift < 24; shift += 8) {
    int diff = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    d += u32(diff * diff);
  }
  return d;
}

}  // namespace

u8* ImgPalCreateInverse(const u32 palette[256]) {
  u8* inverse = static_cast<u8*>(ALLOC(IMG_PAL_INVERSE_BYTES, 0));

  // Transparent index: the first entry with the smallest alpha.
  u32 transparent = 0;
  for (u32 i = 1; i < 256; ++i)
    if ((palette[i] >> 24) < (palette[transparent] >> 24))
      transparent = i;
  inverse[IMG_PAL_TRANSPARENT_KEY] = u8(transparent);

  // Candidates per bucket, in ascending palette order: the earliest of equal
  // distances wins, which is the lowest palette index.
  std::vector<std::vector<u8>> candidates(BUCKETS);
  bool anyOpaque = false;
  for (u32 i = 0; i < 256; ++i) {
    u32 c = palette[i];
    if ((c >> 24) < 128)
      continue;
    anyOpaque = true;
    u32 rb[2], gb[2], bb[2];
    u32 rn = IEntryBuckets((c >> 16) & 0xFF, rb);
    u32 gn = IEntryBuckets((c >> 8) & 0xFF, gb);
    u32 bn = IEntryBuckets(c & 0xFF, bb);
    for (u32 r = 0; r < rn; ++r)
      for (u32 g = 0; g < gn; ++g)
        for (u32 b = 0; b < bn; ++b)
          candidates[rb[r] * 225 + gb[g] * 15 + bb[b]].push_back(u8(i));
  }
  if (!anyOpaque) {
    // No entry can show a colour: every key takes the transparent index.
    for (u32 k = 0; k < IMG_PAL_TRANSPARENT_KEY; ++k)
      inverse[k] = u8(transparent);
    return inverse;
  }

  // An empty bucket gets the opaque entry nearest its centre; on equal
  // distances the highest palette index.
  for (u32 bucket = 0; bucket < BUCKETS; ++bucket) {
    if (!candidates[bucket].empty())
      continue;
    u32 centre = (16 * (bucket / 225) + 16) << 16 | (16 * (bucket / 15 % 15) + 16) << 8 |
                 (16 * (bucket % 15) + 16);
    u32 best = 0, bestDistance = 0xFFFFFFFF;
    for (u32 i = 0; i < 256; ++i) {
      if ((palette[i] >> 24) < 128)
        continue;
      u32 d = IDistance(palette[i], centre);
      if (d <= bestDistance)
        best = i, bestDistance = d;
    }
    candidates[bucket].push_back(u8(best));
  }

  for (u32 key = 0; key < IMG_PAL_TRANSPARENT_KEY; ++key) {
    u32 r = ImgUp5(key >> 11), g = ImgUp6((key >> 5) & 63), b = ImgUp5(key & 31);
    u32 color = r << 16 | g << 8 | b;
    const std::vector<u8>& list = candidates[IBucketIndex(r, g, b)];
    u32 best = list[0], bestDistance = IDistance(palette[list[0]], color);
    for (size_t i = 1; i < list.size(); ++i) {
      u32 d = IDistance(palette[list[i]], color);
      if (d < bestDistance)
        best = list[i], bestDistance = d;
    }
    inverse[key] = u8(best);
  }
  return inverse;
}

void ImgPalFreeInverse(u8* inverse) {
  ASSERT(inverse);
  FREE(inverse);
}

bool ImgPalHasAlpha(const u32 palette[256]) {
  for (u32 i = 0; i < 256; ++i)
    if ((palette[i] >> 24) != 255)
      return true;
  return false;
}
