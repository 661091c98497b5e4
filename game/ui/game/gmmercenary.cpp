// The mercenary roster and its dismiss dialog.
#include "game/ui/game/gmmercenary.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/gmstylist.h"
#include "game/uimsg/uimsg.h"
#include "net/gamelib/gmname.h"

// Named after the file: the library's files compile in batches.
namespace gmmercenary_impl {

constexpr u32 BUTTON_STYLES = 0x20000;
constexpr u32 DOLL_STYLES = 0x1040;
constexpr u32 TEXT_DISMISS = 93651, TEXT_CANCEL = 24, TEXT_MAKE = 93650;
constexpr u32 TEXT_NAME = 8, TEXT_ALREADY = 93733, TEXT_OFFER = 93734;
constexpr u32 TEXT_DISMISS_ASK = 93646, TEXT_DELETE = 448;
constexpr u32 CHATTER_TEXTS[GM_MERC_CHATTERS] = {93735, 93751, 93767, 93783, 93799,
                                                 93815, 93831, 93847, 93863, 93879,
                                                 93927, 93943, 93895, 93911};
constexpr u32 NO_PLACE = 0xFFFFFFFF;
constexpr u32 NAME_BUFFER = CHAR_NAME_CHARS + 1;
constexpr u32 NOTIFY_CONFIRMED = 6, NOTIFY_CANCELLED = 7;
constexpr u32 DISMISS_TEXT_STYLE = 8;
constexpr float DISMISS_BUTTON_MIN = 120, DISMISS_MEASURE_WIDTH = 300, DISMISS_MIN_WIDTH = 240;
constexpr u32 SPIN_DOWN = 6, SPIN_UP = 7;
constexpr u32 ICON_MSG_SELECTED = 84;
constexpr u32 NOTIFY_PRESS = 8;  // an icon's press, and the picker's of a place
constexpr u32 ICON_COLOUR = 0xFF100060, ICON_SELECTED_COLOUR = 0xFFF0D050;

template <class T>
T* Object(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

const CharHeroData* Mercenary(u32 place) {
  if (place >= GM_MERC_PLACES)
    return nullptr;
  const u32 hero = ConstCharGetMercenaryHero(place);
  const CharHeroData* data = CharCliHeroGetData(hero);
  return data && data->appearance ? data : nullptr;
}

// A doll of a place: the mercenary's look and pieces, or for an empty
// place (the large preview only) the current character's.
void Show(u32 doll, u32 place, bool ownWhenEmpty) {
  for (u32 slot = 0; slot < DOLL_SLOTS; ++slot) {
    GmDollSlot none{0, slot, 0};
    FrameSendMessage(doll, DOLL_MSG_SLOT, &none, nullptr);
  }
  if (const CharHeroData* m = Mercenary(place)) {
    FrameSendMessage(doll, DOLL_MSG_APPEARANCE, FrameMsgValue(m->appearance), nullptr);
    for (u32 slot = 0; slot < CHAR_EQUIP_SLOTS; ++slot)
      if (const u32 word = m->equipItem[slot]) {
        GmDollItem item{word & 0xFFFF, word < 0x10000 ? 43 : word >> 16, m->equipColor[slot]};
        FrameSendMessage(doll, DOLL_MSG_ITEM, &item, nullptr);
      }
    return;
  }
  if (!ownWhenEmpty)
    return;
  const u32 agent = CharCliAgentGetControlled();
  const u32 look = agent ? CharCliAgentGetAppearance(agent) : 0;
  const u32 profession = u32(CharCliAppearanceUnpack(CHAR_LOOK_PROFESSION, look));
  if (profession > 0 && profession < CHAR_PROFESSIONS)
    FrameSendMessage(doll, DOLL_MSG_APPEARANCE, FrameMsgValue(look), nullptr);
  const u32 visibility = CharCliGetVisibilityFlags();
  const u32 owner = ItemCliHasInventory() ? ItemCliGetInventoryAgent() : 0;
  for (u32 slot = 2; slot < DOLL_SLOTS; ++slot) {
    if ((slot == 7 && !(visibility & 0x10)) || (slot == 8 && !(visibility & 0x40)))
      continue;
    u32 flags = 0;
    GmDollSlot worn{owner ? ItemCliGetEquippedItem(owner, slot, &flags) : 0, slot, 0};
    FrameSendMessage(doll, DOLL_MSG_SLOT, &worn, nullptr);
  }
}

// ---- the picker, its icons and the preview ----

struct Icon {
  u32 frameId = 0;
  u32 place = 0;
  bool selected = false;
};

u32 IconProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      Icon* icon = FrameProcStateCreate<Icon>(hdr);
      if (!icon)
        return 0;
      const auto* place = FrameCreateParamAs<u32>(msg);
      icon->place = place ? *place : 0;
      FrameAddClass(frame, &GmDollProc, 0);
      GmStylistRingColour(frame, ICON_COLOUR, false);
      GmDollMouse mouse{0, 0, 0};
      FrameSendMessage(frame, DOLL_MSG_MOUSE, &mouse, nullptr);
      FrameSetMouseFlags(frame, FRAME_MOUSE_LEFT, 0);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<Icon>(hdr);
      return 0;
  }
  Icon* icon = FrameProcState<Icon>(hdr);
  if (!icon)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case ICON_MSG_SELECTED:
      if (const bool selected = FrameMsgValueOf(msg) != 0; selected != icon->selected) {
        icon->selected = selected;
        GmStylistRingColour(frame, selected ? ICON_SELECTED_COLOUR : ICON_COLOUR, false);
        FrameClearContent(frame);
      }
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg))
        GmStylistIconBorder(frame, done->clientRect, icon->selected);
      break;
    case FRAME_MSG_MOUSE_DOWN:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && m->button == 0) {
        FrameNotify(frame, NOTIFY_PRESS, icon->place, 0);
        return 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The picker: one icon a place in the stylist's row of icons; an icon's
// press passes on as notice 8 with the place. The roster tells it the
// place count (86), the chosen place (85) and when the looks changed (87).
constexpr u32 PICKER_MSG_PLACE = 85, PICKER_MSG_COUNT = 86, PICKER_MSG_REFRESH = 87;

struct Picker {
  u32 frameId = 0;
  u32 chosen = NO_PLACE;
  u32 count = 0;
  GmStylistFade fade;
};

u32 PickerIcon(u32 picker, u32 place) {
  const u32 view = FrameGetChild(picker, 0);
  const u32 list = view ? CtlViewGetPage(view) : 0;
  return list ? CtlFrameListGetItemFrameId(list, place) : 0;
}

// The icons dressed as the places' mercenaries and faded in from nothing;
// an empty place stays clear.
void PickerRefresh(u32 frame, Picker* p) {
  for (u32 place = 0; place < p->count && place < GM_MERC_PLACES; ++place) {
    const u32 icon = PickerIcon(frame, place);
    if (!icon)
      continue;
    Show(icon, place, false);
    GmStylistDollLevel(icon, 0);
    if (Mercenary(place)) {
      GmDollView view{0, 1};
      FrameSendMessage(icon, DOLL_MSG_VIEW, &view, nullptr);
    }
  }
  GmStylistFadeStart(frame, &p->fade);
}

u32 PickerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (FrameProcStateCreate<Picker>(hdr))
        GmStylistIconsCreate(frame);
      return 0;
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<Picker>(hdr);
      return 0;
  }
  Picker* p = FrameProcState<Picker>(hdr);
  if (!p)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case PICKER_MSG_COUNT: {
      const u32 count = std::min(FrameMsgValueOf(msg), GM_MERC_PLACES);
      const u32 view = FrameGetChild(frame, 0);
      const u32 list = view ? CtlViewGetPage(view) : 0;
      if (count == p->count || !list)
        return 0;
      FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
      p->count = count;
      for (u32 place = 0; place < count; ++place) {
        u32 created = place;
        CtlFrameListAddItem(list, DOLL_STYLES, place, &IconProc, &created);
      }
      if (const u32 icon = p->chosen < count ? PickerIcon(frame, p->chosen) : 0)
        FrameSendMessage(icon, ICON_MSG_SELECTED, FrameMsgValue(1), nullptr);
      return 0;
    }
    case PICKER_MSG_PLACE: {
      const u32 place = FrameMsgValueOf(msg);
      if (const u32 old = p->chosen < p->count ? PickerIcon(frame, p->chosen) : 0)
        FrameSendMessage(old, ICON_MSG_SELECTED, FrameMsgValue(0), nullptr);
      p->chosen = place;
      if (const u32 icon = place < p->count ? PickerIcon(frame, place) : 0)
        FrameSendMessage(icon, ICON_MSG_SELECTED, FrameMsgValue(1), nullptr);
      return 0;
    }
    case PICKER_MSG_REFRESH:
      PickerRefresh(frame, p);
      return 0;
    case FRAME_MSG_TIMER:
      if (const auto* t = static_cast<const FrameTimerMsg*>(msg);
          t && t->timerId == GM_STYLIST_FADE_TIMER) {
        const float level = GmStylistFadeStep(frame, &p->fade, t->elapsed);
        for (u32 place = 0; place < p->count; ++place)
          if (const u32 icon = PickerIcon(frame, place))
            GmStylistDollLevel(icon, Mercenary(place) ? level : 0);
        return 0;
      }
      break;
    case FRAME_MSG_NOTIFY:
      // An icon's press comes through the list and the view as the list's
      // notice of an item.
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->childId == 0 && FrameGetParent(n->frameId) == frame &&
          n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
        const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (item && item->notifyId == NOTIFY_PRESS && item->value < p->count)
          FrameNotify(frame, NOTIFY_PRESS, item->value, 0);
        return 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

struct Preview {
  u32 frameId = 0;
  u32 place = 0;
  GmStylistFade fade;
};

// The preview dressed as its place and faded in from nothing.
void PreviewRefresh(Preview* p) {
  Show(p->frameId, p->place, true);
  GmStylistDollLevel(p->frameId, 0);
  GmStylistFadeStart(p->frameId, &p->fade);
}

u32 PreviewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      Preview* p = FrameProcStateCreate<Preview>(hdr);
      if (!p)
        return 0;
      FrameAddClass(frame, &GmDollProc, 0);
      FrameAddClass(frame, &UiCtlPanelProc, 1);
      GmStylistRingColour(frame, 0xFF808080);
      GmDollMouse mouse{1, 1, 6};
      FrameSendMessage(frame, DOLL_MSG_MOUSE, &mouse, nullptr);
      GmDollView view{6, 1};
      FrameSendMessage(frame, DOLL_MSG_VIEW, &view, nullptr);
      FrameSetMouseFlags(frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_DROP, 0);
      FrameRegisterMessage(frame, UI_MSG_ITEM_EQUIPPED);
      FrameRegisterMessage(frame, UI_MSG_ITEM_UNEQUIPPED);
      PreviewRefresh(p);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<Preview>(hdr);
      return 0;
  }
  Preview* p = FrameProcState<Preview>(hdr);
  if (!p)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case 85:
      if (FrameMsgValueOf(msg) < GM_MERC_PLACES)
        p->place = FrameMsgValueOf(msg);
      PreviewRefresh(p);
      return 0;
    case UI_MSG_ITEM_EQUIPPED:
    case UI_MSG_ITEM_UNEQUIPPED:
      PreviewRefresh(p);
      return 0;
    case FRAME_MSG_TIMER:
      if (const auto* t = static_cast<const FrameTimerMsg*>(msg);
          t && t->timerId == GM_STYLIST_FADE_TIMER) {
        GmStylistDollLevel(frame, GmStylistFadeStep(frame, &p->fade, t->elapsed));
        return 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the roster ----

class CMercenaryRoster {
 public:
  explicit CMercenaryRoster(u32 frame) : m_frameId(frame) {}

  void Create() {
    for (const auto& [id, text, name] :
         {std::tuple{GM_MERC_CHILD_APPLY, TEXT_DISMISS, u"Apply"},
          std::tuple{GM_MERC_CHILD_CANCEL, TEXT_CANCEL, u"Cancel"},
          std::tuple{GM_MERC_CHILD_RANDOM, TEXT_MAKE, u"Random"}})
      FrameCreate(m_frameId, BUTTON_STYLES, id, &UiCtlBtnProc,
                  const_cast<char16_t*>(TextEncode(text)), name);
    FrameCreate(m_frameId, DOLL_STYLES, GM_MERC_CHILD_PREVIEW, &PreviewProc, nullptr, u"Preview");
    if (const u32 spinner = FrameCreate(m_frameId, CTL_SCROLL_STYLE_ARROWS_ONLY,
                                        GM_MERC_CHILD_SPINNER, &UiCtlScrollProc,
                                        const_cast<char16_t*>(TextEncode(TEXT_MAKE)),
                                        u"SpinnerChatter")) {
      const s32 range[2] = {0, 10};
      FrameSendMessage(spinner, 79, const_cast<s32*>(range), nullptr);
    }
    FrameCreate(m_frameId, 0, GM_MERC_CHILD_CHATTER, &CtlTextMlProc,
                const_cast<char16_t*>(TextEncode(1)), u"CostText");
    FrameCreate(m_frameId, 0, GM_MERC_CHILD_INFO, &CtlTextMlProc,
                const_cast<char16_t*>(TextEncode(1)), u"InfoText");
    FrameCreate(m_frameId, 0, GM_MERC_CHILD_PICKER, &PickerProc, nullptr, u"RosterPicker");
    FrameSetForm(m_frameId, u"GmView-MercenaryRoster");
    ToChild(GM_MERC_CHILD_PICKER, PICKER_MSG_COUNT, GM_MERC_PLACES);
    SelectPlace(0);
    StepChatter(0);
    ToChild(GM_MERC_CHILD_PICKER, PICKER_MSG_REFRESH, 0);
  }

  void OnNotify(const FrameNotifyRecord* n) {
    switch (n->childId) {
      case GM_MERC_CHILD_APPLY:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          AskDismiss();
        return;
      case GM_MERC_CHILD_DISMISS:
        if (n->notifyId == NOTIFY_CONFIRMED && Mercenary(m_place)) {
          CharCliHeroRemove(ConstCharGetMercenaryHero(m_place));
          Refresh();
        }
        return;
      case GM_MERC_CHILD_CANCEL:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK)
          FrameDestroy(m_frameId);
        return;
      case GM_MERC_CHILD_RANDOM:
        if (n->notifyId == CTLBTN_NOTIFY_CLICK && m_place < GM_MERC_PLACES) {
          CharCliHeroReplace(ConstCharGetMercenaryHero(m_place), m_chatter);
          Refresh();
        }
        return;
      case GM_MERC_CHILD_SPINNER:
        if (n->notifyId == SPIN_DOWN || n->notifyId == SPIN_UP)
          StepChatter(n->notifyId == SPIN_DOWN ? -1 : 1);
        return;
      case GM_MERC_CHILD_PICKER:
        if (n->notifyId == 8)
          SelectPlace(n->value);
        return;
    }
  }

  void State(u32 out[2]) const {
    out[0] = m_place;
    out[1] = m_chatter;
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  void ToChild(u32 id, u32 msgId, u32 value) const {
    if (const u32 child = Child(id))
      FrameSendMessage(child, msgId, FrameMsgValue(value), nullptr);
  }
  void SetText(u32 id, const char16_t* coded) const {
    if (const u32 text = Child(id))
      FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded), nullptr);
  }
  void Show(u32 id, bool shown) const {
    if (const u32 child = Child(id))
      FrameShow(child, shown);
  }
  void Enable(u32 id, bool on) const {
    if (const u32 child = Child(id))
      FrameEnable(child, on);
  }

  void StepChatter(s32 step) {
    m_chatter = GmMercenaryStepChatter(m_chatter, step);
    SetText(GM_MERC_CHILD_CHATTER, TextEncode(GmMercenaryChatterText(m_chatter)));
  }

  void SelectPlace(u32 index) {
    m_place = index >= GM_MERC_PLACES ? 0 : index;
    ToChild(GM_MERC_CHILD_PREVIEW, 85, m_place);
    ToChild(GM_MERC_CHILD_PICKER, PICKER_MSG_PLACE, m_place);
    if (const CharHeroData* m = Mercenary(m_place)) {
      const std::u16string name(m->name, std::find(m->name, m->name + CHAR_NAME_CHARS, u'\0'));
      SetText(GM_MERC_CHILD_INFO, TextEncodeParams(TEXT_NAME, TEXT_PARAM_STR1, name.c_str()));
      Enable(GM_MERC_CHILD_APPLY, true);
      Enable(GM_MERC_CHILD_RANDOM, false);
      Show(GM_MERC_CHILD_SPINNER, false);
      Show(GM_MERC_CHILD_CHATTER, false);
      return;
    }
    // The current character is a mercenary of another place already?
    const char16_t* own = CharCliPlayerGetSecondNameChecked(MissionCliGetPlayerId());
    bool already = false;
    for (u32 place = 0; own && place < GM_MERC_PLACES && !already; ++place)
      if (const CharHeroData* m = Mercenary(place))
        already = std::u16string(m->name, std::find(m->name, m->name + CHAR_NAME_CHARS, u'\0')) ==
                  own;
    SetText(GM_MERC_CHILD_INFO, TextEncode(already ? TEXT_ALREADY : TEXT_OFFER));
    Enable(GM_MERC_CHILD_APPLY, false);
    Enable(GM_MERC_CHILD_RANDOM, !already);
    Show(GM_MERC_CHILD_SPINNER, !already);
    Show(GM_MERC_CHILD_CHATTER, !already);
  }

  void Refresh() {
    ToChild(GM_MERC_CHILD_PREVIEW, 85, m_place);
    ToChild(GM_MERC_CHILD_PICKER, PICKER_MSG_REFRESH, 0);
    SelectPlace(m_place);
  }

  void AskDismiss() {
    const CharHeroData* m = Mercenary(m_place);
    if (!m)
      return;
    if (const u32 old = Child(GM_MERC_CHILD_DISMISS))
      FrameDestroy(old);
    const std::u16string name(m->name, std::find(m->name, m->name + CHAR_NAME_CHARS, u'\0'));
    if (const u32 dialog = FrameCreate(m_frameId, 0x30, GM_MERC_CHILD_DISMISS,
                                       &GmMercenaryDismissDialogProc,
                                       const_cast<char16_t*>(name.c_str()), nullptr))
      FrameAddClass(dialog, &UiCtlDlgProc, 0);
  }

  u32 m_frameId;
  u32 m_place = NO_PLACE;
  u32 m_chatter = 0;
};

// ---- the dismiss dialog ----

struct Dismiss {
  u32 frameId = 0;
  std::u16string name;
};

void OnTyped(Dismiss* d) {
  char16_t typed[NAME_BUFFER] = {};
  if (const u32 edit = FrameGetChild(d->frameId, GM_MERC_DISMISS_EDIT))
    FrameSendMessage(edit, CTL_EDIT_MSG_GET_TEXT, FrameMsgValue(NAME_BUFFER), typed);
  typed[NAME_BUFFER - 1] = 0;
  if (const u32 confirm = FrameGetChild(d->frameId, GM_MERC_DISMISS_CONFIRM))
    FrameEnable(confirm, GmMercenaryNameMatches(typed, d->name.c_str()));
}

}  // namespace gmmercenary_impl

u32 GmMercenaryStepChatter(u32 chatter, s32 step) {
  const s32 next = s32(chatter) + step;
  if (next < 0)
    return GM_MERC_CHATTERS - 1;
  return next >= s32(GM_MERC_CHATTERS) ? 0 : u32(next);
}

u32 GmMercenaryChatterText(u32 chatter) {
  return gmmercenary_impl::CHATTER_TEXTS[chatter < GM_MERC_CHATTERS ? chatter : 0];
}

bool GmMercenaryNameMatches(const char16_t* typed, const char16_t* name) {
  if (!typed || !name || !*name)
    return false;
  char16_t normal[gmmercenary_impl::NAME_BUFFER] = {};
  u32 n = 0;
  for (; typed[n] && n < gmmercenary_impl::NAME_BUFFER - 1; ++n)
    normal[n] = typed[n];
  if (typed[n])
    return false;  // longer than any name
  if (GmNameNormalize(normal) != NAME_RESULT_OK)
    return false;
  return std::u16string(normal) == name;
}

u32 GmMercenaryRosterProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace m = gmmercenary_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (!hdr->param || *hdr->param)
        return 0;
      auto* roster = new m::CMercenaryRoster(hdr->frameId);
      *hdr->param = reinterpret_cast<unsigned_ptr>(roster);
      roster->Create();
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete m::Object<m::CMercenaryRoster>(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->frameId != hdr->frameId && FrameGetParent(n->frameId) == hdr->frameId)
        if (m::CMercenaryRoster* roster = m::Object<m::CMercenaryRoster>(hdr)) {
          roster->OnNotify(n);
          return 0;
        }
      break;
    case GM_MERC_MSG_GET_STATE:
      if (m::CMercenaryRoster* roster = m::Object<m::CMercenaryRoster>(hdr); roster && msg)
        roster->State(static_cast<u32*>(msg));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmMercenaryDismissDialogProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  namespace m = gmmercenary_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (!hdr->param || *hdr->param)
        return 0;
      auto* d = new m::Dismiss;
      d->frameId = frame;
      const auto* name =
          msg ? static_cast<const char16_t*>(*static_cast<void* const*>(msg)) : nullptr;
      if (name)
        d->name.assign(name, std::find(name, name + CHAR_NAME_CHARS, u'\0'));
      *hdr->param = reinterpret_cast<unsigned_ptr>(d);
      FrameAddClass(frame, &CtlDefDlgProc, 0);
      FrameSetTextStyle(frame, m::DISMISS_TEXT_STYLE);  // the children take it
      FrameCreate(frame, 0x300, GM_MERC_DISMISS_TEXT, &CtlTextMlProc,
                  const_cast<char16_t*>(
                      TextEncodeParams(m::TEXT_DISMISS_ASK, TEXT_PARAM_STR1, d->name.c_str())),
                  nullptr);
      if (const u32 edit = FrameCreate(frame, 0x2C300, GM_MERC_DISMISS_EDIT, &UiCtlEditProc,
                                       nullptr, nullptr);
          edit && GrDeviceExists())  // the focus talks to the window
        FrameSetFocus(edit);
      if (const u32 confirm = FrameCreate(frame, 0x24300, GM_MERC_DISMISS_CONFIRM, &UiCtlBtnProc,
                                          const_cast<char16_t*>(TextEncode(m::TEXT_DELETE)),
                                          nullptr))
        FrameEnable(confirm, false);
      FrameCreate(frame, 0x22300, GM_MERC_DISMISS_CANCEL, &UiCtlBtnProc,
                  const_cast<char16_t*>(TextEncode(m::TEXT_CANCEL)), nullptr);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete m::Object<m::Dismiss>(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return 0;
  }
  m::Dismiss* d = m::Object<m::Dismiss>(hdr);
  if (!d)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->frameId != frame && FrameGetParent(n->frameId) == frame) {
        if (n->childId == GM_MERC_DISMISS_EDIT && n->notifyId == 6) {
          m::OnTyped(d);
        } else if ((n->childId == GM_MERC_DISMISS_CONFIRM ||
                    n->childId == GM_MERC_DISMISS_CANCEL) &&
                   n->notifyId == CTLBTN_NOTIFY_CLICK) {
          const bool confirmed = n->childId == GM_MERC_DISMISS_CONFIRM;
          if (confirmed && !FrameIsEnabled(n->frameId))
            return 0;
          FrameNotify(frame, confirmed ? m::NOTIFY_CONFIRMED : m::NOTIFY_CANCELLED, 0,
                      reinterpret_cast<unsigned_ptr>(d->name.c_str()));
          FrameDestroy(frame);
        }
        return 0;
      }
      break;
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        const float line = FrameGetLineHeight(frame);
        float rect[4] = {0, 0, l->width, l->height};
        auto place = [&](u32 id, u32 flags) {
          if (const u32 c = FrameGetChild(frame, id))
            FrameMarginsPlaceChild(c, flags, rect, nullptr);
        };
        place(GM_MERC_DISMISS_TEXT, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_Y);
        FrameMarginsApply(line, FRAME_MARGINS_TOP, rect);
        place(GM_MERC_DISMISS_EDIT,
              FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y);
        FrameMarginsApply(line, FRAME_MARGINS_TOP, rect);
        const u32 corner = FRAME_MARGINS_RIGHT | FRAME_MARGINS_BOTTOM | FRAME_MARGINS_CONSUME_X;
        for (u32 id : {GM_MERC_DISMISS_CANCEL, GM_MERC_DISMISS_CONFIRM})
          if (const u32 c = FrameGetChild(frame, id)) {
            FrameMarginsParams p{};
            p.inputMask = FrameMarginsParams::INPUT_WIDTH_MIN;
            p.width = m::DISMISS_BUTTON_MIN;
            FrameMarginsPlaceChild(c, corner, rect, &p);
          }
      }
      return result;
    }
    case FRAME_MSG_MEASURE:
      // The text and the edit box measured at 300, the buttons at their
      // least width; a line between the rows.
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        auto measured = [&](u32 id, float width) {
          float out[2] = {0, 0};
          const float avail[2] = {width, m->availHeight};
          if (const u32 c = FrameGetChild(frame, id))
            FrameMeasure(out, c, avail);
          return std::pair<float, float>{out[0], out[1]};
        };
        const float line = FrameGetLineHeight(frame);
        const auto text = measured(GM_MERC_DISMISS_TEXT, m::DISMISS_MEASURE_WIDTH);
        const auto edit = measured(GM_MERC_DISMISS_EDIT, m::DISMISS_MEASURE_WIDTH);
        const float buttons =
            std::max(measured(GM_MERC_DISMISS_CONFIRM, m::DISMISS_BUTTON_MIN).second,
                     measured(GM_MERC_DISMISS_CANCEL, m::DISMISS_BUTTON_MIN).second);
        m->outDims[0] = std::max({text.first, edit.first, m::DISMISS_MIN_WIDTH});
        m->outDims[1] = text.second + line + edit.second + line + buttons;
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
