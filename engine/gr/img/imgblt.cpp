#include "engine/gr/img/imgblt.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/img/imgmip.h"
#include "engine/gr/img/imgpal.h"

namespace {

u32 IBltKey(u32 destFormat, u32 sourceFormat, u32 bltFlags) {
  return (sourceFormat << 3 | destFormat) << 3 | bltFlags;
}

struct IBltTriple {
  u32 destFormat;
  u32 sourceFormat;
  u32 bltFlags;
};

// Registry key: the three fields; the hash is the record's key.
struct IBltRegistryKey {
  using Arg = IBltTriple;
  static IBltTriple Of(const ImgBlitter* b) {
    return {b->destFormat, b->sourceFormat, b->bltFlags};
  }
  static u32 Hash(const IBltTriple& t) { return IBltKey(t.destFormat, t.sourceFormat, t.bltFlags); }
  static bool Equal(const void* element, const void* key) {
    const ImgBlitter* b = static_cast<const ImgBlitter*>(element);
    const IBltTriple* t = static_cast<const IBltTriple*>(key);
    return b->destFormat == t->destFormat && b->sourceFormat == t->sourceFormat &&
           b->bltFlags == t->bltFlags;
  }
  static const void* Pointer(const IBltTriple& t) { return &t; }
};

using IBltRegistry = THashTable<ImgBlitter, IBltRegistryKey>;

// Built by the first registration, before main; read-only afterwards.
IBltRegistry& IRegistry() {
  static IBltRegistry s_registry;
  return s_registry;
}

u32 IBytesPerBlock(GrPixelFormat format) {
  Coord2u block;
  ImgFmtGetBlockSize(&block, format);
  return block.x * block.y * ImgFmtGetBitCount(format) / 8;
}

u32 ILog2(u32 side) {
  return side == 4 ? 2 : 0;
}

bool IPaletted(GrPixelFormat format) {
  return ImgFmtClassify(format) & IMG_FMT_PALETTED;
}

// Per-call resources of a dispatcher: the chosen passes, the scratch buffer
// of the two-pass route and the destination's inverse palette.
struct IBltCall {
  const ImgBlitter* passOne = nullptr;
  const ImgBlitter* passTwo = nullptr;
  u8* buffer = nullptr;
  u8* inverse = nullptr;
  const u32* destPalette = nullptr;
  const u32* sourcePalette = nullptr;

  ~IBltCall() {
    if (inverse)
      ImgPalFreeInverse(inverse);
    FREE(buffer);
  }

  // Returns false when no route exists.
  bool Prepare(GrPixelFormat destFormat, const u32* destPal, GrPixelFormat sourceFormat,
               const u32* sourcePal, u32 bltFlags, u32 maxWidth, u32 maxHeight) {
    destPalette = IPaletted(destFormat) ? destPal : nullptr;
    sourcePalette = IPaletted(sourceFormat) ? sourcePal : nullptr;
    if (IPaletted(destFormat))
      ASSERT(destPalette);
    if (IPaletted(sourceFormat))
      ASSERT(sourcePalette);
    ImgBltChoosePasses(destFormat, sourceFormat, bltFlags, destPalette == sourcePalette, &passOne,
                       &passTwo);
    if (!passOne)
      return false;
    if (passTwo) {
      u64 bytes = u64(maxWidth) * maxHeight * 4;
      if (bytes)
        buffer = static_cast<u8*>(ALLOC(bytes, 0));
    }
    if (destPalette)
      inverse = ImgPalCreateInverse(destPalette);
    return true;
  }

  void Run(u8* dest, u32 destPitch, const u8* source, u32 sourcePitch, const Coord2u& size) const {
    if (!passTwo) {
      passOne->Convert(dest, destPalette, inverse, destPitch, source, sourcePalette, sourcePitch,
                       &size);
      return;
    }
    u32 pitch = size.x * 4;
    passOne->Convert(buffer, nullptr, nullptr, pitch, source, sourcePalette, sourcePitch, &size);
    passTwo->Convert(dest, destPalette, inverse, destPitch, buffer, nullptr, pitch, &size);
  }

  u32 Passes() const { return passTwo ? 2 : 1; }
};

// Exact start of a rectangle at the current level, in blocks: whole + n / d.
struct IEdge {
  u64 whole;
  u64 n;
  u64 d;
  u32 shift;  // log2 of the block side

  void Halve() {
    if (whole & 1) {
      n += d;
      d *= 2;
    } else if (n) {
      d *= 2;
    }
    whole >>= 1;
  }
  u64 Convertible() const { return n ? whole + 1 : whole; }
  u64 Gap() const { return n ? d - n : 0; }
};

// Do the source and destination starts still line up after halving?
bool IEdgesAgree(const IEdge& dst, const IEdge& src) {
  u64 m = src.d * dst.d;
  if (((dst.n << dst.shift) * src.d) % m != ((src.n << src.shift) * dst.d) % m)
    return false;
  if (dst.shift || src.shift) {
    u64 a = (src.d * dst.n) << (src.shift < dst.shift ? dst.shift - src.shift : 0);
    u64 b = (src.n * dst.d) << (dst.shift < src.shift ? src.shift - dst.shift : 0);
    if (a % m != b % m)
      return false;
  }
  return true;
}

// The caller's pitches, or the natural ones computed into `natural`.
const u32* IPitchesOrNatural(const u32* pitches, GrPixelFormat format, u32 width, u32 levels,
                             u32* natural) {
  if (pitches)
    return pitches;
  ImgBltCalcPitches(format, width, levels, natural);
  return natural;
}

}  // namespace

ImgBlitter::~ImgBlitter() {
  if (m_link.IsLinked())
    m_link.Unlink();
}

CImgBlitterFn::CImgBlitterFn(GrPixelFormat dest, GrPixelFormat source, u32 flags, ImgConvertFn fn)
    : m_fn(fn) {
  ImgBltRegister(this, dest, source, flags);
}

void CImgBlitterFn::Convert(u8* destBits, const u32* destPalette, const u8* inverse, u32 destPitch,
                            const u8* sourceBits, const u32* sourcePalette, u32 sourcePitch,
                            const Coord2u* size) const {
  m_fn(destBits, destPalette, inverse, destPitch, sourceBits, sourcePalette, sourcePitch, size);
}

void ImgBltRegister(ImgBlitter* record, GrPixelFormat destFormat, GrPixelFormat sourceFormat,
                    u32 bltFlags) {
  record->destFormat = destFormat;
  record->sourceFormat = sourceFormat;
  record->bltFlags = bltFlags;
  record->key = IBltKey(destFormat, sourceFormat, bltFlags);
  IBltRegistry& registry = IRegistry();
  if (!registry.SlotCount()) {
    s32 linkOffset =
        s32(reinterpret_cast<char*>(&record->m_link) - reinterpret_cast<char*>(record));
    registry.SetLinkOffset(linkOffset, 8);
  }
  registry.Add(record);
}

const ImgBlitter* ImgBltFind(GrPixelFormat destFormat, GrPixelFormat sourceFormat, u32 bltFlags) {
  ImgConvLinkUncompressed();
  ImgConvLinkDxt();
  const IBltRegistry& registry = IRegistry();
  if (!registry.SlotCount())
    return nullptr;
  return registry.Find({destFormat, sourceFormat, bltFlags});
}

const ImgBlitter* ImgBltFind(const ImgBlitter& keyRecord) {
  return ImgBltFind(GrPixelFormat(keyRecord.destFormat), GrPixelFormat(keyRecord.sourceFormat),
                    keyRecord.bltFlags);
}

void ImgBltForEach(void (*fn)(const ImgBlitter& record, void* param), void* param) {
  ImgConvLinkUncompressed();
  ImgConvLinkDxt();
  const IBltRegistry& registry = IRegistry();
  for (const ImgBlitter* b = registry.Head(); b; b = registry.Next(b))
    fn(*b, param);
}

void ImgBltChoosePasses(GrPixelFormat destFormat, GrPixelFormat sourceFormat, u32 bltFlags,
                        bool palettesEqual, const ImgBlitter** passOne,
                        const ImgBlitter** passTwo) {
  *passOne = nullptr;
  *passTwo = nullptr;
  if (destFormat != sourceFormat || (bltFlags & GR_BLT_BLEND) || palettesEqual) {
    *passOne = ImgBltFind(destFormat, sourceFormat, bltFlags);
    if (*passOne)
      return;
  }
  *passOne = ImgBltFind(GR_FORMAT_ARGB_8888, sourceFormat, 0);
  *passTwo = ImgBltFind(destFormat, GR_FORMAT_ARGB_8888, bltFlags);
  ASSERT(*passOne);
  ASSERT(*passTwo);
  if (!*passOne || !*passTwo)
    *passOne = *passTwo = nullptr;
}

void ImgBltCalcPitches(GrPixelFormat format, u32 width, u32 levels, u32* pitches) {
  Coord2u block;
  ImgFmtGetBlockSize(&block, format);
  u32 bitCount = ImgFmtGetBitCount(format);
  for (u32 i = 0; i < levels; ++i) {
    u64 w = i < 32 ? std::max<u64>(1, width >> i) : 1;
    w = (w + block.x - 1) & ~u64(block.x - 1);
    pitches[i] = u32(w * block.y * bitCount / 8);
  }
}

void ImgBltLevels(u8* const* destBits, const u32* destPalette, GrPixelFormat destFormat,
                  const u32* destPitches, const u8* const* sourceBits, const u32* sourcePalette,
                  GrPixelFormat sourceFormat, const u32* sourcePitches, const Coord2u& dims,
                  u32 levels, u32 bltFlags, u32* outPasses) {
  ASSERT(levels < MAX_LEVEL_COUNT);
  if (levels >= MAX_LEVEL_COUNT)
    return;
  u32 destNatural[MAX_LEVEL_COUNT], sourceNatural[MAX_LEVEL_COUNT];
  destPitches = IPitchesOrNatural(destPitches, destFormat, dims.x, levels, destNatural);
  sourcePitches = IPitchesOrNatural(sourcePitches, sourceFormat, dims.x, levels, sourceNatural);
  // An image has no side of 0; such a call has nothing to convert (and no
  // room for the scratch pixels of a level walk).
  if (!dims.x || !dims.y)
    return;
  IBltCall call;
  if (!call.Prepare(destFormat, destPalette, sourceFormat, sourcePalette, bltFlags, dims.x, dims.y))
    return;
  for (u32 level = 0; level < levels; ++level) {
    ASSERT(destBits[level]);
    ASSERT(sourceBits[level]);
    Coord2u size = {std::max(1u, dims.x >> level), std::max(1u, dims.y >> level)};
    call.Run(destBits[level], destPitches[level], sourceBits[level], sourcePitches[level], size);
  }
  if (outPasses)
    *outPasses = call.Passes();
}

void ImgBltRegenerateRect(u8* const* destBits, GrPixelFormat destFormat, const Coord2u& destDims,
                          const u32* destPitches, const Coord2u& blockSize, u32 bytesPerBlock,
                          const Rect2u& rect, u32 level) {
  ASSERT(MathIsPow2(destDims.x));
  ASSERT(MathIsPow2(destDims.y));
  ASSERT(rect.x1 > rect.x0);
  ASSERT(rect.y1 > rect.y0);
  ASSERT(level);
  if (!level || rect.x1 <= rect.x0 || rect.y1 <= rect.y0)
    return;
  u8* levels[2] = {
      destBits[level - 1] +
          2 * (u64(rect.x0) * bytesPerBlock + u64(rect.y0) * destPitches[level - 1]),
      destBits[level] + u64(rect.x0) * bytesPerBlock + u64(rect.y0) * destPitches[level]};
  u32 aboveW = std::max(1u, destDims.x >> (level - 1));
  u32 aboveH = std::max(1u, destDims.y >> (level - 1));
  Coord2u size = {std::min(2 * (rect.x1 - rect.x0) * blockSize.x, aboveW),
                  std::min(2 * (rect.y1 - rect.y0) * blockSize.y, aboveH)};
  u32 pitches[2] = {destPitches[level - 1], destPitches[level]};
  ImgMipGenerate(levels, destFormat, size, pitches, 1, 2);
}

void ImgBlt(u8* const* destBits, const u32* destPalette, GrPixelFormat destFormat,
            const Coord2u& destPos, const Coord2u& destDims, const u32* destPitches,
            const u8* const* sourceBits, const u32* sourcePalette, GrPixelFormat sourceFormat,
            const Rect2u& sourceRect, const Coord2u& sourceDims, const u32* sourcePitches,
            u32 levels, u32 bltFlags, u32* outPasses) {
  ASSERT(MathIsPow2(destDims.x));
  ASSERT(MathIsPow2(destDims.y));
  ASSERT(MathIsPow2(sourceDims.x));
  ASSERT(MathIsPow2(sourceDims.y));
  ASSERT(destPos.x <= destDims.x);
  ASSERT(destPos.y <= destDims.y);
  ASSERT(sourceRect.x0 <= sourceDims.x);
  ASSERT(sourceRect.y0 <= sourceDims.y);
  ASSERT(sourceRect.x1 >= sourceRect.x0);
  ASSERT(sourceRect.y1 >= sourceRect.y0);
  ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_RGB) || !(bltFlags & GR_BLT_PRESERVE_DEST_ALPHA));
  ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_RGB) || (ImgFmtClassify(destFormat) & IMG_FMT_COLOR));
  ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_ALPHA) || (ImgFmtClassify(destFormat) & IMG_FMT_ALPHA));
  ASSERT(levels);
  ASSERT(levels < MAX_LEVEL_COUNT);
  if (!levels || levels >= MAX_LEVEL_COUNT || destPos.x > destDims.x || destPos.y > destDims.y ||
      sourceRect.x1 < sourceRect.x0 || sourceRect.y1 < sourceRect.y0)
    return;

  u32 width = std::min(sourceRect.x1 - sourceRect.x0, destDims.x - destPos.x);
  u32 height = std::min(sourceRect.y1 - sourceRect.y0, destDims.y - destPos.y);
  Rect2u destRect = {destPos.x, destPos.y, destPos.x + width, destPos.y + height};

  Coord2u destBlock, sourceBlock;
  ImgFmtGetBlockSize(&destBlock, destFormat);
  ImgFmtGetBlockSize(&sourceBlock, sourceFormat);
  u32 destBlockMaskX = destBlock.x - 1, destBlockMaskY = destBlock.y - 1;
  u32 sourceBlockMaskX = sourceBlock.x - 1, sourceBlockMaskY = sourceBlock.y - 1;
  ASSERT(!(destDims.x & destBlockMaskX));
  ASSERT(!(destDims.y & destBlockMaskY));
  ASSERT(!(sourceDims.x & sourceBlockMaskX));
  ASSERT(!(sourceDims.y & sourceBlockMaskY));
  ASSERT(!(destRect.x0 & destBlockMaskX));
  ASSERT(!(destRect.y0 & destBlockMaskY));
  ASSERT(!(destRect.x1 & destBlockMaskX));
  ASSERT(!(destRect.y1 & destBlockMaskY));
  ASSERT(!(sourceRect.x0 & sourceBlockMaskX));
  ASSERT(!(sourceRect.y0 & sourceBlockMaskY));
  ASSERT(!(sourceRect.x1 & sourceBlockMaskX));
  ASSERT(!(sourceRect.y1 & sourceBlockMaskY));

  IBltCall call;
  if (!call.Prepare(destFormat, destPalette, sourceFormat, sourcePalette, bltFlags, width, height))
    return;
  u32 destNatural[MAX_LEVEL_COUNT], sourceNatural[MAX_LEVEL_COUNT];
  destPitches = IPitchesOrNatural(destPitches, destFormat, destDims.x, levels, destNatural);
  sourcePitches =
      IPitchesOrNatural(sourcePitches, sourceFormat, sourceDims.x, levels, sourceNatural);
  u32 destBytes = IBytesPerBlock(destFormat), sourceBytes = IBytesPerBlock(sourceFormat);

  // Index 0 is x, 1 is y.
  u32 ds[2] = {ILog2(destBlock.x), ILog2(destBlock.y)};
  u32 ss[2] = {ILog2(sourceBlock.x), ILog2(sourceBlock.y)};
  IEdge dst[2] = {{destRect.x0 >> ds[0], 0, 1, ds[0]}, {destRect.y0 >> ds[1], 0, 1, ds[1]}};
  IEdge src[2] = {{sourceRect.x0 >> ss[0], 0, 1, ss[0]}, {sourceRect.y0 >> ss[1], 0, 1, ss[1]}};
  u64 ef[2] = {destRect.x1 >> ds[0], destRect.y1 >> ds[1]};
  u64 ec[2] = {ef[0], ef[1]};

  auto regenerate = [&](u64 x0, u64 y0, u64 x1, u64 y1, u32 level) {
    Rect2u rect = {u32(x0), u32(y0), u32(x1), u32(y1)};
    ImgBltRegenerateRect(destBits, destFormat, destDims, destPitches, destBlock, destBytes, rect,
                         level);
  };

  u32 level = 0;
  bool converting = true;
  while (converting) {
    u64 cd[2], cs[2];
    for (int a = 0; a < 2; ++a) {
      cd[a] = dst[a].Convertible();
      cs[a] = src[a].Convertible();
      u64 gd = dst[a].Gap(), gs = src[a].Gap();
      u64 dd = dst[a].d, sd = src[a].d;
      if (ss[a] < ds[a])
        cs[a] += ((gd * sd << (ds[a] - ss[a])) - gs * dd) / (sd * dd);
      else if (ds[a] < ss[a])
        cd[a] += ((gs * dd << (ss[a] - ds[a])) - gd * sd) / (sd * dd);
    }
    if (ef[0] <= cd[0] || ef[1] <= cd[1]) {
      ASSERT(level);
      break;
    }
    ASSERT(destBits[level]);
    ASSERT(sourceBits[level]);
    u8* dest = destBits[level] + cd[0] * destBytes + cd[1] * destPitches[level];
    const u8* source = sourceBits[level] + cs[0] * sourceBytes + cs[1] * sourcePitches[level];
    Coord2u size = {u32((ef[0] - cd[0]) << ds[0]), u32((ef[1] - cd[1]) << ds[1])};
    call.Run(dest, destPitches[level], source, sourcePitches[level], size);

    if (level) {
      u64 ix = dst[0].whole, iy = dst[1].whole;
      if (iy < cd[1])
        regenerate(ix, iy, ec[0], cd[1], level);
      if (ef[1] < ec[1])
        regenerate(ix, ef[1], ec[0], ec[1], level);
      if (ix < cd[0] && cd[1] < ef[1])
        regenerate(ix, cd[1], cd[0], ef[1], level);
      if (ef[0] < ec[0] && cd[1] < ef[1])
        regenerate(ef[0], cd[1], ec[0], ef[1], level);
    }

    if (++level == levels)
      break;
    for (int a = 0; a < 2; ++a) {
      dst[a].Halve();
      src[a].Halve();
      ef[a] >>= 1;
      ec[a] = (ec[a] + 1) >> 1;
    }
    converting = ef[0] > dst[0].whole && ef[1] > dst[1].whole && IEdgesAgree(dst[0], src[0]) &&
                 IEdgesAgree(dst[1], src[1]);
  }

  // The levels the rectangle no longer reaches in step with the source are
  // filtered down from the level above.
  for (; level < levels; ++level) {
    regenerate(dst[0].whole, dst[1].whole, ec[0], ec[1], level);
    for (int a = 0; a < 2; ++a) {
      dst[a].whole >>= 1;
      ec[a] = (ec[a] + 1) >> 1;
    }
  }
  if (outPasses)
    *outPasses = call.Passes();
}
