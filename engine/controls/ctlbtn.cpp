// The button control.
#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/char.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"

// Named after the file: the library's files compile in batches.
namespace ctlbtn_impl {

constexpr u32 STATE_CHECKED = 0x1;
constexpr u32 STATE_BLINK_HIDDEN = 0x2;
constexpr u32 STATE_PUSHED = 0x4;

constexpr u32 LAYER_IMAGE_MASK = 0x10;
constexpr u32 LAYER_TEXT_MASK = 0x40;
constexpr u32 BLINK_TIMER = 0;
// A frame-system message that activates the button when its record's second
// word is 1, answering 1 through param.
constexpr u32 FRAME_MSG_BUTTON_ACTIVATE = 15;

constexpr u32 KEY_ENTER = 20;
constexpr u32 KEY_SPACE = 21;
constexpr u32 KEY_PAD_ENTER = 105;
constexpr u32 BIND_PRIORITY = FRAME_KEY_PRIORITY;
constexpr u32 BIND_ACCELERATOR_ALT = FRAME_KEY_PRIORITY | FRAME_KEY_ALT;

struct CButton {
  CButton() : label(128) {}
  u32 state = 0;
  TArray<char16_t> label;
  s32 labelStart = -1;
  HFrameImageList imageList = nullptr;
  u32 imageIndex = 0;
  float blinkPeriod = 0;

  const char16_t* Shown() const {
    return (labelStart < 0 || !label.Count()) ? nullptr : label.Ptr() + labelStart;
  }
  u32 ShownLength() const { return label.Count() - static_cast<u32>(labelStart) - 1; }
};

u32 Length(const char16_t* text) {
  u32 n = 0;
  while (text[n])
    ++n;
  return n;
}

CButton* Instance(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CButton*>(*hdr->param) : nullptr;
}

bool IsBoxed(u32 styles) {
  return (styles & (CTLBTN_STYLE_CHECKBOX | CTLBTN_STYLE_RADIO)) && !(styles & CTLBTN_STYLE_NO_BOX);
}

// The accelerator key of a label: the character after the first "_",
// upper-cased; 0 for none.
u32 AcceleratorOf(const char16_t* label) {
  if (!label)
    return 0;
  const char16_t* mark = label;
  while (*mark && *mark != u'_')
    ++mark;
  if (!*mark || !mark[1])
    return 0;
  char16_t ch = CharToUpperAscii(mark[1]);
  if ((ch >= u'0' && ch <= u'9') || CharIsNameLetter(ch))
    return ch;
  return 0;
}

void BindAccelerator(u32 frameId, const CButton* button, bool bind) {
  if (u32 key = AcceleratorOf(button->Shown())) {
    if (bind) {
      FrameAddKeyBinding(frameId, key, 0);
      FrameAddKeyBinding(frameId, key, BIND_ACCELERATOR_ALT);
    } else {
      FrameRemoveKeyBinding(frameId, key, 0);
      FrameRemoveKeyBinding(frameId, key, BIND_ACCELERATOR_ALT);
    }
  }
}

void Redraw(u32 frameId) {
  FrameClearContent(frameId);
}

CtlBtnBox AskBox(u32 frameId) {
  CtlBtnBox box = {0, 0, 0};
  FrameSendMessage(frameId, CTLBTN_MSG_GET_BOX, nullptr, &box);
  return box;
}

void Click(u32 frameId, CButton* button) {
  if (!FrameIsEnabled(frameId))
    return;
  const u32 styles = FrameTestStyles(frameId, 0xFFFFFFFF);
  if (styles & CTLBTN_STYLE_CHECKBOX) {
    bool wasChecked = button->state & STATE_CHECKED;
    button->state ^= STATE_CHECKED;
    Redraw(frameId);
    FrameNotify(frameId, wasChecked ? CTLBTN_NOTIFY_UNCHECKED : CTLBTN_NOTIFY_CHECKED, 0, 0);
  } else if (styles & CTLBTN_STYLE_RADIO) {
    if (!(button->state & STATE_CHECKED)) {
      button->state |= STATE_CHECKED;
      Redraw(frameId);
      FrameNotify(frameId, CTLBTN_NOTIFY_CHECKED, 0, 0);
      if (!FrameIsValid(frameId))
        return;
    }
    if (!(styles & CTLBTN_STYLE_GROUP)) {
      for (u32 s = CtlGetSibling(frameId, false); s; s = CtlGetSibling(s, false)) {
        if (!FrameHasClass(s, &CtlBtnProc))
          break;
        if (FrameTestStyles(s, CTLBTN_STYLE_RADIO))
          CtlSendMsg71(s, 0);
        if (FrameTestStyles(s, CTLBTN_STYLE_GROUP))
          break;
      }
    }
    for (u32 s = CtlGetSibling(frameId, true); s; s = CtlGetSibling(s, true)) {
      if (!FrameHasClass(s, &CtlBtnProc) || FrameTestStyles(s, CTLBTN_STYLE_GROUP))
        break;
      if (FrameTestStyles(s, CTLBTN_STYLE_RADIO))
        CtlSendMsg71(s, 0);
    }
  }
  if (FrameIsValid(frameId))
    FrameNotify(frameId, CTLBTN_NOTIFY_CLICK, 0, 0);
}

void Create(const FrameMsgHeader* hdr, const char16_t* coded) {
  auto* button = new CButton();
  *hdr->param = reinterpret_cast<unsigned_ptr>(button);
  const u32 frameId = hdr->frameId;
  if (coded) {
    button->label.Assign(coded, Length(coded) + 1);
    FrameTextLoad(frameId, button->label.Ptr(), 0);
  }
  FrameRegisterMessage(frameId, FRAME_MSG_LANGUAGE);
  if (hdr->styles & CTLBTN_STYLE_ESCAPE)
    FrameAddKeyBinding(frameId, CTL_KEY_ESCAPE, BIND_PRIORITY);
  if (hdr->styles & CTLBTN_STYLE_DEFAULT) {
    FrameAddKeyBinding(frameId, KEY_ENTER, BIND_PRIORITY);
    FrameAddKeyBinding(frameId, KEY_PAD_ENTER, BIND_PRIORITY);
    FrameAddKeyBinding(frameId, KEY_SPACE, 0);
  }
  if (hdr->styles & CTLBTN_STYLE_ENTER) {
    FrameAddKeyBinding(frameId, KEY_ENTER, 0);
    FrameAddKeyBinding(frameId, KEY_PAD_ENTER, 0);
    FrameAddKeyBinding(frameId, KEY_SPACE, 0);
  }
}

void Draw(u32 frameId, CButton* button, const FramePaintDoneMsg* done) {
  const u32 styles = FrameTestStyles(frameId, 0xFFFFFFFF);
  const bool boxed = IsBoxed(styles);
  const CtlBtnBox box = AskBox(frameId);
  if (!FrameIsValid(frameId))
    return;
  float image[4] = {0, 0, 0, 0};
  if (button->imageList) {
    float dims[2];
    FrameImageListGetDims(button->imageList, dims);
    image[1] = (done->height - dims[1]) / 2;
    image[2] = dims[0];
    image[3] = image[1] + dims[1];
  } else if (boxed) {
    image[1] = (done->height - box.height) / 2;
    image[2] = box.width;
    image[3] = image[1] + box.height;
  }
  if (done->invalidLayers & LAYER_IMAGE_MASK) {
    if (button->imageList)
      FrameAddImageListContent(frameId, image, button->imageList, button->imageIndex, 4, nullptr);
    else if (boxed)
      FrameSendContentMessage(frameId, 1, 0, image, 4, nullptr);
  }
  if ((done->invalidLayers & LAYER_TEXT_MASK) && FrameIsValid(frameId)) {
    if (const char16_t* shown = button->Shown()) {
      const float rect[4] = {boxed ? box.width + box.gap : 0, 0, done->width, done->height};
      FrameSendTextMessage(frameId, CTLBTN_MSG_DRAW_LABEL, shown, button->ShownLength(), rect,
                           boxed ? 4 : 5, 2, (button->state & STATE_BLINK_HIDDEN) ? 1 : 0, 0,
                           nullptr);
    }
  }
}

void Measure(u32 frameId, CButton* button, const FrameMeasureMsg* m) {
  const u32 styles = FrameTestStyles(frameId, 0xFFFFFFFF);
  const bool boxed = IsBoxed(styles);
  const CtlBtnBox box = AskBox(frameId);
  const float left = boxed ? box.gap + box.width : 0;
  float size[2] = {0, 0};
  if (const char16_t* shown = button->Shown()) {
    const float rect[4] = {left, 0, m->availWidth, m->availHeight};
    FrameMeasureText(size, frameId, shown, button->ShownLength(), rect, boxed ? 0 : 16,
                     FrameGetTextStyle(frameId), 0, nullptr);
  } else if (button->imageList) {
    FrameImageListGetDims(button->imageList, size);
  } else {
    size[0] = size[1] = FrameGetLineHeight(frameId);
  }
  float factor = 1;
  switch (styles & CTLBTN_STYLE_WIDTH_MASK) {
    case CTLBTN_STYLE_WIDTH_3: factor = 3; break;
    case CTLBTN_STYLE_WIDTH_4_5: factor = 4.5f; break;
    case CTLBTN_STYLE_WIDTH_6: factor = 6; break;
  }
  size[0] = std::max(size[0], size[1] * factor);
  if (boxed) {
    size[0] += box.gap + box.width;
    size[1] = std::max(size[1], box.height);
  }
  m->outDims[0] = size[0];
  m->outDims[1] = size[1];
}

void Paint(const FrameMsgHeader* hdr, const FramePaintRecord* paint) {
  const u32 frameId = hdr->frameId;
  u32 colour = CTLBTN_COLOR_NORMAL;
  if (CtlGetMsg72(frameId) || CtlGetMsg73(frameId))
    colour = CTLBTN_COLOR_ACTIVE;
  else if (FrameIsMouseOver(frameId))
    colour = CTLBTN_COLOR_HOVER;
  const float inset[4] = {paint->rect[0] + 1, paint->rect[1] + 1, paint->rect[2] - 1,
                          paint->rect[3] - 1};
  CtlAddFlatQuad(frameId, inset, colour, paint->layer, paint->outModel);
}

void DrawLabel(u32 frameId, const FrameTextLayoutRecord* r) {
  if (r->word3 & 1)
    return;
  u32 colour = CTLBTN_TEXT_NORMAL;
  if (!FrameIsEnabled(frameId))
    colour = CTLBTN_TEXT_DISABLED;
  else if (FrameIsMouseOver(frameId))
    colour = CTLBTN_TEXT_HOVER;
  FrameAddTextContent(frameId, r->text, r->textStyle, r->rect, r->word1, FRAME_TEXT_STYLE_DEFAULT,
                      r->word2, colour, reinterpret_cast<FrameTextParams*>(r->data),
                      static_cast<TArray<HGrModel>*>(r->outList), FRAME_LAYER_TEXT);
}

void SetLabel(u32 frameId, CButton* button, const char16_t* text, bool coded) {
  BindAccelerator(frameId, button, false);
  button->label.Assign(text, Length(text) + 1);
  if (coded) {
    button->labelStart = -1;
    FrameTextLoad(frameId, button->label.Ptr(), 0);
    return;
  }
  button->labelStart = 0;
  FrameClearContentLayers(frameId, LAYER_TEXT_MASK);
  FrameUpdateLayout(frameId);
  BindAccelerator(frameId, button, true);
}

// The button's own handling; true for the two messages it does not pass on.
bool Handle(const FrameMsgHeader* hdr, CButton* button, void* msg, void* param) {
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint->word1 != 0)
        return false;
      Paint(hdr, paint);
      return true;
    }
    case FRAME_MSG_PAINT_DONE:
      Draw(frameId, button, static_cast<const FramePaintDoneMsg*>(msg));
      return false;
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_FOCUS:
    case FRAME_MSG_MOUSE_OVER:
    case FRAME_MSG_SHOW:
      FrameClearContent(frameId);
      return false;
    case FRAME_MSG_BUTTON_ACTIVATE: {
      const u32* record = static_cast<const u32*>(msg);
      if (record && record[1] == 1) {
        Click(frameId, button);
        if (param)
          *static_cast<u32*>(param) = 1;
      }
      return false;
    }
    case FRAME_MSG_GET_BORDERS: {
      float* out = static_cast<float*>(param);
      if (out)
        out[0] = out[1] = out[2] = out[3] = 4;
      return true;
    }
    case FRAME_MSG_KEY_DOWN:
      Click(frameId, button);
      return false;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->button == 0 && FrameIsEnabled(frameId) && !(button->state & STATE_PUSHED)) {
        button->state |= STATE_PUSHED;
        Redraw(frameId);
        if (hdr->styles & CTLBTN_STYLE_CLICK_ON_PRESS)
          Click(frameId, button);
      }
      return false;
    }
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->buttonState & 1) {
        bool pushed = m->over && FrameIsEnabled(frameId);
        if (pushed != ((button->state & STATE_PUSHED) != 0)) {
          button->state ^= STATE_PUSHED;
          Redraw(frameId);
        }
      }
      return false;
    }
    case FRAME_MSG_CLICK: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->button == 0 && (button->state & STATE_PUSHED)) {
        button->state &= ~STATE_PUSHED;
        Redraw(frameId);
        if (m->over && !(hdr->styles & CTLBTN_STYLE_CLICK_ON_PRESS))
          Click(frameId, button);
      }
      return false;
    }
    case FRAME_MSG_MEASURE:
      Measure(frameId, button, static_cast<const FrameMeasureMsg*>(msg));
      return false;
    case FRAME_MSG_TEXT_STYLE:
      FrameClearContentLayers(frameId, LAYER_IMAGE_MASK | LAYER_TEXT_MASK);
      FrameUpdateLayout(frameId);
      return false;
    case FRAME_MSG_TEXT_READY: {
      const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
      button->labelStart = static_cast<s32>(button->label.Count());
      const char16_t* decoded = ready->text ? ready->text : u"";
      button->label.AppendRun(decoded, Length(decoded) + 1);
      FrameClearContentLayers(frameId, LAYER_TEXT_MASK);
      FrameUpdateLayout(frameId);
      BindAccelerator(frameId, button, true);
      return false;
    }
    case FRAME_MSG_TIMER:
      if (static_cast<const FrameTimerMsg*>(msg)->timerId == BLINK_TIMER && button->blinkPeriod) {
        button->state ^= STATE_BLINK_HIDDEN;
        FrameSetTimer(frameId, BLINK_TIMER, button->blinkPeriod);
        FrameClearContentLayers(frameId, LAYER_TEXT_MASK);
      }
      return false;
    case FRAME_MSG_LANGUAGE:
      if (button->labelStart > 0) {
        BindAccelerator(frameId, button, false);
        button->label.SetCount(static_cast<u32>(button->labelStart));
        button->labelStart = -1;
        FrameTextLoad(frameId, button->label.Ptr(), 0);
      }
      return false;
    case CTLBTN_MSG_CLICK:
      if (!(button->state & STATE_PUSHED))
        Click(frameId, button);
      return false;
    case CTLBTN_MSG_SET_CHECKED: {
      const bool checked = FrameMsgValueOf(msg) != 0;
      if (checked != ((button->state & STATE_CHECKED) != 0)) {
        button->state ^= STATE_CHECKED;
        Redraw(frameId);
      }
      return false;
    }
    case CTLBTN_MSG_GET_CHECKED:
      ASSERTMSG(param, "checked");
      if (param)
        *static_cast<u32*>(param) = (button->state & STATE_CHECKED) ? 1 : 0;
      return false;
    case CTLBTN_MSG_GET_PUSHED:
      ASSERTMSG(param, "pushed");
      if (param)
        *static_cast<u32*>(param) = (button->state & STATE_PUSHED) ? 1 : 0;
      return false;
    case CTLBTN_MSG_SET_IMAGE_INDEX:
      button->imageIndex = FrameMsgValueOf(msg);
      FrameClearContentLayers(frameId, LAYER_IMAGE_MASK);
      return false;
    case CTLBTN_MSG_SET_IMAGE_LIST:
      HandleCloseSafe(button->imageList);
      button->imageList = msg ? HandleDuplicate(static_cast<HFrameImageList>(msg)) : nullptr;
      FrameClearContentLayers(frameId, LAYER_IMAGE_MASK);
      FrameUpdateLayout(frameId);
      return false;
    case CTLBTN_MSG_SET_CODED_TEXT:
      ASSERTMSG(msg, "codedText");
      if (msg)
        SetLabel(frameId, button, static_cast<const char16_t*>(msg), true);
      return false;
    case CTLBTN_MSG_SET_BLINK: {
      const float period = msg ? *static_cast<const float*>(msg) : 0;
      if ((period != 0) != (button->blinkPeriod != 0)) {
        button->state ^= STATE_BLINK_HIDDEN;
        if (period != 0)
          FrameSetTimer(frameId, BLINK_TIMER, period);
        else
          FrameKillTimer(frameId, BLINK_TIMER);
      }
      button->blinkPeriod = period;
      FrameClearContentLayers(frameId, LAYER_TEXT_MASK);
      return false;
    }
    case CTLBTN_MSG_SET_TEXT:
      ASSERTMSG(msg, "text");
      if (msg)
        SetLabel(frameId, button, static_cast<const char16_t*>(msg), false);
      return false;
    case CTLBTN_MSG_DRAW_LABEL:
      DrawLabel(frameId, static_cast<const FrameTextLayoutRecord*>(msg));
      return false;
  }
  return false;
}

}  // namespace ctlbtn_impl

u32 CtlBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctlbtn_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE:
      Create(hdr, *static_cast<const char16_t* const*>(msg));
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      if (CButton* button = Instance(hdr)) {
        HandleCloseSafe(button->imageList);
        delete button;
        *hdr->param = 0;
      }
      return FrameCallBaseProc(hdr, msg, param);
  }
  const u32 frameId = hdr->frameId;
  if (CButton* button = Instance(hdr)) {
    if (Handle(hdr, button, msg, param))
      return 0;
  }
  if (!FrameIsValid(frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

void CtlBtnSetCodedText(u32 frameId, const char16_t* codedText) {
  ASSERTMSG(frameId, "frameId");
  ASSERTMSG(codedText, "codedText");
  if (frameId && codedText)
    FrameSendMessage(frameId, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(codedText),
                     nullptr);
}

void CtlBtnSetText(u32 frameId, const char16_t* text) {
  ASSERTMSG(frameId, "frameId");
  ASSERTMSG(text, "text");
  if (frameId && text)
    FrameSendMessage(frameId, CTLBTN_MSG_SET_TEXT, const_cast<char16_t*>(text), nullptr);
}
