// Fuzz target of the bit reader: the first byte of every pair of input bytes
// is a field width, the whole input is the stream.
#include "base/services/bitio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFF)
    return 0;
  BitReader reader;
  BitReaderInit(&reader, data, u32(size));
  for (size_t i = 0; i < size + 8; i += 2) {
    const u32 bits = i < size ? data[i] % 33 : 32;
    BitReaderRead(&reader, bits);
    BitReaderBytesUsed(&reader);
    if (BitReaderIsDone(&reader))
      break;
  }
  return 0;
}
