// Effects: those lying on agents (buff-target records), those agents
// maintain (buff-source records) and the agents with timed effects. Each
// agent keeps at most CHAR_EFFECTS_PER_AGENT of each; a buff id is unique
// on its agent.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/log.h"
#include "game/char/charint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace {

bool IHasTimed(const std::vector<CharBuffTarget>& effects) {
  return std::any_of(effects.begin(), effects.end(),
                     [](const CharBuffTarget& e) { return e.duration > 0.0f; });
}

// Keeps the agent's place among the agents with timed effects.
void IUpdateTimer(CharState* state, u32 agent) {
  auto& timers = state->effectTimers;
  auto it = std::find(timers.begin(), timers.end(), agent);
  const bool timed = IHasTimed(state->effects[agent]);
  if (timed && it == timers.end())
    timers.push_back(agent);
  else if (!timed && it != timers.end())
    timers.erase(it);
}

void IOnAdd(const CharMsgEffectAdd& m) {
  if (!ICharCheckAgent(m.id, m.agent))
    return;
  if (!std::isfinite(m.duration) || m.duration < 0.0f) {
    LogPrintfAnsi(2, "Character message %u: effect %u duration refused, dropped", m.id, m.buff);
    return;
  }
  CharState* state = ICharGetState();
  std::vector<CharBuffTarget>& effects = state->effects[m.agent];
  auto it = std::find_if(effects.begin(), effects.end(),
                         [&](const CharBuffTarget& e) { return e.buff == m.buff; });
  if (it == effects.end()) {
    if (effects.size() >= CHAR_EFFECTS_PER_AGENT) {
      LogPrintfAnsi(2, "Character message %u: agent %u has %u effects, dropped", m.id, m.agent,
                    CHAR_EFFECTS_PER_AGENT);
      return;
    }
    effects.push_back({});
    it = effects.end() - 1;
  }
  // The server starts the effect on its agent clock; the record keeps the
  // start on ours, which the windows read the time left against.
  *it = CharBuffTarget{m.skill, m.level, m.buff, m.source, m.duration,
                       AgentTimeFromServer(m.start)};
  IUpdateTimer(state, m.agent);
  const UiMsgEffectAdded added{m.agent, &*it};
  ICharBroadcast(UI_MSG_AGENT_EFFECT_ADDED, &added);
  if (m.duration > 0.0f) {
    const UiMsgAgent timer{m.agent};
    ICharBroadcast(UI_MSG_AGENT_EFFECT_TIMER, &timer);
  }
}

void IOnRemove(u32 msgId, u32 agent, u32 buff) {
  if (!ICharCheckAgent(msgId, agent))
    return;
  CharState* state = ICharGetState();
  auto found = state->effects.find(agent);
  if (found == state->effects.end())
    return;
  std::vector<CharBuffTarget>& effects = found->second;
  auto it = std::find_if(effects.begin(), effects.end(),
                         [&](const CharBuffTarget& e) { return e.buff == buff; });
  if (it == effects.end())
    return;
  const bool timed = it->duration > 0.0f;
  effects.erase(it);
  IUpdateTimer(state, agent);
  if (effects.empty())
    state->effects.erase(found);
  const UiMsgValue removed{buff};
  ICharBroadcast(UI_MSG_EFFECT_REMOVED, &removed);
  if (timed) {
    const UiMsgAgent timer{agent};
    ICharBroadcast(UI_MSG_AGENT_EFFECT_TIMER, &timer);
  }
}

void IOnExtend(const CharMsgEffectExtend& m) {
  if (!std::isfinite(m.duration) || m.duration < 0.0f)
    return;
  CharState* state = ICharGetState();
  for (auto& [agent, effects] : state->effects)
    for (CharBuffTarget& e : effects)
      if (e.buff == m.buff) {
        e.level = m.level;
        e.duration = m.duration;
        IUpdateTimer(state, agent);
        const UiMsgEffectExtended msg{m.buff, m.level, m.duration};
        ICharBroadcast(UI_MSG_EFFECT_EXTENDED, &msg);
        return;
      }
}

void IOnUpkeep(const CharMsgUpkeep& m) {
  if (!ICharCheckAgent(m.id, m.agent) || m.op > 1)
    return;
  CharState* state = ICharGetState();
  std::vector<CharBuffSource>& upkeeps = state->upkeeps[m.agent];
  auto it = std::find_if(upkeeps.begin(), upkeeps.end(),
                         [&](const CharBuffSource& u) { return u.buff == m.buff; });
  if (m.op == 0) {
    if (it == upkeeps.end())
      return;
    upkeeps.erase(it);
    const UiMsgAgentWord removed{m.agent, m.buff};
    ICharBroadcast(UI_MSG_AGENT_UPKEEP_REMOVED, &removed);
    return;
  }
  if (it == upkeeps.end()) {
    if (upkeeps.size() >= CHAR_EFFECTS_PER_AGENT) {
      LogPrintfAnsi(2, "Character message %u: agent %u maintains %u effects, dropped", m.id,
                    m.agent, CHAR_EFFECTS_PER_AGENT);
      return;
    }
    upkeeps.push_back({});
    it = upkeeps.end() - 1;
  }
  *it = CharBuffSource{m.skill, m.word, m.buff, m.target};
  const UiMsgUpkeepAdded added{m.agent, &*it};
  ICharBroadcast(UI_MSG_AGENT_UPKEEP_ADDED, &added);
}

}  // namespace

void ICharOnEffectRow(u32 id, const void* msg) {
  switch (id) {
    case CHARMSG_EFFECT_ADD:
      IOnAdd(GameMsgCopy<CharMsgEffectAdd>(msg));
      break;
    case CHARMSG_EFFECT_REMOVE: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      IOnRemove(id, m.value1, m.value2);
      break;
    }
    case CHARMSG_EFFECT_EXTEND:
      IOnExtend(GameMsgCopy<CharMsgEffectExtend>(msg));
      break;
    case CHARMSG_UPKEEP:
      IOnUpkeep(GameMsgCopy<CharMsgUpkeep>(msg));
      break;
    default:
      break;
  }
}

void CharCliBuffEnum(u32 agent, CharBuffSourceProc callback) {
  const CharState* state = ICharGetState();
  auto it = state->upkeeps.find(agent);
  if (it == state->upkeeps.end())
    return;
  // A copy: the callback may send requests that change nothing here, but
  // keep the walk safe all the same.
  const std::vector<CharBuffSource> records = it->second;
  for (const CharBuffSource& record : records)
    callback(&record);
}

void CharCliBuffEnumTargets(u32 agent, CharBuffTargetProc callback) {
  const CharState* state = ICharGetState();
  auto it = state->effects.find(agent);
  if (it == state->effects.end())
    return;
  const std::vector<CharBuffTarget> records = it->second;
  for (const CharBuffTarget& record : records)
    callback(&record);
}

void CharCliCancelBuff(u32 buff) {
  const GameMsgWord msg{CHARMSG_SEND_CANCEL_BUFF, buff};
  ICharSend(sizeof(msg), &msg);
}

u32 CharCliEffectFindTimer(u32 agent) {
  const auto& timers = ICharGetState()->effectTimers;
  auto it = std::find(timers.begin(), timers.end(), agent);
  return it == timers.end() ? 0 : u32(it - timers.begin()) + 1;
}
