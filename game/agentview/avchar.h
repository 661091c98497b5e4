// IAgentView::CCharData, the character view (kind 219): a player, hero,
// henchman or monster shown by its composite, with its equipment and
// linked objects, its shown data (energy, health, status), opacity, water
// state, party link and overhead health bar. One view per character agent,
// created by AvCharCreate / AvCharCreateEx when the character client
// announces the agent and owned by the manager; a global view of agent 0
// carries what belongs to no agent. Frame thread only.
#pragma once

#include <cstring>
#include <limits>

#include "base/rtl/list.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/sound/sndsound.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avcharaction.h"
#include "game/agentview/avcharanim.h"
#include "game/agentview/avchardata.h"
#include "game/agentview/avcharequip.h"
#include "game/agentview/avshadow.h"
#include "game/agentview/avtrigger.h"
#include "game/composite/composite.h"

// The time of a trigger or action that never comes.
constexpr float AV_INFINITE_TIME = std::numeric_limits<float>::infinity();
// The armour slot a hit sounds on, drawn from eight.
constexpr u32 AV_ARMOUR_SLOTS[8] = {2, 2, 2, 3, 3, 4, 5, 6};

// The float whose bits a received word carries.
inline float AvFloatOfWord(u32 word) {
  float f;
  std::memcpy(&f, &word, sizeof(f));
  return f;
}

// View flags of a character view.
constexpr u32 CHAR_VIEW_STANCE = 0x1;
constexpr u32 CHAR_VIEW_MARKER = 0x2;
constexpr u32 CHAR_VIEW_OWN = 0x4;
constexpr u32 CHAR_VIEW_DEAD = 0x8;
constexpr u32 CHAR_VIEW_PROFESSION_PROP = 0x40;
constexpr u32 CHAR_VIEW_DANCER = 0x80;
constexpr u32 CHAR_VIEW_APPEARANCE6 = 0x200;
constexpr u32 CHAR_VIEW_TEAM_COLOUR = 0x400;
constexpr u32 CHAR_VIEW_GLOW = 0x800;
constexpr u32 CHAR_VIEW_HIDDEN = 0x1000;
constexpr u32 CHAR_VIEW_HIT_FLASH = 0x2000;
constexpr u32 CHAR_VIEW_IN_WATER = 0x4000;
constexpr u32 CHAR_VIEW_DEEP = 0x8000;
constexpr u32 CHAR_VIEW_DEATH_DUE = 0x10000;
constexpr u32 CHAR_VIEW_PARTY = 0x20000;
constexpr u32 CHAR_VIEW_POSE = 0x40000;
constexpr u32 CHAR_VIEW_REPLAY = 0x100000;
constexpr u32 CHAR_VIEW_SEQUENCE_DUE = 0x200000;
constexpr u32 CHAR_VIEW_LOCAL = 0x400000;

// Animation state: a skill animation, a knockdown, an attack, busy.
constexpr u32 CHAR_ANIM_SKILL = 0x1;
constexpr u32 CHAR_ANIM_KNOCKDOWN = 0x10;
constexpr u32 CHAR_ANIM_ATTACK = 0x20;
constexpr u32 CHAR_ANIM_BUSY = 0x400;

constexpr u32 CHAR_CLASS_FLAG_HENCHMAN = 0x10;
constexpr u32 CHAR_CLASS_FLAG_HERO = 0x20;

// The trigger types of the character view.
constexpr u32 TRIGGER_TYPE_STANCE_END = 1;
constexpr u32 TRIGGER_TYPE_ATTACH_AMMO = 2;
constexpr u32 TRIGGER_TYPE_PLAYBACK_END = 3;
constexpr u32 TRIGGER_TYPE_ATTACK_START = 4;
constexpr u32 TRIGGER_TYPE_SKILL_START = 5;
constexpr u32 TRIGGER_TYPE_EXECUTE = 6;
constexpr u32 TRIGGER_TYPE_FOLLOW_THROUGH = 7;
constexpr u32 TRIGGER_TYPE_IMPACT = 8;
constexpr u32 TRIGGER_TYPE_FIDGET = 9;
constexpr u32 TRIGGER_TYPE_FOOTSTEP = 10;
constexpr u32 TRIGGER_TYPE_FLASH_END = 13;
constexpr u32 TRIGGER_TYPE_PROJECTILE_LANDED = 14;
constexpr u32 TRIGGER_TYPE_PICK_UP = 16;
constexpr u32 TRIGGER_TYPE_SWING_SOUND = 18;
constexpr u32 TRIGGER_TYPE_KNOCKDOWN_END = 19;
constexpr u32 TRIGGER_TYPES = 22;

// Per trigger type: the animation-state bits a pending trigger holds,
// whether a flush fires it (else it is only cancelled), and its sequence
// event id (22 none).
struct TriggerKind {
  u32 stateBits;
  bool firesOnFlush;
  u32 eventId;
};
const TriggerKind& TriggerKindOf(u32 type);
// The animation that follows one that ended: CHAR_ANIMATION_NONE for
// nothing, ANIM_END_STANDING / ANIM_END_IDLE / ANIM_END_SAME_SEQUENCE /
// ANIM_END_RESTART / ANIM_END_STANCE for the rules that need the view.
constexpr u32 ANIM_END_STANDING = 100, ANIM_END_IDLE = 101, ANIM_END_SAME_SEQUENCE = 102,
              ANIM_END_RESTART = 103, ANIM_END_STANCE = 104, ANIM_END_DEATH_DONE = 105;
u32 AnimationEndFollowUp(u32 animation, bool inStance, u32 randomBits);
// The footstep surface: in water 36 deep and 32 shallow (not in mission
// 677), else the map's, with 0 meaning 4 on the ground and 12 on a prop.
u32 FootstepSurface(bool inWater, bool deep, u32 missionId, u32 mapSurface, u32 plane);

// Water: in water when the height (down positive) is greater than the
// level, deep when greater than the level + 24.
struct CharWater {
  bool in;
  bool deep;
};
CharWater CharWaterAt(float height, float waterLevel);
// Whether the health bar is rebuilt for a new fraction.
bool CharHealthBarChanged(float oldFraction, float newFraction);
// The bar fraction shown for a stat: the smaller of value and current,
// clamped to 0..1.
float CharHealthBarFraction(const CharStat& health);

namespace IAgentView {

struct HealthBar {
  HGrDynaset dynaset = nullptr;
  HGrModel bar = nullptr;
  HGrModel pointer = nullptr;
  float fraction = 1.0f;
  u32 highlight = 0;
  u32 rebuilds = 0;  // how often the bar was built
};

class CCharData : public CAgentData {
 public:
  CCharData(u32 agent, u32 classId, u32 allegiance, u32 playerId);
  ~CCharData() override;

  void Update(float seconds) override;
  bool CollectDraw(bool culled, float seconds, TArray<HHandle>* drawList) override;
  void OnAgentEvent(CTrigger* trigger) override;
  // Presentation (avcharpresent.cpp): name, colours, selection, drawing,
  // voice.
  u32 GetSelectStyle(u32 style, SelectStyle* out) override;
  void GetNameplate(Nameplate* out, Nameplate* hover) override;
  bool IntersectRay(const Coord3f& origin, const Coord3f& direction, float* distance) override;
  bool TestFilter(u32 filter, float* penalty) override;
  const char16_t* GetName();
  u32 GetNameColour(bool dark);
  float GetHealthFraction() const;
  void SpawnEffect(const char16_t* fileName, u32 target);
  void SpawnEffectById(u32 fileId, u32 target);
  void PlayVoice(const char16_t* sound, u32 flags);
  void SetLipSyncSound(HSound sound);
  void StopLipSync();
  void UpdateSounds();
  void UpdateLipSync();
  void EnterWater();
  void LeaveWater();
  void PlayWaterSequence(u32 sequence);
  void SetPose();
  void StartStreak(u32 streakClass, float seconds);
  // The name colour on the bar and the pointer.
  void ApplyNameColour();

  void SetOpacity(float target, u32 milliseconds);
  void RefreshPartyLink();
  void SetLocal(bool on);
  void SetHidden(bool visible);

  // Body, equipment and linked objects.
  void BuildComposite();
  void RebuildComposite();
  void EquipItem(u32 slot, u32 item);
  void Unequip(u32 slot);
  void SetHandItems(u32 mainItem, u32 offItem);
  void LinkObjectAdd(u32 kind, u32 key, u32 fileId, float scale, u32 flags);
  void LinkObjectRemove(u32 kind, u32 key);
  void LinkObjectRemoveAll(bool immediate, u32 exceptKind);
  u32 GetMaterialFlags(u32 slot);
  void SetOverheadMarker(u32 marker);
  void ClearOverheadMarker();
  void SetGlow(u32 index);
  void RefreshTeamColour();
  void SetTransform(u32 modelId);
  void ClearTransform();
  // A composite at the origin that looks like the character; the caller
  // owns both handles.
  void CloneAppearance(HModel* model, HComposite* composite);

  // Animation: the standing animation for the view's state.
  void PlayAnimation(u32 animation);
  void PlayStandingAnimation();
  void PlayIdleAnimation();
  // Starts the sequence on the model and schedules its triggers (from the
  // draw collection when a sequence is due).
  void ApplySequenceStart();
  // A cut-scene's sequence: played as animation 60 (looped) or 59 (once) at
  // its natural length. Answers 0, -1 when the model lacks the sequence, or
  // the priority of the current animation when that is above 768 (nothing
  // changes then).
  s32 PlayCinematicSequence(u32 code, bool loop, u32 variant);
  // Ends a looped cut-scene sequence: the standing animation plays.
  void StopCinematicSequence();
  // A cut-scene's extra layer on the model: the sequence's deformers at
  // full weight, played once or looped; false when the model has none.
  bool LoadSequence(u32 code, bool once);
  void StopSequence(u32 code);
  void SetSequenceSpeed(u32 code, float speed);

  // Triggers.
  CTrigger* AddTrigger(float delay, u32 type, u32 a, u32 b);
  CTrigger* FindTrigger(u32 type) const;
  CTrigger* FindPendingTrigger(u32 type) const;
  void CancelTrigger(u32 type);
  void CancelTriggers(u32 type);
  // A flush: the triggers that fire when flushed fire now, the others are
  // cancelled.
  void FlushTriggers();
  void OnAnimationEnd(u32 animation);
  void ScheduleFidget();
  void Footstep(u32 foot);

  // ---- actions and effects (avcharaction.cpp, avcharattack.cpp,
  // avchareffect.cpp) ----
  ActionChar* QueueAction(u32 code);
  EffectChar* QueueEffect(u32 code);
  void ProcessEvents() override;
  void RunActions();
  void AdvanceQueue();
  void RunFreeEffects();
  void RunActionEffects(ActionChar* action);
  void FlushActions();
  void FreeAction(ActionChar* action);
  void FreeEffect(EffectChar* effect);
  void SidelineAction(ActionChar* action, bool leaveSequence);
  void ParkAction(ActionChar* action, u32 triggerType);
  void FreeAllActionsAndEffects();
  // Animations with a duration: the current animation becomes `animation`
  // and the sequence (code, index) is started to take `seconds`
  // (+infinity: its natural length).
  void PlayAnimationTimed(u32 animation, float seconds);
  void PlayResolved(u32 animation, u32 code, s32 index, float seconds);
  void StartSequence(u32 code, s32 index, float seconds);
  CTrigger* EnterStance();
  void LeaveStance(bool keepTrigger);
  struct Attack {
    u32 animation;
    u32 code;
    s32 index;
    bool marker;
    float duration;
    u32 weaponStreak;
    u32 fallbackStreak;
    u32* actionStreak;  // the action's streak class word
    float outDuration;  // out: the animation's duration
    float outExecute;   // out: seconds until the execute
  };
  void PlayAttack(Attack* attack);
  void SetAttackSpeed(float interval, float modifier);
  void HitReaction(u32 victim, u32 flags, u32 item);
  void SpawnHitSpark(u32 other, u32 kind);
  void LaunchProjectile(ActionChar* action);
  void ExecuteImpact(CTrigger* trigger);
  void RunAttack(ActionChar* action);
  void RunSkillUse(ActionChar* action);
  void RunSkillCast(ActionChar* action);
  void RunEmote(ActionChar* action);
  void RunGesture(ActionChar* action);
  void RunPlayEffect(ActionChar* action);
  void RunEffect(EffectChar* effect);
  void ShowDamage(u32 source, float amount, float step, u32 skill, u32 flags);
  void SetDead(u32 status);
  void SetMark(u32 value);
  void StartHitFlash();
  void Knockdown(float duration);
  void ApplyStatus(u32 status);
  // A one-shot effect model on the character (ghost flags 0x4: the local
  // player's), aimed at `target`, or at a point of the ground (scale 0 is
  // 0; `param` the ghost's team colour); started when its file is loaded.
  void PlayEffectModel(u32 fileId, u32 ghostFlags, u32 target);
  void PlayEffectModelAt(u32 fileId, const Coord3f& point, float scale, u32 ghostFlags,
                         u32 param = 0);
  // The setters that change the agent's data and queue the effect that
  // shows the change.
  void QueueStatChange(u32 source, float amount, u32 skill, u32 flags);
  void SetStatValue(u32 source, u32 stat, float amount, u32 skill, u32 flags);
  void SetStatRates(u32 stat, float value, float rate);
  void SetStatCurrent(u32 stat, float current);
  void SetStatMax(u32 stat, u32 maximum);
  void SetStatDrain(u32 stat, float rate);
  void SetEnergyRegen(u32 stat, float step);
  void SetStatus(u32 status);
  void SetStatusQuiet(u32 status);
  void SetLevelEffect(u32 level);
  bool IsLocal() const { return (m_viewFlags & CHAR_VIEW_LOCAL) != 0; }
  bool InStance() const { return (m_viewFlags & CHAR_VIEW_STANCE) != 0; }
  bool Busy() const { return (m_animState & CHAR_ANIM_BUSY) != 0; }

  TList<ActionChar> m_actionQueue{LINK_OFFSET(ActionChar, queueLink)};
  TList<ActionChar> m_actionSidelineQueue{LINK_OFFSET(ActionChar, queueLink)};
  TList<EffectChar> m_effectQueue{LINK_OFFSET(EffectChar, queueLink)};

  bool IsDead() const { return (m_viewFlags & CHAR_VIEW_DEAD) != 0; }
  CharBody Body();
  AnimationSet* CurrentSet() const { return m_transformSet ? m_transformSet : m_bodySet; }

  u32 m_animation = CHAR_ANIMATION_NONE;
  float m_animationSpeed = 1.0f;
  AnimationSet* m_bodySet = nullptr;
  AnimationSet* m_transformSet = nullptr;
  float m_attackInterval = 0;
  float m_attackModifier = 1.0f;
  u32 m_classId = 0;
  u32 m_transformModel = 0;
  HComposite m_composite = nullptr;
  HComposite m_transformComposite = nullptr;
  CharViewData* m_data = nullptr;
  CharViewData m_dataVisible;
  float m_opacity = 1.0f;
  float m_opacityRate = 0;
  float m_opacityTarget = 1.0f;
  u32 m_animState = 0;
  u32 m_viewFlags = 0;
  HealthBar m_bar;
  CLinkObjects m_links;
  u32 m_playerId = 0;
  float m_sequenceDuration = 0;
  u32 m_sequenceCode = 0;
  s32 m_sequenceIndex = -1;
  TList<CTrigger> m_triggerList;
  u8 m_mark = 0;
  u8 m_allegiance = 0;
  u8 m_streakClass = 0;
  u8 m_nameplateStyle = 0;
  u16 m_skill = 0;
  CCharEquip m_equip;
  HShadow m_shadow = nullptr;
  HSound m_voice = nullptr;
  HSound m_lipSyncSound = nullptr;

 private:
  void BuildBar();
  void DrawModel(bool culled, float step, float seconds, TArray<HHandle>* drawList);
  void DrawHealthBar(TArray<HHandle>* drawList);
  void ReleasePresentation();
};

// The view of a character agent, or null.
CCharData* AvCharFindView(u32 agent);
// The view that carries effects without an agent (exists between module
// init and shutdown).
CCharData* AvCharGlobalView();
// The health bar's material (exists between module init and shutdown).
HGrMaterial IAvCharBarMaterial();

}  // namespace IAgentView

void AvCharModuleInit();
void AvCharModuleShutdown();
// The creation entries: a character view for an announced agent.
void AvCharCreate(u32 agent, u32 classId);
void AvCharCreateEx(u32 agent, u32 classId, u32 playerId);
