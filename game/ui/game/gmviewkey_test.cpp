// The game view's selection and key commands: which world action a
// selection performs (single clicks on allies only select, double clicks
// act, hostiles are attacked, key 208 held never acts, the call key with a
// double click calls the target), the attack hint after five attack
// orders, the name-display filter, the momentary modifier keys, the
// developer keys that need exactly Ctrl+Shift, cycling the party target
// and salvaging. The
// selections run on real character views made through the character
// client; the core actions, still to come, are a recording double.
#include "game/ui/game/gmviewkey.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/event/event.h"
#include "engine/event/event_internal.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchartest_util.h"
#include "game/ui/game/agenttext/atbase.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avselect.h"
#include "game/item/cli/itemint.h"
#include "game/item/itemname.h"
#include "game/party/cli/partyint.h"
#include "game/mission/missionint.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/gmheroslots.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/gmviewmsg.h"
#include "game/ui/game/gmwalk.h"
#include "game/ui/game/inventory/invsalvage.h"
#include "game/ui/game/camera/camtest_util.h"
#include "game/ui/game/camera/gmcamera.h"
#include "engine/gr/grtrans.h"
#include "tools/testing/qvlog.h"
#include "engine/text/text.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/gamemsg.h"
#include "net/gamemsg/itemmsg.h"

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

// A trade window that names its partner (control message 72), says whether
// a trade is under way (71) and records being asked again (70).
u32 s_tradePartner = 0;
u32 s_tradeAskedAgain = 0;
u32 s_tradeRunning = 0;
u32 TradeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == 71 && msg) {
    *static_cast<u32*>(msg) = s_tradeRunning;
    return s_tradeRunning;
  }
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

// The trade button follows the selection: shown for another player's
// character that is no foe, and only while no trade is under way.
TEST_F(GmViewSelectTest, TheTradeButtonShowsForAnotherPlayerWhileNoTradeRuns) {
  const GmFloatingDialog row = GmViewFloatingDialogs()[DLG_TRADE];
  GmViewFloatingDialogs()[DLG_TRADE].proc = &TradeProc;
  Create(4, 1)->m_playerId = 77;  // another player's ally
  Create(6, 3)->m_playerId = 79;  // another player's foe
  const u32 button = FrameCreate(view, 0, CONTROL_BTN_TRADE, &HintProc, nullptr, nullptr);
  ASSERT_NE(button, 0u);
  struct Case {
    u32 agent;
    bool trading, shown;
  };
  const Case cases[] = {{4, false, true},    {4, true, false},     {6, false, false},
                        {OWN, false, false}, {ALLY, false, false}, {0, false, false}};
  for (const Case& c : cases) {
    s_tradeRunning = c.trading;
    if (c.trading) {
      ASSERT_NE(GmViewShowDialog(view, DLG_TRADE, true, nullptr), 0u);
    }
    UiMsgAgentSelection selection{c.agent, 0, 0, 0, 0, 0};
    GmViewOnUiMessage(view, 0x10000020, &selection, nullptr);
    EXPECT_EQ(FrameIsShown(button), c.shown) << c.agent << " trading " << c.trading;
    GmViewShowDialog(view, DLG_TRADE, false, nullptr);
  }
  s_tradeRunning = 0;
  FrameDestroy(button);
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

// F5 and F6 open the developer sound and text dialogs (children 16 and 17)
// and close them when pressed again.
TEST_F(GmViewSelectTest, DeveloperDialogKeysToggleTheirDialogs) {
  IMissionGetState()->playerFlags |= 1u << 3;  // a game master
  constexpr u32 CTRL = 2, SHIFT = 4;
  struct Case {
    u32 key, child;
  } cases[] = {{36, 16}, {37, 17}};
  for (const Case& c : cases) {
    EXPECT_TRUE(GmViewDevCommand(view, c.key, CTRL | SHIFT));
    const u32 dialog = FrameGetChild(view, c.child);
    ASSERT_NE(dialog, 0u) << c.key;
    EXPECT_TRUE(GmViewDevCommand(view, c.key, CTRL | SHIFT));
    EXPECT_TRUE(!FrameIsValid(dialog) || FrameIsDestroying(dialog)) << c.key;
    EXPECT_EQ(FrameGetChild(view, c.child), 0u) << c.key;
  }
}

// The requests the character and item clients put out: without a game
// connection each is logged with its message id.
std::vector<std::string> SentRequests(QvLogCapture& log) {
  std::vector<std::string> sent;
  for (const std::string& line : log.Take())
    if (line.find(" not sent: no game connection") != std::string::npos)
      sent.push_back(line.substr(0, line.find(" not sent")));
  return sent;
}
std::string CharRequest(u32 id) {
  return "Character message " + std::to_string(id);
}
std::string ItemRequest(u32 id) {
  return "Item message " + std::to_string(id);
}

TEST_F(GmViewSelectTest, TheCallKeyWithADoubleClickCallsTheTarget) {
  // An OS key bound to the call action, held or not (the event layer's key
  // state, as the window reported it).
  constexpr u32 CALL_OS_KEY = 20;
  u32 table[117];
  FrameGetKeyRemap(117, table);
  const u32 kept = table[CALL_OS_KEY];
  table[CALL_OS_KEY] = GMVIEW_KEY_CALL_TARGET;
  FrameSetKeyRemap(117, table);
  struct Case {
    const char* what;
    bool key208, callKey, observer;
    u32 flags, agent;
    std::vector<std::string> sent;
    std::vector<WorldOrder> orders;
  };
  const std::string call = CharRequest(CHARMSG_SEND_CALL_TARGET);
  const Case cases[] = {
      {"208 and the call key with a double click", true, true, false, D, HOSTILE, {call}, {}},
      {"a single click only selects", true, true, false, S, HOSTILE, {}, {}},
      {"without the call key nothing is called", true, false, false, D, HOSTILE, {}, {}},
      {"the call key alone: the double click acts", false, true, false, D, ALLY, {},
       {{1, ALLY, 0}}},
      {"an observer calls nobody", true, true, true, D, HOSTILE, {}, {}},
  };
  for (const Case& c : cases) {
    Orders().clear();
    IMissionGetState()->playerFlags = c.observer ? 1u << 4 : 0;
    const u32 down[3] = {CALL_OS_KEY, 0, 0};
    EventTrackInput(c.callKey ? EVENT_KEY_DOWN : EVENT_KEY_UP, down);
    if (c.key208)
      Key(FRAME_MSG_KEY_DOWN, GMVIEW_KEY_CALL_MODIFIER);
    EXPECT_EQ(GmIsCallKeyDown(), c.callKey && !c.observer) << c.what;
    QvLogCapture log;
    Select(c.flags, c.agent);
    std::vector<std::string> sent;
    for (const std::string& r : SentRequests(log))
      if (r == call)
        sent.push_back(r);
    EXPECT_EQ(sent, c.sent) << c.what;
    EXPECT_EQ(Orders(), c.orders) << c.what;
    if (c.key208)
      Key(FRAME_MSG_KEY_UP, GMVIEW_KEY_CALL_MODIFIER);
  }
  IMissionGetState()->playerFlags = 0;
  IEventInputReset();
  table[CALL_OS_KEY] = kept;
  FrameSetKeyRemap(117, table);
}

// A hero skill key names a commander slot (eight keys a slot, slots 0..2
// from 229, 3..6 from 262) and a hot key of that slot's hero. With the call
// modifier the hero uses the skill at once; otherwise, on a game map, the
// key sets it on the target, or takes it back when it is the one set. An
// empty slot or hot key orders nothing.
TEST_F(GmViewSelectTest, HeroSkillKeysOrderTheHeroOfTheirCommanderSlot) {
  GmContextCreate();
  constexpr u32 HERO_A = 40, HERO_B = 42;
  for (u32 agent : {HERO_A, HERO_B}) {
    Create(agent, 1);
    CharMsgHeroActive active{};
    active.id = CHARMSG_HERO_ACTIVE;
    active.hero = agent == HERO_A ? 2 : 3;
    active.agent = agent;
    active.inventory = agent;
    ICharMsgDispatch(&active, nullptr);
    CharMsgSkillbar bar{};
    bar.id = CHARMSG_SKILLBAR;
    bar.agent = agent;
    bar.count = 8;
    bar.key[2] = {10, 0};  // hot key 2 only
    ICharMsgDispatch(&bar, nullptr);
  }
  // Slots 0 and 2 belong to agents that are no heroes.
  for (u32 agent : {39u, HERO_A, 41u, HERO_B})
    GmHeroCommanderAdd(agent);
  ASSERT_EQ(GmHeroCommanderGetBySlot(3)->agent, HERO_B);
  const std::string use = CharRequest(CHARMSG_SEND_HERO_USE_SKILL),
                    order = CharRequest(CHARMSG_SEND_SKILL_USE),
                    cancel = CharRequest(CHARMSG_SEND_SKILL_CANCEL);
  struct Case {
    const char* what;
    u32 key;
    bool key208, gameMap, alreadySet;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"slot 1, hot key 2: set on the target", 239, false, true, false, {order}},
      {"slot 3, hot key 2: set on the target", 264, false, true, false, {order}},
      {"slot 1, hot key 3: no skill", 240, false, true, false, {}},
      {"slot 0: no hero", 231, false, true, false, {}},
      {"slot 2: no hero", 247, false, true, false, {}},
      {"slot 4: empty", 272, false, true, false, {}},
      {"the skill set already is taken back", 239, false, true, true, {cancel}},
      {"the call modifier uses it at once", 239, true, true, false, {use}},
      {"the call modifier off a game map too", 239, true, false, false, {use}},
      {"off a game map nothing is set", 239, false, false, false, {}},
  };
  for (const Case& c : cases) {
    IMissionGetState()->mapKind = c.gameMap ? 1 : 0;
    CharMsgSkillActive set{
        CHARMSG_SKILL_ACTIVE, HERO_A, c.alreadySet ? 2u : CHAR_HOTKEY_NONE, 10, 0, 0};
    ICharMsgDispatch(&set, nullptr);
    if (c.key208)
      Key(FRAME_MSG_KEY_DOWN, GMVIEW_KEY_CALL_MODIFIER);
    QvLogCapture log;
    Key(FRAME_MSG_KEY_DOWN, c.key);
    std::vector<std::string> sent;
    for (const std::string& r : SentRequests(log))
      if (r == use || r == order || r == cancel)
        sent.push_back(r);
    EXPECT_EQ(sent, c.sent) << c.what;
    if (c.key208)
      Key(FRAME_MSG_KEY_UP, GMVIEW_KEY_CALL_MODIFIER);
  }
  GmContextDestroy();
}

// The selections the view broadcast.
std::vector<UiMsgGameSelect>& Broadcast() {
  static std::vector<UiMsgGameSelect> s_selected;
  return s_selected;
}
u32 SelectProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if ((hdr->msgId == UI_MSG_GAME_SELECT || hdr->msgId == UI_MSG_GAME_SELECT_PLAYER) && msg) {
    UiMsgGameSelect m = *static_cast<const UiMsgGameSelect*>(msg);
    if (hdr->msgId == UI_MSG_GAME_SELECT_PLAYER)
      m.selectFlags |= 0x80000000u;  // marks a player's selection
    Broadcast().push_back(m);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class GmViewPartyTargetTest : public GmViewSelectTest {
 protected:
  static constexpr u32 FAR_A = 8, FAR_B = 9;  // members without a view (out of sight)
  static constexpr u32 PLAYER = 40;           // a player member, its agent ALLY
  void SetUp() override {
    GmViewSelectTest::SetUp();
    if (HasFatalFailure())
      return;
    const u32 recorder = FrameCreate(0, 0, 7, &SelectProc, nullptr, nullptr);
    FrameRegisterMessage(recorder, UI_MSG_GAME_SELECT);
    FrameRegisterMessage(recorder, UI_MSG_GAME_SELECT_PLAYER);
    Broadcast().clear();
  }
  void TearDown() override {
    PartyCliReset();
    GmViewSelectTest::TearDown();
  }
  // The own party: the members in order, players first.
  void MakeParty(const std::vector<u32>& players, const std::vector<u32>& henchmen) {
    PartyState* state = IPartyState();
    state->table.resize(6);
    state->table[5] = std::make_unique<PartyRec>();
    PartyRec* party = state->table[5].get();
    party->partyId = 5;
    for (u32 p : players)
      party->players.push_back({p, 0, 0});
    for (u32 h : henchmen)
      party->henchmen.push_back({h, {}, 0, 0});
    party->dirty = true;
    state->own = party;
  }
};

TEST_F(GmViewPartyTargetTest, CyclingSkipsMembersOutOfSightAndWraps) {
  constexpr u32 SHIFT = 4;
  constexpr u32 NI = UiMsgGameSelect::FLAG_NO_INTERACT;
  struct Case {
    const char* what;
    std::vector<u32> henchmen;
    u32 target;  // the selection before
    u32 key, modifiers;
    bool ownDead;
    std::vector<u32> selected;  // {flags, agent}, empty: nothing
  };
  const Case cases[] = {
      {"forward past one out of sight", {FAR_A, ALLY, FAR_B, HOSTILE}, ALLY, 202, 0, false,
       {NI, HOSTILE}},
      {"forward wraps to the first in sight", {FAR_A, ALLY, FAR_B, HOSTILE}, HOSTILE, 202, 0,
       false, {NI, ALLY}},
      {"Shift turns key 202 backward", {FAR_A, ALLY, FAR_B, HOSTILE}, ALLY, 202, SHIFT, false,
       {NI, HOSTILE}},
      {"key 203 is backward", {FAR_A, ALLY, FAR_B, HOSTILE}, HOSTILE, 203, 0, false, {NI, ALLY}},
      {"Shift turns key 203 forward", {FAR_A, ALLY, FAR_B, HOSTILE}, ALLY, 203, SHIFT, false,
       {NI, HOSTILE}},
      {"no member selected: forward from the end", {FAR_A, ALLY, FAR_B, HOSTILE}, 0, 202, 0,
       false, {NI, ALLY}},
      {"no member selected: backward from the end", {FAR_A, ALLY, FAR_B, HOSTILE}, 0, 203, 0,
       false, {NI, HOSTILE}},
      {"every member out of sight", {FAR_A, FAR_B}, 0, 202, 0, false, {}},
      {"own character dead: every member counts", {FAR_A, ALLY, FAR_B, HOSTILE}, 0, 202, 0,
       true, {NI, FAR_A}},
      {"no party member at all", {}, 0, 202, 0, false, {}},
  };
  auto* own = static_cast<IAgentView::CCharData*>(ManagerFindAgent(OWN));
  ASSERT_NE(own, nullptr);
  for (const Case& c : cases) {
    MakeParty({}, c.henchmen);
    own->m_dataVisible.status = c.ownDead ? CHAR_STATUS_DEAD : 0;
    AvSelectClear();
    if (c.target)
      AvSelectSetManual(c.target);
    Broadcast().clear();
    Key(FRAME_MSG_KEY_DOWN, c.key, c.modifiers);
    std::vector<u32> selected;
    for (const UiMsgGameSelect& m : Broadcast())
      selected.insert(selected.end(), {m.selectFlags, m.agentId});
    EXPECT_EQ(selected, c.selected) << c.what;
  }
  own->m_dataVisible.status = 0;
}

TEST_F(GmViewPartyTargetTest, APlayerMemberIsSelectedAsThePlayer) {
  // The player as the character client knows it, and its character's view.
  CharMsgPlayer player{};
  player.id = CHARMSG_PLAYER;
  player.player = PLAYER;
  player.agent = 10;
  ICharMsgDispatch(&player, nullptr);
  Create(10, 1)->m_playerId = PLAYER;
  ASSERT_EQ(CharCliPlayerGetAgent(PLAYER), 10u);
  MakeParty({PLAYER}, {FAR_A, HOSTILE});
  AvSelectSetManual(HOSTILE);
  Key(FRAME_MSG_KEY_DOWN, 202);
  ASSERT_EQ(Broadcast().size(), 1u);
  EXPECT_EQ(Broadcast()[0].selectFlags, 0x80000000u | UiMsgGameSelect::FLAG_NO_INTERACT);
  EXPECT_EQ(Broadcast()[0].agentId, PLAYER);
}

// Another player's character gets a party label: its name alone, the party
// icon with the size in a party; nothing on a game map.
TEST_F(GmViewPartyTargetTest, OtherPlayersGetPartyLabels) {
  CharMsgPlayer player{};
  player.id = CHARMSG_PLAYER;
  player.player = PLAYER;
  player.agent = 10;
  ICharMsgDispatch(&player, nullptr);
  Create(10, 1)->m_playerId = PLAYER;
  struct Case {
    const char* what;
    std::vector<u32> party;
    bool gameMap;
    bool label;
    u32 nameChild, iconChild;
  };
  const Case cases[] = {
      {"alone: the name", {}, false, true, 1, 0},
      {"in a party of three: the icon and the size", {PLAYER, 41, 42}, false, true, 0, 1},
      {"on a game map: nothing", {}, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    PartyCliReset();
    if (!c.party.empty())
      MakeParty(c.party, {});
    if (c.gameMap)
      EnterBattleMap();
    GmViewCreatePartyText(view, PLAYER);
    const u32 label = FrameGetChild(view, GMVIEW_RANGE_PARTY_TEXT + 10);
    EXPECT_EQ(label != 0, c.label) << c.what;
    if (label) {
      EXPECT_TRUE(FrameHasClass(label, &AtPartyProc)) << c.what;
      EXPECT_EQ(FrameGetChild(label, 5) != 0, c.nameChild != 0) << c.what;
      EXPECT_EQ(FrameGetChild(label, 6) != 0, c.iconChild != 0) << c.what;
      FrameDestroy(label);
    }
    IMissionGetState()->mission = MISSIONS;
    IMissionGetState()->mapKind = MISSION_MAPS;
  }
}

std::vector<std::u16string>& WhisperTargets() {
  static std::vector<std::u16string> s_targets;
  return s_targets;
}
u32 WhisperChatProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == 75) {
    WhisperTargets().push_back(msg ? static_cast<const char16_t*>(msg) : u"(null)");
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// Ctrl with the chat key opens a whisper to the selected player: the chat
// takes the player's second name as plain text.
TEST_F(GmViewPartyTargetTest, TheWhisperKeyGivesTheChatThePlainName) {
  CharMsgPlayer player{};
  player.id = CHARMSG_PLAYER;
  player.player = PLAYER;
  player.agent = 10;
  const std::u16string second = u"Brin Vale";
  std::copy(second.begin(), second.end(), player.secondName);
  ICharMsgDispatch(&player, nullptr);
  Create(10, 1)->m_playerId = PLAYER;
  FrameCreate(view, 0, CONTROL_CHAT, &WhisperChatProc, nullptr, nullptr);
  WhisperTargets().clear();
  constexpr u32 CTRL = 2;
  AvSelectSetManual(10);
  Key(FRAME_MSG_KEY_DOWN, 136, CTRL);
  AvSelectSetManual(HOSTILE);  // no player: no whisper
  Key(FRAME_MSG_KEY_DOWN, 136, CTRL);
  EXPECT_EQ(WhisperTargets(), std::vector<std::u16string>{second});
}

// The salvage window's create parameter as the game view gave it.
InvSalvageCreate s_salvageCreate = {};
u32 SalvageCaptureProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_CREATE && msg)
    s_salvageCreate = **static_cast<const InvSalvageCreate* const*>(msg);
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(GmViewSelectTest, SalvageAsksAcceptsOrRefusesByTheItemsFlags) {
  const GmFloatingDialog row = GmViewFloatingDialogs()[DLG_SALVAGE];
  GmViewFloatingDialogs()[DLG_SALVAGE].proc = &SalvageCaptureProc;
  constexpr u32 ITEM = 30, KIT = 31;
  struct Case {
    const char* what;
    bool known, usable, kit3;
    u32 flags;
    std::vector<std::string> sent;
    u32 child;  // the confirmation or dialog opened, 0 none
    bool kitDetailed = true;
    bool itemDetailed = true;
  };
  const std::string cancel = ItemRequest(ITEMMSG_SEND_SALVAGE_CANCEL);
  const std::string done = ItemRequest(ITEMMSG_SEND_SALVAGE_DONE);
  const u32 dialog = CONTROL_DIALOG_FIRST + DLG_SALVAGE;
  const Case cases[] = {
      {"an unknown item", false, true, false, 0, {cancel}, 0},
      {"nothing to salvage", true, false, false, 0, {cancel}, 0},
      {"a plain usable item", true, true, false, 0, {done}, 0},
      {"a usable item of flag 0x800000 asks", true, true, false, 0x800000, {},
       CONTROL_SALVAGE_START},
      {"a rare item opens the salvage window", true, true, false, 0x20000, {}, dialog},
      {"an unusable item of flag 0x100000 too", true, false, false, 0x100000, {}, dialog},
      {"flag 0x1000 makes an item unusable", true, true, false, 0x1000 | 0x10000, {}, dialog},
      {"kit 3: a rare item asks", true, true, true, 0x400000, {}, CONTROL_SALVAGE_CONFIRM},
      {"kit 3: others are done at once", true, true, true, 0x800000, {done}, 0},
      {"a kit whose details have not come is no kit", true, true, true, 0x800000, {},
       CONTROL_SALVAGE_START, false},
      {"an item whose details have not come asks without its name", true, true, false,
       0x800000, {}, CONTROL_SALVAGE_START, true, false},
  };
  for (const Case& c : cases) {
    for (u32 id : {ITEM, KIT})
      if (ItemRec* rec = IItemFind(id))
        IItemDestroy(rec);
    bool existed = false;
    if (c.known) {
      IItemApplyGeneral(0, ITEM, 0, 1, 0, 0, c.usable ? 1 : 0, 1, c.flags, 0, &existed);
      if (c.itemDetailed)
        IItemApplyDetails(0, IItemFind(ITEM), 1, 1, u"Rock", 4, 0, nullptr);
    }
    IItemApplyGeneral(0, KIT, 0, 1, 0, 0, 0, 0, 0, 0, &existed);
    const u32 code = (606u << 20) | ((c.kit3 ? 3u : 1u) << 8);
    if (c.kitDetailed)
      IItemApplyDetails(0, IItemFind(KIT), 1, 1, u"Kit", 3, 1, &code);
    // The context the inventory's tool drop broadcast: {target, kit}.
    GmViewGetState()->salvage[0] = ITEM;
    GmViewGetState()->salvage[1] = KIT;
    for (u32 child : {CONTROL_SALVAGE_START, CONTROL_SALVAGE_CONFIRM, dialog})
      if (const u32 open = FrameGetChild(view, child))
        FrameDestroy(open);
    QvLogCapture log;
    GmSalvageRecord record = {7, ITEM, {41, 0, 43}};
    s_salvageCreate = {};
    GmViewSalvageItem(view, record);
    std::vector<std::string> sent;
    for (const std::string& r : SentRequests(log))
      if (r.rfind("Item message", 0) == 0)
        sent.push_back(r);
    EXPECT_EQ(sent, c.sent) << c.what;
    for (u32 child : {CONTROL_SALVAGE_START, CONTROL_SALVAGE_CONFIRM, dialog})
      EXPECT_EQ(FrameGetChild(view, child) != 0, child == c.child) << c.what << ", child " << child;
    if (c.child == dialog) {
      // The window names the offered item, lists the offer's three
      // materials and keeps the target and the kit.
      EXPECT_EQ(s_salvageCreate.named, ITEM) << c.what;
      EXPECT_EQ(s_salvageCreate.options[0], 41u) << c.what;
      EXPECT_EQ(s_salvageCreate.options[1], 0u) << c.what;
      EXPECT_EQ(s_salvageCreate.options[2], 43u) << c.what;
      EXPECT_EQ(s_salvageCreate.salvaged, ITEM) << c.what;
      EXPECT_EQ(s_salvageCreate.tool, KIT) << c.what;
    }
  }
  for (u32 id : {ITEM, KIT})
    if (ItemRec* rec = IItemFind(id))
      IItemDestroy(rec);
  GmViewGetState()->salvage[0] = GmViewGetState()->salvage[1] = 0;
  GmViewFloatingDialogs()[DLG_SALVAGE] = row;
}

// The walking keys go to walking before the key's own action (not while
// observing or in the free camera); the cancel key stops the walk.
TEST_F(GmViewSelectTest, WalkingKeysReachWalkingFirst) {
  // The free camera wants a map for its terrain budget.
  ASSERT_NE(CamTest::LoadTerrainMap(2, 2, [](u32, u32) { return 0.0f; }), nullptr);
  GmWalkStart(1);
  const GmWalkState* walk = GmWalkGetState();
  struct Case {
    const char* what;
    bool observer, freeCamera;
    u32 forward;
  };
  const Case cases[] = {
      {"a player", false, false, 1},
      {"an observer", true, false, 0},
      {"the free camera", false, true, 0},
  };
  for (const Case& c : cases) {
    IMissionGetState()->playerFlags = c.observer ? 1u << 4 : 0;
    GmCamSetModeActive(2, c.freeCamera);
    Key(FRAME_MSG_KEY_DOWN, GMWALK_KEY_FORWARD);
    EXPECT_EQ(walk->forward, c.forward) << c.what;
    GmCamSetModeActive(2, false);
    IMissionGetState()->playerFlags = 0;
    Key(FRAME_MSG_KEY_UP, GMWALK_KEY_FORWARD);
    EXPECT_EQ(walk->forward, 0u) << c.what;
  }
  Key(FRAME_MSG_KEY_DOWN, GMWALK_KEY_STRAFE_PLUS);
  EXPECT_EQ(walk->strafePlus, 1u);
  Key(FRAME_MSG_KEY_DOWN, 175);
  EXPECT_EQ(walk->strafePlus, 0u) << "cancelled";
  GmWalkStop();
  GmCamReset();
  MapDestroy();
}

// Game masters' T walks to the ground under the pointer; the mission
// entry keys jump only where the map has entries.
TEST_F(GmViewSelectTest, DeveloperWalkKeysMoveToThePointerAndTheEntries) {
  IMissionGetState()->playerFlags |= 1u << 3;  // a game master
  constexpr u32 CTRL = 2, SHIFT = 4;
  ASSERT_NE(CamTest::LoadTerrainMap(2, 2, [](u32, u32) { return 0.0f; }), nullptr);
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-10000, -10000, 10000, 10000}, 10000);
  GrTransformLookAt(GR_TRANSFORM_VIEW, {500, 0, -1000}, {500, 500, 0}, {0, 0, -1});
  GmViewGetState()->pointer[0] = GmViewGetState()->pointer[1] = 0.0f;
  {
    QvLogCapture log;
    EXPECT_TRUE(GmViewDevCommand(view, 84, CTRL | SHIFT));
    EXPECT_EQ(SentRequests(log),
              std::vector<std::string>{CharRequest(CHARMSG_SEND_MOVE_TO_POINT)});
  }
  // The map's entries of kind 1, each a walk to its point; the index
  // wraps at both ends.
  const u32 entries = MapGetMissionCount(1);
  GmViewGetState()->devMapDataIndex = 0;
  {
    QvLogCapture log;
    EXPECT_TRUE(GmViewDevCommand(view, 26, CTRL | SHIFT));
    EXPECT_EQ(GmViewGetState()->devMapDataIndex, entries ? entries - 1 : 0u);
    EXPECT_TRUE(GmViewDevCommand(view, 27, CTRL | SHIFT));
    EXPECT_EQ(GmViewGetState()->devMapDataIndex, 0u);
    EXPECT_EQ(SentRequests(log).size(), entries ? 2u : 0u);
  }
  MapDestroy();
}

}  // namespace
