// The scene of the benchmarks over the full generated map: the device, the
// in-memory archive and disk that hold the map's files, the property
// context, and their teardown with the map and the models.
#pragma once

#include "base/rtl/propctx.h"
#include "bench/benchdevice.h"
#include "bench/benchdisk.h"

struct BenchMapScene : BenchDisk {
  HGrDevice device = nullptr;
  PropContext* context = nullptr;

  ~BenchMapScene() {
    Close();
    if (context) {
      PropContextSet(nullptr);
      PropContextDestroy(context);
    }
    if (device)
      HandleClose(device);
    WinShutdown();
  }
};
