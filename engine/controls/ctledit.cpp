// The edit control: everything both kinds share, and the single-line kind.
#include "engine/controls/ctledit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/ime/imeinput.h"
#include "base/os/win32/osreg.h"
#include "base/rtl/array.h"
#include "base/rtl/char.h"
#include "engine/controls/ctleditpriv.h"
#include "engine/controls/ctlime.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/event/event.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"

namespace IEdit {

s32 CEdit::Filter(char16_t c, char16_t before, char16_t after) const {
  const bool multiline = m_styles & CTL_EDIT_STYLE_MULTILINE;
  if ((c < 32 || c == 127) && !(c == u'\n' && multiline))
    c = u' ';
  switch (m_styles & CASE_MASK) {
    case CTL_EDIT_STYLE_LOWER:
      if (c >= u'A' && c <= u'Z')
        c = char16_t(c + 32);
      break;
    case CTL_EDIT_STYLE_UPPER:
      if (c >= u'a' && c <= u'z')
        c = char16_t(c - 32);
      break;
    case CTL_EDIT_STYLE_WORD_CASE:
      if (before == 0 || IsBlank(before)) {
        if (c >= u'a' && c <= u'z')
          c = char16_t(c - 32);
      } else if (c >= u'A' && c <= u'Z') {
        c = char16_t(c + 32);
      }
      break;
  }
  if (!(m_styles & FILTER_STYLES))
    return c;
  if ((m_styles & CTL_EDIT_STYLE_NO_LINE_FEED) && c == u'\n')
    return -1;
  if ((m_styles & CTL_EDIT_STYLE_NO_WHITESPACE) && IsBlank(c))
    return -1;
  if ((m_styles & CTL_EDIT_STYLE_MULTIWORD) && IsBlank(c)) {
    if (before == 0 || IsBlank(before) || IsBlank(after))
      return -1;
    c = u' ';
  }
  if (m_styles & (CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_NUMERIC)) {
    const bool digit = c >= u'0' && c <= u'9';
    if (!(digit && (m_styles & CTL_EDIT_STYLE_NUMERIC)) &&
        !(CharIsNameLetter(c) && (m_styles & CTL_EDIT_STYLE_ALPHA)) &&
        !((m_styles & CTL_EDIT_STYLE_MULTIWORD) && c == u' '))
      return -1;
  }
  return c;
}

void CEdit::ShownFocus(u32 displayLen, u32* cursorOut, u32* termOut, bool* blinking) const {
  u32 cursor = m_cursor, term = m_term;
  *blinking = false;
  if (HintShown()) {
    cursor = term = 0;
    if (Focused())
      cursor = displayLen;
  } else if (m_composing) {
    if (m_selectionFromComposition) {
      *blinking = true;
    } else {
      bool found = false;
      for (const CtlEditClause& c : m_clauses) {
        if (c.attribute == 1 || c.attribute == 3) {
          if (!found)
            cursor = c.min;
          term = c.max;
          found = true;
        }
      }
    }
  }
  *cursorOut = std::min(cursor, displayLen);
  *termOut = std::min(term, displayLen);
}

void CEdit::CleanUp(bool asEdit, bool tellIme) {
  bool changed = false;
  const bool filter = asEdit ? (m_styles & (CTL_EDIT_STYLE_LOWER | CTL_EDIT_STYLE_UPPER |
                                            CTL_EDIT_STYLE_MULTIWORD)) != 0
                             : true;
  if (filter && !m_composing) {
    for (u32 i = 0; i < Len();) {
      const char16_t before = i ? m_text[i - 1] : 0;
      const char16_t after = m_text[i + 1];
      const s32 c = Filter(m_text[i], before, after);
      if (c < 0) {
        m_text.RemoveAt(i);
        if (m_cursor > i)
          --m_cursor;
        if (m_term > i)
          --m_term;
        changed = true;
        continue;
      }
      if (char16_t(c) != m_text[i]) {
        m_text[i] = char16_t(c);
        changed = true;
      }
      ++i;
    }
  }
  const u32 count = m_text.Count() - (m_composing ? SelHi() - SelLo() : 0);
  if (count > m_maxChars) {
    m_text.SetCount(m_maxChars);
    m_text[m_maxChars - 1] = u'\0';
    m_cursor = std::min(m_cursor, Len());
    m_term = std::min(m_term, Len());
    changed = true;
  }
  ASSERTMSG(m_composing || m_text.Count() <= m_maxChars, "m_text.Count() <= m_maxCharCount");
  if (changed || tellIme)
    TellIme();
}

void CEdit::Character(char16_t c) {
  if (m_readOnly)
    return;
  if (m_styles & CTL_EDIT_STYLE_PASSWORD)
    CapsWarning(false);
  if (Room() <= 0)
    return;
  const char16_t before = m_cursor ? m_text[m_cursor - 1] : 0;
  const char16_t after = m_text[SelHi()];
  const s32 filtered = Filter(c, before, after);
  if (filtered < 0)
    return;
  CompleteComposition();
  DeleteSelection();
  ASSERTMSG(Len() + 1 < m_maxChars, "(sourceLen + 1) < maxCharCount");
  const char16_t ch = char16_t(filtered);
  Insert(&ch, 1);
  CleanUp(true, false);
  Redraw();
  Notify(CTL_EDIT_NOTIFY_CHANGED);
}

bool CEdit::Copy() const {
  if (m_styles & CTL_EDIT_STYLE_PASSWORD)
    return false;
  if (HintShown()) {
    ClipboardSetText(Hint());
    return true;
  }
  if (!HasSelection())
    return false;
  TArray<char16_t> part;
  part.Assign(m_text.Ptr() + SelLo(), SelHi() - SelLo());
  part.Push(u'\0');
  ClipboardSetText(part.Ptr());
  return true;
}

bool CEdit::Paste() {
  if (m_readOnly || (m_styles & CTL_EDIT_STYLE_NO_PASTE))
    return false;
  CompleteComposition();
  const s32 room = Room();
  if (room <= 0)
    return false;
  TArray<char16_t> clip;
  ClipboardGetText(&clip, u32(room) + 1);
  const u32 count = clip.Count() ? Length(clip.Ptr()) : 0;
  if (!count)
    return false;
  DeleteSelection();
  ASSERTMSG(Len() + count < m_maxChars, "(sourceLen + insertLen) < maxCharCount");
  Insert(clip.Ptr(), count);
  CleanUp(false, true);
  Redraw();
  return true;
}

void CEdit::KeyDown(const FrameKeyMsg* key) {
  if (key->modifiers & CTL_MODIFIER_ALT)
    return;
  const bool ctrl = key->modifiers & CTL_MODIFIER_CTRL;
  const bool shift = key->modifiers & CTL_MODIFIER_SHIFT;
  const u32 frameId = m_frameId;
  bool moved = false;
  switch (key->key) {
    case KEY_CAPS_LOCK:
      CapsWarning(FrameIsKeyToggled(KEY_CAPS_LOCK));
      Redraw();
      return;
    case CTL_KEY_ESCAPE:
      Notify(CTL_EDIT_NOTIFY_ESCAPE);
      return;
    case 18:  // Backspace
    case 19:  // Delete
      if (m_readOnly)
        return;
      if (HasSelection()) {
        DeleteSelection();
      } else if (key->key == 18 && m_cursor > 0) {
        m_text.RemoveAt(--m_cursor);
        m_term = m_cursor;
      } else if (key->key == 19 && m_cursor < Len()) {
        m_text.RemoveAt(m_cursor);
      }
      CleanUp(true, true);
      Redraw();
      Notify(CTL_EDIT_NOTIFY_CHANGED);
      return;
    case 20:
    case 105:
      Notify(CTL_EDIT_NOTIFY_ENTER);
      return;
    case CTL_KEY_TAB:
      Notify(CTL_EDIT_NOTIFY_TAB);
      return;
    case 23:
      m_cursor = Len();
      moved = true;
      break;
    case 24:
      m_cursor = 0;
      moved = true;
      break;
    case 29:
      if (ctrl)
        m_cursor = WordStartBefore(m_cursor);
      else if (HasSelection() && !shift)
        m_cursor = SelLo();
      else if (m_cursor > 0)
        --m_cursor;
      moved = true;
      break;
    case 30:
      if (ctrl)
        m_cursor = NextWordStart(m_cursor);
      else if (HasSelection() && !shift)
        m_cursor = SelHi();
      else if (m_cursor < Len())
        ++m_cursor;
      moved = true;
      break;
    case 65:
      if (!ctrl)
        return;
      m_cursor = Len();
      m_term = 0;
      TellImeSelection();
      Redraw();
      return;
    case 67:
      if (ctrl)
        Copy();
      return;
    case 86:
      if (ctrl && Paste() && FrameIsValid(frameId))
        Notify(CTL_EDIT_NOTIFY_CHANGED);
      return;
    case 88:
      if (ctrl && !m_readOnly && Copy()) {
        DeleteSelection();
        CleanUp(true, true);
        Redraw();
        Notify(CTL_EDIT_NOTIFY_CHANGED);
      }
      return;
    default:
      return;
  }
  if (moved) {
    if (!shift)
      m_term = m_cursor;
    TellImeSelection();
    Redraw();
  }
}

void CEdit::MouseDown(const FrameMouseMsg* mouse) {
  if (m_composing) {
    CompleteComposition();
    return;
  }
  if (mouse->button != 0)
    return;
  m_pressPoint[0] = mouse->x;
  m_pressPoint[1] = mouse->y;
  if (mouse->doubleClick & 1) {
    u32 start = m_cursor;
    while (start > 0 && !IsBlank(m_text[start - 1]))
      --start;
    m_term = start;
    m_cursor = NextWordStart(m_cursor);
  } else {
    const float point[2] = {mouse->x, mouse->y};
    HitTest(point);
    if (!(mouse->modifiers & CTL_MODIFIER_SHIFT))
      m_term = m_cursor;
  }
  Redraw();
  TellImeSelection();
}

bool CEdit::HitTest(const float point[2]) {
  if (HintShown()) {
    m_cursor = 0;
    return true;
  }
  TArray<char16_t> display;
  DisplayText(&display);
  float client[4];
  FrameGetClientRect(client, m_frameId);
  const float fieldWidth = client[2] - client[0];
  const float x = point[0] - m_scrollOffset;
  if (x <= 0)
    m_cursor = 0;
  else if (point[0] >= fieldWidth)
    m_cursor = Len();
  else
    m_cursor = std::min(Nearest(display, x), Len());
  return true;
}

void CEdit::SetText(const char16_t* text) {
  m_text.Assign(text, Length(text));
  m_text.Push(u'\0');
  m_cursor = m_term = Len();
  m_clauses.SetCount(0);
  CleanUp(false, true);
  Redraw();
  FrameUpdateLayout(m_frameId);
}

void CEdit::Created() {
  const float zero[2] = {0, 0};
  FrameSetScrollOffset(m_frameId, zero);
}

void CEdit::CapsWarning(bool show) {
  if (!(m_styles & CTL_EDIT_STYLE_PASSWORD))
    return;
  u32 child = FrameGetChild(m_frameId, CTL_EDIT_CHILD_CAPS);
  if (show && !child && Focused()) {
    CtlEditCapsWarning warning = {nullptr, nullptr};
    FrameSendMessage(m_frameId, CTL_EDIT_MSG_CAPS_WARNING, nullptr, &warning);
    if (!warning.codedText)
      return;
    child = FrameCreate(m_frameId, FRAME_STYLE_POPUP | FRAME_STYLE_PARENT_RELAYOUT,
                        CTL_EDIT_CHILD_CAPS, &CtlTextProc,
                        const_cast<char16_t*>(warning.codedText), nullptr);
    if (warning.proc)
      FrameAddClass(child, warning.proc, 0);
    FrameSetOpacity(child, 0);
  }
  if (!child)
    return;
  if (show && Focused())
    FrameFadeOpacity(child, 0, 1, FADE_SECONDS, FRAME_FADE_FROM_CURRENT);
  else
    FrameFadeOpacity(child, 1, 0, FADE_SECONDS, FRAME_FADE_FROM_CURRENT);
}

void CEdit::ImeOff(bool notify) {
  if (!m_imeOn)
    return;
  if (m_composing) {
    WindowOp(WINDOW_OP_CANCEL);
    m_composing = false;
  }
  m_clauses.SetCount(0);
  if (u32 child = FrameGetChild(m_frameId, CTL_EDIT_CHILD_CANDIDATES))
    FrameDestroy(child);
  WindowOp(WINDOW_OP_CANDIDATES_CLOSED);
  if (u32 child = FrameGetChild(m_frameId, CTL_EDIT_CHILD_READING))
    FrameDestroy(child);
  WindowOp(WINDOW_OP_IME_OFF);
  m_imeOn = false;
  const u32 cleared[3] = {0, 0, 0};
  EventSetImeStatus(cleared);
  m_imeIndicator = 0;
  Redraw();
  if (notify)
    Notify(CTL_EDIT_NOTIFY_CHANGED);
}

void CEdit::Focus(bool gained) {
  const u32 frameId = m_frameId;
  if (gained) {
    s_imeEdit = frameId;
    CapsWarning(FrameIsKeyToggled(KEY_CAPS_LOCK));
    if (!m_readOnly && !(m_styles & CTL_EDIT_STYLE_KEEP_SELECTION)) {
      m_term = 0;
      m_cursor = Len();
    }
    Redraw();
    Notify(CTL_EDIT_NOTIFY_FOCUS_IN);
    if (!FrameIsValid(frameId))
      return;
    if (m_styles & CTL_EDIT_STYLE_ENABLE_IME) {
      if (!m_imeOn) {
        WindowOp(WINDOW_OP_IME_ON);
        m_imeOn = true;
        const u32 status[3] = {0, m_imeIndicator, m_imeState};
        EventSetImeStatus(status);
      }
      TellIme();
    }
    return;
  }
  if (s_imeEdit == frameId)
    s_imeEdit = 0;
  if (m_styles & CTL_EDIT_STYLE_PASSWORD)
    CapsWarning(false);
  ImeOff(true);
  if (!FrameIsValid(frameId))
    return;
  if (!(m_styles & CTL_EDIT_STYLE_KEEP_SELECTION))
    m_term = m_cursor;
  Redraw();
  Notify(CTL_EDIT_NOTIFY_FOCUS_OUT);
}

void CEdit::Composition(const FrameImeCompositionMsg* m) {
  if (m_readOnly || !m_imeIndicator)
    return;
  const u32 length = m->text ? m->length : 0;
  m_text.Assign(m->text ? m->text : u"", length);
  m_text.Push(u'\0');
  m_cursor = std::min(m->words[0], Len());
  m_term = std::min(m->words[1], Len());
  m_composing = m->words[3] != 0;
  m_selectionFromComposition = m->words[4] != 0;
  m_clauses.SetCount(0);
  if (m->clauses) {
    // The clause words come from the input method's record, which need not
    // be aligned for 32-bit reads.
    const auto* clauses = static_cast<const u8*>(m->clauses);
    for (u32 i = 0; i < m->clauseCount; ++i) {
      u32 words[3];
      std::memcpy(words, clauses + 12ull * i, sizeof(words));
      m_clauses.Push({words[0], words[1], words[2]});
    }
  }
  CleanUp(true, false);
  Redraw();
  Notify(CTL_EDIT_NOTIFY_CHANGED);
}

void CEdit::Measure(const FrameMeasureMsg* m) const {
  TArray<char16_t> display;
  DisplayText(&display);
  const float line = FrameGetLineHeight(m_frameId);
  if (display.Count() <= 1) {
    m->outDims[0] = m->outDims[1] = line;
    return;
  }
  const float rect[4] = {0, 0, m->availWidth, m->availHeight};
  FrameMeasureText(m->outDims, m_frameId, display.Ptr(), display.Count() - 1, rect,
                   LAYOUT_SINGLE_LINE, FrameGetTextStyle(m_frameId), 0, nullptr);
}

void CEdit::PlaceImeWindows() {
  float client[4];
  FrameGetClientRect(client, m_frameId);
  float x = std::max(m_caretPoint[0], 0.0f);
  for (u32 childId : {CTL_EDIT_CHILD_CANDIDATES, CTL_EDIT_CHILD_READING}) {
    const u32 child = FrameGetChild(m_frameId, childId);
    if (!child)
      continue;
    float size[2];
    FrameMeasureDefault(size, child);
    const float pos[2] = {x, m_caretPoint[1] - size[1]};
    FrameSetRect(child, pos, size);
    x += size[0];
  }
  if (Served() && (m_styles & CTL_EDIT_STYLE_ENABLE_IME)) {
    float screen[2];
    FrameConvertPoint(screen, m_frameId, m_caretPoint, 0);
    const float scale = FrameGetUnitScale();
    float dims[2];
    FrameGetScreenDims(dims);
    const s32 left = s32(std::lround(screen[0] * scale));
    const s32 bottom = s32(std::lround((dims[1] - screen[1]) * scale));
    const s32 top = s32(std::lround((dims[1] - screen[1] - FrameGetLineHeight(m_frameId)) * scale));
    ImeSetEditRect(left, top, left + 1, bottom);
  }
}

void CEdit::Layout() {
  float client[4];
  FrameGetClientRect(client, m_frameId);
  if (u32 caps = FrameGetChild(m_frameId, CTL_EDIT_CHILD_CAPS)) {
    float size[2];
    const float avail[2] = {200, 0};
    FrameMeasure(size, caps, avail);
    const float width = client[2] - client[0], height = client[3] - client[1];
    const float pos[2] = {width - 16 - size[0], height - size[1]};
    FrameSetRect(caps, pos, size);
  }
  PlaceImeWindows();
}

void CEdit::Draw(const FramePaintDoneMsg* done) {
  const u32 frameId = m_frameId;
  const float width = done->width, height = done->height;
  TArray<char16_t> display;
  DisplayText(&display);
  const u32 displayLen = display.Count() - 1;
  const float line = FrameGetLineHeight(frameId);

  // 1. What shows of the focus.
  u32 cursor, term;
  bool blinking;
  ShownFocus(displayLen, &cursor, &term, &blinking);
  const bool hint = HintShown();
  const bool caret = !m_readOnly && cursor == term && !hint && Focused();

  // 2, 3. The scroll offset.
  const float indicator = m_imeIndicator ? 1.2f * line : 0;
  const float textWidth = Width(display, displayLen);
  float offset = m_scrollOffset;
  if (textWidth < width - indicator) {
    offset = indicator;
  } else {
    auto bring = [&](u32 index, bool floorLeft) {
      const float pos = offset + Width(display, index);
      if (pos > width)
        offset -= SCROLL_STEP * std::ceil((pos - width) / SCROLL_STEP);
      else if (pos < 0)
        offset += SCROLL_STEP * (floorLeft ? std::floor(-pos / SCROLL_STEP)
                                           : std::ceil(-pos / SCROLL_STEP));
    };
    bring(term, true);
    bring(cursor, false);
    offset = std::max(offset, width - textWidth);
    offset = std::min(offset, indicator);
  }
  m_scrollOffset = offset;

  if (done->invalidLayers & (1u << FRAME_LAYER_TEXT)) {
    const float rect[4] = {offset, 0, std::max(width, offset + textWidth + 1), height};
    FrameSendTextMessage(frameId, CTL_EDIT_MSG_DRAW_TEXT, display.Ptr(), displayLen, rect, 20, 0,
                         0, 0, nullptr);
    if (!FrameIsValid(frameId))
      return;
  }
  auto xOf = [&](u32 index) { return offset + Width(display, index); };
  if (cursor != term) {
    const u32 layer = blinking ? 7 : 8;
    if (done->invalidLayers & (1u << layer)) {
      const float a = std::clamp(xOf(std::min(cursor, term)), 0.0f, width);
      const float b = std::clamp(xOf(std::max(cursor, term)), 0.0f, width);
      const float rect[4] = {a, 0, b, height};
      if (b > a)
        FrameSendContentMessage(frameId, CTL_EDIT_PAINT_SELECTION, 0, rect, layer, nullptr);
    }
  }
  const float unit = 1 / std::max(FrameGetUnitScale(), 1e-6f);
  const float cursorX = xOf(cursor);
  m_caretPoint[0] = cursorX;
  m_caretPoint[1] = 0;
  if (caret && (done->invalidLayers & (1u << FRAME_LAYER_CARET)) && FrameIsValid(frameId)) {
    float left = cursorX - unit, right = cursorX + unit;
    if (left < 0) {
      left += unit;
      right += unit;
    } else if (right > width) {
      left -= unit;
      right -= unit;
    }
    const float rect[4] = {left, 0, right, height};
    FrameSendContentMessage(frameId, CTL_EDIT_PAINT_CARET, 0, rect, FRAME_LAYER_CARET, nullptr);
  }
  if (m_imeIndicator && (done->invalidLayers & 0x200) && FrameIsValid(frameId)) {
    const float side = std::max(16 * unit, line);
    const float rect[4] = {0, (height - side) / 2, side, (height + side) / 2};
    FrameSendContentMessage(frameId, CTL_EDIT_PAINT_INDICATOR, 0, rect, 9, nullptr);
    PlaceImeWindows();
  }
  if ((done->invalidLayers & 0x10) && FrameIsValid(frameId) && !hint) {
    const u32 n = std::min(m_marks.Count(), displayLen);
    for (u32 i = 0; i < n;) {
      u32 j = i + 1;
      while (j < n && m_marks[j] == m_marks[i])
        ++j;
      if (m_marks[i]) {
        const float rect[4] = {xOf(i), 0, xOf(j), height};
        FrameSendContentMessage(frameId, m_marks[i] + 2, 0, rect, 4, nullptr);
      }
      i = j;
    }
    for (const CtlEditClause& c : m_clauses) {
      const u32 lo = std::min(c.min, displayLen), hi = std::min(c.max, displayLen);
      const float rect[4] = {xOf(lo), 0, xOf(hi), height};
      FrameSendContentMessage(frameId, c.attribute + 5, 0, rect, 4, nullptr);
    }
  }
  PlaceImeWindows();
}

CtlEditChildClasses ChildClasses(u32 frameId) {
  CtlEditChildClasses classes = {&CtlImeCandProc, &CtlImeReadingProc, &CtlScrollProc};
  FrameSendMessage(frameId, CTL_EDIT_MSG_CHILD_CLASSES, nullptr, &classes);
  return classes;
}

}  // namespace IEdit

// Named after the file: the library's files compile in batches.
namespace ctledit_impl {

using namespace IEdit;

u32 PaintColour(u32 type, bool focusedWritable) {
  switch (type) {
    case 0: return focusedWritable ? CTL_EDIT_COLOR_FOCUSED : CTL_EDIT_COLOR_BACKGROUND;
    case 1: return CTL_EDIT_COLOR_CARET;
    case 3:
    case 9: return 0x80FA3232;
    case 5: return 0x80C8C832;
    case 6: return 0xFF64C864;
    case 7: return 0x8064C864;
    case 8: return 0xFF32C8C8;
    case 10: return 0x4032C8C8;
    case 11: return 0x40C8C832;
    case 13: return CTL_EDIT_COLOR_SELECTION;
  }
  return 0;
}

CEdit* EditOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CEdit*>(*hdr->param) : nullptr;
}

void Handle(const FrameMsgHeader* hdr, CEdit* e, void* msg, void* param) {
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CHAR:
      e->Character(char16_t(static_cast<const FrameKeyMsg*>(msg)->key));
      break;
    case FRAME_MSG_PAINT_DONE:
      e->Draw(static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case FRAME_MSG_CREATED:
      e->Created();
      break;
    case FRAME_MSG_GET_BORDERS:
      if (float* b = static_cast<float*>(param))
        b[0] = b[1] = b[2] = b[3] = 4;
      break;
    case FRAME_MSG_IME_CAND_OPEN:
    case FRAME_MSG_IME_CAND_CHANGE: {
      if (!msg)
        break;
      u32 child = FrameGetChild(frameId, CTL_EDIT_CHILD_CANDIDATES);
      if (!child && hdr->msgId == FRAME_MSG_IME_CAND_CHANGE)
        child = FrameCreate(frameId, FRAME_STYLE_POPUP | FRAME_STYLE_PARENT_RELAYOUT,
                            CTL_EDIT_CHILD_CANDIDATES, ChildClasses(frameId).candidates, nullptr,
                            nullptr);
      if (child) {
        const auto* m = static_cast<const FrameImeCandidateMsg*>(msg);
        CtlImeCandidates r = {m->words[0], m->words[1], m->words[2], s32(m->words[3]),
                              m->words[4], m->words[5], m->words[6], m->words[7],
                              static_cast<const char16_t*>(m->data)};
        FrameSendMessage(child, CTL_IME_MSG_SHOW, &r, nullptr);
        e->PlaceImeWindows();
      }
      break;
    }
    case FRAME_MSG_IME_CAND_CLOSE:
      if (u32 child = FrameGetChild(frameId, CTL_EDIT_CHILD_CANDIDATES))
        FrameDestroy(child);
      break;
    case FRAME_MSG_IME_STATE_CHANGED: {
      const auto* m = static_cast<const FrameImeStateMsg*>(msg);
      if (m && (m->indicator != e->m_imeIndicator || m->language != e->m_imeState)) {
        e->m_imeIndicator = m->indicator;
        e->m_imeState = m->language;
        e->Redraw();
        FrameUpdateLayout(frameId);
      }
      break;
    }
    case FRAME_MSG_IME_READING_CLOSE:
      if (u32 child = FrameGetChild(frameId, CTL_EDIT_CHILD_READING))
        FrameDestroy(child);
      break;
    case FRAME_MSG_IME_READING: {
      if (!msg)
        break;
      u32 child = FrameGetChild(frameId, CTL_EDIT_CHILD_READING);
      if (!child)
        child = FrameCreate(frameId, FRAME_STYLE_POPUP | FRAME_STYLE_PARENT_RELAYOUT,
                            CTL_EDIT_CHILD_READING, ChildClasses(frameId).reading, nullptr,
                            nullptr);
      const auto* m = static_cast<const FrameImeReadingMsg*>(msg);
      CtlImeReading r = {m->words[0], m->words[1], s32(m->words[2]), m->words[3],
                         static_cast<const char16_t*>(m->data)};
      FrameSendMessage(child, CTL_IME_MSG_SHOW, &r, nullptr);
      e->PlaceImeWindows();
      break;
    }
    case FRAME_MSG_IME_SELECTION: {
      const auto* m = static_cast<const FrameImeSelectionMsg*>(msg);
      e->m_cursor = std::min(m->words[0], e->Len());
      e->m_term = std::min(m->words[2] == m->words[0] ? m->words[1] : m->words[2], e->Len());
      e->Redraw();
      break;
    }
    case FRAME_MSG_IME_COMPOSITION:
      e->Composition(static_cast<const FrameImeCompositionMsg*>(msg));
      break;
    case FRAME_MSG_KEY_DOWN:
      e->KeyDown(static_cast<const FrameKeyMsg*>(msg));
      break;
    case FRAME_MSG_FOCUS:
      e->Focus(FrameMsgValueOf(msg) != 0);
      break;
    case FRAME_MSG_MOUSE_DOWN:
      e->MouseDown(static_cast<const FrameMouseMsg*>(msg));
      break;
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!(m->buttonState & 1) || e->m_composing)
        break;
      const float dx = m->x - e->m_pressPoint[0], dy = m->y - e->m_pressPoint[1];
      const float point[2] = {m->x, m->y};
      if (dx * dx + dy * dy > 1.1920929e-7f && e->HitTest(point)) {
        e->Redraw();
        e->TellImeSelection();
      }
      break;
    }
    case FRAME_MSG_WHEEL:
      e->Wheel(static_cast<const FrameMouseMsg*>(msg));
      break;
    case FRAME_MSG_NOTIFY:
      e->ChildNotify(static_cast<const FrameNotifyRecord*>(msg));
      break;
    case FRAME_MSG_LAYOUT:
      e->Layout();
      break;
    case FRAME_MSG_MEASURE:
      e->Measure(static_cast<const FrameMeasureMsg*>(msg));
      break;
    case FRAME_MSG_TEXT_STYLE:
      e->Redraw();
      FrameUpdateLayout(frameId);
      break;
    case FRAME_MSG_TEXT_READY: {
      const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
      if (ready->requestId != 0 || !e->m_hint.Count())
        break;
      e->m_hint.SetCount(Length(e->m_hint.Ptr()) + 1);
      e->m_hintStart = s32(e->m_hint.Count());
      const char16_t* text = ready->text ? ready->text : u"";
      e->m_hint.AppendRun(text, Length(text) + 1);
      if (!e->Len())
        e->Redraw();
      break;
    }
    case FRAME_MSG_LANGUAGE:
      if (e->m_hint.Count()) {
        e->m_hint.SetCount(Length(e->m_hint.Ptr()) + 1);
        e->m_hintStart = -1;
        FrameTextLoad(frameId, e->m_hint.Ptr(), 0);
      }
      break;
    case CTL_EDIT_MSG_GET_READ_ONLY:
      ASSERTMSG(param, "readOnly");
      if (param)
        *static_cast<u32*>(param) = e->m_readOnly;
      break;
    case CTL_EDIT_MSG_GET_TEXT: {
      auto* out = static_cast<char16_t*>(param);
      ASSERTMSG(out, "text");
      const u32 max = FrameMsgValueOf(msg);
      if (!out || !max)
        break;
      u32 n = std::min(e->Len(), max - 1);
      if ((e->m_styles & CTL_EDIT_STYLE_MULTIWORD) && n && IsBlank(e->m_text[n - 1]))
        --n;
      std::copy(e->m_text.Ptr(), e->m_text.Ptr() + n, out);
      out[n] = u'\0';
      break;
    }
    case CTL_EDIT_MSG_GET_LENGTH: {
      ASSERTMSG(param, "textLen");
      if (!param)
        break;
      u32 n = e->Len();
      if ((e->m_styles & CTL_EDIT_STYLE_MULTIWORD) && n && IsBlank(e->m_text[n - 1]))
        --n;
      *static_cast<u32*>(param) = n;
      break;
    }
    case CTL_EDIT_MSG_SET_MARKS: {
      const auto* m = static_cast<const CtlEditMarks*>(msg);
      if (!m)
        break;
      if (m->count == e->m_marks.Count() &&
          (!m->count || std::equal(m->marks, m->marks + m->count, e->m_marks.Ptr())))
        break;
      if (m->count)
        e->m_marks.Assign(m->marks, m->count);
      else
        e->m_marks.SetCount(0);
      e->Redraw();
      break;
    }
    case CTL_EDIT_MSG_SET_MAX: {
      const u32 max = FrameMsgValueOf(msg);
      ASSERTMSG(max >= 1, "charCount >= 1");
      if (max < 1)
        break;
      e->m_maxChars = max;
      e->CleanUp(false, false);
      e->Redraw();
      break;
    }
    case CTL_EDIT_MSG_SET_READ_ONLY:
      e->m_readOnly = FrameMsgValueOf(msg) != 0;
      e->CompleteComposition();
      e->Redraw();
      break;
    case CTL_EDIT_MSG_SET_HINT: {
      const auto* coded = static_cast<const char16_t*>(msg);
      e->m_hintStart = -1;
      if (coded && *coded) {
        e->m_hint.Assign(coded, Length(coded) + 1);
        FrameTextLoad(frameId, e->m_hint.Ptr(), 0);
        FrameRegisterMessage(frameId, FRAME_MSG_LANGUAGE);
      } else {
        e->m_hint.SetCount(0);
      }
      e->Redraw();
      break;
    }
    case CTL_EDIT_MSG_SET_SELECTION: {
      const auto* s = static_cast<const CtlEditSelection*>(msg);
      ASSERTMSG(s->cursorIndex < e->m_text.Count(), "selection.cursorIndex < m_text.Count()");
      ASSERTMSG(s->selectionTermIndex < e->m_text.Count(),
                "selection.selectionTermIndex < m_text.Count()");
      if (s->cursorIndex >= e->m_text.Count() || s->selectionTermIndex >= e->m_text.Count())
        break;
      e->m_cursor = s->cursorIndex;
      e->m_term = s->selectionTermIndex;
      e->Redraw();
      e->TellImeSelection();
      break;
    }
    case CTL_EDIT_MSG_SET_TEXT:
      if (msg)
        e->SetText(static_cast<const char16_t*>(msg));
      break;
    case CTL_EDIT_MSG_DRAW_TEXT: {
      FrameAddTextContentFromRecord(frameId, *static_cast<const FrameTextLayoutRecord*>(msg));
      break;
    }
  }
}

}  // namespace ctledit_impl

u32 CtlEditProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctledit_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      const u32 styles = *info->styles;
      ASSERTMSG(!((styles & CTL_EDIT_STYLE_ENABLE_IME) && (styles & CTL_EDIT_STYLE_PASSWORD)),
                "!(styles & CTL_EDIT_STYLE_ENABLE_IME) || !(styles & CTL_EDIT_STYLE_PASSWORD)");
      ASSERTMSG(!(styles & CTL_EDIT_STYLE_MULTIWORD) ||
                    (styles & (CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_NUMERIC)),
                "!(styles & CTL_EDIT_STYLE_MULTIWORD) || (styles & (CTL_EDIT_STYLE_ALPHA | "
                "CTL_EDIT_STYLE_NUMERIC))");
      ASSERTMSG(!(styles & CTL_EDIT_STYLE_MULTIWORD) || !(styles & CTL_EDIT_STYLE_NO_WHITESPACE),
                "!(styles & CTL_EDIT_STYLE_MULTIWORD) || !(styles & CTL_EDIT_STYLE_NO_WHITESPACE)");
      *info->styles |= CTL_STYLE_TAB_STOP;
      *info->baseProc = &CtlDefProc;
      return 0;
    }
    case FRAME_MSG_CREATE:
      *hdr->param = reinterpret_cast<unsigned_ptr>(
          (hdr->styles & CTL_EDIT_STYLE_MULTILINE) ? CreateMultiLine(hdr->frameId, hdr->styles)
                                                   : new CEdit(hdr->frameId, hdr->styles));
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      if (s_imeEdit == hdr->frameId)
        s_imeEdit = 0;
      delete EditOf(hdr);
      *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      ASSERTMSG(paint->word1 != 2, "paint.type != 2");
      const bool focusedWritable = FrameHasFocus(hdr->frameId) && !CtlEditIsReadOnly(hdr->frameId);
      if (u32 colour = PaintColour(paint->word1, focusedWritable)) {
        if (paint->word1 == 0) {
          const float inset[4] = {paint->rect[0] + 1, paint->rect[1] + 1, paint->rect[2] - 1,
                                  paint->rect[3] - 1};
          CtlAddFlatQuad(hdr->frameId, inset, colour, paint->layer, paint->outModel);
        } else {
          CtlAddFlatQuad(hdr->frameId, paint->rect, colour, paint->layer, paint->outModel);
        }
      }
      return 0;
    }
  }
  if (CEdit* e = EditOf(hdr))
    Handle(hdr, e, msg, param);
  if (!FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

bool CtlEditIsReadOnly(u32 frameId) {
  u32 word = 0;
  FrameSendMessage(frameId, CTL_EDIT_MSG_GET_READ_ONLY, nullptr, &word);
  return word != 0;
}

void CtlEditGetText(u32 frameId, u32 maxChars, char16_t* buffer) {
  ASSERTMSG(buffer, "text");
  if (buffer)
    FrameSendMessage(frameId, CTL_EDIT_MSG_GET_TEXT, FrameMsgValue(maxChars), buffer);
}

u32 CtlEditGetLength(u32 frameId) {
  u32 word = 0;
  FrameSendMessage(frameId, CTL_EDIT_MSG_GET_LENGTH, nullptr, &word);
  return word;
}

void CtlEditSetSelection(u32 frameId, u32 cursorIndex, u32 selectionTermIndex) {
  CtlEditSelection selection = {cursorIndex, selectionTermIndex};
  FrameSendMessage(frameId, CTL_EDIT_MSG_SET_SELECTION, &selection, nullptr);
}

void CtlEditSetText(u32 frameId, const char16_t* text) {
  ASSERTMSG(text, "text");
  if (text)
    FrameSendMessage(frameId, CTL_EDIT_MSG_SET_TEXT, const_cast<char16_t*>(text), nullptr);
}
