// The compressed texture format: DXT levels whose fully transparent,
// constant-alpha and constant-colour blocks are coded as runs in a bit
// stream, the other block parts stored raw.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/img/imgbytes.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgflip.h"

namespace {

constexpr u32 ATEX_HEADER_BYTES = 12;
constexpr u32 ATEX_LEVEL_HEADER_BYTES = 8;
constexpr u32 ATEX_MIN_BYTES = 20;
constexpr u32 TERRAIN_BORDERS = 0xC0000003;
constexpr u32 ATEX_TERRAIN_SIZE = 256;
constexpr u32 ATEX_MAX_RUN = 18;

constexpr char s_formatCodes[8][5] = {"DXT1", "DXT2", "DXT3", "DXT4",
                                      "DXT5", "DXTA", "DXTL", "DXTN"};

// Block layout of a format: where its alpha and colour parts lie.
struct ILayout {
  u32 blockBytes;
  bool hasAlpha;
  bool hasColor;
  u32 colorOffset;
};

ILayout ILayoutOf(GrPixelFormat format) {
  switch (format) {
    case GR_FORMAT_DXT1:
      return {8, false, true, 0};
    case GR_FORMAT_DXTA:
      return {8, true, false, 0};
    default:
      return {16, true, true, 8};
  }
}

// Passes each format honours.
u32 IHonouredFlags(GrPixelFormat format) {
  switch (format) {
    case GR_FORMAT_DXT1:
      return ATEX_FLAG_TRANSPARENT | ATEX_FLAG_COLOR;
    case GR_FORMAT_DXT2:
    case GR_FORMAT_DXT3:
      return ATEX_FLAG_ALPHA4 | ATEX_FLAG_COLOR | ATEX_FLAG_TERRAIN_BORDERS;
    case GR_FORMAT_DXT4:
    case GR_FORMAT_DXT5:
    case GR_FORMAT_DXTL:
      return ATEX_FLAG_ALPHA8 | ATEX_FLAG_COLOR;
    case GR_FORMAT_DXTA:
      return ATEX_FLAG_ALPHA8;
    case GR_FORMAT_DXTN:
      return ATEX_FLAG_COLOR;
    default:
      return 0;
  }
}

struct IBlockGrid {
  u32 perRow;
  u32 rows;
  u32 count;
};

IBlockGrid IGrid(const Coord2u& levelDims) {
  u32 perRow = (levelDims.x + 3) / 4, rows = (levelDims.y + 3) / 4;
  return {perRow, rows, perRow * rows};
}

// One bit per block: the parts already settled.
class IBitmap {
 public:
  explicit IBitmap(u32 blocks) : m_words((blocks + 31) / 32) {}
  void Clear() { std::fill(m_words.begin(), m_words.end(), 0); }
  bool Test(u32 i) const { return (m_words[i / 32] >> (i % 32)) & 1; }
  void Set(u32 i) { m_words[i / 32] |= 1u << (i % 32); }

 private:
  std::vector<u32> m_words;
};

bool IIsBorder(u32 x, u32 y) {
  return ((TERRAIN_BORDERS >> (x % 32)) & 1) || ((TERRAIN_BORDERS >> (y % 32)) & 1);
}

bool ITerrainLevel(GrPixelFormat format, const Coord2u& levelDims) {
  return (format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3) &&
         levelDims.x == ATEX_TERRAIN_SIZE && levelDims.y == ATEX_TERRAIN_SIZE;
}

void IMarkBorders(const IBlockGrid& grid, IBitmap* alpha, IBitmap* color) {
  for (u32 y = 0; y < grid.rows; ++y)
    for (u32 x = 0; x < grid.perRow; ++x)
      if (IIsBorder(x, y)) {
        alpha->Set(y * grid.perRow + x);
        color->Set(y * grid.perRow + x);
      }
}

// Border blocks repeat the blocks next to them, mirrored away from the edge.
void IRebuildBorders(u8* level, const IBlockGrid& grid) {
  for (u32 y = 0; y < grid.rows; ++y) {
    for (u32 x = 0; x < grid.perRow; ++x) {
      if (!IIsBorder(x, y))
        continue;
      bool column = (TERRAIN_BORDERS >> (x % 32)) & 1;
      bool row = (TERRAIN_BORDERS >> (y % 32)) & 1;
      u32 sx = column ? x ^ 3 : x, sy = row ? y ^ 3 : y;
      u8* block = level + size_t(y * grid.perRow + x) * 16;
      memcpy(block, level + size_t(sy * grid.perRow + sx) * 16, 16);
      ImgFlipInBlockExplicit(block, {4, 4}, column, row);
    }
  }
}

// The run code: (code length, run length) by the next 6 bits.
struct IRunCode {
  u8 bits;
  u8 run;
};

constexpr IRunCode IRunCodeOf(u32 next6) {
  if (next6 & 0x20)
    return {1, 1};
  if (next6 & 0x10)
    return {2, 18};
  return {6, u8(17 - (next6 & 15))};
}

struct IRunTable {
  IRunCode entries[64];
  constexpr IRunTable() : entries() {
    for (u32 i = 0; i < 64; ++i)
      entries[i] = IRunCodeOf(i);
  }
};

constexpr IRunTable s_runTable;

// Reads the level data as 32-bit little-endian words, most significant bit
// first; everything past the last whole word reads as zero.
class IBitReader {
 public:
  IBitReader(const u8* data, u32 bytes) : m_data(data), m_words(bytes / 4) {}
  u32 Word(u32 index) const {
    return index < m_words ? ImgLoadLe32(m_data + size_t(index) * 4) : 0;
  }
  u32 Peek(u32 n) const {
    u64 window = u64(Word(u32(m_pos / 32))) << 32 | Word(u32(m_pos / 32) + 1);
    return u32((window << (m_pos % 32)) >> (64 - n));
  }
  u32 Read(u32 n) {
    u32 v = Peek(n);
    m_pos += n;
    return v;
  }
  void Skip(u32 n) { m_pos += n; }
  // The first whole word after the bits consumed.
  u64 NextWord() const { return (m_pos + 31) / 32; }

 private:
  const u8* m_data;
  u32 m_words;
  u64 m_pos = 0;
};

struct ILevelContext {
  GrPixelFormat format;
  Coord2u dims;
  ILayout layout;
  IBlockGrid grid;
  u8* level;
  IBitmap* alpha;
  IBitmap* color;
};

enum EIClass { CLASS_LEAVE, CLASS_FILL, CLASS_ZERO, CLASS_CONSTANT };

// Runs one pass over the blocks not yet marked in `done`.
template <class Fill>
void IReadPass(IBitReader& reader, const ILevelContext& ctx, const IBitmap& done, bool twoBitClass,
               Fill fill) {
  u32 index = 0;
  const u32 count = ctx.grid.count;
  while (index < count && done.Test(index))
    ++index;
  while (index < count) {
    IRunCode code = s_runTable.entries[reader.Peek(6)];
    reader.Skip(code.bits);
    EIClass cls;
    if (twoBitClass)
      cls = !reader.Read(1) ? CLASS_LEAVE : (reader.Read(1) ? CLASS_CONSTANT : CLASS_ZERO);
    else
      cls = reader.Read(1) ? CLASS_FILL : CLASS_LEAVE;
    for (u32 n = code.run; n && index < count; ++index) {
      if (done.Test(index))
        continue;
      if (cls != CLASS_LEAVE)
        fill(index, cls);
      --n;
    }
    while (index < count && done.Test(index))
      ++index;
  }
}

u8* IBlock(const ILevelContext& ctx, u32 index) {
  return ctx.level + size_t(index) * ctx.layout.blockBytes;
}

void IReadLevel(const u8* levelData, u32 dataBytes, u32 flags, const ILevelContext& ctx) {
  ctx.alpha->Clear();
  ctx.color->Clear();
  IBitReader reader(levelData, dataBytes);
  const u32 honoured = flags & IHonouredFlags(ctx.format);
  const bool terrain =
      (honoured & ATEX_FLAG_TERRAIN_BORDERS) && ITerrainLevel(ctx.format, ctx.dims);
  if (terrain)
    IMarkBorders(ctx.grid, ctx.alpha, ctx.color);

  if (honoured & ATEX_FLAG_TRANSPARENT) {
    IReadPass(reader, ctx, *ctx.color, false, [&](u32 i, EIClass) {
      u32 words[2] = {0xFFFFFFFE, 0xFFFFFFFF};
      memcpy(IBlock(ctx, i) + ctx.layout.colorOffset, words, 8);
      ctx.color->Set(i);
      ctx.alpha->Set(i);
    });
  }
  if (honoured & ATEX_FLAG_ALPHA4) {
    u32 v = reader.Read(4);
    IReadPass(reader, ctx, *ctx.alpha, true, [&](u32 i, EIClass cls) {
      memset(IBlock(ctx, i), cls == CLASS_ZERO ? 0 : int(v * 17), 8);
      ctx.alpha->Set(i);
    });
  }
  if (honoured & ATEX_FLAG_ALPHA8) {
    u32 v = reader.Read(8);
    IReadPass(reader, ctx, *ctx.alpha, true, [&](u32 i, EIClass cls) {
      u32 part[2] = {0, 0};
      if (cls == CLASS_CONSTANT)
        ImgDxtAlphaBlock(part, v);
      memcpy(IBlock(ctx, i), part, 8);
      ctx.alpha->Set(i);
    });
  }
  if (honoured & ATEX_FLAG_COLOR) {
    u32 rgb = reader.Read(24);
    u32 part[2];
    ImgDxtColorBlock(part, 0xFF000000 | rgb, ctx.format == GR_FORMAT_DXT1);
    IReadPass(reader, ctx, *ctx.color, false, [&](u32 i, EIClass) {
      memcpy(IBlock(ctx, i) + ctx.layout.colorOffset, part, 8);
      ctx.color->Set(i);
    });
  }

  u64 word = honoured & ~ATEX_FLAG_TERRAIN_BORDERS ? reader.NextWord() : 0;
  auto nextWord = [&]() {
    u32 v = word < 0xFFFFFFFFull ? reader.Word(u32(word)) : 0;
    ++word;
    return v;
  };
  if (ctx.layout.hasAlpha) {
    for (u32 i = 0; i < ctx.grid.count; ++i) {
      if (ctx.alpha->Test(i))
        continue;
      u32 part[2] = {nextWord(), nextWord()};
      memcpy(IBlock(ctx, i), part, 8);
    }
  }
  if (ctx.layout.hasColor) {
    for (u32 half = 0; half < 2; ++half)
      for (u32 i = 0; i < ctx.grid.count; ++i) {
        if (ctx.color->Test(i))
          continue;
        u32 v = nextWord();
        memcpy(IBlock(ctx, i) + ctx.layout.colorOffset + 4 * half, &v, 4);
      }
  }
  if (terrain)
    IRebuildBorders(ctx.level, ctx.grid);
}

// The fewest data bytes a level record can hold for its blocks. Every
// block is settled by the passes' runs (a run of at most 18 blocks costs at
// least 3 bits: a 2-bit run code and a 1-bit class), stored raw, or, in a
// terrain level, rebuilt from its neighbours. A shorter record cannot have
// been written for these dimensions: it only claims a large image in a few
// bytes.
u64 IMinLevelDataBytes(GrPixelFormat format, const Coord2u& levelDims, u32 flags) {
  u64 blocks = IGrid(levelDims).count;
  const u32 honoured = flags & IHonouredFlags(format);
  if ((honoured & ATEX_FLAG_TERRAIN_BORDERS) && ITerrainLevel(format, levelDims)) {
    // Per 32 blocks of a row or column, 4 are borders: the inner 28 x 28
    // of every 32 x 32 are stored.
    const u64 inner = u64(levelDims.x / 4) * 28 / 32;
    blocks = inner * inner;
  }
  if (!(honoured & ~ATEX_FLAG_TERRAIN_BORDERS))
    return blocks * ILayoutOf(format).blockBytes;
  const u64 runs = (blocks + ATEX_MAX_RUN - 1) / ATEX_MAX_RUN;
  return (runs * 3 + 7) / 8;
}

// ---- Writer ----

class IBitWriter {
 public:
  explicit IBitWriter(ImgFileData& out) : m_out(out) {}
  void Write(u32 value, u32 n) {
    for (u32 i = n; i-- > 0;) {
      m_pending = m_pending << 1 | ((value >> i) & 1);
      if (++m_used == 32) {
        ImgPutLe32(m_out, m_pending);
        m_pending = 0;
        m_used = 0;
      }
    }
  }
  void Flush() {
    if (m_used) {
      ImgPutLe32(m_out, m_pending << (32 - m_used));
      m_pending = 0;
      m_used = 0;
    }
  }

 private:
  ImgFileData& m_out;
  u32 m_pending = 0;
  u32 m_used = 0;
};

u32 IRunCodeBits(u32 run) {
  return run == 1 ? 1 : (run == ATEX_MAX_RUN ? 2 : 6);
}

void IWriteRunCode(IBitWriter& writer, u32 run) {
  if (run == 1)
    writer.Write(1, 1);
  else if (run == ATEX_MAX_RUN)
    writer.Write(1, 2);
  else
    writer.Write(17 - run, 6);
}

u32 IClassBits(EIClass cls, bool twoBitClass) {
  return twoBitClass ? (cls == CLASS_LEAVE ? 1 : 2) : 1;
}

void IWriteClass(IBitWriter& writer, EIClass cls, bool twoBitClass) {
  if (!twoBitClass)
    writer.Write(cls == CLASS_FILL ? 1 : 0, 1);
  else if (cls == CLASS_LEAVE)
    writer.Write(0, 1);
  else
    writer.Write(cls == CLASS_CONSTANT ? 3 : 2, 2);
}

// Classes of the unmarked blocks, in order.
struct IClassified {
  std::vector<u32> blocks;
  std::vector<EIClass> classes;
};

// Decides whether a pass pays for itself and, when it does, writes its
// header value and runs and marks what it fills.
bool IWritePass(IBitWriter& writer, const IClassified& c, u32 headerBits, u32 headerValue,
                bool twoBitClass, u32* flags, u32 flag) {
  u64 cost = headerBits, gain = 0;
  const size_t n = c.blocks.size();
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && j - i < ATEX_MAX_RUN && c.classes[j] == c.classes[i])
      ++j;
    cost += IRunCodeBits(u32(j - i)) + IClassBits(c.classes[i], twoBitClass);
    if (c.classes[i] != CLASS_LEAVE)
      gain += 64 * (j - i);
    i = j;
  }
  if (cost >= gain)
    return false;
  *flags |= flag;
  writer.Write(headerValue, headerBits);
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && j - i < ATEX_MAX_RUN && c.classes[j] == c.classes[i])
      ++j;
    IWriteRunCode(writer, u32(j - i));
    IWriteClass(writer, c.classes[i], twoBitClass);
    i = j;
  }
  return true;
}

// The most frequent non-zero value; on equal counts the one that reached
// the top count first.
template <u32 N>
u32 IBestValue(const std::vector<s32>& values) {
  u32 counts[N] = {};
  u32 best = 0, bestCount = 0;
  for (s32 v : values) {
    if (v <= 0)
      continue;
    if (++counts[v] > bestCount) {
      best = u32(v);
      bestCount = counts[v];
    }
  }
  return best;
}

// Alpha pass: every unmarked block's constant alpha (-1 when not constant).
void IWriteAlphaPass(IBitWriter& writer, const ILevelContext& ctx, bool interp, u32* flags) {
  IClassified c;
  std::vector<s32> values;
  for (u32 i = 0; i < ctx.grid.count; ++i) {
    if (ctx.alpha->Test(i))
      continue;
    const u8* part = IBlock(ctx, i);
    s32 value = -1;
    if (interp) {
      u32 word = ImgLoadLe32(part + 4);
      static const u32 s_patterns[8] = {0x00000000, 0x24924924, 0x49249249, 0x6DB6DB6D,
                                        0x92492492, 0xB6DB6DB6, 0xDB6DB6DB, 0xFFFFFFFF};
      bool constant = part[2] == part[5] && part[3] == part[6] &&
                      std::find(s_patterns, s_patterns + 8, word) != s_patterns + 8;
      if (constant) {
        u32 palette[8];
        ImgDxtInterpAlphaPalette(palette, part[0], part[1]);
        value = s32(palette[ImgDxtInterpAlphaIndices(part) & 7]);
      }
    } else {
      u64 bits;
      memcpy(&bits, part, 8);
      u32 first = bits & 15;
      bool constant = true;
      for (u32 p = 1; p < 16 && constant; ++p)
        constant = ((bits >> (4 * p)) & 15) == first;
      if (constant)
        value = s32(first);
    }
    c.blocks.push_back(i);
    values.push_back(value);
  }
  u32 best = interp ? IBestValue<256>(values) : IBestValue<16>(values);
  ASSERT(interp || best <= 15);
  for (s32 v : values)
    c.classes.push_back(v == 0 ? CLASS_ZERO
                               : (best && v == s32(best) ? CLASS_CONSTANT : CLASS_LEAVE));
  if (!IWritePass(writer, c, interp ? 8 : 4, best, true, flags,
                  interp ? ATEX_FLAG_ALPHA8 : ATEX_FLAG_ALPHA4))
    return;
  for (size_t k = 0; k < c.blocks.size(); ++k)
    if (c.classes[k] != CLASS_LEAVE)
      ctx.alpha->Set(c.blocks[k]);
}

void IWriteTransparentPass(IBitWriter& writer, const ILevelContext& ctx, u32* flags) {
  IClassified c;
  for (u32 i = 0; i < ctx.grid.count; ++i) {
    if (ctx.color->Test(i))
      continue;
    const u8* part = IBlock(ctx, i) + ctx.layout.colorOffset;
    u32 w0 = ImgLoadLe32(part), w1 = ImgLoadLe32(part + 4);
    bool fill = w1 == 0xFFFFFFFF && (w0 >> 16) >= (w0 & 0xFFFF);
    c.blocks.push_back(i);
    c.classes.push_back(fill ? CLASS_FILL : CLASS_LEAVE);
  }
  if (!IWritePass(writer, c, 0, 0, false, flags, ATEX_FLAG_TRANSPARENT))
    return;
  for (size_t k = 0; k < c.blocks.size(); ++k)
    if (c.classes[k] == CLASS_FILL) {
      ctx.color->Set(c.blocks[k]);
      ctx.alpha->Set(c.blocks[k]);
    }
}

// The 24-bit colour a constant colour part shows.
u32 IPartColor(const u32 part[2]) {
  u32 palette[4];
  ImgDxtColorPalette(palette, part[0] & 0xFFFF, part[0] >> 16, true);
  return palette[part[1] & 3];
}

void IWriteColorPass(IBitWriter& writer, const ILevelContext& ctx, u32* flags) {
  IClassified c;
  std::vector<s64> colors;
  for (u32 i = 0; i < ctx.grid.count; ++i) {
    if (ctx.color->Test(i))
      continue;
    const u8* part = IBlock(ctx, i) + ctx.layout.colorOffset;
    u32 words[2] = {ImgLoadLe32(part), ImgLoadLe32(part + 4)};
    s64 color = -1;
    u32 idx = words[1] & 3;
    if (words[1] == idx * 0x55555555u) {
      u32 value = IPartColor(words);
      if (value >> 24)
        color = value & 0xFFFFFF;
    }
    c.blocks.push_back(i);
    colors.push_back(color);
  }
  std::vector<u32> sorted;
  for (s64 v : colors)
    if (v >= 0)
      sorted.push_back(u32(v));
  if (sorted.empty())
    return;
  std::sort(sorted.begin(), sorted.end());
  u32 best = sorted[0], bestCount = 0;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i])
      ++j;
    if (j - i > bestCount) {
      best = sorted[i];
      bestCount = u32(j - i);
    }
    i = j;
  }
  for (s64 v : colors)
    c.classes.push_back(v == s64(best) ? CLASS_FILL : CLASS_LEAVE);
  // The colour written is one whose constant part reproduces it.
  u32 header = best;
  for (u32 step = 0; step < 8; ++step) {
    u32 part[2];
    ImgDxtColorBlock(part, 0xFF000000 | header, ctx.format == GR_FORMAT_DXT1);
    u32 decoded = IPartColor(part) & 0xFFFFFF;
    if (decoded == header)
      break;
    header = decoded;
  }
  if (!IWritePass(writer, c, 24, header, false, flags, ATEX_FLAG_COLOR))
    return;
  for (size_t k = 0; k < c.blocks.size(); ++k)
    if (c.classes[k] == CLASS_FILL)
      ctx.color->Set(c.blocks[k]);
}

void IWriteLevel(ImgFileData& out, const ILevelContext& ctx, bool terrain) {
  const u32 start = out.Count();
  ImgPutLe32(out, 0);
  ImgPutLe32(out, 0);
  ctx.alpha->Clear();
  ctx.color->Clear();
  u32 flags = 0;
  if (terrain) {
    flags |= ATEX_FLAG_TERRAIN_BORDERS;
    IMarkBorders(ctx.grid, ctx.alpha, ctx.color);
  }
  IBitWriter writer(out);
  const u32 honoured = IHonouredFlags(ctx.format);
  if (honoured & ATEX_FLAG_TRANSPARENT)
    IWriteTransparentPass(writer, ctx, &flags);
  if (honoured & ATEX_FLAG_ALPHA4)
    IWriteAlphaPass(writer, ctx, false, &flags);
  if (honoured & ATEX_FLAG_ALPHA8)
    IWriteAlphaPass(writer, ctx, true, &flags);
  if (honoured & ATEX_FLAG_COLOR)
    IWriteColorPass(writer, ctx, &flags);
  writer.Flush();
  if (ctx.layout.hasAlpha)
    for (u32 i = 0; i < ctx.grid.count; ++i)
      if (!ctx.alpha->Test(i))
        ImgPutBytes(out, IBlock(ctx, i), 8);
  if (ctx.layout.hasColor)
    for (u32 half = 0; half < 2; ++half)
      for (u32 i = 0; i < ctx.grid.count; ++i)
        if (!ctx.color->Test(i))
          ImgPutBytes(out, IBlock(ctx, i) + ctx.layout.colorOffset + 4 * half, 4);
  ImgStoreLe32(out.Ptr() + start, out.Count() - start);
  ImgStoreLe32(out.Ptr() + start + 4, flags);
}

}  // namespace

bool ImgAtexProbe(const u8* data, u32 bytes, ImgFileInfo* info) {
  if (!data || bytes < ATEX_MIN_BYTES)
    return false;
  u32 signature = ImgLoadLe32(data);
  if (signature != IMG_ATEX_SIGNATURE && signature != IMG_ATTX_SIGNATURE)
    return false;
  u32 code = 0;
  while (code < 8 && memcmp(data + 4, s_formatCodes[code], 4))
    ++code;
  if (code == 8)
    return false;
  Coord2u dims = {ImgLoadLe16(data + 8), ImgLoadLe16(data + 10)};
  if (!dims.x || !dims.y || !ImgFileDimsAllowed(dims, "ATEX"))
    return false;
  const GrPixelFormat format = GrPixelFormat(GR_FORMAT_DXT1 + code);
  u32 offset = ATEX_HEADER_BYTES, levels = 0;
  for (u32 n = 0; offset != bytes && n < 32 && ((dims.x >> n) || (dims.y >> n)); ++n) {
    if (bytes - offset < ATEX_LEVEL_HEADER_BYTES)
      return false;
    u32 recordBytes = ImgLoadLe32(data + offset), flags = ImgLoadLe32(data + offset + 4);
    if (recordBytes < 9 || recordBytes > bytes - offset || flags >= 32)
      return false;
    const u64 needed = IMinLevelDataBytes(format, ImgCalcLevelDims(dims, n), flags);
    if (recordBytes - ATEX_LEVEL_HEADER_BYTES < needed) {
      LogPrintfAnsi(2, "Image: ATEX level %u holds %u bytes, at least %llu needed", n,
                    recordBytes - ATEX_LEVEL_HEADER_BYTES, static_cast<unsigned long long>(needed));
      return false;
    }
    ++levels;
    offset += recordBytes;
  }
  if (!levels)
    return false;
  info->format = format;
  info->dims = dims;
  info->levels = levels;
  return true;
}

bool ImgAtexRead(const u8* data, u32 bytes, const ImgFileInfo& info, u8* const* levels,
                 u32* palette) {
  ASSERT(!palette);
  ImgFileInfo probed;
  if (!ImgAtexProbe(data, bytes, &probed) || probed.format != info.format ||
      probed.dims.x != info.dims.x || probed.dims.y != info.dims.y || info.levels > probed.levels)
    return false;
  const IBlockGrid grid0 = IGrid(info.dims);
  IBitmap alpha(grid0.count), color(grid0.count);
  u32 offset = ATEX_HEADER_BYTES;
  for (u32 n = 0; n < info.levels; ++n) {
    u32 recordBytes = ImgLoadLe32(data + offset), flags = ImgLoadLe32(data + offset + 4);
    const Coord2u levelDims = ImgCalcLevelDims(info.dims, n);
    ILevelContext ctx = {
        info.format, levelDims, ILayoutOf(info.format), IGrid(levelDims), levels[n],
        &alpha,      &color};
    IReadLevel(data + offset + ATEX_LEVEL_HEADER_BYTES, recordBytes - ATEX_LEVEL_HEADER_BYTES,
               flags, ctx);
    offset += recordBytes;
  }
  return true;
}

u32 ImgAtexWrite(const u8* const* levels, GrPixelFormat format, const Coord2u& dims, u32 levelCount,
                 u32 signature, ImgFileData& fileData) {
  if (format >= GR_FORMATS || !(ImgFmtClassify(format) & IMG_FMT_COMPRESSED) || dims.x >= 65536 ||
      dims.y >= 65536 || !levelCount)
    return 0;
  ImgFileData out(65536);
  ImgPutLe32(out, signature);
  ImgPutBytes(out, s_formatCodes[format - GR_FORMAT_DXT1], 4);
  ImgPutLe16(out, dims.x);
  ImgPutLe16(out, dims.y);
  const IBlockGrid grid0 = IGrid(dims);
  IBitmap alpha(grid0.count), color(grid0.count);
  for (u32 n = 0; n < levelCount; ++n) {
    const Coord2u levelDims = ImgCalcLevelDims(dims, n);
    ILevelContext ctx = {
        format, levelDims, ILayoutOf(format), IGrid(levelDims), const_cast<u8*>(levels[n]),
        &alpha, &color};
    bool terrain = signature == IMG_ATTX_SIGNATURE && n == 0 && ITerrainLevel(format, levelDims);
    IWriteLevel(out, ctx, terrain);
  }
  ImgReplaceFileData(fileData, out);
  return 1;
}
