// Fuzz target of the PSD reader.
#include "engine/gr/img/imgfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImgFuzzReader(data, size, &ImgPsdProbe, &ImgPsdRead);
  return 0;
}
