// The scroll bar: clamping, thumb geometry, presses and their repeats,
// thumb drags, keys, smooth scrolling and bringing a range into view.
#include "engine/controls/ctlscroll.h"

#include <vector>

#include "engine/controls/ctltest_util.h"

namespace {

using namespace ctltest;

// Paint requests the bar sent itself: {kind, rect}.
struct Part {
  u32 kind;
  std::vector<float> rect;
};

std::vector<Part>& Parts() {
  static std::vector<Part> s_parts;
  return s_parts;
}

u32 PartSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_PAINT) {
    const auto* p = static_cast<const FramePaintRecord*>(msg);
    if (p->word1)
      Parts().push_back({p->word1, {p->rect[0], p->rect[1], p->rect[2], p->rect[3]}});
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class CtlScrollTest : public CtlTextFixture {
 protected:
  // A vertical bar 12 wide and `length` long, range [min, max], page size.
  u32 MakeBar(float length, s32 min, s32 max, u32 size, u32 styles = 0) {
    u32 f = FrameCreate(parent, styles, 0, &CtlScrollProc, nullptr, nullptr);
    if (styles & CTL_SCROLL_STYLE_HORIZONTAL)
      Place(f, 0, 0, length, 12);
    else
      Place(f, 0, 0, 12, length);
    const s32 range[2] = {min, max};
    FrameSendMessage(f, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
    FrameSendMessage(f, CTL_SCROLL_MSG_SET_SIZE, FrameMsgValue(size), nullptr);
    FrameAddClass(f, &PartSpyProc, 0);
    Redraw();
    return f;
  }
  static s32 Pos(u32 f) { return s32(CtlGetMsg73(f)); }
  static void SetPos(u32 f, s32 pos) {
    FrameSendMessage(f, CTL_SCROLL_MSG_SET_POS, FrameMsgValue(u32(pos)), nullptr);
  }
  static std::vector<float> Thumb() {
    for (auto it = Parts().rbegin(); it != Parts().rend(); ++it) {
      if (it->kind == CTL_SCROLL_PAINT_THUMB)
        return it->rect;
    }
    return {};
  }
  static void Mouse(u32 f, u32 msgId, float y, u32 held) {
    FrameMouseMsg m = {0, 0, 6, y, 1, held, 0};
    IFrame::Send(IFrame::FromId(f), msgId, &m, nullptr);
  }
  std::vector<u32> Ids() {
    std::vector<u32> ids;
    for (const Notified& n : NotifyLog())
      ids.push_back(n.notifyId);
    NotifyLog().clear();
    return ids;
  }
};

TEST_F(CtlScrollTest, PositionsAreClampedToTheRangeLessThePage) {
  struct Case {
    const char* name;
    s32 min, max;
    u32 size;
    s32 set;
    s32 want;
  };
  const Case cases[] = {
      {"inside", 0, 99, 10, 40, 40},
      {"past the last page", 0, 99, 10, 95, 90},
      {"below the minimum", 5, 99, 10, -3, 5},
      {"a page as large as the range: always min", 5, 14, 10, 9, 5},
      {"a page larger than the range", 0, 3, 10, 2, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    u32 f = MakeBar(100, t.min, t.max, t.size);
    SetPos(f, t.set);
    EXPECT_EQ(Pos(f), t.want);
    EXPECT_EQ(CtlScrollIsNeeded(f), t.size < u32(t.max - t.min + 1));
    FrameDestroy(f);
  }
}

TEST_F(CtlScrollTest, TheThumbKeepsAUsableLength) {
  struct Case {
    const char* name;
    float length;
    u32 size;
    std::vector<float> thumb;
  };
  // 100 positions; arrows as long as the bar is thick (12), the decrease
  // arrow at the top; the thumb starts below it.
  const Case cases[] = {
      {"track 100: 32 long", 124, 1, {0, 80, 12, 112}},
      {"track 40: half the track", 64, 1, {0, 32, 12, 52}},
      {"a page of 50 on track 100: in proportion", 124, 50, {0, 62, 12, 112}},
      {"a page of the whole range fills the track", 124, 100, {0, 12, 12, 112}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    Parts().clear();
    u32 f = MakeBar(t.length, 0, 99, t.size);
    EXPECT_EQ(Thumb(), t.thumb);
    FrameDestroy(f);
  }
}

TEST_F(CtlScrollTest, HoldingAnArrowRepeatsAfterAHalfSecondThenEveryTenth) {
  u32 f = MakeBar(124, 0, 99, 10);
  Mouse(f, FRAME_MSG_MOUSE_DOWN, 4, 1);  // the increase arrow at the bottom
  EXPECT_EQ(Ids(), std::vector<u32>{CTL_SCROLL_NOTIFY_STEP_INC});
  EXPECT_EQ(CtlGetMsg71(f), CTL_SCROLL_ARROW_INC);
  FrameRunTimers(0.45f);
  EXPECT_TRUE(Ids().empty());
  FrameRunTimers(0.05f);
  EXPECT_EQ(Ids(), std::vector<u32>{CTL_SCROLL_NOTIFY_STEP_INC});
  FrameRunTimers(0.1f);
  FrameRunTimers(0.1f);
  EXPECT_EQ(Ids(), (std::vector<u32>{CTL_SCROLL_NOTIFY_STEP_INC, CTL_SCROLL_NOTIFY_STEP_INC}));
  // Off the arrow the repeats stop; back on, they go on.
  Mouse(f, FRAME_MSG_MOUSE_MOVE, 60, 1);
  FrameRunTimers(0.1f);
  FrameRunTimers(0.1f);
  EXPECT_TRUE(Ids().empty());
  Mouse(f, FRAME_MSG_MOUSE_MOVE, 4, 1);
  FrameRunTimers(0.1f);
  EXPECT_EQ(Ids(), std::vector<u32>{CTL_SCROLL_NOTIFY_STEP_INC});
  Mouse(f, FRAME_MSG_CLICK, 4, 0);
  EXPECT_EQ(CtlGetMsg71(f), CTL_SCROLL_NONE);
  FrameRunTimers(0.5f);
  EXPECT_TRUE(Ids().empty());
}

TEST_F(CtlScrollTest, PressesNotifyByElement) {
  struct Case {
    const char* name;
    u32 styles;
    float y;
    u32 element;
    u32 notified;
  };
  // Track 100 from y 12 to 112, a page of 10 at position 40: thumb 32 long
  // from y 80 - 40 * (68 / 90) down.
  const Case cases[] = {
      {"increase arrow", 0, 4, CTL_SCROLL_ARROW_INC, CTL_SCROLL_NOTIFY_STEP_INC},
      {"decrease arrow", 0, 120, CTL_SCROLL_ARROW_DEC, CTL_SCROLL_NOTIFY_STEP_DEC},
      {"below the thumb", 0, 20, CTL_SCROLL_PAGE_INC, CTL_SCROLL_NOTIFY_PAGE_INC},
      {"above the thumb", 0, 105, CTL_SCROLL_PAGE_DEC, CTL_SCROLL_NOTIFY_PAGE_DEC},
      {"reversed: increase arrow steps back", CTL_SCROLL_STYLE_REVERSED, 4, CTL_SCROLL_ARROW_INC,
       CTL_SCROLL_NOTIFY_STEP_DEC},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    u32 f = MakeBar(124, 0, 99, 10, t.styles);
    SetPos(f, 40);
    Redraw();
    NotifyLog().clear();
    Mouse(f, FRAME_MSG_MOUSE_DOWN, t.y, 1);
    EXPECT_EQ(CtlGetMsg71(f), t.element);
    EXPECT_EQ(Ids(), std::vector<u32>{t.notified});
    Mouse(f, FRAME_MSG_CLICK, t.y, 0);
    FrameDestroy(f);
  }
}

TEST_F(CtlScrollTest, KeysNotifySteps) {
  struct Case {
    u32 key;
    u32 styles;
    u32 want;
  };
  const Case cases[] = {
      {26, 0, CTL_SCROLL_NOTIFY_PAGE_INC},
      {27, 0, CTL_SCROLL_NOTIFY_PAGE_DEC},
      {28, 0, CTL_SCROLL_NOTIFY_STEP_INC},
      {30, 0, CTL_SCROLL_NOTIFY_STEP_INC},
      {29, 0, CTL_SCROLL_NOTIFY_STEP_DEC},
      {31, 0, CTL_SCROLL_NOTIFY_STEP_DEC},
      {26, CTL_SCROLL_STYLE_REVERSED, CTL_SCROLL_NOTIFY_PAGE_DEC},
      {28, CTL_SCROLL_STYLE_REVERSED, CTL_SCROLL_NOTIFY_STEP_DEC},
  };
  for (const Case& t : cases) {
    u32 f = MakeBar(124, 0, 99, 10, t.styles);
    FrameKeyMsg key = {t.key, 0, 0};
    IFrame::Send(IFrame::FromId(f), FRAME_MSG_KEY_DOWN, &key, nullptr);
    EXPECT_EQ(Ids(), std::vector<u32>{t.want}) << t.key << " styles " << t.styles;
    FrameDestroy(f);
  }
}

TEST_F(CtlScrollTest, DraggingTheThumbNotifiesTheNewPosition) {
  // Track 100, thumb 32, page 10 of 100: 68 / 90 units a position.
  u32 f = MakeBar(124, 0, 99, 10);
  Mouse(f, FRAME_MSG_MOUSE_DOWN, 100, 1);  // on the thumb at position 0
  EXPECT_EQ(CtlGetMsg71(f), CTL_SCROLL_THUMB);
  EXPECT_TRUE(Ids().empty());
  Mouse(f, FRAME_MSG_MOUSE_MOVE, 100 - 68.0f / 90 * 30, 1);
  ASSERT_EQ(NotifyLog().size(), 1u);
  EXPECT_EQ(NotifyLog()[0].notifyId, CTL_SCROLL_NOTIFY_POS);
  EXPECT_EQ(NotifyLog()[0].value, 30u);
  NotifyLog().clear();
  // Past the end the thumb stays in the track.
  Mouse(f, FRAME_MSG_MOUSE_MOVE, -50, 1);
  ASSERT_EQ(NotifyLog().size(), 1u);
  EXPECT_EQ(NotifyLog()[0].value, 90u);
  NotifyLog().clear();
  Mouse(f, FRAME_MSG_MOUSE_MOVE, -60, 1);
  EXPECT_TRUE(NotifyLog().empty());
}

TEST_F(CtlScrollTest, ASmoothScrollEasesOverAQuarterSecond) {
  u32 f = MakeBar(124, 0, 99, 10);
  FrameSendMessage(f, CTL_SCROLL_MSG_SMOOTH, FrameMsgValue(8), nullptr);
  std::vector<u32> positions;
  for (int i = 0; i < 6; ++i) {
    FrameTickMsg tick = {0.05f, 0.05f};
    IFrame::Send(IFrame::FromId(f), FRAME_MSG_TICK, &tick, nullptr);
  }
  for (const Notified& n : NotifyLog())
    positions.push_back(n.value);
  // 1 - (1 - 4e)^2 of 8 at e = 0.05 ... 0.25, each change rounded.
  EXPECT_EQ(positions, (std::vector<u32>{3, 5, 7, 8, 8}));
  EXPECT_EQ(Pos(f), 8);
}

TEST_F(CtlScrollTest, BringingARangeIntoView) {
  struct Case {
    const char* name;
    s32 lo, hi;
    std::vector<u32> notified;
  };
  // Page 10 at position 40 of [0, 99].
  const Case cases[] = {
      {"inside the view: nothing", 42, 45, {}},
      {"sticking out on both sides: nothing", 35, 60, {}},
      {"above: scrolls to its start", 30, 35, {30}},
      {"below: its end at the view's end", 55, 58, {48}},
      {"above and longer than the page: its end", 20, 45, {35}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    u32 f = MakeBar(124, 0, 99, 10);
    SetPos(f, 40);
    const s32 range[2] = {t.lo, t.hi};
    FrameSendMessage(f, CTL_SCROLL_MSG_SHOW_RANGE, const_cast<s32*>(range), nullptr);
    std::vector<u32> got;
    for (const Notified& n : NotifyLog())
      got.push_back(n.value);
    NotifyLog().clear();
    EXPECT_EQ(got, t.notified);
    FrameDestroy(f);
  }
}

TEST_F(CtlScrollTest, MeasuresFromItsMetrics) {
  u32 f = MakeBar(124, 0, 99, 10);
  float out[2];
  const float avail[2] = {300, 200};
  FrameMeasure(out, f, avail);
  EXPECT_EQ(out[0], 12);
  EXPECT_EQ(out[1], 200);
  u32 arrows = MakeBar(124, 0, 99, 10, CTL_SCROLL_STYLE_ARROWS_ONLY | CTL_SCROLL_STYLE_HORIZONTAL);
  FrameMeasure(out, arrows, avail);
  EXPECT_EQ(out[0], 24);
  EXPECT_EQ(out[1], 12);
}

TEST_F(CtlScrollTest, ASkinStackedOnTheBarGivesItsMetrics) {
  struct Case {
    const char* name;
    bool skin;
    float pressY;  // 10 units from the increase end
    u32 element;
    float thickness;
    float arrowsOnlyLength;
  };
  const Case cases[] = {
      {"defaults: the arrow as long as the bar is thick", false, 10, CTL_SCROLL_ARROW_INC, 12, 24},
      {"skin: arrows of 8, a bar 10 thick", true, 10, CTL_SCROLL_PAGE_INC, 10, 16},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    u32 f = MakeBar(124, 0, 99, 10);
    u32 arrows =
        MakeBar(124, 0, 99, 10, CTL_SCROLL_STYLE_ARROWS_ONLY | CTL_SCROLL_STYLE_HORIZONTAL);
    if (t.skin) {
      FrameAddClass(f, &TestSkinProc, 0);
      FrameAddClass(arrows, &TestSkinProc, 0);
    }
    float out[2];
    const float avail[2] = {300, 200};
    FrameMeasure(out, f, avail);
    EXPECT_EQ(out[0], t.thickness);
    FrameMeasure(out, arrows, avail);
    EXPECT_EQ(out[0], t.arrowsOnlyLength);
    Mouse(f, FRAME_MSG_MOUSE_DOWN, t.pressY, 1);
    EXPECT_EQ(CtlGetMsg71(f), t.element);
    Mouse(f, FRAME_MSG_CLICK, t.pressY, 0);
    FrameDestroy(f);
    FrameDestroy(arrows);
  }
}

TEST_F(CtlScrollTest, MisuseAsserts) {
  u32 f = MakeBar(124, 0, 99, 10);
  const s32 bad[2] = {5, 4};
  EXPECT_ASSERT(FrameSendMessage(f, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(bad), nullptr),
                "range.max >= range.min");
  s32 range[2];
  CtlScrollGetRange(range, f);
  EXPECT_EQ(range[1], 99);
  EXPECT_ASSERT(FrameSendMessage(f, CTL_SCROLL_MSG_GET_POS, nullptr, nullptr), "pos");
  EXPECT_ASSERT(FrameSendMessage(f, CTL_SCROLL_MSG_GET_ELEMENT, nullptr, nullptr), "element");
}

using CtlScrollGoldenTest = CtlGoldenTest;

TEST_F(CtlScrollGoldenTest, AVerticalAndAHorizontalBar) {
  if (IsSkipped())
    return;
  u32 v = FrameCreate(desk, 0, 1, &CtlScrollProc, nullptr, nullptr);
  Place(v, 4, 4, 12, 88);
  u32 h = FrameCreate(desk, CTL_SCROLL_STYLE_HORIZONTAL, 2, &CtlScrollProc, nullptr, nullptr);
  Place(h, 24, 4, 120, 12);
  for (u32 f : {v, h}) {
    const s32 range[2] = {0, 19};
    FrameSendMessage(f, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
    FrameSendMessage(f, CTL_SCROLL_MSG_SET_SIZE, FrameMsgValue(5), nullptr);
    FrameSendMessage(f, CTL_SCROLL_MSG_SET_POS, FrameMsgValue(5), nullptr);
  }
  ExpectPicture("scroll_bars");
}

}  // namespace
