// The agent-view API: thin functions that name an agent by its id, find
// its view through the manager and hand the call to the view or answer from
// its fields. Wrappers of a character without a view answer 0 (or the
// value the per-agent character data keeps) and do nothing, unless they
// require a view, which they assert. The selection functions are in
// avselect.h, gadgets and items in avgadget.h, mannequins and flags in
// avmannequin.h. Frame thread only.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/model/mdlapi.h"
#include "game/agentview/avchardata.h"
#include "game/composite/composite.h"

namespace IAgentView {
class CCharData;
}

constexpr u32 AV_ALLEGIANCE_NONE = 7;

// ---- character wrappers ----
void AvCharSetModelHidden(u32 agent, bool hidden);
void AvCharCloneAppearance(u32 agent, HModel* model, HComposite* composite);
u32 AvCharGetMark(u32 agent);
void AvCharGetEnergy(u32 agent, CharStatReport* stat);
void AvCharGetHealth(u32 agent, CharStatReport* stat);
u32 AvCharGetLevel(u32 agent);
u32 AvCharGetPlayerId(u32 agent);
void AvCharGetProfessions(u32 agent, u32* primary, u32* secondary);
u32 AvCharGetAllegiance(u32 agent);
u32 AvCharGetStatusFlags(u32 agent);
u32 AvCharGetTeam(u32 agent);
bool AvCharIsSpirit(u32 agent);
bool AvCharIsPlayer(u32 agent);
bool AvCharIsKnown(u32 agent);
void AvCharRebuildComposite(u32 agent, u32 value);
void AvCharSetOverheadMarker(u32 agent, u32 marker);
void AvCharClearOverheadMarker(u32 agent);
void AvCharSetMark(u32 agent, u32 value);
u32 AvCharSetGlow(u32 agent, u32 glow);
void AvCharSetGuildId(u32 agent, u32 guild);
void AvCharSetGuildIdQuiet(u32 agent, u32 guild);
void AvCharSetLevel(u32 agent, u32 level);
void AvCharSetProfessions(u32 agent, u32 primary, u32 secondary);
void AvCharSetStatCurrent(u32 agent, u32 stat, float value);
void AvCharSetTeam(u32 agent, u32 team);
void AvCharSetPose(u32 agent, u32 pose);
void AvCharSetTransform(u32 agent, u32 modelId);
void AvCharClearTransform(u32 agent);
void AvCreatePendingCharData(u32 agent);
u32 AvCharSetOpacity(u32 agent, float opacity, u32 milliseconds);
void AvCharRefreshPartyLink(u32 agent);
void AvCharRefreshAllPartyLinks();
IAgentView::CCharData* AvCharFind(u32 agent);

// ---- views of any kind ----
u32 AvGetKind(u32 agent);
void AvGetPosition(Coord3f* out, u32 agent);
void AvGetFacing(float out[2], u32 agent);
float AvGetHeight(u32 agent);
void AvGetVelocity(Coord3f* out, u32 agent);
bool AvAgentTestFilter(u32 agent, u32 filter);
bool AvValidate(u32 agent);
void AvSetDetailLimit(u32 agent, u8 limit);
void AvForEachAgent(u32 filter, TArray<u32>* out);
void AvForEachAgentInRange(const float rect[4], u32 filter, TArray<u32>* out);
// screen: normalised device x, y.
u32 AvPickAgentAtPoint(u32 filter, const float screen[2]);
void AvSetNameFilter(u32 filter);
void AvSetNearNameFilter(u32 filter);

// The interface hides the agents' markers and the selection (nested; the
// first call saves and clears the selection): the presentation suspend.
void AvHideMarkers();
void AvShowMarkers();
