// Shared by the graphics core's tests: a device on the recording back end,
// destroyed at the end of the test, and a reader of the log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/log.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"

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
