// The attributes window over the real character client: the professions
// line, the experience bar at the end of the ranges, the page chosen last
// across openings, and the account page with its stat rows.
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltextml.h"
#include "engine/text/text.h"
#include "game/agentview/avchardata.h"
#include "game/const/const.h"
#include "game/ui/controls/uictlstat.h"
#include "game/ui/game/attributes/attribtest_util.h"
#include "game/ui/game/autotourn/atnmain.h"

namespace attribframe_test {

using namespace attribtest;

// Experience ranges: levels start at 0, 600 and 1400; 1400 is the last.
const char* const kXp = "row\texperience\n0\t0\n1\t600\n2\t1400\n";

class AttribFrameTest : public AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTestLoad("xp", kXp);
    AttribFrameSetLastPage(ATTRIB_PAGE_ACCOUNT);
  }
  void TearDown() override {
    AvCharDataReset(PLAYER);
    AttribTest::TearDown();
  }
  void Head(const std::u16string& name, std::initializer_list<u32> values) {
    CharMsgAccountHead head{};
    head.id = CHARMSG_ACCOUNT_HEAD;
    Put(head.name, name);
    u32 i = 0;
    for (u32 v : values)
      head.values[i++] = v;
    ASSERT_EQ(Send(head), 1);
  }
  static std::u16string ValueText(u32 stat) {
    return StoredText(FrameGetChild(stat, UI_STAT_CHILD_VALUE));
  }
  static std::u16string Expected(u32 value) {
    return value == 0xFFFFFFFF ? std::u16string(TextEncode(63456))
                               : std::u16string(TextEncodeParams(UI_STAT_TEXT_VALUE, 1, value));
  }
  static s32 CurrentPage(u32 window) {
    s32 page = -1;
    FrameSendMessage(FrameGetChild(window, ATTRIB_FRAME_CHILD_PAGES), CTL_PAGE_MSG_GET_CURRENT,
                     nullptr, &page);
    return page;
  }
};

TEST_F(AttribFrameTest, TheProfessionsLine) {
  struct Case {
    const char* what;
    u32 primary, secondary;
    std::u16string text;
  };
  const std::u16string five = TextEncode(ConstCharGetProfessionName(5));
  const std::u16string three = TextEncode(ConstCharGetProfessionName(3));
  const Case cases[] = {
      {"two", 5, 3, TextEncodeParams(767, TEXT_PARAM_CODED1, five.c_str(), TEXT_PARAM_CODED1 + 1,
                                     three.c_str())},
      {"only a primary", 5, 0, five},
      {"none", 0, 0, u""},
  };
  for (const Case& c : cases) {
    AvCharDataSetProfessions(PLAYER, c.primary, c.secondary);
    EXPECT_EQ(AttribFrameProfessionsText(), c.text) << c.what;
  }
  // The window follows a change of the controlled character's professions.
  AvCharDataSetProfessions(PLAYER, 5, 0);
  const u32 window = Make(&AttribFrameProc, nullptr, 420, 400);
  EXPECT_EQ(StoredText(FrameGetChild(window, ATTRIB_FRAME_CHILD_PROFESSIONS)), five);
  AvCharDataSetProfessions(PLAYER, 5, 3);
  const UiMsgAgentProfessions changed = {PLAYER, 5, 3};
  FrameBroadcastMessage(UI_MSG_AGENT_PROFESSIONS, const_cast<UiMsgAgentProfessions*>(&changed),
                        nullptr);
  EXPECT_EQ(StoredText(FrameGetChild(window, ATTRIB_FRAME_CHILD_PROFESSIONS)), cases[0].text);
}

TEST_F(AttribFrameTest, TheExperienceBar) {
  struct Case {
    u32 experience, maximum, value;
  };
  for (const Case& c : {Case{0, 600, 0}, {900, 800, 300}, {1400, 1, 1}, {5000, 1, 1}}) {
    u32 maximum = 0, value = 0;
    AttribStatsBar(c.experience, &maximum, &value);
    EXPECT_EQ(maximum, c.maximum) << c.experience;
    EXPECT_EQ(value, c.value) << c.experience;
  }
  Stat(0, 900);
  const u32 stats = Make(&AttribStatsProc);
  const u32 bar = FrameGetChild(stats, ATTRIB_STATS_CHILD_BAR);
  EXPECT_EQ(ProgressValue(bar, CTL_PROGRESS_MSG_GET_CURRENT), 300u);
  Stat(0, 2000);
  EXPECT_EQ(ProgressValue(bar, CTL_PROGRESS_MSG_GET_MAX), 1u) << "end of the ranges";
  EXPECT_EQ(ProgressValue(bar, CTL_PROGRESS_MSG_GET_CURRENT), 1u);
  Stat(0, 100);
  EXPECT_EQ(AttribStatsTipText(), std::u16string(TextEncodeParams(774, TEXT_PARAM_NUM1, 500)));
  Stat(9, 20);
  EXPECT_EQ(AttribStatsTipText(), std::u16string(TextEncodeParams(775, TEXT_PARAM_NUM1, 500)));
}

TEST_F(AttribFrameTest, ReopeningShowsThePageChosenLast) {
  const u32 window = Make(&AttribFrameProc, nullptr, 420, 400);
  EXPECT_EQ(CurrentPage(window), s32(ATTRIB_PAGE_ACCOUNT));
  const u32 pages = FrameGetChild(window, ATTRIB_FRAME_CHILD_PAGES);
  FrameSendMessage(pages, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(ATTRIB_PAGE_TITLES), nullptr);
  FrameNotify(pages, CTL_PAGE_NOTIFY_CHOSEN, ATTRIB_PAGE_TITLES, 0);
  FrameDestroy(FrameGetParent(window));
  const u32 again = Make(&AttribFrameProc, nullptr, 420, 400);
  EXPECT_EQ(CurrentPage(again), s32(ATTRIB_PAGE_TITLES));
}

TEST_F(AttribFrameTest, AccountStatRowsShowTheirValuesOfTheRecord) {
  Head(u"Ayla", {5, 12, 3, 0, 41, 2});
  struct Case {
    u32 kind;
    u32 value;  // 0xFFFFFFFF: text 63456
  };
  const Case cases[] = {{0, 41}, {1, 12}, {2, 2}, {3, 0xFFFFFFFF}, {4, 3}, {5, 5}};
  for (const Case& c : cases) {
    u32 kind = c.kind;
    const u32 row = Make(&AtnStatRowProc, &kind);
    const u32 stat = FrameGetChild(row, ATN_STAT_ROW_CHILD_STAT);
    ASSERT_NE(stat, 0u) << c.kind;
    EXPECT_EQ(ValueText(stat), Expected(c.value)) << c.kind;
    EXPECT_TRUE(FrameHasTooltip(stat)) << c.kind;
  }
  // Kind 3 follows the record: 63456 while 0, the number once there is one.
  u32 kind = 3;
  const u32 stat = FrameGetChild(Make(&AtnStatRowProc, &kind), ATN_STAT_ROW_CHILD_STAT);
  Head(u"Ayla", {5, 12, 3, 7, 41, 2});
  EXPECT_EQ(ValueText(stat), Expected(7));
  u32 bad = 9;
  const u32 none = Make(&AtnStatRowProc, &bad);
  EXPECT_EQ(FrameGetChild(none, ATN_STAT_ROW_CHILD_STAT), 0u) << "a kind past the table shows nothing";
}

TEST_F(AttribFrameTest, TheAccountPageShowsTheNameOnlyWhenTheRecordHasOne) {
  const u32 page = Make(&AttribAccountPageProc);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NAME))) << "no record yet";
  Head(u"Ayla", {1, 2, 3, 4, 5, 6});
  EXPECT_TRUE(FrameIsShown(FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NAME)));
  TArray<char16_t> coded;
  CtlTextMlGetCodedText(FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NAME), &coded);
  EXPECT_EQ(std::u16string(coded.Ptr()),
            std::u16string(TextEncodeParams(59947, TEXT_PARAM_STR1, u"Ayla")));
  Head(u"", {1, 2, 3, 4, 5, 6});
  EXPECT_FALSE(FrameIsShown(FrameGetChild(page, ATTRIB_ACCOUNT_CHILD_NAME)));
}

}  // namespace attribframe_test
