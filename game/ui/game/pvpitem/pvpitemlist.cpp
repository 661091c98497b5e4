// The PvP equipment window's item and upgrade lists (pvpitemlist.h).
#include "game/ui/game/pvpitem/pvpitemlist.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/account/cli/accountcli.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmapi.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/gmitemhelpers.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace pvpitemlist_impl {

constexpr u32 HEADING_STYLE = 8;
constexpr u32 VIEW_STYLES = 0x20000;
constexpr u32 NAME_STYLES = 0x20300;
constexpr u32 DESCRIPTION_STYLES = 0x40300;
constexpr u32 TEXT_ITEMS = 394;
constexpr u32 TEXT_UPGRADES = 54505;
constexpr u32 TEXT_NONE = 410;
constexpr u32 NO_TEXT = 100298;
constexpr u32 NAME_FLAGS = 256;
constexpr u32 IMAGE_FLAGS = 2;
constexpr u32 IMAGE_FLAGS_LOCKED = 514;
constexpr float UPGRADE_IMAGE[2] = {26, 32};
constexpr float ITEM_IMAGE[2] = {52, 64};
constexpr float BIG = 100000;
constexpr u32 SCROLL_TIMER = 0;

struct List {
  u32 frameId = 0;
  u32 agent = 0;
  u32 category = PVP_CATEGORY_NONE;
  u32 mask = PVP_MASK_ALL;
  u32 itemType = PVP_ITEM_TYPE_ANY;
  u32 profession = PVP_PROFESSION_ANY;
  u32 slot = PVP_SLOT_NONE;
  bool upgrade = false;
  u32 selected = PVP_LIST_CODE_NONE;
  u32 added = 0;  // entries the last fill added
  u32 ready = 0;  // entries whose texts are set since the last rebuild
  bool scrollStarted = false;
};

struct Entry {
  u32 frameId = 0;
  u32 agent = 0;
  u32 index = 0;
  u32 worn = 0;
  u32 slot = PVP_SLOT_NONE;
  bool upgrade = false;
  bool selected = false;
  bool unmet = false;
};

std::unordered_map<u32, Entry*>& Entries() {
  static std::unordered_map<u32, Entry*> s_entries;
  return s_entries;
}

Entry* EntryOf(u32 frame) {
  const auto it = Entries().find(frame);
  return it == Entries().end() ? nullptr : it->second;
}

template <typename T>
T* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

float Height(u32 frame, float width) {
  return CtlMeasuredHeight(frame, width, BIG);
}

bool Locked(const Entry* e) {
  return e->upgrade && e->index && PvpItemUnlockIsLocked(e->index);
}

// ---- entries ----

void SetColor(u32 text, u32 color) {
  if (text)
    FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
}

void BuildTexts(Entry* e) {
  std::u16string name, description;
  const char16_t* n = nullptr;
  const char16_t* d = nullptr;
  if (e->index && e->upgrade) {
    AccountCliGetUnlockName(e->index, 1, &n, &d);
  } else if (e->index) {
    ItemCliGetPvpItemName(e->index, 1, &n, &d);
  } else if (e->worn && ItemCliValidate(e->worn)) {
    ItemCliGetNameAndDescriptionEx(e->worn, NAME_FLAGS, 1, &n, &d);
  }
  name = n && n[0] ? n : TextEncode(TEXT_NONE);
  if (d)
    description = d;
  if (const u32 t = FrameGetChild(e->frameId, PVP_ENTRY_CHILD_NAME))
    CtlTextSetCodedText(t, name.c_str());
  if (const u32 t = FrameGetChild(e->frameId, PVP_ENTRY_CHILD_DESCRIPTION)) {
    FrameShow(t, !description.empty());
    CtlTextSetCodedText(t, description.c_str());
  }
}

void Look(Entry* e) {
  const u32 frame = e->frameId;
  const bool locked = Locked(e);
  if (!e->upgrade && e->index) {
    const bool unmet = !PvpItemMeetsRequirement(e->agent, e->index);
    if (unmet != e->unmet) {
      e->unmet = unmet;
      BuildTexts(e);
    }
  }
  FrameEnable(frame, !locked);
  SetColor(FrameGetChild(frame, PVP_ENTRY_CHILD_NAME),
           locked ? PVP_ENTRY_LOCKED_NAME_COLOR : PVP_ENTRY_NAME_COLOR);
  SetColor(FrameGetChild(frame, PVP_ENTRY_CHILD_DESCRIPTION),
           locked ? PVP_ENTRY_LOCKED_TEXT_COLOR
                  : (e->unmet ? PVP_ENTRY_UNMET_COLOR : PVP_ENTRY_TEXT_COLOR));
  if (const u32 image = FrameGetChild(frame, PVP_ENTRY_CHILD_IMAGE))
    FrameSendMessage(image, GM_CTL_ITEM_MSG_SET_FLAGS,
                     FrameMsgValue(locked ? IMAGE_FLAGS_LOCKED : IMAGE_FLAGS), nullptr);
}

void ShowWorn(Entry* e, u32 item) {
  e->worn = item;
  if (const u32 image = FrameGetChild(e->frameId, PVP_ENTRY_CHILD_IMAGE)) {
    const GmCtlItemImageItem shown = {0, item, 0};
    FrameSendMessage(image, GM_CTL_ITEM_MSG_SET_ITEM, const_cast<GmCtlItemImageItem*>(&shown),
                     nullptr);
  }
  BuildTexts(e);
  Look(e);
}

u32 EntryHandle(const FrameMsgHeader* hdr, void* msg, void* param, bool upgrade) {
  const u32 frame = hdr->frameId;
  Entry* e = Of<Entry>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      const auto* c =
          msg ? static_cast<const PvpItemEntryCreate*>(*static_cast<void* const*>(msg)) : nullptr;
      if (!hdr->param || e || !c)
        return 0;
      e = new Entry;
      e->frameId = frame;
      e->agent = c->agent;
      e->index = c->index;
      e->worn = c->worn;
      e->slot = c->slot;
      e->upgrade = upgrade;
      *hdr->param = reinterpret_cast<unsigned_ptr>(e);
      Entries()[frame] = e;
      if (const u32 sel = FrameCreate(frame, 0, PVP_ENTRY_CHILD_SELECTION, &GmCtlSelectionProc,
                                      nullptr, nullptr))
        FrameSetLayer(sel, -1);
      const u32 kind = e->index ? (upgrade ? 2u : 1u) : 0u;
      const GmCtlItemImageCreate image = {Locked(e) ? IMAGE_FLAGS_LOCKED : IMAGE_FLAGS, 0,
                                          e->index ? e->index : e->worn, kind};
      if (const u32 img = FrameCreate(frame, 0, PVP_ENTRY_CHILD_IMAGE, &GmCtlItemImageProc,
                                      const_cast<GmCtlItemImageCreate*>(&image), nullptr))
        FrameSetMouseFlags(img, 0, u32(-1));
      for (auto [child, styles] : {std::pair{PVP_ENTRY_CHILD_NAME, NAME_STYLES},
                                   std::pair{PVP_ENTRY_CHILD_DESCRIPTION, DESCRIPTION_STYLES}})
        if (const u32 t = FrameCreate(frame, styles, child, &CtlTextProc, nullptr, nullptr))
          FrameSetMouseFlags(t, 0, u32(-1));
      e->unmet = !upgrade && e->index && !PvpItemMeetsRequirement(e->agent, e->index);
      BuildTexts(e);
      Look(e);
      FrameNotify(frame, PVP_ENTRY_NOTIFY_READY, e->index, 0);
      FrameRegisterMessage(frame, UI_MSG_PVP_UNLOCK_ADDED);
      if (!upgrade) {
        FrameRegisterMessage(frame, UI_MSG_ITEM_EQUIPPED);
        FrameRegisterMessage(frame, UI_MSG_ITEM_TAKEN);
        FrameRegisterMessage(frame, UI_MSG_ITEM_UNEQUIPPED);
      }
      return 0;
    }
    case FRAME_MSG_DESTROY:
      Entries().erase(frame);
      delete e;
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (!e)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case PVP_ENTRY_MSG_INDEX:
      if (auto* out = static_cast<u32*>(param))
        *out = e->index;
      return 0;
    case PVP_ENTRY_MSG_SELECTED: {
      const bool on = FrameMsgValueOf(msg) != 0;
      if (on && Locked(e))
        return 0;  // a locked upgrade is never the chosen look
      e->selected = on;
      if (const u32 sel = FrameGetChild(frame, PVP_ENTRY_CHILD_SELECTION))
        FrameSendMessage(sel, GM_CTL_SELECTION_MSG_SELECTED, FrameMsgValue(on ? 1 : 0), nullptr);
      return 0;
    }
    case PVP_ENTRY_MSG_REFRESH:
      Look(e);
      return 0;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0 && m->buttonState) {
        VnPlaySound(PVP_ENTRY_SOUND);
        FrameNotify(frame, m->doubleClick ? PVP_ENTRY_NOTIFY_DOUBLE : PVP_ENTRY_NOTIFY_PRESS,
                    e->index, 0);
      }
      return 0;
    }
    case FRAME_MSG_MOUSE_OVER:
      if (const u32 sel = FrameGetChild(frame, PVP_ENTRY_CHILD_SELECTION))
        FrameSendMessage(sel, GM_CTL_SELECTION_MSG_HOVER, msg, nullptr);
      return FrameCallBaseProc(hdr, msg, param);
    case UI_MSG_PVP_UNLOCK_ADDED:
      BuildTexts(e);
      Look(e);
      return 0;
    case UI_MSG_ITEM_EQUIPPED:
      // The message names the inventory, which the game service may key
      // apart from a hero's agent.
      if (const auto* w = static_cast<const u32*>(msg);
          w && !e->index && e->agent && w[0] == GmItemGetInventoryOfAgent(e->agent) &&
          w[2] == e->slot)
        ShowWorn(e, w[1]);
      return 0;
    case UI_MSG_ITEM_TAKEN:
    case UI_MSG_ITEM_UNEQUIPPED:
      if (const auto* w = static_cast<const u32*>(msg);
          w && !e->index && e->worn && w[1] == e->worn)
        ShowWorn(e, 0);
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const float line = FrameGetLineHeight(frame);
        const float* image = upgrade ? UPGRADE_IMAGE : ITEM_IMAGE;
        const float w = std::max(0.0f, m->availWidth - image[0] - line / 2);
        const float texts = Height(FrameGetChild(frame, PVP_ENTRY_CHILD_NAME), w) +
                            Height(FrameGetChild(frame, PVP_ENTRY_CHILD_DESCRIPTION), w);
        m->outDims[0] = m->availWidth;
        m->outDims[1] = std::max(image[1], texts) + line / 2;
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        const float h = FrameGetLineHeight(frame) / 2;
        const float* image = upgrade ? UPGRADE_IMAGE : ITEM_IMAGE;
        if (const u32 sel = FrameGetChild(frame, PVP_ENTRY_CHILD_SELECTION)) {
          const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
          FrameSetRect(sel, pos, size);
        }
        float top = l->height - h / 2;
        if (const u32 img = FrameGetChild(frame, PVP_ENTRY_CHILD_IMAGE)) {
          const float pos[2] = {0, top - image[1]}, size[2] = {image[0], image[1]};
          FrameSetRect(img, pos, size);
        }
        const float x = image[0] + h;
        const float w = std::max(0.0f, l->width - x);
        for (u32 child : {PVP_ENTRY_CHILD_NAME, PVP_ENTRY_CHILD_DESCRIPTION}) {
          const u32 t = FrameGetChild(frame, child);
          const float th = Height(t, w);
          if (!t)
            continue;
          top -= th;
          const float pos[2] = {x, top}, size[2] = {w, th};
          FrameSetRect(t, pos, size);
        }
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the list ----

u32 Page(const List* l) {
  const u32 view = FrameGetChild(l->frameId, PVP_LIST_CHILD_VIEW);
  return view ? CtlViewGetPage(view) : 0;
}

int Rank(const Entry* e) {
  if (!e || e->index == 0)
    return 0;
  if (e->upgrade)
    return Locked(e) ? 2 : 1;
  u32 attribute = 0, level = 0;
  const bool has = ItemCliGetPvpItemAttribute(e->index, &attribute, &level) && attribute < 51;
  return has && PvpItemMeetsRequirement(e->agent, e->index) ? 1 : 2;
}

u32 SortKey(const Entry* e) {
  if (!e || !e->upgrade || !e->index)
    return 0;
  const u32* r = ConstItemPvpGetUnlock(e->index);
  return r ? r[PVP_UNLOCK_WORD_SORT] : 0;
}

// Non-zero when a belongs after b.
u32 SortEntries(u32 a, u32 b) {
  const Entry* ea = EntryOf(a);
  const Entry* eb = EntryOf(b);
  const int ra = Rank(ea), rb = Rank(eb);
  if (ra != rb)
    return ra > rb ? 1 : 0;
  const u32 ka = SortKey(ea), kb = SortKey(eb);
  if (ka != kb)
    return ka > kb ? 1 : 0;
  return (ea ? ea->index : 0) > (eb ? eb->index : 0) ? 1 : 0;
}

bool Shown(u32 page, u32 code) {
  const u32 entry = page ? CtlFrameListGetItemFrameId(page, code) : 0;
  return entry && FrameIsShown(entry);
}

void Select(List* l, u32 code, bool notify) {
  if (code == l->selected)
    return;
  const u32 page = Page(l);
  if (l->selected != PVP_LIST_CODE_NONE)
    if (const u32 old = CtlFrameListGetItemFrameId(page, l->selected))
      FrameSendMessage(old, PVP_ENTRY_MSG_SELECTED, FrameMsgValue(0), nullptr);
  if (code != PVP_LIST_CODE_NONE) {
    if (!Shown(page, code)) {
      // The first shown entry instead, told to the page.
      u32 first = 0, firstCode = PVP_LIST_CODE_NONE;
      CtlFrameListGetRelativeShownItem(page, CTL_FRAMELIST_FIRST, 0, &first, &firstCode);
      code = first ? firstCode : PVP_LIST_CODE_NONE;
      notify = true;
    }
    if (const u32 entry = code != PVP_LIST_CODE_NONE ? CtlFrameListGetItemFrameId(page, code) : 0)
      FrameSendMessage(entry, PVP_ENTRY_MSG_SELECTED, FrameMsgValue(1), nullptr);
  }
  l->selected = code;
  if (notify)
    FrameNotify(l->frameId, PVP_LIST_NOTIFY_SELECTED, code, 0);
}

void UpdateWorn(List* l) {
  const u32 page = Page(l);
  const u32 entry = page ? CtlFrameListGetItemFrameId(page, 0) : 0;
  if (!entry || l->upgrade || l->slot == PVP_SLOT_NONE)
    return;
  u32 visible = 0;
  const u32 inventory = l->agent ? GmItemGetInventoryOfAgent(l->agent) : 0;
  const u32 worn = inventory ? ItemCliGetEquippedItem(inventory, l->slot, &visible) : 0;
  const bool hero = l->agent != CharCliAgentGetControlled();
  const bool hide = !worn || PvpItemIsPvpItem(worn) || (hero && l->category >= 3);
  CtlFrameListShowItem(page, 0, !hide);
}

// Once every filled entry has its texts, the chosen entry is scrolled into
// view a moment later, when the entries have their heights.
void StartScroll(List* l) {
  if (l->scrollStarted || !l->added || l->ready < l->added)
    return;
  l->scrollStarted = true;
  FrameSetTimer(l->frameId, SCROLL_TIMER, PVP_LIST_SCROLL_DELAY);
}

void ScrollToSelected(List* l) {
  const u32 view = FrameGetChild(l->frameId, PVP_LIST_CHILD_VIEW);
  const u32 page = Page(l);
  const u32 entry =
      page && l->selected != PVP_LIST_CODE_NONE ? CtlFrameListGetItemFrameId(page, l->selected) : 0;
  if (!view || !entry || !FrameIsShown(entry))
    return;
  float rect[4], lo[2], hi[2];
  FrameGetRect(rect, entry);
  const float a0[2] = {rect[0], rect[1]}, a1[2] = {rect[2], rect[3]};
  FrameConvertPoint(lo, 0, a0, page);
  FrameConvertPoint(hi, 0, a1, page);
  const float inPage[4] = {lo[0], lo[1], hi[0], hi[1]};
  if (MathRectIsValid(inPage))
    CtlViewScrollRectIntoView(view, inPage);
}

void SetFilter(List* l, const PvpItemFilter& f) {
  ASSERTMSG(f.slot < PVP_SLOT_NONE, "msg.slot < ITEM_EQUIP_SLOTS");
  ASSERTMSG(f.profession < PVP_PROFESSION_ANY, "msg.profession < CHAR_PROFESSIONS");
  if (f.slot >= PVP_SLOT_NONE || f.profession >= PVP_PROFESSION_ANY)
    return;
  if (f.slot == l->slot && f.profession == l->profession && f.agent == l->agent &&
      f.category == l->category && (!l->upgrade || f.itemType == l->itemType))
    return;
  l->agent = f.agent;
  l->category = f.category;
  l->itemType = f.itemType;
  l->profession = f.profession;
  l->slot = f.slot;
  const u32 frame = l->frameId;
  if (const u32 heading = FrameGetChild(frame, PVP_LIST_CHILD_HEADING)) {
    if (l->upgrade) {
      const u32 kind = GmGetItemTypeTextId(f.itemType, l->mask);
      FrameShow(heading, kind != NO_TEXT);
      if (kind != NO_TEXT) {
        const std::u16string kindText = TextEncode(kind);
        CtlTextSetCodedText(heading,
                            TextEncodeParams(TEXT_UPGRADES, TEXT_PARAM_CODED1, kindText.c_str()));
      }
    } else {
      CtlTextSetCodedText(heading, TextEncode(TEXT_ITEMS));
    }
  }
  l->selected = PVP_LIST_CODE_NONE;
  l->added = 0;
  l->ready = 0;
  l->scrollStarted = false;
  FrameKillTimer(frame, SCROLL_TIMER);
  const u32 page = Page(l);
  if (!page)
    return;
  FrameSendMessage(page, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
  const auto add = [&](u32 index, u32 worn, FrameProc proc) {
    PvpItemEntryCreate c = {l->agent, index, worn, l->slot};
    CtlFrameListAddItem(page, 0, index, proc, &c);
  };
  if (!l->upgrade) {
    u32 visible = 0;
    const u32 inventory = l->agent ? GmItemGetInventoryOfAgent(l->agent) : 0;
    add(0, inventory ? ItemCliGetEquippedItem(inventory, l->slot, &visible) : 0,
        &PvpItemListEntryProc);
    UpdateWorn(l);
    const std::vector<u32> items =
        PvpItemFillItems(f, l->mask, l->agent == CharCliAgentGetControlled());
    for (u32 index : items)
      add(index, 0, &PvpItemListEntryProc);
    l->added = u32(items.size());
  } else {
    const std::vector<u32> upgrades = PvpItemFillUpgrades(f, l->mask);
    for (u32 index : upgrades)
      add(index, 0, &PvpUpgradeListEntryProc);
    l->added = u32(upgrades.size());
    if (!upgrades.empty())
      add(0, 0, &PvpUpgradeListEntryProc);
  }
  FrameSendMessage(page, CTL_FRAMELIST_MSG_SORT, nullptr, nullptr);
  FrameInvalidateLayout(frame);
  StartScroll(l);
}

}  // namespace pvpitemlist_impl

bool PvpItemIsPvpItem(u32 item) {
  const ItemCliData* d = item && ItemCliValidate(item) ? ItemCliGetData(item) : nullptr;
  return d && (d->flags & PVP_ITEM_DATA_FLAGS) == PVP_ITEM_DATA_FLAGS;
}

u32 PvpItemListEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return pvpitemlist_impl::EntryHandle(hdr, msg, param, false);
}

u32 PvpUpgradeListEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return pvpitemlist_impl::EntryHandle(hdr, msg, param, true);
}

u32 PvpItemListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace pvpitemlist_impl;
  const u32 frame = hdr->frameId;
  List* l = Of<List>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlPanelProc;
      return 0;
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      const auto* c =
          msg ? static_cast<const PvpItemListCreate*>(*static_cast<void* const*>(msg)) : nullptr;
      if (!hdr->param || l)
        return FrameCallBaseProc(hdr, msg, param);
      l = new List;
      l->frameId = frame;
      if (c) {
        l->agent = c->agent;
        l->mask = c->mask;
        l->upgrade = c->upgrade != 0;
      }
      *hdr->param = reinterpret_cast<unsigned_ptr>(l);
      if (const u32 heading =
              FrameCreate(frame, 0, PVP_LIST_CHILD_HEADING, &CtlTextProc, nullptr, nullptr))
        FrameSetTextStyle(heading, HEADING_STYLE);
      CtlViewChild page = {0, &CtlFrameListProc, nullptr};
      if (const u32 view =
              FrameCreate(frame, VIEW_STYLES, PVP_LIST_CHILD_VIEW, &UiCtlViewProc, &page, nullptr))
        if (const u32 list = CtlViewGetPage(view))
          FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(&SortEntries),
                           nullptr);
      FrameRegisterMessage(frame, UI_MSG_PVP_UNLOCK_ADDED);
      FrameRegisterMessage(frame, UI_MSG_ATTRIB_CHANGED);
      if (!l->upgrade) {
        FrameRegisterMessage(frame, UI_MSG_ITEM_EQUIPPED);
        FrameRegisterMessage(frame, UI_MSG_ITEM_TAKEN);
        FrameRegisterMessage(frame, UI_MSG_ITEM_UNEQUIPPED);
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      delete l;
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (!l)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case PVP_LIST_MSG_SELECTED:
      if (auto* out = static_cast<u32*>(param))
        *out = l->selected;
      return 0;
    case PVP_LIST_MSG_HAS_ENTRIES:
      if (auto* out = static_cast<u32*>(param)) {
        u32 empty = 1;
        if (const u32 page = Page(l))
          FrameSendMessage(page, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
        *out = empty ? 0 : 1;
      }
      return 0;
    case PVP_LIST_MSG_SELECT:
      Select(l, FrameMsgValueOf(msg), false);
      return 0;
    case PVP_LIST_MSG_FILTER:
      if (msg)
        SetFilter(l, *static_cast<const PvpItemFilter*>(msg));
      return 0;
    case PVP_LIST_MSG_REFRESH:
      if (const u32 page = Page(l))
        for (u32 c = FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0); c;
             c = FrameGetRelative(page, FRAME_RELATION_NEXT_SIBLING, c))
          FrameSendMessage(c, PVP_ENTRY_MSG_REFRESH, nullptr, nullptr);
      return 0;
    case UI_MSG_PVP_UNLOCK_ADDED:
      if (const u32 page = Page(l))
        FrameSendMessage(page, CTL_FRAMELIST_MSG_SORT, nullptr, nullptr);
      return 0;
    case UI_MSG_ATTRIB_CHANGED:
      if (!l->upgrade)
        if (const u32 page = Page(l)) {
          FrameSendMessage(frame, PVP_LIST_MSG_REFRESH, nullptr, nullptr);
          FrameSendMessage(page, CTL_FRAMELIST_MSG_SORT, nullptr, nullptr);
        }
      return 0;
    case UI_MSG_ITEM_EQUIPPED:
    case UI_MSG_ITEM_TAKEN:
    case UI_MSG_ITEM_UNEQUIPPED:
      UpdateWorn(l);
      return 0;
    case FRAME_MSG_TIMER:
      if (const auto* t = static_cast<const FrameTimerMsg*>(msg); t && t->timerId == SCROLL_TIMER) {
        ScrollToSelected(l);
        return 0;
      }
      break;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->childId == PVP_LIST_CHILD_VIEW && n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM &&
          n->param) {
        const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (inner->notifyId == PVP_ENTRY_NOTIFY_PRESS) {
          Select(l, inner->value, true);
        } else if (inner->notifyId == PVP_ENTRY_NOTIFY_READY) {
          ++l->ready;
          StartScroll(l);
        }
        return 0;
      }
      break;
    case FRAME_MSG_LAYOUT:
      if (const auto* lay = static_cast<const FrameLayoutMsg*>(msg)) {
        float top = lay->height;
        if (const u32 heading = FrameGetChild(frame, PVP_LIST_CHILD_HEADING)) {
          const float h = Height(heading, lay->width);
          top -= h;
          const float pos[2] = {0, top}, size[2] = {lay->width, h};
          FrameSetRect(heading, pos, size);
          top -= FrameGetLineHeight(frame);
        }
        if (const u32 view = FrameGetChild(frame, PVP_LIST_CHILD_VIEW)) {
          const float pos[2] = {0, 0}, size[2] = {lay->width, std::max(0.0f, top)};
          FrameSetRect(view, pos, size);
        }
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
