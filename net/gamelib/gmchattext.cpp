#include "net/gamelib/gmchattext.h"

#include "base/os/errdump/ederror.h"
#include "base/rtl/char.h"

namespace {

constexpr int BLOCK_CONTROLS = 0;
constexpr int BLOCK_IDEOGRAPHS = 11;

struct IChatMasks {
  u32 blocks;
  u8 ideographs;
};

// Rows 0..6 are the territories; row 7 allows everything.
constexpr IChatMasks CHAT_MASKS[8] = {
    {0x1E, 0x00},    {0x17C76, 0x03}, {0x1E, 0x00},    {0x16A76, 0x10},
    {0x1E9FE, 0x0C}, {0x16856, 0xC0}, {0x16856, 0xC0}, {0xFFFFFFFF, 0xFF},
};

// The block of the previous character, so runs of one script cost one lookup.
struct IBlockCache {
  char16_t lo = 1;
  char16_t hi = 0;
  int block = -1;
};
thread_local IBlockCache s_cache;

// Block ranges for the cache (same table as CharGetRangeIndex).
constexpr char16_t BLOCK_RANGES[CHAR_RANGES][2] = {
    {0x0000, 0x001F}, {0x0020, 0x007E}, {0x00A1, 0x017F}, {0x0391, 0x045F}, {0x2010, 0x20B5},
    {0x2100, 0x266A}, {0x3000, 0x301F}, {0x3041, 0x3094}, {0x30A1, 0x30FE}, {0x3105, 0x3129},
    {0x3131, 0x318E}, {0x4E00, 0x9FA5}, {0xAC00, 0xD7A3}, {0xF900, 0xFA6A}, {0xFF01, 0xFF64},
    {0xFF65, 0xFF9F}, {0xFFE0, 0xFFE6},
};

int IGetBlock(char16_t ch) {
  const IBlockCache cache = s_cache;
  if (ch >= cache.lo && ch <= cache.hi)
    return cache.block;
  const int block = CharGetRangeIndex(ch);
  if (block >= 0)
    s_cache = {BLOCK_RANGES[block][0], BLOCK_RANGES[block][1], block};
  return block;
}

}  // namespace

int GmChatTextFormat(char16_t* dst, const char16_t* src, u32 maxDstChars, s32 territory,
                     int unrestricted, u32* failureFlags) {
  ASSERT(dst);
  ASSERT(maxDstChars);
  ASSERT(src);
  ASSERT(failureFlags);
  *failureFlags = 0;
  u32 row = 7;
  if (!unrestricted)
    row = (territory >= 0 && territory <= 7) ? static_cast<u32>(territory) : 0;
  const IChatMasks masks = CHAT_MASKS[row];
  bool terminated = false;
  for (u32 i = 0; i < maxDstChars; ++i) {
    const char16_t ch = src[i];
    dst[i] = ch;
    if (!ch) {
      terminated = true;
      break;
    }
    const int block = IGetBlock(ch);
    if (block < 0 || block == BLOCK_CONTROLS) {
      dst[i] = u'#';
      *failureFlags |= GM_CHAT_FAILURE_CONTROL;
    } else if (block == BLOCK_IDEOGRAPHS) {
      if (!(masks.ideographs & CharCjkTableValue(ch))) {
        dst[i] = u'#';
        *failureFlags |= GM_CHAT_FAILURE_SCRIPT;
      }
    } else if (!(masks.blocks & (1u << block))) {
      dst[i] = u'#';
      *failureFlags |= GM_CHAT_FAILURE_SCRIPT;
    }
  }
  if (!terminated) {
    dst[maxDstChars - 1] = 0;
    *failureFlags |= GM_CHAT_FAILURE_TOO_LONG;
  }
  return *failureFlags ? GM_CHAT_TEXT_INVALID : 0;
}
