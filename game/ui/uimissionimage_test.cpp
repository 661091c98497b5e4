// The mission picture: which file each mission shows (the default for
// mission 0, the record's picture, the magenta square when there is none or
// the index is past the table), a square of the smaller side, and the
// pictures drawn from the content's mission table and art on the headless
// software device.
#include "game/const/consttest_util.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uimissionimage.h"

namespace uimissionimage_test {

using namespace uigolden;

class MissionImageTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    ConstTablesReset();
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ConstTestLoad("mission", ReadContent("const/mission.tsv"));
  }
  void TearDown() override {
    UiGoldenTest::TearDown();
    ConstTablesReset();
  }
  u32 Picture(u32 childId, u32 styles, u32 mission) {
    unsigned_ptr word = mission;
    return FrameCreate(desk, styles, childId, &UiMissionImageProc, &word, nullptr);
  }
};

TEST_F(MissionImageTest, EachMissionsPictureFile) {
  if (IsSkipped())
    return;
  struct Case {
    const char* what;
    u32 mission, file;
  } cases[] = {
      {"mission 0: the default", 0, UI_MISSION_IMAGE_DEFAULT},
      {"the game map's own", 1, 164485},
      {"no picture in the record", 2, 0},
      {"past the table", 5000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiMissionImageFile(c.mission), c.file) << c.what;
}

TEST_F(MissionImageTest, ASquareOfTheSmallerSide) {
  if (IsSkipped())
    return;
  struct Case {
    float w, h, side;
  } cases[] = {{300, 100, 100}, {80, 200, 80}, {64, 64, 64}};
  const u32 picture = Picture(30, 0, UI_MISSION_IMAGE_NONE);
  ASSERT_TRUE(picture);
  for (const Case& c : cases) {
    const float avail[2] = {c.w, c.h};
    float size[2] = {0, 0};
    FrameMeasure(size, picture, avail);
    EXPECT_EQ(size[0], c.side) << c.w << " x " << c.h;
    EXPECT_EQ(size[1], c.side) << c.w << " x " << c.h;
  }
}

TEST_F(MissionImageTest, ChildrenByStyle) {
  if (IsSkipped())
    return;
  struct Case {
    u32 styles;
    bool panel, text;
  } cases[] = {{0, true, true},
               {UI_MISSION_IMAGE_STYLE_PLAIN, false, true},
               {UI_MISSION_IMAGE_STYLE_NO_TEXT, true, false}};
  for (const Case& c : cases) {
    const u32 frame = Picture(31, c.styles, 1);
    ASSERT_TRUE(frame);
    const u32 image = FrameGetChild(frame, UI_MISSION_IMAGE_CHILD_PICTURE);
    ASSERT_TRUE(image);
    EXPECT_EQ(FrameHasClass(image, &UiCtlPanelProc), c.panel) << c.styles;
    EXPECT_EQ(FrameGetChild(frame, UI_MISSION_IMAGE_CHILD_TEXT) != 0, c.text) << c.styles;
    FrameDestroy(frame);
  }
}

// The default picture, the game map's and the magenta square of a mission
// without one, side by side without frames or captions.
TEST_F(MissionImageTest, Pictures) {
  if (IsSkipped())
    return;
  const u32 styles = UI_MISSION_IMAGE_STYLE_PLAIN | UI_MISSION_IMAGE_STYLE_NO_TEXT;
  const u32 missions[3] = {0, 1, 2};
  for (u32 i = 0; i < 3; ++i) {
    const u32 frame = Picture(40 + i, styles, missions[i]);
    ASSERT_TRUE(frame);
    Place(frame, 8 + 40.0f * float(i), 8, 32, 32);
  }
  Settle();
  ExpectPicture("ui_mission_image", 136, 48);
}

}  // namespace uimissionimage_test
