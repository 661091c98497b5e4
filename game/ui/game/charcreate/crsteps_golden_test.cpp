// Golden pictures of the creation's card steps and the doll's download
// indicator, drawn by the real frame system through the back end on the
// headless software device with the content's own words, art and forms
// (QV_GPU_WRITE_GOLDEN=1 rewrites testdata/*.png); and the sex step's
// portraits in their two render targets on that device.
#include <gtest/gtest.h>

#include "engine/gr/grdevice.h"
#include "game/const/consttest_util.h"
#include "engine/gr/grtexture.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/crtest_util.h"
#include "game/ui/game/charcreate/crdownload.h"
#include "game/ui/game/charcreate/crsteps.h"
#include "game/ui/uicardselect.h"
#include "game/ui/uigolden_util.h"

namespace crsteps_golden_test {
namespace {

using namespace uigolden;

class CrStepsGoldenTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    crtest::StartPrefs();
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    RandomSeed(3, 5);
    // The chapters' names and the professions' card captions.
    ConstTestLoad("chapter", ReadContent("const/chapter.tsv"));
    ConstTestLoad("profession", ReadContent("const/profession.tsv"));
    context = CrContextCreate(0);
    CrContextStartNormal(context);
  }
  void TearDown() override {
    if (box && FrameIsValid(box))
      FrameDestroy(box);
    if (context)
      CrContextDestroy(context);
    ConstTablesReset();
    UiGoldenTest::TearDown();
    crtest::StopPrefs();
  }
  // A step filling a box in the bottom left corner of the screen.
  u32 Step(FrameProc proc, u32 childId, const char16_t* name, float w, float h) {
    box = FrameCreate(desk, 0, 31, &TestProc, nullptr, nullptr);
    Place(box, 0, 0, w, h);
    return FrameCreate(box, FRAME_STYLE_FILL_PARENT, childId, proc, context, name);
  }
  // The captions decode and the cards fade in.
  void FadeIn() {
    Settle();
    for (int i = 0; i < 30; ++i)
      IFrame::SysDrawFrame(0.1f);
  }
  CrContext* context = nullptr;
  u32 box = 0;
};

TEST_F(CrStepsGoldenTest, ChapterStep) {
  if (IsSkipped())
    return;
  ASSERT_TRUE(Step(&CrChapterProc, CHAR_CREATE_CHILD_CHAPTER, u"Chapter", 400, 240));
  FadeIn();
  ExpectPicture("crsteps_chapter", 400, 240);
}

// Chapter 2: professions 1 to 8, profession 1's card selected, the
// description of the confirmed profession under the cards.
TEST_F(CrStepsGoldenTest, ProfessionStep) {
  if (IsSkipped())
    return;
  CrContextSetChapter(context, 2);
  CrContextSetProfession(context, 1);
  ASSERT_TRUE(Step(&CrProfessionProc, CHAR_CREATE_CHILD_PROFESSION, u"Profession", 480, 300));
  FadeIn();
  ExpectPicture("crsteps_profession", 480, 300);
}

TEST_F(CrStepsGoldenTest, SexStep) {
  if (IsSkipped())
    return;
  CrContextSetChapter(context, 1);
  const u32 step = Step(&CrSexProc, CHAR_CREATE_CHILD_SEX, u"Sex", 320, 200);
  ASSERT_TRUE(step);
  FadeIn();
  ExpectPicture("crsteps_sex", 320, 200);
}

// The portraits go into two render targets of 256 x 512 made on the device,
// one pass each per frame while the step is visible and none while it is
// hidden; the cards show the targets; the targets go with the step.
TEST_F(CrStepsGoldenTest, SexPortraitsDrawIntoTwoRenderTargets) {
  if (IsSkipped())
    return;
  ASSERT_TRUE(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CR_SEX_CAPS_RENDER_TARGET)
      << "the software device draws into textures";
  const u32 step = Step(&CrSexProc, CHAR_CREATE_CHILD_SEX, u"Sex", 320, 200);
  ASSERT_TRUE(step);
  for (u32 i = 0; i < 2; ++i) {
    ASSERT_TRUE(CrSexGetTarget(i)) << i;
    ASSERT_TRUE(CrSexGetTargetMaterial(i)) << i;
    Coord2u dims = {0, 0};
    u32 levels = 0, flags = 0;
    DdiTextureGetLevelInfo(IGrTextureGetId(IGrTextureFromHandle(CrSexGetTarget(i))), &dims,
                           &levels, &flags);
    EXPECT_EQ(dims.x, CR_SEX_TARGET_WIDTH);
    EXPECT_EQ(dims.y, CR_SEX_TARGET_HEIGHT);
  }
  Settle();
  u32 before = CrSexGetPortraitPasses();
  for (int i = 0; i < 3; ++i)
    IFrame::SysDrawFrame(0.1f);
  EXPECT_EQ(CrSexGetPortraitPasses() - before, 6u) << "two portraits a frame";
  FrameShow(step, false);
  before = CrSexGetPortraitPasses();
  for (int i = 0; i < 3; ++i)
    IFrame::SysDrawFrame(0.1f);
  EXPECT_EQ(CrSexGetPortraitPasses(), before) << "none while hidden";
  FrameShow(step, true);
  UiCardSelectView view = {};
  ASSERT_TRUE(UiCardSelectGetView(FrameGetChild(step, CR_STEP_CHILD_CAROUSEL), &view));
  EXPECT_EQ(view.cardFlags.size(), 2u);
  EXPECT_EQ(view.selected, s32(CrContextGetSex(context)));
  FrameDestroy(box);
  box = 0;
  EXPECT_FALSE(CrSexGetTarget(0));
  EXPECT_FALSE(CrSexGetTarget(1));
}

// The download indicator with two slots downloading: the text, then the
// torso's and the legs' icons 28 units apart.
TEST_F(CrStepsGoldenTest, DownloadIndicatorWithTwoIcons) {
  if (IsSkipped())
    return;
  const u32 indicator = Step(&CrDownloadProc, 0, u"Download", 240, 32);
  ASSERT_TRUE(indicator);
  Settle();
  FrameSendMessage(indicator, CR_DOWNLOAD_MSG_ADD, FrameMsgValue(2), nullptr);
  FrameSendMessage(indicator, CR_DOWNLOAD_MSG_ADD, FrameMsgValue(3), nullptr);
  for (int i = 0; i < 10; ++i)
    IFrame::SysDrawFrame(0.1f);
  ExpectPicture("crdownload_two_icons", 240, 32);
}

}  // namespace
}  // namespace crsteps_golden_test
