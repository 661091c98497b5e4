// Fuzz target of completing the mip chain of a texture file, step by step
// as the download module drives it; a completed file must read back.
#include <cstddef>
#include <cstdint>

#include "base/os/errdump/ederror.h"
#include "engine/gr/img/imgfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFF)
    return 0;
  ImgAtexBloatParam* job = nullptr;
  ImgFileData out;
  u32 result = 0;
  do {
    result = ImgAtexBloat(u32(size), data, out, &job);
  } while (job);
  if (result) {
    ImgFileInfo info;
    ASSERT(ImgFileProbe(out.Ptr(), out.Count(), &info));
  }
  return 0;
}
