// Fuzz target of the TGA reader.
#include "engine/gr/img/imgfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImgFuzzReader(data, size, &ImgTgaProbe, &ImgTgaRead);
  return 0;
}
