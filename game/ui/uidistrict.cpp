// The district chooser's lists (uidistrict.h).
#include "game/ui/uidistrict.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uidistrictcounts.h"
#include "game/ui/uilanguage.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamelib/gmterritory.h"

namespace uidistrict_impl {

constexpr u32 DISTRICT_MISSION_INTERNATIONAL_ONLY = 19;
constexpr s32 DISTRICT_LANGUAGES_WITH_COUNTS = 11;
constexpr s32 kOtherTerritories[] = {0, 2, 1, 4, 3, 6, 5, TERRITORY_INTERNATIONAL};
constexpr u32 kRegionOrder[] = {0, 4, 3, 1, 2, 5};

bool Compatible(s32 home, s32 territory) {
  return GmTerritoryIsCompatible(home, territory);
}

void AddAny(std::vector<u32>* items, s32 territory, s32 language) {
  items->push_back(UiDistrictItem(territory, language, UI_DISTRICT_KIND_ANY, 0));
}

}  // namespace uidistrict_impl

using namespace uidistrict_impl;

u32 UiDistrictItem(s32 territory, s32 language, u32 kind, u32 number) {
  return u32(u8(territory)) << 24 | u32(u8(language)) << 16 | (kind & 0xF) << 12 | (number & 0xFFF);
}
s32 UiDistrictItemTerritory(u32 item) {
  return s32(s8(item >> 24));
}
s32 UiDistrictItemLanguage(u32 item) {
  return s32(s8(item >> 16));
}
u32 UiDistrictItemKind(u32 item) {
  return (item >> 12) & 0xF;
}
u32 UiDistrictItemNumber(u32 item) {
  return item & 0xFFF;
}

u32 UiDistrictRegionOf(s32 territory) {
  switch (territory) {
    case TERRITORY_INTERNATIONAL:
      return 5;
    case 0:
      return 0;
    case 1:
    case 3:
    case 4:
      return 3;
    case 2:
      return 4;
    case 5:
      return 2;
    case 6:
      return 1;
    default:
      // A territory the server named that has no region: callers show
      // nothing for it.
      return UI_DISTRICT_REGIONS;
  }
}

s32 UiDistrictForcedLanguage(s32 territory, s32 language) {
  switch (territory) {
    case 1:
      return 1;
    case 3:
      return 6;
    case 4:
      return 8;
    case 5:
    case 6:
      return 7;
    default:
      return language;
  }
}

s32 UiDistrictTerritoryOf(u32 region, s32 language) {
  if (region >= UI_DISTRICT_REGIONS || language == UI_DISTRICT_NO_LANGUAGE)
    return UI_DISTRICT_NO_TERRITORY;
  switch (region) {
    case 0:
      return 0;
    case 1:
      return 6;
    case 2:
      return 5;
    case 3:
      return language == 1 ? 1 : language == 6 ? 3 : language == 8 ? 4 : UI_DISTRICT_NO_TERRITORY;
    case 4:
      return 2;
    default:
      return TERRITORY_INTERNATIONAL;
  }
}

std::vector<u32> UiDistrictCompactItems(const UiDistrictListInputs& in) {
  std::vector<u32> items;
  const UiDistrict& cur = in.current;
  AddAny(&items, cur.territory, cur.language);
  const s32 count = in.countsKnown && in.count > 1 ? s32(std::min<u32>(in.count, 0xFFF)) : 1;
  for (s32 n = 1; n <= count; ++n)
    items.push_back(UiDistrictItem(cur.territory, cur.language, UI_DISTRICT_KIND_NUMBER, u32(n)));
  if (cur.instance > count)
    items.push_back(
        UiDistrictItem(cur.territory, cur.language, UI_DISTRICT_KIND_NUMBER, u32(cur.instance)));
  const UiDistrict& pend = in.pending;
  const bool pendingDiffers =
      pend.territory != cur.territory || pend.language != cur.language ||
      (pend.instance > count && pend.instance != cur.instance);
  if (pendingDiffers && pend.mission != UI_DISTRICT_NO_MISSION) {
    if (pend.instance == 0)
      AddAny(&items, pend.territory, pend.language);
    else if (pend.instance > 0)
      items.push_back(UiDistrictItem(pend.territory, pend.language, UI_DISTRICT_KIND_NUMBER,
                                     u32(pend.instance)));
  }
  u32 languageCount = 0;
  const s32* languages = GmTerritoryGetLanguages(cur.territory, &languageCount);
  // The territory's own language stands for what its list says (the list
  // names 0 for the territories with a language of their own).
  for (u32 i = 0; languages && i < languageCount; ++i) {
    const s32 l = UiDistrictForcedLanguage(cur.territory, languages[i]);
    if (l != cur.language && (l == 0 || l == in.textLanguage))
      AddAny(&items, cur.territory, l);
  }
  const bool internationalOnly = in.missionType == DISTRICT_MISSION_INTERNATIONAL_ONLY &&
                                 Compatible(in.homeTerritory, TERRITORY_INTERNATIONAL);
  if (internationalOnly)
    return items;
  bool another = false;
  for (s32 t : kOtherTerritories) {
    if (another || !Compatible(in.homeTerritory, t))
      continue;
    u32 n = 0;
    const s32* ls = GmTerritoryGetLanguages(t, &n);
    for (u32 i = 0; ls && i < n; ++i)
      if (t != cur.territory || UiDistrictForcedLanguage(t, ls[i]) != cur.language)
        another = true;
  }
  if (!another)
    return items;
  if (cur.territory == TERRITORY_INTERNATIONAL) {
    const s32 t = in.lastTerritory, l = in.lastLanguage;
    if (t >= 0 && t < TERRITORIES && l >= 0 && l < DISTRICT_LANGUAGES_WITH_COUNTS &&
        Compatible(in.homeTerritory, t) && GmTerritoryGetLanguage(t, l) == l)
      AddAny(&items, t, l);
    else
      AddAny(&items, in.homeTerritory, GmTerritoryGetLanguage(in.homeTerritory, in.textLanguage));
  } else if (Compatible(in.homeTerritory, TERRITORY_INTERNATIONAL)) {
    AddAny(&items, TERRITORY_INTERNATIONAL, GmTerritoryGetLanguage(TERRITORY_INTERNATIONAL, 0));
  }
  items.push_back(UI_DISTRICT_ITEM_MORE);
  return items;
}

std::vector<u32> UiDistrictRegionItems(s32 homeTerritory) {
  bool present[UI_DISTRICT_REGIONS] = {};
  for (s32 t = TERRITORIES - 1; t >= 0; --t)
    if (Compatible(homeTerritory, t))
      present[UiDistrictRegionOf(t)] = true;
  if (Compatible(homeTerritory, TERRITORY_INTERNATIONAL))
    present[UiDistrictRegionOf(TERRITORY_INTERNATIONAL)] = true;
  std::vector<u32> items;
  for (u32 g : kRegionOrder)
    if (present[g])
      items.push_back(g);
  return items;
}

std::vector<s32> UiDistrictLanguageItems(u32 region, s32 homeTerritory) {
  std::vector<s32> items;
  if (region == 5) {
    u32 n = 0;
    const s32* ls = GmTerritoryGetLanguages(TERRITORY_INTERNATIONAL, &n);
    ASSERTMSG(ls && n, "outpostLanguageCount");
    if (ls && n)
      items.push_back(ls[0]);
    return items;
  }
  u32 bits = 0;
  for (s32 t = TERRITORIES - 1; t >= 0; --t) {
    if (UiDistrictRegionOf(t) != region || !Compatible(homeTerritory, t))
      continue;
    u32 n = 0;
    const s32* ls = GmTerritoryGetLanguages(t, &n);
    for (u32 i = 0; ls && i < n; ++i) {
      const s32 l = UiDistrictForcedLanguage(t, ls[i]);
      if (l >= 0 && l < 32)
        bits |= 1u << l;
    }
  }
  for (s32 l = 0; l < 32; ++l)
    if (bits & (1u << l))
      items.push_back(l);
  return items;
}

std::vector<u32> UiDistrictNumberItems(bool countsKnown, u32 count, s32 requested) {
  const u32 shown = countsKnown && count > 1 ? std::min<u32>(count, 0xFFF) : 1;
  std::vector<u32> items = {0};
  for (u32 n = 1; n <= shown; ++n)
    items.push_back(n);
  if (requested > s32(shown))
    items.push_back(u32(requested));
  return items;
}

// ---------------------------------------------------------------------------
// The compact chooser

namespace uidistrict_impl {

constexpr u32 TEXT_ANY = 68155;
constexpr u32 TEXT_NUMBER = 68157;
constexpr u32 TEXT_ITEM = 68159;
constexpr u32 TEXT_REGION_LANGUAGE = 68160;
constexpr u32 TEXT_MORE = 68165;
constexpr u32 TEXT_CONFIRM = 1144;
constexpr u32 kRegionText[UI_DISTRICT_REGIONS] = {68161, 68162, 68162, 68162, 68163, 68164};
constexpr float LIST_WIDTH = 150;
constexpr u32 PREF_VALUE_LAST_LANGUAGE = 5;
constexpr u32 PREF_VALUE_LAST_TERRITORY = 6;
constexpr u32 UI_MSG_TRAVEL_FAILED = 0x10000117;
constexpr u32 WAIT_COUNTS = 0x1;
constexpr u32 WAIT_TRAVEL = 0x2;
constexpr u32 WAIT_DIALOG = 0x4;
constexpr u32 WAIT_CONFIRM = 0x8;
constexpr u32 DISTRICT_DIALOG_STYLES = 0x10;

std::u16string Copy(const char16_t* coded) {
  return coded ? std::u16string(coded) : std::u16string();
}

std::u16string RegionLabel(s32 territory, s32 language) {
  const u32 region = UiDistrictRegionOf(territory);
  if (region >= UI_DISTRICT_REGIONS)
    return {};
  const std::u16string group = Copy(TextEncode(kRegionText[region]));
  if (region == 5)
    return group;
  const std::u16string name =
      Copy(TextEncode(UiLanguageGetNameTextId(u32(UiDistrictForcedLanguage(territory, language)))));
  return Copy(TextEncodeParams(TEXT_REGION_LANGUAGE, TEXT_PARAM_CODED1, group.c_str(),
                               TEXT_PARAM_CODED1 + 1, name.c_str()));
}

}  // namespace uidistrict_impl

std::u16string UiDistrictItemText(u32 item) {
  using namespace uidistrict_impl;
  if (UiDistrictItemKind(item) == UI_DISTRICT_KIND_MORE)
    return Copy(TextEncode(TEXT_MORE));
  const std::u16string label =
      RegionLabel(UiDistrictItemTerritory(item), UiDistrictItemLanguage(item));
  const std::u16string which =
      UiDistrictItemKind(item) == UI_DISTRICT_KIND_NUMBER
          ? Copy(TextEncodeParams(TEXT_NUMBER, TEXT_PARAM_NUM1, UiDistrictItemNumber(item)))
          : Copy(TextEncode(TEXT_ANY));
  return Copy(TextEncodeParams(TEXT_ITEM, TEXT_PARAM_CODED1, label.c_str(), TEXT_PARAM_CODED1 + 1,
                               which.c_str()));
}

namespace uidistrict_impl {

constexpr UiDistrict NO_DISTRICT = {UI_DISTRICT_NO_MISSION, UI_DISTRICT_NO_TERRITORY,
                                    UI_DISTRICT_NO_LANGUAGE, -1};

class CChooser : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
    (void)param;
    *result = 0;
    switch (hdr->msgId) {
      case UI_DISTRICT_MSG_SET:
      case UI_MSG_DISTRICT_COUNTS:
      case UI_MSG_PARTY_TRAVEL:
      case UI_MSG_TRAVEL_FAILED:
      case UI_MSG_TRAVEL_CANCELLED:
        break;
      default:
        return false;
    }
    CChooser* self = hdr->param && *hdr->param ? UiCtlInstanceGetAs<CChooser>(hdr) : nullptr;
    switch (hdr->msgId) {
      case UI_DISTRICT_MSG_SET:
        if (self && msg)
          self->SetCurrent(*static_cast<const UiDistrict*>(msg));
        return true;
      case UI_MSG_DISTRICT_COUNTS: {
        const auto* m = static_cast<const UiMsgDistrictCounts*>(msg);
        if (self && m && m->mission == self->m_current.mission &&
            m->territory == self->m_current.territory && (self->m_wait & WAIT_COUNTS)) {
          self->m_wait &= ~WAIT_COUNTS;
          self->UpdateEnabled();
          self->Rebuild();
          self->OpenList();
        }
        return true;
      }
      case UI_MSG_PARTY_TRAVEL:
        if (self && msg && *static_cast<const u32*>(msg) == 0)
          self->TravelEnded();
        return true;
      case UI_MSG_TRAVEL_FAILED:
      case UI_MSG_TRAVEL_CANCELLED:
        if (self)
          self->TravelEnded();
        return true;
      default:
        return false;
    }
  }

  void OnCreate(void*) override {
    m_current = m_pending = NO_DISTRICT;
    FrameSetMouseFlags(m_frame, 0, 0xFFFFFFFF);
    const u32 list =
        FrameCreate(m_frame, 0, UI_DISTRICT_CHILD_LIST, &UiCtlDropListProc, nullptr, nullptr);
    if (list) {
      const float pos[2] = {0, 0};
      const float size[2] = {LIST_WIDTH, 0};
      FrameSetRect(list, pos, size);
    }
    for (u32 id : {UI_MSG_TRAVEL_FAILED, UI_MSG_PARTY_TRAVEL, UI_MSG_DISTRICT_COUNTS,
                   UI_MSG_TRAVEL_CANCELLED})
      FrameRegisterMessage(m_frame, id);
    UpdateEnabled();
  }

  void OnEnable(void*) override { UpdateEnabled(); }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n)
      return;
    if (n->childId == UI_DISTRICT_CHILD_LIST) {
      if (n->notifyId == CTL_DROPLIST_NOTIFY_OPENED && !m_opening)
        OnOpenRequest();
      else if (n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION && s32(n->value) >= 0)
        OnSelection(n->value);
    } else if (n->childId == UI_DISTRICT_CHILD_DIALOG) {
      const auto* chosen = reinterpret_cast<const UiDistrict*>(n->param);
      if (n->notifyId == UI_DISTRICT_DLG_NOTIFY_OK && chosen) {
        m_wait &= ~WAIT_DIALOG;
        UpdateEnabled();
        const UiDistrict d = *chosen;
        if (InGame())
          Travel(d);
        else
          FrameNotify(m_frame, UI_DISTRICT_NOTIFY_CHOSEN, 0, reinterpret_cast<unsigned_ptr>(&d));
      } else if (n->notifyId == UI_DISTRICT_DLG_NOTIFY_CANCEL) {
        m_wait &= ~WAIT_DIALOG;
        ShowCurrent();
      } else if (n->notifyId == UI_DISTRICT_DLG_NOTIFY_CHANGED && chosen) {
        SetPending(*chosen);
      }
    } else if (n->childId == UI_DISTRICT_CHILD_CONFIRM) {
      if (n->notifyId == DLG_MSG_NOTIFY_BTN_6) {
        m_wait &= ~WAIT_CONFIRM;
        Travel(m_pending);
        m_wait |= WAIT_TRAVEL;
        UpdateEnabled();
      } else if (n->notifyId == DLG_MSG_NOTIFY_BTN_4) {
        m_wait &= ~WAIT_CONFIRM;
        ShowCurrent();
      }
    }
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    const u32 list = List();
    if (!m || !list)
      return;
    float dims[2] = {LIST_WIDTH, 0};
    const float avail[2] = {m->width, m->height};
    FrameMeasure(dims, list, avail);
    // Measured within the chooser: a long district name never reaches
    // past the chooser's edge (off the screen in the HUD's corner).
    const float width = FrameTestStyles(m_frame, UI_DISTRICT_STYLE_FULL_WIDTH)
                            ? m->width
                            : std::min(dims[0], m->width);
    const float pos[2] = {0, 0};
    const float size[2] = {width, m->height};
    FrameSetRect(list, pos, size);
    // The selection dialog stands above the chooser at its measured size.
    if (const u32 dialog = FrameGetChild(m_frame, UI_DISTRICT_CHILD_DIALOG)) {
      float screen[2];
      FrameGetScreenDims(screen);
      float dialogSize[2] = {0, 0};
      FrameMeasure(dialogSize, dialog, screen);
      const float dialogPos[2] = {0, m->height};
      FrameSetRect(dialog, dialogPos, dialogSize);
    }
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    const u32 list = List();
    if (!m || !m->outDims || !list)
      return;
    float dims[2] = {0, 0};
    const float avail[2] = {m->availWidth, m->availHeight};
    FrameMeasure(dims, list, avail);
    m->outDims[0] = m->availWidth;
    m->outDims[1] = dims[1];
  }

 private:
  u32 List() const { return FrameGetChild(m_frame, UI_DISTRICT_CHILD_LIST); }
  bool InGame() const { return FrameTestStyles(m_frame, UI_DISTRICT_STYLE_IN_GAME) != 0; }

  void UpdateEnabled() {
    if (const u32 list = List())
      FrameEnable(list, FrameIsEnabled(m_frame) && m_wait == 0);
  }

  void SetCurrent(const UiDistrict& d) {
    if (d == m_current)
      return;
    m_current = d;
    if (const u32 list = List())
      FrameSendMessage(list, CTL_DROPLIST_MSG_CLOSE, nullptr, nullptr);
    Rebuild();
    if (const u32 list = List(); list && FrameIsEnabled(list))
      SetPending(m_current);
  }

  // Counts of the current pair are known and fresh.
  bool CountsFresh() const {
    return DistrictCountsGetState(m_current.mission, m_current.territory) ==
           DISTRICT_COUNTS_KNOWN;
  }

  void Rebuild() {
    const u32 list = List();
    if (!list)
      return;
    s32 selected[4] = {-1, 0, 0, 0};  // kind, territory, language, number
    u32 index = 0;
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, &index, nullptr);
    u32 count = 0;
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
    if (s32(index) >= 0 && index < count) {
      const u32 data = CtlDropListGetItemData(list, index);
      selected[0] = s32(UiDistrictItemKind(data));
      selected[1] = UiDistrictItemTerritory(data);
      selected[2] = UiDistrictItemLanguage(data);
      selected[3] = s32(UiDistrictItemNumber(data));
    }
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    UiDistrictListInputs in{};
    in.current = m_current;
    in.pending = m_pending;
    const u32 state = m_current.mission == UI_DISTRICT_NO_MISSION
                          ? DISTRICT_COUNTS_UNKNOWN
                          : DistrictCountsGetState(m_current.mission, m_current.territory);
    in.countsKnown = state != DISTRICT_COUNTS_UNKNOWN;
    in.count = in.countsKnown && m_current.language >= 0 &&
                       m_current.language < s32(DISTRICT_COUNT_LANGUAGES)
                   ? DistrictCountsGet(m_current.mission, m_current.territory,
                                       u32(m_current.language))
                   : 0;
    in.textLanguage = s32(UiLanguageGet(LANGUAGE_USE_TEXT));
    const ConstMissionData* data = ConstMissionGetData(m_current.mission);
    in.missionType = data ? data->type : 0;
    in.homeTerritory = s32(NetCliGetHomeTerritory());
    in.lastTerritory = PrefIsInitialized() ? s32(PrefGetValue(PREF_VALUE_LAST_TERRITORY)) : 7;
    in.lastLanguage = PrefIsInitialized() ? s32(PrefGetValue(PREF_VALUE_LAST_LANGUAGE)) : 18;
    m_items.clear();
    for (u32 item : UiDistrictCompactItems(in)) {
      m_items.push_back(item);
      CtlDropListAddEntry(list, UiDistrictItemText(item).c_str(), item);
    }
    Reselect(selected);
  }

  void Reselect(const s32 selected[4]) {
    s32 found = -1;
    if (selected[0] >= 0) {
      for (u32 i = 0; i < m_items.size() && found < 0; ++i) {
        const u32 item = m_items[i];
        const u32 kind = UiDistrictItemKind(item);
        if (s32(kind) == selected[0] && UiDistrictItemTerritory(item) == selected[1] &&
            UiDistrictItemLanguage(item) == selected[2] &&
            (kind != UI_DISTRICT_KIND_NUMBER || s32(UiDistrictItemNumber(item)) == selected[3]))
          found = s32(i);
      }
    }
    if (found < 0)
      found = Find(m_current);
    if (found >= 0)
      FrameSendMessage(List(), CTL_DROPLIST_MSG_SELECT, FrameMsgValue(u32(found)), nullptr);
  }

  s32 Find(const UiDistrict& d) const {
    const u32 kind = d.instance > 0 ? UI_DISTRICT_KIND_NUMBER : UI_DISTRICT_KIND_ANY;
    for (u32 i = 0; i < m_items.size(); ++i) {
      const u32 item = m_items[i];
      if (UiDistrictItemKind(item) == kind && UiDistrictItemTerritory(item) == d.territory &&
          UiDistrictItemLanguage(item) == d.language &&
          (kind != UI_DISTRICT_KIND_NUMBER || s32(UiDistrictItemNumber(item)) == d.instance))
        return s32(i);
    }
    return -1;
  }

  void SetPending(const UiDistrict& d) {
    const bool changed = !(d == m_pending);
    m_pending = d;
    if (changed)
      Rebuild();
    const s32 index = Find(m_pending);
    if (index >= 0)
      FrameSendMessage(List(), CTL_DROPLIST_MSG_SELECT, FrameMsgValue(u32(index)), nullptr);
  }

  void ShowCurrent() {
    SetPending(m_current);
    UpdateEnabled();
  }

  void OpenList() {
    const u32 list = List();
    if (!list)
      return;
    m_opening = true;
    FrameSendMessage(list, CTL_DROPLIST_MSG_OPEN, nullptr, nullptr);
    m_opening = false;
  }

  void OnOpenRequest() {
    const u32 list = List();
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLOSE, nullptr, nullptr);
    if (m_current.mission == UI_DISTRICT_NO_MISSION)
      return;
    if (!CountsFresh()) {
      // An answer (or its failure) comes back as UI_MSG_DISTRICT_COUNTS.
      if (DistrictCountsRequest(m_current.mission, m_current.territory)) {
        m_wait |= WAIT_COUNTS;
        UpdateEnabled();
        return;
      }
    }
    Rebuild();
    OpenList();
  }

  void OnSelection(u32 index) {
    if (index >= m_items.size())
      return;
    const u32 item = m_items[index];
    const u32 kind = UiDistrictItemKind(item);
    UiDistrict target = {m_current.mission, UiDistrictItemTerritory(item),
                         UiDistrictItemLanguage(item), 0};
    if (kind == UI_DISTRICT_KIND_NUMBER)
      target.instance = s32(UiDistrictItemNumber(item));
    if (kind == UI_DISTRICT_KIND_MORE) {
      target.territory = m_current.territory;
      target.language = m_current.language;
    }
    SetPending(target);
    if (kind == UI_DISTRICT_KIND_ANY_DIALOG || kind == UI_DISTRICT_KIND_MORE) {
      OpenDialog(target);
      return;
    }
    if (!InGame()) {
      FrameNotify(m_frame, UI_DISTRICT_NOTIFY_CHOSEN, 0, reinterpret_cast<unsigned_ptr>(&target));
      return;
    }
    const UiDistrict here = {MissionCliGetMissionId(), s32(NetCliGetTerritory()),
                             s32(MissionCliGetDistrictLanguage()), MissionCliGetDistrict()};
    if (target == here)
      return;
    if (!UiCtlDlgAskYesNo(m_frame, 0x254000, UI_DISTRICT_CHILD_CONFIRM, TextEncode(TEXT_CONFIRM)))
      return;
    m_wait |= WAIT_CONFIRM;
    UpdateEnabled();
  }

  void OpenDialog(const UiDistrict& target) {
    ASSERTMSG(!FrameGetChild(m_frame, UI_DISTRICT_CHILD_DIALOG),
              "!FrameGetChild(m_frameId, CHILD_SELECTION_DIALOG)");
    if (FrameGetChild(m_frame, UI_DISTRICT_CHILD_DIALOG))
      return;
    const u32 styles = DISTRICT_DIALOG_STYLES | (InGame() ? UI_DISTRICT_DLG_STYLE_TRAVEL : 0);
    const u32 dialog = FrameCreate(m_frame, styles, UI_DISTRICT_CHILD_DIALOG,
                                   &UiCtlDistrictDlgProc, nullptr, nullptr);
    if (!dialog)
      return;
    FrameSendMessage(dialog, UI_DISTRICT_MSG_SET, const_cast<UiDistrict*>(&target), nullptr);
    m_wait |= WAIT_DIALOG;
    UpdateEnabled();
    FrameInvalidateLayout(m_frame);
  }

  // The travel request the UI state frame handles; "any district" when the
  // chosen language has no district by the counts.
  void Travel(const UiDistrict& d) {
    UiDistrict go = d;
    if (CountsFresh() && go.language >= 0 && go.language < s32(DISTRICT_COUNT_LANGUAGES) &&
        DistrictCountsGet(go.mission, go.territory, u32(go.language)) == 0)
      go.instance = 0;
    u32 words[4] = {go.mission, u32(go.territory), u32(go.language), u32(go.instance)};
    FrameBroadcastMessage(UI_MSG_DISTRICT_TRAVEL, words, nullptr);
  }

  void TravelEnded() {
    m_wait &= ~WAIT_TRAVEL;
    ShowCurrent();
  }

  UiDistrict m_current = NO_DISTRICT;
  UiDistrict m_pending = NO_DISTRICT;
  u32 m_wait = 0;
  bool m_opening = false;
  std::vector<u32> m_items;
};

}  // namespace uidistrict_impl

u32 UiCtlDistrictProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<uidistrict_impl::CChooser>(hdr, msg, param);
}

// ---------------------------------------------------------------------------
// The selection dialog

UiDistrict UiDistrictOfSelection(u32 mission, u32 region, s32 language, s32 number) {
  UiDistrict d = {mission, UiDistrictTerritoryOf(region, language), UI_DISTRICT_NO_LANGUAGE,
                  number};
  if (d.territory != UI_DISTRICT_NO_TERRITORY && language != UI_DISTRICT_NO_LANGUAGE)
    d.language = GmTerritoryGetLanguage(d.territory, language);
  return d;
}

namespace uidistrict_impl {

constexpr u32 DISTRICT_DLG_STYLES = 0x20;
constexpr u32 DISTRICT_OK_STYLES = 0x24300;
constexpr u32 DISTRICT_CANCEL_STYLES = 0x22300;
constexpr u32 DISTRICT_BUTTON_FLAGS = 0x2;
constexpr u32 DISTRICT_TEXT_OK_TRAVEL = 687;
constexpr u32 DISTRICT_TEXT_OK = 35;
constexpr u32 DISTRICT_TEXT_CANCEL = 24;
constexpr u32 DISTRICT_TEXT_INTERNATIONAL = 3;
constexpr float DISTRICT_GAP = 4;

class CDistrictDlg : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
    (void)param;
    *result = 0;
    switch (hdr->msgId) {
      case FRAME_MSG_GET_CLASS_INFO:
        if (auto* info = static_cast<FrameClassInfo*>(msg)) {
          if (info->styles)
            *info->styles |= DISTRICT_DLG_STYLES;
          *info->baseProc = &UiCtlDlgProc;
          if (info->baseFlags)
            *info->baseFlags = 0;
        }
        return true;
      case UI_DISTRICT_MSG_SET:
      case UI_MSG_DISTRICT_COUNTS:
        break;
      default:
        return false;
    }
    CDistrictDlg* self =
        hdr->param && *hdr->param ? UiCtlInstanceGetAs<CDistrictDlg>(hdr) : nullptr;
    if (!self || !msg)
      return true;
    if (hdr->msgId == UI_DISTRICT_MSG_SET) {
      self->Set(*static_cast<const UiDistrict*>(msg));
    } else {
      const auto* m = static_cast<const UiMsgDistrictCounts*>(msg);
      if (self->m_waiting && m->mission == self->m_mission &&
          m->territory == self->Selected().territory) {
        self->m_waiting = false;
        self->FillDistricts(self->SelectedNumber());
        self->OpenList(UI_DISTRICT_DLG_CHILD_DISTRICT);
      }
    }
    return true;
  }

  void OnCreate(void*) override {
    const u32 f = ThisFrame();
    const bool travel = FrameTestStyles(f, UI_DISTRICT_DLG_STYLE_TRAVEL) != 0;
    const u32 ok = FrameCreate(f, DISTRICT_OK_STYLES, UI_DISTRICT_DLG_CHILD_OK, &UiCtlBtnProc,
                               const_cast<char16_t*>(TextEncode(travel ? DISTRICT_TEXT_OK_TRAVEL : DISTRICT_TEXT_OK)),
                               nullptr);
    const u32 cancel = FrameCreate(f, DISTRICT_CANCEL_STYLES, UI_DISTRICT_DLG_CHILD_CANCEL, &UiCtlBtnProc,
                                   const_cast<char16_t*>(TextEncode(DISTRICT_TEXT_CANCEL)), nullptr);
    for (u32 button : {ok, cancel})
      if (button)
        FrameSetClassFlags(button, &UiCtlBtnProc, DISTRICT_BUTTON_FLAGS, 0);
    for (u32 id : {UI_DISTRICT_DLG_CHILD_DISTRICT, UI_DISTRICT_DLG_CHILD_LANGUAGE,
                   UI_DISTRICT_DLG_CHILD_REGION})
      FrameCreate(f, 0, id, &UiCtlDropListProc, nullptr, nullptr);
    FrameRegisterMessage(f, UI_MSG_DISTRICT_COUNTS);
    UpdateEnabled();
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n)
      return;
    const u32 f = ThisFrame();
    switch (n->childId) {
      case UI_DISTRICT_DLG_CHILD_OK:
      case UI_DISTRICT_DLG_CHILD_CANCEL: {
        if (n->notifyId != CTLBTN_NOTIFY_CLICK)
          return;
        if (n->childId == UI_DISTRICT_DLG_CHILD_OK) {
          const UiDistrict d = Selected();
          if (!Complete(d))
            return;
          FrameNotify(f, UI_DISTRICT_DLG_NOTIFY_OK, 0, reinterpret_cast<unsigned_ptr>(&d));
        } else {
          FrameNotify(f, UI_DISTRICT_DLG_NOTIFY_CANCEL, 0, 0);
        }
        // Nothing of the object is used past this point.
        if (FrameIsValid(f) && !FrameIsDestroying(f))
          FrameDestroy(f);
        return;
      }
      case UI_DISTRICT_DLG_CHILD_REGION:
        if (n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION && s32(n->value) >= 0) {
          FillLanguages(SelectedLanguage());
          FillDistricts(SelectedNumber());
          FrameInvalidateLayout(f);
          Changed();
        }
        return;
      case UI_DISTRICT_DLG_CHILD_LANGUAGE:
        if (n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION && s32(n->value) >= 0) {
          FillDistricts(SelectedNumber());
          Changed();
        }
        return;
      case UI_DISTRICT_DLG_CHILD_DISTRICT:
        if (n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION && s32(n->value) >= 0)
          Changed();
        else if (n->notifyId == CTL_DROPLIST_NOTIFY_OPENED && !m_opening)
          OnOpenRequest();
        return;
    }
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    const Sizes s = Measure(m->availWidth, m->availHeight);
    m->outDims[0] = std::max(s.buttonsWidth, s.listsWidth);
    m->outDims[1] = s.listHeight + DISTRICT_GAP + s.buttonHeight;
  }

  void OnLayout(void* msg) override {
    const auto* m = static_cast<const FrameLayoutMsg*>(msg);
    if (!m)
      return;
    const float* c = m->frameRect;
    const Sizes s = Measure(c[2] - c[0], c[3] - c[1]);
    // The buttons along the bottom edge, right-aligned.
    float x = c[2];
    for (u32 id : {UI_DISTRICT_DLG_CHILD_CANCEL, UI_DISTRICT_DLG_CHILD_OK}) {
      const u32 button = Child(id);
      if (!button)
        continue;
      const float w = Width(button, s);
      x -= w;
      PlaceAt(button, x, c[1], w, s.buttonHeight);
      x -= DISTRICT_GAP;
    }
    // The lists along the top: the district and (when shown) the language
    // list at their widths on the right, the region list taking the rest.
    const float y = c[3] - s.listHeight;
    float right = c[2];
    if (const u32 district = Child(UI_DISTRICT_DLG_CHILD_DISTRICT)) {
      right -= m_widths[0];
      PlaceAt(district, right, y, m_widths[0], s.listHeight);
      right -= DISTRICT_GAP;
    }
    const u32 language = Child(UI_DISTRICT_DLG_CHILD_LANGUAGE);
    if (language && FrameIsVisible(language)) {
      right -= m_widths[1];
      PlaceAt(language, right, y, m_widths[1], s.listHeight);
      right -= DISTRICT_GAP;
    }
    if (const u32 region = Child(UI_DISTRICT_DLG_CHILD_REGION))
      PlaceAt(region, c[0], y, std::max(right - c[0], m_widths[2]), s.listHeight);
  }

 private:
  struct Sizes {
    float buttonsWidth = 0, buttonHeight = 0, listsWidth = 0, listHeight = 0;
    float ok = 0, cancel = 0;
  };

  u32 Child(u32 id) const { return FrameGetChild(ThisFrame(), id); }

  static float Width(u32 button, const Sizes& s) {
    return FrameGetChildId(button) == UI_DISTRICT_DLG_CHILD_OK ? s.ok : s.cancel;
  }

  static void PlaceAt(u32 frame, float x, float y, float w, float h) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(frame, pos, size);
  }

  // The children's sizes; the lists' widths are remembered and only grow.
  Sizes Measure(float availWidth, float availHeight) {
    Sizes s;
    const float avail[2] = {availWidth, availHeight};
    float dims[2] = {0, 0};
    if (const u32 ok = Child(UI_DISTRICT_DLG_CHILD_OK)) {
      dims[0] = dims[1] = 0;
      FrameMeasure(dims, ok, avail);
      s.ok = dims[0];
      s.buttonHeight = std::max(s.buttonHeight, dims[1]);
    }
    if (const u32 cancel = Child(UI_DISTRICT_DLG_CHILD_CANCEL)) {
      dims[0] = dims[1] = 0;
      FrameMeasure(dims, cancel, avail);
      s.cancel = dims[0];
      s.buttonHeight = std::max(s.buttonHeight, dims[1]);
    }
    s.buttonsWidth = s.ok + DISTRICT_GAP + s.cancel;
    const u32 ids[3] = {UI_DISTRICT_DLG_CHILD_DISTRICT, UI_DISTRICT_DLG_CHILD_LANGUAGE,
                        UI_DISTRICT_DLG_CHILD_REGION};
    for (u32 i = 0; i < 3; ++i) {
      const u32 list = Child(ids[i]);
      if (!list)
        continue;
      dims[0] = i == 0 ? LIST_WIDTH : 0;
      dims[1] = 0;
      FrameMeasure(dims, list, avail);
      m_widths[i] = std::max(m_widths[i], dims[0]);
      s.listHeight = std::max(s.listHeight, dims[1]);
      if (i != 1 || FrameIsVisible(list))
        s.listsWidth += m_widths[i] + (s.listsWidth > 0 ? DISTRICT_GAP : 0);
    }
    return s;
  }

  static s32 SelectionOf(u32 list) {
    if (!list)
      return -1;
    u32 index = u32(CTL_DROPLIST_INDEX_NULL), count = 0;
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, &index, nullptr);
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
    return index < count ? s32(index) : -1;
  }

  // The data word of the list's selected item, or `none`.
  u32 SelectedData(u32 id, u32 none) const {
    const u32 list = Child(id);
    const s32 index = SelectionOf(list);
    return index >= 0 ? CtlDropListGetItemData(list, u32(index)) : none;
  }
  u32 SelectedRegion() const { return SelectedData(UI_DISTRICT_DLG_CHILD_REGION, UI_DISTRICT_REGIONS); }
  s32 SelectedLanguage() const {
    return s32(SelectedData(UI_DISTRICT_DLG_CHILD_LANGUAGE, u32(UI_DISTRICT_NO_LANGUAGE)));
  }
  s32 SelectedNumber() const { return s32(SelectedData(UI_DISTRICT_DLG_CHILD_DISTRICT, u32(-1))); }

  UiDistrict Selected() const {
    return UiDistrictOfSelection(m_mission, SelectedRegion(), SelectedLanguage(), SelectedNumber());
  }

  // A district the dialog can answer with: every part set.
  static bool Complete(const UiDistrict& d) {
    if (d.mission != UI_DISTRICT_NO_MISSION && d.territory != UI_DISTRICT_NO_TERRITORY &&
        d.language != UI_DISTRICT_NO_LANGUAGE && d.instance != -1)
      return true;
    LogPrintfAnsi(2, "District dialog: no complete district chosen (%u %d %d %d)", d.mission,
                  d.territory, d.language, d.instance);
    return false;
  }

  static void Select(u32 list, const std::vector<u32>& data, u32 wanted, u32 fallback) {
    u32 index = fallback;
    for (u32 i = 0; i < data.size(); ++i)
      if (data[i] == wanted)
        index = i;
    if (index < data.size())
      FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(index), nullptr);
  }

  void Set(const UiDistrict& d) {
    m_mission = d.mission;
    const u32 regionList = Child(UI_DISTRICT_DLG_CHILD_REGION);
    if (!regionList)
      return;
    FrameSendMessage(regionList, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    const std::vector<u32> regions = UiDistrictRegionItems(s32(NetCliGetHomeTerritory()));
    for (u32 g : regions)
      CtlDropListAddEntry(regionList, TextEncode(kRegionText[g]), g);
    const bool known = d.territory == TERRITORY_INTERNATIONAL ||
                       (d.territory >= 0 && d.territory < TERRITORIES);
    s32 territory = known ? d.territory : s32(NetCliGetTerritory());
    if (territory != TERRITORY_INTERNATIONAL && (territory < 0 || territory >= TERRITORIES)) {
      LogPrintfAnsi(2, "District dialog: territory %d has no region", territory);
      territory = 0;
    }
    const u32 region = UiDistrictRegionOf(territory);
    if (std::find(regions.begin(), regions.end(), region) == regions.end())
      LogPrintfAnsi(2, "District dialog: region %u is not offered; the first is shown", region);
    Select(regionList, regions, region, 0);
    FillLanguages(UiDistrictForcedLanguage(d.territory, d.language));
    FillDistricts(d.instance);
  }

  void FillLanguages(s32 previous) {
    const u32 list = Child(UI_DISTRICT_DLG_CHILD_LANGUAGE);
    if (!list)
      return;
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    const u32 region = SelectedRegion();
    std::vector<u32> data;
    if (region < UI_DISTRICT_REGIONS) {
      for (s32 l : UiDistrictLanguageItems(region, s32(NetCliGetHomeTerritory()))) {
        data.push_back(u32(l));
        CtlDropListAddEntry(list,
                            TextEncode(region == 5 ? DISTRICT_TEXT_INTERNATIONAL
                                                   : UiLanguageGetNameTextId(u32(l))),
                            u32(l));
      }
    }
    Select(list, data, u32(previous), 0);
    FrameShow(list, region != 5);
    UpdateEnabled();
  }

  void FillDistricts(s32 previous) {
    const u32 list = Child(UI_DISTRICT_DLG_CHILD_DISTRICT);
    if (!list)
      return;
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    const UiDistrict d = Selected();
    const bool known = d.territory != UI_DISTRICT_NO_TERRITORY &&
                       DistrictCountsGetState(m_mission, d.territory) != DISTRICT_COUNTS_UNKNOWN;
    const u32 count = known && d.language >= 0 && d.language < s32(DISTRICT_COUNT_LANGUAGES)
                          ? DistrictCountsGet(m_mission, d.territory, u32(d.language))
                          : 0;
    const std::vector<u32> numbers = UiDistrictNumberItems(known, count, previous);
    for (u32 n : numbers)
      CtlDropListAddEntry(list, n ? TextEncodeParams(TEXT_NUMBER, TEXT_PARAM_NUM1, n)
                                  : TextEncode(TEXT_ANY),
                          n);
    Select(list, numbers, u32(previous), 0);
    UpdateEnabled();
  }

  void UpdateEnabled() {
    for (u32 id : {UI_DISTRICT_DLG_CHILD_DISTRICT, UI_DISTRICT_DLG_CHILD_LANGUAGE,
                   UI_DISTRICT_DLG_CHILD_REGION}) {
      const u32 list = Child(id);
      if (!list)
        continue;
      u32 count = 0;
      FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
      FrameEnable(list, !m_waiting && count >= 2);
    }
  }

  void Changed() {
    const UiDistrict d = Selected();
    FrameNotify(ThisFrame(), UI_DISTRICT_DLG_NOTIFY_CHANGED, 0, reinterpret_cast<unsigned_ptr>(&d));
  }

  void OpenList(u32 id) {
    const u32 list = Child(id);
    if (!list)
      return;
    m_opening = true;
    FrameSendMessage(list, CTL_DROPLIST_MSG_OPEN, nullptr, nullptr);
    m_opening = false;
  }

  void OnOpenRequest() {
    const u32 list = Child(UI_DISTRICT_DLG_CHILD_DISTRICT);
    ASSERTMSG(!m_waiting, "!m_waitingForDistrictCountUpdate");
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLOSE, nullptr, nullptr);
    if (m_waiting)
      return;
    const UiDistrict d = Selected();
    if (d.territory == UI_DISTRICT_NO_TERRITORY || m_mission == UI_DISTRICT_NO_MISSION)
      return;
    if (DistrictCountsGetState(m_mission, d.territory) != DISTRICT_COUNTS_KNOWN &&
        DistrictCountsRequest(m_mission, d.territory)) {
      m_waiting = true;
      UpdateEnabled();
      return;
    }
    FillDistricts(SelectedNumber());
    OpenList(UI_DISTRICT_DLG_CHILD_DISTRICT);
  }

  float m_widths[3] = {LIST_WIDTH, 0, 0};  // district, language, region
  u32 m_mission = UI_DISTRICT_NO_MISSION;
  bool m_waiting = false;
  bool m_opening = false;
};

}  // namespace uidistrict_impl

u32 UiCtlDistrictDlgProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<uidistrict_impl::CDistrictDlg>(hdr, msg, param);
}
