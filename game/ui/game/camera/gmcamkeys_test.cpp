// The free camera's key bindings through the real key routing: bound keys
// reach the game view's frame without the focus and whatever the modifiers;
// other keys do not.
#include <gtest/gtest.h>

#include "engine/frame/frameinputtest.h"
#include "game/ui/game/camera/gmcamera.h"

namespace {

class CamKeyTest : public frameinput::FrameInputTest {};

TEST_F(CamKeyTest, FreeCameraKeysReachTheBoundFrameWithoutFocus) {
  const u32 view = Make(0, 10, 10, 100, 100);
  GmCamBindFreeKeys(view);
  frameinput::Log().clear();
  struct Case {
    const char* what;
    std::vector<u32> scans;
    std::vector<frameinput::Got> downs;
  } cases[] = {
      {"a bound key", {frameinput::SCAN_A}, {{view, FRAME_MSG_KEY_DOWN, frameinput::KEY_A}}},
      {"with Ctrl held",
       {frameinput::SCAN_CTRL, frameinput::SCAN_A},
       {{view, FRAME_MSG_KEY_DOWN, frameinput::KEY_A}}},
      {"not a camera key", {frameinput::SCAN_H}, {}},
  };
  for (const Case& c : cases) {
    frameinput::Log().clear();
    for (u32 scan : c.scans)
      Key(scan, false);
    for (size_t i = c.scans.size(); i-- > 0;)
      Key(c.scans[i], true);
    EXPECT_EQ(Of(FRAME_MSG_KEY_DOWN), c.downs) << c.what;
  }
}

}  // namespace
