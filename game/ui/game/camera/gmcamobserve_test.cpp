// The observer's watch and framing cameras and the pair camera, driven
// through the camera as the game view drives it, with agent views over a
// generated terrain 200 units above z = 0 loaded through the map: the watch
// on an agent and on a map marker, the framing's turn toward the nearest
// group of other teams (snapped to eight directions), its pause after
// camera input, its zoom-out when it lags far behind, and the pair camera's
// choice of partner and its turn while walking.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/agent/agenttest_util.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avmusic.h"
#include "game/agentview/avtest_util.h"
#include "game/char/charcli.h"
#include "game/ui/game/camera/camtest_util.h"
#include "game/ui/game/camera/gmcamctl.h"
#include "game/ui/game/camera/gmcamera.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "tools/testing/qvlog.h"

// The character client's handler of its progress rows (markers among them),
// as its receive table calls it.
void ICharOnProgressRow(u32 id, const void* msg);

namespace gmcamobserve_test {

namespace {

constexpr float PI = 3.1415927f;
constexpr float GROUND = -200.0f;  // the terrain's z everywhere
constexpr u32 TEAM_A = 0x54454D31;
constexpr u32 TEAM_B = 0x54454D32;
constexpr u32 PARTNER_TEAM = 0x6E6F6E63;
// The framing stops turning once its goal, seen from the eye, lies within
// 11.25 degrees of the yaw; 600 units of lead at distance 500 leave the yaw
// itself up to about 20 degrees short of the lead's direction.
constexpr float SETTLED = 0.35f;

class ObserveCameraTest : public AvTest::AgentViewTest {
 protected:
  void SetUp() override {
    AgentViewTest::SetUp();
    ASSERT_NE(CamTest::LoadTerrainMap(2, 2, [](u32, u32) { return GROUND; }), nullptr);
    // The test views of kinds 0x80 and 0x8 are no characters the music's
    // weighing could read: an outpost weighs nothing.
    AvMusicSetMapKind(0);
    GmViewInitCamera();
    GmCamGetShared()->firstPerson = false;
    GmCamGetShared()->firstPersonSum = 0.0f;
  }
  void TearDown() override {
    GmCamReset();
    for (u32 marker : m_markers)
      SetMarker(0, marker, 0, 0);
    MapDestroy();
    AgentViewTest::TearDown();
  }
  // A fresh agent world, map and camera within one test.
  void Restart() {
    GmCamReset();
    MapDestroy();
    AgentViewTest::TearDown();
    AgentViewTest::SetUp();
    ASSERT_NE(CamTest::LoadTerrainMap(2, 2, [](u32, u32) { return GROUND; }), nullptr);
    AvMusicSetMapKind(0);
    GmViewInitCamera();
  }
  void Frames(u32 count, float dt = 0.05f) {
    float eye[3] = {}, look[3] = {}, fov = 0;
    for (u32 i = 0; i < count; ++i) {
      AvUpdate(dt);
      GmCamUpdate(dt, eye, look, &fov);
    }
  }
  // A map marker as the character client receives it (op 1 sets, 0 clears).
  void SetMarker(u32 op, u32 marker, float x, float y) {
    CharMsgMarker m{};
    m.id = CHARMSG_MARKER;
    m.op = op;
    m.marker = marker;
    m.pos[0] = x;
    m.pos[1] = y;
    m.flags = CHAR_MARKER_SHOWN;
    ICharOnProgressRow(CHARMSG_MARKER, &m);
    if (op)
      m_markers.push_back(marker);
  }
  // A character-like view (kind 0x80 or 0x8) with a team token.
  void AddMember(u32 agent, float x, float y, u32 kind, u32 team) {
    AddView(agent, x, y, kind);
    if (team)
      AgentTest::Dispatch(AgentMsgTeam{AGENT_TEAM, agent, team});
  }
  std::vector<u32> m_markers;
};

TEST_F(ObserveCameraTest, WatchFollowsTheAgentFromAboveAndLeavesItsLimitsBehind) {
  AddMember(5, 1000, 1000, 0x80, 0);
  GmCamSetAgent(5);  // a follow camera first: the user's own angles
  GmCamState* s = GmCamGetState();
  ASSERT_TRUE(s->flags & GMCAM_FLAG_PERSISTENT);
  GmCamSetModeActive(7, true);
  ASSERT_NE(dynamic_cast<CCamControllerWatch*>(GmCamGetController()), nullptr);
  EXPECT_EQ(s->minDistance, 150.0f);
  EXPECT_EQ(s->maxDistance, 1400.0f);
  EXPECT_EQ(s->flags & (GMCAM_FLAG_NO_SIGHT | GMCAM_FLAG_ALTITUDE | GMCAM_FLAG_PERSISTENT),
            GMCAM_FLAG_NO_SIGHT | GMCAM_FLAG_ALTITUDE);
  EXPECT_EQ(s->pitchManual, 0u);
  EXPECT_EQ(s->distanceTarget, 700.0f);
  EXPECT_NEAR(GmCamCurvePitch(*s, 150.0f), 0.2617994f, 1e-6f);
  EXPECT_NEAR(GmCamCurvePitch(*s, 1400.0f), 0.6283185f, 1e-6f);

  Frames(1);
  Coord3f p;
  AvGetPosition(&p, 5);
  EXPECT_FLOAT_EQ(s->lookAt.target[0], p.x) << "no look-at yet: it starts at the agent";
  EXPECT_FLOAT_EQ(s->lookAt.target[2], std::min(p.z - 100.0f, -20.0f));

  // A step of 100 units is eased at rate 2.5: a quarter of it at dt 0.1.
  AvTest::Place(5, 1100, 1000);
  Frames(1, 0.1f);
  EXPECT_NEAR(s->lookAt.target[0], 1025.0f, 1e-3f);
  EXPECT_NEAR(s->lookAt.target[1], 1000.0f, 1e-3f);
  Frames(100);
  EXPECT_NEAR(s->lookAt.target[0], 1100.0f, 0.1f);
  EXPECT_GE(s->distance, 150.0f);

  GmCamSetModeActive(7, false);
  EXPECT_EQ(GmCamGetControllerKind(), 0u);
  EXPECT_EQ(s->flags & (GMCAM_FLAG_NO_SIGHT | GMCAM_FLAG_ALTITUDE), 0u);
  EXPECT_EQ(s->minDistance, 25.0f);
  EXPECT_EQ(s->maxDistance, 900.0f);
}

TEST_F(ObserveCameraTest, WatchOnAMarkerLooksAtItsGroundFromAHundredAbove) {
  SetMarker(1, 3, 2000, 1500);
  GmCamSetModeActive(7, true);
  EXPECT_EQ(GmCamGetController(), nullptr) << "neither agent nor marker: nothing to watch";
  GmCamSetMarker(3);
  ASSERT_NE(dynamic_cast<CCamControllerWatch*>(GmCamGetController()), nullptr);
  GmCamState* s = GmCamGetState();
  Frames(1);
  const float point[3] = {2000.0f, 1500.0f, GROUND - 100.0f};
  for (u32 i = 0; i < 3; ++i)
    EXPECT_NEAR(s->lookAt.target[i], point[i], 0.5f) << i;
  Frames(100);
  for (u32 i = 0; i < 3; ++i)
    EXPECT_NEAR(s->lookAt.current[i], point[i], 0.5f) << "it stays there " << i;
  float eye[3], look[3], fov;
  GmCamGetView(eye, look, &fov);
  EXPECT_LT(eye[2], GROUND - 100.0f) << "the eye is above the ground";

  // A marker the character client does not know leaves no controller (and
  // no assertion): it may be gone before the camera gets to it.
  QvLogCapture capture;
  GmCamSetMarker(40);
  EXPECT_EQ(GmCamGetController(), nullptr);
  const std::vector<std::string> log = capture.Take();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("map marker 40"), std::string::npos) << log[0];
}

// The framing camera turns to look past the group at the nearest group of
// other teams 1000 to 2000 units away, in one of eight directions.
TEST_F(ObserveCameraTest, FramingTurnsTowardTheNearestGroupOfOtherTeams) {
  struct Case {
    const char* what;
    float farX, farY;  // another agent, relative to the followed one
    u32 farTeam;
    bool turns;
    float yaw;  // where the yaw target settles when it turns
  } cases[] = {
      {"another team at 30 degrees: 45", 1500.0f * 0.8660254f, 1500.0f * 0.5f, TEAM_B, true, PI / 4},
      {"another team at 170 degrees: 180", -1500.0f * 0.9848078f, 1500.0f * 0.1736482f, TEAM_B,
       true, PI},
      {"another team at -100 degrees: -90", -1500.0f * 0.1736482f, -1500.0f * 0.9848078f, TEAM_B,
       true, -PI / 2},
      {"the own team never draws the view", 1500.0f * 0.8660254f, 1500.0f * 0.5f, TEAM_A, false, 0},
      {"another team too near", 900.0f, 0.0f, TEAM_B, false, 0},
      {"another team too far", 2100.0f, 0.0f, TEAM_B, false, 0},
  };
  AddMember(5, 3000, 3000, 0x80, TEAM_A);
  AddMember(6, 0, 0, 0x8, TEAM_B);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AvTest::Place(6, 3000 + c.farX, 3000 + c.farY);
    AgentTest::Dispatch(AgentMsgTeam{AGENT_TEAM, 6, c.farTeam});
    AvUpdate(0.0f);
    GmCamReset();
    GmCamSetAgent(5);
    GmCamSetModeActive(8, true);
    auto* framing = dynamic_cast<CCamControllerFraming*>(GmCamGetController());
    ASSERT_NE(framing, nullptr);
    GmCamState* s = GmCamGetState();
    Frames(1);
    const float start = s->yawTarget;
    Frames(200);
    float yaw = s->yawTarget;
    if (c.turns) {
      const float d = std::remainder(yaw - c.yaw, 2 * PI);
      EXPECT_LT(std::fabs(d), SETTLED) << yaw;
    } else {
      EXPECT_NEAR(std::remainder(yaw - start, 2 * PI), 0.0f, 0.05f) << yaw << " from " << start;
    }
    EXPECT_NEAR(s->distanceTarget, 500.0f, 1.0f) << "settles at 500";
  }
}

TEST_F(ObserveCameraTest, FramingPausesAfterInputAndZoomsOutWhenFarBehind) {
  AddMember(5, 3000, 3000, 0x80, TEAM_A);
  AddMember(6, 3000 - 1500, 3000, 0x8, TEAM_B);  // draws the view toward 180 degrees
  GmCamSetAgent(5);
  GmCamSetModeActive(8, true);
  auto* framing = dynamic_cast<CCamControllerFraming*>(GmCamGetController());
  ASSERT_NE(framing, nullptr);
  GmCamState* s = GmCamGetState();
  Frames(1);
  const float drag[2] = {300, 0};
  GmCamInputDrag(4, drag);
  const float afterDrag = s->yawTarget;
  Frames(39);  // 1.95 s: paused
  EXPECT_FLOAT_EQ(s->yawTarget, afterDrag);
  Frames(20);  // and back, slowly at first
  EXPECT_NE(s->yawTarget, afterDrag);
  Frames(200);
  EXPECT_LT(std::fabs(std::remainder(s->yawTarget - PI, 2 * PI)), SETTLED);

  // The followed agent jumps far away: the smoothed point lags 2000 units or
  // more behind and the camera draws back toward 2250.
  EXPECT_EQ(framing->MoveRamp(), 0.0f) << "at rest over the group";
  const float before = s->distanceTarget;
  AvTest::Place(5, 500, 500);
  AvTest::Place(6, 5900, 5900);
  Frames(1);
  EXPECT_GT(s->distanceTarget, before);
  EXPECT_GT(framing->MoveRamp(), 0.0f) << "and moves again";
  Frames(400);
  EXPECT_NEAR(s->lookAt.current[0], 500.0f, 200.0f) << "it catches up";
}

// The pair camera frames the character and its partner: the partner of the
// pair missions' team among the players, else the first of view kind 8.
TEST_F(ObserveCameraTest, PairFramesTheCharacterWithItsPartner) {
  struct Case {
    const char* what;
    u32 partnerTeam;  // of agent 6 (view kind 0x80)
    bool otherOfKind8, walked;
    u32 partner;
    float minDistance, maxDistance;
  } cases[] = {
      {"the partner team wins over kind 8", PARTNER_TEAM, true, true, 6, 600, 800},
      {"else the first of kind 8", TEAM_B, true, true, 7, 600, 800},
      {"no partner at all", TEAM_B, false, true, 0, 25, 900},
      {"not walked: no turn of its own", PARTNER_TEAM, false, false, 6, 600, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    AddMember(5, 2000, 2000, 0x80, TEAM_A);
    AddMember(6, 2500, 2000, 0x80, c.partnerTeam);
    if (c.otherOfKind8)
      AddMember(7, 2000, 2600, 0x8, TEAM_B);
    GmCamSetAgent(5);
    GmCamSetModeActive(10, true);
    auto* pair = dynamic_cast<CCamControllerPair*>(GmCamGetController());
    ASSERT_NE(pair, nullptr);
    GmCamState* s = GmCamGetState();
    Frames(1);
    const float startYaw = s->yawTarget = s->yaw = 1.0f;  // where the user turned it
    if (c.walked)
      GmCamNoteWalk();
    Frames(10);  // past the quarter second after the reset
    EXPECT_EQ(pair->Partner(), c.partner);
    EXPECT_EQ(s->minDistance, c.minDistance);
    EXPECT_EQ(s->maxDistance, c.maxDistance);
    // The look-at: halfway between the two, at 0.92 of the height above.
    const float partner[2] = {c.partner == 6 ? 2500.0f : 2000.0f,
                              c.partner == 6 ? 2000.0f : c.partner == 7 ? 2600.0f : 2000.0f};
    EXPECT_NEAR(s->lookAt.target[0], (2000.0f + partner[0]) / 2, 0.01f);
    EXPECT_NEAR(s->lookAt.target[1], (2000.0f + partner[1]) / 2, 0.01f);
    if (c.partner && c.walked) {
      const float toPartner = std::atan2(partner[1] - 2000.0f, partner[0] - 2000.0f);
      EXPECT_NEAR(s->yawTarget, toPartner - 0.20071286f, 1e-5f) << "turned 11.5 degrees";
    } else if (c.partner) {
      EXPECT_EQ(s->yawTarget, startYaw);
    }
  }
  // Input and the wheel take the pitch into the user's hands.
  GmCamState* s = GmCamGetState();
  s->pitchManual = 0;
  GmCamInputWheel(1);
  EXPECT_EQ(s->pitchManual, 1u);
}

}  // namespace

}  // namespace gmcamobserve_test
