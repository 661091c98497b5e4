// The text control.
#include "engine/controls/ctltext.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grmodel.h"

// Named after the file: the library's files compile in batches.
namespace ctltext_impl {

constexpr u32 LAYER_TEXT_MASK = 1u << FRAME_LAYER_TEXT;

u32 Length(const char16_t* text) {
  u32 n = 0;
  while (text[n])
    ++n;
  return n;
}

class CText {
 public:
  CText() : m_text(128) {}
  virtual ~CText() = default;
  virtual void Draw(u32 frameId, const FramePaintDoneMsg* done);

  // The shown text, or null while there is none.
  const char16_t* Shown() const {
    if (!m_text.Count() || m_displayStart < 0)
      return nullptr;
    return m_text.Ptr() + m_displayStart;
  }
  u32 ShownLength() const {
    return m_text.Count() - static_cast<u32>(m_displayStart) - 1;
  }
  void StoreCoded(u32 frameId, const char16_t* coded, u32 loadKey) {
    m_displayStart = -1;
    m_text.Assign(coded, Length(coded) + 1);
    FrameTextLoad(frameId, m_text.Ptr(), loadKey);
  }

  TArray<char16_t> m_text;
  s32 m_displayStart = -1;
  u32 m_colour = 0;
  u32 m_textFlags = 0;
};

class CTextModel : public CText {
 public:
  CTextModel() : m_models(64) {}
  ~CTextModel() override { CloseModels(); }
  void Draw(u32 frameId, const FramePaintDoneMsg* done) override;
  void CloseModels() {
    for (HGrModel model : m_models)
      HandleClose(model);
    m_models.SetCount(0);
  }

  TArray<HGrModel> m_models;
  u32 m_modelColour = 0xFFFFFFFF;
};

void CText::Draw(u32 frameId, const FramePaintDoneMsg* done) {
  const float rect[4] = {0, 0, done->width, done->height};
  FrameAddTextContent(frameId, Shown(), ShownLength(), rect,
                      CtlTextLayoutFlags(FrameTestStyles(frameId, 0xFFFFFFFF)),
                      FrameGetTextStyle(frameId), m_textFlags, m_colour, nullptr, nullptr,
                      FRAME_LAYER_TEXT);
}

void CTextModel::Draw(u32 frameId, const FramePaintDoneMsg* done) {
  CloseModels();
  const float rect[4] = {0, 0, done->width, done->height};
  FrameAddTextContent(frameId, Shown(), ShownLength(), rect,
                      CtlTextLayoutFlags(FrameTestStyles(frameId, 0xFFFFFFFF)),
                      FrameGetTextStyle(frameId), m_textFlags, m_colour, nullptr, &m_models,
                      FRAME_LAYER_TEXT);
  for (HGrModel model : m_models)
    GrModelSetColor(model, &m_modelColour);
}

CText* Instance(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<CText*>(*hdr->param) : nullptr;
}

void Relayout(u32 frameId) {
  FrameClearContentLayers(frameId, LAYER_TEXT_MASK);
  FrameUpdateLayout(frameId);
}

void Create(const FrameMsgHeader* hdr, const char16_t* coded) {
  CText* text = (hdr->styles & CTLTEXT_STYLE_MODEL) ? new CTextModel() : new CText();
  *hdr->param = reinterpret_cast<unsigned_ptr>(text);
  if (coded)
    text->StoreCoded(hdr->frameId, coded, 0);
  FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
  FrameRegisterMessage(hdr->frameId, FRAME_MSG_LANGUAGE);
}

void Measure(const FrameMsgHeader* hdr, CText* text, const FrameMeasureMsg* m) {
  if (!text->Shown()) {
    m->outDims[0] = 0;
    m->outDims[1] = (hdr->styles & CTLTEXT_STYLE_LAYOUT_16) ? FrameGetLineHeight(hdr->frameId) : 0;
    return;
  }
  const float rect[4] = {0, 0, m->availWidth, m->availHeight};
  FrameMeasureText(m->outDims, hdr->frameId, text->Shown(), text->ShownLength(), rect,
                   CtlTextLayoutFlags(hdr->styles), FrameGetTextStyle(hdr->frameId),
                   text->m_textFlags, nullptr);
}

void CopyInto(TArray<char16_t>* out, const char16_t* text, u32 length) {
  out->Assign(text, length);
  out->Push(u'\0');
}

// Handles the control's own messages; true for a control message.
bool Handle(const FrameMsgHeader* hdr, CText* text, void* msg, void* param) {
  const u32 frameId = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if ((done->invalidLayers & LAYER_TEXT_MASK) && text->Shown())
        text->Draw(frameId, done);
      return false;
    }
    case FRAME_MSG_MEASURE:
      Measure(hdr, text, static_cast<const FrameMeasureMsg*>(msg));
      return false;
    case FRAME_MSG_TEXT_STYLE:
      FrameClearContent(frameId);
      FrameUpdateLayout(frameId);
      return false;
    case FRAME_MSG_TEXT_READY: {
      const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
      text->m_displayStart = static_cast<s32>(text->m_text.Count());
      const char16_t* decoded = ready->text ? ready->text : u"";
      text->m_text.AppendRun(decoded, Length(decoded) + 1);
      Relayout(frameId);
      FrameNotify(frameId, CTLTEXT_NOTIFY_DECODED, ready->requestId, 0);
      return false;
    }
    case FRAME_MSG_LANGUAGE:
      if (text->m_text.Count() && text->m_displayStart != 0) {
        if (text->m_displayStart > 0)
          text->m_text.SetCount(static_cast<u32>(text->m_displayStart));
        text->m_displayStart = -1;
        FrameTextLoad(frameId, text->m_text.Ptr(), static_cast<const FrameLanguageMsg*>(msg)->flag);
      }
      return false;
    case CTLTEXT_MSG_GET_TEXT: {
      auto* out = static_cast<TArray<char16_t>*>(param);
      ASSERTMSG(out, "text");
      if (out) {
        const char16_t* stored = text->m_text.Count() ? text->m_text.Ptr() : u"";
        CopyInto(out, stored, Length(stored));
      }
      return true;
    }
    case CTLTEXT_MSG_GET_COLOR: {
      u32* out = static_cast<u32*>(param);
      ASSERTMSG(out, "color");
      if (out)
        *out = text->m_colour;
      return true;
    }
    case CTLTEXT_MSG_GET_DECODED: {
      auto* out = static_cast<TArray<char16_t>*>(param);
      ASSERTMSG(out, "decodedText");
      if (out) {
        out->SetCount(0);
        if (const char16_t* shown = text->Shown())
          CopyInto(out, shown, text->ShownLength());
        else
          out->Push(u'\0');
      }
      return true;
    }
    case CTLTEXT_MSG_SET_MODEL_COLOR: {
      ASSERTMSG(FrameTestStyles(frameId, CTLTEXT_STYLE_MODEL),
                "FrameTestStyles(hdr.frameId, CTLTEXT_STYLE_MODEL)");
      const u32* colour = static_cast<const u32*>(msg);
      ASSERTMSG(colour, "color");
      if (!colour || !(hdr->styles & CTLTEXT_STYLE_MODEL))
        return true;
      auto* model = static_cast<CTextModel*>(text);
      if (*colour != model->m_modelColour) {
        model->m_modelColour = *colour;
        for (HGrModel m : model->m_models)
          GrModelSetColor(m, colour);
      }
      return true;
    }
    case CTLTEXT_MSG_SET_COLOR: {
      const u32* colour = static_cast<const u32*>(msg);
      ASSERTMSG(colour, "color");
      if (colour && *colour != text->m_colour) {
        text->m_colour = *colour;
        FrameClearContentLayers(frameId, LAYER_TEXT_MASK);
      }
      return true;
    }
    case CTLTEXT_MSG_SET_TEXT_FLAGS: {
      u32 flags = FrameMsgValueOf(msg);
      if (flags != text->m_textFlags) {
        text->m_textFlags = flags;
        Relayout(frameId);
      }
      return true;
    }
    case CTLTEXT_MSG_SET_CODED_TEXT: {
      const auto* coded = static_cast<const char16_t*>(msg);
      ASSERTMSG(coded, "codedText");
      if (coded) {
        text->StoreCoded(frameId, coded, 0);
        FrameClearContentLayers(frameId, LAYER_TEXT_MASK);
      }
      return true;
    }
    case CTLTEXT_MSG_SET_PLAIN_TEXT: {
      const auto* plain = static_cast<const char16_t*>(msg);
      ASSERTMSG(plain, "text");
      if (plain) {
        text->m_displayStart = 0;
        text->m_text.Assign(plain, Length(plain) + 1);
        Relayout(frameId);
      }
      return true;
    }
  }
  return false;
}

}  // namespace ctltext_impl

u32 CtlTextLayoutFlags(u32 styles) {
  u32 flags = 0;
  if (styles & CTLTEXT_STYLE_LAYOUT_1)
    flags |= 1;
  if (styles & CTLTEXT_STYLE_LAYOUT_2)
    flags |= 2;
  if (styles & CTLTEXT_STYLE_LAYOUT_4)
    flags |= 4;
  if (styles & CTLTEXT_STYLE_LAYOUT_8)
    flags |= 8;
  if (styles & CTLTEXT_STYLE_LAYOUT_16)
    flags |= 16;
  return flags;
}

u32 CtlTextProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace ctltext_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlDefProc;
      return 0;
    case FRAME_MSG_CREATE:
      Create(hdr, *static_cast<const char16_t* const*>(msg));
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      delete Instance(hdr);
      *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (CText* text = Instance(hdr))
    Handle(hdr, text, msg, param);
  return FrameCallBaseProc(hdr, msg, param);
}

void CtlTextSetCodedText(u32 frameId, const char16_t* codedText) {
  ASSERTMSG(codedText, "codedText");
  if (codedText)
    FrameSendMessage(frameId, CTLTEXT_MSG_SET_CODED_TEXT, const_cast<char16_t*>(codedText),
                     nullptr);
}

void CtlTextSetText(u32 frameId, const char16_t* text) {
  ASSERTMSG(text, "text");
  if (text)
    FrameSendMessage(frameId, CTLTEXT_MSG_SET_PLAIN_TEXT, const_cast<char16_t*>(text), nullptr);
}

void CtlTextGetDecodedText(u32 frameId, TArray<char16_t>* decodedText) {
  ASSERTMSG(decodedText, "decodedText");
  if (!decodedText)
    return;
  decodedText->SetCount(0);
  decodedText->Push(u'\0');
  FrameSendMessage(frameId, CTLTEXT_MSG_GET_DECODED, nullptr, decodedText);
}
