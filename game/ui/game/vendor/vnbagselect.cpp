// The bag chooser: which of the player's bags an inventory list shows.
#include <string>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/text/text.h"
#include "game/item/cli/itemcli.h"
#include "game/pref/pref.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace vnbagselect_impl {

constexpr u32 BUTTON_STYLES = 0x8000;
constexpr u32 WORN_TEXT = 1042;
constexpr float BUTTON_SIZE = 32;
constexpr u32 SLOTS = 5;
constexpr u32 ART_BUTTONS = 116978;  // 256 x 128: 20 cells of 32 x 32, four a bag type
constexpr u32 ART_HOVER = 134700;
constexpr u32 HOVER_TEX_OP = 14, HOVER_TEX_VALUE = 0x100000;
constexpr u32 NO_TYPE = 0xFFFFFFFF;

HFrameImageList s_imageList = nullptr;

struct BagMsg {
  u32 agent;
  u32 bagSlot;
};

void SetTooltip(u32 button, const char16_t* coded) {
  if (!button || !coded)
    return;
  const std::u16string tip = coded;
  FrameSetTooltip(button, 0, &UiTipTextProc, const_cast<char16_t*>(tip.c_str()),
                  u32((tip.size() + 1) * sizeof(char16_t)));
  const float offset[2] = {0, 0};
  FrameSetTooltipRect(button, 10, 3, offset);
}

bool Checked(u32 button) {
  u32 checked = 0;
  if (button)
    FrameSendMessage(button, CTLBTN_MSG_GET_CHECKED, nullptr, &checked);
  return checked != 0;
}

void Check(u32 button, bool on) {
  if (button)
    FrameSendMessage(button, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(on ? 1 : 0), nullptr);
}

void Create(u32 frame, u32 styles) {
  FrameRegisterMessage(frame, UI_MSG_ITEM_BAG_ATTACHED);
  FrameRegisterMessage(frame, UI_MSG_ITEM_BAG_DETACHED);
  if (const u32 worn = FrameCreate(frame, BUTTON_STYLES, VN_BAG_WORN, &VnBagButtonProc, nullptr,
                                   nullptr)) {
    FrameSendMessage(worn, VN_BAG_BUTTON_MSG_SET_TYPE, FrameMsgValue(VN_BAG_WORN), nullptr);
    SetTooltip(worn, TextEncode(WORN_TEXT));
    Check(worn, (styles & VN_BAG_SELECT_STYLE_WORN) != 0);
  }
  for (u32 slot = 0; slot < SLOTS; ++slot) {
    const u32 button = FrameCreate(frame, BUTTON_STYLES, slot, &VnBagButtonProc, nullptr, nullptr);
    if (!button)
      continue;
    FrameSendMessage(button, VN_BAG_BUTTON_MSG_SET_TYPE, FrameMsgValue(slot), nullptr);
    const bool present = ItemCliGetBagId(s32(slot)) != 0;
    FrameEnable(button, present);
    if (!present)
      continue;
    const u32 bagItem = ItemCliGetBagItemId(slot);
    SetTooltip(button, bagItem ? ItemCliGetName(bagItem, 2, 0) : nullptr);
    Check(button, PrefGetFlag(GmBagTypeToPrefFlag(slot)) != 0);
  }
}

void OnNotify(u32 frame, const FrameNotifyRecord* n) {
  if (!n || FrameGetParent(n->frameId) != frame)
    return;
  const u32 bag = n->childId;
  if (n->notifyId != CTLBTN_NOTIFY_CHECKED && n->notifyId != CTLBTN_NOTIFY_UNCHECKED)
    return;
  const bool on = n->notifyId == CTLBTN_NOTIFY_CHECKED;
  if (bag != VN_BAG_WORN) {
    const u32 flag = GmBagTypeToPrefFlag(bag);
    if (flag != 93)
      PrefSetFlag(flag, on ? 1 : 0);
  }
  FrameNotify(frame, on ? VN_BAG_SELECT_NOTIFY_SHOWN : VN_BAG_SELECT_NOTIFY_HIDDEN, bag, 0);
}

void OnBag(u32 frame, u32 id, const BagMsg* m) {
  if (!m || m->agent != ItemCliGetInventoryAgent() || m->bagSlot >= SLOTS)
    return;
  const u32 button = FrameGetChild(frame, m->bagSlot);
  if (!button)
    return;
  if (id == UI_MSG_ITEM_BAG_ATTACHED) {
    FrameEnable(button, true);
    const u32 bagItem = ItemCliGetBagItemId(m->bagSlot);
    SetTooltip(button, bagItem ? ItemCliGetName(bagItem, 2, 0) : nullptr);
    Check(button, true);
    FrameNotify(frame, VN_BAG_SELECT_NOTIFY_SHOWN, m->bagSlot, 0);
  } else {
    FrameEnable(button, false);
    if (Checked(button)) {
      Check(button, false);
      FrameNotify(frame, VN_BAG_SELECT_NOTIFY_HIDDEN, m->bagSlot, 0);
    }
  }
}

void Arrange(u32 frame, float height) {
  float m[4] = {0, 0, 100000, height};
  for (u32 c = FrameGetRelative(frame, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(frame, FRAME_RELATION_NEXT_SIBLING, c)) {
    FrameMarginsParams size = {};
    size.inputMask = FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT;
    size.width = BUTTON_SIZE;
    size.height = BUTTON_SIZE;
    FrameMarginsPlaceChild(c, FRAME_MARGINS_LEFT | FRAME_MARGINS_TOP | FRAME_MARGINS_CONSUME_X, m,
                           &size);
  }
}

// The button's face: its bag type's cell for its state and, under the
// pointer, the hover glow.
void Paint(u32 frame, const FramePaintRecord* paint) {
  const u32 cell = VnBagButtonCell(u32(FrameGetData(frame)), FrameIsEnabled(frame),
                                   CtlGetMsg73(frame) != 0, CtlGetMsg72(frame) != 0);
  if (s_imageList && cell != VN_BAG_BUTTON_NO_CELL)
    FrameAddImageListContent(frame, paint->rect, s_imageList, cell, paint->layer, nullptr);
  if (FrameIsMouseOver(frame)) {
    char16_t art[8];
    FileIdToName(ART_HOVER, art);
    const float pos[2] = {0, 0};
    const float size[2] = {BUTTON_SIZE, BUTTON_SIZE};
    FrameAddArtContent(frame, paint->rect, art, Coord2u{32, 32}, pos, size, HOVER_TEX_OP,
                       HOVER_TEX_VALUE, paint->layer, nullptr);
  }
}

}  // namespace vnbagselect_impl

u32 VnBagButtonCell(u32 bagType, bool enabled, bool pushed, bool checked) {
  u32 first = 0;
  switch (bagType) {
    case 0:
    case 4:
      first = 0;
      break;
    case 1:
      first = 4;
      break;
    case 2:
      first = 8;
      break;
    case 3:
      first = 12;
      break;
    case VN_BAG_WORN:
      first = 16;
      break;
    default:
      return VN_BAG_BUTTON_NO_CELL;
  }
  u32 state = 0;
  if (!enabled)
    state = 1;
  else if (pushed)
    state = checked ? 3 : 1;
  else
    state = checked ? 2 : 0;
  return first + state;
}

u32 VnBagSelectProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnbagselect_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      v::Create(hdr->frameId, hdr->styles);
      return 0;
    case VN_BAG_SELECT_MSG_IS_SELECTED: {
      const u32 button = FrameGetChild(hdr->frameId, FrameMsgValueOf(msg));
      ASSERTMSG(param, "isSelected");
      if (param)
        *static_cast<u32*>(param) = v::Checked(button) ? 1 : 0;
      return 0;
    }
    case FRAME_MSG_NOTIFY:
      v::OnNotify(hdr->frameId, static_cast<const FrameNotifyRecord*>(msg));
      return 0;
    case UI_MSG_ITEM_BAG_ATTACHED:
    case UI_MSG_ITEM_BAG_DETACHED:
      v::OnBag(hdr->frameId, hdr->msgId, static_cast<const v::BagMsg*>(msg));
      return 0;
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      u32 count = 0;
      for (u32 c = FrameGetRelative(hdr->frameId, FRAME_RELATION_FIRST_CHILD, 0); c;
           c = FrameGetRelative(hdr->frameId, FRAME_RELATION_NEXT_SIBLING, c))
        ++count;
      if (m && m->outDims) {
        m->outDims[0] = float(count) * v::BUTTON_SIZE;
        m->outDims[1] = v::BUTTON_SIZE;
      }
      return 0;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        v::Arrange(hdr->frameId, l->height);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnBagButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg)) {
        *info->baseProc = &CtlBtnProc;
        if (info->baseFlags)
          *info->baseFlags |= 0x8000;
      }
      return 0;
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!vnbagselect_impl::s_imageList, "!s_imageList");
      if (!vnbagselect_impl::s_imageList) {
        char16_t art[8];
        FileIdToName(vnbagselect_impl::ART_BUTTONS, art);
        vnbagselect_impl::s_imageList = FrameImageListCreate(
            GrPixelFormat(19), 0, 0, Coord2u{32, 32}, Coord2u{256, 128}, art, 20);
      }
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(vnbagselect_impl::s_imageList);
      vnbagselect_impl::s_imageList = nullptr;
      return 0;
    case FRAME_MSG_CREATE:
      FrameSetData(hdr->frameId, vnbagselect_impl::NO_TYPE);
      break;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint && paint->word1 == 1) {
        vnbagselect_impl::Paint(hdr->frameId, paint);
        return 0;
      }
      break;
    }
    case VN_BAG_BUTTON_MSG_METRICS: {
      auto* metrics = static_cast<float*>(param ? param : msg);
      ASSERTMSG(metrics, "metrics");
      if (metrics) {
        metrics[0] = vnbagselect_impl::BUTTON_SIZE;
        metrics[1] = vnbagselect_impl::BUTTON_SIZE;
      }
      return 0;
    }
    case VN_BAG_BUTTON_MSG_SET_TYPE:
      FrameSetData(hdr->frameId, FrameMsgValueOf(msg));
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = vnbagselect_impl::BUTTON_SIZE;
        m->outDims[1] = vnbagselect_impl::BUTTON_SIZE;
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
