// Tests: golden pictures of painted dialog windows. A golden is a PNG file
// (platform/gpu/gpu_png.h) compared with a per-channel tolerance, since
// font rasterisers differ slightly between releases; with
// QV_DIALOG_WRITE_GOLDEN=1 a missing golden is written (look at it) and
// the test is skipped.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gpu/gpu_png.h"
#include "platform/window/window.h"
#include "tools/testing/qvtest.h"

constexpr int OS_DIALOG_GOLDEN_TOLERANCE = 48;

// Compares the window's last frame with `folder`/`name`.png.
inline void OsDialogExpectGolden(HWin window, const std::string& folder, const std::string& name) {
  u32 width = 0, height = 0;
  std::vector<u32> frame;
  ASSERT_TRUE(WinHeadlessGetFrame(window, &width, &height, &frame));
  const std::string path = folder + "/" + name + ".png";
  u32 goldenWidth = 0, goldenHeight = 0;
  std::vector<u32> golden;
  if (!GpuPngRead(path, &goldenWidth, &goldenHeight, &golden)) {
    const char* write = std::getenv("QV_DIALOG_WRITE_GOLDEN");
    if (write && std::string(write) == "1") {
      ASSERT_TRUE(GpuPngWrite(path, width, height, frame.data())) << path;
      GTEST_SKIP() << "wrote new golden " << path;
    }
    FAIL() << "missing golden " << path << " (set QV_DIALOG_WRITE_GOLDEN=1 to create it)";
  }
  ASSERT_EQ(width, goldenWidth);
  ASSERT_EQ(height, goldenHeight);
  int differing = 0;
  for (size_t i = 0; i < frame.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int got = int((frame[i] >> shift) & 0xFF), want = int((golden[i] >> shift) & 0xFF);
      if (std::abs(got - want) > OS_DIALOG_GOLDEN_TOLERANCE && ++differing <= 5)
        ADD_FAILURE() << name << " pixel (" << i % width << ", " << i / width << "): got "
                      << std::hex << frame[i] << " want " << golden[i];
    }
  }
  EXPECT_EQ(differing, 0) << name;
}
