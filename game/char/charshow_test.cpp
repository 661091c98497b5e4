// The rows only the agent view shows, over the real rows: attack speed,
// projectiles and their hits, transforms, voices and mannequins reach the
// agent view checked; what is out of range, names no character or comes
// before the character's view is logged and dropped, never asserted.
#include <cmath>
#include <functional>

#include "game/char/chartest_util.h"
#include "tools/testing/qvtest.h"

namespace charshow_test {

namespace {

using namespace CharTest;

constexpr u32 HERO = 21, PROWLER = 22, WAITING = 23, MONSTER = CHAR_CLASS_MONSTER + 2;

// The controlled character and the prowler on a loaded map, a monster class
// to turn into, and character 23 announced but without its view yet (it
// waits for a map the test never loads: the agent world holds it, the view
// does not).
class CharShowTest : public CharClientTest {
 protected:
  void SetUp() override {
    CharClientTest::SetUp();
    CharMsgClassDef def{};
    def.id = CHARMSG_CLASS_DEF;
    def.classId = MONSTER;
    def.modelFile = 0x4001;
    def.profession = 4;
    ASSERT_EQ(Send(def), 1);
    EnterAs(HERO);
    AddCharacter(PROWLER, CHAR_CLASS_MONSTER + 1);
    AvCalls();
  }
  void Expect(const char* what, std::vector<std::string> calls) {
    EXPECT_EQ(AvCalls(), calls) << what;
  }
};

TEST_F(CharShowTest, AttackSpeedNeedsAViewAndSensibleTimes) {
  struct Case {
    const char* what;
    u32 agent;
    float interval, modifier;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"the prowler's attack", PROWLER, 1.5f, 1.0f, {"AvCharSetAttackSpeed(22, 1.5, 1)"}},
      {"a zero interval", PROWLER, 0.0f, 1.0f, {}},
      {"a zero modifier", PROWLER, 1.5f, 0.0f, {}},
      {"a negative interval", PROWLER, -1.0f, 1.0f, {}},
      {"not a number", PROWLER, NAN, 1.0f, {}},
      {"an hour between attacks", PROWLER, 3600.0f, 1.0f, {}},
      {"no such agent", 99, 1.5f, 1.0f, {}},
      {"agent 0", 0, 1.5f, 1.0f, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(CharMsgAttackSpeed{CHARMSG_ATTACK_SPEED, c.agent, c.interval, c.modifier}), 1);
    Expect(c.what, c.calls);
  }
}

TEST_F(CharShowTest, AProjectileFliesAndHits) {
  struct Case {
    const char* what;
    CharMsgProjectile m;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"an arrow", {CHARMSG_PROJECTILE, HERO, 7, 0.5f, 3, {100, 200, 1}},
       {"AvCharQueueAction11(21, 7, 0.5, 3, 100, 200, 1)"}},
      {"at once", {CHARMSG_PROJECTILE, HERO, 8, 0.0f, 3, {0, 0, 0}},
       {"AvCharQueueAction11(21, 8, 0, 3, 0, 0, 0)"}},
      {"an effect past the table", {CHARMSG_PROJECTILE, HERO, 7, 0.5f, EFFECTS, {0, 0, 0}}, {}},
      {"a flight of an hour", {CHARMSG_PROJECTILE, HERO, 7, 3600.0f, 3, {0, 0, 0}}, {}},
      {"a target at infinity", {CHARMSG_PROJECTILE, HERO, 7, 0.5f, 3, {INFINITY, 0, 0}}, {}},
      {"a shooter that is not there", {CHARMSG_PROJECTILE, 99, 7, 0.5f, 3, {0, 0, 0}}, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(c.m), 1);
    Expect(c.what, c.calls);
  }
  ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_PROJECTILE_HIT, HERO, 7, 12}), 1);
  Expect("the hit", {"AvCharQueueAction12(21, 7, 12)"});
  ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_PROJECTILE_HIT, 99, 7, 12}), 1);
  Expect("the hit of an agent that is not there", {});
}

TEST_F(CharShowTest, ATransformTakesAKnownMonsterClass) {
  struct Case {
    const char* what;
    u32 agent, classId;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"into the monster", HERO, MONSTER, {"AvCharSetTransform(21, 536870914)"}},
      {"back", HERO, 0, {"AvCharClearTransform(21)"}},
      {"a class the client never heard of", HERO, CHAR_CLASS_MONSTER + 9, {}},
      {"a player's class", HERO, CHAR_CLASS_PLAYER + 1, {}},
      {"no such agent", 99, MONSTER, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_TRANSFORM, c.agent, c.classId}), 1);
    Expect(c.what, c.calls);
  }
}

TEST_F(CharShowTest, AVoiceIsASoundFileWithLipSync) {
  struct Case {
    const char* what;
    u32 agent, file, flags;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a line with its lips", PROWLER, 0x8001, 0x10000, {"AvCharPlayVoice(22, 32769, 65536)"}},
      {"a plain sound", HERO, 5, 0, {"AvCharPlayVoice(21, 5, 0)"}},
      {"file 0", HERO, 0, 0, {}},
      {"a file id no name holds", HERO, 0xFFFFFFFF, 0, {}},
      {"flags the view keeps for itself", HERO, 5, 0x2000, {}},
      {"no such agent", 99, 5, 0, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_VOICE, c.agent, c.file, c.flags}), 1);
    Expect(c.what, c.calls);
  }
}

TEST_F(CharShowTest, MannequinsArePlacedThenBuiltOrTakenDown) {
  CharMsgMannequin m{};
  m.id = CHARMSG_MANNEQUIN;
  m.op = 1;
  m.number = 63;
  m.appearance = 0x00500000;
  m.position[0] = 100;
  m.position[1] = 200;
  m.height = 5;
  m.facing[0] = 0;
  m.facing[1] = 2;
  m.count = 2;
  m.item[0] = {11, 0x111, 1};
  m.item[1] = {12, 0x222, 0};
  ASSERT_EQ(Send(m), 1);
  Expect("built", {"AvMannequinSetPlacement(63, 100, 200, 5, 0, 1)",
                   "AvMannequinCreate(63, 5242880, 2) 11/273/1 12/546/0"});
  CharMsgMannequin still = m;
  still.facing[0] = still.facing[1] = 0;
  still.count = 0;
  ASSERT_EQ(Send(still), 1);
  Expect("no facing faces +x", {"AvMannequinSetPlacement(63, 100, 200, 5, 1, 0)",
                                "AvMannequinCreate(63, 5242880, 0)"});
  struct Case {
    const char* what;
    std::function<void(CharMsgMannequin&)> change;
  };
  const Case refused[] = {
      {"number 64", [](CharMsgMannequin& r) { r.number = 64; }},
      {"operation 2", [](CharMsgMannequin& r) { r.op = 2; }},
      {"a position at infinity", [](CharMsgMannequin& r) { r.position[0] = INFINITY; }},
      {"a height that is not a number", [](CharMsgMannequin& r) { r.height = NAN; }},
  };
  for (const Case& c : refused) {
    CharMsgMannequin r = m;
    c.change(r);
    ASSERT_EQ(Send(r), 1);
    Expect(c.what, {});
  }
  CharMsgMannequin down{};
  down.id = CHARMSG_MANNEQUIN;
  down.number = 63;
  down.position[0] = NAN;  // a figure taken down needs no place
  ASSERT_EQ(Send(down), 1);
  Expect("taken down", {"AvMannequinDestroy(63)"});
}

// Before the map is built the characters have no views: the rows that need
// one are dropped, the others still reach the agent view.
TEST_F(CharClientTest, RowsNeedingAViewWaitForIt) {
  AddCharacter(30, CHAR_CLASS_MONSTER + 1);
  AvCalls();
  ASSERT_EQ(Send(CharMsgAttackSpeed{CHARMSG_ATTACK_SPEED, 30, 1.5f, 1.0f}), 1);
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_TRANSFORM, 30, 0}), 1);
  EXPECT_TRUE(AvCalls().empty());
  ASSERT_EQ(Send(GameMsgThreeWords{CHARMSG_VOICE, 30, 5, 0}), 1);
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvCharPlayVoice(30, 5, 0)"});
}

}  // namespace

}  // namespace charshow_test
