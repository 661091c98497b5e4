// The automated tournament window over the real mission client fed the
// server's rows: the party row's texts by state and status, the list's
// order and selection as tournaments come and go, the parties view's rows
// and empty text, the window's modes, its open and close messages, the
// remembered round and the 5 s requests.
#include "game/ui/game/autotourn/autotourn.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "game/mission/missiontest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "tools/testing/qvlog.h"
#include "base/os/exe/time.h"
#include "platform/sys/clock.h"

namespace atnframe_test {

using namespace MissionTest;

struct Party {
  s32 opponent;
  u32 status, state;
};

// What 0x10000188 said, in order.
std::vector<u32>& OpenValues() {
  static std::vector<u32> s_values;
  return s_values;
}
u32 OpenRecorderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_MISSION_STATUS_BUTTON2_ENABLE && msg) {
    OpenValues().push_back(static_cast<const UiMsgValue*>(msg)->value);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class AtnFrameTest : public MissionClientTest {
 protected:
  void SetUp() override {
    // The mission client's request throttle reads the simulated clock.
    SysClockSimulate(0x12345678);
    ExeTimeResetOffset();
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    MissionClientTest::SetUp();
    GmContextCreate();
  }
  void TearDown() override {
    for (u32 f : m_made)
      if (FrameIsValid(f))
        FrameDestroy(f);
    GmContextDestroy();
    MissionClientTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
    SysClockUseReal();
  }
  void Tournament(u32 id, u32 start, u32 period, u32 current, u32 total, u32 count,
                  u32 type = 0) {
    MissionMsgTournament t{};
    t.id = MISSIONMSG_TOURNAMENT;
    t.tournament = id;
    t.type = type;
    t.nameText = 3760;
    t.descriptionText = 100298;
    t.start = start;
    t.roundTotal = total;
    t.currentRound = current;
    t.roundCount = count;
    t.period = period;
    ASSERT_EQ(Send(t), 1);
  }
  void Remove(u32 id) {
    MissionMsgTournament t{};
    t.id = MISSIONMSG_TOURNAMENT;
    t.tournament = id;
    t.type = 255;
    ASSERT_EQ(Send(t), 1);
  }
  void Round(u32 id, u32 round, std::initializer_list<Party> parties) {
    MissionMsgTournamentRound r{};
    r.id = MISSIONMSG_TOURNAMENT_ROUND;
    r.tournament = id;
    r.round = round;
    for (const Party& p : parties)
      r.party[r.count++] = {u32(p.opponent), p.status, p.state};
    ASSERT_EQ(Send(r), 1);
  }
  u32 Make(FrameProc proc, void* param = nullptr, float w = 500, float h = 500) {
    const u32 f = FrameCreate(m_frame, 0, 40 + u32(m_made.size()), proc, param, nullptr);
    const float pos[2] = {0, 0}, size[2] = {w, h};
    FrameSetRect(f, pos, size);
    FrameLayoutPass();
    m_made.push_back(f);
    return f;
  }
  static std::u16string Stored(u32 text) {
    TArray<char16_t> stored;
    FrameSendMessage(text, CTLTEXT_MSG_GET_TEXT, nullptr, &stored);
    return std::u16string(stored.Ptr(), stored.Count() && !stored.Ptr()[stored.Count() - 1]
                                            ? stored.Count() - 1
                                            : stored.Count());
  }
  static std::vector<u32> Codes(u32 list) {
    std::vector<u32> out;
    for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
      out.push_back(FrameGetChildId(c));
    return out;
  }
  // The tournament requests sent since the last look: {id, round}.
  std::vector<std::vector<u32>> Requests() {
    std::vector<std::vector<u32>> out;
    for (const Sent& sent : Received())
      if (sent.id == MISSIONMSG_SEND_TOURNAMENT_REQ) {
        const auto m = sent.As<GameMsgTwoWords>();
        out.push_back({m.value1, m.value2});
      }
    return out;
  }
  std::vector<u32> m_made;
};

TEST_F(AtnFrameTest, ThePartyRowByStateAndStatus) {
  struct Case {
    const char* what;
    u32 state, category, status, rank;
    bool fields;
    u32 statusText;
    u32 colour;
  };
  const Case cases[] = {
      {"state 0: only the name", ATN_STATE_UNSCHEDULED, 0, 1, 0, false, 0, ATN_ROW_COLOR},
      {"running, category 1", ATN_STATE_RUNNING, 1, 1, 0, true, 61760, ATN_ROW_COLOR},
      {"running, category 2: greyed", ATN_STATE_RUNNING, 2, 5, 0, true, 63121, ATN_ROW_COLOR_OUT},
      {"status 11: no text", ATN_STATE_FINISHED, 2, 11, 3, true, 100298, ATN_ROW_COLOR},
      {"status 14: no text", ATN_STATE_FINISHED, 2, 14, 0, true, 100298, ATN_ROW_COLOR},
  };
  for (const Case& c : cases) {
    AtnParty p{};
    p.name = u"Wolves";
    p.status = c.status;
    p.rank = c.rank;
    const AtnRowRecord r = {c.category, c.state, ATN_ROW_ALONE, &p};
    const u32 row = Make(&AtnPartyRowProc);
    FrameSendMessage(row, ATN_ROW_MSG_FILL, const_cast<AtnRowRecord*>(&r), nullptr);
    const u32 name = FrameGetChild(row, ATN_ROW_CHILD_NAME);
    std::u16string expected = TextEncodeParams(8, TEXT_PARAM_STR1, u"Wolves");
    if (c.rank)
      expected = TextEncodeParams(61757, TEXT_PARAM_CODED1, expected.c_str(), TEXT_PARAM_NUM1, c.rank);
    else if (c.state != ATN_STATE_UNSCHEDULED)
      expected = TextEncodeParams(64873, TEXT_PARAM_CODED1, expected.c_str());
    EXPECT_EQ(Stored(name), expected) << c.what;
    for (u32 child = ATN_ROW_CHILD_COUNT; child <= ATN_ROW_CHILD_STATUS; ++child)
      EXPECT_EQ(FrameIsShown(FrameGetChild(row, child)), c.fields) << c.what << " " << child;
    if (c.fields) {
      EXPECT_EQ(Stored(FrameGetChild(row, ATN_ROW_CHILD_STATUS)),
                std::u16string(TextEncode(c.statusText)))
          << c.what;
      u32 colour = 0;
      FrameSendMessage(name, CTLTEXT_MSG_GET_COLOR, nullptr, &colour);
      EXPECT_EQ(colour, c.colour) << c.what;
    }
  }
}

TEST_F(AtnFrameTest, ThePartyRowShowsTheStatisticsOfItsCategory) {
  // Set 1 {a, b, c, d, e, f} for categories 0 and 2, set 2 for category 1;
  // the record is a + d, b, c and the rating f with e as three digits at
  // least.
  struct Case {
    const char* what;
    u32 category;
    u32 set[6];
    const char16_t* digits;
  };
  const Case cases[] = {
      {"category 0, a short e", 0, {1, 2, 3, 4, 7, 1500}, u"007"},
      {"category 1, e of four digits", 1, {5, 6, 7, 8, 1234, 1600}, u"1234"},
      {"category 2, e of ten digits", 2, {0, 0, 0, 0, 4000000000u, 0}, u"4000000000"},
  };
  for (const Case& c : cases) {
    AtnParty p{};
    p.name = u"Wolves";
    p.count = 3;
    const u32 other = c.category == 1 ? 0 : 1;
    std::copy(c.set, c.set + 6, p.stats[1 - other]);
    for (u32& v : p.stats[other])
      v = 99;
    const AtnRowRecord r = {c.category, ATN_STATE_FINISHED, ATN_ROW_ALONE, &p};
    const u32 row = Make(&AtnPartyRowProc);
    FrameSendMessage(row, ATN_ROW_MSG_FILL, const_cast<AtnRowRecord*>(&r), nullptr);
    EXPECT_EQ(Stored(FrameGetChild(row, ATN_ROW_CHILD_RECORD)),
              std::u16string(TextEncodeParams(59857, TEXT_PARAM_NUM1, c.set[0] + c.set[3],
                                              TEXT_PARAM_NUM1 + 1, c.set[1], TEXT_PARAM_NUM1 + 2,
                                              c.set[2])))
        << c.what;
    EXPECT_EQ(Stored(FrameGetChild(row, ATN_ROW_CHILD_RATING)),
              std::u16string(
                  TextEncodeParams(59855, TEXT_PARAM_NUM1, c.set[5], TEXT_PARAM_STR1, c.digits)))
        << c.what;
  }
}

TEST_F(AtnFrameTest, TheListKeepsItsOrderAndSelectionAsTournamentsComeAndGo) {
  Tournament(5, 500, 0, 0, 3, 0);
  Tournament(3, 500, 0, 0, 3, 0);
  Tournament(9, 100, 0, 0, 3, 0);
  const u32 list = Make(&AtnTournamentListProc);
  FrameSendMessage(list, ATN_MSG_REBUILD, nullptr, nullptr);
  const u32 page = CtlViewGetPage(FrameGetChild(list, ATN_LIST_CHILD_VIEW));
  EXPECT_EQ(Codes(page), (std::vector<u32>{9, 3, 5})) << "by start, the same start by id";
  EXPECT_EQ(AtnTournamentListSelection(list), 9u) << "the first, as the list filled";
  FrameSendMessage(page, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(5), nullptr);
  ASSERT_EQ(AtnTournamentListSelection(list), 5u) << "the player's choice";
  Remove(3);
  FrameSendMessage(list, ATN_MSG_REBUILD, nullptr, nullptr);
  EXPECT_EQ(Codes(page), (std::vector<u32>{9, 5}));
  EXPECT_EQ(AtnTournamentListSelection(list), 5u) << "the selection stays";
  Remove(5);
  FrameSendMessage(list, ATN_MSG_REBUILD, nullptr, nullptr);
  EXPECT_EQ(Codes(page), (std::vector<u32>{9}));
  EXPECT_EQ(AtnTournamentListSelection(list), 9u)
      << "a vanished selection gives way to the list's first";
}

TEST_F(AtnFrameTest, TheWindowOpensOnATournamentWithoutBackAndRemembersItsRound) {
  Tournament(4, 100, 0, 2, 3, 3);
  std::vector<u32> opened;
  UiMsgs();
  u32 window = Make(&AutoTournProc);
  u32 tournament = 0, round = 0, mode = 0;
  AutoTournGetView(window, &tournament, &round, &mode);
  EXPECT_EQ(mode, ATN_FRAME_MODE_LIST) << "the list first";
  FrameSendMessage(window, ATN_FRAME_MSG_VIEW, FrameMsgValue(4), nullptr);
  AutoTournGetView(window, &tournament, &round, &mode);
  EXPECT_EQ(mode, ATN_FRAME_MODE_VIEWING);
  EXPECT_EQ(round, 2u) << "the current round";
  const u32 view = FrameGetChild(window, ATN_FRAME_CHILD_PARTIES);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(view, ATN_VIEW_CHILD_BACK)));
  EXPECT_EQ(Requests(), (std::vector<std::vector<u32>>{{4, 2}}));
  // The server's round arrives: a match and a lone party.
  Round(4, 2, {{1, 1, 0}, {0, 1, 0}, {-1, 1, 0}});
  const u32 parties = FrameGetChild(view, ATN_VIEW_CHILD_PARTIES);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(parties, ATN_PARTIES_CHILD_VIEW)));
  const u32 categories = CtlViewGetPage(FrameGetChild(parties, ATN_PARTIES_CHILD_VIEW));
  EXPECT_EQ(Codes(categories), (std::vector<u32>{1, 2})) << "running: both categories";
  // Round 1 chosen: remembered for the next opening.
  FrameNotify(view, ATN_NOTIFY_ROUND, 1, 0);
  EXPECT_EQ(AtnContextGetRound(4), 1u);
  EXPECT_EQ(Requests(), (std::vector<std::vector<u32>>{{4, 1}}));
  // Nothing arrived for round 1 yet: the empty text.
  EXPECT_FALSE(FrameIsShown(FrameGetChild(parties, ATN_PARTIES_CHILD_VIEW)));
  EXPECT_EQ(Stored(FrameGetChild(parties, ATN_PARTIES_CHILD_EMPTY)),
            std::u16string(TextEncode(61759)));
  FrameDestroy(window);
  window = Make(&AutoTournProc);
  FrameSendMessage(window, ATN_FRAME_MSG_VIEW, FrameMsgValue(4), nullptr);
  AutoTournGetView(window, &tournament, &round, &mode);
  EXPECT_EQ(round, 1u) << "the remembered round";
  // A remembered round equal to the round count gives the current round.
  AtnContextSetRound(4, 3);
  FrameSendMessage(window, ATN_FRAME_MSG_VIEW, FrameMsgValue(4), nullptr);
  AutoTournGetView(window, &tournament, &round, &mode);
  EXPECT_EQ(round, 2u);
}

TEST_F(AtnFrameTest, OpenAndCloseAreAnnouncedAndTheTimerAsksEveryFiveSeconds) {
  Tournament(4, 100, 0, 2, 3, 3);
  UiMsgs();
  OpenValues().clear();
  const u32 recorder = FrameCreate(m_frame, 0, 90, &OpenRecorderProc, nullptr, nullptr);
  FrameRegisterMessage(recorder, UI_MSG_MISSION_STATUS_BUTTON2_ENABLE);
  const u32 window = Make(&AutoTournProc);
  EXPECT_EQ(OpenValues(), (std::vector<u32>{1})) << "open";
  u32 shown = 0;
  FrameBroadcastMessage(UI_MSG_MISSION_STATUS_BUTTON2_QUERY, nullptr, &shown);
  EXPECT_EQ(shown, 1u);
  FrameSendMessage(window, ATN_FRAME_MSG_VIEW, FrameMsgValue(4), nullptr);
  Requests();
  SysClockAdvance(4900);
  FrameRunTimers(4.9f);
  EXPECT_TRUE(Requests().empty()) << "not before 5 s";
  SysClockAdvance(200);
  FrameRunTimers(0.2f);
  EXPECT_EQ(Requests(), (std::vector<std::vector<u32>>{{4, 2}}))
      << "5 s on: the mission client's 2 s throttle lets it through";
  FrameDestroy(window);
  m_made.clear();
  EXPECT_EQ(OpenValues(), (std::vector<u32>{1, 0})) << "closed";
  FrameDestroy(recorder);
}

TEST_F(AtnFrameTest, BeforeItsRoundDataATournamentShowsItsEmptyText) {
  struct Case {
    const char* what;
    u32 period, current;
    u32 text;
  };
  const Case cases[] = {{"not scheduled", 1, 0, 61758}, {"scheduled", 0, 1, 61759}};
  for (const Case& c : cases) {
    Tournament(8, 100, c.period, c.current, 3, 1);
    const u32 window = Make(&AutoTournProc);
    FrameSendMessage(window, ATN_FRAME_MSG_VIEW, FrameMsgValue(8), nullptr);
    const u32 parties =
        FrameGetChild(FrameGetChild(window, ATN_FRAME_CHILD_PARTIES), ATN_VIEW_CHILD_PARTIES);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(parties, ATN_PARTIES_CHILD_VIEW))) << c.what;
    EXPECT_EQ(Stored(FrameGetChild(parties, ATN_PARTIES_CHILD_EMPTY)),
              std::u16string(TextEncode(c.text)))
        << c.what;
    Remove(8);
  }
}

TEST_F(AtnFrameTest, AVanishedTournamentSendsTheViewBackToTheList) {
  Tournament(4, 100, 0, 2, 3, 3);
  const u32 window = Make(&AutoTournProc);
  const u32 panel = FrameGetChild(window, ATN_FRAME_CHILD_LIST);
  FrameNotify(panel, 7, 4, 0);
  u32 tournament = 0, round = 0, mode = 0;
  AutoTournGetView(window, &tournament, &round, &mode);
  EXPECT_EQ(mode, ATN_FRAME_MODE_VIEWING);
  const u32 view = FrameGetChild(window, ATN_FRAME_CHILD_PARTIES);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(view, ATN_VIEW_CHILD_BACK))) << "opened from the list";
  Remove(4);
  // The next data change finds it gone.
  Tournament(6, 100, 0, 1, 3, 1);
  Round(6, 1, {{-1, 1, 0}});
  AutoTournGetView(window, &tournament, &round, &mode);
  EXPECT_EQ(mode, ATN_FRAME_MODE_LIST) << "Back to the list";
}

}  // namespace atnframe_test
