// Fuzz target of the stream unpacker: the first two bytes give the size of
// the trailer at the end of the rest.
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/exe/exestream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 0xFFFFFFFF)
    return 0;
  const u32 extraBytes = ByteGet16(data);
  std::vector<u8> stored(data + 2, data + size);
  TArray<u8> out;
  ExeStreamUnpack(stored.data(), u32(stored.size()), extraBytes, &out);
  return 0;
}
