// Shadows drawn by the software graphics device through the Direct3D
// 9-class back end on the default map's flat ground, seen from above, and
// compared with a golden picture (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites
// it): two posts with blob shadows on a device that cannot render to
// textures; and, on one that can, a post with a projected shadow (its
// picture rendered from the sun into a slot texture each frame) beside a
// post with a blob.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/overlays/mapoverlay.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlview.h"
#include "game/agentview/avdraw_test_util.h"
#include "game/agentview/avshadow.h"
#include "game/pref/pref.h"
#include "engine/model/mdltest_fixture.h"

namespace {

constexpr u32 kSide = 48;
const char16_t* const kPost = u"/game/post.mdl";

// A post 60 high standing on the ground (up is -z), 16 wide, both faces.
std::vector<u8> PostFile() {
  MdlGeosetOut s;
  s.fvf = 0x3;
  const float corners[4][3] = {{-8, 0, 0}, {8, 0, 0}, {8, 0, -60}, {-8, 0, -60}};
  MdlBytes v;
  for (const auto& c : corners) {
    v.F32(c[0]), v.F32(c[1]), v.F32(c[2]);
    v.U32(0);
    ++s.vertexCount;
  }
  s.vertices = v.data;
  s.indices[0] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
  s.groupMatrixCounts = {1};
  s.matrixIndices = {0};
  MdlSkeletonOut k = MdlTestSkeleton();
  k.extents = {{0, 8, 60, 0}, {1, 24, 60, 0}};
  return MdlTestFile(MdlTestGeometry({s}), k, {}, u"none.bmp");
}

class ShadowDrawTest : public AvDrawTest {
 protected:
  void SetUp() override {
    if (!OpenScene(kSide, kSide, u"/game/Sh.dat"))
      return;
    StoreStream(AV_SHADOW_BLOB_FILE, 0, AvTestBlobPicture());
    io.m_disk[kPost] = PostFile();
    io.RunAll();
    ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
    PrefInitialize();
  }
  void TearDown() override {
    if (clock.context) {
      for (HHandle h : shadows)
        HandleClose(h);
      for (HModel m : posts)
        HandleClose(m);
      AvShadowsShutdown();
      AvShadowsSetPreference(0);
    }
    CloseScene();
  }
  void SetCaps(u32 caps) {
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS, caps);
    GrDeviceSetMode(device, GR_MODE_WINDOWED);
    ASSERT_TRUE(GrDeviceValidate(device));
  }
  // Two posts with their shadows, drawn from above; the last frame.
  std::vector<u32> Scene() {
    AvShadowsSetPreference(2);  // one projected shadow
    AvShadowsInit();
    const Coord3f at[2] = {{80, 100, 0}, {125, 100, 0}};
    for (const Coord3f& p : at) {
      posts.push_back(ModelCreateEx(kPost, p, 0, nullptr));
      io.RunAll();
      ModelSetPosition(posts.back(), p, {1, 0, 0}, {0, 0, -1});
      shadows.push_back(ShadowCreate(posts.back(), p, true));
    }
    const Coord3f eye{100, 99, -400}, target{100, 100, -100}, up{0, 1, 0};
    std::vector<u32> pixels;
    drawnCount = 0;
    for (u32 frame = 0; frame < GR_TEXTURE_RETRY_FRAMES + 2; ++frame) {
      io.RunAll();
      ModelSetView(eye.x, eye.y, eye.z, 0, 0, 1);
      for (u32 i = 0; i < 2; ++i) {
        bool drawn = false;
        ShadowUpdate(shadows[i], posts[i], at[i], 0, 0.016f, 1, 300, &drawn);
        drawnCount += drawn;
      }
      DxLookAt(1.0f, 20000.0f, GR_PERSPECTIVE_HORIZONTAL, eye, target, up);
      Coord3f dir;
      MapUpdate(0.016f, eye, target, up, &dir);
      TArray<HHandle> models(8);
      MapRender(0.016f, &models, nullptr, nullptr, nullptr);
      std::vector<HHandle> list;
      for (HShadow h : shadows) {
        AvShadowInfo info{};
        AvShadowGetInfo(h, &info);
        MapOverlayState state{};
        if (MapOverlayGetState(info.overlay, &state) && state.model)
          list.push_back(state.model);
      }
      GrModelSetTransforms(u32(list.size()), list.data());
      pixels = DxDrawFrame(device, u32(list.size()), list.data(), 0xFF80A060, kSide, kSide);
    }
    return pixels;
  }

  std::vector<HModel> posts;
  std::vector<HHandle> shadows;
  u32 drawnCount = 0;  // projected renders over the frames
};

TEST_F(ShadowDrawTest, ProjectedBesideBlob) {
  if (IsSkipped() || HasFatalFailure())
    return;
  SetCaps(GrDeviceGetMetric(device, GR_METRIC_CAPS) | AV_SHADOW_CAPS_RENDER_TARGET);
  const std::vector<u32> pixels = Scene();
  AvShadowInfo first{}, second{};
  AvShadowGetInfo(shadows[0], &first);
  AvShadowGetInfo(shadows[1], &second);
  EXPECT_EQ(first.group, 0) << "the first post holds the one slot";
  EXPECT_EQ(second.group, -1);
  EXPECT_EQ(drawnCount, GR_TEXTURE_RETRY_FRAMES + 2) << "one projected render a frame";
  // The blob beside it darkens the ground under the second post.
  const u32 ground = pixels[0];
  u32 darker = 0;
  for (u32 px : pixels)
    darker += ((px >> 8) & 0xFF) + 0x10 < ((ground >> 8) & 0xFF);
  EXPECT_GT(darker, 4u);
  DxExpectGolden(pixels, kSide, kSide, "shadow_projected");
}

TEST_F(ShadowDrawTest, BlobsOnlyWithoutRenderTargets) {
  if (IsSkipped() || HasFatalFailure())
    return;
  SetCaps(GrDeviceGetMetric(device, GR_METRIC_CAPS) & ~AV_SHADOW_CAPS_RENDER_TARGET);
  const std::vector<u32> pixels = Scene();
  AvShadowInfo first{};
  AvShadowGetInfo(shadows[0], &first);
  EXPECT_EQ(first.group, -1);
  EXPECT_EQ(drawnCount, 0u);
  DxExpectGolden(pixels, kSide, kSide, "shadow_blobs");
}

}  // namespace
