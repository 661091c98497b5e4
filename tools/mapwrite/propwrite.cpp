#include "tools/mapwrite/propwrite.h"

#include "base/rtl/array.h"
#include "engine/map/services/mschunk.h"

namespace {

MapBytes IBytes(const TArray<u8>& out) {
  return MapBytes(out.Ptr(), out.Ptr() + out.Count());
}

void IPutVec(TArray<u8>* out, const PropVec3& v) {
  MsPutFloat(out, v.x);
  MsPutFloat(out, v.y);
  MsPutFloat(out, v.z);
}

void IPutPairs(TArray<u8>* out, const std::vector<MapWritePropPair>& pairs) {
  for (const MapWritePropPair& p : pairs) {
    MsPut16(out, p.first);
    MsPut16(out, p.second);
  }
}

}  // namespace

MapBytes MapWritePropsStripped(const MapWritePropsStrippedValues& values) {
  constexpr u32 S = MAP_STAGE_STRIP;
  TArray<u8> out;
  MsPut32(&out, PROPS_CHUNK_MAGIC);
  MsPut8(&out, values.version);
  MsChunkWrite(S, 0, 0, nullptr, &out);
  MsPut16(&out, u16(values.props.size()));
  for (const MapWritePropStripped& p : values.props) {
    MsPut16(&out, p.name);
    MsPutFloat(&out, p.x);
    MsPutFloat(&out, p.y);
    MsPutFloat(&out, p.z);
    for (u8 a : p.angles)
      MsPut8(&out, a);
    MsPut8(&out, p.scaleCode);
    MsPut8(&out, p.flags);
    MsPut8(&out, u8(p.points.size()));
    for (const auto& point : p.points) {
      MsPut16(&out, u16(point[0]));
      MsPut16(&out, u16(point[1]));
    }
  }
  MsChunkWrite(S, 4, 0, nullptr, &out);
  MsPut16(&out, u16(values.ids.size()));
  IPutPairs(&out, values.ids);
  if (values.textures) {
    MsChunkWrite(S, 6, 0, nullptr, &out);
    MsPut8(&out, 0);
    MsPut16(&out, u16(values.textures->size()));
    IPutPairs(&out, *values.textures);
  }
  MsChunkWrite(S, MS_CHUNK_END, 0, nullptr, &out);
  return IBytes(out);
}

MapBytes MapWritePropsBloated(const MapWritePropsBloatedValues& values) {
  constexpr u32 B = MAP_STAGE_BLOAT;
  TArray<u8> out;
  MsPut32(&out, PROPS_CHUNK_MAGIC);
  MsPut8(&out, values.version);
  u32 at = 0;
  MsChunkWrite(B, 0, 0, &at, &out);
  MsPut16(&out, u16(values.props.size()));
  for (const MapWritePropBloated& p : values.props) {
    MsPut16(&out, p.name);
    IPutVec(&out, p.position);
    IPutVec(&out, p.up);
    IPutVec(&out, p.forward);
    MsPutFloat(&out, p.scale);
    MsPutFloat(&out, p.radius);
    MsPut8(&out, p.flags);
    MsPut8(&out, u8(p.points.size()));
    for (const PropPoint2& point : p.points) {
      MsPutFloat(&out, point.x);
      MsPutFloat(&out, point.y);
    }
  }
  MsChunkFinish(B, at, &out);
  MsChunkWrite(B, 1, 0, &at, &out);
  MsPut32(&out, u32(values.collision.size()));
  for (const PropCollisionPoint& p : values.collision) {
    IPutVec(&out, {p.x, p.y, p.z});
    MsPut32(&out, p.group);
    MsPut32(&out, p.flags);
    MsPut16(&out, p.portal);
    MsPut16(&out, p.portalGroup);
  }
  MsChunkFinish(B, at, &out);
  MsChunkWrite(B, 2, 0, &at, &out);
  MsPut32(&out, u32(values.groups.size()));
  for (u16 g : values.groups)
    MsPut16(&out, g);
  MsChunkFinish(B, at, &out);
  MsChunkWrite(B, 3, 0, &at, &out);
  MsPut32(&out, u32(values.portals.size()));
  for (const PropPoint2& p : values.portals) {
    MsPutFloat(&out, p.x);
    MsPutFloat(&out, p.y);
  }
  MsChunkFinish(B, at, &out);
  MsChunkWrite(B, 4, 0, &at, &out);
  MsPut16(&out, u16(values.ids.size()));
  IPutPairs(&out, values.ids);
  MsChunkFinish(B, at, &out);
  if (values.textures) {
    MsChunkWrite(B, 6, 0, &at, &out);
    MsPut8(&out, values.texturesLeadByte);
    MsPut16(&out, u16(values.textures->size()));
    IPutPairs(&out, *values.textures);
    MsChunkFinish(B, at, &out);
  }
  MsChunkWrite(B, MS_CHUNK_END, 0, nullptr, &out);
  return IBytes(out);
}
