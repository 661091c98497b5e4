// A model and its impostor drawn by the software graphics device through
// the Direct3D 9-class back end and compared with their golden pictures
// (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites them): a two-coloured board
// seen near, then far enough that its picture on an impostor sheet is drawn
// instead, without and with haze, and halfway through the cross-fade
// between the two.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlview.h"
#include "engine/model/mdltest_fixture.h"

namespace {

constexpr u32 kSide = 64;
constexpr float kFade = 200;  // the skeleton's fade distance
constexpr u32 kBackground = 0xFF304050;
const char16_t* const kModel = u"/game/board.mdl";

// An 8 x 8 picture: red on the left half, blue on the right.
std::vector<u8> BoardTexture() {
  return DxTestPictureFile("board.bmp", {8, 8},
                           [](u32 x, u32) { return x < 4 ? 0xFFD03020u : 0xFF2040D0u; });
}

// A board 60 wide and 80 high standing on the ground at x = 0 (up is -z),
// textured across its width, with an impostor allowed beyond kFade.
std::vector<u8> BoardFile() {
  MdlGeosetOut s;
  s.fvf = 0x13;  // position, group index, texture coordinates
  const float corners[4][5] = {
      {0, -30, 0, 0, 1}, {0, 30, 0, 1, 1}, {0, 30, -80, 1, 0}, {0, -30, -80, 0, 0}};
  MdlBytes v;
  for (const auto& c : corners) {
    v.F32(c[0]), v.F32(c[1]), v.F32(c[2]);
    v.U32(0);
    v.F32(c[3]), v.F32(c[4]);
    ++s.vertexCount;
  }
  s.vertices = v.data;
  // Both faces, so the board shows from either side.
  s.indices[0] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
  s.groupMatrixCounts = {1};
  s.matrixIndices = {0};
  MdlSkeletonOut k;
  k.flags = 0x2;  // impostor allowed
  k.fadeDistance = kFade;
  k.extents = {{0, 30, 80, 0}};
  k.bones.resize(1);
  k.stackDepth = 1;
  MdlSequenceOut q;
  q.id = 0x8985FC36;
  q.end = 100000;
  k.sequences = {q};
  // Two components: a single small one is never drawn as an impostor.
  return MdlTestFile(MdlTestGeometry({s, s}), k, {}, u"board.bmp");
}

class ImpostorDrawTest : public DxCoreTest {
 protected:
  void SetUp() override {
    if (!SetUpDevice(kSide, kSide))
      return;
    clock.Begin();
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot) GrTransformLoadIdentity(slot);
    io.m_disk[u"/game/board.bmp"] = BoardTexture();
    io.m_disk[kModel] = BoardFile();
  }
  void TearDown() override {
    if (clock.context) {
      HandleCloseSafe(model);
      ModelImpostorsRelease();
      ModelDestroyAll();
      clock.End();
    }
    DxCoreTest::TearDown();
    io.RunAll();
  }
  // The model with its texture loaded; false when the device cannot give
  // impostors render targets (the test then has nothing to show).
  bool CreateModel() {
    ModelImpostorsCreate();
    if (!ModelImpostorsAreCreated())
      return false;
    model = ModelCreateEx(kModel, {0, 0, 0}, 0, nullptr);
    EXPECT_NE(model, nullptr);
    io.RunAll();
    for (u32 i = 0; i < GR_TEXTURE_RETRY_FRAMES; ++i) GrDeviceEndFrame(device);
    EXPECT_TRUE(ModelIsReady(model));
    return model != nullptr;
  }
  // One frame seen from `eye` on the -x side looking along +x, with a
  // vertical field of view of `fov` radians; the back buffer afterwards.
  std::vector<u32> Frame(float eyeX, float fov, const ModelRenderList& expected = {}) {
    const Coord3f eye = {eyeX, 0, -40};
    ModelSetView(eye.x, eye.y, eye.z, 1, 0, 0);
    ModelRenderList list;
    ModelRender(model, 0, &list, 0);
    if (!expected.empty()) {
      EXPECT_EQ(list, expected);
    }
    DxLookAt(fov, 2000, GR_PERSPECTIVE_VERTICAL, eye, {eye.x + 1, eye.y, eye.z}, {0, 0, -1});
    GrModelSetTransforms(u32(list.size()), list.data());
    return DxDrawFrame(device, u32(list.size()), list.data(), kBackground, kSide, kSide);
  }
  // The board fills about the same part of the frame from either distance.
  static float FieldOfView(float distance) { return 2 * std::atan(60 / distance); }

  ExeIoTest::CTestIo io;
  DxTestClock clock;
  HModel model = nullptr;
};

TEST_F(ImpostorDrawTest, TheModelNearAndItsPictureFar) {
  if (IsSkipped() || HasFatalFailure() || !CreateModel())
    return;
  // Near: the model itself.
  const std::vector<u32> near = Frame(-100, FieldOfView(100), {ModelGetGrModel(model)});
  DxExpectGolden(near, kSide, kSide, "impostor_model_near");

  // Far, once the cross-fade is over: the picture on its quad alone.
  const u32 impostor = ModelFromHandle(model)->impostor;
  ASSERT_NE(impostor, 0u);
  Frame(-400, FieldOfView(400));
  ModelUpdateAll(2.0f);
  const std::vector<u32> far =
      Frame(-400, FieldOfView(400), {ModelImpostorGetModel(impostor)});
  EXPECT_EQ(ModelImpostorGetFade(impostor), 150000);
  DxExpectGolden(far, kSide, kSide, "impostor_picture_far");
  // The picture is not the empty background: the board's two colours show.
  u32 reddish = 0, bluish = 0;
  for (u32 p : far) {
    const u32 r = (p >> 16) & 0xFF, b = p & 0xFF;
    reddish += r > b + 0x40;
    bluish += b > r + 0x40;
  }
  EXPECT_GT(reddish, 20u);
  EXPECT_GT(bluish, 20u);

  // With haze the picture takes the haze colour with distance.
  GrDeviceSetFog(device, 0xFF80FF80, 100, 600);
  GrDeviceSetHaze(device, 0, 1000);
  const std::vector<u32> hazed =
      Frame(-400, FieldOfView(400), {ModelImpostorGetModel(impostor)});
  DxExpectGolden(hazed, kSide, kSide, "impostor_picture_hazed");
  u32 greener = 0;
  for (u32 i = 0; i < far.size(); ++i)
    greener += ((hazed[i] >> 8) & 0xFF) > ((far[i] >> 8) & 0xFF) + 0x10;
  EXPECT_GT(greener, 20u) << "the haze colour shows on the picture";
}

// Halfway through the cross-fade both are drawn, the picture's quad and then
// the model, each at about half strength: the board shows blended with the
// background, weaker than the picture alone once the fade is over.
TEST_F(ImpostorDrawTest, HalfwayThroughTheCrossFadeBothAreBlended) {
  if (IsSkipped() || HasFatalFailure() || !CreateModel())
    return;
  Frame(-100, FieldOfView(100), {ModelGetGrModel(model)});
  const u32 impostor = ModelFromHandle(model)->impostor;
  ASSERT_NE(impostor, 0u);
  Frame(-400, FieldOfView(400));
  ModelUpdateAll(0.75f);
  const std::vector<u32> blended = Frame(
      -400, FieldOfView(400), {ModelImpostorGetModel(impostor), ModelGetGrModel(model)});
  EXPECT_EQ(ModelImpostorGetFade(impostor), 75000);
  DxExpectGolden(blended, kSide, kSide, "impostor_crossfade");

  ModelUpdateAll(2.0f);
  const std::vector<u32> far =
      Frame(-400, FieldOfView(400), {ModelImpostorGetModel(impostor)});
  // Where the picture shows the board's red or blue, the blend lies between
  // the background and the picture, away from both.
  const auto between = [](u32 blend, u32 picture, u32 shift) {
    const s32 b = s32((blend >> shift) & 0xFF), p = s32((picture >> shift) & 0xFF),
              g = s32((kBackground >> shift) & 0xFF);
    return std::abs(p - g) > 0x40 && std::abs(b - g) > 8 && std::abs(b - p) > 8 &&
           (b - g) * (p - g) > 0 && std::abs(b - g) < std::abs(p - g);
  };
  u32 red = 0, blue = 0;
  for (u32 i = 0; i < far.size(); ++i) {
    red += between(blended[i], far[i], 16);
    blue += between(blended[i], far[i], 0);
  }
  EXPECT_GT(red, 20u) << "the red half shows blended";
  EXPECT_GT(blue, 20u) << "the blue half shows blended";
}

}  // namespace
