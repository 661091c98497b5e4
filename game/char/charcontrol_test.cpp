// The controlled character over the real game connection: its movement
// controller moves the character in the agent world at once and sends the
// move, direction and stop requests; the lock of a dead or knocked-down
// character and of a cut-scene; the world actions and the requests that
// stop first.
#include <cmath>
#include <functional>

#include "game/agent/agentcontrol.h"
#include "game/char/charint.h"
#include "game/char/charsendtest_util.h"
#include "net/gamemsg/agentmsg.h"
#include "tools/testing/qvtest.h"

namespace charcontrol_test {

namespace {

using namespace CharTest;

constexpr u32 AGENT = 21;
constexpr u32 OTHER = 22;

std::vector<u8> MoveTo(float x, float y, u32 plane, u32 word) {
  return Image(CharMsgPointWord{CHARMSG_SEND_MOVE_TO_POINT, {x, y, plane}, word});
}

std::vector<u8> Stop(float x, float y, u32 plane = 0) {
  return Image(CharMsgStop{CHARMSG_SEND_STOP, {x, y, plane}});
}

class CharControlTest : public CharNetTest {
 protected:
  void SetUp() override {
    CharNetTest::SetUp();
    if (HasFatalFailure())
      return;
    const float rect[4] = {-1000, -1000, 1000, 1000};
    AgentSetWorldRect(rect);
    EnterAs(AGENT);
    AddCharacter(OTHER, CHAR_CLASS_MONSTER + 1);
    Sent();
  }

  // The requests the client sent since the last look, without the
  // tracker's reports.
  std::vector<std::vector<u8>> Requests() {
    std::vector<std::vector<u8>> out;
    for (const GameSentMsg& m : Sent())
      if (m.id != AGENT_TRACK)
        out.push_back(m.bytes);
    return out;
  }

  AgentPoint Where() {
    AgentPoint p;
    AgentGetPoint(&p, AGENT);
    return p;
  }

  void Status(u32 status) {
    ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_AGENT_STATUS, AGENT, status}), 1);
  }
};

TEST_F(CharControlTest, WalkingToAPointMovesAtOnceAndTellsTheServer) {
  CharCliMoveToPoint({0, 500, 0, 0});
  EXPECT_EQ(Requests(), std::vector<std::vector<u8>>{MoveTo(0, 500, 0, 0)});
  float facing[2], heading[2];
  CharCliGetControlledDirection(facing);
  CharCliGetControlledPosition(heading);
  EXPECT_FLOAT_EQ(facing[0], 0.0f);
  EXPECT_FLOAT_EQ(facing[1], 1.0f);
  EXPECT_EQ(std::vector<float>(facing, facing + 2), std::vector<float>(heading, heading + 2));
  AgentUpdate(1000);
  EXPECT_NEAR(Where().y, AGENT_DEFAULT_SPEED, 0.5f) << "the local prediction walks at once";
  AgentUpdate(5000);
  EXPECT_FLOAT_EQ(Where().y, 500.0f);
  // Standing at the point the server heard of: cancelling sends nothing.
  CharCliCancelAction();
  EXPECT_TRUE(Requests().empty());
}

TEST_F(CharControlTest, MapPointsOutsideTheMapRectangleAreIgnored) {
  struct Case {
    AgentPoint point;
    bool sent;
  };
  const Case cases[] = {
      {{999, -999, 3, 7}, true},
      {{1000, 1000, 0, 0}, true},  // the edge belongs to the map
      {{1001, 0, 0, 0}, false},
      {{0, -1000.5f, 0, 0}, false},
      {{NAN, 0, 0, 0}, false},
      {{INFINITY, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    CharCliMoveToMapPoint(c.point);
    const auto requests = Requests();
    if (c.sent)
      EXPECT_EQ(requests, std::vector<std::vector<u8>>{
                              MoveTo(c.point.x, c.point.y, c.point.plane, c.point.word)})
          << c.point.x << ", " << c.point.y;
    else
      EXPECT_TRUE(requests.empty()) << c.point.x << ", " << c.point.y;
  }
}

TEST_F(CharControlTest, WalkingKeysSendTheirDirectionAndMovementKind) {
  struct Case {
    s32 forward, sideways;
    u32 kind;
  };
  const Case cases[] = {{1, 0, 1}, {1, -1, 2}, {1, 1, 3}, {-1, 0, 4}, {-1, -1, 5},
                        {-1, 1, 6}, {0, -1, 7}, {0, 1, 8}, {0, 0, 1}, {5, -3, 2}};
  for (const Case& c : cases) {
    const float dir[2] = {0, -2};  // sent as a unit vector
    CharCliMoveDirection(dir, 768.0f, c.forward, c.sideways, 1);
    EXPECT_EQ(Requests(), std::vector<std::vector<u8>>{Image(
                              CharMsgMoveDir{CHARMSG_SEND_MOVE_DIR, {0, -1}, 768.0f, c.kind})})
        << c.forward << ", " << c.sideways;
  }
}

TEST_F(CharControlTest, ALocalWalkSendsNothingUntilItIsCancelled) {
  const float dir[2] = {1, 0};
  CharCliMoveDirection(dir, 2.0f, 1, 0, 0);
  AgentUpdate(500);
  EXPECT_TRUE(Requests().empty());
  const AgentPoint here = Where();
  EXPECT_GT(here.x, 100.0f);
  CharCliCancelAction();
  EXPECT_EQ(Requests(), std::vector<std::vector<u8>>{Stop(here.x, here.y)});
  AgentUpdate(500);
  EXPECT_FLOAT_EQ(Where().x, here.x) << "stopped where it stood";
  CharCliCancelAction();
  EXPECT_TRUE(Requests().empty()) << "already at the point sent";
}

TEST_F(CharControlTest, TheCameraTurnsTheCharacter) {
  const float dir[2] = {0, -3};
  CharCliCameraFollow(dir);
  float facing[2];
  CharCliGetControlledDirection(facing);
  EXPECT_FLOAT_EQ(facing[0], 0.0f);
  EXPECT_FLOAT_EQ(facing[1], -1.0f);
  AgentUpdate(0);
  float agentFacing[2];
  AgentGetDirection(AGENT, agentFacing);
  EXPECT_FLOAT_EQ(agentFacing[1], -1.0f);
  const float zero[2] = {0, 0};
  CharCliCameraFollow(zero);
  CharCliGetControlledDirection(facing);
  EXPECT_FLOAT_EQ(facing[1], -1.0f) << "a zero direction changes nothing";
  EXPECT_TRUE(Requests().empty());
  // Without a controlled character the heading is zero.
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, 0}), 1);
  CharCliGetControlledDirection(facing);
  EXPECT_EQ(facing[0], 0.0f);
  EXPECT_EQ(facing[1], 0.0f);
}

// The facing's angle in degrees, counter-clockwise from +x.
float Degrees(const float v[2]) {
  return float(std::atan2(v[1], v[0]) * 180.0 / M_PI);
}

TEST_F(CharControlTest, TheTurnKeysTurnAStandingCharacter) {
  struct Case {
    const char* what;
    float turn;
    float degreesAfterHalfASecond;  // from the facing of the added agent, +x
  };
  const Case cases[] = {
      {"full turn to the left", 1.0f, 60.0f},
      {"full turn to the right", -1.0f, -60.0f},
      {"half a turn", 0.5f, 30.0f},
      {"beyond the input's range", 3.0f, 60.0f},
      {"no turn", 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const float east[2] = {1, 0};
    CharCliCameraFollow(east);
    AgentUpdate(0);  // the camera's facing holds for this update
    CharCliSetRotation(c.turn);
    AgentUpdate(250);
    AgentUpdate(250);
    float agentFacing[2], facing[2];
    AgentGetDirection(AGENT, agentFacing);
    EXPECT_NEAR(Degrees(agentFacing), c.degreesAfterHalfASecond, 0.01f) << c.what;
    CharCliGetControlledDirection(facing);
    EXPECT_NEAR(Degrees(facing), c.degreesAfterHalfASecond, 0.01f) << c.what << ": the heading";
    CharCliSetRotation(0);
  }
  EXPECT_TRUE(Requests().empty()) << "turning asks nothing of the server";
}

TEST_F(CharControlTest, TheCameraOrAWalkDecidesTheFacingWhileTheKeysTurn) {
  CharCliSetRotation(1.0f);
  // The walking input turns the camera's facing itself each update: the
  // facing it sets is not turned again.
  const float north[2] = {0, 1};
  CharCliCameraFollow(north);
  AgentUpdate(500);
  float agentFacing[2];
  AgentGetDirection(AGENT, agentFacing);
  EXPECT_NEAR(Degrees(agentFacing), 90.0f, 0.01f);
  // A walk faces where it goes.
  CharCliMoveToPoint({500, 0, 0, 0});
  AgentUpdate(100);
  AgentGetDirection(AGENT, agentFacing);
  EXPECT_NEAR(Degrees(agentFacing), 0.0f, 0.01f);
}

TEST_F(CharControlTest, LockingTheCharacterEndsItsTurn) {
  struct Case {
    const char* what;
    std::function<void()> lock, unlock;
  };
  const Case cases[] = {
      {"dead", [this] { Status(0x10); }, [this] { Status(0); }},
      {"cut-scene", [] { CharCliSetCinematicLock(true); }, [] { CharCliSetCinematicLock(false); }},
      {"knocked down", [this] { Value(CHAR_VALUE_KNOCKDOWN, AGENT, 0, 0); },
       [] { AgentUpdate(CHAR_KNOCKDOWN_MS); }},
  };
  for (const Case& c : cases) {
    const float east[2] = {1, 0};
    CharCliCameraFollow(east);
    AgentUpdate(0);
    CharCliSetRotation(1.0f);
    c.lock();
    AgentUpdate(300);
    CharCliSetRotation(1.0f);  // refused while locked
    AgentUpdate(300);
    c.unlock();
    AgentUpdate(300);
    float agentFacing[2];
    AgentGetDirection(AGENT, agentFacing);
    EXPECT_NEAR(Degrees(agentFacing), 0.0f, 0.01f) << c.what;
  }
}

TEST_F(CharControlTest, ADeadOrKnockedDownCharacterOrACutSceneMovesNothing) {
  auto tryEverything = [] {
    const float dir[2] = {1, 0};
    CharCliMoveToPoint({0, 500, 0, 0});
    CharCliMoveToMapPoint({0, 500, 0, 0});
    CharCliMoveDirection(dir, 768.0f, 1, 0, 1);
    CharCliCameraFollow(dir);
    CharCliCancelAction();
    CharCliWorldActionInteract(OTHER);
    CharCliWorldActionTalk(OTHER, 0);
    CharCliWorldActionItem(OTHER, 0);
    CharCliWorldActionGadget(OTHER, 0);
  };
  // Dead (status bit 0x10): also the cancel command's message stays home.
  Status(0x10 | 0x1);
  EXPECT_TRUE(CharCliControlledIsFlagged());
  tryEverything();
  CharCliSendMsg38();
  AgentUpdate(1000);
  EXPECT_TRUE(Requests().empty());
  EXPECT_FLOAT_EQ(Where().y, 0.0f);
  float facing[2];
  CharCliGetControlledDirection(facing);
  EXPECT_FLOAT_EQ(facing[0], 1.0f) << "as the agent was added";
  // An attack is refused by the map kind only.
  CharCliWorldActionAttack(OTHER, 1);
  EXPECT_EQ(Requests(), (std::vector<std::vector<u8>>{Stop(0, 0), Words(36, {OTHER, 1})}));

  // Alive again, then knocked down: locked for 400 ms of the agent clock.
  Status(0);
  Value(CHAR_VALUE_KNOCKDOWN, AGENT, 0, 0);
  AgentUpdate(399);
  tryEverything();
  EXPECT_TRUE(Requests().empty());
  AgentUpdate(1);
  CharCliMoveToPoint({0, 500, 0, 0});
  EXPECT_EQ(Requests(), std::vector<std::vector<u8>>{MoveTo(0, 500, 0, 0)});
  // A knockdown of another agent locks nothing.
  Value(CHAR_VALUE_KNOCKDOWN, OTHER, 0, 0);
  CharCliMoveToPoint({0, -500, 0, 0});
  EXPECT_EQ(Requests(), std::vector<std::vector<u8>>{MoveTo(0, -500, 0, 0)});

  // A cut-scene locks it too: the walk under way stops where the character
  // stands, and nothing moves until the scene ends.
  AgentUpdate(100);
  Requests();
  CharCliSetCinematicLock(true);
  const float y = Where().y;
  EXPECT_LT(y, 0.0f) << "walked part of the way";
  EXPECT_EQ(Requests(), std::vector<std::vector<u8>>{Stop(Where().x, y)});
  tryEverything();
  AgentUpdate(1000);
  EXPECT_TRUE(Requests().empty());
  EXPECT_FLOAT_EQ(Where().y, y);
  CharCliSetCinematicLock(false);
  CharCliMoveToPoint({0, 500, 0, 0});
  EXPECT_EQ(Requests(), std::vector<std::vector<u8>>{MoveTo(0, 500, 0, 0)});
}

TEST_F(CharControlTest, DyingOrFallingEndsTheLocalWalk) {
  struct Case {
    const char* name;
    bool dead;  // else knocked down
  };
  const Case cases[] = {{"dead", true}, {"knocked down", false}};
  for (const Case& c : cases) {
    CharCliMoveToPoint({0, 900, 0, 0});
    AgentUpdate(100);
    if (c.dead)
      Status(0x10);
    else
      Value(CHAR_VALUE_KNOCKDOWN, AGENT, 0, 0);
    const float y = Where().y;
    AgentUpdate(1000);
    EXPECT_FLOAT_EQ(Where().y, y) << c.name;
    Status(0);
    AgentUpdate(1000);
  }
}

TEST_F(CharControlTest, WorldActionsStopFirst) {
  struct Case {
    const char* name;
    u32 mapKind;
    void (*action)();
    std::vector<u8> expected;  // empty: nothing
  };
  const Case cases[] = {
      {"attack", CHAR_MAP_GAME, [] { CharCliWorldActionAttack(OTHER, 1); }, Words(36, {OTHER, 1})},
      {"attack in an outpost", CHAR_MAP_OUTPOST, [] { CharCliWorldActionAttack(OTHER, 1); }, {}},
      {"interact", CHAR_MAP_OUTPOST, [] { CharCliWorldActionInteract(OTHER); }, Words(49, {OTHER})},
      {"talk", CHAR_MAP_OUTPOST, [] { CharCliWorldActionTalk(OTHER, 0); }, Words(55, {OTHER, 0})},
      {"item", CHAR_MAP_GAME, [] { CharCliWorldActionItem(OTHER, 1); }, Words(61, {OTHER, 1})},
      {"gadget", CHAR_MAP_GAME, [] { CharCliWorldActionGadget(OTHER, 0); }, Words(79, {OTHER, 0})},
      {"trade", CHAR_MAP_OUTPOST, [] { CharCliSendMsg71(OTHER); }, Words(71, {OTHER})},
      {"drop onto", CHAR_MAP_GAME, [] { CharCliSendMsg80(OTHER, 0x44); },
       Words(80, {OTHER, 15, 0x44})},
  };
  for (const Case& c : cases) {
    CharCliMapLoaded(c.mapKind);
    // Walking: the action stops the character where it is first.
    CharCliMoveToPoint({0, 900, 0, 0});
    AgentUpdate(100);
    const AgentPoint here = Where();
    Requests();
    c.action();
    std::vector<std::vector<u8>> expected;
    if (!c.expected.empty())
      expected = {Stop(here.x, here.y), c.expected};
    EXPECT_EQ(Requests(), expected) << c.name;
    // Standing at the point sent: only the action.
    if (!c.expected.empty()) {
      c.action();
      EXPECT_EQ(Requests(), std::vector<std::vector<u8>>{c.expected}) << c.name << ", again";
    }
  }
}

TEST_F(CharControlTest, TheCancelCommandsMessageNeedsALivingCharacter) {
  CharCliSendMsg38();
  EXPECT_EQ(Requests(), std::vector<std::vector<u8>>{Words(38, {})});
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, 0}), 1);
  CharCliSendMsg38();
  EXPECT_TRUE(Requests().empty());
}

}  // namespace

}  // namespace charcontrol_test
