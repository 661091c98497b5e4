// The creation frame's golden pictures, drawn by the real frame system on
// the headless software device with the content's words, art and forms
// (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites them): the state bar, the
// step's title and buttons in the first step (Cancel and Next), in the
// appearance step (the steps before it ticked) and in the name step
// (Create, disabled without a valid name, and the camera help).
#include <gtest/gtest.h>

#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/uigolden_util.h"

namespace charcreate_golden_test {

using namespace uigolden;

class CharCreateGoldenTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    RandomSeed(5, 3);
    box = FrameCreate(desk, 0, 31, &TestProc, nullptr, nullptr);
    Place(box, 0, 0, 480, 320);
    CharCreateParams params = {0, 0};
    create = FrameCreate(box, FRAME_STYLE_FILL_PARENT, 3, &CharCreateProc, &params, nullptr);
    ASSERT_TRUE(create);
    context = CharCreateGetContext(create);
    ASSERT_TRUE(context);
  }
  void TearDown() override {
    if (create && FrameIsValid(create))
      FrameDestroy(create);
    UiGoldenTest::TearDown();
  }
  void Picture(u32 state, const char* name) {
    CrContextSetState(context, state);
    Settle();
    ExpectPicture(name, 420, 280);
  }
  u32 box = 0;
  u32 create = 0;
  CrContext* context = nullptr;
};

TEST_F(CharCreateGoldenTest, TheFirstStep) {
  if (IsSkipped())
    return;
  Picture(CR_STATE_CHAPTER, "charcreate_state_chapter");
}

TEST_F(CharCreateGoldenTest, TheAppearanceStep) {
  if (IsSkipped())
    return;
  Picture(CR_STATE_APPEARANCE, "charcreate_state_appearance");
}

TEST_F(CharCreateGoldenTest, TheNameStep) {
  if (IsSkipped())
    return;
  Picture(CR_STATE_NAME, "charcreate_state_name");
}

}  // namespace charcreate_golden_test
