// The agent-view manager: owns every view, finds it by agent id, keeps the
// views in two draw lists (characters, others) and in a spatial partition,
// runs their per-frame update, collects their models for drawing with
// coarse culling, answers mouse picks, applies the name filters and runs
// the keyboard target cycle. It also keeps the controlled agent, the focus
// point, the mode word and the suspend counter. The per-frame paths keep
// their arrays' capacity from frame to frame.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/model/mdlapi.h"

namespace IAgentView {
class CAgentData;
}
using IAgentView::CAgentData;

void ManagerInitialize();
void ManagerShutdown();

CAgentData* ManagerFindAgent(u32 agent);
CAgentData* ManagerFindChar(u32 agent);
CAgentData* ManagerFindGadget(u32 agent);
CAgentData* ManagerFindItem(u32 agent);
u32 ManagerGetArrayCount();
// The views in the manager's kind lists: one for every view the id table
// holds, unless a view was lost without being destroyed.
u32 ManagerGetListedCount();
void ManagerForEachAgent(u32 filter, TArray<u32>* out);
// rect {x0, y0, x1, y1}.
void ManagerForEachAgentInRange(const float rect[4], u32 filter, TArray<u32>* out);
u32 ManagerGetControlledAgent();
Coord3f ManagerGetFocusPoint();
void ManagerSetFocusPoint(const Coord3f& point);

void ManagerAddAgent(CAgentData* view);
void ManagerDestroyAgent(CAgentData* view);
void ManagerReleaseModelLater(HModel model);

void ManagerUpdate(float seconds);
int ManagerCollectDraw(float seconds, TArray<HHandle>* out);

void ManagerSetControlledAgent(u32 agent);
// Observing a map marker: no controlled agent, the focus point on it.
void ManagerSetMarker(u32 marker, const Coord3f& focus);
void ManagerSetNameFilter(u32 filter);
void ManagerSetNearNameFilter(u32 filter);
void ManagerApplyNameFilters(CAgentData* view);
void ManagerSetMode(u32 bits);
void ManagerClearMode(u32 bits);
u32 ManagerTestMode(u32 bits);
bool ManagerIsObserving();
void ManagerSuspend();
void ManagerResume();
bool ManagerIsActive();
void ManagerAlertAddRef();
void ManagerAlertRelease();
bool ManagerIsAlerted();
bool ManagerIsCulled(const CAgentData* view);

// Picking and the target cycle. screen: normalised device x, y.
CAgentData* ManagerPickAgent(u32 filter, const float screen[2]);
CAgentData* ManagerCycleNearest(u32 filter);
CAgentData* ManagerCycleNext(u32 filter);
CAgentData* ManagerCyclePrevious(u32 filter);
CAgentData* ManagerCycleOnScreen(u32 filter, bool rightwards);
void ManagerCycleReset();
void ManagerCycleUnlink(CAgentData* view);
CAgentData* ManagerCycleCurrent();
// Capacities of the per-frame arrays, for tests.
void ManagerGetCapacities(u32 out[3]);
