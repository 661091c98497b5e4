// The unlock hero page: the heroes a character offers, each with its price
// in reward points (stat 11) or marked unlocked, a detail panel with the
// selected hero's model, name, profession and description, and Unlock,
// which asks through the dialogue request. The offers arrive as their own
// message, possibly in several parts.
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/composite/composite.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uierror.h"
#include "game/uimsg/uimsg.h"

namespace vnunlockhero_impl {

constexpr u32 STAT_REWARD_POINTS = 11;
constexpr u32 HELP_TEXT = 54517, POINTS_TEXT = 1070, PRICE_TEXT = 54516, OWNED_PRICE_TEXT = 54559;
constexpr u32 UNLOCK_TEXT = 35046, CANCEL_TEXT = 967;
constexpr u32 ENTRY_NAME_TEXT = 56262, UNLOCKED_TEXT = 1076, NUMBER_TEXT = 4, NOTHING_TEXT = 3;
constexpr u32 COLOR_PLAIN = 0xFFF0F0F0, COLOR_SELECTED = 0xFFFFEAB8, COLOR_SHORT = 0xFFFC423B,
              COLOR_OWNED = 0xFFA0A0A0;
constexpr u32 HERO_WORD_PRICE = 1, HERO_WORD_NAME = 3, HERO_WORD_DESCRIPTION = 5;
constexpr u32 OFFER_HERO = 0, OFFER_PROFESSION = 3, OFFER_LOOK_A = 5, OFFER_LOOK_B = 6,
              OFFER_FLAGS = 8;
constexpr u32 DEF_HERO = 0, DEF_PROFESSION = 1, DEF_LOOK_B = 2, DEF_LOOK_A = 3, DEF_PRICE = 4,
              DEF_FLAGS = 5;
constexpr u32 UNLOCK_REQUEST = 0x0E000000;
constexpr float BUTTON_MIN = 100;
constexpr float MODEL_WIDTH = 96, DETAIL_MAX = 150;

using Def = std::array<u32, VN_HERO_DEF_WORDS>;

// A page's children go before the page itself, and their last
// notifications reach it: a child already gone takes no message.
u32 Msg(u32 frame, u32 id, void* msg, void* param) {
  return frame ? FrameSendMessage(frame, id, msg, param) : 0;
}
void Show(u32 frame, bool on) {
  if (frame)
    FrameShow(frame, on);
}
void Enable(u32 frame, bool on) {
  if (frame)
    FrameEnable(frame, on);
}

const u32* HeroRecord(u32 hero) {
  return hero < HEROES ? ConstHeroGetData(hero) : nullptr;
}
u32 HeroName(u32 hero) {
  const u32* r = HeroRecord(hero);
  return r ? r[HERO_WORD_NAME] : NOTHING_TEXT;
}
u32 ProfessionName(u32 profession) {
  return profession < CHAR_PROFESSIONS ? ConstCharGetProfessionName(profession) : NOTHING_TEXT;
}
u32 Points() {
  return CharCliGetStat(STAT_REWARD_POINTS);
}
void SetColour(u32 text, u32 colour) {
  if (text)
    Msg(text, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
}
float Measure(u32 child, float width, float* outWidth = nullptr) {
  float out[2] = {};
  const float avail[2] = {width, 100000};
  if (child)
    FrameMeasure(out, child, avail);
  if (outWidth)
    *outWidth = out[0];
  return out[1];
}
// Frame coordinates grow upwards: the rectangle hangs from its top edge.
void Place(u32 child, float x, float top, float w, float h) {
  if (!child)
    return;
  const float pos[2] = {x, top - std::max(h, 0.0f)};
  const float size[2] = {std::max(w, 0.0f), std::max(h, 0.0f)};
  FrameSetRect(child, pos, size);
}

// ---- the page ----
struct Page {
  u32 frame = 0;
  u32 pending = 0;    // the hero being unlocked
  u32 selection = 0;  // the selected hero
  std::vector<u32> unlocked;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }

  bool Unlocked(u32 hero) const {
    const size_t word = hero / 32;
    return word < unlocked.size() && ((unlocked[word] >> (hero % 32)) & 1);
  }
  void SetUnlocked(u32 hero) {
    const size_t word = hero / 32;
    if (word >= unlocked.size())
      unlocked.resize(word + 1, 0);
    unlocked[word] |= 1u << (hero % 32);
  }
  Def Definition(u32 hero) const {
    Def def{};
    if (const u32 list = Child(VN_HERO_CHILD_LIST))
      Msg(list, VN_HERO_LIST_MSG_GET_DEF, FrameMsgValue(hero), def.data());
    return def;
  }

  void Create() {
    if (const u32 help =
            FrameCreate(frame, 0x100, VN_HERO_CHILD_HELP, &CtlTextMlProc, nullptr, u"TxtHelp"))
      CtlTextMlSetCodedText(help, TextEncode(HELP_TEXT));
    if (const u32 points =
            FrameCreate(frame, 0x100, VN_HERO_CHILD_POINTS, &CtlTextProc, nullptr, u"TxtPoints"))
      SetColour(points, COLOR_SELECTED);
    if (const u32 price =
            FrameCreate(frame, 0x100, VN_HERO_CHILD_PRICE, &CtlTextProc, nullptr, u"TxtPrice"))
      FrameSetLayer(price, 1);
    FrameCreate(frame, 0x20100, VN_HERO_CHILD_UNLOCK, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(UNLOCK_TEXT)), u"BtnUnlock");
    FrameCreate(frame, 0x20100, VN_HERO_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(CANCEL_TEXT)), u"BtnCancel");
    FrameCreate(frame, 0, VN_HERO_CHILD_LIST, &VnUnlockHeroListProc, nullptr, u"ListHeroes");
    UpdatePoints();
    UpdatePrice();
    UpdateButton();
    for (u32 id : {UI_MSG_CHAR_STAT_CHANGED, UI_MSG_VENDOR_TRANSACTION_FAILED,
                   UI_MSG_VENDOR_OFFER_HEROES, UI_MSG_VENDOR_TRANSACTION_DONE})
      FrameRegisterMessage(frame, id);
  }

  void UpdatePoints() {
    CtlTextSetCodedText(Child(VN_HERO_CHILD_POINTS),
                        TextEncodeParams(POINTS_TEXT, TEXT_PARAM_NUM1, Points()));
  }

  void UpdatePrice() {
    const u32 price = Child(VN_HERO_CHILD_PRICE);
    Show(price, selection != 0);
    if (!selection || !price)
      return;
    if (Unlocked(selection)) {
      const std::u16string name = TextEncode(HeroName(selection));
      CtlTextSetCodedText(price,
                          TextEncodeParams(OWNED_PRICE_TEXT, TEXT_PARAM_CODED1, name.c_str()));
      SetColour(price, COLOR_OWNED);
      return;
    }
    const u32 cost = Definition(selection)[DEF_PRICE];
    CtlTextSetCodedText(price, TextEncodeParams(PRICE_TEXT, TEXT_PARAM_NUM1, cost));
    SetColour(price, Points() < cost ? COLOR_SHORT : COLOR_PLAIN);
  }

  void UpdateButton() {
    const bool on = selection && !pending && !Unlocked(selection) &&
                    Points() >= Definition(selection)[DEF_PRICE];
    Enable(Child(VN_HERO_CHILD_UNLOCK), on);
  }

  void Unlock() {
    ASSERTMSG(!pending, "!m_pendingHero");
    ASSERTMSG(selection, "m_selection");
    if (pending || !selection)
      return;
    pending = selection;
    CharCliDialogSelect(selection | UNLOCK_REQUEST);
    UpdateButton();
  }

  void OnOffers(const UiMsgVendorList* m) {
    const u32 list = Child(VN_HERO_CHILD_LIST);
    for (u32 i = 0; m && m->records && list && i < m->count; ++i) {
      const u32* record = m->records + size_t(i) * VN_HERO_OFFER_WORDS;
      if (record[OFFER_HERO] == 0 || record[OFFER_HERO] >= HEROES) {
        LogPrintfAnsi(2, "Vendor: hero %u is not one of ours, not offered", record[OFFER_HERO]);
        continue;
      }
      if (record[OFFER_FLAGS] & VN_HERO_FLAG_UNLOCKED)
        SetUnlocked(record[OFFER_HERO]);
      Msg(list, VN_HERO_LIST_MSG_ADD, const_cast<u32*>(record), nullptr);
    }
  }

  void OnFailed(u32 reason) {
    if (!pending)
      return;
    pending = 0;
    UpdateButton();
    if (const u32 old = Child(VN_HERO_CHILD_FAILURE))
      FrameDestroy(old);
    const std::u16string text = TextEncode(VnTransactionErrorText(VN_SERVICE_UNLOCK_HERO, reason));
    UiMessageDialogCreate(frame, VN_HERO_CHILD_FAILURE, text.c_str(), false, false);
  }

  void OnDone() {
    if (!pending)
      return;
    SetUnlocked(pending);
    Msg(Child(VN_HERO_CHILD_LIST), VN_HERO_LIST_MSG_UNLOCKED, FrameMsgValue(pending), nullptr);
    pending = 0;
    UpdatePrice();
    UpdateButton();
  }

  void Layout(float width, float height) {
    if (width <= 0 || height <= 0)
      return;
    const float line = FrameGetLineHeight(frame);
    float top = height;
    const u32 help = Child(VN_HERO_CHILD_HELP);
    const float hh = Measure(help, width);
    Place(help, 0, top, width, hh);
    top -= hh + line;
    float pw = 0;
    const u32 points = Child(VN_HERO_CHILD_POINTS);
    const float ph = Measure(points, width, &pw);
    Place(points, width - pw, top, pw, ph);
    top -= ph + line;
    const u32 unlock = Child(VN_HERO_CHILD_UNLOCK), cancel = Child(VN_HERO_CHILD_CANCEL);
    float uw = 0, cw = 0;
    const float row = std::max(Measure(unlock, width, &uw), Measure(cancel, width, &cw));
    uw = std::max(uw, BUTTON_MIN);
    cw = std::max(cw, BUTTON_MIN);
    Place(cancel, width - cw, row, cw, row);
    Place(unlock, width - cw - uw, row, uw, row);
    float bottom = row + line / 2;
    const u32 price = Child(VN_HERO_CHILD_PRICE);
    float prw = 0;
    const float prh = Measure(price, width, &prw);
    Place(price, width - prw, bottom + prh, prw, prh);
    bottom += prh + line;
    Place(Child(VN_HERO_CHILD_LIST), 0, top, width, top - bottom);
  }
};

std::unordered_map<u32, Page*> s_pages;

// ---- the entries ----
struct Entry {
  Def def{};
  bool selected = false;
};
std::unordered_map<u32, Entry> s_entries;

void EntryRecolour(u32 frame) {
  const Entry& e = s_entries[frame];
  const u32 price = FrameGetChild(frame, VN_HERO_ENTRY_CHILD_PRICE);
  if (e.def[DEF_FLAGS] & VN_HERO_FLAG_UNLOCKED)
    SetColour(price, COLOR_OWNED);
  else
    SetColour(price, Points() < e.def[DEF_PRICE] ? COLOR_SHORT : COLOR_PLAIN);
  SetColour(FrameGetChild(frame, VN_HERO_ENTRY_CHILD_NAME),
            e.selected ? COLOR_SELECTED : COLOR_PLAIN);
}

void EntryPriceText(u32 frame) {
  const Entry& e = s_entries[frame];
  const u32 price = FrameGetChild(frame, VN_HERO_ENTRY_CHILD_PRICE);
  if (e.def[DEF_FLAGS] & VN_HERO_FLAG_UNLOCKED)
    CtlTextSetCodedText(price, TextEncode(UNLOCKED_TEXT));
  else
    CtlTextSetCodedText(price, TextEncodeParams(NUMBER_TEXT, TEXT_PARAM_NUM1, e.def[DEF_PRICE]));
}

// ---- the list ----
u32 ListPage(u32 list) {
  const u32 panel = FrameGetChild(list, VN_HERO_LIST_CHILD_PANEL);
  return panel ? CtlViewGetPage(panel) : 0;
}

void ListUpdateDetail(u32 list) {
  const u32 detail = FrameGetChild(list, VN_HERO_LIST_CHILD_DETAIL);
  u32 code = 0;
  const u32 items = ListPage(list);
  if (items && CtlFrameListGetSelection(items, &code)) {
    Def def{};
    if (const u32 entry = CtlFrameListGetItemFrameId(items, code))
      Msg(entry, VN_HERO_ENTRY_MSG_GET_DEF, nullptr, def.data());
    Msg(detail, VN_HERO_DETAIL_MSG_SET, def.data(), nullptr);
  } else {
    Msg(detail, VN_HERO_DETAIL_MSG_HIDE, nullptr, nullptr);
  }
}

}  // namespace vnunlockhero_impl

u32 VnUnlockHeroProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnunlockhero_impl;
  const u32 frame = hdr->frameId;
  const auto it = v::s_pages.find(frame);
  v::Page* page = it == v::s_pages.end() ? nullptr : it->second;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* record = msg ? *static_cast<const VnTransaction* const*>(msg) : nullptr;
      ASSERTMSG(record && record->service == VN_SERVICE_UNLOCK_HERO,
                "service.service == CHAR_TRANSACTION_UNLOCK_HERO");
      auto* p = new v::Page();
      p->frame = frame;
      v::s_pages[frame] = p;
      p->Create();
      return 0;
    }
    case FRAME_MSG_DESTROY:
      if (page) {
        v::s_pages.erase(frame);
        delete page;
      }
      break;
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg); l && page)
        page->Layout(l->width, l->height);
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!page || !n || FrameGetParent(n->frameId) != frame)
        break;
      if (n->childId == VN_HERO_CHILD_LIST && n->notifyId == VN_HERO_LIST_NOTIFY_DOUBLE) {
        if (const u32 b = page->Child(VN_HERO_CHILD_UNLOCK))
          CtlSendMsg70Void(b);
      } else if (n->childId == VN_HERO_CHILD_LIST && n->notifyId == VN_HERO_LIST_NOTIFY_SELECTED) {
        page->selection = u32(n->value);
        page->UpdateButton();
        page->UpdatePrice();
      } else if (n->childId == VN_HERO_CHILD_UNLOCK && n->notifyId == CTLBTN_NOTIFY_CLICK) {
        page->Unlock();
      } else if (n->childId == VN_HERO_CHILD_CANCEL && n->notifyId == CTLBTN_NOTIFY_CLICK) {
        FrameNotify(frame, VN_PAGE_NOTIFY_CLOSE, 0, 0);
      }
      return 0;
    }
    case UI_MSG_VENDOR_OFFER_HEROES:
      if (page)
        page->OnOffers(static_cast<const UiMsgVendorList*>(msg));
      return 0;
    case UI_MSG_CHAR_STAT_CHANGED:
      if (page && msg && *static_cast<const u32*>(msg) == v::STAT_REWARD_POINTS) {
        page->UpdatePoints();
        page->UpdatePrice();
        page->UpdateButton();
      }
      return 0;
    case UI_MSG_VENDOR_TRANSACTION_FAILED:
      if (const auto* f = static_cast<const UiMsgAgentWord*>(msg);
          page && f && f->agent == VN_SERVICE_UNLOCK_HERO)
        page->OnFailed(f->value);
      return 0;
    case UI_MSG_VENDOR_TRANSACTION_DONE:
      if (page && msg && *static_cast<const u32*>(msg) == VN_SERVICE_UNLOCK_HERO)
        page->OnDone();
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnUnlockHeroListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnunlockhero_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      FrameCreate(frame, 0x100, VN_HERO_LIST_CHILD_DETAIL, &VnUnlockHeroDetailProc, nullptr,
                  u"Detail");
      if (const u32 panel = FrameCreate(frame, 0x20100, VN_HERO_LIST_CHILD_PANEL, &UiCtlViewProc,
                                        nullptr, u"Heroes")) {
        FrameAddClass(panel, &UiCtlPanelProc, 0);
        CtlViewCreatePage(panel, 0x18000, &CtlFrameListSelectProc, nullptr);
      }
      v::ListUpdateDetail(frame);
      return 0;
    }
    case VN_HERO_LIST_MSG_ADD:
      if (msg && v::ListPage(frame)) {
        const u32 hero = static_cast<const u32*>(msg)[v::OFFER_HERO];
        if (!CtlFrameListGetItemFrameId(v::ListPage(frame), hero))
          CtlFrameListAddItem(v::ListPage(frame), 0, hero, &VnUnlockHeroEntryProc, msg);
      }
      return 0;
    case VN_HERO_LIST_MSG_GET_DEF: {
      const u32 entry = v::ListPage(frame)
                            ? CtlFrameListGetItemFrameId(v::ListPage(frame), FrameMsgValueOf(msg))
                            : 0;
      ASSERTMSG(entry, "heroFrame");
      if (entry && param)
        v::Msg(entry, VN_HERO_ENTRY_MSG_GET_DEF, nullptr, param);
      return 0;
    }
    case VN_HERO_LIST_MSG_UNLOCKED: {
      const u32 entry = v::ListPage(frame)
                            ? CtlFrameListGetItemFrameId(v::ListPage(frame), FrameMsgValueOf(msg))
                            : 0;
      ASSERTMSG(entry, "heroFrame");
      if (entry)
        v::Msg(entry, VN_HERO_ENTRY_MSG_UNLOCKED, nullptr, nullptr);
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != frame || n->childId != VN_HERO_LIST_CHILD_PANEL)
        break;
      if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
        const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (item && item->notifyId == VN_ITEM_NOTIFY_DOUBLE)
          FrameNotify(frame, VN_HERO_LIST_NOTIFY_DOUBLE, 0, 0);
      } else if (n->notifyId == CTL_FRAMELIST_NOTIFY_DESELECTED) {
        v::ListUpdateDetail(frame);
        FrameNotify(frame, VN_HERO_LIST_NOTIFY_SELECTED, 0, 0);
      } else if (n->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
        v::ListUpdateDetail(frame);
        FrameNotify(frame, VN_HERO_LIST_NOTIFY_SELECTED, n->value, 0);
      }
      return 0;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (!l || l->width <= 0 || l->height <= 0)
        return result;
      const u32 detail = FrameGetChild(frame, VN_HERO_LIST_CHILD_DETAIL);
      float dims[2] = {};
      const float avail[2] = {l->width, l->height};
      FrameMeasure(dims, detail, avail);
      const bool show = dims[1] <= l->height / 2;
      v::Show(detail, show);
      float top = l->height;
      if (show) {
        v::Place(detail, 0, top, l->width, dims[1]);
        top -= dims[1];
      }
      v::Place(FrameGetChild(frame, VN_HERO_LIST_CHILD_PANEL), 0, top, l->width, top);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnUnlockHeroDetailProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnunlockhero_impl;
  const u32 frame = hdr->frameId;
  auto showAll = [frame](bool on) {
    for (u32 id = VN_HERO_DETAIL_CHILD_MODEL; id <= VN_HERO_DETAIL_CHILD_DESCRIPTION; ++id)
      v::Show(FrameGetChild(frame, id), on);
  };
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (const u32 doll = FrameCreate(frame, DOLL_STYLE_HEIGHT_72, VN_HERO_DETAIL_CHILD_MODEL,
                                       &GmDollProc, nullptr, u"Model")) {
        const GmDollMouse mouse = {1, 1, 4};
        v::Msg(doll, DOLL_MSG_MOUSE, const_cast<GmDollMouse*>(&mouse), nullptr);
      }
      if (const u32 name = FrameCreate(frame, 0x24100, VN_HERO_DETAIL_CHILD_NAME, &UiCtlHeadingProc,
                                       nullptr, u"TxtName"))
        FrameSetTextStyle(name, 8);
      if (const u32 prof = FrameCreate(frame, 0x24100, VN_HERO_DETAIL_CHILD_PROFESSION,
                                       &CtlTextProc, nullptr, u"TxtProfession"))
        FrameSetTextStyle(prof, 7);
      if (const u32 view = FrameCreate(frame, 0x20000, VN_HERO_DETAIL_CHILD_DESCRIPTION,
                                       &UiCtlViewProc, nullptr, u"Description"))
        CtlViewCreatePage(view, 0, &CtlTextProc, nullptr);
      showAll(false);
      return 0;
    }
    case VN_HERO_DETAIL_MSG_HIDE:
      showAll(false);
      return 0;
    case VN_HERO_DETAIL_MSG_SET: {
      if (!msg)
        return 0;
      const u32* def = static_cast<const u32*>(msg);
      // An offer naming no model file shows none.
      if (const u32 doll = FrameGetChild(frame, VN_HERO_DETAIL_CHILD_MODEL);
          doll && def[v::DEF_LOOK_A]) {
        const HComposite composite = CompositeCreateMonster(def[v::DEF_LOOK_A], def[v::DEF_LOOK_B],
                                                            {0, 0, 0}, nullptr, nullptr);
        if (composite) {
          const GmDollComposite given = {composite};
          v::Msg(doll, DOLL_MSG_COMPOSITE, const_cast<GmDollComposite*>(&given), nullptr);
          HandleClose(composite);
        }
      }
      const u32* record = v::HeroRecord(def[v::DEF_HERO]);
      CtlTextSetCodedText(FrameGetChild(frame, VN_HERO_DETAIL_CHILD_NAME),
                          TextEncode(record ? record[v::HERO_WORD_NAME] : v::NOTHING_TEXT));
      CtlTextSetCodedText(FrameGetChild(frame, VN_HERO_DETAIL_CHILD_PROFESSION),
                          TextEncode(v::ProfessionName(def[v::DEF_PROFESSION])));
      if (const u32 view = FrameGetChild(frame, VN_HERO_DETAIL_CHILD_DESCRIPTION))
        CtlTextSetCodedText(
            CtlViewGetPage(view),
            TextEncode(record ? record[v::HERO_WORD_DESCRIPTION] : v::NOTHING_TEXT));
      showAll(true);
      FrameInvalidateLayout(frame);
      return 0;
    }
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = m->availWidth;
        m->outDims[1] = std::min(m->availHeight, v::DETAIL_MAX);
        return 0;
      }
      break;
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (!l || l->width <= 0 || l->height <= 0)
        return result;
      const float line = FrameGetLineHeight(frame);
      const u32 model = FrameGetChild(frame, VN_HERO_DETAIL_CHILD_MODEL);
      // The model keeps within the detail: below it the list begins.
      v::Place(model, 0, l->height, v::MODEL_WIDTH, l->height);
      const float x = v::MODEL_WIDTH + 4, w = std::max(l->width - x, 0.0f);
      float top = l->height;
      const u32 name = FrameGetChild(frame, VN_HERO_DETAIL_CHILD_NAME);
      const float nh = v::Measure(name, w);
      v::Place(name, x, top, w, nh);
      top -= nh;
      const u32 prof = FrameGetChild(frame, VN_HERO_DETAIL_CHILD_PROFESSION);
      const float ph = v::Measure(prof, w);
      v::Place(prof, x, top, w, ph);
      top -= ph + line;
      v::Place(FrameGetChild(frame, VN_HERO_DETAIL_CHILD_DESCRIPTION), x, top, w, top);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnUnlockHeroEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace v = vnunlockhero_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32* offer = msg ? *static_cast<const u32* const*>(msg) : nullptr;
      ASSERTMSG(offer, "msg.createParam");
      v::Entry e;
      if (offer) {
        const u32* record = v::HeroRecord(offer[v::OFFER_HERO]);
        e.def = {offer[v::OFFER_HERO],
                 offer[v::OFFER_PROFESSION],
                 offer[v::OFFER_LOOK_B],
                 offer[v::OFFER_LOOK_A],
                 record ? record[v::HERO_WORD_PRICE] : 0,
                 offer[v::OFFER_FLAGS]};
      }
      v::s_entries[frame] = e;
      if (const u32 name = FrameCreate(frame, 0x20300, VN_HERO_ENTRY_CHILD_NAME, &CtlTextProc,
                                       nullptr, u"TxtName")) {
        v::Msg(name, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(64), nullptr);
        const std::u16string hero = TextEncode(v::HeroName(e.def[v::DEF_HERO]));
        const std::u16string prof = TextEncode(v::ProfessionName(e.def[v::DEF_PROFESSION]));
        CtlTextSetCodedText(name,
                            TextEncodeParams(v::ENTRY_NAME_TEXT, TEXT_PARAM_CODED1, hero.c_str(),
                                             TEXT_PARAM_CODED1 + 1, prof.c_str()));
      }
      if (const u32 price = FrameCreate(frame, 0x80300, VN_HERO_ENTRY_CHILD_PRICE, &CtlTextProc,
                                        nullptr, u"TxtPrice"))
        v::Msg(price, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(64), nullptr);
      if (const u32 sel = FrameCreate(frame, 0, VN_HERO_ENTRY_CHILD_SELECTION, &GmCtlSelectionProc,
                                      nullptr, u"Selection"))
        FrameSetLayer(sel, -1);
      v::EntryPriceText(frame);
      v::EntryRecolour(frame);
      FrameRegisterMessage(frame, UI_MSG_CHAR_STAT_CHANGED);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      v::s_entries.erase(frame);
      break;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->buttonState)
        FrameNotify(frame, VN_ITEM_NOTIFY_PRESS + (m->doubleClick ? 1 : 0), 0, 0);
      return 0;
    }
    case FRAME_MSG_MOUSE_OVER:
      if (const u32 sel = FrameGetChild(frame, VN_HERO_ENTRY_CHILD_SELECTION))
        v::Msg(sel, 70, msg, nullptr);
      return FrameCallBaseProc(hdr, msg, param);
    case CTL_FRAMELIST_ITEM_DESELECTED:
    case CTL_FRAMELIST_ITEM_SELECTED: {
      const bool on = hdr->msgId == CTL_FRAMELIST_ITEM_SELECTED;
      v::s_entries[frame].selected = on;
      if (const u32 sel = FrameGetChild(frame, VN_HERO_ENTRY_CHILD_SELECTION))
        v::Msg(sel, 71, FrameMsgValue(on ? 1 : 0), nullptr);
      v::EntryRecolour(frame);
      return 0;
    }
    case VN_HERO_ENTRY_MSG_GET_DEF: {
      ASSERTMSG(param, "heroDef");
      const auto it = v::s_entries.find(frame);
      if (param && it != v::s_entries.end())
        std::copy(it->second.def.begin(), it->second.def.end(), static_cast<u32*>(param));
      return 0;
    }
    case VN_HERO_ENTRY_MSG_UNLOCKED:
      v::s_entries[frame].def[v::DEF_FLAGS] |= VN_HERO_FLAG_UNLOCKED;
      v::EntryPriceText(frame);
      v::EntryRecolour(frame);
      return 0;
    case UI_MSG_CHAR_STAT_CHANGED:
      if (msg && *static_cast<const u32*>(msg) == v::STAT_REWARD_POINTS)
        v::EntryRecolour(frame);
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = m->availWidth;
        m->outDims[1] = 2 * FrameGetLineHeight(FrameGetChild(frame, VN_HERO_ENTRY_CHILD_NAME)) + 6;
        return 0;
      }
      break;
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (!l || l->width <= 2 || l->height <= 2)
        return result;
      v::Place(FrameGetChild(frame, VN_HERO_ENTRY_CHILD_SELECTION), 1, l->height - 1, l->width - 2,
               l->height - 2);
      const float x = 6, w = std::max(l->width - 12, 0.0f), h = l->height - 4;
      const u32 price = FrameGetChild(frame, VN_HERO_ENTRY_CHILD_PRICE);
      float pw = 0;
      v::Measure(price, w, &pw);
      v::Place(price, x + w - pw, l->height - 2, pw, h);
      v::Place(FrameGetChild(frame, VN_HERO_ENTRY_CHILD_NAME), x, l->height - 2, w - pw - 4, h);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
