// The guild services page: the services a guild service character offers,
// each with its name and price (or the owned tag), the selected one in a
// detail panel with its description, bought for gold.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uierror.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace vnguildaddservice_impl {

constexpr u32 NO_TEXT = 100298;
constexpr u32 TEXT_HELP = 985, TEXT_BUY = 982, TEXT_CANCEL = 967, TEXT_OWNED = 981;
constexpr u32 TEXT_OWNED_TIP = 984, TEXT_SHORT_TIP = 983, TEXT_BOUGHT = 1834;
constexpr u32 STYLE_DETAIL = 0x1000;
constexpr u32 COLOR_PLAIN = 0xFFF0F0F0, COLOR_SELECTED = 0xFFFFEAB8;
constexpr u32 NAMES[VN_GUILD_SERVICES] = {NO_TEXT, 986,  988,  990,  992,   994,   996,  998,
                                          1000,    1002, 1004, 1006, 79112, 79114, 79116};
constexpr u32 DESCRIPTIONS[VN_GUILD_SERVICES] = {NO_TEXT, 987,  989,  991,  993,   995,   997,  999,
                                                 1001,    1003, 1005, 1007, 79113, 79115, 79117};
// The services' icons: 64 x 64 cells of one 256 x 256 art file; service 0
// has none.
constexpr u32 ICON_ART = 175137, ICON_CELLS = 14, NO_ICON = ~0u;
constexpr u32 ICONS[VN_GUILD_SERVICES] = {NO_ICON, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 11, 12};
constexpr float ICON_SMALL = 24, ICON_LARGE = 64;
constexpr u32 MSG_SET_OWNED = 72, MSG_SET_SERVICE = 73;

HFrameImageList s_iconImageList = nullptr;

u32 IconCell(u32 service) {
  return service < VN_GUILD_SERVICES ? ICONS[service] : NO_ICON;
}

float MeasureHeight(u32 child, float width, float* outWidth = nullptr) {
  float out[2] = {};
  const float avail[2] = {width, 100000};
  if (child && FrameIsShown(child))
    FrameMeasure(out, child, avail);
  if (outWidth)
    *outWidth = out[0];
  return out[1];
}

void PlaceRect(u32 child, float x, float yTop, float w, float h) {
  if (!child)
    return;
  const float pos[2] = {x, yTop - h};
  const float size[2] = {std::max(w, 0.0f), std::max(h, 0.0f)};
  FrameSetRect(child, pos, size);
}

// ---- an entry or the detail panel ----

void SetOwned(u32 frame, bool owned) {
  const u32 tag = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_OWNED);
  const u32 gold = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_PRICE);
  if (FrameIsShown(tag) == owned && FrameIsShown(gold) == !owned)
    return;
  FrameShow(tag, owned);
  FrameShow(gold, !owned);
  FrameInvalidateLayout(frame);
}

void SetService(u32 frame, u32 service) {
  const u32 name = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_NAME);
  if (FrameGetData(name) == service)
    return;
  FrameSetData(name, service);
  const u32 icon = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_ICON);
  // Without the image list (not made) the icon stays hidden.
  const u32 cell = s_iconImageList ? IconCell(service) : NO_ICON;
  if (cell != NO_ICON)
    FrameSendMessage(icon, CTLIMAGELIST_MSG_SET_INDEX, FrameMsgValue(cell), nullptr);
  FrameShow(icon, cell != NO_ICON);
  CtlTextSetCodedText(name, TextEncode(VnGuildServiceName(service)));
  FrameSendMessage(FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_PRICE), GM_GOLD_MSG_SET_AMOUNT,
                   FrameMsgValue(VnGuildServicePrice(service)), nullptr);
  if (const u32 text = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_DESCRIPTION))
    CtlTextSetCodedText(text, TextEncode(VnGuildServiceDescription(service)));
  FrameInvalidateLayout(frame);
}

void ServiceCreate(u32 frame, u32 styles, const u32* record) {
  const bool detail = (styles & STYLE_DETAIL) != 0;
  CtlImageListCell icon = {s_iconImageList, 0};
  FrameShow(FrameCreate(frame, 0, VN_GUILD_SERVICE_CHILD_ICON, &CtlImageListProc, &icon, u"Icon"),
            false);
  const u32 name = FrameCreate(frame, 0x20000, VN_GUILD_SERVICE_CHILD_NAME, &CtlTextProc, nullptr,
                               u"TxtName");
  FrameSetData(name, VN_GUILD_SERVICES);
  FrameSendMessage(name, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(64), nullptr);
  u32 color = COLOR_PLAIN;
  FrameSendMessage(name, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
  if (detail)
    FrameSetTextStyle(name, 7);
  const u32 owned = FrameCreate(frame, 0xA0100, VN_GUILD_SERVICE_CHILD_OWNED, &CtlTextProc, nullptr,
                                u"TxtOwned");
  CtlTextSetCodedText(owned, TextEncode(TEXT_OWNED));
  FrameSetTextStyle(owned, 4);
  FrameShow(owned, false);
  FrameCreate(frame, 0x20100, VN_GUILD_SERVICE_CHILD_PRICE, &GmGoldProc, nullptr, u"Gold");
  if (detail)
    FrameCreate(frame, 0, VN_GUILD_SERVICE_CHILD_DESCRIPTION, &CtlTextProc, nullptr,
                u"TxtDescription");
  else
    FrameSetLayer(FrameCreate(frame, 0, VN_GUILD_SERVICE_CHILD_SELECT, &GmCtlSelectionProc, nullptr,
                              u"Select"),
                  -1);
  if (record) {
    SetOwned(frame, record[1] != 0);
    SetService(frame, record[0]);
  }
}

void ServiceLayout(u32 frame, float width, float height, bool detail) {
  const u32 icon = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_ICON);
  const u32 name = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_NAME);
  const u32 owned = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_OWNED);
  const u32 gold = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_PRICE);
  const u32 right = FrameIsShown(owned) ? owned : gold;
  float rw = 0;
  const float rh = MeasureHeight(right, width, &rw);
  const float line = FrameGetLineHeight(frame);
  if (const u32 select = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_SELECT))
    PlaceRect(select, 0, height, width, height);
  // The icon at the left: a small one centred in an entry, the large one at
  // the top of the detail panel; the name starts beside it.
  const float side = detail ? ICON_LARGE : ICON_SMALL;
  float left = 4;
  if (FrameIsShown(icon)) {
    PlaceRect(icon, 4, detail ? height - 2 : (height + side) / 2, side, side);
    left += side + 4;
  }
  PlaceRect(right, width - rw - 4, height - 2, rw, rh);
  PlaceRect(name, left, height - 2, std::max(width - rw - 8 - left, 0.0f), 2 * line);
  if (detail) {
    const float below = height - std::max(2 * line, FrameIsShown(icon) ? side : 0.0f) - 8;
    PlaceRect(FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_DESCRIPTION), 4, below, width - 8,
              std::max(below - 4, 0.0f));
  }
}

// ---- the page ----

struct CPage {
  u32 frame = 0;
  u32 owned = 0;
  u32 pending = VN_GUILD_SERVICES;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  u32 List() const { return CtlViewGetPage(Child(VN_GUILD_ADD_SERVICE_CHILD_LIST)); }
  u32 Selection() const {
    u32 code = 0;
    return CtlFrameListGetSelection(List(), &code) ? code : VN_GUILD_SERVICES;
  }

  void Create(const VnTransaction* t) {
    ASSERTMSG(t, "msg.createParam");
    if (t)
      ASSERTMSG(t->service == VN_SERVICE_GUILD_ADD_SERVICE,
                "service.service == CHAR_TRANSACTION_GUILD_ADD_SERVICE");
    owned = t ? t->b : 0;
    const u32 help = FrameCreate(frame, 0x100, VN_GUILD_ADD_SERVICE_CHILD_HELP, &CtlTextProc,
                                 nullptr, u"TxtHelp");
    CtlTextSetCodedText(help, TextEncode(TEXT_HELP));
    const u32 buy = FrameCreate(frame, 0x20100, VN_GUILD_ADD_SERVICE_CHILD_BUY, &UiCtlBtnProc,
                                const_cast<char16_t*>(TextEncode(TEXT_BUY)), u"BtnBuy");
    const float none[2] = {0, 0};
    FrameSetTooltipRect(buy, 8, 1, none);  // where the reason's tooltip stands
    FrameCreate(frame, 0x20100, VN_GUILD_ADD_SERVICE_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), u"BtnCancel");
    const u32 view = FrameCreate(frame, 0x20000, VN_GUILD_ADD_SERVICE_CHILD_LIST, &UiCtlViewProc,
                                 nullptr, u"List");
    CtlViewCreatePage(view, 0x18000, &CtlFrameListSelectProc, nullptr);
    FrameCreate(frame, 0x1100, VN_GUILD_ADD_SERVICE_CHILD_DETAIL, &VnGuildServiceProc, nullptr,
                u"Detail");
    const u32 offered = t ? t->a : 0;
    for (u32 s = 0; s < VN_GUILD_SERVICES; ++s) {
      if (!(offered & (1u << s)))
        continue;
      ASSERTMSG(!CtlFrameListGetItemFrameId(List(), s), "!CtlFrameListGetItemFrameId(listFrame, service)");
      u32 record[2] = {s, owned & (1u << s)};
      CtlFrameListAddItem(List(), 0, s, &VnGuildServiceProc, record);
    }
    UpdateBuy();
    UpdateDetail();
    for (u32 id : {UI_MSG_VENDOR_TRANSACTION_FAILED, UI_MSG_VENDOR_TRANSACTION_DONE,
                   UI_MSG_ITEM_GOLD_CARRIED})
      FrameRegisterMessage(frame, id);
  }

  void UpdateBuy() {
    const u32 s = Selection();
    const u32 button = Child(VN_GUILD_ADD_SERVICE_CHILD_BUY);
    const VnGuildBuyState state =
        VnGuildServiceBuyState(s, (owned >> (s % 32)) & (s < VN_GUILD_SERVICES ? 1 : 0),
                               pending != VN_GUILD_SERVICES, ItemCliGetGold());
    FrameEnable(button, state.enabled);
    if (state.tooltip.empty()) {
      if (FrameHasTooltip(button))
        FrameClearTooltip(button);
    } else
      FrameSetTooltip(button, 0, &UiTipTextProc, const_cast<char16_t*>(state.tooltip.c_str()),
                      u32((state.tooltip.size() + 1) * sizeof(char16_t)));
  }

  void UpdateDetail() {
    const u32 s = Selection();
    const u32 detail = Child(VN_GUILD_ADD_SERVICE_CHILD_DETAIL);
    if (s == VN_GUILD_SERVICES)
      return;
    FrameSendMessage(detail, MSG_SET_SERVICE, FrameMsgValue(s), nullptr);
    FrameSendMessage(detail, MSG_SET_OWNED, FrameMsgValue((owned >> s) & 1), nullptr);
  }

  void Buy() {
    const u32 s = Selection();
    ASSERTMSG(pending == VN_GUILD_SERVICES, "GUILD_SERVICES == m_pendingService");
    if (s == VN_GUILD_SERVICES || pending != VN_GUILD_SERVICES || ((owned >> s) & 1))
      return;
    const u32 price = VnGuildServicePrice(s);
    if (price > ItemCliGetGold())
      return;
    pending = s;
    UpdateBuy();
    CharCliGuildBuyService(s, price, 0, nullptr);
  }

  void OnFailed(const UiMsgAgentWord* m) {
    if (!m || m->agent != VN_SERVICE_GUILD_ADD_SERVICE || pending == VN_GUILD_SERVICES)
      return;
    pending = VN_GUILD_SERVICES;
    UpdateBuy();
    if (const u32 old = Child(VN_GUILD_ADD_SERVICE_CHILD_FAILURE))
      FrameDestroy(old);
    const std::u16string text = TextEncode(VnTransactionErrorText(m->agent, m->value));
    UiMessageDialogCreate(frame, VN_GUILD_ADD_SERVICE_CHILD_FAILURE, text.c_str(), false, false);
  }

  void OnDone(u32 service) {
    if (service != VN_SERVICE_GUILD_ADD_SERVICE || pending == VN_GUILD_SERVICES)
      return;
    const u32 bought = pending;
    if (const u32 entry = CtlFrameListGetItemFrameId(List(), bought))
      FrameSendMessage(entry, MSG_SET_OWNED, FrameMsgValue(1), nullptr);
    const std::u16string name = TextEncode(VnGuildServiceName(bought));
    CommCliPostText(COMM_TYPE_NOTICE,
                    TextEncodeParams(TEXT_BOUGHT, TEXT_PARAM_CODED1, name.c_str()));
    owned |= 1u << bought;
    pending = VN_GUILD_SERVICES;
    if (Selection() == bought)
      UpdateDetail();
    UpdateBuy();
  }

  void Layout(float width, float height) {
    const float line = FrameGetLineHeight(frame);
    float top = height;
    const u32 help = Child(VN_GUILD_ADD_SERVICE_CHILD_HELP);
    const float hh = MeasureHeight(help, width);
    PlaceRect(help, 0, top, width, hh);
    top -= hh + line;
    const u32 buy = Child(VN_GUILD_ADD_SERVICE_CHILD_BUY), cancel = Child(VN_GUILD_ADD_SERVICE_CHILD_CANCEL);
    float bw = 0, cw = 0;
    const float row = std::max(MeasureHeight(buy, width, &bw), MeasureHeight(cancel, width, &cw));
    bw = std::max(bw, 120.0f);
    cw = std::max(cw, 120.0f);
    PlaceRect(cancel, width - cw, row, cw, row);
    PlaceRect(buy, width - cw - 4 - bw, row, bw, row);
    float bottom = row + 4;
    const u32 detail = Child(VN_GUILD_ADD_SERVICE_CHILD_DETAIL);
    const float dh = 150;
    const bool showDetail = dh <= (top - bottom) / 2;
    FrameShow(detail, showDetail);
    if (showDetail) {
      PlaceRect(detail, 0, bottom + dh, width, dh);
      bottom += dh + 4;
    }
    PlaceRect(Child(VN_GUILD_ADD_SERVICE_CHILD_LIST), 0, top, width, std::max(top - bottom, 0.0f));
  }
};

}  // namespace vnguildaddservice_impl

using namespace vnguildaddservice_impl;

u32 VnGuildServiceName(u32 service) {
  return service < VN_GUILD_SERVICES ? NAMES[service] : NO_TEXT;
}

u32 VnGuildServiceDescription(u32 service) {
  return service < VN_GUILD_SERVICES ? DESCRIPTIONS[service] : NO_TEXT;
}

u32 VnGuildServicePrice(u32 service) {
  u32 price = 0;
  if (service < VN_GUILD_SERVICES)
    ConstGuildGetService(service, &price, nullptr);
  return price;
}

VnGuildBuyState VnGuildServiceBuyState(u32 service, bool owned, bool pending, u32 gold) {
  VnGuildBuyState state{false, {}};
  if (service >= VN_GUILD_SERVICES || pending)
    return state;
  const std::u16string name = TextEncode(VnGuildServiceName(service));
  if (owned) {
    state.tooltip = TextEncodeParams(TEXT_OWNED_TIP, TEXT_PARAM_CODED1, name.c_str());
    return state;
  }
  const u32 price = VnGuildServicePrice(service);
  if (gold < price) {
    const std::u16string missing = ItemCliFormatGold(price - gold, 0);
    state.tooltip = TextEncodeParams(TEXT_SHORT_TIP, TEXT_PARAM_CODED1, name.c_str(),
                                     TEXT_PARAM_CODED1 + 1, missing.c_str());
    return state;
  }
  state.enabled = true;
  return state;
}

u32 VnGuildServiceProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 frame = hdr->frameId;
  const bool detail = (hdr->styles & STYLE_DETAIL) != 0;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!s_iconImageList, "!s_iconImageList");
      char16_t art[FILE_ID_MAX_PATH];
      FileIdToName(ICON_ART, art);
      s_iconImageList = FrameImageListCreate(GrPixelFormat(17), 7, 18, Coord2u{64, 64},
                                             Coord2u{256, 256}, art, ICON_CELLS);
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_iconImageList);
      s_iconImageList = nullptr;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      ServiceCreate(frame, hdr->styles, msg ? *static_cast<const u32* const*>(msg) : nullptr);
      return result;
    }
    case CTL_FRAMELIST_ITEM_DESELECTED:
    case CTL_FRAMELIST_ITEM_SELECTED: {
      const bool on = hdr->msgId == CTL_FRAMELIST_ITEM_SELECTED;
      u32 color = on ? COLOR_SELECTED : COLOR_PLAIN;
      FrameSendMessage(FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_NAME), CTLTEXT_MSG_SET_COLOR,
                       &color, nullptr);
      if (const u32 select = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_SELECT))
        FrameSendMessage(select, 71, FrameMsgValue(on ? 1 : 0), nullptr);
      break;
    }
    case MSG_SET_OWNED:
      SetOwned(frame, FrameMsgValueOf(msg) != 0);
      return 0;
    case MSG_SET_SERVICE:
      SetService(frame, FrameMsgValueOf(msg));
      return 0;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!detail && m && m->button == 0) {
        FrameNotify(frame, m->doubleClick ? 8 : 7, 0, 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_MOUSE_OVER:
      if (const u32 select = FrameGetChild(frame, VN_GUILD_SERVICE_CHILD_SELECT))
        FrameSendMessage(select, GM_CTL_SELECTION_MSG_HOVER, msg, nullptr);
      break;
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        ServiceLayout(frame, l->width, l->height, detail);
      return result;
    }
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = m->availWidth;
        m->outDims[1] = detail ? 150 : std::max(24.0f, 2 * FrameGetLineHeight(frame)) + 4;
        return 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnGuildAddServiceProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = hdr->param ? reinterpret_cast<CPage*>(*hdr->param) : nullptr;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg))
        *info->baseProc = &CtlDefDlgProc;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (!hdr->param || *hdr->param)
        return result;
      auto* p = new CPage;
      p->frame = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(p);
      p->Create(msg ? *static_cast<const VnTransaction* const*>(msg) : nullptr);
      return result;
    }
    case FRAME_MSG_DESTROY: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      delete self;
      if (hdr->param)
        *hdr->param = 0;
      return result;
    }
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case UI_MSG_VENDOR_TRANSACTION_FAILED:
      self->OnFailed(static_cast<const UiMsgAgentWord*>(msg));
      return 0;
    case UI_MSG_VENDOR_TRANSACTION_DONE: {
      u32 service = 0;
      if (msg)
        std::memcpy(&service, msg, 4);
      self->OnDone(service);
      return 0;
    }
    case UI_MSG_ITEM_GOLD_CARRIED:
      self->UpdateBuy();
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != hdr->frameId)
        break;
      switch (n->childId) {
        case VN_GUILD_ADD_SERVICE_CHILD_BUY:
          if (n->notifyId == 6)
            self->Buy();
          return 0;
        case VN_GUILD_ADD_SERVICE_CHILD_CANCEL:
          if (n->notifyId == 6)
            FrameNotify(hdr->frameId, VN_PAGE_NOTIFY_CLOSE, 0, 0);
          return 0;
        case VN_GUILD_ADD_SERVICE_CHILD_LIST:
          if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param &&
              reinterpret_cast<const FrameNotifyRecord*>(n->param)->notifyId == 8) {
            FrameSendMessage(self->Child(VN_GUILD_ADD_SERVICE_CHILD_BUY), CTLBTN_MSG_CLICK, nullptr,
                             nullptr);
          } else if (n->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
            self->UpdateBuy();
            self->UpdateDetail();
          }
          return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        self->Layout(l->width, l->height);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
