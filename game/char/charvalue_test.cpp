// Agent values as the server sends them: every type's call to the agent
// view, what the client keeps of them, the gesture modifiers, the skill
// used without activation, and values the client refuses.
#include "game/char/chartest_util.h"
#include "tools/testing/qvtest.h"

namespace charvalue_test {

namespace {

using namespace CharTest;

constexpr u32 AGENT = 5;
constexpr u32 SOURCE = 3;
constexpr u32 VALUE = 42;

class CharValueTest : public CharClientTest {
 protected:
  void SetUp() override {
    CharClientTest::SetUp();
    CharCliMapLoaded(CHAR_MAP_GAME);
    AddCharacter(AGENT, CHAR_CLASS_MONSTER + 1);
    AvCalls();
    UiMsgs();
  }
};

TEST_F(CharValueTest, EachTypeCallsItsWrapper) {
  struct Case {
    u32 type;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {0, {"AvCharRebuildComposite(5, 42)"}},
      {1, {"AvCharQueueAction0(5)"}},
      {2, {"AvCharQueueAction1(5)"}},
      {3, {"AvCharQueueAction2(5)"}},
      {4, {"AvCharQueueAction3(5, 3, 0)"}},
      {5, {}},
      {6, {"AvCharQueueEffect0(5, 42, 1)"}},
      {7, {"AvCharQueueEffect0(5, 42, 0)"}},
      {8, {}},
      {9, {"AvCharQueueEffect1(5)"}},
      {10, {}},
      {11, {"AvCharSetOverheadMarker(5, 42)"}},
      {12, {"AvCharClearOverheadMarker(5)"}},
      {13, {"AvCharQueueAction15(5)"}},
      {14, {"AvCharRebuildComposite(5, 42)"}},
      {15, {"AvCharRebuildComposite(5, 42)"}},
      {16, {}},
      {19, {"AvCharMarkValueChanged(5)"}},
      {20, {"AvCharQueueEffect9(5, 3, 42)"}},
      {21, {"AvCharQueueEffect9(5, 5, 42)"}},
      {22, {"AvCharQueueAction5(5, 42, 0, 0)"}},
      {28, {"AvCharQueueAction5(5, 42, 0, 16)"}},
      {29, {"AvCharSetGlow(5, 42)"}},
      {30, {"AvCharSetGuildId(5, 42)"}},
      {31, {"AvCharSetGuildIdQuiet(5, 42)"}},
      {32, {"AvCharSetStatDrain(5, 1, 0)", "AvCharSetStatCurrent(5, 1, 1)"}},
      {33, {}},
      {35, {"AvCharQueueEffect19(5, 0.4)"}},
      {36, {"AvCharSetLevel(5, 42)"}},
      {37, {"AvCharSetLevelEffect(5, 42)"}},
      {38, {"AvCharQueueEffect7(5, 3, 42)"}},
      {39, {"AvCharQueueAction13(5, 42)"}},
      {40, {}},
      {41, {"AvCharSetStatMax(5, 0, 42)"}},
      {42, {"AvCharSetStatMax(5, 1, 42)"}},
      {45, {"AvCharFind(5)"}},
      {46, {"AvCharQueueAction17(5)"}},
      {47, {"AvCharQueueAction18(5)"}},
      {48, {}},
      {49, {"AvCharQueueAction19(5)"}},
      {50, {"AvCharQueueAction21(5, 3, 42)"}},
      {54, {"AvCharQueueEffect13(5, 0, 42)"}},
      {57, {"AvCharFind(5)"}},
      {58, {"AvCharQueueAction22(5)"}},
      {59, {"AvCharQueueAction23(5)"}},
      {60, {"AvCharQueueAction25(5, 3, 42)"}},
      {61, {}},
      {65, {"AvCharSetTeam(5, 42)"}},
      {66, {"AvCharSetPose(5, 42)"}},
      {67, {}},
      {0xFFFFFFFF, {}},
  };
  for (const Case& c : cases) {
    Value(c.type, AGENT, SOURCE, VALUE);
    EXPECT_EQ(AvCalls(), c.calls) << "type " << c.type;
  }
}

TEST_F(CharValueTest, AppearanceValuesAndTheLevelAreKept) {
  struct Case {
    u32 type;
    u32 source;
    u32 index;
  };
  const Case cases[] = {
      {0, 0, 0}, {14, 0, 1}, {14, 4, 5}, {15, 0, 6}, {15, 4, 10}, {36, 0, 11}, {37, 2, 11},
  };
  u32 value = 100;
  for (const Case& c : cases) {
    Value(c.type, AGENT, c.source, ++value);
    EXPECT_EQ(CharCliAgentGetAppearanceValue(AGENT, c.index), value) << "type " << c.type;
  }
  EXPECT_EQ(CharCliAgentGetLevel(AGENT), value);
}

TEST_F(CharValueTest, ModifiersWaitForTheGestureThatTakesThem) {
  struct Case {
    std::vector<std::pair<u32, u32>> modifiers;  // type, value
    u32 gesture;
    std::string call;
  };
  const Case cases[] = {
      {{{25, 1}, {26, 2}, {27, 3}}, 22, "AvCharQueueAction7(5, 9, 2)"},
      {{{25, 1}, {27, 3}}, 22, "AvCharQueueAction8(5, 9, 3)"},
      {{{25, 1}, {24, 4}}, 22, "AvCharQueueAction6(5, 9, 1)"},
      {{{23, 6}, {24, 4}}, 22, "AvCharQueueAction5(5, 9, 4, 6)"},
      {{}, 22, "AvCharQueueAction5(5, 9, 0, 0)"},  // the last gesture took them all
      {{{23, 1}, {24, 4}, {26, 2}}, 28, "AvCharQueueAction5(5, 9, 4, 17)"},
      {{}, 28, "AvCharQueueAction5(5, 9, 0, 16)"},
  };
  for (const Case& c : cases) {
    for (auto [type, value] : c.modifiers)
      Value(type, AGENT, 0, value);
    EXPECT_TRUE(AvCalls().empty()) << "modifiers reach no view";
    Value(c.gesture, AGENT, 0, 9);
    EXPECT_EQ(AvCalls(), std::vector<std::string>{c.call});
  }
}

TEST_F(CharValueTest, SkillWithoutActivationRaisesSkillUsed) {
  Value(48, AGENT, 0, 1234);
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, 0x10000025u);
  const auto used = msgs[0].As<UiMsgAgentWord>();
  EXPECT_EQ(used.agent, AGENT);
  EXPECT_EQ(used.value, 1234u);
}

TEST_F(CharValueTest, RefusedValuesAreDroppedAndTheConnectionStays) {
  struct Case {
    u32 type;
    u32 agent;
    u32 source;
  };
  const Case cases[] = {
      {14, AGENT, 5}, {15, AGENT, 0xFFFFFFFF}, {1, 0, 0}, {1, 0x10000, 0},
  };
  for (const Case& c : cases) {
    Value(c.type, c.agent, c.source, 77);
    EXPECT_TRUE(AvCalls().empty()) << "type " << c.type << " agent " << c.agent;
  }
  for (u32 i = 1; i < CHAR_APPEARANCE_VALUES; ++i)
    EXPECT_NE(CharCliAgentGetAppearanceValue(AGENT, i), 77u);
}

TEST_F(CharValueTest, HitsOnTheControlledCharacterCountForTwoAndAHalfSeconds) {
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, AGENT}), 1);
  EXPECT_FALSE(CharCliControlledRecentlyHit());
  Value(46, AGENT, 0, 0);
  EXPECT_TRUE(CharCliControlledRecentlyHit());
  AgentUpdate(2499);
  EXPECT_TRUE(CharCliControlledRecentlyHit());
  AgentUpdate(1);
  EXPECT_FALSE(CharCliControlledRecentlyHit());
  AddCharacter(6, CHAR_CLASS_MONSTER + 1);
  Value(1, 6, 0, 0);  // another agent's hit
  EXPECT_FALSE(CharCliControlledRecentlyHit());
}

}  // namespace

}  // namespace charvalue_test
