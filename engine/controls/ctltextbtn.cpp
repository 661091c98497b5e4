// The text button.
#include "engine/controls/ctltextbtn.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/str.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grmodel.h"

// Named after the file: the library's files compile in batches.
namespace ctltextbtn_impl {

constexpr u32 KEY_ENTER = 20;
constexpr u32 KEY_SPACE = 21;
constexpr u32 KEY_PAD_ENTER = 105;
constexpr u32 CURSOR_LINK = 1;

u32 Length(const char16_t* text) {
  u32 n = 0;
  while (text[n])
    ++n;
  return n;
}

struct CTextBtn {
  CTextBtn() : text(128), models(64) {}
  bool pushed = false;
  TArray<char16_t> text;
  s32 offset = -1;
  u32 colour = CTL_TEXTBTN_COLOR;
  u32 hover = CTL_TEXTBTN_COLOR_HOVER;
  u32 options = 0x100;
  TArray<HGrModel> models;
  u32 modelColour = 0xFFFFFFFF;

  const char16_t* Shown() const {
    return (offset < 0 || !text.Count()) ? nullptr : text.Ptr() + offset;
  }
  u32 ShownLength() const { return Shown() ? text.Count() - u32(offset) - 1 : 0; }
  void CloseModels() {
    for (HGrModel m : models)
      HandleClose(m);
    models.SetCount(0);
  }
};

CTextBtn* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CTextBtn*>(*hdr->param) : nullptr;
}

bool IsActivationKey(u32 key) {
  return key == KEY_ENTER || key == KEY_SPACE || key == KEY_PAD_ENTER;
}

void Activate(u32 frameId, u32 doubleClick) {
  FrameNotify(frameId, CTL_TEXTBTN_NOTIFY_ACTIVATED, 0, doubleClick);
}

void Paint(const FrameMsgHeader* hdr, CTextBtn* b, const FramePaintDoneMsg* done) {
  const char16_t* shown = b->Shown();
  if (!shown || !(done->invalidLayers & (1u << FRAME_LAYER_TEXT)))
    return;
  const u32 frameId = hdr->frameId;
  const u32 colour = FrameIsMouseOver(frameId) ? b->hover : b->colour;
  const bool keep = hdr->styles & CTL_TEXTBTN_STYLE_MODEL_COLOR;
  if (keep)
    b->CloseModels();
  FrameAddTextContent(frameId, shown, b->ShownLength(), done->clientRect, 4,
                      FRAME_TEXT_STYLE_DEFAULT, b->options, colour, nullptr,
                      keep ? &b->models : nullptr, FRAME_LAYER_TEXT);
  for (HGrModel m : b->models)
    GrModelSetColor(m, &b->modelColour);
}

void Handle(const FrameMsgHeader* hdr, CTextBtn* b, void* msg, void* param) {
  const u32 frameId = hdr->frameId;
  const bool onPress = hdr->styles & CTL_TEXTBTN_STYLE_ACTIVATE_ON_PRESS;
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE:
      Paint(hdr, b, static_cast<const FramePaintDoneMsg*>(msg));
      break;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->button != 0)
        break;
      b->pushed = true;
      if (onPress)
        Activate(frameId, m->doubleClick & 1);
      break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->buttonState & 1)
        b->pushed = m->over != 0;
      break;
    }
    case FRAME_MSG_CLICK: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m->button != 0 || !b->pushed)
        break;
      b->pushed = false;
      if (m->over && !onPress)
        Activate(frameId, 0);
      break;
    }
    case FRAME_MSG_KEY_DOWN:
      if (IsActivationKey(static_cast<const FrameKeyMsg*>(msg)->key)) {
        b->pushed = true;
        if (onPress)
          Activate(frameId, 0);
      }
      break;
    case FRAME_MSG_KEY_UP:
      if (IsActivationKey(static_cast<const FrameKeyMsg*>(msg)->key) && b->pushed) {
        b->pushed = false;
        if (!onPress)
          Activate(frameId, 0);
      }
      break;
    case FRAME_MSG_MOUSE_OVER:
      FrameClearContent(frameId);
      FrameNotify(frameId, CTL_TEXTBTN_NOTIFY_HOVER, FrameMsgValueOf(msg), 0);
      break;
    case FRAME_MSG_FOCUS:
      FrameClearContent(frameId);
      break;
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      m->outDims[0] = m->outDims[1] = 0;
      if (const char16_t* shown = b->Shown()) {
        const float rect[4] = {0, 0, m->availWidth, m->availHeight};
        FrameMeasureText(m->outDims, frameId, shown, b->ShownLength(), rect, 0,
                         FrameGetTextStyle(frameId), b->options, nullptr);
      }
      break;
    }
    case FRAME_MSG_TEXT_STYLE:
      FrameClearContent(frameId);
      FrameUpdateLayout(frameId);
      break;
    case FRAME_MSG_TEXT_READY: {
      const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
      if (b->offset == 0 || !b->text.Count())
        break;
      b->offset = s32(b->text.Count());
      const char16_t* decoded = ready->text ? ready->text : u"";
      b->text.AppendRun(decoded, Length(decoded) + 1);
      FrameClearContent(frameId);
      FrameUpdateLayout(frameId);
      FrameNotify(frameId, CTL_TEXTBTN_NOTIFY_DECODED, ready->requestId, 0);
      break;
    }
    case FRAME_MSG_LANGUAGE:
      if (b->offset != 0 && b->text.Count()) {
        if (b->offset > 0)
          b->text.SetCount(u32(b->offset));
        b->offset = -1;
        FrameTextLoad(frameId, b->text.Ptr(), 0);
      }
      break;
    case CTL_TEXTBTN_MSG_ACTIVATE:
      if (!b->pushed)
        Activate(frameId, 0);
      break;
    case CTL_TEXTBTN_MSG_GET_COLOR:
    case CTL_TEXTBTN_MSG_GET_HOVER_COLOR:
      if (param)
        *static_cast<u32*>(param) =
            hdr->msgId == CTL_TEXTBTN_MSG_GET_COLOR ? b->colour : b->hover;
      break;
    case CTL_TEXTBTN_MSG_GET_TEXT: {
      const auto* out = static_cast<const CtlTextBtnText*>(msg);
      if (out && out->text && out->maxChars)
        StrCopy(const_cast<char16_t*>(out->text), b->Shown() ? b->Shown() : u"", out->maxChars);
      break;
    }
    case CTL_TEXTBTN_MSG_GET_LENGTH:
      if (param)
        *static_cast<u32*>(param) = b->ShownLength();
      break;
    case CTL_TEXTBTN_MSG_SET_COLOR:
    case CTL_TEXTBTN_MSG_SET_HOVER_COLOR:
      if (msg) {
        (hdr->msgId == CTL_TEXTBTN_MSG_SET_COLOR ? b->colour : b->hover) =
            *static_cast<const u32*>(msg);
        FrameClearContent(frameId);
      }
      break;
    case CTL_TEXTBTN_MSG_SET_OPTIONS:
      if (msg) {
        b->options = *static_cast<const u32*>(msg);
        FrameClearContent(frameId);
        FrameUpdateLayout(frameId);
      }
      break;
    case CTL_TEXTBTN_MSG_SET_MODEL_COLOR:
      if (msg) {
        b->modelColour = *static_cast<const u32*>(msg);
        for (HGrModel m : b->models)
          GrModelSetColor(m, &b->modelColour);
      }
      break;
    case CTL_TEXTBTN_MSG_SET_CODED_TEXT:
      if (msg) {
        const auto* coded = static_cast<const char16_t*>(msg);
        b->text.Assign(coded, Length(coded) + 1);
        b->offset = -1;
        FrameTextLoad(frameId, b->text.Ptr(), 0);
      }
      break;
    case CTL_TEXTBTN_MSG_SET_TEXT: {
      const auto* in = static_cast<const CtlTextBtnText*>(msg);
      if (!in || !in->text)
        break;
      const u32 n = std::min(Length(in->text), in->maxChars);
      b->text.Assign(in->text, n);
      b->text.Push(u'\0');
      b->offset = 0;
      break;
    }
  }
}

}  // namespace ctltextbtn_impl

u32 CtlTextBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctltextbtn_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE: {
      auto* b = new CTextBtn();
      *hdr->param = reinterpret_cast<unsigned_ptr>(b);
      if (const auto* coded = *static_cast<const char16_t* const*>(msg)) {
        b->text.Assign(coded, Length(coded) + 1);
        FrameTextLoad(hdr->frameId, b->text.Ptr(), 0);
      }
      FrameRegisterMessage(hdr->frameId, FRAME_MSG_LANGUAGE);
      FrameSetCursorId(hdr->frameId, CURSOR_LINK);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      if (CTextBtn* b = Of(hdr)) {
        b->CloseModels();
        delete b;
        *hdr->param = 0;
      }
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (CTextBtn* b = Of(hdr))
    Handle(hdr, b, msg, param);
  if (!FrameIsValid(hdr->frameId))
    return 0;
  return FrameCallBaseProc(hdr, msg, param);
}

void CtlTextBtnGetText(u32 frameId, char16_t* buffer, u32 maxChars) {
  ASSERTMSG(buffer, "text");
  if (!buffer)
    return;
  CtlTextBtnText out = {buffer, maxChars};
  FrameSendMessage(frameId, CTL_TEXTBTN_MSG_GET_TEXT, &out, nullptr);
}

void CtlTextBtnSetCodedText(u32 frameId, const char16_t* codedText) {
  ASSERTMSG(codedText, "codedText");
  if (codedText)
    FrameSendMessage(frameId, CTL_TEXTBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(codedText),
                     nullptr);
}

void CtlTextBtnSetText(u32 frameId, const char16_t* text, u32 maxChars) {
  ASSERTMSG(text, "text");
  if (!text)
    return;
  CtlTextBtnText in = {text, maxChars};
  FrameSendMessage(frameId, CTL_TEXTBTN_MSG_SET_TEXT, &in, nullptr);
}
