// The compass drawn by the software device with the built content's art:
// the minimap of the valley's picture, two map markers, agent dots of the
// three looks, a party member's line, a ping, the flag arc with the party
// flag placed and a quest far away as an arrow on the rim; north up (with
// the camera arrow) and turned with the camera. Compared within the golden
// check's tolerance of 2 per colour channel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtrans.h"
#include "game/agentview/avtest_util.h"
#include "game/char/charint.h"
#include "game/const/consttest_util.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/camera/gmcamstate.h"
#include "game/ui/game/compass/compass.h"
#include "game/ui/game/gmpicturetest_util.h"
#include "tools/content/contenttest_util.h"

namespace compass_golden_test {

// The device is the size on which a frame unit is a pixel; the pictures are
// the compass's corner of it.
constexpr u32 kWidth = 792, kHeight = 594, kPicture = 330;
// The player stands in the middle of the valley (12288 world units a side).
constexpr float kCx = 6144, kCy = 6144;
constexpr float kNone = std::numeric_limits<float>::infinity();

class CompassPicture : public gmpicturetest::CContentPictureTest {
 protected:
  void TearDown() override {
    if (m_frames)
      FrameShutdown();
    if (m_agents) {
      AvShutdown();
      for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
        AgentRegisterDef(kind, nullptr);
      IAgentWorldReset();
    }
    *ICharGetState() = CharState{};
    *IMissionGetState() = MissionState{};
    ConstTablesReset();
    CContentPictureTest::TearDown();
  }

  // The device, the content in the test's archive, the frame system, the
  // agent view with a few agents and the character client's state.
  bool Start() {
    ContentManifest manifest;
    if (!OpenContent(kWidth, kHeight, &manifest))
      return false;
    ConstTablesReset();
    IAgentWorldReset();
    AgentTest::Register();
    FrameInitialize(kWidth, kHeight);
    m_frames = true;
    AvInit();
    AvSetCamera({0, 0, -1000}, {0, 0, 0});
    m_agents = true;
    // The player at the centre, a dim agent, a character in its name
    // colour (drawn once per category it falls in) and a second-shape agent;
    // one beyond the compass.
    Agent(1, 0, 0, 0x100000);
    Agent(2, 1500, 1200, 0x200000);
    Agent(3, -2500, -800, AV_KIND_CHAR);
    Agent(4, 800, -3000, 0x10);
    Agent(5, 4600, 0, 0x10);
    AvSetControlledAgent(1);
    // A game map with two heroes; the party flag placed to the north west.
    IMissionGetState()->mission = 1;
    IMissionGetState()->mapKind = MISSION_MAP_GAME;
    CharHeroes& heroes = ICharGetState()->heroes;
    for (u32 i = 0; i < 2; ++i) {
      CharActiveHero h{};
      h.hero = 100 + i;
      h.agent = 11 + i;
      h.flagX = kNone;
      h.flagY = kNone;
      heroes.active.push_back(h);
    }
    heroes.partyFlag[0] = kCx - 2000;
    heroes.partyFlag[1] = kCy + 2500;
    // Two markers that are always shown: one near, one beyond the rim.
    Marker(3, -1000, 3000, 265536);
    Marker(4, 12000, -12000, 8957);
    return true;
  }
  void Agent(u32 agent, float x, float y, u32 kind) {
    AgentTest::Add(agent, AGENT_KIND_GADGET, 0, {kCx + x, kCy + y, 0});
    AvTest::Place(agent, kCx + x, kCy + y);
    ManagerAddAgent(new AvTest::CTestView(agent, kind));
  }
  static void Marker(u32 id, float x, float y, u32 image) {
    CharMarker& m = ICharGetState()->progress.markers[id];
    m.used = true;
    m.record = {id, kCx + x, kCy + y, 0x3, 0, 0, 0, image, nullptr};
  }

  // The compass in the screen's lower left corner, drawn until its art has
  // loaded; then a party member's line, a ping and a far quest.
  Compass* Make() {
    const u32 root = FrameCreate(0, 0, 0, &FrameBaseProc, nullptr, nullptr);
    const float origin[2] = {0, 0}, screen[2] = {float(kWidth), float(kHeight)};
    FrameSetRect(root, origin, screen);
    const u32 frame = FrameCreate(root, 0, 13, &CompassFrameProc, nullptr, nullptr);
    Compass* c = CompassOf(frame);
    EXPECT_NE(c, nullptr);
    if (!c)
      return nullptr;
    // The valley's picture as the mission's minimap.
    m_setup.mapRect[2] = m_setup.mapRect[3] = 12288;
    m_setup.minimapFile = 12303;
    c->mapSetup = &m_setup;
    const float pos[2] = {10, 10}, size[2] = {280, 308};
    FrameSetRect(frame, pos, size);
    Draw(2);
    if (!c->canvas || !c->agents)
      return c;
    const s32 kx = s32(kCx / 96), ky = s32(kCy / 96);
    const s32 knots[5][2] = {{kx - 30, ky - 10}, {kx - 20, ky - 25}, {kx - 5, ky - 30},
                             {kx + 10, ky - 22}, {kx + 20, ky - 8}};
    c->canvas->OnRemoteStroke(7, 1, 5, knots);
    c->canvas->AddPing(kCx + 2000, kCy - 1500, COMPASS_RED);
    c->agents->SetQuest(9, kCx + 15000, kCy + 30000, false);
    return c;
  }
  // Frames of 50 ms until no texture file waits, then a few more; the
  // compass's corner of the last.
  std::vector<u32> Draw(u32 extra = 4) { return Corner(Settle(extra)); }
  // The lower left kPicture x kPicture pixels (rows run from the top).
  static std::vector<u32> Corner(const std::vector<u32>& pixels) {
    std::vector<u32> out;
    for (u32 y = kHeight - kPicture; y < kHeight; ++y)
      out.insert(out.end(), pixels.begin() + size_t(y) * kWidth,
                 pixels.begin() + size_t(y) * kWidth + kPicture);
    return out;
  }

  CompassMapSetup m_setup;
  bool m_frames = false;
  bool m_agents = false;
};

TEST_F(CompassPicture, NorthUp) {
  if (!Start())
    return;
  IPref::SetFlag(COMPASS_PREF_LOCK, 1, false);
  Compass* c = Make();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->arc, nullptr);
  const std::vector<u32> pixels = Draw();
  EXPECT_TRUE(c->agents->IsArrowShown());

  EXPECT_TRUE(c->agents->GetQuestLook().arrow);
  EXPECT_EQ(c->markers->GetDrawnAlpha(4), 191u) << "beyond the rim";
  DxExpectGolden(pixels, kPicture, kPicture, "compass_north");
}

TEST_F(CompassPicture, TurnedWithTheCamera) {
  if (!Start())
    return;
  IPref::SetFlag(COMPASS_PREF_LOCK, 0, false);
  // The camera looks towards the north east.
  GmCamState* cam = GmCamGetState();
  const float eye[3] = {kCx - 300, kCy - 400, -200}, look[3] = {kCx, kCy, 0};
  for (u32 i = 0; i < 3; ++i) {
    cam->eye.current[i] = eye[i];
    cam->lookAt.current[i] = look[i];
  }
  Compass* c = Make();
  ASSERT_NE(c, nullptr);
  const std::vector<u32> pixels = Draw();
  EXPECT_NEAR(c->view[0], 0.6f, 3e-3);
  EXPECT_NEAR(c->view[1], 0.8f, 3e-3);
  EXPECT_FALSE(c->agents->IsArrowShown());
  DxExpectGolden(pixels, kPicture, kPicture, "compass_turned");
}

// A quest set with its effect: half a second on, the effect's two rings
// (twice its base size of 65 across at full swell, the outer 1.65 times
// that) stand over the compass, neither a dot nor the whole screen.
TEST_F(CompassPicture, TheQuestEffectSwellsAtItsOwnSize) {
  if (!Start())
    return;
  Compass* c = Make();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->agents, nullptr);
  auto bright = [](const std::vector<u32>& pixels) {
    size_t n = 0;
    for (u32 p : pixels)
      n += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
    return n;
  };
  const size_t before = bright(Draw());
  c->agents->SetQuest(9, kCx + 500, kCy + 500, true);
  const size_t during = bright(Draw(9));
  EXPECT_GT(during, before + 200) << "the rings drawn";
  EXPECT_LT(during, before + 20000) << "at the effect's size";
}

}  // namespace compass_golden_test
