// The scene of the benchmarks over the full generated map: the device, the
// in-memory archive and disk that hold the map's files, the property
// context, and their teardown with the map and the models.
#pragma once

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "bench/benchdevice.h"
#include "engine/map/map.h"
#include "engine/model/mdlapi.h"

struct BenchMapScene {
  ExeIoTest::CTestIo io;
  HGrDevice device = nullptr;
  HArchive archive = nullptr;
  PropContext* context = nullptr;

  // Opens the disk's game archive as the default one.
  bool OpenArchive() {
    archive = FileOpenArchive(u"/game/Qv.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (!archive)
      return false;
    FileSetDefaultArchive(archive);
    return true;
  }

  ~BenchMapScene() {
    if (MapIsCreated())
      MapDestroy();
    ModelDestroyAll();
    io.RunAll();
    if (archive)
      HandleClose(archive);
    io.RunAll();
    if (context) {
      PropContextSet(nullptr);
      PropContextDestroy(context);
    }
    if (device)
      HandleClose(device);
    WinShutdown();
  }
};
