// The multi-line edit: the edit control with style 0x80000. The text wraps
// in the field and the view moves line by line under a vertical scroll bar
// (child 0) that counts in lines: its range is the top lines that can be
// shown, its position the top line. Everything but the virtual operations
// is the edit control's.
#include <algorithm>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctleditpriv.h"
#include "engine/controls/ctlscroll.h"

namespace IEdit {
namespace {

constexpr u32 KEY_ENTER = 20;
constexpr u32 KEY_NUMPAD_ENTER = 105;
constexpr u32 KEY_END = 23;
constexpr u32 KEY_HOME = 24;
constexpr u32 KEY_PAGE_DOWN = 26;
constexpr u32 KEY_PAGE_UP = 27;
constexpr u32 KEY_DOWN = 28;
constexpr u32 KEY_UP = 31;
constexpr u32 LAYOUT_FLAGS_SCROLL = 0xA00;  // against the field's right edge
constexpr float TALL = 1e6f;

// A range of characters, [min, max).
struct Range {
  u32 min = 0;
  u32 max = 0;
};

// One laid-out line: its characters and its extent measured downward from
// the top of the first line.
struct Line {
  u32 start;
  u32 visible;   // characters drawn
  u32 consumed;  // with the newline or the space the line broke at
  float top;
  float bottom;
};

// The whole display text laid out in the text rectangle, and where the view
// stands in it.
struct LaidOut {
  TArray<char16_t> display;
  std::vector<Line> lines;
  float textRect[4];  // frame coordinates
  float height;       // the field's
  bool fits;          // every line fits in the height
  u32 lowestTop;      // the lowest top line from which the last line still fits
  u32 top;
  u32 last;
};

class CEditMl : public CEdit {
 public:
  CEditMl(u32 frameId, u32 styles) : CEdit(frameId, styles) {}
  bool HitTest(const float point[2]) override;
  void SetText(const char16_t* text) override;
  void Draw(const FramePaintDoneMsg* done) override;
  void Created() override;
  void KeyDown(const FrameKeyMsg* key) override;
  void Wheel(const FrameMouseMsg* wheel) override;
  void ChildNotify(const FrameNotifyRecord* notify) override;

 private:
  u32 ScrollBar() const { return FrameGetChild(m_frameId, CTL_EDIT_CHILD_SCROLL); }
  bool ScrollBarShown() const {
    const u32 bar = ScrollBar();
    return bar && FrameIsShown(bar);
  }
  // Width of count characters from p on one line.
  float Width(const char16_t* p, u32 count) const {
    if (!count)
      return 0;
    float size[2];
    const float rect[4] = {0, 0, TALL, TALL};
    FrameMeasureText(size, m_frameId, p, count, rect, LAYOUT_SINGLE_LINE,
                     FrameGetTextStyle(m_frameId), 0, nullptr);
    return size[0];
  }
  float XOf(const LaidOut& lay, u32 line, u32 index) const {
    const Line& l = lay.lines[line];
    const u32 n = std::min(index, l.start + l.visible) - std::min(index, l.start);
    return Width(lay.display.Ptr() + l.start, n);
  }
  // The character boundary of a line nearest to x (text coordinates).
  u32 NearestIn(const LaidOut& lay, u32 line, float x) const {
    const Line& l = lay.lines[line];
    const char16_t* p = lay.display.Ptr() + l.start;
    u32 lo = 0, hi = l.visible;
    while (lo < hi) {
      const u32 mid = (lo + hi) / 2;
      if (Width(p, mid) < x)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo > 0 && x - Width(p, lo - 1) < Width(p, lo) - x)
      --lo;
    return l.start + lo;
  }
  void LayOut(LaidOut* lay) const;
  static u32 LineOf(const LaidOut& lay, u32 index) {
    u32 line = 0;
    while (line + 1 < lay.lines.size() && lay.lines[line + 1].start <= index)
      ++line;
    return line;
  }
  static u32 LastFrom(const LaidOut& lay, u32 top) {
    u32 last = top;
    while (last + 1 < lay.lines.size() &&
           lay.lines[last + 1].bottom - lay.lines[top].top <= lay.height)
      ++last;
    return last;
  }
  // The top line of the view that ends with the given line.
  static u32 TopEndingAt(const LaidOut& lay, u32 line) {
    u32 top = line;
    while (top > 0 && lay.lines[line].bottom - lay.lines[top - 1].top <= lay.height)
      --top;
    return std::min(top, lay.lowestTop);
  }
  static Range View(const LaidOut& lay, u32 top) {
    const Line& last = lay.lines[LastFrom(lay, top)];
    return {lay.lines[top].start, last.start + last.consumed};
  }
  Range LineUpView(const LaidOut& lay) const { return View(lay, lay.top ? lay.top - 1 : 0); }
  Range LineDownView(const LaidOut& lay) const {
    return View(lay, std::min(lay.top + 1, lay.lowestTop));
  }
  Range PageUpView(const LaidOut& lay) const {
    return View(lay, lay.top ? TopEndingAt(lay, lay.top - 1) : 0);
  }
  Range PageDownView(const LaidOut& lay) const {
    return View(lay, std::min(lay.last + 1, lay.lowestTop));
  }
  bool CursorIn(const LaidOut& lay, Range view) const {
    const u32 line = LineOf(lay, m_cursor);
    const u32 top = LineOf(lay, view.min);
    return line >= top && line <= LastFrom(lay, top);
  }
  // After the cursor moved out of the view: one line down when that shows
  // it, else the view that ends with the cursor's line.
  void Follow(const LaidOut& lay) {
    if (lay.fits || (LineOf(lay, m_cursor) >= lay.top && LineOf(lay, m_cursor) <= lay.last))
      return;
    const Range down = LineDownView(lay);
    m_displayed = CursorIn(lay, down) ? down : View(lay, TopEndingAt(lay, LineOf(lay, m_cursor)));
  }
  void SetView(Range view) {
    if (view.min != m_displayed.min || view.max != m_displayed.max) {
      m_displayed = view;
      Redraw();
    }
  }
  void Moved(bool shift) {
    if (!shift)
      m_term = m_cursor;
    Redraw();
    TellImeSelection();
  }

  Range m_displayed;
  s32 m_requestedTop = -1;
  float m_desiredX = 0;
  bool m_takeDesiredX = false;
  u32 m_drawnCursor = 0;
};

void CEditMl::LayOut(LaidOut* lay) const {
  float client[4];
  FrameGetClientRect(client, m_frameId);
  const float width = client[2] - client[0];
  lay->height = client[3] - client[1];
  DisplayText(&lay->display);
  const u32 len = lay->display.Count() - 1;
  const float line = FrameGetLineHeight(m_frameId);

  // The text rectangle: right of the indicator, left of the scroll bar.
  const float left = m_imeIndicator ? 1.2f * line : 0;
  float right = width;
  if (ScrollBarShown()) {
    float size[2];
    FrameMeasureDefault(size, ScrollBar());
    right -= size[0] + line / 4;
  }
  right = std::max(right, left);
  lay->textRect[0] = left;
  lay->textRect[1] = 0;
  lay->textRect[2] = right;
  lay->textRect[3] = lay->height;

  // The lines, downward from 0; a text that ends with a newline ends with
  // an empty line where the caret can stand, laid out as if a blank stood
  // there.
  lay->lines.clear();
  const bool openLine = len && lay->display[len - 1] == u'\n';
  if (openLine) {
    lay->display[len] = u' ';
    lay->display.Push(u'\0');
  }
  const u32 laid = len + (openLine ? 1 : 0);
  if (laid) {
    TArray<FrameTextLine> pieces;
    FrameTextParams params;
    params.flags = FRAME_TEXT_PARAM_LINES;
    params.lineData = &pieces;
    const float rect[4] = {0, -TALL, std::max(right - left, 1.0f), 0};
    float size[2];
    FrameMeasureText(size, m_frameId, lay->display.Ptr(), laid, rect, 0,
                     FrameGetTextStyle(m_frameId), 0, &params);
    for (const FrameTextLine& piece : pieces) {
      const u32 start = u32(piece.start - lay->display.Ptr());
      if (start > len)
        break;
      const float top = -piece.rect[3];
      lay->lines.push_back({start, std::min(piece.visible, len - start),
                            std::min(piece.consumed, len - start), top,
                            std::max(-piece.rect[1], top + line)});
    }
  }
  if (openLine) {
    lay->display.SetCount(len + 1);
    lay->display[len] = u'\0';
  }
  if (lay->lines.empty() || (openLine && lay->lines.back().start < len)) {
    const float top = lay->lines.empty() ? 0 : lay->lines.back().bottom;
    lay->lines.push_back({len, 0, 0, top, top + line});
  }

  const float total = lay->lines.back().bottom - lay->lines.front().top;
  lay->fits = total <= lay->height;
  lay->lowestTop = 0;
  if (!lay->fits) {
    lay->lowestTop = u32(lay->lines.size() - 1);
    while (lay->lowestTop > 0 &&
           lay->lines.back().bottom - lay->lines[lay->lowestTop - 1].top <= lay->height)
      --lay->lowestTop;
  }
  u32 top = 0;
  if (!lay->fits) {
    top = m_requestedTop >= 0 ? std::min(u32(m_requestedTop), u32(lay->lines.size() - 1))
                              : LineOf(*lay, m_displayed.min);
    top = std::min(top, lay->lowestTop);
  }
  lay->top = top;
  lay->last = LastFrom(*lay, top);
}

bool CEditMl::HitTest(const float point[2]) {
  m_takeDesiredX = true;
  if (HintShown()) {
    m_cursor = 0;
    return true;
  }
  LaidOut lay;
  LayOut(&lay);
  const float depth = lay.height - point[1] + lay.lines[lay.top].top;
  u32 line = lay.top;
  while (line < lay.last && lay.lines[line].bottom <= depth)
    ++line;
  m_cursor = std::min(NearestIn(lay, line, point[0] - lay.textRect[0]), Len());
  return true;
}

void CEditMl::SetText(const char16_t* text) {
  m_cursor = m_term = 0;
  m_displayed = Range();
  m_desiredX = 0;
  m_requestedTop = -1;
  m_text.Assign(text, Length(text));
  m_text.Push(u'\0');
  m_clauses.SetCount(0);
  CompleteComposition();
  CleanUp(false, true);
  Redraw();
}

void CEditMl::Created() {
  const u32 bar = FrameCreate(m_frameId, 0, CTL_EDIT_CHILD_SCROLL,
                              ChildClasses(m_frameId).scrollBar, nullptr, nullptr);
  if (bar && (m_styles & CTL_EDIT_STYLE_NO_SCROLL_BAR))
    FrameShow(bar, false);
  FrameLayoutAdd(m_frameId, CTL_EDIT_CHILD_SCROLL, LAYOUT_FLAGS_SCROLL, -1);
  FrameSetMouseFlags(m_frameId, FRAME_MOUSE_WHEEL, 0);
  const float zero[2] = {0, 0};
  FrameSetScrollOffset(m_frameId, zero);
}

void CEditMl::Draw(const FramePaintDoneMsg* done) {
  const u32 frameId = m_frameId;
  LaidOut lay;
  LayOut(&lay);
  // A cursor moved by typing or the input method brings its line into view,
  // unless the scroll bar asked for a line.
  if (m_cursor != m_drawnCursor && m_requestedTop < 0) {
    Follow(lay);
    lay.top = std::min(LineOf(lay, m_displayed.min), lay.lowestTop);
    if (lay.fits)
      lay.top = 0;
    lay.last = LastFrom(lay, lay.top);
  }
  m_drawnCursor = m_cursor;
  m_requestedTop = -1;
  const u32 count = u32(lay.lines.size());
  m_displayed = View(lay, lay.top);

  // The scroll bar counts in lines.
  if (const u32 bar = ScrollBar()) {
    const s32 range[2] = {0, s32(lay.fits ? count - 1 : lay.lowestTop)};
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_SIZE, FrameMsgValue(lay.fits ? count : 1), nullptr);
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, FrameMsgValue(lay.top), nullptr);
    if (!FrameIsValid(frameId))
      return;
  }

  const u32 displayLen = lay.display.Count() - 1;
  u32 cursor, term;
  bool blinking;
  ShownFocus(displayLen, &cursor, &term, &blinking);
  const bool hint = HintShown();
  const bool caret = !m_readOnly && cursor == term && !hint && Focused();
  const float* r = lay.textRect;
  const float origin = lay.lines[lay.top].top;
  auto yTop = [&](u32 line) { return lay.height - (lay.lines[line].top - origin); };
  auto yBottom = [&](u32 line) { return lay.height - (lay.lines[line].bottom - origin); };
  // Paints the characters [lo, hi) of every visible line.
  auto paintRuns = [&](u32 lo, u32 hi, u32 type, u32 layer) {
    for (u32 i = lay.top; i <= lay.last && FrameIsValid(frameId); ++i) {
      const Line& l = lay.lines[i];
      const u32 a = std::max(lo, l.start), b = std::min(hi, l.start + l.visible);
      if (b <= a)
        continue;
      const float rect[4] = {r[0] + XOf(lay, i, a), yBottom(i), r[0] + XOf(lay, i, b), yTop(i)};
      FrameSendContentMessage(frameId, type, 0, rect, layer, nullptr);
    }
  };

  const Range view = m_displayed;
  if (done->invalidLayers & (1u << FRAME_LAYER_TEXT)) {
    const float rect[4] = {r[0], 0, r[2], lay.height};
    FrameSendTextMessage(frameId, CTL_EDIT_MSG_DRAW_TEXT, lay.display.Ptr() + view.min,
                         view.max - view.min, rect, 0, 0, 0, 0, nullptr);
    if (!FrameIsValid(frameId))
      return;
  }
  if (cursor != term) {
    const u32 layer = blinking ? 7 : 8;
    if (done->invalidLayers & (1u << layer))
      paintRuns(std::min(cursor, term), std::max(cursor, term), CTL_EDIT_PAINT_SELECTION, layer);
  }
  const float unit = 1 / std::max(FrameGetUnitScale(), 1e-6f);
  const u32 cursorLine = LineOf(lay, cursor);
  const float cursorX = r[0] + XOf(lay, cursorLine, cursor);
  const bool cursorShown = cursorLine >= lay.top && cursorLine <= lay.last;
  m_caretPoint[0] = cursorX;
  m_caretPoint[1] = cursorShown ? yBottom(cursorLine) : 0;
  if (caret && cursorShown && (done->invalidLayers & (1u << FRAME_LAYER_CARET)) &&
      FrameIsValid(frameId)) {
    const float left = std::clamp(cursorX - unit, 0.0f, std::max(r[2] - 2 * unit, 0.0f));
    const float rect[4] = {left, yBottom(cursorLine), left + 2 * unit, yTop(cursorLine)};
    FrameSendContentMessage(frameId, CTL_EDIT_PAINT_CARET, 0, rect, FRAME_LAYER_CARET, nullptr);
  }
  if (m_imeIndicator && (done->invalidLayers & 0x200) && FrameIsValid(frameId)) {
    const float side = std::max(16 * unit, FrameGetLineHeight(frameId));
    const float rect[4] = {0, lay.height - side, side, lay.height};
    FrameSendContentMessage(frameId, CTL_EDIT_PAINT_INDICATOR, 0, rect, 9, nullptr);
  }
  if ((done->invalidLayers & 0x10) && FrameIsValid(frameId) && !hint) {
    const u32 n = std::min(m_marks.Count(), displayLen);
    for (u32 i = 0; i < n;) {
      u32 j = i + 1;
      while (j < n && m_marks[j] == m_marks[i])
        ++j;
      if (m_marks[i])
        paintRuns(i, j, m_marks[i] + 2, 4);
      i = j;
    }
    for (const CtlEditClause& c : m_clauses)
      paintRuns(c.min, c.max, c.attribute + 5, 4);
  }
  if (!FrameIsValid(frameId))
    return;
  if (m_takeDesiredX) {
    m_desiredX = cursorX - r[0];
    m_takeDesiredX = false;
  }
  PlaceImeWindows();
}

void CEditMl::KeyDown(const FrameKeyMsg* key) {
  if (key->modifiers & CTL_MODIFIER_ALT)
    return;
  const bool ctrl = key->modifiers & CTL_MODIFIER_CTRL;
  const bool shift = key->modifiers & CTL_MODIFIER_SHIFT;
  const u32 frameId = m_frameId;
  LaidOut lay;
  switch (key->key) {
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
      Character(u'\n');
      if (!FrameIsValid(frameId))
        return;
      Notify(CTL_EDIT_NOTIFY_ENTER);
      if (FrameIsValid(frameId))
        Redraw();
      return;
    case KEY_HOME:
    case KEY_END:
      if (ctrl)
        break;
      LayOut(&lay);
      {
        const Line& l = lay.lines[LineOf(lay, m_cursor)];
        m_cursor = key->key == KEY_HOME ? l.start : std::min(l.start + l.visible, Len());
        m_desiredX = key->key == KEY_HOME ? 0 : lay.textRect[2] - lay.textRect[0];
      }
      Moved(shift);
      return;
    case KEY_PAGE_DOWN:
    case KEY_PAGE_UP: {
      const bool down = key->key == KEY_PAGE_DOWN;
      if (down ? m_cursor == Len() : m_cursor == 0)
        return;
      LayOut(&lay);
      m_displayed = down ? PageDownView(lay) : PageUpView(lay);
      m_requestedTop = -1;
      m_cursor = std::min(m_displayed.min, Len());
      m_drawnCursor = m_cursor;
      m_takeDesiredX = true;
      Moved(shift);
      return;
    }
    case KEY_DOWN:
    case KEY_UP: {
      const bool down = key->key == KEY_DOWN;
      LayOut(&lay);
      const u32 line = LineOf(lay, m_cursor);
      if (down ? line + 1 >= lay.lines.size() : line == 0)
        return;
      m_cursor = std::min(NearestIn(lay, down ? line + 1 : line - 1, m_desiredX), Len());
      const u32 moved = LineOf(lay, m_cursor);
      if (!lay.fits && (moved < lay.top || moved > lay.last)) {
        const Range near = down ? LineDownView(lay) : LineUpView(lay);
        m_displayed = CursorIn(lay, near) ? near : View(lay, TopEndingAt(lay, moved));
      }
      m_drawnCursor = m_cursor;
      Moved(shift);
      return;
    }
  }
  CEdit::KeyDown(key);
  if (!FrameIsValid(frameId))
    return;
  LayOut(&lay);
  const u32 line = LineOf(lay, m_cursor);
  if (!lay.fits && (line < lay.top || line > lay.last)) {
    Follow(lay);
    m_drawnCursor = m_cursor;
    Redraw();
  } else {
    m_takeDesiredX = true;
  }
}

void CEditMl::Wheel(const FrameMouseMsg* wheel) {
  const s32 amount = s32(wheel->button);
  if (!amount)
    return;
  LaidOut lay;
  LayOut(&lay);
  SetView(amount < 0 ? LineDownView(lay) : LineUpView(lay));
}

void CEditMl::ChildNotify(const FrameNotifyRecord* notify) {
  if (!notify || notify->childId != CTL_EDIT_CHILD_SCROLL || notify->frameId != ScrollBar())
    return;
  LaidOut lay;
  LayOut(&lay);
  switch (notify->notifyId) {
    case CTL_SCROLL_NOTIFY_STEP_INC:
      SetView(LineDownView(lay));
      break;
    case CTL_SCROLL_NOTIFY_STEP_DEC:
      SetView(LineUpView(lay));
      break;
    case CTL_SCROLL_NOTIFY_PAGE_INC:
      SetView(PageDownView(lay));
      break;
    case CTL_SCROLL_NOTIFY_PAGE_DEC:
      SetView(PageUpView(lay));
      break;
    case CTL_SCROLL_NOTIFY_POS:
      ASSERTMSG(0 <= s32(notify->value), "0<=(int)msg.notifyData");
      if (s32(notify->value) < 0)
        break;
      if (s32(notify->value) != s32(lay.top)) {
        m_requestedTop = s32(notify->value);
        Redraw();
      }
      break;
  }
}

}  // namespace

CEdit* CreateMultiLine(u32 frameId, u32 styles) {
  return new CEditMl(frameId, styles);
}

}  // namespace IEdit
