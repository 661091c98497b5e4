// Internals of the edit control shared by its two kinds: the edit instance
// with its virtual operations in slot order (destroy, hit test, set text,
// draw, created, key down, mouse down, wheel, child notification), which the
// single-line kind implements and the multi-line kind overrides.
#pragma once

#include <algorithm>
#include <cmath>

#include "base/os/ime/imeinput.h"
#include "base/rtl/array.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"

namespace IEdit {

constexpr u32 MAX_CHARS_DEFAULT = 0xFFFF;
constexpr u32 FILTER_STYLES = 0x2000 | 0x100000 | 0x200000 | 0x400000 | 0x800000;
constexpr u32 CASE_MASK = 0xC000;
constexpr u32 WINDOW_OP_IME_OFF = 0;
constexpr u32 WINDOW_OP_IME_ON = 1;
constexpr u32 WINDOW_OP_CANDIDATES_CLOSED = 2;
constexpr u32 WINDOW_OP_CANCEL = 5;
constexpr u32 WINDOW_OP_COMPLETE = 6;
constexpr float SCROLL_STEP = 80;
constexpr float FADE_SECONDS = 0.15f;
constexpr u32 LAYOUT_SINGLE_LINE = 16;
constexpr u32 KEY_CAPS_LOCK = 5;

// The edit the input method serves, 0 for none.
inline u32 s_imeEdit = 0;

inline u32 Length(const char16_t* text) {
  u32 n = 0;
  while (text[n])
    ++n;
  return n;
}

inline bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

inline void WindowOp(u32 operation, u32 arg = 0) {
  GrDeviceWindowCommand(nullptr, operation, arg, 0);
}

class CEdit {
 public:
  explicit CEdit(u32 frameId, u32 styles) : m_frameId(frameId), m_styles(styles) {
    m_text.Push(u'\0');
  }
  virtual ~CEdit() = default;
  virtual bool HitTest(const float point[2]);
  virtual void SetText(const char16_t* text);
  virtual void Draw(const FramePaintDoneMsg* done);
  virtual void Created();
  virtual void KeyDown(const FrameKeyMsg* key);
  virtual void MouseDown(const FrameMouseMsg* mouse);
  virtual void Wheel(const FrameMouseMsg*) {}
  virtual void ChildNotify(const FrameNotifyRecord*) {}

  // Text and selection.
  u32 Len() const { return m_text.Count() - 1; }
  u32 SelLo() const { return std::min(m_cursor, m_term); }
  u32 SelHi() const { return std::max(m_cursor, m_term); }
  bool HasSelection() const { return m_cursor != m_term; }
  bool Styled(u32 style) const { return (m_styles & style) == style; }
  bool Focused() const { return FrameHasFocus(m_frameId); }
  bool Served() const { return s_imeEdit == m_frameId; }
  bool HintShown() const { return Len() == 0 && !m_composing && m_hintStart >= 0; }
  const char16_t* Hint() const { return m_hint.Ptr() + m_hintStart; }

  s32 Room() const { return s32(m_maxChars) + s32(SelHi() - SelLo()) - s32(m_text.Count()); }
  void DeleteSelection() {
    const u32 lo = SelLo(), hi = SelHi();
    for (u32 i = lo; i < hi; ++i)
      m_text.RemoveAt(lo);
    m_cursor = m_term = lo;
  }
  void Insert(const char16_t* text, u32 count) {
    ASSERTMSG(m_cursor <= Len(), "index <= sourceLen");
    for (u32 i = 0; i < count; ++i)
      m_text.InsertAt(m_cursor + i, text[i]);
    m_cursor += count;
    m_term = m_cursor;
  }

  // The character as the styles let it in, or -1 when refused.
  s32 Filter(char16_t c, char16_t before, char16_t after) const;
  void CleanUp(bool asEdit, bool tellIme);
  // Step 1 of drawing: the cursor and term as they show (the hint selected
  // while focused, a composition's converted clauses), and whether the
  // selection blinks.
  void ShownFocus(u32 displayLen, u32* cursor, u32* term, bool* blinking) const;
  void TellIme() const {
    if (!Focused() || !Served() || !(m_styles & CTL_EDIT_STYLE_ENABLE_IME))
      return;
    ImeSetEditText(m_text.Ptr(), Len());
    ImeSetEditSelection(m_cursor, m_cursor, m_term);
  }
  void TellImeSelection() const {
    if (Focused() && Served() && (m_styles & CTL_EDIT_STYLE_ENABLE_IME))
      ImeSetEditSelection(m_cursor, m_cursor, m_term);
  }
  void CompleteComposition() {
    if (m_composing && Focused() && m_imeOn)
      WindowOp(WINDOW_OP_COMPLETE);
  }
  void Redraw() const { FrameClearContent(m_frameId); }
  void Notify(u32 notifyId) const { FrameNotify(m_frameId, notifyId, 0, 0); }

  void Character(char16_t c);
  bool Copy() const;
  bool Paste();
  void Focus(bool gained);
  void ImeOff(bool notify);
  void Composition(const FrameImeCompositionMsg* m);
  void CapsWarning(bool show);
  void PlaceImeWindows();
  void Measure(const FrameMeasureMsg* m) const;
  void Layout();

  // The display text: the text, the hint, or stars for a password.
  void DisplayText(TArray<char16_t>* out) const {
    out->SetCount(0);
    if (HintShown()) {
      out->Assign(Hint(), Length(Hint()));
    } else if (m_styles & CTL_EDIT_STYLE_PASSWORD) {
      for (u32 i = 0; i < Len(); ++i)
        out->Push(u'*');
    } else {
      out->Assign(m_text.Ptr(), Len());
    }
    out->Push(u'\0');
  }
  // Width of the first count characters of a display text.
  float Width(const TArray<char16_t>& display, u32 count) const {
    if (!count)
      return 0;
    float size[2];
    const float rect[4] = {0, 0, 1e6f, 1e6f};
    FrameMeasureText(size, m_frameId, display.Ptr(), count, rect, LAYOUT_SINGLE_LINE,
                     FrameGetTextStyle(m_frameId), 0, nullptr);
    return size[0];
  }
  // The character boundary nearest to x (text coordinates).
  u32 Nearest(const TArray<char16_t>& display, float x) const {
    const u32 n = display.Count() - 1;
    u32 lo = 0, hi = n;
    while (lo < hi) {  // the first boundary at or right of x
      u32 mid = (lo + hi) / 2;
      if (Width(display, mid) < x)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo > 0 && x - Width(display, lo - 1) < Width(display, lo) - x)
      return lo - 1;
    return lo;
  }
  u32 WordStartBefore(u32 i) const {
    while (i > 0 && IsBlank(m_text[i - 1]))
      --i;
    while (i > 0 && !IsBlank(m_text[i - 1]))
      --i;
    return i;
  }
  u32 NextWordStart(u32 i) const {
    while (i < Len() && !IsBlank(m_text[i]))
      ++i;
    while (i < Len() && IsBlank(m_text[i]))
      ++i;
    return i;
  }

  u32 m_frameId;
  u32 m_styles;
  u32 m_cursor = 0;
  u32 m_term = 0;
  TArray<CtlEditClause> m_clauses{21};
  bool m_composing = false;
  bool m_imeOn = false;
  bool m_selectionFromComposition = false;
  u32 m_imeIndicator = 0;
  u32 m_imeState = 0;
  float m_caretPoint[2] = {0, 0};
  float m_scrollOffset = 0;
  u32 m_maxChars = MAX_CHARS_DEFAULT;
  bool m_readOnly = false;
  TArray<char16_t> m_text{128};
  TArray<char16_t> m_hint{128};
  s32 m_hintStart = -1;
  TArray<u32> m_marks{64};
  float m_pressPoint[2] = {0, 0};
};

// The child classes the edit makes (message 81, preset to the defaults).
CtlEditChildClasses ChildClasses(u32 frameId);
// The multi-line kind (style 0x80000).
CEdit* CreateMultiLine(u32 frameId, u32 styles);

}  // namespace IEdit
