// The posse roster (gmposse.h).
#include "game/ui/game/gmposse.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlinstance.h"
#include "game/char/charcli.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/gmagentdoll.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmposse_impl {

constexpr u32 DOLL_STYLES = 0x7300;
constexpr u32 EMPTY_STYLES = 0x3300;

u32 s_instances = 0;

u32 PosseWord(const void* msg, u32 index) {
  u32 w = 0;
  if (msg)
    std::memcpy(&w, static_cast<const u8*>(msg) + 4 * index, sizeof w);
  return w;
}

bool IsDollChild(u32 childId) {
  return childId >= POSSE_CHILD_DOLL_FIRST && childId < POSSE_CHILD_DOLL_TERM;
}

void Colour(u32 doll, u32 argb, u32 immediate) {
  const GmAgentDollColour c{argb, immediate};
  FrameSendMessage(doll, AGENT_DOLL_MSG_SET_BACKGROUND, const_cast<GmAgentDollColour*>(&c), nullptr);
}

u32 LocalAgent() {
  return CharCliPlayerGetAgent(MissionCliGetPlayerId());
}

class CPosseRoster : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  ~CPosseRoster() override {
    if (s_instances > 0 && --s_instances == 0)
      GmContextGet()->posseSelectedAgent = 0;
  }

  void OnCreate(void*) {
    GmContext* c = GmContextGet();
    if (s_instances++ == 0) {
      // The controlled character comes with the server's rows; a roster
      // made before it starts without a selection.
      c->posseSelectedAgent = CharCliAgentGetControlled();
      if (!c->posseSelectedAgent)
        LogPrintfAnsi(1, "Posse roster: no controlled character yet");
    }
    m_selected = c->posseSelectedAgent;
    Rebuild();
    for (u32 id : {UI_MSG_PARTY_OWN_PARTY, UI_MSG_PARTY_HERO_ADD, UI_MSG_PARTY_HERO_REMOVE,
                   UI_MSG_POSSE_SELECTION_CHANGED})
      FrameRegisterMessage(m_frameId, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case POSSE_MSG_GET_SELECTED:
        if (param)
          *static_cast<u32*>(param) = m_selected;
        return 0;
      case POSSE_MSG_SELECT:
        Select(FrameMsgValueOf(msg));
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg); n && IsDollChild(n->childId)) {
          if (n->notifyId == AGENT_DOLL_NOTIFY_PRESS && n->value == 0)
            Select(n->childId - POSSE_CHILD_DOLL_FIRST);
          else if (n->notifyId == AGENT_DOLL_NOTIFY_OVER)
            FrameSendMessage(n->frameId, AGENT_DOLL_MSG_HIGHLIGHT_0, FrameMsgValue(n->value), nullptr);
          return 0;
        }
        break;
      case UI_MSG_PARTY_OWN_PARTY:
        Rebuild();
        return 0;
      case UI_MSG_PARTY_HERO_ADD:
        if (const auto* m = static_cast<const UiMsgPartyRecord*>(msg); m && m->party == 0 && m->record) {
          PartyHero hero;
          std::memcpy(&hero, m->record, sizeof hero);
          if (hero.owner == MissionCliGetPlayerId()) {
            AddDoll(hero.agent);
            FillEmptySlots();
          }
        }
        return 0;
      case UI_MSG_PARTY_HERO_REMOVE:
        if (msg && PosseWord(msg, 0) == 0 && PosseWord(msg, 2) == MissionCliGetPlayerId())
          RemoveHero(PosseWord(msg, 1));
        return 0;
      case UI_MSG_POSSE_SELECTION_CHANGED:
        Select(GmContextGet()->posseSelectedAgent);
        return 0;
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
          Arrange(l->width, l->height);
        return result;
      }
      case FRAME_MSG_MEASURE:
        if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
          const u32 count = Places();
          const float d = GmPosseDollWidth(count, m->availWidth);
          m->outDims[0] = float(count) * d;
          m->outDims[1] = 1.5f * d;
        }
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  std::vector<u32> Children() const {
    std::vector<u32> out;
    for (u32 c = FrameGetRelative(m_frameId, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(m_frameId, FRAME_RELATION_NEXT_SIBLING, c))
      out.push_back(c);
    return out;
  }
  u32 Dolls() const {
    u32 n = 0;
    for (u32 c : Children())
      n += IsDollChild(FrameGetChildId(c)) ? 1 : 0;
    return n;
  }
  u32 Places() const {
    u32 n = 0;
    for (u32 c : Children())
      n += IsDollChild(FrameGetChildId(c)) || FrameGetChildId(c) < POSSE_PLACES ? 1 : 0;
    return n;
  }
  u32 DollOf(u32 agent) const {
    return agent && agent < POSSE_CHILD_DOLL_FIRST ? FrameGetChild(m_frameId, agent + POSSE_CHILD_DOLL_FIRST)
                                                   : 0;
  }

  void AddDoll(u32 agent) {
    // Agents come from the server's rows: ids that do not fit a child id
    // are logged and left out.
    if (!agent || agent >= POSSE_CHILD_DOLL_TERM - POSSE_CHILD_DOLL_FIRST) {
      LogPrintfAnsi(2, "Posse roster: agent %u has no place", agent);
      return;
    }
    if (DollOf(agent))
      return;
    const u32 doll = FrameCreate(m_frameId, DOLL_STYLES, agent + POSSE_CHILD_DOLL_FIRST, &GmAgentDollProc,
                                 nullptr, nullptr);
    if (!doll)
      return;
    FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
    const GmDollMouse mouse{0, 0, 14};
    FrameSendMessage(doll, AGENT_DOLL_MSG_MOUSE, const_cast<GmDollMouse*>(&mouse), nullptr);
    const GmDollView view{3, 1};
    FrameSendMessage(doll, AGENT_DOLL_MSG_VIEW, const_cast<GmDollView*>(&view), nullptr);
    Colour(doll, POSSE_COLOR_NORMAL, 1);
    if (agent == m_selected) {
      Colour(doll, POSSE_COLOR_SELECTED, 0);
      FrameSendMessage(doll, AGENT_DOLL_MSG_HIGHLIGHT_1, FrameMsgValue(1), nullptr);
    }
  }

  void RemoveHero(u32 agent) {
    if (agent == m_selected)
      Select(CharCliAgentGetControlled());
    const u32 doll = DollOf(agent);
    if (!doll) {
      LogPrintfAnsi(2, "Posse roster: hero agent %u left without a doll", agent);
      return;
    }
    FrameDestroy(doll);
    FillEmptySlots();
  }

  void FillEmptySlots() {
    const u32 dolls = Dolls();
    u32 missing = dolls < POSSE_PLACES ? POSSE_PLACES - dolls : 0;
    for (u32 j = 0; j < POSSE_PLACES; ++j) {
      u32 place = FrameGetChild(m_frameId, j);
      if (missing > 0) {
        if (!place) {
          place = FrameCreate(m_frameId, EMPTY_STYLES, j, &GmAgentDollProc, nullptr, nullptr);
          if (place) {
            const GmDollMouse mouse{0, 0, 14};
            FrameSendMessage(place, AGENT_DOLL_MSG_MOUSE, const_cast<GmDollMouse*>(&mouse), nullptr);
            Colour(place, POSSE_COLOR_EMPTY, 1);
          }
        }
        if (place)
          FrameSetOrder(place, 1, 0);
        --missing;
      } else if (place) {
        FrameDestroy(place);
      }
    }
    FrameInvalidateLayout(m_frameId);
  }

  void Rebuild() {
    for (u32 c : Children())
      if (IsDollChild(FrameGetChildId(c)))
        FrameDestroy(c);
    const u32 local = LocalAgent();
    AddDoll(local);
    const u32 party = PartyCliGetOwnPartyId();
    const u32 player = MissionCliGetPlayerId();
    const u32 heroes = PartyCliGetHeroCount(party);
    for (u32 i = 0; i < heroes; ++i)
      if (const PartyHero* hero = PartyCliGetHero(party, i); hero && hero->owner == player)
        AddDoll(hero->agent);
    if (!DollOf(m_selected))
      Select(local);
    FillEmptySlots();
  }

  void Select(u32 agent) {
    if (agent == m_selected)
      return;
    const u32 previous = m_selected;
    m_selected = agent;
    if (previous) {
      const u32 frame = m_frameId;
      FrameNotify(frame, 6, agent, 0);
      if (!FrameIsValid(frame))
        return;
      if (const u32 doll = DollOf(previous)) {
        Colour(doll, POSSE_COLOR_NORMAL, 0);
        FrameSendMessage(doll, AGENT_DOLL_MSG_HIGHLIGHT_1, FrameMsgValue(0), nullptr);
      }
    }
    if (const u32 doll = DollOf(agent)) {
      Colour(doll, POSSE_COLOR_SELECTED, 0);
      FrameSendMessage(doll, AGENT_DOLL_MSG_HIGHLIGHT_1, FrameMsgValue(1), nullptr);
    }
    GmContext* c = GmContextGet();
    if (agent != c->posseSelectedAgent) {
      c->posseSelectedAgent = agent;
      FrameBroadcastMessage(UI_MSG_POSSE_SELECTION_CHANGED, nullptr, nullptr);
    }
  }

  void Arrange(float width, float height) {
    (void)height;
    const std::vector<u32> children = Children();
    const float d = GmPosseDollWidth(Places(), width);
    float x = 0;
    for (u32 c : children) {
      const u32 id = FrameGetChildId(c);
      if (!IsDollChild(id) && id >= POSSE_PLACES)
        continue;
      const float pos[2] = {x, height - 1.5f * d}, size[2] = {d, 1.5f * d};
      FrameSetRect(c, pos, size);
      x += d;
    }
  }

  u32 m_selected = 0;
};

}  // namespace gmposse_impl

using namespace gmposse_impl;

u32 GmPosseRosterProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPosseRoster>(hdr, msg, param);
}

float GmPosseDollWidth(u32 count, float width) {
  if (!count)
    return 0;
  return std::min(std::max(0.0f, width) / float(count), POSSE_DOLL_WIDTH_MAX);
}
