#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametest.h"

namespace {

using namespace frametest;

class FrameDragTest : public FrameFixture {
 protected:
  static std::vector<float> Rect(u32 frameId) {
    float r[4];
    FrameGetRect(r, frameId);
    return {r[0], r[1], r[2], r[3]};
  }
  static u32 CreateDrag(u32 styles = 0) {
    const float size[2] = {64, 32};
    const float hotspot[2] = {8, 4};
    return FrameCreateDragFrame(styles, &TestProc, nullptr, size, hotspot);
  }
};

TEST_F(FrameDragTest, TheDragFrameFollowsTheMouseByItsHotSpot) {
  float screen[2];
  FrameGetScreenDims(screen);
  const float mouse[2] = {0.5f, 0.25f};
  IFrame::DragMouseMove(mouse);
  u32 drag = CreateDrag(FRAME_STYLE_DISABLED);
  ASSERT_NE(drag, 0u);
  EXPECT_EQ(FrameGetChild(0, FRAME_CHILD_DRAG), drag);
  EXPECT_EQ(FrameTestStyles(drag, ~0u), FRAME_STYLE_DISABLED | FRAME_STYLE_POPUP);
  EXPECT_EQ(IFrame::FromId(drag)->mouseMask, 0u);
  FrameLayoutPass();
  float x = screen[0] / 2 - 8, y = screen[1] / 4 - 4;
  EXPECT_EQ(Rect(drag), (std::vector<float>{x, y, x + 64, y + 32}));

  const float moved[2] = {0.75f, 0.5f};
  IFrame::DragMouseMove(moved);
  FrameLayoutPass();
  x = screen[0] * 0.75f - 8, y = screen[1] / 2 - 4;
  EXPECT_EQ(Rect(drag), (std::vector<float>{x, y, x + 64, y + 32}));
}

TEST_F(FrameDragTest, OneDragFrameAtATime) {
  const float size[2] = {1, 1};
  const float hotspot[2] = {0, 0};
  EXPECT_ASSERT(FrameCreateDragFrame(0, nullptr, nullptr, size, hotspot),
                "frameProc && !s_dragFrame");
  u32 drag = CreateDrag();
  ASSERT_NE(drag, 0u);
  EXPECT_ASSERT(CreateDrag(), "frameProc && !s_dragFrame");
  FrameDestroyDragFrame();
  EXPECT_FALSE(FrameIsValid(drag));
  FrameDestroyDragFrame();  // none: nothing to do
  // A drag frame destroyed another way no longer counts either.
  drag = CreateDrag();
  ASSERT_NE(drag, 0u);
  FrameDestroy(drag);
  drag = CreateDrag();
  EXPECT_NE(drag, 0u);
  EXPECT_TRUE(FrameIsValid(drag));
}

}  // namespace
