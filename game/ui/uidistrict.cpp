// The district chooser's lists (uidistrict.h).
#include "game/ui/uidistrict.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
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
      ASSERTMSG(false, "No valid case for switch variable '\"\"'");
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
constexpr u32 TEXT_YES = 25;
constexpr u32 TEXT_NO = 26;
constexpr u32 kRegionText[UI_DISTRICT_REGIONS] = {68161, 68162, 68162, 68162, 68163, 68164};
constexpr float LIST_WIDTH = 150;
constexpr u32 PREF_VALUE_LAST_LANGUAGE = 5;
constexpr u32 PREF_VALUE_LAST_TERRITORY = 6;
constexpr u32 UI_MSG_TRAVEL_FAILED = 0x10000117;
constexpr u32 WAIT_COUNTS = 0x1;
constexpr u32 WAIT_TRAVEL = 0x2;
constexpr u32 WAIT_DIALOG = 0x4;
constexpr u32 WAIT_CONFIRM = 0x8;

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
    const float width = FrameTestStyles(m_frame, UI_DISTRICT_STYLE_FULL_WIDTH) ? m->width
                                                                                  : dims[0];
    const float pos[2] = {0, 0};
    const float size[2] = {width, m->height};
    FrameSetRect(list, pos, size);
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
      // The more-regions entry waits for the selection dialog.
      if (UiDistrictItemKind(item) == UI_DISTRICT_KIND_MORE)
        continue;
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
    SetPending(target);
    if (!InGame()) {
      FrameNotify(m_frame, UI_DISTRICT_NOTIFY_CHOSEN, 0, reinterpret_cast<unsigned_ptr>(&target));
      return;
    }
    const UiDistrict here = {MissionCliGetMissionId(), s32(NetCliGetTerritory()),
                             s32(MissionCliGetDistrictLanguage()), MissionCliGetDistrict()};
    if (target == here)
      return;
    const u32 confirm =
        FrameCreate(m_frame, 0x254000, UI_DISTRICT_CHILD_CONFIRM, &UiCtlDlgMsgProc,
                    const_cast<char16_t*>(TextEncode(TEXT_CONFIRM)), nullptr);
    if (!confirm)
      return;
    FrameAddClass(confirm, &UiCtlDlgProc, 0);
    const std::u16string yes = Copy(TextEncode(TEXT_YES));
    FrameSendMessage(confirm, DLG_MSG_MSG_SET_BTN_6, const_cast<char16_t*>(yes.c_str()), nullptr);
    const std::u16string no = Copy(TextEncode(TEXT_NO));
    FrameSendMessage(confirm, DLG_MSG_MSG_SET_BTN_4, const_cast<char16_t*>(no.c_str()), nullptr);
    m_wait |= WAIT_CONFIRM;
    UpdateEnabled();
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
