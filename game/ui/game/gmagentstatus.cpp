// The agent status control and the target frame (gmagentstatus.h).
#include "game/ui/game/gmagentstatus.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctlprogress.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchardata.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/agent/agent.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/uimsg/uimsg.h"
#include "game/ui/controls/uictlprogress.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmeffectfloater.h"
#include "game/ui/game/gmagentname.h"
#include "game/ui/game/gmchat.h"
#include "game/ui/game/gmcoreaction.h"

// Named after the file: the library's files compile in batches.
namespace gmagentstatus_impl {

constexpr u32 UI_MSG_PARTY_PLAYER_READY_ID = 0x10000127;
constexpr u32 UI_MSG_GAME_SELECT_ID = 0x100000b1;
constexpr u32 UI_MSG_GAME_SELECT_PLAYER_ID = 0x100000b2;
constexpr u32 SELECT_DBL_CLICK = 1, SELECT_DUE_TO_CLICK = 2, SELECT_NO_INTERACT = 4;
constexpr u32 CHAR_STATUS_DEAD_FLAG = 0x10;
constexpr u32 MAP_OUTPOST = 0;
constexpr u32 MAP_FLAG_ALLEGIANCE_TINT = 0x20000;

constexpr u32 BAR_STYLES = 0x8100;
constexpr u32 BAR_STYLES_BAR = 0x18100;
constexpr u32 BAR_STYLES_DIMMED = 0x20000;
constexpr u32 NAME_STYLES = 0x100, NAME_STYLES_NO_DOT = 0x1100;
constexpr u32 NAME_TEXT_FLAGS = 0x10;
constexpr u32 CHILD_STYLES = 0x100;
constexpr u32 BAR_MSG_HOVER = 80, BAR_MSG_LIMIT = 81, BAR_MSG_PIPS = 82, BAR_MSG_SELECTED = 83,
              BAR_MSG_SKIN = 84, BAR_MSG_COLOR = 85;
constexpr u32 SKIN_ABSENT = 2, SKIN_ENERGY = 3, SKIN_COLOR = 5, SKIN_UNKNOWN = 8, SKIN_RESET = 9;
constexpr u32 COLOR_DEFAULT = 8, COLOR_NO_VIEW = 7;
constexpr u32 TEXT_NUMBER = 4;
constexpr float ENERGY_STRIP = 12;

constexpr u32 COLOR_ABSENT = 0xFF808080, COLOR_DEAD = 0xFFA0A0A0, COLOR_NO_VIEW_NAME = 0xFFC0C0C0,
              COLOR_SELECTED = 0xFFFFEB46, COLOR_NORMAL = 0xFFFFFFFF;

constexpr u32 TEX_OP_BLEND = 7;
constexpr u32 READY_ART = 301080;
constexpr u32 CLEAR_ART = 293019;

u32 StatusWord(const void* msg, u32 index) {
  u32 w = 0;
  if (msg)
    std::memcpy(&w, static_cast<const u8*>(msg) + 4 * index, sizeof w);
  return w;
}

bool InOutpost() {
  return MissionCliGetMap() == MAP_OUTPOST;
}

GmAgentStatusStat Read(u32 agent, bool health) {
  CharStatReport r{};
  if (health)
    AvCharGetHealth(agent, &r);
  else
    AvCharGetEnergy(agent, &r);
  return GmAgentStatusStat{r.fraction, r.maximum, r.currentRate, r.value, r.status};
}

class CAgentStatus : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* param) {
    const u32 f = m_frameId;
    if (Styled(AGENT_STATUS_STYLE_ACTION_ICON))
      FrameCreate(f, CHILD_STYLES, AGENT_STATUS_CHILD_ACTION, &GmCoreActionProc, nullptr, nullptr);
    if (!Styled(AGENT_STATUS_STYLE_OWN)) {
      u32 styles = Styled(AGENT_STATUS_STYLE_NO_DOT) ? NAME_STYLES_NO_DOT : NAME_STYLES;
      if (Styled(AGENT_STATUS_STYLE_DIMMED))
        styles |= 0x4000;
      if (Styled(AGENT_STATUS_STYLE_ALWAYS_NAMED))
        styles |= 0x8000;
      if (const u32 name = FrameCreate(f, styles, AGENT_STATUS_CHILD_NAME, &GmAgentNameProc, nullptr,
                                       nullptr))
        FrameSendMessage(name, AGENT_NAME_MSG_SET_FLAGS, FrameMsgValue(NAME_TEXT_FLAGS), nullptr);
    }
    u32 barStyles = Styled(AGENT_STATUS_STYLE_BAR) ? BAR_STYLES_BAR : BAR_STYLES;
    if (Styled(AGENT_STATUS_STYLE_DIMMED))
      barStyles |= BAR_STYLES_DIMMED;
    for (const auto& [style, child] : {std::pair{AGENT_STATUS_STYLE_SHOW_HEALTH, AGENT_STATUS_CHILD_HEALTH},
                                       std::pair{AGENT_STATUS_STYLE_SHOW_ENERGY, AGENT_STATUS_CHILD_ENERGY}}) {
      if (!Styled(style))
        continue;
      const u32 bar = FrameCreate(f, barStyles, child, &UiCtlProgressStatProc, nullptr, nullptr);
      if (!bar)
        continue;
      FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAX, FrameMsgValue(AGENT_STATUS_BAR_FULL), nullptr);
      FrameSetLayer(bar, -1);
    }
    if (!Styled(AGENT_STATUS_STYLE_OWN) && !Styled(AGENT_STATUS_STYLE_NO_DOT))
      FrameCreate(f, CHILD_STYLES, AGENT_STATUS_CHILD_DOT, &GmAgentStatusDotProc, nullptr, nullptr);
    SetAgent(u32(reinterpret_cast<unsigned_ptr>(param)));
    if (Child(AGENT_STATUS_CHILD_HEALTH) || Child(AGENT_STATUS_CHILD_ENERGY))
      FrameRegisterMessage(f, FRAME_MSG_TICK);
    FrameRegisterMessage(f, UI_MSG_AGENT_CHAR_CREATED);
    FrameRegisterMessage(f, UI_MSG_AGENT_CHAR_DESTROYED);
    FrameRegisterMessage(f, UI_MSG_AGENT_STATUS_CHANGED);
    FrameRegisterMessage(f, UI_MSG_AGENT_SELECTION_CHANGED);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case AGENT_STATUS_MSG_SET_AGENT:
        SetAgent(FrameMsgValueOf(msg));
        return 0;
      case AGENT_STATUS_MSG_SET_PRESENT:
        SetPresent(FrameMsgValueOf(msg) != 0);
        return 0;
      case AGENT_STATUS_MSG_SET_PLAYER:
        SetPlayer(FrameMsgValueOf(msg));
        return 0;
      case AGENT_STATUS_MSG_SET_SELECTED:
        SetSelected(FrameMsgValueOf(msg) != 0);
        return 0;
      case AGENT_STATUS_MSG_SET_NAME:
        if (const u32 name = Child(AGENT_STATUS_CHILD_NAME))
          FrameSendMessage(name, AGENT_NAME_MSG_SET_NAME, msg, nullptr);
        return 0;
      case AGENT_STATUS_MSG_GET_FLAGS:
      case AGENT_STATUS_MSG_GET_AGENT:
        if (param)
          *static_cast<u32*>(param) = hdr->msgId == AGENT_STATUS_MSG_GET_FLAGS ? m_flags : m_agent;
        return 0;
      case AGENT_STATUS_MSG_SET_PROFESSIONS:
        if (const u32 name = Child(AGENT_STATUS_CHILD_NAME); name && msg)
          FrameSendMessage(name, AGENT_NAME_MSG_SET_PROFESSIONS, msg, nullptr);
        return 0;
      case UI_MSG_AGENT_CHAR_CREATED:
      case UI_MSG_AGENT_CHAR_DESTROYED:
        // The agent view names the agent in the message's parameter.
        if (Styled(AGENT_STATUS_STYLE_TRACK_VIEW) && m_agent &&
            u32(reinterpret_cast<unsigned_ptr>(param)) == m_agent) {
          SetFlag(AGENT_STATUS_FLAG_NO_VIEW, hdr->msgId == UI_MSG_AGENT_CHAR_DESTROYED);
          UpdateNameColor();
        }
        return 0;
      case UI_MSG_AGENT_STATUS_CHANGED:
        if (m_agent && StatusWord(msg, 0) == m_agent && (StatusWord(msg, 2) & CHAR_STATUS_DEAD_FLAG)) {
          SetFlag(AGENT_STATUS_FLAG_DEAD, (StatusWord(msg, 1) & CHAR_STATUS_DEAD_FLAG) != 0);
          UpdateNameColor();
        }
        return 0;
      case UI_MSG_AGENT_SELECTION_CHANGED:
        OnSelectionChanged(StatusWord(msg, 4));
        return 0;
      case UI_MSG_PARTY_PLAYER_READY_ID:
        if (const auto* m = static_cast<const UiMsgPartyRecord*>(msg); m && m->party == 0) {
          const auto* record = static_cast<const PartyPlayer*>(m->record);
          if (record && record->player == m_player)
            UpdateReadyMarker();
        }
        return 0;
      case FRAME_MSG_TICK:
        UpdateEnergy();
        UpdateHealth();
        return 0;
      case FRAME_MSG_ENABLE:
        FrameSetMouseFlags(m_frameId, FrameMsgValueOf(msg) ? FRAME_MOUSE_LEFT : 0,
                           FrameMsgValueOf(msg) ? 0 : FRAME_MOUSE_LEFT);
        break;
      case FRAME_MSG_MOUSE_DOWN:
        if (const auto* m = static_cast<const FrameMouseMsg*>(msg))
          OnMouseDown(*m);
        return 0;
      case FRAME_MSG_MOUSE_OVER: {
        SetFlag(AGENT_STATUS_FLAG_MOUSE_OVER, FrameMsgValueOf(msg) != 0);
        UpdateHighlight();
        break;
      }
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
          Arrange(l->width, l->height);
        return result;
      }
      case FRAME_MSG_MEASURE:
        if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims)
          GmAgentStatusMeasure(Styles(), m->availWidth, m->availHeight, m->outDims);
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Styles() const { return FrameTestStyles(m_frameId, 0xFFFFFFFF); }
  bool Styled(u32 style) const { return FrameTestStyles(m_frameId, style) != 0; }
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  bool Has(u32 flag) const { return (m_flags & flag) != 0; }
  void SetFlag(u32 flag, bool on) { m_flags = on ? m_flags | flag : m_flags & ~flag; }

  void ResetBars() {
    for (u32 id : {AGENT_STATUS_CHILD_HEALTH, AGENT_STATUS_CHILD_ENERGY})
      if (const u32 bar = Child(id)) {
        FrameSendMessage(bar, BAR_MSG_COLOR, FrameMsgValue(COLOR_DEFAULT), nullptr);
        FrameSendMessage(bar, BAR_MSG_SKIN, FrameMsgValue(SKIN_RESET), nullptr);
      }
  }

  void ComputeFlags() {
    const bool known = m_agent && AvCharIsKnown(m_agent);
    SetFlag(AGENT_STATUS_FLAG_DEAD,
            known && (AvCharGetStatusFlags(m_agent) & CHAR_STATUS_DEAD_FLAG));
    SetFlag(AGENT_STATUS_FLAG_SELECTED, m_agent && AvSelectGetManual() == m_agent);
    SetFlag(AGENT_STATUS_FLAG_NO_VIEW,
            Styled(AGENT_STATUS_STYLE_TRACK_VIEW) && !(m_agent && AvValidate(m_agent)));
  }

  void ShowAgent(u32 agent, u32 player) {
    if (agent != m_agent)
      ResetBars();
    m_agent = agent;
    m_player = player;
    ComputeFlags();
    UpdateHighlight();
    UpdateNameColor();
    if (const u32 icon = Child(AGENT_STATUS_CHILD_ACTION))
      FrameSendMessage(icon, CORE_ACTION_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
    if (const u32 name = Child(AGENT_STATUS_CHILD_NAME)) {
      if (player)
        FrameSendMessage(name, AGENT_NAME_MSG_SET_PLAYER, FrameMsgValue(player), nullptr);
      else
        FrameSendMessage(name, AGENT_NAME_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
    }
    if (const u32 dot = Child(AGENT_STATUS_CHILD_DOT)) {
      GmAgentStatusDotSetAgent(dot, agent);
      FrameShow(dot, !Has(AGENT_STATUS_FLAG_ABSENT));
    }
    FrameSetMouseFlags(m_frameId, FRAME_MOUSE_LEFT, 0);
    OnSelectionChanged(AvSelectGetManual());
    UpdateEnergy();
    UpdateHealth();
  }

  void SetAgent(u32 agent) {
    ShowAgent(agent, 0);
    FrameInvalidateLayout(m_frameId);
  }

  void SetPlayer(u32 player) {
    ShowAgent(player ? CharCliPlayerGetAgent(player) : 0, player);
    if (const u32 marker = Child(AGENT_STATUS_CHILD_READY))
      FrameDestroy(marker);
    const u32 party = PartyCliGetOwnPartyId();
    u32 index = 0;
    const bool wanted = player && PartyCliFindPlayer(party, player, &index) &&
                        CharCliPlayerGetAgent(player) != CharCliAgentGetControlled() &&
                        InOutpost() && !MissionCliIsObserver();
    if (wanted) {
      if (const u32 marker =
              FrameCreate(m_frameId, 0, AGENT_STATUS_CHILD_READY, &GmAgentReadyMarkerProc, nullptr, nullptr))
        FrameSetLayer(marker, 1);
      FrameRegisterMessage(m_frameId, UI_MSG_PARTY_PLAYER_READY_ID);
      UpdateReadyMarker();
    } else {
      FrameUnregisterMessage(m_frameId, UI_MSG_PARTY_PLAYER_READY_ID);
    }
  }

  void UpdateReadyMarker() {
    const u32 marker = Child(AGENT_STATUS_CHILD_READY);
    if (!marker)
      return;
    FrameShow(marker, PartyCliIsPlayerReady(PartyCliGetOwnPartyId(), m_player));
    FrameClearContent(marker);
    FrameInvalidateLayout(m_frameId);
  }

  void SetPresent(bool present) {
    if (present == !Has(AGENT_STATUS_FLAG_ABSENT))
      return;
    SetFlag(AGENT_STATUS_FLAG_ABSENT, !present);
    if (const u32 dot = Child(AGENT_STATUS_CHILD_DOT))
      FrameShow(dot, present);
    if (const u32 name = Child(AGENT_STATUS_CHILD_NAME))
      FrameSendMessage(name, AGENT_NAME_MSG_SET_PRESENT, FrameMsgValue(present ? 1 : 0), nullptr);
    if (present || InOutpost())
      FrameSetMouseFlags(m_frameId, FRAME_MOUSE_LEFT, 0);
    else
      FrameSetMouseFlags(m_frameId, 0, FRAME_MOUSE_LEFT);
    UpdateEnergy();
    UpdateHealth();
    UpdateNameColor();
  }

  void SetSelected(bool selected) {
    if (selected == Has(AGENT_STATUS_FLAG_SELECTED))
      return;
    SetFlag(AGENT_STATUS_FLAG_SELECTED, selected);
    UpdateHighlight();
    UpdateNameColor();
  }

  // In an outpost a deselection leaves the highlight as it was.
  void OnSelectionChanged(u32 manual) {
    const bool selected = m_agent != 0 && manual == m_agent;
    if (!selected && InOutpost())
      return;
    if (selected != Has(AGENT_STATUS_FLAG_SELECTED)) {
      SetFlag(AGENT_STATUS_FLAG_SELECTED, selected);
      UpdateHighlight();
      UpdateNameColor();
    }
    if (selected && InOutpost())
      FrameNotify(m_frameId, 6, 1, 0);
  }

  void UpdateHighlight() {
    if (!Styled(AGENT_STATUS_STYLE_HIGHLIGHT))
      return;
    for (u32 id : {AGENT_STATUS_CHILD_HEALTH, AGENT_STATUS_CHILD_ENERGY})
      if (const u32 bar = Child(id)) {
        FrameSendMessage(bar, BAR_MSG_HOVER, FrameMsgValue(Has(AGENT_STATUS_FLAG_MOUSE_OVER)), nullptr);
        FrameSendMessage(bar, BAR_MSG_SELECTED, FrameMsgValue(Has(AGENT_STATUS_FLAG_SELECTED)), nullptr);
      }
  }

  void UpdateNameColor() {
    const u32 name = Child(AGENT_STATUS_CHILD_NAME);
    if (!name)
      return;
    u32 colour = GmAgentStatusNameColor(m_flags, Styled(AGENT_STATUS_STYLE_HIGHLIGHT));
    FrameSendMessage(name, AGENT_NAME_MSG_SET_COLOR, &colour, nullptr);
  }

  void SetBar(u32 bar, u32 skin, u32 colour, const GmAgentStatusStat& stat, float pipDivisor,
              float minimum, float scale) {
    const bool own = Styled(AGENT_STATUS_STYLE_OWN);
    const GmAgentStatusBar b = GmAgentStatusBarFor(stat, own, pipDivisor, minimum, scale);
    const std::u16string text =
        b.hasNumber ? TextEncodeParams(TEXT_NUMBER, TEXT_PARAM_NUM1, b.number) : std::u16string();
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(b.value), nullptr);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT,
                     b.hasNumber ? const_cast<char16_t*>(text.c_str()) : nullptr, nullptr);
    FrameSendMessage(bar, BAR_MSG_LIMIT, FrameMsgValue(b.limit), nullptr);
    FrameSendMessage(bar, BAR_MSG_PIPS, FrameMsgValue(u32(b.pips)), nullptr);
    FrameSendMessage(bar, BAR_MSG_COLOR, FrameMsgValue(colour), nullptr);
    FrameSendMessage(bar, BAR_MSG_SKIN, FrameMsgValue(skin), nullptr);
  }

  static void SetBarEmpty(u32 bar, u32 skin) {
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(0), nullptr);
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_TEXT, nullptr, nullptr);
    FrameSendMessage(bar, BAR_MSG_LIMIT, FrameMsgValue(AGENT_STATUS_BAR_FULL), nullptr);
    FrameSendMessage(bar, BAR_MSG_PIPS, FrameMsgValue(0), nullptr);
    FrameSendMessage(bar, BAR_MSG_SKIN, FrameMsgValue(skin), nullptr);
    FrameSendMessage(bar, BAR_MSG_COLOR, FrameMsgValue(COLOR_DEFAULT), nullptr);
  }

  bool Known() const { return m_agent && AvCharIsKnown(m_agent); }

  void UpdateEnergy() {
    const u32 bar = Child(AGENT_STATUS_CHILD_ENERGY);
    if (!bar)
      return;
    if (Has(AGENT_STATUS_FLAG_ABSENT))
      SetBarEmpty(bar, SKIN_ABSENT);
    else if (Known())
      SetBar(bar, SKIN_ENERGY, COLOR_DEFAULT, Read(m_agent, false), 0.33f, 0, 0);
    else
      SetBarEmpty(bar, SKIN_UNKNOWN);
  }

  void UpdateHealth() {
    const u32 bar = Child(AGENT_STATUS_CHILD_HEALTH);
    if (!bar)
      return;
    if (Has(AGENT_STATUS_FLAG_ABSENT)) {
      SetBarEmpty(bar, SKIN_ABSENT);
    } else if (Known()) {
      const GmAgentStatusStat stat = Read(m_agent, true);
      u32 skin = GmAgentStatusHealthSkin(stat.statusFlags), colour = COLOR_DEFAULT;
      if (Styled(AGENT_STATUS_STYLE_COLOR_BYTE)) {
        skin = SKIN_COLOR;
        colour = AvValidate(m_agent) ? AvCharGetVisualByte5(m_agent) : COLOR_NO_VIEW;
        // The byte comes from the server: a colour id past the bar's is none.
        if (colour > COLOR_DEFAULT)
          colour = COLOR_DEFAULT;
      }
      const float scale = (stat.statusFlags & 0x20) ? 0.8f : 0.0f;
      SetBar(bar, skin, colour, stat, 2.0f, 1.0f, scale);
    } else if (Styled(AGENT_STATUS_STYLE_ALWAYS_NAMED)) {
      SetBar(bar, SKIN_COLOR, COLOR_DEFAULT, GmAgentStatusStat{1, 1, 0, 1, 0}, 2.0f, 1.0f, 0);
    } else {
      SetBarEmpty(bar, SKIN_UNKNOWN);
    }
  }

  void OnMouseDown(const FrameMouseMsg& m) {
    if (m.button != 0 || !m.over)
      return;
    u32 flags = (m.doubleClick & 1) ? SELECT_DBL_CLICK | SELECT_DUE_TO_CLICK
                                    : SELECT_DUE_TO_CLICK | SELECT_NO_INTERACT;
    if (Styled(AGENT_STATUS_STYLE_OWN)) {
      flags |= SELECT_NO_INTERACT;
      const bool bar = Child(AGENT_STATUS_CHILD_HEALTH) || Child(AGENT_STATUS_CHILD_ENERGY);
      if (bar && GmChatIsInputActive() && m_agent && AvCharIsKnown(m_agent)) {
        u32 kinds[2];
        const u32 n = GmAgentStatusCallKinds(Has(AGENT_STATUS_FLAG_DEAD),
                                             Styled(AGENT_STATUS_STYLE_SHOW_HEALTH),
                                             Styled(AGENT_STATUS_STYLE_SHOW_ENERGY), kinds);
        for (u32 i = 0; i < n; ++i)
          CharCliCallTarget(kinds[i], m_agent);
      }
    }
    const u32 frame = m_frameId;
    u32 select[2] = {flags, m_player ? m_player : m_agent};
    FrameBroadcastMessage(m_player ? UI_MSG_GAME_SELECT_PLAYER_ID : UI_MSG_GAME_SELECT_ID, select, nullptr);
    if (FrameIsValid(frame) && InOutpost())
      FrameNotify(frame, 6, 1, 0);
  }

  void Arrange(float width, float height) {
    if (width <= 0 || height <= 0)
      return;
    float r[4] = {0, 0, width, height};
    const u32 centreLeft = FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTRE | FRAME_MARGINS_CONSUME_X;
    if (const u32 icon = Child(AGENT_STATUS_CHILD_ACTION)) {
      FrameMarginsPlaceChild(icon, centreLeft, r, nullptr);
      FrameMarginsApply(3, FRAME_MARGINS_LEFT, r);
    }
    const u32 health = Child(AGENT_STATUS_CHILD_HEALTH), energy = Child(AGENT_STATUS_CHILD_ENERGY);
    if (energy) {
      if (health) {
        FrameMarginsParams p{};
        p.inputMask = FrameMarginsParams::INPUT_HEIGHT;
        p.height = ENERGY_STRIP;
        FrameMarginsPlaceChild(energy,
                               FRAME_MARGINS_BOTTOM | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y,
                               r, &p);
      } else {
        const float pos[2] = {r[0], r[1]}, size[2] = {r[2] - r[0], r[3] - r[1]};
        FrameSetRect(energy, pos, size);
      }
    }
    if (health) {
      const float pos[2] = {r[0], r[1]}, size[2] = {r[2] - r[0], r[3] - r[1]};
      FrameSetRect(health, pos, size);
    }
    FrameMarginsApply(3, FRAME_MARGINS_LEFT, r);
    FrameMarginsApply(4, FRAME_MARGINS_RIGHT, r);
    if (const u32 marker = Child(AGENT_STATUS_CHILD_READY))
      FrameMarginsPlaceChild(marker, centreLeft, r, nullptr);
    if (const u32 dot = Child(AGENT_STATUS_CHILD_DOT); dot && FrameIsShown(dot)) {
      FrameMarginsPlaceChild(dot, FRAME_MARGINS_RIGHT | FRAME_MARGINS_CENTRE | FRAME_MARGINS_CONSUME_X, r,
                             nullptr);
      FrameMarginsApply(4, FRAME_MARGINS_RIGHT, r);
    }
    if (const u32 name = Child(AGENT_STATUS_CHILD_NAME)) {
      const bool left = Styled(AGENT_STATUS_STYLE_ALWAYS_NAMED) ||
                        (m_agent && AvValidate(m_agent) && AvGetKind(m_agent) == AV_KIND_CHAR);
      if (left) {
        FrameMarginsApply(2, FRAME_MARGINS_LEFT, r);
        FrameMarginsPlaceChild(name, FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTRE, r, nullptr);
      } else {
        FrameMarginsPlaceChild(name, FRAME_MARGINS_CENTRE, r, nullptr);
      }
    }
  }

  u32 m_agent = 0;
  u32 m_player = 0;
  u32 m_flags = 0;
};

// ---- the party ready marker ----

u32 ReadyMarkerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE:
      if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg)) {
        char16_t art[3];
        FileIdToName(READY_ART, art);
        const float pos[2] = {32, 0}, size[2] = {32, 32};
        FrameAddArtContent(hdr->frameId, done->clientRect, art, Coord2u{128, 32}, pos, size,
                           TEX_OP_BLEND, 0, 0, nullptr);
      }
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = 24;
        m->outDims[1] = 24;
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the target frame ----

class CAgentSelection : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const u32 f = m_frameId;
    FrameSetMouseFlags(f, 0, 0xFFFFFFFF);
    FrameCreate(f, AGENT_SELECTION_STATUS_STYLES, AGENT_SELECTION_CHILD_STATUS, &GmAgentStatusProc,
                nullptr, nullptr);
    if (const u32 tip = FrameCreate(f, 0x80, AGENT_SELECTION_CHILD_BACKGROUND, &UiCtlTipProc, nullptr,
                                    nullptr)) {
      FrameSetLayer(tip, -1);
      FrameSetMouseFlags(tip, 0, 0xFFFFFFFF);
    }
    if (const u32 clear = FrameCreate(f, 0x100, AGENT_SELECTION_CHILD_CLEAR,
                                      &GmAgentSelectionClearBtnProc, nullptr, nullptr))
      FrameSetLayer(clear, 1);
    GmAgentSelectionUpdate(f);
    FrameRegisterMessage(f, UI_MSG_AGENT_SELECTION_CHANGED);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_AGENT_SELECTION_CHANGED:
        GmAgentSelectionUpdate(m_frameId);
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->childId == AGENT_SELECTION_CHILD_CLEAR && n->notifyId == 6) {
          AvSelectSetManual(0);
          return 0;
        }
        break;
      case FRAME_MSG_GET_BORDERS:
        if (auto* b = static_cast<float*>(param)) {
          b[0] = 0;
          b[1] = 1;
          b[2] = 0;
          b[3] = 2;
        }
        return 0;
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
          Arrange(l->width, l->height);
        return result;
      }
      case FRAME_MSG_MEASURE:
        if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
          m->outDims[0] = m->availWidth;
          m->outDims[1] = std::min(m->availWidth * 0.2f, m->availHeight);
        }
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Arrange(float width, float height) {
    float r[4] = {0, 0, width, height};
    FrameMarginsApply(7, FRAME_MARGINS_LEFT | FRAME_MARGINS_RIGHT, r);
    FrameMarginsApply(9, FRAME_MARGINS_BOTTOM | FRAME_MARGINS_TOP, r);
    if (const u32 clear = FrameGetChild(m_frameId, AGENT_SELECTION_CHILD_CLEAR))
      FrameMarginsPlaceChild(clear, FRAME_MARGINS_RIGHT | FRAME_MARGINS_CENTRE | FRAME_MARGINS_CONSUME_X, r,
                             nullptr);
    if (const u32 status = FrameGetChild(m_frameId, AGENT_SELECTION_CHILD_STATUS)) {
      const float pos[2] = {r[0], r[1]}, size[2] = {std::max(0.0f, r[2] - r[0]), std::max(0.0f, r[3] - r[1])};
      FrameSetRect(status, pos, size);
    }
    if (const u32 tip = FrameGetChild(m_frameId, AGENT_SELECTION_CHILD_BACKGROUND)) {
      const float pos[2] = {0, 0}, size[2] = {width, height};
      FrameSetRect(tip, pos, size);
    }
  }
};

// ---- the clear button: a small image button ----

struct ClearButton {
  bool pushed = false;
  bool over = false;
};

ClearButton* ClearOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<ClearButton*>(*hdr->param) : nullptr;
}

}  // namespace gmagentstatus_impl

using namespace gmagentstatus_impl;

u32 GmAgentStatusNameColor(u32 flags, bool highlight) {
  if (flags & AGENT_STATUS_FLAG_ABSENT)
    return COLOR_ABSENT;
  if (flags & AGENT_STATUS_FLAG_DEAD)
    return COLOR_DEAD;
  if (flags & AGENT_STATUS_FLAG_NO_VIEW)
    return COLOR_NO_VIEW_NAME;
  if ((flags & AGENT_STATUS_FLAG_SELECTED) && highlight)
    return COLOR_SELECTED;
  return COLOR_NORMAL;
}

u32 GmAgentStatusHealthSkin(u32 statusFlags) {
  if (statusFlags & 0x40)
    return 7;
  if (statusFlags & 0x01)
    return 0;
  if (statusFlags & 0x400)
    return 1;
  return 5;
}

GmAgentStatusBar GmAgentStatusBarFor(const GmAgentStatusStat& stat, bool own, float pipDivisor,
                                     float minimumNumber, float scale) {
  GmAgentStatusBar b{};
  // The record is the agent view's, from server values: out-of-range
  // fractions are held to 0..1.
  const float cap = std::isfinite(stat.cap) ? std::clamp(stat.cap, 0.0f, 1.0f) : 0.0f;
  float v = std::isfinite(stat.fraction) ? std::clamp(stat.fraction, 0.0f, 1.0f) : 0.0f;
  v = std::min(v, cap);
  if (own) {
    b.hasNumber = true;
    b.number = (stat.statusFlags & 0x10)
                   ? 0
                   : u32(std::floor(std::max(minimumNumber, v * float(stat.maximum)) + 0.001f));
    const float regen = std::isfinite(stat.regeneration) ? stat.regeneration : 0.0f;
    b.pips = pipDivisor > 0 ? s32(std::lround(regen * float(stat.maximum) / pipDivisor)) : 0;
  }
  const float full = float(AGENT_STATUS_BAR_FULL);
  if (scale <= 0) {
    b.value = u32(std::lround(v * full));
    b.limit = u32(std::lround(cap * full));
  } else {
    b.value = u32(std::lround(v * scale * full));
    b.limit = u32(std::lround(scale * full));
  }
  b.value = std::min(b.value, b.limit);
  return b;
}

void GmAgentStatusMeasure(u32 styles, float width, float height, float out[2]) {
  if (styles & AGENT_STATUS_STYLE_BAR) {
    if (width >= height) {
      out[0] = width;
      out[1] = std::max(std::min(width * 0.08f, height), 4.0f);
    } else {
      out[1] = height;
      out[0] = std::max(std::min(height * 0.08f, width), 4.0f);
    }
  } else {
    out[0] = width;
    out[1] = 22;
  }
  if ((styles & AGENT_STATUS_STYLE_SHOW_ENERGY) && (styles & AGENT_STATUS_STYLE_SHOW_HEALTH))
    out[1] += ENERGY_STRIP;
}

u32 GmAgentStatusCallKinds(bool dead, bool health, bool energy, u32 out[2]) {
  if (dead) {
    out[0] = 0;
    return 1;
  }
  u32 n = 0;
  if (health)
    out[n++] = 5;
  if (energy)
    out[n++] = 1;
  return n;
}

u32 GmAgentStatusProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CAgentStatus>(hdr, msg, param);
}

u32 GmAgentReadyMarkerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return ReadyMarkerProc(hdr, msg, param);
}

u32 GmAgentSelectionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CAgentSelection>(hdr, msg, param);
}

u32 GmAgentSelectionTint(u32 agent) {
  if (!agent || InOutpost() || !AvValidate(agent) || AvGetKind(agent) != AV_KIND_CHAR)
    return 0;
  if ((MissionCliGetMapFlags() & MAP_FLAG_ALLEGIANCE_TINT) && AvCharGetAllegiance(agent) != 3)
    return 0;
  if (ConstCharIsNonCombatTeam(AgentGetTeamToken(agent)))
    return 0;
  u32 colour = 0;
  AvGetNameColor(&colour, agent, false);
  return (colour & 0x00FFFFFF) | 0x80000000;
}

void GmAgentSelectionUpdate(u32 frame) {
  const u32 status = FrameGetChild(frame, AGENT_SELECTION_CHILD_STATUS);
  const u32 tip = FrameGetChild(frame, AGENT_SELECTION_CHILD_BACKGROUND);
  const u32 clear = FrameGetChild(frame, AGENT_SELECTION_CHILD_CLEAR);
  const u32 target = AvSelectGetTarget();
  const u32 manual = AvSelectGetManual();
  if (status)
    FrameSendMessage(status, AGENT_STATUS_MSG_SET_AGENT, FrameMsgValue(target), nullptr);
  const bool show = target && manual;
  if (show) {
    if (status) {
      if (FrameIsShown(status))
        FrameFadeOpacity(status, 0.65f, 1.0f, 0.25f, 0);
      else
        FrameFadeOpacity(status, 1.0f, 1.0f, 0.0f, 0);
    }
    if (tip) {
      u32 tint = GmAgentSelectionTint(target);
      FrameSendMessage(tip, UI_TIP_MSG_SET_COLOR, &tint, nullptr);
    }
  }
  for (u32 child : {status, tip, clear})
    if (child)
      FrameShow(child, show);
}

u32 GmAgentSelectionClearBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (hdr->param && !*hdr->param)
        *hdr->param = reinterpret_cast<unsigned_ptr>(new ClearButton());
      FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
      return 0;
    case FRAME_MSG_DESTROY:
      delete ClearOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return 0;
    case FRAME_MSG_MOUSE_DOWN:
      if (ClearButton* b = ClearOf(hdr); b && msg && static_cast<const FrameMouseMsg*>(msg)->button == 0) {
        b->pushed = true;
        FrameClearContent(hdr->frameId);
      }
      return 0;
    case FRAME_MSG_CLICK:
      if (ClearButton* b = ClearOf(hdr); b && msg) {
        const bool fire = b->pushed && static_cast<const FrameMouseMsg*>(msg)->over;
        b->pushed = false;
        FrameClearContent(hdr->frameId);
        if (fire)
          FrameNotify(hdr->frameId, 6, 0, 0);
      }
      return 0;
    case FRAME_MSG_MOUSE_OVER:
      if (ClearButton* b = ClearOf(hdr)) {
        b->over = FrameMsgValueOf(msg) != 0;
        FrameClearContent(hdr->frameId);
      }
      break;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg))
        if (ClearButton* b = ClearOf(hdr)) {
          char16_t art[3];
          FileIdToName(CLEAR_ART, art);
          const float image = b->pushed ? 2.0f : b->over ? 1.0f : 0.0f;
          const float pos[2] = {16 * image, 0}, size[2] = {16, 16};
          FrameAddArtContent(hdr->frameId, done->clientRect, art, Coord2u{64, 16}, pos, size,
                             TEX_OP_BLEND, 0, 0, nullptr);
        }
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = 16;
        m->outDims[1] = 16;
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
