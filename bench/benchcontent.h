// The built content as the drawing benchmarks over the demo map "valley"
// load it: every file of the content's archive (its manifest names them) on
// the test disk's default archive, with the property context, the
// preference store and the simulated clock the frames run on. The program
// that includes it defines QV_CONTENT_ARCHIVE and QV_CONTENT_MANIFEST (the
// build folder's content/Qv.dat and Qv.manifest).
#pragma once

#include <cstdio>
#include <vector>

#include "base/rtl/exe/archsync.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "bench/benchdisk.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "game/param/param.h"
#include "game/pref/pref.h"

// Every file of the built content's archive under its base id; the map's
// base id from the manifest, 0 when the archive cannot be read.
inline u32 BenchLoadContent(BenchDisk* disk, std::vector<u8>* mapImage) {
  FILE* manifest = std::fopen(QV_CONTENT_MANIFEST, "r");
  if (!manifest)
    return 0;
  std::vector<u32> baseIds;
  u32 map = 0;
  char line[512];
  while (std::fgets(line, sizeof(line), manifest)) {
    u32 baseId = 0, fileId = 0;
    if (std::sscanf(line, "file %u %u", &baseId, &fileId) == 2)
      baseIds.push_back(baseId);
    else
      std::sscanf(line, "map = %u", &map);
  }
  std::fclose(manifest);
  CArchiveFileDevice device;
  if (device.Open(QV_CONTENT_ARCHIVE, false, SYS_OPEN_EXISTING) != 0)
    return 0;
  CArchiveSync sync;
  ArchiveOpenStatus status;
  if (!sync.Open(&device, false, nullptr, &status) || status != ARCHIVE_OPEN_LOADED)
    return 0;
  for (u32 baseId : baseIds) {
    TArray<u8> data;
    if (!sync.ReadData(baseId, 0, &data))
      continue;
    if (baseId == map)
      mapImage->assign(data.Ptr(), data.Ptr() + data.Count());
    disk->Store(baseId, data.Ptr(), data.Count());
  }
  sync.Close();
  return mapImage->empty() ? 0 : map;
}

// The content's map bloated into the default archive and created; false
// when any step fails.
inline bool BenchCreateContentMap(BenchDisk* disk, u32 map, const std::vector<u8>& image) {
  if (!map || !MapBloat(map, u32(image.size()), image.data(), nullptr, nullptr, 0))
    return false;
  disk->io.RunAll();
  char16_t name[3];
  FileIdToName(map, name);
  if (!MapCreate(std::u16string(name, 2).c_str(), 0, nullptr, 0))
    return false;
  disk->io.RunAll();
  return true;
}

// The property context with a simulated clock and the preference store.
struct BenchContext {
  PropContext* context = nullptr;
  BenchContext() {
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
    TimeUseSimulated();
    TimeSetSimulated(TIME_FILETIME_2001, 1000);
    RandomSeed(3, 5);
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot)
      GrTransformLoadIdentity(slot);
  }
  ~BenchContext() {
    TimeUseReal();
    PropContextSet(nullptr);
    PropContextDestroy(context);
  }
};
