// The cut-scene overlay: the bars' height by screen, and on the frame
// system the scene's start and end, subtitles, the skip count and the title.
#include "game/ui/game/gmcinematic.h"

#include <gtest/gtest.h>

#include "engine/frame/framecontent.h"
#include "game/ui/game/gmnoticetest_util.h"
#include "game/ui/game/gmnotify.h"
#include "game/uimsg/uimsg.h"

namespace gmcinematic_test {

TEST(GmCinematic, BarHeightByScreen) {
  struct Case {
    float w, h, bar;
  } cases[] = {{1850, 1000, 62.5f},
               {1280, 1024, 166.05405f},
               {1024, 768, 0.5f * (768 - 1024 / 1.85f)},
               {640, 2000, 500}};
  for (const Case& c : cases)
    EXPECT_NEAR(GmCinematicBarHeight(c.w, c.h), c.bar, 0.001f) << c.w << " x " << c.h;
}

class CinematicTest : public gmnoticetest::NoticeFixture {
 protected:
  const char* Words() const override {
    return "755 = Skip\n756 = %num1% of %num2%\n47340 = Title\n47341 = Sub\n900 = Line one\n"
           "901 = Line two\n";
  }
  void SetUp() override {
    NoticeFixture::SetUp();
    m_overlay = FrameCreate(0, 0x80, 1, &GmCinematicEffectsProc, nullptr, nullptr);
    const float pos[2] = {0, 0}, size[2] = {1024, 768};
    FrameSetRect(m_overlay, pos, size);
  }
  void TearDown() override {
    GmLabelShutdown();
    NoticeFixture::TearDown();
  }
  u32 Child(u32 id) const { return FrameGetChild(m_overlay, id); }
  void Start(u32 flag) {
    UiMsgValue v{flag};
    FrameBroadcastMessage(UI_MSG_CINE_STARTED, &v, nullptr);
  }
  u32 m_overlay = 0;
};

// A scene without the started flag: skip button, its hidden count, bars, a
// black layer and the title; its end takes all of them away.
TEST_F(CinematicTest, AScenesStartAndEnd) {
  Start(0);
  EXPECT_TRUE(Child(CINE_CHILD_SKIP));
  ASSERT_TRUE(Child(CINE_CHILD_SKIP_COUNT));
  EXPECT_FALSE(FrameIsShown(Child(CINE_CHILD_SKIP_COUNT)));
  EXPECT_TRUE(Child(CINE_CHILD_BAR_BOTTOM) && Child(CINE_CHILD_BAR_TOP));
  ASSERT_TRUE(Child(CINE_CHILD_COLOUR));
  Run(0.25f);
  EXPECT_FLOAT_EQ(FrameGetOpacity(Child(CINE_CHILD_COLOUR)), 1.0f) << "black at once";
  EXPECT_TRUE(Child(CINE_CHILD_TITLE));
  FrameLayoutPass();
  float pos[2], size[2];
  FrameGetGeometry(Child(CINE_CHILD_BAR_TOP), pos, size, nullptr, nullptr);
  EXPECT_NEAR(size[1], GmCinematicBarHeight(1024, 768), 0.01f);
  EXPECT_NEAR(pos[1] + size[1], 768, 0.01f);
  UiMsgAgentWord count{1, 3};
  FrameBroadcastMessage(UI_MSG_CINE_SKIP_COUNT, &count, nullptr);
  EXPECT_TRUE(FrameIsShown(Child(CINE_CHILD_SKIP_COUNT)));
  count.agent = 0;
  FrameBroadcastMessage(UI_MSG_CINE_SKIP_COUNT, &count, nullptr);
  EXPECT_FALSE(FrameIsShown(Child(CINE_CHILD_SKIP_COUNT)));
  FrameBroadcastMessage(UI_MSG_CINE_SKIP_DISABLED, nullptr, nullptr);
  EXPECT_FALSE(FrameIsEnabled(Child(CINE_CHILD_SKIP)));
  FrameBroadcastMessage(UI_MSG_CINE_ENDED, nullptr, nullptr);
  EXPECT_FALSE(Child(CINE_CHILD_SKIP));
  EXPECT_FALSE(Child(CINE_CHILD_SKIP_COUNT));
  EXPECT_FALSE(Child(CINE_CHILD_BAR_BOTTOM));
  EXPECT_FALSE(Child(CINE_CHILD_TITLE)) << "no started flag: the title goes";
  Run(0.75f);
  EXPECT_FALSE(Child(CINE_CHILD_COLOUR)) << "faded and gone";
}

TEST_F(CinematicTest, AStartedFlagKeepsTheTitleAfterTheEnd) {
  Start(1);
  EXPECT_FALSE(Child(CINE_CHILD_COLOUR)) << "no black layer";
  UiMsgCineTitle title{47340, 47341, 3000};
  FrameBroadcastMessage(UI_MSG_CINE_TITLE, &title, nullptr);
  EXPECT_TRUE(Child(CINE_CHILD_TITLE));
  FrameBroadcastMessage(UI_MSG_CINE_ENDED, nullptr, nullptr);
  EXPECT_TRUE(Child(CINE_CHILD_TITLE));
}

// A new subtitle replaces the old one and restarts its time.
TEST_F(CinematicTest, SubtitlesReplaceAndEnd) {
  Start(1);
  UiMsgCineSubtitle first{900, 2000};
  FrameBroadcastMessage(UI_MSG_CINE_SUBTITLE, &first, nullptr);
  ASSERT_TRUE(Child(CINE_CHILD_SUBTITLE));
  Run(1.5f);
  UiMsgCineSubtitle second{901, 2000};
  FrameBroadcastMessage(UI_MSG_CINE_SUBTITLE, &second, nullptr);
  Run(1.0f);
  EXPECT_TRUE(Child(CINE_CHILD_SUBTITLE)) << "2 s from the second";
  Run(1.25f);
  EXPECT_FALSE(Child(CINE_CHILD_SUBTITLE));
  UiMsgCineSubtitle bad{200000, 1000};
  FrameBroadcastMessage(UI_MSG_CINE_SUBTITLE, &bad, nullptr);
  EXPECT_FALSE(Child(CINE_CHILD_SUBTITLE)) << "a text id past the table is dropped";
}

TEST_F(CinematicTest, FadesToAColourAndBack) {
  UiMsgCineFadeOut out{1.0f, 0xFFFFFFFF, 7};
  FrameBroadcastMessage(UI_MSG_CINE_FADE_OUT, &out, nullptr);
  ASSERT_TRUE(Child(CINE_CHILD_COLOUR));
  Run(1.25f);
  EXPECT_FLOAT_EQ(FrameGetOpacity(Child(CINE_CHILD_COLOUR)), 1.0f);
  UiMsgCineFadeIn in{0.5f};
  FrameBroadcastMessage(UI_MSG_CINE_FADE_IN, &in, nullptr);
  Run(0.75f);
  EXPECT_FALSE(Child(CINE_CHILD_COLOUR));
}

}  // namespace gmcinematic_test
