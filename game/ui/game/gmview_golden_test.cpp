// The game view's picture over the demo map "valley" of the built content
// at 1024 x 768 on the software device: the game view's own world pass
// (map update, agents, the reflection and main passes) and its scene
// render, through the frame system's draw, with the HUD windows that exist
// at their form places (the experience bar, the compass in its corner, the
// weapon bar with the active set highlighted in the lower right). Compared
// within the golden check's tolerance of 2 per colour channel
// (kDxGoldenTolerance).
#include <gtest/gtest.h>

#include <cstdio>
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
#include "engine/map/map.h"
#include "engine/map/water/mapwater.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlcache.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/gmpicturetest_util.h"
#include "game/ui/game/gmview.h"
#include "tools/content/contenttest_util.h"

namespace {

constexpr u32 kWidth = 1024, kHeight = 768;

class GmViewValleyPicture : public gmpicturetest::CContentPictureTest {
 protected:
  void SetUp() override {
    CContentPictureTest::SetUp();
    DxCoreTest::SetUp();
  }
  void TearDown() override {
    if (m_view && FrameIsValid(m_view))
      FrameDestroy(m_view);
    if (m_frames)
      FrameShutdown();
    if (MapIsCreated())
      MapDestroy();
    ModelDestroyAll();
    CContentPictureTest::TearDown();
  }

  // The device, the content's files in the test's archive, the bloated
  // valley and the map created from it.
  bool LoadValley() {
    ContentManifest manifest;
    std::vector<u8> stripped;
    const bool opened = OpenContent(kWidth, kHeight, &manifest,
                                    [&](const ContentListedFile& f, const std::vector<u8>& data) {
                                      if (f.baseId == manifest.map)
                                        stripped = data;
                                    });
    if (!opened)
      return false;
    EXPECT_NE(manifest.map, 0u);
    if (stripped.empty())
      return false;
    RandomSeed(3, 5);
    MapWaterResetAnimation();
    const bool bloated =
        MapBloat(manifest.map, u32(stripped.size()), stripped.data(), nullptr, nullptr, 0);
    m_io->RunAll();
    EXPECT_TRUE(bloated);
    char16_t name[3];
    FileIdToName(manifest.map, name);
    const bool created = MapCreate(std::u16string(name, 2).c_str(), 0, nullptr, 0);
    m_io->RunAll();
    EXPECT_TRUE(created);
    return bloated && created;
  }

  // The frame system over the whole screen and the game view in it, its
  // camera at eye and target.
  void CreateView(const float eye[3], const float target[3], float fov) {
    FrameInitialize(kWidth, kHeight);
    m_frames = true;
    // The content's form file, as the interface's start-up loads it: the
    // HUD controls' places.
    char16_t forms[3];
    FileIdToName(96337, forms);
    FrameLoadFormFile(forms);
    const u32 root = FrameCreate(0, 0, 0, &FrameBaseProc, nullptr, nullptr);
    float screen[2];
    FrameGetScreenDims(screen);
    const float pos[2] = {0, 0};
    FrameSetRect(root, pos, screen);
    u32 connectFlags = 0;
    m_view = FrameCreate(root, 0x80, 6, &GmViewProc, &connectFlags, nullptr);
    GmViewState* state = GmViewGetState();
    for (u32 i = 0; i < 3; ++i) {
      state->cameraPosition[i] = eye[i];
      state->cameraTarget[i] = target[i];
    }
    state->cameraFov = fov;
  }

  bool m_frames = false;
  u32 m_view = 0;
};

TEST_F(GmViewValleyPicture, WorldOverTheValley) {
  if (!LoadValley())
    return;
  float rect[4];
  MapGetRect(rect);
  const float cx = (rect[0] + rect[2]) * 0.5f, cy = (rect[1] + rect[3]) * 0.5f;
  const float ground = MapQueryTerrainAltitude(cx, cy, 0.0f);
  // From a quarter of the map south-west of its centre, above the ground,
  // looking at the centre (z points down: above is smaller z).
  const float eye[3] = {cx - (rect[2] - rect[0]) * 0.25f, cy - (rect[3] - rect[1]) * 0.25f,
                        ground - 900.0f};
  const float target[3] = {cx, cy, ground - 100.0f};
  CreateView(eye, target, 1.3089970f);
  ASSERT_NE(m_view, 0u);
  const std::vector<u32> pixels = Settle();
  u32 distinct = 0;
  for (u32 i = 1; i < pixels.size(); i += 997)
    distinct += pixels[i] != pixels[0];
  EXPECT_GT(distinct, 0u) << "the view draws more than a clear colour";
  DxExpectGolden(pixels, kWidth, kHeight, "gmview_valley");
}

}  // namespace
