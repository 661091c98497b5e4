#include "tools/mapwrite/zonewrite.h"

#include "engine/map/services/mschunk.h"
#include "engine/map/zones/zones.h"

namespace {

// A definition's three counts and its columns, each column whole.
void PutDefinition(const MapWriteZoneDef& def, TArray<u8>* out) {
  u32 models = 0;
  for (const MapWriteZoneLayer& layer : def.layers)
    models += u32(layer.models.size());
  MsPut32(out, u32(def.layers.size()));
  MsPut32(out, models);
  for (const MapWriteZoneLayer& l : def.layers) MsPut32(out, l.fadeClass);
  for (const MapWriteZoneLayer& l : def.layers) MsPutFloat(out, l.spacing);
  for (const MapWriteZoneLayer& l : def.layers) MsPutFloat(out, l.keepOut);
  for (const MapWriteZoneLayer& l : def.layers) MsPutFloat(out, l.density);
  for (const MapWriteZoneLayer& l : def.layers) MsPutFloat(out, l.scale);
  for (const MapWriteZoneLayer& l : def.layers) MsPut8(out, l.pattern);
  for (const MapWriteZoneLayer& l : def.layers) MsPut32(out, u32(l.models.size()));
  for (const MapWriteZoneLayer& l : def.layers)
    for (const MapWriteZoneModel& m : l.models)
      MsPutFloat(out, m.probability);
  for (const MapWriteZoneLayer& l : def.layers)
    for (const MapWriteZoneModel& m : l.models)
      MsPut32(out, m.flags);
}

void PutClusters(const MapWriteZoneValues& v, TArray<u8>* out) {
  MsPut8(out, u8(v.clusters.size()));
  for (const MapWriteZoneCluster& c : v.clusters)
    MsPut32(out, c.nameIndex);
  for (size_t i = 0; i < v.clusters.size(); i += 2) {
    const u8 high = i + 1 < v.clusters.size() ? v.clusters[i + 1].sizeCode : 0;
    MsPut8(out, u8((v.clusters[i].sizeCode & 0xF) | (high & 0xF) << 4));
  }
}

void PutVertices(const MapWriteZone& zone, TArray<u8>* out) {
  MsPut32(out, u32(zone.vertices.size()));
  for (const auto& vertex : zone.vertices) {
    MsPutFloat(out, vertex[0]);
    MsPutFloat(out, vertex[1]);
  }
}

MapBytes Bytes(const TArray<u8>& out) {
  return MapBytes(out.Ptr(), out.Ptr() + out.Count());
}

}  // namespace

MapBytes MapWriteZones(const MapWriteZoneValues& v) {
  TArray<u8> out;
  MsPut32(&out, ZONES_CHUNK_MAGIC);
  MsPut8(&out, u8(ZONES_CHUNK_VERSION));
  MsChunkWrite(MAP_STAGE_STRIP, 1, 0, nullptr, &out);
  MsPut32(&out, 0);
  MsPut32(&out, u32(v.defs.size()));
  for (const MapWriteZoneDef& def : v.defs) {
    MsPut32(&out, def.id);
    for (char16_t ch : def.name)
      MsPut16(&out, u16(ch));
    MsPut16(&out, 0);
    PutDefinition(def, &out);
  }
  // The cluster list and the end carry their sizes in both stages.
  u32 sizePos = 0;
  MsChunkWrite(MAP_STAGE_BLOAT, 2, 0, &sizePos, &out);
  PutClusters(v, &out);
  MsChunkFinish(MAP_STAGE_BLOAT, sizePos, &out);
  MsChunkWrite(MAP_STAGE_STRIP, 3, 0, nullptr, &out);
  MsPut32(&out, 0);
  MsPut32(&out, u32(v.zones.size()));
  for (const MapWriteZone& zone : v.zones) {
    MsPut32(&out, zone.defId);
    MsPut8(&out, zone.seed);
    MsPut16(&out, zone.altitudeCode);
    PutVertices(zone, &out);
  }
  MsChunkWrite(MAP_STAGE_BLOAT, MS_CHUNK_END, 0, nullptr, &out);
  return Bytes(out);
}

MapBytes MapWriteZonesBloated(const MapWriteZoneValues& v) {
  TArray<u8> out;
  MsPut32(&out, ZONES_CHUNK_MAGIC);
  MsPut32(&out, ZONES_CHUNK_VERSION);
  u32 sizePos = 0;
  MsChunkWrite(MAP_STAGE_BLOAT, 1, 0, &sizePos, &out);
  MsPut32(&out, u32(v.defs.size()));
  for (const MapWriteZoneDef& def : v.defs) {
    MsPut32(&out, def.id);
    PutDefinition(def, &out);
  }
  MsChunkFinish(MAP_STAGE_BLOAT, sizePos, &out);
  MsChunkWrite(MAP_STAGE_BLOAT, 2, 0, &sizePos, &out);
  PutClusters(v, &out);
  MsChunkFinish(MAP_STAGE_BLOAT, sizePos, &out);
  MsChunkWrite(MAP_STAGE_BLOAT, 3, 0, &sizePos, &out);
  MsPut32(&out, u32(v.zones.size()));
  for (const MapWriteZone& zone : v.zones) {
    MsPut32(&out, zone.defId);
    MsPut8(&out, zone.seed);
    MsPutFloat(&out, zone.altitude);
    PutVertices(zone, &out);
    MsPut32(&out, zone.coverageOffset);
    for (s32 value : zone.coverageRect)
      MsPut32(&out, u32(value));
  }
  MsChunkFinish(MAP_STAGE_BLOAT, sizePos, &out);
  MsChunkWrite(MAP_STAGE_BLOAT, 4, u32(v.coverage.size()), nullptr, &out);
  MsPutBytes(&out, v.coverage.data(), v.coverage.size());
  MsChunkWrite(MAP_STAGE_BLOAT, MS_CHUNK_END, 0, nullptr, &out);
  return Bytes(out);
}

std::vector<std::u16string> MapWriteZoneNames(const MapWriteZoneValues& v) {
  std::vector<std::u16string> names;
  for (const MapWriteZoneDef& def : v.defs)
    for (const MapWriteZoneLayer& layer : def.layers)
      for (const MapWriteZoneModel& model : layer.models)
        names.push_back(model.name);
  return names;
}
