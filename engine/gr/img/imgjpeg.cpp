// JPEG output of screenshots: one XRGB 8888 level at quality 95.
#include "base/os/errdump/ederror.h"
#include "engine/gr/img/imgbytes.h"
#include "engine/gr/img/imgfile.h"
#include "platform/jpeg/jpeg.h"

namespace {

constexpr int IMG_JPEG_QUALITY = 95;

void IAppend(void* context, const void* data, size_t bytes) {
  ImgPutBytes(*static_cast<ImgFileData*>(context), data, u32(bytes));
}

}  // namespace

u32 ImgJpegEncode(const u8* const* levels, const u32* palette, GrPixelFormat format,
                  const Coord2u& dims, u32 levelCount, ImgFileData& fileData) {
  if (format != GR_FORMAT_XRGB_8888 || levelCount != 1 || (!dims.x && !dims.y))
    return 0;
  if (u64(dims.x) * 4 > 0xFFFFFFFF)
    return 0;
  fileData.Clear();
  return JpegEncodeBgrx(levels[0], dims.x, dims.y, dims.x * 4, IMG_JPEG_QUALITY, &IAppend,
                        &fileData)
             ? 1
             : 0;
}
