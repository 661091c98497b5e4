// Golden picture of the dye window over the content's words, art and form
// (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites it): opened without an item,
// its warning line asks for one and Apply is greyed.
#include <gtest/gtest.h>

#include "engine/frame/framepriv.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmdye.h"
#include "game/ui/uigolden_util.h"

namespace gmdye_golden {

// The dialog is at least 600 high: a taller screen than the others'.
class DyeGoldenTest : public uigolden::UiGoldenTest {
 protected:
  DyeGoldenTest() { m_height = 700; }
};

TEST_F(DyeGoldenTest, DyeWindowWithAWarning) {
  if (IsSkipped())
    return;
  GmDyeCreate create{0, 0};
  const u32 frame = FrameCreate(root, 0x20, 92, &GmDyeProc, &create, u"Dye");
  ASSERT_NE(frame, 0u);
  FrameAddClass(frame, &UiCtlDlgProc, 0x59);
  Settle();
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(frame, GM_DYE_CHILD_APPLY)));
  Place(frame, 40, 40, 400, 600);
  Settle();
  ExpectFrame(frame, "dye_warning");
}

}  // namespace gmdye_golden
