// The weapon bar: its grid, the key glyphs and the set cycle as tables;
// selecting, refusals and the bundle over the frame system with the real
// preference store and character client.
#include "game/ui/game/gmweaponbar.h"

#include <gtest/gtest.h>

#include "engine/frame/framepriv.h"
#include "game/agentview/avchartest_util.h"
#include "game/item/cli/itemint.h"
#include "game/item/cli/itemtest_util.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gamemsg.h"

namespace gmweaponbar_test {

TEST(GmWeaponBarGrid, ColumnsFollowTheShape) {
  struct Case {
    float w, h;
    u32 columns, rows;
    float size;
  } cases[] = {
      {208, 52, 4, 1, 64},     // 4:1: four columns, 52 / (1) ... sized by width
      {100, 100, 2, 2, 57.142857f},
      {52, 208, 1, 4, 52},
      {300, 0, 4, 1, 0},       // no height: nothing
      {150, 100, 2, 2, 57.142857f},  // 1.5 is nearer 1 than 4
  };
  for (const Case& c : cases) {
    const GmWeaponGrid g = GmWeaponBarComputeGrid(c.w, c.h);
    EXPECT_EQ(g.columns, c.columns) << c.w << " x " << c.h;
    EXPECT_EQ(g.rows, c.rows) << c.w << " x " << c.h;
    if (c.h > 0) {
      EXPECT_NEAR(g.size, std::min(c.h / (c.rows - 0.25f * (c.rows - 1)),
                                   c.w / (c.columns - 0.25f * (c.columns - 1))),
                  1e-3)
          << c.w << " x " << c.h;
    }
  }
  const GmWeaponGrid g = GmWeaponBarComputeGrid(208, 52);
  float measured[2];
  GmWeaponBarMeasureGrid(g, measured);
  EXPECT_NEAR(measured[0], g.size * 3.25f, 1e-3) << "slots overlap by a quarter";
  float pos[2];
  GmWeaponBarSlotPos(g, 2, 52, pos);
  EXPECT_NEAR(pos[0], 1.5f * g.size, 1e-3);
  EXPECT_NEAR(pos[1], 52 - g.size, 1e-3) << "row 0 at the top";
}

TEST(GmWeaponBarGrid, KeyGlyphCellsHighlightAndHits) {
  struct Case {
    u32 key, cell;
  } cases[] = {{49, 0}, {57, 8}, {48, 9}, {95, 9}, {96, 0}, {104, 8},
               {32, 10}, {43, 21}, {117, 24}, {65, 24}};
  for (const Case& c : cases)
    EXPECT_EQ(GmWeaponKeyGlyphCell(c.key), c.cell) << c.key;
  EXPECT_FLOAT_EQ(GmWeaponSlotStepHighlight(0.75f, true, 0.0625f), 0.875f);
  EXPECT_FLOAT_EQ(GmWeaponSlotStepHighlight(0.75f, true, 1.0f), 1.0f) << "0.125 s at most";
  EXPECT_FLOAT_EQ(GmWeaponSlotStepHighlight(1.0f, false, 1.0f), 0.75f);
  EXPECT_TRUE(GmWeaponSlotHits(1, 1, 26, 26));
  EXPECT_FALSE(GmWeaponSlotHits(1, 0.75f, 5, 26)) << "an inactive slot's margin misses";
  EXPECT_TRUE(GmWeaponSlotHits(1, 0.75f, 7, 26));
}

TEST(GmWeaponBarCycle, SkipsDisabledSets) {
  const u32 oneAndThree = 0b0101;  // sets 1 and 3 (indexes 0 and 2)
  EXPECT_EQ(GmWeaponBarNextSet(0, true, oneAndThree), 2u);
  EXPECT_EQ(GmWeaponBarNextSet(2, true, oneAndThree), 0u);
  EXPECT_EQ(GmWeaponBarNextSet(0, false, oneAndThree), 2u);
  EXPECT_EQ(GmWeaponBarNextSet(1, true, 0), 1u) << "nothing else enabled: stays";
}

class GmWeaponBarTest : public CharFight::CharFightTest {
 protected:
  void SetUp() override {
    CharFightTest::SetUp();
    Start({});
    Create(1, 1);
    GameMsgWord controlled{CHARMSG_CONTROLLED, 1};
    ICharMsgDispatch(&controlled, nullptr);
  }
  void Enable(std::initializer_list<u32> sets) {
    for (u32 s = 0; s < WEAPON_BAR_SETS; ++s)
      IPref::SetFlag(WEAPON_BAR_PREF_FIRST + s, 0, false);
    for (u32 s : sets)
      IPref::SetFlag(WEAPON_BAR_PREF_FIRST + s, 1, false);
  }
  u32 MakeBar() {
    bar = FrameCreate(m_frame, 0, 113, &GmWeaponBarProc, nullptr, u"WeaponBar");
    const float pos[2] = {0, 0}, size[2] = {208, 52};
    FrameSetRect(bar, pos, size);
    FrameLayoutPass();
    return bar;
  }
  void Answer(u32 set) {
    u32 payload[2] = {1, set};
    FrameBroadcastMessage(UI_MSG_ITEM_WEAPON_SET_SELECTED, payload, nullptr);
  }
  bool Active(u32 set) { return GmWeaponSlotIsActive(FrameGetChild(bar, WEAPON_SLOT_CHILD_FIRST + set)); }
  u32 bar = 0;
};

TEST_F(GmWeaponBarTest, CyclingVisitsTheEnabledSetsOnly) {
  Enable({0, 2});
  MakeBar();
  EXPECT_NE(FrameGetChild(bar, WEAPON_SLOT_CHILD_FIRST + 0), 0u);
  EXPECT_EQ(FrameGetChild(bar, WEAPON_SLOT_CHILD_FIRST + 1), 0u) << "set 2 hidden";
  GmWeaponBarCycleSet(bar, true);
  EXPECT_EQ(GmWeaponBarPendingSet(bar), 2);
  EXPECT_TRUE(Active(2)) << "the slots are told at once";
  GmWeaponBarCycleSet(bar, true);
  EXPECT_EQ(GmWeaponBarPendingSet(bar), 2) << "one change in flight";
  Answer(2);
  EXPECT_EQ(GmWeaponBarCurrentSet(bar), 2u);
  EXPECT_EQ(GmWeaponBarPendingSet(bar), WEAPON_SET_NONE);
  GmWeaponBarCycleSet(bar, true);
  EXPECT_EQ(GmWeaponBarPendingSet(bar), 0);
  Answer(0);
  EXPECT_EQ(GmWeaponBarCurrentSet(bar), 0u) << "1 -> 3 -> 1";
  // A slot appears with its preference.
  IPref::SetFlag(WEAPON_BAR_PREF_FIRST + 1, 1, false);
  EXPECT_NE(FrameGetChild(bar, WEAPON_SLOT_CHILD_FIRST + 1), 0u);
}

TEST_F(GmWeaponBarTest, ARefusalRestoresTheHighlight) {
  Enable({0, 1, 2, 3});
  MakeBar();
  GmWeaponBarSelectSet(bar, 3);
  EXPECT_TRUE(Active(3));
  u32 refusal[2] = {0, 7};
  FrameBroadcastMessage(UI_MSG_ITEM_VALUE_NOTICE, refusal, nullptr);
  EXPECT_EQ(GmWeaponBarPendingSet(bar), WEAPON_SET_NONE);
  EXPECT_TRUE(Active(0));
  EXPECT_FALSE(Active(3));
  Enable({0});
  GmWeaponBarSelectSet(bar, 3);
  EXPECT_EQ(GmWeaponBarPendingSet(bar), WEAPON_SET_NONE) << "a disabled set is not selected";
}

TEST_F(GmWeaponBarTest, SelectingTheCurrentSetWithABundleDropsItAndChangesNothing) {
  Enable({0, 1});
  MakeBar();
  GameMsgTwoWords bundle{CHARMSG_BUNDLE, 1, 900};
  ICharMsgDispatch(&bundle, nullptr);
  ASSERT_EQ(CharCliAgentGetBundleItem(1), 900u);
  GmWeaponBarSelectSet(bar, 0);
  EXPECT_EQ(GmWeaponBarPendingSet(bar), WEAPON_SET_NONE) << "no set change asked";
  EXPECT_EQ(GmWeaponBarCurrentSet(bar), 0u);
  EXPECT_TRUE(Active(0));
}

std::vector<std::pair<u32, u32>>& Equips() {
  static std::vector<std::pair<u32, u32>> s_equips;
  return s_equips;
}

u32 EquipListener(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == 0x1000019d && msg) {
    const auto* w = static_cast<const u32*>(msg);
    Equips().push_back({w[0], w[1]});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// An off-hand (a shield, type 24) dropped on the slot of an inactive set:
// the set is selected first (its slot is active at once), then the item is
// equipped on the controlled character; on a set that cannot be selected
// nothing is equipped.
TEST_F(GmWeaponBarTest, ADroppedOffHandSelectsItsSetThenEquips) {
  Enable({0, 1});
  MakeBar();
  ItemCliInitialize();
  const ItemMsgGeneral shield = ItemTest::General(90, 24);
  IItemMsgDispatch(&shield, nullptr);
  const ItemMsgDetails details = ItemTest::Details(90, {});
  IItemMsgDispatch(&details, nullptr);
  ASSERT_TRUE(ItemCliCanEquip(90));
  const u32 listener = FrameCreate(m_frame, 0, 2, &EquipListener, nullptr, nullptr);
  FrameRegisterMessage(listener, 0x1000019d);
  Equips().clear();
  const u32 item = 90;
  auto drop = [&](u32 set) {
    s32 accept = 0;
    FrameDragMsg over{10, 10, 5, &item, 0, &accept, 0, 0};
    const u32 slot = FrameGetChild(bar, WEAPON_SLOT_CHILD_FIRST + set);
    IFrame::Send(IFrame::FromId(slot), FRAME_MSG_DRAG_TARGET_OVER, &over, nullptr);
    EXPECT_EQ(accept, 6) << "an off-hand is taken";
    FrameDragMsg dropped{10, 10, 5, &item, 6, nullptr, 0, 0};
    IFrame::Send(IFrame::FromId(slot), FRAME_MSG_DRAG_TARGET, &dropped, nullptr);
  };
  drop(1);
  EXPECT_EQ(GmWeaponBarPendingSet(bar), 1) << "set 2 asked for";
  EXPECT_TRUE(Active(1));
  EXPECT_EQ(Equips(), (std::vector<std::pair<u32, u32>>{{90, 1}})) << "then equipped";
  Equips().clear();
  IPref::SetFlag(WEAPON_BAR_PREF_FIRST + 0, 1, false);
  drop(0);  // while set 2's change is pending
  EXPECT_TRUE(Equips().empty()) << "a set that could not be selected equips nothing";
  FrameDestroy(listener);
  ItemCliShutdown();
}

}  // namespace gmweaponbar_test
