// The tournament rules over the real mission client fed the server's rows:
// states, the list's order, which parties form matches and which stand
// alone in each category, status texts, the description's month table and
// the lines a bad type or period leaves out.
#include "game/ui/game/autotourn/atnutil.h"

#include <gtest/gtest.h>

#include "engine/text/text.h"
#include "game/mission/missiontest_util.h"
#include "tools/testing/qvlog.h"

namespace atnutil_test {

using namespace MissionTest;

constexpr u32 TOURN = 7;
constexpr u32 ROUND = 1;

struct Party {
  s32 opponent;
  u32 status;  // the status flag: 1 status 1, 0 status 2
  u32 state;
};

class AtnUtilTest : public MissionClientTest {
 protected:
  void Tournament(u32 id, u32 type, u32 start, u32 period, u32 current, u32 total, u32 end = 0) {
    MissionMsgTournament t{};
    t.id = MISSIONMSG_TOURNAMENT;
    t.tournament = id;
    t.type = type;
    t.nameText = 3760;
    t.descriptionText = 3761;
    t.start = start;
    t.end = end;
    t.roundTotal = total;
    t.currentRound = current;
    t.roundCount = total;
    t.period = period;
    ASSERT_EQ(Send(t), 1);
  }
  void Round(std::initializer_list<Party> parties) {
    MissionMsgTournamentRound r{};
    r.id = MISSIONMSG_TOURNAMENT_ROUND;
    r.tournament = TOURN;
    r.round = ROUND;
    for (const Party& p : parties)
      r.party[r.count++] = {u32(p.opponent), p.status, p.state};
    ASSERT_EQ(Send(r), 1);
  }
};

TEST_F(AtnUtilTest, StatesFollowThePeriodAndTheRounds) {
  struct Case {
    u32 period, current, total, state;
  };
  for (const Case& c : {Case{1, 2, 4, ATN_STATE_UNSCHEDULED}, {0, 0, 4, ATN_STATE_NOT_STARTED},
                        {0, 2, 4, ATN_STATE_RUNNING}, {2, 4, 4, ATN_STATE_FINISHED},
                        {0, 5, 4, ATN_STATE_FINISHED}}) {
    Tournament(TOURN, 0, 100, c.period, c.current, c.total);
    const MissionTournament* t = MissionCliGetTournament(TOURN);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(AtnTournamentState(*t), c.state) << c.period << " " << c.current;
  }
}

TEST_F(AtnUtilTest, TheListGoesByStartTimeThenById) {
  MissionTournament a{}, b{}, c{};
  a.id = 9;
  a.start = 500;
  b.id = 4;
  b.start = 500;
  c.id = 2;
  c.start = 900;
  EXPECT_TRUE(AtnTournamentBefore(b, a)) << "same start: by id";
  EXPECT_FALSE(AtnTournamentBefore(a, b));
  EXPECT_TRUE(AtnTournamentBefore(a, c)) << "earlier start first";
}

TEST_F(AtnUtilTest, MatchesAndLoneParties) {
  Tournament(TOURN, 0, 100, 0, 1, 3);
  struct Case {
    const char* what;
    std::vector<Party> parties;
    u32 category;
    std::vector<AtnRow> rows;
  };
  const Case cases[] = {
      {"two naming each other", {{1, 1, 0}, {0, 1, 0}}, 2, {{0, 0}, {1, 1}}},
      {"A to B, B to C, C to B: the match, then A", {{1, 1, 0}, {2, 1, 0}, {1, 1, 0}}, 2,
       {{0, 1}, {1, 2}, {4, 0}}},
      {"C names A instead: all alone", {{1, 1, 0}, {2, 1, 0}, {0, 1, 0}}, 2,
       {{4, 0}, {4, 1}, {4, 2}}},
      {"a pair both in state 5 stands alone", {{1, 1, 5}, {0, 1, 5}}, 2, {{4, 0}, {4, 1}}},
      {"matches alternate their styles", {{1, 1, 0}, {0, 1, 0}, {3, 1, 0}, {2, 1, 0}, {-1, 1, 0}},
       2, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"an opponent the round lacks: alone", {{6, 1, 0}, {-1, 1, 0}}, 2, {{4, 0}, {4, 1}}},
      {"category 1: status 2 not taken by itself", {{-1, 0, 0}, {-1, 1, 0}}, 1, {{4, 1}}},
      {"category 1: status 2 as the second of a match", {{1, 1, 0}, {0, 0, 0}}, 1,
       {{0, 0}, {1, 1}}},
      {"category 1: a status-2 party first in order waits for its opponent",
       {{1, 0, 0}, {0, 1, 0}}, 1, {{0, 1}, {1, 0}}},
  };
  for (const Case& c : cases) {
    MissionMsgTournamentRound r{};
    r.id = MISSIONMSG_TOURNAMENT_ROUND;
    r.tournament = TOURN;
    r.round = ROUND;
    for (const Party& p : c.parties)
      r.party[r.count++] = {u32(p.opponent), p.status, p.state};
    ASSERT_EQ(Send(r), 1);
    EXPECT_EQ(AtnMatchFill(TOURN, ROUND, c.category), c.rows) << c.what;
  }
}

TEST_F(AtnUtilTest, CategoriesByStateAndViewMode) {
  Tournament(TOURN, 0, 100, 0, 1, 3);
  EXPECT_TRUE(AtnRoundRows(TOURN, ROUND, ATN_STATE_RUNNING, 0).empty()) << "n = 0: no rows yet";
  Round({{1, 1, 0}, {0, 0, 0}, {-1, 0, 0}});
  const auto running = AtnRoundRows(TOURN, ROUND, ATN_STATE_RUNNING, 0);
  ASSERT_EQ(running.size(), 2u);
  EXPECT_EQ(running[0].category, 1u);
  EXPECT_EQ(running[0].rows, (std::vector<AtnRow>{{0, 0}, {1, 1}}))
      << "status 2 only as the second of a match";
  EXPECT_EQ(running[1].category, 2u);
  EXPECT_EQ(running[1].rows, (std::vector<AtnRow>{{4, 0}, {4, 1}, {4, 2}})) << "every party plainly";
  const auto plain = AtnRoundRows(TOURN, ROUND, ATN_STATE_FINISHED, 1);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].category, 2u);
  EXPECT_EQ(plain[0].rows, (std::vector<AtnRow>{{4, 0}, {4, 1}, {4, 2}}));
  const auto unscheduled = AtnRoundRows(TOURN, ROUND, ATN_STATE_UNSCHEDULED, 0);
  ASSERT_EQ(unscheduled.size(), 1u);
  EXPECT_EQ(unscheduled[0].category, 0u);
}

TEST_F(AtnUtilTest, StatusTexts) {
  struct Case {
    u32 status, text;
  };
  for (const Case& c : {Case{1, 61760}, {5, 63121}, {10, 63122}, {11, 100298}, {12, 63125},
                        {13, 63247}, {14, 100298}, {0xFFFFFFFF, 100298}})
    EXPECT_EQ(AtnPartyStatusText(c.status), c.text) << c.status;
}

TEST_F(AtnUtilTest, ATypeOneTournamentEndingInMarchTakesTheThirdRow) {
  // 2027-03-15 12:00 UTC.
  constexpr u32 MARCH_15 = 1805112000;
  EXPECT_EQ(AtnUnixMonth(MARCH_15), 3u);
  EXPECT_EQ(AtnUnixMonth(0), 1u);
  EXPECT_EQ(AtnUnixMonth(1798761599), 12u) << "2026-12-31 23:59:59";
  Tournament(TOURN, 1, 100, 0, 0, 3, MARCH_15);
  const MissionTournament* t = MissionCliGetTournament(TOURN);
  ASSERT_NE(t, nullptr);
  const AtnMonthTexts& m = AtnMonthRow(3);
  const std::u16string a = TextEncode(m.a), p = TextEncode(m.p), c = TextEncode(m.c),
                       s = TextEncode(m.s), r = TextEncode(m.r);
  const std::u16string q = TextEncodeParams(88057, TEXT_PARAM_CODED1, c.c_str(),
                                            TEXT_PARAM_CODED1 + 1, s.c_str(), TEXT_PARAM_CODED1 + 2,
                                            r.c_str());
  EXPECT_EQ(AtnDescriptionText(*t),
            std::u16string(TextEncodeParams(3761, TEXT_PARAM_CODED1, a.c_str(),
                                            TEXT_PARAM_CODED1 + 1, q.c_str(),
                                            TEXT_PARAM_CODED1 + 2, p.c_str())));
  EXPECT_EQ(m.p, 10690u);
  EXPECT_EQ(m.c, 10666u);
}

TEST_F(AtnUtilTest, ABadTypeOrPeriodLeavesItsLineOut) {
  MissionTournament t{};
  t.id = TOURN;
  t.type = 3;
  t.descriptionText = 3761;
  t.period = 9;
  QvLogCapture log;
  EXPECT_TRUE(AtnDescriptionText(t).empty());
  EXPECT_TRUE(AtnTypeText(t).empty());
  EXPECT_TRUE(AtnScheduleText(t).empty());
  EXPECT_EQ(log.Take().size(), 3u);
  t.type = 0;
  t.period = 5;
  t.descriptionText = 100298;
  EXPECT_TRUE(AtnDescriptionText(t).empty()) << "no description text";
  EXPECT_FALSE(AtnScheduleText(t).empty());
  EXPECT_FALSE(AtnTypeText(t).empty());
}

}  // namespace atnutil_test
