// Fuzz target of the DDS readers: the first surface, and six cube faces.
#include "engine/gr/img/imgfuzz.h"

namespace {

bool IProbe(const u8* data, u32 bytes, ImgFileInfo* info) {
  return ImgDdsProbe(data, bytes, info, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ImgFuzzReader(data, size, &IProbe, &ImgDdsReadLevels);
  ImgFileInfo info;
  u32 surface = 0;
  if (size > 0xFFFFFFFF || !ImgDdsProbe(data, u32(size), &info, &surface) ||
      surface != IMG_DDS_SURFACE_CUBE)
    return 0;
  u64 bytes = 0;
  for (u32 level = 0; level < info.levels; ++level)
    bytes += ImgCalcFormatLevelSize(info.format, info.dims, level);
  if (bytes * 6 > IMG_FUZZ_MAX_BYTES)
    return 0;
  u8*** faces = ImgMemAllocCube(info.format, info.dims, info.levels);
  if (faces) {
    ImgDdsRead(data, u32(size), info, faces);
    MemFree(faces);
  }
  return 0;
}
