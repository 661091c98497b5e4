// The agent commander window (gmagentcommander.h).
#include "game/ui/game/gmagentcommander.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/agent/agent.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/controls/gmeffect.h"
#include "game/ui/game/gmagentdoll.h"
#include "game/ui/game/gmagentname.h"
#include "game/ui/game/gmagentstatus.h"
#include "game/ui/game/gmheroslots.h"
#include "game/ui/game/gmskbar.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmagentcommander_impl {

constexpr u32 MAP_OUTPOST = 0, MAP_GAME = 1;
constexpr u32 TEX_OP_BLEND = 7;
constexpr u32 MODE_ART = 265563;    // 128 x 64: six 32 x 32 cells
constexpr u32 TARGET_ART = 265564;  // 128 x 32: four cells
constexpr u32 HIGHLIGHT_ART = 152636;
constexpr u32 LAYER_IMAGE = 0, LAYER_HIGHLIGHT = 5;
constexpr u32 CHILD_STYLES = 0x100;
constexpr u32 SKILL_BAR_STYLES_OUTPOST = 0x16100, SKILL_BAR_STYLES = 0x14100;
constexpr u32 ENERGY_STYLES = 0x90100, HEALTH_STYLES = 0xA0100;
constexpr u32 EFFECTS_STYLES = 0x4100, UPKEEP_STYLES = 0x6100;
constexpr u32 TEXT_UNKNOWN = 704;
constexpr float BUTTON = 32;

u32 CommanderWord(const void* msg, u32 index) {
  u32 w = 0;
  if (msg)
    std::memcpy(&w, static_cast<const u8*>(msg) + 4 * index, sizeof w);
  return w;
}

bool IsCharacterView(u32 agent) {
  return agent && AvValidate(agent) && AvGetKind(agent) == AV_KIND_CHAR;
}

std::u16string AgentName(u32 agent) {
  if (IsCharacterView(agent))
    if (const char16_t* name = CharCliAgentGetName(agent))
      return name;
  return TextEncode(TEXT_UNKNOWN);
}

void SetTip(u32 frame, const std::u16string& coded) {
  FrameSetTooltip(frame, 0, &UiTipTextProc, const_cast<char16_t*>(coded.c_str()),
                  u32((coded.size() + 1) * sizeof(char16_t)));
}

// A 32 x 32 cell of an art file, centred in the button.
void AddCell(u32 frame, const FramePaintDoneMsg& done, u32 art, Coord2u dims, u32 cell, u32 layer) {
  char16_t name[3];
  FileIdToName(art, name);
  const u32 perRow = dims.x / 32;
  const float pos[2] = {float((cell % perRow) * 32), float((cell / perRow) * 32)}, size[2] = {32, 32};
  const float cx = done.width / 2, cy = done.height / 2;
  const float rect[4] = {cx - 16, cy - 16, cx + 16, cy + 16};
  FrameAddArtContent(frame, rect, name, dims, pos, size, TEX_OP_BLEND, 0, layer, nullptr);
}

bool MouseOver(u32 frame) {
  return FrameGetMouseFrame() == frame;
}

// ---- the window ----

class CAgentCommander : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const u32 f = m_frameId;
    for (u32 mode = 0; mode < AGENT_COMMANDER_MODES; ++mode)
      if (const u32 b = FrameCreate(f, CHILD_STYLES, AGENT_COMMANDER_CHILD_MODE_FIRST + mode,
                                    &GmAgentCommanderModeButtonProc, nullptr, nullptr))
        FrameSendMessage(b, AGENT_COMMANDER_MSG_SET_MODE, FrameMsgValue(mode), nullptr);
    if (const u32 doll = FrameCreate(f, AGENT_DOLL_STYLE_BORDER, AGENT_COMMANDER_CHILD_DOLL,
                                     &GmAgentDollProc, nullptr, nullptr)) {
      const GmDollMouse mouse{0, 0, 14};
      FrameSendMessage(doll, AGENT_DOLL_MSG_MOUSE, const_cast<GmDollMouse*>(&mouse), nullptr);
    }
    FrameCreate(f, EFFECTS_STYLES, AGENT_COMMANDER_CHILD_EFFECTS, &GmEffectProc, nullptr, nullptr);
    FrameCreate(f, MissionCliGetMap() == MAP_OUTPOST ? SKILL_BAR_STYLES_OUTPOST : SKILL_BAR_STYLES,
                AGENT_COMMANDER_CHILD_SKILL_BAR, &GmSkillBarProc, nullptr, nullptr);
    FrameCreate(f, ENERGY_STYLES, AGENT_COMMANDER_CHILD_ENERGY, &GmAgentStatusProc, nullptr, nullptr);
    FrameCreate(f, HEALTH_STYLES, AGENT_COMMANDER_CHILD_HEALTH, &GmAgentStatusProc, nullptr, nullptr);
    FrameCreate(f, CHILD_STYLES, AGENT_COMMANDER_CHILD_TARGET, &GmAgentCommanderTargetButtonProc, nullptr,
                nullptr);
    FrameCreate(f, UPKEEP_STYLES, AGENT_COMMANDER_CHILD_UPKEEP, &GmEffectProc, nullptr, nullptr);
    for (u32 id : {UI_MSG_AGENT_LEVEL_CHANGED, UI_MSG_AGENT_PROFESSIONS_CHANGED, UI_MSG_AGENT_NAME_CHANGED,
                   UI_MSG_HERO_COMMANDER_QUERY, UI_MSG_HERO_COMMANDER_REFRESH_ID})
      FrameRegisterMessage(f, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case AGENT_COMMANDER_MSG_SET_AGENT:
        SetAgent(FrameMsgValueOf(msg));
        return 0;
      case AGENT_COMMANDER_MSG_GET_AGENT:
        if (param)
          *static_cast<u32*>(param) = m_agent;
        return 0;
      case FRAME_MSG_CLOSE_QUERY: {
        // The frame system then tells the game view, which closes the dialog.
        u32 agent = m_agent;
        FrameBroadcastMessage(UI_MSG_HERO_COMMANDER_CLOSED, &agent, nullptr);
        return 0;
      }
      case UI_MSG_AGENT_LEVEL_CHANGED:
      case UI_MSG_AGENT_PROFESSIONS_CHANGED:
      case UI_MSG_AGENT_NAME_CHANGED:
        if (m_agent && CommanderWord(msg, 0) == m_agent)
          UpdateTitle();
        return 0;
      case UI_MSG_HERO_COMMANDER_REFRESH_ID:
        if (m_agent && CommanderWord(msg, 0) == m_agent)
          UpdateTitle();
        return 0;
      case UI_MSG_HERO_COMMANDER_QUERY:
        if (auto* q = static_cast<GmCommanderQuery*>(msg); q && m_agent && q->agent == m_agent)
          q->open = 1;
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  void SetAgent(u32 agent) {
    if (agent == m_agent)
      return;
    m_agent = agent;
    UpdateTitle();
    u32 word = agent;
    for (u32 id : {AGENT_COMMANDER_CHILD_EFFECTS, AGENT_COMMANDER_CHILD_UPKEEP})
      if (const u32 c = Child(id))
        FrameSendMessage(c, GM_EFFECT_MSG_WATCH, &word, nullptr);
    for (u32 id : {AGENT_COMMANDER_CHILD_ENERGY, AGENT_COMMANDER_CHILD_HEALTH, AGENT_COMMANDER_CHILD_TARGET,
                   AGENT_COMMANDER_CHILD_MODE_FIRST, AGENT_COMMANDER_CHILD_MODE_FIRST + 1,
                   AGENT_COMMANDER_CHILD_MODE_FIRST + 2})
      if (const u32 c = Child(id))
        FrameSendMessage(c, 70, FrameMsgValue(agent), nullptr);
    if (const u32 bar = Child(AGENT_COMMANDER_CHILD_SKILL_BAR))
      FrameSendMessage(bar, SKILL_BAR_MSG_SET_AGENT, &word, nullptr);
    if (const u32 doll = Child(AGENT_COMMANDER_CHILD_DOLL)) {
      FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
      const GmDollView view{3, 1};
      FrameSendMessage(doll, AGENT_DOLL_MSG_VIEW, const_cast<GmDollView*>(&view), nullptr);
    }
    FrameBroadcastMessage(UI_MSG_HERO_COMMANDER_OPENED, &word, nullptr);
    FrameInvalidateLayout(m_frameId);
  }

  void UpdateTitle() {
    if (!m_agent)
      return;
    const std::u16string professions = GmAgentGetProfessionText(m_agent, true);
    const std::u16string name = AgentName(m_agent);
    const GmHeroCommanderEntry* entry = GmHeroCommanderFindSlot(m_agent);
    if (entry)
      FrameSetTitle(m_frameId, TextEncodeParams(AGENT_COMMANDER_TEXT_TITLE_HERO, TEXT_PARAM_NUM1, entry->slot + 1,
                                                TEXT_PARAM_CODED1, professions.c_str(), TEXT_PARAM_CODED1 + 1,
                                                name.c_str()));
    else
      FrameSetTitle(m_frameId, TextEncodeParams(AGENT_COMMANDER_TEXT_TITLE, TEXT_PARAM_CODED1,
                                                professions.c_str(), TEXT_PARAM_CODED1 + 1, name.c_str()));
  }

  void Arrange(float w, float h) {
    if (w <= 0 || h <= 0)
      return;
    float r[4] = {0, 0, w, h};
    FrameMarginsParams p{};
    p.inputMask = FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT;
    p.width = p.height = BUTTON;
    float extent = 0;
    if (const u32 target = Child(AGENT_COMMANDER_CHILD_TARGET)) {
      FrameMarginsPlaceChild(target, 133, r, &p);
      extent = p.outHeight;
    }
    FrameMarginsApply(2, FRAME_MARGINS_LEFT, r);
    float barHeight = 0;
    if (const u32 bar = Child(AGENT_COMMANDER_CHILD_SKILL_BAR)) {
      FrameMarginsParams b{};
      FrameMarginsPlaceChild(bar, 33, r, &b);
      barHeight = b.outHeight;
    }
    const float m = std::max(extent, barHeight);
    r[0] = 0;
    FrameMarginsApply(m, FRAME_MARGINS_BOTTOM, r);
    FrameMarginsApply(3, FRAME_MARGINS_BOTTOM, r);
    FrameMarginsApply(3, FRAME_MARGINS_LEFT, r);
    if (const u32 doll = Child(AGENT_COMMANDER_CHILD_DOLL)) {
      FrameMarginsParams d{};
      d.inputMask = FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT;
      d.width = d.height = std::max(0.0f, r[3] - r[1]);
      FrameMarginsPlaceChild(doll, 148, r, &d);
    }
    FrameMarginsApply(2, FRAME_MARGINS_BOTTOM, r);
    FrameMarginsApply(2, FRAME_MARGINS_TOP, r);
    const float side = std::max(0.0f, r[3] - r[1] - 4);
    for (u32 mode : {2u, 1u, 0u})
      if (const u32 b = Child(AGENT_COMMANDER_CHILD_MODE_FIRST + mode)) {
        FrameMarginsParams q{};
        q.inputMask = FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT;
        q.width = q.height = side;
        FrameMarginsPlaceChild(b, 138, r, &q);
      }
    FrameMarginsApply(4, FRAME_MARGINS_LEFT, r);
    FrameMarginsApply(2, FRAME_MARGINS_RIGHT, r);
    const float half = std::max(0.0f, (r[3] - r[1]) / 2);
    const float width = std::max(0.0f, r[2] - r[0]);
    if (const u32 health = Child(AGENT_COMMANDER_CHILD_HEALTH)) {
      const float pos[2] = {r[0], r[1] + half}, size[2] = {width, half};
      FrameSetRect(health, pos, size);
    }
    if (const u32 energy = Child(AGENT_COMMANDER_CHILD_ENERGY)) {
      const float pos[2] = {r[0], r[1]}, size[2] = {width, half};
      FrameSetRect(energy, pos, size);
    }
    // The effect monitors hang below the window.
    float below = 0;
    const float avail[2] = {w, h};
    if (const u32 upkeep = Child(AGENT_COMMANDER_CHILD_UPKEEP)) {
      const float icon = std::min(barHeight, 26.0f);
      FrameSendMessage(upkeep, GM_EFFECT_MSG_ICON_SIZE, const_cast<float*>(&icon), nullptr);
      float size[2] = {};
      FrameMeasure(size, upkeep, avail);
      const float pos[2] = {0, -9 - size[1]};
      FrameSetRect(upkeep, pos, size);
      below = size[1];
    }
    if (const u32 effects = Child(AGENT_COMMANDER_CHILD_EFFECTS)) {
      FrameSendMessage(effects, GM_EFFECT_MSG_ICON_SIZE, &barHeight, nullptr);
      float size[2] = {};
      FrameMeasure(size, effects, avail);
      const float pos[2] = {0, -12 - below - size[1]};
      FrameSetRect(effects, pos, size);
    }
  }

  u32 m_agent = 0;
};

// ---- the buttons ----

struct ModeButton {
  u32 frameId = 0;
  u32 agent = 0;
  u32 mode = 0;
};
struct TargetButton {
  u32 frameId = 0;
  u32 agent = 0;
};

template <class T>
T* ObjectOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

template <class T>
bool Lifecycle(const FrameMsgHeader* hdr) {
  if (hdr->msgId == FRAME_MSG_CREATE) {
    if (hdr->param && !*hdr->param) {
      T* t = new T();
      t->frameId = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(t);
    }
    FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
    return true;
  }
  if (hdr->msgId == FRAME_MSG_DESTROY) {
    delete ObjectOf<T>(hdr);
    if (hdr->param)
      *hdr->param = 0;
    return true;
  }
  return false;
}

u32 HeroMode(u32 agent) {
  const CharActiveHero* hero = agent ? CharCliHeroFindByAgent(agent) : nullptr;
  return hero ? hero->mode : AGENT_COMMANDER_MODES;
}

void RefreshTarget(TargetButton* t) {
  const bool enabled = GmAgentCommanderTargetEnabled(t->agent);
  FrameEnable(t->frameId, enabled);
  const u32 text = GmAgentCommanderTargetTextId(t->agent);
  const std::u16string agentName = AgentName(t->agent);
  std::u16string tip;
  switch (text) {
    case AGENT_COMMANDER_TEXT_BUNDLE: {
      const u32 item = CharCliAgentGetBundleItem(t->agent);
      const char16_t* itemName = item ? ItemCliGetName(item, 0, 0) : nullptr;
      const std::u16string second = itemName ? std::u16string(itemName) : TextEncode(TEXT_UNKNOWN);
      tip = TextEncodeParams(text, TEXT_PARAM_CODED1, agentName.c_str(), TEXT_PARAM_CODED1 + 1, second.c_str());
      break;
    }
    case AGENT_COMMANDER_TEXT_LOCKED:
    case AGENT_COMMANDER_TEXT_ATTACK: {
      const CharActiveHero* hero = CharCliHeroFindByAgent(t->agent);
      const u32 target = text == AGENT_COMMANDER_TEXT_LOCKED && hero ? hero->target : AvSelectGetTarget();
      const std::u16string second = AgentName(target);
      tip = TextEncodeParams(text, TEXT_PARAM_CODED1, agentName.c_str(), TEXT_PARAM_CODED1 + 1, second.c_str());
      break;
    }
    default:
      tip = TextEncodeParams(text, TEXT_PARAM_CODED1, agentName.c_str());
      break;
  }
  if (t->agent)
    SetTip(t->frameId, tip);
  else
    FrameClearTooltip(t->frameId);
  FrameClearContent(t->frameId);
}

}  // namespace gmagentcommander_impl

using namespace gmagentcommander_impl;

u32 GmAgentCommanderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CAgentCommander>(hdr, msg, param);
}

u32 GmAgentCommanderModeButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (Lifecycle<ModeButton>(hdr)) {
    if (hdr->msgId == FRAME_MSG_CREATE)
      FrameRegisterMessage(hdr->frameId, UI_MSG_HERO_AI_MODE_CHANGED);
    return 0;
  }
  ModeButton* b = ObjectOf<ModeButton>(hdr);
  if (!b)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case AGENT_COMMANDER_MSG_SET_AGENT:
      b->agent = FrameMsgValueOf(msg);
      FrameClearContent(b->frameId);
      return 0;
    case AGENT_COMMANDER_MSG_SET_MODE: {
      const u32 mode = FrameMsgValueOf(msg);
      ASSERTMSG(mode < AGENT_COMMANDER_MODES, "mode < CHAR_AI_MODES");
      if (mode >= AGENT_COMMANDER_MODES)
        return 0;
      b->mode = mode;
      SetTip(b->frameId, TextEncode(AGENT_COMMANDER_TEXT_MODE_FIRST + mode));
      FrameClearContent(b->frameId);
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && m->button == 0 && b->agent &&
                                                                  CharCliHeroFindByAgent(b->agent))
        CharCliPetSetAiMode(b->agent, b->mode);
      return 0;
    case FRAME_MSG_MOUSE_OVER:
      FrameClearContent(b->frameId);
      break;
    case UI_MSG_HERO_AI_MODE_CHANGED:
      if (msg && static_cast<const CharActiveHero*>(msg)->agent == b->agent)
        FrameClearContent(b->frameId);
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg)) {
        const u32 image = 2 * b->mode + (HeroMode(b->agent) == b->mode ? 1 : 0);
        AddCell(b->frameId, *done, MODE_ART, Coord2u{128, 64}, image, LAYER_IMAGE);
        if (MouseOver(b->frameId))
          AddCell(b->frameId, *done, HIGHLIGHT_ART, Coord2u{32, 32}, 0, LAYER_HIGHLIGHT);
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmAgentCommanderTargetButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (Lifecycle<TargetButton>(hdr)) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
      for (u32 id : {UI_MSG_AGENT_SELECTION_CHANGED, UI_MSG_AGENT_BUNDLE_TAKEN, UI_MSG_AGENT_BUNDLE_DROPPED,
                     UI_MSG_HERO_TARGET_CHANGED, UI_MSG_AGENT_CHAR_CREATED})
        FrameRegisterMessage(hdr->frameId, id);
      if (TargetButton* t = ObjectOf<TargetButton>(hdr))
        RefreshTarget(t);
    }
    return 0;
  }
  TargetButton* t = ObjectOf<TargetButton>(hdr);
  if (!t)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case AGENT_COMMANDER_MSG_SET_AGENT:
      t->agent = FrameMsgValueOf(msg);
      RefreshTarget(t);
      return 0;
    case UI_MSG_AGENT_SELECTION_CHANGED:
      RefreshTarget(t);
      return 0;
    case UI_MSG_AGENT_BUNDLE_TAKEN:
    case UI_MSG_AGENT_BUNDLE_DROPPED:
      if (t->agent && CommanderWord(msg, 0) == t->agent)
        RefreshTarget(t);
      return 0;
    case UI_MSG_HERO_TARGET_CHANGED:
      if (msg && static_cast<const CharActiveHero*>(msg)->agent == t->agent && t->agent)
        RefreshTarget(t);
      return 0;
    case UI_MSG_AGENT_CHAR_CREATED:
      if (const CharActiveHero* hero = t->agent ? CharCliHeroFindByAgent(t->agent) : nullptr;
          // The agent view names the agent in the message's parameter.
          hero && hero->target && u32(reinterpret_cast<unsigned_ptr>(param)) == hero->target)
        RefreshTarget(t);
      return 0;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (!m || m->button != 0 || !t->agent || !FrameIsEnabled(t->frameId))
        return 0;
      if (CharCliAgentGetBundleItem(t->agent)) {
        if (t->agent == CharCliAgentGetControlled())
          CharCliDropBundle();
        else
          CharCliHeroClearTarget(t->agent);
      } else {
        const CharActiveHero* hero = CharCliHeroFindByAgent(t->agent);
        const u32 target = hero && hero->target ? 0 : AvSelectGetTarget();
        CharCliHeroSetTarget(t->agent, target);
      }
      FrameClearContent(t->frameId);
      return 0;
    }
    case FRAME_MSG_MOUSE_OVER:
      FrameClearContent(t->frameId);
      break;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg)) {
        const CharActiveHero* hero = t->agent ? CharCliHeroFindByAgent(t->agent) : nullptr;
        const u32 image = GmAgentCommanderTargetImage(FrameIsEnabled(t->frameId),
                                                      t->agent && CharCliAgentGetBundleItem(t->agent),
                                                      hero && hero->target);
        AddCell(t->frameId, *done, TARGET_ART, Coord2u{128, 32}, image, LAYER_IMAGE);
        if (MouseOver(t->frameId))
          AddCell(t->frameId, *done, HIGHLIGHT_ART, Coord2u{32, 32}, 0, LAYER_HIGHLIGHT);
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

bool GmAgentCommanderIsAttackable(u32 agent) {
  if (!IsCharacterView(agent))
    return false;
  const u32 allegiance = AvCharGetAllegiance(agent);
  return allegiance == 2 || allegiance == 3;
}

bool GmAgentCommanderTargetEnabled(u32 agent) {
  if (!agent || MissionCliGetMap() != MAP_GAME)
    return false;
  const CharActiveHero* hero = CharCliHeroFindByAgent(agent);
  if (!hero)
    return false;
  if (CharCliAgentGetBundleItem(agent) || hero->target)
    return true;
  const u32 selection = AvSelectGetTarget();
  return selection && AgentExists(selection) && GmAgentCommanderIsAttackable(selection);
}

u32 GmAgentCommanderTargetImage(bool enabled, bool bundle, bool locked) {
  if (!enabled)
    return 2;
  return bundle ? 3 : locked ? 1 : 0;
}

u32 GmAgentCommanderTargetTextId(u32 agent) {
  if (agent && CharCliAgentGetBundleItem(agent))
    return AGENT_COMMANDER_TEXT_BUNDLE;
  if (MissionCliGetMap() != MAP_GAME)
    return AGENT_COMMANDER_TEXT_NOT_GAME_MAP;
  const CharActiveHero* hero = agent ? CharCliHeroFindByAgent(agent) : nullptr;
  if (hero && hero->target)
    return AGENT_COMMANDER_TEXT_LOCKED;
  if (GmAgentCommanderIsAttackable(AvSelectGetTarget()))
    return AGENT_COMMANDER_TEXT_ATTACK;
  return AGENT_COMMANDER_TEXT_NO_TARGET;
}
