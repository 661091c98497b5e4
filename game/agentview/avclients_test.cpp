// The agent view as the AvDriver of the item and party clients: their rows
// reach the item views and the character views' party links through the
// real clients.
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avgadget.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avtest_util.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemtest_util.h"
#include "game/mission/missionint.h"
#include "game/party/cli/partycli.h"
#include "game/party/cli/partyint.h"
#include "engine/agent/agenttest_util.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/partymsg.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"

int ICharMsgDispatch(const void* msg, void* param);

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
  // The controlled character's pick-up animation lets go: the interface
  // hears of the item.
  AvSetControlledAgent(12);
  ItemTest::Ui();
  AvItemReleaseCarried(12);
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

}  // namespace
