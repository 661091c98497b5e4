// The feat board over the real mission client fed the server's rows: the
// description by feat, medals and rank texts, tooltips only with details,
// the tab switch's request and timer, and the names' flow in the tooltip.
#include "game/ui/game/feat/featboard.h"

#include <gtest/gtest.h>

#include "base/os/exe/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "game/const/consttest_util.h"
#include "game/mission/missiontest_util.h"
#include "platform/sys/clock.h"

namespace featboard_test {

using namespace MissionTest;

const char* const kFeats =
    "row\tfeat\tfeatNumber\tfeatDescription\tfeatCount\n"
    "0\t0\t0\t-\t-\n1\t1\t1\t32475\t5\n2\t2\t2\t32476\t5\n";

class FeatBoardTest : public MissionClientTest {
 protected:
  void SetUp() override {
    SysClockSimulate(0x12345678);
    ExeTimeResetOffset();
    MissionClientTest::SetUp();
    ConstTestLoad("credits", kFeats);
  }
  void TearDown() override {
    if (m_board && FrameIsValid(m_board))
      FrameDestroy(m_board);
    MissionClientTest::TearDown();
    ConstTablesReset();
    SysClockUseReal();
  }
  u32 Board() {
    m_board = FrameCreate(m_frame, 0, 50, &FeatBoardProc, nullptr, nullptr);
    const float pos[2] = {0, 0}, size[2] = {500, 500};
    FrameSetRect(m_board, pos, size);
    FrameLayoutPass();
    return m_board;
  }
  void Show(u32 feat) {
    const UiMsgAgentWord m{0, feat};
    FrameBroadcastMessage(UI_MSG_FEAT_BOARD, const_cast<UiMsgAgentWord*>(&m), nullptr);
  }
  // The list the server sends: entries of ranks 0..n-1, details on the
  // ranks in `detailed`.
  void List(u32 feat, u32 category, u32 n, u32 detailed) {
    MissionMsgFeatList list{};
    list.id = MISSIONMSG_FEAT_LIST;
    list.feat = feat;
    list.category = category;
    for (u32 r = 0; r < n; ++r)
      list.item[list.count++] = {r < detailed ? 1u : 0u, r, 100 - r, {}};
    ASSERT_EQ(Send(list), 1);
  }
  std::vector<std::vector<u32>> Requests() {
    std::vector<std::vector<u32>> out;
    for (const Sent& sent : Received())
      if (sent.id == MISSIONMSG_SEND_FEATS_REQ) {
        const auto m = sent.As<GameMsgTwoWords>();
        out.push_back({m.value1, m.value2});
      }
    return out;
  }
  u32 Page(u32 category) {
    u32 view = 0;
    FrameSendMessage(FrameGetChild(m_board, FEAT_BOARD_CHILD_TABS), CTL_PAGE_MSG_GET_PAGE,
                     FrameMsgValue(category), &view);
    return CtlViewGetPage(view);
  }
  u32 Row(u32 category, u32 rank) {
    return CtlFrameListGetItemFrameId(FrameGetChild(Page(category), FEAT_PAGE_CHILD_LIST), rank);
  }
  u32 m_board = 0;
};

TEST_F(FeatBoardTest, TheDescriptionFollowsTheFeat) {
  Board();
  Show(1);
  TArray<char16_t> coded;
  CtlTextMlGetCodedText(FrameGetChild(m_board, FEAT_BOARD_CHILD_DESCRIPTION), &coded);
  EXPECT_EQ(std::u16string(coded.Ptr()), std::u16string(TextEncode(32475)));
  Show(0);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(m_board, FEAT_BOARD_CHILD_DESCRIPTION)))
      << "feat 0 has no description";
  EXPECT_EQ(FeatDescription(0), 100298u);
  EXPECT_EQ(FeatDescription(13), 100298u);
}

TEST_F(FeatBoardTest, MedalsRankTextsAndTooltips) {
  Board();
  Show(1);
  List(1, 0, 5, 2);
  for (u32 rank = 0; rank < 5; ++rank) {
    const u32 row = Row(0, rank);
    ASSERT_NE(row, 0u) << rank;
    EXPECT_EQ(FrameGetChild(row, FEAT_ENTRY_CHILD_MEDAL) != 0, rank <= 2) << rank;
    EXPECT_EQ(FrameGetChild(row, FEAT_ENTRY_CHILD_RANK) != 0, rank > 2) << rank;
    EXPECT_EQ(FrameHasTooltip(row), rank < 2) << "details only: " << rank;
  }
  TArray<char16_t> stored;
  FrameSendMessage(FrameGetChild(Row(0, 3), FEAT_ENTRY_CHILD_RANK), CTLTEXT_MSG_GET_TEXT, nullptr,
                   &stored);
  EXPECT_EQ(std::u16string(stored.Ptr()),
            std::u16string(TextEncodeParams(27505, TEXT_PARAM_NUM1, 4)))
      << "rank 3 shows 4";
  // Another feat's list leaves the board alone.
  List(2, 0, 1, 0);
  EXPECT_NE(Row(0, 4), 0u);
}

TEST_F(FeatBoardTest, ATabSwitchRequestsItsListAndRestartsTheTimer) {
  Board();
  Show(1);
  EXPECT_EQ(Requests(), (std::vector<std::vector<u32>>{{1, 0}}));
  SysClockAdvance(20000);
  FrameRunTimers(20);
  const u32 tabs = FrameGetChild(m_board, FEAT_BOARD_CHILD_TABS);
  FrameSendMessage(tabs, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(2), nullptr);
  FrameNotify(tabs, CTL_PAGE_NOTIFY_CHOSEN, 2, 0);
  EXPECT_EQ(Requests(), (std::vector<std::vector<u32>>{{1, 2}}));
  SysClockAdvance(20000);
  FrameRunTimers(20);
  EXPECT_TRUE(Requests().empty()) << "the timer restarted at the switch";
  SysClockAdvance(10000);
  FrameRunTimers(10);
  EXPECT_EQ(Requests(), (std::vector<std::vector<u32>>{{1, 2}})) << "30 s after the switch";
}

TEST(FeatFlowNames, LongNamesWrapWithoutALeadingBullet) {
  struct Case {
    const char* what;
    std::vector<float> widths;
    float width;
    std::vector<u32> rows;
    std::vector<bool> bullets;
  };
  const Case cases[] = {
      {"three short names on one row", {40, 40, 40}, 224, {0, 0, 0}, {false, true, true}},
      {"eight long names, two a row", {100, 100, 100, 100, 100, 100, 100, 100}, 224,
       {0, 0, 1, 1, 2, 2, 3, 3}, {false, true, false, true, false, true, false, true}},
      {"a name wider than the room: a row of its own", {40, 300, 40}, 224, {0, 1, 2},
       {false, false, false}},
  };
  for (const Case& c : cases) {
    std::vector<u32> rows(c.widths.size());
    bool bullets[8] = {};
    FeatFlowNames(c.widths.data(), u32(c.widths.size()), c.width, rows.data(), bullets);
    EXPECT_EQ(rows, c.rows) << c.what;
    EXPECT_EQ(std::vector<bool>(bullets, bullets + c.widths.size()), c.bullets) << c.what;
  }
}

}  // namespace featboard_test
