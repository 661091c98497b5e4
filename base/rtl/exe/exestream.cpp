#include "base/rtl/exe/exestream.h"

#include <algorithm>
#include <cstring>

#include "base/compress/compress.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/rtl/bytes.h"

namespace {

// Larger expanded sizes cannot be allocated: such a trailer is damaged.
constexpr u32 MAX_EXPANDED_BYTES = MAX_ALLOC - 1 - 64;

// The output buffer starts at a few times the stored size and grows as the
// data expand: the stated size is only an upper bound, never allocated up
// front, so a damaged trailer cannot claim memory the data never fill.
constexpr u64 INITIAL_EXPANSION = 4;
constexpr u64 INITIAL_EXTRA_BYTES = 64 * 1024;

}  // namespace

void ExeStreamPack(const void* data, u32 bytes, bool uncompressed, TArray<u8>* stored,
                   u16* extraBytes) {
  ASSERT(data || !bytes);
  stored->SetCount(bytes);
  *extraBytes = 0;
  if (uncompressed) {
    if (bytes)
      std::memcpy(stored->Ptr(), data, bytes);
    return;
  }
  u32 packed = bytes;
  if (bytes)
    CmpCompress(stored->Ptr(), &packed, data, bytes, nullptr, 0, 0);
  if (packed == bytes || bytes - packed < TRAILER_EXPANDED_SIZE_BYTES) {
    if (bytes)
      std::memcpy(stored->Ptr(), data, bytes);
    return;
  }
  u8* trailer = stored->Ptr() + packed;
  BytePut16(trailer, TRAILER_EXPANDED_SIZE_BYTES);
  BytePut16(trailer + 2, TRAILER_EXPANDED_SIZE);
  BytePut32(trailer + 4, bytes);
  stored->SetCount(packed + TRAILER_EXPANDED_SIZE_BYTES);
  *extraBytes = TRAILER_EXPANDED_SIZE_BYTES;
}

bool ExeTrailerParse(const u8* trailer, u32 extraBytes, bool* expand, u32* expandedBytes) {
  *expand = false;
  *expandedBytes = 0;
  u32 at = 0;
  while (at < extraBytes) {
    if (extraBytes - at < 4)
      return false;
    const u16 length = ByteGet16(trailer + at);
    const u16 type = ByteGet16(trailer + at + 2);
    if (length < 4 || length > extraBytes - at)
      return false;
    if (type == TRAILER_EXPANDED_SIZE) {
      if (length != TRAILER_EXPANDED_SIZE_BYTES)
        return false;
      const u8* p = trailer + at + 4;
      *expand = true;
      *expandedBytes = ByteGet32(p);
    } else if (type >= 0x8000) {
      return false;
    }
    at += length;
  }
  return true;
}

bool ExeStreamUnpack(const u8* stored, u32 bytes, u32 extraBytes, TArray<u8>* data) {
  if (extraBytes > bytes)
    return false;
  const u32 body = bytes - extraBytes;
  bool expand = false;
  u32 expanded = 0;
  if (!ExeTrailerParse(stored + body, extraBytes, &expand, &expanded))
    return false;
  if (!expand) {
    data->Assign(stored, body);
    return true;
  }
  if (expanded > MAX_EXPANDED_BYTES || body > expanded)
    return false;
  const u64 initial = std::min<u64>(expanded, INITIAL_EXPANSION * body + INITIAL_EXTRA_BYTES);
  return CmpDecompressGrowing(data, expanded, static_cast<u32>(initial), stored, body, nullptr, 0);
}
