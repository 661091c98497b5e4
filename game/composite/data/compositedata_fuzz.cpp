// Fuzz target: the composite data file's parser takes any bytes; a file it
// accepts answers every query without fault.
#include <cstddef>
#include <cstdint>

#include "game/composite/data/compositedata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20))
    return 0;
  if (CompositeDataParse(data, static_cast<u32>(size))) {
    const u32 records = CompositeDataGetRecordCount();
    for (u32 id = 1; id < records && id < 64; ++id) {
      CompositeDataGetItemClass(id);
      CompositeDataGetRecord(id);
    }
    for (u32 race = 0; race < 4; ++race) {
      u32 count = 0;
      const u16* ids = CompositeDataGetIdList(1, race, 1, &count);
      for (u32 i = 0; i < count; ++i)
        CompositeDataIsWearable(ids[i]);
    }
    TArray<u32> files;
    CompositeCollectAllFiles(&files);
  }
  CompositeDataClear();
  return 0;
}
