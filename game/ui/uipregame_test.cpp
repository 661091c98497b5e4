// The pre-game screen: its camera's rules as tables (what each view lets
// the player move, the limits of distance and pitch, the login view's slow
// turn) and the screen itself in the real frame system under the UI state
// frame: which child stands in which view, the moves between them and the
// mouse in the login view.
#include "game/ui/uipregame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>

#include "base/rtl/time.h"
#include "game/ui/account/actdlglogin.h"
#include "game/ui/account/actfrlogin.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/uiapi.h"
#include "game/ui/uigolden_util.h"
#include "tools/content/contenttest_util.h"

namespace {

using namespace uigolden;

UiPregameCamera CameraIn(u32 view) {
  RandomSeed(1, 2);
  UiPregameCamera camera;
  UiPregameCameraInit(&camera);
  if (view != UI_PREGAME_VIEW_LOGIN)
    UiPregameCameraSetView(&camera, view);
  return camera;
}

TEST(UiPregameCamera, WhatEachViewLetsThePlayerMove) {
  struct Case {
    u32 view;
    bool yaw, pitch, zoom;
  };
  const Case cases[] = {{UI_PREGAME_VIEW_LOGIN, false, false, false},
                        {UI_PREGAME_VIEW_CREATE_BODY, true, false, false},
                        {UI_PREGAME_VIEW_CREATE_CLOSE, true, true, true},
                        {UI_PREGAME_VIEW_SELECT, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    UiPregameCamera camera = CameraIn(c.view);
    const UiPregameCamera before = camera;
    UiPregameCameraDrag(&camera, 100, 50, 4);  // turn and tilt
    EXPECT_EQ(camera.yaw.target != before.yaw.target, c.yaw);
    EXPECT_EQ(camera.pitch.target != before.pitch.target, c.pitch);
    UiPregameCameraDrag(&camera, 0, -0.01f, 2);  // zoom
    EXPECT_EQ(camera.distance.target != before.distance.target, c.zoom);
    const float distance = camera.distance.target;
    UiPregameCameraWheel(&camera, -120);
    EXPECT_EQ(camera.distance.target != distance, c.zoom) << "the wheel";
  }
}

TEST(UiPregameCamera, DistanceAndPitchStayWithinTheirLimits) {
  struct Case {
    float dy;
    u32 held;
    s32 wheel;
    float distance, pitch;
  };
  // Each row from the selection view at distance 100, pitch 0.019.
  const Case cases[] = {
      {-1, 2, 0, UI_PREGAME_DISTANCE_MAX, UI_PREGAME_PITCH_LOOK},     // zoom far out
      {1, 2, 0, UI_PREGAME_DISTANCE_MIN, UI_PREGAME_PITCH_LOOK},      // zoom far in
      {0, 0, -120 * 100, UI_PREGAME_DISTANCE_MAX, UI_PREGAME_PITCH_LOOK},
      {0, 0, 120 * 100, UI_PREGAME_DISTANCE_MIN, UI_PREGAME_PITCH_LOOK},
      {-100000, 4, 0, 100, UI_PREGAME_PITCH_MAX},                     // tilt up
      {100000, 4, 0, 100, UI_PREGAME_PITCH_MIN},                      // tilt down
  };
  for (const Case& c : cases) {
    UiPregameCamera camera = CameraIn(UI_PREGAME_VIEW_SELECT);
    UiPregameCameraDrag(&camera, 0, c.dy, c.held);
    if (c.wheel)
      UiPregameCameraWheel(&camera, c.wheel);
    EXPECT_FLOAT_EQ(camera.distance.target, c.distance) << c.dy << " " << c.wheel;
    EXPECT_FLOAT_EQ(camera.pitch.target, c.pitch) << c.dy << " " << c.wheel;
    for (int frame = 0; frame < 200; ++frame) {
      UiPregameCameraAdvance(&camera, 0.05f);
      ASSERT_GE(camera.distance.value, UI_PREGAME_DISTANCE_MIN);
      ASSERT_LE(camera.distance.value, UI_PREGAME_DISTANCE_MAX);
      ASSERT_GE(camera.pitch.value, UI_PREGAME_PITCH_MIN);
      ASSERT_LE(camera.pitch.value, UI_PREGAME_PITCH_MAX);
    }
    EXPECT_NEAR(camera.distance.value, c.distance, 0.01f);
  }
}

TEST(UiPregameCamera, TheLoginViewTurnsSlowlyAndWraps) {
  UiPregameCamera camera = CameraIn(UI_PREGAME_VIEW_LOGIN);
  UiPregameCameraAdvance(&camera, 10);
  EXPECT_NEAR(camera.yaw.value, 0.1f, 1e-4f) << "0.01 a second";
  UiPregameCamera turned = camera;
  for (int i = 0; i < 400; ++i)
    UiPregameCameraAdvance(&turned, 1);
  EXPECT_LE(std::fabs(turned.yaw.value), 3.1416f);
  UiPregameCamera selecting = CameraIn(UI_PREGAME_VIEW_SELECT);
  UiPregameCameraAdvance(&selecting, 10);
  EXPECT_NEAR(selecting.yaw.value, 0, 1e-4f) << "no turn outside the login view";
}

TEST(UiPregameCamera, TheSelectionLooksLevelWhenComingFromTheLogin) {
  UiPregameCamera camera = CameraIn(UI_PREGAME_VIEW_LOGIN);
  camera.yaw.target = 1;
  UiPregameCameraSetView(&camera, UI_PREGAME_VIEW_SELECT);
  EXPECT_FLOAT_EQ(camera.yaw.target, 0);
  EXPECT_FLOAT_EQ(camera.pitch.target, UI_PREGAME_PITCH_LOOK);
  EXPECT_FLOAT_EQ(camera.distance.target, 100);
  EXPECT_FLOAT_EQ(camera.blend.target, 0);
  // From creation the selection keeps where the player left the camera.
  UiPregameCameraSetView(&camera, UI_PREGAME_VIEW_CREATE_CLOSE);
  UiPregameCameraDrag(&camera, 0, -0.02f, 2);
  const float distance = camera.distance.target;
  UiPregameCameraSetView(&camera, UI_PREGAME_VIEW_SELECT);
  EXPECT_FLOAT_EQ(camera.distance.target, distance);
}

TEST(UiPregameCamera, TheSwayFollowsTheSeed) {
  const UiPregameCamera a = CameraIn(UI_PREGAME_VIEW_LOGIN);
  const UiPregameCamera b = CameraIn(UI_PREGAME_VIEW_LOGIN);
  for (u32 i = 0; i < sizeof(a.noise); ++i) {
    EXPECT_EQ(a.noise[i], b.noise[i]);
    EXPECT_LT(a.noise[i], 0x80);
  }
}

// The screen in the UI state frame.
class UiPregameTest : public UiGoldenTest {
 protected:
  u32 Pregame() { return FrameGetChild(game, UI_STATE_CHILD_PREGAME); }
  u32 Make(const char16_t* email) {
    if (u32 old = Pregame())
      FrameDestroy(old);
    Settle();
    const u32 pregame = FrameCreate(game, 0x80, UI_STATE_CHILD_PREGAME, &UiPregameProc,
                                    const_cast<char16_t*>(email), nullptr);
    Settle();
    return pregame;
  }
};

TEST_F(UiPregameTest, ViewsAndChildren) {
  if (IsSkipped())
    return;
  // Made as the state frame makes it before a login: with the account's
  // e-mail, in the login view.
  Make(u"");
  ASSERT_TRUE(Pregame());
  EXPECT_EQ(UiGetState(), UI_STATE_PREGAME_LOGIN);
  ASSERT_TRUE(UiPregameGetCamera());
  EXPECT_EQ(UiPregameGetCamera()->view, UI_PREGAME_VIEW_LOGIN);
  // Logged in: the selection view.
  FrameSendMessage(Pregame(), UI_PREGAME_MSG_LOGGED_IN, nullptr, nullptr);
  EXPECT_EQ(UiGetState(), UI_STATE_PREGAME_CHAR_SELECT);
  EXPECT_EQ(UiPregameGetCamera()->view, UI_PREGAME_VIEW_SELECT);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Pregame(), UI_PREGAME_CHILD_LOGIN)));
  // Leaving the game logs out to the login view.
  u32 leave[2] = {1, 0};
  FrameBroadcastMessage(UI_MSG_LEAVE_GAME, leave, nullptr);
  Settle();
  EXPECT_FALSE(FrameGetChild(Pregame(), UI_PREGAME_CHILD_SELECT));
  EXPECT_EQ(UiPregameGetCamera()->view, UI_PREGAME_VIEW_LOGIN);
  // Made again while logged in (no e-mail): the selection at once.
  Make(nullptr);
  EXPECT_EQ(UiGetState(), UI_STATE_PREGAME_CHAR_SELECT);
  EXPECT_EQ(UiPregameGetCamera()->view, UI_PREGAME_VIEW_SELECT);
  EXPECT_FALSE(FrameGetChild(Pregame(), UI_PREGAME_CHILD_LOGIN));
}

// The login view holds the login frame, the selection view the selection
// screen; the automatic login (message 79) reaches the login frame's login
// dialog, which with no account typed refuses at once without a request.
TEST_F(UiPregameTest, EachViewHoldsItsScreen) {
  if (IsSkipped())
    return;
  Make(u"");
  ASSERT_TRUE(Pregame());
  const u32 login = FrameGetChild(Pregame(), UI_PREGAME_CHILD_LOGIN);
  ASSERT_TRUE(login);
  EXPECT_TRUE(FrameHasClass(login, &ActFrLoginProc));
  EXPECT_FALSE(FrameGetChild(Pregame(), UI_PREGAME_CHILD_SELECT));
  const u32 dialog = FrameGetChild(login, DLG_LOGIN + ACT_FR_LOGIN_DIALOG_CHILD);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(FrameIsEnabled(dialog));
  EXPECT_FALSE(FrameGetChild(dialog, ACT_DLG_LOGIN_MESSAGE));
  const void* values[3] = {u"", u"password", u"Some Name"};
  FrameSendMessage(Pregame(), UI_PREGAME_MSG_AUTO_LOGIN, values, nullptr);
  Settle();
  EXPECT_FALSE(FrameIsEnabled(dialog));
  EXPECT_TRUE(FrameGetChild(dialog, ACT_DLG_LOGIN_MESSAGE)) << "the typed account was refused";
  // Logged in: the selection screen.
  FrameSendMessage(Pregame(), UI_PREGAME_MSG_LOGGED_IN, nullptr, nullptr);
  Settle();
  const u32 select = FrameGetChild(Pregame(), UI_PREGAME_CHILD_SELECT);
  ASSERT_TRUE(select);
  EXPECT_TRUE(FrameHasClass(select, &UiCharSelectProc));
  // Logged out: the login frame again.
  u32 leave[2] = {1, 0};
  FrameBroadcastMessage(UI_MSG_LEAVE_GAME, leave, nullptr);
  Settle();
  EXPECT_FALSE(FrameGetChild(Pregame(), UI_PREGAME_CHILD_SELECT));
  const u32 again = FrameGetChild(Pregame(), UI_PREGAME_CHILD_LOGIN);
  ASSERT_TRUE(again);
  EXPECT_TRUE(FrameHasClass(again, &ActFrLoginProc));
  // Made while logged in: the selection screen at once.
  Make(nullptr);
  const u32 direct = FrameGetChild(Pregame(), UI_PREGAME_CHILD_SELECT);
  ASSERT_TRUE(direct);
  EXPECT_TRUE(FrameHasClass(direct, &UiCharSelectProc));
}

TEST_F(UiPregameTest, NothingMovesByHandInTheLoginView) {
  if (IsSkipped())
    return;
  const u32 pregame = Make(u"");
  ASSERT_TRUE(pregame);
  const UiPregameCamera before = *UiPregameGetCamera();
  FrameMouseMsg drag = {};
  drag.x = 120;
  drag.y = -80;
  for (u32 held : {2u, 4u, 6u}) {
    drag.buttonState = held;
    IFrame::Send(IFrame::FromId(pregame), FRAME_MSG_MOUSE_DRAG, &drag, nullptr);
  }
  FrameMouseMsg wheel = {};
  wheel.button = u32(-240);
  IFrame::Send(IFrame::FromId(pregame), FRAME_MSG_WHEEL, &wheel, nullptr);
  const UiPregameCamera& after = *UiPregameGetCamera();
  EXPECT_EQ(after.yaw.target, before.yaw.target);
  EXPECT_EQ(after.pitch.target, before.pitch.target);
  EXPECT_EQ(after.distance.target, before.distance.target);
  // In the selection view the same drag turns the camera.
  FrameSendMessage(pregame, UI_PREGAME_MSG_LOGGED_IN, nullptr, nullptr);
  const float yaw = UiPregameGetCamera()->yaw.target;
  drag.buttonState = 4;
  IFrame::Send(IFrame::FromId(pregame), FRAME_MSG_MOUSE_DRAG, &drag, nullptr);
  EXPECT_NE(UiPregameGetCamera()->yaw.target, yaw);
}

// The scene in the login view (its login frame hidden), drawn from the
// built content's models and textures with a fixed seed and frame time;
// compared within the golden check's per-channel tolerance
// (kDxGoldenTolerance).
TEST_F(UiPregameTest, GoldenSceneInTheLoginView) {
  if (IsSkipped())
    return;
  std::set<u32> wanted(std::begin(UI_PREGAME_SCENE_FILES), std::end(UI_PREGAME_SCENE_FILES));
  const ContentManifest manifest = ContentReadManifest(QV_CONTENT_MANIFEST);
  ContentReadArchive(QV_CONTENT_ARCHIVE, manifest,
                     [&](const ContentListedFile& f, std::vector<u8> data) {
                       if (f.kind == "texture" || wanted.count(f.baseId))
                         content.Store(f.baseId, data);
                     });
  if (HasFatalFailure())
    return;
  RandomSeed(7, 9);
  const u32 pregame = Make(u"");
  ASSERT_TRUE(pregame);
  // The scene alone, without the login frame in front of it.
  FrameSendMessage(pregame, UI_PREGAME_MSG_SHOW, FrameMsgValue(0), nullptr);
  for (int i = 0; i < 3; ++i)
    Settle();
  ExpectPicture("ui_pregame_login", 240, 160, WIDTH / 2 - 120, HEIGHT / 2 - 80);
}

}  // namespace
