#include "engine/frame/frameinputtest.h"
#include "engine/frame/framepriv.h"

namespace {

using namespace frameinput;

// A 100 x 100 window at (100, 100) whose classes answer the hit test with a
// caption along the top, a close box in the upper-right corner, a left
// edge and a lower-right resize corner.
class FrameNcTest : public FrameInputTest {
 protected:
  void SetUp() override {
    FrameInputTest::SetUp();
    Handlers()[FRAME_MSG_HIT_TEST] = [](const FrameMsgHeader*, void* msg, void*) {
      auto* m = static_cast<FrameHitTestMsg*>(msg);
      float x = m->point[0], y = m->point[1];
      if (*m->element != FRAME_NC_CLIENT)
        return std::optional<u32>(0);
      if (x >= 90 && y >= 90)
        *m->element = FRAME_NC_CLOSE;
      else if (y >= 80)
        *m->element = FRAME_NC_CAPTION;
      else if (x < 5)
        *m->element = FRAME_NC_SIZE_LEFT;
      else if (x >= 95 && y < 5)
        *m->element = FRAME_NC_SIZE_LOWER_RIGHT;
      return std::optional<u32>(0);
    };
    for (u32 msgId : {FRAME_MSG_NC_MOVE_BEGIN, FRAME_MSG_NC_MOVE_END, FRAME_MSG_NC_SIZE_BEGIN,
                      FRAME_MSG_NC_SIZE_END, FRAME_MSG_CLOSE_QUERY}) {
      Handlers()[msgId] = [msgId](const FrameMsgHeader* hdr, void*, void*) {
        Log().push_back({hdr->frameId, msgId});
        return std::optional<u32>(0);
      };
    }
    w = Make(0, 100, 100, 100, 100);
    Log().clear();
  }
  std::vector<float> Rect() const { return frametest::Rect(w); }
  u32 w = 0;
};

TEST_F(FrameNcTest, DraggingTheCaptionMovesTheFrame) {
  MoveTo(130, 190);
  Button(0, false, 130, 190);
  EXPECT_EQ(Of(FRAME_MSG_MOUSE_DOWN).size(), 0u);  // a non-client press is not a mouse-down
  EXPECT_EQ(FrameGetMouseFrame(), 0u);
  u32 click = 0, track = 0;
  FrameNcGetElements(w, &click, &track);
  EXPECT_EQ(click, FRAME_NC_CAPTION);
  EXPECT_EQ(track, FRAME_NC_CAPTION);
  MoveTo(160, 170);
  EXPECT_TRUE(FrameGetState(w) & FRAME_STATE_NC_MOVING);
  Button(0, true, 160, 170);
  NextFrame();
  EXPECT_EQ(Of(FRAME_MSG_NC_MOVE_BEGIN).size(), 1u);
  EXPECT_EQ(Of(FRAME_MSG_NC_MOVE_END).size(), 1u);
  EXPECT_FALSE(FrameGetState(w) & FRAME_STATE_NC_MOVING);
  std::vector<float> r = Rect();
  EXPECT_NEAR(r[0], 130, 2);
  EXPECT_NEAR(r[1], 80, 2);
  EXPECT_NEAR(r[2] - r[0], 100, 0.01);
  EXPECT_NEAR(r[3] - r[1], 100, 0.01);
}

TEST_F(FrameNcTest, ASmallWiggleOnTheCaptionMovesNothing) {
  MoveTo(130, 190);
  Button(0, false, 130, 190);
  MoveTo(133, 190);
  Button(0, true, 133, 190);
  NextFrame();
  EXPECT_TRUE(Of(FRAME_MSG_NC_MOVE_BEGIN).empty());
  EXPECT_TRUE(Of(FRAME_MSG_NC_MOVE_END).empty());
  EXPECT_EQ(Rect(), (std::vector<float>{100, 100, 200, 200}));
}

TEST_F(FrameNcTest, TheRightButtonOnTheCaptionStartsNothing) {
  FrameSetMouseFlags(w, FRAME_MOUSE_RIGHT, 0);
  MoveTo(130, 190);
  Button(2, false, 130, 190);
  MoveTo(170, 150);
  Button(2, true, 170, 150);
  NextFrame();
  EXPECT_TRUE(Of(FRAME_MSG_NC_MOVE_BEGIN).empty());
  EXPECT_EQ(Rect(), (std::vector<float>{100, 100, 200, 200}));
  for (const Got& zone : Of(FRAME_MSG_NC_ZONE))
    EXPECT_EQ(zone.a, 0u) << "no element is pressed";
}

TEST_F(FrameNcTest, TheCloseBoxClosesOnlyWhenReleasedOverIt) {
  MoveTo(195, 195);
  Button(0, false, 195, 195);
  MoveTo(150, 150);  // off the box: it no longer looks pressed
  MoveTo(195, 195);  // back over it
  Button(0, true, 150, 150);  // released elsewhere
  EXPECT_TRUE(FrameIsValid(w));
  std::vector<Got> zones = Of(FRAME_MSG_NC_ZONE);
  std::vector<Got> expected = {{w, FRAME_MSG_NC_ZONE, 0, FRAME_NC_CLOSE},
                               {w, FRAME_MSG_NC_ZONE, FRAME_NC_CLOSE, FRAME_NC_CLOSE},
                               {w, FRAME_MSG_NC_ZONE, FRAME_NC_CLOSE, FRAME_NC_CLIENT},
                               {w, FRAME_MSG_NC_ZONE, FRAME_NC_CLOSE, FRAME_NC_CLOSE},
                               {w, FRAME_MSG_NC_ZONE, 0, FRAME_NC_CLIENT}};
  EXPECT_EQ(zones, expected);
  EXPECT_TRUE(Of(FRAME_MSG_CLOSE_QUERY).empty());

  MoveTo(195, 195);
  Click(0, 195, 195);
  EXPECT_EQ(Of(FRAME_MSG_CLOSE_QUERY).size(), 1u);
  EXPECT_FALSE(FrameIsValid(w));
  MoveTo(150, 150);  // nothing left pointing at the closed frame
}

TEST_F(FrameNcTest, ResizeZonesPickTheirCursorAndResize) {
  struct Case {
    float x, y;
    u32 cursor;
  };
  for (const Case& c : {Case{198, 102, 5}, Case{101, 150, 2}, Case{150, 150, 0}}) {
    MoveTo(c.x, c.y);
    EXPECT_EQ(IFrame::SystemCursor(), c.cursor) << c.x << "," << c.y;
  }
  MoveTo(198, 102);
  Button(0, false, 198, 102);
  MoveTo(230, 80);
  EXPECT_TRUE(FrameGetState(w) & FRAME_STATE_NC_SIZING);
  Button(0, true, 230, 80);
  NextFrame();
  EXPECT_EQ(Of(FRAME_MSG_NC_SIZE_BEGIN).size(), 1u);
  EXPECT_EQ(Of(FRAME_MSG_NC_SIZE_END).size(), 1u);
  EXPECT_FALSE(FrameGetState(w) & FRAME_STATE_NC_SIZING);
  std::vector<float> r = Rect();
  EXPECT_NEAR(r[0], 100, 0.01);  // the left and top edges stay
  EXPECT_NEAR(r[3], 200, 0.01);
  EXPECT_NEAR(r[2], 232, 3);
  EXPECT_NEAR(r[1], 80, 3);
}

TEST_F(FrameNcTest, ElementsAreAnsweredOnlyForTheNonClientFocus) {
  u32 other = Make(0, 400, 100, 50, 50);
  MoveTo(130, 190);
  u32 click = 9, track = 9;
  FrameNcGetElements(w, &click, &track);
  EXPECT_EQ(track, FRAME_NC_CAPTION);
  FrameNcGetElements(other, &click, &track);
  EXPECT_EQ(click, 0u);
  EXPECT_EQ(track, 0u);
  EXPECT_ASSERT(FrameNcGetElements(w, nullptr, &track), "clickElement");
  EXPECT_ASSERT(FrameNcGetElements(w, &click, nullptr), "trackElement");
  // Leaving for another frame resets the elements of the first.
  Log().clear();
  MoveTo(420, 120);
  EXPECT_EQ(Of(FRAME_MSG_NC_ZONE).front(), (Got{w, FRAME_MSG_NC_ZONE, 0, 0}));
  EXPECT_ASSERT(FrameSetSystemCursor(6), "cursor < arrsize(s_sysArt)");
}

}  // namespace
