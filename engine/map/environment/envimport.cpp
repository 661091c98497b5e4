// The Environment chunk reader: tables first, then environments decoded from
// their row references, then tags and polygons.
#include "engine/map/environment/envimport.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/bytes.h"
#include "base/rtl/mathutil.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/services/mschunk.h"

namespace {

constexpr u16 NO_NAME = 0xFFFF;
constexpr float HALF_PI = 1.5707964f;
constexpr float ANGLE_STEP = 0.024543693f;  // 2 pi / 256
constexpr u32 OVERRIDE_BITS[8] = {ENV_OVERRIDE_CLOUDS, ENV_OVERRIDE_BLOOM, ENV_OVERRIDE_FOG,
                                  ENV_OVERRIDE_LIGHT,  ENV_OVERRIDE_NAME,  ENV_OVERRIDE_SKY,
                                  ENV_OVERRIDE_WATER,  ENV_OVERRIDE_WIND};
constexpr u32 REFERENCE_BYTES = 16;
constexpr u32 REGION_BYTES = 32;
constexpr u32 TAG_BYTES = 5;

struct IImport {
  u32 skyRowBytes = 15;
  std::vector<const char16_t*> names;
  const u8* rows[8] = {};
  u32 rowCount[8] = {};
};

float IFrac(u8 b) {
  return float(b) / 256.0f;
}

// A file-name index: false when it lies beyond the list.
bool IName(const IImport& in, u16 index, const char16_t** out) {
  if (index == NO_NAME) {
    *out = nullptr;
    return true;
  }
  if (index >= in.names.size())
    return false;
  *out = in.names[index];
  return true;
}

void IColor(u8* out, const u8* bgr) {
  out[0] = bgr[0], out[1] = bgr[1], out[2] = bgr[2];
}

// Fills the record's groups from the rows its references name.
bool IDecode(const IImport& in, const u8* refs, EnvValues* v) {
  u32 flags = 0;
  const u8* row[8];
  for (u32 g = 0; g < 8; ++g) {
    const u16 index = ByteGet16(refs + 2 * g);
    if (index >= in.rowCount[g])
      return false;
    row[g] = in.rows[g] + size_t(index) * (g == 5 ? in.skyRowBytes : ENV_ROW_BYTES[g]);
    if (index)
      flags |= OVERRIDE_BITS[g];
  }
  const u8* r = row[0];
  v->cloud = {IFrac(r[0]), IFrac(r[1]), float(ByteGet32(r + 2)), float(r[6]) * 15.0f / 256.0f + 1.0f,
              IFrac(r[7]), nullptr};
  bool ok = IName(in, ByteGet16(r + 8), &v->cloud.texture);
  r = row[1];
  v->bloom.amount = IFrac(r[0]), v->bloom.rangeEnd = IFrac(r[1]), v->bloom.rangeStart = IFrac(r[2]);
  IColor(v->bloom.color, r + 3);
  r = row[2];
  IColor(v->fog.color, r);
  v->fog.fogStart = float(ByteGet32(r + 3));
  v->fog.fogEnd = float(ByteGet32(r + 7));
  v->fog.hazeStart = float(s32(ByteGet32(r + 11)));
  v->fog.hazeEnd = float(s32(ByteGet32(r + 15)));
  r = row[3];
  IColor(v->light.secondaryColor, r);
  v->light.secondaryIntensity = IFrac(r[3]);
  IColor(v->light.mainColor, r + 4);
  v->light.mainIntensity = IFrac(r[7]);
  ok = ok && IName(in, ByteGet16(row[4]), &v->name);
  r = row[5];
  v->sky.innerDomeScale = IFrac(r[0]);
  for (u32 i = 0; i < 3; ++i)
    ok = ok && IName(in, ByteGet16(r + 1 + 2 * i), &v->sky.textures[i]);
  ok = ok && IName(in, ByteGet16(r + 7), &v->sky.sunTexture);
  v->sky.hazeDistance = IFrac(r[9]);
  v->sky.scrollSpeed[0] = float(ByteGet16(r + 10)) / 32768.0f - 1.0f;
  v->sky.scrollSpeed[1] = float(ByteGet16(r + 12)) / 32768.0f - 1.0f;
  v->sky.sunSize = IFrac(r[14]);
  v->sky.hazeOffset = in.skyRowBytes == 16 ? IFrac(r[15]) : 0.0f;
  r = row[6];
  if (r[0] > 3)
    return false;
  v->water.kind = r[0];
  v->water.flags = ByteGet32(r + 1) & 7;
  v->water.height = ByteGetFloat(r + 5);
  for (u32 i = 0; i < 9; ++i)
    (&v->water.waveAmplitude)[i] = ByteGetFloat(r + 9 + 4 * i);
  std::memcpy(v->water.absorptionColor, r + 45, 4);
  std::memcpy(v->water.patternColor, r + 49, 4);
  ok = ok && IName(in, ByteGet16(r + 53), &v->water.patternFile);
  ok = ok && IName(in, ByteGet16(r + 55), &v->water.perturbationFile);
  r = row[7];
  float elevation = float(r[1]) * ANGLE_STEP;
  if (elevation > HALF_PI)
    elevation -= MATH_TWO_PI;
  v->wind = {float(r[0]) * ANGLE_STEP, elevation, IFrac(r[2]), float(r[3]) * 3.90625f};
  v->flags = flags;
  return ok;
}

bool IReadCount(const u8** cursor, const u8* end, u32 tag, u16* count) {
  return MsChunkRead(MAP_STAGE_STRIP, cursor, end, tag) && MsCursorGet16(cursor, end, count);
}

struct IRegionsOwner {
  TArray<EnvRecord*> regions{64};
  ~IRegionsOwner() {
    for (u32 i = 0; i < regions.Count(); ++i)
      delete regions[i];
  }
};

}  // namespace

MapEnvironment* EnvLoad(const float mapRect[4], u32 bytes, const u8* data,
                        const char16_t* names) {
  IImport in;
  for (const char16_t* name = names; name && *name; name += std::char_traits<char16_t>::length(name) + 1)
    in.names.push_back(name);
  const u8* cursor = data;
  const u8* end = data + bytes;
  u32 magic = 0, version = 0;
  if (!MsCursorGet32(&cursor, end, &magic) || !MsCursorGet32(&cursor, end, &version) ||
      magic != ENV_CHUNK_MAGIC || (version & 0xFFFF) != ENV_CHUNK_VERSION)
    return nullptr;
  if (version >> 16)
    in.skyRowBytes = 16;

  for (u32 g = 0; g < 8; ++g) {
    u16 count = 0;
    if (!IReadCount(&cursor, end, g, &count))
      return nullptr;
    const u32 rowBytes = g == 5 ? in.skyRowBytes : ENV_ROW_BYTES[g];
    in.rows[g] = MsCursorTake(&cursor, end, size_t(count) * rowBytes);
    if (!in.rows[g])
      return nullptr;
    in.rowCount[g] = count;
  }

  EnvValues global = EnvDefaultValues();
  const u8* record = nullptr;
  if (!MsChunkRead(MAP_STAGE_STRIP, &cursor, end, ENV_TAG_GLOBAL) ||
      !(record = MsCursorTake(&cursor, end, REFERENCE_BYTES + 1)) || !IDecode(in, record, &global))
    return nullptr;
  global.lightElevation = float(record[REFERENCE_BYTES]) * ANGLE_STEP;
  global.flags = ENV_OVERRIDE_ALL;

  IRegionsOwner owner;
  u16 count = 0;
  if (!IReadCount(&cursor, end, ENV_TAG_REGIONS, &count))
    return nullptr;
  for (u32 i = 0; i < count; ++i) {
    if (!(record = MsCursorTake(&cursor, end, REGION_BYTES)))
      return nullptr;
    auto* region = new EnvRecord;
    owner.regions.Push(region);
    region->values = global;
    if (!IDecode(in, record, &region->values))
      return nullptr;
    region->values.x = float(s32(ByteGet32(record + 16)));
    region->values.y = float(s32(ByteGet32(record + 20)));
    const float inner = float(ByteGet32(record + 24));
    const float outer = float(ByteGet32(record + 28));
    region->values.innerRadiusSq = inner * inner;
    region->values.outerRadiusSq = outer * outer;
  }

  TArray<EnvTag> tags(8);
  if (!IReadCount(&cursor, end, ENV_TAG_TAGS, &count) ||
      size_t(end - cursor) < size_t(count) * TAG_BYTES)
    return nullptr;
  for (u32 i = 0; i < count; ++i) {
    const u8* t = MsCursorTake(&cursor, end, TAG_BYTES);
    const u16 index = ByteGet16(t + 2);
    if (index != 0xFFFF && index >= owner.regions.Count())
      return nullptr;
    tags.Push({ByteGet16(t), index == 0xFFFF ? -1 : s32(index), u32(t[4] & ENV_TAG_INACTIVE)});
  }

  const u8* beforePolygons = cursor;
  if (IReadCount(&cursor, end, ENV_TAG_POLYGONS, &count)) {
    for (u32 i = 0; i < count; ++i) {
      u8 points = 0;
      u16 envIndex = 0;
      if (!MsCursorGet8(&cursor, end, &points) || !MsCursorGet16(&cursor, end, &envIndex) ||
          envIndex >= owner.regions.Count())
        return nullptr;
      const u8* p = MsCursorTake(&cursor, end, size_t(points) * 8);
      if (!p)
        return nullptr;
      EnvRecord* region = owner.regions[envIndex];
      for (u32 k = 0; k < 2u * points; ++k)
        region->polygon.Push(ByteGetFloat(p + 4 * k));
    }
    // A region with polygons is centred on the mean of all its points and its
    // outer radius reaches the farthest one. Done once all polygons are in,
    // so many polygons on one region cost no more than their points.
    for (u32 i = 0; i < owner.regions.Count(); ++i) {
      EnvRecord* region = owner.regions[i];
      const u32 n = region->polygon.Count() / 2;
      if (!n)
        continue;
      double cx = 0, cy = 0;
      for (u32 k = 0; k < n; ++k)
        cx += region->polygon[2 * k], cy += region->polygon[2 * k + 1];
      const float mx = float(cx / n), my = float(cy / n);
      float far = 0.0f;
      for (u32 k = 0; k < n; ++k) {
        const float dx = region->polygon[2 * k] - mx, dy = region->polygon[2 * k + 1] - my;
        far = std::max(far, dx * dx + dy * dy);
      }
      region->values.x = mx, region->values.y = my, region->values.outerRadiusSq = far;
    }
  } else {
    cursor = beforePolygons;
  }
  if (!MsChunkRead(MAP_STAGE_STRIP, &cursor, end, MS_CHUNK_END))
    return nullptr;
  return EnvCreate(mapRect, global, &owner.regions, tags);
}
