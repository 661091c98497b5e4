// The drop menu: the owner fills the list when it opens, the click that
// closes it does not reopen it in the same frame, entries added while it is
// closed are an assertion, a chosen entry closes the list and tells its
// data word, disabling closes it; entries' colours by state; the divider's
// borders and thickness by style.
#include <optional>
#include <vector>

#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltest_util.h"
#include "engine/frame/framepriv.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictldropmenu.h"

namespace uictldropmenu_test {

using namespace ctltest;

// What the owner heard ({notify, value}) and what the button was sent.
std::vector<std::vector<u32>>& Heard() {
  static std::vector<std::vector<u32>> s_heard;
  return s_heard;
}
std::vector<u32>& ButtonMessages() {
  static std::vector<u32> s_messages;
  return s_messages;
}
u32 s_fillWith = 0;  // entries the owner adds when asked
const char16_t* s_label = nullptr;

u32 ButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId >= 70 && hdr->msgId < 0x10000000) {
    ButtonMessages().push_back(hdr->msgId);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// Delivers a frame-system message as the frame system does.
u32 Deliver(u32 frame, u32 msgId, void* msg) {
  return IFrame::Send(IFrame::FromId(frame), msgId, msg, nullptr);
}

class DropMenuTest : public CtlTextFixture {
 protected:
  void SetUp() override {
    CtlTextFixture::SetUp();
    Heard().clear();
    ButtonMessages().clear();
    s_fillWith = 2;
    label = Coded(1);
    s_label = label.c_str();
    Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader* hdr, void* msg,
                                      void*) -> std::optional<u32> {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetChildId(n->frameId) != 5 || n->notifyId < FRAME_NOTIFY_EX)
        return std::nullopt;
      Heard().push_back({n->notifyId, n->value});
      if (n->notifyId == UI_DROP_MENU_NOTIFY_FILL)
        for (u32 i = 0; i < s_fillWith; ++i) {
          UiDropMenuEntryParams p = {nullptr, nullptr, s_label};
          UiDropMenuEntry e = {100 + i, nullptr, &p};
          FrameSendMessage(n->frameId, i == 1 ? UI_DROP_MENU_MSG_ADD_DISABLED : UI_DROP_MENU_MSG_ADD,
                           &e, nullptr);
        }
      return 0u;
    };
    UiDropMenuParams params = {&ButtonProc, nullptr};
    menu = FrameCreate(parent, 0, 5, &UiCtlDropMenuProc, &params, nullptr);
    Place(menu, 20, 200, 100, 20);
    button = FrameGetChild(menu, UI_DROP_MENU_CHILD_BUTTON);
  }
  u32 List() { return FrameGetChild(menu, UI_DROP_MENU_CHILD_LIST); }
  std::vector<u32> Entries() {
    std::vector<u32> entries;
    if (const u32 list = List())
      for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
           c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
        entries.push_back(c);
    return entries;
  }
  std::u16string label;
  u32 menu = 0, button = 0;
};

TEST_F(DropMenuTest, TheClickThatClosesTheListDoesNotReopenIt) {
  ASSERT_TRUE(button);
  EXPECT_TRUE(FrameTestStyles(button, UI_DROP_MENU_BUTTON_STYLES));
  FrameNotify(button, 7, 0, 0);  // pressed
  ASSERT_TRUE(List());
  EXPECT_EQ(Heard(), (std::vector<std::vector<u32>>{{UI_DROP_MENU_NOTIFY_FILL, 0}}));
  EXPECT_EQ(Entries().size(), 2u);
  // The press outside the list ends it first; the same press reaches the
  // button after.
  FrameDestroy(List());
  FrameNotify(button, 7, 0, 0);
  EXPECT_FALSE(List()) << "not reopened in the same frame";
  EXPECT_EQ(ButtonMessages(), (std::vector<u32>{UI_DROP_MENU_BUTTON_MSG_RELEASE,
                                                UI_DROP_MENU_BUTTON_MSG_RELEASE}));
  // The next frame's press opens it again.
  FrameTickMsg tick = {0.016f, 0.016f};
  Deliver(menu, FRAME_MSG_UPDATE, &tick);
  FrameNotify(button, 7, 0, 0);
  EXPECT_TRUE(List());
  // The button let go while open closes it.
  FrameNotify(button, 6, 0, 0);
  EXPECT_FALSE(List());
}

TEST_F(DropMenuTest, EntriesGoInOnlyWhileTheListIsOpen) {
  UiDropMenuEntryParams p = {nullptr, nullptr, s_label};
  UiDropMenuEntry e = {1, nullptr, &p};
  EXPECT_ASSERT(FrameSendMessage(menu, UI_DROP_MENU_MSG_ADD, &e, nullptr), "listFrame");
  s_fillWith = 0;
  FrameNotify(button, 7, 0, 0);
  FrameSendMessage(menu, UI_DROP_MENU_MSG_ADD, &e, nullptr);
  FrameSendMessage(menu, UI_DROP_MENU_MSG_ADD_SEPARATOR, nullptr, nullptr);
  const std::vector<u32> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(FrameHasClass(entries[1], &UiCtlDividerProc));
  // Refilling clears the list and asks again.
  s_fillWith = 2;
  Heard().clear();
  FrameSendMessage(menu, UI_DROP_MENU_MSG_REFILL, nullptr, nullptr);
  EXPECT_EQ(Heard(), (std::vector<std::vector<u32>>{{UI_DROP_MENU_NOTIFY_FILL, 0}}));
  EXPECT_EQ(Entries().size(), 2u);
  u32 found = 0;
  FrameSendMessage(menu, UI_DROP_MENU_MSG_GET_BUTTON, nullptr, &found);
  EXPECT_EQ(found, button);
}

TEST_F(DropMenuTest, AChosenEntryClosesTheListAndTellsItsData) {
  FrameNotify(button, 7, 0, 0);
  const std::vector<u32> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  struct Case {
    u32 button, over;
    bool chosen;
  } cases[] = {
      {1, 1, false},  // the right button
      {0, 0, false},  // a release the frame system made itself
      {0, 1, true},
  };
  for (const Case& c : cases) {
    Heard().clear();
    FrameMouseMsg m = {c.button, 0, 4, 4, c.over, 0, 0};
    Deliver(entries[0], FRAME_MSG_CLICK, &m);
    const std::vector<std::vector<u32>> none, chosen = {{UI_DROP_MENU_NOTIFY_CHOSEN, 100}};
    EXPECT_EQ(Heard(), c.chosen ? chosen : none) << c.button << " " << c.over;
    EXPECT_EQ(List() != 0, !c.chosen);
  }
}

TEST_F(DropMenuTest, DisablingTheMenuClosesItsList) {
  FrameNotify(button, 7, 0, 0);
  ASSERT_TRUE(List());
  FrameEnable(menu, false);
  EXPECT_FALSE(List());
  EXPECT_FALSE(FrameIsEnabled(button));
}

TEST_F(DropMenuTest, EntryColoursByState) {
  FrameNotify(button, 7, 0, 0);
  const std::vector<u32> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  struct Case {
    u32 entry;
    bool over;
    u32 colour;
  } cases[] = {
      {0, false, UI_DROP_MENU_COLOR},
      {0, true, UI_DROP_MENU_COLOR_HOVER},
      {1, false, UI_DROP_MENU_COLOR_DISABLED},
      {1, true, UI_DROP_MENU_COLOR_DISABLED},  // a disabled entry never lights up
  };
  for (const Case& c : cases) {
    IFrame::FromId(entries[c.entry])->state =
        c.over ? (IFrame::FromId(entries[c.entry])->state | FRAME_STATE_MOUSE_OVER)
               : (IFrame::FromId(entries[c.entry])->state & ~FRAME_STATE_MOUSE_OVER);
    Deliver(entries[c.entry], FRAME_MSG_MOUSE_OVER, FrameMsgValue(c.over));
    EXPECT_EQ(UiCtlDropMenuEntryColor(entries[c.entry]), c.colour) << c.entry << " " << c.over;
  }
}

TEST(Divider, BordersAndThicknessByStyle) {
  struct Case {
    u32 styles;
    float borders[4];
    float thickness;
  } cases[] = {
      {0, {0, 3, 0, 4}, 1},
      {UI_DIVIDER_STYLE_VERTICAL, {3, 0, 3, 0}, 1},
      {UI_DIVIDER_STYLE_HEAVY, {0, 0, 0, 0}, 12},
      {UI_DIVIDER_STYLE_HEAVY | UI_DIVIDER_STYLE_VERTICAL, {0, 0, 0, 0}, 12},
  };
  for (const Case& c : cases) {
    float b[4];
    UiDividerBorders(c.styles, 1, b);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(b[i], c.borders[i]) << std::hex << c.styles << " [" << i << "]";
    EXPECT_EQ(UiDividerThickness(c.styles, 1), c.thickness) << std::hex << c.styles;
    EXPECT_EQ(UiDividerThickness(c.styles, 2), 2 * c.thickness) << std::hex << c.styles;
  }
}

}  // namespace uictldropmenu_test
