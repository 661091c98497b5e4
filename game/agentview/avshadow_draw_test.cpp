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
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/overlays/mapoverlay.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlview.h"
#include "game/agentview/avshadow.h"
#include "game/pref/pref.h"
#include "engine/model/mdltest_fixture.h"

namespace {

constexpr u32 kSide = 48;
const char16_t* const kPost = u"/game/post.mdl";

// The blob: a soft white disc, opaque in the middle, clear at the edge (the
// overlay darkens the ground by it).
std::vector<u8> BlobTexture() {
  const Coord2u dims{32, 32};
  const u32 levels = GrImageCalcLevelCount(dims);
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, dims, levels, nullptr);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) {
      const float dx = float(x) + 0.5f - 16, dy = float(y) + 0.5f - 16;
      const float r = std::sqrt(dx * dx + dy * dy) / 16;
      const u32 a = r >= 1 ? 0 : u32(255 * (1 - r));
      const u32 texel = a << 24 | a << 16 | a << 8 | a;
      std::memcpy(bits[0] + 4 * (32 * y + x), &texel, 4);
    }
  GrImageGenerateMips(bits, nullptr, GR_FORMAT_ARGB_8888, dims, 1, 0, 0.0f);
  TArray<u8> data;
  GrImageWrite(data, u"blob.dds", bits, nullptr, GR_FORMAT_ARGB_8888, dims, 0);
  GrImageFree(bits);
  return std::vector<u8>(data.begin(), data.end());
}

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

class ShadowDrawTest : public DxCoreTest {
 protected:
  void SetUp() override {
    if (!SetUpDevice(kSide, kSide))
      return;
    clock.Begin();
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot) GrTransformLoadIdentity(slot);
    archive = FileOpenArchive(u"/game/Sh.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_NE(archive, nullptr);
    FileSetDefaultArchive(archive);
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(AV_SHADOW_BLOB_FILE, name);
    HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    const std::vector<u8> blob = BlobTexture();
    FileWrite(file, blob.data(), u32(blob.size()));
    HandleClose(file);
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
      MapDestroy();
      ModelDestroyAll();
      clock.End();
    }
    DxCoreTest::TearDown();
    io.RunAll();
    if (archive)
      HandleClose(archive);
    io.RunAll();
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

  ExeIoTest::CTestIo io;
  HArchive archive = nullptr;
  DxTestClock clock;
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
