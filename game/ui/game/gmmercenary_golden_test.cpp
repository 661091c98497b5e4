// Golden picture of the mercenary roster over the content's words, art and
// forms (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites it): the picker's eight
// empty places with the first one chosen, the preview, the chatter spinner
// and the buttons, without a character to show.
#include <gtest/gtest.h>

#include "engine/frame/framepriv.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmmercenary.h"
#include "game/ui/uigolden_util.h"

namespace gmmercenary_golden {

class MercenaryGoldenTest : public uigolden::UiGoldenTest {
 protected:
  MercenaryGoldenTest() { m_height = 600; }
};

TEST_F(MercenaryGoldenTest, RosterWithItsFirstPlaceChosen) {
  if (IsSkipped())
    return;
  const u32 frame =
      FrameCreate(root, 0x20, 24, &GmMercenaryRosterProc, nullptr, u"MercenaryRoster");
  ASSERT_NE(frame, 0u);
  FrameAddClass(frame, &UiCtlDlgProc, 0x41);
  Settle();
  Place(frame, 20, 20, 780, 540);
  Settle();
  ExpectFrame(frame, "mercenary_roster");
}

}  // namespace gmmercenary_golden
