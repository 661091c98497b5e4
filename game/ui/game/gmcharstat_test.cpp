// The character stat line and the attribute tooltip over the real
// character client: labels and their log line, the value following its
// stat, and the tooltip's parts by style.
#include "game/ui/game/gmcharstat.h"

#include <gtest/gtest.h>

#include "engine/text/text.h"
#include "game/char/chartest_util.h"
#include "game/mission/missioncli.h"
#include "game/mission/missionint.h"
#include "game/ui/controls/uictlstat.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace CharTest;

constexpr u32 AGENT = 11;

class GmCharStatTest : public CharClientTest {
 protected:
  void SetUp() override {
    CharClientTest::SetUp();
    // Attribute 3: base 4, effective 6, refund 2, cost 5; two points left.
    CharMsgAttributes m{};
    m.id = CHARMSG_ATTRIBUTES;
    m.agent = AGENT;
    m.avail = 2;
    m.total = 100;
    m.count = 1;
    m.item[0] = {3, 4, 6, 2, 5};
    ASSERT_EQ(Send(m), 1);
    UiMsgs();
  }
  static std::u16string Coded(const char16_t* coded) { return coded ? coded : u""; }
};

TEST_F(GmCharStatTest, LabelsOfTheStats) {
  struct Case {
    u32 stat, label;
  };
  for (const Case& c : {Case{9, 768}, {13, 772}, {5, 3}, {0, 3}})
    EXPECT_EQ(GmCharStatLabelTextId(c.stat), c.label) << c.stat;
  EXPECT_EQ(GmCharStatTipText(9), Coded(TextEncode(769)));
  EXPECT_EQ(GmCharStatTipText(5), Coded(TextEncode(3)));
  // Stat 13's tip reads "%num1% of %num2% attribute points unspent": the
  // unspent points fill the first number, stat 14 the second.
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, 13, 3}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, 14, 10}), 1);
  EXPECT_EQ(GmCharStatTipText(13), Coded(TextEncodeParams(773, 1, 7, 2, 10)));
}

TEST_F(GmCharStatTest, AStatWithoutANameLogsAndShowsTheUnnamedText) {
  LogCapture log;
  u32 stat = 5;
  const u32 line = FrameCreate(m_frame, 0, 1, &GmCharStatProc, &stat, nullptr);
  ASSERT_NE(line, 0u);
  EXPECT_NE(FrameGetChild(line, GM_CHAR_STAT_CHILD_LINE), 0u);
  bool logged = false;
  for (const std::string& l : log.Lines())
    logged |= l.find("GmCharStat has no name for stat 5.") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(GmCharStatLabelTextId(5), 3u);
}

TEST_F(GmCharStatTest, TheRaiseTooltipSaysWhatIsMissing) {
  const std::u16string name = Coded(TextEncode(ConstAttribGetName(3)));
  // Each number fills its own place in the texts ("Raise %str1% from %num2%
  // to %num3%: %num1% points."). Cost 5 with two points left: text 711,
  // then 712 with the 3 missing.
  std::u16string raise = Coded(TextEncodeParams(711, 1, 5, 2, 4, 3, 5, 10, name.c_str()));
  raise = Coded(TextAppendParams(raise.c_str(), 712, 10, name.c_str(), 1, 3));
  EXPECT_EQ(GmTipCharAttribBuild(AGENT, 3, GM_TIP_CHAR_ATTRIB_STYLE_RAISE), raise);
  // The level: 708 while the effective level differs from the base.
  const std::u16string level = Coded(TextEncodeParams(708, 1, 4, 2, 6, 10, name.c_str()));
  EXPECT_EQ(GmTipCharAttribBuild(AGENT, 3, GM_TIP_CHAR_ATTRIB_STYLE_LEVEL), level);
  // Two parts: string 2 twice between them.
  std::u16string both = level;
  both = Coded(TextAppend(both.c_str(), 2));
  both = Coded(TextAppend(both.c_str(), 2));
  both = Coded(TextAppendCoded(both.c_str(), raise.c_str()));
  EXPECT_EQ(GmTipCharAttribBuild(AGENT, 3,
                                 GM_TIP_CHAR_ATTRIB_STYLE_LEVEL | GM_TIP_CHAR_ATTRIB_STYLE_RAISE),
            both);
  // Without a style: the name and the attribute's description.
  std::u16string plain = name;
  plain = Coded(TextAppend(plain.c_str(), 2));
  plain = Coded(TextAppendCoded(plain.c_str(), TextEncode(ConstAttribGetValueA(3))));
  EXPECT_EQ(GmTipCharAttribBuild(AGENT, 3, 0), plain);
}

// The lower part names the refund and the levels ("Lower %str1% from %num2%
// to %num3%: %num1% points back.") and, where lowering cannot be done, says
// so: not in an outpost, nor on a map with the map-state flag.
TEST_F(GmCharStatTest, TheLowerTooltipSaysWhereLoweringWorks) {
  const std::u16string name = Coded(TextEncode(ConstAttribGetName(3)));
  const std::u16string lower = Coded(TextEncodeParams(709, 1, 2, 2, 4, 3, 3, 10, name.c_str()));
  const std::u16string elsewhere = Coded(TextAppend(lower.c_str(), 710));
  struct Case {
    const char* what;
    u32 mapKind, mapStateFlag;
    const std::u16string& text;
  } cases[] = {
      {"an outpost", MISSION_MAP_OUTPOST, 0, lower},
      {"an explorable map", MISSION_MAP_GAME, 0, elsewhere},
      {"an explorable map with the map-state flag", MISSION_MAP_GAME, 1, lower},
  };
  for (const Case& c : cases) {
    IMissionGetState()->mapKind = c.mapKind;
    IMissionGetState()->mapStateFlag = c.mapStateFlag;
    EXPECT_EQ(GmTipCharAttribBuild(AGENT, 3, GM_TIP_CHAR_ATTRIB_STYLE_LOWER), c.text) << c.what;
  }
  IMissionGetState()->mapKind = MISSION_MAPS;
  IMissionGetState()->mapStateFlag = 0;
}

}  // namespace
