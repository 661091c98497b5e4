// The faction and title pages over the real character client: which
// factions show and where the gaps and separators go, the title bars, the
// check box and its requests, the tooltip of a title not yet displayable
// or with a next tier the tables lack, and the order of the titles.
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlprogress.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/ui/game/attributes/attribtest_util.h"

namespace attribtitles_test {

using namespace attribtest;

// Titles 0 and 1 of three tiers each (tiers 0-2 and 3-5), ranks 1 to 3;
// title 2 has an unranked first tier.
const char* const kTitles =
    "row\tid\tname\ttiers\n"
    "0\t0\t3760\t1;100;3762;3763;2;500;3764;3765;3;2000;3766;3767\n"
    "1\t1\t3761\t1;10;3768;3769;2;50;3770;3771;3;200;3772;3773\n"
    "2\t2\t3760\t0;0;3762;3763;1;100;3764;3765\n";

struct Title {
  u32 title, flags, points, tier, tierStart, nextTier, nextPoints, lowestTier;
};

class AttribTitlesTest : public AttribTest {
 protected:
  void SetUp() override {
    AttribTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTestLoad("title", kTitles);
  }
  void Held(const Title& t) {
    ASSERT_EQ(Send(CharMsgTitle{CHARMSG_TITLE, t.title, t.flags, t.points, t.tier, t.tierStart,
                                t.nextTier, t.nextPoints, 0, t.lowestTier}),
              1);
  }
  // The flags each shown faction entry was given, by faction in list order.
  static std::vector<std::vector<u32>> Entries(u32 page) {
    std::vector<std::vector<u32>> out;
    const u32 list = ListOf(page);
    for (u32 code : Codes(list, true)) {
      const u32 entry = Item(list, code);
      out.push_back({code, FrameGetChild(entry, ATTRIB_FACTION_CHILD_SEPARATOR) ? 1u : 0u});
    }
    return out;
  }
  static u32 Bar(u32 entry, u32 child, u32 msg) {
    return ProgressValue(FrameGetChild(entry, child), msg);
  }
};

TEST_F(AttribTitlesTest, OnlyFactionTwoShowsOutsideAFactionMissionUntilTotalsExist) {
  const u32 page = Make(&AttribFactionPanelProc);
  EXPECT_EQ(Entries(page), (std::vector<std::vector<u32>>{{2, 0}}))
      << "first and last: no separator";
  Stat(4, 900);
  EXPECT_EQ(Entries(page), (std::vector<std::vector<u32>>{{2, 1}, {0, 1}, {1, 1}, {3, 0}}))
      << "a total of faction 1: all four, faction 2 first, the last without a separator";
  Stat(4, 0);
  EXPECT_EQ(Entries(page), (std::vector<std::vector<u32>>{{2, 0}}));
  Map(MISSION_MAP_GAME, NO_RAISE_MISSION);  // its record's second word is 2
  const u32 again = Make(&AttribFactionPanelProc);
  EXPECT_EQ(Entries(again).size(), 4u);
}

TEST_F(AttribTitlesTest, AFactionBarShowsCurrentAgainstTheMaximum) {
  Stat(11, 2500);
  Stat(22, 5000);  // faction 2's maximum
  const u32 page = Make(&AttribFactionPanelProc);
  const u32 entry = Item(ListOf(page), 2);
  EXPECT_EQ(Bar(entry, ATTRIB_FACTION_CHILD_BAR, CTL_PROGRESS_MSG_GET_MAX), 5000u);
  EXPECT_EQ(Bar(entry, ATTRIB_FACTION_CHILD_BAR, CTL_PROGRESS_MSG_GET_CURRENT), 2500u);
  Stat(11, 2600);
  EXPECT_EQ(Bar(entry, ATTRIB_FACTION_CHILD_BAR, CTL_PROGRESS_MSG_GET_CURRENT), 2600u);
  EXPECT_TRUE(FrameHasTooltip(entry));
}

TEST_F(AttribTitlesTest, TitleBars) {
  struct Case {
    const char* what;
    Title title;
    u32 maximum, value;
  };
  const Case cases[] = {
      {"flag bit 0 with 1500 points: full bar of 1000", {1, 1, 1500, 4, 50, 5, 200, 0}, 1000, 1000},
      {"points from the tier start to the next", {0, 0, 600, 1, 500, 2, 2000, 0}, 1500, 100},
      {"no next tier: 1 of 1", {0, 0, 2600, 2, 2000, 0, CHAR_TITLE_NONE, 0}, 1, 1},
  };
  for (const Case& c : cases) {
    Held(c.title);
    const u32 page = Make(&AttribTitlesProc);
    const u32 entry = Item(ListOf(page), c.title.title);
    ASSERT_NE(entry, 0u) << c.what;
    EXPECT_EQ(Bar(entry, ATTRIB_TITLE_CHILD_BAR, CTL_PROGRESS_MSG_GET_MAX), c.maximum) << c.what;
    EXPECT_EQ(Bar(entry, ATTRIB_TITLE_CHILD_BAR, CTL_PROGRESS_MSG_GET_CURRENT), c.value) << c.what;
  }
}

TEST_F(AttribTitlesTest, TheCheckBoxChoosesTheDisplayedTitle) {
  Held({0, 0, 600, 1, 500, 2, 2000, 0});
  Held({1, 1, 30, 3, 10, 4, 50, 4});  // below its lowest displayable tier
  const u32 page = Make(&AttribTitlesProc);
  const u32 list = ListOf(page);
  const u32 check0 = FrameGetChild(Item(list, 0), ATTRIB_TITLE_CHILD_CHECK);
  const u32 check1 = FrameGetChild(Item(list, 1), ATTRIB_TITLE_CHILD_CHECK);
  EXPECT_TRUE(FrameIsShown(check0));
  EXPECT_FALSE(FrameIsShown(check1)) << "not displayable yet";
  const std::u16string tip = AttribTitleTipText(1);
  const std::u16string tier4 = CharCliTitleTierGetName(4, 0, 1);
  EXPECT_NE(tip.find(tier4), std::u16string::npos) << "the tooltip names the tier";
  SentWords();
  FrameSendMessage(check0, CTLBTN_MSG_CLICK, nullptr, nullptr);
  EXPECT_EQ(SentWords(), (std::vector<std::vector<u32>>{{CHARMSG_SEND_TITLE_DISPLAY, 0}}));
  // The server shows tier 1 on the player: the box stays checked.
  AddPlayer(LOCAL_PLAYER, PLAYER, u"Ayla Storm", 0, 1);
  EXPECT_TRUE(CtlGetMsg72(check0));
  FrameSendMessage(check0, CTLBTN_MSG_CLICK, nullptr, nullptr);
  EXPECT_EQ(SentWords(),
            (std::vector<std::vector<u32>>{{CHARMSG_SEND_TITLE_DISPLAY, CHAR_TITLE_NONE}}));
  AddPlayer(LOCAL_PLAYER, PLAYER, u"Ayla Storm", 0, 0);
  EXPECT_FALSE(CtlGetMsg72(check0));
  // A press anywhere on the entry clicks the box.
  FrameMouseMsg press{};
  press.over = 1;
  Deliver(Item(list, 0), FRAME_MSG_MOUSE_DOWN, &press);
  EXPECT_EQ(SentWords(), (std::vector<std::vector<u32>>{{CHARMSG_SEND_TITLE_DISPLAY, 0}}));
}

TEST_F(AttribTitlesTest, ATitleWithAnUnknownNextTierShowsItsDescription) {
  Held({1, 0, 30, 3, 10, 99, 50, 0});  // the tables hold tiers 0 to 7
  const u32 page = Make(&AttribTitlesProc);
  EXPECT_NE(Item(ListOf(page), 1), 0u);
  EXPECT_EQ(AttribTitleTipText(1), std::u16string(TextEncode(ConstTitleGetData(1)[1])));
}

TEST_F(AttribTitlesTest, TitlesAreOrderedByNextTierKindRankAndProgress) {
  struct Case {
    const char* what;
    Title a, b;
    bool aAfterB;
  };
  const Case cases[] = {
      {"no next tier first", {0, 0, 600, 1, 500, 2, 2000, 0},
       {1, 0, 300, 5, 200, 0, CHAR_TITLE_NONE, 0}, true},
      {"both without: kind decides", {0, 1, 600, 2, 2000, 0, CHAR_TITLE_NONE, 0},
       {1, 0, 300, 5, 200, 0, CHAR_TITLE_NONE, 0}, true},
      {"an unranked tier after ranked ones", {2, 0, 10, 6, 0, 7, 100, 0},
       {1, 1, 30, 3, 10, 4, 50, 0}, true},
      {"the higher rank first", {0, 0, 600, 1, 500, 2, 2000, 0}, {1, 0, 60, 4, 50, 5, 200, 0},
       false},
      {"the lower rank after", {0, 0, 150, 0, 100, 1, 500, 0}, {1, 0, 60, 4, 50, 5, 200, 0}, true},
      {"more progress first", {0, 0, 900, 1, 500, 2, 2000, 0}, {1, 0, 150, 4, 50, 5, 200, 0},
       true},
      {"equal keys: neither after", {0, 0, 750, 1, 500, 2, 1000, 0},
       {1, 0, 125, 4, 50, 5, 200, 0}, false},
  };
  for (const Case& c : cases) {
    Held(c.a);
    Held(c.b);
    EXPECT_EQ(AttribTitleAfter(c.a.title, c.b.title), c.aAfterB) << c.what;
  }
  // The page keeps the order as titles change (title 2, unranked, last).
  Held({0, 0, 600, 1, 500, 2, 2000, 0});
  Held({1, 0, 300, 5, 200, 0, CHAR_TITLE_NONE, 0});
  const u32 page = Make(&AttribTitlesProc);
  EXPECT_EQ(Codes(ListOf(page)), (std::vector<u32>{1, 0, 2}));
  Held({0, 0, 2600, 2, 2000, 0, CHAR_TITLE_NONE, 0});
  Held({1, 0, 60, 4, 50, 5, 200, 0});
  EXPECT_EQ(Codes(ListOf(page)), (std::vector<u32>{0, 1, 2}));
}

}  // namespace attribtitles_test
