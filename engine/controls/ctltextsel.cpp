// Selectable text.
#include "engine/controls/ctltextsel.h"

#include <algorithm>
#include <cstdio>

#include "base/os/errdump/ederror.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"

// Named after the file: the library's files compile in batches.
namespace ctltextsel_impl {

constexpr u32 LAYER_TEXT_MASK = 0x40;
constexpr u32 LAYOUT_SINGLE_LINE = 0x10;

u32 Length(const char16_t* text) {
  u32 n = 0;
  while (text[n])
    ++n;
  return n;
}

struct CTextSel {
  CTextSel() : text(128) {}
  u32 frameId = 0;
  bool selected = false;
  bool selectable = true;
  TArray<char16_t> text;
  s32 resolved = -1;
  u32 layoutFlags = 0;
  s32 prefix = -1;
  float prefixWidth = 0;

  const char16_t* Shown() const {
    return (resolved < 0 || !text.Count()) ? nullptr : text.Ptr() + resolved;
  }
  u32 ShownLength() const { return text.Count() - u32(resolved) - 1; }
  // The stored text up to its first terminator.
  bool Stores(const char16_t* other) const {
    if (!text.Count())
      return false;
    u32 n = Length(other);
    return n + 1 <= text.Count() && std::equal(other, other + n + 1, text.Ptr());
  }
};

CTextSel* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CTextSel*>(*hdr->param) : nullptr;
}

void ClearText(CTextSel* t) {
  if (!t->text.Count())
    return;
  t->text.Free();
  t->resolved = -1;
  FrameClearContentLayers(t->frameId, LAYER_TEXT_MASK);
  FrameUpdateLayout(t->frameId);
}

void DrawText(u32 frameId, const FrameTextLayoutRecord* r) {
  FrameAddTextContent(frameId, r->text, r->textStyle, r->rect, r->word1, FRAME_TEXT_STYLE_DEFAULT,
                      r->word2, FrameIsEnabled(frameId) ? 0 : CTL_TEXTSEL_TEXT_DISABLED,
                      reinterpret_cast<FrameTextParams*>(r->data),
                      static_cast<TArray<HGrModel>*>(r->outList), FRAME_LAYER_TEXT);
}

void DrawBackground(u32 frameId, const CTextSel* t, const FramePaintDoneMsg* done) {
  if (!(done->invalidLayers & 1) || !t->selectable)
    return;
  const bool over = FrameIsMouseOver(frameId);
  u32 colour = 0;
  if (t->selected)
    colour = over ? CTL_TEXTSEL_COLOR_SELECTED_HOVER : CTL_TEXTSEL_COLOR_SELECTED;
  else if (over)
    colour = CTL_TEXTSEL_COLOR_HOVER;
  if (colour)
    CtlAddFlatQuad(frameId, done->frameRect, colour, 0, nullptr);
}

void Paint(CTextSel* t, const FramePaintDoneMsg* done) {
  const u32 frameId = t->frameId;
  if (done->invalidLayers & LAYER_TEXT_MASK) {
    const float* c = done->clientRect;
    float left = c[0];
    if (t->prefix >= 0) {
      char digits[16];
      std::snprintf(digits, sizeof(digits), "%i", t->prefix);
      char16_t number[16];
      u32 n = 0;
      for (; digits[n]; ++n)
        number[n] = char16_t(digits[n]);
      number[n] = 0;
      const float right = std::min(c[0] + t->prefixWidth, c[2]);
      const float rect[4] = {c[0], c[1], right, c[3]};
      FrameSendTextMessage(frameId, CTL_TEXTSEL_MSG_DRAW_PREFIX, number, n, rect, t->layoutFlags,
                           0, 0, 0, nullptr);
      left = right;
      if (!FrameIsValid(frameId))
        return;
    }
    if (const char16_t* shown = t->Shown()) {
      const float rect[4] = {left, c[1], c[2], c[3]};
      FrameSendTextMessage(frameId, CTL_TEXTSEL_MSG_DRAW_TEXT, shown, t->ShownLength(), rect,
                           t->layoutFlags, 0, 0, 0, nullptr);
      if (!FrameIsValid(frameId))
        return;
    }
  }
  FrameSendMessage(frameId, CTL_TEXTSEL_MSG_DRAW_BACKGROUND, const_cast<FramePaintDoneMsg*>(done),
                   nullptr);
}

void Measure(u32 frameId, u32 styles, const CTextSel* t, const FrameMeasureMsg* m) {
  float size[2] = {0, 0};
  const float line = FrameGetLineHeight(frameId);
  if (const char16_t* shown = t->Shown()) {
    const float rect[4] = {0, 0, m->availWidth, m->availHeight};
    FrameMeasureText(size, frameId, shown, t->ShownLength(), rect, t->layoutFlags,
                     FrameGetTextStyle(frameId), 0, nullptr);
  } else if (styles & CTL_TEXTSEL_STYLE_SINGLE_LINE) {
    size[1] = std::min(line, m->availHeight);
  }
  if (t->prefix >= 0) {
    size[0] = std::min(size[0] + t->prefixWidth, m->availWidth);
    size[1] = std::min(std::max(size[1], line), m->availHeight);
  }
  m->outDims[0] = size[0];
  m->outDims[1] = size[1];
}

void Handle(const FrameMsgHeader* hdr, CTextSel* t, void* msg, void* param) {
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE:
      Paint(t, static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case FRAME_MSG_MEASURE:
      Measure(frameId, hdr->styles, t, static_cast<const FrameMeasureMsg*>(msg));
      break;
    case FRAME_MSG_GET_BORDERS:
      if (float* b = static_cast<float*>(param)) {
        b[0] = 1;
        b[1] = 0;
        b[2] = 1;
        b[3] = 2;
      }
      break;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->button != 0 || !t->selectable)
        break;
      if (!t->selected) {
        FrameNotify(frameId, CTL_TEXTSEL_NOTIFY_SELECT_ME, 0, 0);
        if (!FrameIsValid(frameId))
          break;
      }
      if (!(hdr->styles & CTL_TEXTSEL_STYLE_ACTIVATE_ON_CLICK))
        FrameNotify(frameId, CTL_TEXTSEL_NOTIFY_ACTIVATED, 0, reinterpret_cast<unsigned_ptr>(m));
      break;
    }
    case FRAME_MSG_CLICK: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->button == 0 && m->over && t->selectable &&
          (hdr->styles & CTL_TEXTSEL_STYLE_ACTIVATE_ON_CLICK))
        FrameNotify(frameId, CTL_TEXTSEL_NOTIFY_ACTIVATED, 0, reinterpret_cast<unsigned_ptr>(m));
      break;
    }
    case FRAME_MSG_MOUSE_MOVE:
      if (!t->selected && t->selectable && (hdr->styles & CTL_TEXTSEL_STYLE_SELECT_ON_HOVER))
        FrameNotify(frameId, CTL_TEXTSEL_NOTIFY_SELECT_ME, 0, 0);
      break;
    case FRAME_MSG_MOUSE_OVER:
      if (t->selectable)
        FrameClearContent(frameId);
      break;
    case FRAME_MSG_TEXT_READY:
      if (t->resolved != 0 && t->text.Count()) {
        const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
        t->resolved = s32(t->text.Count());
        const char16_t* decoded = ready->text ? ready->text : u"";
        t->text.AppendRun(decoded, Length(decoded) + 1);
        FrameClearContentLayers(frameId, LAYER_TEXT_MASK);
        FrameUpdateLayout(frameId);
        FrameNotify(frameId, CTL_TEXTSEL_NOTIFY_DECODED, ready->requestId, 0);
      }
      break;
    case FRAME_MSG_LANGUAGE:
      if (t->resolved != 0 && t->text.Count()) {
        if (t->resolved > 0)
          t->text.SetCount(u32(t->resolved));
        t->resolved = -1;
        FrameTextLoad(frameId, t->text.Ptr(), 0);
      }
      break;
    case FRAME_MSG_TEXT_STYLE:
      FrameClearContentLayers(frameId, LAYER_TEXT_MASK);
      FrameUpdateLayout(frameId);
      break;
    case FRAME_MSG_ENABLE:
      FrameClearContentLayers(frameId, LAYER_TEXT_MASK);
      if (!FrameMsgValueOf(msg) && t->selected)
        FrameNotify(frameId, CTL_TEXTSEL_NOTIFY_DROP_SELECTION, 0, 0);
      break;
    case CTL_TEXTSEL_MSG_DESELECT:
      ASSERTMSG(t->selected, "m_selected");
      t->selected = false;
      FrameClearContent(frameId);
      break;
    case CTL_TEXTSEL_MSG_SELECT:
      ASSERTMSG(!t->selected, "!m_selected");
      ASSERTMSG(t->selectable, "m_selectable");
      if (t->selectable) {
        t->selected = true;
        FrameClearContent(frameId);
      }
      break;
    case CTL_TEXTSEL_MSG_GET_PREFIX: {
      ASSERTMSG(param, "param");
      if (auto* out = static_cast<CtlTextSelPrefix*>(param))
        *out = {t->prefix, t->prefixWidth};
      break;
    }
    case CTL_TEXTSEL_MSG_GET_SELECTABLE:
      ASSERTMSG(param, "param");
      if (param)
        *static_cast<u32*>(param) = t->selectable;
      break;
    case CTL_TEXTSEL_MSG_GET_SELECTED:
      ASSERTMSG(param, "param");
      if (param)
        *static_cast<u32*>(param) = t->selected;
      break;
    case CTL_TEXTSEL_MSG_GET_TEXT: {
      auto* out = static_cast<TArray<char16_t>*>(param);
      ASSERTMSG(out, "param");
      if (!out)
        break;
      const char16_t* shown = t->Shown();
      if (shown)
        out->Assign(shown, t->ShownLength());
      else
        out->SetCount(0);
      out->Push(u'\0');
      break;
    }
    case CTL_TEXTSEL_MSG_SET_PREFIX: {
      const auto* p = static_cast<const CtlTextSelPrefix*>(msg);
      if (p && (p->number != t->prefix || p->width != t->prefixWidth)) {
        t->prefix = p->number;
        t->prefixWidth = p->width;
        FrameClearContentLayers(frameId, LAYER_TEXT_MASK);
        FrameUpdateLayout(frameId);
      }
      break;
    }
    case CTL_TEXTSEL_MSG_SET_SELECTABLE: {
      const bool selectable = FrameMsgValueOf(msg) != 0;
      if (selectable != t->selectable) {
        t->selectable = selectable;
        FrameClearContent(frameId);
        if (!selectable && t->selected)
          FrameNotify(frameId, CTL_TEXTSEL_NOTIFY_DROP_SELECTION, 0, 0);
      }
      break;
    }
    case CTL_TEXTSEL_MSG_SET_CODED_TEXT: {
      const auto* coded = static_cast<const char16_t*>(msg);
      if (!coded) {
        ClearText(t);
      } else if (!t->Stores(coded)) {
        t->text.Assign(coded, Length(coded) + 1);
        t->resolved = -1;
        FrameTextLoad(frameId, t->text.Ptr(), 0);
      }
      break;
    }
    case CTL_TEXTSEL_MSG_SET_TEXT: {
      const auto* plain = static_cast<const char16_t*>(msg);
      if (!plain) {
        ClearText(t);
      } else if (t->resolved != 0 || !t->Stores(plain)) {
        t->text.Assign(plain, Length(plain) + 1);
        t->resolved = 0;
        FrameClearContentLayers(frameId, LAYER_TEXT_MASK);
        FrameUpdateLayout(frameId);
      }
      break;
    }
    case CTL_TEXTSEL_MSG_DRAW_TEXT:
    case CTL_TEXTSEL_MSG_DRAW_PREFIX:
      DrawText(frameId, static_cast<const FrameTextLayoutRecord*>(msg));
      break;
    case CTL_TEXTSEL_MSG_DRAW_BACKGROUND:
      DrawBackground(frameId, t, static_cast<const FramePaintDoneMsg*>(msg));
      break;
  }
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

s32 DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  return 99;
}

// Parses an unsigned number as the C library does with base 0: "0x" and
// hexadecimal digits, a leading 0 and octal digits, else decimal. Saturates.
u64 ParseNumber(const char16_t** cursor) {
  const char16_t* p = *cursor;
  u32 base = 10;
  if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
    base = 16;
    p += 2;
  } else if (p[0] == u'0') {
    base = 8;
  }
  u64 value = 0;
  for (s32 d; (d = DigitValue(*p)) < s32(base); ++p)
    value = value > (~u64(0) - u64(d)) / base ? ~u64(0) : value * base + u64(d);
  *cursor = p;
  return value;
}

}  // namespace ctltextsel_impl

u32 CtlTextSelectableProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctltextsel_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE: {
      auto* t = new CTextSel();
      t->frameId = hdr->frameId;
      if (hdr->styles & CTL_TEXTSEL_STYLE_SINGLE_LINE)
        t->layoutFlags = LAYOUT_SINGLE_LINE;
      *hdr->param = reinterpret_cast<unsigned_ptr>(t);
      if (const auto* coded = *static_cast<const char16_t* const*>(msg)) {
        t->text.Assign(coded, Length(coded) + 1);
        FrameTextLoad(hdr->frameId, t->text.Ptr(), 0);
      }
      FrameRegisterMessage(hdr->frameId, FRAME_MSG_LANGUAGE);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (CTextSel* t = Of(hdr))
    Handle(hdr, t, msg, param);
  if (!FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

void CtlTextSelectableGetText(u32 frameId, TArray<char16_t>* text) {
  text->SetCount(0);
  text->Push(u'\0');
  FrameSendMessage(frameId, CTL_TEXTSEL_MSG_GET_TEXT, nullptr, text);
}

void CtlTextSelectableSetPrefix(u32 frameId, s32 number, float width) {
  CtlTextSelPrefix prefix = {number, width};
  FrameSendMessage(frameId, CTL_TEXTSEL_MSG_SET_PREFIX, &prefix, nullptr);
}

u32 CtlTextSelectableSortByText(u32 frameA, u32 frameB) {
  TArray<char16_t> a, b;
  a.Resize(100, 0);
  b.Resize(100, 0);
  CtlTextSelectableGetText(frameA, &a);
  CtlTextSelectableGetText(frameB, &b);
  return CtlTextSelectableCompare(a.Ptr(), b.Ptr()) > 0 ? 1 : 0;
}

s32 CtlTextSelectableCompare(const char16_t* str1, const char16_t* str2) {
  using namespace ctltextsel_impl;
  ASSERTMSG(str1, "str1");
  ASSERTMSG(str2, "str2");
  if (!str1 || !str2)
    return 0;
  u64 number1 = 0, number2 = 0;
  while (true) {
    if (IsDigit(*str1) && IsDigit(*str2)) {
      if (number1 != number2)
        return number1 < number2 ? -1 : 1;
      number1 = ParseNumber(&str1);
      number2 = ParseNumber(&str2);
      continue;
    }
    if (*str1 != *str2)
      return *str1 < *str2 ? -1 : 1;
    if (!*str1)
      break;
    ++str1;
    ++str2;
  }
  if (number1 != number2)
    return number1 < number2 ? -1 : 1;
  return 0;
}
