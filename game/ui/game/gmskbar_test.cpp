// The skill bar's decisions as tables: the grid, the edge, the recharge
// pair, the key label, which drags a slot takes and where a placed skill's
// copy comes from.
#include "game/ui/game/gmskbar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/char/charcli.h"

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
