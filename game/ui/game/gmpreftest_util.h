// Test support of the game's windows that keep preferences: the
// preference store of PrefTest in its event context with the frame system,
// and a parent frame over the whole 1024 x 768 screen.
#pragma once

#include <gtest/gtest.h>

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "game/param/param.h"
#include "game/pref/preftest_util.h"

namespace gmpreftest {

class PrefScreenTest : public PrefTest {
 protected:
  void SetUp() override {
    PrefTest::SetUp();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    Start();
    PropContextSet(m_context->prop);
    parent = m_frame;
    const float pos[2] = {0, 0}, size[2] = {1024, 768};
    FrameSetRect(parent, pos, size);
  }
  void TearDown() override {
    PropContextSet(nullptr);
    PrefTest::TearDown();
  }
  u32 parent = 0;
};

}  // namespace gmpreftest
