#include <algorithm>

#include "engine/frame/framecontent.h"
#include "engine/frame/frameinputtest.h"

namespace {

using namespace frameinput;

class FrameMouseTest : public FrameInputTest {
 protected:
  void SetUp() override {
    FrameInputTest::SetUp();
    a = Make(0, 100, 100, 100, 100);
    b = Make(0, 300, 100, 100, 100);
    // The non-client part's zone messages have tests of their own.
    Handlers().erase(FRAME_MSG_NC_ZONE);
    Log().clear();
  }
  u32 a = 0, b = 0;
};

TEST_F(FrameMouseTest, HoverFollowsTheMouseWithLocalPositions) {
  MoveTo(150, 120);
  EXPECT_EQ(FrameGetMouseFrame(), a);
  EXPECT_TRUE(FrameIsMouseOver(a));
  MoveTo(350, 150);
  EXPECT_EQ(FrameGetMouseFrame(), b);
  EXPECT_FALSE(FrameIsMouseOver(a));
  std::vector<Got> expected = {{a, FRAME_MSG_MOUSE_OVER, 1}, {a, FRAME_MSG_MOUSE_MOVE, 5, 1},
                               {a, FRAME_MSG_MOUSE_OVER, 0}, {b, FRAME_MSG_MOUSE_OVER, 1},
                               {b, FRAME_MSG_MOUSE_MOVE, 5, 1}};
  EXPECT_EQ(Log(), expected);
  std::vector<Got> moves = Of(FRAME_MSG_MOUSE_MOVE);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_NEAR(moves[0].x, 50, 1.5);
  EXPECT_NEAR(moves[0].y, 20, 1.5);
  EXPECT_NEAR(moves[1].x, 50, 1.5);
  EXPECT_NEAR(moves[1].y, 50, 1.5);
  // Over nothing but the root, no frame of ours is hovered.
  MoveTo(600, 500);
  EXPECT_FALSE(FrameIsMouseOver(b));
  WinHeadlessMouseMove(m_window, 900, 100);  // leaves the window
  NextFrame();
}

// A child that covers the whole of its 100 x 100 parent.
u32 CoveringChild(u32 parentId) {
  u32 child = FrameCreate(parentId, 0, 0, &TestProc, nullptr, nullptr);
  const float pos[2] = {0, 0};
  const float size[2] = {100, 100};
  FrameSetRect(child, pos, size);
  return child;
}

struct HitCase {
  const char* name;
  std::function<void(u32 a, u32 b)> setUp;
  bool aHovered;  // the mouse stands over a
};

class FrameMouseHitTest : public FrameMouseTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(FrameMouseHitTest, DecidesWhetherTheFrameUnderTheMouseIsHovered) {
  GetParam().setUp(a, b);
  FrameLayoutPass();
  MoveTo(150, 150);
  EXPECT_EQ(FrameGetMouseFrame() == a, GetParam().aHovered);
}

const HitCase kHitCases[] = {
    {"plain", [](u32, u32) {}, true},
    {"hover_flag_cleared", [](u32 a, u32) { FrameSetMouseFlags(a, 0, FRAME_MOUSE_HOVER); }, false},
    {"disabled", [](u32 a, u32) { FrameEnable(a, false); }, false},
    {"hidden", [](u32 a, u32) { FrameShow(a, false); }, false},
    {"below_a_modal_frame_elsewhere",
     [](u32, u32 b) {
       FrameDestroy(b);
       u32 modal = FrameCreate(0, FRAME_STYLE_MODAL, 0, &TestProc, nullptr, nullptr);
       const float pos[2] = {500, 300};
       const float size[2] = {50, 50};
       FrameSetRect(modal, pos, size);
     },
     false},
    {"child_drawn_above", [](u32 a, u32) { CoveringChild(a); }, false},
    {"child_without_hover_flag",
     [](u32 a, u32) { FrameSetMouseFlags(CoveringChild(a), 0, FRAME_MOUSE_HOVER); }, true},
    {"non_client_element",
     [](u32, u32) {
       Handlers()[FRAME_MSG_HIT_TEST] = [](const FrameMsgHeader*, void* msg, void*) {
         *static_cast<FrameHitTestMsg*>(msg)->element = FRAME_NC_CAPTION;
         return std::optional<u32>(0);
       };
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameMouseHitTest, ::testing::ValuesIn(kHitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameMouseTest, PressAndReleaseGoToTheFrameThatHoldsTheButton) {
  u32 parentNotified = 0;
  u32 child = Make(a, 0, 0, 50, 50);
  Handlers()[FRAME_MSG_NOTIFY] = [&](const FrameMsgHeader* hdr, void* msg, void*) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n->notifyId == FRAME_NOTIFY_MOUSE && hdr->frameId == a)
      parentNotified = n->frameId;
    return std::optional<u32>(0);
  };
  MoveTo(120, 120);
  Log().clear();
  Button(0, false, 120, 120);
  EXPECT_EQ(FrameGetState(child) & FRAME_STATE_MOUSE_OVER, FRAME_STATE_MOUSE_OVER);
  EXPECT_EQ(Of(FRAME_MSG_MOUSE_DOWN), (std::vector<Got>{{child, FRAME_MSG_MOUSE_DOWN, 0, 1}}));
  EXPECT_EQ(parentNotified, child);
  // Released elsewhere: the frame still gets its click, not over it.
  MoveTo(350, 150);
  Button(0, true, 350, 150);
  EXPECT_EQ(Of(FRAME_MSG_CLICK), (std::vector<Got>{{child, FRAME_MSG_CLICK, 0, 0}}));
  // While the button was held, moves went to the holder only.
  for (const Got& g : Of(FRAME_MSG_MOUSE_MOVE))
    EXPECT_EQ(g.frameId, child);
  Log().clear();
  // b does not take the right button: the press hits nothing, and the frame
  // that kept the hover while the left button was held loses it.
  Click(2, 350, 150);
  EXPECT_EQ(Log(), (std::vector<Got>{{child, FRAME_MSG_MOUSE_OVER, 0}}));
  FrameSetMouseFlags(b, FRAME_MOUSE_RIGHT, 0);
  Log().clear();
  Click(2, 350, 150);
  EXPECT_EQ(Log(), (std::vector<Got>{{b, FRAME_MSG_MOUSE_OVER, 1},
                                    {b, FRAME_MSG_MOUSE_DOWN, 2, 1},
                                    {b, FRAME_MSG_CLICK, 2, 1}}));
}

TEST_F(FrameMouseTest, TwoButtonsOnOneFrameGiveOneMoveAndOneClickEach) {
  FrameSetMouseFlags(a, FRAME_MOUSE_RIGHT, 0);
  MoveTo(150, 150);
  Button(0, false, 150, 150);
  Button(2, false, 150, 150);
  Log().clear();
  MoveTo(160, 160);
  EXPECT_EQ(Of(FRAME_MSG_MOUSE_MOVE).size(), 1u);
  Button(2, true, 160, 160);
  EXPECT_EQ(Of(FRAME_MSG_CLICK), (std::vector<Got>{{a, FRAME_MSG_CLICK, 2, 1}}));
  Button(0, true, 160, 160);
  EXPECT_EQ(Of(FRAME_MSG_CLICK).size(), 2u);
}

TEST_F(FrameMouseTest, WheelGoesToTheFrameThatTakesIt) {
  WinHeadlessMouseWheel(m_window, 120, PixelX(150), PixelY(150));
  NextFrame();
  EXPECT_TRUE(Of(FRAME_MSG_WHEEL).empty());
  FrameSetMouseFlags(a, FRAME_MOUSE_WHEEL, 0);
  WinHeadlessMouseWheel(m_window, 120, PixelX(150), PixelY(150));
  NextFrame();
  std::vector<Got> wheels = Of(FRAME_MSG_WHEEL);
  ASSERT_EQ(wheels.size(), 1u);
  EXPECT_EQ(wheels[0].frameId, a);
  EXPECT_NE(wheels[0].a, 0u);  // the delta
}

TEST_F(FrameMouseTest, NormalizedMouseFramesGetMinusOneToOne) {
  u32 n = Make(0, 500, 300, 200, 100, FRAME_STYLE_NORMALIZED_MOUSE);
  MoveTo(650, 375);
  std::vector<Got> moves = Of(FRAME_MSG_MOUSE_MOVE);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().frameId, n);
  EXPECT_NEAR(moves.back().x, 0.5f, 0.02f);
  EXPECT_NEAR(moves.back().y, 0.5f, 0.03f);
}

TEST_F(FrameMouseTest, AFrameThatMovesUnderTheStillMouseIsFoundAtTheNextRender) {
  MoveTo(350, 150);
  EXPECT_EQ(FrameGetMouseFrame(), b);
  FrameShow(b, false);
  NextFrame();
  EXPECT_NE(FrameGetMouseFrame(), b);
  FrameShow(b, true);
  NextFrame();
  EXPECT_EQ(FrameGetMouseFrame(), b);
}

// Hiding the interface is counted: every hide needs its show. While it is
// hidden the frames that keep their hideable state are neither drawn nor
// under the mouse; a frame that gave the state up (the scenery) stays.
TEST_F(FrameMouseTest, TheHiddenInterfaceIsNeitherDrawnNorUnderTheMouse) {
  FrameSetStateBit4000(b, nullptr);
  auto drawn = [](u32 frameId) {
    const u32* ids;
    u32 count = 0;
    FrameGetDrawingList(&ids, &count);
    return std::find(ids, ids + count, frameId) != ids + count;
  };
  MoveTo(150, 120);
  ASSERT_EQ(FrameGetMouseFrame(), a);
  struct Step {
    bool show;
    bool shown;  // afterwards
  };
  const Step steps[] = {{false, false}, {false, false}, {true, false}, {true, true}};
  for (const Step& step : steps) {
    FrameShowInterface(step.show);
    NextFrame();
    EXPECT_EQ(drawn(a), step.shown) << step.show;
    EXPECT_EQ(FrameGetMouseFrame() == a, step.shown) << step.show;
    EXPECT_TRUE(drawn(b));
  }
  MoveTo(350, 150);
  FrameShowInterface(false);
  NextFrame();
  EXPECT_EQ(FrameGetMouseFrame(), b) << "the scenery still takes the mouse";
  FrameShowInterface(true);
}

TEST_F(FrameMouseTest, DestroyingOrDisablingAFrameLetsItsMouseStateGo) {
  MoveTo(150, 150);
  Button(0, false, 150, 150);
  Log().clear();
  FrameEnable(a, false);
  EXPECT_EQ(Log(), (std::vector<Got>{{a, FRAME_MSG_CLICK, 0, 0}, {a, FRAME_MSG_MOUSE_OVER, 0}}));
  EXPECT_NE(FrameGetMouseFrame(), a);
  Button(0, true, 150, 150);
  EXPECT_TRUE(Of(FRAME_MSG_CLICK).size() == 1);

  MoveTo(350, 150);
  Button(0, false, 350, 150);
  FrameDestroy(b);  // hover frame holding a press: no fault
  Button(0, true, 350, 150);
  MoveTo(360, 150);
  EXPECT_EQ(FrameGetMouseFrame(), 1u);  // the root
}

TEST_F(FrameMouseTest, AClickOutsideAnEphemeralFrameClosesItFirst) {
  u32 menu = Make(a, 0, 0, 40, 40, FRAME_STYLE_EPHEMERAL);
  // A click on its parent leaves it open.
  Click(0, 190, 190);
  EXPECT_TRUE(FrameIsValid(menu));
  // A click elsewhere closes it before the click is delivered.
  std::vector<bool> menuAliveAtDown;
  Handlers()[FRAME_MSG_MOUSE_DOWN] = [&](const FrameMsgHeader*, void*, void*) {
    menuAliveAtDown.push_back(FrameIsValid(menu));
    return std::optional<u32>(0);
  };
  Click(0, 350, 150);
  EXPECT_FALSE(FrameIsValid(menu));
  EXPECT_EQ(menuAliveAtDown, std::vector<bool>{false});

  // A new ephemeral frame replaces one that does not contain it; Escape
  // closes the current one, and then its ephemeral ancestor.
  u32 first = Make(0, 500, 300, 50, 50, FRAME_STYLE_EPHEMERAL);
  u32 second = Make(0, 600, 300, 50, 50, FRAME_STYLE_EPHEMERAL);
  EXPECT_FALSE(FrameIsValid(first));
  u32 nested = Make(second, 0, 0, 10, 10, FRAME_STYLE_EPHEMERAL);
  EXPECT_TRUE(FrameIsValid(second));
  Tap(SCAN_ESCAPE);
  EXPECT_FALSE(FrameIsValid(nested));
  EXPECT_TRUE(FrameIsValid(second));
  Tap(SCAN_ESCAPE);
  EXPECT_FALSE(FrameIsValid(second));
  // With nothing to close, Escape is an ordinary key.
  FrameAddKeyBinding(a, KEY_ESC, 0);
  Log().clear();
  Tap(SCAN_ESCAPE);
  EXPECT_EQ(Of(FRAME_MSG_KEY_DOWN), (std::vector<Got>{{a, FRAME_MSG_KEY_DOWN, KEY_ESC, 0}}));
}

class FrameDragDropTest : public FrameMouseTest {
 protected:
  void SetUp() override {
    FrameMouseTest::SetUp();
    FrameSetMouseFlags(b, FRAME_MOUSE_DROP, 0);
    // b accepts what is dragged over it.
    Handlers()[FRAME_MSG_DRAG_TARGET_OVER] = [](const FrameMsgHeader* hdr, void* msg, void*) {
      auto* m = static_cast<FrameDragMsg*>(msg);
      Log().push_back({hdr->frameId, FRAME_MSG_DRAG_TARGET_OVER, static_cast<u32>(*m->acceptWord),
                       m->kind});
      *m->acceptWord = 1;
      return std::optional<u32>(0);
    };
  }
  // Presses on a and starts dragging kind 7 from it.
  void Begin(u32 flags) {
    MoveTo(150, 150);
    Button(0, false, 150, 150);
    const char payload[] = "item";
    FrameDragBegin(a, 0, flags, 7, payload, sizeof(payload));
    if (flags & FRAME_DRAG_END_ON_PRESS)
      Button(0, true, 150, 150);
    Log().clear();
  }
  static std::vector<Got> DragMessages() {
    std::vector<Got> out;
    for (const Got& g : Log()) {
      if (g.msgId >= FRAME_MSG_DRAG_SOURCE && g.msgId <= FRAME_MSG_DRAG_TARGET_OVER &&
          g.msgId != FRAME_MSG_MOUSE_FOCUS)
        out.push_back(g);
    }
    return out;
  }
};

TEST_F(FrameDragDropTest, DropOnAnAcceptingTargetAtTheRelease) {
  Begin(0);
  MoveTo(350, 150);
  EXPECT_TRUE(FrameGetState(b) & FRAME_STATE_MOUSE_FOCUS);
  Button(0, true, 350, 150);
  std::vector<Got> expected = {
      {b, FRAME_MSG_DRAG_TARGET_OVER, 0, 7},  // over b: it accepts
      {a, FRAME_MSG_DRAG_SOURCE_MOVE, 1, 7},  // the source sees the answer
      {b, FRAME_MSG_DRAG_TARGET_OVER, 0, 7},  // the release asks once more
      {b, FRAME_MSG_DRAG_TARGET, 1, 7},       // and drops
      {a, FRAME_MSG_DRAG_SOURCE, 1, 7},       // the drag ends
  };
  EXPECT_EQ(DragMessages(), expected);
  EXPECT_EQ(Of(FRAME_MSG_MOUSE_FOCUS),
            (std::vector<Got>{{b, FRAME_MSG_MOUSE_FOCUS, 1}, {b, FRAME_MSG_MOUSE_FOCUS, 0}}));
  EXPECT_FALSE(FrameGetState(b) & FRAME_STATE_MOUSE_FOCUS);
}

TEST_F(FrameDragDropTest, EscapeCancelsWithoutADrop) {
  Begin(0);
  MoveTo(350, 150);
  Log().clear();
  Tap(SCAN_ESCAPE);
  EXPECT_EQ(DragMessages(), (std::vector<Got>{{a, FRAME_MSG_DRAG_SOURCE, 0, 7}}));
  EXPECT_TRUE(Of(FRAME_MSG_KEY_DOWN).empty());
}

TEST_F(FrameDragDropTest, ADragThatEndsOnAPressDropsWhereTheNextPressIs) {
  Begin(FRAME_DRAG_END_ON_PRESS);
  MoveTo(350, 150);
  Button(0, false, 350, 150);
  std::vector<Got> messages = DragMessages();
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages[messages.size() - 2], (Got{b, FRAME_MSG_DRAG_TARGET, 1, 7}));
  EXPECT_EQ(messages.back(), (Got{a, FRAME_MSG_DRAG_SOURCE, 1, 7}));
  // The press that ended the drag is consumed.
  EXPECT_TRUE(Of(FRAME_MSG_MOUSE_DOWN).empty());
  Button(0, true, 350, 150);
}

TEST_F(FrameDragDropTest, NoDropOverNothingAndTheDragFrameGoesWithTheDrag) {
  Begin(0);
  const float size[2] = {20, 20};
  const float hotspot[2] = {0, 0};
  u32 image = FrameCreateDragFrame(0, &TestProc, nullptr, size, hotspot);
  EXPECT_TRUE(FrameIsDragFrame(image));
  EXPECT_FALSE(FrameIsDragFrame(a));
  MoveTo(600, 500);
  Button(0, true, 600, 500);
  EXPECT_EQ(DragMessages().back(), (Got{a, FRAME_MSG_DRAG_SOURCE, 0, 7}));
  EXPECT_TRUE(Of(FRAME_MSG_DRAG_TARGET).empty());
  EXPECT_FALSE(FrameIsValid(image));
  EXPECT_FALSE(FrameIsDragFrame(image));
}

TEST_F(FrameDragDropTest, DestroyingTheSourceCancelsTheDrag) {
  Begin(0);
  MoveTo(350, 150);
  FrameDestroy(a);
  NextFrame();
  EXPECT_FALSE(FrameGetState(b) & FRAME_STATE_MOUSE_FOCUS);
  Log().clear();
  MoveTo(360, 150);
  EXPECT_TRUE(DragMessages().empty());
  Button(0, true, 360, 150);
  EXPECT_ASSERT(FrameDragBegin(0, 0, 0, 0, nullptr, 0), "sourceFrameId");
}

}  // namespace
