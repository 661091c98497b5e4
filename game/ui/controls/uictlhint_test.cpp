// The hint box: its art and borders by look and close box, and the close
// box's hit code in the top-right corner only.
#include "engine/controls/ctltest_util.h"
#include "game/ui/controls/uictlhint.h"

namespace uictlhint_test {

using namespace ctltest;

TEST(HintBox, ArtAndBordersByFlags) {
  struct Case {
    u32 flags, art;
    float top;
  } cases[] = {
      {0, UI_HINT_ART, 12},
      {UI_HINT_FLAG_CLOSE, UI_HINT_ART, 26},
      {UI_HINT_FLAG_WARNING, UI_HINT_ART_WARNING, 12},
      {UI_HINT_FLAG_ALT | UI_HINT_FLAG_CLOSE, UI_HINT_ART_ALT, 26},
      {UI_HINT_FLAG_WARNING | UI_HINT_FLAG_ALT, UI_HINT_ART_WARNING, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UiHintArt(c.flags), c.art) << c.flags;
    float b[4];
    UiHintBorders(c.flags, b);
    EXPECT_EQ(b[0], 10) << c.flags;
    EXPECT_EQ(b[1], 12) << c.flags;
    EXPECT_EQ(b[2], 10) << c.flags;
    EXPECT_EQ(b[3], c.top) << c.flags;
  }
}

class HintBoxTest : public CtlTextFixture {};

TEST_F(HintBoxTest, TheCloseBoxAnswersItsHitCode) {
  struct Case {
    u32 flags;
    float x, y;
    u32 element;
  } cases[] = {
      {UI_HINT_FLAG_CLOSE, 190, 79, FRAME_NC_CLOSE},  // box 182..198 x 64..80 of 200 x 90
      {UI_HINT_FLAG_CLOSE, 183, 65, FRAME_NC_CLOSE},
      {UI_HINT_FLAG_CLOSE, 199, 70, 1},               // right of it
      {UI_HINT_FLAG_CLOSE, 190, 80, 1},               // on its upper edge, above it
      {0, 190, 70, 1},                                // no close box
  };
  for (const Case& c : cases) {
    const u32 hint = FrameCreate(parent, 0, 1, &FrameBaseProc, nullptr, nullptr);
    FrameAddClass(hint, &UiCtlHintProc, c.flags);
    Place(hint, 0, 0, 200, 90);
    Redraw();
    const float point[2] = {c.x, c.y};
    EXPECT_EQ(FrameHitTest(hint, point), c.element) << c.flags << " " << c.x << "," << c.y;
    FrameDestroy(hint);
  }
}

}  // namespace uictlhint_test
