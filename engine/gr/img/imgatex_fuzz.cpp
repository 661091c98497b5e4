// Fuzz target of the texture format reader and of completing a mip chain.
#include "engine/gr/img/imgfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImgFuzzReader(data, size, &ImgAtexProbe, &ImgAtexRead);
  ImgFileInfo info;
  if (size <= 0xFFFFFFFF && ImgAtexProbe(data, u32(size), &info) &&
      u64(info.dims.x) * info.dims.y <= (1u << 20)) {
    ImgFileData out;
    ImgAtexBloat(u32(size), data, out, nullptr);
  }
  return 0;
}
