// Fuzz target of opening a chunk container and reading its chunks back.
#include <vector>

#include "base/rtl/bytes.h"
#include "base/services/riff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFF)
    return 0;
  std::vector<u8> image(data, data + size);
  RiffGetType(u32(size), image.data());
  HRiff riff = RiffOpen(0, u32(size), image.data());
  if (!riff)
    return 0;
  // Every id named at a 4-byte step, present or not.
  for (size_t at = RIFF_HEADER_BYTES; at + 4 <= size; at += 4) {
    const u32 id = ByteGet32(image.data() + at);
    u32 bytes = 0;
    if (const void* chunk = RiffLockChunk(riff, id, &bytes)) {
      volatile u8 sink = static_cast<const u8*>(chunk)[bytes - 1];
      (void)sink;
      RiffUnlockChunk(riff, id);
    }
  }
  TArray<u8> out;
  RiffWrite(riff, &out);
  HandleClose(riff);
  return 0;
}
