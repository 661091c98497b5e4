// Character views drawn by the software graphics device through the
// Direct3D 9-class back end and compared with a golden picture (testdata/,
// QV_GPU_WRITE_GOLDEN=1 rewrites it): on the default map's flat ground, the
// controlled character (a monster composite from its class's model and
// skin) with a projected shadow and its footprints behind it, and a
// targeted hostile at half health with a blob shadow, its enlarged health
// bar and the pointer arrow above it. The device can render to textures;
// one projected shadow (preference 2) goes to the controlled character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "game/agent/agenttest_util.h"
#include "engine/frame/frame.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/overlays/mapoverlay.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdltest_fixture.h"
#include "engine/model/mdlview.h"
#include "game/agentview/avdraw_test_util.h"
#include "game/agentview/av.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avcharpresent.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avghost.h"
#include "game/agentview/avselect.h"
#include "game/agentview/avshadow.h"
#include "game/agentview/avtest_util.h"
#include "game/char/charcli.h"
#include "game/pref/pref.h"
#include "net/gamemsg/charmsg.h"

int ICharMsgDispatch(const void* msg, void* param);

namespace avchar_draw_test {

using namespace IAgentView;

namespace {

constexpr u32 kSide = 96;
constexpr u32 kGround = 0xFF80A060;
constexpr u32 MONSTER = CHAR_CLASS_MONSTER + 6;
constexpr u32 MODEL_FILE = 7300, SKIN_FILE = 7301;
constexpr u32 BAR_FILE = 95099, POINTER_FILE = 104587, FOOTPRINT_FILE = 87548,
              FOOTPRINT_BUMP_FILE = 191423;

// The print of an atlas cell of 16 x 16 texels: an ellipse.
bool InPrint(u32 x, u32 y) {
  const float dx = (float(x % 16) - 7.5f) / 4, dy = (float(y % 16) - 7.5f) / 7;
  return dx * dx + dy * dy < 1;
}

// The bump atlas's texel inside a print: the normal of a dent (tilted
// towards the print's middle), x, y and z as red, green and blue 0..255
// for -1..1.
u32 DentNormal(u32 x, u32 y) {
  const float nx = -0.6f * (float(x % 16) - 7.5f) / 4, ny = -0.6f * (float(y % 16) - 7.5f) / 7;
  const float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
  const auto byte = [](float v) { return u32(std::lround((v * 0.5f + 0.5f) * 255)); };
  return 0xFF000000u | byte(nx) << 16 | byte(ny) << 8 | byte(nz);
}

// A figure 24 wide and 60 high (up is -z): two crossed panels, both
// faces, drawn with the class's skin (blit 0), so it shows and casts a
// shadow from every side.
std::vector<u8> FigureFile() {
  MdlGeosetOut s;
  s.fvf = 0x13;  // position, group index, texture coordinates
  const float corners[8][5] = {
      {0, -12, 0, 0, 1}, {0, 12, 0, 1, 1}, {0, 12, -60, 1, 0}, {0, -12, -60, 0, 0},
      {-12, 0, 0, 0, 1}, {12, 0, 0, 1, 1}, {12, 0, -60, 1, 0}, {-12, 0, -60, 0, 0}};
  MdlBytes v;
  for (const auto& c : corners) {
    v.F32(c[0]), v.F32(c[1]), v.F32(c[2]);
    v.U32(0);
    v.F32(c[3]), v.F32(c[4]);
    ++s.vertexCount;
  }
  s.vertices = v.data;
  s.indices[0] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 4, 6, 5, 4, 7, 6};
  s.groupMatrixCounts = {1};
  s.matrixIndices = {0};
  MdlGeometryOut g = MdlTestGeometry({s});
  g.layered.resize(1);
  g.layered[0].stages.resize(1);
  g.layered[0].stages[0].texType = 1;  // content type of blit slot 0
  g.texTypes = true;
  MdlSkeletonOut k = MdlTestSkeleton();
  k.extents = {{0, 12, 60, 0}, {1, 20, 60, 0}};
  return MdlTestFile(g, k);
}

class CharDrawTest : public AvDrawTest {
 protected:
  void SetUp() override {
    if (!OpenScene(kSide, kSide, u"/game/Ch.dat"))
      return;
    StoreStream(AV_SHADOW_BLOB_FILE, 0, AvTestBlobPicture());
    // The bar: 32-texel bands; band 2 the fill and caps (red), band 3 the
    // empty part (dark).
    StoreStream(BAR_FILE, 0, AvTestPicture(256, 128, [](u32, u32 y) {
            return y / 32 == 2 ? 0xFFE02020u : y / 32 == 3 ? 0xFF202020u : 0xFFFFFFFFu;
          }));
    StoreStream(POINTER_FILE, 0, AvTestPicture(8, 8, [](u32, u32) { return 0xFFFFE000u; }));
    // Footprints: a print in every cell of the 4 x 2 atlases. The plain
    // material doubles the texel times the ground, so mid-grey leaves the
    // ground as it is and the print is darker; the bump-mapped one lights
    // the relief (a flat normal leaves the ground as it is, the print is a
    // dent: its side facing the light brighter, the other darker).
    StoreStream(FOOTPRINT_FILE, 0, AvTestPicture(64, 32, [](u32 x, u32 y) {
            return InPrint(x, y) ? 0xFF404040u : 0xFF808080u;
          }));
    StoreStream(FOOTPRINT_BUMP_FILE, 0, AvTestPicture(64, 32, [](u32 x, u32 y) {
            return InPrint(x, y) ? DentNormal(x, y) : 0xFF8080FFu;
          }));
    StoreStream(SKIN_FILE, 0, AvTestPicture(16, 16, [](u32 x, u32 y) {
            return (x / 4 + y / 4) % 2 ? 0xFF3060D0u : 0xFF80B0F0u;
          }));
    // The target rings: a bright band inside the rim (the rim itself clear).
    for (u32 file : {SELECT_TEXTURE_FILE, SELECT_TEXTURE_DASHED_FILE})
      StoreStream(file, 0, AvTestPicture(32, 32, [](u32 x, u32 y) {
              const float dx = float(x) + 0.5f - 16, dy = float(y) + 0.5f - 16;
              const float r = std::sqrt(dx * dx + dy * dy) / 16;
              return r > 0.6f && r < 0.9f ? 0xFFFFFF00u : 0x00000000u;
            }));
    StoreStream(MODEL_FILE, 0, {1});
    StoreStream(MODEL_FILE, 2, FigureFile());
    ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
    PrefInitialize();
    // Render targets for the projected shadows; footprints with the plain
    // material (the bump-mapped one has a test of its own).
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS,
                          GrDeviceGetMetric(device, GR_METRIC_CAPS) | AV_SHADOW_CAPS_RENDER_TARGET |
                              0x200);
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    ASSERT_TRUE(GrDeviceValidate(device));
    IAgentWorldReset();
    AgentTest::Register();
    FrameInitialize(1024, 768);
    AvShadowsSetPreference(2);
    AvInit();
    started = true;
  }
  void TearDown() override {
    if (started) {
      AvShutdown();
      for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
        AgentRegisterDef(kind, nullptr);
      FrameShutdown();
      IAgentWorldReset();
      AvShadowsSetPreference(0);
    }
    CloseScene();
  }
  CCharData* Create(u32 agent, u32 allegiance, float x, float y, float health) {
    CharMsgClassDef def{};
    def.id = CHARMSG_CLASS_DEF;
    def.classId = MONSTER;
    def.modelFile = MODEL_FILE;
    def.skinFile = SKIN_FILE;
    def.level = 10;
    ICharMsgDispatch(&def, nullptr);
    CharMsgCharAgent m{};
    m.id = CHARMSG_CHAR_AGENT;
    m.agent = agent;
    m.classId = MONSTER;
    m.allegiance = allegiance;
    ICharMsgDispatch(&m, nullptr);
    AgentTest::Add(agent, AGENT_KIND_CHARACTER, MONSTER, {x, y, 0});
    AvCharDataSetStatCurrent(agent, AV_CHAR_STAT_HEALTH, health);
    AvCharCreateEx(agent, MONSTER, 0);
    return AvCharFindView(agent);
  }
  // One frame of the agent view, the shadows' and rings' overlays, seen from the
  // side and above; the back buffer.
  std::vector<u32> Frame() {
    // The default map's flat ground lies at height 100 (z -100).
    const Coord3f eye{30, -190, -330}, target{25, 5, -115}, up{0, 0, -1};
    io.RunAll();
    AvUpdate(1.0f / 64);
    AvSetCamera(eye, target);
    const Coord3f d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    ModelSetView(eye.x, eye.y, eye.z, d.x / len, d.y / len, d.z / len);
    DxLookAt(1.0f, 5000.0f, GR_PERSPECTIVE_HORIZONTAL, eye, target, up);
    Coord3f dir;
    MapUpdate(1.0f / 64, eye, target, up, &dir);
    TArray<HHandle> models(8);
    MapRender(1.0f / 64, &models, nullptr, nullptr, nullptr);
    std::vector<HHandle> list;
    for (u32 agent : {1u, 2u}) {
      CCharData* view = AvCharFindView(agent);
      AvShadowInfo info{};
      MapOverlayState state{};
      if (view && view->m_shadow && AvShadowGetInfo(view->m_shadow, &info) &&
          MapOverlayGetState(info.overlay, &state) && state.model)
        list.push_back(state.model);
      // The selection's ring on the ground.
      if (view && view->m_groundRing && MapOverlayGetState(view->m_groundRing, &state) &&
          state.model)
        list.push_back(state.model);
    }
    TArray<HHandle> views;
    int first = 0, count = 0;
    AvCollectRender(1.0f / 64, &views, &first, &count);
    for (HHandle h : views)
      list.push_back(h);
    GrModelSetTransforms(u32(list.size()), list.data());
    return DxDrawFrame(device, u32(list.size()), list.data(), kGround, kSide, kSide);
  }

  bool started = false;
};

TEST_F(CharDrawTest, ATargetedHostileBesideTheControlledCharacter) {
  if (IsSkipped() || HasFatalFailure())
    return;
  CCharData* own = Create(1, 1, 10, -30, 1.0f);
  CCharData* hostile = Create(2, 3, 30, 40, 0.5f);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(hostile, nullptr);
  AvSetControlledAgent(1);
  // The controlled character walked here along +y.
  for (u32 i = 0; i < 4; ++i) {
    const float y = -110.0f + 20.0f * float(i);
    const float x = i % 2 ? 14.0f : 6.0f;
    AvFootprintAdd({x, y, 0, 0}, AvMapGroundPoint(x, y, 0), 0, 1, 2.0f, i % 2);
  }
  AvSelectSetManual(2);
  EXPECT_EQ(AvSelectGetTarget(), 2u);
  EXPECT_NE(hostile->m_groundRing, nullptr) << "the target ring";
  std::vector<u32> pixels;
  // Long enough for the shadow hand-over: 0.25 s out, 0.25 s in.
  for (u32 frame = 0; frame < 48; ++frame)
    pixels = Frame();
  AvShadowInfo ownShadow{}, hostileShadow{};
  ASSERT_NE(own->m_shadow, nullptr);
  ASSERT_NE(hostile->m_shadow, nullptr);
  AvShadowGetInfo(own->m_shadow, &ownShadow);
  AvShadowGetInfo(hostile->m_shadow, &hostileShadow);
  EXPECT_EQ(ownShadow.group, 0) << "the controlled character's shadow is projected";
  EXPECT_EQ(hostileShadow.group, -1) << "the other one is a blob";
  EXPECT_EQ(hostile->m_bar.highlight, 1u);
  EXPECT_EQ(hostile->m_bar.fraction, 0.5f);
  EXPECT_EQ(AvFootprintCellCount(), 1u);
  // The bar's red fill shows.
  u32 red = 0;
  for (u32 px : pixels)
    red += ((px >> 16) & 0xFF) > 0xC0 && ((px >> 8) & 0xFF) < 0x40;
  EXPECT_GT(red, 3u);
  DxExpectGolden(pixels, kSide, kSide, "character_targeted");
}

}  // namespace

namespace {

// Shadows of character views: the preference and the device decide how many
// are projected; the nearest to the controlled character get them.
class CharShadowTest : public CharDrawTest {
 protected:
  // Frames of the agent view alone (nothing drawn to the back buffer).
  void Run(u32 frames) {
    for (u32 i = 0; i < frames; ++i) {
      io.RunAll();
      AvUpdate(1.0f / 64);
      AvSetCamera({0, -400, -400}, {0, 0, -100});
      TArray<HHandle> views;
      int first = 0, count = 0;
      AvCollectRender(1.0f / 64, &views, &first, &count);
      GrDeviceEndFrame(device);
    }
  }
  static s32 Group(u32 agent) {
    AvShadowInfo info{};
    CCharData* view = AvCharFindView(agent);
    if (!view || !view->m_shadow || !AvShadowGetInfo(view->m_shadow, &info))
      return -2;
    return info.group;
  }
};

TEST_F(CharShadowTest, PreferenceThreeGivesTheNineNearestProjectedShadows) {
  if (IsSkipped() || HasFatalFailure())
    return;
  AvShadowsSetPreference(3);
  // Agent 1 is controlled; 2..10 stand nearer to it than 11.
  for (u32 agent = 1; agent <= 11; ++agent)
    ASSERT_NE(Create(agent, 1, agent == 11 ? 300.0f : 25.0f * float(agent), 0, 1.0f), nullptr);
  AvSetControlledAgent(1);
  Run(40);
  u32 projected = 0;
  for (u32 agent = 1; agent <= 10; ++agent)
    projected += Group(agent) == 0;
  EXPECT_EQ(projected, 9u) << "nine slots for ten near characters";
  EXPECT_EQ(Group(11), -1) << "the farthest is a blob";

  // The farthest comes nearest: the hand-over fades out in 0.25 s, swaps,
  // and fades in.
  AvTest::Place(11, 5, 5);
  Run(2);
  AvShadowInfo info{};
  ASSERT_TRUE(AvShadowGetInfo(AvCharFindView(11)->m_shadow, &info));
  EXPECT_EQ(info.targetGroup, 0);
  EXPECT_TRUE(info.inTransition);
  Run(40);
  EXPECT_EQ(Group(11), 0);
  projected = 0;
  for (u32 agent = 1; agent <= 11; ++agent)
    projected += Group(agent) == 0;
  EXPECT_EQ(projected, 9u);

  // Preference 4 (32 slots) projects them all; then preference 1 makes
  // every one a blob at once.
  AvShadowsSetPreference(4);
  Run(40);
  for (u32 agent = 1; agent <= 11; ++agent)
    EXPECT_EQ(Group(agent), 0) << agent;
  AvShadowsSetPreference(1);
  for (u32 agent = 1; agent <= 11; ++agent)
    EXPECT_EQ(Group(agent), -1) << agent;
}

TEST_F(CharShadowTest, AViewClosesItsShadowFarAwayOrInItsPose) {
  if (IsSkipped() || HasFatalFailure())
    return;
  CCharData* view = Create(1, 1, 0, 0, 1.0f);
  ASSERT_NE(view, nullptr);
  AvSetControlledAgent(1);
  Run(2);
  EXPECT_NE(view->m_shadow, nullptr);
  // 1600 units from the eye: beyond the 1500 of preferences below 4.
  AvTest::Place(1, 0, 1200);
  Run(2);
  EXPECT_EQ(view->m_shadow, nullptr);
  AvTest::Place(1, 0, 0);
  Run(2);
  EXPECT_NE(view->m_shadow, nullptr);
  view->m_dataVisible.status |= 0x1000;
  Run(1);
  EXPECT_EQ(view->m_shadow, nullptr) << "status 0x1000 casts none";
}

}  // namespace

namespace {

// Footprints with and without the bump-mapped material: the device's
// capabilities choose it, and both kinds are laid and drawn.
// The shadow fades out over five seconds once the death animation ends and
// is back at once when the character rises.
TEST_F(CharShadowTest, TheShadowFadesWithTheDeadAndReturnsWithTheRisen) {
  if (IsSkipped() || HasFatalFailure())
    return;
  CCharData* view = Create(1, 1, 0, 0, 1.0f);
  ASSERT_NE(view, nullptr);
  AvSetControlledAgent(1);
  Run(2);
  ASSERT_NE(view->m_shadow, nullptr);
  AvShadowInfo info{};
  view->SetStatus(CHAR_STATUS_DEAD);
  Run(1);
  view->OnAnimationEnd(62);
  ASSERT_TRUE(AvShadowGetInfo(view->m_shadow, &info));
  EXPECT_FLOAT_EQ(info.rate, 1.0f / 5.0f);
  Run(10);
  ASSERT_TRUE(AvShadowGetInfo(view->m_shadow, &info));
  EXPECT_LT(info.alpha, 1.0f) << "fading";
  view->SetStatus(0);
  Run(1);
  ASSERT_TRUE(AvShadowGetInfo(view->m_shadow, &info));
  EXPECT_EQ(info.rate, 0.0f);
  EXPECT_EQ(info.alpha, 1.0f);
}

// Drawn, a footprint changes the ground under its print only, and never
// to black: either material leaves the ground around the print as it is.
TEST_F(CharDrawTest, FootprintsBumpMappedWhereTheDeviceCan) {
  if (IsSkipped() || HasFatalFailure())
    return;
  const u32 base = GrDeviceGetMetric(device, GR_METRIC_CAPS) & ~0x808200u;
  struct Case {
    u32 caps;
    bool bump;
    const char* golden;
  };
  for (const Case& c : {Case{base | 0x808000, true, "footprints_bump"},
                        Case{base | 0x808200, false, "footprints_plain"},
                        Case{base | 0x8000, false, nullptr}, Case{base, false, nullptr}}) {
    SCOPED_TRACE(c.caps);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS, c.caps);
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    ASSERT_TRUE(GrDeviceValidate(device));
    IAvFootprintShutdown();
    IAvFootprintInit();
    EXPECT_EQ(AvFootprintUsesBump(), c.bump);
    std::vector<u32> ground;
    for (u32 frame = 0; frame < 3; ++frame)
      ground = Frame();
    for (u32 i = 0; i < 3; ++i) {
      const float y = -60.0f + 20.0f * float(i);
      AvFootprintAdd({10, y, 0, 0}, AvMapGroundPoint(10, y, 0), 0, 1, 2.0f, i % 2);
    }
    std::vector<u32> footprints;
    u32 vertices = 0, ring = 0;
    ASSERT_TRUE(AvFootprintCellInfo(10, -60, &footprints, &vertices, &ring));
    EXPECT_EQ(footprints.size(), 3u);
    EXPECT_GT(vertices, 0u);
    std::vector<u32> pixels;
    for (u32 frame = 0; frame < 3; ++frame)
      pixels = Frame();
    ASSERT_EQ(pixels.size(), ground.size());
    // Both materials scale the ground's colour (grey times the ground):
    // its hue stays.
    u32 changed = 0, darker = 0, brighter = 0, dark = 0, recoloured = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const u32 before = DxChannel(ground[i], 8), after = DxChannel(pixels[i], 8);
      darker += after + 8 < before;
      brighter += after > before + 8;
      changed += after + 8 < before || after > before + 8;
      dark += after * 3 < before;
      const float scale = float(after) / float(before ? before : 1);
      for (u32 shift : {0u, 16u})
        recoloured += std::abs(float(DxChannel(pixels[i], shift)) -
                               scale * float(DxChannel(ground[i], shift))) > 12.0f;
    }
    EXPECT_EQ(recoloured, 0u) << "the ground keeps its hue";
    // The default map's ground (surface 4) has relief: the light reaches
    // the bump-mapped material, whose dents are lit on one side and shaded
    // on the other; plain prints only darken.
    EXPECT_GT(changed, 10u) << "the prints show";
    if (c.bump) {
      EXPECT_GT(darker, 3u) << "the dents' shaded sides";
      EXPECT_GT(brighter, 3u) << "the dents' lit sides";
    } else {
      EXPECT_EQ(brighter, 0u);
    }
    EXPECT_LT(changed, 200u) << "only the prints";
    EXPECT_EQ(dark, 0u) << "no pixel goes black";
    if (c.golden)
      DxExpectGolden(pixels, kSide, kSide, c.golden);
  }
}

}  // namespace

namespace {

// An effect spawned on a character whose model file is still loading waits,
// and is created in the first frame after the file is there; a view going
// away drops its waiting effects.
TEST_F(CharDrawTest, ASpawnedEffectWaitsForItsFile) {
  if (IsSkipped() || HasFatalFailure())
    return;
  constexpr u32 EFFECT_FILE = 7310;
  for (u32 file : {EFFECT_FILE, EFFECT_FILE + 1}) {
    StoreStream(file, 0, {1});
    StoreStream(file, 2, FigureFile());
  }
  CCharData* view = Create(1, 1, 0, 0, 1.0f);
  ASSERT_NE(view, nullptr);
  const u32 ghosts = GhostActiveCount();
  view->SpawnEffectById(EFFECT_FILE, 0);
  EXPECT_EQ(AvCharPendingGhostCount(), 1u) << "its file is loading";
  u32 frames = 0;
  while (AvCharPendingGhostCount() && frames < 8) {
    ModelUpdateAll(1.0f / 64);
    Frame();
    ++frames;
  }
  EXPECT_EQ(AvCharPendingGhostCount(), 0u);
  EXPECT_EQ(GhostActiveCount(), ghosts + 1) << "a ghost on the character";

  view->SpawnEffectById(EFFECT_FILE + 1, 0);
  EXPECT_EQ(AvCharPendingGhostCount(), 1u);
  AvCharDestroy(1);
  EXPECT_EQ(AvCharPendingGhostCount(), 0u);
}

}  // namespace

}  // namespace avchar_draw_test
