// The multi-line edit: its scroll bar counting lines, the line keys, the
// view following the cursor, the wheel and the bar's notifications, and its
// golden picture.
#include <string>
#include <vector>

#include "engine/controls/ctledit.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltest_util.h"

namespace ctleditml_test {

namespace {

using namespace ctltest;

constexpr u32 KEY_ENTER = 20;
constexpr u32 KEY_END = 23;
constexpr u32 KEY_HOME = 24;
constexpr u32 KEY_PAGE_DOWN = 26;
constexpr u32 KEY_PAGE_UP = 27;
constexpr u32 KEY_DOWN = 28;
constexpr u32 KEY_RIGHT = 30;
constexpr u32 KEY_UP = 31;

class CtlEditMlTest : public CtlTextFixture {
 protected:
  // A multi-line edit whose field holds `lines` lines.
  u32 MakeEdit(u32 lines, u32 styles = 0) {
    edit =
        FrameCreate(parent, CTL_EDIT_STYLE_MULTILINE | styles, 1, &CtlEditProc, nullptr, nullptr);
    Place(edit, 10, 10, 200, 200);
    Redraw();
    float client[4], frame[4];
    FrameGetClientRect(client, edit);
    FrameGetRect(frame, edit);
    const float border = (frame[3] - frame[1]) - (client[3] - client[1]);
    // The height of the first line and the distance between lines.
    const float rect[4] = {0, 0, 1000, 1000};
    float one[2], two[2];
    FrameMeasureText(one, edit, u"a", 1, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
    FrameMeasureText(two, edit, u"a\nb", 3, rect, 0, FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
    lineHeight = two[1] - one[1];
    Place(edit, 10, 10, 200, float(lines - 1) * lineHeight + one[1] + border + 0.5f);
    Redraw();
    return edit;
  }
  static void Key(u32 key, u32 modifiers = 0) {
    const u32 record[3] = {key, 0, modifiers};
    IFrame::KeyDown(record);
    IFrame::KeyUp(record);
    Redraw();
  }
  std::u16string Text() const {
    char16_t buffer[256];
    CtlEditGetText(edit, 256, buffer);
    return buffer;
  }
  u32 Bar() const { return FrameGetChild(edit, CTL_EDIT_CHILD_SCROLL); }
  // The bar's page size, range and position.
  std::vector<s32> BarState() const {
    u32 size = 0;
    s32 range[2] = {-1, -1}, pos = -1;
    FrameSendMessage(Bar(), CTL_SCROLL_MSG_GET_SIZE, nullptr, &size);
    FrameSendMessage(Bar(), CTL_SCROLL_MSG_GET_RANGE, nullptr, range);
    FrameSendMessage(Bar(), CTL_SCROLL_MSG_GET_POS, nullptr, &pos);
    return {s32(size), range[0], range[1], pos};
  }
  s32 Top() const { return BarState()[3]; }
  // Ten lines "l0" to "l9".
  void TenLines() {
    CtlEditSetText(edit, u"l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9");
    FrameSetFocus(edit);
    CtlEditSetSelection(edit, 0, 0);
    Redraw();
  }
  u32 edit = 0;
  float lineHeight = 0;
};

TEST_F(CtlEditMlTest, TheScrollBarCountsLines) {
  struct Case {
    const char* name;
    const char16_t* text;
    std::vector<s32> bar;  // page size, range, position
  };
  const Case cases[] = {
      {"one line", u"one", {1, 0, 0, 0}},
      {"fewer lines than fit", u"a\nb", {2, 0, 1, 0}},
      {"as many as fit", u"a\nb\nc", {3, 0, 2, 0}},
      {"one more than fits", u"a\nb\nc\nd", {1, 0, 1, 0}},
      {"a newline at the end opens a line", u"a\nb\nc\n", {1, 0, 1, 0}},
      {"six lines", u"a\nb\nc\nd\ne\nf", {1, 0, 3, 0}},
  };
  MakeEdit(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtlEditSetText(edit, c.text);
    Redraw();
    EXPECT_EQ(BarState(), c.bar);
  }
  // A long line wraps inside the field.
  CtlEditSetText(edit, u"wrap wrap wrap wrap wrap wrap wrap wrap wrap wrap wrap wrap wrap wrap");
  Redraw();
  const std::vector<s32> wrapped = BarState();
  EXPECT_TRUE(wrapped[0] > 1 || wrapped[2] > 0);
}

TEST_F(CtlEditMlTest, UpAndDownMoveByLinesAimingAtOneColumn) {
  MakeEdit(5);
  struct Case {
    const char* name;
    std::vector<u32> keys;  // after the cursor went to column 5 of the first line
    std::u16string typed;   // "X" typed at the cursor
  };
  const Case cases[] = {
      {"down to a short line stops at its end", {KEY_DOWN}, u"abcdef\nabX\nabcdef"},
      {"through a short line back to the column", {KEY_DOWN, KEY_DOWN}, u"abcdef\nab\nabcdeXf"},
      {"down and up return", {KEY_DOWN, KEY_DOWN, KEY_UP, KEY_UP}, u"abcdeXf\nab\nabcdef"},
      {"up on the first line does nothing", {KEY_UP}, u"abcdeXf\nab\nabcdef"},
      {"down on the last line does nothing",
       {KEY_DOWN, KEY_DOWN, KEY_DOWN},
       u"abcdef\nab\nabcdeXf"},
      {"end goes to the end of the line", {KEY_DOWN, KEY_END}, u"abcdef\nabX\nabcdef"},
      {"home goes to the start of the line",
       {KEY_DOWN, KEY_DOWN, KEY_HOME},
       u"abcdef\nab\nXabcdef"},
      {"after home, down aims at the start", {KEY_HOME, KEY_DOWN}, u"abcdef\nXab\nabcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtlEditSetText(edit, u"abcdef\nab\nabcdef");
    FrameSetFocus(edit);
    CtlEditSetSelection(edit, 0, 0);
    for (int i = 0; i < 5; ++i)
      Key(KEY_RIGHT);
    for (u32 key : c.keys)
      Key(key);
    Type(u"X");
    EXPECT_EQ(Text(), c.typed);
    FrameSetFocus(parent);
  }
  // Ctrl+End is the single-line End: the end of the text.
  CtlEditSetText(edit, u"abcdef\nab\nabcdef");
  FrameSetFocus(edit);
  CtlEditSetSelection(edit, 0, 0);
  Key(KEY_END, CTL_MODIFIER_CTRL);
  Type(u"X");
  EXPECT_EQ(Text(), u"abcdef\nab\nabcdefX");
}

TEST_F(CtlEditMlTest, EnterInsertsALineFeedAndStillNotifies) {
  struct Case {
    const char* name;
    u32 styles;
    u32 limit;
    std::u16string text;
  };
  const Case cases[] = {
      {"a line feed", 0, 0, u"ab\n"},
      {"refused by style 0x200000", CTL_EDIT_STYLE_NO_LINE_FEED, 0, u"ab"},
      {"no room", 0, 3, u"ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeEdit(3, c.styles);
    if (c.limit)
      FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(c.limit), nullptr);
    FrameSetFocus(edit);
    Type(u"ab");
    NotifyLog().clear();
    Key(KEY_ENTER);
    EXPECT_EQ(Text(), c.text);
    ASSERT_FALSE(NotifyLog().empty());
    EXPECT_EQ(NotifyLog().back().notifyId, CTL_EDIT_NOTIFY_ENTER);
    FrameDestroy(edit);
  }
}

TEST_F(CtlEditMlTest, TheViewFollowsTheCursor) {
  MakeEdit(3);
  TenLines();
  EXPECT_EQ(BarState(), (std::vector<s32>{1, 0, 7, 0}));
  // Down below the last visible line shows one line more.
  Key(KEY_DOWN);
  Key(KEY_DOWN);
  EXPECT_EQ(Top(), 0);
  Key(KEY_DOWN);
  EXPECT_EQ(Top(), 1);
  // Page Down starts after the last visible line and puts the cursor there.
  Key(KEY_PAGE_DOWN);
  EXPECT_EQ(Top(), 4);
  Type(u"X");
  EXPECT_EQ(Text().substr(12, 3), u"Xl4");
  // Page Up shows the lines that fit above the top.
  Key(KEY_PAGE_UP);
  EXPECT_EQ(Top(), 1);
  // Ctrl+End, a single-line key, takes the view to the cursor's line.
  Key(KEY_END, CTL_MODIFIER_CTRL);
  EXPECT_EQ(Top(), 7);
  // Typing a new line at the bottom keeps the caret in view.
  Key(KEY_ENTER);
  EXPECT_EQ(BarState(), (std::vector<s32>{1, 0, 8, 8}));
  // A new text returns to the first line.
  CtlEditSetText(edit, u"a\nb\nc\nd\ne");
  Redraw();
  EXPECT_EQ(Top(), 0);
  // Page Down with the cursor at the end does nothing.
  Key(KEY_END, CTL_MODIFIER_CTRL);
  const s32 top = Top();
  Key(KEY_PAGE_DOWN);
  EXPECT_EQ(Top(), top);
}

TEST_F(CtlEditMlTest, TheWheelAndTheScrollBarMoveTheView) {
  MakeEdit(3);
  TenLines();
  auto wheel = [&](s32 amount) {
    FrameMouseMsg m = {u32(amount), 0, 5, 5, 1, 0, 0};
    IFrame::Send(IFrame::FromId(edit), FRAME_MSG_WHEEL, &m, nullptr);
    Redraw();
  };
  wheel(-120);
  EXPECT_EQ(Top(), 1);
  wheel(-120);
  EXPECT_EQ(Top(), 2);
  wheel(120);
  EXPECT_EQ(Top(), 1);
  struct Case {
    const char* name;
    u32 notifyId;
    u32 value;
    s32 top;  // from top 1
  };
  const Case cases[] = {
      {"line down", CTL_SCROLL_NOTIFY_STEP_INC, 0, 2},
      {"line up", CTL_SCROLL_NOTIFY_STEP_DEC, 0, 0},
      {"page down", CTL_SCROLL_NOTIFY_PAGE_INC, 0, 4},
      {"page up", CTL_SCROLL_NOTIFY_PAGE_DEC, 0, 0},
      {"a position", CTL_SCROLL_NOTIFY_POS, 5, 5},
      {"a position past the lowest top line", CTL_SCROLL_NOTIFY_POS, 9, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameNotify(Bar(), CTL_SCROLL_NOTIFY_POS, 1, 0);
    Redraw();
    ASSERT_EQ(Top(), 1);
    FrameNotify(Bar(), c.notifyId, c.value, 0);
    Redraw();
    EXPECT_EQ(Top(), c.top);
  }
  // The thumb's position wins over the cursor's line at the next drawing,
  // even when the cursor moved meanwhile.
  CtlEditSetSelection(edit, 0, 0);
  FrameNotify(Bar(), CTL_SCROLL_NOTIFY_POS, 6, 0);
  Redraw();
  EXPECT_EQ(Top(), 6);
  EXPECT_ASSERT(FrameNotify(Bar(), CTL_SCROLL_NOTIFY_POS, u32(-1), 0), "0<=(int)msg.notifyData");
}

TEST_F(CtlEditMlTest, AClickPlacesTheCursorOnTheLineUnderIt) {
  MakeEdit(3);
  TenLines();
  Key(KEY_PAGE_DOWN);  // lines 3 to 5 in view
  ASSERT_EQ(Top(), 3);
  float client[4];
  FrameGetClientRect(client, edit);
  const float height = client[3] - client[1];
  // The middle of the second visible line, left of its first character.
  FrameMouseMsg m = {0, 0, 0.5f, height - 1.5f * lineHeight, 1, 1, 0};
  IFrame::Send(IFrame::FromId(edit), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
  Type(u"X");
  EXPECT_EQ(Text().substr(12, 3), u"Xl4");
  // Below the last visible line is the last visible line.
  m.y = -50;
  m.x = 500;
  IFrame::Send(IFrame::FromId(edit), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
  Type(u"Y");
  EXPECT_EQ(Text().substr(16, 3), u"l5Y");
}

TEST_F(CtlEditMlTest, StyleHidesTheScrollBarAndSetTextDoesNotNotify) {
  MakeEdit(3, CTL_EDIT_STYLE_NO_SCROLL_BAR);
  ASSERT_NE(Bar(), 0u);
  EXPECT_FALSE(FrameIsShown(Bar()));
  NotifyLog().clear();
  CtlEditSetText(edit, u"a\nb");
  EXPECT_TRUE(NotifyLog().empty());
  EXPECT_EQ(Text(), u"a\nb");
}

// A skin's scroll bar over the standard one, and an edit class of the skin
// that answers the edit's question for its child classes.
u32 SkinBarProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO) {
    *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlScrollProc;
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 SkinEditProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlEditProc;
      return 0;
    case CTL_EDIT_MSG_CHILD_CLASSES:
      static_cast<CtlEditChildClasses*>(param)->scrollBar = &SkinBarProc;
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(CtlEditMlTest, ASkinChoosesTheScrollBarClass) {
  const u32 f = FrameCreate(parent, CTL_EDIT_STYLE_MULTILINE, 1, &SkinEditProc, nullptr, nullptr);
  const u32 bar = FrameGetChild(f, CTL_EDIT_CHILD_SCROLL);
  ASSERT_NE(bar, 0u);
  EXPECT_TRUE(FrameHasClass(bar, &SkinBarProc));
  EXPECT_TRUE(FrameHasClass(bar, &CtlScrollProc));
  // A single-line edit makes no scroll bar.
  const u32 single = FrameCreate(parent, 0, 2, &SkinEditProc, nullptr, nullptr);
  EXPECT_EQ(FrameGetChild(single, CTL_EDIT_CHILD_SCROLL), 0u);
}

using CtlEditMlGoldenTest = CtlGoldenTest;

TEST_F(CtlEditMlGoldenTest, AMultiLineEditWithItsScrollBar) {
  if (IsSkipped())
    return;
  const u32 f = FrameCreate(desk, CTL_EDIT_STYLE_MULTILINE, 1, &CtlEditProc, nullptr, nullptr);
  Place(f, 4, 20, 140, 60);
  CtlEditSetText(f, u"First line\nsecond line\nthird\nfourth\nfifth\nsixth\nseventh");
  FrameSetFocus(f);
  CtlEditSetSelection(f, 13, 17);
  ExpectPicture("edit_multi_line");
}

}  // namespace

}  // namespace ctleditml_test
