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
#include "game/ui/game/charcreate/crbodyscale.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uipregame.h"
#include "tools/content/contentsrc.h"

namespace charcreate_golden_test {

using namespace uigolden;

// The creation model's extent on the screen as the pre-game screen gives
// it: from a little below the middle to near the top.
u32 ExtentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_PREGAME_MSG_CREATION_SCREEN && param) {
    auto* out = static_cast<float*>(param);
    out[0] = -0.55f;
    out[1] = 0.35f;
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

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
    if (m_windowPixels) {
      // From another size first: the same size again changes nothing.
      FrameSetScreenPixels(m_width / 2, m_height / 2);
      FrameSetScreenPixels(m_width, m_height);
    }
    float screen[2];
    FrameGetScreenDims(screen);
    Place(box, 0, 0, screen[0], screen[1]);
    pregame = FrameCreate(desk, FRAME_STYLE_HIDDEN, 90, &ExtentProc, nullptr, nullptr);
    CharCreateParams params = {0, pregame};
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
    ExpectPicture(name, m_width, m_height);
  }
  // The screen in units as the program's window sets it from its pixels.
  bool m_windowPixels = false;
  u32 pregame = 0;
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

// A new player's window: 1024 x 768.
class CharCreateWindowGoldenTest : public CharCreateGoldenTest {
 protected:
  CharCreateWindowGoldenTest() {
    m_width = 1024;
    m_height = 768;
    m_windowPixels = true;
  }
  // Every control of a step inside the screen.
  void ExpectOnScreen(u32 frame, const char* what) {
    float rect[4], screen[2];
    FrameGetRect(rect, frame);
    FrameGetScreenDims(screen);
    EXPECT_GE(rect[0], 0) << what;
    EXPECT_LE(rect[2], screen[0]) << what;
    EXPECT_GE(rect[1], 0) << what;
    EXPECT_LE(rect[3], screen[1]) << what;
  }
};

// The height slider, its marker and label stand on the right half of the
// screen, inside it, beside the model.
TEST_F(CharCreateWindowGoldenTest, TheBodyStep) {
  if (IsSkipped())
    return;
  Picture(CR_STATE_BODY, "charcreate_state_body_1024");
  const u32 body = FrameGetChild(create, 1);
  ASSERT_TRUE(body);
  for (u32 child : {CR_BODY_SCALE_CHILD_LABEL, CR_BODY_SCALE_CHILD_SLIDER,
                    CR_BODY_SCALE_CHILD_MARKER}) {
    const u32 f = FrameGetChild(body, child);
    ASSERT_TRUE(f) << child;
    ExpectOnScreen(f, child == CR_BODY_SCALE_CHILD_SLIDER ? "slider" : "marker or label");
  }
  EXPECT_FLOAT_EQ(FrameGetOpacity(FrameGetChild(body, CR_BODY_SCALE_CHILD_SLIDER)), 1);
}

}  // namespace charcreate_golden_test
