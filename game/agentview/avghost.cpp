#include "game/agentview/avghost.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/gr/grtexmod.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlpreload.h"
#include "engine/model/mdlseq.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avtrigger.h"
#include "game/const/const.h"

using IAgentView::CAgentData;
using IAgentView::CTrigger;

struct Ghost {
  u32 id = 0;
  u32 agent = 0;
  u32 keyPoint = 0;
  GhostEndProc callback = nullptr;
  float facing[2] = {1, 0};
  u32 flags = 0;
  HModel model = nullptr;
  u32 secondAgent = 0;
  Coord3f position = {0, 0, 0};
  TList<CTrigger> triggers{static_cast<s32>(offsetof(CTrigger, m_ownerLink))};
};

namespace {

struct GhostState {
  std::vector<std::unique_ptr<Ghost>> records;  // every record made
  std::vector<Ghost*> active, destroyed, free;
  std::vector<std::pair<u32, Ghost*>> water;
  u32 nextId = 1;
};

GhostState& G() {
  static GhostState s;
  return s;
}

Ghost* FindById(u32 id) {
  for (Ghost* g : G().active)
    if (g->id == id)
      return g;
  return nullptr;
}

void LeaveWater(Ghost* g) {
  auto& w = G().water;
  w.erase(std::remove_if(w.begin(), w.end(), [g](const auto& p) { return p.second == g; }),
          w.end());
}

void OnTrigger(CTrigger* t);

CTrigger* Schedule(Ghost* g, u32 type, float delay) {
  CTrigger* t = AvTriggerCreateCallback(type, delay, g->id, 0, &OnTrigger);
  if (t)
    g->triggers.LinkTail(t);
  return t;
}

void Release(Ghost* g) {
  if (g->model) {
    HandleClose(g->model);
    g->model = nullptr;
  }
  while (CTrigger* t = g->triggers.Head()) {
    g->triggers.Unlink(t);
    while (IAgentView::ActionChar* parked = t->m_attached.Head())
      AvActionCharFree(parked);
    AvTriggerCancel(t);
  }
  if (g->flags & GHOST_FLAG_WATER_EFFECT)
    LeaveWater(g);
}

void OnTrigger(CTrigger* t) {
  Ghost* g = FindById(t->ParamA());
  if (!g)
    return;  // destroyed meanwhile
  switch (t->GetType()) {
    case TRIGGER_TYPE_GHOST_DESTROY_START: {
      if (g->callback)
        g->callback(g);
      t->m_ownerLink.Unlink();
      const float fade = g->model ? ModelGetAnimValue(g->model, MODEL_ANIM_VALUE_FADE_OUT) : 0;
      if (fade != 0) {
        Schedule(g, TRIGGER_TYPE_GHOST_DESTROY_FINAL, fade);
        g->flags |= GHOST_FLAG_FADING;
      } else {
        GhostDestroy(g);
      }
      break;
    }
    case TRIGGER_TYPE_GHOST_DESTROY_FINAL:
      t->m_ownerLink.Unlink();
      GhostDestroy(g);
      break;
    case TRIGGER_TYPE_SEQUENCE_CHANGE:
      t->m_ownerLink.Unlink();
      break;
    default:
      ASSERT(false);
      break;
  }
}

Ghost* Init(HModel model, u32 sequence, float life, const Coord3f& point, u32 flags) {
  ASSERTMSG(!(flags & GHOST_FLAG_CENTER_ON_BODY) || !(flags & GHOST_FLAG_WATER_EFFECT),
            "!(flags & GHOST_FLAG_CENTER_ON_BODY) || !(flags & GHOST_FLAG_WATER_EFFECT)");
  GhostState& s = G();
  Ghost* g = nullptr;
  if (!s.free.empty()) {
    g = s.free.back();
    s.free.pop_back();
  } else {
    s.records.push_back(std::make_unique<Ghost>());
    g = s.records.back().get();
  }
  g->id = s.nextId++;
  if (!s.nextId)
    s.nextId = 1;
  g->agent = g->keyPoint = g->secondAgent = 0;
  g->callback = nullptr;
  g->facing[0] = 1, g->facing[1] = 0;
  g->flags = flags;
  g->position = point;
  g->model = model;
  s.active.push_back(g);
  if (model) {
    u32 count = 0;
    const u32 first = ModelFindSequence(model, sequence, &count);
    const u32 index = count ? first : 0;
    u32 playFlags = 2;
    if (life == 0) {
      ModelSequenceInfo info{};
      ModelGetSequenceInfo(model, index, &info);
      life = info.duration;
      playFlags = 6;
    }
    ModelPlaySequence(model, index, playFlags);
  }
  if (!std::isinf(life))
    Schedule(g, TRIGGER_TYPE_GHOST_DESTROY_START, life);
  return g;
}

void FollowUpdate(Ghost* g) {
  ASSERTMSG(g->flags & GHOST_FLAG_FOLLOW_AGENT, "m_flags & GHOST_FLAG_FOLLOW_AGENT");
  CAgentData* view = ManagerFindAgent(g->agent);
  if (!view)
    return;
  g->flags |= GHOST_FLAG_DIRTY;
  if (g->keyPoint && (view->m_flags & AV_FLAG_DRAWN)) {
    CAgentData* target = (g->flags & GHOST_FLAG_BEAM) ? ManagerFindAgent(g->secondAgent) : nullptr;
    if (target && (target->m_flags & AV_FLAG_DRAWN)) {
      Coord3f a = view->m_position, b = target->m_position;
      if (!view->m_model || !AvModelGetKeyPoint(view->m_model, g->keyPoint, &a))
        a = view->m_position;
      if (!target->m_model || !AvModelGetKeyPoint(target->m_model, g->keyPoint, &b))
        b = target->m_position;
      if (g->model) {
        const float pa[4] = {a.x, a.y, a.z, 0}, pb[4] = {b.x, b.y, b.z, 0};
        ModelSetMaterialParam(g->model, 1, pa);
        ModelSetMaterialParam(g->model, 2, pb);
      }
      g->position = view->m_position;
      return;
    }
    Coord3f p;
    if (view->m_model && AvModelGetKeyPoint(view->m_model, g->keyPoint, &p))
      g->position = p;
    return;
  }
  g->position = view->m_position;
  if (g->flags & GHOST_FLAG_CENTER_ON_BODY)
    g->position.z -= view->Height() * 0.5f;
}

}  // namespace

Ghost* GhostCreateFromFile(const char16_t* fileName, u32 sequence, float life, const Coord3f& point,
                           u32 flags) {
  if (!(flags & GHOST_FLAG_CREATE_UNLOADED) && !ModelPreload(fileName))
    return nullptr;
  HModel model = ModelCreateEx(fileName, point, (flags & GHOST_FLAG_MODEL_MODE) ? 10 : 2, nullptr);
  if (model)
    ModelSetRenderGroup(model, 2);
  return Init(model, sequence, life, point, flags);
}

Ghost* GhostCreateFromModel(HModel model, u32 sequence, float life, const Coord3f& point, u32 flags) {
  return Init(model ? HandleDuplicate(model) : nullptr, sequence, life, point, flags);
}

Ghost* GhostCreateOnAgent(HModel model, u32 sequence, float life, u32 agent, u32 flags) {
  Coord3f point = {0, 0, 0};
  if (CAgentData* view = ManagerFindAgent(agent)) {
    point = view->m_position;
    if (flags & GHOST_FLAG_CENTER_ON_BODY)
      point.z -= view->Height() * 0.5f;
    if (model)
      ModelSetTranslation(model, point);
  }
  return GhostCreateFromModel(model, sequence, life, point, flags);
}

void GhostSetTeamColor(Ghost* g, u32 teamColour) {
  if (!g || !g->model)
    return;
  HGrTexture texture = nullptr;
  ModelGetTexture(g->model, 0, &texture, nullptr);
  if (!texture) {
    LogPrintf(2, u"Ghost: team colour %u on a model without texture 0", teamColour);
    return;
  }
  const float* p = ConstColorGetTeamColorName(teamColour);
  GrTextureAdjustColor(texture, p[0], p[1], p[2], p[3], p[4]);
  HandleClose(texture);
}

void GhostFollowAgent(Ghost* g, u32 agent) {
  g->agent = agent;
  g->keyPoint = g->model ? ModelGetFileKind(g->model) : 0;
  g->flags |= GHOST_FLAG_FOLLOW_AGENT | GHOST_FLAG_DIRTY;
  if (g->flags & GHOST_FLAG_WATER_EFFECT)
    G().water.push_back({agent, g});
}

void GhostSetBeamTarget(Ghost* g, u32 agent) {
  g->secondAgent = agent;
  g->flags |= GHOST_FLAG_BEAM | GHOST_FLAG_DIRTY;
}

void GhostFaceAgent(Ghost* g, u32 agent) {
  g->secondAgent = agent;
  g->flags |= GHOST_FLAG_FACE_AGENT | GHOST_FLAG_DIRTY;
}

void GhostSetFacing(Ghost* g, const float direction[2]) {
  g->facing[0] = direction[0];
  g->facing[1] = direction[1];
  g->flags = (g->flags & ~GHOST_FLAG_FACE_AGENT) | GHOST_FLAG_DIRTY;
}

void GhostSetScale(Ghost* g, float scale) {
  if (scale != 0 && g->model)
    ModelSetScale(g->model, scale);
}

void GhostSetEndCallback(Ghost* g, GhostEndProc callback) { g->callback = callback; }

void GhostPlay(Ghost* g, u32 animation) {
  if (g->model)
    ModelPlayAnimation(g->model, animation, 0);
}

void GhostEnd(Ghost* g, float seconds) {
  if (g->flags & GHOST_FLAG_WATER_EFFECT)
    LeaveWater(g);
  Schedule(g, TRIGGER_TYPE_GHOST_DESTROY_START, seconds);
}

Ghost* GhostFindByAgent(u32 agent) {
  for (const auto& [a, g] : G().water)
    if (a == agent)
      return g;
  return nullptr;
}

void GhostDestroy(Ghost* g) {
  GhostState& s = G();
  auto it = std::find(s.active.begin(), s.active.end(), g);
  if (it == s.active.end())
    return;
  Release(g);
  s.active.erase(it);
  s.destroyed.push_back(g);
}

bool GhostCollect(float seconds, TArray<HHandle>* drawList) {
  GhostState& s = G();
  s.free.insert(s.free.end(), s.destroyed.begin(), s.destroyed.end());
  s.destroyed.clear();
  const u32 before = drawList->Count();
  for (Ghost* g : s.active) {
    if (g->flags & GHOST_FLAG_FOLLOW_AGENT)
      FollowUpdate(g);
    CAgentData* second =
        (g->flags & GHOST_FLAG_FACE_AGENT) ? ManagerFindAgent(g->secondAgent) : nullptr;
    CAgentData* followed =
        (g->flags & GHOST_FLAG_FOLLOW_AGENT) ? ManagerFindAgent(g->agent) : nullptr;
    if (second) {
      const float dx = second->m_position.x - g->position.x, dy = second->m_position.y - g->position.y;
      const float l = std::sqrt(dx * dx + dy * dy);
      g->facing[0] = l > 0 ? dx / l : 0;
      g->facing[1] = l > 0 ? dy / l : 0;
      g->flags |= GHOST_FLAG_DIRTY;
    } else if (followed) {
      g->facing[0] = followed->m_facing[0];
      g->facing[1] = followed->m_facing[1];
      g->flags |= GHOST_FLAG_DIRTY;
    }
    if (g->facing[0] == 0 && g->facing[1] == 0)
      g->facing[0] = 1;
    if (!g->model)
      continue;
    if (g->flags & GHOST_FLAG_DIRTY)
      ModelSetPositionFacing(g->model, g->position, {g->facing[0], g->facing[1], 0});
    ModelRenderList list;
    ModelRender(g->model, seconds, &list, 0);
    for (HGrModel m : list)
      drawList->Push(m);
    g->flags &= ~GHOST_FLAG_DIRTY;
  }
  return drawList->Count() > before;
}

void GhostShutdown() {
  GhostState& s = G();
  for (Ghost* g : s.active)
    Release(g);
  s.active.clear();
  s.destroyed.clear();
  s.free.clear();
  s.water.clear();
  s.records.clear();
}

u32 GhostGetFlags(const Ghost* g) { return g->flags; }
Coord3f GhostGetPosition(const Ghost* g) { return g->position; }
HModel GhostGetModel(const Ghost* g) { return g->model; }
u32 GhostActiveCount() { return u32(G().active.size()); }
u32 GhostDestroyedCount() { return u32(G().destroyed.size()); }
u32 GhostFreeCount() { return u32(G().free.size()); }
