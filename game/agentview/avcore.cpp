// The agent view's spine: start-up and shutdown, the per-frame update and
// draw collection, the camera, the controlled agent, suspend and cinematic
// mode, and the AvDriver table through which the character client calls.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/agent/agent.h"
#include "engine/frame/frame.h"
#include "game/agentview/av.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avcharanim.h"
#include "game/agentview/avcharequip.h"
#include "game/agentview/avcharpresent.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avghost.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avgadget.h"
#include "game/agentview/avmannequin.h"
#include "game/agentview/avselect.h"
#include "game/agentview/avchardata.h"
#include "game/agentview/avint.h"
#include "game/agentview/avmanager.h"
#include "game/agentview/avmusic.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avshadow.h"
#include "game/agentview/avsound.h"
#include "game/agentview/avstreak.h"
#include "game/agentview/avtrigger.h"
#include "game/char/avdriver.h"
#include "game/char/charcli.h"
#include "game/composite/composite.h"
#include "game/composite/data/compositedata.h"
#include "game/item/cli/itemcli.h"

namespace {

void* Param(u32 value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

void SetSuspendedOnAll(bool on) {
  for (u32 agent = 0; agent < ManagerGetArrayCount(); ++agent) {
    if (CAgentData* view = ManagerFindAgent(agent))
      view->SetFlag(AV_FLAG_SUSPENDED, on);
  }
}

// What the character client reports for agents.
void DrvSetLevel(u32 agent, u32 level) { AvCharSetLevel(agent, level); }
void DrvSetGlow(u32 agent, u32 glow) { AvCharSetGlow(agent, glow); }
void DrvFind(u32 agent) { AvCharFind(agent); }
void DrvPlaySequence(u32 agent, u32 sequence, u32 looped, u32 variant) {
  AvCharPlaySequence(agent, sequence, looped != 0, variant);
}

// Composites read the items they wear from the item client; an id it does
// not hold (a row may name one before its item arrives) is unknown.
void DrvCollectFiles(u32 count, const u32* compositeIds, std::vector<u32>* files) {
  TArray<u32> found;
  CompositeCollectFiles(count, compositeIds, &found);
  for (u32 i = 0; i < found.Count(); ++i)
    files->push_back(found[i]);
}

void DrvMannequinPlace(u32 number, const float position[3], const float facing[2]) {
  AvMannequinSetPlacement(number, {position[0], position[1], position[2]}, facing);
}

const AvDriver& Driver() {
  static const AvDriver driver = [] {
    AvDriver d{};
    d.AvCharCreate = &AvCharCreate;
    d.AvCharCreateEx = &AvCharCreateEx;
    d.AvCharDestroy = &AvCharDestroy;
    d.AvSetControlledAgent = &AvSetControlledAgent;
    d.AvSetMapMarker = &AvSetMapMarker;
    d.AvCharRebuildComposite = &AvCharRebuildComposite;
    d.AvCharSetOverheadMarker = &AvCharSetOverheadMarker;
    d.AvCharClearOverheadMarker = &AvCharClearOverheadMarker;
    d.AvCharSetGlow = &DrvSetGlow;
    d.AvCharFind = &DrvFind;
    d.AvCharSetGuildId = &AvCharSetGuildId;
    d.AvCharSetGuildIdQuiet = &AvCharSetGuildIdQuiet;
    d.AvCharSetLevel = &DrvSetLevel;
    d.AvCharSetLevelEffect = &AvCharSetLevelEffect;
    d.AvCharSetProfessions = &AvCharSetProfessions;
    d.AvCharSetTeam = &AvCharSetTeam;
    d.AvCharSetPose = &AvCharSetPose;
    d.AvCharSetStatDrain = &AvCharSetStatDrain;
    d.AvCharSetStatCurrent = &AvCharSetStatCurrent;
    d.AvGadgetCreate = &AvGadgetCreate;
    d.AvGadgetDestroy = &AvGadgetDestroy;
    d.AvGadgetSetState = &AvGadgetSetState;
    d.AvGadgetSetAnimation = &AvGadgetSetAnimation;
    d.AvCinematicBegin = &AvCinematicBegin;
    d.AvCinematicEnd = &AvCinematicEnd;
    d.AvCharPlaySequence = &DrvPlaySequence;
    d.AvItemRefresh = &AvItemRefresh;
    d.AvItemCreate = &AvItemCreate;
    d.AvItemDestroy = &AvItemDestroy;
    d.AvItemSetOwner = &AvItemSetOwner;
    d.AvItemLinkToChar = &AvItemLinkToChar;
    d.AvItemAssign = &AvItemAssign;
    d.AvCharRefreshPartyLink = &AvCharRefreshPartyLink;
    d.AvCharRefreshAllPartyLinks = &AvCharRefreshAllPartyLinks;
    d.AvCharSetStatMax = &AvCharSetStatMax;
    d.AvCharSetStatus = &AvCharSetStatus;
    d.AvCharHealthChange = &AvCharHealthChange;
    d.AvCharSetStatValue = &AvCharSetStatValue;
    d.AvCharSetStatRates = &AvCharSetStatRates;
    d.AvCharSetEnergyRegen = &AvCharSetEnergyRegen;
    d.AvCharSetStatusQuiet = &AvCharSetStatusQuiet;
    d.AvCharQueueAction0 = &AvCharQueueAction0;
    d.AvCharQueueAction1 = &AvCharQueueAction1;
    d.AvCharQueueAction2 = &AvCharQueueAction2;
    d.AvCharQueueAction3 = &AvCharQueueAction3;
    d.AvCharQueueAction5 = &AvCharQueueAction5;
    d.AvCharQueueAction6 = &AvCharQueueAction6;
    d.AvCharQueueAction7 = &AvCharQueueAction7;
    d.AvCharQueueAction8 = &AvCharQueueAction8;
    d.AvCharQueueAction13 = &AvCharQueueAction13;
    d.AvCharQueueAction15 = &AvCharQueueAction15;
    d.AvCharQueueAction17 = &AvCharQueueAction17;
    d.AvCharQueueAction18 = &AvCharQueueAction18;
    d.AvCharQueueAction19 = &AvCharQueueAction19;
    d.AvCharQueueAction21 = &AvCharQueueAction21;
    d.AvCharQueueAction22 = &AvCharQueueAction22;
    d.AvCharQueueAction23 = &AvCharQueueAction23;
    d.AvCharQueueAction24 = &AvCharQueueAction24;
    d.AvCharQueueAction25 = &AvCharQueueAction25;
    d.AvCharQueueEffect0 = &AvCharQueueEffect0;
    d.AvCharQueueEffect1 = &AvCharQueueEffect1;
    d.AvCharQueueEffect7 = &AvCharQueueEffect7;
    d.AvCharQueueEffect9 = &AvCharQueueEffect9;
    d.AvCharQueueEffect13 = &AvCharQueueEffect13;
    d.AvCharQueueEffect19 = &AvCharQueueEffect19;
    d.AvCharMarkValueChanged = &AvCharMarkValueChanged;
    d.AvCharSetAttackSpeed = &AvCharSetAttackSpeed;
    d.AvCharQueueAction11 = &AvCharQueueAction11;
    d.AvCharQueueAction12 = &AvCharQueueAction12;
    d.AvCharSetTransform = &AvCharSetTransform;
    d.AvCharClearTransform = &AvCharClearTransform;
    d.AvCharPlayVoice = &AvCharPlayVoice;
    d.AvMannequinSetPlacement = &DrvMannequinPlace;
    d.AvMannequinCreate = &AvMannequinCreate;
    d.AvMannequinDestroy = &AvMannequinDestroy;
    d.CompositeOnItemChanged = &CompositeOnItemChanged;
    d.CompositeCollectFiles = &DrvCollectFiles;
    return d;
  }();
  return driver;
}

}  // namespace

AvState& IAvState() {
  static AvState state;
  return state;
}

bool IAvIsLocalAgent(u32 agent) { return agent == CharCliAgentGetControlled(); }

void AvInit() {
  AvState& s = IAvState();
  ManagerInitialize();
  AvShadowsInit();
  AvSoundInit();
  AvMusicInit();
  IAvTriggerReset();
  IAvMapInit();
  AvMusicSetMapKind(AvMapGetKind());
  AvMusicSetFactsProc(&IAgentView::IAvCharMusicFacts);
  IAvFootprintInit();
  IAvDecalInit();
  s.started = true;
  AvCharModuleInit();
  IAvSelectInit();
  CharCliSetAvDriver(&Driver());
}

void AvShutdown() {
  AvState& s = IAvState();
  if (!s.started)
    return;
  CharCliSetAvDriver(nullptr);
  // The controlled character's composite goes with its view.
  if (auto* view =
          dynamic_cast<IAgentView::CCharData*>(ManagerFindAgent(ManagerGetControlledAgent()));
      view && CompositeIsControlled(view->m_composite))
    CompositeSetControlled(nullptr);
  AgentDestroyAll();
  // Views left without an agent go before what they hold (animation sets,
  // linked objects, triggers).
  ManagerShutdown();
  IAvSelectShutdown();
  IAvFlagShutdown();
  IAvItemShutdown();
  IAvMannequinShutdown();
  IAvGadgetShutdown();
  GhostShutdown();
  IAvDecalShutdown();
  IAvFootprintShutdown();
  IAvMapShutdown();
  AvCharModuleShutdown();
  AvKeyPointsFree();
  IAvStreakShutdown();
  IAvProjectileShutdown();
  AvMusicSetFactsProc(nullptr);
  AvMusicShutdown();
  AvSoundShutdown();
  IAvTriggerShutdown();
  AvCharAnimSetReleaseAll();
  AvCharDataShutdown();
  AvShadowsShutdown();
  IAvCharPoolsShutdown();
  IAgentView::IAvLinkPoolShutdown();
  s.started = false;
}

bool AvIsStarted() { return IAvState().started; }

void AvLogSave() { LogPrintf(2, u"AgentView log saved to disk"); }

void AvUpdate(float seconds) {
  if (seconds == 0)
    return;
  AgentUpdate(static_cast<u32>(std::lround(seconds * 1000.0f)));
  // Effects whose files arrived start before the clock moves on.
  IAgentView::AvCharPollPendingGhosts();
  IAvDecalUpdate(seconds);
  AvMusicUpdate(seconds);
  IAvTriggerAdvance(seconds);
  ManagerUpdate(seconds);
  IAvSelectTick(seconds);
  AvShadowsApply();
}

int AvCollectRender(float seconds, TArray<HHandle>* list, int* first, int* count) {
  CompositeUpdatePending();
  AvShadowsSetCentre(AvGetControlledAgent());
  IAvFootprintCollect(list);
  GhostCollect(seconds, list);
  *first = static_cast<int>(list->Count());
  ManagerCollectDraw(seconds, list);
  *count = static_cast<int>(list->Count()) - *first;
  IAvProjectileUpdateAll(seconds, list);
  return IAvStreakUpdateAll(seconds, list) ? 1 : 0;
}

void AvSetCamera(const Coord3f& eye, const Coord3f& target) {
  AvCamera& c = IAvState().camera;
  c.eye = eye;
  c.target = target;
  Coord3f d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (len > 0)
    c.dir = {d.x / len, d.y / len, d.z / len};
  const float h = std::sqrt(d.x * d.x + d.y * d.y);
  if (h > 0) {
    c.horizontal[0] = d.x / h;
    c.horizontal[1] = d.y / h;
  }
}

const Coord3f& AvGetCameraEye() { return IAvState().camera.eye; }

float AvCameraDistance(const Coord3f& p) {
  const Coord3f& e = IAvState().camera.eye;
  const float dx = p.x - e.x, dy = p.y - e.y, dz = p.z - e.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void AvSetControlledAgent(u32 agent) {
  ManagerSetControlledAgent(agent);
  // A character view built before its agent became the controlled one:
  // its composite is the controlled player's from now on (the character's
  // summary reads it).
  if (auto* view = dynamic_cast<IAgentView::CCharData*>(ManagerFindAgent(agent));
      view && view->m_composite)
    CompositeSetControlled(view->m_composite);
  AvItemRefreshAllNameplates();
  FrameBroadcastMessage(UI_MSG_AGENT_CONTROLLED_CHANGED, nullptr, Param(agent));
}

void AvSetMapMarker(u32 marker) {
  MapMarker record{};
  const bool result = CharCliMarkerGet(marker, &record);
  ASSERTMSG(result, "result");
  ManagerSetMarker(marker, AvMapGroundPoint(record.x, record.y, 0));
  UiMsgAgentInitReporting msg{marker, {}};
  std::memcpy(&msg.words[0], &record.x, 4);
  std::memcpy(&msg.words[1], &record.y, 4);
  msg.words[2] = record.flags;
  msg.words[3] = record.word4;
  FrameBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, &msg, nullptr);
}

u32 AvGetControlledAgent() { return ManagerGetControlledAgent(); }
u32 AvGetMarkerId() { return ManagerGetMarker(); }
void AvSetSkillTextOption(u32 value) { IAvState().skillTextOption = value; }
u32 AvGetSkillTextOption() { return IAvState().skillTextOption; }

void AvSuspend() {
  if (IAvState().suspendCount == 0) {
    IAvSelectSuspend(true);
    SetSuspendedOnAll(true);
    IAvState().suspendCount = -1;
  } else {
    --IAvState().suspendCount;
  }
}

bool AvIsSuspended() { return IAvState().suspendCount < 0; }

void AvResume() {
  const s32 was = IAvState().suspendCount++;
  if (was == -1) {
    SetSuspendedOnAll(false);
    IAvSelectSuspend(false);
  }
}

void AvCinematicBegin() {
  ManagerSetMode(AV_MODE_CINEMATIC);
  AvSuspend();
  IAvState().shadowsBeforeCinematic = AvShadowsGetPreference();
  AvShadowsSetPreference(1);
}

void AvCinematicEnd() {
  ManagerClearMode(AV_MODE_CINEMATIC);
  AvResume();
  // The scene's looped sequences end, and the scene may have handed the
  // characters other weapons: they take their own again.
  TArray<u32> agents;
  ManagerForEachAgent(AV_KIND_CHAR, &agents);
  for (u32 agent : agents) {
    AvCharStopSequence(agent);
    AvCharResetWeaponSet(agent, false);
  }
  AvShadowsSetPreference(IAvState().shadowsBeforeCinematic);
}

bool AvCinematicIsActive() { return ManagerTestMode(AV_MODE_CINEMATIC) != 0; }

void IAvDestroyOlderView(u32 agent, u32 newKind) {
  CAgentData* old = ManagerFindAgent(agent);
  if (!old)
    return;
  if (old->m_kind != AV_KIND_CHAR || newKind != AV_KIND_CHAR)
    LogPrintf(2, u"Agent %u: its view of kind %u is replaced by one of kind %u", agent,
              old->m_kind, newKind);
  if (old->m_kind == AV_KIND_CHAR)
    AvCharDestroy(agent);
  else
    ManagerDestroyAgent(old);
}

void AvCharDestroy(u32 agent) {
  if (CAgentData* view = ManagerFindChar(agent))
    ManagerDestroyAgent(view);
  FrameBroadcastMessage(UI_MSG_AGENT_CHAR_DESTROYED, nullptr, Param(agent));
}
