// The notify text and the hint as notices of a real frame queue, with their
// texts decoded from a small set of words; the labels' timing and styles;
// the map title over the real mission client.
#include "game/ui/game/gmnotify.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/const/consttest_util.h"
#include "game/mission/missiontest_util.h"
#include "game/ui/game/gmwordstest_util.h"
#include "game/ui/uiframequeue.h"
#include "game/uimsg/uimsg.h"

namespace gmnotify_test {

constexpr const char* WORDS =
    "8 = %str1%\n"
    "900 = Main\n"
    "901 = Sub\n";

class NoticeTest : public gmwordstest::WordsTest {
 protected:
  void SetUp() override {
    CTextTest::SetUp();
    UseWords(WORDS, 2);
    // A recording device measures and draws the texts.
    StartDrawing();
    UiFrameQueueParams params{0};
    m_queue = FrameCreate(0, 0, 96, &UiFrameQueueProc, &params, nullptr);
    const float pos[2] = {100, 100}, size[2] = {600, 200};
    FrameSetRect(m_queue, pos, size);
  }
  void TearDown() override {
    GmLabelShutdown();
    StopDrawing();
    CTextTest::TearDown();
  }
  u32 AddNotify(const std::u16string& literal) {
    const std::u16string coded = TextEncodeParams(8, TEXT_PARAM_STR1, literal.c_str());
    UiMsgText record{coded.c_str()};
    UiPlacementChild child{0, m_next, &GmNotifyEntryProc, &record};
    u32 notice = 0;
    FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_ADD, &child, &notice);
    ++m_next;
    return notice;
  }
  u32 AddHint(u32 kind, u32 ms, const char16_t* literal) {
    const std::u16string coded = TextEncodeParams(8, TEXT_PARAM_STR1, literal);
    UiMsgHint hint{m_next, coded.c_str(), 0, ms, kind};
    UiPlacementChild child{0, m_next, &GmHintEntryProc, &hint};
    u32 notice = 0;
    FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_ADD, &child, &notice);
    ++m_next;
    return notice;
  }

  u32 m_queue = 0;
  u32 m_next = 1;
};

TEST(GmNotifyText, StaysItsReadingTimePlusOneAtLeastFourSeconds) {
  struct Case {
    u32 chars;
    float seconds;
  } cases[] = {{0, 4}, {20, 4}, {40, 5}, {60, 6.5f}, {200, 17}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GmNotifyDisplaySeconds(1 + 0.075f * float(c.chars)), c.seconds) << c.chars;
}

// A notice shows once its text decoded, for its reading time, and the next
// one waits for it.
TEST_F(NoticeTest, NotifyTextsShowInTurnForTheirReadingTime) {
  const u32 first = AddNotify(std::u16string(20, u'a'));
  const u32 second = AddNotify(std::u16string(60, u'b'));
  Run(0.5f);
  EXPECT_FLOAT_EQ(GmNotifyGetDisplaySeconds(first), 4.0f);
  EXPECT_EQ(UiFrameQueueGetActive(), first);
  EXPECT_GT(FrameGetOpacity(first), 0.0f);
  EXPECT_EQ(GmNotifyGetDisplaySeconds(second), 0.0f) << "waits without showing";
  EXPECT_EQ(FrameGetOpacity(second), 0.0f);
  Run(4.0f);
  EXPECT_EQ(UiFrameQueueGetActive(), second) << "the first left after 4 s";
  Run(0.5f);
  EXPECT_FLOAT_EQ(GmNotifyGetDisplaySeconds(second), 6.5f);
  Run(7.5f);
  EXPECT_FALSE(FrameIsValid(first));
  EXPECT_FALSE(FrameIsValid(second)) << "faded out and destroyed";
}

TEST_F(NoticeTest, HideNowFadesTheNoticeOut) {
  const u32 notice = AddNotify(u"short");
  Run(1.5f);
  u32 out = 5;
  FrameSendMessage(notice, GM_NOTIFY_MSG_HIDE, nullptr, &out);
  EXPECT_EQ(out, 0u);
  Run(1.5f);
  EXPECT_FALSE(FrameIsValid(notice));
}

// A hint's own display time holds; without one the reading time counts.
// Kind 9 with no skill in its slot shows the text alone, another kind
// carries the picture.
TEST_F(NoticeTest, HintTimesAndPictures) {
  const u32 timed = AddHint(9, 15000, u"a hint of twenty char");
  Run(0.5f);
  EXPECT_FLOAT_EQ(GmHintGetDisplaySeconds(timed), 15.0f);
  EXPECT_EQ(FrameGetChild(timed, GM_HINT_CHILD_SKILL), 0u) << "an empty slot";
  EXPECT_EQ(FrameGetChild(timed, GM_HINT_CHILD_PICTURE), 0u);
  EXPECT_NE(FrameGetChild(timed, GM_HINT_CHILD_TEXT), 0u);
  EXPECT_GT(FrameGetOpacity(timed), 0.0f);
  const u32 read = AddHint(18, 0, u"twenty characters!!!");
  EXPECT_NE(FrameGetChild(read, GM_HINT_CHILD_PICTURE), 0u);
  Run(0.5f);
  EXPECT_EQ(FrameGetOpacity(read), 0.0f) << "waits for the first";
  Run(16.5f);
  EXPECT_FALSE(FrameIsValid(timed)) << "15 s and one more, then the fade";
  EXPECT_NEAR(GmHintGetDisplaySeconds(read), 2.5f, 1e-5) << "1 + 0.075 x 20";
  EXPECT_GT(FrameGetOpacity(read), 0.0f);
}

// A hint shown tells the windows its kind.
u32 s_shownKind = 0;
u32 ShownListener(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_HINT_SHOWN && msg)
    s_shownKind = static_cast<const UiMsgValue*>(msg)->value;
  return FrameBaseProc(hdr, msg, param);
}

TEST_F(NoticeTest, ShownHintBroadcastsItsKind) {
  const u32 listener = FrameCreate(0, 0, 5, &ShownListener, nullptr, nullptr);
  FrameRegisterMessage(listener, UI_MSG_HINT_SHOWN);
  AddHint(21, 2000, u"x");
  Run(0.25f);
  EXPECT_EQ(s_shownKind, 21u);
}

// A new label fades every older one out; a label's texts come in after its
// delay (the sub text a second later) and it fades out after its display.
TEST_F(NoticeTest, LabelsReplaceEachOtherAndRunTheirTimers) {
  const std::u16string main = TextEncode(900), sub = TextEncode(901);
  const GmLabelRecord record = {main.c_str(), sub.c_str(), 9, 0, 1, 5, 2};
  const u32 first = GmLabelCreate(m_queue, 3, &record);
  ASSERT_TRUE(first);
  EXPECT_EQ(u32(FrameGetData(first)), (5u << 16) | 2u) << "whole seconds packed";
  EXPECT_EQ(GmLabelCount(), 1u);
  const u32 mainText = FrameGetChild(first, GM_LABEL_CHILD_MAIN);
  const u32 subText = FrameGetChild(first, GM_LABEL_CHILD_SUB);
  Run(0.75f);
  EXPECT_EQ(FrameGetOpacity(mainText), 0.0f) << "the delay";
  Run(1.0f);
  EXPECT_GT(FrameGetOpacity(mainText), 0.0f);
  EXPECT_EQ(FrameGetOpacity(subText), 0.0f) << "a second after the main text";
  Run(1.0f);
  EXPECT_GT(FrameGetOpacity(subText), 0.0f);
  const GmGuildNameLabel guild = {main.c_str(), sub.c_str(), 1, 0, 0};
  const u32 second = GmLabelCreateGuildName(m_queue, 4, &guild);
  EXPECT_EQ(GmLabelCount(), 1u) << "the first left the list";
  EXPECT_EQ(u32(FrameGetData(second)), (4u << 16) | 2u) << "4 s by default, 2 s fade";
  EXPECT_EQ(FrameGetTextStyle(FrameGetChild(second, GM_LABEL_CHILD_SUB)), 8u);
  Run(1.5f);
  EXPECT_FALSE(FrameIsValid(first)) << "faded out";
  Run(6.5f);
  EXPECT_FALSE(FrameIsValid(second));
  EXPECT_EQ(GmLabelCount(), 0u);
}

TEST_F(NoticeTest, GuildNameSubStyle) {
  const std::u16string main = TextEncode(900), sub = TextEncode(901);
  struct Case {
    const char16_t* sub;
    u32 flag;
    u32 style;
  } cases[] = {{sub.c_str(), 1, 8}, {sub.c_str(), 0, 9}, {u"", 1, 9}};
  for (const Case& c : cases) {
    const GmGuildNameLabel guild = {main.c_str(), c.sub, c.flag, 3, 0};
    const u32 label = GmLabelCreateGuildName(m_queue, 4, &guild);
    EXPECT_EQ(FrameGetTextStyle(FrameGetChild(label, GM_LABEL_CHILD_SUB)), c.style) << c.flag;
    EXPECT_EQ(u32(FrameGetData(label)) >> 16, 3u);
  }
}

TEST(GmMapTitle, SubTextsByLocationType) {
  const std::pair<u32, u32> cases[] = {
      {0, 819},    {1, 23682},  {12, 23682}, {15, 23682}, {2, 23681}, {14, 23681}, {3, 0},
      {5, 31435},  {6, 31435},  {7, 818},    {8, 1213},   {9, 820},   {10, 32240}, {11, 31434},
      {13, 32241}, {16, 0},     {18, 71287}, {19, 77605}, {20, 0},
  };
  for (const auto& [type, text] : cases)
    EXPECT_EQ(GmLabelMapSubText(type), text) << type;
}

using namespace MissionTest;

class MapTitleTest : public MissionClientTest {
 protected:
  void SetUp() override {
    MissionClientTest::SetUp();
    ConstTablesReset();
    // 10: an outpost; 11: a game map of location type 1; 12: type 2;
    // 646: an outpost with no title.
    ConstTestLoad("mission",
                  "row\ttype\tname\n10\t0\t900\n11\t1\t900\n12\t2\t900\n646\t0\t900\n");
  }
  void TearDown() override {
    GmLabelShutdown();
    ConstTablesReset();
    MissionClientTest::TearDown();
  }
};

TEST_F(MapTitleTest, OutpostsAndOpenMapsOnlyNeverMission646) {
  struct Case {
    u32 mission, mapKind;
    bool titled;
  } cases[] = {{10, 0, true}, {11, 1, false}, {12, 1, true}, {646, 0, false}};
  for (const Case& c : cases) {
    Enter(c.mission, c.mapKind);
    const u32 label = GmLabelGetMapTitle(m_frame, 6);
    EXPECT_EQ(label != 0, c.titled) << c.mission;
    if (label) {
      EXPECT_EQ(u32(FrameGetData(label)), (6u << 16) | 2u) << "6 s shown, 2 s fades";
      FrameDestroy(label);
    }
  }
}

}  // namespace gmnotify_test
