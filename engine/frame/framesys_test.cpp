#include <algorithm>

#include "engine/frame/frameinputtest.h"

namespace {

using namespace frameinput;

// A frame registered for the per-frame broadcasts, logging what it gets.
class FrameSysTest : public FrameInputTest {
 protected:
  void SetUp() override {
    FrameInputTest::SetUp();
    f = Make(0, 10, 10, 50, 50);
    Register(true);
    Handlers()[FRAME_MSG_PRE_RENDER] = [this](const FrameMsgHeader*, void* msg, void*) {
      preRender.push_back(*static_cast<const float*>(msg));
      return std::optional<u32>(0);
    };
    Messages().clear();
  }
  void TearDown() override {
    Register(false);
    FrameInputTest::TearDown();
  }
  void Register(bool on) {
    for (u32 msgId : {FRAME_MSG_TICK, FRAME_MSG_UPDATE, FRAME_MSG_PRE_RENDER,
                      FRAME_MSG_POST_RENDER, FRAME_MSG_SYSTEM_EVENT}) {
      if (on)
        FrameRegisterMessage(f, msgId);
      else
        FrameUnregisterMessage(f, msgId);
    }
  }
  std::vector<u32> Broadcasts() const {
    std::vector<u32> ids;
    for (const Received& r : Messages()) {
      if (r.msgId >= FRAME_MSG_UPDATE && r.msgId != FRAME_MSG_HOVER)
        ids.push_back(r.msgId);
    }
    return ids;
  }
  u32 f = 0;
  std::vector<float> preRender;
};

TEST_F(FrameSysTest, EachFrameTicksUpdatesLaysOutAndRenders) {
  u32 g = FrameCreate(0, 0, 0, &TestProc, nullptr, nullptr);
  const float pos[2] = {20, 30};
  const float size[2] = {40, 50};
  FrameSetRect(g, pos, size);
  NextFrame();
  EXPECT_EQ(Broadcasts(), (std::vector<u32>{FRAME_MSG_TICK, FRAME_MSG_UPDATE,
                                            FRAME_MSG_PRE_RENDER, FRAME_MSG_POST_RENDER}));
  // The render laid the new frame out.
  EXPECT_EQ(frametest::Rect(g), (std::vector<float>{20, 30, 60, 80}));
  ASSERT_EQ(preRender.size(), 1u);
  EXPECT_GT(preRender[0], 0.0f);
}

TEST_F(FrameSysTest, WhileMinimisedUpdatesGoOnAndTheTimeIsRenderedAfterwards) {
  NextFrame();
  WinSetClientSize(m_window, 0, 0);
  NextFrame();
  preRender.clear();
  Messages().clear();
  for (int i = 0; i < 5; ++i)
    NextFrame();
  std::vector<u32> seen = Broadcasts();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), FRAME_MSG_UPDATE), 5);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), FRAME_MSG_PRE_RENDER), 0);
  EXPECT_TRUE(preRender.empty());
  WinSetClientSize(m_window, 800, 600);
  NextFrame();
  ASSERT_EQ(preRender.size(), 1u);
  // The five minimised frames and the one of the restore come at once.
  EXPECT_GT(preRender[0], 5 * 0.010f);
  EXPECT_LT(preRender[0], 7 * 0.020f);

  // A long absence is handed out as one second at most.
  WinSetClientSize(m_window, 0, 0);
  NextFrame();
  for (int i = 0; i < 100; ++i)
    NextFrame();
  preRender.clear();
  WinSetClientSize(m_window, 800, 600);
  NextFrame();
  ASSERT_EQ(preRender.size(), 1u);
  EXPECT_FLOAT_EQ(preRender[0], 1.0f);
}

TEST_F(FrameSysTest, TheWindowSizeSetsTheScreen) {
  WinSetClientSize(m_window, 400, 600);
  NextFrame();
  float dims[2];
  FrameGetScreenDims(dims);
  EXPECT_FLOAT_EQ(dims[0] / dims[1], m_screen[0] / m_screen[1] / 2);
}

TEST_F(FrameSysTest, PostedEventsAreBroadcast) {
  std::vector<u8> got;
  u32 type = 0, word = 0;
  Handlers()[FRAME_MSG_SYSTEM_EVENT] = [&](const FrameMsgHeader*, void* msg, void*) {
    const auto* m = static_cast<const FrameSystemEventMsg*>(msg);
    word = m->word;
    type = m->type;
    got.assign(static_cast<const u8*>(m->data), static_cast<const u8*>(m->data) + m->bytes);
    return std::optional<u32>(0);
  };
  const u8 data[5] = {1, 2, 3, 4, 5};
  EventPost(m_context, 3, 77, data, sizeof(data));
  NextFrame();
  EXPECT_EQ(word, 3u);
  EXPECT_EQ(type, 77u);
  EXPECT_EQ(got, (std::vector<u8>{1, 2, 3, 4, 5}));
}

TEST_F(FrameSysTest, StartsOnceAndNeedsADevice) {
  EXPECT_ASSERT(FrameInitialize(DeviceHandle()), "!s_initialized");
  Register(false);
  FrameShutdown();
  EXPECT_ASSERT(FrameInitialize(static_cast<HandleRec*>(nullptr)), "device");
  // Events that arrive while the frame system is down change nothing.
  Tap(SCAN_A);
  NextFrame();
  FrameInitialize(1024, 768);
  f = Make(0, 10, 10, 50, 50);
  Register(true);
}

}  // namespace
