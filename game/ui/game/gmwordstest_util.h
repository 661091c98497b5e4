// Test support of the game's controls that show texts: the texts decoded
// from a small set of words in English string files of the test's own
// disk, and for the tests that draw them a recording device that measures
// and draws them, with the frame system.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"

namespace gmwordstest {

class WordsTest : public TextTest::CTextTest {
 protected:
  static constexpr u32 STRINGS_PER_FILE = 1024;

  // After CTextTest::SetUp: the context interactive and language 0 read
  // from `files` string files ("/str/en/a", "/str/en/b", ...) of
  // STRINGS_PER_FILE strings each, holding `words`.
  void UseWords(const char* words, u32 files) {
    m_context->notInteractive = 0;
    TextSetDownloadFunc(nullptr, STRINGS_PER_FILE);
    TextStrFileStrings strings;
    std::string error;
    ASSERT_TRUE(TextStrFileParseSource(words, &strings, &error)) << error;
    m_files.resize(files);
    m_filePtrs.resize(files);
    for (u32 slot = 0; slot < files; ++slot) {
      m_files[slot] = u"/str/en/" + std::u16string(1, char16_t(u'a' + slot));
      m_filePtrs[slot] = m_files[slot].c_str();
      m_io.m_disk[m_files[slot]] =
          TextStrFileBuild(strings, slot * STRINGS_PER_FILE, STRINGS_PER_FILE);
    }
    TextSetLanguageFiles(0, files, m_filePtrs.data());
    TextSetLanguage(0);
  }
  // A recording device and the frame system of a 1024 x 768 screen.
  void StartDrawing() {
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    FrameInitialize(1024, 768);
  }
  void StopDrawing() {
    FrameShutdown();
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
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

  std::vector<std::u16string> m_files;
  std::vector<const char16_t*> m_filePtrs;
  std::unique_ptr<CGrRecorder> m_recorder;
  HHandle m_device = nullptr;
};

}  // namespace gmwordstest
