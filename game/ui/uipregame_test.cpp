// The pre-game screen: its camera's rules as tables (what each view lets
// the player move, the limits of distance and pitch, the login view's slow
// turn) and the screen itself in the real frame system under the UI state
// frame: which child stands in which view, the moves between them and the
// mouse in the login view.
#include "game/ui/uipregame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/bytes.h"
#include "base/rtl/time.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlworld.h"
#include "engine/sound/sndmain.h"
#include "game/char/charcli.h"
#include "game/composite/composite.h"
#include "game/composite/data/compositedata.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "game/ui/char/uichsummary.h"
#include "game/chat/chatlog.h"
#include "game/ui/account/actdlglogin.h"
#include "game/ui/account/actfrlogin.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/uiapi.h"
#include "game/ui/uidnstat.h"
#include "game/ui/uigame.h"
#include "game/ui/uigolden_util.h"
#include "net/cli/netcli.h"
#include "tools/compositewrite/compositewrite.h"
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

TEST(UiPregameCamera, TheTargetHeightFramesTheCharacter) {
  struct Case {
    u32 view;
    float heights[2];
    float distance;
    float height;
  };
  // The vertical angle of 75 degrees across a 4:3 diagonal: tan(a / 2) is
  // tan(37.5 degrees) x 3 / 5.
  const float tangent = std::tan(UI_PREGAME_FOV / 2) * 0.6f;
  const float closeTangent = std::tan(UI_PREGAME_FOV_CLOSE / 2) * 0.6f;
  EXPECT_NEAR(std::tan(UiPregameVerticalFov(UI_PREGAME_FOV) / 2), tangent, 1e-5f);
  const float visible100 = 2 * 100 * tangent;  // 92.1
  const float body120 = 0.8f * 2 * 120 * tangent;
  const float close85 = 2 * 85 * closeTangent;  // 47.6: less than a character
  const Case cases[] = {
      {UI_PREGAME_VIEW_LOGIN, {180, 180}, 100, 75},                   // the rest point
      {UI_PREGAME_VIEW_SELECT, {0, 0}, 100, 35},                      // no bounds: 70 high
      {UI_PREGAME_VIEW_SELECT, {60, 200}, 100, 30},                   // the smaller extent
      {UI_PREGAME_VIEW_SELECT, {200, 200}, 100, 200 - visible100 / 2},  // taller than the view
      {UI_PREGAME_VIEW_CREATE_BODY, {60, 300}, 120, 300 - body120 / 2},  // the larger, scaled
      {UI_PREGAME_VIEW_CREATE_BODY, {60, 80}, 120, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    EXPECT_NEAR(UiPregameCameraTargetHeight(c.view, c.heights, UI_PREGAME_FOV, c.distance),
                c.height, 1e-3f);
  }
  // The close-up of a character 74 high: the head at the top edge.
  const float heights[2] = {74, 80};
  EXPECT_NEAR(UiPregameCameraTargetHeight(UI_PREGAME_VIEW_CREATE_CLOSE, heights,
                                          UI_PREGAME_FOV_CLOSE, 85),
              74 - close85 / 2, 1e-3f);
}

TEST(UiPregameCamera, FeetAndHeadOnTheScreen) {
  const float eye[3] = {0, -100, -50}, target[3] = {0, 0, -50};
  const float quarter = 1.5707963f;  // 90 degrees: the edges at depth 100 are 100 away
  float out[2];
  UiPregameProjectHeights(eye, target, quarter, {0, 0, 0}, {0, 0, -100}, out);
  EXPECT_NEAR(out[0], -0.5f, 1e-5f) << "the feet below the middle";
  EXPECT_NEAR(out[1], 0.5f, 1e-5f) << "the head above";
  UiPregameProjectHeights(eye, target, quarter, {0, 0, -100}, {0, 0, 0}, out);
  EXPECT_LT(out[0], out[1]) << "the smaller first";
  UiPregameProjectHeights(eye, eye, quarter, {0, 0, 0}, {0, 0, -100}, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
}

// What a character's figure wears of its summary: armour always; the
// hand-held classes (17 and 19) when of the character's own profession
// (class 17) or when the summary's flag shows them; nothing else.
TEST(UiPregameFigure, WhichHandHeldItemsStandOnTheFigure) {
  CompositeWriteData data;
  auto add = [&](u32 profession, u32 itemClass) {
    CompositeWriteRecord r;
    r.header = CompositeHeader(profession, itemClass);
    r.file[0] = 900 + u32(data.records.size());
    data.records.push_back(r);
  };
  add(1, 14);  // 1 chest armour
  add(1, 17);  // 2 profession 1's hand-held item
  add(2, 17);  // 3 profession 2's
  add(1, 19);  // 4 an off-hand item
  add(1, 3);   // 5 a body part, not worn
  const std::vector<u8> file = CompositeWriteFile(data);
  ASSERT_TRUE(CompositeDataParse(file.data(), u32(file.size())));
  struct Case {
    u32 profession;
    u32 flag;
    std::vector<u32> shown;
  };
  const Case cases[] = {{1, 0, {1, 2}}, {2, 0, {1, 3}}, {1, 1, {1, 2, 3, 4}}, {3, 0, {1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "profession " << c.profession << ", flag " << c.flag);
    UiChSummary summary;
    UiChSummaryInit(&summary);
    summary.appearance = CharCliAppearancePack(CHAR_LOOK_PROFESSION, s32(c.profession));
    summary.flag = c.flag;
    for (u32 id : {0u, 1u, 2u, 3u, 4u, 5u, 77u})
      summary.items.push_back({id, 0, 0});
    EXPECT_EQ(UiPregameShownItems(summary), c.shown);
  }
  CompositeDataClear();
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
  // The built content's textures and the scene's models in the test's
  // archive.
  void StoreSceneContent() {
    std::set<u32> wanted(std::begin(UI_PREGAME_SCENE_FILES), std::end(UI_PREGAME_SCENE_FILES));
    ContentReadBuilt([&](const ContentListedFile& f, std::vector<u8> data) {
      if (f.kind == "texture" || wanted.count(f.baseId))
        content.Store(f.baseId, data);
    });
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
  // The status indicator in its corner, 16 x 16, above the scene's screens.
  const u32 status = FrameGetChild(Pregame(), UI_PREGAME_CHILD_DOWNLOAD);
  ASSERT_TRUE(status);
  EXPECT_TRUE(FrameHasClass(status, &DnStatProc));
  EXPECT_EQ(DnStatGetCell(status), DNSTAT_CELL_NONE) << "no round trip yet";
  Settle();
  float rect[4], screen[2];
  FrameGetRect(rect, status);
  FrameGetScreenDims(screen);
  EXPECT_EQ(rect[2] - rect[0], float(DNSTAT_SIZE));
  EXPECT_EQ(rect[3] - rect[1], float(DNSTAT_SIZE));
  EXPECT_GT(rect[0], screen[0] / 2) << "on the right";
  EXPECT_LT(rect[1], screen[1] / 2) << "at the bottom";
  // Logged in: the selection view; an account without characters goes on
  // to the character-type page at once.
  FrameSendMessage(Pregame(), UI_PREGAME_MSG_LOGGED_IN, nullptr, nullptr);
  EXPECT_EQ(UiGetState(), UI_STATE_PREGAME_CHAR_CREATE_PREPARE);
  EXPECT_TRUE(FrameGetChild(Pregame(), UI_PREGAME_CHILD_TYPE));
  EXPECT_EQ(UiPregameGetCamera()->view, UI_PREGAME_VIEW_SELECT);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Pregame(), UI_PREGAME_CHILD_LOGIN)));
  // Leaving the game logs out to the login view.
  u32 leave[2] = {1, 0};
  FrameBroadcastMessage(UI_MSG_LEAVE_GAME, leave, nullptr);
  Settle();
  EXPECT_FALSE(FrameGetChild(Pregame(), UI_PREGAME_CHILD_SELECT));
  EXPECT_EQ(UiPregameGetCamera()->view, UI_PREGAME_VIEW_LOGIN);
  // Made again while logged in (no e-mail): the selection at once (and the
  // type page for the account without characters).
  Make(nullptr);
  EXPECT_EQ(UiGetState(), UI_STATE_PREGAME_CHAR_CREATE_PREPARE);
  EXPECT_TRUE(FrameGetChild(Pregame(), UI_PREGAME_CHILD_SELECT));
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

// The scene's models draw in the doubled material mode while the screen
// stands, whatever mode the world left behind, and the screen hands the
// plain mode back when it goes.
// The scene's wind swings on two waves and always has the same strength;
// at time 0 only the faster wave has left zero, so it blows along x.
TEST(UiPregameScene, TheReferenceVectorSwingsAtAFixedLength) {
  struct Case {
    float time;
  } cases[] = {{0}, {0.25f}, {1}, {7.5f}, {60}};
  for (const Case& c : cases) {
    float v[3];
    UiPregameReferencePoint(c.time, v);
    const float x = std::sin(3.223f * c.time + 0.1243123f), y = std::sin(2.223f * c.time);
    EXPECT_NEAR(std::hypot(v[0], v[1]), 5.6f, 1e-4f) << c.time;
    EXPECT_NEAR(v[0] * y - v[1] * x, 0, 1e-4f) << "along the waves at " << c.time;
    EXPECT_GT(v[0] * x + v[1] * y, 0) << c.time;
    EXPECT_EQ(v[2], 0) << c.time;
  }
  float v[3];
  UiPregameReferencePoint(0, v);
  EXPECT_NEAR(v[0], 5.6f, 1e-4f);
  EXPECT_NEAR(v[1], 0, 1e-4f);
}

// The stage (the sixth model) needs the device's capability and a shader
// quality of 2; else the fourth stands in, unless a character is framed,
// who always stands on the stage under the rim light. The shell is not in
// the list: it is drawn after the character.
TEST(UiPregameScene, TheStageNeedsTheDevicesCapability) {
  constexpr u32 CAPS = UI_PREGAME_STAGE_CAPS;
  struct Case {
    u32 caps, quality;
    bool framed;
    std::vector<u32> order;
  } cases[] = {
      {CAPS, 2, false, {0, 4, 7, 8, 5}},
      {CAPS | 0x3, 3, false, {0, 4, 7, 8, 5}},
      {CAPS, 1, false, {0, 4, 7, 8, 3}},
      {0xFFFF, 2, false, {0, 4, 7, 8, 3}},
      {0, 0, false, {0, 4, 7, 8, 3}},
      {CAPS, 2, true, {0, 4, 7, 8, 5, 1}},
      {0, 0, true, {0, 4, 7, 8, 3, 5, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiPregameSceneModelOrder(c.caps, c.quality, c.framed), c.order)
        << std::hex << c.caps << " quality " << c.quality << " framed " << c.framed;
}

// Each drawn frame hands the wind to the models and puts the listener at
// the camera, looking at its target.
TEST_F(UiPregameTest, TheListenerAndTheWindFollowTheScene) {
  if (IsSkipped())
    return;
  ModelSetReferencePoint({0, 0, 0});
  const u32 pregame = Make(u"");
  ASSERT_TRUE(pregame);
  for (int i = 0; i < 3; ++i)
    IFrame::SysDrawFrame(0.25f);
  const UiPregameCamera& camera = *UiPregameGetCamera();
  float eye[3], target[3], wind[3];
  UiPregameCameraEye(camera, eye, target);
  UiPregameReferencePoint(camera.swayTime, wind);
  const Coord3f point = ModelGetReferencePoint();
  EXPECT_NEAR(point.x, wind[0], 1e-4f);
  EXPECT_NEAR(point.y, wind[1], 1e-4f);
  const SndVec3* at = SndGetListenerPosition();
  const SndVec3* forward = SndGetListenerForward();
  ASSERT_TRUE(at && forward);
  // The sound system moves its listener only past a small step or turn.
  EXPECT_LT(std::hypot(at->x - eye[0], at->y - eye[1], at->z - eye[2]), 2.0f);
  const float d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  EXPECT_GT((forward->x * d[0] + forward->y * d[1] + forward->z * d[2]) / length, 0.99f);
  ModelSetReferencePoint({0, 0, 0});
}

TEST_F(UiPregameTest, TheSceneDrawsInTheDoubledMaterialMode) {
  if (IsSkipped())
    return;
  ModelSetShaderQuality(0);
  const u32 pregame = Make(u"");
  ASSERT_TRUE(pregame);
  EXPECT_EQ(ModelGetShaderQuality(), 1u);
  FrameDestroy(pregame);
  Settle();
  EXPECT_EQ(ModelGetShaderQuality(), 0u);
  ModelSetShaderQuality(0);
  Make(nullptr);
  EXPECT_EQ(ModelGetShaderQuality(), 1u) << "made again while logged in";
}

// The account the selection lists (through its test access): names, slots.
struct Account {
  std::vector<std::u16string> names;
  u32 slots = 3;
  u32 sortMode = 1;
  std::u16string slotOrder;
  std::map<std::u16string, std::vector<u8>> summaries;  // none: an empty summary
};
Account& TheAccount() {
  static Account s_account;
  return s_account;
}

void RecordOf(const std::u16string& name, u8* bytes) {
  std::memset(bytes, 0, NET_CHARACTER_RECORD_BYTES);
  for (size_t i = 0; i < name.size() && i < UI_CHAR_NAME_CHARS; ++i)
    BytePut16(bytes + 24 + 2 * i, name[i]);
  const auto summary = TheAccount().summaries.find(name);
  if (summary != TheAccount().summaries.end() && summary->second.size() <= 64) {
    BytePut32(bytes + 4, u32(summary->second.size()));
    std::copy(summary->second.begin(), summary->second.end(), bytes + 64);
  }
}

class UiPregameSlotTest : public UiPregameTest {
 protected:
  void SetUp() override {
    UiPregameTest::SetUp();
    TheAccount() = {{u"Alba", u"Brann"}, 3, 1, u""};
    UiCharSelectSetAccountAccess(
        {[](u32 index, u8* bytes) {
           if (index >= TheAccount().names.size())
             return false;
           RecordOf(TheAccount().names[index], bytes);
           return true;
         },
         [](const char16_t* name, u8* bytes) {
           for (const auto& n : TheAccount().names)
             if (!name || n == name) {
               RecordOf(n, bytes);
               return true;
             }
           return false;
         },
         [] { return TheAccount().slots; }});
    UiCharSelectSetPrefAccess({[] { return TheAccount().sortMode; },
                               [](u32 mode) { TheAccount().sortMode = mode; },
                               [] { return TheAccount().slotOrder.c_str(); },
                               [](const char16_t* text) { TheAccount().slotOrder = text; }});
  }
  void TearDown() override {
    UiPregameTest::TearDown();
    UiCharSelectSetAccountAccess({});
    UiCharSelectSetPrefAccess({});
  }
  // Logged in: the selection lists the account's characters.
  u32 LoggedIn() {
    const u32 pregame = Make(u"");
    if (pregame)
      FrameSendMessage(pregame, UI_PREGAME_MSG_LOGGED_IN, nullptr, nullptr);
    Settle();
    return pregame;
  }
  u32 Select() { return FrameGetChild(Pregame(), UI_PREGAME_CHILD_SELECT); }
  static std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    for (const UiPregameSlotView& slot : UiPregameGetSlots())
      names.push_back(slot.hasModel ? slot.name : u"-");
    return names;
  }
};

// Every slot the selection lists stands in the scene: a figure per
// character (dressed at once when its equipment is in the archive), empty
// slots without; the selection's choice frames its character; renames,
// deletes and rebuilds follow.
TEST_F(UiPregameSlotTest, TheSelectionsSlotsStandInTheScene) {
  if (IsSkipped())
    return;
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Select());
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Alba", u"Brann", u"-"}));
  for (const UiPregameSlotView& slot : UiPregameGetSlots())
    EXPECT_EQ(slot.built, slot.hasModel) << "no equipment to wait for";
  EXPECT_EQ(UiPregameGetDeferredCount(), 0u);
  EXPECT_EQ(UiPregameGetHighlighted(), 0) << "the current character, chosen on entry";
  FrameNotify(Select(), UI_CHAR_SELECT_NOTIFY_SELECTION, 0, unsigned_ptr(u"Brann"));
  EXPECT_EQ(UiPregameGetHighlighted(), 1);
  FrameNotify(Select(), UI_CHAR_SELECT_NOTIFY_SELECTION, 0, unsigned_ptr(u"Nobody"));
  EXPECT_EQ(UiPregameGetHighlighted(), -1) << "a name without a slot frames nobody";
  FrameNotify(Select(), UI_CHAR_SELECT_NOTIFY_SELECTION, 0, unsigned_ptr(u"Brann"));
  UiCharRenamePair rename = {};
  std::memcpy(rename.oldName, u"Brann", 5 * sizeof(char16_t));
  std::memcpy(rename.newName, u"Corin", 5 * sizeof(char16_t));
  FrameNotify(Select(), UI_CHAR_SELECT_NOTIFY_RENAMED, 0, unsigned_ptr(&rename));
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Alba", u"Corin", u"-"}));
  FrameNotify(Select(), UI_CHAR_SELECT_NOTIFY_DELETED, 0, unsigned_ptr(u"Corin"));
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Alba", u"-", u"-"}));
  EXPECT_EQ(UiPregameGetHighlighted(), -1) << "the framed character went";
  FrameNotify(Select(), UI_CHAR_SELECT_NOTIFY_REBUILD, 0, 0);
  EXPECT_TRUE(UiPregameGetSlots().empty());
}

// Logging out, from the selection's Logout or by leaving the game, makes a
// fresh login frame (the one of the last login stands disabled), hidden
// while an account screen hides the pre-game screen's child; the slots go
// and the chat log of the account is closed.
TEST_F(UiPregameSlotTest, LogoutMakesAFreshLoginFrame) {
  if (IsSkipped())
    return;
  struct Case {
    const char* how;
    bool leave;
    bool hidden;
  };
  const Case cases[] = {{"Logout pressed", false, false},
                        {"game left", true, false},
                        {"Logout under an account screen", false, true}};
  ChatInitialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const u32 pregame = LoggedIn();
    ASSERT_TRUE(pregame);
    const u32 old = FrameGetChild(pregame, UI_PREGAME_CHILD_LOGIN);
    ASSERT_TRUE(old);
    EXPECT_FALSE(FrameIsEnabled(old));
    ChatLogEnable();
    ChatLogAdd(u"a line of this account", 0);
    if (c.hidden)
      FrameSendMessage(pregame, UI_PREGAME_MSG_SHOW, FrameMsgValue(0), nullptr);
    if (c.leave) {
      u32 leave[2] = {1, 0};
      FrameBroadcastMessage(UI_MSG_LEAVE_GAME, leave, nullptr);
    } else {
      FrameNotify(Select(), UI_CHAR_SELECT_NOTIFY_LOGOUT, 0, 0);
    }
    Settle();
    const u32 login = FrameGetChild(pregame, UI_PREGAME_CHILD_LOGIN);
    ASSERT_TRUE(login);
    EXPECT_TRUE(FrameHasClass(login, &ActFrLoginProc));
    EXPECT_TRUE(FrameIsEnabled(login)) << "not the disabled frame of the last login";
    EXPECT_EQ(FrameIsShown(login), !c.hidden);
    EXPECT_FALSE(Select());
    EXPECT_TRUE(UiPregameGetSlots().empty());
    EXPECT_EQ(UiPregameGetCamera()->view, UI_PREGAME_VIEW_LOGIN);
    u32 position = 0, type = 0;
    u64 time = 0;
    EXPECT_EQ(ChatLogGetEntry(&position, &type, &time), nullptr) << "the chat log closed";
  }
  ChatShutdown();
}

u32 TypePageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return FrameCallBaseProc(hdr, msg, param);
}

// The character-type page's place (child 2): while it stands the state is
// 3; its notification 7 asks the state frame for a creation, 6 closes it
// and brings the selection back.
TEST_F(UiPregameSlotTest, TheTypePagesPlace) {
  if (IsSkipped())
    return;
  const u32 pregame = LoggedIn();
  ASSERT_TRUE(pregame && Select());
  FrameShow(Select(), false);
  FrameEnable(Select(), false);
  const u32 page = FrameCreate(pregame, 0x80, UI_PREGAME_CHILD_TYPE, &TypePageProc, nullptr, nullptr);
  ASSERT_TRUE(page);
  FrameSendMessage(pregame, UI_PREGAME_MSG_SET_VIEW, FrameMsgValue(UI_PREGAME_VIEW_LOGIN), nullptr);
  EXPECT_EQ(UiGetState(), UI_STATE_PREGAME_CHAR_CREATE_PREPARE);
  FrameNotify(page, 7, 1, 0);
  EXPECT_EQ(UiStateGetFlags() & 3u, 3u) << "a PvP creation asked for (the second card)";
  EXPECT_TRUE(FrameGetChild(game, UI_STATE_CHILD_CREATE_WAIT));
  if (u32 wait = FrameGetChild(game, UI_STATE_CHILD_CREATE_WAIT))
    FrameDestroy(wait);
  FrameNotify(page, 6, 0, 0);
  Settle();
  EXPECT_FALSE(FrameGetChild(pregame, UI_PREGAME_CHILD_TYPE));
  ASSERT_TRUE(Select());
  EXPECT_TRUE(FrameIsShown(Select()));
  EXPECT_TRUE(FrameIsEnabled(Select()));
  EXPECT_EQ(UiGetState(), UI_STATE_PREGAME_CHAR_SELECT);
  EXPECT_EQ(UiPregameGetCamera()->view, UI_PREGAME_VIEW_SELECT);
}

// The slot chosen for a new character: an empty one is taken as it is, a
// taken one gives way to the first empty slot; the creation preview stands
// there, framed on request, and control message 70 brings the selection
// back.
TEST_F(UiPregameSlotTest, TheCreationSlot) {
  if (IsSkipped())
    return;
  struct Case {
    u32 chosen;
    s32 slot;
  };
  for (const Case& c : {Case{2, 2}, Case{0, 2}}) {
    SCOPED_TRACE(c.chosen);
    const u32 pregame = LoggedIn();
    ASSERT_TRUE(pregame && Select());
    s32 slot = 99;
    FrameSendMessage(pregame, UI_PREGAME_MSG_PREPARE_CREATION, nullptr, nullptr);
    FrameSendMessage(pregame, UI_PREGAME_MSG_GET_CREATION_SLOT, nullptr, &slot);
    EXPECT_EQ(slot, -1) << "nothing before a slot is chosen";
    FrameNotify(Select(), UI_CHAR_SELECT_NOTIFY_CREATE, c.chosen, 0);
    FrameSendMessage(pregame, UI_PREGAME_MSG_PREPARE_CREATION, nullptr, nullptr);
    FrameSendMessage(pregame, UI_PREGAME_MSG_GET_CREATION_SLOT, nullptr, &slot);
    EXPECT_EQ(slot, c.slot);
    ASSERT_EQ(UiPregameGetSlots().size(), 3u);
    EXPECT_TRUE(UiPregameGetSlots()[u32(c.slot)].hasModel);
    EXPECT_EQ(Names()[0], u"Alba") << "the characters keep their slots";
    EXPECT_FALSE(FrameIsShown(Select()));
    EXPECT_FALSE(FrameIsEnabled(Select()));
    EXPECT_EQ(UiPregameGetHighlighted(), -1);
    FrameSendMessage(pregame, UI_PREGAME_MSG_FRAME_CREATION, FrameMsgValue(1), nullptr);
    EXPECT_EQ(UiPregameGetHighlighted(), c.slot);
    const u32 part[2] = {0, 1};
    FrameSendMessage(pregame, UI_PREGAME_MSG_CREATION_PART, const_cast<u32*>(part), nullptr);
    float heights[2] = {-1, -1};
    FrameSendMessage(pregame, UI_PREGAME_MSG_CREATION_BOUNDS, nullptr, heights);
    EXPECT_GE(heights[0], 0);
    // The creation ends: the type page the slot was chosen on comes back
    // and the slot is empty again; its Back brings the selection.
    const u32 page = FrameGetChild(pregame, UI_PREGAME_CHILD_TYPE);
    ASSERT_TRUE(page);
    EXPECT_FALSE(FrameIsShown(page));
    FrameSendMessage(pregame, UI_PREGAME_MSG_CLOSE_CREATION, nullptr, nullptr);
    EXPECT_TRUE(FrameIsShown(page));
    EXPECT_TRUE(FrameIsEnabled(page));
    FrameSendMessage(pregame, UI_PREGAME_MSG_GET_CREATION_SLOT, nullptr, &slot);
    EXPECT_EQ(slot, -1);
    EXPECT_FALSE(UiPregameGetSlots()[u32(c.slot)].hasModel);
    EXPECT_FALSE(FrameIsShown(Select()));
    FrameNotify(page, 6, 0, 0);
    Settle();
    EXPECT_FALSE(FrameGetChild(pregame, UI_PREGAME_CHILD_TYPE));
    EXPECT_TRUE(FrameIsShown(Select()));
    EXPECT_TRUE(FrameIsEnabled(Select()));
    u32 current = u32(-1);
    FrameSendMessage(Select(), UI_CHAR_SELECT_MSG_GET_SLOT, nullptr, &current);
    EXPECT_EQ(UiPregameGetHighlighted(), s32(current)) << "the selection's character framed";
    EXPECT_EQ(UiPregameGetCamera()->view, UI_PREGAME_VIEW_SELECT);
  }
}

// The creation preview's size follows the body height of each appearance
// word it is given (the demo's profession 1: from 0.97 at the lowest
// height to 1.13 at the highest in 15 steps, 0.06 less for sex 1).
TEST_F(UiPregameSlotTest, TheCreationFigureTakesTheWordsHeight) {
  if (IsSkipped())
    return;
  ContentReadBuilt([&](const ContentListedFile& f, std::vector<u8> data) {
    if (f.kind != "sound" && f.kind != "music")
      content.Store(f.baseId, data);
  });
  Settle();
  ASSERT_TRUE(CompositeDataLoad());
  const u32 pregame = LoggedIn();
  ASSERT_TRUE(pregame && Select());
  FrameNotify(Select(), UI_CHAR_SELECT_NOTIFY_CREATE, 2, 0);
  FrameSendMessage(pregame, UI_PREGAME_MSG_PREPARE_CREATION, nullptr, nullptr);
  struct Case {
    s32 height;
    u32 sex;
    float scale;
  };
  for (const Case& c : {Case{-8, 0, 0.97f}, Case{7, 0, 1.13f}, Case{0, 0, 0.97f + 8 * 0.16f / 15},
                        Case{-8, 1, 0.91f}, Case{7, 1, 1.07f}}) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << ", sex " << c.sex);
    const u32 word = CharCliAppearancePack(CHAR_LOOK_PROFESSION, 1) |
                     CharCliAppearancePack(CHAR_LOOK_SEX, s32(c.sex)) |
                     CharCliAppearancePack(CHAR_LOOK_HEIGHT, c.height);
    FrameSendMessage(pregame, UI_PREGAME_MSG_CREATION_APPEARANCE, FrameMsgValue(word), nullptr);
    Settle();
    ASSERT_TRUE(UiPregameGetSlots()[2].hasModel);
    EXPECT_NEAR(UiPregameGetSlots()[2].scale, c.scale, 1e-5f);
  }
  FrameDestroy(pregame);
  Settle();
  CompositeShutdown();
  CompositeUpdatePending();
  CompositeDataClear();
}

// Over the real pre-game screen, which stands each figure at the scene's
// anchor and animates it, the selection's cards show the characters' heads
// lit by the previews' lights.
TEST_F(UiPregameSlotTest, TheCardsShowTheCharactersLit) {
  if (IsSkipped())
    return;
  ContentLoadBuilt([&](const ContentListedFile& f, std::vector<u8> data) {
    if (f.kind != "sound" && f.kind != "music")
      content.Store(f.baseId, data);
  });
  Settle();
  ASSERT_TRUE(CompositeDataLoad());
  // Alba of profession 1 and Brann of profession 2, both last in map 0.
  for (const char16_t* name : {u"Alba", u"Brann"}) {
    UiChSummary summary;
    UiChSummaryInit(&summary);
    summary.mapId = 0;
    summary.appearance = CharCliAppearancePack(CHAR_LOOK_PROFESSION, name[0] == u'A' ? 1 : 2);
    std::vector<u8> bytes;
    UiChSummaryEncode(summary, &bytes);
    TheAccount().summaries[name] = bytes;
  }
  RandomSeed(7, 9);
  const u32 pregame = LoggedIn();
  ASSERT_TRUE(pregame && Select());
  for (int i = 0; i < 40; ++i) {
    content.Finish();
    FrameLayoutPass();
    IFrame::SysDrawFrame(0.1f);
  }
  std::vector<u32> pixels(m_width * m_height);
  ASSERT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {m_width, m_height},
                                     pixels.data()));
  const struct {
    const char* name;
    u32 x, y;
  } middles[] = {{"Alba", 282, 207}, {"Brann", 396, 207}};
  for (const auto& m : middles) {
    const u32 c = pixels[m.y * m_width + m.x];
    const u32 r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    EXPECT_GT(r + g + b, 90u) << m.name << std::hex << " 0x" << c;
  }
  ExpectPicture("ui_pregame_select_cards", WIDTH, HEIGHT);
  FrameDestroy(pregame);
  Settle();
  CompositeShutdown();
  CompositeUpdatePending();
  CompositeDataClear();
  ConstTablesReset();
}

// A figure whose equipment files the archive still lacks is built later:
// the slot waits on the deferred list (undressed) while the files stay
// away, and the one-second poll dresses it once they have arrived (in the
// summary's colour), then stops.
TEST_F(UiPregameSlotTest, AFigureWaitsForItsEquipmentFilesAndIsBuiltWhenTheyArrive) {
  if (IsSkipped())
    return;
  constexpr u32 CHEST = 9;  // the demo's composite chest piece of profession 1
  std::map<u32, std::vector<u8>> files;
  ContentReadBuilt([&](const ContentListedFile& f, std::vector<u8> data) {
    if (f.kind != "sound" && f.kind != "music")
      files[f.baseId] = std::move(data);
  });
  ASSERT_TRUE(files.count(13290)) << "the composite data";
  ASSERT_TRUE(CompositeDataParse(files[13290].data(), u32(files[13290].size())));
  TArray<u32> chestFiles;
  CompositeCollectFiles(1, &CHEST, &chestFiles);
  ASSERT_GT(chestFiles.Count(), 0u);
  std::set<u32> withheld;
  for (u32 i = 0; i < chestFiles.Count(); ++i)
    withheld.insert(chestFiles[i]);
  for (const auto& [id, data] : files)
    if (!withheld.count(id))
      content.Store(id, data);
  Settle();
  ASSERT_TRUE(CompositeDataLoad());
  // The content's tables: the composite classes' components, the starter
  // armour.
  for (u32 table = 1; table < CONST_TABLES; ++table) {
    if (files.count(ConstTableFileId(table))) {
      ASSERT_TRUE(ConstTableLoad(table, files[ConstTableFileId(table)].data(),
                                 u32(files[ConstTableFileId(table)].size())));
    }
  }
  // Alba wears the chest piece; Brann wears nothing to wait for.
  UiChSummary alba;
  UiChSummaryInit(&alba);
  alba.appearance = CharCliAppearancePack(CHAR_LOOK_PROFESSION, 1);
  alba.items.push_back({CHEST, 0x2345, 0});
  std::vector<u8> bytes;
  UiChSummaryEncode(alba, &bytes);
  TheAccount().summaries[u"Alba"] = bytes;
  const u32 pregame = LoggedIn();
  ASSERT_TRUE(pregame && Select());
  ASSERT_EQ(Names(), (std::vector<std::u16string>{u"Alba", u"Brann", u"-"}));
  EXPECT_FALSE(UiPregameGetSlots()[0].built) << "its chest piece's files are missing";
  EXPECT_TRUE(UiPregameGetSlots()[1].built);
  EXPECT_EQ(UiPregameGetDeferredCount(), 1u);
  // A poll before the files arrive: still waiting, asked again a second on.
  FrameRunTimers(1.0f);
  Settle();
  EXPECT_FALSE(UiPregameGetSlots()[0].built);
  EXPECT_EQ(UiPregameGetDeferredCount(), 1u);
  // The files arrive; the next poll dresses the figure and ends.
  for (u32 id : withheld)
    content.Store(id, files[id]);
  FrameRunTimers(1.0f);
  Settle();
  EXPECT_TRUE(UiPregameGetSlots()[0].built);
  EXPECT_EQ(UiPregameGetDeferredCount(), 0u);
  float colour[5] = {}, expected[5] = {};
  ConstItemColorGetTexture(0x2345, 0, 0, expected);
  ASSERT_TRUE(UiPregameGetSlotItemColor(0, CHEST, colour)) << "dressed as summarised";
  EXPECT_TRUE(std::equal(colour, colour + 5, expected)) << "in the summary's colour";
  FrameDestroy(pregame);
  Settle();
  CompositeShutdown();
  CompositeUpdatePending();
  CompositeDataClear();
  ConstTablesReset();
  TheAccount().summaries.clear();
}

// The scene in the login view (its login frame hidden), drawn from the
// built content's models and textures with a fixed seed and frame time;
// compared within the golden check's per-channel tolerance
// (kDxGoldenTolerance).
TEST_F(UiPregameTest, GoldenSceneInTheLoginView) {
  if (IsSkipped())
    return;
  StoreSceneContent();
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

// The scene in the selection view (the selection hidden): the camera
// looks level at the stage, the turn of the login view stopped; drawn as
// the login view's picture and compared within the same tolerance.
TEST_F(UiPregameTest, GoldenSceneInTheSelectionView) {
  if (IsSkipped())
    return;
  StoreSceneContent();
  if (HasFatalFailure())
    return;
  RandomSeed(7, 9);
  const u32 pregame = Make(u"");
  ASSERT_TRUE(pregame);
  FrameSendMessage(pregame, UI_PREGAME_MSG_LOGGED_IN, nullptr, nullptr);
  ASSERT_EQ(UiPregameGetCamera()->view, UI_PREGAME_VIEW_SELECT);
  FrameSendMessage(pregame, UI_PREGAME_MSG_SHOW, FrameMsgValue(0), nullptr);
  // The springs reach the selection view's targets.
  Settle();
  for (int i = 0; i < 20; ++i)
    IFrame::SysDrawFrame(0.5f);
  EXPECT_NEAR(UiPregameGetCamera()->pitch.value, UI_PREGAME_PITCH_LOOK, 1e-3f);
  ExpectPicture("ui_pregame_select", 240, 160, WIDTH / 2 - 120, HEIGHT / 2 - 80);
}

}  // namespace
