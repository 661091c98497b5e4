// Golden pictures of the score displays over the content's words, art and
// forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them): the score chart with two teams' lines over its guides,
// ticks and time labels; the summary line in both its forms.
#include "game/char/charint.h"
#include "game/const/consttest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/score/score.h"
#include "game/ui/uigolden_util.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace score_golden {

class ScoreGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ConstTestLoad("teamcolor", uigolden::ReadContent("const/teamcolor.tsv"));
    CharCliReset();
    ScoreChartResetLastType();
  }
  void TearDown() override {
    CharCliReset();
    ConstTablesReset();
    uigolden::UiGoldenTest::TearDown();
  }
  static void Sample(u32 team, u32 type, u32 value) {
    const CharMsgScoreSample m{CHARMSG_SCORE_SAMPLE, team, type, value};
    ICharOnProgressRow(CHARMSG_SCORE_SAMPLE, &m);
  }
};

TEST_F(ScoreGoldenTest, ChartWithTwoTeamLines) {
  if (IsSkipped())
    return;
  // Two teams' scores over four minutes: one climbing steadily, one in
  // steps with a setback.
  for (u32 i = 0; i < 120; ++i) {
    Sample(1, 2, std::min(255u, i * 2));
    Sample(2, 2, i < 40 ? 30 : (i < 80 ? 140 : 90 + (i - 80)));
  }
  const u32 window = FrameCreate(root, 0x20, 90, &ScoreChartProc, nullptr, u"ScoreChart");
  ASSERT_NE(window, 0u);
  FrameAddClass(window, &UiCtlDlgProc, 0x59);
  FrameSetTitle(window, TextEncode(1151));
  Place(window, 40, 40, 540, 380);
  Settle();
  ExpectFrame(window, "score_chart");
}

TEST_F(ScoreGoldenTest, SummaryInBothForms) {
  if (IsSkipped())
    return;
  const auto literal = [](const char16_t* text) {
    return std::u16string(TextEncodeParams(8, TEXT_PARAM_STR1, text));
  };
  const std::u16string a = literal(u"Blue Team: 12"), b = literal(u"Red Team: 9");
  UiMsgScoreSummary teams{1, a.c_str(), 2, b.c_str()};
  const u32 two = FrameCreate(root, SCORE_SUMMARY_STYLES, 91, &ScoreSummaryProc, &teams, nullptr);
  ASSERT_NE(two, 0u);
  Place(two, 40, 40, 420, 30);
  const std::u16string one = literal(u"Capture the relic: 3:00 left");
  UiMsgScoreSummary plain{0, one.c_str(), 0, nullptr};
  const u32 single =
      FrameCreate(root, SCORE_SUMMARY_STYLES, 92, &ScoreSummaryProc, &plain, nullptr);
  ASSERT_NE(single, 0u);
  Place(single, 40, 90, 420, 30);
  Settle();
  ExpectFrame(two, "score_summary_teams");
  ExpectFrame(single, "score_summary_one");
}

TEST_F(ScoreGoldenTest, BoxesInRowsAndColumns) {
  if (IsSkipped())
    return;
  const auto boxes = [&](u32 id, float x, float y, float w, float h) {
    const u32 frame = FrameCreate(root, 0, id, &ScoreBoxesProc, nullptr, nullptr);
    Place(frame, x, y, w, h);
    return frame;
  };
  const u32 rows = boxes(93, 20, 20, 466, 208);
  const u32 columns = boxes(94, 520, 250, 308, 316);
  // Boxes 0..3: a framed one with a big value, a countdown, icons of
  // three kinds and one kind without an icon.
  const UiMsgScoreBox set[] = {
      {0,
       {SCORE_BOX_FLAG_BIG_VALUE | SCORE_BOX_FLAG_FRAMED, 0, 3470, 0xFFFFEAB8, 3473, 0xFFFFFFFF, 0,
        1}},
      {1, {SCORE_BOX_FLAG_COUNTDOWN, 0, 3472, 0xFFF0F0F0, 0, 0xFFFFFFFF, 2, 2}},
      {2, {0, 0, 3471, 0xFFFFEAB8, 3473, 0xFFA0A0A0, 4, 3}},
      {3, {0, 0, 1151, 0xFFF0F0F0, 3472, 0xFFFFFFFF, 11, 1}},
  };
  for (const UiMsgScoreBox& m : set)
    FrameBroadcastMessage(UI_MSG_SCORE_BOX_SET, const_cast<UiMsgScoreBox*>(&m), nullptr);
  Settle();
  FrameLayoutPass();
  Settle();
  ExpectFrame(rows, "score_boxes_rows");
  ExpectFrame(columns, "score_boxes_columns");
}

}  // namespace score_golden
