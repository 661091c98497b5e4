// The camera state step over generated terrain loaded through the map:
// tension easing, the pitch-manual distance limit, the ceiling at z = -20,
// the 500-unit jump, the terrain pitch and the terrain sphere.
#include "game/ui/game/camera/gmcamstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "game/ui/game/camera/camtest_util.h"

namespace {

std::atomic<u64> s_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  ++s_allocations;
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
// The no-throw form too (std::stable_sort's buffer uses it): left to the
// library, or to the address sanitizer's runtime, it would hand blocks of
// its own allocator to the free below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++s_allocations;
  return std::malloc(size ? size : 1);
}
// The replaced operators pair malloc with free; g++ sees only a pointer
// from new reaching free where it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr float FLAT = -100.0f;  // the plain lies 100 units up

// A 2 x 2 chunk map (6144 square): a plain at FLAT; vertex column 40
// (x = 3840) is a wall 1000 high for the rows 20..40 (y 2304..4224).
class CamStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> log;
    map = CamTest::LoadTerrainMap(2, 2, [](u32 x, u32 y) {
      return x == 40 && y >= 20 && y <= 40 ? -1000.0f : FLAT;
    }, &log);
    ASSERT_NE(map, nullptr);
    for (const std::string& line : log)
      ADD_FAILURE() << line;
    GmCamStateReset(&state, 1.3089970f);
  }
  void TearDown() override { MapDestroy(); }

  void Step(float dt, float tension, const float target[3]) {
    const float facing[2] = {1.0f, 0.0f};
    GmCamStateUpdate(&state, dt, tension, target, facing, 1.0f);
  }

  MapContext* map = nullptr;
  GmCamState state;
};

TEST_F(CamStateTest, TensionSixEasesBackWhileOthersApplyAtOnce) {
  state.flags = GMCAM_FLAG_NO_TERRAIN | GMCAM_FLAG_NO_SIGHT;
  const float target[3] = {1000, 1000, FLAT};
  struct Case {
    float request, expected;
  } cases[] = {{3.0f, 3.0f}, {6.0f, 3.3f}, {6.0f, 3.57f}, {8.0f, 8.0f}, {6.0f, 7.8f}, {0.7f, 0.7f}};
  for (const Case& c : cases) {
    Step(0.1f, c.request, target);
    EXPECT_NEAR(state.tension, c.expected, 1e-4f) << c.request;
  }
}

TEST_F(CamStateTest, ManualNegativePitchKeepsTheEyeWithinSixtyBelow) {
  state.flags = GMCAM_FLAG_NO_TERRAIN | GMCAM_FLAG_NO_SIGHT;
  state.pitchManual = 1;
  state.pitch = state.pitchTarget = -0.5f;
  state.distance = state.distanceTarget = 400.0f;
  const float target[3] = {1000, 1000, -1000};
  Step(0.1f, 6.0f, target);
  EXPECT_NEAR(state.distance, 125.2f, 0.06f);  // 60 / 0.4794
  EXPECT_NEAR(state.eye.current[2] - state.lookAt.current[2], 60.0f, 0.01f) << "60 below";

  // The curve-driven pitch is never limited that way, and a far distance
  // target gives the far end's pitch.
  state.pitchManual = 0;
  state.distance = state.distanceTarget = 400.0f;
  Step(0.1f, 6.0f, target);
  EXPECT_EQ(state.distance, 400.0f);
  EXPECT_GT(state.pitchTarget, 0.0f);
  state.distanceTarget = 10.0f;  // below the near end: clamped to 25, near pitch
  Step(0.1f, 6.0f, target);
  EXPECT_FLOAT_EQ(state.pitchTarget, -0.3926991f);
}

TEST_F(CamStateTest, CeilingAtMinusTwentyMovesAllPointsAlike) {
  state.flags = GMCAM_FLAG_NO_TERRAIN | GMCAM_FLAG_NO_SIGHT;
  state.pitch = state.pitchTarget = 0.3f;
  state.distance = state.distanceTarget = 100.0f;
  const float high[3] = {1000, 1000, -10};  // look-at above the ceiling
  Step(0.1f, 6.0f, high);
  EXPECT_FLOAT_EQ(state.lookAt.current[2], -20.0f) << "pushed down to -20";

  // Eye 40 away at pitch -0.5 from z -30 would end at -10.8: everything
  // moves down by 9.18.
  GmCamStateReset(&state, 1.0f);
  state.pitch = state.pitchTarget = -0.5f;
  state.distance = state.distanceTarget = 40.0f;
  const float low[3] = {1000, 1000, -30};
  Step(0.1f, 6.0f, low);
  const float shift = -20.0f - (-30.0f + 40.0f * std::sin(0.5f));
  EXPECT_NEAR(state.eye.current[2], -20.0f, 1e-3f);
  EXPECT_NEAR(state.lookAt.current[2], -30.0f + shift, 1e-3f);
  EXPECT_LE(state.reverse.current[2], -20.0f + 1e-3f);
}

TEST_F(CamStateTest, TargetJumpsOfFiveHundredMoveEverythingAtOnce) {
  state.flags = GMCAM_FLAG_NO_TERRAIN | GMCAM_FLAG_NO_SIGHT;
  const float a[3] = {1000, 1000, -200};
  for (int i = 0; i < 200; ++i)
    Step(0.05f, 6.0f, a);
  const float eye0[3] = {state.eye.current[0], state.eye.current[1], state.eye.current[2]};
  struct Case {
    float dx;
    bool jumps;
  } cases[] = {{500.0f, true}, {499.0f, false}};
  for (const Case& c : cases) {
    GmCamState s = state;
    const float b[3] = {a[0] + c.dx, a[1], a[2]};
    const float facing[2] = {1, 0};
    GmCamStateUpdate(&s, 0.05f, 6.0f, b, facing, 1.0f);
    if (c.jumps) {
      EXPECT_NEAR(s.lookAt.current[0], b[0], 1e-3f);
      EXPECT_NEAR(s.eye.current[0], eye0[0] + c.dx, 1e-2f);
      EXPECT_NEAR(s.reverse.target[0], s.reverse.current[0], 1e-3f);
    } else {
      EXPECT_NEAR(s.lookAt.current[0], a[0] + c.dx * 0.5f, 1e-2f) << "eased at rate 10";
    }
  }
}

TEST_F(CamStateTest, TerrainSphereLiftsOnlyInsideTheMapAndAllocatesNothing) {
  struct Case {
    float p[3];
    float expectedZ;
    const char* what;
  } cases[] = {
      {{1000, 1000, FLAT + 10}, FLAT - 50, "in the ground: rests 50 above it"},
      {{1000, 1000, FLAT - 30}, FLAT - 50, "closer than 50: lifted"},
      {{1000, 1000, FLAT - 80}, FLAT - 80, "clear already"},
      {{0, 1000, FLAT + 10}, FLAT + 10, "on the west edge"},
      {{-5, 1000, FLAT + 10}, FLAT + 10, "outside"},
      {{1000, 6144, FLAT + 10}, FLAT + 10, "on the north edge"},
      {{3800, 3000, -900}, -1000 - 50 + 0.1f, "beside the wall: above its crest"},
  };
  for (const Case& c : cases) {
    float out[3];
    const u64 before = s_allocations.load();
    GmCamClearTerrainSphere(out, c.p, 50.0f);
    EXPECT_EQ(s_allocations.load(), before) << c.what;
    EXPECT_EQ(out[0], c.p[0]) << c.what;
    EXPECT_EQ(out[1], c.p[1]) << c.what;
    if (c.expectedZ < -1000.0f) {
      EXPECT_LT(out[2], -1000.0f) << c.what;
    } else {
      EXPECT_NEAR(out[2], c.expectedZ, 0.01f) << c.what;
    }
  }
}

// Once its profile lists have their room, a frame of the state step with
// every terrain clearance on (pitch both ways, sight line, sphere) makes no
// allocation, wherever the camera turns.
TEST_F(CamStateTest, TheStateStepAllocatesNothingOnceWarm) {
  state.pitchManual = 0;
  const float facing[2] = {1.0f, 0.0f};
  auto frames = [&](u32 count) {
    for (u32 i = 0; i < count; ++i) {
      state.yawTarget = float(i) * 0.7f;
      const float target[3] = {3000.0f + float(i) * 20.0f, 3000.0f, FLAT};
      GmCamStateUpdate(&state, 0.05f, 6.0f, target, facing, 1.0f);
    }
  };
  frames(40);
  const u64 before = s_allocations.load();
  frames(40);
  EXPECT_EQ(s_allocations.load(), before);
}

TEST_F(CamStateTest, SweptSphereContactsFaceEdgeOrNothing) {
  const float a[3] = {0, 0, 0}, b[3] = {100, 0, 0}, c[3] = {0, 100, 0};
  const float down[3] = {0, 0, 1};
  struct Case {
    float origin[4];
    u32 hit;
    float t;
  } cases[] = {
      {{10, 10, -200, 5}, 1, 195},   // onto the face
      {{10, 10, -200, 5}, 1, 195},   // (same again: no state kept)
      {{-3, 10, -200, 5}, 1, 200 - 4},  // the edge x = 0, 3 away: sqrt(25 - 9)
      {{-6, 10, -200, 5}, 0, 0},     // misses the edge by 1
      {{10, 10, 3, 5}, 0, 0},        // starts inside the plane's reach
      {{10, 10, -200, 5}, 1, 195},
  };
  for (const Case& k : cases) {
    float t = -1;
    const u32 hit = MathSweepSphereTriangle(k.origin, down, 1000.0f, a, b, c, &t);
    // The triangle's normal must face the sphere: a, c, b has (b - a) x
    // (c - a) pointing up (negative z) for this winding.
    const u32 hit2 = MathSweepSphereTriangle(k.origin, down, 1000.0f, a, c, b, &t);
    EXPECT_EQ(hit | hit2, k.hit) << k.origin[0] << " " << k.origin[2];
    if (k.hit) {
      EXPECT_NEAR(t, k.t, 1e-3f) << k.origin[0];
    }
  }
}

// The profile starts at the look-at point; points within 25 units of it
// never raise the camera line. The plain is 80 units above the look-at
// (pushed to -20): the first profile point after the look-at raises the
// line when it lies 25 or more away.
TEST_F(CamStateTest, ProfilePointsCloserThanTwentyFiveNeverRaiseTheLine) {
  struct Case {
    float offset;  // from the look-at to the next vertex column
    float expectedPitch;
  } cases[] = {
      // r 10 skipped; r 106: h = -100 - 10.6 + 20 = -90.6, slope -0.855
      {10.0f, std::atan(90.6f / 106.0f)},
      // r 40: h = -100 - 4 + 20 = -84, slope -2.1
      {40.0f, std::atan(84.0f / 40.0f)},
  };
  for (const Case& c : cases) {
    const float L[3] = {960.0f - c.offset, 960.0f, -20.0f};
    const float dir[2] = {-1.0f, 0.0f};  // the eye lies toward +x
    const float pitch = GmCamClearTerrainPitch(&state, dir, 0.3f, 400.0f, L);
    EXPECT_NEAR(pitch, c.expectedPitch, 1e-3f) << c.offset;
  }
  // A line that clears the terrain keeps its pitch.
  const float high[3] = {960.0f - 10.0f, 960.0f, -400.0f};
  const float dir[2] = {-1.0f, 0.0f};
  EXPECT_EQ(GmCamClearTerrainPitch(&state, dir, 0.3f, 400.0f, high), 0.3f);
  state.flags = GMCAM_FLAG_NO_TERRAIN;
  EXPECT_EQ(GmCamClearTerrainPitch(&state, dir, 0.3f, 400.0f, high), 0.3f);
}

// The cut-scene camera's smooth moves: around the look-at point, keeping
// the distance, the short way round, and at once for jumps of 500.
TEST(CamEasing, OrbitSmoothingTurnsAroundThePivot) {
  const float pivot[3] = {100, 100, -50};
  auto at = [&](float yaw, float pitch, float d, float out[3]) {
    out[0] = pivot[0] + d * std::cos(pitch) * std::cos(yaw);
    out[1] = pivot[1] + d * std::cos(pitch) * std::sin(yaw);
    out[2] = pivot[2] + d * std::sin(pitch);
  };
  struct Case {
    const char* what;
    float fromYaw, toYaw, fromD, toD;
    float yaw, d;  // expected after dt 0.05 (half-way)
  } cases[] = {
      {"half-way round, same distance", 0.0f, 1.0f, 100, 100, 0.5f, 100},
      {"the short way through pi", 3.0f, -3.0f, 100, 100, 3.1415927f, 100},
      {"closing in", 0.5f, 0.5f, 200, 100, 0.5f, 150},
  };
  for (const Case& c : cases) {
    GmCamPoint p;
    at(c.fromYaw, 0.2f, c.fromD, p.current);
    std::copy(p.current, p.current + 3, p.target);
    float target[3], expected[3];
    at(c.toYaw, 0.2f, c.toD, target);
    at(c.yaw, 0.2f, c.d, expected);
    GmCamSmoothOrbitPoint(&p, 0.05f, target, pivot);
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_NEAR(p.current[i], expected[i], 0.01f) << c.what << " " << i;
      EXPECT_EQ(p.target[i], target[i]) << c.what;
    }
  }
  GmCamPoint p = {{0, 0, 0}, {0, 0, 0}};
  const float far[3] = {300, 400, 0};  // exactly 500 away
  GmCamSmoothOrbitPoint(&p, 0.05f, far, pivot);
  EXPECT_EQ(p.current[0], 300.0f) << "a jump of 500 is taken at once";
  EXPECT_EQ(p.current[1], 400.0f);

  float fov = 1.0f, fovTarget = 0.0f;
  GmCamSmoothScalar(&fov, &fovTarget, 0.05f, 2.0f);
  EXPECT_FLOAT_EQ(fov, 1.5f);
  EXPECT_EQ(fovTarget, 2.0f);
}

TEST(CamEasing, AnglesWrapAndLerpTheShortWay) {
  struct Case {
    float from, to, rate, dt, expected;
  } cases[] = {
      {0.0f, 1.0f, 5.0f, 0.1f, 0.5f},
      {3.0f, -3.0f, 10.0f, 1.0f, 6.2831855f - 3.0f},  // through pi, not through 0
      {-3.0f, 3.0f, 10.0f, 1.0f, 3.0f},
      {0.0f, 1.0f, 5.0f, 1.0f, 1.0f},  // clamped
      {20.0f, 20.0f, 0.0f, 1.0f, MathWrapAngle(20.0f)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(MathLerpAngle(c.from, c.to, c.rate, c.dt, nullptr), c.expected, 1e-4f)
        << c.from << " -> " << c.to;
  EXPECT_NEAR(MathWrapAngle(10.0f), 10.0f - 6.2831855f * 2, 1e-4f);
  EXPECT_NEAR(MathLerpClamped(0, 10, 3, 0.1f), 3.0f, 1e-5f);
}

// The adjusters on a bare state: wrap-around of the yaw by one turn, the
// pitch clamp at 0.3 pi with its changed flag set even when clamped, the
// distance limits, the persistent copy under its flag and the instant form.
TEST(CamAdjust, TargetsWrapClampAndReachThePersistentCopy) {
  enum Which { YAW, PITCH, DISTANCE };
  struct Case {
    const char* name;
    Which which;
    float start, delta;
    bool instant, persistent;
    float target;
  } cases[] = {
      {"yaw over pi wraps", YAW, 3.0f, 0.5f, false, false, -2.7831853f},
      {"yaw under -pi wraps", YAW, -3.0f, -0.5f, false, false, 2.7831853f},
      {"yaw within", YAW, 1.0f, 0.25f, true, true, 1.25f},
      {"pitch clamps high", PITCH, 0.9f, 0.1f, false, false, 0.9424779f},
      {"pitch clamps low", PITCH, -0.9f, -0.5f, true, true, -0.9424779f},
      {"pitch within", PITCH, 0.1f, 0.2f, false, false, 0.3f},
      {"distance to the maximum", DISTANCE, 800.0f, 500.0f, false, false, 900.0f},
      {"distance to the minimum", DISTANCE, 30.0f, -50.0f, true, true, 25.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GmCamState s;
    s.yaw = 0.5f;
    s.pitch = 0.0f;
    s.distance = 400.0f;
    s.pitchManual = 0;
    s.flags = c.persistent ? GMCAM_FLAG_PERSISTENT : 0;
    float* target = nullptr;
    float* current = nullptr;
    float persistent = 0.0f;
    switch (c.which) {
      case YAW:
        s.yawTarget = c.start;
        GmCamAdjustYaw(&s, c.delta, c.instant);
        target = &s.yawTarget, current = &s.yaw, persistent = s.m_persistentAngle;
        break;
      case PITCH:
        s.pitchTarget = c.start;
        GmCamAdjustPitch(&s, c.delta, c.instant);
        EXPECT_EQ(s.pitchManual, 1u) << "the pitch-changed flag";
        target = &s.pitchTarget, current = &s.pitch, persistent = s.persistentPitch;
        break;
      case DISTANCE:
        s.distanceTarget = c.start;
        GmCamAdjustDistance(&s, c.delta, c.instant);
        target = &s.distanceTarget, current = &s.distance, persistent = s.persistentDistance;
        break;
    }
    EXPECT_NEAR(*target, c.target, 1e-5f);
    if (c.instant) {
      EXPECT_EQ(*current, *target);
    }
    if (c.persistent) {
      EXPECT_EQ(persistent, *target);
    } else {
      EXPECT_NE(persistent, *target);
    }
  }
}

// Without the instant flag the current yaw moves only by a whole turn, so
// that the camera turns the short way; a direction sets the target by its
// angle.
TEST(CamAdjust, YawEasesTheShortWayAndFollowsADirection) {
  GmCamState s;
  s.yaw = 3.0f;
  s.yawTarget = 3.0f;
  GmCamAdjustYaw(&s, 0.5f, false);
  EXPECT_NEAR(s.yawTarget, -2.7831853f, 1e-5f);
  EXPECT_NEAR(s.yaw, 3.0f - 6.2831855f, 1e-5f) << "moved by 2 pi only";

  s.yaw = 0.1f;
  GmCamAdjustYaw(&s, 0.1f, false);
  EXPECT_NEAR(s.yaw, 0.1f, 1e-6f) << "near the target: untouched";

  const float west[2] = {-1.0f, 0.0f};
  s.yaw = -3.0f;
  GmCamSetYawFromDirection(&s, west);
  EXPECT_NEAR(s.yawTarget, 3.1415927f, 1e-5f);
  EXPECT_NEAR(s.yaw, -3.0f + 6.2831855f, 1e-5f);

  s.yaw = GMCAM_UNSET;
  GmCamSetYawFromDirection(&s, west);
  EXPECT_EQ(s.yaw, GMCAM_UNSET) << "an unset yaw stays unset";
}

}  // namespace
