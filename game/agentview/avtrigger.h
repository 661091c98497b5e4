// Timed triggers of the agent view and the pools of character action and
// effect records. A trigger fires at a time of the agent-view clock: one
// addressed to an agent goes to that agent's view (OnAgentEvent), others
// run their callback. They wait in a binary heap whose exact moves decide
// the order of equal times (A, B, C, D queued with one time fire A, B, D,
// C). A receiver may cancel the trigger it is called with; it is freed
// once, after the delivery. Triggers and records come from block pools.
#pragma once

#include "base/rtl/list.h"
#include "base/rtl/types.h"

namespace IAgentView {

class CTrigger;
using TriggerCallback = void (*)(CTrigger* trigger);
using AvIdleCallback = void (*)();

struct ActionChar;

// An effect queued on a character view: what happens to the character,
// shown when the action it waits for (if any) reaches its moment.
struct EffectChar {
  u32 code = 0;
  u32 agent = 0;  // the view whose effect queue holds it; 0 the global view
  ActionChar* action = nullptr;
  TLink queueLink;
  TLink effectLink;  // in the action's effect list
  u32 params[6] = {};
};

// An action queued on a character view (or an idle callback on the
// sequence queue alone).
struct ActionChar {
  u32 code = 0;
  u32 agent = 0;
  float time = 0;  // the agent-view clock when queued
  TLink queueLink;
  TLink sequenceLink;
  TLink triggerLink;  // parked in a trigger's list
  TList<EffectChar> effects{LINK_OFFSET(EffectChar, effectLink)};
  u32 params[6] = {};
  AvIdleCallback callback = nullptr;  // ACTION_IDLE_CALLBACK
};

class CTrigger {
 public:
  u32 GetType() const { return m_type; }
  u32 ParamA() const { return m_paramA; }
  u32 ParamB() const { return m_paramB; }
  u32 Agent() const { return m_agent; }
  float FireTime() const { return m_fireTime; }
  bool Fired() const { return m_fired != 0; }

  s32 m_heapIndex = -1;  // -1 while not queued
  float m_fireTime = 0;
  TLink m_ownerLink;     // in an owner's list of triggers
  u32 m_agent = 0;
  u32 m_fired = 0;
  u32 m_type = 0;
  TriggerCallback m_callback = nullptr;
  u32 m_paramA = 0;
  u32 m_paramB = 0;
  // The actions parked under the trigger.
  TList<ActionChar> m_attached{LINK_OFFSET(ActionChar, triggerLink)};
  void AttachAction(ActionChar* action) { m_attached.LinkTail(action); }
  bool m_delivering = false;
  bool m_cancelled = false;
};

}  // namespace IAgentView

IAgentView::CTrigger* AvTriggerCreate(u32 type, float delay, u32 paramA, u32 paramB, u32 agent);
IAgentView::CTrigger* AvTriggerCreateCallback(u32 type, float delay, u32 paramA, u32 paramB,
                                              IAgentView::TriggerCallback callback);
void AvTriggerFire(IAgentView::CTrigger* trigger);
void AvTriggerCancel(IAgentView::CTrigger* trigger);
u32 AvTriggerQueued();

void IAvTriggerAdvance(double seconds);
void IAvTriggerReset();
void IAvTriggerShutdown();

IAgentView::ActionChar* AvActionCharAlloc();
void AvActionCharFree(IAgentView::ActionChar* record);
IAgentView::EffectChar* AvEffectCharAlloc();
void AvEffectCharFree(IAgentView::EffectChar* record);
void IAvCharPoolsShutdown();
