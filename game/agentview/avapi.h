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
#include "engine/sound/sndsound.h"
#include "game/agentview/avchardata.h"
#include "game/composite/composite.h"

namespace IAgentView {
class CCharData;
}

constexpr u32 AV_ALLEGIANCE_NONE = 7;

// ---- character wrappers ----
void AvCharSetModelHidden(u32 agent, bool hidden);
// Cut-scene sequences: the character plays a sequence (0 without a view;
// see CCharData::PlayCinematicSequence), a looped one ends; an extra layer
// of the model is loaded (played once or looped; false without a view or
// when the model lacks it), stopped or sped up (false without a view).
s32 AvCharPlaySequence(u32 agent, u32 sequence, bool looped, u32 variant);
void AvCharStopSequence(u32 agent);
bool AvCharLoadSequence(u32 agent, u32 sequence, bool once);
bool AvCharStopModelSequence(u32 agent, u32 sequence);
bool AvCharSetSequenceSpeed(u32 agent, u32 sequence, float speed);
void AvCharCloneAppearance(u32 agent, HModel* model, HComposite* composite);
u32 AvCharGetMark(u32 agent);
void AvCharGetEnergy(u32 agent, CharStatReport* stat);
void AvCharGetHealth(u32 agent, CharStatReport* stat);
u32 AvCharGetLevel(u32 agent);
u32 AvCharGetPlayerId(u32 agent);
// The id the agent's character view is linked to (for a player's character
// its player), 0 without a view or a link; also written to `out` when given.
u32 AvCharGetLinkedChar(u32 agent, u32* out = nullptr);
// Whether the character's view has a linked character (a player).
bool AvCharHasLink(u32 agent);
// The character's models for a portrait: a copy of its body model and of
// its composite (the caller closes both); a composite of none (and no
// model) for an agent without a view or a composite.
void AvCharGetModels(u32 agent, HModel* first, HComposite* second);
void AvCharGetProfessions(u32 agent, u32* primary, u32* secondary);
u32 AvCharGetAllegiance(u32 agent);
u32 AvCharGetStatusFlags(u32 agent);
// The character's combo state (its mark: 0 none, 1 to 3), 0 without a view;
// UI_MSG_AGENT_MARK_CHANGED tells its changes.
u32 AvCharGetComboState(u32 agent);
// The nameplate style byte of a character view (0 without a view); skills
// with target requirements test styles 1 to 3 of their target.
u32 AvCharGetNameplateStyle(u32 agent);
void AvCharSetNameplateStyle(u32 agent, u32 style);
u32 AvCharGetTeam(u32 agent);
// Byte 5 of the character's visible data (its team byte), 0 without a view.
u32 AvCharGetVisualByte5(u32 agent);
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

// ---- the queueing wrappers: what the character client's agent values and
// rows make the character's view play and show (nothing without a view) ----
void AvCharQueueAction0(u32 agent);   // a hit
void AvCharQueueAction1(u32 agent);   // a late hit
void AvCharQueueAction2(u32 agent);   // the attack stops
void AvCharQueueAction3(u32 agent, u32 source, u32 value);  // an attack on `source`
void AvCharQueueAction5(u32 agent, u32 code, u32 flags, u32 variant);  // an emote
void AvCharQueueAction6(u32 agent, u32 value, u32 modifier);  // a gesture
void AvCharQueueAction7(u32 agent, u32 code, u32 tier);       // a sequence with a tiered model
void AvCharQueueAction8(u32 agent, u32 code, u32 index);      // a sequence with an indexed model
void AvCharQueueAction9(u32 agent, u32 hand, u32 item);       // equip
void AvCharQueueAction11(u32 agent, u32 key, float seconds, u32 effect, float x, float y,
                         u32 plane);
void AvCharQueueAction12(u32 agent, u32 key, u32 value);
void AvCharQueueAction13(u32 agent, u32 value);  // a pick-up
void AvCharQueueAction15(u32 agent);             // the monster composite re-reads its geometry
void AvCharQueueAction17(u32 agent);             // a skill hit
void AvCharQueueAction18(u32 agent);             // a late skill hit
void AvCharQueueAction19(u32 agent);             // the attack is interrupted
void AvCharQueueAction21(u32 agent, u32 source, u32 skill);  // a skill used on `source`
void AvCharQueueAction22(u32 agent);                         // the skill executes
void AvCharQueueAction23(u32 agent);                         // the skill is interrupted
void AvCharQueueAction24(u32 agent, float seconds);          // the next cast's time
void AvCharQueueAction25(u32 agent, u32 source, u32 skill);  // a skill cast at `source`
void AvCharQueueAction27(u32 agent, u32 hand);               // unequip
void AvCharQueueEffect0(u32 agent, u32 aura, u32 on);
void AvCharQueueEffect1(u32 agent);
void AvCharQueueEffect4(u32 agent, u32 value);
void AvCharQueueEffect5(u32 agent, u32 colour, u32 value);
void AvCharQueueEffect7(u32 agent, u32 source, u32 grade);
void AvCharQueueEffect8(u32 agent, u32 allegiance);
void AvCharQueueEffect9(u32 agent, u32 source, u32 effect);
void AvCharQueueEffect13(u32 agent, u32 value, u32 amount);
void AvCharQueueEffect19(u32 agent, float seconds);
// An effect model on the ground at (x, y) of `plane`, scaled by `scale` %
// (at most 255): queued on the view without an agent and shown at once
// unless the last recorded action takes it.
void AvCharQueueGroundEffect(u32 value, u32 effect, float x, float y, u32 plane, u32 scale,
                             u32 ghostParam);
// The next attack or skill use queued is a marked one.
void AvCharMarkValueChanged(u32 agent);
// Runs `callback` once every action queued so far has played.
void AvRunWhenIdle(void (*callback)());
void AvCharSetAttackSpeed(u32 agent, float interval, float modifier);
// unequip: both hands empty; else the hands take the agent's appearance
// values 0 and 1 again.
void AvCharResetWeaponSet(u32 agent, bool unequip);

// ---- presentation ----
// The agent's name colour (dark: on a light background); unchanged without a view.
void AvGetNameColor(u32* colour, u32 agent, bool dark);
void AvCharSetLipSyncSound(u32 agent, HSound sound);
void AvCharStopLipSync(u32 agent);
// Plays a voice sound (pseudo-name) on the character; flag 0x10000 also
// moves its lips.
void AvCharPlayVoice(u32 agent, const char16_t* sound, u32 flags);

// ---- stats, status and level: the per-agent data, and the view's effect
// that shows the change ----
void AvCharHealthChange(u32 agent, u32 source, float amount, u32 skill, u32 flags);
void AvCharSetStatValue(u32 agent, u32 source, u32 stat, float amount, u32 skill, u32 flags);
void AvCharSetStatRates(u32 agent, u32 stat, float value, float rate);
void AvCharSetStatMax(u32 agent, u32 stat, u32 maximum);
void AvCharSetStatDrain(u32 agent, u32 stat, float rate);
void AvCharSetEnergyRegen(u32 agent, u32 stat, float step);
void AvCharSetStatus(u32 agent, u32 status);
void AvCharSetStatusQuiet(u32 agent, u32 status);
void AvCharSetLevelEffect(u32 agent, u32 level);

// ---- views of any kind ----
u32 AvGetKind(u32 agent);
void AvGetPosition(Coord3f* out, u32 agent);
void AvGetFacing(float out[2], u32 agent);
float AvGetHeight(u32 agent);
void AvGetVelocity(Coord3f* out, u32 agent);
// The view's motion: x and y movement and the vertical rate; zeros while
// the agent stands still or has no view.
void AvGetMotionVector(float out[3], u32 agent);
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
