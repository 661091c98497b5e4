// The visibility debug display on the software graphics device through the
// Direct3D 9-class back end: its two models join the main pass only while
// the preference is 1, go with the map, and draw the boxes over the default
// map's ground and the picture in the screen's corner. The picture is in
// testdata/ (see the map README for rewriting it).
#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/handle.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/visibility/mapvisdebug.h"

namespace {

constexpr u32 kWidth = 320;
constexpr u32 kHeight = 288;

class MapVisDebugDrawTest : public DxCoreTest {
 protected:
  void SetUp() override {
    if (!SetUpDevice(kWidth, kHeight))
      return;
    ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 40000.0f, GR_PERSPECTIVE_HORIZONTAL);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, kEye, kTarget, kUp);
  }
  void TearDown() override {
    MapSetPref(MAP_PREF_VIS_DEBUG, 0);
    if (MapIsCreated())
      MapDestroy();
    DxCoreTest::TearDown();
  }
  // One frame of the map; the models of its main pass.
  u32 Frame(TArray<HHandle>* models) {
    Coord3f dir;
    MapUpdate(0.016f, kEye, kTarget, kUp, &dir);
    models->SetCount(0);
    MapRender(0.016f, models, nullptr, nullptr, nullptr);
    return models->Count();
  }

  // South of the default map's centre, looking north and down at the ground.
  static constexpr Coord3f kEye{0, -1500, -1400};
  static constexpr Coord3f kTarget{0, 600, -100};
  static constexpr Coord3f kUp{0, 0, -1};
};

TEST_F(MapVisDebugDrawTest, ItsModelsJoinTheMainPassOnlyWhileShown) {
  if (IsSkipped())
    return;
  TArray<HHandle> models(64);
  // The terrain builds its chunks over the first frames.
  for (int frame = 0; frame < 30; ++frame)
    Frame(&models);
  const u32 plain = Frame(&models);
  MapSetPref(MAP_PREF_VIS_DEBUG, 1);
  EXPECT_EQ(Frame(&models), plain + 2);
  MapSetPref(MAP_PREF_VIS_DEBUG, 0);
  EXPECT_EQ(Frame(&models), plain);
  // Every frame's new picture replaces the last one's objects.
  MapSetPref(MAP_PREF_VIS_DEBUG, 1);
  Frame(&models);
  const u32 handles = HandleGetAllocCount();
  for (int frame = 0; frame < 3; ++frame)
    Frame(&models);
  EXPECT_EQ(HandleGetAllocCount(), handles);
  EXPECT_FALSE(MapVisDebugGetImage().empty());
  MapDestroy();
  // The map's end closes them: a new map shows nothing until its first
  // debug frame.
  EXPECT_TRUE(MapVisDebugGetImage().empty());
  TArray<HHandle> left(4);
  MapVisDebugCollectLineModel(&left);
  MapVisDebugCollectModels(&left);
  EXPECT_EQ(left.Count(), 0u);
}

TEST_F(MapVisDebugDrawTest, BoxesOverTheGroundAndThePictureInTheCorner) {
  if (IsSkipped())
    return;
  MapSetPref(MAP_PREF_VIS_DEBUG, 1);
  std::vector<u32> pixels(kWidth * kHeight);
  TArray<HHandle> models(64);
  for (int frame = 0; frame < 30; ++frame)
    Frame(&models);
  // Two drawn frames: the second picture goes into the sheet's other half
  // while the first may still be held.
  for (int frame = 0; frame < 2; ++frame) {
    Frame(&models);
    GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, 0xFF203040);
    GrDeviceRenderModels(device, models.Count(), models.Ptr(), 0);
    EXPECT_TRUE(
        GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {kWidth, kHeight}, pixels.data()));
    GrDeviceEndFrame(device);
  }
  DxExpectGolden(pixels, kWidth, kHeight, "vis_debug");
}

}  // namespace
