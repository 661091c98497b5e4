// The demo models drawn on screen: the character in its first sequence at
// a fixed time and two props, loaded from build/content/Qv.dat through the
// model system, drawn by the Direct3D 9-class back end on the headless
// software device and compared with their golden pictures (testdata/,
// QV_GPU_WRITE_GOLDEN=1 rewrites them) under a sun and a sky colour.
// Besides the pictures, each model must stand the right way up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdlview.h"
#include "tools/content/contenttest_util.h"

namespace {

constexpr u32 kSide = 96;
constexpr u32 kBackground = 0xFF203040;

class ContentDraw : public DxCoreTest {
 protected:
  void SetUp() override {
    if (!SetUpDevice(kSide, kSide))
      return;
    // A fixed clock: the same frames every run.
    clock.Begin(0x01D0000000000000ull, 1000);
    // The pictures are drawn at shader quality 1 (a map's end turns it off).
    ModelSetShaderQuality(1);
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot)
      GrTransformLoadIdentity(slot);
    archive_ = FileOpenArchive(u"/game/Gr.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_NE(archive_, nullptr);
    FileSetDefaultArchive(archive_);
    manifest_ = ContentReadBuilt(
        [&](const ContentListedFile& f, std::vector<u8> data) { ContentStoreByName(f, data, io); });
    const u8 white[3] = {255, 255, 255};
    const u8 sky[3] = {150, 160, 190};
    sun_ = GrLightCreateGlobal(GR_LIGHT_DIRECTIONAL, white, 0.7f);
    GrLightSetDualColor(sun_, sky, 0.35f);
    // From above, behind the camera's left shoulder.
    GrLightSetDirection(sun_, {0.45f, 0.55f, 0.7f}, true);
    GrLightEnable(sun_);
  }
  void TearDown() override {
    if (clock.context) {
      HandleCloseSafe(model_);
      HandleCloseSafe(sun_);
      ModelImpostorsRelease();
      ModelDestroyAll();
      clock.End();
    }
    DxCoreTest::TearDown();
    io.RunAll();
    if (archive_)
      HandleClose(archive_);
    io.RunAll();
  }
  // The listed model at the origin with its textures loaded (their reads
  // finish and the texture loads retry over the frames).
  bool Create(const std::string& source) {
    const ContentListedFile* f = manifest_.Find(source);
    EXPECT_NE(f, nullptr) << source;
    if (!f)
      return false;
    model_ = ModelCreateEx(ContentNameOf(f->baseId).c_str(), {0, 0, 0}, 0, nullptr);
    EXPECT_NE(model_, nullptr) << source;
    for (u32 i = 0; i < 2 * GR_TEXTURE_RETRY_FRAMES; ++i) {
      io.RunAll();
      GrDeviceEndFrame(device);
    }
    EXPECT_TRUE(ModelIsReady(model_)) << source;
    return model_ && ModelIsReady(model_);
  }
  // One frame of the model, `seconds` into its animation, seen from the
  // south-west and above, aimed a little below the middle of its `height`
  // (the world's up is -z); the back buffer afterwards.
  std::vector<u32> Frame(float height, float seconds) {
    const Coord3f target = {0, 0, -0.4f * height};
    const float distance = 1.9f * height;
    const Coord3f eye = {target.x - 0.5f * distance, target.y - distance,
                         target.z - 0.45f * distance};
    ModelSetView(eye.x, eye.y, eye.z, target.x - eye.x, target.y - eye.y, target.z - eye.z);
    ModelRenderList list;
    ModelRender(model_, seconds, &list, 0);
    EXPECT_FALSE(list.empty());
    DxLookAt(0.6f, 4000, GR_PERSPECTIVE_VERTICAL, eye, target, {0, 0, -1});
    GrModelSetTransforms(u32(list.size()), list.data());
    return DxDrawFrame(device, u32(list.size()), list.data(), kBackground, kSide, kSide);
  }

  ExeIoTest::CTestIo io;
  DxTestClock clock;
  HArchive archive_ = nullptr;
  ContentManifest manifest_;
  HGrLight sun_ = nullptr;
  HModel model_ = nullptr;
};

// The first and last rows of the frame the model covers (pixels unlike the
// background), and how many pixels it covers.
struct Coverage {
  u32 top = kSide, bottom = 0, pixels = 0;
};
Coverage Covered(const std::vector<u32>& pixels) {
  Coverage c;
  for (u32 i = 0; i < pixels.size(); ++i) {
    if ((pixels[i] & 0xFFFFFF) == (kBackground & 0xFFFFFF))
      continue;
    ++c.pixels;
    c.top = std::min(c.top, i / kSide);
    c.bottom = std::max(c.bottom, i / kSide);
  }
  return c;
}

TEST_F(ContentDraw, ModelsStandUprightAndMatchTheirPictures) {
  struct Case {
    const char* source;
    const char* golden;
    float height;   // the model's, in units
    float seconds;  // into the first sequence
  };
  const Case CASES[] = {
      {"models/hero.mdl", "content_hero", 72, 0.5f},
      {"models/crate.mdl", "content_crate", 32, 0},
      {"models/barrel.mdl", "content_barrel", 36, 0},
  };
  if (IsSkipped() || HasFatalFailure())
    return;
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.source);
    HandleCloseSafe(model_);
    model_ = nullptr;
    if (!Create(c.source))
      continue;
    ModelPlaySequence(model_, 0, 0);
    const std::vector<u32> pixels = Frame(c.height, c.seconds);
    DxExpectGolden(pixels, kSide, kSide, c.golden);
    // Framed about its middle: an upright model covers the frame's middle
    // row; one upside down hangs below it.
    const Coverage cover = Covered(pixels);
    EXPECT_GT(cover.pixels, kSide * kSide / 20);
    EXPECT_LT(cover.top, kSide / 2);
    EXPECT_GT(cover.bottom, kSide / 2);
  }
}

}  // namespace
