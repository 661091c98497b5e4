// The collector page: the collector's words, the trophy wanted with how
// many are still missing, and the rewards to choose from. The page counts
// the player's matching stacks itself while items come and go.
#include <algorithm>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/game/vendor/vnitem.h"
#include "game/ui/uierror.h"
#include "game/uimsg/uimsg.h"

namespace vncollect_impl {

constexpr u32 COUNT_STYLES = 0x28100;
constexpr u32 COUNT_TEXT = 4;
constexpr u32 COUNT_TEXT_STYLE = 9;
constexpr u32 MISSING_STYLES = 0x18100;
constexpr u32 MISSING_TEXT_STYLE = 2;
constexpr u32 MISSING_TEXT = 969;
constexpr u32 WORDS_STYLES = 0x100;
constexpr u32 BTN_STYLES = 0x20100;
constexpr u32 COLLECT_TEXT = 970;
constexpr u32 TAKE_TEXT = 971;
constexpr u32 EXIT_TEXT = 967;
constexpr u32 DETAIL_STYLES = 0x3100;
constexpr u32 LIST_STYLES = 0x20100;
constexpr u32 LIST_PAGE_STYLES = 0x18100;
constexpr u32 REWARD_STYLES = 0x2000;
constexpr u32 IMAGE_STYLES = 0x100;
constexpr u32 FLAG_ENOUGH = 0x1;
constexpr u32 FLAG_ISSUED = 0x2;
constexpr u32 FLAG_LOOT_DEF = 0x4;
constexpr u32 ITEM_LOOT_FLAG = 0x40;
constexpr u32 BAG_SLOTS_CARRIED = 5;

class CVnCollect : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void* createParam) override {
    const auto* record =
        createParam ? *static_cast<const VnTransaction* const*>(createParam) : nullptr;
    ASSERTMSG(record && record->service == VN_SERVICE_COLLECT,
              "service.service == CHAR_TRANSACTION_COLLECT");
    if (!record || record->service != VN_SERVICE_COLLECT)
      return;
    m_trophy = record->a && ItemCliValidate(record->a) ? record->a : 0;
    if (record->a && !m_trophy)
      LogPrintfAnsi(2, "Vendor: the collector's trophy %u is unknown", record->a);
    if (m_trophy) {
      m_needed = ItemCliGetQuantity(m_trophy);
      const ItemCliData* data = ItemCliGetData(m_trophy);
      if (data && (data->flags & ITEM_LOOT_FLAG))
        m_flags |= FLAG_LOOT_DEF;
      if (!Definition(m_trophy, &m_def)) {
        LogPrintfAnsi(2, "Vendor: the collector's trophy %u has no definition", m_trophy);
        m_trophy = 0;
      }
    }
    if (m_trophy) {
      const GmCtlItemImageCreate image = {2, 0, m_trophy, 0};
      FrameCreate(m_frame, IMAGE_STYLES, VN_COLLECT_CHILD_IMAGE, &GmCtlItemImageProc,
                  const_cast<GmCtlItemImageCreate*>(&image), u"ImgTrophy");
      if (const u32 t = FrameCreate(m_frame, COUNT_STYLES, VN_COLLECT_CHILD_COUNT, &CtlTextProc,
                                    nullptr, u"TxtCount")) {
        CtlTextSetCodedText(t, TextEncodeParams(COUNT_TEXT, TEXT_PARAM_NUM1, m_needed));
        FrameSetTextStyle(t, COUNT_TEXT_STYLE);
      }
      if (const u32 t = FrameCreate(m_frame, MISSING_STYLES, VN_COLLECT_CHILD_MISSING, &CtlTextProc,
                                    nullptr, u"TxtMissing"))
        FrameSetTextStyle(t, MISSING_TEXT_STYLE);
    }
    if (const u32 words = FrameCreate(m_frame, WORDS_STYLES, VN_COLLECT_CHILD_WORDS, &CtlTextMlProc,
                                      nullptr, u"TxtWords"))
      CtlTextMlSetCodedText(words, record->text && record->text[0] ? record->text : TextEncode(1));
    if (const u32 b = FrameCreate(m_frame, BTN_STYLES, VN_COLLECT_CHILD_BTN_COLLECT, &UiCtlBtnProc,
                                  const_cast<char16_t*>(TextEncode(m_trophy ? COLLECT_TEXT : TAKE_TEXT)),
                                  u"BtnCollect"))
      FrameEnable(b, false);
    FrameCreate(m_frame, BTN_STYLES, VN_COLLECT_CHILD_BTN_EXIT, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(EXIT_TEXT)), u"BtnExit");
    FrameCreate(m_frame, DETAIL_STYLES, VN_COLLECT_CHILD_DETAIL, &VnItemProc, nullptr, u"Detail");
    if (const u32 view = FrameCreate(m_frame, LIST_STYLES, VN_COLLECT_CHILD_LIST, &UiCtlViewProc,
                                     nullptr, u"ListItems")) {
      FrameAddClass(view, &UiCtlPanelProc, 0);
      CtlViewCreatePage(view, LIST_PAGE_STYLES, &CtlFrameListSelectProc, nullptr);
    }
    const u32 list = List();
    for (u32 i = 0; list && record->words && i < record->count; ++i) {
      u32 item = record->words[i];
      if (item)
        CtlFrameListAddItem(list, REWARD_STYLES, item, &VnItemProc, &item);
    }
    FrameSetForm(m_frame, u"VnCollect");
    Rebuild();
    FrameRegisterMessage(m_frame, UI_MSG_VENDOR_TRANSACTION_FAILED);
    FrameRegisterMessage(m_frame, UI_MSG_VENDOR_TRANSACTION_DONE);
    if (m_trophy)
      for (u32 id : {UI_MSG_ITEM_PUT, UI_MSG_ITEM_TAKEN, UI_MSG_ITEM_CHANGED, UI_MSG_ICON_CHANGED})
        FrameRegisterMessage(m_frame, id);
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    switch (n->childId) {
      case VN_COLLECT_CHILD_LIST:
        if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
          const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->param);
          if (item && item->notifyId == VN_ITEM_NOTIFY_DOUBLE)
            if (const u32 b = Child(VN_COLLECT_CHILD_BTN_COLLECT))
              CtlSendMsg70Void(b);
        } else if (n->notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
          if (const u32 d = Child(VN_COLLECT_CHILD_DETAIL))
            CtlSendMsg72Void(d);
          UpdateButton();
        } else if (n->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
          u32 item = n->value;
          if (const u32 d = Child(VN_COLLECT_CHILD_DETAIL))
            FrameSendMessage(d, VN_ITEM_MSG_SET_ITEM, &item, nullptr);
          UpdateButton();
        }
        break;
      case VN_COLLECT_CHILD_BTN_COLLECT:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          Collect();
        break;
      case VN_COLLECT_CHILD_BTN_EXIT:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameNotify(m_frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
        break;
    }
  }

  void OnUiMessage(u32 id, const void* msg) {
    if (id == UI_MSG_ICON_CHANGED) {
      if (m_trophy && FrameMsgValueOf(const_cast<void*>(msg)) == m_trophy)
        if (const u32 img = Child(VN_COLLECT_CHILD_IMAGE))
          FrameClearContent(img);
      return;
    }
    const auto* w = static_cast<const u32*>(msg);
    if (!w)
      return;
    switch (id) {
      case UI_MSG_VENDOR_TRANSACTION_DONE:
      case UI_MSG_VENDOR_TRANSACTION_FAILED:
        if (w[0] != VN_SERVICE_COLLECT || !(m_flags & FLAG_ISSUED))
          return;
        m_flags &= ~FLAG_ISSUED;
        if (id == UI_MSG_VENDOR_TRANSACTION_DONE)
          return VnPlaySound(VN_SOUND_CRAFT);
        if (const u32 old = Child(VN_COLLECT_CHILD_FAILURE))
          FrameDestroy(old);
        UiMessageDialogCreate(m_frame, VN_COLLECT_CHILD_FAILURE,
                              std::u16string(TextEncode(VnTransactionErrorText(w[0], w[1]))).c_str(),
                              false, false);
        return;
      case UI_MSG_ITEM_PUT: {
        if (w[0] != ItemCliGetInventoryAgent() || w[2] >= BAG_SLOTS_CARRIED || !Matches(w[1]))
          return;
        const auto at = std::lower_bound(m_stacks.begin(), m_stacks.end(), w[1]);
        if (at != m_stacks.end() && *at == w[1])
          return;
        m_stacks.insert(at, w[1]);
        if (!(m_flags & FLAG_ENOUGH))
          Recount();
        return;
      }
      case UI_MSG_ITEM_TAKEN: {
        const auto at = std::lower_bound(m_stacks.begin(), m_stacks.end(), w[1]);
        if (w[2] >= BAG_SLOTS_CARRIED || at == m_stacks.end() || *at != w[1])
          return;
        m_stacks.erase(at);
        Recount();
        return;
      }
      case UI_MSG_ITEM_CHANGED:
        if (std::binary_search(m_stacks.begin(), m_stacks.end(), w[0]))
          Recount();
        return;
    }
  }

  bool Definition(u32 item, u32* def) const {
    return (m_flags & FLAG_LOOT_DEF) ? ItemCliGetLootDefId(item, def) : ItemCliGetDefId(item, def);
  }
  bool Matches(u32 item) const {
    u32 def = 0;
    return m_trophy && item != m_trophy && ItemCliValidate(item) && Definition(item, &def) &&
           def == m_def;
  }

  void Rebuild() {
    m_stacks.clear();
    for (u32 bag = 1; m_trophy && bag <= 2 && ItemCliHasInventory(); ++bag) {
      std::vector<u32> items;
      ItemCliGetBagItems(bag, &items);
      for (u32 item : items)
        if (item && Matches(item))
          m_stacks.push_back(item);
    }
    std::sort(m_stacks.begin(), m_stacks.end());
    Recount();
  }

  void Recount() {
    std::vector<u32> quantities;
    for (u32 item : m_stacks)
      quantities.push_back(ItemCliValidate(item) ? ItemCliGetQuantity(item) : 0);
    const u32 remaining = VnCollectRemaining(m_needed, quantities);
    m_flags = remaining ? m_flags & ~FLAG_ENOUGH : m_flags | FLAG_ENOUGH;
    if (const u32 missing = Child(VN_COLLECT_CHILD_MISSING)) {
      FrameShow(missing, remaining != 0);
      if (remaining) {
        const char16_t* name = ItemCliGetName(m_trophy, 0, 1);
        const std::u16string trophy = name ? name : TextEncode(1);
        CtlTextSetCodedText(missing, TextEncodeParams(MISSING_TEXT, TEXT_PARAM_NUM1, remaining,
                                                      TEXT_PARAM_CODED1, trophy.c_str()));
      }
    }
    UpdateButton();
  }

  void UpdateButton() {
    const u32 detail = Child(VN_COLLECT_CHILD_DETAIL);
    const bool reward = detail && CtlGetMsg74(detail) != 0;
    const bool enough = !m_trophy || (m_flags & FLAG_ENOUGH);
    if (const u32 b = Child(VN_COLLECT_CHILD_BTN_COLLECT))
      FrameEnable(b, reward && enough);
  }

  void Collect() {
    const u32 detail = Child(VN_COLLECT_CHILD_DETAIL);
    u32 reward = detail ? CtlGetMsg74(detail) : 0;
    ASSERTMSG(reward, "recvItem");
    if (!reward)
      return;
    if (!m_trophy) {
      CharCliTransactItems(VN_SERVICE_COLLECT, 0, 0, nullptr, nullptr, 0, 1, &reward, nullptr);
      m_flags |= FLAG_ISSUED;
      return;
    }
    ASSERTMSG(!m_stacks.empty(), "trophyItemStacks");
    std::vector<std::pair<u32, u32>> stacks;  // {item, quantity}
    for (u32 item : m_stacks)
      stacks.push_back({item, ItemCliValidate(item) ? ItemCliGetQuantity(item) : 0});
    std::vector<u32> items, amounts;
    const u32 needed = VnCollectTake(m_needed, stacks, &items, &amounts);
    ASSERTMSG(!needed, "!countNeeded");
    if (needed || items.size() > CHAR_ITEM_LIST)
      return;
    CharCliTransactItems(VN_SERVICE_COLLECT, 0, u32(items.size()), items.data(), amounts.data(), 0,
                         1, &reward, nullptr);
    m_flags |= FLAG_ISSUED;
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }
  u32 List() const {
    const u32 view = Child(VN_COLLECT_CHILD_LIST);
    return view ? CtlViewGetPage(view) : 0;
  }

  u32 m_flags = 0;
  u32 m_needed = 0;
  u32 m_def = 0;
  u32 m_trophy = 0;
  std::vector<u32> m_stacks;
};

bool CVnCollect::OnMessage(const FrameMsgHeader* hdr, void* msg, void*, u32* result) {
  *result = 0;
  switch (hdr->msgId) {
    case UI_MSG_VENDOR_TRANSACTION_FAILED:
    case UI_MSG_VENDOR_TRANSACTION_DONE:
    case UI_MSG_ITEM_PUT:
    case UI_MSG_ITEM_TAKEN:
    case UI_MSG_ITEM_CHANGED:
    case UI_MSG_ICON_CHANGED:
      if (CVnCollect* self = UiCtlInstanceGetAs<CVnCollect>(hdr))
        self->OnUiMessage(hdr->msgId, msg);
      return true;
  }
  return false;
}

}  // namespace vncollect_impl

u32 VnCollectRemaining(u32 needed, const std::vector<u32>& quantities) {
  u32 remaining = needed;
  for (u32 q : quantities)
    remaining = q >= remaining ? 0 : remaining - q;
  return remaining;
}

u32 VnCollectTake(u32 needed, std::vector<std::pair<u32, u32>> stacks, std::vector<u32>* items,
                  std::vector<u32>* amounts) {
  std::stable_sort(stacks.begin(), stacks.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  items->clear();
  amounts->clear();
  for (const auto& [item, quantity] : stacks) {
    if (!needed)
      break;
    const u32 take = std::min(quantity, needed);
    if (!take)
      continue;
    items->push_back(item);
    amounts->push_back(take);
    needed -= take;
  }
  return needed;
}

u32 VnCollectProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<vncollect_impl::CVnCollect>(hdr, msg, param);
}
