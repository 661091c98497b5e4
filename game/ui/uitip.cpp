// The text and source tooltips (uitip.h).
#include "game/ui/uitip.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctltextml.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace uitip_impl {

constexpr u32 TEXT_CHILD = 0;
constexpr u32 TEXT_STYLES = 640;

u32 CreateText(const FrameMsgHeader* hdr, const char16_t* text) {
  const u32 child = FrameCreate(hdr->frameId, TEXT_STYLES, TEXT_CHILD, &CtlTextMlProc, nullptr,
                                nullptr);
  if (!child)
    return 0;
  FrameSetMouseFlags(child, 0, 0xFFFFFFFF);
  if (text)
    CtlTextMlSetCodedText(child, text);
  return child;
}

void Create(const FrameMsgHeader* hdr, void* msg) {
  const auto* text = msg ? *static_cast<const char16_t* const*>(msg) : nullptr;
  ASSERTMSG(text, "msg.createParam");
  CreateText(hdr, text);
}

IUiTipSource* Source(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<IUiTipSource*>(*hdr->param) : nullptr;
}

void CreateSource(const FrameMsgHeader* hdr, void* msg) {
  ASSERTMSG(!Source(hdr), "!obj");
  const auto* params = msg ? *static_cast<const UiTipSourceParams* const*>(msg) : nullptr;
  ASSERTMSG(params, "msg.createParam");
  if (!params || Source(hdr) || !hdr->param)
    return;
  ASSERTMSG(params->factory, "createParam.factory");
  if (!params->factory)
    return;
  IUiTipSource* source = params->factory(params);
  if (!source)
    return;
  *hdr->param = reinterpret_cast<unsigned_ptr>(source);
  const u32 frame = hdr->frameId;
  CreateText(hdr, source->GetText());
  TArray<u32> ids;
  source->ListMessages(&ids);
  for (u32 i = 0; i < ids.Count(); ++i)
    FrameRegisterMessage(frame, ids[i]);
}

void DestroySource(const FrameMsgHeader* hdr) {
  if (IUiTipSource* source = Source(hdr)) {
    *hdr->param = 0;
    delete source;
  }
}

void Refetch(const FrameMsgHeader* hdr, void* msg, void* param) {
  IUiTipSource* source = Source(hdr);
  if (!source || !source->OnMessage(hdr, msg, param))
    return;
  if (const u32 child = FrameGetChild(hdr->frameId, TEXT_CHILD))
    CtlTextMlSetCodedText(child, source->GetText());
}

void Measure(const FrameMsgHeader* hdr, FrameMeasureMsg* m) {
  const float limit = (hdr->styles & UI_TIP_STYLE_NARROW) ? UI_TIP_WIDTH_NARROW
                      : (hdr->styles & UI_TIP_STYLE_WIDE) ? UI_TIP_WIDTH_WIDE
                                                           : UI_TIP_WIDTH;
  const u32 child = FrameGetChild(hdr->frameId, TEXT_CHILD);
  if (!child || !m->outDims)
    return;
  const float avail[2] = {std::min(limit, m->availWidth), m->availHeight};
  FrameMeasure(m->outDims, child, avail);
}

}  // namespace uitip_impl

u32 UiTipTextProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uitip_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (msg)
        *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlTipProc;
      break;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      Create(hdr, msg);
      return result;
    }
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (msg)
        Measure(hdr, static_cast<FrameMeasureMsg*>(msg));
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiTipSourceProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uitip_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (msg)
        *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlTipProc;
      break;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
      break;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      CreateSource(hdr, msg);
      return result;
    }
    case FRAME_MSG_DESTROY:
      DestroySource(hdr);
      break;
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (msg)
        Measure(hdr, static_cast<FrameMeasureMsg*>(msg));
      return result;
    }
    default:
      Refetch(hdr, msg, param);
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
