// Fuzz target of the expander: plain and delta streams. First byte even: the
// next two bytes give the expanded size, the two after them the size of the
// older data that follow; the rest is the stream. Odd: the rest after four
// bytes is compressed (against its first half as older data when the second
// byte is odd), one byte of the stream is changed as the third and fourth
// bytes say, and the result is expanded and, when it was left as it was,
// compared with the source.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/compress/compress.h"
#include "base/rtl/bytes.h"

namespace {

void IRaw(const u8* data, size_t size) {
  if (size < 4)
    return;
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
}

void IDamaged(const u8* data, size_t size) {
  if (size < 4 || size > 0x100000)
    return;
  const bool delta = data[0] & 1;
  const u32 position = data[1] | data[2] << 8;
  const u8 change = data[3];
  std::vector<u8> source(data + 4, data + size);
  if (source.empty())
    return;
  std::vector<u8> old;
  if (delta)
    old.assign(source.begin(), source.begin() + source.size() / 2);
  std::vector<u8> stream(source.size());
  u32 streamBytes = 0;
  CmpCompress(stream.data(), &streamBytes, source.data(), u32(source.size()),
              old.empty() ? nullptr : old.data(), u32(old.size()), 0);
  stream.resize(streamBytes);
  if (streamBytes && change)
    stream[position % streamBytes] ^= change;
  std::vector<u8> output(source.size());
  const bool ok = CmpDecompress(output.data(), u32(output.size()), stream.data(), streamBytes,
                                old.empty() ? nullptr : old.data(), u32(old.size()));
  if (!change && (!ok || output != source))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  if (data[0] & 1)
    IDamaged(data + 1, size - 1);
  else
    IRaw(data + 1, size - 1);
  return 0;
}
