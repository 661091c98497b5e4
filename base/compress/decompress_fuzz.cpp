// Fuzz target of the expander: plain and delta streams. The first two bytes
// give the expanded size, the next two the size of the older data that
// follow; the rest is the stream.
#include <cstring>
#include <vector>

#include "base/compress/compress.h"
#include "base/rtl/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4)
    return 0;
  const u32 outputBytes = ByteGet16(data);
  u32 oldBytes = ByteGet16(data + 2);
  data += 4;
  size -= 4;
  if (oldBytes > size)
    oldBytes = u32(size);
  // Separate buffers so that the sanitizer sees any access past their ends.
  std::vector<u8> old(data, data + oldBytes);
  std::vector<u8> stream(data + oldBytes, data + size);
  std::vector<u8> output(outputBytes);
  CmpDecompress(output.data(), outputBytes, stream.data(), u32(stream.size()),
                oldBytes ? old.data() : nullptr, oldBytes);
  return 0;
}
