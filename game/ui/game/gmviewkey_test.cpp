// The game view's selection and key commands: which world action a
// selection performs (single clicks on allies only select, double clicks
// act, hostiles are attacked, key 208 held never acts), the attack hint
// after five attack orders, the name-display filter, the momentary
// modifier keys and the developer keys that need exactly Ctrl+Shift. The
// selections run on real character views made through the character
// client; the core actions, still to come, are a recording double.
#include "game/ui/game/gmviewkey.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/agentview/avapi.h"
#include "game/agentview/avchartest_util.h"
#include "game/agentview/avselect.h"
#include "game/mission/missionint.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/gmviewmsg.h"
#include "engine/text/text.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/gamemsg.h"

namespace {

constexpr u32 S = UiMsgGameSelect::FLAG_DUE_TO_CLICK;  // a single click
constexpr u32 D = UiMsgGameSelect::FLAG_DUE_TO_CLICK | UiMsgGameSelect::FLAG_DBL_CLICK;
constexpr u32 NONE = GMVIEW_WORLD_ACTION_NONE;

TEST(GmViewWorldAction, ClicksSelectAlliesAndActOnTheRest) {
  struct Case {
    const char* what;
    u32 viewFlags, selectFlags;
    bool attackOnly, hasControlled, dead, self;
    u32 kind, allegiance, defaultAction, action;
  };
  const Case cases[] = {
      {"single on an ally", 0, S, false, true, false, false, AV_KIND_CHAR, 1, 1, NONE},
      {"single on a minion ally", 0, S, false, true, false, false, AV_KIND_CHAR, 5, 1, NONE},
      {"double on an ally", 0, D, false, true, false, false, AV_KIND_CHAR, 1, 1, 1},
      {"single on a hostile", 0, S, false, true, false, false, AV_KIND_CHAR, 3, 0, 0},
      {"single on a talking NPC", 0, S, false, true, false, false, AV_KIND_CHAR, 6, 2, 2},
      {"single on a gadget", 0, S, false, true, false, false, AV_KIND_GADGET, 7, 5, 5},
      {"key action, no click", 0, 0, false, true, false, false, AV_KIND_CHAR, 1, 1, 1},
      {"single clicks switched off", GMVIEW_FLAG_NO_SINGLE_CLICK, S, false, true, false, false,
       AV_KIND_CHAR, 3, 0, NONE},
      {"double with single clicks off", GMVIEW_FLAG_NO_SINGLE_CLICK, D, false, true, false,
       false, AV_KIND_CHAR, 3, 0, 0},
      {"key 208 held", GMVIEW_FLAG_TARGET_CALL, D, false, true, false, false, AV_KIND_CHAR, 3,
       0, NONE},
      {"no controlled character", 0, D, false, false, false, false, AV_KIND_CHAR, 3, 0, NONE},
      {"own character dead", 0, D, false, true, true, false, AV_KIND_CHAR, 3, 0, NONE},
      {"oneself", 0, D, false, true, false, true, AV_KIND_CHAR, 1, 1, NONE},
      {"attack-only talks never", 0, 0, true, true, false, false, AV_KIND_CHAR, 6, 2, 1},
      {"attack-only picks up never", 0, 0, true, true, false, false, AV_KIND_ITEM, 7, 3, 1},
      {"attack-only attacks", 0, 0, true, true, false, false, AV_KIND_CHAR, 3, 0, 0},
      {"attack-only trades", 0, 0, true, true, false, false, AV_KIND_CHAR, 1, 4, 4},
      {"no default", 0, D, false, true, false, false, AV_KIND_CHAR, 3, NONE, NONE},
  };
  for (const Case& c : cases) {
    GmActInputs in{c.viewFlags, c.selectFlags, c.attackOnly, c.hasControlled, c.dead,
                   c.self,      c.kind,        c.allegiance, c.defaultAction};
    EXPECT_EQ(GmViewChooseWorldAction(in), c.action) << c.what;
  }
}

TEST(GmViewNames, TheFilterIsTheUnionOfTheTwoDisplays) {
  struct Case {
    u32 flags;
    bool gameMap, observer;
    u32 filter;
  };
  const u32 A = GMVIEW_FLAG_NAMES_A, B = GMVIEW_FLAG_NAMES_B;
  const Case cases[] = {
      {0, true, false, 0},
      {B, true, false, 8200},
      {B, false, false, 0x2000001},
      {A, true, false, 0x0A000693},
      {A, true, true, 0x08000693},
      {A, false, false, 1696},
      {A | B, true, false, 8200 | 0x0A000693},
      {A | B, false, true, 0x2000001 | 1696},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmViewNameFilterFor(c.flags, c.gameMap, c.observer), c.filter)
        << std::hex << c.flags << " " << c.gameMap << c.observer;
}

// ---- selections on character views ----

struct WorldOrder {
  u32 action, target, noCall;
  bool operator==(const WorldOrder&) const = default;
};
std::vector<WorldOrder>& Orders() {
  static std::vector<WorldOrder> s_orders;
  return s_orders;
}
// The core actions' default as their rules give it for these views:
// hostiles are attacked, everyone else approached.
const GmViewCoreActions s_recording = {
    [](u32 target) { return AvCharGetAllegiance(target) == 3 ? 0u : 1u; },
    [](u32 action, u32 target, u32 noCall) { Orders().push_back({action, target, noCall}); },
};

std::vector<UiMsgHint>& Hints() {
  static std::vector<UiMsgHint> s_hints;
  return s_hints;
}
u32 HintProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_HINT && msg) {
    Hints().push_back(*static_cast<const UiMsgHint*>(msg));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class GmViewSelectTest : public CharFight::CharFightTest {
 protected:
  static constexpr u32 OWN = 1, ALLY = 2, HOSTILE = 3;
  void SetUp() override {
    CharFightTest::SetUp();
    Start({});
    Create(OWN, 1);
    Create(ALLY, 1);
    Create(HOSTILE, 3);
    GameMsgWord controlled{CHARMSG_CONTROLLED, OWN};
    ICharMsgDispatch(&controlled, nullptr);
    ASSERT_EQ(CharCliAgentGetControlled(), OWN);
    GmViewGetState()->flags = 0;
    GmViewGetState()->attackHint = 0.0f;
    std::fill(std::begin(GmViewGetState()->hideMask), std::end(GmViewGetState()->hideMask),
              u8(0));
    GmViewSetCoreActions(&s_recording);
    Orders().clear();
    Hints().clear();
    view = FrameCreate(0, 0, 6, &HintProc, nullptr, nullptr);
    FrameRegisterMessage(view, UI_MSG_HINT);
  }
  void TearDown() override {
    GmViewSetCoreActions(nullptr);
    GmViewGetState()->flags = 0;
    IMissionGetState()->mission = MISSIONS;
    IMissionGetState()->mapKind = MISSION_MAPS;
    IMissionGetState()->playerFlags = 0;
    CharFightTest::TearDown();
  }
  void Select(u32 flags, u32 agent) {
    UiMsgGameSelect msg{flags, agent};
    GmViewOnUiMessage(view, UI_MSG_GAME_SELECT, &msg, nullptr);
  }
  void Key(u32 msgId, u32 key, u32 modifiers = 0) {
    FrameKeyMsg m{key, 0, modifiers};
    if (msgId == FRAME_MSG_KEY_DOWN)
      GmViewOnKeyDown(view, &m);
    else
      GmViewOnKeyUp(view, &m);
  }
  // A game map whose record has map type 7 and no 0x40000 flag.
  void EnterBattleMap() {
    ConstTestLoad("mission", "row\ttype\tflags\n5\t7\t0\n");
    IMissionGetState()->mission = 5;
    IMissionGetState()->mapKind = 1;
  }
  u32 view = 0;
};

TEST_F(GmViewSelectTest, ClicksOnAlliesSelectAndOnHostilesAttack) {
  struct Case {
    const char* what;
    u32 flags, agent;
    bool key208;
    std::vector<WorldOrder> orders;
  };
  const Case cases[] = {
      {"single click on an ally selects", S, ALLY, false, {}},
      {"double click on an ally acts", D, ALLY, false, {{1, ALLY, 0}}},
      {"single click on a hostile attacks", S, HOSTILE, false, {{0, HOSTILE, 0}}},
      {"key 208 held: no action", D, HOSTILE, true, {}},
      {"key 208 held: a single click neither", S, HOSTILE, true, {}},
      {"no interaction asked", UiMsgGameSelect::FLAG_NO_INTERACT, HOSTILE, false, {}},
      {"one's own character", D, OWN, false, {}},
  };
  for (const Case& c : cases) {
    Orders().clear();
    AvSelectClear();
    if (c.key208)
      Key(FRAME_MSG_KEY_DOWN, GMVIEW_KEY_CALL_MODIFIER);
    Select(c.flags, c.agent);
    EXPECT_EQ(AvSelectGetManual(), c.agent) << c.what << ": selected in every case";
    EXPECT_EQ(Orders(), c.orders) << c.what;
    if (c.key208) {
      EXPECT_TRUE(GmViewHasFlag(GMVIEW_FLAG_TARGET_CALL));
      Key(FRAME_MSG_KEY_UP, GMVIEW_KEY_CALL_MODIFIER);
      EXPECT_FALSE(GmViewHasFlag(GMVIEW_FLAG_TARGET_CALL)) << "released with its key";
    }
  }
}

TEST_F(GmViewSelectTest, AKeyActsOnTheSelectedTarget) {
  AvSelectSetManual(HOSTILE);
  Key(FRAME_MSG_KEY_DOWN, 128);
  Key(FRAME_MSG_KEY_DOWN, 204);  // attack-only
  EXPECT_EQ(Orders(), (std::vector<WorldOrder>{{0, HOSTILE, 0}, {0, HOSTILE, 1}}));
}

TEST_F(GmViewSelectTest, TheFifthAttackOrderShowsTheAttackHint) {
  EnterBattleMap();
  for (u32 i = 1; i <= 6; ++i) {
    Select(S, HOSTILE);
    EXPECT_EQ(Hints().size(), i >= 5 ? 1u : 0u) << "order " << i;
  }
  ASSERT_EQ(Hints().size(), 1u);
  const UiMsgHint& hint = Hints()[0];
  EXPECT_EQ(hint.hint, 0x10000000u);
  EXPECT_EQ(std::u16string(hint.text), std::u16string(TextEncode(2243)));
  EXPECT_EQ(hint.pictureFile, 0u);
  EXPECT_EQ(hint.ms, 15000u);
  EXPECT_EQ(hint.kind, 18u);
  // The sixth order of the burst counted from 0 again.
  EXPECT_FLOAT_EQ(GmViewGetState()->attackHint, 1.0f);
}

TEST_F(GmViewSelectTest, TheAttackHintNeedsItsMapAndItsControl) {
  struct Case {
    const char* what;
    const char* missionTable;
    bool hintSwitchedOff;
    size_t hints;
  };
  const Case cases[] = {
      {"battle map", "row\ttype\tflags\n5\t11\t0\n", false, 1},
      {"map flag 0x40000", "row\ttype\tflags\n5\t7\t0x40000\n", false, 0},
      {"explorable map", "row\ttype\tflags\n5\t2\t0\n", false, 0},
      {"hint switched off", "row\ttype\tflags\n5\t7\t0\n", true, 0},
  };
  for (const Case& c : cases) {
    ConstTablesReset();
    ConstTestLoad("mission", c.missionTable);
    IMissionGetState()->mission = 5;
    IMissionGetState()->mapKind = 1;
    GmViewGetState()->hideMask[CONTROL_HINT] = c.hintSwitchedOff ? 1u << GMVIEW_SHOW_CUSTOMIZE : 0;
    GmViewGetState()->attackHint = 0.0f;
    Hints().clear();
    for (int i = 0; i < 5; ++i)
      Select(S, HOSTILE);
    EXPECT_EQ(Hints().size(), c.hints) << c.what;
  }
}

// A trade window that names its partner (control message 72) and records
// being asked again (70).
u32 s_tradePartner = 0;
u32 s_tradeAskedAgain = 0;
u32 TradeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == 72 && msg) {
    *static_cast<u32*>(msg) = s_tradePartner;
    return 0;
  }
  if (hdr->msgId == 70)
    ++s_tradeAskedAgain;
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(GmViewSelectTest, TradingWithAnotherPartnerEndsTheRunningTrade) {
  const GmFloatingDialog row = GmViewFloatingDialogs()[DLG_TRADE];
  GmViewFloatingDialogs()[DLG_TRADE].proc = &TradeProc;
  // Characters of two players (their views name the player).
  Create(4, 1)->m_playerId = 77;
  Create(5, 1)->m_playerId = 78;
  struct Case {
    u32 agent;
    bool sameTrade;
  };
  const Case cases[] = {{4, true}, {5, false}};
  for (const Case& c : cases) {
    s_tradePartner = 77;
    s_tradeAskedAgain = 0;
    const u32 trade = GmViewShowDialog(view, DLG_TRADE, true, nullptr);
    ASSERT_NE(trade, 0u);
    GmViewOnUiMessage(view, 0x100001a0, FrameMsgValue(c.agent), nullptr);
    EXPECT_EQ(FrameIsValid(trade), c.sameTrade) << c.agent;
    EXPECT_EQ(s_tradeAskedAgain, c.sameTrade ? 1u : 0u) << c.agent;
    GmViewShowDialog(view, DLG_TRADE, false, nullptr);
  }
  GmViewFloatingDialogs()[DLG_TRADE] = row;
}

TEST_F(GmViewSelectTest, NameKeysInvertTheirPreferenceWhileHeld) {
  const bool a = PrefGetFlag(89) != 0, b = PrefGetFlag(90) != 0;
  auto flagA = [] { return GmViewHasFlag(GMVIEW_FLAG_NAMES_A); };
  auto flagB = [] { return GmViewHasFlag(GMVIEW_FLAG_NAMES_B); };
  Key(FRAME_MSG_KEY_DOWN, 137);
  EXPECT_EQ(flagA(), !a);
  Key(FRAME_MSG_KEY_UP, 137);
  EXPECT_EQ(flagA(), a);
  Key(FRAME_MSG_KEY_DOWN, 148);
  EXPECT_EQ(flagB(), !b);
  Key(FRAME_MSG_KEY_UP, 148);
  EXPECT_EQ(flagB(), b);
  Key(FRAME_MSG_KEY_DOWN, 304);
  EXPECT_TRUE(flagA() && flagB()) << "both shown while held";
  Key(FRAME_MSG_KEY_UP, 304);
  EXPECT_EQ(flagA(), a);
  EXPECT_EQ(flagB(), b);
}

TEST_F(GmViewSelectTest, DeveloperKeysNeedExactlyCtrlAndShift) {
  IMissionGetState()->playerFlags |= 1u << 3;  // a game master
  constexpr u32 ALT = 1, CTRL = 2, SHIFT = 4;
  struct Case {
    u32 key, modifiers;
    bool handled;
  };
  const Case cases[] = {
      {69, CTRL | SHIFT, true},   // E: consumed, no command
      {69, CTRL, false},
      {69, SHIFT, false},
      {69, CTRL | SHIFT | ALT, false},
      {82, CTRL | SHIFT, false},  // bound, but goes on to the normal handling
      {76, CTRL, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmViewDevCommand(view, c.key, c.modifiers), c.handled)
        << c.key << " with " << c.modifiers;
  // L with Ctrl alone through the key handler: no skill-event log.
  Key(FRAME_MSG_KEY_DOWN, 76, CTRL);
  EXPECT_FALSE(GmViewHasFlag(GMVIEW_FLAG_SKILL_EVENT_LOG));
  Key(FRAME_MSG_KEY_DOWN, 76, CTRL | SHIFT);
  EXPECT_TRUE(GmViewHasFlag(GMVIEW_FLAG_SKILL_EVENT_LOG));
  Key(FRAME_MSG_KEY_DOWN, 76, CTRL | SHIFT);
  EXPECT_FALSE(GmViewHasFlag(GMVIEW_FLAG_SKILL_EVENT_LOG));
}

}  // namespace
