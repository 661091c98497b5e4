// The observer game selection window and its game list (see obgame.h).
#include "game/ui/game/observe/obgame.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/observe/obrotation.h"
#include "game/ui/uimissionimage.h"
#include "game/ui/uitabard.h"
#include "game/uimsg/uimsg.h"

namespace obgame_impl {

constexpr u32 CATEGORIES = 14;
constexpr u32 MISSIONS_NONE = 877;
constexpr u32 CATEGORY_PREF_FIRST = 27;
constexpr u32 CATEGORY_MAPPED_TERM = 9;
constexpr u32 TYPE_CATEGORY[10] = {0, 7, 3, 4, 5, 8, 9, 6, 2, 1};
constexpr u32 TEXT_EXPLAIN = 831;
constexpr u32 TEXT_NO_GAMES = 832;
constexpr u32 TEXT_OBSERVE = 827;
constexpr u32 TEXT_CLOSE = 40;
constexpr u32 TEXT_AUTO = 50512;
constexpr u32 TEXT_SPECIAL = 2663;
constexpr u32 TEXT_ROUND = 2670;
constexpr u32 TEXT_VERSUS = 833;
constexpr u32 TEXT_UNKNOWN_TEAM = 834;
constexpr u32 TEXT_TITLE = 835;
constexpr u32 TEXT_UNNAMED = 3;
constexpr u32 TEXT_NONE = 100298;
constexpr u32 TIMER_REFRESH = 0;
constexpr u32 TIMER_AUTO = 1;
constexpr u32 BUTTON_MIN_WIDTH = 120;
constexpr u32 ENTRY_HEIGHT = 24;
constexpr u32 ENTRY_EVENT_HEIGHT = 40;
constexpr u32 STATE_PENDING = 1;

void Place(u32 frame, float x, float y, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, y}, size[2] = {w > 0 ? w : 0, h > 0 ? h : 0};
  FrameSetRect(frame, pos, size);
}
// A tournament round's name, or "Round n" for a round without one.
std::u16string RoundName(u32 round) {
  const u32 name = ConstTournamentGetRoundName(round);
  return name && name != TEXT_NONE ? TextEncode(name)
                                   : TextEncodeParams(TEXT_ROUND, TEXT_PARAM_NUM1, round);
}
std::u16string CategoryName(u32 category, const ObservableGame& g) {
  if (category < 10 && g.type == 0)
    return TextEncode(TEXT_SPECIAL);
  if (category >= 10 && category <= 12)
    return RoundName(g.round);
  if (g.type < 10)
    return TextEncode(ConstObserveGetCategoryName(g.type));
  return TextEncode(TEXT_NONE);
}
// A game's title: its two teams' names, the second unknown for a game of
// one known team.
std::u16string GameTitle(const ObservableGame& g) {
  const char16_t* a = g.team[0].name ? g.team[0].name : u"";
  if (g.teamKind == 2)
    return TextEncodeParams(TEXT_TITLE, TEXT_PARAM_CODED1, a, TEXT_PARAM_CODED1 + 1,
                            g.team[1].name ? g.team[1].name : u"");
  if (g.teamKind == 1) {
    const std::u16string unknown = TextEncode(TEXT_UNKNOWN_TEAM);
    return TextEncodeParams(TEXT_TITLE, TEXT_PARAM_CODED1, a, TEXT_PARAM_CODED1 + 1,
                            unknown.c_str());
  }
  return TextEncode(TEXT_UNNAMED);
}

// ---- a game's entry -------------------------------------------------------------

constexpr u32 ENTRY_CHILD_ICON = OB_ENTRY_CHILD_ICON, ENTRY_CHILD_SELECT = 1,
              ENTRY_CHILD_EVENT = OB_ENTRY_CHILD_EVENT, ENTRY_CHILD_TITLE = OB_ENTRY_CHILD_TITLE;
constexpr u32 ENTRY_TITLE_STYLES = 0x20000, ENTRY_EVENT_STYLES = 0xa0000;
constexpr u32 ENTRY_TEXT_FLAGS = 64;
constexpr u32 ENTRY_TEXT_STYLE = 7;
constexpr u32 COLOR_SELECTED = 0xFFFFEAB8, COLOR_NORMAL = 0xFFF0F0F0;
// The entries' icons: 24 x 24 cells of a 256 x 128 art file.
constexpr char16_t ICON_ART[3] = {0x6CCB, 0x0102, 0};
constexpr Coord2u ICON_CELL = {24, 24}, ICON_ART_DIMS = {256, 128};
constexpr u32 ICON_CELLS = 31;
constexpr u32 ICON_MISSION_ID = 75;
// The icon of rounds 1 to 14 (none below 4 but the first three's own).
constexpr u32 ROUND_ICON[15] = {OB_ENTRY_NO_ICON, 22, 23, 24, 4, 5, 6, 7, 8, 9, 10, 11, 12, 29, 28};

// One list for every entry, made with the first and closed with the last.
HFrameImageList s_imageList = nullptr;
u32 s_imageListRefs = 0;

void IconsAcquire() {
  if (s_imageListRefs++)
    return;
  ASSERTMSG(!s_imageList, "!s_imageList");
  s_imageList =
      FrameImageListCreate(GrPixelFormat(19), 7, 0, ICON_CELL, ICON_ART_DIMS, ICON_ART, ICON_CELLS);
}
void IconsRelease() {
  if (!s_imageListRefs || --s_imageListRefs)
    return;
  HandleCloseSafe(s_imageList);
  s_imageList = nullptr;
}

void EntrySetCoded(u32 text, const std::u16string& coded) {
  FrameSendMessage(text, CTLTEXT_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded.c_str()), nullptr);
}
void EntryCreate(u32 frame, const ObservableGame& g) {
  const bool special = ObGameIsSpecialEvent(g);
  if (special) {
    const std::u16string name = RoundName(g.round);
    const u32 event = FrameCreate(frame, ENTRY_EVENT_STYLES, ENTRY_CHILD_EVENT, &CtlTextProc,
                                  const_cast<char16_t*>(name.c_str()), u"TxtEvent");
    FrameSetTextStyle(event, ENTRY_TEXT_STYLE);
  }
  const std::u16string title = GameTitle(g);
  const u32 text =
      FrameCreate(frame, special ? ENTRY_EVENT_STYLES : ENTRY_TITLE_STYLES, ENTRY_CHILD_TITLE,
                  &CtlTextProc, const_cast<char16_t*>(title.c_str()), u"TxtTitle");
  FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(ENTRY_TEXT_FLAGS), nullptr);
  const u32 color = COLOR_NORMAL;
  FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&color), nullptr);
  const u32 icon = ObGameEntryIcon(g);
  if (icon != OB_ENTRY_NO_ICON) {
    const CtlImageListCell cell{s_imageList, icon};
    FrameCreate(frame, 0, ENTRY_CHILD_ICON, &CtlImageListProc, const_cast<CtlImageListCell*>(&cell),
                u"Icon");
  }
  const u32 highlight =
      FrameCreate(frame, 0, ENTRY_CHILD_SELECT, &GmCtlSelectionProc, nullptr, u"Select");
  FrameSetLayer(highlight, -2);
  FrameSetForm(frame, special ? u"ObGameEntry-SpecialEvent" : u"ObGameEntry");
}

u32 EntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      IconsAcquire();
      if (const auto* g = static_cast<const ObservableGame*>(*static_cast<void* const*>(msg)))
        EntryCreate(frame, *g);
      return result;
    }
    case FRAME_MSG_DESTROY:
      IconsRelease();
      return FrameCallBaseProc(hdr, msg, param);
    case CTL_FRAMELIST_ITEM_DESELECTED:
    case CTL_FRAMELIST_ITEM_SELECTED: {
      const bool selected = hdr->msgId == CTL_FRAMELIST_ITEM_SELECTED;
      const u32 color = selected ? COLOR_SELECTED : COLOR_NORMAL;
      FrameSendMessage(FrameGetChild(frame, ENTRY_CHILD_TITLE), CTLTEXT_MSG_SET_COLOR,
                       const_cast<u32*>(&color), nullptr);
      FrameSendMessage(FrameGetChild(frame, ENTRY_CHILD_SELECT), GM_CTL_SELECTION_MSG_SELECTED,
                       FrameMsgValue(selected ? 1 : 0), nullptr);
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      // A press chooses the game (7), a double press watches it (8).
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      FrameNotify(frame, m && m->doubleClick ? 8 : 7, FrameGetChildId(frame), 0);
      return 0;
    }
    case FRAME_MSG_MEASURE:
      return CtlMeasureWith(msg, [&](float availWidth, float, float* out) {
        out[0] = availWidth;
        out[1] = float(FrameGetChild(frame, ENTRY_CHILD_EVENT) ? ENTRY_EVENT_HEIGHT : ENTRY_HEIGHT);
      });
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 SortGames(u32 frameA, u32 frameB) {
  const ObservableGame* a = MissionCliObserveFindGame(FrameGetChildId(frameA));
  const ObservableGame* b = MissionCliObserveFindGame(FrameGetChildId(frameB));
  return a && b && a->minutes > b->minutes ? 1 : 0;
}

// ---- the match card ---------------------------------------------------------------

constexpr u32 CARD_TEAM1 = OB_CARD_CHILD_TEAM1, CARD_TEAM2 = OB_CARD_CHILD_TEAM2, CARD_VERSUS = 2,
              CARD_MISSION = 3, CARD_TIME = OB_CARD_CHILD_TIME,
              CARD_TABARD1 = OB_CARD_CHILD_TABARD1, CARD_TABARD2 = OB_CARD_CHILD_TABARD2,
              CARD_IMAGE = OB_CARD_CHILD_IMAGE, CARD_CHILDREN = 8;
constexpr u32 TEXT_TIME = 829;
constexpr u32 CARD_TIMER = 0;
constexpr float CARD_TIMER_SECONDS = 30;
constexpr u32 CARD_TEAM_STYLE = 8, CARD_MISSION_STYLE = 7;
constexpr u32 CARD_VERSUS_FLAGS = 64;
constexpr u32 CARD_NO_TEAM_COLOR = 7;

class CObGameCard : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const struct {
      u32 id;
      const char16_t* name;
      u32 styles;
      u32 textStyle;
    } texts[] = {{CARD_TEAM1, u"TxtTeam1", 0xa0000, CARD_TEAM_STYLE},
                 {CARD_TEAM2, u"TxtTeam2", 0xa0000, CARD_TEAM_STYLE},
                 {CARD_VERSUS, u"TxtVersus", 0xa4000, 0},
                 {CARD_MISSION, u"TxtMission", 0xa0000, CARD_MISSION_STYLE},
                 {CARD_TIME, u"TxtTime", 0xa0000, 0}};
    for (const auto& t : texts) {
      const std::u16string initial = t.id == CARD_VERSUS ? TextEncode(TEXT_VERSUS) : u"";
      const u32 f = FrameCreate(m_frameId, t.styles, t.id, &CtlTextProc,
                                const_cast<char16_t*>(initial.c_str()), t.name);
      if (t.textStyle)
        FrameSetTextStyle(f, t.textStyle);
      if (t.id == CARD_VERSUS)
        FrameSendMessage(f, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(CARD_VERSUS_FLAGS), nullptr);
    }
    FrameSetLayer(FrameCreate(m_frameId, 0, CARD_TABARD1, &UiTabardProc, nullptr, u"TabardTeam1"),
                  -2);
    FrameSetLayer(FrameCreate(m_frameId, 0, CARD_TABARD2, &UiTabardProc, nullptr, u"TabardTeam2"),
                  -1);
    FrameCreate(m_frameId, 0, CARD_IMAGE, &UiMissionImageProc, nullptr, u"ImgMission");
    for (u32 child = 0; child < CARD_CHILDREN; ++child)
      FrameShow(FrameGetChild(m_frameId, child), false);
    FrameSetForm(m_frameId, u"ObGameCard");
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case OB_CARD_MSG_SHOW:
        Show(FrameMsgValueOf(msg));
        return 0;
      case FRAME_MSG_TIMER:
        if (MissionCliObserveFindGame(m_key)) {
          // Whole minutes once a full one has passed; the rest is dropped.
          const u32 now = TimeGetMs();
          if (now - m_since > 59999) {
            m_minutes += (now - m_since) / 60000;
            m_since = now;
            Time();
          }
          FrameSetTimer(m_frameId, CARD_TIMER, CARD_TIMER_SECONDS);
        }
        return 0;
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float availWidth, float, float* out) {
          out[0] = availWidth;
          out[1] = float(OB_CARD_HEIGHT);
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  void SetText(u32 child, const std::u16string& coded) {
    FrameSendMessage(Child(child), CTLTEXT_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded.c_str()),
                     nullptr);
  }
  void SetColor(u32 child, u32 color) {
    FrameSendMessage(Child(child), CTLTEXT_MSG_SET_COLOR, &color, nullptr);
  }
  void Time() {
    SetText(CARD_TIME,
            TextEncodeParams(TEXT_TIME, TEXT_PARAM_CODED1, ConstTimeFormatElapsed(m_minutes * 60)));
  }
  // A team's name in its dark team colour.
  void TeamText(u32 child, const ObservableTeam* team) {
    if (!team) {
      SetColor(child, COLOR_NORMAL);
      SetText(child, TextEncode(TEXT_UNKNOWN_TEAM));
      return;
    }
    u32 color = COLOR_NORMAL;
    if (team->colour)
      ConstColorGetTeamColorDark(&color, team->colour);
    SetColor(child, color);
    SetText(child, team->name ? team->name : u"");
  }
  // A team's tabard on its colour; without a team, or a team of neither,
  // the plain tabard of no team.
  void Tabard(u32 child, const ObservableTeam* team) {
    UiTabardShow show{CARD_NO_TEAM_COLOR, nullptr};
    if (team && team->hasTabard)
      show = {team->colour, team->tabard};
    else if (team && team->colour)
      show = {team->colour, nullptr};
    FrameSendMessage(Child(child), UI_TABARD_MSG_SHOW, &show, nullptr);
  }
  void Show(u32 key) {
    m_key = key;
    const ObservableGame* g = key ? MissionCliObserveFindGame(key) : nullptr;
    if (key && !g)
      LogPrintfAnsi(1, "Observe card: match %u is not in the table", key);
    for (u32 child = 0; child < CARD_CHILDREN; ++child)
      FrameShow(Child(child), g != nullptr);
    if (!g) {
      FrameKillTimer(m_frameId, CARD_TIMER);
      return;
    }
    m_minutes = g->minutes;
    m_since = TimeGetMs();
    Time();
    FrameSetTimer(m_frameId, CARD_TIMER, CARD_TIMER_SECONDS);
    if (g->teamKind == 2) {
      TeamText(CARD_TEAM1, &g->team[0]);
      Tabard(CARD_TABARD1, &g->team[0]);
      TeamText(CARD_TEAM2, &g->team[1]);
      Tabard(CARD_TABARD2, &g->team[1]);
    } else if (g->teamKind == 1) {
      TeamText(CARD_TEAM1, &g->team[0]);
      Tabard(CARD_TABARD1, &g->team[0]);
      TeamText(CARD_TEAM2, nullptr);
      Tabard(CARD_TABARD2, nullptr);
    }
    const ConstMissionData* record =
        g->mission < MISSIONS_NONE ? ConstMissionGetData(g->mission) : nullptr;
    if (!record)
      LogPrintfAnsi(1, "Observe card: match %u names mission %u", key, g->mission);
    SetText(CARD_MISSION, record ? std::u16string(TextEncode(record->name)) : std::u16string());
    if (record)
      FrameSendMessage(Child(CARD_IMAGE), UI_MISSION_IMAGE_MSG_SHOW, FrameMsgValue(g->mission),
                       nullptr);
    else
      FrameShow(Child(CARD_IMAGE), false);
    FrameInvalidateLayout(m_frameId);
  }

  u32 m_key = 0, m_minutes = 0, m_since = 0;
};

// ---- the game list --------------------------------------------------------------

class CObGameList : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    FrameCreate(m_frameId, 768, OB_LIST_CHILD_CARD, &ObGameCardProc, nullptr, nullptr);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case OB_LIST_MSG_ADD:
        if (const auto* g = static_cast<const ObservableGame*>(msg))
          Add(*g);
        return 0;
      case OB_LIST_MSG_KEYS:
        if (msg && param)
          Keys(*static_cast<const u32*>(msg), static_cast<std::vector<u32>*>(param));
        return 0;
      case OB_LIST_MSG_REMOVE:
        Remove(FrameMsgValueOf(msg));
        return 0;
      case OB_LIST_MSG_FIRST: {
        u32 key = 0;
        for (u32 category = 0; category < CATEGORIES && !key; ++category) {
          const u32 games = Games(category);
          if (!games || !FrameIsShown(games))
            continue;
          u32 frame = 0;
          CtlFrameListGetRelativeItem(games, CTL_FRAMELIST_FIRST, 0, &frame, &key);
        }
        Select(key, false);
        if (param)
          *static_cast<u32*>(param) = key;
        return 0;
      }
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
          OnNotify(*n);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          // The card at the bottom while it takes at most half the height.
          const u32 card = FrameGetChild(m_frameId, OB_LIST_CHILD_CARD);
          float dims[2] = {0, 0};
          const float avail[2] = {width, 0};
          FrameMeasure(dims, card, avail);
          const bool room = height / 2 >= dims[1];
          FrameShow(card, room);
          if (room)
            Place(card, 0, 0, width, dims[1]);
          float t = height;
          for (u32 f : Stacked()) {
            const float h = CtlMeasuredHeight(f, width);
            Place(f, 0, t - h, width, h);
            t -= h;
          }
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Category(u32 category) const {
    return FrameGetChild(m_frameId, OB_LIST_CATEGORY_BASE + category);
  }
  u32 Header(u32 category) const {
    return FrameGetChild(Category(category), OB_CATEGORY_CHILD_HEADER);
  }
  u32 Games(u32 category) const {
    return FrameGetChild(Category(category), OB_CATEGORY_CHILD_GAMES);
  }
  std::vector<u32> Stacked() const {
    std::vector<u32> out;
    for (u32 category = 0; category < CATEGORIES; ++category)
      if (const u32 holder = Category(category))
        out.push_back(holder);
    return out;
  }
  static std::vector<u32> Codes(u32 list) {
    std::vector<u32> keys;
    for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
      keys.push_back(FrameGetChildId(c));
    return keys;
  }
  void Add(const ObservableGame& g) {
    const u32 category = ObGameCategoryOf(g);
    u32 holder = Category(category);
    if (!holder) {
      holder = FrameCreate(m_frameId, 0x300, OB_LIST_CATEGORY_BASE + category, &CategoryHolderProc,
                           nullptr, nullptr);
      const u32 header = FrameCreate(holder, 768, OB_CATEGORY_CHILD_HEADER, &UiCtlGroupHeaderProc,
                                     nullptr, nullptr);
      const std::u16string name = CategoryName(category, g);
      FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_NAME, const_cast<char16_t*>(name.c_str()),
                       nullptr);
      const u32 games =
          FrameCreate(holder, 768, OB_CATEGORY_CHILD_GAMES, &CtlFrameListProc, nullptr, nullptr);
      FrameSendMessage(games, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(&SortGames),
                       nullptr);
      const u32 pref = ObCategoryGetPref(category);
      const bool expanded = !pref || !PrefGetFlag(pref);
      FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(expanded ? 1 : 0),
                       nullptr);
      FrameShow(games, expanded);
    }
    if (CtlFrameListGetItemFrameId(Games(category), g.key)) {
      LogPrintfAnsi(1, "Observe list: game %u listed twice", g.key);
      return;
    }
    CtlFrameListAddItem(Games(category), 0, g.key, &EntryProc, const_cast<ObservableGame*>(&g));
    FrameInvalidateLayout(m_frameId);
  }
  void Keys(u32 selector, std::vector<u32>* out) const {
    for (u32 category = 0; category < CATEGORIES; ++category) {
      const u32 games = Games(category);
      if (!games)
        continue;
      const bool shown = FrameIsShown(games);
      if ((selector == 1 && shown) || (selector == 2 && !shown))
        continue;
      for (u32 key : Codes(games))
        out->push_back(key);
    }
  }
  void Remove(u32 key) {
    for (u32 category = 0; category < CATEGORIES; ++category) {
      const u32 games = Games(category);
      if (!games || !CtlFrameListGetItemFrameId(games, key))
        continue;
      FrameSendMessage(games, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(key), nullptr);
      if (Codes(games).empty())
        FrameDestroy(Category(category));
    }
    if (key && key == m_selected) {
      m_selected = 0;
      FrameSendMessage(FrameGetChild(m_frameId, OB_LIST_CHILD_CARD), OB_CARD_MSG_SHOW,
                       FrameMsgValue(0), nullptr);
      FrameNotify(m_frameId, 8, 0, 0);
    }
    FrameInvalidateLayout(m_frameId);
  }
  void Select(u32 key, bool notify) {
    for (u32 category = 0; category < CATEGORIES; ++category) {
      const u32 games = Games(category);
      if (!games)
        continue;
      if (const u32 old = CtlFrameListGetItemFrameId(games, m_selected))
        FrameSendMessage(old, CTL_FRAMELIST_ITEM_DESELECTED, nullptr, nullptr);
      if (const u32 now = CtlFrameListGetItemFrameId(games, key))
        FrameSendMessage(now, CTL_FRAMELIST_ITEM_SELECTED, nullptr, nullptr);
    }
    m_selected = key;
    FrameSendMessage(FrameGetChild(m_frameId, OB_LIST_CHILD_CARD), OB_CARD_MSG_SHOW,
                     FrameMsgValue(key), nullptr);
    if (notify)
      FrameNotify(m_frameId, 8, key, 0);
  }
  void OnNotify(const FrameNotifyRecord& n) {
    if (n.childId < OB_LIST_CATEGORY_BASE || n.childId >= OB_LIST_CATEGORY_BASE + CATEGORIES)
      return;
    const u32 category = n.childId - OB_LIST_CATEGORY_BASE;
    if (n.notifyId == 9) {
      // Collapsed or expanded.
      if (const u32 pref = ObCategoryGetPref(category))
        PrefSetFlag(pref, n.value ? 0 : 1);
      FrameShow(Games(category), n.value != 0);
      FrameInvalidateLayout(m_frameId);
      FrameNotify(m_frameId, 6, n.value, 0);
    } else if (n.notifyId == 11) {
      Select(n.value, true);
    } else if (n.notifyId == 8) {
      FrameNotify(m_frameId, 7, n.value, 0);
    }
  }

  // A category's holder: passes its header's open state on as 9, a game
  // chosen as 11 and a game pressed twice as 8.
  static u32 CategoryHolderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
    const u32 frame = hdr->frameId;
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg)) {
          if (n->childId == OB_CATEGORY_CHILD_HEADER && n->notifyId == 6)
            FrameNotify(frame, 9, n->value, 0);
          else if (n->childId == OB_CATEGORY_CHILD_GAMES &&
                   n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param) {
            const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
            if (inner->notifyId == 7)
              FrameNotify(frame, 11, inner->value, 0);
            else if (inner->notifyId == 8)
              FrameNotify(frame, 8, inner->value, 0);
          }
        }
        return 0;
      case FRAME_MSG_LAYOUT:
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
          const u32 header = FrameGetChild(frame, OB_CATEGORY_CHILD_HEADER);
          const u32 games = FrameGetChild(frame, OB_CATEGORY_CHILD_GAMES);
          const float hh = CtlMeasuredHeight(header, l->width);
          Place(header, 0, l->height - hh, l->width, hh);
          Place(games, 0, 0, l->width, l->height - hh);
        }
        return FrameCallBaseProc(hdr, msg, param);
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float availWidth, float, float* out) {
          out[0] = availWidth;
          out[1] = CtlMeasuredHeight(FrameGetChild(frame, OB_CATEGORY_CHILD_HEADER), availWidth) +
                   CtlMeasuredHeight(FrameGetChild(frame, OB_CATEGORY_CHILD_GAMES), availWidth);
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  u32 m_selected = 0;
};

// ---- the window -------------------------------------------------------------------

class CObGameSelect : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    FrameCreate(m_frameId, 256, OB_SELECT_CHILD_TEXT, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(TEXT_EXPLAIN)), nullptr);
    FrameCreate(m_frameId, 256, OB_SELECT_CHILD_NO_GAMES, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(TEXT_NO_GAMES)), nullptr);
    const u32 automatic =
        FrameCreate(m_frameId, 0x8300, OB_SELECT_CHILD_AUTO, &UiCtlBtnProc, nullptr, nullptr);
    Label(automatic, TEXT_AUTO);
    const bool on = PrefGetFlag(OB_PREF_AUTO_OBSERVE) != 0;
    FrameSendMessage(automatic, CTLBTN_MSG_SET_CHECKED, FrameMsgValue(on ? 1 : 0), nullptr);
    if (on)
      FrameSetTimer(m_frameId, TIMER_AUTO, float(OB_SELECT_REFRESH_SECONDS));
    const u32 list =
        FrameCreate(m_frameId, 0, OB_SELECT_CHILD_LIST, &ObGameListProc, nullptr, nullptr);
    FrameShow(list, false);
    Label(FrameCreate(m_frameId, 0x20100, OB_SELECT_CHILD_CLOSE, &UiCtlBtnProc, nullptr, nullptr),
          TEXT_CLOSE);
    const u32 observe =
        FrameCreate(m_frameId, 0x20100, OB_SELECT_CHILD_OBSERVE, &UiCtlBtnProc, nullptr, nullptr);
    Label(observe, TEXT_OBSERVE);
    FrameEnable(observe, false);
    FrameRegisterMessage(m_frameId, UI_MSG_OBSERVE_REQUEST_ENDED);
    FrameRegisterMessage(m_frameId, UI_MSG_OBSERVE_GAMES_CHANGED);
    FrameSetTimer(m_frameId, TIMER_REFRESH, float(OB_SELECT_REFRESH_SECONDS));
    MissionCliObserveRefreshGames();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_OBSERVE_GAMES_CHANGED:
        Merge();
        return 0;
      case UI_MSG_OBSERVE_REQUEST_ENDED:
        m_state &= ~STATE_PENDING;
        UpdateObserve();
        return 0;
      case OB_SELECT_MSG_GET_SELECTION:
        if (param)
          *static_cast<u32*>(param) = m_selected;
        return 0;
      case FRAME_MSG_TIMER:
        if (const auto* t = static_cast<const FrameTimerMsg*>(msg)) {
          if (t->timerId == TIMER_REFRESH) {
            MissionCliObserveRefreshGames();
            FrameSetTimer(m_frameId, TIMER_REFRESH, float(OB_SELECT_REFRESH_SECONDS));
          } else if (t->timerId == TIMER_AUTO) {
            AutoPick();
          }
        }
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && FrameGetParent(n->frameId) == m_frameId)
          OnNotify(*n);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Layout(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  static void Label(u32 button, u32 text) {
    const std::u16string label = TextEncode(text);
    FrameSendMessage(button, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(label.c_str()),
                     nullptr);
  }
  std::vector<u32> ListKeys(u32 selector) const {
    std::vector<u32> keys;
    const u32 s = selector;
    FrameSendMessage(Child(OB_SELECT_CHILD_LIST), OB_LIST_MSG_KEYS, const_cast<u32*>(&s), &keys);
    return keys;
  }
  // The new table merged by key: unchanged games keep their place.
  void Merge() {
    std::vector<u32> old = ListKeys(3);
    std::sort(old.begin(), old.end());
    const u32 n = MissionCliObserveGetGameCount();
    std::vector<const ObservableGame*> games;
    for (u32 i = 0; i < n; ++i) {
      const ObservableGame* g = MissionCliObserveGetGame(i);
      if (!g) {
        LogPrintfAnsi(1, "Observe window: game %u of %u is missing", i, n);
        continue;
      }
      games.push_back(g);
    }
    std::sort(games.begin(), games.end(),
              [](const ObservableGame* a, const ObservableGame* b) { return a->key < b->key; });
    const u32 list = Child(OB_SELECT_CHILD_LIST);
    std::vector<u32> now;
    for (const ObservableGame* g : games)
      now.push_back(g->key);
    for (size_t i = 0; i < old.size(); ++i) {
      if (i && old[i] == old[i - 1])
        continue;
      if (!std::binary_search(now.begin(), now.end(), old[i]))
        FrameSendMessage(list, OB_LIST_MSG_REMOVE, FrameMsgValue(old[i]), nullptr);
    }
    for (const ObservableGame* g : games)
      if (!std::binary_search(old.begin(), old.end(), g->key))
        FrameSendMessage(list, OB_LIST_MSG_ADD, const_cast<ObservableGame*>(g), nullptr);
    SyncRotation(false);
    if (m_selected && !MissionCliObserveFindGame(m_selected))
      m_selected = 0;
    if (!m_selected) {
      u32 first = 0;
      FrameSendMessage(list, OB_LIST_MSG_FIRST, nullptr, &first);
      m_selected = first;
    }
    UpdateObserve();
    FrameShow(list, n > 0);
    FrameShow(Child(OB_SELECT_CHILD_NO_GAMES), n == 0);
    FrameInvalidateLayout(m_frameId);
  }
  void SyncRotation(bool skipOnly) {
    ObGameRotationSetSkip(ListKeys(1));
    if (!skipOnly)
      ObGameRotationSync(ListKeys(2));
  }
  void UpdateObserve() {
    FrameEnable(Child(OB_SELECT_CHILD_OBSERVE), m_selected && !(m_state & STATE_PENDING));
  }
  void Observe() {
    if (!m_selected || (m_state & STATE_PENDING))
      return;
    m_state |= STATE_PENDING;
    UpdateObserve();
    MissionCliObserveRequestGame(m_selected);
  }
  void AutoPick() {
    const u32 key = ObGameRotationNext();
    if (key && MissionCliObserveFindGame(key)) {
      m_selected = key;
      Observe();
      return;
    }
    FrameSetTimer(m_frameId, TIMER_AUTO, float(OB_SELECT_REFRESH_SECONDS));
  }
  void OnNotify(const FrameNotifyRecord& n) {
    switch (n.childId) {
      case OB_SELECT_CHILD_LIST:
        if (n.notifyId == 8) {
          if (n.value != m_selected) {
            m_selected = n.value;
            UpdateObserve();
          }
        } else if (n.notifyId == 7) {
          Observe();
        } else if (n.notifyId == 6) {
          SyncRotation(true);
        }
        return;
      case OB_SELECT_CHILD_OBSERVE:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK)
          Observe();
        return;
      case OB_SELECT_CHILD_CLOSE:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK)
          FrameClose(m_frameId);
        return;
      case OB_SELECT_CHILD_AUTO:
        if (n.notifyId == CTLBTN_NOTIFY_CHECKED) {
          PrefSetFlag(OB_PREF_AUTO_OBSERVE, 1);
          FrameSetTimer(m_frameId, TIMER_AUTO, float(OB_SELECT_REFRESH_SECONDS));
        } else if (n.notifyId == CTLBTN_NOTIFY_UNCHECKED) {
          PrefSetFlag(OB_PREF_AUTO_OBSERVE, 0);
          FrameKillTimer(m_frameId, TIMER_AUTO);
        }
        return;
      default:
        return;
    }
  }
  void Layout(float width, float height) {
    float top = height;
    for (u32 child : {OB_SELECT_CHILD_TEXT, OB_SELECT_CHILD_AUTO}) {
      const float h = CtlMeasuredHeight(Child(child), width);
      Place(Child(child), 0, top - h, width, h);
      top -= h + FrameGetLineHeight(m_frameId) / 2;
    }
    float right = width, row = 0;
    for (u32 child : {OB_SELECT_CHILD_CLOSE, OB_SELECT_CHILD_OBSERVE}) {
      float dims[2] = {0, 0};
      const float avail[2] = {width, 0};
      FrameMeasure(dims, Child(child), avail);
      const float w = dims[0] < float(BUTTON_MIN_WIDTH) ? float(BUTTON_MIN_WIDTH) : dims[0];
      Place(Child(child), right - w, 0, w, dims[1]);
      right -= w;
      row = row > dims[1] ? row : dims[1];
    }
    for (u32 child : {OB_SELECT_CHILD_LIST, OB_SELECT_CHILD_NO_GAMES})
      Place(Child(child), 0, row, width, top - row);
  }

  u32 m_state = 0;
  u32 m_selected = 0;
};

}  // namespace obgame_impl

using namespace obgame_impl;

u32 ObGameCategoryOf(const ObservableGame& g) {
  if (g.type == 0) {
    if (g.round >= 1 && g.round <= 24)
      return 0;
    const u32 c = g.round + 10;
    return c < 12 ? c : 12;
  }
  return g.type < 10 ? TYPE_CATEGORY[g.type] : 13;
}

bool ObGameIsSpecialEvent(const ObservableGame& g) {
  return g.round >= 1 && g.round <= 24;
}

u32 ObGameEntryIcon(const ObservableGame& g) {
  if (g.round < sizeof(ROUND_ICON) / sizeof(ROUND_ICON[0]) &&
      ROUND_ICON[g.round] != OB_ENTRY_NO_ICON)
    return ROUND_ICON[g.round];
  const ConstMissionData* record =
      g.mission < MISSIONS_NONE ? ConstMissionGetData(g.mission) : nullptr;
  if (!record) {
    LogPrintfAnsi(1, "Observe list: match %u names mission %u", g.key, g.mission);
    return OB_ENTRY_NO_ICON;
  }
  if (record->type == 3)
    return 0;
  if (record->type == 16)
    return 30;
  if (g.mission == ICON_MISSION_ID)
    return 3;
  if (!record->seriesStage)
    return OB_ENTRY_NO_ICON;
  return record->seriesStage <= 6 ? 1 : 2;
}

u32 ObCategoryGetPref(u32 category) {
  return category < CATEGORY_MAPPED_TERM ? CATEGORY_PREF_FIRST + category : 0;
}

u32 ObGameSelectProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CObGameSelect>(hdr, msg, param);
}
u32 ObGameListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CObGameList>(hdr, msg, param);
}
u32 ObGameCardProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CObGameCard>(hdr, msg, param);
}
