// The framed button (its button's notifications past 5 passed on, control
// messages handed down, no mouse input at all while disabled, its borders
// 2 inside the tip box's) and the toggle (clicks flip it and say which way,
// the parts it asks its owner to draw by state and style, its messages).
#include <optional>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "game/ui/controls/uictllink.h"
#include "game/ui/controls/uictlskin.h"

namespace uictllink_test {

using namespace ctltest;

// The notifications the fixture's parent heard: {child id, notify id}.
std::vector<std::vector<u32>>& Heard() {
  static std::vector<std::vector<u32>> s_heard;
  return s_heard;
}

class LinkTest : public CtlTextFixture {
 protected:
  void SetUp() override {
    CtlTextFixture::SetUp();
    Heard().clear();
    Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader* hdr, void* msg,
                                      void*) -> std::optional<u32> {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (hdr->frameId == s_parent && n)
        Heard().push_back({n->childId, n->notifyId});
      return std::nullopt;
    };
    s_parent = parent;
  }
  static inline u32 s_parent = 0;
};

TEST_F(LinkTest, AFramedButtonPassesItsButtonsNotificationsOn) {
  const u32 framed = FrameCreate(parent, 0x20000 | 0x3, 7, &UiCtlFramedBtnProc,
                                 const_cast<char16_t*>(Coded(1).c_str()), nullptr);
  ASSERT_TRUE(framed);
  const u32 button = FrameGetChild(framed, UI_FRAMED_BTN_CHILD);
  ASSERT_TRUE(button);
  EXPECT_TRUE(FrameHasClass(button, &UiCtlBtnProc));
  EXPECT_TRUE(FrameTestStyles(button, 0x20000 | UI_FRAMED_BTN_CHILD_STYLES));
  EXPECT_FALSE(FrameTestStyles(button, 0x3)) << "the low style bits stay with the frame";
  struct Case {
    u32 notify;
    bool passed;
  } cases[] = {{6, true}, {7, true}, {11, true}};
  for (const Case& c : cases) {
    Heard().clear();
    FrameNotify(button, c.notify, 0, 0);
    EXPECT_EQ(Heard(), (std::vector<std::vector<u32>>{{7, c.notify}})) << c.notify;
  }
  // Its borders are the tip box's, 2 inside on each side.
  float framedBorders[4], tipBorders[4];
  FrameGetBorderMetrics(framedBorders, framed);
  const u32 tip = FrameCreate(parent, 0, 8, &UiCtlTipProc, nullptr, nullptr);
  FrameGetBorderMetrics(tipBorders, tip);
  for (int i = 0; i < 4; ++i)
    EXPECT_FLOAT_EQ(framedBorders[i], tipBorders[i] - UI_FRAMED_BTN_BORDER_INSET) << i;
  FrameDestroy(tip);
  FrameDestroy(framed);
}

TEST_F(LinkTest, ADisabledFramedButtonTakesNoMouseInput) {
  const u32 framed = FrameCreate(parent, 0x20000, 7, &UiCtlFramedBtnProc,
                                 const_cast<char16_t*>(Coded(1).c_str()), nullptr);
  const u32 button = FrameGetChild(framed, UI_FRAMED_BTN_CHILD);
  ASSERT_TRUE(button);
  // The hit tests each frame takes part in, as the mouse routing reads them.
  const auto Mask = [](u32 frame) { return IFrame::FromId(frame)->mouseMask; };
  struct Case {
    bool enabled;
    u32 mask;
  } cases[] = {{false, 0}, {true, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER}, {false, 0}};
  for (const Case& c : cases) {
    FrameEnable(framed, c.enabled);
    EXPECT_EQ(Mask(framed), c.mask) << c.enabled;
    EXPECT_EQ(Mask(button), c.mask) << c.enabled;
    EXPECT_EQ(FrameIsEnabled(button), c.enabled);
  }
  FrameDestroy(framed);
}

// The parts a toggle asks for, in order.
std::vector<u32>& Parts() {
  static std::vector<u32> s_parts;
  return s_parts;
}

u32 OwnerArtProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_PAINT && msg) {
    const auto* paint = static_cast<const FramePaintRecord*>(msg);
    if (paint->word1 >= UI_TOGGLE_PART_BACK_ON && paint->word1 <= UI_TOGGLE_PART_IMAGE_OFF) {
      Parts().push_back(paint->word1 * 100 + paint->word2);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(LinkTest, AToggleAsksItsOwnerForThePartsOfItsState) {
  struct Case {
    const char* what;
    u32 styles;
    bool on, highlighted;
    std::vector<u32> parts;  // part * 100 + image index
  } cases[] = {
      {"off", 0, false, false, {200, 509}},
      {"off, highlighted: the hover mark", 0, false, true, {200, 509, 300}},
      {"on: no hover mark", 0, true, true, {100, 409}},
      {"plain: no background", UI_TOGGLE_STYLE_PLAIN, false, true, {509, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned_ptr image = 9;
    const u32 toggle = FrameCreate(parent, c.styles, 9, &UiCtlToggleProc, &image, nullptr);
    ASSERT_TRUE(toggle);
    FrameAddClass(toggle, &OwnerArtProc, 0);
    Place(toggle, 0, 0, 24, 24);
    FrameSendMessage(toggle, UI_TOGGLE_MSG_SET_ON, FrameMsgValue(c.on), nullptr);
    FrameSendMessage(toggle, UI_TOGGLE_MSG_SET_HIGHLIGHT, FrameMsgValue(c.highlighted), nullptr);
    Parts().clear();
    FrameClearContent(toggle);
    Redraw();
    EXPECT_EQ(Parts(), c.parts);
    FrameDestroy(toggle);
  }
}

TEST_F(LinkTest, ALeftClickFlipsAToggleAndSaysWhichWay) {
  unsigned_ptr image = 0;
  const u32 toggle = FrameCreate(parent, 0, 9, &UiCtlToggleProc, &image, nullptr);
  struct Case {
    u32 button, over;
    std::vector<std::vector<u32>> heard;
    u32 flags;
  } cases[] = {
      {0, 1, {{9, UI_TOGGLE_NOTIFY_ON}}, UI_TOGGLE_FLAG_ON},
      {1, 1, {}, UI_TOGGLE_FLAG_ON},  // the right button does nothing
      {0, 0, {}, UI_TOGGLE_FLAG_ON},  // a release the frame system made itself
      {0, 1, {{9, UI_TOGGLE_NOTIFY_OFF}}, 0},
  };
  for (const Case& c : cases) {
    Heard().clear();
    FrameMouseMsg m = {c.button, 0, 4, 4, c.over, 1, 0};
    IFrame::Send(IFrame::FromId(toggle), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
    EXPECT_EQ(Heard(), c.heard) << c.button << " " << c.over;
    EXPECT_EQ(UiCtlToggleGetFlags(toggle) & UI_TOGGLE_FLAG_ON, c.flags);
  }
  // A new image index answers 0, the same one answers itself.
  EXPECT_EQ(FrameSendMessage(toggle, UI_TOGGLE_MSG_SET_IMAGE, FrameMsgValue(4), nullptr), 0u);
  EXPECT_EQ(FrameSendMessage(toggle, UI_TOGGLE_MSG_SET_IMAGE, FrameMsgValue(4), nullptr), 4u);
  // Never more than 24 across.
  const float avail[2] = {100, 60};
  float size[2];
  FrameMeasure(size, toggle, avail);
  EXPECT_EQ(size[0], UI_TOGGLE_MAX_SIDE);
  EXPECT_EQ(size[1], UI_TOGGLE_MAX_SIDE);
  FrameDestroy(toggle);
}

}  // namespace uictllink_test
