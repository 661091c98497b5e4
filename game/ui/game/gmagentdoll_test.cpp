// The agent doll over the real character and item clients (inside the
// network client, fed by the scripted game server): what it takes by drag,
// what it shows of an agent's equipment and when it rebuilds; its
// visibility bits as a table; and a monster's model from real views.
#include "game/ui/game/gmagentdoll.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/framepriv.h"
#include "game/agentview/avchartest_util.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/gmctltest_util.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/itemmsg.h"

namespace gmagentdoll_test {

using namespace gmctltest;

constexpr u32 TYPE_WEAPON = 2, TYPE_BODY = 4;
constexpr u32 WEAPON = 60, ARMOUR = 61;

TEST(GmAgentDollBits, VisibilityByMap) {
  struct Case {
    const char* what;
    u32 v, mapKind, mapFlags;
    bool tabard;
    u32 bits;
  } cases[] = {
      {"outpost, everything shown", 0xAA, 0, 0, false, 0},
      {"outpost, nothing shown", 0, 0, 0, false, 0xF},
      {"outpost reads the odd flags", 0x55, 0, 0, false, 0xF},
      {"game map reads the even ones", 0x55, 1, 0, false, 0},
      {"game map hides 2 and 3 by the map", 0x55, 1, 0x40000, false, 0xC},
      {"unless the map allows them", 0x55, 1, 0x40040000, false, 0},
      {"a tabard shows bit 0 and hides 2 and 3", 0, 0, 0, true, 0xE},
      {"other map kinds", 0, 2, 0, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmAgentDollVisibilityBits(c.v, c.mapKind, c.mapFlags, c.tabard), c.bits) << c.what;
}

std::vector<std::vector<u32>>& Equips() {
  static std::vector<std::vector<u32>> s;
  return s;
}
u32 EquipListener(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_EQUIP_ITEM_ON_AGENT && msg) {
    const auto* w = static_cast<const u32*>(msg);
    Equips().push_back({w[0], w[1]});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class GmAgentDollTest : public GmCtlTest {
 protected:
  void SetUp() override {
    GmCtlTest::SetUp();
    if (HasFatalFailure())
      return;
    EnterWithInventory();
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 500}), 1);
    HeroJoins(0);
    Item(WEAPON, 1, BACKPACK, 0, PLAYER, TYPE_WEAPON);
    Item(ARMOUR, 1, BACKPACK, 1, PLAYER, TYPE_BODY);
    Equips().clear();
  }
  u32 Make(u32 styles, u32 agent) {
    const u32 f = FrameCreate(0, styles, 40 + m_made++, &GmAgentDollProc, nullptr, nullptr);
    const float pos[2] = {10, 10}, size[2] = {45, 67.5f};
    FrameSetRect(f, pos, size);
    FrameSendMessage(f, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
    return f;
  }
  static GmDollState Doll(u32 f) {
    GmDollState state{};
    EXPECT_TRUE(GmDollGetState(FrameGetChild(f, AGENT_DOLL_CHILD_DOLL), &state));
    return state;
  }
  u32 m_made = 0;
};

TEST_F(GmAgentDollTest, DragsItAccepts) {
  struct Case {
    const char* what;
    u32 agent, kind, item;
    s32 answer;
  } cases[] = {
      {"a weapon on the hero", HERO, 5, WEAPON, AGENT_DOLL_ACCEPT_ITEM},
      {"body armour on the hero", HERO, 5, ARMOUR, 0},
      {"body armour on the character", PLAYER, 5, ARMOUR, AGENT_DOLL_ACCEPT_ITEM},
      {"gold over the character", PLAYER, 4, 0, AGENT_DOLL_ACCEPT_GOLD},
      {"gold over the hero", HERO, 4, 0, 0},
      {"an agent without an inventory", STRANGER, 5, WEAPON, 0},
      {"an item the client does not know", PLAYER, 5, 999, 0},
      {"another drag kind", PLAYER, 8, WEAPON, 0},
      {"no agent", 0, 5, WEAPON, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmAgentDollAcceptsDrag(c.agent, c.kind, c.item), c.answer) << c.what;
  // A weapon dropped on the hero's doll asks the inventory to equip it.
  const u32 doll = Make(0, HERO);
  const u32 listener = FrameCreate(0, 0, 2, &EquipListener, nullptr, nullptr);
  FrameRegisterMessage(listener, UI_MSG_EQUIP_ITEM_ON_AGENT);
  for (u32 item : {WEAPON, ARMOUR}) {
    s32 accept = -1;
    FrameDragMsg over{};
    over.kind = 5;
    over.data = &item;
    over.acceptWord = &accept;
    IFrame::Send(IFrame::FromId(doll), FRAME_MSG_DRAG_TARGET_OVER, &over, nullptr);
    FrameDragMsg drop{};
    drop.kind = 5;
    drop.data = &item;
    drop.accept = accept;
    IFrame::Send(IFrame::FromId(doll), FRAME_MSG_DRAG_TARGET, &drop, nullptr);
  }
  EXPECT_EQ(Equips(), (std::vector<std::vector<u32>>{{WEAPON, HERO}}));
}

TEST_F(GmAgentDollTest, FollowsItsAgentsEquipmentAndRebuildsOnlyForAnotherAgent) {
  const u32 doll = Make(AGENT_DOLL_STYLE_NAME_TIP, HERO);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(doll, AGENT_DOLL_CHILD_DOLL)));
  const u32 equipped[4] = {HERO, WEAPON, 3, 1};
  FrameBroadcastMessage(UI_MSG_ITEM_EQUIPPED, const_cast<u32*>(equipped), nullptr);
  EXPECT_EQ(Doll(doll).slotItems[3], WEAPON);
  const u32 other[4] = {PLAYER, ARMOUR, 4, 1};
  FrameBroadcastMessage(UI_MSG_ITEM_EQUIPPED, const_cast<u32*>(other), nullptr);
  EXPECT_EQ(Doll(doll).slotItems[4], 0u) << "another agent's inventory leaves the doll alone";
  const u32 bad[4] = {HERO, ARMOUR, 40, 1};
  FrameBroadcastMessage(UI_MSG_ITEM_EQUIPPED, const_cast<u32*>(bad), nullptr);  // logged
  // The same agent again keeps what the doll shows; a slot taken off goes.
  FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(HERO), nullptr);
  EXPECT_EQ(Doll(doll).slotItems[3], WEAPON) << "the same agent twice does not rebuild";
  const u32 unequipped[3] = {HERO, WEAPON, 3};
  FrameBroadcastMessage(UI_MSG_ITEM_UNEQUIPPED, const_cast<u32*>(unequipped), nullptr);
  EXPECT_EQ(Doll(doll).slotItems[3], 0u);
  FrameBroadcastMessage(UI_MSG_ITEM_EQUIPPED, const_cast<u32*>(equipped), nullptr);
  FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(PLAYER), nullptr);
  EXPECT_EQ(Doll(doll).slotItems[3], 0u) << "another agent empties the slots first";
  // No agent: the doll hides and its name tip goes.
  FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(0), nullptr);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(doll, AGENT_DOLL_CHILD_DOLL)));
  EXPECT_FALSE(FrameHasTooltip(FrameGetChild(doll, AGENT_DOLL_CHILD_DOLL)));
}

TEST_F(GmAgentDollTest, PressesAndHighlightsGoThroughTheParent) {
  const u32 parent = FrameCreate(0, 0, 3, &RecordingParentProc, nullptr, nullptr);
  const u32 doll = FrameCreate(parent, 0, 5, &GmAgentDollProc, nullptr, nullptr);
  FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(HERO), nullptr);
  TakeNotices();
  const GmDollMouse still{0, 0, 14};
  FrameSendMessage(doll, AGENT_DOLL_MSG_MOUSE, const_cast<GmDollMouse*>(&still), nullptr);
  FrameMouseMsg press{0, 0, 5, 5, 1, 1, 0};
  IFrame::Send(IFrame::FromId(FrameGetChild(doll, AGENT_DOLL_CHILD_DOLL)), FRAME_MSG_MOUSE_DOWN, &press,
               nullptr);
  const std::vector<Notice> notices = TakeNotices();
  ASSERT_FALSE(notices.empty()) << "a doll that does not turn still tells its press";
  EXPECT_EQ(notices.back().id, AGENT_DOLL_NOTIFY_PRESS);
  EXPECT_EQ(notices.back().value, 0u);
  FrameSendMessage(doll, AGENT_DOLL_MSG_HIGHLIGHT_1, FrameMsgValue(1), nullptr);
  const u32 highlight = FrameGetChild(doll, AGENT_DOLL_CHILD_HIGHLIGHT);
  ASSERT_NE(highlight, 0u);
  u32 flags = 0;
  FrameSendMessage(highlight, 72, nullptr, &flags);
  EXPECT_EQ(flags, 2u);
}

// A monster's doll shows the model of its view.
class GmAgentDollViewTest : public CharFight::CharFightTest {};

TEST_F(GmAgentDollViewTest, AMonstersDollShowsItsViewsModel) {
  Start({});
  Create(3, 3);
  const u32 doll = FrameCreate(0, 0, 40, &GmAgentDollProc, nullptr, nullptr);
  FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(3), nullptr);
  GmDollState state{};
  ASSERT_TRUE(GmDollGetState(FrameGetChild(doll, AGENT_DOLL_CHILD_DOLL), &state));
  EXPECT_TRUE(state.hasModel);
  // Taken away by hand, it is not made again for the same agent.
  const GmDollComposite none{nullptr};
  FrameSendMessage(FrameGetChild(doll, AGENT_DOLL_CHILD_DOLL), DOLL_MSG_COMPOSITE,
                   const_cast<GmDollComposite*>(&none), nullptr);
  FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(3), nullptr);
  ASSERT_TRUE(GmDollGetState(FrameGetChild(doll, AGENT_DOLL_CHILD_DOLL), &state));
  EXPECT_FALSE(state.hasModel) << "the same agent twice does not rebuild";
}

}  // namespace gmagentdoll_test
