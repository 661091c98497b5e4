// The automated tournament window: list mode and viewing a tournament,
// the 5 s refresh of the viewed round.
#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/frame/framestate.h"
#include "engine/text/text.h"
#include "game/agent/agent.h"
#include "game/char/charcli.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/game/autotourn/autotourn.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/uimsg/uimsg.h"

namespace atnframe_impl {

constexpr u32 TIMER = 0;
constexpr u32 MODE_INITIAL = 2;

class CAutoTourn : public UiCtlInstance {
 public:
  void OnCreate(void* msg) override {
    const u32* agent = FrameCreateParamAs<u32>(msg);
    FrameCreate(m_frame, 0, ATN_FRAME_CHILD_LIST, &AtnTournamentPanelProc, nullptr, nullptr);
    FrameCreate(m_frame, 0, ATN_FRAME_CHILD_PARTIES, &AtnViewPartiesProc, nullptr, nullptr);
    const char16_t* name = agent && *agent && AgentExists(*agent) ? CharCliAgentGetName(*agent)
                                                                  : nullptr;
    FrameSetTitle(m_frame, name ? name : TextEncode(ATN_TEXT_TITLE));
    for (u32 id : {UI_MSG_BATTLE_ENTRIES_CHANGED, UI_MSG_TOURNAMENT_DATA_CHANGED,
                   UI_MSG_TOURNAMENT_ROUND, UI_MSG_MISSION_STATUS_BUTTON2_QUERY})
      FrameRegisterMessage(m_frame, id);
    const UiMsgValue open{1};
    FrameBroadcastMessage(UI_MSG_MISSION_STATUS_BUTTON2_ENABLE, const_cast<UiMsgValue*>(&open),
                          nullptr);
    ListMode();
  }

  void OnDestroy() override {
    const UiMsgValue closed{0};
    FrameBroadcastMessage(UI_MSG_MISSION_STATUS_BUTTON2_ENABLE, const_cast<UiMsgValue*>(&closed),
                          nullptr);
  }

  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }

  void Restart() { FrameSetTimer(m_frame, TIMER, ATN_REFRESH_SECONDS); }

  void Request() {
    if (m_mode != ATN_FRAME_MODE_VIEWING)
      return;
    if (!m_tournament || !m_round) {
      LogPrintfAnsi(2, "AutoTourn: viewing without a tournament or round");
      return;
    }
    MissionCliRequestTournamentUpdate(m_tournament, m_round);
  }

  void RefreshPanel() {
    if (m_mode == ATN_FRAME_MODE_VIEWING) {
      FrameSendMessage(Child(ATN_FRAME_CHILD_PARTIES), ATN_VIEW_MSG_DATA_CHANGED, nullptr, nullptr);
    } else if (m_mode == ATN_FRAME_MODE_LIST) {
      FrameSendMessage(Child(ATN_FRAME_CHILD_LIST), ATN_MSG_REBUILD, nullptr, nullptr);
      FrameSendMessage(Child(ATN_FRAME_CHILD_LIST), ATN_MSG_MARKERS, nullptr, nullptr);
    }
  }

  void ListMode() {
    m_mode = ATN_FRAME_MODE_LIST;
    FrameShow(Child(ATN_FRAME_CHILD_PARTIES), false);
    FrameShow(Child(ATN_FRAME_CHILD_LIST), true);
    Request();
    RefreshPanel();
    Restart();
  }

  void ChooseRound(u32 round) {
    const MissionTournament* t = MissionCliGetTournament(m_tournament);
    if (!round) {
      round = AtnContextGetRound(m_tournament);
      if (!round || !t || round >= t->roundCount) {
        round = MissionCliGetTournamentRound(m_tournament);
        if (!round)
          round = 1;
      }
    }
    AtnContextSetRound(m_tournament, round);
    m_round = round;
    const u32 view = Child(ATN_FRAME_CHILD_PARTIES);
    FrameSendMessage(view, ATN_VIEW_MSG_ROUND, FrameMsgValue(round), nullptr);
    FrameSendMessage(view, ATN_VIEW_MSG_MODE, FrameMsgValue(PrefGetValue(ATN_PREF_PARTY_SORT)),
                     nullptr);
  }

  void View(u32 tournament, u32 round) {
    if (tournament && MissionCliGetTournament(tournament)) {
      m_tournament = tournament;
      FrameSendMessage(Child(ATN_FRAME_CHILD_PARTIES), ATN_VIEW_MSG_TOURNAMENT,
                       FrameMsgValue(tournament), nullptr);
      ChooseRound(round);
      m_mode = ATN_FRAME_MODE_VIEWING;
      FrameShow(Child(ATN_FRAME_CHILD_PARTIES), true);
      FrameShow(Child(ATN_FRAME_CHILD_LIST), false);
    } else {
      if (tournament)
        LogPrintfAnsi(2, "AutoTourn: tournament %u is not known, the list shows", tournament);
      m_mode = ATN_FRAME_MODE_LIST;
      FrameShow(Child(ATN_FRAME_CHILD_PARTIES), false);
      FrameShow(Child(ATN_FRAME_CHILD_LIST), true);
    }
    Request();
    RefreshPanel();
    if (m_mode == ATN_FRAME_MODE_VIEWING)
      FrameSendMessage(Child(ATN_FRAME_CHILD_PARTIES), ATN_VIEW_MSG_REFRESH, nullptr, nullptr);
    Restart();
  }

  void OnTimer(void*) override {
    Request();
    Restart();
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || FrameGetParent(n->frameId) != m_frame)
      return;
    if (n->childId == ATN_FRAME_CHILD_PARTIES) {
      switch (n->notifyId) {
        case ATN_NOTIFY_BACK:
          ListMode();
          break;
        case ATN_NOTIFY_CLOSE:
          FrameClose(m_frame);
          break;
        case ATN_NOTIFY_ROUND:
          View(m_tournament, n->value);
          break;
        case ATN_NOTIFY_MODE: {
          const u32 view = Child(ATN_FRAME_CHILD_PARTIES);
          FrameSendMessage(view, ATN_VIEW_MSG_MODE, FrameMsgValue(n->value), nullptr);
          if (m_mode == ATN_FRAME_MODE_VIEWING)
            FrameSendMessage(view, ATN_VIEW_MSG_REFRESH, nullptr, nullptr);
          Restart();
          break;
        }
      }
    } else if (n->childId == ATN_FRAME_CHILD_LIST) {
      if (n->notifyId == 6)
        FrameClose(m_frame);
      else if (n->notifyId == 7)
        View(n->value, 0);
    }
  }

  void OnLayout(void* msg) override {
    const auto* l = static_cast<const FrameLayoutMsg*>(msg);
    if (!l)
      return;
    const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
    for (u32 child : {ATN_FRAME_CHILD_PARTIES, ATN_FRAME_CHILD_LIST})
      if (const u32 f = Child(child))
        FrameSetRect(f, pos, size);
  }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
    *result = 0;
    CAutoTourn* self = nullptr;
    switch (hdr->msgId) {
      case ATN_FRAME_MSG_VIEW:
        if ((self = UiCtlInstanceGetAs<CAutoTourn>(hdr))) {
          self->View(FrameMsgValueOf(msg), 0);
          FrameSendMessage(self->Child(ATN_FRAME_CHILD_PARTIES), ATN_VIEW_MSG_SHOW_BACK,
                           FrameMsgValue(0), nullptr);
        }
        return true;
      case UI_MSG_BATTLE_ENTRIES_CHANGED:
        if ((self = UiCtlInstanceGetAs<CAutoTourn>(hdr)) && self->m_mode == ATN_FRAME_MODE_LIST)
          FrameSendMessage(self->Child(ATN_FRAME_CHILD_LIST), ATN_MSG_MARKERS, nullptr, nullptr);
        return true;
      case UI_MSG_TOURNAMENT_DATA_CHANGED:
        if ((self = UiCtlInstanceGetAs<CAutoTourn>(hdr))) {
          self->RefreshPanel();
          if (self->m_mode == ATN_FRAME_MODE_VIEWING)
            FrameSendMessage(self->Child(ATN_FRAME_CHILD_PARTIES), ATN_VIEW_MSG_REFRESH, nullptr,
                             nullptr);
          self->Restart();
        }
        return true;
      case UI_MSG_TOURNAMENT_ROUND:
        if ((self = UiCtlInstanceGetAs<CAutoTourn>(hdr)) && msg) {
          const auto* r = static_cast<const UiMsgAgentWord*>(msg);
          if (r->agent == self->m_tournament && r->value == self->m_round) {
            if (self->m_mode == ATN_FRAME_MODE_VIEWING)
              FrameSendMessage(self->Child(ATN_FRAME_CHILD_PARTIES), ATN_VIEW_MSG_REFRESH, nullptr,
                               nullptr);
            self->Restart();
          }
        }
        return true;
      case ATN_FRAME_MSG_GET_VIEW:
        if ((self = UiCtlInstanceGetAs<CAutoTourn>(hdr)) && param) {
          u32* words = static_cast<u32*>(param);
          words[0] = self->m_tournament;
          words[1] = self->m_round;
          words[2] = self->m_mode;
        }
        return true;
      case UI_MSG_MISSION_STATUS_BUTTON2_QUERY:
        if (param)
          *static_cast<u32*>(param) = 1;
        return true;
    }
    return false;
  }

  u32 m_round = 0;
  u32 m_tournament = 0;
  u32 m_mode = MODE_INITIAL;
};

}  // namespace atnframe_impl

u32 AutoTournProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<atnframe_impl::CAutoTourn>(hdr, msg, param);
}

void AutoTournGetView(u32 window, u32* tournament, u32* round, u32* mode) {
  u32 words[3] = {0, 0, atnframe_impl::MODE_INITIAL};
  FrameSendMessage(window, ATN_FRAME_MSG_GET_VIEW, nullptr, words);
  *tournament = words[0];
  *round = words[1];
  *mode = words[2];
}
