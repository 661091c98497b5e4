#include "game/agentview/avselect.h"

#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "engine/frame/frame.h"
#include "engine/gr/grtexture.h"
#include "engine/map/map.h"
#include "game/agentview/av.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avghost.h"
#include "game/agentview/avint.h"
#include "game/agentview/avmanager.h"
#include "game/char/charcli.h"

namespace {

// The move-target cursor: the party flag's model, shown for a second.
constexpr u32 MOVE_TARGET_FILE = 254690;
constexpr float MOVE_TARGET_SECONDS = 1.0f;
constexpr u32 CLASS_FLAG_NO_RESELECT = 0x10000;

struct SelectState {
  u32 autoAgent = 0;
  u32 manualAgent = 0;
  u32 remembered = 0;
  u32 hovered = 0;
  bool facingMode = false;
  bool nearestMode = false;
  u32 frameCounter = 0;
  float hysteresis = 0;
  u32 savedManual = 0;
  u32 savedHover = 0;
  HGrTexture texSelect = nullptr;
  HGrTexture texSelectDashed = nullptr;
  Ghost* targetCursor = nullptr;
};

SelectState& Selection() {
  static SelectState s;
  return s;
}

CAgentData* Find(u32 agent) { return agent ? ManagerFindAgent(agent) : nullptr; }

void SetTargetedMark(u32 agent, bool on) {
  if (CAgentData* view = Find(agent))
    view->SetTargeted(on);
}
void SetSecondaryMark(u32 agent, bool on) {
  if (CAgentData* view = Find(agent))
    view->SetMarked(on);
}
void SetHoverMark(u32 agent, bool on) {
  if (CAgentData* view = Find(agent))
    view->SetHovered(on);
}

// The automatic target shows a secondary ring beside a manual one, unless
// the manual target is a hostile character.
u32 Secondary(u32 manual, u32 automatic) {
  if (!manual || manual == automatic)
    return 0;
  if (ManagerFindChar(manual) && AvCharGetAllegiance(manual) == 3)
    return 0;
  return automatic;
}

HGrTexture LoadTexture(u32 fileId) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  return GrTextureCreateFromFile(name, 32);
}

// An agent that may be selected again when it comes back: its view exists
// and is not a character whose class forbids it.
bool Reselectable(u32 agent) {
  if (!Find(agent))
    return false;
  if (ManagerFindChar(agent)) {
    const CharClassRecord* cls = CharCliAgentGetClassRecord(agent);
    if (cls && (cls->flags & CLASS_FLAG_NO_RESELECT))
      return false;
  }
  return true;
}

void ClearHover() {
  SelectState& s = Selection();
  if (ManagerIsActive()) {
    SetHoverMark(s.hovered, false);
    s.hovered = 0;
  }
}

}  // namespace

float IAvSelectFacingScore(float d, float c) {
  const float nearPart = std::max(0.0f, (168.0f - d) / 168.0f);
  const float farPart = std::max(0.0f, (12499.997f - d) / 12499.997f);
  float facing = 0;
  if (c > 0.5f) {
    const float f = (c - 0.5f) * 2.0f;
    facing = f * f * f;
  }
  const float miss = 1.0f - nearPart;
  return (0.2f * (1.0f - miss * miss) + nearPart + (farPart - nearPart) * facing) / 1.2f;
}

void IAvSelectInit() {
  SelectState& s = Selection();
  IAvSelectShutdown();
  s = SelectState{};
  s.texSelect = LoadTexture(SELECT_TEXTURE_FILE);
  s.texSelectDashed = LoadTexture(SELECT_TEXTURE_DASHED_FILE);
}

void IAvSelectShutdown() {
  SelectState& s = Selection();
  for (HGrTexture* t : {&s.texSelect, &s.texSelectDashed}) {
    if (*t) {
      HandleClose(*t);
      *t = nullptr;
    }
  }
  s.targetCursor = nullptr;
  s.autoAgent = s.manualAgent = s.remembered = s.hovered = 0;
  s.savedManual = s.savedHover = 0;
}

void IAvSelectSetTargets(u32 manual, u32 automatic) {
  SelectState& s = Selection();
  ASSERTMSG(!(manual && !ManagerFindAgent(manual)),
            "!(manualAgentId && !ManagerFindAgent(manualAgentId))");
  ASSERTMSG(!(automatic && !ManagerFindAgent(automatic)),
            "!(autoAgentId && !ManagerFindAgent(autoAgentId))");
  if (manual)
    s.remembered = 0;
  if (!ManagerIsActive())
    return;
  if (manual == s.manualAgent && automatic == s.autoAgent)
    return;
  const u32 shownOld = s.manualAgent ? s.manualAgent : s.autoAgent;
  const u32 shownNew = manual ? manual : automatic;
  const bool shownChanged = shownOld != shownNew;
  if (shownChanged) {
    SetTargetedMark(shownOld, false);
    SetTargetedMark(shownNew, true);
  }
  const u32 secondaryOld = Secondary(s.manualAgent, s.autoAgent);
  const u32 secondaryNew = Secondary(manual, automatic);
  if (secondaryOld == secondaryNew) {
    if (shownChanged)
      CharCliSendMsg191(shownNew, secondaryNew);
  } else {
    SetSecondaryMark(secondaryOld, false);
    SetSecondaryMark(secondaryNew, true);
    CharCliSendMsg191(shownNew, secondaryNew);
  }
  UiMsgAgentSelection msg{shownNew,  shownChanged ? 1u : 0u,
                          automatic, automatic != s.autoAgent ? 1u : 0u,
                          manual,    manual != s.manualAgent ? 1u : 0u};
  s.autoAgent = automatic;
  s.manualAgent = manual;
  FrameBroadcastMessage(UI_MSG_AGENT_SELECTION_CHANGED, &msg, nullptr);
}

void IAvSelectSetManual(u32 agent) { IAvSelectSetTargets(agent, Selection().autoAgent); }

void IAvSelectSetHover(u32 agent) {
  SelectState& s = Selection();
  ASSERTMSG(!(agent && !ManagerFindAgent(agent)), "!(agentId && !ManagerFindAgent(agentId))");
  if (!ManagerIsActive() || agent == s.hovered)
    return;
  SetHoverMark(s.hovered, false);
  SetHoverMark(agent, true);
  s.hovered = agent;
}

u32 IAvSelectBestFacing() {
  const SelectState& s = Selection();
  const float h = s.hysteresis > 0 ? 1.0f + 0.1f * (s.hysteresis / SELECT_HYSTERESIS_SECONDS) : 1.0f;
  float view[2];
  AvGetCameraHorizontalDir(view);
  const Coord3f focus = ManagerGetFocusPoint();
  TArray<u32> agents;
  ManagerForEachAgent(SELECT_FACING_FILTER, &agents);
  u32 bestAgent = 0;
  float bestScore = 0;
  for (u32 agent : agents) {
    ASSERTMSG(agent, "agent");
    const CAgentData* v = ManagerFindAgent(agent);
    if (!v)
      continue;
    const float dx = v->m_position.x - focus.x, dy = v->m_position.y - focus.y;
    const float d2 = dx * dx + dy * dy;
    if (d2 > 1562500.0f)
      continue;
    const float d = std::sqrt(d2);
    const float c = d > 0 ? (dx * view[0] + dy * view[1]) / d : 0.0f;
    const float score = IAvSelectFacingScore(d, c);
    float compare = bestScore;
    if (agent == s.autoAgent)
      compare /= h;
    if (bestAgent && bestAgent == s.autoAgent)
      compare *= h;
    if (compare < score) {
      bestAgent = agent;
      bestScore = score;
    }
  }
  ASSERTMSG((!bestAgent && !bestScore) || (bestAgent && bestScore),
            "(!bestAgentId && !bestScore) || (bestAgentId && bestScore)");
  return bestAgent;
}

u32 IAvSelectBestNearest() {
  const Coord3f focus = ManagerGetFocusPoint();
  TArray<u32> agents;
  ManagerForEachAgent(SELECT_NEAREST_FILTER, &agents);
  u32 best = 0;
  float bestD2 = 40000.0f;
  for (u32 agent : agents) {
    const CAgentData* v = ManagerFindAgent(agent);
    if (!v)
      continue;
    const float dx = v->m_position.x - focus.x, dy = v->m_position.y - focus.y,
                dz = v->m_position.z - focus.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (d2 > 40000.0f)
      continue;
    if (!best || d2 < bestD2) {
      best = agent;
      bestD2 = d2;
    }
  }
  return best;
}

void IAvSelectUpdateAuto() {
  SelectState& s = Selection();
  u32 candidate = 0;
  if (ManagerIsActive()) {
    if (s.facingMode)
      candidate = IAvSelectBestFacing();
    if (!candidate && s.nearestMode)
      candidate = IAvSelectBestNearest();
  }
  if (candidate == s.autoAgent)
    return;
  s.hysteresis = SELECT_HYSTERESIS_SECONDS;
  IAvSelectSetTargets(s.manualAgent, candidate);
}

void IAvSelectTick(float seconds) {
  SelectState& s = Selection();
  s.hysteresis = std::max(0.0f, s.hysteresis - seconds);
  if (s.frameCounter == 0) {
    s.frameCounter = 2;
  }
  if (s.frameCounter-- == 2)
    IAvSelectUpdateAuto();
}

void IAvSelectOnAgentCreated(u32 agent) {
  SelectState& s = Selection();
  ASSERTMSG(agent, "agentId");
  if (agent && agent == s.remembered && AvMapGetKind() != 0 && Reselectable(agent))
    IAvSelectSetTargets(agent, s.autoAgent);
}

void IAvSelectOnAgentLeaving(u32 agent, bool remember) {
  SelectState& s = Selection();
  if (!agent)
    return;
  if (agent == s.autoAgent || agent == s.manualAgent) {
    const bool wasManual = agent == s.manualAgent;
    IAvSelectSetTargets(wasManual ? 0 : s.manualAgent, agent == s.autoAgent ? 0 : s.autoAgent);
    if (wasManual && remember)
      s.remembered = agent;
  }
  if (agent == s.hovered && ManagerIsActive()) {
    SetHoverMark(agent, false);
    s.hovered = 0;
  }
}

void IAvSelectOnAgentChanged(u32 agent) {
  SelectState& s = Selection();
  if (!agent)
    return;
  if (agent == s.autoAgent) {
    IAvSelectSetTargets(s.manualAgent, 0);
    IAvSelectSetTargets(s.manualAgent, agent);
  }
  if (agent == s.manualAgent) {
    IAvSelectSetTargets(0, s.autoAgent);
    IAvSelectSetTargets(agent, s.autoAgent);
  }
  if (agent == s.hovered) {
    ClearHover();
    IAvSelectSetHover(agent);
  }
}

void IAvSelectSuspend(bool suspend) {
  SelectState& s = Selection();
  if (suspend) {
    s.savedManual = s.manualAgent;
    s.savedHover = s.hovered;
    IAvSelectSetTargets(0, 0);
    ClearHover();
    return;
  }
  if (AvMapGetKind() != 0) {
    if (s.savedManual && Reselectable(s.savedManual))
      IAvSelectSetTargets(s.savedManual, 0);
    if (s.savedHover && Reselectable(s.savedHover))
      IAvSelectSetHover(s.savedHover);
  }
  s.savedManual = 0;
  s.savedHover = 0;
}

HMapOverlay IAvSelectCreateArt(float radius, u32 art) {
  SelectState& s = Selection();
  ASSERTMSG(art < SELECT_ART, "art < SELECT_ART");
  // Rings lie on the map's ground: none without a map.
  if (art >= SELECT_ART || !MapIsCreated())
    return nullptr;
  if (art == 0) {
    ASSERTMSG(s.texSelectDashed, "s_texSelectDashed");
    const HHandle textures[1] = {s.texSelectDashed};
    const u32 flags[1] = {18};
    HMapOverlay o = MapOverlayCreateRadius(radius, 1, textures, flags);
    if (o) {
      const MapOverlayParamRecord p[1] = {{0, 6, 0.785398f}};
      MapOverlaySetParam(o, 1, p);
    }
    return o;
  }
  ASSERTMSG(s.texSelect, "s_texSelect");
  if (art == 1) {
    const HHandle textures[2] = {s.texSelect, s.texSelect};
    const u32 flags[2] = {6, 6};
    HMapOverlay o = MapOverlayCreateRadius(radius, 2, textures, flags);
    if (o) {
      const MapOverlayParamRecord p[5] = {
          {0, 3, 0.25f}, {0, 5, 1.0f / 3.0f}, {1, 3, 0.25f}, {1, 5, 1.0f / 3.0f}, {1, 4, 1.5f}};
      MapOverlaySetParam(o, 5, p);
    }
    return o;
  }
  const HHandle textures[1] = {s.texSelect};
  const u32 flags[1] = {2};
  return MapOverlayCreateRadius(radius, 1, textures, flags);
}

void IAvSelectOnCursorGone(Ghost* ghost) {
  ASSERTMSG(ghost == Selection().targetCursor, "ghost == s_targetCursor");
  Selection().targetCursor = nullptr;
}

float IAvSelectHysteresisTimer() { return Selection().hysteresis; }
u32 IAvSelectRemembered() { return Selection().remembered; }
Ghost* IAvSelectMoveTarget() { return Selection().targetCursor; }

// ---- the agent-view API ----

u32 AvSelectGetTarget() {
  return Selection().manualAgent ? Selection().manualAgent : Selection().autoAgent;
}
u32 AvSelectGetAuto() { return Selection().autoAgent; }
u32 AvSelectGetManual() { return Selection().manualAgent; }
u32 AvSelectGetHover() { return Selection().hovered; }

static u32 Pick(CAgentData* view) {
  const u32 agent = view ? view->m_agent : 0;
  IAvSelectSetManual(agent);
  return agent;
}

u32 AvSelectNearest(u32 filter) { return Pick(ManagerCycleNearest(filter)); }
u32 AvSelectNext(u32 filter) { return Pick(ManagerCycleNext(filter)); }
u32 AvSelectPrevious(u32 filter) { return Pick(ManagerCyclePrevious(filter)); }
u32 AvSelectNextRight(u32 filter) { return Pick(ManagerCycleOnScreen(filter, true)); }
u32 AvSelectNextLeft(u32 filter) { return Pick(ManagerCycleOnScreen(filter, false)); }

void AvSelectClear() {
  ManagerCycleReset();
  IAvSelectSetManual(0);
  IAvSelectSetHover(0);
}

static void SetMode(bool* mode, u32 value) {
  if (*mode == (value != 0))
    return;
  *mode = value != 0;
  IAvSelectUpdateAuto();
}

void AvSelectSetHighlightA(u32 value) { SetMode(&Selection().facingMode, value); }
void AvSelectSetHighlightB(u32 value) { SetMode(&Selection().nearestMode, value); }
void AvSelectSetHover(u32 agent) { IAvSelectSetHover(agent); }
void AvSelectSetManual(u32 agent) { IAvSelectSetManual(agent); }

void AvSelectShowMoveTarget(const Coord3f& point) {
  SelectState& s = Selection();
  if (s.targetCursor) {
    Ghost* old = s.targetCursor;
    s.targetCursor = nullptr;
    GhostSetEndCallback(old, nullptr);
    GhostDestroy(old);
  }
  if (!ManagerIsActive())
    return;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(MOVE_TARGET_FILE, name);
  const Coord3f ground = AvMapGroundPoint(point.x, point.y, 0);
  s.targetCursor = GhostCreateFromFile(name, 0, MOVE_TARGET_SECONDS, ground, GHOST_FLAG_CREATE_UNLOADED);
  ASSERTMSG(s.targetCursor, "s_targetCursor");
  if (s.targetCursor)
    GhostSetEndCallback(s.targetCursor, &IAvSelectOnCursorGone);
}

void AvGetCameraHorizontalDir(float out[2]) {
  const AvCamera& c = IAvState().camera;
  out[0] = c.horizontal[0];
  out[1] = c.horizontal[1];
}
