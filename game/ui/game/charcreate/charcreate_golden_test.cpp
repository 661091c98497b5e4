// The creation frame's golden pictures, drawn by the real frame system on
// the headless software device with the content's words, art and forms
// (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites them): the state bar, the
// step's title and buttons with the steps' controls in the first step
// (Cancel and Next), the body step (the steps before it ticked) and the
// name step (Create, disabled without a valid name, and the camera help).
// The appearance step's picture is its own test's: its thumbnails dress
// characters' models.
#include <gtest/gtest.h>

#include "game/composite/data/compositedata.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/uigolden_util.h"
#include "tools/content/contentsrc.h"

namespace charcreate_golden_test {

using namespace uigolden;

class CharCreateGoldenTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The steps' dolls dress from the content's composite data.
    std::vector<u8> bytes;
    std::vector<u32> needs;
    std::string error;
    ASSERT_TRUE(ContentBuildComposite(ReadContent("composite/demo.comp"), "demo.comp", &bytes,
                                      &needs, &error))
        << error;
    ASSERT_TRUE(CompositeDataParse(bytes.data(), u32(bytes.size())));
    RandomSeed(5, 3);
    box = FrameCreate(desk, 0, 31, &TestProc, nullptr, nullptr);
    // The whole screen, near the forms' own size: the steps stand where the
    // forms put them.
    float screen[2];
    FrameGetScreenDims(screen);
    Place(box, 0, 0, screen[0], screen[1]);
    CharCreateParams params = {0, 0};
    create = FrameCreate(box, FRAME_STYLE_FILL_PARENT, 3, &CharCreateProc, &params, nullptr);
    ASSERT_TRUE(create);
    context = CharCreateGetContext(create);
    ASSERT_TRUE(context);
  }
  void TearDown() override {
    if (create && FrameIsValid(create))
      FrameDestroy(create);
    CompositeDataClear();
    UiGoldenTest::TearDown();
  }
  void Picture(u32 state, const char* name) {
    CrContextSetState(context, state);
    // The texts decode and the cards fade in.
    Settle();
    for (int i = 0; i < 30; ++i)
      IFrame::SysDrawFrame(0.1f);
    ExpectPicture(name, WIDTH, HEIGHT);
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

TEST_F(CharCreateGoldenTest, TheBodyStep) {
  if (IsSkipped())
    return;
  Picture(CR_STATE_BODY, "charcreate_state_body");
}

TEST_F(CharCreateGoldenTest, TheNameStep) {
  if (IsSkipped())
    return;
  Picture(CR_STATE_NAME, "charcreate_state_name");
}

}  // namespace charcreate_golden_test
