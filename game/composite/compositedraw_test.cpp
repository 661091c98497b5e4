// A player composite wearing a dyed armour piece, drawn beside a monster
// whose class skin is hue-shifted, by the Direct3D 9-class back end on the
// headless software device, 256 x 256, compared with its golden picture
// (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites it). The composite world's
// geometry pieces are replaced by textured panels stacked one above the
// other, so the painted skin and armour textures show on screen.
#include <cstring>
#include <vector>

#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "game/char/charint.h"
#include "game/composite/compositetest_util.h"
#include "net/gamemsg/charmsg.h"
#include "tools/testing/qvtest.h"

using namespace CompositeTestData;

namespace {

constexpr u32 kSide = 256;
constexpr u32 kBackground = 0xFF203040;
constexpr u32 MONSTER_MODEL = 7200, MONSTER_SKIN = 7201;
constexpr u32 MONSTER_CLASS = CHAR_CLASS_MONSTER + 3;

// A panel in the y-z plane at x = 0 (up is -z), seen from either side, whose
// texture coordinates run over u 0..1 and v 0..`v1`, drawn with the blit
// texture `blit`.
MdlGeometryOut Panel(float y0, float y1, float z0, float z1, float v1, u32 blit) {
  MdlGeosetOut s;
  s.fvf = 0x17;  // position, group index, normal, texture coordinates
  const float corners[4][5] = {
      {0, y0, z0, 0, v1}, {0, y1, z0, 1, v1}, {0, y1, z1, 1, 0}, {0, y0, z1, 0, 0}};
  MdlBytes v;
  for (const auto& c : corners) {
    v.F32(c[0]), v.F32(c[1]), v.F32(c[2]);
    v.U32(0);
    v.F32(-1), v.F32(0), v.F32(0);  // towards the camera
    v.F32(c[3]), v.F32(c[4]);
    ++s.vertexCount;
  }
  s.vertices = v.data;
  s.indices[0] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
  s.groupMatrixCounts = {1};
  s.matrixIndices = {0};
  MdlGeometryOut g;
  g.layered.resize(1);
  g.layered[0].stages.resize(1);
  g.layered[0].stages[0].texType = u8(blit + 1);  // content type of blit slot `blit`
  g.texTypes = true;
  g.geosets = {s};
  g.modelSignature = 1;
  g.visSignature = 2;
  return g;
}

class CompositeDrawTest : public CompositeTest, protected DxHeadlessBackend {
 protected:
  void SetUp() override {
    // The back end takes the device interface before the fixture's device
    // is made on it.
    StartBackend();
    if (!started)
      return;
    CompositeTest::SetUp();
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, kSide);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, kSide);
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    ASSERT_TRUE(GrDeviceValidate(device));
    // Pieces 2..8 draw with the skin texture, the armour with the armour
    // texture: each a band 10 units high, from the feet up. The textures'
    // top eighth holds every component's rectangles.
    for (u32 id = FACE; id <= ARMOUR; ++id) {
      const float z0 = -10.0f * float(id - FACE);
      const u32 blit = id == ARMOUR ? MODEL_TEX_BLITID_ARMOR : MODEL_TEX_BLITID_SKIN;
      StoreBloated(GEOMETRY + id,
                   MdlTestFile(Panel(-30, 30, z0, z0 - 10, 0.125f, blit), Skeleton()));
    }
    MdlSkeletonOut monster = Skeleton();
    monster.flags = 0;
    StoreBloated(MONSTER_MODEL, MdlTestFile(Panel(-30, 30, 0, -80, 1, 0), monster));
    Store(MONSTER_MODEL, {1});
    Store(MONSTER_SKIN, Image(64, 0xFFC04020));
  }
  void TearDown() override {
    if (!started)
      return;
    CompositeTest::TearDown();
    StopBackend();
  }

  // The monster class with its skin, and agent 5 of it whose mask shifts
  // the hue by 50 (3.14 radians), through the character client's receive
  // path.
  static void DefineMonster() {
    CharMsgClassDef def{};
    def.id = CHARMSG_CLASS_DEF;
    def.classId = MONSTER_CLASS;
    def.modelFile = MONSTER_MODEL;
    def.skinFile = MONSTER_SKIN;
    ICharMsgDispatch(&def, nullptr);
    CharMsgCharAgent agent{};
    agent.id = CHARMSG_CHAR_AGENT;
    agent.agent = 5;
    agent.classId = MONSTER_CLASS;
    agent.compositeMask = 50u | 100u << 24;
    ICharMsgDispatch(&agent, nullptr);
  }

  // One frame of the models seen from the -x side; the back buffer.
  std::vector<u32> Frame(const std::vector<HModel>& models) {
    const Coord3f eye = {-170, 0, -40};
    ModelSetView(eye.x, eye.y, eye.z, 1, 0, 0);
    ModelRenderList list;
    for (HModel m : models)
      ModelRender(m, 0, &list, 0);
    EXPECT_EQ(list.size(), models.size());
    DxLookAt(0.8f, 2000, GR_PERSPECTIVE_VERTICAL, eye, {0, 0, -40}, {0, 0, -1});
    GrModelSetTransforms(u32(list.size()), list.data());
    return DxDrawFrame(device, u32(list.size()), list.data(), kBackground, kSide, kSide);
  }
};

TEST_F(CompositeDrawTest, PlayerBesideAHueShiftedMonster) {
  if (IsSkipped() || HasFatalFailure())
    return;
  HModel player = nullptr, monster = nullptr;
  float scale = 0;
  Keep(CompositeCreatePlayer(0, 0, Look(1, 0), {0, -35, 0}, &player, &scale));
  ASSERT_NE(player, nullptr);
  HComposite c = m_handles.back();
  AddItem(900, ARMOUR, 4, ITEM_FLAG_COMPOSITE | ITEM_FLAG_CUSTOM_COLOR, 0x2345, 1);
  CompositeSetSlotItem(c, 3, 900, 0);
  DefineMonster();
  Keep(CompositeCreateMonsterForAgent(5, MONSTER_CLASS, {0, 35, 0}, &monster, &scale));
  ASSERT_NE(monster, nullptr);
  EXPECT_EQ(scale, 1.0f);
  for (u32 i = 0; i < 2 * GR_TEXTURE_RETRY_FRAMES; ++i) {
    io.RunAll();
    CompositeUpdatePending();
    GrDeviceEndFrame(device);
  }
  EXPECT_EQ(CompositeGetPendingCount(), 0u);
  for (const std::string& line : log.Take())
    ADD_FAILURE() << line;
  EXPECT_TRUE(ModelIsReady(player));
  EXPECT_TRUE(ModelIsReady(monster));
  // The combined model is the one the composite draws now.
  HandleClose(player);
  player = CompositeGetModel(c);
  const std::vector<u32> pixels = Frame({player, monster});
  DxExpectGolden(pixels, kSide, kSide, "composite_beside_monster");
  // The monster's half (the left: +y is to the left seen from -x with -z
  // up) shows the shifted skin: the orange-red file turned towards blue,
  // and nothing of its own colour.
  u32 bluish = 0, reddish = 0;
  for (u32 y = 0; y < kSide; ++y)
    for (u32 x = 0; x < kSide / 2; ++x) {
      const u32 p = pixels[y * kSide + x];
      const u32 r = (p >> 16) & 0xFF, b = p & 0xFF;
      bluish += b > r + 0x40;
      reddish += r > b + 0x40;
    }
  EXPECT_GT(bluish, 1000u);
  EXPECT_EQ(reddish, 0u);
  HandleClose(player);
  HandleClose(monster);
}

}  // namespace
