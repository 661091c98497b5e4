// The crafter page: items made by formulas from gold, skill points and
// materials of up to four elements. The page keeps the element cache of
// the player's material stacks while it lives and hands over the smallest
// stacks first.
#include <algorithm>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/game/vendor/vnitem.h"
#include "game/ui/uierror.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace vncraft_impl {

constexpr u32 HELP_STYLES = 0x40000;
constexpr u32 HELP_TEXT = 975;
constexpr u32 GOLD_STYLES = 0xC000;
constexpr u32 TXT_GOLD_STYLES = 0x10000;
constexpr u32 TXT_GOLD_TEXT = 1043;
constexpr u32 TXT_GOLD_COLOR = 0xFFFFEAB8;
constexpr u32 LIST_STYLES = 0x20000;
constexpr u32 LIST_PAGE_STYLES = 0x18000;
constexpr u32 DETAIL_STYLES = 0x1001;
constexpr u32 CRAFT_STYLES = 0x20002;
constexpr u32 CRAFT_TEXT = 972;
constexpr u32 EXIT_STYLES = 0x20000;
constexpr u32 EXIT_TEXT = 967;
constexpr u32 TOO_MANY_TEXT = 976;
constexpr u32 FLAG_ISSUED = 0x1;
constexpr u32 ENTRY_GOLD_STYLES = 0x20300;
constexpr u32 ENTRY_FORMULA_STYLES = 0x3300;
constexpr u32 ENTRY_SKILL_STYLES = 0x301;
constexpr u32 ENTRY_QUANTITY_STYLES = 0x301;
constexpr u32 ELEMENT_STYLE_TEXT = 0x1000;
constexpr u32 ELEMENT_STYLE_TIP = 0x2000;
constexpr u32 ELEMENT_CHILD_TEXT = 0;
constexpr u32 ELEMENT_CHILD_IMAGE = 1;
// The elements' pictures: the content's atlas of the materials' icons, one
// 16 x 16 cell per element, eight to a row (the storage's material page
// draws from it too).
constexpr u32 ELEMENT_ART = 199313;
constexpr u32 ELEMENT_CELL = 16;
constexpr u32 ELEMENT_ART_SIZE = 128;
constexpr u32 ELEMENT_TEX_OP = 7;  // blended over what lies behind
constexpr u32 TIP_AT_UPPER_LEFT = 10;   // the owner's corner the tip is placed at
constexpr u32 TIP_FROM_LOWER_LEFT = 3;  // the tip's corner placed there
constexpr u32 FORMULA_ELEMENTS = 4;
constexpr float ELEMENT_WIDTH = 36;
constexpr u32 NUMBER_TEXT = 4;
constexpr u32 NEED_TEXT = 2506;
constexpr u32 HAVE_TEXT = 973;
constexpr u32 SHORT_TEXT = 974;
constexpr u32 SKILL_POINTS_TEXT = 69952;
constexpr u32 UNNAMED_TEXT = 3;
constexpr u32 COLOR_COVERED = 0xFFFFEAB8;
constexpr u32 COLOR_SHORT = 0xFFFC423B;
constexpr u32 COLOR_WHITE = 0xFFFFFFFF;
constexpr u32 COLOR_RED = 0xFFFF0000;
constexpr u32 STAT_SKILL_POINTS = 13;
constexpr u32 FLAG_ONCE = 0x2;
constexpr u32 FLAG_STACKABLE = 0x80000;
constexpr u32 MAX_STACKABLE = 250;
constexpr u32 MAX_SINGLE = 10;
constexpr u32 BAG_SLOTS_CARRIED = 5;
constexpr u32 ANY_ELEMENT = VN_ELEMENTS;

struct ElementRecord {
  u32 element, needed, have;
};
struct FormulaRecord {
  u32 formula, factor, quantity;
};

// The element pictures, shared by every element cost control while the
// class is started.
HFrameImageList s_elementImages = nullptr;

u32 Word(const void* msg) {
  return msg ? *static_cast<const u32*>(msg) : 0;
}

void SetTextColour(u32 text, u32 colour) {
  FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
}

void SetTip(u32 frame, const std::u16string& coded) {
  FrameSetTooltip(frame, 0, &UiTipTextProc, const_cast<char16_t*>(coded.c_str()),
                  u32((coded.size() + 1) * sizeof(char16_t)));
}

// "have" and "short" tooltips around the inner text of what is needed.
std::u16string NeedTip(const std::u16string& inner, u32 needed, u32 have) {
  if (have >= needed)
    return TextEncodeParams(HAVE_TEXT, TEXT_PARAM_CODED1, inner.c_str());
  return TextEncodeParams(SHORT_TEXT, TEXT_PARAM_CODED1, inner.c_str(), TEXT_PARAM_NUM1 + 1,
                          needed - have);
}

bool ValidFormula(u32 item, ConstFormulaData* out) {
  const u32 formula = item && ItemCliValidate(item) ? ItemCliGetFormula(item) : ITEM_FORMULA_NONE;
  if (formula >= ITEM_FORMULA_NONE)
    return false;
  *out = ConstItemGetFormula(formula);
  return true;
}

// The craft entry: its costs and whether the player can make it.
class CVnCraftItem : public CVnItem {
 public:
  void Refresh(bool newItem) override {
    CVnItem::Refresh(newItem);
    Update(newItem);
  }

  void Update(bool reset) {
    if (!m_item || !ItemCliValidate(m_item))
      return;
    ConstFormulaData f{};
    if (!ValidFormula(m_item, &f)) {
      LogPrintfAnsi(2, "Vendor: the crafter's item %u has no formula", m_item);
      return;
    }
    const u32 factor = ItemCliGetMaterialFactor(m_item);
    const ItemCliData* data = ItemCliGetData(m_item);
    const u32 n = VnCraftLimit(f, factor, ItemCliGetGold(), CharCliGetStat(STAT_SKILL_POINTS),
                               data ? data->flags : 0);
    u32 quantity = 1;
    if (IsDetail()) {
      if (const u32 edit = Child(VN_CRAFT_ENTRY_CHILD_QUANTITY)) {
        FrameSendMessage(edit, VN_QUANTITY_MSG_SET_MAX, FrameMsgValue(n ? n : 1), nullptr);
        FrameShow(edit, n > 1);
        if (reset)
          FrameSendMessage(edit, VN_QUANTITY_MSG_SET, FrameMsgValue(1), nullptr);
        const u32 v = CtlGetMsg70(edit);
        quantity = reset || !v ? 1 : v;
      }
    }
    ShowCosts(f, factor, quantity);
    if (reset || (n != 0) != m_craftable) {
      m_craftable = n != 0;
      UpdateImageFlags();
      if (const u32 img = Child(VN_ITEM_CHILD_IMAGE))
        FrameClearContent(img);
      if (IsDetail())
        FrameNotify(m_frame, VN_CRAFT_ENTRY_NOTIFY_CRAFTABLE, m_craftable ? 1 : 0, 0);
    }
  }

  void ShowCosts(const ConstFormulaData& f, u32 factor, u32 quantity) {
    if (const u32 gold = Child(VN_CRAFT_ENTRY_CHILD_GOLD))
      FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, FrameMsgValue(f.gold * quantity), nullptr);
    if (const u32 sp = Child(VN_CRAFT_ENTRY_CHILD_SKILL_POINTS)) {
      FrameShow(sp, f.skillPoints != 0);
      if (f.skillPoints)
        FrameSendMessage(sp, VN_CRAFT_MSG_SET, FrameMsgValue(f.skillPoints * quantity), nullptr);
    }
    if (const u32 formula = Child(VN_CRAFT_ENTRY_CHILD_FORMULA)) {
      FormulaRecord r{ItemCliGetFormula(m_item), factor, quantity};
      FrameSendMessage(formula, VN_CRAFT_MSG_SET, &r, nullptr);
    }
  }

  // An element's material count changed.
  void OnElement(u32 element) {
    ConstFormulaData f{};
    if (!m_item || !ValidFormula(m_item, &f))
      return;
    bool used = element == ANY_ELEMENT;
    for (u32 i = 0; i < f.requirementCount && f.requirements && !used; ++i)
      used = f.requirements[i].element == element;
    if (used)
      Update(false);
  }

  u32 Quantity() const {
    const u32 edit = Child(VN_CRAFT_ENTRY_CHILD_QUANTITY);
    ASSERTMSG(m_item && edit, "quantityEdit");
    const u32 v = edit ? CtlGetMsg70(edit) : 1;
    return v ? v : 1;
  }

  bool m_craftable = false;
};

class CVnCraft : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    const auto* record =
        createParam ? *static_cast<const VnTransaction* const*>(createParam) : nullptr;
    ASSERTMSG(record && record->service == VN_SERVICE_CRAFT,
              "service.service == CHAR_TRANSACTION_CRAFT");
    for (u32 id : {UI_MSG_VENDOR_TRANSACTION_FAILED, UI_MSG_VENDOR_TRANSACTION_DONE,
                   UI_MSG_ITEM_PUT, UI_MSG_ITEM_TAKEN, UI_MSG_ITEM_CHANGED})
      FrameRegisterMessage(m_frame, id);
    if (VnElementCacheExists()) {
      LogPrintfAnsi(2, "Vendor: a second crafter page, not made");
      return;
    }
    VnElementCacheCreate();
    m_ownsCache = true;
    FrameCreate(m_frame, HELP_STYLES, VN_CRAFT_CHILD_HELP, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(HELP_TEXT)), u"TxtHelp");
    FrameCreate(m_frame, GOLD_STYLES, VN_CRAFT_CHILD_GOLD, &GmGoldProc, nullptr, u"GoldInv");
    if (const u32 t = FrameCreate(m_frame, TXT_GOLD_STYLES, VN_CRAFT_CHILD_TXT_GOLD, &CtlTextProc,
                                  const_cast<char16_t*>(TextEncode(TXT_GOLD_TEXT)), u"TxtGold"))
      SetTextColour(t, TXT_GOLD_COLOR);
    if (const u32 view = FrameCreate(m_frame, LIST_STYLES, VN_CRAFT_CHILD_LIST, &UiCtlViewProc,
                                     nullptr, u"ListItems")) {
      FrameAddClass(view, &UiCtlPanelProc, 0);
      CtlViewCreatePage(view, LIST_PAGE_STYLES, &CtlFrameListSelectProc, nullptr);
    }
    if (const u32 detail = FrameCreate(m_frame, DETAIL_STYLES, VN_CRAFT_CHILD_DETAIL,
                                       &VnCraftItemProc, nullptr, u"Detail"))
      FrameShow(detail, false);
    if (const u32 craft = FrameCreate(m_frame, CRAFT_STYLES, VN_CRAFT_CHILD_BTN_CRAFT, &UiCtlBtnProc,
                                      const_cast<char16_t*>(TextEncode(CRAFT_TEXT)), u"BtnCraft"))
      FrameEnable(craft, false);
    FrameCreate(m_frame, EXIT_STYLES, VN_CRAFT_CHILD_BTN_EXIT, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(EXIT_TEXT)), u"BtnExit");
    const u32 list = List();
    for (u32 i = 0; record && record->service == VN_SERVICE_CRAFT && record->words &&
                    i < record->count && list;
         ++i) {
      u32 item = record->words[i];
      if (item)
        CtlFrameListAddItem(list, 0, item, &VnCraftItemProc, &item);
    }
    FrameSetForm(m_frame, u"VnCraft");
  }

  void OnDestroy() override {
    if (m_ownsCache)
      VnElementCacheDestroy();
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    switch (n->childId) {
      case VN_CRAFT_CHILD_BTN_CRAFT:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Craft();
        break;
      case VN_CRAFT_CHILD_BTN_EXIT:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameNotify(m_frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
        break;
      case VN_CRAFT_CHILD_DETAIL:
        if (n->notifyId == VN_CRAFT_ENTRY_NOTIFY_CRAFTABLE)
          if (const u32 craft = Child(VN_CRAFT_CHILD_BTN_CRAFT))
            FrameEnable(craft, n->value != 0);
        break;
      case VN_CRAFT_CHILD_LIST:
        OnListNotify(n);
        break;
    }
  }

  void OnListNotify(const FrameNotifyRecord* n) {
    const u32 detail = Child(VN_CRAFT_CHILD_DETAIL);
    switch (n->notifyId) {
      case CTL_FRAMELIST_NOTIFY_ITEM: {
        const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (item && item->notifyId == VN_ITEM_NOTIFY_DOUBLE)
          if (const u32 craft = Child(VN_CRAFT_CHILD_BTN_CRAFT))
            CtlSendMsg70Void(craft);
        return;
      }
      case CTL_FRAMELIST_NOTIFY_DESELECTED:
        if (detail) {
          CtlSendMsg72Void(detail);
          FrameShow(detail, false);
        }
        if (const u32 craft = Child(VN_CRAFT_CHILD_BTN_CRAFT))
          FrameEnable(craft, false);
        return;
      case CTL_FRAMELIST_NOTIFY_SELECTED: {
        const u32 frame = CtlFrameListGetItemFrameId(List(), n->value);
        u32 item = 0;
        if (frame)
          CtlSendMsg73Out(frame, &item);
        if (detail) {
          FrameSendMessage(detail, VN_ITEM_MSG_SET_ITEM, &item, nullptr);
          FrameShow(detail, true);
        }
        return;
      }
    }
  }

  void OnUiMessage(u32 id, const void* msg) {
    const auto* w = static_cast<const u32*>(msg);
    if (!w || !m_ownsCache)
      return;
    switch (id) {
      case UI_MSG_VENDOR_TRANSACTION_DONE:
      case UI_MSG_VENDOR_TRANSACTION_FAILED: {
        if (w[0] != VN_SERVICE_CRAFT || !(m_flags & FLAG_ISSUED))
          return;
        m_flags &= ~FLAG_ISSUED;
        if (id == UI_MSG_VENDOR_TRANSACTION_DONE)
          return VnPlaySound(VN_SOUND_CRAFT);
        ShowFailure(TextEncode(VnTransactionErrorText(VN_SERVICE_CRAFT, w[1])));
        return;
      }
      case UI_MSG_ITEM_PUT:
      case UI_MSG_ITEM_TAKEN: {
        if (w[0] != ItemCliGetInventoryAgent() || w[2] >= BAG_SLOTS_CARRIED)
          return;
        const u32 item = w[1];
        // The element is read before a removal forgets the item.
        const u32 element = ItemCliValidate(item) ? ItemCliGetElement(item) : VN_ELEMENTS;
        const bool changed = id == UI_MSG_ITEM_PUT ? VnElementCacheAddItem(item)
                                                   : VnElementCacheRemoveItem(item);
        if (changed)
          Announce(element);
        return;
      }
      case UI_MSG_ITEM_CHANGED:
        if (VnElementCacheUpdateItem(w[0]))
          Announce(ItemCliGetElement(w[0]));
        return;
    }
  }

  void Announce(u32 element) {
    if (const u32 detail = Child(VN_CRAFT_CHILD_DETAIL))
      FrameSendMessage(detail, VN_CRAFT_ENTRY_MSG_ELEMENT, FrameMsgValue(element), nullptr);
    const u32 list = List();
    u32 frame = 0, code = 0;
    if (list)
      CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &frame, &code);
    while (frame) {
      FrameSendMessage(frame, VN_CRAFT_ENTRY_MSG_ELEMENT, FrameMsgValue(element), nullptr);
      const u32 previous = code;
      frame = 0;
      CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_AFTER, previous, &frame, &code);
    }
  }

  void ShowFailure(const char16_t* coded) {
    if (const u32 old = Child(VN_CRAFT_CHILD_FAILURE))
      FrameDestroy(old);
    const std::u16string text = coded;
    UiMessageDialogCreate(m_frame, VN_CRAFT_CHILD_FAILURE, text.c_str(), false, false);
  }

  void Craft() {
    const u32 detail = Child(VN_CRAFT_CHILD_DETAIL);
    auto* entry = static_cast<CVnCraftItem*>(VnItemGet(detail));
    const u32 item = entry ? entry->m_item : 0;
    ASSERTMSG(item, "item");
    ConstFormulaData f{};
    if (!item || !ValidFormula(item, &f))
      return;
    const u32 quantity = entry->Quantity();
    std::vector<u32> stacks;
    if (!VnCraftGatherStacks(f, ItemCliGetMaterialFactor(item), quantity, &stacks)) {
      ShowFailure(TextEncode(TOO_MANY_TEXT));
      return;
    }
    const u32 gold = f.gold * quantity;
    CharCliTransactItems(VN_SERVICE_CRAFT, gold, u32(stacks.size()), stacks.data(), nullptr, 0, 1,
                         &item, &quantity);
    m_flags |= FLAG_ISSUED;
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }
  u32 List() const {
    const u32 view = Child(VN_CRAFT_CHILD_LIST);
    return view ? CtlViewGetPage(view) : 0;
  }

  u32 m_flags = 0;
  bool m_ownsCache = false;
};

bool CVnCraft::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  switch (hdr->msgId) {
    case UI_MSG_VENDOR_TRANSACTION_FAILED:
    case UI_MSG_VENDOR_TRANSACTION_DONE:
    case UI_MSG_ITEM_PUT:
    case UI_MSG_ITEM_TAKEN:
    case UI_MSG_ITEM_CHANGED:
      if (CVnCraft* self = UiCtlInstanceGetAs<CVnCraft>(hdr))
        self->OnUiMessage(hdr->msgId, msg);
      return true;
  }
  return false;
}

}  // namespace vncraft_impl

u32 VnCraftLimit(const ConstFormulaData& formula, u32 factor, u32 gold, u32 skillPoints,
                 u32 itemFlags) {
  namespace v = vncraft_impl;
  u32 n = 0xFFFFFFFF;
  if (formula.gold)
    n = gold / formula.gold;
  if (formula.skillPoints && skillPoints / formula.skillPoints < n)
    n = skillPoints / formula.skillPoints;
  for (u32 i = 0; i < formula.requirementCount && formula.requirements; ++i) {
    const u64 cost = u64(factor) * formula.requirements[i].cost;
    if (!cost) {
      LogPrintfAnsi(2, "Vendor: element %u costs nothing, left out of the limit",
                    formula.requirements[i].element);
      continue;
    }
    const u64 can = VnElementCacheGetTotal(formula.requirements[i].element) / cost;
    if (can < n)
      n = u32(can);
  }
  if (itemFlags & v::FLAG_ONCE)
    return 1;
  const u32 cap = (itemFlags & v::FLAG_STACKABLE) ? v::MAX_STACKABLE : v::MAX_SINGLE;
  return n < cap ? n : cap;
}

bool VnCraftGatherStacks(const ConstFormulaData& formula, u32 factor, u32 quantity,
                         std::vector<u32>* stacks) {
  stacks->clear();
  const u64 m = u64(factor) * quantity;
  for (u32 i = 0; i < formula.requirementCount && formula.requirements; ++i) {
    const u64 needed = m * formula.requirements[i].cost;
    if (!needed)
      continue;
    u64 have = 0;
    u32 cursor = 0;
    while (have < needed) {
      const u32 item = VnElementCacheNext(formula.requirements[i].element, &cursor);
      if (!item)
        break;
      stacks->push_back(item);
      have += ItemCliValidate(item) ? ItemCliGetQuantity(item) : 0;
    }
  }
  return stacks->size() <= VN_CRAFT_STACKS_MAX;
}

u32 VnCraftProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<vncraft_impl::CVnCraft>(hdr, msg, param);
}

u32 VnCraftItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vncraft_impl;
  auto factory = []() -> CVnItem* { return new v::CVnCraftItem(); };
  auto* e = static_cast<v::CVnCraftItem*>(VnItemGet(hdr->frameId));
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 frame = hdr->frameId;
      const bool detail = (hdr->styles & VN_ITEM_STYLE_DETAIL) != 0;
      FrameRegisterMessage(frame, UI_MSG_ITEM_GOLD_CARRIED);
      FrameRegisterMessage(frame, UI_MSG_CHAR_STAT_CHANGED);
      FrameCreate(frame, v::ENTRY_GOLD_STYLES, VN_CRAFT_ENTRY_CHILD_GOLD, &GmGoldProc, nullptr,
                  u"Gold");
      FrameCreate(frame, v::ENTRY_FORMULA_STYLES, VN_CRAFT_ENTRY_CHILD_FORMULA, &VnCraftFormulaProc,
                  nullptr, u"Formula");
      FrameCreate(frame, v::ENTRY_SKILL_STYLES, VN_CRAFT_ENTRY_CHILD_SKILL_POINTS,
                  &VnCraftSkillPointProc, nullptr, u"SkillPoint");
      if (detail)
        FrameCreate(frame, v::ENTRY_QUANTITY_STYLES, VN_CRAFT_ENTRY_CHILD_QUANTITY, &VnQuantityProc,
                    nullptr, u"QuantityEdit");
      const u32 result = VnItemHandle(hdr, msg, param, factory);
      if (FrameIsValid(frame))
        FrameSetForm(frame, detail ? u"VnCraft-Item-Detail" : u"VnCraft-Item");
      return result;
    }
    case VN_CRAFT_ENTRY_MSG_QUANTITY: {
      const u32 quantity = e ? e->Quantity() : 1;
      if (param)
        *static_cast<u32*>(param) = quantity;
      return quantity;
    }
    case VN_CRAFT_ENTRY_MSG_ELEMENT:
      if (e)
        e->OnElement(FrameMsgValueOf(msg));
      return 0;
    case UI_MSG_CHAR_STAT_CHANGED:
      if (e && e->m_item && v::Word(msg) == v::STAT_SKILL_POINTS)
        e->Update(false);
      return 0;
    case UI_MSG_ITEM_GOLD_CARRIED:
      if (e && e->m_item && e->IsDetail())
        e->Update(false);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (e && n && n->childId == VN_CRAFT_ENTRY_CHILD_QUANTITY &&
          FrameGetParent(n->frameId) == hdr->frameId && n->notifyId == VN_QUANTITY_NOTIFY_CHANGED) {
        ConstFormulaData f{};
        if (e->m_item && v::ValidFormula(e->m_item, &f))
          e->ShowCosts(f, ItemCliGetMaterialFactor(e->m_item), n->value ? n->value : 1);
        return 0;
      }
      break;
    }
  }
  return VnItemHandle(hdr, msg, param, factory);
}

// The formula's element costs, one control each, from the right edge
// leftward.
u32 VnCraftFormulaProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vncraft_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      float m[4] = {0, 0, l ? l->width : 0, l ? l->height : 0};
      for (u32 i = 0; l && i < v::FORMULA_ELEMENTS; ++i) {
        const u32 c = FrameGetChild(hdr->frameId, i);
        if (!c || !FrameIsShown(c))
          continue;
        FrameMarginsParams size = {};
        size.inputMask = FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT;
        size.width = v::ELEMENT_WIDTH;
        size.height = l->height;
        FrameMarginsPlaceChild(c, FRAME_MARGINS_RIGHT | FRAME_MARGINS_TOP | FRAME_MARGINS_CONSUME_X, m,
                               &size);
      }
      return result;
    }
    case FRAME_MSG_CREATE: {
      const u32 styles = ((hdr->styles & v::ELEMENT_STYLE_TEXT) ? 0x1301u : 0x301u) |
                         (hdr->styles & v::ELEMENT_STYLE_TIP);
      for (u32 i = 0; i < v::FORMULA_ELEMENTS; ++i)
        if (const u32 c = FrameCreate(hdr->frameId, styles, i, &VnCraftElementProc, nullptr, nullptr))
          FrameShow(c, false);
      break;
    }
    case VN_CRAFT_MSG_SET: {
      const auto* r = static_cast<const v::FormulaRecord*>(msg);
      if (!r || r->formula >= ITEM_FORMULA_NONE)
        return 0;
      const ConstFormulaData f = ConstItemGetFormula(r->formula);
      for (u32 i = 0; i < v::FORMULA_ELEMENTS; ++i) {
        const u32 c = FrameGetChild(hdr->frameId, i);
        if (!c)
          continue;
        const bool shown = i < f.requirementCount && f.requirements;
        FrameShow(c, shown);
        if (!shown)
          continue;
        v::ElementRecord e{f.requirements[i].element,
                           f.requirements[i].cost * r->factor * r->quantity,
                           VnElementCacheExists() ? VnElementCacheGetTotal(f.requirements[i].element)
                                                  : 0};
        FrameSendMessage(c, VN_CRAFT_MSG_SET, &e, nullptr);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnCraftElementCell(u32 element) {
  if (element == 38)
    return 40;
  if (element == 40)
    return 38;
  return element < VN_ELEMENTS ? element : VN_ELEMENTS;
}

// One element's cost: the element's picture, the count needed, red when
// short, and a tooltip naming the element.
u32 VnCraftElementProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vncraft_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      if (!v::s_elementImages) {
        char16_t art[FILE_ID_MAX_PATH];
        FileIdToName(v::ELEMENT_ART, art);
        v::s_elementImages = FrameImageListCreate(
            GR_FORMAT_ARGB_8888, v::ELEMENT_TEX_OP, 0, Coord2u{v::ELEMENT_CELL, v::ELEMENT_CELL},
            Coord2u{v::ELEMENT_ART_SIZE, v::ELEMENT_ART_SIZE}, art, VN_ELEMENTS);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(v::s_elementImages);
      v::s_elementImages = nullptr;
      return 0;
    case FRAME_MSG_LAYOUT: {
      // The picture is a square at the right edge, the count left of it.
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (!l)
        return result;
      float m[4] = {0, 0, l->width, l->height};
      if (const u32 image = FrameGetChild(hdr->frameId, v::ELEMENT_CHILD_IMAGE)) {
        const float side = std::min(l->height, float(v::ELEMENT_CELL));
        FrameMarginsParams size = {};
        size.inputMask = FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT;
        size.width = side;
        size.height = side;
        FrameMarginsPlaceChild(
            image, FRAME_MARGINS_RIGHT | FRAME_MARGINS_CENTRE | FRAME_MARGINS_CONSUME_X, m, &size);
      }
      if (const u32 text = FrameGetChild(hdr->frameId, v::ELEMENT_CHILD_TEXT)) {
        FrameMarginsParams size = {};
        size.inputMask = FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT;
        size.width = m[2] - m[0];
        size.height = l->height;
        FrameMarginsPlaceChild(text, FRAME_MARGINS_LEFT | FRAME_MARGINS_TOP, m, &size);
      }
      return result;
    }
    case FRAME_MSG_CREATE: {
      if (hdr->styles & v::ELEMENT_STYLE_TEXT)
        FrameCreate(hdr->frameId, 0x20300, v::ELEMENT_CHILD_TEXT, &CtlTextProc, nullptr, nullptr);
      const CtlImageListCell cell = {v::s_elementImages, 0};
      if (const u32 image = FrameCreate(
              hdr->frameId, 0, v::ELEMENT_CHILD_IMAGE, &CtlImageListProc,
              v::s_elementImages ? const_cast<CtlImageListCell*>(&cell) : nullptr, nullptr))
        FrameShow(image, false);
      if (hdr->styles & v::ELEMENT_STYLE_TIP) {
        // The tip stands on the element's upper left corner.
        FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_HOVER, 0);
        const float offset[2] = {0, 0};
        FrameSetTooltipRect(hdr->frameId, v::TIP_AT_UPPER_LEFT, v::TIP_FROM_LOWER_LEFT, offset);
      }
      break;
    }
    case VN_CRAFT_MSG_SET: {
      const auto* r = static_cast<const v::ElementRecord*>(msg);
      if (!r)
        return 0;
      FrameSetData(hdr->frameId, r->have >= r->needed ? 1 : 0);
      if (const u32 image = FrameGetChild(hdr->frameId, v::ELEMENT_CHILD_IMAGE)) {
        const u32 cell = VnCraftElementCell(r->element);
        const bool shown = cell < VN_ELEMENTS && v::s_elementImages;
        if (shown)
          FrameSendMessage(image, CTLIMAGELIST_MSG_SET_INDEX, FrameMsgValue(cell), nullptr);
        FrameShow(image, shown);
      }
      if (const u32 text = FrameGetChild(hdr->frameId, v::ELEMENT_CHILD_TEXT)) {
        CtlTextSetCodedText(text, TextEncodeParams(v::NUMBER_TEXT, TEXT_PARAM_NUM1, r->needed));
        v::SetTextColour(text, r->have >= r->needed ? v::COLOR_COVERED : v::COLOR_SHORT);
      }
      if (hdr->styles & v::ELEMENT_STYLE_TIP) {
        const char16_t* name = r->element < VN_ELEMENTS ? ItemCliGetElementName(r->element) : nullptr;
        const std::u16string element = name ? name : TextEncode(v::UNNAMED_TEXT);
        const std::u16string inner = TextEncodeParams(v::NEED_TEXT, TEXT_PARAM_NUM1, r->needed,
                                                      TEXT_PARAM_CODED1, element.c_str());
        v::SetTip(hdr->frameId, v::NeedTip(inner, r->needed, r->have));
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The skill points a craft needs: red when the player has fewer.
u32 VnCraftSkillPointProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vncraft_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (const u32 t = FrameCreate(hdr->frameId, 0, 0, &CtlTextMlProc, nullptr, nullptr)) {
        u32 colour = v::COLOR_WHITE;
        FrameSendMessage(t, CTL_TEXTML_MSG_SET_TEXT_COLOR, &colour, nullptr);
      }
      break;
    case VN_CRAFT_MSG_SET: {
      const u32 needed = FrameMsgValueOf(msg);
      const u32 have = CharCliGetStat(v::STAT_SKILL_POINTS);
      if (const u32 t = FrameGetChild(hdr->frameId, 0)) {
        CtlTextMlSetCodedText(t, TextEncodeParams(v::NUMBER_TEXT, TEXT_PARAM_NUM1, needed));
        u32 colour = have < needed ? v::COLOR_RED : v::COLOR_WHITE;
        FrameSendMessage(t, CTL_TEXTML_MSG_SET_TEXT_COLOR, &colour, nullptr);
      }
      const std::u16string points = TextEncode(v::SKILL_POINTS_TEXT);
      const std::u16string inner =
          TextEncodeParams(v::NEED_TEXT, TEXT_PARAM_NUM1, needed, TEXT_PARAM_CODED1, points.c_str());
      v::SetTip(hdr->frameId, v::NeedTip(inner, needed, have));
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
