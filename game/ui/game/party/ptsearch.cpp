// The party search window and its parties page (see ptsearch.h).
#include "game/ui/game/party/ptsearch.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/chat/chatfilter.h"
#include "game/const/const.h"
#include "game/lang/lang.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uitip.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/gmagentname.h"
#include "game/ui/game/party/ptroster.h"
#include "game/ui/game/party/ptutil.h"
#include "game/uimsg/uimsg.h"

namespace ptsearch_impl {

constexpr u32 BUTTON_STYLES = 0x20100;
constexpr u32 CHECK_STYLES = 0x8100;
constexpr u32 TEXT_STYLES = 0x100;
constexpr u32 LINE_HEIGHT = 24;
constexpr u32 LEADER_WIDTH = 200;
constexpr u32 SIZE_COLUMN_WIDTH = 50;
constexpr u32 DISTRICT_WIDTH = 60;
constexpr u32 COLUMN_GAP = 2;
constexpr u32 LINE_INSET = 4;
// The line's icon of a pending request: cells of 32 x 16 in art file 265576
// (they asked, the own party asked, both).
constexpr u32 ICON_ART = 265576;
constexpr Coord2u ICON_CELL = {32, 16}, ICON_ART_DIMS = {128, 16};
constexpr u32 ICON_CELLS = 3;
constexpr u32 ICON_WIDTH = 32;
// Where the leader column starts: after the icon and a gap.
constexpr u32 LEADER_LEFT = LINE_INSET + ICON_WIDTH + COLUMN_GAP;
HFrameImageList s_icons = nullptr;
// The card: its leader's text style, its lines measured at their own
// width (left, top, stacked) and placed across it (top, filling, stacked);
// hung from the line's lower left corner to the left, or from its lower
// right corner to the right.
constexpr u32 CARD_LEADER_TEXT_STYLE = 8;
constexpr u32 CARD_MEASURE = 0x114;
constexpr u32 CARD_PLACE = 0x130;
constexpr u32 CARD_POINT_RIGHT = 3, CARD_ALIGN_RIGHT = 12;
constexpr u32 CARD_POINT_LEFT = 5, CARD_ALIGN_LEFT = 10;
constexpr u32 BUTTON_MIN_WIDTH = 100;
constexpr u32 DESC_WIDTH = 400;
constexpr u32 TYPE_LIST_WIDTH = 120;
constexpr u32 CATEGORY_NONE = 5;
constexpr u32 MAP_TYPE_NO_PARTIES = 4;
constexpr u32 COLOR_SELECTED = 0xFFFFEAB8;
constexpr u32 COLOR_SELECTED_OWN = 0xFFB4B4B4;
constexpr u32 COLOR_NORMAL = 0xFFF0F0F0;
constexpr u32 COLOR_NORMAL_OWN = 0xFFA0A0A0;
constexpr u32 CATEGORY_PREFS[PT_SEARCH_TYPES] = {39, 40, 41, 42, 38};
// Texts.
constexpr u32 TEXT_HEADER = 52135;
constexpr u32 TEXT_HEADER_HEROES = 57769;
constexpr u32 TEXT_HEADER_HENCHMEN = 57766;
constexpr u32 TEXT_HEADER_LEADERS_HENCHMEN = 57767;
constexpr u32 MAP_FLAG_NO_HEROES = 0x4000000;
constexpr u32 TEXT_LANGUAGES = 57829;
constexpr u32 TEXT_ADVERTISE = 53637;
constexpr u32 TEXT_LEADERS_PARTY = 57318;
constexpr u32 TEXT_ADVERTISED = 57317;
constexpr u32 TEXT_ADVERTISED_NO_TEXT = 57764;
constexpr u32 TEXT_PAGES[PT_SEARCH_LISTS] = {52140, 52139, 52138};
constexpr u32 TEXT_HINT = 57316;
constexpr u32 TEXT_LABEL = 57884;
constexpr u32 TEXT_LABEL_FILTERED = 57885;
constexpr u32 TEXT_MEMBER_LINE = 1222;
constexpr u32 TEXT_DISTRICT[2][2] = {{57761, 52269}, {57762, 52270}};  // [same][languages?0:1]
// By row (room in the party: some, exactly, none) and column (no second
// size, the card's and the line's with one).
constexpr u32 TEXT_SIZE[3][3] = {
    {52271, 57787, 57788}, {52272, 57789, 57790}, {52273, 57791, 57792}};
// The card's sentence of the pending requests, by pending flags.
constexpr u32 TEXT_PENDING[4] = {0, 57770, 57771, 57772};
// The card's wrappers of the district, size and description lines.
constexpr u32 TEXT_CARD_DISTRICT = 57776;
constexpr u32 TEXT_CARD_SIZE = 57778;
constexpr u32 TEXT_CARD_DESCRIPTION = 57775;
constexpr u32 TEXT_DESC_OWN = 64898;
constexpr u32 TEXT_DESC_OTHER = 64056;
constexpr u32 TEXT_LITERAL = 8;
constexpr u32 TEXT_COLUMNS[4] = {47766, 47767, 47768, 47769};
// Opens the chat window's whisper tab to the name in the payload.
constexpr u32 UI_MSG_WHISPER_TO = 0x10000090;
struct ButtonDef {
  u32 child, text;
};
constexpr ButtonDef BUTTONS[] = {{PT_SEARCH_CHILD_ACCEPT, 1219},  {PT_SEARCH_CHILD_HIRE, 57765},
                                 {PT_SEARCH_CHILD_ADD_HERO, 57768}, {PT_SEARCH_CHILD_DECLINE, 1220},
                                 {PT_SEARCH_CHILD_CLOSE, 40},       {PT_SEARCH_CHILD_JOIN, 1210},
                                 {PT_SEARCH_CHILD_REMOVE, 1209},    {PT_SEARCH_CHILD_WITHDRAW, 1211},
                                 {PT_SEARCH_CHILD_WHISPER, 39926},  {PT_SEARCH_CHILD_REPORT, 77606}};

const PartySearchEntry* Entry(u32 id) {
  return id ? PartyCliSearchGetEntry(id) : nullptr;
}
bool InParty() {
  return PartyCliIsLeader();
}
u32 OwnId() {
  return PartyCliSearchGetOwnEntry();
}
// Parties are possible on the current mission: not type 4, not a party
// or a player limit of one.
bool PartiesPossible() {
  const ConstMissionData* record = PtCurrentMission();
  return record && record->type != MAP_TYPE_NO_PARTIES && record->partySize != 1 &&
         record->playerLimit != 1;
}
std::u16string Literal(const char16_t* text, size_t chars) {
  return TextLiteral(text, chars);
}
void SetText(u32 frame, const std::u16string& coded) {
  FrameSendMessage(frame, CTLTEXT_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded.c_str()), nullptr);
}
void SetMlText(u32 frame, const std::u16string& coded) {
  CtlTextMlSetCodedText(frame, coded.c_str());
}
void Place(u32 frame, float x, float y, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, y}, size[2] = {w > 0 ? w : 0, h > 0 ? h : 0};
  FrameSetRect(frame, pos, size);
}
// FRAME_MSG_MEASURE of a one-line row: as wide as offered, a line high.
u32 MeasureLine(void* msg) {
  return CtlMeasureRow(msg, float(LINE_HEIGHT));
}
u32 PendingOf(u32 id) {
  return (PartyCliSearchIsJoinPending(id) ? PT_SEARCH_PENDING_JOIN : 0) |
         (PartyCliSearchIsInvitePending(id) ? PT_SEARCH_PENDING_INVITE : 0);
}

// ---- searched party entry: the list line and its card ---------------------------

// The entry's texts: borders of 2 above and below.
u32 PtSearchPartyBorderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_BORDERS) {
    if (auto* b = static_cast<float*>(param)) {
      b[0] = b[2] = 0;
      b[1] = b[3] = 2;
    }
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class CPtSearchParty : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    if (createParam)
      std::memcpy(&m_id, createParam, 4);
    m_card = FrameTestStyles(m_frameId, PT_SEARCH_PARTY_STYLE_CARD) != 0;
    if (m_card) {
      FrameAddClass(m_frameId, &UiCtlTipProc, 0);
    } else {
      FrameCreate(m_frameId, 0, PT_SEARCH_PARTY_CHILD_ICON, &CtlImageListProc, nullptr, nullptr);
      const u32 highlight = FrameCreate(m_frameId, 0, PT_SEARCH_PARTY_CHILD_HIGHLIGHT,
                                        &GmCtlSelectionProc, nullptr, nullptr);
      FrameSetLayer(highlight, -1);
    }
    const u32 leader = FrameCreate(m_frameId, 0x80300, PT_SEARCH_PARTY_CHILD_LEADER,
                                   &CtlTextProc, const_cast<char16_t*>(u""), nullptr);
    if (m_card) {
      FrameSetTextStyle(leader, CARD_LEADER_TEXT_STYLE);
      FrameCreate(m_frameId, 0x300, PT_SEARCH_PARTY_CHILD_PENDING, &CtlTextProc,
                  const_cast<char16_t*>(u""), nullptr);
    }
    for (u32 child : {PT_SEARCH_PARTY_CHILD_SIZE, PT_SEARCH_PARTY_CHILD_DISTRICT})
      FrameCreate(m_frameId, 0x2300, child, &CtlTextMlProc, const_cast<char16_t*>(u""), nullptr);
    const u32 description =
        FrameCreate(m_frameId, m_card ? 0x300 : 0x2300, PT_SEARCH_PARTY_CHILD_DESCRIPTION,
                    &CtlTextMlProc, const_cast<char16_t*>(u""), nullptr);
    // The texts keep 2 above and below and leave the pointer to the entry.
    for (u32 child = PT_SEARCH_PARTY_CHILD_LEADER; child <= PT_SEARCH_PARTY_CHILD_DESCRIPTION;
         ++child)
      if (const u32 text = Child(child)) {
        FrameAddClass(text, &PtSearchPartyBorderProc, 0);
        FrameSetMouseFlags(text, 0, u32(-1));
      }
    if (m_card) {
      // The card's words pass the chat filter as they decode, again when
      // the filter changes.
      FrameSendMessage(description, CTL_TEXTML_MSG_SET_EDIT_OPTION, FrameMsgValue(1), nullptr);
      FrameRegisterMessage(m_frameId, UI_MSG_CHAT_LOG_REFRESH);
    }
    m_pending = PendingOf(m_id);
    Refill();
    ShowPending();
    if (!m_card)
      AttachCard();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case 70:
      case 71:
        m_selected = hdr->msgId == 71;
        Colours();
        return 0;
      case 72:
        SizeLine();
        return 0;
      case 73:
        Colours();
        return 0;
      case 74:
        Refill();
        return 0;
      case 75:
        if (msg) {
          u32 w[3];
          std::memcpy(w, msg, sizeof w);
          m_pending = (m_pending & ~w[2]) | w[1];
          ShowPending();
        }
        AttachCard();
        return 0;
      case 76: {
        const u32 mask = FrameMsgValueOf(msg);
        if (!mask)
          Refill();
        if (mask & 1)
          SizeLine();
        if (mask & 2)
          DescriptionLine();
        AttachCard();
        return 0;
      }
      case PT_SEARCH_PARTY_MSG_GET_PENDING:
        if (param)
          *static_cast<u32*>(param) = m_pending;
        return 0;
      case UI_MSG_CHAT_LOG_REFRESH:
        FrameSendMessage(Child(PT_SEARCH_PARTY_CHILD_DESCRIPTION), CTL_TEXTML_MSG_REDECODE,
                         nullptr, nullptr);
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->childId == PT_SEARCH_PARTY_CHILD_DESCRIPTION &&
            n->notifyId == CTL_TEXTML_NOTIFY_EDIT && n->param) {
          auto* decoded = reinterpret_cast<TArray<char16_t>*>(n->param);
          if (decoded->Count())
            ChatFilterText(decoded->Ptr(), PrefGetChatFilter());
          return 0;
        }
        break;
      case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = static_cast<const FrameMouseMsg*>(msg);
        FrameNotify(m_frameId, m && m->doubleClick ? 8 : 7, m_id, 0);
        return 0;
      }
      case FRAME_MSG_MOUSE_OVER:
        if (const u32 highlight = Child(PT_SEARCH_PARTY_CHILD_HIGHLIGHT))
          FrameSendMessage(highlight, GM_CTL_SELECTION_MSG_HOVER, msg, nullptr);
        return FrameCallBaseProc(hdr, msg, param);
      case FRAME_MSG_PLACED: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (!m_card)
          PlaceCard();
        return result;
      }
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) {
          if (m_card) {
            CtlColumn column = {true, {0, 0, w, h}};
            CardColumn(column);
          } else {
            Layout(w, h);
          }
        });
      case FRAME_MSG_MEASURE:
        if (!m_card)
          return MeasureLine(msg);
        return CtlMeasureWith(msg, [&](float availWidth, float availHeight, float* out) {
          CtlColumn column = {false, {0, 0, std::min(UI_TIP_WIDTH, availWidth), availHeight}};
          CardColumn(column);
          out[0] = column.occupied[0];
          out[1] = column.occupied[1];
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  bool IsOwn() const { return m_id == OwnId(); }
  void Refill() {
    const PartySearchEntry* e = Entry(m_id);
    if (!e) {
      LogPrintfAnsi(1, "Party search: entry %u is gone", m_id);
      return;
    }
    SetText(Child(PT_SEARCH_PARTY_CHILD_LEADER), PtSearchLeaderText(*e));
    SizeLine();
    SetMlText(Child(PT_SEARCH_PARTY_CHILD_DISTRICT), PtSearchDistrictText(*e, m_card));
    DescriptionLine();
    Colours();
  }
  void SizeLine() {
    if (const PartySearchEntry* e = Entry(m_id))
      SetMlText(Child(PT_SEARCH_PARTY_CHILD_SIZE), PtSearchSizeText(*e, m_card));
  }
  void DescriptionLine() {
    const PartySearchEntry* e = Entry(m_id);
    const u32 line = Child(PT_SEARCH_PARTY_CHILD_DESCRIPTION);
    if (!e)
      return;
    const bool shown = e->text1[0] || (e->f & 1);
    FrameShow(line, shown);
    if (shown)
      SetMlText(line, PtSearchDescriptionText(*e, m_card));
  }
  void Colours() {
    if (m_card)
      return;
    const bool own = IsOwn();
    const u32 colour = m_selected ? (own ? COLOR_SELECTED_OWN : COLOR_SELECTED)
                                  : (own ? COLOR_NORMAL_OWN : COLOR_NORMAL);
    FrameSendMessage(Child(PT_SEARCH_PARTY_CHILD_LEADER), CTLTEXT_MSG_SET_COLOR,
                     const_cast<u32*>(&colour), nullptr);
    for (u32 child : {PT_SEARCH_PARTY_CHILD_SIZE, PT_SEARCH_PARTY_CHILD_DISTRICT,
                      PT_SEARCH_PARTY_CHILD_DESCRIPTION})
      FrameSendMessage(Child(child), CTL_TEXTML_MSG_SET_TEXT_COLOR, const_cast<u32*>(&colour),
                       nullptr);
    FrameSendMessage(Child(PT_SEARCH_PARTY_CHILD_HIGHLIGHT), GM_CTL_SELECTION_MSG_SELECTED,
                     FrameMsgValue(m_selected ? 1 : 0), nullptr);
  }
  // The pending requests: the line's icon, the card's sentence naming the
  // leader; hidden when there is none.
  void ShowPending() {
    const u32 frame = Child(m_card ? PT_SEARCH_PARTY_CHILD_PENDING : PT_SEARCH_PARTY_CHILD_ICON);
    const u32 pending = m_pending & (PT_SEARCH_PENDING_JOIN | PT_SEARCH_PENDING_INVITE);
    FrameShow(frame, pending != 0);
    if (!pending)
      return;
    if (!m_card) {
      const u32 cell = (pending & PT_SEARCH_PENDING_JOIN)
                           ? ((pending & PT_SEARCH_PENDING_INVITE) ? 2 : 0)
                           : 1;
      CtlImageListSetList(frame, s_icons, cell);
    } else if (const PartySearchEntry* e = Entry(m_id)) {
      SetText(frame, TextEncodeParams(TEXT_PENDING[pending], TEXT_PARAM_STR1,
                                      Literal(e->text2, std::size(e->text2)).c_str()));
    }
  }
  // The card (this procedure with the card style) shows the entry as the
  // party client has it when the card is made: attached again, a card on
  // show is made anew.
  void AttachCard() {
    if (!m_card)
      FrameSetTooltip(m_frameId, PT_SEARCH_PARTY_STYLE_CARD, &PtSearchPartyProc, &m_id,
                      sizeof m_id);
  }
  // The card hangs below the line, on the side of the screen's wider half.
  void PlaceCard() {
    float rect[4] = {0, 0, 0, 0}, screen[2] = {0, 0};
    FrameGetRect(rect, m_frameId);
    FrameGetScreenDims(screen);
    const bool right = (rect[0] + rect[2]) / 2 > screen[0] / 2;
    const float offset[2] = {0, 0};
    FrameSetTooltipRect(m_frameId, right ? CARD_POINT_RIGHT : CARD_POINT_LEFT,
                        right ? CARD_ALIGN_RIGHT : CARD_ALIGN_LEFT, offset);
  }
  void Layout(float width, float height) {
    Place(Child(PT_SEARCH_PARTY_CHILD_HIGHLIGHT), 0, 2, width, height - 4);
    const float y = 2, h = height - 4;
    Place(Child(PT_SEARCH_PARTY_CHILD_ICON), float(LINE_INSET),
          y + (h - float(ICON_CELL.y)) / 2, float(ICON_WIDTH), float(ICON_CELL.y));
    float x = float(LEADER_LEFT);
    Place(Child(PT_SEARCH_PARTY_CHILD_LEADER), x, y, float(LEADER_WIDTH), h);
    x += float(LEADER_WIDTH + COLUMN_GAP);
    Place(Child(PT_SEARCH_PARTY_CHILD_SIZE), x, y, float(SIZE_COLUMN_WIDTH), h);
    x += float(SIZE_COLUMN_WIDTH + COLUMN_GAP);
    Place(Child(PT_SEARCH_PARTY_CHILD_DISTRICT), x, y, float(DISTRICT_WIDTH), h);
    x += float(DISTRICT_WIDTH + COLUMN_GAP);
    Place(Child(PT_SEARCH_PARTY_CHILD_DESCRIPTION), x, y, width - x - float(LINE_INSET), h);
  }
  // The card's column: the leader and the request, a line's gap, then the
  // size, the district and the words; each measured at its own width and
  // placed across the card.
  void CardColumn(CtlColumn& column) {
    const u32 flags = column.apply ? CARD_PLACE : CARD_MEASURE;
    column.Place(Child(PT_SEARCH_PARTY_CHILD_LEADER), flags);
    column.Place(Child(PT_SEARCH_PARTY_CHILD_PENDING), flags);
    column.Inset(FrameGetLineHeight(m_frameId));
    for (u32 child : {PT_SEARCH_PARTY_CHILD_SIZE, PT_SEARCH_PARTY_CHILD_DISTRICT,
                      PT_SEARCH_PARTY_CHILD_DESCRIPTION})
      column.Place(Child(child), flags);
  }

  u32 m_id = 0;
  u32 m_pending = 0;
  bool m_selected = false;
  bool m_card = false;
};

// ---- category -------------------------------------------------------------------

u32 SortLines(u32 frameA, u32 frameB) {
  return PtSearchCategoryCompare(FrameGetChildId(frameA), FrameGetChildId(frameB)) ? 1 : 0;
}

class CPtSearchCategory : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    if (createParam)
      std::memcpy(&m_type, createParam, 4);
    m_own = OwnId();
    const u32 header = FrameCreate(m_frameId, 0x300, PT_SEARCH_CATEGORY_CHILD_HEADER,
                                   &UiCtlGroupHeaderProc, nullptr, nullptr);
    const u32 list = FrameCreate(m_frameId, 0x4200, PT_SEARCH_CATEGORY_CHILD_LIST,
                                 &CtlFrameListProc, nullptr, nullptr);
    const bool collapsed = PrefGetFlag(PtSearchCategoryPref(m_type)) != 0;
    FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(collapsed ? 0 : 1),
                     nullptr);
    FrameShow(list, !collapsed);
    Label();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    const u32 id = hdr->msgId;
    switch (id) {
      case PT_SEARCH_CATEGORY_MSG_ADD:
      case 71:
        Add(FrameMsgValueOf(msg));
        if (id == PT_SEARCH_CATEGORY_MSG_ADD)
          Label();
        return 0;
      case PT_SEARCH_CATEGORY_MSG_OWN: {
        const u32 own = FrameMsgValueOf(msg);
        for (u32 line : Lines()) {
          const u32 clear[3] = {FrameGetChildId(line), 0, 3};
          FrameSendMessage(line, 75, const_cast<u32*>(clear), nullptr);
        }
        m_own = own;
        for (u32 line : Lines()) {
          FrameSendMessage(line, 73, nullptr, nullptr);
          FrameSendMessage(line, 74, nullptr, nullptr);
        }
        Label();
        return 0;
      }
      case 73:
        for (u32 line : Lines())
          FrameSendMessage(line, 72, msg, nullptr);
        return 0;
      case 74:
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_SET_SORT,
                         reinterpret_cast<void*>(&SortLines), nullptr);
        return 0;
      case PT_SEARCH_CATEGORY_MSG_UNFILTERED:
        if (param)
          *static_cast<u32*>(param) = m_unfiltered;
        return 0;
      case PT_SEARCH_CATEGORY_MSG_TOTAL:
        if (param)
          *static_cast<u32*>(param) = m_total;
        return 0;
      case PT_SEARCH_CATEGORY_MSG_REMOVE: {
        const bool removed = Remove(FrameMsgValueOf(msg));
        if (param)
          *static_cast<u32*>(param) = removed ? 1 : 0;
        return 0;
      }
      case PT_SEARCH_CATEGORY_MSG_FIRST: {
        u32 frame = 0, code = 0;
        CtlFrameListGetRelativeShownItem(List(), CTL_FRAMELIST_FIRST, 0, &frame, &code);
        if (frame)
          Select(code);
        if (param)
          *static_cast<u32*>(param) = frame ? code : 0;
        return 0;
      }
      case PT_SEARCH_CATEGORY_MSG_PENDING:
        if (msg) {
          u32 w[3];
          std::memcpy(w, msg, sizeof w);
          if (const u32 line = Line(w[0])) {
            FrameSendMessage(line, 75, msg, nullptr);
            FrameSendMessage(List(), CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(w[0]), nullptr);
            Refilter();
          }
        }
        return 0;
      case PT_SEARCH_CATEGORY_MSG_SELECT:
        Select(FrameMsgValueOf(msg));
        return 0;
      case PT_SEARCH_CATEGORY_MSG_REFRESH:
        for (u32 line : Lines())
          FrameSendMessage(line, 76, msg, nullptr);
        return 0;
      case PT_SEARCH_CATEGORY_MSG_REFILTER:
        Refilter();
        return 0;
      case PT_SEARCH_CATEGORY_MSG_CHANGE: {
        u32 w[2] = {0, 0};
        if (msg)
          std::memcpy(w, msg, sizeof w);
        const u32 line = Line(w[0]);
        if (line)
          FrameSendMessage(line, 76, FrameMsgValue(w[1]), nullptr);
        if (param)
          *static_cast<u32*>(param) = line ? 1 : 0;
        return 0;
      }
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
          OnNotify(*n);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          const float hh = CtlMeasuredHeight(Header(), width);
          Place(Header(), 0, height - hh, width, hh);
          Place(List(), 0, 0, width, height - hh);
        });
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float availWidth, float, float* out) {
          out[0] = availWidth;
          out[1] = CtlMeasuredHeight(Header(), availWidth) +
                   (FrameIsShown(List()) ? float(LINE_HEIGHT) * float(m_unfiltered) : 0);
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Header() const { return FrameGetChild(m_frameId, PT_SEARCH_CATEGORY_CHILD_HEADER); }
  u32 List() const { return FrameGetChild(m_frameId, PT_SEARCH_CATEGORY_CHILD_LIST); }
  u32 Line(u32 id) const { return id ? CtlFrameListGetItemFrameId(List(), id) : 0; }
  std::vector<u32> Lines() const {
    std::vector<u32> out;
    const u32 list = List();
    for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
      out.push_back(c);
    return out;
  }
  void Add(u32 id) {
    if (!Entry(id) || Line(id)) {
      LogPrintfAnsi(1, "Party search: entry %u missing or listed twice", id);
      return;
    }
    const u32 line = CtlFrameListAddItem(List(), 0, id, &PtSearchPartyProc, &id);
    if (!line)
      return;
    ++m_total;
    const bool filtered = PtSearchCategoryIsFiltered(id);
    CtlFrameListShowItem(List(), id, !filtered);
    if (!filtered)
      ++m_unfiltered;
  }
  bool Remove(u32 id) {
    const u32 line = Line(id);
    if (!line)
      return false;
    const bool shown = FrameIsShown(line);
    if (m_selected == id)
      m_selected = 0;
    FrameSendMessage(List(), CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(id), nullptr);
    if (m_total)
      --m_total;
    if (shown && m_unfiltered)
      --m_unfiltered;
    Label();
    return true;
  }
  void Select(u32 id) {
    if (const u32 old = Line(m_selected))
      FrameSendMessage(old, 70, nullptr, nullptr);
    m_selected = Line(id) ? id : 0;
    if (const u32 line = Line(m_selected))
      FrameSendMessage(line, 71, nullptr, nullptr);
  }
  void Refilter() {
    m_unfiltered = 0;
    for (u32 line : Lines()) {
      const u32 id = FrameGetChildId(line);
      const bool filtered = PtSearchCategoryIsFiltered(id);
      CtlFrameListShowItem(List(), id, !filtered);
      m_unfiltered += filtered ? 0 : 1;
    }
    Label();
  }
  void Label() {
    const std::u16string type = TextEncode(PtSearchTypeText(m_type));
    const std::u16string label =
        m_unfiltered != m_total
            ? TextEncodeParams(TEXT_LABEL_FILTERED, TEXT_PARAM_CODED1, type.c_str(), TEXT_PARAM_NUM1,
                               m_unfiltered, TEXT_PARAM_NUM1 + 1, m_total)
            : TextEncodeParams(TEXT_LABEL, TEXT_PARAM_CODED1, type.c_str(), TEXT_PARAM_NUM1, m_total);
    FrameSendMessage(Header(), UI_GROUP_HEADER_MSG_SET_NAME, const_cast<char16_t*>(label.c_str()),
                     nullptr);
    FrameInvalidateLayout(m_frameId);
  }
  void OnNotify(const FrameNotifyRecord& n) {
    if (n.childId == PT_SEARCH_CATEGORY_CHILD_HEADER && n.notifyId == 6) {
      PrefSetFlag(PtSearchCategoryPref(m_type), n.value ? 0 : 1);
      FrameShow(List(), n.value != 0);
      FrameInvalidateLayout(FrameGetParent(m_frameId));
      return;
    }
    if (n.childId == PT_SEARCH_CATEGORY_CHILD_LIST && n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM &&
        n.param) {
      const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n.param);
      if (inner->notifyId == 7)
        FrameNotify(m_frameId, 7, inner->value, 0);
      else if (inner->notifyId == 8)
        FrameNotify(m_frameId, 6, inner->value, 0);
    }
  }

  u32 m_type = 0, m_own = 0, m_total = 0, m_unfiltered = 0, m_selected = 0;
};

// ---- parties page -----------------------------------------------------------------

class CPtSearchPartyList : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    FrameCreate(m_frameId, 0x100, PT_SEARCH_PARTIES_CHILD_HEADER, &CPtSearchPartyList::HeaderProc,
                nullptr, nullptr);
    for (u32 i = 0; i < PT_SEARCH_TYPES; ++i) {
      const u32 type = PtSearchTypeByIndex(i);
      const u32 c = FrameCreate(m_frameId, 0x100, PT_SEARCH_PARTIES_CHILD_CATEGORY + type,
                                &PtSearchCategoryProc, const_cast<u32*>(&type), nullptr);
      FrameShow(c, false);
    }
    u32 cursor = 0;
    while (const PartySearchEntry* e = PartyCliSearchEnumEntries(&cursor))
      AddEntry(*e);
    for (u32 type = 0; type < PT_SEARCH_TYPES; ++type)
      FrameSendMessage(Category(type), 74, nullptr, nullptr);
    // The categories with something to show are shown before the first
    // shown line is chosen.
    ShowCategories();
    for (u32 type = 0; type < PT_SEARCH_TYPES && !m_selected; ++type) {
      u32 first = 0;
      if (FrameIsShown(Category(type)))
        FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_FIRST, nullptr, &first);
      if (first) {
        m_selected = first;
        m_category = type;
      }
    }
    for (u32 msgId : {UI_MSG_PARTY_SEARCH_ADD, UI_MSG_PARTY_SEARCH_OWN,
                      UI_MSG_PARTY_SEARCH_INCOMING, UI_MSG_PARTY_SEARCH_REQUEST_END,
                      UI_MSG_PARTY_SEARCH_OUTGOING, UI_MSG_PARTY_SEARCH_REMOVE,
                      UI_MSG_PARTY_SEARCH_CHANGE})
      FrameRegisterMessage(m_frameId, msgId);
    ShowCategories();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_PARTY_SEARCH_ADD:
        if (const auto* m = static_cast<const UiMsgRecord*>(msg); m && m->record)
          AddEntry(*static_cast<const PartySearchEntry*>(m->record));
        ShowCategories();
        return 0;
      case UI_MSG_PARTY_SEARCH_OWN:
        for (u32 type = 0; type < PT_SEARCH_TYPES; ++type) {
          FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_OWN,
                           msg ? FrameMsgValue(PtMsgWord(msg, 0)) : nullptr, nullptr);
          FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_REFILTER, nullptr, nullptr);
        }
        ShowCategories();
        return 0;
      case UI_MSG_PARTY_SEARCH_REMOVE:
        if (msg) {
          const u32 id = PtMsgWord(msg, 0);
          for (u32 type = 0; type < PT_SEARCH_TYPES; ++type) {
            u32 removed = 0;
            FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_REMOVE, FrameMsgValue(id),
                             &removed);
            if (removed)
              break;
          }
          if (id == m_selected) {
            m_selected = 0;
            m_category = CATEGORY_NONE;
            FrameNotify(m_frameId, PT_SEARCH_LIST_NOTIFY_SELECT, 0, 0);
          }
        }
        ShowCategories();
        return 0;
      case UI_MSG_PARTY_SEARCH_CHANGE:
        if (const auto* m = static_cast<const UiMsgPartySearchChange*>(msg); m && m->entry)
          OnChange(*static_cast<const PartySearchEntry*>(m->entry), m->changes);
        ShowCategories();
        return 0;
      case UI_MSG_PARTY_SEARCH_INCOMING:
      case UI_MSG_PARTY_SEARCH_OUTGOING:
      case UI_MSG_PARTY_SEARCH_REQUEST_END:
        if (msg) {
          const u32 id = PtMsgWord(msg, 0);
          const u32 set = hdr->msgId == UI_MSG_PARTY_SEARCH_INCOMING   ? PT_SEARCH_PENDING_JOIN
                          : hdr->msgId == UI_MSG_PARTY_SEARCH_OUTGOING ? PT_SEARCH_PENDING_INVITE
                                                                       : 0;
          const u32 clear = set ? 0 : PT_SEARCH_PENDING_JOIN | PT_SEARCH_PENDING_INVITE;
          if (const PartySearchEntry* e = Entry(id); e && e->e < PT_SEARCH_TYPES) {
            const u32 w[3] = {id, set, clear};
            FrameSendMessage(Category(e->e), PT_SEARCH_CATEGORY_MSG_PENDING, const_cast<u32*>(w),
                             nullptr);
          }
        }
        ShowCategories();
        return 0;
      case PT_SEARCH_LIST_MSG_GET_SELECTION:
        if (param)
          *static_cast<u32*>(param) = m_selected;
        return 0;
      case PT_SEARCH_LIST_MSG_COUNT:
        for (u32 type = 0; type < PT_SEARCH_TYPES; ++type)
          FrameSendMessage(Category(type), 73, msg, nullptr);
        return 0;
      case PT_SEARCH_LIST_MSG_REFILTER:
        for (u32 type = 0; type < PT_SEARCH_TYPES; ++type)
          FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_REFILTER, nullptr, nullptr);
        ShowCategories();
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->childId >= PT_SEARCH_PARTIES_CHILD_CATEGORY &&
            n->childId < PT_SEARCH_PARTIES_CHILD_CATEGORY + PT_SEARCH_TYPES) {
          if (n->notifyId == 7)
            Select(n->childId - PT_SEARCH_PARTIES_CHILD_CATEGORY, n->value, true);
          else if (n->notifyId == 6)
            FrameNotify(m_frameId, PT_SEARCH_LIST_NOTIFY_DOUBLE, n->value, 0);
        }
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          float y = height;
          for (u32 child : Stacked()) {
            const float h = CtlMeasuredHeight(child, width);
            Place(child, 0, y - h, width, h);
            y -= h;
          }
        });
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float availWidth, float, float* out) {
          float h = 0;
          for (u32 child : Stacked())
            h += CtlMeasuredHeight(child, availWidth);
          out[0] = availWidth;
          out[1] = h;
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  // The column heads over the lines' leader, size, district and
  // description columns.
  static u32 HeaderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
    const u32 frame = hdr->frameId;
    switch (hdr->msgId) {
      case FRAME_MSG_CREATE:
        for (u32 i = 0; i < 4; ++i)
          FrameCreate(frame, 0x300, i + 1, &CtlTextProc,
                      const_cast<char16_t*>(TextEncode(TEXT_COLUMNS[i])), nullptr);
        return FrameCallBaseProc(hdr, msg, param);
      case FRAME_MSG_LAYOUT:
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
          const float x[5] = {float(LEADER_LEFT), float(LEADER_LEFT + LEADER_WIDTH + COLUMN_GAP),
                              float(LEADER_LEFT + LEADER_WIDTH + SIZE_COLUMN_WIDTH + 2 * COLUMN_GAP),
                              float(LEADER_LEFT + LEADER_WIDTH + SIZE_COLUMN_WIDTH + DISTRICT_WIDTH +
                                    3 * COLUMN_GAP),
                              l->width};
          for (u32 i = 0; i < 4; ++i)
            Place(FrameGetChild(frame, i + 1), x[i], 0, x[i + 1] - x[i], l->height);
        }
        return FrameCallBaseProc(hdr, msg, param);
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float availWidth, float, float* out) {
          out[0] = availWidth;
          out[1] = CtlMeasuredHeight(FrameGetChild(frame, 1), availWidth) + 6;
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Category(u32 type) const {
    return type < PT_SEARCH_TYPES ? FrameGetChild(m_frameId, PT_SEARCH_PARTIES_CHILD_CATEGORY + type)
                                  : 0;
  }
  std::vector<u32> Stacked() const {
    std::vector<u32> out{FrameGetChild(m_frameId, PT_SEARCH_PARTIES_CHILD_HEADER)};
    for (u32 i = 0; i < PT_SEARCH_TYPES; ++i)
      out.push_back(Category(PtSearchTypeByIndex(i)));
    return out;
  }
  void AddEntry(const PartySearchEntry& e) {
    if (e.e >= PT_SEARCH_TYPES) {
      LogPrintfAnsi(1, "Party search: entry %u of type %u has no category", e.index, e.e);
      return;
    }
    FrameSendMessage(Category(e.e), PT_SEARCH_CATEGORY_MSG_ADD, FrameMsgValue(e.index), nullptr);
  }
  void OnChange(const PartySearchEntry& e, u32 mask) {
    u32 found = 0;
    if (e.e < PT_SEARCH_TYPES) {
      const u32 w[2] = {e.index, mask};
      FrameSendMessage(Category(e.e), PT_SEARCH_CATEGORY_MSG_CHANGE, const_cast<u32*>(w), &found);
    }
    const bool own = e.index == OwnId();
    if (!found || (own && (mask & 4))) {
      for (u32 type = 0; type < PT_SEARCH_TYPES; ++type) {
        u32 removed = 0;
        FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_REMOVE, FrameMsgValue(e.index),
                         &removed);
      }
      AddEntry(e);
      if (e.index == m_selected && e.e < PT_SEARCH_TYPES)
        Select(e.e, e.index, false);
    }
    if (own && (mask & 2))
      for (u32 type = 0; type < PT_SEARCH_TYPES; ++type)
        FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_REFRESH, FrameMsgValue(2), nullptr);
  }
  void Select(u32 category, u32 id, bool notify) {
    FrameSendMessage(Category(category), PT_SEARCH_CATEGORY_MSG_SELECT, FrameMsgValue(id), nullptr);
    if (m_category != category && m_category < PT_SEARCH_TYPES)
      FrameSendMessage(Category(m_category), PT_SEARCH_CATEGORY_MSG_SELECT, FrameMsgValue(0),
                       nullptr);
    m_category = category;
    m_selected = id;
    if (notify)
      FrameNotify(m_frameId, PT_SEARCH_LIST_NOTIFY_SELECT, id, 0);
  }
  void ShowCategories() {
    for (u32 type = 0; type < PT_SEARCH_TYPES; ++type) {
      u32 unfiltered = 0;
      FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_UNFILTERED, nullptr, &unfiltered);
      FrameShow(Category(type), unfiltered != 0);
    }
    FrameInvalidateLayout(m_frameId);
  }

  u32 m_selected = 0, m_category = CATEGORY_NONE;
};

// ---- heroes and henchmen pages --------------------------------------------------

constexpr u32 MEMBER_TEXT_STYLES = 0x80000;
constexpr u32 TEXT_IN_PARTY = 57760;
constexpr u32 LINE_OUTER_INSET = 2;
constexpr u32 LINE_SIDE_INSET = 4;
constexpr u32 PROFESSION_FIRST = 1, PROFESSION_LAST = 10;

// A henchman's line text: its profession and name.
std::u16string PtSearchHenchmanLineText(u32 agent) {
  const std::u16string profession = GmAgentGetProfessionText(agent, true);
  const char16_t* name = CharCliAgentGetName(agent);
  const std::u16string none = TextEncode(704);
  return TextEncodeParams(TEXT_MEMBER_LINE, TEXT_PARAM_CODED1, profession.c_str(),
                          TEXT_PARAM_CODED1 + 1, name && *name ? name : none.c_str());
}

// A hero's or a henchman's line: its profession and name, "In party" while
// it is in the own party, and the selection behind them.
template <bool HERO>
class CPtSearchMember : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    if (createParam)
      std::memcpy(&m_key, createParam, 4);
    const std::u16string text = HERO ? PtHeroAddText(m_key) : PtSearchHenchmanLineText(m_key);
    FrameCreate(m_frameId, MEMBER_TEXT_STYLES, PT_SEARCH_MEMBER_CHILD_TEXT, &CtlTextProc,
                const_cast<char16_t*>(text.c_str()), nullptr);
    const u32 mark = FrameCreate(m_frameId, MEMBER_TEXT_STYLES, PT_SEARCH_MEMBER_CHILD_IN_PARTY,
                                 &CtlTextProc, const_cast<char16_t*>(TextEncode(TEXT_IN_PARTY)),
                                 nullptr);
    FrameShow(mark, false);
    FrameSetLayer(FrameCreate(m_frameId, 0, PT_SEARCH_MEMBER_CHILD_HIGHLIGHT, &GmCtlSelectionProc,
                              nullptr, nullptr),
                  -1);
    Colours();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case PT_SEARCH_MEMBER_MSG_DESELECT:
      case PT_SEARCH_MEMBER_MSG_SELECT: {
        const bool selected = hdr->msgId == PT_SEARCH_MEMBER_MSG_SELECT;
        m_flags = selected ? m_flags | FLAG_SELECTED : m_flags & ~FLAG_SELECTED;
        FrameSendMessage(Child(PT_SEARCH_MEMBER_CHILD_HIGHLIGHT), GM_CTL_SELECTION_MSG_SELECTED,
                         FrameMsgValue(selected ? 1 : 0), nullptr);
        Colours();
        return 0;
      }
      case PT_SEARCH_MEMBER_MSG_IN_PARTY: {
        const bool in = FrameMsgValueOf(msg) != 0;
        m_flags = in ? m_flags | FLAG_IN_PARTY : m_flags & ~FLAG_IN_PARTY;
        FrameShow(Child(PT_SEARCH_MEMBER_CHILD_IN_PARTY), in);
        Colours();
        FrameInvalidateLayout(m_frameId);
        return 0;
      }
      case PT_SEARCH_MEMBER_MSG_GET_FLAGS:
        if (param)
          *static_cast<u32*>(param) = m_flags;
        return 0;
      case FRAME_MSG_MOUSE_OVER:
        FrameSendMessage(Child(PT_SEARCH_MEMBER_CHILD_HIGHLIGHT), GM_CTL_SELECTION_MSG_HOVER, msg,
                         param);
        return FrameCallBaseProc(hdr, msg, param);
      case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = static_cast<const FrameMouseMsg*>(msg);
        FrameNotify(m_frameId, m && m->doubleClick ? 8 : 7, m_key, 0);
        return 0;
      }
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Layout(w, h); });
      case FRAME_MSG_MEASURE:
        return MeasureLine(msg);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  static constexpr u32 FLAG_IN_PARTY = PT_SEARCH_MEMBER_IN_PARTY,
                       FLAG_SELECTED = PT_SEARCH_MEMBER_SELECTED;
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  void Colours() {
    const bool selected = m_flags & FLAG_SELECTED, in = m_flags & FLAG_IN_PARTY;
    const u32 mark = selected ? COLOR_SELECTED_OWN : COLOR_NORMAL_OWN;
    const u32 text = selected ? (in ? COLOR_SELECTED_OWN : COLOR_SELECTED)
                              : (in ? COLOR_NORMAL_OWN : COLOR_NORMAL);
    FrameSendMessage(Child(PT_SEARCH_MEMBER_CHILD_IN_PARTY), CTLTEXT_MSG_SET_COLOR,
                     const_cast<u32*>(&mark), nullptr);
    FrameSendMessage(Child(PT_SEARCH_MEMBER_CHILD_TEXT), CTLTEXT_MSG_SET_COLOR,
                     const_cast<u32*>(&text), nullptr);
  }
  void Layout(float width, float height) {
    const float outer = float(LINE_OUTER_INSET);
    Place(Child(PT_SEARCH_MEMBER_CHILD_HIGHLIGHT), 0, outer, width, height - 2 * outer);
    const float left = float(LINE_SIDE_INSET), bottom = 2 * outer;
    float right = width - float(LINE_SIDE_INSET);
    const float inner = height - 4 * outer;
    const u32 mark = Child(PT_SEARCH_MEMBER_CHILD_IN_PARTY);
    if (FrameIsShown(mark)) {
      float dims[2] = {0, 0};
      const float avail[2] = {right - left, inner};
      FrameMeasure(dims, mark, avail);
      Place(mark, right - dims[0], bottom + (inner - dims[1]) / 2, dims[0], dims[1]);
      right -= dims[0];
    }
    const u32 text = Child(PT_SEARCH_MEMBER_CHILD_TEXT);
    const float th = CtlMeasuredHeight(text, right - left);
    Place(text, left, bottom + (inner - th) / 2, right - left, th);
  }

  u32 m_key = 0, m_flags = 0;
};

// The heroes page (the player's heroes by profession) or the henchmen page
// (those of this outpost): a list of lines, one selected, the members of
// the own party marked.
template <bool HEROES>
class CPtSearchMembers : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    FrameCreate(m_frameId, 0x4200, PT_SEARCH_MEMBERS_CHILD_LIST, &CtlFrameListProc, nullptr,
                nullptr);
    if (HEROES) {
      for (u32 profession = PROFESSION_FIRST; profession <= PROFESSION_LAST; ++profession) {
        u32 cursor = 0;
        while (const CharHeroData* h = CharCliHeroEnumData(&cursor))
          if (h->primary == profession)
            Add(h->hero);
      }
      for (u32 id : {UI_MSG_HERO_ACTIVATED, UI_MSG_HERO_DEACTIVATED, UI_MSG_HERO_ADDED})
        FrameRegisterMessage(m_frameId, id);
    } else {
      u32 cursor = 0;
      while (const u32 agent = CharCliEnumPartyMembers(&cursor))
        Add(agent);
      for (u32 id : {UI_MSG_HENCHMAN_AVAILABLE, UI_MSG_HENCHMAN_UNAVAILABLE,
                     UI_MSG_PARTY_HENCHMAN_ADD, UI_MSG_PARTY_HENCHMAN_REMOVE,
                     UI_MSG_PARTY_HENCHMEN_CLEAR})
        FrameRegisterMessage(m_frameId, id);
    }
    FrameRegisterMessage(m_frameId, UI_MSG_PARTY_OWN_PARTY);
    Marks();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_HERO_ACTIVATED:
      case UI_MSG_HERO_DEACTIVATED:
        if (const auto* h = static_cast<const CharActiveHero*>(msg))
          Mark(h->hero, hdr->msgId == UI_MSG_HERO_ACTIVATED);
        return 0;
      case UI_MSG_HERO_ADDED:
        if (const auto* h = static_cast<const CharHeroData*>(msg); h && !Line(h->hero)) {
          Add(h->hero);
          Mark(h->hero, h->agent != 0);
        }
        return 0;
      case UI_MSG_HENCHMAN_AVAILABLE:
        if (const auto* a = static_cast<const UiMsgAgent*>(msg); a && !Line(a->agent)) {
          Add(a->agent);
          u32 index = 0;
          Mark(a->agent, PartyCliFindHenchman(0, a->agent, &index));
        }
        return 0;
      case UI_MSG_HENCHMAN_UNAVAILABLE:
        if (const auto* a = static_cast<const UiMsgAgent*>(msg))
          Remove(a->agent);
        return 0;
      case UI_MSG_PARTY_HENCHMAN_ADD:
        if (const auto* m = static_cast<const UiMsgPartyRecord*>(msg); m && m->record && !m->party)
          Mark(static_cast<const PartyHenchman*>(m->record)->agentId, true);
        return 0;
      case UI_MSG_PARTY_HENCHMAN_REMOVE:
        if (msg && !PtMsgWord(msg, 0))
          Mark(PtMsgWord(msg, 1), false);
        return 0;
      case UI_MSG_PARTY_HENCHMEN_CLEAR:
        if (msg && !PtMsgWord(msg, 0))
          for (u32 line : Lines())
            FrameSendMessage(line, PT_SEARCH_MEMBER_MSG_IN_PARTY, FrameMsgValue(0), nullptr);
        return 0;
      case UI_MSG_PARTY_OWN_PARTY:
        Marks();
        return 0;
      case PT_SEARCH_LIST_MSG_GET_SELECTION:
        if (param)
          *static_cast<u32*>(param) = m_selected;
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->childId == PT_SEARCH_MEMBERS_CHILD_LIST &&
            n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param) {
          const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
          if (inner->notifyId == 7 || inner->notifyId == 8)
            Select(inner->value);
          if (inner->notifyId == 8)
            FrameNotify(m_frameId, PT_SEARCH_LIST_NOTIFY_DOUBLE, inner->value, 0);
        }
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          const u32 list = FrameGetChild(m_frameId, PT_SEARCH_MEMBERS_CHILD_LIST);
          const float h = CtlMeasuredHeight(list, width);
          Place(list, 0, height - h, width, h);
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 List() const { return FrameGetChild(m_frameId, PT_SEARCH_MEMBERS_CHILD_LIST); }
  u32 Line(u32 key) const { return key ? CtlFrameListGetItemFrameId(List(), key) : 0; }
  std::vector<u32> Lines() const {
    std::vector<u32> out;
    for (u32 c = FrameGetRelative(List(), FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(List(), FRAME_RELATION_NEXT_SIBLING, c))
      out.push_back(c);
    return out;
  }
  void Add(u32 key) {
    if (!key || Line(key)) {
      LogPrintfAnsi(1, "Party search: %s %u listed twice", HEROES ? "hero" : "henchman", key);
      return;
    }
    CtlFrameListAddItem(List(), 0, key, HEROES ? &PtSearchHeroProc : &PtSearchHenchmanProc,
                        &key);
    FrameInvalidateLayout(m_frameId);
  }
  void Remove(u32 key) {
    if (!Line(key)) {
      LogPrintfAnsi(1, "Party search: henchman %u is not listed", key);
      return;
    }
    FrameSendMessage(List(), CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(key), nullptr);
    if (key == m_selected) {
      m_selected = 0;
      FrameNotify(m_frameId, PT_SEARCH_LIST_NOTIFY_SELECT, 0, 0);
    }
    FrameInvalidateLayout(m_frameId);
  }
  void Mark(u32 key, bool in) {
    if (const u32 line = Line(key))
      FrameSendMessage(line, PT_SEARCH_MEMBER_MSG_IN_PARTY, FrameMsgValue(in ? 1 : 0), nullptr);
  }
  // Every line unmarked, then the own party's members marked.
  void Marks() {
    for (u32 line : Lines())
      FrameSendMessage(line, PT_SEARCH_MEMBER_MSG_IN_PARTY, FrameMsgValue(0), nullptr);
    if (HEROES) {
      u32 cursor = 0;
      while (const CharActiveHero* h = CharCliHeroEnumActive(&cursor))
        Mark(h->hero, true);
      return;
    }
    for (u32 i = 0; i < PartyCliGetHenchmanCount(0); ++i)
      if (const PartyHenchman* h = PartyCliGetHenchman(0, i))
        Mark(h->agentId, true);
  }
  void Select(u32 key) {
    if (key == m_selected)
      return;
    if (const u32 old = Line(m_selected))
      FrameSendMessage(old, PT_SEARCH_MEMBER_MSG_DESELECT, nullptr, nullptr);
    m_selected = Line(key) ? key : 0;
    if (const u32 now = Line(m_selected))
      FrameSendMessage(now, PT_SEARCH_MEMBER_MSG_SELECT, nullptr, nullptr);
    FrameNotify(m_frameId, PT_SEARCH_LIST_NOTIFY_SELECT, m_selected, 0);
  }

  u32 m_selected = 0;
};

// ---- description panel ----------------------------------------------------------

class CPtSearchDesc : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const u32 edit = FrameCreate(m_frameId, 0x20000, PT_SEARCH_DESC_CHILD_EDIT, &UiCtlEditProc,
                                 nullptr, nullptr);
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(PT_SEARCH_DESC_CHARS), nullptr);
    const std::u16string hint = TextEncode(TEXT_HINT);
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_HINT, const_cast<char16_t*>(hint.c_str()), nullptr);
    const u32 types = FrameCreate(m_frameId, 0x2300, PT_SEARCH_DESC_CHILD_TYPES,
                                  &UiCtlDropListProc, nullptr, nullptr);
    for (u32 i = 0; i < PT_SEARCH_TYPES; ++i) {
      const u32 type = PtSearchTypeByIndex(i);
      const std::u16string text = TextEncode(PtSearchTypeText(type));
      const CtlDropListEntry e{text.c_str(), type};
      FrameSendMessage(types, CTL_DROPLIST_MSG_ADD, const_cast<CtlDropListEntry*>(&e), nullptr);
    }
    Reset(false);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case PT_SEARCH_DESC_MSG_GET_TEXT:
        if (param)
          CtlEditGetText(Edit(), FrameMsgValueOf(msg), static_cast<char16_t*>(param));
        return 0;
      case PT_SEARCH_DESC_MSG_GET_LENGTH:
        if (param)
          *static_cast<u32*>(param) = CtlEditGetLength(Edit());
        return 0;
      case PT_SEARCH_DESC_MSG_GET_TYPE:
        if (param)
          *static_cast<u32*>(param) = Type();
        return 0;
      case PT_SEARCH_DESC_MSG_RESET:
        Reset(FrameMsgValueOf(msg) != 0);
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg)) {
          if (n->childId == PT_SEARCH_DESC_CHILD_EDIT && n->notifyId == CTL_EDIT_NOTIFY_ENTER)
            FrameNotify(m_frameId, 6, 0, 0);
          else if (n->childId == PT_SEARCH_DESC_CHILD_TYPES &&
                   n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION)
            FrameNotify(m_frameId, 7, Type(), 0);
        }
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          const float w = float(TYPE_LIST_WIDTH);
          Place(FrameGetChild(m_frameId, PT_SEARCH_DESC_CHILD_TYPES), 0, 0, w, height);
          Place(Edit(), w, 0, width - w, height);
        });
      case FRAME_MSG_MEASURE:
        return MeasureLine(msg);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Edit() const { return FrameGetChild(m_frameId, PT_SEARCH_DESC_CHILD_EDIT); }
  u32 Types() const { return FrameGetChild(m_frameId, PT_SEARCH_DESC_CHILD_TYPES); }
  u32 Type() const {
    u32 index = 0;
    FrameSendMessage(Types(), CTL_DROPLIST_MSG_GET_SELECTION, &index, nullptr);
    CtlDropListData data{index, PT_SEARCH_TYPE_END};
    FrameSendMessage(Types(), CTL_DROPLIST_MSG_GET_DATA, &data, nullptr);
    return data.data;
  }
  void Reset(bool clear) {
    if (const PartySearchEntry* own = Entry(OwnId())) {
      if (clear) {
        CtlEditSetText(Edit(), u"");
      } else {
        char16_t text[PT_SEARCH_DESC_CHARS + 1] = {};
        TextLiteralCopy(text, PT_SEARCH_DESC_CHARS + 1, own->text1, std::size(own->text1));
        CtlEditSetText(Edit(), text);
      }
      const s32 index = PtSearchTypeIndex(own->e);
      if (index >= 0)
        FrameSendMessage(Types(), CTL_DROPLIST_MSG_SELECT, FrameMsgValue(u32(index)), nullptr);
      return;
    }
    if (clear)
      CtlEditSetText(Edit(), u"");
    u32 index = u32(CTL_DROPLIST_INDEX_NULL);
    FrameSendMessage(Types(), CTL_DROPLIST_MSG_GET_SELECTION, &index, nullptr);
    if (clear || index == u32(CTL_DROPLIST_INDEX_NULL))
      FrameSendMessage(Types(), CTL_DROPLIST_MSG_SELECT, FrameMsgValue(u32(PtSearchTypeIndex(1))),
                       nullptr);
  }
};

// ---- the window -------------------------------------------------------------------

class CPtSearch : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    FrameCreate(m_frameId, TEXT_STYLES, PT_SEARCH_CHILD_HEADER, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(TEXT_HEADER)), nullptr);
    Check(PT_SEARCH_CHILD_LANGUAGES, TEXT_LANGUAGES);
    Check(PT_SEARCH_CHILD_ADVERTISE, TEXT_ADVERTISE);
    FrameCreate(m_frameId, TEXT_STYLES, PT_SEARCH_CHILD_DESCRIPTION, &PtSearchDescProc, nullptr,
                nullptr);
    for (const ButtonDef& b : BUTTONS) {
      const u32 button =
          FrameCreate(m_frameId, BUTTON_STYLES, b.child, &UiCtlBtnProc, nullptr, nullptr);
      const std::u16string label = TextEncode(b.text);
      FrameSendMessage(button, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(label.c_str()),
                       nullptr);
    }
    const u32 pages =
        FrameCreate(m_frameId, 0, PT_SEARCH_CHILD_PAGES, &UiCtlPageProc, nullptr, nullptr);
    const bool parties = PartiesPossible();
    const FrameProc procs[PT_SEARCH_LISTS] = {parties ? &PtSearchPartyListProc : nullptr,
                                              &PtSearchHeroListProc, &PtSearchHenchmanListProc};
    for (u32 list = 0; list < PT_SEARCH_LISTS; ++list) {
      const std::u16string label = TextEncode(TEXT_PAGES[list]);
      CtlPageAddPage(pages, label.c_str(), 0, s32(list), procs[list], nullptr);
    }
    FrameSendMessage(pages, parties ? CTL_PAGE_MSG_ENABLE_TAB : CTL_PAGE_MSG_DISABLE_TAB,
                     FrameMsgValue(PT_SEARCH_LIST_PARTIES), nullptr);
    EnablePage(PT_SEARCH_LIST_HEROES, HeroesPossible());
    EnablePage(PT_SEARCH_LIST_HENCHMEN, HenchmenAvailable());
    GmContext* context = GmContextGet();
    u32 start = context && context->partySearchTab < PT_SEARCH_LISTS ? context->partySearchTab : 0;
    u32 active = start;
    for (u32 i = 0; i < PT_SEARCH_LISTS; ++i) {
      const u32 list = (start + i) % PT_SEARCH_LISTS;
      u32 enabled = 0;
      FrameSendMessage(pages, CTL_PAGE_MSG_TAB_ENABLED, FrameMsgValue(list), &enabled);
      if (enabled) {
        active = list;
        break;
      }
    }
    FrameSendMessage(pages, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(active), nullptr);
    Activate(active);
    m_created = true;
    SendCount();
    RefreshFilter();
    for (u32 id : {UI_MSG_PARTY_ERROR, UI_MSG_PARTY_OWN_PARTY, UI_MSG_PARTY_LEADER,
                   UI_MSG_PARTY_SEARCH_OWN, UI_MSG_PARTY_SEARCH_CHANGE,
                   UI_MSG_PARTY_SEARCH_INCOMING, UI_MSG_PARTY_SEARCH_OUTGOING,
                   UI_MSG_PARTY_SEARCH_REQUEST_END, UI_MSG_PREF_FLAG_CHANGED,
                   UI_MSG_HENCHMAN_AVAILABLE, UI_MSG_HENCHMAN_UNAVAILABLE, UI_MSG_HERO_ADDED})
      FrameRegisterMessage(m_frameId, id);
    PtRegisterPartyMessages(m_frameId);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    const u32 id = hdr->msgId;
    switch (id) {
      case UI_MSG_PARTY_ERROR:
        if (const auto* m = static_cast<const UiMsgPartyCode*>(msg);
            m && (m->code == 62 || m->code == 72)) {
          SetCheck(PT_SEARCH_CHILD_ADVERTISE, OwnId() != 0);
          FrameSendMessage(Child(PT_SEARCH_CHILD_DESCRIPTION), PT_SEARCH_DESC_MSG_RESET,
                           FrameMsgValue(0), nullptr);
        }
        return 0;
      case UI_MSG_PARTY_OWN_PARTY:
        UpdateButtons();
        return 0;
      case UI_MSG_HENCHMAN_AVAILABLE:
      case UI_MSG_HENCHMAN_UNAVAILABLE:
        EnablePage(PT_SEARCH_LIST_HENCHMEN, HenchmenAvailable());
        return 0;
      case UI_MSG_HERO_ADDED:
        EnablePage(PT_SEARCH_LIST_HEROES, HeroesPossible());
        return 0;
      case UI_MSG_PARTY_LEADER:
      case UI_MSG_PARTY_SEARCH_OWN:
        UpdateButtons();
        UpdateTitle();
        return 0;
      case UI_MSG_PARTY_SEARCH_CHANGE:
        if (const auto* m = static_cast<const UiMsgPartySearchChange*>(msg); m && m->entry) {
          const u32 entry = static_cast<const PartySearchEntry*>(m->entry)->index;
          if (m_activeList == PT_SEARCH_LIST_PARTIES && entry == m_selection[PT_SEARCH_LIST_PARTIES])
            UpdateButtons();
          if (entry == OwnId())
            UpdateTitle();
        }
        return 0;
      case UI_MSG_PARTY_SEARCH_INCOMING:
      case UI_MSG_PARTY_SEARCH_OUTGOING:
      case UI_MSG_PARTY_SEARCH_REQUEST_END:
        if (m_activeList == PT_SEARCH_LIST_PARTIES && msg &&
            *static_cast<const u32*>(msg) == m_selection[PT_SEARCH_LIST_PARTIES])
          UpdateButtons();
        return 0;
      case UI_MSG_PREF_FLAG_CHANGED:
        if (msg && *static_cast<const u32*>(msg) == PT_SEARCH_PREF_ALL_LANGUAGES)
          RefreshFilter();
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && FrameGetParent(n->frameId) == m_frameId)
          OnNotify(*n);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Layout(w, h); });
    }
    if (PtIsPartyMessage(id)) {
      SendCount();
      UpdateButtons();
      return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 child) const { return FrameGetChild(m_frameId, child); }
  u32 Page(u32 list) const {
    u32 page = 0;
    FrameSendMessage(Child(PT_SEARCH_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(list),
                     &page);
    return page;
  }
  void Check(u32 child, u32 text) {
    const u32 box = FrameCreate(m_frameId, CHECK_STYLES, child, &UiCtlBtnProc, nullptr, nullptr);
    const std::u16string label = TextEncode(text);
    FrameSendMessage(box, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(label.c_str()), nullptr);
  }
  void SetCheck(u32 child, bool checked) {
    FrameSendMessage(Child(child), CTLBTN_MSG_SET_CHECKED, FrameMsgValue(checked ? 1 : 0), nullptr);
  }
  static bool HeroesPossible() {
    u32 cursor = 0;
    return !(MissionCliGetMapFlags() & MAP_FLAG_NO_HEROES) && CharCliHeroEnumData(&cursor);
  }
  static bool HenchmenAvailable() {
    u32 cursor = 0;
    return CharCliEnumPartyMembers(&cursor) != 0;
  }
  // A page enabled or disabled; the active one disabled gives way to the
  // next enabled page.
  void EnablePage(u32 list, bool enable) {
    const u32 pages = Child(PT_SEARCH_CHILD_PAGES);
    FrameSendMessage(pages, enable ? CTL_PAGE_MSG_ENABLE_TAB : CTL_PAGE_MSG_DISABLE_TAB,
                     FrameMsgValue(list), nullptr);
    if (enable || list != m_activeList || !m_created)
      return;
    for (u32 i = 1; i < PT_SEARCH_LISTS; ++i) {
      const u32 next = (list + i) % PT_SEARCH_LISTS;
      u32 enabled = 0;
      FrameSendMessage(pages, CTL_PAGE_MSG_TAB_ENABLED, FrameMsgValue(next), &enabled);
      if (enabled) {
        FrameSendMessage(pages, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(next), nullptr);
        Activate(next);
        return;
      }
    }
  }
  void Activate(u32 list) {
    if (list >= PT_SEARCH_LISTS)
      return;
    u32 selected = 0;
    if (const u32 page = Page(list))
      FrameSendMessage(page, PT_SEARCH_LIST_MSG_GET_SELECTION, nullptr, &selected);
    m_selection[list] = selected;
    m_activeList = list;
    if (GmContext* context = GmContextGet())
      context->partySearchTab = list;
    UpdateButtons();
    UpdateTitle();
  }
  void SendCount() {
    const u32 count = PtPartyCountNoHenchmen(0);
    for (u32 list = 0; list < PT_SEARCH_LISTS; ++list)
      if (const u32 page = Page(list))
        FrameSendMessage(page, PT_SEARCH_LIST_MSG_COUNT, FrameMsgValue(count), nullptr);
  }
  void RefreshFilter() {
    const u32 box = Child(PT_SEARCH_CHILD_LANGUAGES);
    FrameShow(box, PtTerritoryHasLanguages());
    SetCheck(PT_SEARCH_CHILD_LANGUAGES, PrefGetFlag(PT_SEARCH_PREF_ALL_LANGUAGES) != 0);
    if (const u32 page = Page(PT_SEARCH_LIST_PARTIES))
      FrameSendMessage(page, PT_SEARCH_LIST_MSG_REFILTER, nullptr, nullptr);
    FrameInvalidateLayout(m_frameId);
  }
  void UpdateTitle() {
    const bool post = PartiesPossible() && InParty();
    const u32 desc = Child(PT_SEARCH_CHILD_DESCRIPTION);
    const bool wasShown = FrameIsShown(desc);
    FrameShow(Child(PT_SEARCH_CHILD_ADVERTISE), post);
    FrameShow(desc, post);
    SetCheck(PT_SEARCH_CHILD_ADVERTISE, OwnId() != 0);
    if (post && !wasShown)
      FrameSendMessage(desc, PT_SEARCH_DESC_MSG_RESET, FrameMsgValue(0), nullptr);
    std::u16string header;
    if (m_activeList == PT_SEARCH_LIST_HEROES) {
      header = TextEncode(TEXT_HEADER_HEROES);
    } else if (m_activeList == PT_SEARCH_LIST_HENCHMEN) {
      const std::u16string leader = PtLeaderName(0);
      header = InParty() ? TextEncode(TEXT_HEADER_HENCHMEN)
                         : TextEncodeParams(TEXT_HEADER_LEADERS_HENCHMEN, TEXT_PARAM_CODED1,
                                            leader.c_str());
    } else if (InParty()) {
      header = TextEncode(TEXT_HEADER);
    } else if (const PartySearchEntry* own = Entry(OwnId())) {
      // The advertising leader's name and the advertisement's words.
      const std::u16string leader = Literal(own->text2, std::size(own->text2));
      const std::u16string words = Literal(own->text1, std::size(own->text1));
      header =
          TextEncodeParams(own->text1[0] ? TEXT_ADVERTISED : TEXT_ADVERTISED_NO_TEXT,
                           TEXT_PARAM_STR1, leader.c_str(), TEXT_PARAM_STR1 + 1, words.c_str());
    } else {
      const std::u16string leader = PtLeaderName(0);
      header = TextEncodeParams(TEXT_LEADERS_PARTY, TEXT_PARAM_CODED1, leader.c_str());
    }
    SetText(Child(PT_SEARCH_CHILD_HEADER), header);
    FrameInvalidateLayout(m_frameId);
  }
  void UpdateButtons() {
    u32 shown = 0, enabled = (1u << PT_SEARCH_BUTTONS) - 1;
    if (m_activeList == PT_SEARCH_LIST_PARTIES)
      PtSearchPartyButtons(m_selection[PT_SEARCH_LIST_PARTIES], &shown, &enabled);
    else if (m_activeList == PT_SEARCH_LIST_HEROES)
      PtSearchHeroButtons(m_selection[PT_SEARCH_LIST_HEROES], &shown, &enabled);
    else
      PtSearchHenchmanButtons(m_selection[PT_SEARCH_LIST_HENCHMEN], &shown, &enabled);
    for (u32 bit = 0; bit < PT_SEARCH_BUTTONS; ++bit) {
      const u32 button = Child(PT_SEARCH_BUTTON_ORDER[bit]);
      FrameShow(button, (shown >> bit) & 1);
      FrameEnable(button, (enabled >> bit) & 1);
    }
    FrameInvalidateLayout(m_frameId);
  }
  // Advertises the own party, or changes only its type when the text
  // stayed; `target` an entry to ask at once.
  void Post(u32 target) {
    const u32 desc = Child(PT_SEARCH_CHILD_DESCRIPTION);
    char16_t text[PT_SEARCH_DESC_CHARS + 1] = {};
    FrameSendMessage(desc, PT_SEARCH_DESC_MSG_GET_TEXT, FrameMsgValue(PT_SEARCH_DESC_CHARS + 1),
                     text);
    u32 type = PT_SEARCH_TYPE_END;
    FrameSendMessage(desc, PT_SEARCH_DESC_MSG_GET_TYPE, nullptr, &type);
    if (type >= PT_SEARCH_TYPES)
      return;
    if (const PartySearchEntry* own = Entry(OwnId())) {
      if (std::u16string(own->text1, std::find(own->text1, own->text1 + PT_SEARCH_DESC_CHARS, u'\0')) ==
          std::u16string(text)) {
        if (own->e != type)
          PartyCliSearchSetType(type);
        return;
      }
    }
    PartyCliSearchPost(type, text, target);
  }
  // Clicks the first of the buttons that is shown and enabled.
  void ClickFirst(std::initializer_list<u32> children) {
    for (u32 child : children) {
      const u32 button = Child(child);
      if (FrameIsShown(button) && FrameIsEnabled(button)) {
        FrameNotify(button, CTLBTN_NOTIFY_CLICK, 0, 0);
        return;
      }
    }
  }
  void OnNotify(const FrameNotifyRecord& n) {
    const u32 s = m_selection[PT_SEARCH_LIST_PARTIES];
    const u32 hero = m_selection[PT_SEARCH_LIST_HEROES];
    const u32 henchman = m_selection[PT_SEARCH_LIST_HENCHMEN];
    const bool parties = m_activeList == PT_SEARCH_LIST_PARTIES;
    switch (n.childId) {
      case PT_SEARCH_CHILD_ACCEPT:
      case PT_SEARCH_CHILD_JOIN:
        if (n.notifyId != CTLBTN_NOTIFY_CLICK || !parties || !s)
          return;
        if (n.childId == PT_SEARCH_CHILD_JOIN && !OwnId())
          Post(s);
        else
          PartyCliSearchRequestJoin(s);
        return;
      case PT_SEARCH_CHILD_DECLINE:
      case PT_SEARCH_CHILD_WITHDRAW:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK && parties && s)
          PartyCliSearchRequestInvite(s);
        return;
      case PT_SEARCH_CHILD_CLOSE:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK)
          FrameClose(m_frameId);
        return;
      case PT_SEARCH_CHILD_ADD_HERO:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK && m_activeList == PT_SEARCH_LIST_HEROES && hero)
          CharCliHeroAddToParty(hero);
        return;
      case PT_SEARCH_CHILD_HIRE:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK && m_activeList == PT_SEARCH_LIST_HENCHMEN &&
            henchman)
          PartyCliInviteAgent(henchman);
        return;
      case PT_SEARCH_CHILD_REMOVE:
        if (n.notifyId != CTLBTN_NOTIFY_CLICK)
          return;
        if (m_activeList == PT_SEARCH_LIST_HEROES && hero)
          CharCliHeroKickFromParty(hero);
        else if (m_activeList == PT_SEARCH_LIST_HENCHMEN && henchman)
          PartyCliKickAgent(henchman);
        return;
      case PT_SEARCH_CHILD_WHISPER:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK && parties)
          if (const PartySearchEntry* e = Entry(s)) {
            const std::u16string name(e->text2, std::find(e->text2, std::end(e->text2), u'\0'));
            FrameBroadcastMessage(UI_MSG_WHISPER_TO, const_cast<char16_t*>(name.c_str()), nullptr);
          }
        return;
      case PT_SEARCH_CHILD_REPORT:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK && parties)
          if (const PartySearchEntry* e = Entry(s)) {
            const std::u16string name = Literal(e->text2, std::size(e->text2));
            UiMsgReportPlayer report{0, name.c_str()};
            FrameBroadcastMessage(UI_MSG_REPORT_PLAYER, &report, nullptr);
          }
        return;
      case PT_SEARCH_CHILD_LANGUAGES:
        if (n.notifyId == CTLBTN_NOTIFY_CHECKED || n.notifyId == CTLBTN_NOTIFY_UNCHECKED)
          PrefSetFlag(PT_SEARCH_PREF_ALL_LANGUAGES, n.notifyId == CTLBTN_NOTIFY_CHECKED ? 1 : 0);
        return;
      case PT_SEARCH_CHILD_ADVERTISE:
        if (n.notifyId == CTLBTN_NOTIFY_CHECKED)
          Post(0);
        else if (n.notifyId == CTLBTN_NOTIFY_UNCHECKED)
          PartyCliSearchRefresh();
        return;
      case PT_SEARCH_CHILD_DESCRIPTION:
        if (n.notifyId == 6) {
          SetCheck(PT_SEARCH_CHILD_ADVERTISE, true);
          Post(0);
        } else if (n.notifyId == 7) {
          u32 length = 0;
          FrameSendMessage(n.frameId, PT_SEARCH_DESC_MSG_GET_LENGTH, nullptr, &length);
          if (OwnId() || length)
            Post(0);
        }
        return;
      case PT_SEARCH_CHILD_PAGES:
        if (n.notifyId == CTL_PAGE_NOTIFY_CHOSEN) {
          Activate(n.value);
        } else if (n.notifyId == CTL_PAGE_NOTIFY_PAGE && n.param) {
          const auto* p = reinterpret_cast<const CtlPageNotify*>(n.param);
          if (p->pageCode < 0 || u32(p->pageCode) >= PT_SEARCH_LISTS)
            return;
          if (p->notifyId == PT_SEARCH_LIST_NOTIFY_SELECT) {
            m_selection[p->pageCode] = p->value;
            if (u32(p->pageCode) == m_activeList)
              UpdateButtons();
          } else if (p->notifyId == PT_SEARCH_LIST_NOTIFY_DOUBLE &&
                     u32(p->pageCode) == m_activeList) {
            // The first action of the list.
            if (parties)
              ClickFirst({PT_SEARCH_CHILD_JOIN, PT_SEARCH_CHILD_ACCEPT});
            else if (m_activeList == PT_SEARCH_LIST_HEROES)
              ClickFirst({PT_SEARCH_CHILD_ADD_HERO, PT_SEARCH_CHILD_REMOVE});
            else
              ClickFirst({PT_SEARCH_CHILD_HIRE, PT_SEARCH_CHILD_REMOVE});
          }
        }
        return;
      default: return;
    }
  }
  void Layout(float width, float height) {
    const float h = FrameGetLineHeight(m_frameId);
    float top = height;
    const u32 header = Child(PT_SEARCH_CHILD_HEADER);
    const float hh = CtlMeasuredHeight(header, width);
    Place(header, 0, top - hh, width, hh);
    top -= hh + h;
    const u32 box = Child(PT_SEARCH_CHILD_ADVERTISE);
    if (FrameIsShown(box)) {
      float dims[2] = {0, 0};
      const float avail[2] = {width, 0};
      FrameMeasure(dims, box, avail);
      const u32 desc = Child(PT_SEARCH_CHILD_DESCRIPTION);
      const float dh = CtlMeasuredHeight(desc, float(DESC_WIDTH));
      const float row = dims[1] > dh ? dims[1] : dh;
      Place(box, 0, top - row + (row - dims[1]) / 2, dims[0], dims[1]);
      Place(desc, width - float(DESC_WIDTH), top - row + (row - dh) / 2, float(DESC_WIDTH), dh);
      top -= row;
    }
    const u32 languages = Child(PT_SEARCH_CHILD_LANGUAGES);
    if (FrameIsShown(languages)) {
      const float lh = CtlMeasuredHeight(languages, width);
      Place(languages, 0, top - lh, width / 2, lh);
      top -= lh + h;
    }
    float left = 0, right = width, row = 0;
    auto place = [&](u32 child, bool fromLeft) {
      const u32 b = Child(child);
      if (!FrameIsShown(b))
        return;
      float dims[2] = {0, 0};
      const float avail[2] = {width, 0};
      FrameMeasure(dims, b, avail);
      const float w = dims[0] < float(BUTTON_MIN_WIDTH) ? float(BUTTON_MIN_WIDTH) : dims[0];
      Place(b, fromLeft ? left : right - w, 0, w, dims[1]);
      (fromLeft ? left : right) += fromLeft ? w : -w;
      row = row > dims[1] ? row : dims[1];
    };
    for (u32 child : {PT_SEARCH_CHILD_WHISPER, PT_SEARCH_CHILD_REPORT})
      place(child, true);
    for (u32 child : {PT_SEARCH_CHILD_CLOSE, PT_SEARCH_CHILD_REMOVE, PT_SEARCH_CHILD_HIRE,
                      PT_SEARCH_CHILD_ADD_HERO, PT_SEARCH_CHILD_JOIN, PT_SEARCH_CHILD_WITHDRAW,
                      PT_SEARCH_CHILD_DECLINE, PT_SEARCH_CHILD_ACCEPT})
      place(child, false);
    const float bottom = row < top ? row : top;
    Place(Child(PT_SEARCH_CHILD_PAGES), 0, bottom, width, top - bottom);
  }

  u32 m_selection[PT_SEARCH_LISTS] = {};
  u32 m_activeList = PT_SEARCH_LIST_PARTIES;
  bool m_created = false;
};

}  // namespace ptsearch_impl

using namespace ptsearch_impl;

void PtSearchHeroButtons(u32 hero, u32* shown, u32* enabled) {
  *shown = 0;
  *enabled = (1u << PT_SEARCH_BUTTONS) - 1;
  if (!hero)
    return;
  *shown = PtSearchButtonBit(PT_SEARCH_CHILD_ADD_HERO) | PtSearchButtonBit(PT_SEARCH_CHILD_REMOVE);
  const CharHeroData* h = CharCliHeroGetData(hero);
  const bool in = h && h->agent;
  *enabled &= ~PtSearchButtonBit(in ? PT_SEARCH_CHILD_ADD_HERO : PT_SEARCH_CHILD_REMOVE);
}

void PtSearchHenchmanButtons(u32 agent, u32* shown, u32* enabled) {
  *shown = 0;
  *enabled = (1u << PT_SEARCH_BUTTONS) - 1;
  if (!agent || !InParty())
    return;
  *shown = PtSearchButtonBit(PT_SEARCH_CHILD_HIRE) | PtSearchButtonBit(PT_SEARCH_CHILD_REMOVE);
  u32 index = 0;
  const bool hired = PartyCliFindHenchman(0, agent, &index);
  *enabled &= ~PtSearchButtonBit(hired ? PT_SEARCH_CHILD_HIRE : PT_SEARCH_CHILD_REMOVE);
}

u32 PtSearchButtonBit(u32 child) {
  for (u32 bit = 0; bit < PT_SEARCH_BUTTONS; ++bit)
    if (PT_SEARCH_BUTTON_ORDER[bit] == child)
      return 1u << bit;
  return 0;
}

void PtSearchPartyButtons(u32 s, u32* shownOut, u32* enabledOut) {
  u32 shown = 0, enabled = (1u << PT_SEARCH_BUTTONS) - 1;
  const PartySearchEntry* e = Entry(s);
  if (e) {
    const u32 o = OwnId();
    shown |= PtSearchButtonBit(PT_SEARCH_CHILD_WHISPER);
    if (s != o)
      shown |= PtSearchButtonBit(PT_SEARCH_CHILD_REPORT);
    if (s32(e->a) != MissionCliGetDistrict())
      enabled &= ~PtSearchButtonBit(PT_SEARCH_CHILD_REPORT);
    if (InParty()) {
      if (s == o) {
        enabled &= ~PtSearchButtonBit(PT_SEARCH_CHILD_WHISPER);
      } else {
        const bool i = PartyCliSearchIsInvitePending(s), j = PartyCliSearchIsJoinPending(s);
        if (i && !j)
          shown |= PtSearchButtonBit(PT_SEARCH_CHILD_WITHDRAW);
        else if (j && !i)
          shown |= PtSearchButtonBit(PT_SEARCH_CHILD_ACCEPT) |
                   PtSearchButtonBit(PT_SEARCH_CHILD_DECLINE);
        else if (!i && !j)
          shown |= PtSearchButtonBit(PT_SEARCH_CHILD_JOIN);
        if (!(i && j) && PtMissionPartySize() < PtPartyCountNoHenchmen(0) + e->c)
          enabled &= ~PtSearchButtonBit(j ? PT_SEARCH_CHILD_ACCEPT : PT_SEARCH_CHILD_JOIN);
      }
    }
  }
  if (shownOut)
    *shownOut = shown;
  if (enabledOut)
    *enabledOut = enabled;
}

u32 PtSearchCategoryPref(u32 type) {
  return type < PT_SEARCH_TYPES ? CATEGORY_PREFS[type] : CATEGORY_PREFS[0];
}

bool PtSearchCategoryIsFiltered(u32 id) {
  const PartySearchEntry* e = Entry(id);
  if (!e || !PtTerritoryHasLanguages() || PendingOf(id) ||
      PrefGetFlag(PT_SEARCH_PREF_ALL_LANGUAGES))
    return false;
  return e->b != MissionCliGetDistrictLanguage();
}

bool PtSearchCategoryCompare(u32 a, u32 b) {
  // Rank: both requests 0, the own party's request 1, theirs 2, none 3.
  auto rank = [](u32 id) {
    const u32 p = PendingOf(id);
    return p == (PT_SEARCH_PENDING_JOIN | PT_SEARCH_PENDING_INVITE) ? 0u
           : p == PT_SEARCH_PENDING_INVITE                          ? 1u
           : p == PT_SEARCH_PENDING_JOIN                            ? 2u
                                                                    : 3u;
  };
  const u32 ra = rank(a), rb = rank(b);
  if (ra != rb)
    return rb < ra;
  const PartySearchEntry* ea = Entry(a);
  const PartySearchEntry* eb = Entry(b);
  return ea && eb && eb->j < ea->j;
}

std::u16string PtSearchLeaderText(const PartySearchEntry& e) {
  const std::u16string prof = GmGetProfessionText(e.g, e.h, s32(e.i));
  return TextEncodeParams(TEXT_MEMBER_LINE, TEXT_PARAM_CODED1, prof.c_str(), TEXT_PARAM_STR1 + 1,
                          Literal(e.text2, std::size(e.text2)).c_str());
}

std::u16string PtSearchDescriptionText(const PartySearchEntry& e, bool card) {
  const bool own = e.index == OwnId();
  const u32 d = (e.f & 1) ? (own ? TEXT_DESC_OWN : TEXT_DESC_OTHER + (PartyCliIsStateBit4() ? 1 : 0))
                          : TEXT_LITERAL;
  if (!e.text1[0])
    return TextEncode(d);
  const std::u16string words = Literal(e.text1, std::size(e.text1));
  const std::u16string inner =
      TextEncodeParams(card ? TEXT_CARD_DESCRIPTION : TEXT_LITERAL, TEXT_PARAM_STR1, words.c_str());
  if (d == TEXT_LITERAL && !card)
    return inner;
  return TextEncodeParams(d, TEXT_PARAM_CODED1, inner.c_str());
}

std::u16string PtSearchSizeText(const PartySearchEntry& e, bool card) {
  const u32 n = PtPartyCountNoHenchmen(0);
  const u32 p = PtMissionPartySize();
  const u32 row = e.index == OwnId() || n + e.c < p ? 0 : n + e.c == p ? 1 : 2;
  const u32 column = e.d ? (card ? 1 : 2) : 0;
  const std::u16string text = TextEncodeParams(TEXT_SIZE[row][column], TEXT_PARAM_NUM1, e.c,
                                               TEXT_PARAM_NUM1 + 1, p, TEXT_PARAM_NUM1 + 2, e.d);
  return card ? TextEncodeParams(TEXT_CARD_SIZE, TEXT_PARAM_CODED1, text.c_str()) : text;
}

std::u16string PtSearchDistrictText(const PartySearchEntry& e, bool card) {
  const bool same = s32(e.a) == MissionCliGetDistrict() &&
                    e.b == MissionCliGetDistrictLanguage() && e.index != OwnId();
  const std::u16string language =
      TextEncode(card ? LangGetNameTextId(e.b) : LangGetNativeNameTextId(e.b));
  const std::u16string text =
      TextEncodeParams(TEXT_DISTRICT[same ? 1 : 0][PtTerritoryHasLanguages() ? 0 : 1],
                       TEXT_PARAM_CODED1, language.c_str(), TEXT_PARAM_NUM1, e.a);
  return card ? TextEncodeParams(TEXT_CARD_DISTRICT, TEXT_PARAM_CODED1, text.c_str()) : text;
}

u32 PtSearchProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtSearch>(hdr, msg, param);
}
u32 PtSearchDescProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtSearchDesc>(hdr, msg, param);
}
u32 PtSearchPartyListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtSearchPartyList>(hdr, msg, param);
}
u32 PtSearchCategoryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtSearchCategory>(hdr, msg, param);
}
u32 PtSearchPartyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      if (!s_icons) {
        char16_t name[3];
        FileIdToName(ICON_ART, name);
        s_icons = FrameImageListCreate(GrPixelFormat(2), 7, 0, ICON_CELL, ICON_ART_DIMS, name,
                                       ICON_CELLS);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_icons);
      s_icons = nullptr;
      return 0;
  }
  return CtlInstanceProc<CPtSearchParty>(hdr, msg, param);
}
u32 PtSearchHeroListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtSearchMembers<true>>(hdr, msg, param);
}
u32 PtSearchHenchmanListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtSearchMembers<false>>(hdr, msg, param);
}
u32 PtSearchHeroProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtSearchMember<true>>(hdr, msg, param);
}
u32 PtSearchHenchmanProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtSearchMember<false>>(hdr, msg, param);
}
