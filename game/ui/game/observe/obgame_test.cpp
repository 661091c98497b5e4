// The observer game selection window over the real mission client: the
// stored table shown at once within 15 seconds, a refresh without games,
// the selected game leaving; the categories, icons and forms of games by
// their type, round and mission; the match card's teams, tabards and
// mission.
#include "game/ui/game/observe/obgame.h"

#include <array>

#include "base/os/exe/time.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "game/mission/missioncli.h"
#include "game/mission/missionint.h"
#include "game/ui/game/observe/obrotation.h"
#include "game/ui/game/party/pttest_util.h"
#include "game/ui/uitabard.h"
#include "net/gamemsg/missionmsg.h"

namespace obgame_test {

using namespace pttest;

class ObGameTest : public PtPartyTest {
 protected:
  void SetUp() override {
    PtPartyTest::SetUp();
    if (HasFatalFailure())
      return;
    ObGameRotationReset();
  }
  void TearDown() override {
    IMissionGetState()->observe.clear();
    IMissionGetState()->observeAsked = false;
    ObGameRotationReset();
    ConstTablesReset();
    PtPartyTest::TearDown();
  }
  // The observe table as the mission client keeps it: games by key with
  // their type and round.
  static void Table(std::vector<std::array<u32, 3>> games) {
    auto& table = IMissionGetState()->observe;
    table.clear();
    for (const auto& g : games) {
      MissionObserveEntry e;
      e.game.key = g[0];
      e.game.type = g[1];
      e.game.round = g[2];
      e.game.mission = 1;
      e.game.teamKind = 1;
      table.push_back(e);
    }
  }
  static void Refreshed() { FrameBroadcastMessage(UI_MSG_OBSERVE_GAMES_CHANGED, nullptr, nullptr); }
  static u32 Selected(u32 window) {
    u32 key = 0;
    FrameSendMessage(window, OB_SELECT_MSG_GET_SELECTION, nullptr, &key);
    return key;
  }
  bool AskedForTheList() {
    bool asked = false;
    for (const std::vector<u32>& w : SentWords())
      asked |= !w.empty() && w[0] == MISSIONMSG_SEND_OBSERVE_LIST_REQ;
    return asked;
  }
};

TEST_F(ObGameTest, AStoredTableShowsAtOnceAndAnEmptyOneShowsNoGames) {
  Table({{5, 0, 0}, {6, 1, 0}});
  IMissionGetState()->observeAsked = true;
  IMissionGetState()->observeAskedAt = ExeTimeGetMs();
  SentWords();
  const u32 window = Make(0, &ObGameSelectProc);
  EXPECT_FALSE(AskedForTheList()) << "the table is younger than 15 s";
  EXPECT_TRUE(FrameIsShown(FrameGetChild(window, OB_SELECT_CHILD_LIST)));
  EXPECT_NE(Selected(window), 0u) << "the first game of the first category";
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(window, OB_SELECT_CHILD_OBSERVE)));
  // A refresh without games.
  Table({});
  Refreshed();
  EXPECT_FALSE(FrameIsShown(FrameGetChild(window, OB_SELECT_CHILD_LIST)));
  EXPECT_TRUE(FrameIsShown(FrameGetChild(window, OB_SELECT_CHILD_NO_GAMES))) << "text 832";
  EXPECT_EQ(Selected(window), 0u);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(window, OB_SELECT_CHILD_OBSERVE)));
}

TEST_F(ObGameTest, TheSelectedGameLeavingSelectsTheFirstOfTheFirstCategory) {
  // Categories: type 9 → 1, type 1 → 7, type 0 round 0 → 10.
  Table({{5, 1, 0}, {6, 9, 0}, {7, 0, 0}});
  IMissionGetState()->observeAsked = true;
  IMissionGetState()->observeAskedAt = ExeTimeGetMs();
  const u32 window = Make(0, &ObGameSelectProc);
  EXPECT_EQ(Selected(window), 6u) << "category 1 comes first";
  EXPECT_NE(FrameGetChild(FrameGetChild(window, OB_SELECT_CHILD_LIST), OB_LIST_CATEGORY_BASE + 10),
            0u)
      << "round 0 of type 0 is category 10";
  Table({{5, 1, 0}, {7, 0, 0}});
  Refreshed();
  EXPECT_EQ(Selected(window), 5u);
}

// Missions of the icon cases: 1 no series, 2 an arena (type 3), 3 a hall
// (type 16), 4 an early and 5 a late stage of a series, 75 the guild
// battle.
const char* const kMissions =
    "row\ttype\tseriesStage\tname\n"
    "1\t0\t0\t831\n"
    "2\t3\t0\t831\n"
    "3\t16\t0\t831\n"
    "4\t0\t3\t831\n"
    "5\t0\t7\t831\n"
    "75\t0\t5\t831\n";

TEST(ObGameKindsTest, IconsAndSpecialEventsByRoundAndMission) {
  ConstTestLoad("mission", kMissions);
  struct Case {
    u32 round, mission, icon;
    bool special;
  } cases[] = {
      {5, 1, 5, true},                  // a round of the tournament
      {0, 1, OB_ENTRY_NO_ICON, false},  // no round, no series
      {1, 1, 22, true},                 // the first three rounds' own icons
      {2, 1, 23, true},
      {3, 1, 24, true},
      {12, 1, 12, true},
      {13, 1, 29, true},  // the final rounds
      {14, 1, 28, true},
      {24, 4, 1, true},                   // a round without an icon: by its mission
      {25, 4, 1, false},                  // past the special rounds
      {0, 2, 0, false},                   // an arena
      {0, 3, 30, false},                  // a hall
      {0, 75, 3, false},                  // the guild battle
      {0, 5, 2, false},                   // a late stage of a series
      {0, 900, OB_ENTRY_NO_ICON, false},  // a mission past the table: logged
  };
  for (const Case& c : cases) {
    ObservableGame g{};
    g.key = 1;
    g.round = c.round;
    g.mission = c.mission;
    EXPECT_EQ(ObGameEntryIcon(g), c.icon) << "round " << c.round << " mission " << c.mission;
    EXPECT_EQ(ObGameIsSpecialEvent(g), c.special) << "round " << c.round;
  }
  ConstTablesReset();
}

// The name of the form bound to a frame, empty for none.
std::u16string FormOf(u32 frame) {
  for (const char16_t* name : {u"ObGameEntry", u"ObGameEntry-SpecialEvent"})
    if (IFrame::FromId(frame)->formKey == StrHashI(name))
      return name;
  return u"";
}

class ObGameCardTest : public ObGameTest {
 protected:
  void SetUp() override {
    ObGameTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTestLoad("mission", kMissions);
    ConstTestLoad("teamcolor",
                  "row\targb\tdark\n"
                  "1\t0xFF2050E0\t0xFF102870\n"
                  "2\t0xFFE02020\t0xFF701010\n");
    // The entries' two forms, as the form file has them.
    const u32 dims[2] = {260, 24};
    const FrameFormControl control{};
    for (const char16_t* name : {u"ObGameEntry", u"ObGameEntry-SpecialEvent"})
      FrameRegisterForm(0, name, dims, 1, &control);
  }
  // Games of the table: key, type, round, team kind; team 1 of colour 2
  // with a tabard, team 2 of no colour.
  void Games(std::vector<std::array<u32, 4>> games) {
    auto& table = IMissionGetState()->observe;
    table.clear();
    for (const auto& g : games) {
      MissionObserveEntry e;
      e.game.key = g[0];
      e.game.type = g[1];
      e.game.round = g[2];
      e.game.teamKind = g[3];
      e.game.mission = 4;
      e.game.minutes = 3;
      e.names[0] = TextEncodeParams(8, TEXT_PARAM_STR1, u"Ada Vale");
      e.names[1] = TextEncodeParams(8, TEXT_PARAM_STR1, u"Bram");
      e.game.team[0].colour = 2;
      e.game.team[0].hasTabard = 1;
      for (u32 w = 0; w < 7; ++w)
        e.game.team[0].tabard[w] = w;
      table.push_back(e);
    }
    for (MissionObserveEntry& e : table) {
      e.game.team[0].name = e.names[0].c_str();
      e.game.team[1].name = e.names[1].c_str();
    }
    IMissionGetState()->observeAsked = true;
    IMissionGetState()->observeAskedAt = ExeTimeGetMs();
  }
  static u32 Entry(u32 window, const ObservableGame& g) {
    const u32 category = FrameGetChild(FrameGetChild(window, OB_SELECT_CHILD_LIST),
                                       OB_LIST_CATEGORY_BASE + ObGameCategoryOf(g));
    return CtlFrameListGetItemFrameId(FrameGetChild(category, OB_CATEGORY_CHILD_GAMES), g.key);
  }
  static u32 Card(u32 window) {
    return FrameGetChild(FrameGetChild(window, OB_SELECT_CHILD_LIST), OB_LIST_CHILD_CARD);
  }
  static u32 Color(u32 text) {
    u32 color = 0;
    FrameSendMessage(text, CTLTEXT_MSG_GET_COLOR, nullptr, &color);
    return color;
  }
  static std::u16string Text(u32 text) {
    TArray<char16_t> out;
    FrameSendMessage(text, CTLTEXT_MSG_GET_TEXT, nullptr, &out);
    return std::u16string(out.Ptr(),
                          out.Count() && !out[out.Count() - 1] ? out.Count() - 1 : out.Count());
  }
  static const UiTabardDesc* Tabard(u32 card, u32 child) {
    const u32 id = UiTabardGetId(FrameGetChild(card, child));
    return id ? UiTabardGet(id) : nullptr;
  }
};

// A press on a game chooses it; a double press activates it, which the
// window answers by asking to watch it.
TEST_F(ObGameCardTest, APressChoosesAGameAndADoublePressActivatesIt) {
  Games({{7, 4, 0, 2}, {8, 5, 0, 1}});
  const u32 list = Make(0, &ObGameListProc);
  for (u32 key : {7u, 8u})
    FrameSendMessage(list, OB_LIST_MSG_ADD,
                     const_cast<ObservableGame*>(MissionCliObserveFindGame(key)), nullptr);
  const u32 category =
      FrameGetChild(list, OB_LIST_CATEGORY_BASE + ObGameCategoryOf(*MissionCliObserveFindGame(8)));
  const u32 entry = CtlFrameListGetItemFrameId(FrameGetChild(category, OB_CATEGORY_CHILD_GAMES), 8);
  ASSERT_NE(entry, 0u);
  TakeNotices();
  struct Case {
    u32 doubleClick, notice;
  } cases[] = {{0, 8}, {1, 7}};
  for (const Case& c : cases) {
    FrameMouseMsg press{};
    press.doubleClick = c.doubleClick;
    IFrame::Send(IFrame::FromId(entry), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    std::vector<std::pair<u32, u32>> got;
    for (const Notice& n : TakeNotices())
      got.push_back({n.id, n.value});
    EXPECT_EQ(got, (std::vector<std::pair<u32, u32>>{{c.notice, 8}})) << c.doubleClick;
  }
}

TEST_F(ObGameCardTest, ARoundFiveGameIsASpecialEventAndRoundZeroAnOrdinaryOne) {
  Games({{5, 0, 5, 2}, {6, 0, 0, 2}});
  const u32 window = Make(0, &ObGameSelectProc);
  const u32 special = Entry(window, *MissionCliObserveFindGame(5));
  const u32 plain = Entry(window, *MissionCliObserveFindGame(6));
  ASSERT_NE(special, 0u) << "in category 0";
  ASSERT_NE(plain, 0u) << "round 0 of type 0: in category 10";
  EXPECT_EQ(ObGameCategoryOf(*MissionCliObserveFindGame(6)), 10u);
  EXPECT_EQ(FormOf(special), u"ObGameEntry-SpecialEvent");
  EXPECT_NE(FrameGetChild(special, OB_ENTRY_CHILD_EVENT), 0u) << "the round's name";
  EXPECT_TRUE(FrameTestStyles(FrameGetChild(special, OB_ENTRY_CHILD_TITLE), 0x80000));
  EXPECT_EQ(FormOf(plain), u"ObGameEntry");
  EXPECT_EQ(FrameGetChild(plain, OB_ENTRY_CHILD_EVENT), 0u);
  EXPECT_FALSE(FrameTestStyles(FrameGetChild(plain, OB_ENTRY_CHILD_TITLE), 0x80000));
  EXPECT_EQ(Text(FrameGetChild(plain, OB_ENTRY_CHILD_TITLE)),
            TextEncodeParams(835, TEXT_PARAM_CODED1, MissionCliObserveFindGame(6)->team[0].name,
                             TEXT_PARAM_CODED1 + 1, MissionCliObserveFindGame(6)->team[1].name));
}

TEST_F(ObGameCardTest, TheCardShowsTheTeamsInTheirColoursWithTheirTabards) {
  // Category 5 (type 4) before category 8 (type 5): game 7 is chosen first.
  Games({{7, 4, 0, 2}, {8, 5, 0, 1}});
  const u32 window = Make(0, &ObGameSelectProc);
  ASSERT_EQ(Selected(window), 7u);
  const u32 card = Card(window);
  for (u32 child = 0; child < 8; ++child)
    EXPECT_TRUE(FrameIsShown(FrameGetChild(card, child))) << child;
  u32 dark = 0;
  ConstColorGetTeamColorDark(&dark, 2);
  EXPECT_EQ(Color(FrameGetChild(card, OB_CARD_CHILD_TEAM1)), dark);
  EXPECT_EQ(Color(FrameGetChild(card, OB_CARD_CHILD_TEAM2)), 0xFFF0F0F0u) << "no colour";
  const UiTabardDesc* first = Tabard(card, OB_CARD_CHILD_TABARD1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->teamColor, 2u);
  EXPECT_EQ(first->flags & UI_TABARD_FLAG_NO_GUILD, 0u);
  EXPECT_EQ(first->tabard[6], 6u) << "the team's tabard";
  const UiTabardDesc* second = Tabard(card, OB_CARD_CHILD_TABARD2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->teamColor, 7u) << "no colour, no tabard: the plain one";
  EXPECT_NE(second->flags & UI_TABARD_FLAG_NO_GUILD, 0u);
  // A game of one known team, pressed: the second is unknown, in the plain
  // colour.
  FrameMouseMsg press{};
  IFrame::Send(IFrame::FromId(Entry(window, *MissionCliObserveFindGame(8))), FRAME_MSG_MOUSE_DOWN,
               &press, nullptr);
  ASSERT_EQ(Selected(window), 8u);
  EXPECT_EQ(Text(FrameGetChild(card, OB_CARD_CHILD_TEAM2)), TextEncode(834));
  EXPECT_EQ(Color(FrameGetChild(card, OB_CARD_CHILD_TEAM2)), 0xFFF0F0F0u);
  EXPECT_EQ(Tabard(card, OB_CARD_CHILD_TABARD2)->teamColor, 7u);
  // The chosen game leaves: the card is cleared and the first game chosen.
  Games({{7, 4, 0, 2}});
  Refreshed();
  EXPECT_EQ(Selected(window), 7u);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(card, OB_CARD_CHILD_IMAGE)));
  Games({});
  Refreshed();
  for (u32 child = 0; child < 8; ++child)
    EXPECT_FALSE(FrameIsShown(FrameGetChild(card, child))) << child;
}

}  // namespace obgame_test
