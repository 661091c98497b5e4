// Controls driven through the window layer's headless input: keys typed
// into an edit, a composition of the scripted input method, a mouse click on
// a button and on a markup anchor, delivered by the event pump.
#include <string>
#include <vector>

#include "base/os/ime/imeinput.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/controls/ctltextml.h"
#include "engine/event/event_internal.h"
#include "engine/frame/frameinputtest.h"
#include "engine/gr/grddi.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "platform/window/imm.h"

namespace {

using namespace frameinput;

class CtlInputTest : public FrameInputTest {
 protected:
  void SetUp() override {
    FrameInputTest::SetUp();
    ctltest::RecordNotifications();
  }
  // A control of w x h at (x, y) in a test frame that records notifications.
  u32 MakeControl(FrameProc proc, u32 styles, float x, float y, float w, float h) {
    holder = Make(0, 0, 0, m_screen[0], m_screen[1]);
    u32 f = FrameCreate(holder, styles, 1, proc, nullptr, nullptr);
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(f, pos, size);
    FrameLayoutPass();
    return f;
  }
  // The window operations the device recorded since the last call.
  std::vector<u32> WindowOps() {
    GrDeviceFlush(nullptr);
    std::vector<u32> ops;
    for (const GrRecordedCommand& c : m_recorder->commands) {
      if (c.type == DDI_CMD_WINDOW)
        ops.push_back(c.As<DdiCmdWindow>().operation);
    }
    m_recorder->Clear();
    return ops;
  }
  std::u16string Text(u32 edit) const {
    char16_t buffer[32];
    CtlEditGetText(edit, 32, buffer);
    return buffer;
  }
  u32 holder = 0;
};

TEST_F(CtlInputTest, KeysTypedOnTheKeyboardReachTheFocusedEdit) {
  u32 edit = MakeControl(&CtlEditProc, CTL_EDIT_STYLE_UPPER, 100, 100, 200, 24);
  FrameSetFocus(edit);
  Tap(SCAN_H);
  Tap(SCAN_A);
  char16_t buffer[16];
  CtlEditGetText(edit, 16, buffer);
  EXPECT_EQ(std::u16string(buffer), u"HA");
  Tap(SCAN_ESCAPE);
  bool escaped = false;
  for (const ctltest::Notified& n : ctltest::NotifyLog())
    escaped |= n.notifyId == CTL_EDIT_NOTIFY_ESCAPE;
  EXPECT_TRUE(escaped);
}

TEST_F(CtlInputTest, ACompositionOfTheInputMethodReachesTheEditInOrder) {
  // The scripted input method of a Japanese keyboard layout, mirroring the
  // focused edit.
  WinSetKeyboardLayout(0xE0010411);
  ImeInitialize();
  ImeSetWindow(m_window);
  const u32 edit = MakeControl(&CtlEditProc, CTL_EDIT_STYLE_ENABLE_IME, 100, 100, 200, 24);
  const u32 other = FrameCreate(holder, 0, 2, &CtlEditProc, nullptr, nullptr);
  const float pos[2] = {100, 200}, size[2] = {200, 24};
  FrameSetRect(other, pos, size);
  FrameLayoutPass();
  WindowOps();

  // Clicking into the edit gives it the focus and switches the input method on.
  Click(0, 150, 112);
  ASSERT_TRUE(FrameHasFocus(edit));
  EXPECT_EQ(WindowOps(), std::vector<u32>{1});
  // The input method opens (its indicator shows) and composes two clauses.
  WinImeSetOpen(m_window, true, WIN_IME_CMODE_NATIVE);
  NextFrame();
  WinImeCompose(m_window, u"\u304B\u306A", 2, {1, 0}, {0, 1, 2});
  NextFrame();
  EXPECT_EQ(Text(edit), u"\u304B\u306A");
  EXPECT_TRUE(WindowOps().empty());
  // A key typed during the composition completes it first.
  Tap(SCAN_A);
  EXPECT_EQ(WindowOps(), std::vector<u32>{6});
  // So does a click into the edit during a composition.
  WinImeCompose(m_window, u"\u304B", 1, {1}, {0, 1});
  NextFrame();
  Click(0, 150, 112);
  EXPECT_EQ(WindowOps(), std::vector<u32>{6});
  // Candidates open; the focus moving away cancels the composition, closes
  // the candidate list and switches the input method off.
  WinImeCandidateList candidates;
  candidates.count = 2;
  candidates.pageSize = 2;
  candidates.strings = {u"\u706B", u"\u82B1"};
  WinImeOpenCandidates(m_window, candidates);
  WinImeChangeCandidates(m_window, candidates);
  NextFrame();
  EXPECT_NE(FrameGetChild(edit, CTL_EDIT_CHILD_CANDIDATES), 0u);
  Click(0, 150, 212);
  ASSERT_TRUE(FrameHasFocus(other));
  EXPECT_EQ(WindowOps(), (std::vector<u32>{5, 2, 0}));
  EXPECT_EQ(FrameGetChild(edit, CTL_EDIT_CHILD_CANDIDATES), 0u);
  ImeShutdown(m_window);
}

TEST_F(CtlInputTest, AClickWithTheMouseClicksAButton) {
  u32 button = MakeControl(&CtlBtnProc, 0, 100, 100, 80, 24);
  CtlBtnSetText(button, u"Go");
  FrameLayoutPass();
  MoveTo(140, 112);
  ctltest::NotifyLog().clear();
  Click(0, 140, 112);
  ASSERT_EQ(ctltest::NotifyLog().size(), 1u);
  EXPECT_EQ(ctltest::NotifyLog()[0].notifyId, CTLBTN_NOTIFY_CLICK);
  // A press that ends off the button does not click.
  Button(0, false, 140, 112);
  MoveTo(400, 400);
  Button(0, true, 400, 400);
  EXPECT_EQ(ctltest::NotifyLog().size(), 1u);
}

// The text engine of the pump's context, with one string that shows its
// literal parameter, read from the in-memory disk. Between Start and Stop
// the test thread works in the pump's property context.
struct LiteralTexts {
  void Start(EventContext* context) {
    PropContextSet(context->prop);
    TextSetDownloadFunc(nullptr, 16);
    for (u32 n = 0; n < 4; ++n) {
      names[n] = u"/str/a/" + std::u16string(1, char16_t(u'0' + n));
      pointers[n] = names[n].c_str();
      io.m_disk[names[n]] = TextStrFileBuild({{1, {u"%str1%"}}}, n * 16, 16);
    }
    TextSetLanguageFiles(0, 4, pointers);
  }
  void Finish() {
    for (int i = 0; i < 4; ++i) {
      io.RunAll();
      TextUpdate(200);
      io.RunAll();
      TextUpdate(0);
    }
  }
  void Stop() {
    io.RunAll();
    PropContextSet(nullptr);
  }
  ExeIoTest::CTestIo io;
  std::u16string names[4];
  const char16_t* pointers[4] = {};
};

TEST_F(CtlInputTest, TheMouseHoversAndClicksAMarkupAnchor) {
  LiteralTexts texts;
  texts.Start(m_context);
  const std::u16string coded =
      TextEncodeParams(1, TEXT_PARAM_STR1, u"Read <a=42>the quest log</a> now");
  u32 markup = MakeControl(&CtlTextMlProc, 0, 100, 100, 300, 40);
  CtlTextMlSetCodedText(markup, coded.c_str());
  texts.Finish();
  NextFrame();
  u32 anchor = FrameGetChild(markup, CTL_TEXTML_CHILD_ANCHOR);
  ASSERT_NE(anchor, 0u);
  float pos[2], size[2], dims[2];
  u32 flags;
  FrameGetGeometry(anchor, pos, size, dims, &flags);
  const float x = 100 + pos[0] + size[0] / 2, y = 100 + pos[1] + size[1] / 2;
  MoveTo(x, y);
  EXPECT_TRUE(FrameIsMouseOver(anchor));
  MoveTo(50, 50);
  EXPECT_FALSE(FrameIsMouseOver(anchor));
  ctltest::NotifyLog().clear();
  MoveTo(x, y);
  Click(0, x, y);
  EXPECT_EQ(ctltest::NotifyLog(),
            (std::vector<ctltest::Notified>{{markup, CTL_TEXTML_NOTIFY_ANCHOR, 42}}));
  FrameDestroy(holder);
  texts.Stop();
}

}  // namespace
