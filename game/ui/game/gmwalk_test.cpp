// Walking input over the real character client, its requests read where a
// scripted game server receives them: the directions and movement kinds of
// the walking keys, the pair rules, the send decision of steady walking,
// turning on the spot and while walking, the double taps, the hold of the
// left button over a generated flat map, and the camera modes requested.
#include "game/ui/game/gmwalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/rtl/time.h"
#include "engine/event/event_internal.h"
#include "engine/frame/frameinputtest.h"
#include "engine/gr/grtrans.h"
#include "game/agent/agentcontrol.h"
#include "game/agent/agenttest_util.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avtest_util.h"
#include "game/char/chartest_net.h"
#include "game/ui/game/camera/camtest_util.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/gmcoreaction.h"
#include "net/gamemsg/agentmsg.h"

namespace gmwalk_test {

namespace {

using namespace CharTest;

constexpr u32 AGENT = 21;
constexpr u32 PLAYER = 1;  // EnterAs's player
constexpr float PI = 3.14159265f;

// A movement request as the server received it.
struct Request {
  u32 id;
  float dir[2];
  float distance;
  u32 kind;
  float point[2];
};

class WalkTest : public CharClientTest {
 protected:
  void SetUp() override {
    CharClientTest::SetUp();
    if (HasFatalFailure())
      return;
    const float rect[4] = {-10000, -10000, 10000, 10000};
    AgentSetWorldRect(rect);
    EnterAs(AGENT);
    if (HasFatalFailure())
      return;
    // The agent view with a view of the character; the character client
    // keeps reporting to its recorder.
    AvInit();
    CharCliSetAvDriver(&RecordingDriver());
    ManagerAddAgent(new AvTest::CTestView(AGENT, AV_KIND_CHAR));
    GmCamReset();
    View(0.0f, 1.0f);
    Sent();
    GmWalkStart(PLAYER);
    GmWalkSetDoubleTap(true);
  }
  void TearDown() override {
    // Walking's state is the program's one: the buttons go up and the last
    // inputs are sent before the next test starts it again.
    GmWalkMouseRelease();
    GmWalkMouseButtons(0, true);
    GmWalkReset();
    GmWalkUpdate(0.0f);
    GmWalkStop();
    GmCamReset();
    AvShutdown();
    if (MapIsCreated())
      MapDestroy();
    CharClientTest::TearDown();
  }

  // The camera looks along (x, y), seen from above.
  static void View(float x, float y) {
    GmCamState* s = GmCamGetState();
    const float eye[3] = {-100.0f * x, -100.0f * y, -100.0f};
    for (u32 i = 0; i < 3; ++i) {
      s->eye.current[i] = eye[i];
      s->lookAt.current[i] = 0.0f;
    }
  }
  // Simulated time passes; the double-tap timers run.
  void Wait(u32 ms) {
    FakeClock::Advance(ms);
    Step(m_context);
    PropContextSet(m_context->prop);
  }
  // Simulated time passes until `ms` after `startMs` (at once when it has).
  void WaitUntil(u32 startMs, u32 ms) {
    const u32 spent = TimeGetMs() - startMs;
    ASSERT_LT(spent, ms) << "the client's pumping took the whole wait";
    Wait(ms - spent);
  }
  std::vector<Request> Requests() {
    std::vector<Request> out;
    for (const GameSentMsg& m : Sent()) {
      Request r{m.id, {0, 0}, 0, 0, {0, 0}};
      if (m.id == CHARMSG_SEND_MOVE_DIR) {
        const auto dir = m.As<CharMsgMoveDir>();
        r = {m.id, {dir.dir[0], dir.dir[1]}, dir.distance, dir.kind, {0, 0}};
      } else if (m.id == CHARMSG_SEND_MOVE_TO_POINT) {
        const auto to = m.As<CharMsgPointWord>();
        r.point[0] = to.point.x;
        r.point[1] = to.point.y;
      } else if (m.id != CHARMSG_SEND_STOP) {
        continue;
      }
      out.push_back(r);
    }
    return out;
  }
  static void Down(u32 key) {
    u32 handled = 0;
    GmWalkKeyDown(key, &handled);
    EXPECT_EQ(handled, 1u) << key;
  }
  static void Up(u32 key) {
    u32 handled = 0;
    GmWalkKeyUp(key, &handled);
    EXPECT_EQ(handled, 1u) << key;
  }
  static float Angle(const float v[2]) { return std::atan2(v[1], v[0]); }
  static float Facing() {
    float f[2];
    CharCliGetControlledDirection(f);
    return Angle(f);
  }
};

// The signed angle from a to b, in -pi .. pi.
float Between(float a, float b) {
  return std::remainder(b - a, 2 * PI);
}
// The difference of two angles, whatever turns lie between them.
float AngleError(float a, float b) {
  return std::fabs(std::remainder(a - b, 2 * PI));
}

TEST_F(WalkTest, KeysWalkRelativeToTheCameraWithTheirKinds) {
  GmWalkSetDoubleTap(false);  // the cases press the same keys in turn
  const float half = std::atan(0.5f);
  struct Case {
    const char* what;
    std::vector<u32> keys;  // pressed in this order
    u32 kind;
    float angle;  // off the camera's direction, positive to the left
  };
  const Case cases[] = {
      {"forward", {173}, 1, 0},
      {"backward", {172}, 4, PI},
      {"forward then backward: the last wins", {173, 172}, 4, PI},
      {"backward then forward", {172, 173}, 1, 0},
      {"forward and strafe plus at atan(1/2)", {173, 146}, 3, -half},
      {"forward and strafe minus", {173, 145}, 2, half},
      {"backward and strafe plus at 45 degrees", {172, 146}, 6, -PI * 0.75f},
      {"backward and strafe minus", {172, 145}, 5, PI * 0.75f},
      {"strafe plus alone", {146}, 8, -PI / 2},
      {"strafe minus then plus: the last wins", {145, 146}, 8, -PI / 2},
      {"auto-run", {183}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    View(0.0f, 1.0f);
    for (u32 key : c.keys)
      Down(key);
    Wait(16);
    GmWalkUpdate(0.016f);
    const auto sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, u32(CHARMSG_SEND_MOVE_DIR));
    EXPECT_EQ(sent[0].kind, c.kind);
    EXPECT_EQ(sent[0].distance, 768.0f);
    EXPECT_LT(AngleError(Between(PI / 2, Angle(sent[0].dir)), c.angle), 0.01f);
    EXPECT_TRUE(GmCamIsModeActive(4)) << "the heading camera while walking";
    // Letting go stops the character once; nothing after.
    for (u32 key : c.keys)
      Up(key);
    if (c.keys == std::vector<u32>{183})
      Down(183);  // auto-run toggles off
    Wait(16);
    GmWalkUpdate(0.016f);
    const auto stop = Requests();
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].id, u32(CHARMSG_SEND_STOP));
    EXPECT_FALSE(GmCamIsModeActive(4));
    Wait(16);
    GmWalkUpdate(0.016f);
    EXPECT_TRUE(Requests().empty());
  }
}

TEST_F(WalkTest, NothingHeldSendsNothingAndOpposingInputsCancel) {
  for (int i = 0; i < 3; ++i) {
    Wait(100);
    GmWalkUpdate(0.1f);
  }
  EXPECT_TRUE(Requests().empty()) << "nothing held now or before";
  EXPECT_FALSE(GmCamIsModeActive(4));

  // Running with the left and the sideways buttons against the backward
  // key: forward input 0, nothing to walk.
  GmWalkMousePressElsewhere();
  GmWalkMouseButtons(GMWALK_MOUSE_BIT2, true);
  Down(172);
  Wait(16);
  GmWalkUpdate(0.016f);
  EXPECT_TRUE(Requests().empty());
  Up(172);
  Wait(16);
  GmWalkUpdate(0.016f);
  const auto run = Requests();
  ASSERT_EQ(run.size(), 1u) << "the buttons alone run";
  EXPECT_EQ(run[0].kind, 1u);
}

TEST_F(WalkTest, ReleasingOneOfAPairHandsItBackWhileItsKeyIsHeld) {
  // OS key 40 is bound to forward and held; the backward key comes and goes.
  constexpr u32 OS_KEY = 40;
  u32 table[117];
  FrameGetKeyRemap(117, table);
  const u32 kept = table[OS_KEY];
  table[OS_KEY] = GMWALK_KEY_FORWARD;
  FrameSetKeyRemap(117, table);
  const u32 down[3] = {OS_KEY, 0, 0};
  EventTrackInput(EVENT_KEY_DOWN, down);
  Down(173);
  Down(172);
  EXPECT_EQ(GmWalkGetState()->forward, 0u);
  EXPECT_EQ(GmWalkGetState()->backward, 1u);
  Up(172);
  EXPECT_EQ(GmWalkGetState()->forward, 1u) << "its key is still down";
  EventTrackInput(EVENT_KEY_UP, down);
  Down(172);
  Up(173);
  EXPECT_EQ(GmWalkGetState()->backward, 0u) << "backward's key is not down";
  IEventInputReset();
  table[OS_KEY] = kept;
  FrameSetKeyRemap(117, table);
}

TEST_F(WalkTest, SteadyWalkingSendsNearTheTargetOrWhenTheWayDrifts) {
  // Each case walks forward afresh (the camera's way, north), then the
  // character's own facing turns by the case's angle (the heading camera
  // leads now) and the time since the send passes.
  struct Case {
    const char* what;
    u32 sinceMs;
    float turn;     // radians
    bool moveNear;  // the character stands 200 units short of the target
    bool sent;
  };
  const Case cases[] = {
      {"unchanged", 600, 0.0f, false, false},
      {"a large drift within 250 ms", 249, 0.6f, false, false},
      {"a large drift after 250 ms", 250, 0.6f, false, true},
      {"a slight drift before 500 ms", 499, 0.03f, false, false},
      {"a slight drift after 500 ms", 500, 0.03f, false, true},
      {"a drift under 0.0003", 900, 0.01f, false, false},
      {"near the target", 10, 0.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AvTest::Place(AGENT, 0, 0, 0, 1);
    View(0.0f, 1.0f);
    Down(173);
    GmWalkUpdate(0.016f);  // the first send; the time runs from here
    ASSERT_TRUE(GmCamIsModeActive(4));
    const float heading = PI / 2 + c.turn;
    const float dir[2] = {std::cos(heading), std::sin(heading)};
    CharCliCameraFollow(dir);
    if (c.moveNear) {
      const AgentPoint target = GmWalkGetState()->target;
      AvTest::Place(AGENT, target.x, target.y - 200.0f, 0, 1);
    }
    Wait(c.sinceMs);
    GmWalkUpdate(c.sinceMs * 0.001f);
    const auto sent = Requests();
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent.size(), c.sent ? 2u : 1u);
    if (c.sent && sent.size() == 2) {
      EXPECT_NEAR(Between(heading, Angle(sent.back().dir)), 0.0f, 0.01f);
    }
    Up(173);
    GmWalkUpdate(0.016f);
    Requests();
  }
}

TEST_F(WalkTest, TurningOnTheSpotIsFullRateAndWhileWalkingStartsSlower) {
  // On the spot: the full 120 degrees a second at once.
  const float before = Facing();
  Down(162);
  GmWalkUpdate(0.5f);
  EXPECT_EQ(GmWalkGetState()->turnSent, 1.0f);
  EXPECT_NEAR(Between(before, Facing()), PI / 3, 0.01f);
  EXPECT_TRUE(Requests().empty()) << "turning sends no movement";
  Up(162);
  GmWalkUpdate(0.016f);
  EXPECT_EQ(GmWalkGetState()->turnSent, 0.0f);
  Requests();

  // While walking: 0.425 below half a second, then 0.565, 0.752 and 1.
  Down(173);
  GmWalkUpdate(0.016f);
  Down(163);
  struct Step {
    float seconds, factor;
  };
  const Step steps[] = {
      {0.25f, 0.425f}, {0.25f, 0.425f}, {0.25f, 0.565f}, {0.25f, 0.752f}, {0.25f, 1.0f}};
  for (const Step& s : steps) {
    const float from = Facing();
    Wait(u32(s.seconds * 1000));
    GmWalkUpdate(s.seconds);
    EXPECT_FLOAT_EQ(GmWalkGetState()->turnSent, -s.factor) << s.factor;
    EXPECT_NEAR(Between(from, Facing()), -s.factor * s.seconds * 2.0943952f, 0.01f) << s.factor;
  }
  EXPECT_FALSE(Requests().empty()) << "a changed turn sends the walk again";
}

TEST_F(WalkTest, DoubleTapsRunAndFaceTheCamera) {
  // A second forward press within 0.2 s: auto-run, the forward key released.
  Down(173);
  Up(173);
  Wait(150);
  Down(173);
  EXPECT_EQ(GmWalkGetState()->autoRun, 1u);
  EXPECT_EQ(GmWalkGetState()->forward, 0u);
  Up(173);
  // Later than 0.2 s: a plain press, which ends auto-run.
  Wait(300);
  Down(173);
  EXPECT_EQ(GmWalkGetState()->autoRun, 0u);
  EXPECT_EQ(GmWalkGetState()->forward, 1u);
  Up(173);
  Wait(300);
  GmWalkUpdate(0.016f);
  Requests();

  // A second backward press within 0.2 s: about face, two units toward the
  // camera, and the heading camera for half a second.
  Down(172);
  Up(172);
  Wait(100);
  Down(172);
  const u32 facedMs = TimeGetMs();
  Up(172);
  EXPECT_EQ(GmWalkGetState()->aboutFacePending, 1u);
  GmWalkUpdate(0.016f);
  const auto sent = Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].distance, 2.0f);
  EXPECT_NEAR(sent[0].dir[0], 0.0f, 1e-3f);
  EXPECT_NEAR(sent[0].dir[1], -1.0f, 1e-3f) << "toward the camera";
  EXPECT_TRUE(GmCamIsModeActive(4));
  // Reading the requests back pumps the client, which moves the clock.
  WaitUntil(facedMs, 400);
  GmWalkUpdate(0.4f);
  EXPECT_TRUE(GmCamIsModeActive(4));
  WaitUntil(facedMs, 600);
  GmWalkUpdate(0.2f);
  EXPECT_FALSE(GmCamIsModeActive(4)) << "500 ms after the about face";

  // Without double taps the second press is a press.
  GmWalkSetDoubleTap(false);
  Down(173);
  Up(173);
  Down(173);
  EXPECT_EQ(GmWalkGetState()->autoRun, 0u);
  EXPECT_EQ(GmWalkGetState()->forward, 1u);
}

TEST_F(WalkTest, OtherKeysAndAStoppedStateAreLeftAlone) {
  u32 handled = 7;
  GmWalkKeyDown(128, &handled);
  EXPECT_EQ(handled, 0u);
  GmWalkKeyUp(164, &handled);
  EXPECT_EQ(handled, 0u);
  GmWalkStop();
  Down(173);
  GmWalkUpdate(0.016f);
  const float point[2] = {0, 0};
  GmWalkMousePress(point);
  EXPECT_TRUE(Requests().empty()) << "stopped: nothing moves";
  EXPECT_EQ(GmWalkGetState()->mouse, 0u);
}

TEST_F(WalkTest, SteeringWalksRelativeToTheViewAtMostEvery16Ms) {
  // Up on the steering vector is the camera's way (north), right is east;
  // the targets lie 768 units on (the fast square root's error aside).
  const float up[2] = {0, 1}, right[2] = {1, 0}, none[2] = {0, 0};
  GmWalkSetSteer(up);
  GmWalkUpdate(0.016f);
  EXPECT_TRUE(GmCamIsModeActive(3));
  const AgentPoint first = GmWalkGetState()->target;
  EXPECT_NEAR(first.x, 0.0f, 1.0f);
  EXPECT_NEAR(first.y, 768.0f, 4.0f);
  GmWalkSetSteer(right);
  Wait(15);
  GmWalkUpdate(0.015f);
  EXPECT_EQ(GmWalkGetState()->target.y, first.y) << "within 16 ms of the last request";
  Wait(1);
  GmWalkUpdate(0.001f);
  EXPECT_NEAR(GmWalkGetState()->target.x, 768.0f, 4.0f);
  EXPECT_NEAR(GmWalkGetState()->target.y, 0.0f, 1.0f);
  const auto sent = Requests();
  ASSERT_FALSE(sent.empty());
  EXPECT_NEAR(sent.back().dir[0], 1.0f, 1e-3f);
  // Letting go: a stop, the camera mode released.
  GmWalkSetSteer(none);
  GmWalkUpdate(0.016f);
  const auto stop = Requests();
  ASSERT_EQ(stop.size(), 1u);
  EXPECT_EQ(stop[0].id, u32(CHARMSG_SEND_STOP));
  EXPECT_FALSE(GmCamIsModeActive(3));
}

// The walking keys through the real key routing: a physical key remapped
// to a walking action reaches the bound frame without the focus, and the
// action counts as held while that key is down.
// The core actions' approach of a target that cannot be acted on (a
// gadget, the dead) walks there while walking runs, and does nothing once
// it stopped.
TEST_F(WalkTest, TheCoreActionsApproachWalksToTheTarget) {
  constexpr u32 GADGET = 30;
  // Gadget agents as the gadget client would make them.
  AgentRegisterDef(AGENT_KIND_GADGET, &AgentTest::RecordingFactory);
  ASSERT_EQ(Send(AgentMsgAdd{AGENT_ADD, GADGET, AGENT_KIND_GADGET, 0, {0, 300, 0}, {1, 0}, 0.0f, 0}),
            1);
  ManagerAddAgent(new AvTest::CTestView(GADGET, AV_KIND_GADGET));
  GmCoreActionDoWorld(WORLD_ACTION_INTERACT, GADGET, 1);
  const auto sent = Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, u32(CHARMSG_SEND_MOVE_TO_POINT));
  EXPECT_FLOAT_EQ(sent[0].point[0], 0.0f);
  EXPECT_FLOAT_EQ(sent[0].point[1], 300.0f);
  GmWalkStop();
  AvTest::Place(GADGET, 200, 300);
  GmCoreActionDoWorld(WORLD_ACTION_INTERACT, GADGET, 1);
  EXPECT_TRUE(Requests().empty()) << "walking stopped";
  GmWalkStart(PLAYER);
  AgentRegisterDef(AGENT_KIND_GADGET, nullptr);
}

class WalkKeyTest : public frameinput::FrameInputTest {};

TEST_F(WalkKeyTest, RemappedWalkingKeysReachTheBoundFrame) {
  const u32 view = Make(0, 10, 10, 100, 100);
  u32 table[117];
  FrameGetKeyRemap(117, table);
  table[frameinput::KEY_A] = GMWALK_KEY_STRAFE_MINUS;
  FrameSetKeyRemap(117, table);
  GmWalkAddKeyBindings(view);
  frameinput::Log().clear();
  Key(frameinput::SCAN_A, false);
  const std::vector<frameinput::Got> down = {{view, FRAME_MSG_KEY_DOWN, GMWALK_KEY_STRAFE_MINUS}};
  EXPECT_EQ(Of(FRAME_MSG_KEY_DOWN), down);
  EXPECT_TRUE(GmWalkIsActionKeyDown(GMWALK_KEY_STRAFE_MINUS));
  EXPECT_FALSE(GmWalkIsActionKeyDown(GMWALK_KEY_STRAFE_PLUS));
  Key(frameinput::SCAN_A, true);
  EXPECT_FALSE(GmWalkIsActionKeyDown(GMWALK_KEY_STRAFE_MINUS));
}

// A flat map 6144 units square; the view looks down at (500, 500) from the
// south, so the centre of the screen is on the ground there.
class WalkHoldTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(CamTest::LoadTerrainMap(2, 2, [](u32, u32) { return 0.0f; }), nullptr);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-10000, -10000, 10000, 10000}, 10000);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {500, 0, -1000}, {500, 500, 0}, {0, 0, -1});
  }
};

TEST_F(WalkHoldTest, APressWalksToThePointAndAHoldFollowsTheCursor) {
  const float centre[2] = {0, 0};
  AgentPoint hit;
  ASSERT_TRUE(GmWalkCastPoint(centre, &hit));
  EXPECT_NEAR(hit.x, 500.0f, 1.0f);
  EXPECT_NEAR(hit.y, 500.0f, 1.0f);

  // A short press: only the walk to the point. (The server is read only
  // after the timed steps: reading it runs the client's clock on.)
  GmWalkMousePress(centre);
  Wait(749);
  GmWalkUpdate(0.749f);
  GmWalkMouseRelease();
  GmWalkUpdate(0.016f);
  auto sent = Requests();
  ASSERT_EQ(sent.size(), 1u) << "released before 750 ms";
  EXPECT_EQ(sent[0].id, u32(CHARMSG_SEND_MOVE_TO_POINT));
  EXPECT_NEAR(sent[0].point[0], 500.0f, 1.0f);
  EXPECT_NEAR(sent[0].point[1], 500.0f, 1.0f);
  EXPECT_FALSE(GmCamIsModeActive(6));

  // Held: after 750 ms the character walks toward the cursor, re-aimed
  // every 100 ms while the cursor moves.
  const float left[2] = {-0.5f, 0};
  const float right[2] = {0.5f, 0};
  GmWalkMousePress(left);
  Wait(750);
  GmWalkUpdate(0.75f);
  EXPECT_TRUE(GmCamIsModeActive(6));
  const AgentPoint aimed = GmWalkGetState()->target;
  GmWalkMouseMove(right);
  Wait(99);
  GmWalkUpdate(0.099f);
  EXPECT_EQ(GmWalkGetState()->target.x, aimed.x) << "within 100 ms";
  Wait(1);
  GmWalkUpdate(0.001f);
  EXPECT_GT(GmWalkGetState()->target.x, aimed.x) << "re-aimed to the right";
  // The server hears the newest aim (a queued move gives way to the next).
  sent = Requests();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().id, u32(CHARMSG_SEND_MOVE_DIR));
  const AgentPoint target = GmWalkGetState()->target;
  EXPECT_LT(AngleError(Angle(sent.back().dir), std::atan2(target.y, target.x)), 0.01f);
  // Letting go ends the hold walk: a stop, and the camera mode goes.
  GmWalkMouseRelease();
  sent = Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, u32(CHARMSG_SEND_STOP));
  EXPECT_FALSE(GmCamIsModeActive(6));
}

TEST_F(WalkHoldTest, ClickToMoveWalksToTheGroundAndMissesQuietly) {
  const float centre[2] = {0, 0};
  GmWalkClickToMove(centre);
  auto sent = Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NEAR(sent[0].point[1], 500.0f, 1.0f);
  // A point that is no number misses; so does every point without a map.
  const float nan[2] = {NAN, 0};
  GmWalkClickToMove(nan);
  MapDestroy();
  GmWalkClickToMove(centre);
  GmWalkMoveToMissionEntry(0);
  EXPECT_TRUE(Requests().empty());
}

}  // namespace

}  // namespace gmwalk_test
