// Golden picture of the stylist over the content's words, art and forms
// (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites it): its pickers, slider and
// check boxes without a character to show.
#include <gtest/gtest.h>

#include "engine/frame/framepriv.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmstylist.h"
#include "game/ui/uigolden_util.h"

namespace gmstylist_golden {

class StylistGoldenTest : public uigolden::UiGoldenTest {
 protected:
  StylistGoldenTest() { m_height = 700; }
};

TEST_F(StylistGoldenTest, StylistWithPickers) {
  if (IsSkipped())
    return;
  const u32 frame = FrameCreate(root, 0x20, 93, &GmStylistProc, nullptr, u"HairStyle");
  ASSERT_NE(frame, 0u);
  FrameAddClass(frame, &UiCtlDlgProc, 0x41);
  Settle();
  Place(frame, 40, 40, 600, 600);
  Settle();
  ExpectFrame(frame, "stylist_pickers");
}

}  // namespace gmstylist_golden
