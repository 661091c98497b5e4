// The agent view as the AvDriver of the item and party clients: their rows
// reach the item views and the character views' party links through the
// real clients.
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avcharaction.h"
#include "game/agentview/avgadget.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avtest_util.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemtest_util.h"
#include "game/mission/missionint.h"
#include "game/party/cli/partycli.h"
#include "game/party/cli/partyint.h"
#include "game/agent/agenttest_util.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/partymsg.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"

int ICharMsgDispatch(const void* msg, void* param);

namespace avclients_test {

using namespace IAgentView;

namespace {

constexpr u32 MONSTER = CHAR_CLASS_MONSTER + 6;

void DefineClass(u32 classId, u32 flags) {
  CharMsgClassDef def{};
  def.id = CHARMSG_CLASS_DEF;
  def.classId = classId;
  def.flags = flags;
  def.level = 3;
  ICharMsgDispatch(&def, nullptr);
}

CCharData* Character(u32 agent, u32 classId, u32 player = 0) {
  CharMsgCharAgent m{};
  m.id = CHARMSG_CHAR_AGENT;
  m.agent = agent;
  m.classId = classId;
  m.allegiance = 1;
  ICharMsgDispatch(&m, nullptr);
  AgentTest::Add(agent, AGENT_KIND_CHARACTER, classId, {0, 0, 0});
  AvCharCreateEx(agent, classId, player);
  return AvCharFindView(agent);
}

// An agent value as the server reports it.
void AgentValue(u32 type, u32 agent, u32 source, u32 value) {
  CharMsgAgentValue m{};
  m.id = CHARMSG_AGENT_VALUE;
  m.type = type;
  m.agent = agent;
  m.source = source;
  m.value = value;
  ICharMsgDispatch(&m, nullptr);
}

class ItemClientViewTest : public ItemTest::ItemClientTest {
 protected:
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    ItemTest::ItemClientTest::SetUp();
    AgentRegisterDef(AGENT_KIND_CHARACTER, &AgentTest::RecordingFactory);
    AgentRegisterDef(AGENT_KIND_GADGET, &AgentTest::RecordingFactory);
    AvInit();
    AvSetCamera({0, 0, -1000}, {0, 0, 0});
    DefineClass(MONSTER, 0);
  }
  void TearDown() override {
    AvShutdown();
    ItemTest::ItemClientTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  // An item with its details, lying in the world as agent `agent`.
  CItemData* WorldItem(u32 item, u32 agent) {
    Send(ItemTest::General(item, 2));
    Send(ItemTest::Details(item, {}));
    AgentTest::Add(agent, AGENT_KIND_ITEM, item, {50, 0, 0});
    return AvItemFindView(agent);
  }
};

TEST_F(ItemClientViewTest, AWorldItemAgentGetsAnItemView) {
  CItemData* view = WorldItem(5, 30);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_itemId, 5u);
  EXPECT_EQ(AvItemGetItemId(30), 5u) << "the item the view stands for";
  EXPECT_EQ(AvItemGetItemId(31), 0u) << "no item view";
  EXPECT_TRUE(view->m_flags & AV_FLAG_ITEM_SHOWN);
  EXPECT_NE(view->m_model, nullptr);
  EXPECT_NE(view->m_markerModel, nullptr);
  // A new quantity rebuilds the model; the old one goes at the next update.
  const HModel before = view->m_model;
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_QUANTITY, 5, 3}), 1);
  EXPECT_NE(AvItemGetModel(30), nullptr);
  EXPECT_NE(AvItemGetModel(30), before);
  // The agent goes: so does the view.
  AgentTest::Remove(30);
  EXPECT_EQ(AvItemFindView(30), nullptr);
}

TEST_F(ItemClientViewTest, AnotherPlayersItemIsGreyWithoutPlateUntilTheReservationEnds) {
  AgentTest::Add(9, AGENT_KIND_CHARACTER, MONSTER, {0, 0, 0});  // the owner
  Send(ItemTest::General(6, 2));
  Send(ItemTest::Details(6, {}));
  ASSERT_EQ(Send(ItemMsgAssign{ITEMMSG_ASSIGN, 6, 9, 2.0f}), 1);
  AgentTest::Add(31, AGENT_KIND_ITEM, 6, {50, 0, 0});
  CItemData* view = AvItemFindView(31);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_owner, 9u);
  Nameplate plate{};
  view->GetNameplate(&plate, nullptr);
  EXPECT_EQ(plate.colour, 0xFF808080u);
  EXPECT_EQ(plate.solid, 1u);
  EXPECT_TRUE(view->m_flags & AV_FLAG_NO_NAMEPLATE);
  EXPECT_FALSE(AvAgentTestFilter(31, AV_KIND_ITEM | ITEM_FILTER_NOT_FOREIGN));
  EXPECT_TRUE(AvAgentTestFilter(31, AV_KIND_ITEM));
  // The owner is the controlled agent: it is ours.
  Character(9, MONSTER);
  AvSetControlledAgent(9);
  EXPECT_FALSE(view->m_flags & AV_FLAG_NO_NAMEPLATE);
  EXPECT_TRUE(AvAgentTestFilter(31, AV_KIND_ITEM | ITEM_FILTER_NOT_FOREIGN));
  AvSetControlledAgent(0);
  EXPECT_TRUE(view->m_flags & AV_FLAG_NO_NAMEPLATE);
  // The reservation ends: anyone's.
  AgentUpdate(2000);
  EXPECT_EQ(view->m_owner, 0u);
  view->GetNameplate(&plate, nullptr);
  EXPECT_EQ(plate.colour, 0u);
  EXPECT_FALSE(view->m_flags & AV_FLAG_NO_NAMEPLATE);
  EXPECT_TRUE(AvAgentTestFilter(31, AV_KIND_ITEM | ITEM_FILTER_NOT_FOREIGN));
}

TEST_F(ItemClientViewTest, ACarriedItemStaysUntilItsCarrierLetsGo) {
  ASSERT_NE(Character(12, MONSTER), nullptr);
  CItemData* view = WorldItem(7, 32);
  ASSERT_NE(view, nullptr);
  // The server takes the reservation off and hands it to the character.
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_UNASSIGN, 7, 12}), 1);
  EXPECT_TRUE(view->IsCarried());
  EXPECT_FALSE(AvAgentTestFilter(32, AV_KIND_ITEM));
  AgentTest::Remove(32);  // the world agent goes: the carried view stays
  ASSERT_EQ(AvItemFindView(32), view);
  // The controlled character's pick-up (value type 39) lets go at its
  // animation's event: the interface hears of the item.
  AvSetControlledAgent(12);
  ItemTest::Ui();
  AgentValue(39, 12, 0, 0);
  AvUpdate(0.01f);  // the pick-up plays and sets its trigger
  EXPECT_EQ(AvItemFindView(32), view);
  AvUpdate(0.01f);
  EXPECT_EQ(AvItemFindView(32), nullptr);
  EXPECT_EQ(ItemTest::Ui(), (std::vector<std::vector<u32>>{{UI_MSG_ITEM_PICKED_UP, 7}}));
  // Handed to a character without a view, the item simply goes.
  CItemData* other = WorldItem(8, 33);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_UNASSIGN, 8, 99}), 1);
  EXPECT_EQ(AvItemFindView(33), nullptr);
}

TEST_F(ItemClientViewTest, AssignedItemsWaitForTheirSource) {
  ASSERT_NE(Character(13, MONSTER), nullptr);
  // The server assigns the coming item to the character (message 359).
  ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_ASSIGN_VIEW, 34, 13}), 1);
  EXPECT_TRUE(IAvItemIsPending(34));
  CItemData* view = WorldItem(9, 34);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->m_flags & AV_FLAG_ITEM_SHOWN) << "hidden while its carrier holds it";
  // The carrier dies and its view goes: the item falls.
  AvCharFindView(13)->m_viewFlags |= CHAR_VIEW_DEAD;
  AvCharDestroy(13);
  EXPECT_TRUE(view->m_flags & AV_FLAG_ITEM_SHOWN);
  EXPECT_NE(view->m_markerModel, nullptr);
}

// The party client's rows refresh the views' party links.
class PartyClientViewTest : public AvTest::AgentViewTest {
 protected:
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    AvTest::AgentViewTest::SetUp();
    GameMsgTest::RegisterGameConnRows();
    PartyCliInitialize();
    PartyCliReset();
    m_link.Open();
    s_conn = m_link.Conn();
    IPartySetConnProc([] { return s_conn; });
    IMissionGetState()->mapKind = 1;
    IAvMapInit();
  }
  void TearDown() override {
    IPartySetConnProc(nullptr);
    m_link.Close();
    PartyCliReset();
    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    IMissionGetState()->mapKind = MISSION_MAPS;
    AvTest::AgentViewTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  template <typename T>
  void Rx(const T& m) {
    ASSERT_EQ(m_link.Send(m), 1);
  }
  static inline MsgConn* s_conn = nullptr;
  GameMsgTest::Link m_link{PartyMsgRows()};
};

TEST_F(PartyClientViewTest, PartyRowsRefreshTheLinks) {
  DefineClass(MONSTER, 0);
  DefineClass(MONSTER + 1, CHAR_CLASS_FLAG_HENCHMAN);
  CCharData* player = Character(20, MONSTER, 2);
  CCharData* henchman = Character(21, MONSTER + 1);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(henchman, nullptr);
  EXPECT_FALSE(player->m_viewFlags & CHAR_VIEW_PARTY);
  // The own party with the player: every view is refreshed.
  Rx(GameMsgWord{PARTYMSG_BUILD_BEGIN, 7});
  Rx(GameMsgThreeWords{PARTYMSG_PLAYER_ADD, 7, 2, 0});
  Rx(GameMsgWord{PARTYMSG_BUILD_END, 7});
  Rx(GameMsgTwoWords{PARTYMSG_OWN_PARTY, 7, 1});
  EXPECT_TRUE(player->m_viewFlags & CHAR_VIEW_PARTY);
  EXPECT_FALSE(henchman->m_viewFlags & CHAR_VIEW_PARTY);
  // A henchman joins and leaves: its own view is refreshed.
  PartyMsgHenchman h{};
  h.id = PARTYMSG_HENCHMAN_ADD;
  h.party = 7;
  h.agent = 21;
  Rx(h);
  EXPECT_TRUE(henchman->m_viewFlags & CHAR_VIEW_PARTY);
  Rx(GameMsgTwoWords{PARTYMSG_HENCHMAN_REMOVE, 7, 21});
  EXPECT_FALSE(henchman->m_viewFlags & CHAR_VIEW_PARTY);
  // In an outpost the links are left as they are.
  IMissionGetState()->mapKind = 0;
  IAvMapInit();
  Rx(h);
  EXPECT_FALSE(henchman->m_viewFlags & CHAR_VIEW_PARTY);
}

// The character client's agent values reach the view's queues through the
// installed driver.
class CharClientViewTest : public AvTest::AgentViewTest {
 protected:
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    AvTest::AgentViewTest::SetUp();
    DefineClass(MONSTER, 0);
  }
  void TearDown() override {
    AvTest::AgentViewTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  static void Value(u32 type, u32 agent, u32 source, u32 value) {
    AgentValue(type, agent, source, value);
  }
};

TEST_F(CharClientViewTest, ValuesQueueTheirActions) {
  struct Case {
    std::vector<std::pair<u32, u32>> values;  // type, value, all from source 31
    u32 code;
    std::vector<u32> params;  // the first parameters expected
  };
  const Case cases[] = {
      {{{1, 0}}, ACTION_HIT, {}},
      {{{2, 0}}, ACTION_HIT_LATE, {}},
      {{{3, 0}}, ACTION_ATTACK_STOP, {}},
      {{{4, 9}}, ACTION_ATTACK, {31, 0, 0, 0}},
      {{{19, 0}, {4, 9}}, ACTION_ATTACK, {31, 0, 0, 1}},  // the marked attack
      {{{26, 2}, {27, 3}, {22, 77}}, ACTION_PLAY_TIERED, {77, 2}},
      {{{27, 3}, {22, 77}}, ACTION_PLAY_INDEXED, {77, 3}},
      {{{25, 1}, {22, 77}}, ACTION_GESTURE, {77, 1}},
      {{{24, 4}, {23, 6}, {22, 77}}, ACTION_EMOTE, {77, 4, 6}},
      {{{28, 77}}, ACTION_EMOTE, {77, 0, 16}},
      {{{13, 0}}, ACTION_REFRESH_COMPOSITE, {}},
      {{{39, 5}}, ACTION_PICK_UP, {5}},
      {{{46, 0}}, ACTION_SKILL_HIT, {}},
      {{{47, 0}}, ACTION_SKILL_HIT_LATE, {}},
      {{{49, 0}}, ACTION_ATTACK_INTERRUPT, {}},
      {{{50, 12}}, ACTION_SKILL_USE, {31, 0, 12, 0}},
      {{{58, 0}}, ACTION_SKILL_EXECUTE, {}},
      {{{59, 0}}, ACTION_SKILL_INTERRUPT, {}},
      {{{60, 12}}, ACTION_SKILL_CAST, {31, 12}},
  };
  for (const Case& c : cases) {
    CCharData* view = Character(30, MONSTER);
    ASSERT_NE(view, nullptr);
    for (auto [type, value] : c.values)
      Value(type, 30, 31, value);
    const ActionChar* a = view->m_actionQueue.Tail();
    ASSERT_NE(a, nullptr) << "type " << c.values.back().first;
    EXPECT_EQ(a->code, c.code) << "type " << c.values.back().first;
    for (size_t i = 0; i < c.params.size(); ++i)
      EXPECT_EQ(a->params[i], c.params[i]) << "type " << c.values.back().first << " param " << i;
    AvCharDestroy(30);
    AgentTest::Remove(30);
  }
}

TEST_F(CharClientViewTest, ValuesQueueTheirEffects) {
  struct Case {
    u32 type;
    u32 value;
    u32 code;
    std::vector<u32> params;
  };
  const Case cases[] = {
      {6, 3, EFFECT_AURA, {3, 1}},
      {7, 3, EFFECT_AURA, {3, 0}},
      {9, 0, EFFECT_PULSE, {}},
      {20, 8, EFFECT_MODEL, {31, 8}},
      {21, 8, EFFECT_MODEL, {30, 8}},  // the agent itself as the source
      {35, 0, EFFECT_KNOCKDOWN, {0x3ECCCCCD}},  // 0.4 s
      {38, 2, EFFECT_STRIKE, {31, 2}},
      {41, 480, EFFECT_STAT_MAX, {0, 480}},
      {42, 520, EFFECT_STAT_MAX, {1, 520}},
      {54, 144, EFFECT_NUMBER, {0, 144}},
      {37, 12, EFFECT_LEVEL, {12}},
  };
  for (const Case& c : cases) {
    CCharData* view = Character(30, MONSTER);
    ASSERT_NE(view, nullptr);
    Value(c.type, 30, 31, c.value);
    const EffectChar* e = view->m_effectQueue.Tail();
    ASSERT_NE(e, nullptr) << "type " << c.type;
    EXPECT_EQ(e->code, c.code) << "type " << c.type;
    for (size_t i = 0; i < c.params.size(); ++i)
      EXPECT_EQ(e->params[i], c.params[i]) << "type " << c.type << " param " << i;
    AvCharDestroy(30);
    AgentTest::Remove(30);
  }
}

// After a cut-scene each character takes its own weapons again (the
// character client's appearance values 0 and 1, each only when set).
TEST_F(CharClientViewTest, TheEndOfACutSceneReequipsTheWeaponSets) {
  CCharData* armed = Character(30, MONSTER);
  CCharData* bare = Character(31, MONSTER);
  ASSERT_NE(armed, nullptr);
  ASSERT_NE(bare, nullptr);
  AgentValue(0, 30, 0, 501);
  AgentValue(14, 30, 0, 502);  // appearance value 1
  AvCinematicBegin();
  AvCinematicEnd();
  std::vector<std::pair<u32, u32>> equipped;
  for (const ActionChar* a = armed->m_actionQueue.Head(); a; a = armed->m_actionQueue.Next(a)) {
    EXPECT_EQ(a->code, ACTION_EQUIP);
    equipped.push_back({a->params[0], a->params[1]});
  }
  EXPECT_EQ(equipped, (std::vector<std::pair<u32, u32>>{{0, 501}, {1, 502}}));
  EXPECT_TRUE(bare->m_actionQueue.Empty());
}

// A ground effect shows at once on the view without an agent, unless a hit
// just recorded holds it until its impact.
TEST_F(CharClientViewTest, GroundEffectsShowAtOnceUnlessAHitHoldsThem) {
  CCharData* global = AvCharGlobalView();
  ASSERT_NE(global, nullptr);
  AvCharQueueGroundEffect(0, 1, 10.0f, 20.0f, 0, 100, 0);
  EXPECT_TRUE(global->m_effectQueue.Empty());
  CCharData* attacker = Character(30, MONSTER);
  ASSERT_NE(attacker, nullptr);
  AgentValue(1, 30, 0, 0);  // a hit
  AvCharQueueGroundEffect(0, 1, 10.0f, 20.0f, 0, 400, 7);
  const EffectChar* held = global->m_effectQueue.Head();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->action, attacker->m_actionQueue.Tail());
  EXPECT_EQ(held->params[4], 255u << 16 | 7u << 24) << "the scale stops at 255";
}

TEST_F(CharClientViewTest, StatValuesReachTheViewOrTheDataAlone) {
  CCharData* view = Character(30, MONSTER);
  ASSERT_NE(view, nullptr);
  Value(32, 30, 0, 0);  // drain 0 then current 1.0 on health
  const EffectChar* drain = view->m_effectQueue.Tail();
  ASSERT_NE(drain, nullptr);
  EXPECT_EQ(drain->code, EFFECT_STAT_DRAIN);
  EXPECT_EQ(view->m_dataVisible.stats[AV_CHAR_STAT_HEALTH].current, 1.0f);
  // Without a view the data keep the level and the maximum.
  Value(37, 40, 0, 9);
  Value(41, 40, 0, 300);
  EXPECT_EQ(AvCharGetLevel(40), 9u);
  EXPECT_EQ(AvCharDataGet(40)->stats[0].maximum, 300u);
}

}  // namespace

}  // namespace avclients_test
