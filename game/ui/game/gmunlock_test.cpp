// The unlock announcement over the content's words (the golden fixture's
// string files, so descriptions decode), in a frame that answers the
// popup's question as its queue would: the reading time from the decoded
// description (at least 6 seconds, one more after fading in), the item
// without a description that waits for the queue, the chat line, a click
// that removes it, and the timer's end.
#include "game/ui/game/gmunlock.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "engine/controls/ctltextml.h"
#include "engine/event/event.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"
#include "game/uimsg/uimsg.h"
#include "game/ui/uigolden_util.h"

namespace gmunlock_test {

u32& MayShow() {
  static u32 s_may = 1;
  return s_may;
}
std::vector<u32>& Notices() {
  static std::vector<u32> s_notices;
  return s_notices;
}
std::vector<std::u16string>& Lines() {
  static std::vector<std::u16string> s_lines;
  return s_lines;
}

// Answers the popup's question as a queue does, records what it tells.
u32 QueueProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n && FrameGetParent(n->frameId) == hdr->frameId && n->notifyId >= 7) {
      Notices().push_back(n->notifyId);
      if (n->notifyId == GM_UNLOCK_NOTIFY_MAY_SHOW && n->param)
        *reinterpret_cast<u32*>(n->param) = MayShow();
      return 0;
    }
  }
  if (hdr->msgId == UI_MSG_CHAT_TEXT) {
    const auto* m = static_cast<const UiMsgChatText*>(msg);
    Lines().push_back(m && m->text ? m->text : u"");
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class GmUnlockTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_queue = FrameCreate(root, 0, 300, &QueueProc, nullptr, nullptr);
    FrameRegisterMessage(m_queue, UI_MSG_CHAT_TEXT);
    Place(m_queue, 0, 0, 600, 400);
    MayShow() = 1;
    Notices().clear();
    Lines().clear();
  }
  u32 Popup(const GmUnlockCreate& create) {
    const u32 popup = FrameCreate(m_queue, 0, 1, &GmUnlockBlurbEntryProc,
                                  const_cast<GmUnlockCreate*>(&create), nullptr);
    Place(popup, 20, 20, 400, 120);
    return popup;
  }
  // The description as decoded text of the given length.
  static void Describe(u32 popup, u32 characters) {
    const std::u16string words(characters, u'a');
    FrameSendMessage(FrameGetChild(popup, GM_UNLOCK_CHILD_DESCRIPTION),
                     CTL_TEXTML_MSG_SET_CODED_TEXT,
                     const_cast<char16_t*>(TextEncodeParams(8, TEXT_PARAM_STR1, words.c_str())),
                     nullptr);
  }
  u32 m_queue = 0;
};

TEST_F(GmUnlockTest, TheReadingTimeFollowsTheDescription) {
  if (IsSkipped())
    return;
  // A skill's popup reads its own description.
  const u32 skill = 2;
  const u32 first = Popup({GM_UNLOCK_SKILL, &skill});
  ASSERT_NE(first, 0u);
  Settle();
  EXPECT_GE(GmUnlockGetDisplaySeconds(first), GM_UNLOCK_MIN_SECONDS);
  EXPECT_EQ(Lines().size(), 1u);
  FrameDestroy(first);
  struct Case {
    u32 characters;
    float seconds;  // max(1 + 0.075 per character, 6)
  };
  const Case cases[] = {{40, 6}, {80, 7}, {100, 8.5f}};
  const std::u16string name = TextEncode(1157);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.characters);
    Notices().clear();
    Lines().clear();
    const std::u16string words(c.characters, u'a');
    const std::u16string description = TextEncodeParams(8, TEXT_PARAM_STR1, words.c_str());
    const GmUnlockItem item = {name.c_str(), description.c_str(), 0};
    const u32 popup = Popup({GM_UNLOCK_ITEM, &item});
    ASSERT_NE(popup, 0u);
    Settle();
    EXPECT_NEAR(GmUnlockGetDisplaySeconds(popup), c.seconds, 0.001f);
    EXPECT_NEAR(GmUnlockGetStaySeconds(popup), c.seconds + 1, 0.001f) << "faded in, then it stays";
    EXPECT_EQ(Notices(), std::vector<u32>{GM_UNLOCK_NOTIFY_MAY_SHOW});
    EXPECT_EQ(Lines().size(), 1u) << "its chat line";
    FrameDestroy(popup);
  }
}

TEST_F(GmUnlockTest, AnItemWithoutADescriptionWaitsForTheQueue) {
  if (IsSkipped())
    return;
  const std::u16string name = TextEncode(1157);
  const GmUnlockItem item = {name.c_str(), nullptr, 0};
  const u32 popup = Popup({GM_UNLOCK_ITEM, &item});
  ASSERT_NE(popup, 0u);
  EXPECT_EQ(GmUnlockGetDisplaySeconds(popup), GM_UNLOCK_MIN_SECONDS) << "known from the start";
  Settle();
  EXPECT_EQ(GmUnlockGetStaySeconds(popup), 0.0f) << "not shown by itself";
  EXPECT_TRUE(Lines().empty());
  FrameSendMessage(popup, GM_UNLOCK_MSG_SHOW, nullptr, nullptr);
  EXPECT_EQ(GmUnlockGetStaySeconds(popup), GM_UNLOCK_MIN_SECONDS + 1);
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(GmUnlockTest, ANoticeTheQueueHoldsBackShowsOnItsTurn) {
  if (IsSkipped())
    return;
  MayShow() = 0;
  const u32 skill = 2;
  const u32 popup = Popup({GM_UNLOCK_SKILL, &skill});
  Describe(popup, 10);
  Settle();
  EXPECT_EQ(GmUnlockGetStaySeconds(popup), 0.0f);
  FrameSendMessage(popup, GM_UNLOCK_MSG_SHOW, nullptr, nullptr);
  EXPECT_EQ(GmUnlockGetStaySeconds(popup), 7.0f);
  // The stay's timer ends: it fades out and tells its queue.
  FrameTimerMsg timer = {0, 0};
  IFrame::Send(IFrame::FromId(popup), FRAME_MSG_TIMER, &timer, nullptr);
  EXPECT_EQ(Notices().back(), GM_UNLOCK_NOTIFY_GONE);
}

TEST_F(GmUnlockTest, AClickRemovesItAtOnce) {
  if (IsSkipped())
    return;
  const u32 skill = 2;
  const u32 popup = Popup({GM_UNLOCK_SKILL, &skill});
  FrameMouseMsg m = {};
  m.over = 1;
  IFrame::Send(IFrame::FromId(popup), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
  EXPECT_FALSE(FrameIsValid(popup));
}

// A press of the left button anywhere on the texts reaches the popup, as
// the player's mouse would: the texts take no mouse of their own.
TEST_F(GmUnlockTest, APressOnItsTextsRemovesIt) {
  if (IsSkipped())
    return;
  const u32 skill = 2;
  for (u32 child : {GM_UNLOCK_CHILD_TITLE, GM_UNLOCK_CHILD_NAME, GM_UNLOCK_CHILD_DESCRIPTION}) {
    SCOPED_TRACE(child);
    const u32 popup = Popup({GM_UNLOCK_SKILL, &skill});
    Settle();
    FrameFadeOpacity(popup, 1, 1, 0, 0);
    Settle();
    const u32 text = FrameGetChild(popup, child);
    ASSERT_NE(text, 0u);
    float rect[4], dims[2];
    FrameGetRect(rect, text);
    FrameGetScreenDims(dims);
    const float at[2] = {(rect[0] + rect[2]) / 2 / dims[0], (rect[1] + rect[3]) / 2 / dims[1]};
    u32 record[6] = {0, 0, 0, 0, 1, 0};
    std::memcpy(&record[2], &at[0], 4);
    std::memcpy(&record[3], &at[1], 4);
    IFrame::MouseDispatch(EVENT_MOUSE_MOVE, record);
    IFrame::MouseDispatch(EVENT_BUTTON_DOWN, record);
    EXPECT_FALSE(FrameIsValid(popup));
    if (FrameIsValid(popup)) {
      record[4] = 0;
      IFrame::MouseDispatch(EVENT_BUTTON_UP, record);
      FrameDestroy(popup);
    }
  }
}

// An item's notice shows its icon beside its name and description (the
// icon's texture as one layer; a picture, at full opacity).
TEST_F(GmUnlockTest, AnItemsNoticeShowsItsIcon) {
  if (IsSkipped())
    return;
  // The content's first upgrade, with its model's picture.
  content.StoreModel(20489, "ingot.mdl");
  const std::u16string name = TextEncode(3477);
  const std::u16string description = TextEncodeParams(8, TEXT_PARAM_STR1, u"A keen blade.");
  const GmUnlockItem item = {name.c_str(), description.c_str(), 20489};
  const u32 popup = Popup({GM_UNLOCK_ITEM, &item});
  ASSERT_NE(popup, 0u);
  ASSERT_NE(FrameGetChild(popup, GM_UNLOCK_CHILD_ICON), 0u);
  Settle();
  FrameSetOpacity(popup, 1);
  ExpectFrame(popup, "unlock_item");
}

// A hero's doll stands in the panel's border.
TEST_F(GmUnlockTest, AHerosDollStandsInItsBorder) {
  if (IsSkipped())
    return;
  const GmUnlockHero hero = {0, 20481, 0};
  const u32 popup = Popup({GM_UNLOCK_HERO, &hero});
  const u32 doll = FrameGetChild(popup, GM_UNLOCK_CHILD_DOLL);
  ASSERT_NE(doll, 0u);
  EXPECT_TRUE(FrameHasClass(doll, &UiCtlPanelProc));
}

TEST_F(GmUnlockTest, ValuesPastTheTablesShowNothingNamed) {
  if (IsSkipped())
    return;
  const u32 skill = 5000, mission = 900;
  const GmUnlockHero noModel = {0, 0, 0};  // a hero whose model the server left out
  const GmUnlockItem noIcon = {nullptr, nullptr, 0};
  for (const GmUnlockCreate& c : {GmUnlockCreate{GM_UNLOCK_SKILL, &skill},
                                  GmUnlockCreate{GM_UNLOCK_MAP, &mission},
                                  GmUnlockCreate{GM_UNLOCK_HERO, &noModel},
                                  GmUnlockCreate{GM_UNLOCK_ITEM, &noIcon},
                                  GmUnlockCreate{7, nullptr}}) {
    const u32 popup = Popup(c);
    EXPECT_NE(popup, 0u);
    FrameDestroy(popup);
  }
}

}  // namespace gmunlock_test
