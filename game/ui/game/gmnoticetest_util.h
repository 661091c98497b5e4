// The fixture of the HUD notices' tests: texts decoded from a small set of
// words, a recording device that measures and draws them, the frame system
// and the preference store the dialog classes read.
#pragma once

#include <gtest/gtest.h>

#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/gmwordstest_util.h"

namespace gmnoticetest {

class NoticeFixture : public gmwordstest::WordsTest {
 protected:
  virtual const char* Words() const = 0;
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    CTextTest::SetUp();
    UseWords(Words(), FILES_USED);
    StartDrawing();
  }
  void TearDown() override {
    StopDrawing();
    CTextTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }

  static constexpr u32 FILES_USED = 70;
};

}  // namespace gmnoticetest
