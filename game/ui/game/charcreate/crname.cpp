// The name step: a label and the name creator, one under the other.
#include "game/ui/game/charcreate/crname.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/uiapi.h"
#include "game/ui/uiart.h"
#include "game/ui/uinamecreator.h"

// Named after the file: the library's files compile in batches.
namespace crname_impl {

constexpr u32 TEXT_LABEL = 359;
constexpr u32 CHILD_STYLES = 768;
constexpr u32 LABEL_TEXT_STYLE = 7;
constexpr u32 LABEL_COLOUR = 0xFFFFEAB8;
constexpr u32 PLACE_LABEL = 276;
constexpr u32 PLACE_CREATOR = 304;

struct Name {
  CrContext* context = nullptr;
  u32 frameId = 0;
};

Name* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Name*>(*hdr->param) : nullptr;
}

void Create(const FrameMsgHeader* hdr, CrContext* context) {
  auto* n = new Name();
  n->context = context;
  n->frameId = hdr->frameId;
  *hdr->param = reinterpret_cast<unsigned_ptr>(n);
  const u32 f = hdr->frameId;
  FrameAddClass(f, &CtlDefProc, 0);
  if (u32 label = FrameCreate(f, CHILD_STYLES, CR_NAME_CHILD_LABEL, &CtlTextProc,
                              const_cast<char16_t*>(TextEncode(TEXT_LABEL)), nullptr)) {
    FrameSetTextStyle(label, LABEL_TEXT_STYLE);
    const u32 colour = LABEL_COLOUR;
    FrameSendMessage(label, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&colour), nullptr);
  }
  if (u32 creator = FrameCreate(f, CHILD_STYLES, CR_NAME_CHILD_CREATOR, &UiNameCreatorProc,
                                FrameMsgValue(NAME_CREATOR_CHARACTER), nullptr))
    FrameSetFocus(creator);
}

// The label at the top, 4 below it the name creator; or only measured.
void Arrange(const Name* n, float w, float h, bool apply, float out[2]) {
  const u32 label = FrameGetChild(n->frameId, CR_NAME_CHILD_LABEL);
  const u32 creator = FrameGetChild(n->frameId, CR_NAME_CHILD_CREATOR);
  float margins[4] = {0, 0, w, h}, occupied[2] = {0, 0};
  FrameMarginsParams a = {}, b = {};
  if (apply) {
    if (label)
      FrameMarginsPlaceChild(label, PLACE_LABEL, margins, &a);
    FrameMarginsApply(CR_NAME_GAP, FRAME_MARGINS_TOP, margins);
    if (creator)
      FrameMarginsPlaceChild(creator, PLACE_CREATOR, margins, &b);
    return;
  }
  if (label)
    FrameMarginsMeasureChild(label, PLACE_LABEL, margins, occupied, &a);
  FrameMarginsMeasureInset(CR_NAME_GAP, FRAME_MARGINS_TOP, margins, occupied);
  if (creator)
    FrameMarginsMeasureChild(creator, PLACE_CREATOR, margins, occupied, &b);
  out[0] = std::max(a.outWidth, b.outWidth);
  out[1] = a.outHeight + CR_NAME_GAP + b.outHeight;
}

}  // namespace crname_impl

u32 CrNameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace crname_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiPanelArtProc;
      return 0;
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      auto* context = msg ? static_cast<CrContext*>(*static_cast<void* const*>(msg)) : nullptr;
      ASSERTMSG(context, "m_context");
      // Create stores the object before it stacks the default control
      // class, which moves the class records hdr->param points into.
      if (context && hdr->param && !*hdr->param)
        Create(hdr, context);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  Name* n = Of(hdr);
  if (!n)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: {
      const auto* notify = static_cast<const FrameNotifyRecord*>(msg);
      if (!notify || notify->childId != CR_NAME_CHILD_CREATOR ||
          notify->notifyId != NAME_CREATOR_NOTIFY_CHANGED)
        return 0;
      char16_t sound[3];
      FileIdToName(CR_NAME_SOUND_CHANGED, sound);
      UiPlaySound(sound, false);
      u32 valid = 0;
      FrameSendMessage(FrameGetChild(n->frameId, CR_NAME_CHILD_CREATOR),
                       NAME_CREATOR_MSG_IS_VALID, nullptr, &valid);
      CrContextSetNameValid(n->context, valid != 0);
      return 0;
    }
    case FRAME_MSG_LAYOUT: {
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (l)
        Arrange(n, l->width, l->height, true, nullptr);
      return 0;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims)
        Arrange(n, m->availWidth, m->availHeight, false, m->outDims);
      return 0;
    }
    case CR_NAME_MSG_GET: {
      const u32 creator = FrameGetChild(n->frameId, CR_NAME_CHILD_CREATOR);
      if (param && creator)
        return FrameSendMessage(creator, NAME_CREATOR_MSG_GET_NAME, msg, param);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
