// The character-type page: its answers to Back, Next and a double click on
// a card, the fade-in replayed when it is shown again, and its picture.
#include "game/ui/uichartype.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctlbtn.h"
#include "game/ui/uicardselect.h"
#include "game/ui/uigolden_util.h"

namespace uichartype_test {

using namespace uigolden;

std::vector<u32>& Sounds() {
  static std::vector<u32> s_sounds;
  return s_sounds;
}

std::vector<u32>& CarouselMessages() {
  static std::vector<u32> s_messages;
  return s_messages;
}

// Hands a press to the carousel as the mouse routing does, and records the
// control messages the carousel receives.
constexpr u32 RELAY_PRESS = 0x7FFE0001;
u32 CarouselSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == RELAY_PRESS) {
    FrameMsgHeader press = *hdr;
    press.msgId = FRAME_MSG_MOUSE_DOWN;
    return FrameCallBaseProc(&press, msg, param);
  }
  if (hdr->msgId >= FRAME_MSG_EX)
    CarouselMessages().push_back(hdr->msgId);
  return FrameCallBaseProc(hdr, msg, param);
}

class UiCharTypeTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    Sounds().clear();
    CarouselMessages().clear();
    UiCharTypeSetSoundProc([](u32 id) { Sounds().push_back(id); });
    box = FrameCreate(desk, 0, 31, &TestProc, nullptr, nullptr);
    Place(box, 0, 0, 400, 300);
    page = FrameCreate(box, FRAME_STYLE_FILL_PARENT, 2, &UiCharTypeProc, nullptr, nullptr);
    ASSERT_TRUE(page);
    cards = FrameGetChild(page, UI_CHAR_TYPE_CHILD_CARDS);
    ASSERT_TRUE(cards);
    FrameAddClass(cards, &CarouselSpyProc, 0);
    // The cards fade in.
    Settle();
    for (int i = 0; i < 30; ++i)
      IFrame::SysDrawFrame(0.1f);
    NotifyLog().clear();
  }
  void TearDown() override {
    UiCharTypeSetSoundProc(nullptr);
    UiGoldenTest::TearDown();
  }
  // Presses the carousel where card `index` stands (the first point from
  // left to right that selects it), as a single or a double click.
  bool PressCard(u32 index, u32 doubleClick) {
    for (float x = -1; x <= 1; x += 0.02f) {
      FrameMouseMsg press = {};
      press.x = x;
      s32 selected = -1;
      FrameSendMessage(cards, RELAY_PRESS, &press, nullptr);
      FrameSendMessage(cards, UI_CARD_MSG_GET_SELECTION, &selected, nullptr);
      if (selected == s32(index)) {
        press.doubleClick = doubleClick;
        FrameSendMessage(cards, RELAY_PRESS, &press, nullptr);
        return true;
      }
    }
    return false;
  }
  u32 box = 0;
  u32 page = 0;
  u32 cards = 0;
};

TEST_F(UiCharTypeTest, AnswersBackNextAndADoubleClickOnACard) {
  if (IsSkipped())
    return;
  enum Action { BACK, NEXT, DOUBLE_CLICK_PVP, CLICK_PVP_THEN_NEXT };
  struct Case {
    const char* what;
    Action action;
    std::vector<Notified> answers;
    std::vector<u32> sounds;
    bool enabledAfter;
  };
  const u32 click = 175328;
  const Case cases[] = {
      {"Next with the default", NEXT, {{0, UI_CHAR_TYPE_NOTIFY_CHOSEN, UI_CHAR_TYPE_ROLEPLAY}},
       {click}, true},
      {"a double click on the PvP card", DOUBLE_CLICK_PVP,
       {{0, UI_CHAR_TYPE_NOTIFY_CHOSEN, UI_CHAR_TYPE_PVP}}, {}, true},
      {"the PvP card chosen, then Next", CLICK_PVP_THEN_NEXT,
       {{0, UI_CHAR_TYPE_NOTIFY_CHOSEN, UI_CHAR_TYPE_PVP}}, {click}, true},
      {"Back", BACK, {{0, UI_CHAR_TYPE_NOTIFY_BACK, 0}}, {click}, false},
  };
  for (const Case& c : cases) {
    FrameSendMessage(cards, UI_CARD_MSG_SET_SELECTION, FrameMsgValue(UI_CHAR_TYPE_ROLEPLAY),
                     nullptr);
    FrameEnable(page, true);
    NotifyLog().clear();
    Sounds().clear();
    switch (c.action) {
      case BACK:
        FrameSendMessage(FrameGetChild(page, UI_CHAR_TYPE_CHILD_BACK), CTLBTN_MSG_CLICK, nullptr,
                         nullptr);
        break;
      case NEXT:
        FrameSendMessage(FrameGetChild(page, UI_CHAR_TYPE_CHILD_NEXT), CTLBTN_MSG_CLICK, nullptr,
                         nullptr);
        break;
      case DOUBLE_CLICK_PVP:
        ASSERT_TRUE(PressCard(UI_CHAR_TYPE_PVP, 1)) << c.what;
        break;
      case CLICK_PVP_THEN_NEXT:
        ASSERT_TRUE(PressCard(UI_CHAR_TYPE_PVP, 0)) << c.what;
        FrameSendMessage(FrameGetChild(page, UI_CHAR_TYPE_CHILD_NEXT), CTLBTN_MSG_CLICK, nullptr,
                         nullptr);
        break;
    }
    std::vector<Notified> answers = NotifyLog();
    for (Notified& n : answers) {
      EXPECT_EQ(n.frameId, page) << c.what;
      n.frameId = 0;
    }
    EXPECT_EQ(answers, c.answers) << c.what;
    EXPECT_EQ(Sounds(), c.sounds) << c.what;
    EXPECT_EQ(FrameIsEnabled(page), c.enabledAfter) << c.what;
  }
}

TEST_F(UiCharTypeTest, ShowingThePageAgainReplaysTheCardsFadeIn) {
  if (IsSkipped())
    return;
  FrameShow(page, false);
  EXPECT_TRUE(CarouselMessages().empty());
  FrameShow(page, true);
  EXPECT_EQ(CarouselMessages(), std::vector<u32>{UI_CARD_MSG_RESTART_FADE});
}

TEST_F(UiCharTypeTest, PageWithItsTwoCards) {
  if (IsSkipped())
    return;
  Settle();
  ExpectPicture("ui_char_type", 400, 300);
  // Each caption stands before its card (the camera looks along +z), so
  // the face hides none of it on any device.
  UiCardSelectView view;
  ASSERT_TRUE(UiCardSelectGetView(FrameGetChild(page, UI_CHAR_TYPE_CHILD_CARDS), &view));
  ASSERT_EQ(view.captionDepths.size(), 2u);
  for (float z : view.captionDepths)
    EXPECT_LT(z, 0);
}

}  // namespace uichartype_test
