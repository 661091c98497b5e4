// The party window, its formation panel and invite panel (see ptframe.h).
#include "game/ui/game/party/ptframe.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctlview.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/frame/frameiface.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmstartmenu.h"
#include "game/ui/game/party/ptbuttons.h"
#include "game/ui/game/party/ptobserve.h"
#include "game/ui/game/party/ptroster.h"
#include "game/ui/game/party/ptutil.h"
#include "game/uimsg/uimsg.h"

namespace ptframe_impl {

constexpr u32 TEAM_TINT_ALPHA = 0xBE000000;

constexpr u32 DLG_CLASS_GAME = 91;
constexpr u32 DLG_CLASS_FORMATION = 88;
constexpr u32 DLG_CLASS_OUTPOST = 64;
constexpr u32 CONTENT_STYLES = 0x380;
constexpr u32 VIEW_STYLES = 0x20380;
constexpr u32 CHILD_STYLES = 0x300;
constexpr u32 ENTER_STYLES = 0x20300;
constexpr u32 ENTER_CLASS_FLAGS = 3;
constexpr u32 DIVIDER_STYLES = 0x2300;
constexpr u32 INVITE_VIEW_STYLES = 0x20300;
constexpr u32 INVITE_BUTTON_STYLES = 0x20100;
constexpr u32 INVITE_EDIT_STYLES = 0x92E100;
constexpr u32 MESSAGE_BOX_STYLES = 0x94000;
constexpr u32 TEXT_TITLE = 1207;
constexpr u32 TEXT_TITLE_COUNT = 52068;
constexpr u32 TEXT_CONFIRM_SMALL_PARTY = 1223;
constexpr u32 TEXT_NO_NAME = 704;
constexpr u32 STATE_CHOICE = 1;
constexpr u32 STATE_REQUEST = 2;
constexpr u32 START_ITEM_PARTY_SEARCH = 14;
constexpr u32 MAP_FLAG_CHOOSE_MISSION = 0x100000;
constexpr u32 MAP_FLAG_FOE = 0x40000;
constexpr u32 MAP_FLAG_WARN_MASK = 0x80100;
constexpr u32 MAP_FLAG_WARN = 0x100;
constexpr u32 MAP_TYPE_ANY_SIZE = 4;
constexpr u32 MAP_TYPE_CHALLENGE = 9;
constexpr u32 MAP_TYPE_QUEUE_RANKED = 15;
constexpr u32 ERROR_KIND_QUIET = 8;
constexpr u32 MSG_BOX_ANSWER_YES = 11;
constexpr u32 WINDOW_MIN_WIDTH = 200;
constexpr u32 KEY_ACTION_PARTY_WINDOW = 191;
constexpr u32 WINDOW_FIXED_EXTRA = 100;
constexpr u32 BUTTON_MIN_WIDTH = 120;
constexpr u32 INVITE_GAP = 2;
// The party messages by what they mean to the formation.
constexpr u32 MSG_WAIT_LEADER = UI_MSG_PARTY_LOCKED;
constexpr u32 MSG_REQUEST_FAILED = UI_MSG_PARTY_ERROR;
constexpr u32 MSG_BUSY = UI_MSG_PARTY_MEMBERSHIP_LOCK;
constexpr u32 MSG_MEMBERSHIP = UI_MSG_PARTY_LEADER;
constexpr u32 MSG_TRAVEL_ERROR = UI_MSG_PARTY_TRAVEL_REFUSED;
constexpr u32 MSG_MISSION_LIST = UI_MSG_PARTY_FORMATION;

const ConstMissionData* Mission() {
  return PtCurrentMission();
}
bool InParty() {
  return PartyCliIsLeader();
}
bool HasSearchEntry() {
  return PartyCliSearchGetOwnEntry() != 0;
}
void Place(u32 frame, float x, float y, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, y}, size[2] = {w, h};
  FrameSetRect(frame, pos, size);
}
// A two-button message box under `parent` as child `child`.
void ShowMessage(u32 parent, u32 child, const std::u16string& coded) {
  if (const u32 old = FrameGetChild(parent, child))
    FrameDestroy(old);
  UiCtlDlgAskYesNo(parent, MESSAGE_BOX_STYLES, child, coded.c_str());
}

// ---- invite panel ---------------------------------------------------------------

class CPtInvite : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const u32 view = FrameCreate(m_frameId, INVITE_VIEW_STYLES, PT_INVITE_CHILD_VIEW,
                                 &UiCtlViewProc, nullptr, nullptr);
    const u32 own = 0;
    if (view) {
      CtlViewCreatePage(view, CHILD_STYLES, &PtRosterProc, const_cast<u32*>(&own));
      m_roster = CtlViewGetPage(view);
    }
    const u32 two = 2;
    FrameCreate(m_frameId, INVITE_BUTTON_STYLES, PT_INVITE_CHILD_BUTTON, &PtInviteBtnProc,
                const_cast<u32*>(&two), nullptr);
    FrameCreate(m_frameId, INVITE_EDIT_STYLES, PT_INVITE_CHILD_EDIT, &UiCtlEditProc, nullptr,
                nullptr);
    for (u32 id : {UI_MSG_AGENT_SELECTION_CHANGED, UI_MSG_PARTY_HENCHMAN_ADD,
                   UI_MSG_PARTY_HENCHMAN_REMOVE, UI_MSG_PARTY_HERO_ADD, UI_MSG_PARTY_HERO_REMOVE,
                   MSG_MEMBERSHIP, UI_MSG_PARTY_PLAYER_ADD, UI_MSG_PARTY_PLAYER_REMOVE, MSG_BUSY})
      FrameRegisterMessage(m_frameId, id);
    SetCandidate(AvSelectGetTarget());
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_AGENT_SELECTION_CHANGED:
        SetCandidate(msg ? *static_cast<const u32*>(msg) : 0);
        return 0;
      case MSG_MEMBERSHIP:
      case MSG_BUSY:
        Update();
        return 0;
      case UI_MSG_PARTY_HENCHMAN_ADD:
      case UI_MSG_PARTY_HERO_ADD:
      case UI_MSG_PARTY_PLAYER_ADD:
      case UI_MSG_PARTY_HENCHMAN_REMOVE:
      case UI_MSG_PARTY_HERO_REMOVE:
      case UI_MSG_PARTY_PLAYER_REMOVE:
        OnMember(hdr->msgId, msg);
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
          OnNotify(*n);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Layout(w, h); });
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float availWidth, float, float* out) {
          out[0] = availWidth;
          out[1] =
              CtlMeasuredHeight(m_roster, availWidth) + float(INVITE_GAP) + RowHeight(availWidth);
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  float RowHeight(float width) const {
    const float b = CtlMeasuredHeight(Child(PT_INVITE_CHILD_BUTTON), width);
    const float e = CtlMeasuredHeight(Child(PT_INVITE_CHILD_EDIT), width);
    return b > e ? b : e;
  }
  void Layout(float width, float height) {
    const u32 button = Child(PT_INVITE_CHILD_BUTTON);
    float bw = 0;
    if (button && FrameIsShown(button)) {
      float dims[2] = {0, 0};
      const float avail[2] = {width, height};
      FrameMeasure(dims, button, avail);
      bw = dims[0];
      Place(button, 0, 0, bw, dims[1]);
    }
    const float row = RowHeight(width);
    Place(Child(PT_INVITE_CHILD_EDIT), bw, 0, width > bw ? width - bw : 0, row);
    const float top = row + float(INVITE_GAP);
    Place(Child(PT_INVITE_CHILD_VIEW), 0, top, width, height > top ? height - top : 0);
  }
  void SetCandidate(u32 agent) {
    m_kind = 0;
    m_candidate = 0;
    u32 linked = 0;
    if (agent && PtGetInviteCandidate(agent, &linked)) {
      m_kind = linked ? 2 : 1;
      m_candidate = linked ? linked : agent;
    }
    Update();
  }
  void OnMember(u32 id, const void* msg) {
    if (!msg)
      return;
    u32 party = 0, agent = 0;
    if (id == UI_MSG_PARTY_HENCHMAN_ADD || id == UI_MSG_PARTY_HERO_ADD ||
        id == UI_MSG_PARTY_PLAYER_ADD) {
      const auto* m = static_cast<const UiMsgPartyRecord*>(msg);
      party = m->party;
      if (!m->record)
        return;
      if (id == UI_MSG_PARTY_HENCHMAN_ADD)
        agent = static_cast<const PartyHenchman*>(m->record)->agentId;
      else if (id == UI_MSG_PARTY_HERO_ADD)
        agent = static_cast<const PartyHero*>(m->record)->agent;
      else
        agent = CharCliPlayerGetAgent(static_cast<const PartyPlayer*>(m->record)->player);
    } else {
      u32 w[2];
      std::memcpy(w, msg, sizeof w);
      party = w[0];
      agent = id == UI_MSG_PARTY_PLAYER_REMOVE ? CharCliPlayerGetAgent(w[1]) : w[1];
    }
    if (party != 0)
      return;
    const u32 selected = AvSelectGetTarget();
    if (agent && agent == selected)
      SetCandidate(selected);
    else
      Update();
    FrameInvalidateLayout(FrameGetParent(m_frameId));
  }
  void Update() {
    const bool may = PtCanInvite();
    const u32 button = Child(PT_INVITE_CHILD_BUTTON);
    const u32 edit = Child(PT_INVITE_CHILD_EDIT);
    char16_t text[PT_INVITE_NAME_CHARS + 1] = {};
    if (edit)
      CtlEditGetText(edit, PT_INVITE_NAME_CHARS + 1, text);
    const bool shownBefore = button && FrameIsShown(button);
    FrameShow(button, may);
    FrameEnable(button, may && (text[0] || m_kind));
    FrameShow(edit, may);
    std::u16string hint;
    if (m_kind) {
      const char16_t* name = m_kind == 1 ? CharCliAgentGetName(m_candidate)
                                         : CharCliPlayerGetName(m_candidate);
      hint = name && *name ? name : TextEncode(TEXT_NO_NAME);
    }
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_HINT, const_cast<char16_t*>(hint.c_str()), nullptr);
    if (shownBefore != may)
      FrameInvalidateLayout(FrameGetParent(m_frameId));
  }
  void Invite() {
    const u32 now = TimeGetMs();
    if (m_invited && now - m_lastInvite < PT_INVITE_REPEAT_MS)
      return;
    m_invited = true;
    m_lastInvite = now;
    char16_t text[PT_INVITE_NAME_CHARS + 1] = {};
    if (const u32 edit = Child(PT_INVITE_CHILD_EDIT))
      CtlEditGetText(edit, PT_INVITE_NAME_CHARS + 1, text);
    if (text[0])
      PartyCliInviteByName(text);
    else if (m_kind == 1)
      PartyCliInviteAgent(m_candidate);
    else if (m_kind == 2)
      PartyCliInvitePlayer(m_candidate);
  }
  void OnNotify(const FrameNotifyRecord& n) {
    if (n.childId == PT_INVITE_CHILD_BUTTON && n.notifyId == PT_INVITE_NOTIFY_CLICK) {
      Invite();
      return;
    }
    if (n.childId == PT_INVITE_CHILD_EDIT) {
      switch (n.notifyId) {
        case 8:
          CtlEditSetText(n.frameId, u"");
          Update();
          break;
        case 6: Update(); break;
        case 9:
          FrameSendMessage(Child(PT_INVITE_CHILD_BUTTON), PT_INVITE_MSG_CLICK, nullptr, nullptr);
          FrameSetFocus(0);
          break;
        case 10:
        case 11:
          FrameSetFocus(0);
          break;
        default: break;
      }
      return;
    }
    if (n.frameId == Child(PT_INVITE_CHILD_VIEW) && n.notifyId == CTL_VIEW_NOTIFY_PAGE_SIZE) {
      // The roster's page changed size: the window resizes when its rows
      // changed (the view passes the question on to the roster).
      u32 changed = 0;
      FrameSendMessage(n.frameId, PT_ROSTER_MSG_TAKE_CHANGED, nullptr, &changed);
      if (changed)
        FrameNotify(m_frameId, 7, 0, 0);
      return;
    }
    if (n.frameId == m_roster && n.notifyId == PT_ROSTER_NOTIFY_SELECTION && n.param) {
      m_sel = *reinterpret_cast<const PtRosterSelection*>(n.param);
      FrameNotify(m_frameId, 6, 0, reinterpret_cast<unsigned_ptr>(&m_sel));
    } else if (n.frameId == m_roster && n.notifyId == PT_ROSTER_NOTIFY_COUNT) {
      FrameNotify(m_frameId, 7, n.value, 0);
    }
  }

  u32 m_roster = 0;
  u32 m_kind = 0, m_candidate = 0;
  bool m_invited = false;
  u32 m_lastInvite = 0;
  PtRosterSelection m_sel{};
};

// ---- formation panel ----------------------------------------------------------------

class CPtFormation : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    if (PtMapHasEnterButton()) {
      const u32 enter = FrameCreate(m_frameId, ENTER_STYLES, PT_FORM_CHILD_ENTER, &UiCtlBtnProc,
                                    nullptr, nullptr);
      if (enter)
        FrameSetClassFlags(enter, &UiCtlBtnProc, ENTER_CLASS_FLAGS, 0);
      for (u32 id : {MSG_WAIT_LEADER, MSG_REQUEST_FAILED, MSG_BUSY, MSG_TRAVEL_ERROR,
                     MSG_MISSION_LIST, UI_MSG_MISSION_STATUS_BUTTON})
        FrameRegisterMessage(m_frameId, id);
    }
    if (GmStartMenuIsItemAvailable(START_ITEM_PARTY_SEARCH)) {
      const u32 type = PT_BUTTON_SEARCH;
      const u32 b = FrameCreate(m_frameId, CHILD_STYLES, PT_FORM_CHILD_SEARCH, &PtButtonsProc,
                                const_cast<u32*>(&type), nullptr);
      FrameShow(b, !HasSearchEntry());
    }
    if (PtMapIsFormation()) {
      const u32 invite = FrameCreate(m_frameId, CHILD_STYLES, PT_FORM_CHILD_INVITE, &PtInviteProc,
                                     nullptr, nullptr);
      if (invite)
        FrameAddClass(invite, &UiCtlPanelProc, 0);
      const u32 remove = PT_BUTTON_REMOVE, leave = PT_BUTTON_LEAVE;
      FrameCreate(m_frameId, CHILD_STYLES, PT_FORM_CHILD_REMOVE, &PtButtonsProc,
                  const_cast<u32*>(&remove), nullptr);
      FrameCreate(m_frameId, CHILD_STYLES, PT_FORM_CHILD_LEAVE, &PtButtonsProc,
                  const_cast<u32*>(&leave), nullptr);
      const u32 join = FrameCreate(m_frameId, CHILD_STYLES, PT_FORM_CHILD_JOIN, &PtJoinProc,
                                   nullptr, nullptr);
      if (join)
        FrameAddClass(join, &UiCtlPanelProc, 0);
      const u32 divider = FrameCreate(m_frameId, DIVIDER_STYLES, PT_FORM_CHILD_DIVIDER,
                                      &UiCtlDividerProc, nullptr, nullptr);
      FrameShow(join, false);
      FrameShow(divider, false);
      UpdateSearchFlagPanel();
      for (u32 id : {UI_MSG_CHAR_CONTROLLED_VALUE, UI_MSG_PARTY_SEARCH_FLAG, MSG_MEMBERSHIP})
        FrameRegisterMessage(m_frameId, id);
      PtRegisterPartyMessages(m_frameId);
      // The join panel shows once an invitation is listed.
      std::vector<u32> incoming;
      PartyCliListIncomingInvites(&incoming);
      ShowJoin(!incoming.empty());
    }
    UpdateEnter();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    const u32 id = hdr->msgId;
    switch (id) {
      case PT_FORM_MSG_PLACEMENT:
        if (param) {
          const u32 join = Child(PT_FORM_CHILD_JOIN);
          *static_cast<u32*>(param) =
              PtMapIsFormation() ? (join && FrameIsShown(join) ? 4 : 2) : 3;
        }
        return 0;
      case PT_FORM_MSG_TRAVEL_TO:
        if (msg) {
          u32 w[2];
          std::memcpy(w, msg, sizeof w);
          if (w[0] >= MISSIONS) {
            LogPrintfAnsi(1, "Party formation: mission %u out of range", w[0]);
            return 0;
          }
          m_state = (m_state & ~STATE_CHOICE) | STATE_REQUEST;
          PartyCliTravelTo(w[0], w[1], 0);
          UpdateEnter();
        }
        return 0;
      case PT_FORM_MSG_CHOICE_OPEN:
        m_state = FrameMsgValueOf(msg) ? m_state | STATE_CHOICE : m_state & ~STATE_CHOICE;
        UpdateEnter();
        return 0;
      case PT_FORM_MSG_GET_BATTLE_KEY:
        if (param)
          *static_cast<u32*>(param) = m_battleKey;
        return 0;
      case UI_MSG_CHAR_CONTROLLED_VALUE:
      case UI_MSG_PARTY_SEARCH_FLAG:
        UpdateSearchFlagPanel();
        return 0;
      case MSG_MEMBERSHIP:
        UpdateEnter();
        UpdateSearchFlagPanel();
        return 0;
      case MSG_WAIT_LEADER: {
        const u32 key = m_battleKey;
        m_battleKey = 0;
        if (key)
          PartyCliJoinTournamentBattle(key);
        else if (msg && PtMsgWord(msg, 0))
          FrameBroadcastMessage(UI_MSG_PARTY_BATTLE_SHOW, FrameMsgValue(1), nullptr);
        return 0;
      }
      case MSG_REQUEST_FAILED:
        m_state &= ~STATE_REQUEST;
        m_battleKey = 0;
        UpdateEnter();
        return 0;
      case MSG_BUSY:
        m_state &= ~STATE_REQUEST;
        UpdateEnter();
        if (const u32 search = Child(PT_FORM_CHILD_SEARCH)) {
          FrameShow(search, !HasSearchEntry());
          FrameInvalidateLayout(m_frameId);
        }
        return 0;
      case MSG_MISSION_LIST:
        m_state = (m_state & ~STATE_REQUEST) | STATE_CHOICE;
        UpdateEnter();
        FrameNotify(m_frameId, 6, 0, reinterpret_cast<unsigned_ptr>(msg));
        return 0;
      case MSG_TRAVEL_ERROR:
        m_state &= ~STATE_REQUEST;
        UpdateEnter();
        if (const auto* m = static_cast<const UiMsgPartyTravelRefused*>(msg);
            m && InParty() && m->notice != ERROR_KIND_QUIET) {
          if (!m->text || !m->text[0])
            LogPrintfAnsi(1, "Party formation: travel refusal %u without a text", m->code);
          else
            ShowMessage(m_frameId, PT_FORM_CHILD_ERROR_BOX, m->text);
        }
        return 0;
      case UI_MSG_MISSION_STATUS_BUTTON:
        if (msg) {
          const u32 key = *static_cast<const u32*>(msg);
          if (PartyCliIsStateBit6()) {
            PartyCliJoinTournamentBattle(key);
            FrameBroadcastMessage(UI_MSG_PARTY_BATTLE_SHOW, FrameMsgValue(0), nullptr);
          } else {
            m_battleKey = key;
            Click();
          }
        }
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
          OnNotify(*n);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Layout(w, h); });
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float availWidth, float, float* out) {
          out[0] = availWidth;
          out[1] = Height(availWidth);
        });
    }
    if (PtIsPartyMessage(id)) {
      UpdateEnter();
      return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  void UpdateEnter() {
    const u32 enter = Child(PT_FORM_CHILD_ENTER);
    if (!enter)
      return;
    FrameShow(enter, InParty() && !HasSearchEntry());
    FrameEnable(enter, !(m_state & (STATE_CHOICE | STATE_REQUEST)));
    const u32 flags = MissionCliGetMapFlags();
    const u32 type = MissionCliGetMapType();
    u32 text = 0;
    if (flags & MAP_FLAG_CHOOSE_MISSION)
      text = 1214;
    else if (!PtMapIsQueueOutpost())
      text = type == MAP_TYPE_CHALLENGE ? 36701 : !(flags & MAP_FLAG_FOE) ? 31437 : 31436;
    else
      text = type == MAP_TYPE_QUEUE_RANKED ? 61768 : 61767;
    const std::u16string label = TextEncode(text);
    FrameSendMessage(enter, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(label.c_str()), nullptr);
  }
  void UpdateSearchFlagPanel() {
    if (CharCliGetControlledValue684()) {
      u32 panel = Child(PT_FORM_CHILD_SEARCH_FLAG);
      if (!panel)
        panel = FrameCreate(m_frameId, CHILD_STYLES, PT_FORM_CHILD_SEARCH_FLAG,
                            &PtSearchFlagPanelProc, nullptr, nullptr);
      FrameEnable(panel, InParty() && !HasSearchEntry());
      FrameSendMessage(panel, PT_SEARCH_FLAG_MSG_REFRESH, nullptr, nullptr);
    } else if (const u32 panel = Child(PT_FORM_CHILD_SEARCH_FLAG)) {
      FrameDestroy(panel);
    }
    FrameInvalidateLayout(m_frameId);
  }
  void Click() {
    const ConstMissionData* record = Mission();
    const u32 a = PtPartyCount(0);
    if (record && (record->flags & MAP_FLAG_WARN_MASK) == MAP_FLAG_WARN && a < record->warningSize) {
      const ConstMissionData* client = record;
      const std::u16string name = TextEncode(client ? client->name : record->name);
      const std::u16string text =
          TextEncodeParams(TEXT_CONFIRM_SMALL_PARTY, TEXT_PARAM_CODED1, name.c_str(),
                           TEXT_PARAM_NUM1, PtMissionPartySize(), TEXT_PARAM_NUM1 + 1, a);
      ShowMessage(m_frameId, PT_FORM_CHILD_CONFIRM_BOX, text);
      return;
    }
    Enter(1);
  }
  void Enter(u32 first) {
    if (PtMapIsQueueOutpost()) {
      m_state |= STATE_REQUEST;
      if (PartyCliIsStateBit6())
        PartyCliBattleStop();
      else
        PartyCliBattleStart();
    } else if (!(MissionCliGetMapFlags() & MAP_FLAG_CHOOSE_MISSION)) {
      m_state |= STATE_REQUEST;
      if (PartyCliHasPendingJoin())
        PartyCliCancelTravel();
      else
        PartyCliTravel(first);
    } else if (PartyCliHasPendingJoin()) {
      m_state |= STATE_REQUEST;
      PartyCliCancelTravel();
    } else {
      m_state |= STATE_CHOICE;
      PartyCliRequestFormation();
    }
    UpdateEnter();
  }
  void ShowJoin(bool show) {
    const u32 join = Child(PT_FORM_CHILD_JOIN);
    if (!join || FrameIsShown(join) == show)
      return;
    FrameShow(join, show);
    FrameShow(Child(PT_FORM_CHILD_DIVIDER), show);
    FrameInvalidateLayout(m_frameId);
    FrameNotify(m_frameId, 7, show ? 1 : 0, 0);
  }
  void OnNotify(const FrameNotifyRecord& n) {
    switch (n.childId) {
      case PT_FORM_CHILD_ENTER:
        if (n.notifyId == 6)
          Click();
        break;
      case PT_FORM_CHILD_REMOVE:
      case PT_FORM_CHILD_LEAVE:
        if (n.notifyId == PT_BUTTON_NOTIFY_SHOWN)
          FrameNotify(m_frameId, 8, 0, 0);
        break;
      case PT_FORM_CHILD_INVITE:
        if (n.notifyId == 6 && n.param)
          FrameSendMessage(Child(PT_FORM_CHILD_REMOVE), PT_BUTTON_MSG_SELECTION,
                           reinterpret_cast<void*>(n.param), nullptr);
        else if (n.notifyId == 7)
          FrameNotify(m_frameId, 8, 0, 0);
        break;
      case PT_FORM_CHILD_JOIN:
        if (n.notifyId == PT_JOIN_NOTIFY_COUNT)
          ShowJoin(n.value != 0);
        break;
      case PT_FORM_CHILD_ERROR_BOX:
        if (n.notifyId == MSG_BOX_ANSWER_YES)
          Enter(0);
        break;
      case PT_FORM_CHILD_CONFIRM_BOX:
        if (n.notifyId == MSG_BOX_ANSWER_YES)
          Enter(1);
        break;
      default: break;
    }
  }
  float ButtonHeight(u32 id, float width) const { return CtlMeasuredHeight(Child(id), width); }
  float Height(float width) const {
    const float half = FrameGetStyleLineHeight(FrameGetTextStyle(m_frameId)) / 2;
    float h = 0;
    if (const u32 enter = Child(PT_FORM_CHILD_ENTER); enter && FrameIsShown(enter))
      h += half + ButtonHeight(PT_FORM_CHILD_ENTER, width);
    h += CtlMeasuredHeight(Child(PT_FORM_CHILD_INVITE), width);
    for (u32 id : {PT_FORM_CHILD_SEARCH, PT_FORM_CHILD_REMOVE, PT_FORM_CHILD_LEAVE})
      h += ButtonHeight(id, width);
    if (const u32 flag = Child(PT_FORM_CHILD_SEARCH_FLAG); flag && FrameIsShown(flag))
      h += half + CtlMeasuredHeight(flag, width);
    if (const u32 join = Child(PT_FORM_CHILD_JOIN); join && FrameIsShown(join))
      h += 2 * half + CtlMeasuredHeight(Child(PT_FORM_CHILD_DIVIDER), width) +
           CtlMeasuredHeight(join, width);
    return h;
  }
  void Layout(float width, float height) {
    const float half = FrameGetStyleLineHeight(FrameGetTextStyle(m_frameId)) / 2;
    float top = height, bottom = 0;
    if (const u32 flag = Child(PT_FORM_CHILD_SEARCH_FLAG); flag && FrameIsShown(flag)) {
      top -= half;
      const float h = CtlMeasuredHeight(flag, width);
      Place(flag, 0, top - h, width, h);
      top -= h;
    }
    if (const u32 join = Child(PT_FORM_CHILD_JOIN); join && FrameIsShown(join)) {
      bottom += half;
      const float h = CtlMeasuredHeight(join, width);
      Place(join, 0, bottom, width, h);
      bottom += h + half;
      const u32 divider = Child(PT_FORM_CHILD_DIVIDER);
      const float d = CtlMeasuredHeight(divider, width);
      Place(divider, 0, bottom, width, d);
      bottom += d;
    }
    for (u32 id : {PT_FORM_CHILD_SEARCH, PT_FORM_CHILD_ENTER, PT_FORM_CHILD_LEAVE,
                   PT_FORM_CHILD_REMOVE}) {
      const u32 b = Child(id);
      if (!b || !FrameIsShown(b))
        continue;
      float dims[2] = {0, 0};
      const float avail[2] = {width, 0};
      FrameMeasure(dims, b, avail);
      const float w = dims[0] < float(BUTTON_MIN_WIDTH) ? float(BUTTON_MIN_WIDTH) : dims[0];
      Place(b, (width - w) / 2, bottom, w, dims[1]);
      bottom += dims[1];
    }
    if (const u32 invite = Child(PT_FORM_CHILD_INVITE); invite && FrameIsShown(invite))
      Place(invite, 0, bottom, width, top > bottom ? top - bottom : 0);
  }

  u32 m_battleKey = 0;
  u32 m_state = 0;
};

// ---- party window ---------------------------------------------------------------------

void Resize(u32 frame) {
  float fixed = 50;
  if (const u32 observe = FrameGetChild(frame, PT_FRAME_CHILD_OBSERVE);
      observe && !FrameGetChild(frame, PT_FRAME_CHILD_FORMATION)) {
    u32 variable = 0;
    FrameSendMessage(observe, PT_OBSERVE_MSG_VARIABLE, nullptr, &variable);
    float dims[2] = {0, 0};
    const float zero[2] = {0, 0};
    FrameMeasure(dims, observe, zero);
    fixed = dims[1] - float(variable) + float(WINDOW_FIXED_EXTRA);
  }
  if (const u32 formation = FrameGetChild(frame, PT_FRAME_CHILD_FORMATION)) {
    float dims[2] = {0, 0};
    const float zero[2] = {0, 0};
    FrameMeasure(dims, formation, zero);
    const float invite = CtlMeasuredHeight(FrameGetChild(formation, PT_FORM_CHILD_INVITE), 0);
    fixed = dims[1] - invite + float(WINDOW_FIXED_EXTRA);
  }
  PtFitWindow(frame, WINDOW_MIN_WIDTH, fixed);
}

void UpdateTitle(u32 frame) {
  const std::u16string title = PtFrameTitle(frame);
  FrameSetTitle(frame, title.c_str());
  // On a game map the title names the key that opens the window.
  if (MissionCliGetMap() != MISSION_MAP_GAME)
    return;
  u32 index = 0, osKey = 0;
  if (FrameFindKeyRemap(KEY_ACTION_PARTY_WINDOW, &index, &osKey))
    if (const char16_t* key = ConstKeyGetText(osKey))
      FrameSetHotkey(frame, key);
}

// The window tinted in the team colour of a party (none for a party
// without a team).
void SetTeamColour(u32 frame, u32 party) {
  FrameSendMessage(frame, UI_DLG_MSG_SET_COLOR, FrameMsgValue(PtFrameTeamColour(party)), nullptr);
}

u32 OnCreate(u32 frame) {
  const bool outpost = MissionCliGetMap() == MISSION_MAP_OUTPOST;
  const u32 dlgClass = outpost ? (PtMapIsFormation() ? DLG_CLASS_FORMATION : DLG_CLASS_OUTPOST)
                               : DLG_CLASS_GAME;
  FrameAddClass(frame, &UiCtlDlgProc, dlgClass);
  if (outpost) {
    FrameCreate(frame, CONTENT_STYLES, PT_FRAME_CHILD_FORMATION, &PtFormationProc, nullptr,
                nullptr);
  } else if (MissionCliIsObserver()) {
    FrameCreate(frame, CONTENT_STYLES, PT_FRAME_CHILD_OBSERVE, &PtObserveProc, nullptr, nullptr);
  } else {
    const u32 view = FrameCreate(frame, VIEW_STYLES, PT_FRAME_CHILD_ROSTER_VIEW, &UiCtlViewProc,
                                 nullptr, nullptr);
    const u32 own = 0;
    if (view)
      CtlViewCreatePage(view, 0, &PtRosterProc, const_cast<u32*>(&own));
  }
  if (const u32 observe = FrameGetChild(frame, PT_FRAME_CHILD_OBSERVE)) {
    SetTeamColour(frame, u32(FrameGetData(observe)));
  } else if (!outpost) {
    if (const u32 party = PartyCliGetOwnPartyId())
      SetTeamColour(frame, party);
    else
      LogPrintfAnsi(1, "Party window: no own party on a game map");
  }
  UpdateTitle(frame);
  PtRegisterPartyMessages(frame);
  if (outpost && !PtMapIsFormation()) {
    const u32 def[2] = {150, 50};
    FrameSetDefSize(frame, def);
    float dims[2] = {0, 0};
    const float avail[2] = {150, 0};
    FrameMeasure(dims, frame, avail);
    float rect[4] = {0, 0, 0, 0};
    FrameGetRect(rect, frame);
    const float pos[2] = {rect[0], rect[1]}, size[2] = {dims[0], dims[1]};
    FrameSetRect(frame, pos, size);
  }
  return 0;
}

}  // namespace ptframe_impl

using namespace ptframe_impl;

bool PtCanInvite() {
  if (!InParty() || HasSearchEntry())
    return false;
  if (MissionCliGetMapType() == MAP_TYPE_ANY_SIZE)
    return true;
  const ConstMissionData* record = Mission();
  const u32 limit = record ? record->playerLimit : 0;
  return PtPartyCount(0) < PtMissionPartySize() && PartyCliGetPlayerCount(0) < limit;
}

u32 PtFrameTeamColour(u32 party) {
  const u32 value = MissionCliGetTeamValue(party);
  if (!value)
    return 0;
  u32 colour = 0;
  ConstColorGetTeamColor(&colour, value);
  return (colour & 0x00FFFFFF) | TEAM_TINT_ALPHA;
}

std::u16string PtFrameTitle(u32 frame) {
  if (const u32 observe = FrameGetChild(frame, PT_FRAME_CHILD_OBSERVE)) {
    const std::u16string name = PtTeamDisplayName(u32(FrameGetData(observe)));
    return name.empty() ? std::u16string(TextEncode(TEXT_TITLE)) : name;
  }
  if (PtMapIsFormation() && FrameGetChild(frame, PT_FRAME_CHILD_FORMATION)) {
    const char16_t* text = TextEncodeParams(TEXT_TITLE_COUNT, TEXT_PARAM_NUM1, PtPartyCount(0),
                                            TEXT_PARAM_NUM1 + 1, PtMissionPartySize());
    if (text && *text)
      return text;
  }
  return TextEncode(TEXT_TITLE);
}

u32 PtFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      OnCreate(frame);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_CLOSE_QUERY:
      FrameNotify(frame, PT_FRAME_NOTIFY_CLOSE, 0, reinterpret_cast<unsigned_ptr>(param));
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        for (u32 id : {PT_FRAME_CHILD_ROSTER_VIEW, PT_FRAME_CHILD_FORMATION, PT_FRAME_CHILD_OBSERVE}) {
          if (const u32 child = FrameGetChild(frame, id)) {
            const float avail[2] = {m->availWidth, m->availHeight};
            FrameMeasure(m->outDims, child, avail);
            return 0;
          }
        }
      }
      return 0;
    case PT_FRAME_MSG_PLACEMENT:
      ASSERTMSG(param, "placement out word");
      if (!param)
        return 0;
      if (const u32 formation = FrameGetChild(frame, PT_FRAME_CHILD_FORMATION))
        FrameSendMessage(formation, PT_FORM_MSG_PLACEMENT, nullptr, param);
      else
        *static_cast<u32*>(param) = FrameGetChild(frame, PT_FRAME_CHILD_OBSERVE) ? 1 : 0;
      return 0;
    case PT_FRAME_MSG_TRAVEL_TO:
      FrameSendMessage(FrameGetChild(frame, PT_FRAME_CHILD_FORMATION), PT_FORM_MSG_TRAVEL_TO, msg,
                       nullptr);
      return 0;
    case PT_FRAME_MSG_SHOW_TEAM:
      FrameSendMessage(FrameGetChild(frame, PT_FRAME_CHILD_OBSERVE), PT_OBSERVE_MSG_SHOW, msg,
                       nullptr);
      return 0;
    case PT_FRAME_MSG_CHOICE_OPEN:
      FrameSendMessage(FrameGetChild(frame, PT_FRAME_CHILD_FORMATION), PT_FORM_MSG_CHOICE_OPEN,
                       msg, nullptr);
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && FrameGetParent(n->frameId) == frame) {
        if (n->childId == PT_FRAME_CHILD_OBSERVE) {
          if (n->notifyId == 6) {
            FrameSetData(n->frameId, n->value);
            SetTeamColour(frame, u32(n->value));
            UpdateTitle(frame);
          } else if (n->notifyId == 7) {
            FrameNotify(frame, 7, n->value, n->param);
          } else if (n->notifyId == 8) {
            Resize(frame);
          }
          return 0;
        }
        if (n->childId == PT_FRAME_CHILD_ROSTER_VIEW && n->notifyId == CTL_VIEW_NOTIFY_PAGE_SIZE) {
          // The roster's page changed size: resize when its members changed
          // (the view passes the question on to the roster).
          u32 changed = 0;
          FrameSendMessage(n->frameId, PT_ROSTER_MSG_TAKE_CHANGED, nullptr, &changed);
          if (changed)
            Resize(frame);
          return 0;
        }
        if (n->childId == PT_FRAME_CHILD_FORMATION && n->notifyId == 6)
          FrameNotify(frame, PT_FRAME_NOTIFY_MISSION_CHOICE, n->value, n->param);
        else if (n->childId == PT_FRAME_CHILD_FORMATION && (n->notifyId == 7 || n->notifyId == 8))
          Resize(frame);
        return 0;
      }
      break;
  }
  if (PtIsPartyMessage(hdr->msgId)) {
    if (msg && *static_cast<const u32*>(msg) == 0)
      UpdateTitle(frame);
    Resize(frame);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 PtFormationProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtFormation>(hdr, msg, param);
}
u32 PtInviteProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtInvite>(hdr, msg, param);
}
