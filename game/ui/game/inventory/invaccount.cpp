// The account storage window, its tabs and the material storage page (see
// invaccount.h).
#include "game/ui/game/inventory/invaccount.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/controls/gmtipitem.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/gmgoldsplit.h"
#include "game/ui/game/inventory/inventory.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace invaccount_impl {

constexpr u32 CHILD_STYLES = 0x300;
constexpr u32 PREF_STORAGE_BAG_PAGE = 20;  // StorageBagPage: the page last chosen
constexpr u32 TEXT_NO_BAG = 18434;
constexpr u32 TEXT_DEPOSIT = 796, TEXT_WITHDRAW = 799;
constexpr u32 TEXT_DEPOSIT_OK = 797, TEXT_DEPOSIT_PROMPT = 798;
constexpr u32 TEXT_WITHDRAW_OK = 800, TEXT_WITHDRAW_PROMPT = 801;
constexpr u32 PAGE_STYLE_NO_TITLE = 0x1000;
constexpr u32 TAB_ART = 277149;
constexpr float TAB_SIZE[2] = {43, 32};  // an icon tab, without borders
constexpr u32 TAB_ICON_MATERIAL = 17;
constexpr float HOVER_SECONDS = 0.5f;
constexpr float LINE = 16;
// Page codes' tooltip texts and icon cells, with one leading entry.
constexpr u32 TAB_TEXTS[16] = {27533,  47760,  47761,  47762,  47763,  87534,  87535, 87536,
                               87537,  87538,  100282, 100283, 100284, 100285, 100279, 18435};
constexpr u32 TAB_ICONS[16] = {18435, 0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 16, 17};
constexpr u32 ELEMENT_FLAG_HIDDEN = 0x2;
constexpr u32 ELEMENT_NO_GRID = 41;
constexpr u32 ELEMENT_ART_BACKGROUND = 143027, ELEMENT_ART_ICONS = 199313;
constexpr u32 CURSOR_GRAB = 134684;
constexpr u32 ART_TEXTURE_FLAGS = 0x30, ART_TEXTURE_ADJUSTED = 0x70;
constexpr u32 ART_LAYER_FLAGS = 402, ART_MATERIAL_FLAGS = 992;

// The tables' index of a page code: its own plus the leading entry, with
// or without the extra pane.
u32 TabIndex(u32 pageCode, bool) {
  return std::min<u32>(pageCode + 1, 15);
}

void SetLabel(u32 button, u32 text) {
  FrameSendMessage(button, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(TextEncode(text)),
                   nullptr);
}

struct CAccount {
  u32 frame = 0;
  bool extraPane = false;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  void UpdateButtons() {
    FrameEnable(Child(INV_ACCOUNT_CHILD_DEPOSIT),
                InvAccountCanDeposit(GmGoldCarried(), GmGoldStored()));
    FrameEnable(Child(INV_ACCOUNT_CHILD_WITHDRAW),
                InvAccountCanWithdraw(GmGoldCarried(), GmGoldStored()));
  }
  void Create(const InvAccountCreate& c) {
    const u32 bags = ItemCliGetStorageBagCount();
    if (!bags)
      LogPrintfAnsi(2, "Account storage: no storage bag");
    extraPane = c.extraPane != 0;
    const u32 panes = InvAccountPanes(extraPane);
    const u32 pages = FrameCreate(frame, 0x22300, INV_ACCOUNT_CHILD_PAGES, &InvAccountPagesProc,
                                  reinterpret_cast<void*>(unsigned_ptr(extraPane ? 1 : 0)), nullptr);
    const u32 pageStyle = (c.materialPage || bags > 1) ? PAGE_STYLE_NO_TITLE : 0;
    const u32 stored = PrefGetValue(PREF_STORAGE_BAG_PAGE);
    const std::u16string noBag = TextEncode(TEXT_NO_BAG);
    const char16_t* title = pageStyle ? u"" : noBag.c_str();
    u32 added = 0;
    for (u32 i = 0; i < bags && i < INV_ACCOUNT_BAG_PAGES; ++i) {
      const u32 bagSlot = INV_ACCOUNT_FIRST_BAG_SLOT + i;
      if (!ItemCliGetBagSize(bagSlot))
        continue;
      CtlPageAddPage(pages, title, pageStyle, s32(i), &InvBagProc,
                     reinterpret_cast<void*>(unsigned_ptr(bagSlot)));
      if (i >= panes)
        FrameSendMessage(pages, CTL_PAGE_MSG_DISABLE_TAB, FrameMsgValue(i), nullptr);
      if (i == stored)
        FrameSendMessage(pages, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(i), nullptr);
      added = i + 1;
    }
    for (u32 i = added; i < INV_ACCOUNT_BAG_PAGES; ++i) {
      CtlPageAddPage(pages, title, pageStyle, s32(i), &InvBagProc, nullptr);
      FrameSendMessage(pages, CTL_PAGE_MSG_DISABLE_TAB, FrameMsgValue(i), nullptr);
    }
    if (c.materialPage) {
      CtlPageAddPage(pages, u"", PAGE_STYLE_NO_TITLE, s32(INV_ACCOUNT_MATERIAL_PAGE),
                     &InvElementBagProc, reinterpret_cast<void*>(unsigned_ptr(INV_MATERIAL_BAG_SLOT)));
      if (stored == INV_ACCOUNT_MATERIAL_PAGE)
        FrameSendMessage(pages, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(INV_ACCOUNT_MATERIAL_PAGE),
                         nullptr);
    }
    const u32 gold = FrameCreate(frame, GM_GOLD_STYLE_STORED | CHILD_STYLES, INV_ACCOUNT_CHILD_GOLD,
                                 &GmGoldProc, nullptr, nullptr);
    FrameAddClass(gold, &UiCtlPanelProc, 0);
    const u32 deposit = FrameCreate(frame, 0x20300, INV_ACCOUNT_CHILD_DEPOSIT, &UiCtlBtnProc,
                                    nullptr, nullptr);
    SetLabel(deposit, TEXT_DEPOSIT);
    FrameSetClassFlags(deposit, &UiCtlBtnProc, UI_BTN_FLAG_SMALL | UI_BTN_FLAG_MIN_120, 0);
    const u32 withdraw = FrameCreate(frame, 0x20300, INV_ACCOUNT_CHILD_WITHDRAW, &UiCtlBtnProc,
                                     nullptr, nullptr);
    SetLabel(withdraw, TEXT_WITHDRAW);
    FrameSetClassFlags(withdraw, &UiCtlBtnProc, UI_BTN_FLAG_SMALL | UI_BTN_FLAG_MIN_120, 0);
    FrameSetMouseFlags(frame, FRAME_MOUSE_DROP, 0);
    FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_CARRIED);
    FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_STORED);
    UpdateButtons();
  }
  void Deposit() {
    const u32 most = GmGoldGetDepositMax();
    if (!most)
      return;
    if (most == 1) {
      ItemCliMoveGold(GmGoldCarried() - 1, GmGoldStored() + 1);
      return;
    }
    if (const u32 old = Child(INV_ACCOUNT_CHILD_DEPOSIT_DIALOG))
      FrameDestroy(old);
    GmGoldSplitParams p = {TEXT_DEPOSIT_PROMPT, TEXT_DEPOSIT_OK};
    const u32 dialog = FrameCreate(frame, GM_GOLD_SPLIT_STYLE_DEPOSIT,
                                   INV_ACCOUNT_CHILD_DEPOSIT_DIALOG, &GmGoldSplitProc, &p, nullptr);
    if (dialog)
      FrameAddClass(dialog, &UiCtlDlgProc, UI_DLG_FLAG_CLOSE);
  }
  void Withdraw() {
    const u32 most = GmGoldGetWithdrawMax();
    if (!most)
      return;
    if (most == 1) {
      ItemCliMoveGold(GmGoldCarried() + 1, GmGoldStored() - 1);
      return;
    }
    if (const u32 old = Child(INV_ACCOUNT_CHILD_WITHDRAW_DIALOG))
      FrameDestroy(old);
    GmGoldSplitParams p = {TEXT_WITHDRAW_PROMPT, TEXT_WITHDRAW_OK};
    const u32 dialog = FrameCreate(frame, GM_GOLD_SPLIT_STYLE_WITHDRAW,
                                   INV_ACCOUNT_CHILD_WITHDRAW_DIALOG, &GmGoldSplitProc, &p, nullptr);
    if (dialog)
      FrameAddClass(dialog, &UiCtlDlgProc, UI_DLG_FLAG_CLOSE);
  }
  void OnNotify(const FrameNotifyRecord& n) {
    switch (n.childId) {
      case INV_ACCOUNT_CHILD_PAGES:
        if (n.notifyId == CTL_PAGE_NOTIFY_CHOSEN)
          PrefSetValue(PREF_STORAGE_BAG_PAGE, n.value);
        break;
      case INV_ACCOUNT_CHILD_GOLD:
        if (n.notifyId == GM_GOLD_NOTIFY_DRAG_END && n.param &&
            reinterpret_cast<const FrameDragMsg*>(n.param)->accept > 0)
          Withdraw();
        break;
      case INV_ACCOUNT_CHILD_DEPOSIT:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK)
          Deposit();
        break;
      case INV_ACCOUNT_CHILD_WITHDRAW:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK)
          Withdraw();
        break;
      case INV_ACCOUNT_CHILD_DEPOSIT_DIALOG:
        if (n.notifyId == GM_GOLD_SPLIT_NOTIFY_OK && n.value <= GmGoldGetDepositMax())
          ItemCliMoveGold(GmGoldCarried() - n.value, GmGoldStored() + n.value);
        break;
      case INV_ACCOUNT_CHILD_WITHDRAW_DIALOG:
        if (n.notifyId == GM_GOLD_SPLIT_NOTIFY_OK && n.value <= GmGoldGetWithdrawMax())
          ItemCliMoveGold(GmGoldCarried() + n.value, GmGoldStored() - n.value);
        break;
    }
  }
};

}  // namespace invaccount_impl

u32 InvAccountPanes(bool extraPane) {
  return 13 + (extraPane ? 1 : 0);
}

u32 InvAccountTabText(u32 pageCode, bool extraPane) {
  return invaccount_impl::TAB_TEXTS[invaccount_impl::TabIndex(pageCode, extraPane)];
}

u32 InvAccountTabIcon(u32 pageCode, bool extraPane) {
  return invaccount_impl::TAB_ICONS[invaccount_impl::TabIndex(pageCode, extraPane)];
}

bool InvAccountCanDeposit(u32 carried, u32 stored) {
  return carried > 0 && stored < GM_GOLD_STORED_MAX;
}

bool InvAccountCanWithdraw(u32 carried, u32 stored) {
  return stored > 0 && carried < GM_GOLD_CARRIED_MAX;
}

bool InvAccountTabAccepts(u32 pageCode, u32 element) {
  return pageCode != INV_ACCOUNT_MATERIAL_PAGE || element < INV_ELEMENTS;
}

u32 InvAccountProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invaccount_impl;
  CAccount* self = UiCtlObjectOf<CAccount>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CAccount>(hdr, msg, param, [&](CAccount& o) {
        o.frame = hdr->frameId;
        const auto* c = msg ? *static_cast<const InvAccountCreate* const*>(msg) : nullptr;
        InvAccountCreate none = {};
        o.Create(c ? *c : none);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case UI_MSG_ITEM_GOLD_CARRIED:
    case UI_MSG_ITEM_GOLD_STORED:
      self->UpdateButtons();
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->frameId != self->frame && FrameGetParent(n->frameId) == self->frame) {
        self->OnNotify(*n);
        return 0;
      }
      break;
    }
    case FRAME_MSG_DRAG_TARGET_OVER: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (d && d->kind == GM_DRAG_GOLD_CARRIED) {
        if (d->acceptWord && GmGoldGetDepositMax())
          *d->acceptWord = INV_ACCEPT_TAKEN;
        return 0;
      }
      break;
    }
    case FRAME_MSG_DRAG_TARGET: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (d && d->kind == GM_DRAG_GOLD_CARRIED) {
        self->Deposit();
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        float m[4] = {0, 0, width, height};
        const u32 flags = FRAME_MARGINS_TOP | FRAME_MARGINS_CENTRE | FRAME_MARGINS_CONSUME_Y;
        FrameMarginsPlaceChild(self->Child(INV_ACCOUNT_CHILD_GOLD), flags, m, nullptr);
        m[3] -= LINE / 2;
        FrameMarginsPlaceChild(self->Child(INV_ACCOUNT_CHILD_DEPOSIT), flags, m, nullptr);
        FrameMarginsPlaceChild(self->Child(INV_ACCOUNT_CHILD_WITHDRAW), flags, m, nullptr);
        m[3] -= LINE;
        FrameMarginsPlaceChild(self->Child(INV_ACCOUNT_CHILD_PAGES), flags, m, nullptr);
      });
    case FRAME_MSG_MEASURE: {
      auto* mm = static_cast<FrameMeasureMsg*>(msg);
      if (!mm || !mm->outDims)
        return 0;
      float w = 120, h = LINE / 2 + LINE;
      for (u32 c : {INV_ACCOUNT_CHILD_GOLD, INV_ACCOUNT_CHILD_DEPOSIT, INV_ACCOUNT_CHILD_WITHDRAW,
                    INV_ACCOUNT_CHILD_PAGES}) {
        float out[2] = {};
        const float avail[2] = {mm->availWidth, 0};
        if (const u32 f = self->Child(c))
          FrameMeasure(out, f, avail);
        w = std::max(w, out[0]);
        h += out[1];
      }
      mm->outDims[0] = w;
      mm->outDims[1] = h;
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 InvAccountPagesProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invaccount_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlPageProc;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (hdr->param)
        *hdr->param = msg ? FrameMsgValueOf(*static_cast<void**>(msg)) : 0;
      return result;
    }
    case FRAME_MSG_DESTROY: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (hdr->param)
        *hdr->param = 0;
      return result;
    }
    case CTL_PAGE_MSG_METRICS: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (auto* m = static_cast<CtlPageMetrics*>(param); m && m->tabClass) {
        m->tabClass = &InvAccountTabProc;
        m->tabHeight = TAB_SIZE[1];  // the icon tabs' own height
      }
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->notifyId == INV_ACCOUNT_TAB_NOTIFY_EXTRA && n->param &&
          FrameGetParent(n->frameId) == hdr->frameId) {
        *reinterpret_cast<u32*>(n->param) = hdr->param ? u32(*hdr->param) : 0;
        return 0;
      }
      if (n && n->notifyId == INV_ACCOUNT_TAB_NOTIFY_DROP && n->param &&
          FrameGetParent(n->frameId) == hdr->frameId) {
        const s32 code = s32(~n->childId);
        u32 page = 0;
        FrameSendMessage(hdr->frameId, CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(u32(code)), &page);
        if (page)
          FrameSendMessage(page, INV_BAG_MSG_DROP, reinterpret_cast<void*>(n->param), nullptr);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 InvAccountTabProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invaccount_impl;
  if (!hdr->frameId)
    return UiCtlTabBtnProc(hdr, msg, param);
  const u32 code = ~FrameGetChildId(hdr->frameId);
  const u32 pages = FrameGetParent(hdr->frameId);
  // The extra-pane flag is the pages control's answer to notify 36.
  auto extraPane = [&]() {
    u32 extra = 0;
    FrameNotify(hdr->frameId, INV_ACCOUNT_TAB_NOTIFY_EXTRA, 0, reinterpret_cast<unsigned_ptr>(&extra));
    return extra != 0;
  };
  // The class joins the tab after its creation: the tooltip and the drop
  // flag are set with the first message it sees.
  static std::set<u32> s_ready;
  if (hdr->msgId == FRAME_MSG_DESTROY)
    s_ready.erase(hdr->frameId);
  else if (pages && s_ready.insert(hdr->frameId).second) {
    const std::u16string tip = TextEncode(InvAccountTabText(code, extraPane()));
    FrameSetTooltip(hdr->frameId, 0x1000, &UiTipTextProc, const_cast<char16_t*>(tip.c_str()),
                    u32((tip.size() + 1) * sizeof(char16_t)));
    const float tipOffset[2] = {0, 0};
    FrameSetTooltipRect(hdr->frameId, 10, 5, tipOffset);
    FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_DROP, 0);
  }
  switch (hdr->msgId) {
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        m->outDims[0] = TAB_SIZE[0];
        m->outDims[1] = TAB_SIZE[1];
      }
      return 0;
    }
    case FRAME_MSG_GET_BORDERS:
      // No borders: the icon takes the tab (a text tab's borders left it a
      // few units).
      if (auto* b = static_cast<float*>(param))
        b[0] = b[1] = b[2] = b[3] = 0;
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const u32 result = UiCtlTabBtnProc(hdr, msg, param);
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & (1u << 5))) {
        const bool extra = extraPane();
        const u32 icon = InvAccountTabIcon(code, extra);
        const float side = std::min(done->width, done->height) - 4;
        const float rect[4] = {10, done->height - 4 - side, 10 + side, done->height - 4};
        char16_t name[FILE_ID_MAX_PATH];
        FileIdToName(TAB_ART, name);
        const float pos[2] = {float((icon % 8) * 32), float((icon / 8) * 32)}, size[2] = {32, 32};
        FrameAddArtContent(hdr->frameId, rect, name, Coord2u{256, 256}, pos, size, 7, 0, 5,
                           nullptr);
        if (code >= InvAccountPanes(extra) && icon != TAB_ICON_MATERIAL)
          FrameSetOpacity(hdr->frameId, 0.5f);
      }
      return result;
    }
    case FRAME_MSG_DRAG_TARGET_OVER: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (!d || !d->acceptWord)
        return 0;
      u32 item = 0;
      if (d->data)
        std::memcpy(&item, d->data, sizeof(item));
      const u32 element = ItemCliValidate(item) ? ItemCliGetElement(item) : INV_ELEMENTS;
      *d->acceptWord = d->kind == INV_DRAG_ITEM && InvAccountTabAccepts(code, element)
                           ? INV_ACCEPT_TAKEN
                           : INV_ACCEPT_NONE;
      return 0;
    }
    case FRAME_MSG_MOUSE_FOCUS:
      if (FrameMsgValueOf(msg))
        FrameSetTimer(hdr->frameId, 0, HOVER_SECONDS);
      else
        FrameKillTimer(hdr->frameId, 0);
      break;
    case FRAME_MSG_TIMER: {
      const auto* t = static_cast<const FrameTimerMsg*>(msg);
      if (t && t->timerId == 0) {
        FrameKillTimer(hdr->frameId, 0);
        FrameSendMessage(hdr->frameId, CTLBTN_MSG_CLICK, nullptr, nullptr);
        return 0;
      }
      break;
    }
    case FRAME_MSG_DRAG_TARGET: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (!d || !d->data || d->kind != INV_DRAG_ITEM)
        return 0;
      InvMoveRecord r = {0, (d->modifiers & 4) ? 1u : 0u};
      std::memcpy(&r.item, d->data, sizeof(r.item));
      if (r.split)
        FrameSendMessage(hdr->frameId, CTLBTN_MSG_CLICK, nullptr, nullptr);
      FrameNotify(hdr->frameId, INV_ACCOUNT_TAB_NOTIFY_DROP, 0, reinterpret_cast<unsigned_ptr>(&r));
      FrameKillTimer(hdr->frameId, 0);
      return 0;
    }
  }
  return UiCtlTabBtnProc(hdr, msg, param);
}

// ---- the material storage page ---------------------------------------------

namespace invaccount_impl {

struct CElementBag {
  u32 frame = 0;
  u32 bagSlot = INV_MATERIAL_BAG_SLOT;
  std::vector<u32> items;      // by element
  std::vector<u32> shown;      // elements with a slot, in creation order
  u32 highlighted = INV_ELEMENTS;

  static bool Visible(u32 element) {
    if (element >= INV_ELEMENTS)
      return false;
    const u32* record = ConstItemGetElement(element);
    return record && !(record[1] & ELEMENT_FLAG_HIDDEN) && record[2] != ELEMENT_NO_GRID;
  }
  u32 SlotOf(u32 element) const {
    if (!Visible(element))
      return 0;
    return FrameGetChild(frame, ConstItemGetElement(element)[2] + 1);
  }
  void Fill() {
    items.assign(INV_ELEMENTS, 0);
    std::vector<u32> bag;
    ItemCliGetBagItems(bagSlot, &bag);
    for (u32 i = 0; i < bag.size() && i < INV_ELEMENTS; ++i)
      items[i] = bag[i];
  }
  void Resend() {
    Fill();
    for (u32 e : shown)
      FrameSendMessage(SlotOf(e), 72, FrameMsgValue(items[e]), nullptr);
  }
  void Highlight(u32 element) {
    if (element == highlighted)
      return;
    if (const u32 old = SlotOf(highlighted))
      FrameSendMessage(old, 71, FrameMsgValue(0), nullptr);
    highlighted = Visible(element) ? element : INV_ELEMENTS;
    if (const u32 now = SlotOf(highlighted))
      FrameSendMessage(now, 71, FrameMsgValue(1), nullptr);
  }
  void RequestMove(u32 item, u32 split) {
    if (!ItemCliValidate(item))
      return;
    const u32 element = ItemCliGetElement(item);
    if (!Visible(element))
      return;
    Highlight(INV_ELEMENTS);
    const bool canSplit = split && ItemCliGetQuantity(item) >= 2;
    u32 record[4] = {item, bagSlot, element, canSplit ? 1u : 0u};
    FrameBroadcastMessage(UI_MSG_INV_MOVE_ITEM, record, nullptr);
  }
};

// The material slots' pictures in three looks, shared by every slot: bright
// while highlighted, plain with some of the material, faded with none. Each
// look is the backdrop and the icon atlas adjusted alike.
enum EElementLook : u32 { LOOK_BRIGHT, LOOK_PLAIN, LOOK_FADED, ELEMENT_LOOKS };
struct SElementArt {
  u32 slots = 0;
  HGrMaterial backdrop[ELEMENT_LOOKS] = {};
  HGrMaterial icons[ELEMENT_LOOKS] = {};
};
SElementArt s_elementArt;

HGrMaterial ElementMaterial(u32 fileId, u32 look) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  HGrTexture texture =
      GrTextureCreateFromFile(name, look == LOOK_PLAIN ? ART_TEXTURE_FLAGS : ART_TEXTURE_ADJUSTED);
  if (!texture)
    return nullptr;
  if (look == LOOK_BRIGHT)
    GrTextureAdjustColor(texture, 0, 1, 0, 1, 1.25f);
  else if (look == LOOK_FADED)
    GrTextureAdjustColor(texture, 0, 1, 0, 0.3f, 0.8f);
  const u32 op = 7, value = ART_LAYER_FLAGS;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &op, &value, nullptr, nullptr, ART_MATERIAL_FLAGS, 0);
  HandleClose(texture);
  return material;
}
void ElementArtAcquire() {
  if (s_elementArt.slots++)
    return;
  for (u32 look = 0; look < ELEMENT_LOOKS; ++look) {
    s_elementArt.backdrop[look] = ElementMaterial(ELEMENT_ART_BACKGROUND, look);
    s_elementArt.icons[look] = ElementMaterial(ELEMENT_ART_ICONS, look);
  }
}
void ElementArtRelease() {
  if (!s_elementArt.slots || --s_elementArt.slots)
    return;
  for (u32 look = 0; look < ELEMENT_LOOKS; ++look) {
    HandleCloseSafe(s_elementArt.backdrop[look]);
    HandleCloseSafe(s_elementArt.icons[look]);
    s_elementArt.backdrop[look] = s_elementArt.icons[look] = nullptr;
  }
}

struct CElementSlot {
  u32 frame = 0;
  u32 element = 0;
  u32 item = 0;
  bool highlight = false;
  float press[2] = {};
  u32 pointer = 0;

  // The quantity as a number: white while highlighted, else bright with
  // some, grey with none.
  void ShowQuantity() {
    const u32 quantity = ItemCliValidate(item) ? ItemCliGetQuantity(item) : 0;
    const u32 text = FrameGetChild(frame, 1);
    FrameSendMessage(text, CTLTEXT_MSG_SET_CODED_TEXT,
                     const_cast<char16_t*>(TextEncodeParams(4, 1u, quantity)), nullptr);
    const u32 colour = highlight ? 0xFFFFFFFF : quantity ? 0xFFFFEAB8 : 0xFFA0A0A0;
    FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&colour), nullptr);
    FrameClearContent(frame);
  }
  // The item's tooltip, or the element's without an item; the grab cursor
  // over an item.
  void ShowTipAndCursor() {
    if (item) {
      GmTipItemCreate tip = {item, GM_TIP_ITEM_FLAGS_ALL};
      FrameSetTooltip(frame, 0, &GmTipItemProc, &tip, sizeof tip);
    } else {
      GmTipElementCreate tip = {element};
      FrameSetTooltip(frame, 0, &GmTipElementProc, &tip, sizeof tip);
    }
    const float offset[2] = {0, 0};
    FrameSetTooltipRect(frame, 12, 3, offset);
    if (item) {
      char16_t name[FILE_ID_MAX_PATH];
      FileIdToName(CURSOR_GRAB, name);
      const u32 hotspot[2] = {7, 14};
      FrameSetCursorFileEx(frame, name, hotspot);
    } else {
      FrameClearCursor(frame);
    }
  }
};

}  // namespace invaccount_impl

u32 InvElementBagProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invaccount_impl;
  CElementBag* self = UiCtlObjectOf<CElementBag>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CElementBag>(hdr, msg, param, [&](CElementBag& o) {
        o.frame = hdr->frameId;
        const u32 slot = msg ? FrameMsgValueOf(*static_cast<void**>(msg)) : 0;
        o.bagSlot = slot ? slot : INV_MATERIAL_BAG_SLOT;
        FrameSetMouseFlags(o.frame, FRAME_MOUSE_DROP, 0);
        o.Fill();
        for (u32 e = 0; e < INV_ELEMENTS; ++e) {
          if (!CElementBag::Visible(e))
            continue;
          const u32 child = FrameCreate(o.frame, CHILD_STYLES, ConstItemGetElement(e)[2] + 1,
                                        &InvElementSlotProc, reinterpret_cast<void*>(unsigned_ptr(e)),
                                        nullptr);
          FrameSendMessage(child, 72, FrameMsgValue(o.items[e]), nullptr);
          o.shown.push_back(e);
        }
        if (!(hdr->styles & 0x1000))
          FrameAddClass(o.frame, &UiCtlTitledPanelProc, 0);
        // A reset and a resize of the material bag both refresh the page.
        for (u32 m : {UI_MSG_ITEM_BAG_RESIZED, UI_MSG_ITEM_BAG_COMPACTED, UI_MSG_ITEM_PUT,
                      UI_MSG_ITEM_TAKEN, UI_MSG_ITEM_CHANGED})
          FrameRegisterMessage(o.frame, m);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  const u32* w = static_cast<const u32*>(msg);
  switch (hdr->msgId) {
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        m->outDims[0] = 208;
        m->outDims[1] = float((self->shown.size() + 2) / 3) * 20 + 4;
      }
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float, float height) {
        const float size[2] = {60, 16};
        for (u32 i = 0; i < self->shown.size(); ++i) {
          const float pos[2] = {4 + 70 * float(i % 3), height - 20 - 20 * float(i / 3)};
          FrameSetRect(self->SlotOf(self->shown[i]), pos, size);
        }
      });
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 0x20)) {
        char16_t name[FILE_ID_MAX_PATH];
        FileIdToName(134698, name);
        FrameAddArtBorder(self->frame, done->clientRect, name, Coord2u{32, 32}, 7, 0, 5, nullptr);
      }
      break;
    }
    case FRAME_MSG_DRAG_TARGET_OVER: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (!d)
        return 0;
      u32 item = 0;
      if (d->data && d->kind == INV_DRAG_ITEM)
        std::memcpy(&item, d->data, sizeof(item));
      const u32 element = ItemCliValidate(item) ? ItemCliGetElement(item) : INV_ELEMENTS;
      const bool ok = d->kind == INV_DRAG_ITEM && CElementBag::Visible(element);
      if (d->acceptWord)
        *d->acceptWord = ok ? INV_ACCEPT_MOVE : INV_ACCEPT_NONE;
      self->Highlight(ok ? element : INV_ELEMENTS);
      return 0;
    }
    case FRAME_MSG_MOUSE_FOCUS:
      if (!FrameMsgValueOf(msg))
        self->Highlight(INV_ELEMENTS);
      break;
    case FRAME_MSG_DRAG_TARGET: {
      const auto* d = static_cast<const FrameDragMsg*>(msg);
      if (d && d->kind == INV_DRAG_ITEM && d->data) {
        u32 item = 0;
        std::memcpy(&item, d->data, sizeof(item));
        self->RequestMove(item, (d->modifiers & 4) ? 1 : 0);
      }
      self->Highlight(INV_ELEMENTS);
      return 0;
    }
    case INV_BAG_MSG_DROP:
      if (const auto* r = static_cast<const InvMoveRecord*>(msg))
        self->RequestMove(r->item, r->split);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && FrameGetParent(n->frameId) == self->frame && n->notifyId == 9)
        FrameNotify(self->frame, 6, 0, 0);
      return 0;
    }
    case UI_MSG_ITEM_BAG_RESIZED:
    case UI_MSG_ITEM_BAG_COMPACTED:
      if (w && w[1] == self->bagSlot)
        self->Resend();
      return 0;
    case UI_MSG_ITEM_PUT:
    case UI_MSG_ITEM_TAKEN:
      if (w && w[2] == self->bagSlot) {
        if (w[3] >= INV_ELEMENTS) {
          LogPrintfAnsi(2, "Material storage: slot %u outside the elements", w[3]);
          return 0;
        }
        self->items[w[3]] = hdr->msgId == UI_MSG_ITEM_PUT ? w[1] : 0;
        if (const u32 slot = self->SlotOf(w[3]))
          FrameSendMessage(slot, 72, FrameMsgValue(self->items[w[3]]), nullptr);
      }
      return 0;
    case UI_MSG_ITEM_CHANGED:
      if (w && std::find(self->items.begin(), self->items.end(), w[0]) != self->items.end())
        self->Resend();
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 InvElementSlotProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace invaccount_impl;
  CElementSlot* self = UiCtlObjectOf<CElementSlot>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CElementSlot>(hdr, msg, param, [&](CElementSlot& o) {
        o.frame = hdr->frameId;
        o.element = msg ? FrameMsgValueOf(*static_cast<void**>(msg)) : 0;
        const u32 text = FrameCreate(o.frame, 0x28000, 1, &CtlTextProc, nullptr, nullptr);
        FrameSetMouseFlags(text, 0, u32(-1));
        ElementArtAcquire();
      });
    case FRAME_MSG_DESTROY:
      if (self)
        ElementArtRelease();
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case 71:
      self->highlight = FrameMsgValueOf(msg) != 0;
      self->ShowQuantity();
      return 0;
    case 72:
      self->item = FrameMsgValueOf(msg);
      self->ShowQuantity();
      self->ShowTipAndCursor();
      return 0;
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
        const float pos[2] = {0, -3}, size[2] = {width > 23 ? width - 23 : 0, height};
        FrameSetRect(FrameGetChild(self->frame, 1), pos, size);
      });
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      // The icon over its backdrop, as a square of the slot's height at its
      // right end.
      const u32 backdropLayer = 5, iconLayer = 8;
      if (done && (done->invalidLayers & ((1u << backdropLayer) | (1u << iconLayer)))) {
        const float h = done->height;
        const float rect[4] = {done->width - h, 0, done->width, h};
        const u32 quantity = ItemCliValidate(self->item) ? ItemCliGetQuantity(self->item) : 0;
        const u32 look = self->highlight ? LOOK_BRIGHT : quantity ? LOOK_PLAIN : LOOK_FADED;
        const float origin[2] = {0, 0}, whole[2] = {1, 1};
        if (HGrMaterial backdrop = s_elementArt.backdrop[look];
            backdrop && (done->invalidLayers & (1u << backdropLayer)))
          FrameAddModelContent(self->frame, rect, backdrop, origin, whole, backdropLayer, nullptr);
        // The element's 16 x 16 cell of the 128 x 128 atlas.
        const float cell[2] = {float(self->element % 8) / 8, float(self->element / 8) / 8};
        const float cellSize[2] = {1.0f / 8, 1.0f / 8};
        if (HGrMaterial icons = s_elementArt.icons[look];
            icons && (done->invalidLayers & (1u << iconLayer)))
          FrameAddModelContent(self->frame, rect, icons, cell, cellSize, iconLayer, nullptr);
      }
      break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0 && !m->doubleClick) {
        self->press[0] = m->x;
        self->press[1] = m->y;
        self->pointer = 1;
      }
      return 0;
    }
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!m || self->pointer != 1 || !self->item)
        break;
      const float dx = m->x - self->press[0], dy = m->y - self->press[1];
      if (dx * dx + dy * dy < 9)
        break;
      const u32 item = self->item;
      GmCtlItemImageCreate image = {21, 0, item, 0};
      const float size[2] = {INV_SLOT_WIDTH, INV_SLOT_HEIGHT}, hotspot[2] = {19.5f, 24};
      FrameCreateDragFrame(0, &GmCtlItemImageProc, &image, size, hotspot);
      FrameDragBegin(self->frame, 0, 0, INV_DRAG_ITEM, &item, sizeof(item));
      self->pointer = 4;
      return 0;
    }
    case FRAME_MSG_CLICK:
      if (self->pointer == 1) {
        float pt[2] = {0, 0};
        FrameNotify(self->frame, 6, 0, reinterpret_cast<unsigned_ptr>(pt));
      }
      if (self->pointer != 4)
        self->pointer = 0;
      break;
    case FRAME_MSG_DRAG_SOURCE: {
      const u32 frame = self->frame;
      FrameDestroyDragFrame();
      self->pointer = 0;
      FrameNotify(frame, 9, 0, 0);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
