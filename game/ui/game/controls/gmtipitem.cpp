// Item tooltips. Every procedure keeps one small object in its class data
// word: the frame, the item (or element) and the words of its create record.
#include "game/ui/game/controls/gmtipitem.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmtipitem_impl {

constexpr u32 TEXT_STYLES = 0x300;
constexpr u32 STACK_LINE_STYLES = 0x300;
// Title at the top edge, full width, taking its height off the rectangle.
constexpr u32 PLACE_TOP = 276;

// The unlocks' tooltip comes with the account client's unlock names.
enum Kind : u32 { KIND_ITEM, KIND_PVP, KIND_EX, KIND_STACK, KIND_COMPARE, KIND_ELEMENT };

struct TipObject {
  u32 frameId = 0;
  u32 kind = KIND_ITEM;
  u32 item = 0;    // the element for the element tooltip
  u32 second = 0;  // quantity word, stack size or second item
  u32 flags = 0;
};

TipObject* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<TipObject*>(*hdr->param) : nullptr;
}

u32 Child(u32 frameId, u32 id) { return FrameGetChild(frameId, id); }

void MakeText(u32 frameId, u32 id, u32 styles, bool mouse) {
  const u32 child = FrameCreate(frameId, styles, id, &CtlTextMlProc, nullptr, nullptr);
  if (child && !mouse)
    FrameSetMouseFlags(child, 0, u32(-1));
}

void SetPair(u32 frameId, u32 titleId, u32 descriptionId, const char16_t* title,
             const char16_t* description) {
  if (u32 title_ = Child(frameId, titleId)) {
    CtlTextMlSetCodedText(title_, title ? title : u"");
    FrameSetTextStyle(title_, GM_TIP_TITLE_STYLE);
  }
  if (u32 description_ = Child(frameId, descriptionId))
    CtlTextMlSetCodedText(description_,
                          description ? description : TextEncode(GM_TIP_TEXT_NO_DESCRIPTION));
}

// The title and description of an item as its kind asks.
void Fill(const TipObject* t, u32 item, u32 titleId, u32 descriptionId, u32 quantity,
          bool levelWanted) {
  ASSERTMSG(item, "itemId");
  if (!item)
    return;
  const char16_t* title = nullptr;
  const char16_t* description = nullptr;
  switch (t->kind) {
    case KIND_PVP:
      ItemCliGetPvpItemName(item, t->flags, &title, &description);
      break;
    default: {
      u32 level = 0;
      if (levelWanted) {
        // The inventory id is the agent that owns it.
        const u32 agent = ItemCliGetItemInventoryId(item);
        if (agent && AvCharIsKnown(agent))
          level = AvCharGetLevel(agent);
      }
      ItemCliGetNameAndDescription(item, t->flags, quantity, level, &title, &description);
      break;
    }
  }
  SetPair(t->frameId, titleId, descriptionId, title, description);
}

void Refill(const TipObject* t) {
  switch (t->kind) {
    case KIND_ITEM:
    case KIND_PVP:
      Fill(t, t->item, GM_TIP_CHILD_TITLE, GM_TIP_CHILD_DESCRIPTION, 0,
           t->kind == KIND_ITEM && FrameTestStyles(t->frameId, GM_TIP_ITEM_STYLE_LEVEL));
      break;
    case KIND_EX:
      Fill(t, t->item, GM_TIP_CHILD_TITLE, GM_TIP_CHILD_DESCRIPTION, t->second, false);
      break;
    case KIND_STACK:
      Fill(t, t->item, GM_TIP_CHILD_TITLE, GM_TIP_CHILD_DESCRIPTION, 0, false);
      if (u32 line = Child(t->frameId, GM_TIP_CHILD_STACK))
        CtlTextMlSetCodedText(line, GmTipStackText(t->item, t->second, t->flags));
      break;
    case KIND_COMPARE:
      Fill(t, t->item, GM_TIP_CHILD_TITLE, GM_TIP_CHILD_DESCRIPTION, 0, false);
      Fill(t, t->second, GM_TIP_CHILD_TITLE_2, GM_TIP_CHILD_DESCRIPTION_2, 0, false);
      break;
    case KIND_ELEMENT: {
      const u32* record = ConstItemGetElement(t->item);
      const u32 flag = record ? (record[1] & 1) : 0;
      SetPair(t->frameId, GM_TIP_CHILD_TITLE, GM_TIP_CHILD_DESCRIPTION,
              ItemCliGetElementName(t->item), TextEncode(GM_TIP_TEXT_ELEMENT + flag));
      break;
    }
  }
}

void Create(const FrameMsgHeader* hdr, void* msg, u32 kind) {
  ASSERTMSG(hdr->param && !*hdr->param, "!obj");
  const void* record = msg ? *static_cast<void* const*>(msg) : nullptr;
  ASSERTMSG(record, "msg.createParam");
  if (!hdr->param || *hdr->param || !record)
    return;
  auto* t = new TipObject();
  t->frameId = hdr->frameId;
  t->kind = kind;
  switch (kind) {
    case KIND_ITEM:
    case KIND_PVP: {
      const auto* r = static_cast<const GmTipItemCreate*>(record);
      t->item = r->item;
      t->flags = r->flags;
      break;
    }
    case KIND_EX: {
      const auto* r = static_cast<const GmTipItemExCreate*>(record);
      t->item = r->item;
      t->second = r->quantity;
      t->flags = r->flags;
      break;
    }
    case KIND_STACK: {
      const auto* r = static_cast<const GmTipItemStackCreate*>(record);
      t->item = r->item;
      t->second = r->stackSize;
      t->flags = r->flags;
      ASSERTMSG(t->second, "m_stackSize");
      if (!t->second)
        t->second = 1;
      break;
    }
    case KIND_COMPARE: {
      const auto* r = static_cast<const GmTipItemCompareCreate*>(record);
      t->item = r->first;
      t->second = r->second;
      t->flags = r->flags;
      break;
    }
    case KIND_ELEMENT: {
      const auto* r = static_cast<const GmTipElementCreate*>(record);
      ASSERTMSG(r->element < ITEM_ELEMENTS, "element < ITEM_ELEMENTS");
      t->item = std::min<u32>(r->element, ITEM_ELEMENTS - 1);
      break;
    }
  }
  *hdr->param = reinterpret_cast<unsigned_ptr>(t);
  MakeText(hdr->frameId, GM_TIP_CHILD_TITLE, TEXT_STYLES, false);
  MakeText(hdr->frameId, GM_TIP_CHILD_DESCRIPTION, TEXT_STYLES, false);
  if (kind == KIND_COMPARE) {
    MakeText(hdr->frameId, GM_TIP_CHILD_TITLE_2, TEXT_STYLES, false);
    MakeText(hdr->frameId, GM_TIP_CHILD_DESCRIPTION_2, TEXT_STYLES, false);
  } else if (kind == KIND_STACK) {
    MakeText(hdr->frameId, GM_TIP_CHILD_STACK, STACK_LINE_STYLES, true);
  }
  Refill(t);
  if (kind != KIND_ELEMENT)
    FrameRegisterMessage(hdr->frameId, UI_MSG_ITEM_CHANGED);
}

void Layout(const TipObject* t, const FrameLayoutMsg* m) {
  const u32 f = t->frameId;
  float margins[4] = {0, 0, m->width, m->height};
  FrameMarginsPlaceChild(Child(f, GM_TIP_CHILD_TITLE), PLACE_TOP, margins, nullptr);
  FrameMarginsApply(GM_TIP_ITEM_GAP, FRAME_MARGINS_TOP, margins);
  FrameMarginsPlaceChild(Child(f, GM_TIP_CHILD_DESCRIPTION), PLACE_TOP, margins, nullptr);
  if (t->kind == KIND_COMPARE) {
    FrameMarginsApply(FrameGetLineHeight(f) * 0.5f, FRAME_MARGINS_TOP, margins);
    FrameMarginsPlaceChild(Child(f, GM_TIP_CHILD_TITLE_2), PLACE_TOP, margins, nullptr);
    FrameMarginsApply(GM_TIP_ITEM_GAP, FRAME_MARGINS_TOP, margins);
    FrameMarginsPlaceChild(Child(f, GM_TIP_CHILD_DESCRIPTION_2), PLACE_TOP, margins, nullptr);
  } else if (t->kind == KIND_STACK) {
    FrameMarginsApply(FrameGetLineHeight(f), FRAME_MARGINS_TOP, margins);
    FrameMarginsPlaceChild(Child(f, GM_TIP_CHILD_STACK), PLACE_TOP, margins, nullptr);
  }
}

// A height limit of 0 is none.
float Cap(float value, float limit) { return limit > 0 ? std::min(value, limit) : value; }

void Measure(const TipObject* t, const FrameMeasureMsg* m) {
  const u32 f = t->frameId;
  const float w = m->availWidth > 0 ? std::min(m->availWidth, GM_TIP_ITEM_MAX_WIDTH)
                                    : GM_TIP_ITEM_MAX_WIDTH;
  const float h = std::max(0.0f, m->availHeight);
  const float avail[2] = {w, h};
  float size[2];
  GmTipMeasurePair(f, GM_TIP_CHILD_TITLE, GM_TIP_CHILD_DESCRIPTION, avail, size);
  if (t->kind == KIND_COMPARE) {
    const float rest[2] = {w, h > 0 ? std::max(0.0f, h - size[1]) : 0.0f};
    float second[2];
    GmTipMeasurePair(f, GM_TIP_CHILD_TITLE_2, GM_TIP_CHILD_DESCRIPTION_2, rest, second);
    size[0] = std::max(size[0], second[0]);
    size[1] = size[1] + FrameGetLineHeight(f) * 0.5f + second[1];
  } else if (t->kind == KIND_STACK) {
    const float height = Cap(size[1] + FrameGetLineHeight(f), h);
    const float rest[2] = {w, h > 0 ? std::max(0.0f, h - height) : 0.0f};
    float line[2] = {0, 0};
    if (u32 child = Child(f, GM_TIP_CHILD_STACK))
      FrameMeasure(line, child, rest);
    size[0] = std::min(std::max(size[0], line[0]), w);
    size[1] = Cap(height + line[1], h);
  }
  m->outDims[0] = size[0];
  m->outDims[1] = size[1];
}

bool Mentions(const TipObject* t, u32 item) {
  if (t->kind == KIND_ELEMENT)
    return false;
  return t->item == item || (t->kind == KIND_COMPARE && t->second == item);
}

u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param, u32 kind) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlTipProc;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      Create(hdr, msg, kind);
      return result;
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  TipObject* t = Of(hdr);
  if (!t)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_LAYOUT:
      if (msg)
        Layout(t, static_cast<const FrameLayoutMsg*>(msg));
      break;
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        Measure(t, m);
        return 0;
      }
      break;
    }
    case UI_MSG_ITEM_CHANGED: {
      const auto* changed = static_cast<const UiMsgValue*>(msg);
      if (!changed || !Mentions(t, changed->value))
        return 0;
      if (t->kind == KIND_COMPARE) {
        // Only the pair whose item changed.
        if (t->item == changed->value)
          Fill(t, t->item, GM_TIP_CHILD_TITLE, GM_TIP_CHILD_DESCRIPTION, 0, false);
        if (t->second == changed->value)
          Fill(t, t->second, GM_TIP_CHILD_TITLE_2, GM_TIP_CHILD_DESCRIPTION_2, 0, false);
      } else {
        Refill(t);
      }
      FrameInvalidateLayout(t->frameId);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

}  // namespace gmtipitem_impl

void GmTipMeasurePair(u32 frameId, u32 titleChild, u32 descriptionChild, const float avail[2],
                      float out[2]) {
  using namespace gmtipitem_impl;
  const float w = avail[0], h = avail[1];
  float title[2] = {0, 0};
  if (u32 child = Child(frameId, titleChild))
    FrameMeasure(title, child, avail);
  float width = std::min(title[0], w);
  float height = Cap(title[1], h);
  const float rest[2] = {w, h > 0 ? std::max(0.0f, h - height) : 0.0f};
  float description[2] = {0, 0};
  if (u32 child = Child(frameId, descriptionChild))
    FrameMeasure(description, child, rest);
  if (description[1] != 0)
    height = Cap(height + GM_TIP_ITEM_GAP, h);
  width = std::min(std::max(width, description[0]), w);
  height = Cap(height + description[1], h);
  out[0] = width;
  out[1] = height;
}

const char16_t* GmTipStackText(u32 item, u32 stackSize, u32 flags) {
  using namespace gmtipitem_impl;
  const u32 s = std::max<u32>(1, stackSize);
  const u32 stacks = ItemCliGetQuantity(item) / s;
  const char16_t* name = ItemCliGetName(item, flags, 0);
  if (!name)
    name = u"";
  if (stacks >= 1)
    return TextEncodeParams(GM_TIP_TEXT_STACKS, TEXT_PARAM_CODED1, name, TEXT_PARAM_NUM1, stacks,
                            TEXT_PARAM_NUM1 + 1, s);
  return TextEncodeParams(GM_TIP_TEXT_STACK, TEXT_PARAM_CODED1, name, TEXT_PARAM_NUM1, s);
}

u32 GmTipItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmtipitem_impl;
  return Proc(hdr, msg, param, KIND_ITEM);
}
u32 GmTipPvpItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmtipitem_impl;
  return Proc(hdr, msg, param, KIND_PVP);
}
u32 GmTipItemExProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmtipitem_impl;
  return Proc(hdr, msg, param, KIND_EX);
}
u32 GmTipItemStackProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmtipitem_impl;
  return Proc(hdr, msg, param, KIND_STACK);
}
u32 GmTipItemCompareProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmtipitem_impl;
  return Proc(hdr, msg, param, KIND_COMPARE);
}
u32 GmTipElementProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmtipitem_impl;
  return Proc(hdr, msg, param, KIND_ELEMENT);
}
