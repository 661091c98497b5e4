// Shy text fades only when the mouse crosses the edge of the watched
// sibling's subtree, and the hover-fade container comes up while the
// mouse is inside it.
#include <vector>

#include "engine/controls/ctltest_util.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "game/ui/controls/uictllink.h"
#include "game/ui/controls/uictltextshy.h"

namespace uictltextshy_test {

using namespace ctltest;

class ShyTest : public CtlTextFixture {
 protected:
  void Hover(u32 frame, u32 now, u32 before) {
    FrameHoverMsg h = {now, before};
    IFrame::Send(IFrame::FromId(frame), FRAME_MSG_HOVER, &h, nullptr);
    FrameContentTick(1.0f);  // every fade has ended
  }
};

TEST_F(ShyTest, ShyTextFadesOnlyAcrossTheWatchedSubtreesEdge) {
  const u32 watched = FrameCreate(parent, 0, 1, &TestProc, nullptr, nullptr);
  const u32 inner = FrameCreate(watched, 0, 1, &TestProc, nullptr, nullptr);
  const u32 other = FrameCreate(parent, 0, 2, &TestProc, nullptr, nullptr);
  const u32 shy = FrameCreate(parent, 0, 3, &UiCtlTextShyProc, nullptr, nullptr);
  ASSERT_TRUE(shy);
  struct Case {
    const char* what;
    u32 now, before;
    float opacity;
  } cases[] = {
      {"nothing watched yet", inner, other, 1.0f},
      {"watching: outside to outside", other, parent, 1.0f},
      {"into the watched subtree", inner, other, UI_TEXT_SHY_FADED},
      {"within it", watched, inner, UI_TEXT_SHY_FADED},
      {"out of it", parent, watched, 1.0f},
      {"a frame gone counts as outside", inner, 0, UI_TEXT_SHY_FADED},
  };
  bool watching = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!watching && c.what[0] == 'w') {
      FrameSendMessage(shy, UI_TEXT_SHY_MSG_WATCH, FrameMsgValue(1), nullptr);
      watching = true;
    }
    Hover(shy, c.now, c.before);
    EXPECT_FLOAT_EQ(FrameGetOpacity(shy), c.opacity);
  }
}

TEST_F(ShyTest, AHoverFadeContainerComesUpWhileTheMouseIsInside) {
  const u32 box = FrameCreate(parent, 0, 4, &UiCtlHoverFadeProc, nullptr, nullptr);
  const u32 child = FrameCreate(box, 0, 1, &TestProc, nullptr, nullptr);
  const u32 other = FrameCreate(parent, 0, 5, &TestProc, nullptr, nullptr);
  EXPECT_FLOAT_EQ(FrameGetOpacity(box), UI_HOVER_FADE_REST);
  struct Case {
    u32 now, before;
    float opacity;
  } cases[] = {{child, other, 1.0f}, {box, child, 1.0f}, {other, box, UI_HOVER_FADE_REST}};
  for (const Case& c : cases) {
    Hover(box, c.now, c.before);
    EXPECT_FLOAT_EQ(FrameGetOpacity(box), c.opacity) << c.now << " " << c.before;
  }
}

}  // namespace uictltextshy_test
