// The fixture of the HUD notices' tests: texts decoded from a small set of
// words, a recording device that measures and draws them, the frame system
// and the preference store the dialog classes read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/rtl/handle.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"

namespace gmnoticetest {

class NoticeFixture : public TextTest::CTextTest {
 protected:
  static constexpr u32 STRINGS_PER_FILE = 1024;
  virtual const char* Words() const = 0;
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    CTextTest::SetUp();
    m_context->notInteractive = 0;
    TextSetDownloadFunc(nullptr, STRINGS_PER_FILE);
    TextStrFileStrings strings;
    std::string error;
    ASSERT_TRUE(TextStrFileParseSource(Words(), &strings, &error)) << error;
    for (u32 slot = 0; slot < FILES_USED; ++slot) {
      m_files[slot] = u"/str/en/" + std::u16string(1, char16_t(u'a' + slot));
      m_filePtrs[slot] = m_files[slot].c_str();
      m_io.m_disk[m_files[slot]] =
          TextStrFileBuild(strings, slot * STRINGS_PER_FILE, STRINGS_PER_FILE);
    }
    TextSetLanguageFiles(0, FILES_USED, m_filePtrs);
    TextSetLanguage(0);
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    FrameInitialize(1024, 768);
  }
  void TearDown() override {
    FrameShutdown();
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
    CTextTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  // Runs the texts, the timers and the fades for `seconds`.
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 0.25f) {
      Settle();
      FrameRunTimers(0.25f);
      FrameContentTick(0.25f);
      FrameLayoutPass();
    }
  }

  static constexpr u32 FILES_USED = 70;
  std::u16string m_files[FILES_USED];
  const char16_t* m_filePtrs[FILES_USED] = {};
  std::unique_ptr<CGrRecorder> m_recorder;
  HHandle m_device = nullptr;
};

}  // namespace gmnoticetest
