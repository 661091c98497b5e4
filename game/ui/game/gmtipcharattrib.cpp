// The attribute line's tooltip.
#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctltextml.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmcharstat.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmtipcharattrib_impl {

constexpr u32 SEPARATOR = 2;
constexpr u32 TEXT_CHILD = 0;
constexpr u32 TEXT_STYLES = 0x280;

struct Tip {
  u32 frameId = 0;
  u32 agent = 0;
  u32 m_attrib = 0;
};

Tip* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Tip*>(*hdr->param) : nullptr;
}

void Rebuild(const Tip* t, u32 styles) {
  if (const u32 text = FrameGetChild(t->frameId, TEXT_CHILD))
    CtlTextMlSetCodedText(text, GmTipCharAttribBuild(t->agent, t->m_attrib, styles).c_str());
}

}  // namespace gmtipcharattrib_impl

std::u16string GmTipCharAttribBuild(u32 agent, u32 attribute, u32 styles) {
  using namespace gmtipcharattrib_impl;
  const CharAttribute* a = attribute < CHAR_ATTRIBS ? CharCliAttribGet(agent, attribute) : nullptr;
  const std::u16string name = TextEncode(ConstAttribGetName(attribute < CHAR_ATTRIBS ? attribute : 0));
  const u32 base = a ? a->base : 0;
  const u32 effective = a ? u32(std::max(a->effective, 0)) : 0;
  std::u16string text;
  bool first = true;
  auto part = [&](const char16_t* coded) {
    if (!first) {
      text = TextAppend(text.c_str(), SEPARATOR);
      text = TextAppend(text.c_str(), SEPARATOR);
    }
    first = false;
    text = text.empty() ? std::u16string(coded) : std::u16string(TextAppendCoded(text.c_str(), coded));
  };
  if (styles & GM_TIP_CHAR_ATTRIB_STYLE_LEVEL)
    part(TextEncodeParams(effective == base ? 707 : 708, 1, base, 2, effective, 10, name.c_str()));
  if (styles & GM_TIP_CHAR_ATTRIB_STYLE_LOWER) {
    std::u16string lower =
        TextEncodeParams(709, 1, a ? a->refund : 0, 2, base, 3, base - 1, 10, name.c_str());
    // Lowering works in an outpost and on maps with the map-state flag;
    // elsewhere the tip says where it can be done.
    if (MissionCliGetMap() != MISSION_MAP_OUTPOST && !MissionCliIsMapStateFlag())
      lower = TextAppend(lower.c_str(), 710);
    part(lower.c_str());
  }
  if (styles & GM_TIP_CHAR_ATTRIB_STYLE_RAISE) {
    const u32 cost = a && a->cost > 0 ? u32(a->cost) : 0;
    std::u16string raise = TextEncodeParams(711, 1, cost, 2, base, 3, base + 1, 10, name.c_str());
    const u32 unspent = CharCliAttribGetPointsAvail(agent);
    if (unspent < cost)
      raise = TextAppendParams(raise.c_str(), 712, 10, name.c_str(), 1, cost - unspent);
    part(raise.c_str());
  }
  if (first) {
    text = name;
    text = TextAppend(text.c_str(), SEPARATOR);
    text = TextAppendCoded(text.c_str(),
                           TextEncode(ConstAttribGetValueA(attribute < CHAR_ATTRIBS ? attribute : 0)));
  }
  return text;
}

u32 GmTipCharAttribProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmtipcharattrib_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (msg)
        *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlTipProc;
      break;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* create =
          msg ? static_cast<const GmTipCharAttribCreate*>(*static_cast<void* const*>(msg)) : nullptr;
      ASSERTMSG(create, "data.createParam");
      ASSERTMSG(!create || create->attribute < CHAR_ATTRIBS, "m_attrib < (unsigned)CHAR_ATTRIBS");
      if (!create || create->attribute >= CHAR_ATTRIBS || !hdr->param || *hdr->param)
        return result;
      auto* t = new Tip{hdr->frameId, create->agent, create->attribute};
      *hdr->param = reinterpret_cast<unsigned_ptr>(t);
      if (const u32 text = FrameCreate(t->frameId, TEXT_STYLES, TEXT_CHILD, &CtlTextMlProc,
                                       nullptr, nullptr))
        FrameSetMouseFlags(text, 0, u32(-1));
      Rebuild(t, hdr->styles);
      FrameRegisterMessage(t->frameId, UI_MSG_ATTRIBS_CHANGED);
      FrameRegisterMessage(t->frameId, UI_MSG_ATTRIB_CHANGED);
      return result;
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      if (hdr->param)
        *hdr->param = 0;
      break;
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      const u32 text = FrameGetChild(hdr->frameId, TEXT_CHILD);
      if (m && m->outDims && text) {
        const float avail[2] = {std::min(m->availWidth, GM_TIP_CHAR_ATTRIB_WIDTH), m->availHeight};
        FrameMeasure(m->outDims, text, avail);
      }
      return result;
    }
    case UI_MSG_ATTRIBS_CHANGED: {
      const Tip* t = Of(hdr);
      if (t && msg && *static_cast<const u32*>(msg) == t->agent)
        Rebuild(t, hdr->styles);
      return 0;
    }
    case UI_MSG_ATTRIB_CHANGED: {
      const Tip* t = Of(hdr);
      const auto* changed = static_cast<const UiMsgAttrib*>(msg);
      if (t && changed && changed->agent == t->agent && changed->record &&
          changed->record->attribute == t->m_attrib)
        Rebuild(t, hdr->styles);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
