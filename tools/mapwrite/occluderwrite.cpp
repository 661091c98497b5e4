#include "tools/mapwrite/occluderwrite.h"

#include "engine/map/occluders/mapoccluders.h"
#include "engine/map/services/mschunk.h"

MapBytes MapWriteOccluders(const std::vector<MapWriteOccluder>& occluders) {
  TArray<u8> out;
  MsPut32(&out, MAP_OCCLUDERS_SIGNATURE);
  MsPut32(&out, MAP_OCCLUDERS_VERSION);
  MsChunkWrite(MAP_STAGE_STRIP, 0, 0, nullptr, &out);
  MsPut16(&out, u16(occluders.size()));
  for (const MapWriteOccluder& o : occluders) {
    MsPut8(&out, u8(o.points.size()));
    MsPut32(&out, o.value);
    for (const auto& p : o.points)
      for (float f : p)
        MsPutFloat(&out, f);
  }
  MsChunkWrite(MAP_STAGE_STRIP, MS_CHUNK_END, 0, nullptr, &out);
  return MapBytes(out.Ptr(), out.Ptr() + out.Count());
}
