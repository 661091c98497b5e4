// Fuzz target of the BMP reader.
#include "engine/gr/img/imgfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImgFuzzReader(data, size, &ImgBmpProbe, &ImgBmpRead);
  return 0;
}
