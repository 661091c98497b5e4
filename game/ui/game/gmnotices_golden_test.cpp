// Golden pictures of the HUD's notices over the content's words, art and
// forms (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites them): a notify text and
// a hint with its picture, each shown by a real frame queue, a map title
// label with its sub text, a blurb of two bulleted lines and a mission
// status panel with two lines, one with a pulsing button, and the cut-scene
// overlay with its bars, subtitle, skip button and skip count.
#include <gtest/gtest.h>

#include <string>

#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/ui/game/gmblurb.h"
#include "game/ui/game/gmcinematic.h"
#include "game/ui/game/gmmissionpanels.h"
#include "game/ui/game/gmnotify.h"
#include "game/ui/uiframequeue.h"
#include "game/ui/uigolden_util.h"
#include "game/uimsg/uimsg.h"

namespace gmnotices_golden {

class NoticeGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void TearDown() override {
    GmLabelShutdown();
    uigolden::UiGoldenTest::TearDown();
  }
  u32 Queue(float x, float y, float w, float h) {
    UiFrameQueueParams priority{0};
    const u32 queue = FrameCreate(root, 0, 200, &UiFrameQueueProc, &priority, nullptr);
    const float pos[2] = {x, y}, size[2] = {w, h};
    FrameSetRect(queue, pos, size);
    return queue;
  }
  u32 Add(u32 queue, FrameProc proc, void* record) {
    UiPlacementChild child{0, 1, proc, record};
    u32 notice = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &child, &notice);
    return notice;
  }
  // The texts decode, the notice asks to show and fades in fully.
  void FadeIn() {
    for (int i = 0; i < 3; ++i) {
      Settle();
      FrameContentTick(0.5f);
    }
  }
};

TEST_F(NoticeGoldenTest, NotifyText) {
  if (IsSkipped())
    return;
  const u32 queue = Queue(40, 40, 360, 60);
  const std::u16string text =
      TextEncodeParams(8, TEXT_PARAM_STR1, u"A new quest awaits in the Valley.");
  UiMsgText record{text.c_str()};
  const u32 notice = Add(queue, &GmNotifyEntryProc, &record);
  ASSERT_TRUE(notice);
  FadeIn();
  EXPECT_FLOAT_EQ(FrameGetOpacity(notice), 1.0f);
  ExpectFrame(notice, "notify_text");
}

TEST_F(NoticeGoldenTest, HintWithPicture) {
  if (IsSkipped())
    return;
  const u32 queue = Queue(40, 40, 420, 140);
  const std::u16string text = TextEncodeParams(
      8, TEXT_PARAM_STR1, u"Walk through the portal to leave the outpost for the Valley.");
  UiMsgHint hint{1, text.c_str(), 164485, 20000, 18};
  const u32 notice = Add(queue, &GmHintEntryProc, &hint);
  ASSERT_TRUE(notice);
  FadeIn();
  ExpectFrame(notice, "hint_picture");
}

TEST_F(NoticeGoldenTest, MapTitle) {
  if (IsSkipped())
    return;
  const std::u16string main = TextEncode(2400), sub = TextEncode(819);
  const GmLabelRecord record = {main.c_str(), sub.c_str(), 9, 0, 0, 6, 1};
  const u32 label = GmLabelCreate(root, 201, &record);
  ASSERT_TRUE(label);
  const float pos[2] = {40, 40}, size[2] = {400, 90};
  FrameSetRect(label, pos, size);
  for (int i = 0; i < 3; ++i) {
    Settle();
    FrameRunTimers(1.0f);
    FrameContentTick(1.0f);
  }
  ExpectFrame(label, "map_title");
}

TEST_F(NoticeGoldenTest, BlurbOfTwoLines) {
  if (IsSkipped())
    return;
  const u32 queue = Queue(40, 40, 420, 120);
  const u32 blurb = Add(queue, &GmBlurbProc, nullptr);
  ASSERT_TRUE(blurb);
  for (const char16_t* line : {u"The gate of the Valley stands open.",
                               u"Defeat the Warden to finish your quest."}) {
    const std::u16string text = TextEncodeParams(8, TEXT_PARAM_STR1, line);
    UiMsgBlurbLine record{text.c_str(), 0};
    FrameBroadcastMessage(UI_MSG_BLURB_LINE_ADDED, &record, nullptr);
  }
  FadeIn();
  ExpectFrame(blurb, "blurb_two_lines");
}

TEST_F(NoticeGoldenTest, StatusPanelWithTwoLines) {
  if (IsSkipped())
    return;
  const u32 panel = FrameCreate(root, 0, 202, &GmMissionStatusProc, nullptr, nullptr);
  const float pos[2] = {40, 40}, size[2] = {560, 150};
  FrameSetRect(panel, pos, size);
  const std::u16string clock = TextEncodeParams(8, TEXT_PARAM_STR1, u"Mission time");
  UiMsgMissionClock time{0, 0, clock.c_str()};
  FrameBroadcastMessage(UI_MSG_MISSION_CLOCK_SET, &time, nullptr);
  const std::u16string wait = TextEncodeParams(8, TEXT_PARAM_STR1, u"The battle begins soon");
  UiMsgPartyWait line{wait.c_str(), 1, 4, 25};
  FrameBroadcastMessage(UI_MSG_PARTY_WAIT, &line, nullptr);
  MissionStatusLineState state;
  ASSERT_TRUE(GmMissionStatusLineGetState(FrameGetChild(panel, MISSION_STATUS_LINE_WAIT), &state));
  EXPECT_NE(state.flags & MISSION_STATUS_FLAG_PULSE, 0u) << "25 s left: the button pulses";
  Settle();
  ExpectFrame(panel, "status_panel");
}

TEST_F(NoticeGoldenTest, CutSceneOverlay) {
  if (IsSkipped())
    return;
  const float pos[2] = {40, 40}, size[2] = {520, 300};
  const u32 overlay = FrameCreate(root, 0, 203, &GmCinematicEffectsProc, nullptr, nullptr);
  FrameSetRect(overlay, pos, size);
  UiMsgValue started{1};
  FrameBroadcastMessage(UI_MSG_CINE_STARTED, &started, nullptr);
  UiMsgCineSubtitle subtitle{2427, 5000};
  FrameBroadcastMessage(UI_MSG_CINE_SUBTITLE, &subtitle, nullptr);
  UiMsgAgentWord count{1, 2};
  FrameBroadcastMessage(UI_MSG_CINE_SKIP_COUNT, &count, nullptr);
  Settle();
  ExpectFrame(overlay, "cutscene_overlay");
}

}  // namespace gmnotices_golden
