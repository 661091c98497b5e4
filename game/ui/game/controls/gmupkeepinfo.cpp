// The upkeep information: a maintained effect's tooltip, three lines on the
// game's tip box.
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmeffectfloater.h"

// Named after the file: the library's files compile in batches.
namespace gmupkeepinfo_impl {

constexpr u32 TEXT_STYLES = 0x300;
constexpr u32 CLASS_FLAGS = 0x20;
// Left, top, consuming vertically: one line under the other.
constexpr u32 PLACE_LINE = 276;
constexpr u32 COLOUR_SKILL = 0xFFFFFF80;
constexpr u32 COLOUR_TEXT = 0xFFFFFFFF;

u32 MakeText(u32 parent, u32 child, u32 colour) {
  const u32 text = FrameCreate(parent, TEXT_STYLES, child, &CtlTextProc, nullptr, nullptr);
  if (!text)
    return 0;
  FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
  FrameSetMouseFlags(text, 0, u32(-1));
  return text;
}

void Fill(u32 frameId, const GmUpkeepInfoCreate& create) {
  if (const u32 text = MakeText(frameId, GM_UPKEEP_INFO_CHILD_SKILL, COLOUR_SKILL)) {
    const ConstSkillData* data =
        create.skill && create.skill < SKILLS ? ConstSkillGetData(create.skill) : nullptr;
    if (data) {
      CtlTextSetCodedText(text, TextEncode(data->name));
    } else {
      LogPrintfAnsi(2, "Upkeep information: unknown skill %u", create.skill);
      CtlTextSetCodedText(text, TextEncode(GM_UPKEEP_INFO_TEXT_NO_CASTER));
    }
  }
  if (const u32 text = MakeText(frameId, GM_UPKEEP_INFO_CHILD_CASTER, COLOUR_TEXT)) {
    const bool character =
        create.caster && AvValidate(create.caster) && AvGetKind(create.caster) == AV_KIND_CHAR;
    const char16_t* name = character ? CharCliAgentGetName(create.caster) : nullptr;
    if (name && name[0])
      CtlTextSetText(text, name);
    else
      CtlTextSetCodedText(text, TextEncode(GM_UPKEEP_INFO_TEXT_NO_CASTER));
  }
  if (const u32 text = MakeText(frameId, GM_UPKEEP_INFO_CHILD_LINE, COLOUR_TEXT))
    CtlTextSetCodedText(text, TextEncode(GM_UPKEEP_INFO_TEXT_LINE));
}

}  // namespace gmupkeepinfo_impl

u32 GmUpkeepInfoProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmupkeepinfo_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg)) {
        if (info->baseProc)
          *info->baseProc = &UiCtlTipProc;
        if (info->baseFlags)
          *info->baseFlags |= CLASS_FLAGS;
      }
      break;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* create =
          msg ? static_cast<const GmUpkeepInfoCreate*>(*static_cast<void* const*>(msg)) : nullptr;
      ASSERTMSG(create, "msg.createParam");
      if (create)
        Fill(hdr->frameId, *create);
      FrameSetMouseFlags(hdr->frameId, 0, u32(-1));
      return result;
    }
    case FRAME_MSG_LAYOUT: {
      const auto* m = static_cast<const FrameLayoutMsg*>(msg);
      if (!m)
        break;
      float margins[4] = {0, 0, m->width, m->height};
      for (u32 c = GM_UPKEEP_INFO_CHILD_SKILL; c <= GM_UPKEEP_INFO_CHILD_LINE; ++c)
        if (const u32 child = FrameGetChild(hdr->frameId, c))
          FrameMarginsPlaceChild(child, PLACE_LINE, margins, nullptr);
      return 0;
    }
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      if (!m || !m->outDims)
        break;
      float margins[4] = {0, 0, m->availWidth, m->availHeight};
      for (u32 c = GM_UPKEEP_INFO_CHILD_SKILL; c <= GM_UPKEEP_INFO_CHILD_LINE; ++c)
        if (const u32 child = FrameGetChild(hdr->frameId, c))
          FrameMarginsMeasureChild(child, PLACE_LINE, margins, m->outDims, nullptr);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
