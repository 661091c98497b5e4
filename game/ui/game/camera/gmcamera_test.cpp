// The camera object: mode requests and the controller kinds they select,
// the view read-out's vertical-line guard, the own-character fade, first
// person by zooming, the orbit's stop at the first input, the shakes and the
// free camera's keys, with agent views over a generated terrain loaded
// through the map.
#include "game/ui/game/camera/gmcamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/agentview/avtest_util.h"
#include "game/ui/game/camera/camtest_util.h"
#include "game/ui/game/camera/gmcamctl.h"

namespace {

class CameraTest : public AvTest::AgentViewTest {
 protected:
  void SetUp() override {
    AgentViewTest::SetUp();
    ASSERT_NE(CamTest::LoadTerrainMap(2, 2, [](u32, u32) { return 0.0f; }), nullptr);
    GmViewInitCamera();
    GmCamGetShared()->firstPerson = false;
    GmCamGetShared()->firstPersonSum = 0.0f;
  }
  void TearDown() override {
    GmCamReset();
    MapDestroy();
    AgentViewTest::TearDown();
  }
  void Frames(u32 count, float dt = 0.05f) {
    float eye[3] = {}, look[3] = {}, fov = 0;
    for (u32 i = 0; i < count; ++i) {
      AvUpdate(dt);
      GmCamUpdate(dt, eye, look, &fov);
    }
  }
};

TEST_F(CameraTest, ModeRequestsSelectKindsByPriority) {
  struct Step {
    u32 mode;
    bool on;
    u32 kind;
  } steps[] = {
      {3, true, 4},    // behind
      {1, true, 2},    // orbit wins over behind
      {1, false, 4},   // back to behind
      {3, false, 0},   // nothing: follow
      {5, true, 0},    // mode 5 never selects a controller
      {9, true, 0},    // nor does 9
      {2, true, 3},    // the free camera wins over everything
      {8, true, 3},
      {2, false, 8},
  };
  for (const Step& s : steps) {
    GmCamSetModeActive(s.mode, s.on);
    EXPECT_EQ(GmCamGetControllerKind(), s.kind) << s.mode << " " << s.on;
    EXPECT_EQ(GmCamIsModeActive(s.mode), s.on);
  }
  GmCamReset();
  EXPECT_FALSE(GmCamIsModeActive(5)) << "a reset drops every request";
  EXPECT_EQ(GmCamGetControllerKind(), 0u);
}

TEST_F(CameraTest, AModeThatKeepsTheKindKeepsTheController) {
  AddView(5, 1000, 1000);
  GmCamSetAgent(5);
  GmCamSetModeActive(6, true);
  CCamController* facing = GmCamGetController();
  ASSERT_NE(facing, nullptr);
  GmCamState* s = GmCamGetState();
  Frames(5);
  s->yawTarget = 1.0f;
  s->distanceTarget = 300.0f;
  for (u32 mode : {4u, 5u, 9u}) {
    GmCamSetModeActive(mode, true);
    EXPECT_EQ(GmCamGetController(), facing) << mode;
    EXPECT_EQ(s->yawTarget, 1.0f) << mode << ": the state is not set up again";
  }
  GmCamSetModeActive(6, false);  // 4 (heading) now wins: rebuilt
  EXPECT_EQ(GmCamGetControllerKind(), 5u);
  EXPECT_NE(dynamic_cast<CCamControllerHeading*>(GmCamGetController()), nullptr);
}

// The keyboard's rotation velocity turns the view every frame until
// walking reports that keyboard turning stopped.
TEST_F(CameraTest, ClearingTheTurnStateStopsTheKeyboardRotation) {
  AddView(5, 1000, 1000);
  GmCamSetAgent(5);
  Frames(2);
  GmCamState* s = GmCamGetState();
  const float velocity[2] = {1.0f, 0.0f};
  GmCamSetRotateVelocity(velocity);
  const float before = s->yawTarget;
  Frames(1);
  EXPECT_NE(s->yawTarget, before) << "turned by the velocity";
  GmCamClearTurnState();
  const float after = s->yawTarget;
  Frames(3);
  EXPECT_EQ(s->yawTarget, after);
}

TEST_F(CameraTest, WithoutAnAgentTheOutputsStayAsTheCallerSetThem) {
  GmCamSetModeActive(1, true);  // orbit, but no agent: a follow controller that cannot update
  ASSERT_NE(GmCamGetController(), nullptr);
  float eye[3] = {7, 8, 9}, look[3] = {1, 2, 3}, fov = 0.5f;
  GmCamUpdate(0.05f, eye, look, &fov);
  EXPECT_EQ(eye[0], 7.0f);
  EXPECT_EQ(look[2], 3.0f);
  EXPECT_EQ(fov, 0.5f);
}

TEST_F(CameraTest, AVerticalViewLineGivesThePreviousView) {
  GmCamState* s = GmCamGetState();
  struct Case {
    float eye[3], look[3], expectedEye[3], expectedLook[3];
  } cases[] = {
      {{5, 5, -100}, {5, 5, 0}, {1, 1, 1}, {0, 0, 0}},      // right after a reset
      {{0, 5, -100}, {5, 5, 0}, {0, 5, -100}, {5, 5, 0}},   // a good view is kept
      {{9, 9, -300}, {9, 9, 10}, {0, 5, -100}, {5, 5, 0}},  // and given back
  };
  for (const Case& c : cases) {
    for (u32 i = 0; i < 3; ++i) {
      s->eye.current[i] = c.eye[i];
      s->lookAt.current[i] = c.look[i];
    }
    float eye[3], look[3], fov;
    GmCamGetView(eye, look, &fov);
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_EQ(eye[i], c.expectedEye[i]) << i;
      EXPECT_EQ(look[i], c.expectedLook[i]) << i;
    }
  }
}

TEST(CameraFade, OwnCharacterFadesBetweenSixtyFiveAndFiftyFive) {
  struct Case {
    float distance;
    u8 opacity;
  } cases[] = {{0.0f, 0}, {55.0f, 0}, {60.0f, 128}, {62.5f, 191}, {65.0f, 255}, {400.0f, 255}};
  for (const Case& c : cases)
    EXPECT_EQ(GmCamFadeOpacity(c.distance * c.distance), c.opacity) << c.distance;
  EXPECT_EQ(GmCamFadeOpacity(__builtin_huge_valf()), 255);
  EXPECT_EQ(GmCamFadeOpacity(__builtin_nanf("")), 255);
}

TEST_F(CameraTest, ZoomingToTwentyFiveEntersFirstPersonAndThreeQuickClicksLeave) {
  AddView(5, 1000, 1000);
  GmCamSetAgent(5);
  Frames(2);
  GmCamState* s = GmCamGetState();
  for (int i = 0; i < 3; ++i)
    GmCamInputWheel(1);
  EXPECT_FALSE(GmCamGetShared()->firstPerson) << "at 118.75";
  GmCamInputWheel(1);
  EXPECT_EQ(s->distanceTarget, 25.0f);
  EXPECT_TRUE(GmCamGetShared()->firstPerson);
  Frames(2);
  EXPECT_LE(s->distanceTarget, 2.0f) << "first-person limits";

  // Slow clicks out (one every 2.5 s) decay and never leave.
  for (int i = 0; i < 4; ++i) {
    GmCamInputWheel(-1);
    Frames(50);
  }
  EXPECT_TRUE(GmCamGetShared()->firstPerson);

  for (int i = 0; i < 3; ++i)
    GmCamInputWheel(-1);
  Frames(20);
  EXPECT_FALSE(GmCamGetShared()->firstPerson);
  EXPECT_EQ(s->distanceTarget, 25.0f) << "settles at the normal minimum";
  EXPECT_EQ(s->minDistance, 25.0f);
}

TEST_F(CameraTest, OrbitStopsAtTheFirstInput) {
  AddView(5, 1000, 1000);
  GmCamSetAgent(5);
  Frames(2);
  struct Case {
    const char* what;
    void (*input)();
  } cases[] = {
      {"wheel", [] { GmCamInputWheel(1); }},
      {"drag", [] {
         const float v[2] = {10, 0};
         GmCamInputDrag(4, v);
       }},
  };
  for (const Case& c : cases) {
    GmCamSetModeActive(1, true);
    auto* orbit = dynamic_cast<CCamControllerOrbit*>(GmCamGetController());
    ASSERT_NE(orbit, nullptr) << c.what;
    EXPECT_EQ(GmCamGetState()->pitchManual, 0u);
    const float yaw0 = GmCamGetState()->yawTarget;
    Frames(10);
    EXPECT_NE(GmCamGetState()->yawTarget, yaw0) << c.what << ": turning";
    c.input();
    EXPECT_FALSE(orbit->IsRotating()) << c.what;
    EXPECT_EQ(GmCamGetState()->pitchManual, 1u);
    const float yaw1 = GmCamGetState()->yawTarget;
    Frames(10);
    EXPECT_EQ(GmCamGetState()->yawTarget, yaw1) << c.what << ": stopped for good";
    GmCamSetModeActive(1, false);
    EXPECT_EQ(GmCamGetState()->minDistance, 25.0f) << "restored on leaving";
  }
}

TEST_F(CameraTest, FollowTracksATeleportedAgentAtOnce) {
  AddView(5, 1000, 1000);
  GmCamSetAgent(5);
  Frames(100);
  float eye0[3], look0[3], fov;
  GmCamGetView(eye0, look0, &fov);
  AvTest::Place(5, 1500, 1000);
  Frames(1);
  float eye[3], look[3];
  GmCamGetView(eye, look, &fov);
  EXPECT_NEAR(look[0] - look0[0], 500.0f, 0.5f);
  EXPECT_NEAR(eye[0] - eye0[0], 500.0f, 1.0f);
}

// The offset a shake adds to the view read-out: the same for the eye and
// the look-at point.
void ShakeOffset(float out[3]) {
  float eye[3], look[3], fov;
  GmCamGetView(eye, look, &fov);
  const GmCamState* s = GmCamGetState();
  for (u32 i = 0; i < 3; ++i) {
    out[i] = eye[i] - s->eye.current[i];
    EXPECT_NEAR(look[i] - s->lookAt.current[i], out[i], 1e-3f) << i;
  }
}

float Length(const float v[3]) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

TEST_F(CameraTest, ShakesMoveEyeAndLookAtAlikeAndEndWithTheirTime) {
  AddView(5, 1000, 1000);
  GmCamSetAgent(5);
  Frames(40);
  struct Case {
    const char* what;
    void (*start)();
    float bound;     // no offset coordinate beyond this
    float maxStep;   // largest change between read-outs 0.01 s apart
  } cases[] = {
      {"jitter", [] { GmCamShakeJitter(10.0f, 0.5f); }, 5.0f, 1e9f},
      {"smooth", [] { GmCamShakeSmooth(10.0f, 0.2f, 0.5f); }, 10.0f, 1.5f},
  };
  for (const Case& c : cases) {
    c.start();
    float previous[3];
    ShakeOffset(previous);
    float largest = 0.0f, largestStep = 0.0f;
    for (u32 i = 0; i < 40; ++i) {  // 0.4 s of the 0.5
      Frames(1, 0.01f);
      float offset[3], step[3];
      ShakeOffset(offset);
      for (u32 k = 0; k < 3; ++k) {
        EXPECT_LE(std::fabs(offset[k]), c.bound) << c.what;
        step[k] = offset[k] - previous[k];
        previous[k] = offset[k];
      }
      largest = std::max(largest, Length(offset));
      largestStep = std::max(largestStep, Length(step));
    }
    EXPECT_GT(largest, 0.5f) << c.what << ": it shakes";
    EXPECT_LT(largestStep, c.maxStep) << c.what;
    Frames(12, 0.01f);
    float after[3];
    ShakeOffset(after);
    EXPECT_EQ(Length(after), 0.0f) << c.what << ": over after its time";
  }
}

TEST(CameraFreeKeys, APressSetsItsBitAndClearsTheOpposite) {
  GmCamShared* shared = GmCamGetShared();
  shared->freeKeys = 0;
  shared->freeSpeedFactor = 1.0f;
  struct Step {
    bool down;
    u32 key, bits, handled;
  } steps[] = {
      {true, 87, 0x1, 1},    {true, 83, 0x2, 1},     // back clears forward
      {false, 83, 0x0, 1},   {true, 65, 0x4, 1},     {true, 68, 0x8, 1},
      {true, 27, 0x18, 1},   {true, 26, 0x28, 1},    // down clears up
      {true, 0, 0x68, 0},    {false, 0, 0x28, 0},    // print: never handled
      {true, 81, 0xA8, 1},   {true, 69, 0x128, 1},   {true, 50, 0x328, 1},
      {true, 90, 0x528, 1},  {false, 90, 0x128, 1},  {false, 69, 0x28, 1},
      {false, 26, 0x8, 1},   {false, 68, 0x0, 1},    {false, 87, 0x0, 1},
      {true, 91, 0x0, 0},    {false, 91, 0x0, 0},    {true, 200, 0x0, 0},
      {true, 7, 0x0, 1},     {false, 7, 0x0, 0},     {true, 8, 0x0, 1},
  };
  for (const Step& s : steps) {
    u32 handled = 0;
    if (s.down) {
      GmCamFreeKeyDown(s.key, &handled);
    } else {
      GmCamFreeKeyUp(s.key, &handled);
    }
    EXPECT_EQ(shared->freeKeys, s.bits) << s.key << (s.down ? " down" : " up");
    EXPECT_EQ(handled, s.handled) << s.key << (s.down ? " down" : " up");
  }
  EXPECT_FLOAT_EQ(shared->freeSpeedFactor, 1.0f) << "7 slows by 0.75, 8 undoes it";
  u32 handled = 0;
  GmCamFreeKeyDown(7, &handled);
  GmCamFreeKeyDown(7, &handled);
  EXPECT_FLOAT_EQ(shared->freeSpeedFactor, 0.5625f);
  shared->freeSpeedFactor = 1.0f;
}

}  // namespace
