#include "game/ui/game/map/gmmapcamera.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/ui/game/context/gmcontext.h"

namespace {

class GmMapCameraTest : public ::testing::Test {
 protected:
  void SetUp() override { GmContextCreate(); }
  void TearDown() override { GmContextDestroy(); }
};

TEST_F(GmMapCameraTest, WheelClampsZoomAndCentre) {
  struct Case {
    const char* name;
    float startZoom;
    s32 wheel;
    float zoom;
    GmMapPoint centre;  // the target (50, 50) re-clamped at the new zoom
  };
  // Bounds 1000 x 1000 seen through 400 x 400 pixels.
  const Case cases[] = {
      {"to 0.5: clamps to 1", 2, -360, 1, {200, 200}},
      {"to 4: clamps to 3.5", 2, 480, 3.5f, {400 / 3.5f / 2, 400 / 3.5f / 2}},
      {"one step in", 1, 240, 2, {100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GmContextGet()->mapZoom = c.startZoom;
    CMapCamera camera(false);
    camera.SetSize(400, 400);
    camera.SetBounds({0, 0, 1000, 1000});
    camera.SetZoom(3.5f);
    camera.SetCentre({50, 50}, true);
    GmContextGet()->mapZoom = c.startZoom;
    camera.Wheel(c.wheel);
    EXPECT_FLOAT_EQ(GmContextGet()->mapZoom, c.zoom);
    EXPECT_FLOAT_EQ(camera.View().zoom, c.zoom);
    EXPECT_NEAR(camera.GetCentre().x, c.centre.x, 1e-3);
    EXPECT_NEAR(camera.GetCentre().y, c.centre.y, 1e-3);
  }
}

TEST_F(GmMapCameraTest, CentreStaysInsideBounds) {
  struct Case {
    const char* name;
    GmMapRect bounds;
    GmMapPoint asked;
    GmMapPoint centre;
  };
  // 400 x 300 pixels at zoom 1.
  const Case cases[] = {
      {"inside", {0, 0, 1000, 1000}, {500, 500}, {500, 500}},
      {"past the left and top", {0, 0, 1000, 1000}, {10, 10}, {200, 150}},
      {"past the right and bottom", {0, 0, 1000, 1000}, {990, 990}, {800, 850}},
      {"view wider than the bounds: no sideways pan", {0, 0, 300, 1000}, {10, 500}, {150, 500}},
      {"view wider, asked far right", {0, 0, 300, 1000}, {900, 500}, {150, 500}},
      {"view taller than the bounds", {0, 0, 1000, 200}, {500, 0}, {500, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GmContextGet()->mapZoom = 1;
    CMapCamera camera(false);
    camera.SetSize(400, 300);
    camera.SetBounds(c.bounds);
    camera.SetCentre(c.asked, true);
    EXPECT_FLOAT_EQ(camera.GetCentre().x, c.centre.x);
    EXPECT_FLOAT_EQ(camera.GetCentre().y, c.centre.y);
  }
}

TEST_F(GmMapCameraTest, FixedCameraShowsTheMissionAtZoomOne) {
  GmContextGet()->mapZoom = 3;
  CMapCamera camera(true);
  camera.SetSize(100, 100);
  camera.SetBounds({0, 0, 1000, 1000});
  camera.SetMissionRect({100, 200, 300, 400});
  camera.SetCentre({900, 900}, false);
  EXPECT_FLOAT_EQ(camera.View().zoom, 1);
  EXPECT_FLOAT_EQ(camera.GetCentre().x, 200);
  EXPECT_FLOAT_EQ(camera.GetCentre().y, 300);
  camera.Wheel(480);
  EXPECT_FLOAT_EQ(GmContextGet()->mapZoom, 3);
}

// An inset partly off the screen shows only its part on the screen: the
// visible size shrinks and the centre follows that part, so each map pixel
// stays where it was on the screen. The screen is 800 x 600 (y up).
TEST_F(GmMapCameraTest, FixedCameraShrinksToThePartOnScreen) {
  struct Case {
    const char* what;
    float rect[4];  // left, bottom, right, top
    float width, height, cx, cy;
  };
  const Case cases[] = {
      {"all on screen", {100, 100, 300, 300}, 200, 200, 200, 300},
      {"cut on the left", {-50, 100, 150, 300}, 150, 200, 225, 300},
      {"cut on the right", {700, 100, 900, 300}, 100, 200, 150, 300},
      {"cut at the bottom", {100, -80, 300, 120}, 200, 120, 200, 260},
      {"cut at the top", {100, 500, 300, 700}, 200, 100, 200, 350},
      {"cut on two sides", {-100, 500, 100, 700}, 100, 100, 250, 350},
      {"wholly off: the whole frame", {900, 100, 1100, 300}, 200, 200, 200, 300},
  };
  const float screen[2] = {800, 600};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMapCamera camera(true);
    camera.SetSize(200, 200);
    camera.SetBounds({0, 0, 1000, 1000});
    camera.SetMissionRect({100, 200, 300, 400});
    camera.SetCentre({0, 0}, true);
    camera.AdjustVisible(c.rect, screen);
    const GmMapCamera& v = camera.View();
    EXPECT_FLOAT_EQ(v.width, c.width);
    EXPECT_FLOAT_EQ(v.height, c.height);
    EXPECT_FLOAT_EQ(v.centre.x, c.cx);
    EXPECT_FLOAT_EQ(v.centre.y, c.cy);
    // The mission's middle keeps its screen place (left + 100, bottom + 100),
    // and the target stays the mission's middle.
    const float screenX = std::max(c.rect[0], 0.0f) + (200 - (v.centre.x - v.width / 2));
    EXPECT_FLOAT_EQ(screenX, c.rect[0] + 100) << "x";
    EXPECT_FLOAT_EQ(camera.GetTarget().x, 200);
    // The mouse spans the whole frame: its middle is the mission's.
    const GmMapPoint middle = GmMapScreenToMap(v, 0, 0);
    EXPECT_FLOAT_EQ(middle.x, 200);
    EXPECT_FLOAT_EQ(middle.y, 300);
    EXPECT_FLOAT_EQ(GmMapScreenToMap(v, -1, 1).x, 100) << "the frame's upper left";
    EXPECT_FLOAT_EQ(GmMapScreenToMap(v, -1, 1).y, 200);
    // A layout starts over with the whole frame.
    camera.SetSize(200, 200);
    EXPECT_FLOAT_EQ(camera.View().width, 200);
    EXPECT_FLOAT_EQ(camera.View().centre.x, 200);
  }
  // A following camera keeps its whole size.
  GmContextGet()->mapZoom = 1;
  CMapCamera following(false);
  following.SetSize(200, 200);
  following.SetBounds({0, 0, 1000, 1000});
  following.SetCentre({500, 500}, true);
  const float rect[4] = {-50, 100, 150, 300};
  following.AdjustVisible(rect, screen);
  EXPECT_FLOAT_EQ(following.View().width, 200);
  EXPECT_FLOAT_EQ(following.View().centre.x, 500);
}

TEST_F(GmMapCameraTest, SmoothedCentreEasesToTarget) {
  GmContextGet()->mapZoom = 1;
  CMapCamera camera(false);
  camera.SetSize(100, 100);
  camera.SetBounds({0, 0, 1000, 1000});
  camera.SetCentre({100, 100}, true);
  camera.SetCentre({500, 100}, false);
  EXPECT_FLOAT_EQ(camera.GetCentre().x, 100);
  camera.Advance(0.5f);
  EXPECT_GT(camera.GetCentre().x, 100);
  EXPECT_LT(camera.GetCentre().x, 500);
  for (int i = 0; i < 100; ++i)
    camera.Advance(0.1f);
  EXPECT_NEAR(camera.GetCentre().x, 500, 1);
}

// The player walks on after the player panned the map: the camera waits,
// then follows again.
TEST_F(GmMapCameraTest, FollowWaitsAfterAPan) {
  struct Case {
    const char* name;
    bool observer;
    float waited;
    bool follows;
  };
  const Case cases[] = {
      {"0.9 s after a pan", false, 0.9f, false},
      {"1.1 s after a pan", false, 1.1f, true},
      {"observer 5.9 s after a pan", true, 5.9f, false},
      {"observer 6.1 s after a pan", true, 6.1f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GmContextGet()->mapZoom = 1;
    CMapCamera camera(false);
    camera.SetSize(100, 100);
    camera.SetBounds({0, 0, 10000, 10000});
    camera.SetCentre({500, 500}, true);
    GmMapFollow follow;
    follow.last = {500, 500};
    GmMapPoint player{500, 500};
    // A pan while the player walks.
    for (int i = 0; i < 3; ++i) {
      player.x += 1;
      GmMapFollowStep(&camera, &follow, player, 0.1f, true, c.observer);
    }
    camera.SetCentre({2000, 2000}, true);  // where the pan left the view
    // The player walks on, far outside the view, in steps of 0.1 s.
    const int steps = int(c.waited / 0.1f + 0.5f);
    for (int i = 0; i < steps; ++i) {
      player.x += 1;
      GmMapFollowStep(&camera, &follow, player, 0.1f, false, c.observer);
    }
    const bool followed = camera.GetTarget().x != 2000;
    EXPECT_EQ(followed, c.follows);
    if (c.follows) {
      EXPECT_FLOAT_EQ(camera.GetTarget().x, player.x);
    }
  }
}

TEST_F(GmMapCameraTest, ObserverFollowedOnlyNearTheEdge) {
  struct Case {
    GmMapPoint player;
    bool follows;
  };
  // 400 x 400 around (500, 500): margin 50, so the inner square is 350..650.
  const Case cases[] = {{{600, 600}, false}, {{660, 500}, true}, {{500, 340}, true}};
  for (const Case& c : cases) {
    GmContextGet()->mapZoom = 1;
    CMapCamera camera(false);
    camera.SetSize(400, 400);
    camera.SetBounds({0, 0, 10000, 10000});
    camera.SetCentre({500, 500}, true);
    GmMapFollow follow;
    follow.last = c.player;
    GmMapFollowStep(&camera, &follow, c.player, 0, false, true);
    EXPECT_EQ(camera.GetTarget().x != 500 || camera.GetTarget().y != 500, c.follows)
        << c.player.x << "," << c.player.y;
  }
}

}  // namespace
