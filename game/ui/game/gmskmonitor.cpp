// The party skill monitor and the skill warm-up (gmskmonitor.h).
#include "game/ui/game/gmskmonitor.h"

#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framestate.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/controls/gmctlskprogress.h"
#include "game/ui/game/gmchat.h"

namespace gmskmonitor_impl {

constexpr u32 AGENT_MONITOR_STYLES = 128;
constexpr u32 MONITOR_PROGRESS_STYLES = 256;
constexpr u32 WARMUP_PROGRESS_STYLES = 0x1080;
constexpr u32 WARMUP_CHILD_FIRST = 0x1000000;
constexpr u32 WARMUP_CHILD_LAST = 0x1FFFFFE;
constexpr u32 NOTIFY_MAIN = 6;
constexpr u32 NOTIFY_CLICK = 7;
constexpr float MIN_WARMUP_HEIGHT = 20.0f;
constexpr float WARMUP_HEIGHT_RATIO = 0.08f;

struct Monitor {
  u32 frameId = 0;
  u32 selected = 0;
  s32 layer = 0;
};

struct AgentMonitor {
  u32 frameId = 0;
  u32 agent = 0;
  u32 nextWarmup = SKMON_CHILD_WARMUP_FIRST;
  u32 nextFast = SKMON_CHILD_FAST_FIRST;
  s32 layer = 0;
  std::vector<u32> children;  // ids of the progress children, pruned as they go
};

struct Warmup {
  u32 frameId = 0;
  u32 current = WARMUP_CHILD_FIRST;
  s32 layer = 0;
};

// The frame's record, made once: a second creation is a fault.
template <class T>
T* Create(const FrameMsgHeader* hdr) {
  ASSERTMSG(hdr->param && !*hdr->param, "!*hdr.param");
  return FrameProcStateCreate<T>(hdr);
}

u32 Advance(u32 id, u32 first, u32 last) {
  return id >= last ? first : id + 1;
}

// {agent, skill} of a skill message (null for a missing payload).
const u32* Words(const void* msg) {
  return static_cast<const u32*>(msg);
}

// The activation seconds of UI_MSG_SKILL_ACTIVATION_STARTED; a negative or
// non-finite time from outside counts as none.
float Seconds(const void* msg) {
  const float s = reinterpret_cast<const float*>(msg)[2];
  if (!std::isfinite(s) || s < 0) {
    LogPrintfAnsi(1, "skill monitor: activation time %g ignored", double(s));
    return 0;
  }
  return s;
}

void Prune(AgentMonitor* a) {
  std::erase_if(a->children, [&](u32 id) { return !FrameGetChild(a->frameId, id); });
}

// A progress child: the skill, its duration (or none), faded in, timed out.
void AddProgress(AgentMonitor* a, u32 childId, u32 skill, float seconds) {
  const u32 child = FrameCreate(a->frameId, MONITOR_PROGRESS_STYLES, childId, &GmCtlSkProgressProc,
                                nullptr, nullptr);
  if (!child)
    return;
  Prune(a);
  a->children.push_back(childId);
  FrameSendMessage(child, GM_CTL_SK_PROGRESS_MSG_SET_SKILL, FrameMsgValue(skill), nullptr);
  if (seconds != 0)
    FrameSendMessage(child, GM_CTL_SK_PROGRESS_MSG_SET_TIME, &seconds, nullptr);
  else
    FrameSendMessage(child, GM_CTL_SK_PROGRESS_MSG_PULSE_FULL, nullptr, nullptr);
  FrameFadeOpacity(child, 0.0f, 1.0f, SKMON_FADE_SECONDS, FRAME_FADE_FROM_CURRENT);
  FrameSetTimer(a->frameId, childId, seconds + SKMON_SHOW_SECONDS);
  FrameSetLayer(child, ++a->layer);
}

void OnAgentSkill(AgentMonitor* a, u32 msgId, const void* msg) {
  if (!msg)
    return;
  const u32* w = Words(msg);
  if (w[0] != a->agent || !w[1])
    return;
  const u32 skill = w[1];
  switch (msgId) {
    case SKMON_MSG_SKILL_USED:
      AddProgress(a, a->nextFast, skill, 0);
      a->nextFast = Advance(a->nextFast, SKMON_CHILD_FAST_FIRST, SKMON_CHILD_FAST_LAST);
      break;
    case SKMON_MSG_ACTIVATION_STARTED:
      if (FrameGetChild(a->frameId, a->nextWarmup))
        a->nextWarmup = Advance(a->nextWarmup, SKMON_CHILD_WARMUP_FIRST, SKMON_CHILD_WARMUP_LAST);
      AddProgress(a, a->nextWarmup, skill, Seconds(msg));
      break;
    case SKMON_MSG_ACTIVATION_COMPLETED:
    case SKMON_MSG_ACTIVATION_INTERRUPTED:
      if (const u32 child = FrameGetChild(a->frameId, a->nextWarmup)) {
        FrameSendMessage(child,
                         msgId == SKMON_MSG_ACTIVATION_COMPLETED ? GM_CTL_SK_PROGRESS_MSG_PULSE
                                                                 : GM_CTL_SK_PROGRESS_MSG_DONE,
                         nullptr, nullptr);
        a->nextWarmup = Advance(a->nextWarmup, SKMON_CHILD_WARMUP_FIRST, SKMON_CHILD_WARMUP_LAST);
      }
      break;
  }
  // The skills the current target uses go to the help guide's skills seen.
  if (AvSelectGetTarget() == a->agent)
    HelpGuideRecordSkill(skill);
}

bool InRange(u32 id) {
  return (id >= SKMON_CHILD_FAST_FIRST && id <= SKMON_CHILD_FAST_LAST) ||
         (id >= SKMON_CHILD_WARMUP_FIRST && id <= SKMON_CHILD_WARMUP_LAST);
}

void LayoutAgent(AgentMonitor* a, const FrameLayoutMsg* l) {
  const float s = std::fmin(l->width, l->height);
  const float size[2] = {l->width, l->height};
  Prune(a);
  for (u32 id : a->children) {
    const u32 child = FrameGetChild(a->frameId, id);
    if (id >= SKMON_CHILD_FAST_FIRST && id <= SKMON_CHILD_FAST_LAST) {
      const float pos[2] = {s / 2, -s / 2};
      FrameSetRect(child, pos, size);
    } else if (id >= SKMON_CHILD_WARMUP_FIRST && id <= SKMON_CHILD_WARMUP_LAST) {
      const float pos[2] = {0, 0};
      FrameSetRect(child, pos, size);
    }
  }
}

void OnClick(AgentMonitor* a, const FrameNotifyRecord* n) {
  if (n->notifyId != NOTIFY_CLICK || n->param || !InRange(n->childId))
    return;
  if (!GmChatIsInputActive())  // the call key (key action 148) is held
    return;
  const u32 child = FrameGetChild(a->frameId, n->childId);
  if (!child)
    return;
  u32 skill = 0;
  FrameSendMessage(child, GM_CTL_SK_PROGRESS_MSG_GET_SKILL, nullptr, &skill);
  CharCliSendMsg34(a->agent, skill);
}

// ---- the warm-up ----

void OnWarmup(Warmup* w, u32 msgId, const void* msg) {
  if (!msg)
    return;
  const u32* words = Words(msg);
  if (!words[0] || words[0] != CharCliAgentGetControlled())
    return;
  if (msgId == SKMON_MSG_ACTIVATION_STARTED) {
    float seconds = Seconds(msg);
    if (!(seconds >= SKWARMUP_MIN_SECONDS))
      return;
    w->current = Advance(w->current, WARMUP_CHILD_FIRST, WARMUP_CHILD_LAST);
    const u32 child = FrameCreate(w->frameId, WARMUP_PROGRESS_STYLES, w->current,
                                  &GmCtlSkProgressProc, nullptr, nullptr);
    if (!child)
      return;
    FrameSendMessage(child, GM_CTL_SK_PROGRESS_MSG_SET_SKILL, FrameMsgValue(words[1]), nullptr);
    FrameSendMessage(child, GM_CTL_SK_PROGRESS_MSG_SET_TIME, &seconds, nullptr);
    FrameSetLayer(child, ++w->layer);
    FrameFadeOpacity(child, 0.0f, 1.0f, SKMON_FADE_OUT_SECONDS, FRAME_FADE_FROM_CURRENT);
    return;
  }
  const bool done = msgId == SKMON_MSG_ACTIVATION_COMPLETED;
  if (const u32 child = FrameGetChild(w->frameId, w->current)) {
    FrameSendMessage(child, done ? GM_CTL_SK_PROGRESS_MSG_PULSE : GM_CTL_SK_PROGRESS_MSG_DONE,
                     nullptr, nullptr);
    FrameFadeOpacity(child, 1.0f, 0.0f,
                     done ? SKMON_FADE_OUT_SECONDS : SKWARMUP_INTERRUPT_FADE_SECONDS,
                     FRAME_FADE_DESTROY | FRAME_FADE_FROM_CURRENT);
  }
  w->current = Advance(w->current, WARMUP_CHILD_FIRST, WARMUP_CHILD_LAST);
}

u32 GetAgentFrame(Monitor* m, u32 agent) {
  if (!agent)
    return 0;
  if (agent >= SKMON_AGENT_LIMIT) {
    LogPrintfAnsi(1, "skill monitor: agent %u past the agent range, ignored", agent);
    return 0;
  }
  const u32 id = SKMON_CHILD_MONITOR_FIRST + agent;
  if (const u32 existing = FrameGetChild(m->frameId, id))
    return existing;
  unsigned_ptr create = agent;
  const u32 frame =
      FrameCreate(m->frameId, AGENT_MONITOR_STYLES, id, &GmSkMonitorAgentProc, &create, nullptr);
  if (!frame)
    return 0;
  if (agent == m->selected)
    FrameSetLayer(frame, ++m->layer);
  else
    FrameSetOpacity(frame, 0.0f);
  return frame;
}

}  // namespace gmskmonitor_impl

u32 GmSkMonitorGetAgentFrame(u32 monitor, u32 agent) {
  u32 frame = 0;
  FrameSendMessage(monitor, SKMON_MSG_GET_AGENT_FRAME, FrameMsgValue(agent), &frame);
  return frame;
}

u32 GmSkMonitorProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmskmonitor_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      Monitor* m = Create<Monitor>(hdr);
      if (!m)
        return 0;
      const u32 manual = AvSelectGetManual();
      m->selected = manual < SKMON_AGENT_LIMIT ? manual : 0;
      FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
      FrameRegisterMessage(hdr->frameId, SKMON_MSG_AGENT_VIEW_DESTROYED);
      FrameRegisterMessage(hdr->frameId, SKMON_MSG_SELECTION_CHANGED);
      FrameRegisterMessage(hdr->frameId, SKMON_MSG_SKILL_USED);
      FrameRegisterMessage(hdr->frameId, SKMON_MSG_ACTIVATION_STARTED);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<Monitor>(hdr);
      return 0;
    case SKMON_MSG_SELECTION_CHANGED: {
      Monitor* m = FrameProcState<Monitor>(hdr);
      if (!m || !msg)
        return 0;
      const u32 manual = static_cast<const UiMsgAgentSelection*>(msg)->manual;
      if (m->selected)
        if (const u32 old = FrameGetChild(hdr->frameId, SKMON_CHILD_MONITOR_FIRST + m->selected))
          FrameFadeOpacity(old, 1.0f, 0.0f, SKMON_FADE_SECONDS, FRAME_FADE_FROM_CURRENT);
      m->selected = manual < SKMON_AGENT_LIMIT ? manual : 0;
      if (m->selected)
        if (const u32 now = FrameGetChild(hdr->frameId, SKMON_CHILD_MONITOR_FIRST + m->selected)) {
          FrameFadeOpacity(now, 0.0f, 1.0f, SKMON_FADE_SECONDS, FRAME_FADE_FROM_CURRENT);
          FrameSetLayer(now, ++m->layer);
        }
      return 0;
    }
    case SKMON_MSG_AGENT_VIEW_DESTROYED: {
      const u32 agent = u32(reinterpret_cast<unsigned_ptr>(param));
      if (agent && agent < SKMON_AGENT_LIMIT)
        if (const u32 child = FrameGetChild(hdr->frameId, SKMON_CHILD_MONITOR_FIRST + agent))
          FrameDestroy(child);
      return 0;
    }
    case SKMON_MSG_SKILL_USED:
    case SKMON_MSG_ACTIVATION_STARTED:
      if (msg)
        if (Monitor* m = FrameProcState<Monitor>(hdr))
          if (const u32 child = GetAgentFrame(m, Words(msg)[0]))
            FrameSendMessage(child, hdr->msgId, msg, param);
      return 0;
    case SKMON_MSG_GET_AGENT_FRAME:
      if (Monitor* m = FrameProcState<Monitor>(hdr); m && param)
        *static_cast<u32*>(param) = GetAgentFrame(m, FrameMsgValueOf(msg));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmSkMonitorAgentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmskmonitor_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const unsigned_ptr agent =
          msg && *static_cast<unsigned_ptr* const*>(msg) ? **static_cast<unsigned_ptr* const*>(msg)
                                                         : 0;
      ASSERTMSG(agent, "agentId");
      AgentMonitor* a = Create<AgentMonitor>(hdr);
      if (!a)
        return 0;
      a->agent = u32(agent);
      FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
      FrameRegisterMessage(hdr->frameId, SKMON_MSG_ACTIVATION_COMPLETED);
      FrameRegisterMessage(hdr->frameId, SKMON_MSG_SKILL_USED);
      FrameRegisterMessage(hdr->frameId, SKMON_MSG_ACTIVATION_INTERRUPTED);
      FrameRegisterMessage(hdr->frameId, SKMON_MSG_ACTIVATION_STARTED);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<AgentMonitor>(hdr);
      return 0;
    case SKMON_MSG_SKILL_USED:
    case SKMON_MSG_ACTIVATION_STARTED:
    case SKMON_MSG_ACTIVATION_COMPLETED:
    case SKMON_MSG_ACTIVATION_INTERRUPTED:
      if (AgentMonitor* a = FrameProcState<AgentMonitor>(hdr))
        OnAgentSkill(a, hdr->msgId, msg);
      return 0;
    case FRAME_MSG_TIMER:
      if (const auto* t = static_cast<const FrameTimerMsg*>(msg); t && InRange(t->timerId))
        if (const u32 child = FrameGetChild(hdr->frameId, t->timerId))
          FrameFadeOpacity(child, 1.0f, 0.0f, SKMON_FADE_OUT_SECONDS, FRAME_FADE_DESTROY);
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        if (AgentMonitor* a = FrameProcState<AgentMonitor>(hdr)) {
          LayoutAgent(a, l);
          return 0;
        }
      break;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
        if (AgentMonitor* a = FrameProcState<AgentMonitor>(hdr))
          OnClick(a, n);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmSkWarmupProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmskmonitor_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (!Create<Warmup>(hdr))
        return 0;
      FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
      FrameRegisterMessage(hdr->frameId, SKMON_MSG_ACTIVATION_COMPLETED);
      FrameRegisterMessage(hdr->frameId, SKMON_MSG_ACTIVATION_INTERRUPTED);
      FrameRegisterMessage(hdr->frameId, SKMON_MSG_ACTIVATION_STARTED);
      return 0;
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<Warmup>(hdr);
      return 0;
    case SKMON_MSG_ACTIVATION_STARTED:
    case SKMON_MSG_ACTIVATION_COMPLETED:
    case SKMON_MSG_ACTIVATION_INTERRUPTED:
      if (Warmup* w = FrameProcState<Warmup>(hdr))
        OnWarmup(w, hdr->msgId, msg);
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->notifyId == NOTIFY_MAIN && n->childId >= WARMUP_CHILD_FIRST &&
          n->childId <= WARMUP_CHILD_LAST)
        if (const u32 child = FrameGetChild(hdr->frameId, n->childId))
          FrameFadeOpacity(child, 1.0f, 0.0f, SKMON_FADE_OUT_SECONDS,
                           FRAME_FADE_DESTROY | FRAME_FADE_FROM_CURRENT);
      return 0;
    case FRAME_MSG_MEASURE:
      if (const auto* m = static_cast<const FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = m->availWidth;
        m->outDims[1] = std::fmax(std::fmin(WARMUP_HEIGHT_RATIO * m->availWidth, m->availHeight),
                                  MIN_WARMUP_HEIGHT);
        return 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
