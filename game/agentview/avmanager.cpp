#include "game/agentview/avmanager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/services/spatial/partition.h"
#include "game/agentview/av.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avcharaction.h"
#include "game/agentview/avchardata.h"
#include "game/agentview/avcharpresent.h"
#include "game/agentview/avint.h"
#include "game/agentview/avmannequin.h"
#include "game/agentview/avselect.h"
#include "game/agentview/avseq.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.28318530717959f;
constexpr u32 CELL_TILES = 8;
constexpr float CYCLE_LIMIT = 4500.0f;
// Bit arrays for the point query: every chunk visible (the map keeps no
// per-level visibility of its own yet). Level 2: 100 rows of 4 words.
constexpr u32 VIS_LEVEL = 2;
constexpr u32 VIS_WORDS = (400 >> VIS_LEVEL) * (((400 >> VIS_LEVEL) + 31) >> 5);

struct CycleState {
  CAgentData* current = nullptr;
  u32 filter = 0;
  float refX = 0, refY = 0, refAngle = 0;
};

struct Manager {
  TArray<CAgentData*> byId;
  TList<CAgentData> chars{LINK_OFFSET(CAgentData, m_kindLink)};
  TList<CAgentData> others{LINK_OFFSET(CAgentData, m_kindLink)};
  CPartition partition;
  TArray<CAgentData*> hover;
  TArray<HModel> deferred;
  TArray<HHandle> drawList;
  TArray<CAgentData*> reusable;
  u32 controlled = 0;
  u32 marker = 0;
  Coord3f focus = {0, 0, 0};
  u32 nameFilter = 0;
  u32 nearNameFilter = 0;
  s32 alertRefs = 0;
  CycleState cycle;
  TList<CAgentData> visited{LINK_OFFSET(CAgentData, m_selectLink)};
  std::vector<u32> visAll = std::vector<u32>(VIS_WORDS, 0xFFFFFFFFu);
};

Manager& M() {
  static Manager manager;
  return manager;
}

void PartitionInsert(CAgentData* view) {
  Manager& m = M();
  if (!m.partition.IsCreated())
    return;
  m.partition.InsertCircle(view, view->m_position.x, view->m_position.y, std::max(view->Radius(), 1.0f));
}

bool PassesFilter(CAgentData* view, u32 filter) {
  float penalty = 0;
  return filter && view->TestFilter(filter, &penalty);
}

}  // namespace

// ---- life ----

void ManagerInitialize() {
  Manager& m = M();
  float rect[4] = {0, 0, 0, 0};
  if (MapIsCreated())
    MapGetRect(rect);
  if (!PartitionBoundsFit(rect, CELL_TILES) || rect[2] <= rect[0] || rect[3] <= rect[1]) {
    // No map (or one too large for the grid): a square around the origin.
    const float half = PARTITION_TILE_SIZE * CELL_TILES * 120;
    rect[0] = -half;
    rect[1] = -half;
    rect[2] = half;
    rect[3] = half;
  }
  m.partition.m_entryOffset = LINK_OFFSET(CAgentData, m_partition);
  m.partition.Create(rect, CELL_TILES);
  m.partition.m_queryStamp = 0;
  m.partition.m_queryRadius =
      static_cast<u32>(std::ceil(AV_DRAW_RANGE / (PARTITION_TILE_SIZE * CELL_TILES)));
  m.partition.m_level = VIS_LEVEL;
  m.focus = {0, 0, 0};
  m.controlled = 0;
  m.marker = 0;
  m.nameFilter = 0;
  m.nearNameFilter = 0;
  m.alertRefs = 0;
  IAvState().modeFlags = 0;
  IAvState().suspendCount = 0;
}

void ManagerShutdown() {
  Manager& m = M();
  for (u32 i = m.byId.Count(); i-- > 0;) {
    if (i < m.byId.Count() && m.byId[i])
      ManagerDestroyAgent(m.byId[i]);
  }
  ManagerCycleReset();
  for (HModel model : m.deferred)
    HandleClose(model);
  for (HHandle h : m.drawList)
    HandleClose(h);
  m.deferred.Free();
  m.drawList.Free();
  m.byId.Free();
  m.hover.Free();
  m.reusable.Free();
  m.partition.RemoveAll();
  m.partition.Destroy();
}

// ---- lookup ----

CAgentData* ManagerFindAgent(u32 agent) {
  Manager& m = M();
  return agent < m.byId.Count() ? m.byId[agent] : nullptr;
}

static CAgentData* FindKind(u32 agent, u32 kind) {
  CAgentData* view = ManagerFindAgent(agent);
  return view && view->m_kind == kind ? view : nullptr;
}
CAgentData* ManagerFindChar(u32 agent) { return FindKind(agent, AV_KIND_CHAR); }
CAgentData* ManagerFindGadget(u32 agent) { return FindKind(agent, AV_KIND_GADGET); }
CAgentData* ManagerFindItem(u32 agent) { return FindKind(agent, AV_KIND_ITEM); }
u32 ManagerGetArrayCount() { return M().byId.Count(); }

u32 ManagerGetListedCount() {
  Manager& m = M();
  u32 count = 0;
  for (TList<CAgentData>* list : {&m.chars, &m.others})
    for (CAgentData* view = list->Head(); view; view = list->Next(view))
      ++count;
  return count;
}

void ManagerForEachAgent(u32 filter, TArray<u32>* out) {
  for (CAgentData* view : M().byId) {
    float penalty = 0;
    if (view && view->TestFilter(filter, &penalty))
      out->Push(view->m_agent);
  }
}

void ManagerForEachAgentInRange(const float rect[4], u32 filter, TArray<u32>* out) {
  Manager& m = M();
  ASSERT(!m.reusable.Count());
  m.reusable.Clear();
  if (!m.partition.IsCreated())
    return;
  u32 tiles[4];
  m.partition.GetTileRect(tiles, rect);
  m.partition.Query(tiles);
  const s32 stamp = static_cast<s32>(++m.partition.m_queryStamp);
  for (PartitionCell* cell : m.partition.m_results) {
    for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
      auto* view = static_cast<CAgentData*>(tag->owner);
      if (view->m_visStamp[0] == stamp)
        continue;
      view->m_visStamp[0] = stamp;
      m.reusable.Push(view);
    }
  }
  for (CAgentData* view : m.reusable) {
    float penalty = 0;
    if (view->TestFilter(filter, &penalty))
      out->Push(view->m_agent);
  }
  m.reusable.Clear();
}

u32 ManagerGetControlledAgent() {
  const u32 agent = M().controlled;
  return ManagerFindAgent(agent) ? agent : 0;
}

Coord3f ManagerGetFocusPoint() { return M().focus; }
void ManagerSetFocusPoint(const Coord3f& point) { M().focus = point; }

// ---- registration ----

void ManagerAddAgent(CAgentData* view) {
  Manager& m = M();
  const u32 agent = view->m_agent;
  if (agent >= m.byId.Count()) {
    const u32 old = m.byId.Count();
    m.byId.SetCount(agent + 1);
    for (u32 i = old; i <= agent; ++i)
      m.byId[i] = nullptr;
  }
  ASSERT(agent < m.byId.Count());
  m.byId[agent] = view;
  (view->m_kind == AV_KIND_CHAR ? m.chars : m.others).LinkTail(view);
  PartitionInsert(view);
  if (m.nameFilter && PassesFilter(view, m.nameFilter))
    view->SetFlag(AV_FLAG_NAME_FILTER, true);
  if (m.nearNameFilter && PassesFilter(view, m.nearNameFilter))
    view->SetFlag(AV_FLAG_NEAR_NAME_FILTER, true);
}

void ManagerDestroyAgent(CAgentData* view) {
  Manager& m = M();
  if (view->m_selectLink.IsLinked())
    ManagerCycleUnlink(view);
  if (view->m_flags & AV_FLAG_HOVER_CANDIDATE) {
    for (u32 i = 0; i < m.hover.Count(); ++i) {
      if (m.hover[i] == view) {
        m.hover.RemoveAt(i);
        break;
      }
    }
  }
  IAvSelectOnAgentLeaving(view->m_agent, view->m_kind == AV_KIND_CHAR);
  view->ProcessEvents();
  view->m_kindLink.Unlink();
  const u32 agent = view->m_agent;
  if (agent < m.byId.Count() && m.byId[agent] == view) {
    m.byId[agent] = nullptr;
    if (agent + 1 == m.byId.Count()) {
      u32 count = agent;
      while (count > 0 && !m.byId[count - 1])
        --count;
      m.byId.Trim(count);
    }
  }
  if (m.partition.IsCreated())
    m.partition.Remove(view);
  delete view;
}

void ManagerReleaseModelLater(HModel model) { M().deferred.Push(model); }

// ---- per frame ----

void ManagerUpdate(float seconds) {
  Manager& m = M();
  for (HModel model : m.deferred)
    HandleClose(model);
  m.deferred.Clear();
  AvCharAdvanceDataStats(seconds);
  if (AvCharActionsCongested()) {
    AvLog(2, u"Sequence queue congestion");
    AvCharGlobalProcessEvents();
    for (u32 i = 0; i < m.byId.Count(); ++i)
      if (CAgentData* view = m.byId[i]; view && view->m_kind == AV_KIND_CHAR)
        view->ProcessEvents();
  }
  for (u32 i = 0; i < m.byId.Count(); ++i) {
    CAgentData* view = m.byId[i];
    if (!view)
      continue;
    view->Update(seconds);
    // The view may have gone during its update.
    if (i < m.byId.Count() && m.byId[i] == view)
      PartitionInsert(view);
  }
}

static void CollectList(TList<CAgentData>* list, float seconds) {
  Manager& m = M();
  for (CAgentData* view = list->Head(); view; view = list->Next(view)) {
    const u32 before = m.drawList.Count();
    if (view->CollectDraw(ManagerIsCulled(view), seconds, &m.drawList)) {
      view->m_drawStart = static_cast<u16>(before);
      view->m_drawCount = static_cast<u16>(m.drawList.Count() - before);
    } else {
      view->m_drawStart = 0;
      view->m_drawCount = 0;
    }
  }
}

int ManagerCollectDraw(float seconds, TArray<HHandle>* out) {
  Manager& m = M();
  IAgentView::AvCharAdvancePointerPhase(seconds);
  for (HHandle h : m.drawList)
    HandleClose(h);
  m.drawList.Clear();
  if (m.partition.IsCreated()) {
    const Coord3f& eye = AvGetCameraEye();
    const float point[3] = {eye.x, eye.y, eye.z};
    PartitionQueryPoint(&m.partition, point, m.visAll.data(), m.visAll.data());
    const s32 stamp = static_cast<s32>(++m.partition.m_queryStamp);
    for (PartitionCell* cell : m.partition.m_results) {
      for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
        auto* view = static_cast<CAgentData*>(tag->owner);
        if (cell->visibility & PARTITION_VIS_FIRST)
          view->m_visStamp[0] = stamp;
        if (cell->visibility & PARTITION_VIS_SECOND)
          view->m_visStamp[1] = stamp;
      }
    }
  }
  if (m.chars.Head()) {
    // The characters' shadows render into their own targets and transforms.
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    CollectList(&m.chars, seconds);
    if (GrDeviceExists())
      GrDeviceSetRenderTarget(nullptr, nullptr, true);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
  }
  CollectList(&m.others, seconds);
  ModelRenderList mannequins;
  IAvMannequinCollect(&mannequins);
  for (HGrModel model : mannequins)
    m.drawList.Push(model);
  for (HHandle& h : m.drawList)
    h = HandleDuplicate(h);
  for (HHandle h : m.drawList)
    out->Push(h);
  return static_cast<int>(m.drawList.Count());
}

// ---- controlled agent, filters, mode ----

namespace {

// A character view is told whether it is the one the player controls: it
// then carries the focus point (nearness, near name plates, the automatic
// target) and its own sounds and effects play as the player's.
void SetLocalView(u32 agent, bool on) {
  if (auto* view = dynamic_cast<IAgentView::CCharData*>(ManagerFindAgent(agent)))
    view->SetLocal(on);
}

}  // namespace

void ManagerSetControlledAgent(u32 agent) {
  Manager& m = M();
  CAgentData* previous = ManagerFindAgent(m.controlled);
  SetLocalView(m.controlled, false);
  SetLocalView(agent, true);
  m.controlled = agent;
  m.marker = 0;
  if (IAvIsLocalAgent(agent))
    IAvState().modeFlags &= ~AV_MODE_OBSERVING;
  else
    IAvState().modeFlags |= AV_MODE_OBSERVING;
  if (CAgentData* view = ManagerFindAgent(agent))
    ManagerApplyNameFilters(view);
  if (previous && previous != ManagerFindAgent(agent))
    ManagerApplyNameFilters(previous);
}

u32 ManagerGetMarker() { return M().marker; }

void ManagerSetMarker(u32 marker, const Coord3f& focus) {
  Manager& m = M();
  SetLocalView(m.controlled, false);
  IAvState().modeFlags |= AV_MODE_OBSERVING;
  m.controlled = 0;
  m.marker = marker;
  m.focus = focus;
}

static void SetFilter(u32* stored, u32 filter, u32 flag) {
  if (*stored == filter)
    return;
  for (CAgentData* view : M().byId) {
    if (view)
      view->SetFlag(flag, filter && PassesFilter(view, filter));
  }
  *stored = filter;
}

void ManagerSetNameFilter(u32 filter) { SetFilter(&M().nameFilter, filter, AV_FLAG_NAME_FILTER); }
void ManagerSetNearNameFilter(u32 filter) {
  SetFilter(&M().nearNameFilter, filter, AV_FLAG_NEAR_NAME_FILTER);
}

void ManagerApplyNameFilters(CAgentData* view) {
  Manager& m = M();
  view->SetFlag(AV_FLAG_NAME_FILTER, m.nameFilter && PassesFilter(view, m.nameFilter));
  view->SetFlag(AV_FLAG_NEAR_NAME_FILTER, m.nearNameFilter && PassesFilter(view, m.nearNameFilter));
}

void ManagerSetMode(u32 bits) { IAvState().modeFlags |= bits; }
void ManagerClearMode(u32 bits) { IAvState().modeFlags &= ~bits; }
u32 ManagerTestMode(u32 bits) { return IAvState().modeFlags & bits; }
bool ManagerIsObserving() { return (IAvState().modeFlags & AV_MODE_OBSERVING) != 0; }

void ManagerSuspend() {
  s32& count = IAvState().suspendCount;
  count = count == 0 ? -1 : count - 1;
}
void ManagerResume() { ++IAvState().suspendCount; }
bool ManagerIsActive() { return IAvState().suspendCount >= 0; }

void ManagerAlertAddRef() { ++M().alertRefs; }
void ManagerAlertRelease() {
  ASSERT(M().alertRefs > 0);
  if (M().alertRefs > 0)
    --M().alertRefs;
}
bool ManagerIsAlerted() { return M().alertRefs != 0; }

bool ManagerIsCulled(const CAgentData* view) {
  const s32 stamp = static_cast<s32>(M().partition.m_queryStamp);
  return view->m_visStamp[0] != stamp && view->m_visStamp[1] != stamp;
}

void ManagerGetCapacities(u32 out[3]) {
  out[0] = M().drawList.Alloc();
  out[1] = M().hover.Alloc();
  out[2] = M().deferred.Alloc();
}

// ---- picking ----

CAgentData* ManagerPickAgent(u32 filter, const float screen[2]) {
  Manager& m = M();
  Coord3f origin{}, far{};
  GrTransformUnprojectPoint(&origin, screen[0], screen[1], false);
  GrTransformUnprojectPoint(&far, screen[0], screen[1], true);
  Coord3f dir{far.x - origin.x, far.y - origin.y, far.z - origin.z};
  const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (len <= 0)
    return nullptr;
  dir = {dir.x / len, dir.y / len, dir.z / len};
  float rayLength = AV_DRAW_RANGE;
  if (MapIsCreated()) {
    float hit = rayLength;
    if (MapIntersectTerrain(origin, dir, &hit))
      rayLength = std::min(rayLength, hit);
  }
  float minDistance = 500.0f;
  if (CAgentData* controlled = ManagerFindAgent(ManagerGetControlledAgent())) {
    const Coord3f& p = controlled->m_position;
    const float dx = p.x - origin.x, dy = p.y - origin.y, dz = p.z - origin.z;
    minDistance = 0.9f * std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  for (CAgentData* view : m.hover) {
    float penalty = 0;
    if (ManagerIsCulled(view) || !view->TestFilter(filter, &penalty) || !ManagerIsActive() ||
        !view->RayNearCylinder(origin, dir, rayLength, 0.125f))
      view->SetFlag(AV_FLAG_HOVER_CANDIDATE, false);
  }
  m.hover.Clear();
  CAgentData* bestExact = nullptr;
  float bestExactScore = rayLength;
  CAgentData* bestModel = nullptr;
  float bestModelScore = rayLength;
  float exactDistance = rayLength;
  float modelDistance = rayLength;
  for (CAgentData* view : m.byId) {
    if (!view || ManagerIsCulled(view))
      continue;
    float p = 0;
    if (!view->TestFilter(filter, &p))
      continue;
    if (ManagerIsActive() && !ManagerTestMode(AV_MODE_HOVER_OFF)) {
      if (view->m_flags & AV_FLAG_HOVER_CANDIDATE) {
        m.hover.Push(view);
      } else if (view->RayNearCylinder(origin, dir, rayLength, 0.025f)) {
        m.hover.Push(view);
        view->SetFlag(AV_FLAG_HOVER_CANDIDATE, true);
      }
    }
    float d = exactDistance;
    if (view->IntersectRay(origin, dir, &d)) {
      const float score = std::min(p * 200.0f + d, rayLength);
      if (score > minDistance && score <= bestExactScore) {
        bestExact = view;
        bestExactScore = score;
        exactDistance = d;
      }
    }
    if (bestExact)
      continue;
    bool hit = false;
    float md = modelDistance;
    for (u32 i = 0; i < view->m_drawCount; ++i) {
      const u32 index = view->m_drawStart + i;
      if (index < m.drawList.Count() && view->IntersectModel(m.drawList[index], origin, dir, &md))
        hit = true;
    }
    if (hit) {
      const float score = std::min(p * 200.0f + md, rayLength);
      if (score > 20.0f && score <= bestModelScore) {
        bestModel = view;
        bestModelScore = score;
        modelDistance = md;
      }
    }
  }
  return bestExact ? bestExact : bestModel;
}

// ---- target cycle ----

namespace {

bool CycleReference() {
  Manager& m = M();
  CAgentData* controlled = ManagerFindAgent(ManagerGetControlledAgent());
  if (!controlled)
    return false;
  m.cycle.refX = controlled->m_position.x;
  m.cycle.refY = controlled->m_position.y;
  float a = controlled->m_facingAngle;
  a = std::fmod(a, TWO_PI);
  if (a < 0)
    a += TWO_PI;
  m.cycle.refAngle = a;
  return true;
}

// The score of a view, or false when it does not qualify.
bool CycleScore(CAgentData* view, float* score) {
  Manager& m = M();
  float p = 0;
  if (!view->TestFilter(m.cycle.filter, &p))
    return false;
  const float dx = view->m_position.x - m.cycle.refX;
  const float dy = view->m_position.y - m.cycle.refY;
  float a = std::atan2(dy, dx);
  if (a < 0)
    a += TWO_PI;
  float delta = std::fmod(m.cycle.refAngle - a, TWO_PI);
  if (delta < 0)
    delta += TWO_PI;
  if (delta > PI)
    delta = TWO_PI - delta;
  *score = delta * 10.0f / PI + std::sqrt(dx * dx + dy * dy) + p * 750.0f;
  return *score <= CYCLE_LIMIT;
}

bool Qualifies(CAgentData* view) {
  float s = 0;
  return CycleScore(view, &s);
}

void ResetTo(u32 filter) {
  Manager& m = M();
  m.cycle.current = nullptr;
  m.cycle.filter = filter;
  m.visited.UnlinkAll();
}

}  // namespace

void ManagerCycleReset() { ResetTo(0); }
CAgentData* ManagerCycleCurrent() { return M().cycle.current; }

CAgentData* ManagerCycleNearest(u32 filter) {
  Manager& m = M();
  ResetTo(filter);
  if (!CycleReference())
    return nullptr;
  CAgentData* best = nullptr;
  float bestScore = CYCLE_LIMIT;
  for (CAgentData* view : m.byId) {
    float s = 0;
    if (view && CycleScore(view, &s) && s < bestScore) {
      best = view;
      bestScore = s;
    }
  }
  if (best)
    m.visited.LinkTail(best);
  m.cycle.current = best;
  return best;
}

namespace {

// One step of the cycle through the visited list. Forwards it walks towards
// the list's tail, takes the lowest score (the last of equal ones) and adds
// it at the tail; backwards the mirror image, with the highest score.
CAgentData* CycleStep(u32 filter, bool forward) {
  Manager& m = M();
  if (filter != m.cycle.filter)
    ResetTo(filter);
  if (!CycleReference())
    return nullptr;
  auto onward = [&](CAgentData* view) {
    return forward ? m.visited.Next(view) : m.visited.Prev(view);
  };
  auto linkAtEnd = [&](CAgentData* view) {
    if (forward)
      m.visited.LinkTail(view);
    else
      m.visited.LinkHead(view);
  };
  // 1: onwards through the visited list.
  CAgentData* v = m.cycle.current ? onward(m.cycle.current) : nullptr;
  while (v) {
    CAgentData* after = onward(v);
    if (Qualifies(v)) {
      m.cycle.current = v;
      return v;
    }
    m.visited.Unlink(v);
    v = after;
  }
  // 2: the best unvisited view (the last of equal scores).
  CAgentData* best = nullptr;
  float bestScore = 0;
  for (CAgentData* view : m.byId) {
    float s = 0;
    if (!view || view->m_selectLink.IsLinked() || !CycleScore(view, &s))
      continue;
    if (!best || (forward ? s <= bestScore : s >= bestScore)) {
      best = view;
      bestScore = s;
    }
  }
  if (best) {
    linkAtEnd(best);
    m.cycle.current = best;
    return best;
  }
  // 3: wrap to the other end of the list.
  if (m.cycle.current && !m.visited.Empty()) {
    for (v = forward ? m.visited.Head() : m.visited.Tail(); v;) {
      CAgentData* after = onward(v);
      if (Qualifies(v)) {
        m.visited.Unlink(v);
        linkAtEnd(v);
        m.cycle.current = v;
        return v;
      }
      m.visited.Unlink(v);
      v = after;
    }
  }
  m.cycle.current = nullptr;
  return nullptr;
}

}  // namespace

CAgentData* ManagerCycleNext(u32 filter) {
  return CycleStep(filter, true);
}

CAgentData* ManagerCyclePrevious(u32 filter) {
  return CycleStep(filter, false);
}

CAgentData* ManagerCycleOnScreen(u32 filter, bool rightwards) {
  Manager& m = M();
  if (filter != m.cycle.filter)
    ResetTo(filter);
  if (!CycleReference())
    return nullptr;
  const float s = rightwards ? 1.0f : -1.0f;
  float currentX = 0;
  if (m.cycle.current) {
    Coord3f p = m.cycle.current->m_position;
    GrTransformPoints(1, false, 1, &p);
    GrTransformPoints(0, false, 1, &p);
    currentX = p.z >= 0 && p.z != 0 ? p.x / p.z : 0;
  }
  CAgentData* nearest = nullptr;
  float nearestGap = 0;
  CAgentData* farthest = nullptr;
  float farthestGap = 0;
  for (CAgentData* view : m.byId) {
    if (!view || view == m.cycle.current || !Qualifies(view))
      continue;
    Coord3f p = view->m_position;
    GrTransformPoints(1, false, 1, &p);
    GrTransformPoints(0, false, 1, &p);
    if (p.z <= 0)
      continue;
    const float x = p.x / p.z, y = p.y / p.z;
    if (x < -1 || x > 1 || y < -1 || y > 1)
      continue;
    const float gap = s * (x - currentX);
    if (gap > 0) {
      if (!nearest || gap < nearestGap) {
        nearest = view;
        nearestGap = gap;
      }
    } else if (!farthest || gap < farthestGap) {
      farthest = view;
      farthestGap = gap;
    }
  }
  CAgentData* winner = nearest ? nearest : farthest;
  if (!winner)
    return m.cycle.current;
  if (winner->m_selectLink.IsLinked())
    m.visited.Unlink(winner);
  m.visited.LinkTail(winner);
  m.cycle.current = winner;
  return winner;
}

void ManagerCycleUnlink(CAgentData* view) {
  Manager& m = M();
  ASSERT(view->m_selectLink.IsLinked());
  if (m.cycle.current == view) {
    CAgentData* replacement = nullptr;
    for (CAgentData* v = m.visited.Next(view); v && !replacement;) {
      CAgentData* next = m.visited.Next(v);
      if (Qualifies(v))
        replacement = v;
      else
        m.visited.Unlink(v);
      v = next;
    }
    for (CAgentData* v = m.visited.Prev(view); v && !replacement;) {
      CAgentData* prev = m.visited.Prev(v);
      if (Qualifies(v))
        replacement = v;
      else
        m.visited.Unlink(v);
      v = prev;
    }
    m.cycle.current = replacement;
  }
  view->m_selectLink.Unlink();
}
