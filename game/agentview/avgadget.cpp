// Gadget views: state and idle sequences, launches and the items that drop
// from a gadget when its state sequence reaches its event.
#include "game/agentview/avgadget.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlseq.h"
#include "engine/gr/grtexmod.h"
#include "game/agentview/av.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avcharaction.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avint.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avstreak.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/gadget/gadgetcli.h"
#include "game/mission/missioncli.h"

namespace {


// Items handed to a gadget, released at its state sequence's event.
std::vector<std::pair<u32, u32>>& DropList() {
  static std::vector<std::pair<u32, u32>> list;
  return list;
}

u32 AsWord(float f) {
  u32 w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Playing a sequence with flags from a state word: 4 unless the word has
// 0x8, plus 3 unless it has the bit given.
u32 PlayFlags(u32 flags, u32 loopBit) {
  return ((flags & 0x8) ? 0 : 4) + ((flags & loopBit) ? 0 : 3);
}

float EventTimeOrZero(HModel model, s32 index) {
  const float t = AvSeqEventTime(model, index, 1);
  return std::isfinite(t) ? t : 0.0f;
}

}  // namespace

namespace IAgentView {

CGadgetData* AvGadgetFindView(u32 agent) {
  return static_cast<CGadgetData*>(ManagerFindGadget(agent));
}

// The gadget view a call names; null (logged) when the agent has none, as
// when the server reused the id for another kind of view.
static CGadgetData* IFindOrLog(u32 agent, const char16_t* call) {
  CGadgetData* g = AvGadgetFindView(agent);
  if (!g)
    LogPrintf(2, u"%s: agent %u has no gadget view", call, agent);
  return g;
}

CGadgetData::CGadgetData(u32 agent, u32 gadgetId)
    : CAgentData(agent, AV_KIND_GADGET),
      m_actionQueue(static_cast<s32>(offsetof(ActionChar, queueLink))),
      m_gadgetId(gadgetId),
      m_triggerList(static_cast<s32>(offsetof(CTrigger, m_ownerLink))) {
  m_flags &= ~(AV_FLAG_GADGET_STATE | AV_FLAG_ITEM_CARRIED);
  const GadgetData* data = GadgetCliGetData(gadgetId);
  m_gadgetFlags = data ? data->flags : 0;
  if (!data)
    return;
  if (data->modelFile) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(data->modelFile, name);
    if (HModel model = ModelCreateEx(name, m_position, 2, nullptr)) {
      SetModel(model);
      HandleClose(model);
    }
  } else {
    LogPrintf(2, u"Gadget %u of definition %u names no model file, shown without one", agent,
              gadgetId);
  }
  if (data->scale != 100)
    SetScale(float(data->scale & 0xFF) * 0.01f, true);
  if (m_model)
    ModelPlayAnimation(m_model, GADGET_SEQ_IDLE, 7);
}

CGadgetData::~CGadgetData() {
  ProcessEvents();
  for (CTrigger* t = m_triggerList.Head(); t;) {
    CTrigger* next = m_triggerList.Next(t);
    AvTriggerCancel(t);
    t = next;
  }
}

u32 CGadgetData::GetSelectStyle(u32 style, SelectStyle* out) {
  out->ringKind = 1;
  out->colour = style == 1 ? 0xFF00FF00 : 0x6000FF00;
  return 0;
}

void CGadgetData::GetNameplate(Nameplate* out, Nameplate* hover) {
  if (out)
    *out = {GadgetCliAgentGetName(m_agent), 0, 0xFFFFFF00, 0xC0FFFF00, 0};
  if (hover)
    *hover = {};
}

void CGadgetData::ProcessEvents() {
  // Triggers up to the last one fire when their kind fires on a flush.
  CTrigger* last = m_triggerList.Tail();
  for (CTrigger* t = m_triggerList.Head(); t;) {
    CTrigger* next = t == last ? nullptr : m_triggerList.Next(t);
    if (t->GetType() == TRIGGER_TYPE_LAUNCH)
      AvTriggerFire(t);
    else
      AvTriggerCancel(t);
    t = next;
  }
  while (ActionChar* a = m_actionQueue.Head()) {
    // A hit that will not land here must not hold the view without an
    // agent (and the idle callbacks behind it).
    if (a->code == ACTION_PROJECTILE_HIT)
      AvCharGlobalCancelProjectile(a->params[0]);
    AvActionCharFree(a);
  }
  for (CTrigger* t = m_triggerList.Head(); t;) {
    CTrigger* next = m_triggerList.Next(t);
    AvTriggerCancel(t);
    t = next;
  }
}

bool CGadgetData::CollectDraw(bool culled, float seconds, TArray<HHandle>* drawList) {
  if (culled)
    return false;
  UpdateDetail();
  if (!m_detailLevel || !m_model)
    return false;
  ModelRenderList list;
  ModelRender(m_model, seconds, &list, 0);
  for (HGrModel m : list)
    drawList->Push(m);
  m_flags |= AV_FLAG_DRAWN;
  return true;
}

bool CGadgetData::TestFilter(u32 filter, float* penalty) {
  if (penalty)
    *penalty = 0;
  return (filter & m_kind) && (m_gadgetFlags & 0x6) && !(m_flags & AV_FLAG_GADGET_UNSELECTABLE);
}

void CGadgetData::SetState(u32 flags) {
  float t = 0;
  if (m_model) {
    const s32 index = AvSeqChoose(m_model, GADGET_SEQ_STATE, 0);
    if (index >= 0) {
      ModelPlaySequence(m_model, u32(index), PlayFlags(flags, 0x2));
      t = EventTimeOrZero(m_model, index);
    }
  }
  m_triggerList.LinkTail(AvTriggerCreate(TRIGGER_TYPE_STATE_EVENT, t, GADGET_SEQ_STATE, 0, m_agent));
  m_flags |= AV_FLAG_GADGET_STATE;
}

void CGadgetData::PlayIdle(u32 flags) {
  m_flags &= ~AV_FLAG_GADGET_STATE;
  if (!m_model)
    return;
  s32 index = AvSeqChoose(m_model, GADGET_SEQ_IDLE, 0);
  if (index < 0)
    index = AvSeqChoose(m_model, 0, 0);
  if (index >= 0)
    ModelPlaySequence(m_model, u32(index), PlayFlags(flags, 0x4));
}

static CTrigger* FindOrCreate(CGadgetData* g, u32 type) {
  for (CTrigger* t = g->m_triggerList.Head(); t; t = g->m_triggerList.Next(t))
    if (t->GetType() == type)
      return t;
  CTrigger* t = AvTriggerCreate(type, 0, 0, 0, g->m_agent);
  g->m_triggerList.LinkTail(t);
  return t;
}

static ActionChar* NewAction(u32 code, u32 agent) {
  ActionChar* a = AvActionCharAlloc();
  a->code = code;
  a->agent = agent;
  a->time = float(AvGetClock());
  return a;
}

// The first queued action of the code parked under the trigger.
static ActionChar* Parked(CGadgetData* g, u32 code) {
  for (ActionChar* a = g->m_actionQueue.Head(); a; a = g->m_actionQueue.Next(a))
    if (a->code == code)
      return a;
  return nullptr;
}

void CGadgetData::QueueLaunch(const Coord3f& target, float time, u32 effect, u32 key) {
  FindOrCreate(this, TRIGGER_TYPE_LAUNCH);
  ActionChar* a = NewAction(ACTION_LAUNCH, m_agent);
  a->params[0] = key;
  a->params[1] = AsWord(time);
  a->params[2] = effect;
  a->params[3] = AsWord(target.x);
  a->params[4] = AsWord(target.y);
  a->params[5] = 0;
  m_actionQueue.LinkTail(a);
}

void CGadgetData::QueueProjectileHit(u32 key, u32 value) {
  FindOrCreate(this, TRIGGER_TYPE_PROJECTILE_LANDED);
  ActionChar* a = NewAction(ACTION_PROJECTILE_HIT, m_agent);
  a->params[0] = key;
  a->params[1] = value;
  m_actionQueue.LinkTail(a);
  // The effects queued with the hit wait on the view without an agent until
  // the projectile lands.
  if (CCharData* global = IAgentView::AvCharGlobalView()) {
    ActionChar* hit = global->QueueAction(ACTION_PROJECTILE_HIT);
    hit->params[0] = key;
    hit->params[1] = value;
  }
}

void CGadgetData::Launch() {
  if (!m_model)
    return;
  s32 index = AvSeqChoose(m_model, GADGET_SEQ_LAUNCH, 0);
  if (index < 0) {
    LogPrintf(2, u"Gadget lacks launch animation");
    index = AvSeqChoose(m_model, 0, 0);
  }
  float t = 0;
  if (index >= 0) {
    ModelPlaySequence(m_model, u32(index), 4);
    const float e = AvSeqEventTime(m_model, index, 1);
    if (std::isfinite(e))
      t = e;
    else
      LogPrintf(2, u"Gadget launch animation lacks execute trigger");
  }
  m_triggerList.LinkTail(AvTriggerCreate(TRIGGER_TYPE_LAUNCH, t, 0, 0, m_agent));
}

void CGadgetData::OnAgentEvent(CTrigger* trigger) {
  switch (trigger->GetType()) {
    case TRIGGER_TYPE_PROJECTILE_LANDED:
      if (ActionChar* a = Parked(this, ACTION_PROJECTILE_HIT)) {
        AvCharGlobalCancelProjectile(a->params[0]);
        AvActionCharFree(a);
      }
      break;
    case TRIGGER_TYPE_LAUNCH:
      if (ActionChar* a = Parked(this, ACTION_LAUNCH)) {
        const u32* effect = a->params[2] < EFFECTS ? ConstEffectGet(a->params[2]) : nullptr;
        if (effect && effect[0]) {
          char16_t name[FILE_ID_MAX_PATH];
          FileIdToName(effect[0], name);
          Coord3f from{};
          GetActionPoint(GADGET_ACTION_POINT, &from);
          const Coord3f to = AvMapGroundPoint(AvFloatOfWord(a->params[3]),
                                              AvFloatOfWord(a->params[4]), a->params[5]);
          AvProjectileCreate(name, from, to, AvFloatOfWord(a->params[1]), 0);
        } else {
          LogPrintf(2, u"Gadget launch of unknown effect %u, dropped", a->params[2]);
        }
        m_triggerList.LinkTail(AvTriggerCreate(TRIGGER_TYPE_PROJECTILE_LANDED,
                                               std::max(0.0f, AvFloatOfWord(a->params[1])), 0, 0,
                                               m_agent));
        AvActionCharFree(a);
      }
      break;
    case TRIGGER_TYPE_STATE_EVENT:
      if (trigger->ParamA() == GADGET_SEQ_STATE) {
        auto& list = DropList();
        std::vector<u32> released;
        for (size_t i = 0; i < list.size();) {
          if (list[i].second == m_agent) {
            released.push_back(list[i].first);
            list.erase(list.begin() + std::ptrdiff_t(i));
          } else {
            ++i;
          }
        }
        for (u32 item : released)
          if (CItemData* view = AvItemFindView(item))
            view->StartDrop(true);
      }
      break;
    default:
      break;
  }
}

void CGadgetData::SetColor(u32 teamColour) {
  if (!m_model)
    return;
  HGrTexture instance = nullptr, file = nullptr;
  u32 blit = 2;
  ModelGetTexture(m_model, 2, &instance, &file);
  if (!instance && !file) {
    blit = 1;
    ModelGetTexture(m_model, 1, &instance, &file);
  }
  if (!instance && !file)
    return;
  ModelResetTexture(m_model, blit);
  if (teamColour) {
    if (const float* v = ConstColorGetTeamColorName(teamColour); v && instance)
      GrTextureAdjustColor(instance, v[0], v[1], v[2], v[3], v[4]);
  }
  if (instance)
    HandleClose(instance);
  if (file)
    HandleClose(file);
}

void CGadgetData::SetTeam(u32 team) {
  // The team's colour; its guild's tabard is not painted on gadgets yet.
  SetColor(MissionCliGetTeamColor(team));
}

void CGadgetData::SetUnselectable(bool on) {
  SetFlag(AV_FLAG_GADGET_UNSELECTABLE, on);
  if (on) {
    SetTargeted(false);
    SetMarked(false);
  }
}

}  // namespace IAgentView

using IAgentView::CGadgetData;

void AvGadgetCreate(u32 agent, u32 gadgetId) {
  if (!AvIsStarted() || !agent)
    return;
  IAvDestroyOlderView(agent, AV_KIND_GADGET);
  ManagerAddAgent(new CGadgetData(agent, gadgetId));
}

void AvGadgetDestroy(u32 agent) {
  if (CGadgetData* view = IAgentView::IFindOrLog(agent, u"AvGadgetDestroy"))
    ManagerDestroyAgent(view);
}

void AvGadgetSetState(u32 agent, u32 flags) {
  CGadgetData* g = IAgentView::IFindOrLog(agent, u"AvGadgetSetState");
  if (g)
    g->SetState(flags);
}

void AvGadgetSetAnimation(u32 agent, u32 flags) {
  CGadgetData* g = IAgentView::IFindOrLog(agent, u"AvGadgetSetAnimation");
  if (g)
    g->PlayIdle(flags);
}

u32 AvGadgetGetFlags(u32 agent) {
  CGadgetData* g = IAgentView::IFindOrLog(agent, u"AvGadgetGetFlags");
  const GadgetData* data = g ? GadgetCliGetData(g->m_gadgetId) : nullptr;
  return data ? data->flags : 0;
}

void AvGadgetQueueLaunch(u32 agent, const Coord3f& target, float time, u32 effect, u32 key) {
  if (CGadgetData* g = IAgentView::AvGadgetFindView(agent))
    g->QueueLaunch(target, time, effect, key);
}

void AvGadgetQueueProjectileHit(u32 agent, u32 key, u32 value) {
  if (CGadgetData* g = IAgentView::AvGadgetFindView(agent))
    g->QueueProjectileHit(key, value);
}

void AvGadgetLaunch(u32 agent) {
  if (CGadgetData* g = IAgentView::AvGadgetFindView(agent))
    g->Launch();
}

void AvGadgetSetColor(u32 agent, u32 teamColour) {
  CGadgetData* g = IAgentView::IFindOrLog(agent, u"AvGadgetSetColor");
  if (g)
    g->SetColor(teamColour);
}

void AvGadgetSetTeam(u32 agent, u32 team) {
  CGadgetData* g = IAgentView::IFindOrLog(agent, u"AvGadgetSetTeam");
  if (g)
    g->SetTeam(team);
}

void AvGadgetSetUnselectable(u32 agent, bool on) {
  CGadgetData* g = IAgentView::IFindOrLog(agent, u"AvGadgetSetUnselectable");
  if (g)
    g->SetUnselectable(on);
}

void IAvGadgetAddDrop(u32 itemAgent, u32 gadgetAgent) {
  // An item drops from one gadget: the last one the server named.
  auto& list = DropList();
  const auto it = std::find_if(list.begin(), list.end(),
                               [&](const auto& p) { return p.first == itemAgent; });
  if (it != list.end())
    it->second = gadgetAgent;
  else
    list.emplace_back(itemAgent, gadgetAgent);
}

void IAvGadgetShutdown() { std::vector<std::pair<u32, u32>>().swap(DropList()); }

u32 IAvGadgetDropCount() { return u32(DropList().size()); }
