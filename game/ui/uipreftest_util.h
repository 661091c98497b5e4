// Test support of the windows that keep preferences: the preference store
// of PrefTest in its event context with the frame system, and a parent
// frame over the whole screen (1024 x 768 unless the fixture asks for
// another size).
#pragma once

#include <gtest/gtest.h>

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "game/param/param.h"
#include "game/pref/preftest_util.h"

namespace uipreftest {

// The started store with its event context current for the whole test.
class PrefContextTest : public PrefTest {
 protected:
  void SetUp() override {
    PrefTest::SetUp();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    Start();
    PropContextSet(m_context->prop);
  }
  void TearDown() override {
    PropContextSet(nullptr);
    PrefTest::TearDown();
  }
};

// The store's frame as the parent, placed over a screen of the given size.
class PrefScreenTest : public PrefContextTest {
 protected:
  explicit PrefScreenTest(float width = 1024, float height = 768) : m_screen{width, height} {}
  void SetUp() override {
    PrefContextTest::SetUp();
    parent = m_frame;
    const float pos[2] = {0, 0};
    FrameSetRect(parent, pos, m_screen);
  }
  u32 parent = 0;

 private:
  float m_screen[2];
};

}  // namespace uipreftest
