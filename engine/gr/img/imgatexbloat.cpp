// Completing the mip chain of a downloaded texture: the file is read, its
// missing levels are scaled in ARGB 8888 one per step, converted back into
// the texture's format and the whole chain is written as a new file.
#include <algorithm>

#include "base/os/exe/memory.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "engine/gr/img/imgscale.h"

struct ImgAtexBloatParam {
  u8** bits;
  GrPixelFormat format;
  Coord2u dims;
  u32 levelsProvided;
  u32 levelCount;
  u32 nextScaleLevel;
  u32 nextConvertLevel;
  u8** argbBits;
};

namespace {

constexpr float IMG_ATEX_BLOAT_SHARPNESS = 1.0f;

void IFree(ImgAtexBloatParam* param) {
  if (param->argbBits != param->bits)
    FREE(param->argbBits);
  FREE(param->bits);
  FREE(param);
}

// The first step: read the file and have the image in ARGB 8888.
bool IStart(ImgAtexBloatParam* param, u32 bytes, const u8* data) {
  ImgFileInfo info;
  if (!ImgFileProbe(data, bytes, &info))
    return false;
  param->format = info.format;
  param->dims = info.dims;
  param->levelCount = ImgCalcLevelCount(info.dims);
  // Levels past the first are kept as they came, whatever the format.
  param->levelsProvided = std::min(info.levels, param->levelCount);
  param->bits = ImgMemAlloc(info.format, info.dims, param->levelCount, nullptr);
  if (!param->bits || (info.format == GR_FORMAT_P_8) ||
      !ImgFileReadLevels(data, bytes, {info.format, info.dims, param->levelsProvided}, param->bits,
                         nullptr))
    return false;
  param->nextScaleLevel = param->nextConvertLevel = param->levelsProvided;
  if (param->format == GR_FORMAT_ARGB_8888) {
    param->argbBits = param->bits;
    return true;
  }
  param->argbBits = ImgMemAlloc(GR_FORMAT_ARGB_8888, info.dims, param->levelCount, nullptr);
  if (!param->argbBits)
    return false;
  // Level by level: a file may provide more levels than one converter call
  // takes.
  for (u32 level = 0; level < param->levelsProvided; ++level)
    ImgBltLevels(param->argbBits + level, nullptr, GR_FORMAT_ARGB_8888, nullptr,
                 param->bits + level, nullptr, param->format, nullptr,
                 ImgCalcLevelDims(param->dims, level), 1, 0, nullptr);
  return true;
}

// One step after the first; false when the file has been written.
bool IStep(ImgAtexBloatParam* param, ImgFileData& fileData, u32* result) {
  if (param->nextScaleLevel < param->levelCount) {
    u32 level = param->nextScaleLevel++;
    ImgScaleBicubic(reinterpret_cast<u32*>(param->argbBits[level]),
                    ImgCalcLevelDims(param->dims, level),
                    reinterpret_cast<const u32*>(param->argbBits[level - 1]),
                    ImgCalcLevelDims(param->dims, level - 1), IMG_ATEX_BLOAT_SHARPNESS);
    return true;
  }
  if (param->format != GR_FORMAT_ARGB_8888 && param->nextConvertLevel < param->levelCount) {
    u32 level = param->nextConvertLevel++;
    ImgBltLevels(param->bits + level, nullptr, param->format, nullptr, param->argbBits + level,
                 nullptr, GR_FORMAT_ARGB_8888, nullptr, ImgCalcLevelDims(param->dims, level), 1, 0,
                 nullptr);
    return true;
  }
  *result = ImgFileWrite(fileData, "atex", param->bits, nullptr, param->format, param->dims,
                         param->levelCount);
  return false;
}

}  // namespace

u32 ImgAtexBloat(u32 bytes, const u8* data, ImgFileData& fileData, ImgAtexBloatParam** job) {
  ImgAtexBloatParam* param = job ? *job : nullptr;
  if (!param) {
    param = static_cast<ImgAtexBloatParam*>(ALLOCZERO(sizeof(ImgAtexBloatParam)));
    if (!IStart(param, bytes, data)) {
      IFree(param);
      if (job)
        *job = nullptr;
      return 0;
    }
    if (job) {
      *job = param;
      return 1;
    }
  }
  u32 result = 0;
  while (IStep(param, fileData, &result)) {
    if (job)
      return 1;
  }
  IFree(param);
  if (job)
    *job = nullptr;
  return result;
}
