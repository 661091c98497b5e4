// The control framework: focus by click and Tab inside dialogs, enabling a
// dialog, class stacks, window objects and the generic senders.
#include <string>
#include <vector>

#include "engine/controls/ctl.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametest.h"

namespace {

using namespace frametest;

// A focusable control: only the default control procedure.
u32 MakeControl(u32 parentId, u32 childId, u32 styles = CTL_STYLE_TAB_STOP) {
  return FrameCreate(parentId, styles, childId, &CtlDefProc, nullptr, nullptr);
}

u32 MakeDialog(u32 parentId, u32 styles = 0) {
  return FrameCreate(parentId, styles, 0, &CtlDefDlgProc, nullptr, nullptr);
}

void PressTab(u32 modifiers) {
  const u32 down[3] = {CTL_KEY_TAB, 0, modifiers};
  IFrame::KeyDown(down);
  IFrame::KeyUp(down);
}

void MouseDown(u32 frameId, u32 button) {
  FrameMouseMsg mouse = {button, 0, 1, 1, 1, 1u << button, 0};
  IFrame::Send(IFrame::FromId(frameId), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
}

class CtlFocusTest : public FrameFixture {
 protected:
  // dialog: a, group { b }, c; outside any dialog: plain { x, y }.
  void SetUp() override {
    FrameFixture::SetUp();
    dialog = MakeDialog(0);
    a = MakeControl(dialog, 1);
    group = Create(dialog, 2);
    b = MakeControl(group, 3);
    c = MakeControl(dialog, 4);
    plain = Create(0, 5);
    x = MakeControl(plain, 6);
    y = MakeControl(plain, 7);
  }
  char Name(u32 id) const {
    const std::pair<u32, char> names[] = {{a, 'a'}, {b, 'b'}, {c, 'c'}, {x, 'x'}, {y, 'y'},
                                          {dialog, 'D'}, {0, '-'}};
    for (auto [frame, name] : names) {
      if (frame == id)
        return name;
    }
    return '?';
  }
  u32 Frame(char name) const {
    switch (name) {
      case 'a': return a;
      case 'b': return b;
      case 'c': return c;
      case 'x': return x;
      default: return 0;
    }
  }
  u32 dialog, a, group, b, c, plain, x, y;
};

TEST_F(CtlFocusTest, TabWalksTheFocusInsideTheDialog) {
  enum Setup { NONE, HIDE_GROUP, DISABLE_GROUP, DISABLE_B, ONLY_A };
  struct Case {
    const char* name;
    char start;
    u32 modifiers;
    Setup setup;
    char want;
  };
  const Case cases[] = {
      {"forward into a group", 'a', 0, NONE, 'b'},
      {"forward out of a group", 'b', 0, NONE, 'c'},
      {"the last one wraps to the first", 'c', 0, NONE, 'a'},
      {"shift walks backward", 'b', CTL_MODIFIER_SHIFT, NONE, 'a'},
      {"shift wraps to the last", 'a', CTL_MODIFIER_SHIFT, NONE, 'c'},
      {"ctrl+tab does nothing", 'a', CTL_MODIFIER_CTRL, NONE, 'a'},
      {"alt+tab does nothing", 'a', CTL_MODIFIER_ALT, NONE, 'a'},
      {"shift with ctrl does nothing", 'a', CTL_MODIFIER_SHIFT | CTL_MODIFIER_CTRL, NONE, 'a'},
      {"a hidden ancestor is skipped", 'a', 0, HIDE_GROUP, 'c'},
      {"a disabled ancestor is skipped", 'a', 0, DISABLE_GROUP, 'c'},
      {"a disabled control is skipped", 'a', 0, DISABLE_B, 'c'},
      {"the only focusable control keeps it", 'a', 0, ONLY_A, 'a'},
      {"no dialog ancestor: nothing", 'x', 0, NONE, 'x'},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    FrameShow(group, t.setup != HIDE_GROUP && t.setup != ONLY_A);
    FrameEnable(group, t.setup != DISABLE_GROUP);
    FrameEnable(b, t.setup != DISABLE_B);
    FrameEnable(c, t.setup != ONLY_A);
    FrameSetFocus(Frame(t.start));
    ASSERT_EQ(Name(FrameGetFocus()), t.start);
    PressTab(t.modifiers);
    EXPECT_EQ(Name(FrameGetFocus()), t.want);
  }
}

TEST_F(CtlFocusTest, OnlyALeftClickOnATabStopTakesTheFocus) {
  u32 noStop = MakeControl(dialog, 8, 0);
  FrameSetFocus(0);
  MouseDown(c, 2);
  EXPECT_EQ(FrameGetFocus(), 0u);
  MouseDown(noStop, 0);
  EXPECT_EQ(FrameGetFocus(), 0u);
  MouseDown(c, 0);
  EXPECT_EQ(FrameGetFocus(), c);
}

TEST_F(CtlFocusTest, ADialogTakingTheFocusPassesItToItsFirstControl) {
  FrameSetFocus(dialog);
  EXPECT_EQ(FrameGetFocus(), a);
  // Activation and a click enter the dialog only from outside.
  FrameSetFocus(x);
  IFrame::Send(IFrame::FromId(dialog), FRAME_MSG_ACTIVATE, FrameMsgValue(1), nullptr);
  EXPECT_EQ(FrameGetFocus(), a);
  FrameSetFocus(c);
  MouseDown(dialog, 0);
  EXPECT_EQ(FrameGetFocus(), c);
}

TEST_F(CtlFocusTest, ADialogWithNothingFocusableClearsTheFocus) {
  u32 empty = MakeDialog(0);
  Create(empty, 1);
  MakeControl(empty, 2, 0);
  FrameSetFocus(empty);
  EXPECT_EQ(FrameGetFocus(), 0u);
}

TEST_F(CtlFocusTest, DisablingADialogLeavesAPopupChildAlone) {
  u32 popup = Create(dialog, 9, FRAME_STYLE_POPUP);
  u32 inPopup = MakeControl(popup, 10);
  u32 inPopup2 = MakeControl(popup, 11);
  FrameEnable(dialog, false);
  EXPECT_FALSE(FrameIsEnabled(a));
  EXPECT_FALSE(FrameIsEnabled(b));
  EXPECT_FALSE(FrameIsEnabled(group));
  EXPECT_TRUE(FrameIsEnabled(popup));
  EXPECT_TRUE(FrameIsEnabledTree(inPopup));
  // The popup's controls still take the focus and walk it, past the
  // disabled ones of the dialog.
  FrameSetFocus(inPopup);
  PressTab(0);
  EXPECT_EQ(FrameGetFocus(), inPopup2);
  PressTab(0);
  EXPECT_EQ(FrameGetFocus(), inPopup);
  FrameEnable(dialog, true);
  EXPECT_TRUE(FrameIsEnabled(b));
}

using CtlClassTest = FrameFixture;

TEST_F(CtlClassTest, APaintRequestWithFirstWordZeroEndsAtTheDefaultProcedure) {
  // The test class at the bottom sees what the control procedure passes on.
  u32 f = Create(0);
  FrameAddClass(f, &CtlDefProc, 0);
  const float rect[4] = {0, 0, 10, 10};
  FrameSendContentMessage(f, 0, 0, rect, 4, nullptr);
  EXPECT_TRUE(Receivers(FRAME_MSG_PAINT).empty());
  FrameSendContentMessage(f, 1, 0, rect, 4, nullptr);
  EXPECT_EQ(Receivers(FRAME_MSG_PAINT), std::vector<u32>{f});
}

TEST_F(CtlClassTest, TheDefaultProcedureStandsOnTheFramesOwnClass) {
  u32 f = MakeControl(0, 1);
  EXPECT_TRUE(FrameHasClass(f, &CtlDefProc));
  EXPECT_TRUE(FrameHasClass(f, &FrameBaseProc));
  // The dialog procedure names no base.
  u32 d = MakeDialog(0);
  EXPECT_TRUE(FrameHasClass(d, &CtlDefDlgProc));
  EXPECT_FALSE(FrameHasClass(d, &FrameBaseProc));
}

// A small window object: a text child it places with its layout.
struct CTestWindow : CtlInstance {
  static void BaseInfo(FrameClassInfo* info) { *info->baseProc = &CtlDefDlgProc; }
  void OnCreate(void* createParam) {
    created = createParam;
    child = FrameCreate(m_frameId, 0, 7, &frametest::TestProc, nullptr, nullptr);
  }
  void OnLayoutReady(Ui::CLayout* layout) override {
    hookSawFrame = layout->m_frameId;
    hookSawChild = FrameGetChild(m_frameId, 7);
  }
  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (hdr->msgId == 70)
      return 0x1234;
    return FrameCallBaseProc(hdr, msg, param);
  }
  void* created = nullptr;
  u32 child = 0;
  u32 hookSawFrame = 0;
  u32 hookSawChild = 0;
};

using CtlInstanceTest = FrameFixture;

TEST_F(CtlInstanceTest, AWindowObjectLivesInItsInstanceWord) {
  int marker = 0;
  u32 f = FrameCreate(0, 0, 0, &CtlInstanceProc<CTestWindow>, &marker, nullptr);
  EXPECT_TRUE(FrameHasClass(f, &CtlDefDlgProc));
  EXPECT_EQ(FrameSendMessage(f, 70, nullptr, nullptr), 0x1234u);
  // The layout was bound before the hook ran, after the children existed.
  u32 seen = 0;
  Handlers()[FRAME_MSG_DESTROY] = [&](const FrameMsgHeader*, void*, void*) {
    ++seen;
    return std::optional<u32>();
  };
  FrameDestroy(f);
  EXPECT_EQ(seen, 1u);
}

TEST_F(CtlInstanceTest, TheHookSeesTheBoundLayoutAndTheChildren) {
  static CTestWindow* s_window = nullptr;
  struct CSpy : CTestWindow {
    CSpy() { s_window = this; }
  };
  int marker = 0;
  u32 f = FrameCreate(0, 0, 0, &CtlInstanceProc<CSpy>, &marker, nullptr);
  ASSERT_NE(s_window, nullptr);
  EXPECT_EQ(s_window->m_frameId, f);
  EXPECT_EQ(s_window->created, &marker);
  EXPECT_EQ(s_window->hookSawFrame, f);
  EXPECT_EQ(s_window->hookSawChild, s_window->child);
  FrameDestroy(f);
}

TEST_F(CtlInstanceTest, AnEmptyInstanceWordAsserts) {
  unsigned_ptr word = 0;
  FrameMsgHeader hdr = {1, 80, &word, 0, 0, 0};
  EXPECT_ASSERT(CtlInstanceGet(&hdr), "*hdr.param");
  FrameMsgHeader none = {1, 80, nullptr, 0, 0, 0};
  EXPECT_ASSERT(CtlInstanceGet(&none), "hdr.param");
}

// The generic senders: which id, and where the value travels.
using CtlSendTest = FrameFixture;

TEST_F(CtlSendTest, EachSenderCarriesItsIdAndValue) {
  struct Got {
    u32 msgId;
    void* msg;
    void* param;
  };
  std::vector<Got> got;
  for (u32 id = 70; id <= 83; ++id) {
    frametest::Handlers()[id] = [&got](const FrameMsgHeader* hdr, void* msg, void* param) {
      got.push_back({hdr->msgId, msg, param});
      return std::optional<u32>(0);
    };
  }
  u32 f = FrameCreate(0, 0, 0, &frametest::TestProc, nullptr, nullptr);
  int target = 0;
  CtlSendMsg70Void(f);
  CtlSendMsg70Param(f, &target);
  CtlSendMsg71(f, 5);
  CtlSendMsg74(f, 6);
  CtlSendMsg82(f, 7);
  CtlSendMsg83Pair(f, 8, 9);
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].msgId, 70u);
  EXPECT_EQ(got[0].param, nullptr);
  EXPECT_EQ(got[1].param, &target);
  EXPECT_EQ(got[2].msgId, 71u);
  EXPECT_EQ(FrameMsgValueOf(got[2].msg), 5u);
  EXPECT_EQ(FrameMsgValueOf(got[3].msg), 6u);
  EXPECT_EQ(got[4].msgId, 82u);
  EXPECT_EQ(got[5].msgId, 83u);
  // The getters read the word a control writes to param; the readers the
  // word msg points to, preset to 0.
  for (u32 id : {71u, 72u, 73u}) {
    Handlers()[id] = [](const FrameMsgHeader* hdr, void*, void* param) {
      *static_cast<u32*>(param) = hdr->msgId * 10;
      return std::optional<u32>(0);
    };
  }
  for (u32 id : {74u, 76u}) {
    Handlers()[id] = [](const FrameMsgHeader* hdr, void* msg, void*) {
      *static_cast<u32*>(msg) += hdr->msgId;
      return std::optional<u32>(0);
    };
  }
  EXPECT_EQ(CtlGetMsg71(f), 710u);
  EXPECT_EQ(CtlGetMsg72(f), 720u);
  EXPECT_EQ(CtlGetMsg73(f), 730u);
  EXPECT_EQ(CtlReadMsg74(f), 74u);
  EXPECT_EQ(CtlReadMsg76(f), 76u);
  EXPECT_ASSERT(FrameSendMessage(f, 69, nullptr, nullptr), "msgId >= FRAME_MSG_EX");
}

}  // namespace
