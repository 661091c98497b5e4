// Fuzz target of the PCX reader.
#include "engine/gr/img/imgfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImgFuzzReader(data, size, &ImgPcxProbe, &ImgPcxRead);
  return 0;
}
