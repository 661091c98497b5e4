// The skill bar's decisions as tables: the grid, the edge, the recharge
// pair, the key label, which drags a slot takes and where a placed skill's
// copy comes from.
#include "game/ui/game/gmskbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/char/charcli.h"
#include "engine/frame/framepriv.h"
#include "game/char/chartest_util.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gamemsg.h"

namespace gmskbar_test {

TEST(GmSkillBarGrid, ShapeChoosesColumns) {
  struct Case {
    float w, h;
    bool singleRow;
    u32 columns, rows;
    float size;
  } cases[] = {
      {400, 0, false, 8, 1, 0},      // no height: one row of size 0
      {100, 100, false, 2, 4, 25},   // square: 2 x 4
      {400, 50, false, 8, 1, 50},    // 8:1
      {200, 100, false, 4, 2, 50},   // 2:1 is exactly 4 columns
      {50, 400, false, 1, 8, 50},    // tall
      {100, 100, true, 8, 1, 12.5},  // one row by style: sized by width
      {800, 40, true, 8, 1, 40},     // and by height
  };
  for (const Case& c : cases) {
    const GmSkillBarGrid g = GmSkillBarComputeGrid(c.w, c.h, c.singleRow);
    EXPECT_EQ(g.columns, c.columns) << c.w << " x " << c.h;
    EXPECT_EQ(g.rows, c.rows) << c.w << " x " << c.h;
    EXPECT_FLOAT_EQ(g.size, c.size) << c.w << " x " << c.h;
  }
  const float costs[][2] = {{1, 0.875f}, {2, 0.5f}, {4, 1.0f}, {8, 7.0f}};
  for (const auto& c : costs)
    EXPECT_FLOAT_EQ(GmSkillBarGridCost(64, 64, u32(c[0])), c[1]) << c[0] << " columns";
  // A tie keeps the smaller count: w/h = 5/16 lies halfway between 1/8 and 1/2.
  EXPECT_EQ(GmSkillBarComputeGrid(50, 160, false).columns, 1u);
  // Slot 3 of a 2 x 4 bar 100 high: column 1, row 1 (row 0 at the top).
  const GmSkillBarGrid g = GmSkillBarComputeGrid(50, 100, false);
  float pos[2];
  GmSkillBarSlotPos(g, 3, 100, pos);
  EXPECT_FLOAT_EQ(pos[0], 25);
  EXPECT_FLOAT_EQ(pos[1], 50);
}

TEST(GmSkillBarEdge, FollowsThePlacement) {
  struct Case {
    FramePlacedMsg placed;
    u32 edge;
  } cases[] = {
      {{{100, 0}, {400, 50}, {1000, 800}}, MODE_EDGE_BOTTOM},
      {{{100, 700}, {400, 50}, {1000, 800}}, MODE_EDGE_TOP},
      {{{100, 375}, {400, 50}, {1000, 800}}, MODE_EDGE_BOTTOM},  // centre at half: bottom
      {{{0, 100}, {50, 400}, {1000, 800}}, MODE_EDGE_LEFT},
      {{{900, 100}, {50, 400}, {1000, 800}}, MODE_EDGE_RIGHT},
      {{{475, 100}, {50, 400}, {1000, 800}}, MODE_EDGE_LEFT},    // centre at half: left
      {{{900, 100}, {100, 100}, {1000, 800}}, MODE_EDGE_BOTTOM},  // square is horizontal
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmSkillBarChooseEdge(c.placed), c.edge)
        << c.placed.pos[0] << ", " << c.placed.pos[1];
  EXPECT_EQ(GmSkillBarModeEntry(MODE_TYPE_LOCKED, MODE_EDGE_RIGHT).mirror, 1u);
  EXPECT_EQ(GmSkillBarModeEntry(MODE_TYPE_UNLOCKED, MODE_EDGE_TOP).mirror, 2u);
  EXPECT_FLOAT_EQ(GmSkillBarModeEntry(MODE_TYPE_UNLOCKED, MODE_EDGE_TOP).tipOffset[1], -18);
}

TEST(GmSkillSlotRecharge, PairsFromTheRemainingTime) {
  struct Case {
    u32 skill, ms, recharge;
    float remaining, total;
  } cases[] = {
      {0, 5000, 10, 0, 0},                                  // empty
      {7, 0, 10, 0, 0},                                     // ready
      {7, CHAR_RECHARGE_DISABLED, 10, INFINITY, INFINITY},  // disabled
      {7, 4000, 10, 4, 10},
      {7, 12500, 10, 12.5f, 12.5f},  // longer than the skill's own
      {7, 3000, CHAR_RECHARGE_DISABLED, 3, 3},
  };
  for (const Case& c : cases) {
    float pair[2];
    GmSkillSlotRechargePair(c.skill, c.ms, c.recharge, pair);
    EXPECT_EQ(pair[0], c.remaining) << c.ms;
    EXPECT_EQ(pair[1], c.total) << c.ms;
  }
}

TEST(GmSkillSlotKeyLabel, LowestKeyOfTheHotKeysAction) {
  u32 remap[SKILL_KEY_LABEL_NONE] = {};
  EXPECT_EQ(GmSkillSlotKeyLabel(remap, 0), SKILL_KEY_LABEL_NONE) << "no key bound";
  remap[49] = 164;
  remap[30] = 166;
  remap[80] = 166;
  EXPECT_EQ(GmSkillSlotKeyLabel(remap, 0), 49u);
  EXPECT_EQ(GmSkillSlotKeyLabel(remap, 2), 30u) << "the lowest of two";
  EXPECT_EQ(GmSkillSlotKeyLabel(remap, 7), SKILL_KEY_LABEL_NONE);
}

TEST(GmSkillSlotDrag, WhatASlotTakes) {
  constexpr u32 AGENT = 10, OUTPOST = 0, GAME = 1;
  struct Case {
    const char* what;
    u32 slotAgent, slotSkill, map;
    GmSkillDrag drag;
    bool accept;
  } cases[] = {
      {"from the skills window in a game map", AGENT, 0, GAME, {5, AGENT, 8}, false},
      {"from the skills window in an outpost", AGENT, 0, OUTPOST, {5, AGENT, 8}, true},
      {"a swap in a game map", AGENT, 9, GAME, {5, AGENT, 3}, true},
      {"onto the same skill", AGENT, 5, OUTPOST, {5, AGENT, 3}, false},
      {"another agent's skill", AGENT, 0, OUTPOST, {5, AGENT + 1, 3}, false},
      {"a slot without an agent", 0, 0, OUTPOST, {5, 0, 3}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GmSkillSlotAcceptsDrag(c.slotAgent, c.slotSkill, c.map, c.drag), c.accept) << c.what;
}

TEST(GmSkillSlotPlace, CopiesOfAPlacedSkill) {
  constexpr u32 S = 77;
  struct Case {
    const char* what;
    u32 skills[8], copies[8];
    u32 allowed;
    GmSkillPlacePlan plan;
  } cases[] = {
      {"first copy", {1, 2, 0, 0, 0, 0, 0, 0}, {}, 1, {true, 8, 0, true}},
      {"every owned copy on the bar moves copy 0",
       {0, 0, S, 0, 0, 0, 0, 0}, {}, 1, {true, 2, 0, false}},
      {"two owned, one on the bar: copy 1 added",
       {0, 0, S, 0, 0, 0, 0, 0}, {}, 2, {true, 8, 1, true}},
      {"two of two: copy 0 moves from its key",
       {0, S, 0, 0, 0, S, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, 2, {true, 5, 0, false}},
      {"copy 1 alone leaves copy 0 free",
       {0, S, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, 2, {true, 8, 0, true}},
      {"none owned", {}, {}, 0, {false, 8, 0, false}},
      {"a stray copy 1 with one owned: copy 0 added",
       {S, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, 1, {true, 8, 0, true}},
  };
  for (const Case& c : cases) {
    const GmSkillPlacePlan p = GmSkillSlotPlanPlace(c.skills, c.copies, S, c.allowed);
    EXPECT_EQ(p.place, c.plan.place) << c.what;
    EXPECT_EQ(p.moveFromKey, c.plan.moveFromKey) << c.what;
    EXPECT_EQ(p.copy, c.plan.copy) << c.what;
    EXPECT_EQ(p.clearConflicts, c.plan.clearConflicts) << c.what;
  }
}

}  // namespace gmskbar_test

// The bar over the real character client and a scripted game server: the
// slots show the agent's hot keys, drags rearrange the bar by requests, a
// press on a game map uses the skill, malformed drag records change
// nothing, and the outpost bar asks for the deck builder and is darkened
// while it is open.
namespace gmskbar_client_test {

// The bars the game windows make: the game view's in a game map and in an
// outpost, and the deck builder's own.
constexpr u32 GAME_MAP_BAR = 0xC000;
constexpr u32 OUTPOST_BAR = 0xE000;
constexpr u32 DECK_BUILDER_BAR = 0x11100;

// A stand-in deck builder: answers the bars' question with the agent it
// edits (0 while none is open) and keeps the agents a click asks it for.
u32& DeckBuilderEditing() {
  static u32 s_agent = 0;
  return s_agent;
}
std::vector<u32>& DeckBuilderAsked() {
  static std::vector<u32> s_asked;
  return s_asked;
}
u32 DeckBuilderStandInProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case UI_MSG_DECK_BUILDER_QUERY_AGENT:
      if (param)
        *static_cast<u32*>(param) = DeckBuilderEditing();
      return 0;
    case UI_MSG_DECK_BUILDER_OPEN:
      DeckBuilderAsked().push_back(msg ? *static_cast<const u32*>(msg) : 0xFFFFFFFF);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class SkillBarClientTest : public CharTest::CharClientTest {
 protected:
  static constexpr u32 AGENT = 40;
  void SetUp() override {
    CharClientTest::SetUp();
    if (HasFatalFailure())
      return;
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    ConstTablesReset();
    ConstTestLoad("skill", "row\tid\ttargetType\n9\t9\t0\n10\t10\t0\n");
    EnterAs(AGENT);
    if (HasFatalFailure())
      return;
    CharMsgSkillbar bar{};
    bar.id = CHARMSG_SKILLBAR;
    bar.agent = AGENT;
    bar.count = CHARMSG_SKILLBAR_KEYS;
    bar.key[0].skill = 9;
    bar.key[1].skill = 10;
    ASSERT_EQ(Send(bar), 1);
    DeckBuilderEditing() = 0;
    DeckBuilderAsked().clear();
    MakeBar(GAME_MAP_BAR);
    Sent();
  }
  // A bar of the styles showing AGENT.
  void MakeBar(u32 styles) {
    if (m_bar && FrameIsValid(m_bar))
      FrameDestroy(m_bar);
    m_bar = FrameCreate(m_frame, styles, 101, &GmSkillBarProc, nullptr, u"SkillBar");
    // Eight slots of 50 inside the background's borders (16 at the
    // sides, 11 below, 7 above).
    const float pos[2] = {0, 0}, size[2] = {432, 68};
    FrameSetRect(m_bar, pos, size);
    FrameLayoutPass();
    u32 agent = AGENT;
    FrameSendMessage(m_bar, SKILL_BAR_MSG_SET_AGENT, &agent, nullptr);
  }
  void TearDown() override {
    if (m_bar && FrameIsValid(m_bar))
      FrameDestroy(m_bar);
    if (m_deckBuilder && FrameIsValid(m_deckBuilder))
      FrameDestroy(m_deckBuilder);
    ConstTablesReset();
    IMissionGetState()->mapKind = 0;
    CharClientTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  s32 Over(u32 slot, GmSkillDrag op) {
    s32 accept = -1;
    FrameDragMsg over{1, 1, MOUSE_OP_DRAG_SKILL, &op, 0, &accept, 0, 0};
    IFrame::Send(IFrame::FromId(FrameGetChild(m_bar, slot)), FRAME_MSG_DRAG_TARGET_OVER, &over, nullptr);
    return accept;
  }
  void Drop(u32 slot, GmSkillDrag op) {
    FrameDragMsg drop{1, 1, MOUSE_OP_DRAG_SKILL, &op, SKILL_DRAG_ACCEPTED, nullptr, 0, 0};
    IFrame::Send(IFrame::FromId(FrameGetChild(m_bar, slot)), FRAME_MSG_DRAG_TARGET, &drop, nullptr);
  }
  void Press(u32 slot, FrameMouseMsg m) {
    IFrame::Send(IFrame::FromId(FrameGetChild(m_bar, slot)), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
  }
  std::vector<u32> SentIds() {
    std::vector<u32> ids;
    for (const GameSentMsg& m : Sent())
      ids.push_back(m.id);
    return ids;
  }
  void OpenStandIn() {
    m_deckBuilder = FrameCreate(m_frame, 0, 90, &DeckBuilderStandInProc, nullptr, nullptr);
    FrameRegisterMessage(m_deckBuilder, UI_MSG_DECK_BUILDER_QUERY_AGENT);
    FrameRegisterMessage(m_deckBuilder, UI_MSG_DECK_BUILDER_OPEN);
  }
  // The slots that show the darkener.
  std::vector<u32> Darkened() {
    std::vector<u32> slots;
    for (u32 i = 0; i < SKILL_BAR_SLOTS; ++i)
      if (FrameGetChild(FrameGetChild(m_bar, i), SKILL_SLOT_CHILD_DARKENER))
        slots.push_back(i);
    return slots;
  }
  u32 m_bar = 0;
  u32 m_deckBuilder = 0;
};

TEST_F(SkillBarClientTest, DragsAndPressesBecomeRequests) {
  ASSERT_NE(FrameGetChild(FrameGetChild(m_bar, 7), SKILL_SLOT_CHILD_IMAGE), 0u);
  float dims[2] = {0, 0};
  FrameSendMessage(m_bar, SKILL_BAR_MSG_GET_ICON_DIMS, nullptr, dims);
  EXPECT_FLOAT_EQ(dims[0], 50) << "one row of eight 50-unit slots";
  EXPECT_TRUE(FrameHasTooltip(FrameGetChild(m_bar, 0))) << "a slot with a skill: its tooltip";
  EXPECT_FALSE(FrameHasTooltip(FrameGetChild(m_bar, 5))) << "an empty slot: none";

  // In an outpost: a swap, and nothing for the same skill or bad records.
  IMissionGetState()->mapKind = 0;
  EXPECT_EQ(Over(3, {9, AGENT, 0}), SKILL_DRAG_ACCEPTED);
  Drop(3, {9, AGENT, 0});
  const std::vector<GameSentMsg> swap = Sent();
  ASSERT_EQ(swap.size(), 1u);
  EXPECT_EQ(swap[0].id, u32(CHARMSG_SEND_SKILLBAR_SWAP));
  const auto words = swap[0].As<GameMsgThreeWords>();
  EXPECT_EQ(words.value1, AGENT);
  EXPECT_EQ(words.value2, 0u);
  EXPECT_EQ(words.value3, 3u);
  EXPECT_EQ(Over(0, {9, AGENT, 0}), 0) << "onto the slot holding the skill";
  Drop(0, {9, AGENT, 0});
  Drop(3, {0, AGENT, 0});
  Drop(3, {9, 0, 0});
  Drop(3, {9, AGENT, 200});
  Drop(3, {10, AGENT, 0});  // hot key 0 no longer holds it: stale
  EXPECT_EQ(SentIds(), std::vector<u32>{});

  // On a game map: a skill from outside is refused, a press uses the skill.
  IMissionGetState()->mapKind = 1;
  EXPECT_EQ(Over(3, {10, AGENT, SKILL_DRAG_FROM_OUTSIDE}), 0);
  EXPECT_EQ(Over(3, {10, AGENT, 1}), SKILL_DRAG_ACCEPTED) << "rearranging works everywhere";
  FrameMouseMsg press{0, 0, 5, 5, 1, 1, 0};
  Press(1, press);
  EXPECT_EQ(SentIds(), std::vector<u32>{u32(CHARMSG_SEND_SKILL_USE)});
  Press(5, press);
  EXPECT_EQ(SentIds(), std::vector<u32>{}) << "an empty slot does nothing";
}

// In an outpost a left press on the outpost bar asks for the deck builder
// on the bar's agent, holding a skill or not, and neither uses nor drags
// the skill; the other bars' presses and any other button ask nothing.
TEST_F(SkillBarClientTest, AClickOnTheOutpostBarAsksForTheDeckBuilder) {
  OpenStandIn();
  IMissionGetState()->mapKind = 0;
  struct Case {
    const char* what;
    u32 styles, slot, button;
    std::vector<u32> asked;
  } cases[] = {
      {"a slot holding a skill", OUTPOST_BAR, 0, 0, {AGENT}},
      {"an empty slot", OUTPOST_BAR, 5, 0, {AGENT}},
      {"the right button", OUTPOST_BAR, 0, 1, {}},
      {"the game map's bar", GAME_MAP_BAR, 5, 0, {}},
      {"the deck builder's own bar", DECK_BUILDER_BAR, 5, 0, {}},
  };
  for (const Case& c : cases) {
    MakeBar(c.styles);
    DeckBuilderAsked().clear();
    Sent();
    Press(c.slot, FrameMouseMsg{c.button, 0, 5, 5, 1, 1u << c.button, 0});
    EXPECT_EQ(DeckBuilderAsked(), c.asked) << c.what;
    EXPECT_EQ(SentIds(), std::vector<u32>{}) << c.what;
  }
}

// While the deck builder edits a bar every slot of the outpost bar wears
// the darkener, whether the deck builder says so as it opens or a slot
// asks as it is given its agent; no other bar is ever darkened. The
// darkener covers the slot. (That it leaves the mouse to the slot, so a
// click still closes the deck builder, needs a drawn frame: the golden
// picture's test shows it.)
TEST_F(SkillBarClientTest, TheOutpostBarIsDarkenedWhileTheDeckBuilderIsOpen) {
  const std::vector<u32> all = {0, 1, 2, 3, 4, 5, 6, 7}, none;
  struct Case {
    const char* what;
    u32 styles;
    std::vector<u32> dimmed;
  } cases[] = {
      {"the outpost bar", OUTPOST_BAR, all},
      {"the game map's bar", GAME_MAP_BAR, none},
      {"the deck builder's own bar", DECK_BUILDER_BAR, none},
  };
  OpenStandIn();
  for (const Case& c : cases) {
    DeckBuilderEditing() = 0;
    MakeBar(c.styles);
    EXPECT_EQ(Darkened(), none) << c.what << ": no deck builder";
    UiMsgAgent edited{AGENT + 1};  // a hero's bar is edited
    FrameBroadcastMessage(UI_MSG_DECK_BUILDER_AGENT, &edited, nullptr);
    EXPECT_EQ(Darkened(), c.dimmed) << c.what << ": the deck builder opened";
    FrameBroadcastMessage(UI_MSG_DECK_BUILDER_AGENT, &edited, nullptr);
    EXPECT_EQ(Darkened(), c.dimmed) << c.what << ": told twice";
    UiMsgAgent closed{0};
    FrameBroadcastMessage(UI_MSG_DECK_BUILDER_AGENT, &closed, nullptr);
    EXPECT_EQ(Darkened(), none) << c.what << ": the deck builder closed";
    // A bar made while the deck builder is open asks as it shows its agent,
    // and asks again for the next one.
    DeckBuilderEditing() = AGENT;
    MakeBar(c.styles);
    EXPECT_EQ(Darkened(), c.dimmed) << c.what << ": made while open";
    DeckBuilderEditing() = 0;
    u32 other = AGENT + 1;
    FrameSendMessage(m_bar, SKILL_BAR_MSG_SET_AGENT, &other, nullptr);
    EXPECT_EQ(Darkened(), none) << c.what << ": another agent after it closed";
  }

  IMissionGetState()->mapKind = 0;
  DeckBuilderEditing() = AGENT;
  MakeBar(OUTPOST_BAR);
  FrameLayoutPass();
  const u32 slot = FrameGetChild(m_bar, 2);
  const u32 darkener = FrameGetChild(slot, SKILL_SLOT_CHILD_DARKENER);
  ASSERT_NE(darkener, 0u);
  float slotRect[4], darkRect[4];
  FrameGetRect(slotRect, slot);
  FrameGetRect(darkRect, darkener);
  for (int i = 0; i < 4; ++i)
    EXPECT_FLOAT_EQ(darkRect[i], slotRect[i]) << "edge " << i;
}

// A hint about a hot key of the character (hint kinds 6..13 for hot keys
// 0..7) flashes that slot, empty or not; other hints and a bar showing
// another agent flash nothing.
TEST_F(SkillBarClientTest, AHintAboutAHotKeyFlashesItsSlot) {
  constexpr u32 NONE = SKILL_BAR_SLOTS;
  struct Case {
    const char* what;
    u32 agent;  // the bar's agent
    u32 kind;
    u32 flashed;  // slot, NONE for none
  } cases[] = {
      {"hot key 1", AGENT, 7, 1},
      {"hot key 6, empty", AGENT, 12, 6},
      {"below the hot keys' kinds", AGENT, 5, NONE},
      {"above them", AGENT, 14, NONE},
      {"another agent's bar", AGENT + 1, 7, NONE},
  };
  auto flash = [&](u32 slot) {
    const u32 image = FrameGetChild(FrameGetChild(m_bar, slot), SKILL_SLOT_CHILD_IMAGE);
    return FrameGetChild(image, GM_CTL_SKILL_IMAGE_CHILD_CAPTURE);
  };
  for (const Case& c : cases) {
    u32 agent = c.agent;
    FrameSendMessage(m_bar, SKILL_BAR_MSG_SET_AGENT, &agent, nullptr);
    for (u32 slot = 0; slot < SKILL_BAR_SLOTS; ++slot)
      if (const u32 f = flash(slot))
        FrameDestroy(f);
    UiMsgValue shown{c.kind};
    FrameBroadcastMessage(UI_MSG_HINT_SHOWN, &shown, nullptr);
    for (u32 slot = 0; slot < SKILL_BAR_SLOTS; ++slot)
      EXPECT_EQ(flash(slot) != 0, slot == c.flashed) << c.what << ", slot " << slot;
  }
}

// The background's insets are the bar's borders, by the edge the bar sits
// at: lying at the bottom 16 at the sides, 11 below and 7 above; standing at
// the left 11 left, 7 right, 16 above and below.
TEST_F(SkillBarClientTest, TheBordersFollowTheEdge) {
  struct Case {
    const char* what;
    float pos[2], size[2];
    float slot;
  } cases[] = {
      {"lying at the bottom", {0, 0}, {432, 68}, 50},
      {"standing at the left", {0, 100}, {68, 432}, 50},
      {"standing at the right", {956, 100}, {68, 432}, 50},
  };
  for (const Case& c : cases) {
    FrameSetRect(m_bar, c.pos, c.size);
    FrameLayoutPass();
    FrameLayoutPass();  // the new edge's borders
    float dims[2] = {0, 0};
    FrameSendMessage(m_bar, SKILL_BAR_MSG_GET_ICON_DIMS, nullptr, dims);
    EXPECT_FLOAT_EQ(dims[0], c.slot) << c.what;
    EXPECT_FLOAT_EQ(dims[1], c.slot) << c.what;
  }
}

}  // namespace gmskbar_client_test
