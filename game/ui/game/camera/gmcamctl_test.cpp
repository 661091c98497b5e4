// The controllers that follow the own character and the cut-scene camera,
// driven through the camera as the game view drives it, with agent views
// over a generated flat terrain loaded through the map: the behind camera's
// lock after input and its look-at agent, the facing camera's slow zoom-in,
// the heading camera's first person, the cut-scene cut and its end, and the
// free camera's keys, speeds and print key.
#include "game/ui/game/camera/gmcamctl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/agentview/avtest_util.h"
#include "game/comm/commcli.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/camera/camtest_util.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/uimsg/uimsg.h"

namespace {

constexpr float HALF_PI = 1.5707964f;
constexpr float TURN_PER_UNIT = 0.0013962634f;

struct ChatLine {
  u32 commType;
  std::u16string text;
};
std::vector<ChatLine> s_chat;

u32 ChatProc(const FrameMsgHeader* hdr, void* msg, void*) {
  if (hdr->msgId == UI_MSG_CHAT_TEXT) {
    const auto* chat = static_cast<const UiMsgChatText*>(msg);
    s_chat.push_back({chat->commType, chat->text});
  }
  return 0;
}

class CamCtlTest : public AvTest::AgentViewTest {
 protected:
  void SetUp() override {
    AgentViewTest::SetUp();
    PrefInitialize();  // the behind camera reads the camera-lock flag
    ASSERT_NE(CamTest::LoadTerrainMap(2, 2, [](u32, u32) { return 0.0f; }), nullptr);
    GmViewInitCamera();
    GmCamShared* shared = GmCamGetShared();
    shared->firstPerson = false;
    shared->firstPersonSum = 0.0f;
    shared->freeKeys = 0;
    shared->freeSpeedFactor = 1.0f;
    m_chatFrame = FrameCreate(0, 0, 0, &ChatProc, nullptr, nullptr);
    FrameRegisterMessage(m_chatFrame, UI_MSG_CHAT_TEXT);
    s_chat.clear();
  }
  void TearDown() override {
    GmCamReset();
    GmCamGetShared()->freeKeys = 0;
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
  static float ViewYaw() {
    const GmCamState* s = GmCamGetState();
    return std::atan2(s->lookAt.current[1] - s->eye.current[1],
                      s->lookAt.current[0] - s->eye.current[0]);
  }
  u32 m_chatFrame = 0;
};

TEST_F(CamCtlTest, BehindSwingsWithTheFacingUntilInputLocksIt) {
  AddView(5, 1000, 1000, AV_KIND_GADGET, 0, 1);  // facing north
  GmCamSetAgent(5);
  GmCamSetModeActive(3, true);
  ASSERT_NE(dynamic_cast<CCamControllerBehind*>(GmCamGetController()), nullptr);
  GmCamState* s = GmCamGetState();

  Frames(1);
  EXPECT_EQ(s->tension, 8.0f) << "locked for a second after the reset";
  Frames(30);
  EXPECT_NEAR(s->yawTarget, HALF_PI, 1e-5f) << "behind the facing";
  EXPECT_EQ(s->tension, 0.7f);

  // Input locks it: the first locked frame freezes the yaw where the view
  // looks; later input turns the target without moving the current yaw.
  const float drag[2] = {100, 0};
  GmCamInputDrag(4, drag);
  const float viewYaw = ViewYaw();
  Frames(1);
  EXPECT_EQ(s->tension, 8.0f);
  EXPECT_NEAR(s->yawTarget, viewYaw, 1e-5f);
  const float yaw = s->yaw, target = s->yawTarget;
  GmCamInputDrag(4, drag);
  EXPECT_NEAR(s->yawTarget, target - 100 * TURN_PER_UNIT, 1e-5f);
  EXPECT_EQ(s->yaw, yaw) << "eased, not instant";
  Frames(30);
  EXPECT_NEAR(s->yawTarget, HALF_PI, 1e-5f) << "a second without input swings back";

  // With a look-at agent the view faces from the agent toward it, and
  // rotation input is ignored.
  AddView(6, 1500, 1000);
  GmCamSetLookAtAgent(6);
  Frames(1);
  EXPECT_NEAR(s->yawTarget, 0.0f, 1e-5f);
  EXPECT_EQ(s->tension, 3.0f);
  GmCamInputDrag(4, drag);
  EXPECT_NEAR(s->yawTarget, 0.0f, 1e-5f);
}

TEST_F(CamCtlTest, FacingTurnsWithTheAgentAndClosesInSlowlyWhenLeftAlone) {
  AddView(5, 1000, 1000, AV_KIND_GADGET, 0, 1);
  GmCamSetAgent(5);
  GmCamSetModeActive(6, true);
  GmCamState* s = GmCamGetState();
  ASSERT_EQ(s->distanceTarget, 400.0f);
  Frames(20);  // one second, never zoomed, no target or selection
  EXPECT_NEAR(s->yawTarget, HALF_PI, 1e-5f);
  EXPECT_EQ(s->tension, 0.8f);
  EXPECT_NEAR(s->distanceTarget, 395.0f, 1e-3f) << "5 units a second";

  struct Case {
    const char* what;
    void (*arrange)(GmCamState*);
    float expected;
  } cases[] = {
      {"stops at 275", [](GmCamState* st) { st->distanceTarget = 276.0f; }, 275.0f},
      {"not below 275", [](GmCamState* st) { st->distanceTarget = 270.0f; }, 270.0f},
      {"a target notice", [](GmCamState* st) {
         st->distanceTarget = 400.0f;
         GmCamNoteTarget();
       }, 400.0f},
      {"a selection", [](GmCamState* st) {
         st->distanceTarget = 400.0f;
         st->m_sinceTarget = GMCAM_UNSET;
         GmCamNoteSelect();
       }, 400.0f},
      {"zoomed once since the start", [](GmCamState* st) {
         st->distanceTarget = 400.0f;
         st->m_sinceSelect = GMCAM_UNSET;
         st->m_sinceZoom = 100.0f;
       }, 400.0f},
  };
  for (const Case& c : cases) {
    c.arrange(s);
    Frames(20);
    EXPECT_NEAR(s->distanceTarget, c.expected, 1e-3f) << c.what;
  }
}

TEST_F(CamCtlTest, HeadingHonoursFirstPersonButNeverEntersIt) {
  AddView(5, 1000, 1000);
  GmCamSetAgent(5);
  GmCamSetModeActive(4, true);
  ASSERT_NE(dynamic_cast<CCamControllerHeading*>(GmCamGetController()), nullptr);
  GmCamState* s = GmCamGetState();
  GmCamShared* shared = GmCamGetShared();
  for (int i = 0; i < 5; ++i)
    GmCamInputWheel(1);
  EXPECT_EQ(s->distanceTarget, 25.0f);
  EXPECT_FALSE(shared->firstPerson);

  shared->firstPerson = true;
  Frames(2);
  EXPECT_LE(s->distanceTarget, 2.0f) << "first-person limits";
  GmCamInputWheel(1);
  EXPECT_LE(s->distanceTarget, 2.0f) << "inward clicks ignored";
  for (int i = 0; i < 3; ++i)
    GmCamInputWheel(-1);
  EXPECT_EQ(shared->firstPersonSum, 3.0f);
  Frames(10);
  EXPECT_FALSE(shared->firstPerson);
  EXPECT_EQ(s->distanceTarget, 25.0f);
}

TEST_F(CamCtlTest, CutSceneCutsAtOnceAndEndsItsOwnMode) {
  AddView(5, 1000, 1000);
  GmCamSetAgent(5);
  Frames(10);
  GmCamSetModeActive(0, true);
  ASSERT_NE(dynamic_cast<CCamControllerCinematic*>(GmCamGetController()), nullptr);
  // No scene runs: the cut-scene client reports its resting camera, ended.
  Frames(1);
  const GmCamState* s = GmCamGetState();
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(s->eye.current[i], 0.0f);
    EXPECT_EQ(s->lookAt.current[i], 0.0f);
  }
  EXPECT_EQ(s->fov, 1.0f) << "a cut sets the field of view at once";
  EXPECT_FALSE(GmCamIsModeActive(0));
  EXPECT_EQ(GmCamGetControllerKind(), 0u);
  EXPECT_NE(dynamic_cast<CCamControllerFollow*>(GmCamGetController()), nullptr);
  Frames(20);
  EXPECT_GT(s->eye.current[0] * s->eye.current[0] + s->eye.current[1] * s->eye.current[1], 1e5f)
      << "the follow camera takes over";
}

TEST_F(CamCtlTest, FreeCameraMovesWithItsKeysAndPrintsOncePerPress) {
  AddView(5, 1000, 1000);
  GmCamSetAgent(5);
  Frames(40);
  GmCamSetModeActive(2, true);
  ASSERT_EQ(GmCamGetControllerKind(), 3u);
  GmCamState* s = GmCamGetState();
  EXPECT_EQ(s->flags & (GMCAM_FLAG_NO_TERRAIN | GMCAM_FLAG_NO_SIGHT),
            GMCAM_FLAG_NO_TERRAIN | GMCAM_FLAG_NO_SIGHT);
  Frames(40);
  u32 handled = 0;

  // Forward for half a second: the speed climbs 1750 a second from 50.
  auto horizontal = [s](const float from[3]) {
    const float dx = s->lookAt.target[0] - from[0], dy = s->lookAt.target[1] - from[1];
    const float vx = s->lookAt.current[0] - s->eye.current[0];
    const float vy = s->lookAt.current[1] - s->eye.current[1];
    const float vz = s->lookAt.current[2] - s->eye.current[2];
    const float len = std::sqrt(vx * vx + vy * vy + vz * vz);
    const float hl = std::sqrt(vx * vx + vy * vy);
    // Distance moved along the view direction, from its horizontal part.
    return (dx * vx + dy * vy) / hl / (hl / len);
  };
  float start[3] = {s->lookAt.target[0], s->lookAt.target[1], s->lookAt.target[2]};
  GmCamFreeKeyDown(87, &handled);
  Frames(10);
  EXPECT_NEAR(horizontal(start), 0.05f * (10 * 50 + 87.5f * 45), 2.0f);
  GmCamFreeKeyUp(87, &handled);

  // Released: the speed falls 3500 a second (925 -> 750 -> 575).
  Frames(2);
  std::copy(s->lookAt.target, s->lookAt.target + 3, start);
  GmCamFreeKeyDown(83, &handled);
  Frames(1);
  GmCamFreeKeyUp(83, &handled);
  EXPECT_NEAR(horizontal(start), -575.0f * 0.05f, 0.5f);

  // The print key: one line per press, however long it is held.
  handled = 0;
  GmCamFreeKeyDown(0, &handled);
  EXPECT_EQ(handled, 0u);
  Frames(3);
  GmCamFreeKeyUp(0, &handled);
  Frames(1);
  GmCamFreeKeyDown(0, &handled);
  Frames(1);
  GmCamFreeKeyUp(0, &handled);
  ASSERT_EQ(s_chat.size(), 2u);
  EXPECT_EQ(s_chat[0].commType, COMM_TYPE_NOTICE);
  EXPECT_NE(s_chat[0].text.find(u"TargetPos: ("), std::u16string::npos);
  EXPECT_NE(s_chat[0].text.find(u"    Fov: (75)"), std::u16string::npos) << "degrees";

  GmCamSetModeActive(2, false);
  EXPECT_EQ(s->flags & (GMCAM_FLAG_NO_TERRAIN | GMCAM_FLAG_NO_SIGHT), 0u);
}

TEST_F(CamCtlTest, PrintedViewNamesTargetEyeAnglesDistanceAndFieldOfView) {
  struct Case {
    float look[3], eye[3], fov;
    const char16_t* line;
  } cases[] = {
      {{100, 200, -50}, {0, 200, -50}, 1.3089970f,
       u"TargetPos: (100, 200, -50)    CameraPos: (0, 200, -50)    Angle: (180, 0)    "
       u"ViewDistance: (100)    Fov: (75)"},
      {{0, 0, 0}, {0, 100, -100}, 1.0471976f,
       u"TargetPos: (0, 0, 0)    CameraPos: (0, 100, -100)    Angle: (90, 45)    "
       u"ViewDistance: (141)    Fov: (60)"},
  };
  for (const Case& c : cases) {
    GmCamState s;
    std::copy(c.look, c.look + 3, s.lookAt.current);
    std::copy(c.eye, c.eye + 3, s.eye.current);
    s.fov = c.fov;
    s_chat.clear();
    GmCamPrintView(s);
    ASSERT_EQ(s_chat.size(), 1u);
    EXPECT_EQ(s_chat[0].commType, COMM_TYPE_NOTICE);
    EXPECT_NE(s_chat[0].text.find(c.line), std::u16string::npos) << c.fov;
  }
}

// Automatic camera input is held back by the lock preference or while
// either of the input and reset timers is under a second.
TEST_F(CamCtlTest, InputIsLockedByThePreferenceOrAFreshTimer) {
  struct Case {
    u32 pref;
    float sinceInput, sinceReset;
    bool locked;
  } cases[] = {
      {0, 1.0f, 1.0f, false},      {1, 5.0f, 5.0f, true},
      {0, 0.99f, 5.0f, true},      {0, 5.0f, 0.5f, true},
      {0, GMCAM_UNSET, 1.0f, false},
  };
  GmCamState s;
  for (const Case& c : cases) {
    IPref::SetFlag(91, c.pref, false);
    s.m_sinceInput = c.sinceInput;
    s.m_sinceReset = c.sinceReset;
    EXPECT_EQ(GmCamIsInputLocked(s), c.locked)
        << c.pref << " " << c.sinceInput << " " << c.sinceReset;
  }
  IPref::SetFlag(91, 0, false);
}

}  // namespace
