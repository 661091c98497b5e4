// What character views play and show: the action and effect codes the
// character wrappers queue, the module-wide sequence queue with its idle
// callbacks, the last-action record that new effects attach to, the
// next-attack marker, the pending cast time and the dancer ghosts. The
// per-view queues, the action interpreter and the effect handlers are
// methods of the character view (avchar.h). Frame thread only.
#pragma once

#include "base/rtl/types.h"
#include "game/agentview/avtrigger.h"

// Action codes (4, 10, 14, 20 and 26 are not used).
constexpr u32 ACTION_HIT = 0;
constexpr u32 ACTION_HIT_LATE = 1;
constexpr u32 ACTION_ATTACK_STOP = 2;
constexpr u32 ACTION_ATTACK = 3;
constexpr u32 ACTION_EMOTE = 5;
constexpr u32 ACTION_GESTURE = 6;
constexpr u32 ACTION_PLAY_TIERED = 7;
constexpr u32 ACTION_PLAY_INDEXED = 8;
constexpr u32 ACTION_EQUIP = 9;
constexpr u32 ACTION_LAUNCH = 11;
constexpr u32 ACTION_PROJECTILE_HIT = 12;
constexpr u32 ACTION_PICK_UP = 13;
constexpr u32 ACTION_REFRESH_COMPOSITE = 15;
constexpr u32 ACTION_IDLE_CALLBACK = 16;
constexpr u32 ACTION_SKILL_HIT = 17;
constexpr u32 ACTION_SKILL_HIT_LATE = 18;
constexpr u32 ACTION_ATTACK_INTERRUPT = 19;
constexpr u32 ACTION_SKILL_USE = 21;
constexpr u32 ACTION_SKILL_EXECUTE = 22;
constexpr u32 ACTION_SKILL_INTERRUPT = 23;
constexpr u32 ACTION_SET_CAST_TIME = 24;
constexpr u32 ACTION_SKILL_CAST = 25;
constexpr u32 ACTION_UNEQUIP = 27;
constexpr u32 ACTION_CODES = 28;

// Effect codes.
constexpr u32 EFFECT_AURA = 0;
constexpr u32 EFFECT_PULSE = 1;
constexpr u32 EFFECT_DAMAGE = 2;
constexpr u32 EFFECT_MARK = 3;
constexpr u32 EFFECT_TEXT_GAIN = 4;
constexpr u32 EFFECT_TEXT_VALUE = 5;
constexpr u32 EFFECT_LEVEL = 6;
constexpr u32 EFFECT_STRIKE = 7;
constexpr u32 EFFECT_ALLEGIANCE = 8;
constexpr u32 EFFECT_MODEL = 9;
constexpr u32 EFFECT_GROUND = 10;
constexpr u32 EFFECT_STAT_CHANGE = 11;
constexpr u32 EFFECT_STAT_RATES = 12;
constexpr u32 EFFECT_NUMBER = 13;
constexpr u32 EFFECT_STAT_MAX = 14;
constexpr u32 EFFECT_STAT_DRAIN = 15;
constexpr u32 EFFECT_STAT_ADVANCE = 16;
constexpr u32 EFFECT_STATUS = 17;
constexpr u32 EFFECT_STATUS_QUIET = 18;
constexpr u32 EFFECT_KNOCKDOWN = 19;

// Damage flags (parameter 4 of EFFECT_DAMAGE) and hit-reaction flags.
constexpr u32 DAMAGE_STRONG = 0x1;
constexpr u32 DAMAGE_QUIET = 0x2;         // no number, no change of the shown health
constexpr u32 DAMAGE_NO_FLINCH = 0x10000;
constexpr u32 DAMAGE_REACTED = 0x20000;   // the hit reaction ran at the impact
constexpr u32 HIT_NO_SOUND = 0x40000;
constexpr u32 HIT_ITEM_SOUND = 0x80000;

// Action code flags: parked under the execute trigger (0x1), under the
// impact trigger instead (0x4 with 0x1), under the follow-through (0x2).
constexpr u32 ACTION_PARK_EXECUTE = 0x1;
constexpr u32 ACTION_PARK_FOLLOW_THROUGH = 0x2;
constexpr u32 ACTION_PARK_IMPACT = 0x4;
u32 ActionCodeFlags(u32 code);

// UI messages of the actions and effects.
constexpr u32 UI_MSG_AGENT_MARK_CHANGED = 0x1000000a;
constexpr u32 UI_MSG_AGENT_DAMAGE_NUMBER = 0x1000000b;
constexpr u32 UI_MSG_AGENT_HIT_FLASH = 0x1000001f;
constexpr u32 UI_MSG_AGENT_SKILL_EXECUTED = 0x10000024;
constexpr u32 UI_MSG_AGENT_SKILL_INTERRUPTED = 0x10000026;
constexpr u32 UI_MSG_AGENT_SKILL_ACTIVATED = 0x10000027;
constexpr u32 UI_MSG_AGENT_PULSE = 0x10000072;
constexpr u32 UI_MSG_LOCAL_DEATH_DONE = 0x1000008B;
constexpr u32 UI_MSG_LOCAL_RESURRECTED = 0x1000008c;

struct UiMsgAgentSkill {
  u32 agent;
  u32 skill;
};
struct UiMsgAgentSkillActivated {
  u32 agent;
  u32 skill;
  float untilExecute;  // seconds until the skill executes
  float animation;     // seconds of its animation
};
struct UiMsgAgentDamageNumber {
  u32 damage;
  u32 skill;
};
struct UiMsgAgentMark {
  u32 agent;
  u32 mark;
};
struct UiMsgAgentHitFlash {
  u32 colour;
  u32 on;
};
struct UiMsgAgentPulse {
  float size;
  float seconds;
  u32 agent;
};

// The limits of the interpreter's loops: past them a round is logged and
// one more runs before the loop stops until the next frame or flush.
constexpr u32 ACTION_LOOP_LIMIT = 500;
constexpr u32 FLUSH_LOOP_LIMIT = 100;

// The action that effects queued from now on attach to (agent 0: none).
struct AvLastAction {
  u32 code;
  u32 agent;
};
AvLastAction AvCharGetLastAction();
void AvCharSetLastAction(u32 code, u32 agent);

// The next-attack marker: set when the character client reports a marked
// value; the next ACTION_ATTACK or ACTION_SKILL_USE queued takes it.
void AvCharSetNextAttackMarker();
u32 AvCharGetNextAttackMarker();

// The cast time the next skill cast takes (+infinity when none).
float AvCharGetPendingCastTime();
void AvCharSetPendingCastTime(float seconds);

// The idle callback runs at once when no action waits, else when every
// action queued before it is done.
void AvCharQueueIdleCallback(IAgentView::AvIdleCallback callback);
void AvCharRunIdleCallbacks();
// Whether the oldest action of every view waits too long (the manager
// flushes then).
bool AvCharActionsCongested();
u32 AvCharSequenceQueueCount();
void AvCharGlobalProcessEvents();
void AvCharGlobalCancelProjectile(u32 key);
void AvCharPreloadSkillEffects(u32 skill);

// Dancer ghosts, at most one per agent.
void AvCharDancerAdd(u32 agent, struct Ghost* ghost);
void AvCharDancerRemove(u32 agent);
bool AvCharDancerHas(u32 agent);

// The model file of an effect id (its alternative in the alternate
// territory); 0 for none, and an id past the table is logged.
u32 AvCharEffectModelFile(u32 effect);
// Whether a skill id names a skill (logged when not).
bool AvCharSkillKnown(u32 skill);

// Module start and end: the idle callbacks still waiting run, the
// sequence queue empties, the records go back and the dancers end.
void AvCharActionsInit();
void AvCharActionsShutdown();
