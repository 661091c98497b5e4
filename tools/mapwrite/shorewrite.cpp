#include "tools/mapwrite/shorewrite.h"

#include "engine/map/services/mschunk.h"
#include "engine/map/shore/mapshore.h"

MapBytes MapWriteShore(const std::vector<MapWriteShoreChain>& chains) {
  TArray<u8> out;
  MsPut32(&out, MAP_SHORE_SIGNATURE);
  MsPut32(&out, MAP_SHORE_VERSION);
  MsPut32(&out, u32(chains.size()));
  for (const MapWriteShoreChain& c : chains) {
    MsPut32(&out, c.loop ? MAP_SHORE_LOOP : 0);
    MsPutFloat(&out, c.height);
    MsPutFloat(&out, c.opacity);
    MsPutFloat(&out, c.frequency);
    MsPut32(&out, u32(c.points.size()));
    for (const auto& p : c.points) {
      MsPutFloat(&out, p[0]);
      MsPutFloat(&out, p[1]);
    }
    MsPut32(&out, c.texture);
  }
  MsChunkWrite(MAP_STAGE_BLOAT, MS_CHUNK_END, 0, nullptr, &out);
  return MapBytes(out.Ptr(), out.Ptr() + out.Count());
}
