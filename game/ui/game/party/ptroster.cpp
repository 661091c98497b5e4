// The party roster and its entries (see ptroster.h).
#include "game/ui/game/party/ptroster.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/gmagentcommander.h"
#include "game/ui/game/gmagentname.h"
#include "game/ui/game/gmagentstatus.h"
#include "game/ui/game/gmheroslots.h"
#include "game/ui/game/gmpetcommander.h"
#include "game/ui/game/gmviewkey.h"
#include "game/ui/game/party/ptbuttons.h"
#include "game/ui/game/party/ptutil.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace ptroster_impl {

constexpr u32 LIST_STYLES = 0x300;
constexpr u32 ITEM_STYLES = 0x300;
constexpr u32 TEAM_NAME_STYLES = 0x2300;
constexpr u32 INVITE_IN_ITEM_STYLES = 0x8000;
constexpr u32 TEXT_SLOT_NUMBER = 4;
constexpr u32 TEXT_MEMBER_COUNT = 1221;
constexpr u32 TEXT_MEMBER_LINE = 1222;
constexpr u32 TEXT_HERO_LINE = 50540;
constexpr u32 TEXT_LIST_START = 1;
constexpr u32 TEXT_LINE_BREAK = 2;
constexpr u32 TEXT_NO_NAME = 704;
constexpr u32 TEXT_ADD_HERO = 50539;
constexpr u32 HERO_ADD_LIST_STYLES = 0x2300;
constexpr u32 ASSIST_STYLES = 0x20;
constexpr u32 HERO_ADD_LIST_HEIGHT = 150;
constexpr u32 MAP_FLAG_NO_HEROES = 0x4000000;
constexpr u32 PROFESSION_FIRST = 1;
constexpr u32 PROFESSION_LAST = 10;
constexpr u32 COLOR_SELECTED = 0xFFFFEAB8;
constexpr u32 COLOR_NORMAL = 0xFFF0F0F0;
constexpr u32 NAME_STYLES = 0x8000;
constexpr u32 COUNT_STYLES = 0x88000;
constexpr u32 TEAM_NAME_GAP = 2;
constexpr u32 TEAM_NAME_INSET = 8;
constexpr float TEAM_NAME_FAINT_OPACITY = 0.7f;
constexpr u32 HERO_BUTTON_WIDTH = 20;
constexpr u32 HERO_INSET = 2;
constexpr u32 INVITE_REASON_OUT_A = 1;
constexpr u32 INVITE_REASON_OUT_B = 3;
constexpr u32 HEADER_STYLES = 0x2300;
constexpr u32 TEXT_HEADER_PETS = 51862;
constexpr u32 TEXT_HEADER_MINIONS = 56559;
constexpr u32 MINION_FLAG_LISTED = 0x400;
constexpr u32 MINION_FLAGS_UNLISTED = 0x4100;
constexpr u32 GROUP_HEADER_NOTIFY_OPEN = 6;
// How a party entry's press selects the party's first player.
constexpr u32 SELECT_PLAYER_DOUBLE =
    UiMsgGameSelect::FLAG_DBL_CLICK | UiMsgGameSelect::FLAG_DUE_TO_CLICK;
constexpr u32 SELECT_PLAYER_SINGLE =
    UiMsgGameSelect::FLAG_DUE_TO_CLICK | UiMsgGameSelect::FLAG_NO_INTERACT;

// The height `frame` asks for at `width`, hidden or not (unlike
// CtlMeasuredHeight, which answers 0 for a hidden frame).
float MeasureHeight(u32 frame, float width) {
  if (!frame)
    return 0;
  float dims[2] = {0, 0};
  const float avail[2] = {width, 0};
  FrameMeasure(dims, frame, avail);
  return dims[1];
}

// Stacks the shown children top down (frame y grows upward) and answers
// the total height.
float Stack(u32 parent, const std::vector<u32>& children, float width, float top, bool place) {
  float y = top;
  for (u32 child : children) {
    if (!child || !FrameIsShown(child))
      continue;
    const float h = MeasureHeight(child, width);
    if (place) {
      const float pos[2] = {0, y - h}, size[2] = {width, h};
      FrameSetRect(child, pos, size);
    }
    y -= h;
  }
  (void)parent;
  return top - y;
}

// ---- roster ---------------------------------------------------------------

class CPtRoster : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    if (createParam)
      std::memcpy(&m_party, createParam, 4);
    const bool invitesOnly = FrameTestStyles(m_frameId, PT_ROSTER_STYLE_INCOMING_INVITES_ONLY);
    if (!invitesOnly) {
      MakeList(PT_ROSTER_LIST_PLAYERS);
      MakeList(PT_ROSTER_LIST_HENCHMEN);
      MakeGroup(PT_ROSTER_HEADER_PETS, TEXT_HEADER_PETS, PT_ROSTER_LIST_PETS);
      MakeGroup(PT_ROSTER_HEADER_MINIONS, TEXT_HEADER_MINIONS, PT_ROSTER_LIST_MINIONS);
    }
    if (FrameTestStyles(m_frameId, PT_ROSTER_STYLE_TEAM_NAME)) {
      const std::u16string name = PtTeamDisplayName(m_party);
      const u32 team = FrameCreate(m_frameId, TEAM_NAME_STYLES, PT_ROSTER_CHILD_TEAM_NAME,
                                   &CtlTextMlProc, const_cast<char16_t*>(name.c_str()), nullptr);
      if (team && FrameTestStyles(m_frameId, PT_ROSTER_STYLE_FAINT_TEAM_NAME))
        FrameSetOpacity(team, TEAM_NAME_FAINT_OPACITY);
    }
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST) {
      std::vector<u32> parties;
      if (invitesOnly) {
        MakeList(PT_ROSTER_LIST_INVITES_IN);
        PartyCliListIncomingInvites(&parties);
        for (u32 p : parties)
          AddInvite(PT_MEMBER_INVITE_IN, p);
        FrameRegisterMessage(m_frameId, UI_MSG_PARTY_INVITE_IN_ADD);
      } else {
        MakeList(PT_ROSTER_LIST_INVITES_OUT);
        PartyCliListOutgoingInvites(&parties);
        for (u32 p : parties)
          AddInvite(PT_MEMBER_INVITE_OUT, p);
        FrameRegisterMessage(m_frameId, UI_MSG_PARTY_INVITE_OUT_ADD);
      }
      FrameRegisterMessage(m_frameId, UI_MSG_PARTY_INVITE_REMOVE);
    }
    if (invitesOnly)
      return;
    for (u32 i = 0; i < PartyCliGetPlayerCount(m_party); ++i)
      if (const PartyPlayer* p = PartyCliGetPlayer(m_party, i))
        AddPlayer(*p);
    for (u32 i = 0; i < PartyCliGetHenchmanCount(m_party); ++i)
      if (const PartyHenchman* h = PartyCliGetHenchman(m_party, i))
        AddHenchman(*h);
    for (u32 i = 0; i < PartyCliGetMinionCount(m_party); ++i)
      if (const u32* agent = PartyCliGetMinion(m_party, i))
        AddMinion(*agent);
    for (u32 id : {UI_MSG_PARTY_HENCHMAN_ADD, UI_MSG_PARTY_HENCHMAN_REMOVE,
                   UI_MSG_PARTY_HENCHMEN_CLEAR, UI_MSG_PARTY_PLAYER_ADD,
                   UI_MSG_PARTY_PLAYER_REMOVE, UI_MSG_PARTY_MINION_ADD,
                   UI_MSG_PARTY_MINION_REMOVE})
      FrameRegisterMessage(m_frameId, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case PT_ROSTER_MSG_GET_SELECTION:
        if (param)
          *static_cast<PtRosterSelection*>(param) = m_sel;
        return 0;
      case PT_ROSTER_MSG_TAKE_CHANGED:
        if (param)
          *static_cast<u32*>(param) = m_changed ? 1 : 0;
        m_changed = false;
        return 0;
      case FRAME_MSG_NOTIFY:
        OnNotify(static_cast<const FrameNotifyRecord*>(msg));
        return 0;
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
          Layout(l->width, l->height, true);
        return result;
      }
      case FRAME_MSG_MEASURE:
        if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
          m->outDims[0] = m->availWidth;
          m->outDims[1] = Layout(m->availWidth, 0, false);
        }
        return 0;
      case UI_MSG_PARTY_PLAYER_ADD:
        if (const auto* player = static_cast<const PartyPlayer*>(PtPartyRecordFor(msg, m_party)))
          AddPlayer(*player);
        return 0;
      case UI_MSG_PARTY_PLAYER_REMOVE:
        if (msg && PtMsgWord(msg, 0) == m_party)
          Remove(PT_MEMBER_PLAYER, PtMsgWord(msg, 1));
        return 0;
      case UI_MSG_PARTY_HENCHMAN_ADD:
        if (const auto* henchman =
                static_cast<const PartyHenchman*>(PtPartyRecordFor(msg, m_party)))
          AddHenchman(*henchman);
        return 0;
      case UI_MSG_PARTY_HENCHMAN_REMOVE:
        if (msg && PtMsgWord(msg, 0) == m_party)
          Remove(PT_MEMBER_HENCHMAN, PtMsgWord(msg, 1));
        return 0;
      case UI_MSG_PARTY_HENCHMEN_CLEAR:
        if (msg && PtMsgWord(msg, 0) == m_party)
          ClearHenchmen();
        return 0;
      case UI_MSG_PARTY_MINION_ADD:
        if (const auto* agent = static_cast<const u32*>(PtPartyRecordFor(msg, m_party)))
          AddMinion(*agent);
        return 0;
      case UI_MSG_PARTY_MINION_REMOVE:
        if (msg && PtMsgWord(msg, 0) == m_party)
          RemoveMinion(PtMsgWord(msg, 1));
        return 0;
      case UI_MSG_PARTY_INVITE_IN_ADD:
        if (msg)
          AddInvite(PT_MEMBER_INVITE_IN, PtMsgWord(msg, 0));
        return 0;
      case UI_MSG_PARTY_INVITE_OUT_ADD:
        if (msg)
          AddInvite(PT_MEMBER_INVITE_OUT, PtMsgWord(msg, 0));
        return 0;
      case UI_MSG_PARTY_INVITE_REMOVE:
        if (msg) {
          const u32 reason = PtMsgWord(msg, 1);
          const bool out = reason == INVITE_REASON_OUT_A || reason == INVITE_REASON_OUT_B;
          const u32 type = out ? PT_MEMBER_INVITE_OUT : PT_MEMBER_INVITE_IN;
          if (List(type))
            Remove(type, PtMsgWord(msg, 0));
        }
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  static u32 ListOf(u32 type) {
    switch (type) {
      case PT_MEMBER_HENCHMAN: return PT_ROSTER_LIST_HENCHMEN;
      case PT_MEMBER_INVITE_IN: return PT_ROSTER_LIST_INVITES_IN;
      case PT_MEMBER_INVITE_OUT: return PT_ROSTER_LIST_INVITES_OUT;
      default: return PT_ROSTER_LIST_PLAYERS;
    }
  }
  u32 List(u32 type) const { return FrameGetChild(m_frameId, ListOf(type)); }
  // The item a selection of `type` and `key` names (a hero: its owner's
  // player entry).
  u32 ItemOf(u32 type, u32 key) const {
    const u32 list = List(type);
    if (!list)
      return 0;
    u32 code = key;
    if (type == PT_MEMBER_HERO)
      PtHeroKeySplit(key, &code, nullptr);
    u32 frame = 0;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(code), &frame);
    return frame;
  }
  void MakeList(u32 child) {
    FrameCreate(m_frameId, LIST_STYLES, child, &CtlFrameListProc, nullptr, nullptr);
  }
  // A minion list under its group header: the list shown, the header
  // expanded and hidden until a member arrives.
  void MakeGroup(u32 header, u32 text, u32 list) {
    const u32 h = FrameCreate(m_frameId, HEADER_STYLES, header, &UiCtlGroupHeaderProc, nullptr,
                              nullptr);
    if (h) {
      const std::u16string name = TextEncode(text);
      FrameSendMessage(h, UI_GROUP_HEADER_MSG_SET_NAME, const_cast<char16_t*>(name.c_str()),
                       nullptr);
      FrameSendMessage(h, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(1), nullptr);
      FrameShow(h, false);
    }
    MakeList(list);
  }
  static u32 HeaderOf(u32 list) {
    return list == PT_ROSTER_LIST_PETS ? PT_ROSTER_HEADER_PETS : PT_ROSTER_HEADER_MINIONS;
  }
  u32 MinionItem(u32 list, u32 agent) const {
    u32 frame = 0;
    if (const u32 l = FrameGetChild(m_frameId, list))
      FrameSendMessage(l, CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(agent), &frame);
    return frame;
  }
  void AddMinion(u32 agent) {
    CharPetInfo pet;
    const bool isPet = CharCliPetGetInfo(agent, &pet);
    const u32 flags = CharCliGetMinionFlags(agent);
    if (FrameTestStyles(m_frameId, PT_ROSTER_STYLE_FLAGGED_MINIONS) && !(flags & MINION_FLAG_LISTED))
      return;
    if (!isPet && (flags & MINION_FLAGS_UNLISTED))
      return;
    const u32 list = isPet ? PT_ROSTER_LIST_PETS : PT_ROSTER_LIST_MINIONS;
    const u32 l = FrameGetChild(m_frameId, list);
    if (!l)
      return;
    if (MinionItem(PT_ROSTER_LIST_PETS, agent) || MinionItem(PT_ROSTER_LIST_MINIONS, agent)) {
      LogPrintfAnsi(1, "Party roster: team agent %u listed twice", agent);
      return;
    }
    const UiMsgPartyRecord record{m_party, &agent};
    const u32 item = CtlFrameListAddItem(l, ItemStyles(), agent, &PtTeamAgentProc,
                                         const_cast<UiMsgPartyRecord*>(&record));
    if (!item)
      return;
    FrameEnable(item, FrameIsEnabled(m_frameId));
    if (const u32 header = FrameGetChild(m_frameId, HeaderOf(list)))
      FrameShow(header, true);
    m_changed = true;
    FrameInvalidateLayout(m_frameId);
  }
  void RemoveMinion(u32 agent) {
    u32 list = PT_ROSTER_LIST_MINIONS;
    if (!MinionItem(list, agent))
      list = PT_ROSTER_LIST_PETS;
    if (!MinionItem(list, agent)) {
      LogPrintfAnsi(1, "Party roster: team agent %u is not listed", agent);
      return;
    }
    const u32 l = FrameGetChild(m_frameId, list);
    FrameSendMessage(l, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(agent), nullptr);
    u32 empty = 0;
    FrameSendMessage(l, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
    if (empty)
      if (const u32 header = FrameGetChild(m_frameId, HeaderOf(list)))
        FrameShow(header, false);
    m_changed = true;
    FrameInvalidateLayout(m_frameId);
  }
  // A team agent recognised as a pet moves from the minions to the pets.
  void OnBecamePet(u32 agent) {
    if (!MinionItem(PT_ROSTER_LIST_MINIONS, agent) || MinionItem(PT_ROSTER_LIST_PETS, agent))
      return;
    RemoveMinion(agent);
    AddMinion(agent);
  }
  u32 ItemStyles() const {
    return FrameTestStyles(m_frameId, PT_ROSTER_STYLE_ITEM_MASK);
  }
  void Count(u32 type, s32 delta) {
    const u32 before = m_total;
    if (delta < 0) {
      if (!m_count[type] || !m_total) {
        LogPrintfAnsi(1, "Party roster: member count of type %u below zero", type);
        return;
      }
      --m_count[type];
      --m_total;
    } else {
      ++m_count[type];
      ++m_total;
    }
    m_changed = true;
    if ((before == 0) != (m_total == 0))
      FrameNotify(m_frameId, PT_ROSTER_NOTIFY_COUNT, m_total ? 1 : 0, 0);
  }
  bool Listed(u32 type, u32 code) const { return ItemOf(type, code) != 0; }
  u32 Add(u32 type, u32 styles, u32 code, FrameProc proc, void* createParam) {
    const u32 list = List(type);
    if (!list)
      return 0;
    if (Listed(type, code)) {
      LogPrintfAnsi(1, "Party roster: member %u of type %u listed twice", code, type);
      return 0;
    }
    const u32 item = CtlFrameListAddItem(list, styles, code, proc, createParam);
    if (item) {
      FrameEnable(item, FrameIsEnabled(m_frameId));
      Count(type, 1);
      FrameInvalidateLayout(m_frameId);
    }
    return item;
  }
  void AddPlayer(const PartyPlayer& player) {
    const UiMsgPartyRecord record{m_party, &player};
    Add(PT_MEMBER_PLAYER, ItemStyles(), player.player, &PtPlayerProc,
        const_cast<UiMsgPartyRecord*>(&record));
  }
  void AddHenchman(const PartyHenchman& henchman) {
    const UiMsgPartyRecord record{m_party, &henchman};
    Add(PT_MEMBER_HENCHMAN, ItemStyles(), henchman.agentId, &PtHenchmanProc,
        const_cast<UiMsgPartyRecord*>(&record));
  }
  void AddInvite(u32 type, u32 party) {
    if (!party || !List(type)) {
      LogPrintfAnsi(1, "Party roster: invitation of party %u without its list", party);
      return;
    }
    const u32 styles = type == PT_MEMBER_INVITE_IN ? INVITE_IN_ITEM_STYLES : 0;
    u32 p = party;
    if (Add(type, styles, party, &PtPartyEntryProc, &p) && type == PT_MEMBER_INVITE_IN &&
        m_count[PT_MEMBER_INVITE_IN] == 1)
      Select({PT_MEMBER_INVITE_IN, 1, party});
  }
  void Remove(u32 type, u32 code) {
    if (!Listed(type, code)) {
      LogPrintfAnsi(1, "Party roster: member %u of type %u is not listed", code, type);
      return;
    }
    if (m_sel.flag && m_sel.type == type && m_sel.key == code) {
      if (type == PT_MEMBER_INVITE_IN)
        SelectNeighbourInvite();
      else
        Select({type, 0, code});
    }
    FrameSendMessage(List(type), CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(code), nullptr);
    Count(type, -1);
    FrameInvalidateLayout(m_frameId);
  }
  void ClearHenchmen() {
    const u32 list = List(PT_MEMBER_HENCHMAN);
    if (!list)
      return;
    if (m_sel.flag && m_sel.type == PT_MEMBER_HENCHMAN)
      Select({PT_MEMBER_HENCHMAN, 0, m_sel.key});
    FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    while (m_count[PT_MEMBER_HENCHMAN])
      Count(PT_MEMBER_HENCHMAN, -1);
    m_changed = true;
    FrameInvalidateLayout(m_frameId);
  }
  // The invitation after the selected one, else the one before it; with
  // neither the selection is cleared.
  void SelectNeighbourInvite() {
    const u32 list = List(PT_MEMBER_INVITE_IN);
    if (!list)
      return;
    u32 code = 0, frame = 0;
    if (m_sel.flag && m_sel.type == PT_MEMBER_INVITE_IN) {
      for (u32 relation : {CTL_FRAMELIST_AFTER, CTL_FRAMELIST_BEFORE}) {
        CtlFrameListRelative r{relation, m_sel.key, &frame, &code};
        FrameSendMessage(list, CTL_FRAMELIST_MSG_RELATIVE, &r, nullptr);
        if (frame)
          break;
      }
    } else {
      CtlFrameListRelative r{CTL_FRAMELIST_FIRST, 0, &frame, &code};
      FrameSendMessage(list, CTL_FRAMELIST_MSG_RELATIVE, &r, nullptr);
    }
    if (frame)
      Select({PT_MEMBER_INVITE_IN, 1, code});
    else
      Select({m_sel.type, 0, m_sel.key});
  }
  void Select(const PtRosterSelection& record) {
    if (!record.flag && !(record.type == m_sel.type && record.key == m_sel.key))
      return;
    if (m_sel.flag) {
      PtRosterSelection off = m_sel;
      off.flag = 0;
      if (const u32 item = ItemOf(m_sel.type, m_sel.key))
        FrameSendMessage(item, PT_ENTRY_MSG_SELECTION, &off, nullptr);
    }
    if (record.flag) {
      m_sel = record;
      if (const u32 item = ItemOf(m_sel.type, m_sel.key))
        FrameSendMessage(item, PT_ENTRY_MSG_SELECTION, &m_sel, nullptr);
    } else {
      m_sel = {};
    }
    const u32 frame = m_frameId;
    FrameNotify(frame, PT_ROSTER_NOTIFY_SELECTION, 0, reinterpret_cast<unsigned_ptr>(&m_sel));
  }
  void OnNotify(const FrameNotifyRecord* n) {
    if (!n)
      return;
    if ((n->childId == PT_ROSTER_HEADER_PETS || n->childId == PT_ROSTER_HEADER_MINIONS) &&
        n->notifyId == GROUP_HEADER_NOTIFY_OPEN) {
      const u32 list = n->childId == PT_ROSTER_HEADER_PETS ? PT_ROSTER_LIST_PETS
                                                           : PT_ROSTER_LIST_MINIONS;
      FrameShow(FrameGetChild(m_frameId, list), n->value != 0);
      FrameInvalidateLayout(m_frameId);
      return;
    }
    if (n->notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n->param)
      return;
    const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
    if (inner->notifyId == PT_ENTRY_NOTIFY_SELECT && inner->param &&
        reinterpret_cast<const PtRosterSelection*>(inner->param)->type != PT_MEMBER_TEAM_AGENT)
      Select(*reinterpret_cast<const PtRosterSelection*>(inner->param));
    else if (inner->notifyId == PT_ENTRY_NOTIFY_PET && n->childId == PT_ROSTER_LIST_MINIONS)
      OnBecamePet(inner->value);
  }
  float Layout(float width, float height, bool place) {
    float y = height;
    if (const u32 name = FrameGetChild(m_frameId, PT_ROSTER_CHILD_TEAM_NAME);
        name && FrameIsShown(name)) {
      const float w = width - float(TEAM_NAME_INSET);
      const float h = MeasureHeight(name, w);
      if (place) {
        const float pos[2] = {0, y - h}, size[2] = {w, h};
        FrameSetRect(name, pos, size);
      }
      y -= h + float(TEAM_NAME_GAP);
    }
    std::vector<u32> lists;
    for (u32 id : {PT_ROSTER_LIST_PLAYERS, PT_ROSTER_LIST_HENCHMEN, PT_ROSTER_LIST_INVITES_IN,
                   PT_ROSTER_HEADER_PETS, PT_ROSTER_LIST_PETS, PT_ROSTER_HEADER_MINIONS,
                   PT_ROSTER_LIST_MINIONS, PT_ROSTER_LIST_INVITES_OUT})
      lists.push_back(FrameGetChild(m_frameId, id));
    y -= Stack(m_frameId, lists, width, y, place);
    return height - y;
  }

  u32 m_party = 0;
  bool m_changed = false;
  PtRosterSelection m_sel{};
  std::array<u32, PT_MEMBER_TYPES> m_count{};
  u32 m_total = 0;
};

// ---- entries --------------------------------------------------------------

// One member's line: its profession and its name (text 704 without one).
std::u16string MemberLine(u32 text, u32 agent, const char16_t* name) {
  const std::u16string prof = GmAgentGetProfessionText(agent, true);
  const std::u16string shown = name && *name ? std::u16string(name) : TextEncode(TEXT_NO_NAME);
  return TextEncodeParams(text, TEXT_PARAM_CODED1, prof.c_str(), TEXT_PARAM_CODED1 + 1,
                          shown.c_str());
}

u32 MakePlate(u32 parent, u32 rosterFrame, u32 without = 0) {
  return FrameCreate(parent, (PtEntryStyles(rosterFrame) | ITEM_STYLES) & ~without,
                     PT_ENTRY_CHILD_PLATE, &PtNamePlateProc, nullptr, nullptr);
}
// The roster an entry's list belongs to.
u32 RosterOf(u32 entry) {
  return FrameGetParent(FrameGetParent(entry));
}
void NotifySelect(u32 frame, const PtRosterSelection& record) {
  FrameNotify(frame, PT_ENTRY_NOTIFY_SELECT, record.flag,
              reinterpret_cast<unsigned_ptr>(&record));
}
// Name plates notify 6 with 1 when clicked.
bool IsPlateClick(const void* msg) {
  const auto* n = static_cast<const FrameNotifyRecord*>(msg);
  return n && n->childId == PT_ENTRY_CHILD_PLATE && n->notifyId == 6;
}

// The name plate of an entry that stands for one agent.
u32 MakeAgentPlate(u32 entry, u32 rosterFrame, u32 agent, u32 without = 0) {
  const u32 plate = MakePlate(entry, rosterFrame, without);
  FrameSendMessage(plate, AGENT_STATUS_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
  return plate;
}
void SetPlateSelected(u32 entry, u32 flag) {
  FrameSendMessage(FrameGetChild(entry, PT_ENTRY_CHILD_PLATE), AGENT_STATUS_MSG_SET_SELECTED,
                   FrameMsgValue(flag), nullptr);
}
// PT_ENTRY_MSG_SELECTION of an entry shown by its name plate alone: the
// plate follows a selection naming this entry (`type`, `key`).
void ShowSelectionOnPlate(u32 entry, const void* msg, u32 type, u32 key) {
  if (const auto* s = static_cast<const PtRosterSelection*>(msg); s && s->type == type && s->key == key)
    SetPlateSelected(entry, s->flag);
}
// FRAME_MSG_NOTIFY of such an entry: its plate pressed selects it, the
// press's value the selection's flag.
void SelectOnPlateClick(u32 entry, const void* msg, u32 type, u32 key) {
  if (IsPlateClick(msg))
    NotifySelect(entry, {type, static_cast<const FrameNotifyRecord*>(msg)->value, key});
}
// FRAME_MSG_MEASURE of an entry one child high: as wide as offered, as high
// as `child` at that width.
u32 MeasureAsChild(u32 entry, u32 child, void* msg) {
  return CtlMeasureWith(msg, [&](float availWidth, float, float* out) {
    out[0] = availWidth;
    out[1] = MeasureHeight(FrameGetChild(entry, child), availWidth);
  });
}
// A commander button square at the left end of a row `height` high;
// answers the width it takes.
float PlaceCommander(u32 button, float height) {
  const float pos[2] = {0, 0}, size[2] = {height, height};
  FrameSetRect(button, pos, size);
  return height;
}
// `child` from `x` to the right end of a row `width` by `height`.
void PlaceFrom(u32 child, float x, float width, float height) {
  const float pos[2] = {x, 0}, size[2] = {width > x ? width - x : 0, height};
  FrameSetRect(child, pos, size);
}

// The commander button of a hero or pet entry is checked while that
// agent's commander is open, as the commanders announce it.
void SetCommanderChecked(u32 entry, u32 child, bool checked) {
  FrameSendMessage(FrameGetChild(entry, child), CTLBTN_MSG_SET_CHECKED,
                   FrameMsgValue(checked ? 1 : 0), nullptr);
}
// The agent a commander's announcement names.
u32 AnnouncedAgent(const void* msg) {
  return msg ? PtMsgWord(msg, 0) : 0;
}
// The user checked (7) or unchecked (8) a commander button: the game view
// opens or closes that commander.
void AskCommander(const void* msg, u32 child, u32 openMsg, u32 closeMsg, u32 value) {
  const auto* n = static_cast<const FrameNotifyRecord*>(msg);
  if (!n || n->childId != child)
    return;
  if (n->notifyId == CTLBTN_NOTIFY_CHECKED)
    FrameBroadcastMessage(openMsg, FrameMsgValue(value), nullptr);
  else if (n->notifyId == CTLBTN_NOTIFY_UNCHECKED)
    FrameBroadcastMessage(closeMsg, FrameMsgValue(value), nullptr);
}

class CPtHero : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* m = static_cast<const UiMsgPartyRecord*>(createParam);
    if (!m || !m->record)
      return;
    const auto* hero = static_cast<const PartyHero*>(m->record);
    m_agent = hero->agent;
    m_owner = hero->owner;
    m_heroId = hero->heroId;
    // Heroes walk the world only on game maps: in an outpost their names
    // stay bright though they have no view.
    const bool outpost = MissionCliGetMap() == MISSION_MAP_OUTPOST;
    MakeAgentPlate(m_frameId, RosterOf(FrameGetParent(m_frameId)), m_agent,
                   outpost ? AGENT_STATUS_STYLE_TRACK_VIEW : 0);
    if (m_owner == MissionCliGetPlayerId() &&
        FrameCreate(m_frameId, ITEM_STYLES, PT_HERO_CHILD_COMMANDER, &PtCommanderBtnProc, nullptr,
                    nullptr)) {
      GmCommanderQuery query{m_agent, 0};
      FrameBroadcastMessage(UI_MSG_HERO_COMMANDER_QUERY, &query, nullptr);
      SetCommanderChecked(m_frameId, PT_HERO_CHILD_COMMANDER, query.open == 1);
      FrameRegisterMessage(m_frameId, UI_MSG_HERO_COMMANDER_OPENED);
      FrameRegisterMessage(m_frameId, UI_MSG_HERO_COMMANDER_CLOSED);
    }
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case PT_ENTRY_MSG_SLOT:
        m_slot = FrameMsgValueOf(msg);
        if (const u32 button = FrameGetChild(m_frameId, PT_HERO_CHILD_COMMANDER)) {
          const std::u16string label = TextEncodeParams(TEXT_SLOT_NUMBER, TEXT_PARAM_NUM1, m_slot + 1);
          FrameSendMessage(button, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(label.c_str()),
                           nullptr);
        }
        return 0;
      case PT_HERO_MSG_GET_SLOT:
        if (param)
          *static_cast<u32*>(param) = m_slot;
        return 0;
      case PT_ENTRY_MSG_SELECTION:
        ShowSelectionOnPlate(m_frameId, msg, PT_MEMBER_HERO, Key());
        return 0;
      case UI_MSG_HERO_COMMANDER_OPENED:
      case UI_MSG_HERO_COMMANDER_CLOSED:
        if (AnnouncedAgent(msg) == m_agent)
          SetCommanderChecked(m_frameId, PT_HERO_CHILD_COMMANDER,
                              hdr->msgId == UI_MSG_HERO_COMMANDER_OPENED);
        return 0;
      case FRAME_MSG_NOTIFY:
        SelectOnPlateClick(m_frameId, msg, PT_MEMBER_HERO, Key());
        AskCommander(msg, PT_HERO_CHILD_COMMANDER, UI_MSG_HERO_COMMANDER_OPEN,
                     UI_MSG_HERO_COMMANDER_CLOSE, m_heroId);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          // Without its button the plate keeps the button's room.
          const u32 button = FrameGetChild(m_frameId, PT_HERO_CHILD_COMMANDER);
          const float x = button ? PlaceCommander(button, height) : float(HERO_BUTTON_WIDTH);
          PlaceFrom(FrameGetChild(m_frameId, PT_ENTRY_CHILD_PLATE), x + float(HERO_INSET), width,
                    height);
        });
      case FRAME_MSG_MEASURE:
        return MeasureAsChild(m_frameId, PT_ENTRY_CHILD_PLATE, msg);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Key() const {
    return PtHeroKeyIdsValid(m_owner, m_agent) ? PtHeroKey(m_owner, m_agent) : 0;
  }
  u32 m_agent = 0, m_owner = 0, m_heroId = 0, m_slot = 0;
};

// The add-hero list of the own player's entry: the heroes not in the party,
// by profession, behind its first item "Add Hero".
class CPtHeroAdd : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const u32 list = FrameCreate(m_frameId, HERO_ADD_LIST_STYLES, PT_HERO_ADD_CHILD_LIST,
                                 &UiCtlDropListProc, nullptr, nullptr);
    const float maxHeight = float(HERO_ADD_LIST_HEIGHT);
    FrameSendMessage(list, CTL_DROPLIST_MSG_SET_MAX_HEIGHT, const_cast<float*>(&maxHeight),
                     nullptr);
    for (u32 id : {UI_MSG_HERO_ACTIVATED, UI_MSG_HERO_ADDED, UI_MSG_HERO_DEACTIVATED,
                   UI_MSG_HERO_DATA_FLAG_SET, UI_MSG_HERO_DATA_FLAG_CLEARED})
      FrameRegisterMessage(m_frameId, id);
    PtRegisterPartyMessages(m_frameId);
    Rebuild();
    UpdateShown();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    const u32 id = hdr->msgId;
    if (id == UI_MSG_HERO_ACTIVATED || id == UI_MSG_HERO_ADDED || id == UI_MSG_HERO_DEACTIVATED) {
      Rebuild();
      UpdateShown();
      return 0;
    }
    if (id == UI_MSG_HERO_DATA_FLAG_SET || id == UI_MSG_HERO_DATA_FLAG_CLEARED) {
      Rebuild();
      return 0;
    }
    if (PtIsPartyMessage(id)) {
      if (msg && PtMsgWord(msg, 0) == 0)
        UpdateShown();
      return 0;
    }
    switch (id) {
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->childId == PT_HERO_ADD_CHILD_LIST && n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION) {
          CtlDropListData data{n->value, 0};
          FrameSendMessage(n->frameId, CTL_DROPLIST_MSG_GET_DATA, &data, nullptr);
          FrameSendMessage(n->frameId, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(0), nullptr);
          if (data.data >= CHAR_HERO_FIRST && data.data <= CHAR_HERO_LAST)
            CharCliHeroAddToParty(data.data);
        }
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          PlaceFrom(FrameGetChild(m_frameId, PT_HERO_ADD_CHILD_LIST), float(HERO_BUTTON_WIDTH),
                    width, height);
        });
      case FRAME_MSG_MEASURE:
        return MeasureAsChild(m_frameId, PT_HERO_ADD_CHILD_LIST, msg);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Rebuild() {
    const u32 list = FrameGetChild(m_frameId, PT_HERO_ADD_CHILD_LIST);
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
    const std::u16string first = TextEncode(TEXT_ADD_HERO);
    const CtlDropListEntry head{first.c_str(), 0};
    FrameSendMessage(list, CTL_DROPLIST_MSG_ADD, const_cast<CtlDropListEntry*>(&head), nullptr);
    for (u32 hero : PtHeroAddOrder()) {
      const std::u16string text = PtHeroAddText(hero);
      const CtlDropListEntry e{text.c_str(), hero};
      FrameSendMessage(list, CTL_DROPLIST_MSG_ADD, const_cast<CtlDropListEntry*>(&e), nullptr);
    }
    FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(0), nullptr);
  }
  void UpdateShown() {
    const u32 pool = CharCliHeroGetDataCount();
    const u32 cap = pool < PT_PLAYER_HEROES ? pool : PT_PLAYER_HEROES;
    const bool shown = PtPartyCount(0) < PtMissionPartySize() && CharCliHeroGetActiveCount() < cap;
    const u32 list = FrameGetChild(m_frameId, PT_HERO_ADD_CHILD_LIST);
    if (FrameIsShown(list) != shown) {
      FrameShow(list, shown);
      FrameInvalidateLayout(FrameGetParent(m_frameId));
    }
  }
};

class CPtPlayer : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* m = static_cast<const UiMsgPartyRecord*>(createParam);
    if (!m || !m->record)
      return;
    m_party = m->party;
    m_player = static_cast<const PartyPlayer*>(m->record)->player;
    const u32 controlled = CharCliAgentGetControlled();
    const bool own = m_player == MissionCliGetPlayerId() ||
                     (controlled && CharCliPlayerGetAgent(m_player) == controlled);
    if (own && MissionCliGetMap() == MISSION_MAP_OUTPOST && !MissionCliIsObserver()) {
      UiDropMenuParams menu{&PtReadyCheckProc, nullptr};
      FrameCreate(m_frameId, ITEM_STYLES, PT_PLAYER_CHILD_READY, &UiCtlDropMenuProc, &menu,
                  nullptr);
    }
    // The assist button shows only while the player calls a target.
    const u32 assist = FrameCreate(m_frameId, ASSIST_STYLES, PT_PLAYER_CHILD_ASSIST,
                                   &PtAssistBtnProc, nullptr, nullptr);
    FrameShow(assist, false);
    // The plate names the player whether or not it is present; an absent
    // one (flag bit 0 clear) is shown as such.
    MakePlate(m_frameId, RosterOf(m_frameId));
    SetPresent((static_cast<const PartyPlayer*>(m->record)->flags & 1) != 0);
    for (u32 i = 0; i < PartyCliGetHeroCount(m_party); ++i)
      if (const PartyHero* hero = PartyCliGetHero(m_party, i); hero && hero->owner == m_player)
        AddHero(*hero);
    m_own = own;
    UpdateHeroAdd();
    for (u32 id : {UI_MSG_PARTY_HERO_ADD, UI_MSG_PARTY_HERO_REMOVE, UI_MSG_HERO_ADDED,
                   UI_MSG_PARTY_PLAYER_FLAG1_SET, UI_MSG_PARTY_PLAYER_FLAG1_CLEAR})
      FrameRegisterMessage(m_frameId, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_PARTY_HERO_ADD:
        if (const auto* hero = static_cast<const PartyHero*>(PtPartyRecordFor(msg, m_party));
            hero && hero->owner == m_player)
          AddHero(*hero);
        return 0;
      case UI_MSG_PARTY_HERO_REMOVE:
        if (msg && PtMsgWord(msg, 0) == m_party && PtMsgWord(msg, 2) == m_player)
          RemoveHero(PtMsgWord(msg, 1));
        return 0;
      case UI_MSG_HERO_ADDED:
        UpdateHeroAdd();
        return 0;
      case UI_MSG_PARTY_PLAYER_FLAG1_SET:
      case UI_MSG_PARTY_PLAYER_FLAG1_CLEAR:
        // This player arrived or left.
        if (const auto* p = static_cast<const PartyPlayer*>(PtPartyRecordFor(msg, m_party));
            p && p->player == m_player)
          SetPresent(hdr->msgId == UI_MSG_PARTY_PLAYER_FLAG1_SET);
        return 0;
      case FRAME_MSG_PLACED: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        OnPlaced();
        return result;
      }
      case UI_MSG_PARTY_MEMBERSHIP_LOCK:
        if (const u32 add = FrameGetChild(m_frameId, PT_PLAYER_CHILD_HERO_ADD)) {
          FrameShow(add, !(msg && PtMsgWord(msg, 0)));
          FrameInvalidateLayout(m_frameId);
        }
        return 0;
      case PT_ENTRY_MSG_SELECTION:
        if (const auto* s = static_cast<const PtRosterSelection*>(msg)) {
          if (s->type == PT_MEMBER_PLAYER && s->key == m_player) {
            SetPlateSelected(m_frameId, s->flag);
          } else if (s->type == PT_MEMBER_HERO) {
            u32 owner = 0, agent = 0;
            PtHeroKeySplit(s->key, &owner, &agent);
            if (owner == m_player) {
              m_selectedHero = s->flag ? agent : 0;
              if (const u32 entry = FrameGetChild(m_frameId, agent + PT_PLAYER_HERO_CHILD_BASE))
                FrameSendMessage(entry, PT_ENTRY_MSG_SELECTION, msg, nullptr);
            }
          }
        }
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg)) {
          if (n->childId == PT_PLAYER_CHILD_READY && n->frameId == Menu())
            OnReadyMenu(*n);
          else if (n->childId == PT_PLAYER_CHILD_ASSIST && n->notifyId == 6)
            Assist();
          else if (IsPlateClick(msg))
            NotifySelect(m_frameId, {PT_MEMBER_PLAYER, n->value, m_player});
          else if (n->notifyId == PT_ENTRY_NOTIFY_SELECT && n->param)
            NotifySelect(m_frameId, *reinterpret_cast<const PtRosterSelection*>(n->param));
        }
        return 0;
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
          Stack(m_frameId, Lines(), l->width, l->height, true);
          // The ready menu at the top left, the name plate beside it.
          if (const u32 menu = Menu(); menu && FrameIsShown(menu)) {
            float dims[2] = {0, 0};
            const float avail[2] = {l->width, l->height};
            FrameMeasure(dims, menu, avail);
            const float pos[2] = {0, l->height - dims[1]}, size[2] = {dims[0], dims[1]};
            FrameSetRect(menu, pos, size);
            // The plate keeps the first line the stack gave it (positions
            // are the parent's, from its bottom up), narrowed by the menu.
            const u32 plate = FrameGetChild(m_frameId, PT_ENTRY_CHILD_PLATE);
            const float h = MeasureHeight(plate, l->width);
            const float ppos[2] = {dims[0], l->height - h};
            const float psize[2] = {l->width > dims[0] ? l->width - dims[0] : 0, h};
            FrameSetRect(plate, ppos, psize);
          }
        }
        return result;
      }
      case FRAME_MSG_MEASURE:
        if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
          m->outDims[0] = m->availWidth;
          m->outDims[1] = Stack(m_frameId, Lines(), m->availWidth, 0, false);
        }
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Menu() const { return FrameGetChild(m_frameId, PT_PLAYER_CHILD_READY); }
  void SetPresent(bool present) {
    const u32 plate = FrameGetChild(m_frameId, PT_ENTRY_CHILD_PLATE);
    FrameSendMessage(plate, AGENT_STATUS_MSG_SET_PLAYER, FrameMsgValue(m_player), nullptr);
    FrameSendMessage(plate, AGENT_STATUS_MSG_SET_PRESENT, FrameMsgValue(present ? 1 : 0), nullptr);
    if (!present)
      FrameShow(FrameGetChild(m_frameId, PT_PLAYER_CHILD_ASSIST), false);
  }
  void Assist() {
    if (m_target && AvValidate(m_target))
      AvSelectSetManual(m_target);
  }
  // The assist button's side: right while the entry lies left of the
  // screen's middle.
  void OnPlaced() {
    bool right = false;
    CtlScreenHalves(m_frameId, nullptr, &right);
    const u32 assist = FrameGetChild(m_frameId, PT_PLAYER_CHILD_ASSIST);
    u32 state = 0;
    FrameSendMessage(assist, PT_ASSIST_MSG_GET_STATE, nullptr, &state);
    if (((state & PT_ASSIST_RIGHT) != 0) != right) {
      FrameSendMessage(assist, PT_ASSIST_MSG_SET_RIGHT, FrameMsgValue(right ? 1 : 0), nullptr);
      FrameInvalidateLayout(m_frameId);
    }
  }
  // The add-hero control: the own player's, in an outpost whose map takes
  // heroes, while the player has a hero at all.
  void UpdateHeroAdd() {
    u32 it = 0;
    const bool wanted = m_own && MissionCliGetMap() == MISSION_MAP_OUTPOST &&
                        !(MissionCliGetMapFlags() & MAP_FLAG_NO_HEROES) &&
                        CharCliHeroEnumData(&it) != nullptr;
    const u32 add = FrameGetChild(m_frameId, PT_PLAYER_CHILD_HERO_ADD);
    if (wanted && !add) {
      FrameCreate(m_frameId, ITEM_STYLES, PT_PLAYER_CHILD_HERO_ADD, &PtHeroAddProc, nullptr,
                  nullptr);
      FrameRegisterMessage(m_frameId, UI_MSG_PARTY_MEMBERSHIP_LOCK);
    } else if (!wanted && add) {
      FrameDestroy(add);
    } else {
      return;
    }
    FrameInvalidateLayout(m_frameId);
  }
  // The ready menu: its two items on opening, the party client on a choice.
  void OnReadyMenu(const FrameNotifyRecord& n) {
    if (n.notifyId == UI_DROP_MENU_NOTIFY_FILL) {
      for (u32 value : {PT_READY_ITEM_READY, PT_READY_ITEM_NOT_READY}) {
        UiDropMenuEntryParams params{&PtReadyItemIconProc, &value, nullptr};
        UiDropMenuEntry entry{value, nullptr, &params};
        FrameSendMessage(n.frameId, UI_DROP_MENU_MSG_ADD, &entry, nullptr);
      }
    } else if (n.notifyId == UI_DROP_MENU_NOTIFY_CHOSEN) {
      const bool ready = PartyCliIsPlayerReady(m_party, m_player);
      if (n.value == PT_READY_ITEM_READY && !ready)
        PartyCliSetReady(1);
      else if (n.value == PT_READY_ITEM_NOT_READY && ready)
        PartyCliSetReady(0);
    }
  }
  std::vector<u32> Lines() const {
    std::vector<u32> lines{FrameGetChild(m_frameId, PT_ENTRY_CHILD_PLATE)};
    for (u32 agent : m_heroAgent)
      if (agent)
        lines.push_back(FrameGetChild(m_frameId, agent + PT_PLAYER_HERO_CHILD_BASE));
    lines.push_back(FrameGetChild(m_frameId, PT_PLAYER_CHILD_HERO_ADD));
    return lines;
  }
  void AddHero(const PartyHero& hero) {
    if (!PtHeroKeyIdsValid(m_player, hero.agent) || !hero.agent) {
      LogPrintfAnsi(1, "Party roster: hero agent %u of player %u has no key", hero.agent, m_player);
      return;
    }
    u32 slot = 0;
    while (slot < PT_PLAYER_HEROES && m_heroAgent[slot] && m_heroAgent[slot] != hero.agent)
      ++slot;
    if (slot == PT_PLAYER_HEROES) {
      LogPrintfAnsi(1, "Party roster: player %u has no room for hero agent %u", m_player,
                    hero.agent);
      return;
    }
    if (m_heroAgent[slot] == hero.agent) {
      LogPrintfAnsi(1, "Party roster: hero agent %u listed twice", hero.agent);
      return;
    }
    const UiMsgPartyRecord record{m_party, &hero};
    const u32 entry =
        FrameCreate(m_frameId, FrameTestStyles(m_frameId, PT_ROSTER_STYLE_ITEM_MASK) | ITEM_STYLES,
                    hero.agent + PT_PLAYER_HERO_CHILD_BASE, &PtHeroProc,
                    const_cast<UiMsgPartyRecord*>(&record), nullptr);
    if (!entry)
      return;
    m_heroAgent[slot] = hero.agent;
    FrameSendMessage(entry, PT_ENTRY_MSG_SLOT, FrameMsgValue(slot), nullptr);
    FrameInvalidateLayout(m_frameId);
  }
  void RemoveHero(u32 agent) {
    u32 slot = 0;
    while (slot < PT_PLAYER_HEROES && m_heroAgent[slot] != agent)
      ++slot;
    if (!agent || slot == PT_PLAYER_HEROES) {
      LogPrintfAnsi(1, "Party roster: hero agent %u of player %u is not listed", agent, m_player);
      return;
    }
    const u32 frame = m_frameId;
    if (m_selectedHero == agent) {
      m_selectedHero = 0;
      NotifySelect(frame, {PT_MEMBER_HERO, 0, PtHeroKey(m_player, agent)});
      if (!FrameIsValid(frame))
        return;
    }
    if (const u32 entry = FrameGetChild(frame, agent + PT_PLAYER_HERO_CHILD_BASE))
      FrameDestroy(entry);
    for (u32 i = slot; i + 1 < PT_PLAYER_HEROES; ++i) {
      m_heroAgent[i] = m_heroAgent[i + 1];
      if (m_heroAgent[i])
        if (const u32 moved = FrameGetChild(frame, m_heroAgent[i] + PT_PLAYER_HERO_CHILD_BASE))
          FrameSendMessage(moved, PT_ENTRY_MSG_SLOT, FrameMsgValue(i), nullptr);
    }
    m_heroAgent[PT_PLAYER_HEROES - 1] = 0;
    FrameInvalidateLayout(frame);
  }

  u32 m_party = 0, m_player = 0, m_selectedHero = 0;
  bool m_own = false;
  u32 m_target = 0;  // the target this player called (none: the game layer reports none)
  std::array<u32, PT_PLAYER_HEROES> m_heroAgent{};
};

class CPtHenchman : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* m = static_cast<const UiMsgPartyRecord*>(createParam);
    if (!m || !m->record)
      return;
    m_agent = static_cast<const PartyHenchman*>(m->record)->agentId;
    MakeAgentPlate(m_frameId, RosterOf(m_frameId), m_agent);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case PT_ENTRY_MSG_SELECTION:
        ShowSelectionOnPlate(m_frameId, msg, PT_MEMBER_HENCHMAN, m_agent);
        return 0;
      case FRAME_MSG_NOTIFY:
        SelectOnPlateClick(m_frameId, msg, PT_MEMBER_HENCHMAN, m_agent);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          const float pos[2] = {0, 0}, size[2] = {width, height};
          FrameSetRect(FrameGetChild(m_frameId, PT_ENTRY_CHILD_PLATE), pos, size);
        });
      case FRAME_MSG_MEASURE:
        return MeasureAsChild(m_frameId, PT_ENTRY_CHILD_PLATE, msg);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 m_agent = 0;
};

class CPtTeamAgent : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* m = static_cast<const UiMsgPartyRecord*>(createParam);
    if (!m || !m->record)
      return;
    m_agent = *static_cast<const u32*>(m->record);
    MakeAgentPlate(m_frameId, RosterOf(m_frameId), m_agent);
    FrameCreate(m_frameId, ITEM_STYLES, PT_TEAM_AGENT_CHILD_COMMANDER, &PtCommanderBtnProc, nullptr,
                nullptr);
    Refresh();
    for (u32 id : {UI_MSG_PET_CHANGED, UI_MSG_PET_COMMANDER_OPENED, UI_MSG_PET_COMMANDER_CLOSED,
                   UI_MSG_PET_COMMANDER_INDEX})
      FrameRegisterMessage(m_frameId, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_PET_CHANGED:
        if (const auto* m = static_cast<const UiMsgPet*>(msg); m && m->agent == m_agent) {
          Refresh();
          FrameNotify(m_frameId, PT_ENTRY_NOTIFY_PET, m_agent, 0);
        }
        return 0;
      case PT_HERO_MSG_GET_SLOT:
        if (param)
          *static_cast<u32*>(param) = m_number;
        return 0;
      case UI_MSG_PET_COMMANDER_OPENED:
      case UI_MSG_PET_COMMANDER_CLOSED:
        if (AnnouncedAgent(msg) == m_agent)
          SetCommanderChecked(m_frameId, PT_TEAM_AGENT_CHILD_COMMANDER,
                              hdr->msgId == UI_MSG_PET_COMMANDER_OPENED);
        return 0;
      case UI_MSG_PET_COMMANDER_INDEX:
        // The pet's commander titles itself with the entry's number.
        if (auto* index = static_cast<GmPetCommanderIndex*>(msg); index && index->pet == m_agent)
          index->number = m_number;
        return 0;
      case FRAME_MSG_NOTIFY:
        // The name plate pressed: the minion roster takes the selection.
        SelectOnPlateClick(m_frameId, msg, PT_MEMBER_TEAM_AGENT, m_agent);
        AskCommander(msg, PT_TEAM_AGENT_CHILD_COMMANDER, UI_MSG_PET_COMMANDER_OPEN,
                     UI_MSG_PET_COMMANDER_CLOSE, m_agent);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          // Only a pet shows its button; other agents' plates take the row.
          const u32 button = FrameGetChild(m_frameId, PT_TEAM_AGENT_CHILD_COMMANDER);
          const float x = button && FrameIsShown(button) ? PlaceCommander(button, height) : 0;
          PlaceFrom(FrameGetChild(m_frameId, PT_ENTRY_CHILD_PLATE), x, width, height);
        });
      case FRAME_MSG_MEASURE:
        return MeasureAsChild(m_frameId, PT_ENTRY_CHILD_PLATE, msg);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  // A pet's commander number: the active heroes, then the pets in order.
  void Refresh() {
    CharPetInfo info;
    const bool isPet = CharCliPetGetInfo(m_agent, &info);
    m_number = 0;
    if (isPet) {
      u32 place = 0, it = 0;
      for (u32 pet = CharCliPetFind(&it); pet; pet = CharCliPetFind(&it)) {
        ++place;
        if (pet == m_agent)
          break;
      }
      m_number = CharCliHeroGetActiveCount() + place;
    }
    const u32 button = FrameGetChild(m_frameId, PT_TEAM_AGENT_CHILD_COMMANDER);
    FrameShow(button, isPet);
    if (isPet) {
      const std::u16string label = TextEncodeParams(TEXT_SLOT_NUMBER, TEXT_PARAM_NUM1, m_number);
      FrameSendMessage(button, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(label.c_str()),
                       nullptr);
      u32 open = 0;
      FrameBroadcastMessage(UI_MSG_PET_COMMANDER_QUERY, FrameMsgValue(m_agent), &open);
      SetCommanderChecked(m_frameId, PT_TEAM_AGENT_CHILD_COMMANDER, open == 1);
    }
    FrameInvalidateLayout(m_frameId);
  }

  u32 m_agent = 0, m_number = 0;
};

class CPtPartyEntry : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    if (createParam)
      std::memcpy(&m_party, createParam, 4);
    ASSERTMSG(m_party, "party entry of party 0");
    const u32 highlight = FrameCreate(m_frameId, 0, PT_PARTY_ENTRY_CHILD_HIGHLIGHT,
                                      &GmCtlSelectionProc, nullptr, u"Selection");
    FrameSetLayer(highlight, -1);
    FrameCreate(m_frameId, NAME_STYLES, PT_PARTY_ENTRY_CHILD_NAME, &GmAgentNameProc, nullptr,
                u"NameProf");
    FrameCreate(m_frameId, COUNT_STYLES, PT_PARTY_ENTRY_CHILD_COUNT, &CtlTextProc,
                const_cast<char16_t*>(u""), u"TxtCount");
    Refresh();
    FrameRegisterMessage(m_frameId, UI_MSG_PARTY_PLAYER_REMOVE);
    PtRegisterPartyMessages(m_frameId);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (PtIsPartyMessage(hdr->msgId)) {
      if (msg && PtMsgWord(msg, 0) == m_party)
        Refresh();
      return 0;
    }
    switch (hdr->msgId) {
      case PT_ENTRY_MSG_SELECTION:
        if (const auto* s = static_cast<const PtRosterSelection*>(msg);
            s && s->type == Type() && s->key == m_party)
          ShowSelected(s->flag != 0);
        return 0;
      case FRAME_MSG_MOUSE_DOWN:
        if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && m->button == 0)
          OnPress(m->doubleClick & 1);
        return 0;
      case FRAME_MSG_PLACED: {
        // The member list opens away from the screen's nearer edge.
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        float rect[4] = {0, 0, 0, 0}, screen[2] = {0, 0};
        FrameGetRect(rect, m_frameId);
        FrameGetScreenDims(screen);
        const bool right = (rect[0] + rect[2]) / 2 > screen[0] / 2;
        const float offset[2] = {0, 0};
        FrameSetTooltipRect(m_frameId, right ? 10 : 12, right ? 12 : 10, offset);
        return result;
      }
      case FRAME_MSG_MEASURE:
        if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
          m->outDims[0] = m->availWidth;
          // At least a line: the name arrives later than the entry.
          const float name = MeasureHeight(FrameGetChild(m_frameId, PT_PARTY_ENTRY_CHILD_NAME),
                                           m->availWidth);
          const float line = FrameGetLineHeight(m_frameId);
          m->outDims[1] = name > line ? name : line;
        }
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Type() const {
    return FrameTestStyles(m_frameId, INVITE_IN_ITEM_STYLES) ? PT_MEMBER_INVITE_IN
                                                            : PT_MEMBER_INVITE_OUT;
  }
  void Refresh() {
    const PartyPlayer* first = PartyCliGetPlayer(m_party, 0);
    FrameSendMessage(FrameGetChild(m_frameId, PT_PARTY_ENTRY_CHILD_NAME), AGENT_NAME_MSG_SET_PLAYER,
                     FrameMsgValue(first ? first->player : 0), nullptr);
    const u32 n = PtPartyCount(m_party);
    const u32 count = FrameGetChild(m_frameId, PT_PARTY_ENTRY_CHILD_COUNT);
    if (n < 2) {
      FrameShow(count, false);
      FrameClearTooltip(m_frameId);
      FrameSetForm(m_frameId, u"PartyEntry-NoCount");
      return;
    }
    const std::u16string text = TextEncodeParams(TEXT_MEMBER_COUNT, TEXT_PARAM_NUM1, n);
    FrameSendMessage(count, CTLTEXT_MSG_SET_CODED_TEXT, const_cast<char16_t*>(text.c_str()),
                     nullptr);
    FrameShow(count, true);
    const std::u16string tip = PtPartyMemberList(m_party);
    FrameSetTooltip(m_frameId, 0, &UiTipTextProc, const_cast<char16_t*>(tip.c_str()),
                    u32((tip.size() + 1) * sizeof(char16_t)));
    FrameSetForm(m_frameId, u"PartyEntry");
  }
  // A press selects the party's first player in the world, then the entry
  // in its roster.
  void OnPress(bool doubleClick) {
    const u32 frame = m_frameId;
    if (const PartyPlayer* first = PartyCliGetPlayer(m_party, 0)) {
      UiMsgGameSelect select{doubleClick ? SELECT_PLAYER_DOUBLE : SELECT_PLAYER_SINGLE,
                             first->player};
      FrameBroadcastMessage(UI_MSG_GAME_SELECT_PLAYER, &select, nullptr);
      if (!FrameIsValid(frame))
        return;
    }
    NotifySelect(frame, {Type(), 1, m_party});
  }
  void ShowSelected(bool selected) {
    FrameSendMessage(FrameGetChild(m_frameId, PT_PARTY_ENTRY_CHILD_HIGHLIGHT), 71,
                     FrameMsgValue(selected ? 1 : 0), nullptr);
    const u32 color = selected ? COLOR_SELECTED : COLOR_NORMAL;
    FrameSendMessage(FrameGetChild(m_frameId, PT_PARTY_ENTRY_CHILD_NAME), AGENT_NAME_MSG_SET_COLOR,
                     const_cast<u32*>(&color), nullptr);
    FrameSendMessage(FrameGetChild(m_frameId, PT_PARTY_ENTRY_CHILD_COUNT), CTLTEXT_MSG_SET_COLOR,
                     const_cast<u32*>(&color), nullptr);
  }

  u32 m_party = 0;
};

}  // namespace ptroster_impl

using namespace ptroster_impl;

u32 PtRosterProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtRoster>(hdr, msg, param);
}
u32 PtPlayerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtPlayer>(hdr, msg, param);
}
u32 PtHeroProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtHero>(hdr, msg, param);
}
u32 PtHenchmanProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtHenchman>(hdr, msg, param);
}
u32 PtTeamAgentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtTeamAgent>(hdr, msg, param);
}
u32 PtPartyEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtPartyEntry>(hdr, msg, param);
}
u32 PtHeroAddProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtHeroAdd>(hdr, msg, param);
}

std::vector<u32> PtHeroAddOrder() {
  std::vector<u32> order;
  for (u32 profession = PROFESSION_FIRST; profession <= PROFESSION_LAST; ++profession) {
    std::vector<const CharHeroData*> plain, flagged;
    u32 it = 0;
    while (const CharHeroData* h = CharCliHeroEnumData(&it)) {
      if (h->agent || h->primary != profession)
        continue;
      (CharCliHeroIsFlagSet(h->hero) ? flagged : plain).push_back(h);
    }
    // The others by their own name, else by hero number.
    std::stable_sort(plain.begin(), plain.end(), [](const CharHeroData* a, const CharHeroData* b) {
      const std::u16string na(a->name, std::find(a->name, a->name + CHAR_NAME_CHARS, u'\0'));
      const std::u16string nb(b->name, std::find(b->name, b->name + CHAR_NAME_CHARS, u'\0'));
      return na != nb ? na < nb : a->hero < b->hero;
    });
    for (const CharHeroData* h : plain)
      order.push_back(h->hero);
    for (const CharHeroData* h : flagged)
      order.push_back(h->hero);
  }
  return order;
}

std::u16string PtHeroAddText(u32 hero) {
  const CharHeroData* h = CharCliHeroGetData(hero);
  if (!h)
    return TextEncode(TEXT_NO_NAME);
  const std::u16string prof = GmGetProfessionText(h->primary, h->secondary, s32(h->level));
  if (h->name[0]) {
    const std::u16string name = TextLiteral(h->name, CHAR_NAME_CHARS);
    return TextEncodeParams(TEXT_MEMBER_LINE, TEXT_PARAM_CODED1, prof.c_str(), TEXT_PARAM_STR1 + 1,
                            name.c_str());
  }
  const u32* record = ConstHeroGetData(hero);
  const std::u16string name = TextEncode(record && record[3] ? record[3] : TEXT_NO_NAME);
  return TextEncodeParams(TEXT_MEMBER_LINE, TEXT_PARAM_CODED1, prof.c_str(), TEXT_PARAM_CODED1 + 1,
                          name.c_str());
}

u32 PtNamePlateProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_MEASURE) {
    const u32 result = GmAgentStatusProc(hdr, msg, param);
    if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
      if (FrameGetUnitScale() > 1.0f)
        m->outDims[1] += 4.0f;
      m->outDims[1] = FrameSnapValue(m->outDims[1]);
    }
    return result;
  }
  return GmAgentStatusProc(hdr, msg, param);
}

std::u16string PtPartyMemberList(u32 party) {
  std::vector<std::u16string> lines;
  for (u32 i = 0; i < PartyCliGetPlayerCount(party); ++i) {
    const PartyPlayer* p = PartyCliGetPlayer(party, i);
    if (!p)
      continue;
    lines.push_back(MemberLine(TEXT_MEMBER_LINE, CharCliPlayerGetAgent(p->player),
                               CharCliPlayerGetName(p->player)));
    for (u32 h = 0; h < PartyCliGetHeroCount(party); ++h)
      if (const PartyHero* hero = PartyCliGetHero(party, h); hero && hero->owner == p->player)
        lines.push_back(MemberLine(TEXT_HERO_LINE, hero->agent, CharCliAgentGetName(hero->agent)));
  }
  for (u32 i = 0; i < PartyCliGetHenchmanCount(party); ++i)
    if (const PartyHenchman* h = PartyCliGetHenchman(party, i))
      lines.push_back(MemberLine(TEXT_MEMBER_LINE, h->agentId, CharCliAgentGetName(h->agentId)));
  std::u16string list = TextEncode(TEXT_LIST_START);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i)
      list = TextAppendCoded(list.c_str(), TextEncode(TEXT_LINE_BREAK));
    list = TextAppendCoded(list.c_str(), lines[i].c_str());
  }
  return list;
}
