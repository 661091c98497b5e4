// The battle guide over the real party client: battles arriving as the
// server's rows, the action button by the chosen battle, a named battle,
// the tournament's question, the battles never listed, and the choice kept
// for the next opening.
#include "game/ui/game/party/ptbattle.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "game/const/consttest_util.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/party/pttest_util.h"

namespace ptbattle_test {

using namespace pttest;

// 41 is an outpost of type 4 (battles).
const char* const kMissions =
    "row\ttype\tflags\twarningSize\tpartySize\tplayerLimit\n"
    "41\t4\t0\t0\t4\t4\n";

class PtBattleTest : public PtPartyTest {
 protected:
  void SetUp() override {
    PtPartyTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTestLoad("mission", kMissions);
    IMissionGetState()->mission = 41;
    OwnParty({LOCAL_PLAYER});
    ASSERT_EQ(Send(GameMsgWord{PARTYMSG_LEADER, 1}), 1);
    ASSERT_EQ(Send(GameMsgEmpty{PARTYMSG_LOCK}), 1);
  }
  void TearDown() override {
    ConstTablesReset();
    PtPartyTest::TearDown();
  }
  void Battle(u32 entry, u32 type, u32 tournament = 0) {
    PartyMsgBattleEntry m{};
    m.id = PARTYMSG_BATTLE_ENTRY;
    m.entry = entry;
    m.type = type;
    std::u16string(u"Wardens").copy(m.name, PARTYMSG_ENTRY_NAME_CHARS - 1);
    m.tournament = tournament;
    ASSERT_EQ(Send(m), 1);
  }
  u32 Guide() { return Make(0, &PtBattleGuideProc); }
  static std::vector<u32> Listed(u32 guide) { return Codes(guide, PT_BATTLE_CHILD_LIST); }
  static void Choose(u32 guide, u32 key) {
    const u32 row = CtlFrameListGetItemFrameId(FrameGetChild(guide, PT_BATTLE_CHILD_LIST), key);
    ASSERT_NE(row, 0u) << key;
    FrameNotify(row, 7, key, 0);
  }
  std::vector<std::vector<u32>> Joins() {
    std::vector<std::vector<u32>> out;
    for (const std::vector<u32>& w : SentWords())
      if (!w.empty() && w[0] == PARTYMSG_SEND_JOIN_BATTLE)
        out.push_back({w[0], w[1]});
    return out;
  }
};

// The list in sort order without types 8 and 9; the action button by the
// choice: none, an ordinary battle, the upcoming event that cannot be
// joined.
TEST_F(PtBattleTest, TheListAndTheActionButtonFollowTheChoice) {
  for (auto [entry, type] : std::vector<std::pair<u32, u32>>{
           {1, 0}, {2, 8}, {3, 9}, {4, 10}, {5, 2}, {6, 5}, {7, 3}})
    Battle(entry, type);
  const u32 guide = Guide();
  // Sort codes: 0 → 2, 3 → 4, 2 → 5, 5 → 6; 10 unknown → 0.
  const std::vector<u32> listed = Listed(guide);
  EXPECT_EQ(listed.size(), 5u) << "types 8 and 9 never listed";
  EXPECT_EQ(std::count(listed.begin(), listed.end(), 2u) + std::count(listed.begin(), listed.end(), 3u),
            0);
  EXPECT_EQ(listed.back(), 6u) << "type 5 sorts last";
  struct Case {
    u32 key;
    u32 text;
    bool enabled;
  } cases[] = {{0, 59780, false}, {1, 59871, true}, {4, 59783, false}, {6, 63140, true}};
  for (const Case& c : cases) {
    bool enabled = !c.enabled;
    EXPECT_EQ(PtBattleActionText(c.key, false, &enabled), c.text) << c.key;
    EXPECT_EQ(enabled, c.enabled) << c.key;
  }
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(guide, PT_BATTLE_CHILD_ACTION))) << "nothing chosen";
  Choose(guide, 1);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(guide, PT_BATTLE_CHILD_ACTION)));
  Joins();
  FrameNotify(FrameGetChild(guide, PT_BATTLE_CHILD_ACTION), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(Joins(), (std::vector<std::vector<u32>>{{PARTYMSG_SEND_JOIN_BATTLE, 1}}));
}

// Presses on a row: only the left button chooses it, and a double press
// joins the chosen battle at once.
TEST_F(PtBattleTest, ADoublePressOnARowJoins) {
  Battle(1, 0);
  Battle(5, 2);
  struct Case {
    const char* what;
    u32 button, doubleClick;
    u32 chosen;
    std::vector<std::vector<u32>> joins;
  } cases[] = {
      {"a right press", 1, 0, 0, {}},
      {"a press", 0, 0, 5, {}},
      {"a double press", 0, 1, 5, {{PARTYMSG_SEND_JOIN_BATTLE, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (GmContext* context = GmContextGet())
      context->battleType = PT_BATTLE_TYPE_NONE;
    const u32 guide = Guide();
    const u32 row = CtlFrameListGetItemFrameId(FrameGetChild(guide, PT_BATTLE_CHILD_LIST), 5);
    ASSERT_NE(row, 0u);
    Joins();
    FrameMouseMsg press{};
    press.button = c.button;
    press.doubleClick = c.doubleClick;
    press.over = 1;
    IFrame::Send(IFrame::FromId(row), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    EXPECT_EQ(Joins(), c.joins);
    if (FrameIsValid(guide)) {
      EXPECT_EQ(PtBattleGuideSelection(guide), c.chosen);
      FrameDestroy(FrameGetParent(guide));
    }
  }
}

std::vector<u32>& Hovers() {
  static std::vector<u32> s_hovers;
  return s_hovers;
}
u32 HoverSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == GM_CTL_SELECTION_MSG_HOVER)
    Hovers().push_back(FrameMsgValueOf(msg));
  return FrameCallBaseProc(hdr, msg, param);
}

// The mouse over a row lights its highlight, and leaving it puts it out.
TEST_F(PtBattleTest, TheRowUnderTheMouseIsHighlighted) {
  Battle(1, 0);
  const u32 guide = Guide();
  const u32 row = CtlFrameListGetItemFrameId(FrameGetChild(guide, PT_BATTLE_CHILD_LIST), 1);
  ASSERT_NE(row, 0u);
  FrameAddClass(FrameGetChild(row, 1), &HoverSpyProc, 0);
  Hovers().clear();
  IFrame::Send(IFrame::FromId(row), FRAME_MSG_MOUSE_OVER, FrameMsgValue(1), nullptr);
  IFrame::Send(IFrame::FromId(row), FRAME_MSG_MOUSE_OVER, FrameMsgValue(0), nullptr);
  EXPECT_EQ(Hovers(), (std::vector<u32>{1, 0}));
}

// Each row shows its kind's icon: a battle, a random battle, an event, a
// tournament.
TEST(PtBattleIcons, EachTypeHasItsIcon) {
  const u32 icons[][2] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                          {5, 0}, {6, 2}, {7, 3}, {10, 2}};
  for (const auto& c : icons)
    EXPECT_EQ(PtBattleIconIndex(c[0]), c[1]) << "type " << c[0];
}

// A challenge needs the other party's name; Enter in the name joins. The
// choice and the name come back with the next opening.
TEST_F(PtBattleTest, AChallengeNeedsANameAndTheChoiceIsKept) {
  Battle(1, 0);
  Battle(7, 3);
  {
    const u32 guide = Guide();
    Choose(guide, 7);
    const u32 edit = FrameGetChild(guide, PT_BATTLE_CHILD_NAME);
    EXPECT_TRUE(FrameIsShown(edit));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(guide, PT_BATTLE_CHILD_ACTION))) << "no name yet";
    CtlEditSetText(edit, u"Red Hand");
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(guide, PT_BATTLE_CHILD_ACTION)));
    FrameDestroy(FrameGetParent(guide));
  }
  const u32 again = Guide();
  EXPECT_EQ(PtBattleGuideSelection(again), 7u) << "the type chosen last";
  char16_t name[24] = {};
  CtlEditGetText(FrameGetChild(again, PT_BATTLE_CHILD_NAME), 24, name);
  EXPECT_EQ(std::u16string(name), u"Red Hand");
  Joins();
  FrameNotify(FrameGetChild(again, PT_BATTLE_CHILD_NAME), CTL_EDIT_NOTIFY_ENTER, 0, 0);
  EXPECT_EQ(Joins(), (std::vector<std::vector<u32>>{{PARTYMSG_SEND_JOIN_BATTLE, 7}}));
}

u32 s_refusals = 0;
u32 RefusalsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  s_refusals += hdr->msgId == UI_MSG_PARTY_ERROR;
  return FrameCallBaseProc(hdr, msg, param);
}

// Cancel closes the guide, whose closing tells the server once that the
// party stops looking for a battle: no second request, which the party
// client would refuse in front of the player while the first is pending.
TEST_F(PtBattleTest, CancelStopsTheSearchOnce) {
  Battle(1, 0);
  const u32 listener = FrameCreate(0, 0, 90, &RefusalsProc, nullptr, nullptr);
  FrameRegisterMessage(listener, UI_MSG_PARTY_ERROR);
  s_refusals = 0;
  auto stops = [&] {
    u32 n = 0;
    for (const std::vector<u32>& w : SentWords())
      n += !w.empty() && w[0] == PARTYMSG_SEND_BATTLE_STOP;
    return n;
  };
  const u32 guide = Guide();
  stops();
  FrameNotify(FrameGetChild(guide, PT_BATTLE_CHILD_CANCEL), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(stops(), 1u);
  EXPECT_EQ(s_refusals, 0u);
  EXPECT_FALSE(FrameIsValid(guide));
  FrameDestroy(listener);
}

// A tournament asks first; the question goes when its battle does.
TEST_F(PtBattleTest, ATournamentAsksFirstAndTheQuestionGoesWithItsBattle) {
  // The mission client knows tournament 55 as one of type 1, but holds no
  // record of it (logged where the row would show its name).
  static const PartyMissionHooks hooks{
      nullptr, [](u32 key) { return key == 55; }, [](u32) { return 1u; }, nullptr};
  PartyCliSetMissionHooks(&hooks);
  Battle(2, 7, 55);
  const u32 guide = Guide();
  Choose(guide, 2);
  Joins();
  FrameNotify(FrameGetChild(guide, PT_BATTLE_CHILD_ACTION), CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_NE(FrameGetChild(guide, PT_BATTLE_CHILD_CONFIRM), 0u);
  EXPECT_TRUE(Joins().empty()) << "asked first";
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_BATTLE_REMOVE, 2}), 1);
  EXPECT_EQ(FrameGetChild(guide, PT_BATTLE_CHILD_CONFIRM), 0u);
  // Asked again with the battle back, the answer joins.
  Battle(2, 7, 55);
  Choose(guide, 2);
  FrameNotify(FrameGetChild(guide, PT_BATTLE_CHILD_ACTION), CTLBTN_NOTIFY_CLICK, 0, 0);
  FrameNotify(FrameGetChild(guide, PT_BATTLE_CHILD_CONFIRM), 11, 0, 0);
  EXPECT_EQ(Joins(), (std::vector<std::vector<u32>>{{PARTYMSG_SEND_JOIN_BATTLE, 2}}));
  PartyCliSetMissionHooks(nullptr);
}

}  // namespace ptbattle_test
