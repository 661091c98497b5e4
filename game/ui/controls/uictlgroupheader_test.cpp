// The collapsible group header: a left press flips its open flag and tells
// the parent, a flag set by message tells nothing, the decoded title is
// told and read back.
#include <string>
#include <vector>

#include "engine/controls/ctltest_util.h"
#include "engine/frame/framepriv.h"
#include "game/ui/controls/uictlgroupheader.h"

namespace uictlgroupheader_test {

using namespace ctltest;

class GroupHeaderTest : public CtlTextFixture {
 protected:
  TextStrFileStrings Strings() override { return {{1, {u"Hello"}}, {7, {u"Spells"}}}; }
  static u32 Open(u32 header) {
    u32 open = 7;
    FrameSendMessage(header, UI_GROUP_HEADER_MSG_GET_OPEN, nullptr, &open);
    return open;
  }
  static void Press(u32 header, u32 button) {
    FrameMouseMsg press = {button, 0, 2, 2, 1, 1u << button, 0};
    IFrame::Send(IFrame::FromId(header), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
  }
};

TEST_F(GroupHeaderTest, PressesFlipAndTellMessagesOnlySet) {
  const u32 header = FrameCreate(parent, 0, 3, &UiCtlGroupHeaderProc, nullptr, nullptr);
  Place(header, 10, 10, 200, 20);
  struct Step {
    const char* what;
    int set;     // -1: a press instead
    u32 button;  // of the press
    u32 open;
    std::vector<Notified> told;
  } steps[] = {
      {"closed at first", 0, 0, 0, {}},
      {"a left press opens", -1, 0, 1, {{header, UI_GROUP_HEADER_NOTIFY_TOGGLED, 1}}},
      {"a right press does nothing", -1, 1, 1, {}},
      {"set by message: quiet", 0, 0, 0, {}},
      {"a left press opens again", -1, 0, 1, {{header, UI_GROUP_HEADER_NOTIFY_TOGGLED, 1}}},
      {"and closes", -1, 0, 0, {{header, UI_GROUP_HEADER_NOTIFY_TOGGLED, 0}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    NotifyLog().clear();
    if (s.set >= 0)
      FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(u32(s.set)), nullptr);
    else
      Press(header, s.button);
    EXPECT_EQ(Open(header), s.open);
    EXPECT_EQ(NotifyLog(), s.told);
  }
}

TEST_F(GroupHeaderTest, TheDecodedTitleIsToldAndReadBack) {
  const u32 header = FrameCreate(parent, 0, 3, &UiCtlGroupHeaderProc, nullptr, nullptr);
  Place(header, 10, 10, 200, 20);
  NotifyLog().clear();
  FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_TITLE, const_cast<char16_t*>(TextEncode(7)),
                   nullptr);
  Finish();
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{header, UI_GROUP_HEADER_NOTIFY_TITLE, 0}}));
  std::u16string title;
  FrameSendMessage(header, UI_GROUP_HEADER_MSG_GET_TITLE, nullptr, &title);
  EXPECT_EQ(title, u"Spells");
}

}  // namespace uictlgroupheader_test
