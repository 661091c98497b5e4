// Fuzz target of the DCX reader.
#include "engine/gr/img/imgfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImgFuzzReader(data, size, &ImgDcxProbe, &ImgDcxRead);
  return 0;
}
