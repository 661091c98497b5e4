// The test disk of the benchmarks that load a map: its game archive as the
// default one, the files stored into it, and the teardown of the map and the
// models before the archive closes.
#pragma once

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "engine/map/map.h"
#include "engine/model/mdlapi.h"

// The archive of the test disk, set as the default.
struct BenchDisk {
  ExeIoTest::CTestIo io;
  HArchive archive = nullptr;

  bool Open() {
    archive = FileOpenArchive(u"/game/Qv.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (archive)
      FileSetDefaultArchive(archive);
    return archive != nullptr;
  }
  void Store(u32 fileId, const u8* data, u32 bytes) {
    HFile file = FileOpenArchiveId(archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
    if (!file)
      return;
    FileWrite(file, data, bytes);
    HandleClose(file);
    io.RunAll();
  }
  // Destroys the map and the models, then closes the archive; the
  // destructor does it unless it was done before.
  void Close() {
    closed = true;
    if (MapIsCreated())
      MapDestroy();
    ModelDestroyAll();
    io.RunAll();
    if (archive)
      HandleClose(archive);
    io.RunAll();
  }
  ~BenchDisk() {
    if (!closed)
      Close();
  }

 private:
  bool closed = false;
};
