// Drawing tests of the agent view: the headless device with the model
// clock running, every transform identity and, where a test stores files,
// a data archive of its own; a small picture maker for their textures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/model/mdlapi.h"

class AvDrawTest : public DxCoreTest {
 protected:
  // The device of the size, the clock and the identity transforms; with an
  // archive path, a fresh archive as the default one. False when the test
  // is skipped or setting up failed.
  bool OpenScene(u32 width, u32 height, const char16_t* archivePath = nullptr) {
    if (!SetUpDevice(width, height))
      return false;
    clock.Begin();
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot) GrTransformLoadIdentity(slot);
    if (archivePath) {
      archive = FileOpenArchive(archivePath, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
      EXPECT_NE(archive, nullptr);
      if (!archive)
        return false;
      FileSetDefaultArchive(archive);
    }
    return true;
  }
  // After the test's own shutdowns: the map and models go, the clock stops,
  // the device and the archive close.
  void CloseScene() {
    if (clock.context) {
      MapDestroy();
      ModelDestroyAll();
      clock.End();
    }
    DxCoreTest::TearDown();
    io.RunAll();
    if (archive)
      HandleClose(archive);
    archive = nullptr;
    io.RunAll();
  }
  // A file's stream in the test's archive (stream 2: a model's full,
  // bloated stream).
  void StoreStream(u32 fileId, u8 stream, const std::vector<u8>& bytes) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdStreamToName(fileId, stream, name);
    HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    FileWrite(file, bytes.data(), u32(bytes.size()));
    HandleClose(file);
    io.RunAll();
  }

  ExeIoTest::CTestIo io;
  HArchive archive = nullptr;
  DxTestClock clock;
};

// A 32-bit DDS picture of the size with its mip levels, texel(x, y) as
// 0xAARRGGBB.
template <class TexelFn>
std::vector<u8> AvTestPicture(u32 w, u32 h, TexelFn texel) {
  const Coord2u dims{w, h};
  const u32 levels = GrImageCalcLevelCount(dims);
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, dims, levels, nullptr);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      const u32 t = texel(x, y);
      std::memcpy(bits[0] + 4 * (w * y + x), &t, 4);
    }
  GrImageGenerateMips(bits, nullptr, GR_FORMAT_ARGB_8888, dims, 1, 0, 0.0f);
  TArray<u8> data;
  GrImageWrite(data, u"picture.dds", bits, nullptr, GR_FORMAT_ARGB_8888, dims, 0);
  GrImageFree(bits);
  return std::vector<u8>(data.begin(), data.end());
}

// The shadow blob: a soft white disc 32 texels wide, opaque in the middle,
// clear at the edge (the overlay darkens the ground by it).
inline std::vector<u8> AvTestBlobPicture() {
  return AvTestPicture(32, 32, [](u32 x, u32 y) {
    const float dx = float(x) + 0.5f - 16, dy = float(y) + 0.5f - 16;
    const float r = std::sqrt(dx * dx + dy * dy) / 16;
    const u32 a = r >= 1 ? 0 : u32(255 * (1 - r));
    return a << 24 | a << 16 | a << 8 | a;
  });
}
