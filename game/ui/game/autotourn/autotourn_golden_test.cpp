// Golden pictures of the automated tournament window over the content's
// words, art and forms on the headless software device (testdata/,
// QV_GPU_WRITE_GOLDEN=1 rewrites them): the list of the demo's three
// tournaments with the running one's detail, its parties in match mode
// (both categories of a running tournament) and in list mode.
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/autotourn/autotourn.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmgoldentest_util.h"

namespace autotourn_golden {

MissionTournament Record(u32 id, u32 type, u32 name, u32 description, u32 start, u32 end,
                         u32 period, u32 current, u32 total, u32 count) {
  MissionTournament t{};
  t.id = id;
  t.type = type;
  t.nameText = name;
  t.descriptionText = description;
  t.start = start;
  t.end = end;
  t.third = start + 86400;
  t.roundTotal = total;
  t.currentRound = current;
  t.roundCount = count;
  t.n1 = 8;
  t.n2 = 2;
  t.feeCount = 1;
  t.ticket = 1;
  t.period = period;
  return t;
}

// No game connection: the window's round requests are logged and dropped.
const MissionNet kNoNet = {
    [](u32, u32, u32, s32, const char16_t*, const u8*, const u8*, u32) {},
    [] {},
    [](u32, u32, const SockAddr&, u32, u32, u32) {},
    [](bool) {},
    []() -> MsgConn* { return nullptr; },
    [](u16) -> u32 { return 0; },
};

class AtnGoldenTest : public gmgoldentest::GmGoldenTest {
 protected:
  void SetUp() override {
    LoadConst({"tournament"});
    GmGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The view mode is a preference.
    StartPrefsOutside();
    GmContextCreate();
    IMissionSetNet(&kNoNet);
    auto& list = IMissionGetState()->tournaments;
    list.clear();
    list.push_back({Record(1, 0, 100310, 100313, 1797000000, 1797010800, 0, 2, 3, 2), {}});
    list.push_back({Record(2, 1, 100311, 59876, 1797000000, 1805112000, 0, 0, 4, 0), {}});
    list.push_back({Record(3, 0, 100312, 100298, 1797086400, 1797100000, 1, 0, 2, 0), {}});
    list[0].rounds[2] = {{1, 1, 0}, {0, 0, 0}, {-1, 0, 0}, {4, 1, 5}, {3, 1, 5}};
    Settle();
  }
  void TearDown() override {
    if (m_window && FrameIsValid(m_window))
      FrameDestroy(m_window);
    GmGoldenTest::TearDown();
    IMissionGetState()->tournaments.clear();
    IMissionSetNet(nullptr);
    GmContextDestroy();
    ConstTablesReset();
    StopPrefs();
  }
  u32 Window() {
    m_window = FrameCreate(root, 0x20, 200, &AutoTournProc, nullptr, u"AutoTourn");
    FrameAddClass(m_window, &UiCtlDlgProc, 0x59);
    Place(m_window, 40, 40, 520, 520);
    return m_window;
  }
  u32 m_window = 0;
};

TEST_F(AtnGoldenTest, TheListTheMatchesAndThePlainList) {
  if (IsSkipped())
    return;
  ASSERT_NE(Window(), 0u);
  ExpectFrame(m_window, "autotourn_list");
  // The view mode comes from its preference (set here without a flush).
  IPref::SetValue(ATN_PREF_PARTY_SORT, 0, false);
  FrameSendMessage(m_window, ATN_FRAME_MSG_VIEW, FrameMsgValue(1), nullptr);
  ExpectFrame(m_window, "autotourn_matches");
  IPref::SetValue(ATN_PREF_PARTY_SORT, 1, false);
  FrameSendMessage(m_window, ATN_FRAME_MSG_VIEW, FrameMsgValue(1), nullptr);
  ExpectFrame(m_window, "autotourn_plain");
}

}  // namespace autotourn_golden
