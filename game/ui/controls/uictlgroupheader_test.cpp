// The group header and its expand button: opening and closing through the
// button or a left press on the name, the fixed header that never folds,
// the name that takes no mouse input, the name's text, and the cell the
// button shows in each state.
#include "game/ui/controls/uictlgroupheader.h"

#include <string>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/frame/framepriv.h"
#include "game/ui/controls/uictlbtnexpand.h"

namespace uictlgroupheader_test {

using namespace ctltest;

TEST(BtnExpandCell, ClosedOrOpenEachHovered) {
  struct Case {
    bool checked, hovered;
    u32 cell;
  };
  const Case cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 2}, {true, true, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(UiCtlBtnExpandCell(c.checked, c.hovered), c.cell) << c.checked << c.hovered;
}

class GroupHeaderTest : public CtlTextFixture {
 protected:
  TextStrFileStrings Strings() override { return {{1, {u"Spells"}}, {2, {u"Skills"}}}; }
  u32 Header(u32 styles) {
    m_name = Coded(1);
    const u32 header = FrameCreate(parent, styles, 5, &UiCtlGroupHeaderProc,
                                   const_cast<char16_t*>(m_name.c_str()), nullptr);
    Place(header, 10, 10, 200, 20);
    Finish();
    NotifyLog().clear();
    return header;
  }
  static u32 Open(u32 header) { return FrameGetChild(header, UI_GROUP_HEADER_CHILD_OPEN); }
  static u32 Name(u32 header) { return FrameGetChild(header, UI_GROUP_HEADER_CHILD_NAME); }
  static u32 IsOpen(u32 header) {
    u32 open = 7;
    FrameSendMessage(header, UI_GROUP_HEADER_MSG_IS_OPEN, nullptr, &open);
    return open;
  }
  // A press of a mouse button on the name, as the frame system tells it.
  static void PressName(u32 header, u32 button) {
    FrameMouseMsg mouse = {};
    mouse.button = button;
    FrameNotifyRecord n = {Name(header), UI_GROUP_HEADER_CHILD_NAME, FRAME_NOTIFY_MOUSE, 0,
                           reinterpret_cast<unsigned_ptr>(&mouse)};
    IFrame::Send(IFrame::FromId(header), FRAME_MSG_NOTIFY, &n, nullptr);
  }
  std::u16string m_name;
};

// Each way of opening and closing, and what the parent hears.
TEST_F(GroupHeaderTest, TheButtonOrALeftPressOnTheNameFoldsTheGroup) {
  const u32 header = Header(0);
  ASSERT_TRUE(Open(header));
  ASSERT_TRUE(Name(header));
  EXPECT_TRUE(FrameTestStyles(Open(header), UI_BTN_EXPAND_STYLES) == UI_BTN_EXPAND_STYLES);
  EXPECT_EQ(IsOpen(header), 0u);
  struct Step {
    const char* what;
    void (*act)(u32 header);
    u32 open;            // afterwards
    s32 notifiedValue;   // notify 6's value, -1 none
  };
  const Step steps[] = {
      {"the button", [](u32 h) { FrameSendMessage(Open(h), CTLBTN_MSG_CLICK, nullptr, nullptr); },
       1, 1},
      {"the button again",
       [](u32 h) { FrameSendMessage(Open(h), CTLBTN_MSG_CLICK, nullptr, nullptr); }, 0, 0},
      {"a left press on the name", [](u32 h) { PressName(h, 0); }, 1, 1},
      {"a right press on the name", [](u32 h) { PressName(h, 1); }, 1, -1},
      {"set closed (no notice)",
       [](u32 h) { FrameSendMessage(h, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(0), nullptr); },
       0, -1},
      {"set open (no notice)",
       [](u32 h) { FrameSendMessage(h, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(1), nullptr); },
       1, -1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    NotifyLog().clear();
    step.act(header);
    EXPECT_EQ(IsOpen(header), step.open);
    std::vector<Notified> expected;
    if (step.notifiedValue >= 0)
      expected.push_back({header, UI_GROUP_HEADER_NOTIFY_OPEN, u32(step.notifiedValue)});
    EXPECT_EQ(NotifyLog(), expected);
  }
}

TEST_F(GroupHeaderTest, AFixedHeaderCannotBeCollapsed) {
  const u32 header = Header(UI_GROUP_HEADER_STYLE_FIXED);
  EXPECT_FALSE(FrameIsVisible(Open(header)));
  EXPECT_FALSE(FrameIsEnabled(Name(header)));
  FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(1), nullptr);
  PressName(header, 0);
  EXPECT_EQ(IsOpen(header), 0u);
  EXPECT_TRUE(NotifyLog().empty());
}

TEST_F(GroupHeaderTest, AnInertNameTakesNoMouseInput) {
  const u32 plain = Header(0);
  EXPECT_NE(IFrame::FromId(Name(plain))->mouseMask, 0u);
  const u32 inert = Header(UI_GROUP_HEADER_STYLE_NAME_INERT);
  EXPECT_EQ(IFrame::FromId(Name(inert))->mouseMask, 0u);
}

// The create parameter names the group; a new name replaces it, and the
// parent hears when the name's text is ready.
TEST_F(GroupHeaderTest, TheNameIsTheCreateParameterUntilSetAgain) {
  const u32 header = Header(0);
  char16_t text[16] = {u'x'};
  UiGroupHeaderName out = {text, 16};
  FrameSendMessage(header, UI_GROUP_HEADER_MSG_GET_NAME, nullptr, &out);
  EXPECT_EQ(std::u16string(text), u"Spells");
  const std::u16string other = Coded(2);
  FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_NAME, const_cast<char16_t*>(other.c_str()),
                   nullptr);
  Finish();
  FrameSendMessage(header, UI_GROUP_HEADER_MSG_GET_NAME, nullptr, &out);
  EXPECT_EQ(std::u16string(text), u"Skills");
  ASSERT_FALSE(NotifyLog().empty());
  EXPECT_EQ(NotifyLog().back().frameId, header);
  EXPECT_EQ(NotifyLog().back().notifyId, UI_GROUP_HEADER_NOTIFY_NAME);
}

}  // namespace uictlgroupheader_test
