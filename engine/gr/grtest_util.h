// Shared by the graphics core's tests: a device on the recording back end,
// destroyed at the end of the test, an image file of one fill, and a reader
// of the log.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grrecord.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"

class GrDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    deviceId = u32(IGrDeviceGetDefaultId());
  }
  void TearDown() override {
    if (device) HandleClose(device);
  }
  CGrRecorder recorder;
  HGrDevice device = nullptr;
  u32 deviceId = 0;
};

// A device on the recording back end and a data archive in memory whose
// reads wait until the test runs them (io.RunAll).
class GrArchiveTest : public GrDeviceTest {
 protected:
  void SetUp() override {
    GrDeviceTest::SetUp();
    archive =
        FileOpenArchive(u"/game/Gr.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_NE(archive, nullptr);
    FileSetDefaultArchive(archive);
  }
  void TearDown() override {
    GrDeviceTest::TearDown();
    io.RunAll();
    HandleClose(archive);  // also stops being the default archive
    io.RunAll();
  }
  // Stores a file in the archive; answers its file-id name.
  std::u16string Store(u32 fileId, const std::vector<u8>& bytes) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(fileId, name);
    HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    EXPECT_NE(file, nullptr);
    FileWrite(file, bytes.data(), u32(bytes.size()));
    HandleClose(file);
    io.RunAll();
    return name;
  }
  void EndFrames(u32 count) {
    for (u32 i = 0; i < count; ++i) GrDeviceEndFrame(device);
  }

  ExeIoTest::CTestIo io;
  HArchive archive = nullptr;
};

// An image file (written as `name`) of one level in `format` whose every
// byte is `fill`.
inline std::vector<u8> FilledImageFile(const char* name, GrPixelFormat format, Coord2u dims,
                                       u8 fill) {
  u8** bits = ImgMemAlloc(format, dims, 1, nullptr);
  std::memset(bits[0], fill, ImgCalcFormatLevelSize(format, dims, 0));
  TArray<u8> data;
  EXPECT_NE(ImgFileWrite(data, name, bits, nullptr, format, dims, 1), 0u);
  GrImageFree(bits);
  return std::vector<u8>(data.Ptr(), data.Ptr() + data.Count());
}

// Collects the log lines written while it lives.
class LogCapture {
 public:
  LogCapture() : m_queue(LogQueueCreate(0)) {}
  ~LogCapture() { LogQueueDestroy(m_queue); }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    u32 severity;
    while (const char16_t* text = LogQueueGet(m_queue, &severity)) {
      std::string line;
      for (const char16_t* c = text; *c; ++c) line += char(*c);
      lines.push_back(line);
    }
    return lines;
  }

 private:
  LogQueue* m_queue;
};
