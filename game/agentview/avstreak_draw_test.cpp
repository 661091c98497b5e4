// A projectile with its streak in flight, drawn by the software graphics
// device through the Direct3D 9-class back end and compared with its golden
// picture (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites it): a yellow dart
// seen from the side, a third of the way along its arc, trailing a fading
// ribbon between its two streak points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlapi.h"
#include "engine/gr/grtexture.h"
#include "engine/model/mdlview.h"
#include "game/agentview/avdraw_test_util.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avsound.h"
#include "game/agentview/avstreak.h"
#include "game/const/consttest_util.h"
#include "engine/model/mdltest_fixture.h"

namespace {

constexpr u32 kWidth = 64, kHeight = 40;
const char16_t* const kDart = u"/game/dart.mdl";

std::vector<u8> YellowTexture() {
  return DxTestPictureFile("dart.bmp", {4, 4}, [](u32, u32) { return 0xFFF0D020u; });
}

// A dart along +x, flat in the x-z plane (both faces), with its streak
// points on two bones 30 units apart across its tail.
std::vector<u8> DartFile() {
  MdlGeosetOut s;
  s.fvf = 0x13;  // position, group index, texture coordinates
  const float corners[3][3] = {{-24, 0, -8}, {24, 0, 0}, {-24, 0, 8}};
  MdlBytes v;
  for (const auto& c : corners) {
    v.F32(c[0]), v.F32(c[1]), v.F32(c[2]);
    v.U32(0);
    v.F32(0.5f), v.F32(0.5f);
    ++s.vertexCount;
  }
  s.vertices = v.data;
  s.indices[0] = {0, 1, 2, 0, 2, 1};
  s.groupMatrixCounts = {1};
  s.matrixIndices = {0};
  MdlSkeletonOut k;
  k.extents = {{0, 24, 16, 0}};
  k.bones.resize(3);
  k.bones[1].positions = {{0, {-20, 0, -15}}, {100000, {-20, 0, -15}}};
  k.bones[2].positions = {{0, {0, 0, 30}}, {100000, {0, 0, 30}}};
  k.bones[1].flags = k.bones[2].flags = 1u << MDL_BONE_ACTIONPOINT_SHIFT;
  k.stackDepth = 3;
  k.keyPointCount = 2;
  k.keyPointKeys = {AV_STREAK_KEY, AV_STREAK_KEY};
  k.keyPointBones = {{1, 0}, {2, 0}};
  MdlSequenceOut q;
  q.id = AV_PROJECTILE_SEQUENCE;
  q.end = 100000;
  k.sequences = {q};
  return MdlTestFile(MdlTestGeometry({s}), k, {}, u"dart.bmp");
}

class StreakDrawTest : public AvDrawTest {
 protected:
  void SetUp() override {
    if (!OpenScene(kWidth, kHeight))
      return;
    io.m_disk[u"/game/dart.bmp"] = YellowTexture();
    io.m_disk[kDart] = DartFile();
    ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
    ConstTablesReset();
    // Class 1: 20 segments, fading in 0.6 s, the solid streak colour turned
    // a quarter round the hue circle, opaque.
    ConstTestLoad("visual",
                  "row\tstreakSegments\tstreakFade\tstreakTexture\tstreakRed\tstreakGreen\t"
                  "streakBlue\tstreakAlpha\n"
                  "1\t20\t0.6\t0\t64\t128\t128\t255\n");
    AvSoundInit();
  }
  void TearDown() override {
    if (clock.context) {
      IAvProjectileShutdown();
      IAvStreakShutdown();
      AvKeyPointsFree();
      AvSoundShutdown();
      ConstTablesReset();
    }
    CloseScene();
  }
};

TEST_F(StreakDrawTest, AProjectileWithItsStreakInFlight) {
  if (IsSkipped() || HasFatalFailure())
    return;
  // The dart's file and texture loaded first, as the game's preload does.
  HModel warm = ModelCreateEx(kDart, {0, 0, 0}, 0, nullptr);
  io.RunAll();
  for (u32 i = 0; i < GR_TEXTURE_RETRY_FRAMES; ++i) GrDeviceEndFrame(device);
  AvProjectile* p = AvProjectileCreate(kDart, {0, 0, 0}, {300, 0, 0}, 1.0f, 0);
  ASSERT_NE(p, nullptr);
  AvProjectileSetStreak(p, 1);
  // Seen from the side (-y), looking at the middle of the arc.
  const Coord3f eye{120, -260, -130}, target{120, 0, -130};
  ModelSetView(eye.x, eye.y, eye.z, 0, 1, 0);
  DxLookAt(1.0f, 5000.0f, GR_PERSPECTIVE_HORIZONTAL, eye, target, {0, 0, -1});
  std::vector<u32> pixels;
  TArray<HHandle> list;
  for (int frame = 0; frame < 7; ++frame) {
    io.RunAll();
    ModelUpdateAll(0.05f);
    list.Clear();
    IAvProjectileUpdateAll(0.05f, &list);
    const u32 projectileModels = list.Count();
    EXPECT_EQ(projectileModels, 1u);
    GrModelSetTransforms(projectileModels, list.Ptr());
    const bool streaks = IAvStreakUpdateAll(0.05f, &list);
    if (frame > 0) {
      EXPECT_TRUE(streaks) << frame;
    }
    pixels = DxDrawFrame(device, list.Count(), list.Ptr(), 0xFF203040, kWidth, kHeight);
  }
  HandleClose(warm);
  EXPECT_EQ(AvStreakCount(), 1u);
  DxExpectGolden(pixels, kWidth, kHeight, "projectile_streak");
  // The ribbon shows: more than the dart's few yellow pixels differ from
  // the background.
  u32 lit = 0;
  for (u32 px : pixels)
    lit += (px & 0xFFFFFF) != 0x203040;
  EXPECT_GT(lit, 40u);
}

}  // namespace
