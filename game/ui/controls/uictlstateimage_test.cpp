// The state image's cell follows the button it is added to: pushed or under
// the mouse, disabled, at rest.
#include "game/ui/controls/uictlstateimage.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/frame/framepriv.h"

namespace uictlstateimage_test {

using namespace ctltest;

class StateImageTest : public CtlTextFixture {
 protected:
  static void Mouse(u32 frame, u32 msgId, u32 held) {
    FrameMouseMsg m = {0, 0, 5, 5, 1, held, 0};
    IFrame::Send(IFrame::FromId(frame), msgId, &m, nullptr);
  }
};

TEST_F(StateImageTest, TheCellFollowsTheButtonsState) {
  const u32 button = FrameCreate(parent, 0, 1, &CtlBtnProc, nullptr, nullptr);
  ASSERT_NE(button, 0u);
  FrameAddClass(button, &UiCtlStateImageProc, 0);
  Place(button, 10, 10, 32, 16);
  const u32 NORMAL = UI_STATE_IMAGE_NORMAL, ACTIVE = UI_STATE_IMAGE_ACTIVE,
            DISABLED = UI_STATE_IMAGE_DISABLED;
  EXPECT_EQ(UiCtlStateImageCell(button), NORMAL);
  Mouse(button, FRAME_MSG_MOUSE_DOWN, 1);
  EXPECT_EQ(UiCtlStateImageCell(button), ACTIVE) << "pushed";
  Mouse(button, FRAME_MSG_CLICK, 0);
  EXPECT_EQ(UiCtlStateImageCell(button), NORMAL) << "released";
  IFrame::SetState(IFrame::FromId(button), FRAME_STATE_MOUSE_OVER, 0, 0);
  EXPECT_EQ(UiCtlStateImageCell(button), ACTIVE) << "under the mouse";
  FrameEnable(button, false);
  EXPECT_EQ(UiCtlStateImageCell(button), DISABLED) << "disabled, even under the mouse";
  IFrame::SetState(IFrame::FromId(button), 0, FRAME_STATE_MOUSE_OVER, 0);
  EXPECT_EQ(UiCtlStateImageCell(button), DISABLED);
  FrameEnable(button, true);
  EXPECT_EQ(UiCtlStateImageCell(button), NORMAL);
}

}  // namespace uictlstateimage_test
