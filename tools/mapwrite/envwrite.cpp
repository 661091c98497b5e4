#include "tools/mapwrite/envwrite.h"

#include <bit>

#include "base/rtl/array.h"
#include "engine/map/environment/envimport.h"
#include "engine/map/services/mschunk.h"

namespace {

void EnvPut16(MapBytes* out, u16 v) {
  out->push_back(u8(v)), out->push_back(u8(v >> 8));
}
void EnvPut32(MapBytes* out, u32 v) {
  EnvPut16(out, u16(v)), EnvPut16(out, u16(v >> 16));
}
void Tag(MapBytes* out, u32 tag) {
  out->push_back(u8(tag));  // Stripped form: the tag byte alone
}

}  // namespace

MapBytes MapWriteEnvCloudRow(u8 opacity, u8 fadeBand, u32 altitude, u8 scale, u8 speed,
                             u16 texture) {
  MapBytes row{opacity, fadeBand};
  EnvPut32(&row, altitude);
  row.push_back(scale), row.push_back(speed);
  EnvPut16(&row, texture);
  return row;
}

MapBytes MapWriteEnvFogRow(const std::array<u8, 3>& bgr, u32 fogStart, u32 fogEnd,
                           s32 hazeStart, s32 hazeEnd) {
  MapBytes row(bgr.begin(), bgr.end());
  EnvPut32(&row, fogStart), EnvPut32(&row, fogEnd), EnvPut32(&row, u32(hazeStart)), EnvPut32(&row, u32(hazeEnd));
  return row;
}

MapBytes MapWriteEnvWaterRow(u8 kind, u32 flags, float height, u16 patternFile,
                             u16 perturbationFile) {
  MapBytes row{kind};
  EnvPut32(&row, flags);
  EnvPut32(&row, std::bit_cast<u32>(height));
  for (u32 i = 0; i < 9; ++i)
    EnvPut32(&row, std::bit_cast<u32>(1.0f));
  for (u32 i = 0; i < 8; ++i)
    row.push_back(u8(0x80));
  EnvPut16(&row, patternFile), EnvPut16(&row, perturbationFile);
  return row;
}

MapBytes MapWriteEnvWindRow(u8 azimuth, u8 elevation, u8 gust, u8 speed) {
  return {azimuth, elevation, gust, speed};
}

MapBytes MapWriteEnvZeroRow(u32 table, u32 version) {
  const u32 bytes = table == 5 && (version >> 16) ? 16 : ENV_ROW_BYTES[table];
  MapBytes row(bytes, 0);
  // File-name fields hold "none".
  auto none = [&row](u32 at) { row[at] = row[at + 1] = 0xFF; };
  if (table == 0)
    none(8);
  if (table == 4)
    none(0);
  if (table == 5)
    none(1), none(3), none(5), none(7);
  if (table == 6)
    none(53), none(55);
  return row;
}

MapWriteEnvValues MapWriteEnvMinimal() {
  MapWriteEnvValues v;
  for (u32 t = 0; t < 8; ++t)
    v.tables[t].push_back(MapWriteEnvZeroRow(t, v.version));
  return v;
}

MapBytes MapWriteEnvironment(const MapWriteEnvValues& v) {
  MapBytes out;
  EnvPut32(&out, ENV_CHUNK_MAGIC);
  EnvPut32(&out, v.version);
  for (u32 t = 0; t < 8; ++t) {
    Tag(&out, t);
    EnvPut16(&out, u16(v.tables[t].size()));
    for (const MapBytes& row : v.tables[t])
      out.insert(out.end(), row.begin(), row.end());
  }
  Tag(&out, ENV_TAG_GLOBAL);
  for (u16 r : v.globalRefs)
    EnvPut16(&out, r);
  out.push_back(v.lightElevation);
  Tag(&out, ENV_TAG_REGIONS);
  EnvPut16(&out, u16(v.regions.size()));
  for (const MapWriteEnvRegion& r : v.regions) {
    for (u16 ref : r.refs)
      EnvPut16(&out, ref);
    EnvPut32(&out, u32(r.x)), EnvPut32(&out, u32(r.y)), EnvPut32(&out, r.innerRadius),
        EnvPut32(&out, r.outerRadius);
  }
  Tag(&out, ENV_TAG_TAGS);
  EnvPut16(&out, u16(v.tags.size()));
  for (const MapWriteEnvTag& t : v.tags) {
    EnvPut16(&out, t.tag), EnvPut16(&out, t.envIndex);
    out.push_back(t.flags);
  }
  if (v.polygons) {
    Tag(&out, ENV_TAG_POLYGONS);
    EnvPut16(&out, u16(v.polygons->size()));
    for (const MapWriteEnvPolygon& p : *v.polygons) {
      out.push_back(u8(p.points.size()));
      EnvPut16(&out, p.envIndex);
      for (const auto& point : p.points)
        EnvPut32(&out, std::bit_cast<u32>(point[0])), EnvPut32(&out, std::bit_cast<u32>(point[1]));
    }
  }
  Tag(&out, MS_CHUNK_END);
  return out;
}
