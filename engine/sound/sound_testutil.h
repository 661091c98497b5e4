// Test support for the sound system: the simulated clock, files in memory,
// the mixer's output captured, and a way to run the sound system for a
// stretch of simulated time with its decode thread settled at every step.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/os/exe/time.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/log.h"
#include "engine/sound/musicgen/musicgen.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/sndthread.h"
#include "platform/audio/audio_ds.h"
#include "platform/audio/audio_kit.h"
#include "platform/audio/audio_sink.h"
#include "platform/sys/clock.h"
#include "tools/testing/qvtest.h"

inline std::vector<u8> SoundFixture(const char* name) {
  std::ifstream in(std::string(QV_TESTDATA_DIR) + "/" + name, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SysClockSimulate(0x7FFF0000);  // the sign change comes within the first seconds
    ExeTimeResetOffset();
    AudioSetSink(&m_capture);
    AudioDsResetState();
    AudioKitResetState();
    SndSetWindow(&m_window);
    SndPluginSetFolderProc(&NoPlugin);
    m_log = LogQueueCreate(0);
  }
  void TearDown() override {
    SndShutdown();
    SndResetSettings();
    SndSetDeviceType(SND_DEVICE_AUTO);
    SndSetMasterVolume(1.0f);
    SndSetGlobalParam(1);
    for (u32 type = 0; type < SND_NUM_TYPES; ++type)
      SndSetTypeScale(type, 1.0f, 0);
    SndFrameUpdate();
    SndPluginSetFolderProc(nullptr);
    LogQueueDestroy(m_log);
    AudioSetSink(nullptr);
    SysClockUseReal();
  }

  static bool NoPlugin(char16_t* folder, u32) {
    folder[0] = 0;
    return false;
  }

  void AddFile(const std::u16string& path, const std::vector<u8>& bytes) {
    m_io.m_disk[path] = bytes;
  }

  void Start(s32 device, u32 seed = 1) {
    SndSetDeviceType(device);
    SndInitialize(seed);
  }

  // Lets file reads finish and the decode thread finish its pass.
  void Settle() {
    m_io.RunAll();
    // The thread may also leave its loop (a lost device): stop waiting then.
    while (SndDecodeIsRunning() && SysClockSettledWaiters() < 1)
      std::this_thread::yield();
  }

  // Runs the sound system for `ms` of simulated time: the clock moves in
  // steps of `step` ms and every step ends with one frame pass.
  void Run(u32 ms, u32 step = 10) {
    for (u32 t = 0; t < ms; t += step) {
      SysClockAdvance(step);
      Settle();
      SndFrameUpdate();
      Settle();
    }
  }

  // Runs in steps of 10 ms until `done` holds; false after `maxMs`.
  template <typename F>
  bool RunUntil(F done, u32 maxMs = 2000) {
    for (u32 t = 0; t < maxMs; t += 10) {
      if (done())
        return true;
      Run(10);
    }
    return done();
  }

  // Every logged line so far, one per line.
  std::u16string Log() {
    std::u16string all;
    u32 severity;
    while (const char16_t* text = LogQueueGet(m_log, &severity))
      all += std::u16string(text) + u"\n";
    return all;
  }

  ExeIoTest::CTestIo m_io;
  CAudioCaptureSink m_capture;
  int m_window = 0;
  LogQueue* m_log = nullptr;
};

inline bool Contains(const std::u16string& text, const std::u16string& part) {
  return text.find(part) != std::u16string::npos;
}
