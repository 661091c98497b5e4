#include "tools/mapwrite/soundwrite.h"

#include "base/rtl/array.h"
#include "engine/map/mapchunk.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/sound/mapsound.h"

MapBytes MapWriteSound(const MapWriteSoundValues& v) {
  TArray<u8> out(256);
  MsPut32(&out, v.magic);
  MsPut32(&out, v.version);
  MsChunkWrite(MAP_STAGE_STRIP, MAP_SOUND_TAG_DEFAULTS, 0, nullptr, &out);
  MsPut16(&out, v.defaultA);
  MsPut16(&out, v.defaultB);
  MsChunkWrite(MAP_STAGE_STRIP, MAP_SOUND_TAG_SOURCES, 0, nullptr, &out);
  MsPut16(&out, u16(v.sources.size()));
  for (const MapWriteSoundSource& s : v.sources) {
    MsPut16(&out, s.soundA);
    MsPut16(&out, s.soundB);
    MsPutFloat(&out, s.x);
    MsPutFloat(&out, s.y);
    MsPut32(&out, s.inner);
    MsPut32(&out, s.outer);
    MsPut32(&out, s.middle);
  }
  MsChunkWrite(MAP_STAGE_STRIP, MS_CHUNK_END, 0, nullptr, &out);
  return MapBytes(out.Ptr(), out.Ptr() + out.Count());
}
