// The single-line edit: filters, limits, keys, clipboard, focus and the
// input-method operations, and its golden pictures.
#include "engine/controls/ctledit.h"

#include <string>
#include <vector>

#include "base/os/win32/osreg.h"
#include "engine/controls/ctlime.h"
#include "engine/controls/ctltest_util.h"
#include "engine/gr/grddi.h"
#include "engine/text/text_testutil.h"

namespace ctledit_test {

namespace {

using namespace ctltest;

constexpr u32 BACKSPACE = 18;
constexpr u32 KEY_LEFT = 29;
constexpr u32 KEY_RIGHT = 30;
constexpr u32 KEY_HOME = 24;

class CtlEditTest : public CtlTextFixture {
 protected:
  u32 MakeEdit(u32 styles, u32 childId = 1) {
    u32 f = FrameCreate(parent, styles, childId, &CtlEditProc, nullptr, nullptr);
    Place(f, 10, 10 + 30 * childId, 200, 24);
    FrameLayoutPass();
    return f;
  }
  static void Key(u32 key, u32 modifiers = 0) {
    const u32 record[3] = {key, 0, modifiers};
    IFrame::KeyDown(record);
    IFrame::KeyUp(record);
  }
  static std::u16string Text(u32 f) {
    char16_t buffer[256];
    CtlEditGetText(f, 256, buffer);
    return buffer;
  }
  static std::u16string Clipboard() {
    TArray<char16_t> clip;
    ClipboardGetText(&clip, 256);
    return clip.Count() ? std::u16string(clip.Ptr()) : std::u16string();
  }
  std::vector<u32> Ids() {
    std::vector<u32> ids;
    for (const Notified& n : NotifyLog())
      ids.push_back(n.notifyId);
    NotifyLog().clear();
    return ids;
  }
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
};

TEST_F(CtlEditTest, TheLimitCountsTheTerminator) {
  u32 f = MakeEdit(0);
  FrameSendMessage(f, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(5), nullptr);
  FrameSetFocus(f);
  Type(u"abcdef");
  EXPECT_EQ(Text(f), u"abcd");
  FrameSendMessage(f, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(3), nullptr);
  EXPECT_EQ(Text(f), u"ab");
  EXPECT_ASSERT(FrameSendMessage(f, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(0), nullptr),
                "charCount >= 1");
}

TEST_F(CtlEditTest, StylesFilterWhatIsTyped) {
  struct Case {
    const char* name;
    u32 styles;
    std::u16string typed;
    std::u16string kept;
    u32 length;
  };
  const Case cases[] = {
      {"numeric refuses letters", CTL_EDIT_STYLE_NUMERIC, u"a1b2", u"12", 2},
      {"alpha refuses digits", CTL_EDIT_STYLE_ALPHA, u"a1b2", u"ab", 2},
      {"multiword keeps one space between words", CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_MULTIWORD,
       u" ab  cd", u"ab cd", 5},
      {"multiword: a trailing blank is not reported",
       CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_MULTIWORD, u"abc ", u"abc", 3},
      {"word case", CTL_EDIT_STYLE_WORD_CASE, u"hELLO wORLD", u"Hello World", 11},
      {"upper case", CTL_EDIT_STYLE_UPPER, u"MiXed", u"MIXED", 5},
      {"lower case", CTL_EDIT_STYLE_LOWER, u"MiXed", u"mixed", 5},
      {"no whitespace", CTL_EDIT_STYLE_NO_WHITESPACE, u"a b\tc", u"abc", 3},
      {"control characters become blanks", 0, u"a\x01" u"b", u"a b", 3},
  };
  u32 id = 1;
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    u32 f = MakeEdit(t.styles, id++);
    FrameSetFocus(f);
    Type(t.typed);
    EXPECT_EQ(Text(f), t.kept);
    EXPECT_EQ(CtlEditGetLength(f), t.length);
  }
}

TEST_F(CtlEditTest, KeysMoveEditAndNotify) {
  u32 f = MakeEdit(0);
  FrameSetFocus(f);
  NotifyLog().clear();
  Key(BACKSPACE);  // at 0 with nothing selected: no change, still notified
  EXPECT_EQ(Ids(), std::vector<u32>{CTL_EDIT_NOTIFY_CHANGED});
  Type(u"one two");
  NotifyLog().clear();
  Key(KEY_LEFT, CTL_MODIFIER_CTRL);
  Key(BACKSPACE);
  EXPECT_EQ(Text(f), u"onetwo");
  Key(KEY_HOME);
  Key(KEY_RIGHT, CTL_MODIFIER_SHIFT);
  Key(KEY_RIGHT, CTL_MODIFIER_SHIFT);
  Key(19);  // Delete the selection
  EXPECT_EQ(Text(f), u"etwo");
  Key(20);
  Key(CTL_KEY_ESCAPE);
  Key(CTL_KEY_TAB);
  Key(65, CTL_MODIFIER_ALT);  // Alt keys are left alone
  EXPECT_EQ(Ids(), (std::vector<u32>{6, 6, CTL_EDIT_NOTIFY_ENTER, CTL_EDIT_NOTIFY_ESCAPE,
                                     CTL_EDIT_NOTIFY_TAB}));
}

TEST_F(CtlEditTest, TheClipboardCopiesCutsAndPastes) {
  u32 f = MakeEdit(0, 1);
  FrameSetFocus(f);
  Type(u"hello world");
  Key(65, CTL_MODIFIER_CTRL);
  Key(67, CTL_MODIFIER_CTRL);
  EXPECT_EQ(Clipboard(), u"hello world");
  Key(88, CTL_MODIFIER_CTRL);
  EXPECT_EQ(Text(f), u"");
  Key(86, CTL_MODIFIER_CTRL);
  Key(86, CTL_MODIFIER_CTRL);
  EXPECT_EQ(Text(f), u"hello worldhello world");
  // A limit takes only what fits.
  FrameSendMessage(f, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(26), nullptr);
  Key(86, CTL_MODIFIER_CTRL);
  EXPECT_EQ(Text(f), u"hello worldhello worldhel");

  ClipboardSetText(u"kept");
  u32 secret = MakeEdit(CTL_EDIT_STYLE_PASSWORD, 2);
  FrameSetFocus(secret);
  Type(u"hunter2");
  Key(65, CTL_MODIFIER_CTRL);
  Key(67, CTL_MODIFIER_CTRL);
  Key(88, CTL_MODIFIER_CTRL);
  EXPECT_EQ(Clipboard(), u"kept");
  EXPECT_EQ(Text(secret), u"hunter2");

  u32 noPaste = MakeEdit(CTL_EDIT_STYLE_NO_PASTE, 3);
  FrameSetFocus(noPaste);
  NotifyLog().clear();
  Key(86, CTL_MODIFIER_CTRL);
  EXPECT_EQ(Text(noPaste), u"");
  EXPECT_TRUE(Ids().empty());
}

TEST_F(CtlEditTest, FocusSelectsAllAndLosingItCollapses) {
  u32 f = MakeEdit(0, 1);
  u32 other = MakeEdit(0, 2);
  u32 keep = MakeEdit(CTL_EDIT_STYLE_KEEP_SELECTION, 3);
  CtlEditSetText(f, u"abc");
  CtlEditSetText(keep, u"abc");
  CtlEditSetSelection(keep, 1, 1);
  NotifyLog().clear();
  FrameSetFocus(f);
  EXPECT_EQ(Ids(), std::vector<u32>{CTL_EDIT_NOTIFY_FOCUS_IN});
  Type(u"x");  // replaces the selected text
  EXPECT_EQ(Text(f), u"x");
  CtlEditSetText(f, u"abc");
  CtlEditSetSelection(f, 3, 0);
  FrameSetFocus(other);
  EXPECT_EQ(Ids(), (std::vector<u32>{CTL_EDIT_NOTIFY_CHANGED, CTL_EDIT_NOTIFY_FOCUS_OUT,
                                     CTL_EDIT_NOTIFY_FOCUS_IN}));
  FrameSetFocus(f);
  Type(u"d");  // collapsed at the end on losing the focus, then all selected again
  EXPECT_EQ(Text(f), u"d");
  FrameSetFocus(keep);
  Type(u"Z");
  EXPECT_EQ(Text(keep), u"aZbc");
  EXPECT_ASSERT(CtlEditSetSelection(keep, 9, 0), "selection.cursorIndex < m_text.Count()");
}

TEST_F(CtlEditTest, ADoubleClickSelectsTheWord) {
  u32 f = MakeEdit(CTL_EDIT_STYLE_KEEP_SELECTION);
  CtlEditSetText(f, u"alpha beta gamma");
  FrameSetFocus(f);
  CtlEditSetSelection(f, 8, 8);  // inside "beta"
  FrameMouseMsg m = {0, 1, 0, 0, 1, 1, 0};
  m.x = 2000;  // the double click does not hit-test
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
  Key(67, CTL_MODIFIER_CTRL);
  EXPECT_EQ(Clipboard(), u"beta ");
}

TEST_F(CtlEditTest, TheInputMethodFollowsTheFocusAndTheComposition) {
  u32 f = MakeEdit(CTL_EDIT_STYLE_ENABLE_IME, 1);
  u32 other = MakeEdit(0, 2);
  WindowOps();
  FrameSetFocus(f);
  EXPECT_EQ(WindowOps(), std::vector<u32>{1});
  // The indicator shows; a composition arrives.
  FrameImeStateMsg state = {1, 4};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_IME_STATE_CHANGED, &state, nullptr);
  const u32 clauses[3] = {0, 2, 1};
  FrameImeCompositionMsg comp = {{2, 2, 0, 1, 0}, u"ka", 2, clauses, 1};
  NotifyLog().clear();
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_IME_COMPOSITION, &comp, nullptr);
  EXPECT_EQ(Ids(), std::vector<u32>{CTL_EDIT_NOTIFY_CHANGED});
  EXPECT_EQ(Text(f), u"ka");
  // Typing completes the composition first; so does a click, which does
  // nothing else.
  Type(u"x");
  EXPECT_EQ(WindowOps(), std::vector<u32>{6});
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_IME_COMPOSITION, &comp, nullptr);
  FrameMouseMsg m = {0, 0, 1, 1, 1, 1, 0};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
  EXPECT_EQ(WindowOps(), std::vector<u32>{6});
  // Candidates open a candidate window.
  FrameImeCandidateMsg cand = {{0, 3, 0, 0xFFFFFFFF, 0, 3, 3, 1}, u"a\0b\0c\0"};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_IME_CAND_CHANGE, &cand, nullptr);
  EXPECT_NE(FrameGetChild(f, CTL_EDIT_CHILD_CANDIDATES), 0u);
  // Losing the focus cancels, closes the candidates and switches off.
  NotifyLog().clear();
  FrameSetFocus(other);
  EXPECT_EQ(WindowOps(), (std::vector<u32>{5, 2, 0}));
  EXPECT_EQ(FrameGetChild(f, CTL_EDIT_CHILD_CANDIDATES), 0u);
  EXPECT_EQ(Ids()[0], CTL_EDIT_NOTIFY_CHANGED);
  // Without a composition only the candidates close and the input method
  // goes off; the edit without the style never switches it on.
  FrameSetFocus(f);
  EXPECT_EQ(WindowOps(), std::vector<u32>{1});
  FrameSetFocus(other);
  EXPECT_EQ(WindowOps(), (std::vector<u32>{2, 0}));
}

TEST_F(CtlEditTest, AHintShowsWhileTheTextIsEmpty) {
  u32 f = MakeEdit(0);
  FrameSendMessage(f, CTL_EDIT_MSG_SET_HINT, const_cast<char16_t*>(Coded(1).c_str()), nullptr);
  Finish();
  float withHint[2];
  const float avail[2] = {300, 100};
  FrameMeasure(withHint, f, avail);
  FrameSetFocus(f);
  Key(67, CTL_MODIFIER_CTRL);  // the hint goes to the clipboard
  EXPECT_EQ(Clipboard(), u"Hello");
  EXPECT_EQ(Text(f), u"");
  Type(u"H");
  float withText[2];
  FrameMeasure(withText, f, avail);
  EXPECT_LT(withText[0], withHint[0]);
  FrameSendMessage(f, CTL_EDIT_MSG_SET_HINT, nullptr, nullptr);
  CtlEditSetText(f, u"");
  float empty[2];
  FrameMeasure(empty, f, avail);
  EXPECT_EQ(empty[1], FrameGetLineHeight(f) + 8);
}

TEST_F(CtlEditTest, APasswordNeverReachesTheInputMethod) {
  // The class information refuses the combination (asked here directly: a
  // frame half made by a failed assertion could not be torn down).
  auto classInfo = [](u32 styles) {
    FrameProc base = nullptr;
    u32 baseFlags = 0;
    void* baseParam = nullptr;
    FrameClassInfo info = {0, &styles, nullptr, &base, &baseFlags, &baseParam};
    FrameMsgHeader hdr = {0, FRAME_MSG_GET_CLASS_INFO, nullptr, 0, 0, 0};
    CtlEditProc(&hdr, &info, nullptr);
    return styles;
  };
  EXPECT_EQ(classInfo(0), CTL_STYLE_TAB_STOP);
  EXPECT_ASSERT(classInfo(CTL_EDIT_STYLE_PASSWORD | CTL_EDIT_STYLE_ENABLE_IME),
                "!(styles & CTL_EDIT_STYLE_ENABLE_IME) || !(styles & CTL_EDIT_STYLE_PASSWORD)");
  EXPECT_ASSERT(classInfo(CTL_EDIT_STYLE_MULTIWORD),
                "!(styles & CTL_EDIT_STYLE_MULTIWORD) || (styles & (CTL_EDIT_STYLE_ALPHA | "
                "CTL_EDIT_STYLE_NUMERIC))");
  u32 secret = MakeEdit(CTL_EDIT_STYLE_PASSWORD, 3);
  WindowOps();
  FrameSetFocus(secret);
  Type(u"pw");
  EXPECT_TRUE(WindowOps().empty());
}

using CtlEditGoldenTest = CtlGoldenTest;

TEST_F(CtlEditGoldenTest, ASelectionAndACaret) {
  if (IsSkipped())
    return;
  u32 selected = FrameCreate(desk, CTL_EDIT_STYLE_KEEP_SELECTION, 1, &CtlEditProc, nullptr,
                             nullptr);
  Place(selected, 4, 60, 150, 22);
  CtlEditSetText(selected, u"Selected text");
  CtlEditSetSelection(selected, 8, 0);
  u32 caret = FrameCreate(desk, 0, 2, &CtlEditProc, nullptr, nullptr);
  Place(caret, 4, 30, 150, 22);
  CtlEditSetText(caret, u"Caret");
  FrameSetFocus(caret);
  CtlEditSetSelection(caret, 2, 2);
  ExpectPicture("edit_single_line");
}

// The golden fixture with the text engine's string files in an in-memory
// disk, for the hint, a coded text.
class CtlEditHintGoldenTest : public CtlGoldenTest {
 protected:
  static constexpr u32 PER_FILE = 16;
  static constexpr u32 FILES = 2;
  void SetUp() override {
    m_previous = PropContextGet();
    m_context = PropContextCreate(0);
    PropContextSet(m_context);
    m_context->notInteractive = 0;
    TextSetDownloadFunc(nullptr, PER_FILE);
    const TextStrFileStrings strings = {{1, {u"Your name"}}};
    for (u32 n = 0; n < FILES; ++n) {
      m_names[n] = u"/str/a/" + std::u16string(1, char16_t(u'0' + n));
      m_namePtrs[n] = m_names[n].c_str();
      m_io.m_disk[m_names[n]] = TextStrFileBuild(strings, n * PER_FILE, PER_FILE);
    }
    TextSetLanguageFiles(0, FILES, m_namePtrs);
    CtlGoldenTest::SetUp();
  }
  void TearDown() override {
    CtlGoldenTest::TearDown();
    PropContextSet(m_previous);
    PropContextDestroy(m_context);
    m_io.RunAll();
  }
  // Lets the string files load and the decodes arrive.
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      m_io.RunAll();
      TextUpdate(200);
      m_io.RunAll();
      TextUpdate(0);
    }
  }
  ExeIoTest::CTestIo m_io;
  PropContext* m_previous = nullptr;
  PropContext* m_context = nullptr;
  std::u16string m_names[FILES];
  const char16_t* m_namePtrs[FILES] = {};
};

TEST_F(CtlEditHintGoldenTest, AHintUnfocusedAndFocused) {
  if (IsSkipped())
    return;
  // While the text is empty the hint shows; in the focused edit it shows
  // selected.
  const std::u16string hint = TextEncode(1);
  u32 idle = FrameCreate(desk, 0, 1, &CtlEditProc, nullptr, nullptr);
  Place(idle, 4, 60, 150, 22);
  FrameSendMessage(idle, CTL_EDIT_MSG_SET_HINT, const_cast<char16_t*>(hint.c_str()), nullptr);
  u32 focused = FrameCreate(desk, 0, 2, &CtlEditProc, nullptr, nullptr);
  Place(focused, 4, 30, 150, 22);
  FrameSendMessage(focused, CTL_EDIT_MSG_SET_HINT, const_cast<char16_t*>(hint.c_str()), nullptr);
  FrameSetFocus(focused);
  Settle();
  ExpectPicture("edit_hint");
}

TEST_F(CtlEditGoldenTest, ACompositionWithItsClausesAndCandidates) {
  if (IsSkipped())
    return;
  // Two clauses, the first the one being converted, and the candidates.
  u32 ime = FrameCreate(desk, CTL_EDIT_STYLE_ENABLE_IME, 1, &CtlEditProc, nullptr, nullptr);
  Place(ime, 4, 70, 150, 22);
  FrameSetFocus(ime);
  FrameImeStateMsg state = {1, 4};
  IFrame::Send(IFrame::FromId(ime), FRAME_MSG_IME_STATE_CHANGED, &state, nullptr);
  const u32 clauses[6] = {0, 2, 1, 2, 4, 0};
  FrameImeCompositionMsg comp = {{4, 4, 0, 1, 0}, u"kana", 4, clauses, 2};
  IFrame::Send(IFrame::FromId(ime), FRAME_MSG_IME_COMPOSITION, &comp, nullptr);
  FrameImeCandidateMsg cand = {{1, 3, 0, 0, 0, 3, 3, 1}, u"ka\0ki\0ku\0"};
  IFrame::Send(IFrame::FromId(ime), FRAME_MSG_IME_CAND_CHANGE, &cand, nullptr);
  ExpectPicture("edit_composition");
}

}  // namespace

namespace {

using namespace ctltest;

u32& SkinCandidatesMade() {
  static u32 s_made = 0;
  return s_made;
}

// A candidate window class of the skin's own, over the standard one.
u32 SkinCandProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlImeCandProc;
      return 0;
    case FRAME_MSG_CREATE:
      ++SkinCandidatesMade();
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The skin's answer to the edit's question for its child classes.
u32 EditSkinProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == CTL_EDIT_MSG_CHILD_CLASSES) {
    static_cast<CtlEditChildClasses*>(param)->candidates = &SkinCandProc;
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class CtlEditSkinTest : public CtlTextFixture {};

TEST_F(CtlEditSkinTest, ASkinChoosesTheCandidateWindowClass) {
  u32 f = FrameCreate(parent, CTL_EDIT_STYLE_ENABLE_IME, 1, &CtlEditProc, nullptr, nullptr);
  Place(f, 0, 0, 200, 24);
  FrameAddClass(f, &EditSkinProc, 0);
  FrameSetFocus(f);
  SkinCandidatesMade() = 0;
  FrameImeCandidateMsg cand = {{0, 2, 0, 0xFFFFFFFF, 0, 2, 2, 1}, u"a\0b\0"};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_IME_CAND_CHANGE, &cand, nullptr);
  const u32 child = FrameGetChild(f, CTL_EDIT_CHILD_CANDIDATES);
  ASSERT_NE(child, 0u);
  EXPECT_TRUE(FrameHasClass(child, &SkinCandProc));
  EXPECT_TRUE(FrameHasClass(child, &CtlImeCandProc));
  EXPECT_EQ(SkinCandidatesMade(), 1u);
  // An open message without a window does not make one; a close destroys it.
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_IME_CAND_CLOSE, nullptr, nullptr);
  EXPECT_EQ(FrameGetChild(f, CTL_EDIT_CHILD_CANDIDATES), 0u);
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_IME_CAND_OPEN, &cand, nullptr);
  EXPECT_EQ(FrameGetChild(f, CTL_EDIT_CHILD_CANDIDATES), 0u);
}

// Records the paint requests an edit sends itself on layer 4.
std::vector<u32>& LayerFourPaints() {
  static std::vector<u32> s_paints;
  return s_paints;
}

u32 MarkSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_PAINT && static_cast<const FramePaintRecord*>(msg)->layer == 4)
    LayerFourPaints().push_back(static_cast<const FramePaintRecord*>(msg)->word1);
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(CtlEditSkinTest, MarksDrawOneRequestPerRunAndReadOnlyRefusesTyping) {
  u32 f = FrameCreate(parent, 0, 1, &CtlEditProc, nullptr, nullptr);
  Place(f, 0, 0, 200, 24);
  CtlEditSetText(f, u"abcdef");
  FrameAddClass(f, &MarkSpyProc, 0);
  const u32 marks[6] = {1, 1, 0, 3, 3, 4};
  CtlEditMarks record = {6, marks};
  FrameSendMessage(f, CTL_EDIT_MSG_SET_MARKS, &record, nullptr);
  LayerFourPaints().clear();
  Redraw();
  EXPECT_EQ(LayerFourPaints(), (std::vector<u32>{3, 5, 6}));
  // The same marks again change nothing.
  FrameSendMessage(f, CTL_EDIT_MSG_SET_MARKS, &record, nullptr);
  LayerFourPaints().clear();
  Redraw();
  EXPECT_TRUE(LayerFourPaints().empty());

  FrameSendMessage(f, CTL_EDIT_MSG_SET_READ_ONLY, FrameMsgValue(1), nullptr);
  EXPECT_TRUE(CtlEditIsReadOnly(f));
  FrameSetFocus(f);
  const u32 key[3] = {100, 0, 0};
  const u32 ch[3] = {u'x', 0, 0};
  IFrame::KeyDown(key);
  IFrame::KeyChar(ch);
  IFrame::KeyUp(key);
  const u32 back[3] = {18, 0, 0};
  IFrame::KeyDown(back);
  IFrame::KeyUp(back);
  char16_t buffer[16];
  CtlEditGetText(f, 16, buffer);
  EXPECT_EQ(std::u16string(buffer), u"abcdef");
  CtlEditGetText(f, 4, buffer);  // at most the buffer's size with its terminator
  EXPECT_EQ(std::u16string(buffer), u"abc");
}

}  // namespace

}  // namespace ctledit_test
