// Golden pictures of the feat board over the content's words, art and
// forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them): feat 1's first category with the three medals and two
// rank texts, and the winners' tooltip with eight long names in rows.
#include <vector>

#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/feat/featboard.h"
#include "game/ui/uigolden_util.h"
#include "game/uimsg/uimsg.h"

namespace featboard_golden {

const char16_t* const kNames[8] = {u"Ayla Stormwright", u"Bram Holtenbrook", u"Cora Vintermere",
                                   u"Dain Ashenfield",  u"Edda Quillstone",  u"Finn Marrowgate",
                                   u"Greta Thornwood",  u"Hale Duskwater"};

class FeatGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    ConstTablesReset();
    ConstTestLoad("credits", uigolden::ReadContent("const/credits.tsv"));
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // Feat 1, category 0 as the mission client keeps it: five entries.
    MissionFeatList& list = IMissionGetState()->feats[(u64(1) << 32) | 0];
    list.arrived = 0;
    const u32 teams[5] = {100320, 100321, 100322, 100323, 100324};
    list.names.clear();
    for (u32 t : teams)
      list.names.push_back(TextEncode(t));
    list.playerNames.assign(5, {});
    for (const char16_t* n : kNames)
      list.playerNames[0].push_back(n);
    list.entries.assign(5, MissionFeat{});
    for (u32 r = 0; r < 5; ++r) {
      MissionFeat& e = list.entries[r];
      e = {1, r < 3 ? 1u : 0u, 0, r, 5000 - r * 700, list.names[r].c_str(), 0, {}};
    }
    list.entries[0].nameCount = 8;
    for (u32 i = 0; i < 8; ++i)
      list.entries[0].names[i] = list.playerNames[0][i].c_str();
    Settle();
  }
  void TearDown() override {
    if (m_window && FrameIsValid(m_window))
      FrameDestroy(m_window);
    uigolden::UiGoldenTest::TearDown();
    IMissionGetState()->feats.clear();
    ConstTablesReset();
  }
  u32 m_window = 0;
};

TEST_F(FeatGoldenTest, TheBoardAndTheWinnersTooltip) {
  if (IsSkipped())
    return;
  m_window = FrameCreate(root, 0x20, 200, &FeatBoardProc, nullptr, u"FeatBoard");
  ASSERT_NE(m_window, 0u);
  FrameAddClass(m_window, &UiCtlDlgProc, 0x59);
  Place(m_window, 40, 40, 460, 360);
  const UiMsgAgentWord show{0, 1};
  FrameBroadcastMessage(UI_MSG_FEAT_BOARD, const_cast<UiMsgAgentWord*>(&show), nullptr);
  const UiMsgAgentWord arrived{1, 0};
  FrameBroadcastMessage(UI_MSG_FEATS_ARRIVED, const_cast<UiMsgAgentWord*>(&arrived), nullptr);
  ExpectFrame(m_window, "featboard");
  // The winners' tooltip on its own.
  FrameDestroy(m_window);
  m_window = 0;
  FeatDetailCreate create{1, 0, 0};
  const u32 tip = FrameCreate(root, 0, 201, &FeatDetailProc, &create, nullptr);
  ASSERT_NE(tip, 0u);
  // Each name sits inside borders of 2 across and 4 up and down.
  for (u32 i = 0; i < 8; ++i) {
    const u32 name = FrameGetChild(tip, FEAT_DETAIL_CHILD_NAME_FIRST + i);
    ASSERT_NE(name, 0u) << i;
    float borders[4] = {};
    FrameGetBorderMetrics(borders, name);
    EXPECT_EQ(std::vector<float>(borders, borders + 4), (std::vector<float>{2, 4, 2, 4})) << i;
  }
  float dims[2] = {0, 0};
  const float avail[2] = {0, 0};
  FrameMeasure(dims, tip, avail);
  Place(tip, 40, 40, dims[0], dims[1]);
  ExpectFrame(tip, "featboard_tooltip");
  FrameDestroy(tip);
}

}  // namespace featboard_golden
