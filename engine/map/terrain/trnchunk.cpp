#include "engine/map/terrain/trnchunk.h"

#include <cstring>

#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/map/terrain/trncodec.h"

namespace ITerrain {
namespace {

float GetF32(const u8* p) {
  u32 bits = ByteGet32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

void PutF32(u8* p, float f) {
  u32 bits;
  std::memcpy(&bits, &f, 4);
  BytePut32(p, bits);
}

}  // namespace

bool TrnReadBloatedHeader(const u8* p, size_t length, TrnChunkHeader* out) {
  if (length < TERRAIN_BLOATED_HEADER_BYTES)
    return false;
  out->dims = {ByteGet32(p), ByteGet32(p + 4)};
  out->viewDistance = GetF32(p + 8);
  out->lightAngle = GetF32(p + 12);
  out->shadowColor = ByteGet16(p + 16);
  out->ambient = GetF32(p + 18);
  out->diffuse = GetF32(p + 22);
  return true;
}

void TrnWriteBloatedHeader(const TrnChunkHeader& h, u8 out[TERRAIN_BLOATED_HEADER_BYTES]) {
  BytePut32(out, h.dims.x);
  BytePut32(out + 4, h.dims.y);
  PutF32(out + 8, h.viewDistance);
  PutF32(out + 12, h.lightAngle);
  BytePut16(out + 16, h.shadowColor);
  PutF32(out + 18, h.ambient);
  PutF32(out + 22, h.diffuse);
}

float TrnLightAngleFromCode(u32 code) {
  return static_cast<float>(static_cast<double>(code) * 282.74334716796875 / 45720.0);
}

bool TrnReadStrippedHeader(const u8* p, size_t length, TrnChunkHeader* out) {
  if (length < TERRAIN_STRIPPED_HEADER_BYTES)
    return false;
  u32 packed = ByteGet32(p);
  if (((packed >> 6) & 3) != 2 || ((packed >> 8) & 0xFF) != 96) {
    LogPrintfAnsi(2, "Terrain: stripped header 0x%08x has the wrong fixed bits", packed);
    return false;
  }
  out->viewDistance = static_cast<float>(packed & 0x3F) * 3072.0f;
  out->dims = {((packed >> 24) + 1) * 32, (((packed >> 16) & 0xFF) + 1) * 32};
  out->lightAngle = TrnLightAngleFromCode(p[4]);
  out->shadowColor = ByteGet16(p + 5);
  out->ambient = static_cast<float>(p[7]) * 2.0f / 255.0f;
  out->diffuse = static_cast<float>(p[8]) * 2.0f / 255.0f;
  return true;
}

bool TrnValidateHeader(const TrnChunkHeader& h) {
  bool ok = h.dims.x != 0 && h.dims.y != 0 && h.dims.x <= 4096 && h.dims.y <= 4096 &&
            h.dims.x % 32 == 0 && h.dims.y % 32 == 0;
  if (!ok) {
    LogPrintfAnsi(2, "Terrain: refused terrain size %u x %u cells", h.dims.x, h.dims.y);
    return false;
  }
  if (!(h.viewDistance >= 0) || !(h.lightAngle >= 0) || !(h.lightAngle <= 1.5707964f)) {
    LogPrintfAnsi(2, "Terrain: refused view distance %g or light angle %g", h.viewDistance,
                  h.lightAngle);
    return false;
  }
  return true;
}

bool TrnReadPackedList(const u8** cursor, const u8* end, std::vector<u8>* values) {
  if (*cursor >= end)
    return false;
  CTrnBitReader reader;
  size_t available = static_cast<size_t>(end - *cursor);
  reader.Init(*cursor, available);
  u32 count = reader.Read(8);
  values->clear();
  if (count != 0) {
    u32 width = reader.Read(3);
    size_t bits = 8 + 3 + static_cast<size_t>(count) * width;
    if (width == 0 || (bits + 7) / 8 > available) {
      LogPrintfAnsi(2, "Terrain: packed list of %u values, %u bits each, refused", count, width);
      return false;
    }
    values->resize(count);
    for (u32 i = 0; i < count; ++i)
      (*values)[i] = static_cast<u8>(reader.Read(width));
  }
  reader.AlignToByte();
  *cursor += reader.BytesConsumed();
  return true;
}

long TrnFindBadTileId(const u8* ids, size_t count, u32 tileCount) {
  for (size_t i = 0; i < count; ++i)
    if (ids[i] >= tileCount)
      return static_cast<long>(i);
  return -1;
}

}  // namespace ITerrain
