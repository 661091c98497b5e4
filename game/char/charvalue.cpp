// Agent values (received 52): (type, agent, source agent, value). The client
// keeps what it reads itself (appearance values, the level, the pending
// modifiers of the gestures, the controlled character's last hit), then
// hands the value to the agent view's wrapper its type names. Types above
// 66 reach no view.
#include <cstring>

#include "base/rtl/log.h"
#include "game/agent/agent.h"
#include "game/char/charint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace {

// Modifier bit of a type among 23..27.
constexpr u32 IModifierBit(u32 type) {
  return 1u << (type - CHAR_MODIFIER_FIRST);
}

// Hits on the agent (plain and skill hits, early and late).
bool IIsHit(u32 type) {
  return type == 1 || type == 2 || type == 46 || type == 47;
}

void ICallView(const CharMsgAgentValue& m, CharCharacter* record) {
  const AvDriver* av = ICharAv();
  const u32 a = m.agent;
  const u32 src = m.source;
  const u32 v = m.value;
  // Calls an entry of the table when the agent view installed it.
#define AV(name, ...)    \
  do {                   \
    if (av->name)        \
      av->name(__VA_ARGS__); \
  } while (0)
  switch (m.type) {
    case 0:
    case 14:
    case 15:
      AV(AvCharRebuildComposite, a, v);
      break;
    case 1: AV(AvCharQueueAction0, a); break;
    case 2: AV(AvCharQueueAction1, a); break;
    case 3: AV(AvCharQueueAction2, a); break;
    case 4: AV(AvCharQueueAction3, a, src, 0); break;
    case 6: AV(AvCharQueueEffect0, a, v, 1); break;
    case 7: AV(AvCharQueueEffect0, a, v, 0); break;
    case 9: AV(AvCharQueueEffect1, a); break;
    case 11: AV(AvCharSetOverheadMarker, a, v); break;
    case 12: AV(AvCharClearOverheadMarker, a); break;
    case 13: AV(AvCharQueueAction15, a); break;
    case 19: AV(AvCharMarkValueChanged, a); break;
    case 20: AV(AvCharQueueEffect9, a, src, v); break;
    case 21: AV(AvCharQueueEffect9, a, a, v); break;
    case 22: {
      // The pending modifiers choose the gesture: 26, then 27, then 25,
      // else the emote.
      u32 mods[CHAR_MODIFIERS] = {};
      u32 set = 0;
      if (record) {
        std::memcpy(mods, record->modifiers.data(), sizeof(mods));
        set = record->modifierSet;
        record->modifiers.fill(0);
        record->modifierSet = 0;
      }
      if (set & IModifierBit(26))
        AV(AvCharQueueAction7, a, v, mods[26 - CHAR_MODIFIER_FIRST]);
      else if (set & IModifierBit(27))
        AV(AvCharQueueAction8, a, v, mods[27 - CHAR_MODIFIER_FIRST]);
      else if (set & IModifierBit(25))
        AV(AvCharQueueAction6, a, v, mods[25 - CHAR_MODIFIER_FIRST]);
      else
        AV(AvCharQueueAction5, a, v, mods[24 - CHAR_MODIFIER_FIRST],
           mods[23 - CHAR_MODIFIER_FIRST]);
      break;
    }
    case 28: {
      u32 mods[CHAR_MODIFIERS] = {};
      if (record) {
        std::memcpy(mods, record->modifiers.data(), sizeof(mods));
        record->modifiers.fill(0);
        record->modifierSet = 0;
      }
      AV(AvCharQueueAction5, a, v, mods[24 - CHAR_MODIFIER_FIRST],
         mods[23 - CHAR_MODIFIER_FIRST] | 0x10);
      break;
    }
    case 29: AV(AvCharSetGlow, a, v); break;
    case 30: AV(AvCharSetGuildId, a, v); break;
    case 31: AV(AvCharSetGuildIdQuiet, a, v); break;
    case 32:
      AV(AvCharSetStatDrain, a, 1, 0.0f);
      AV(AvCharSetStatCurrent, a, 1, 1.0f);
      break;
    case 35: AV(AvCharQueueEffect19, a, 0.4f); break;
    case 36: AV(AvCharSetLevel, a, v); break;
    case 37: AV(AvCharSetLevelEffect, a, v); break;
    case 38: AV(AvCharQueueEffect7, a, src, v); break;
    case 39: AV(AvCharQueueAction13, a, v); break;
    case 41: AV(AvCharSetStatMax, a, 0, v); break;
    case 42: AV(AvCharSetStatMax, a, 1, v); break;
    case 45:
    case 57:
      AV(AvCharFind, a);
      break;
    case 46: AV(AvCharQueueAction17, a); break;
    case 47: AV(AvCharQueueAction18, a); break;
    case 49: AV(AvCharQueueAction19, a); break;
    case 50: AV(AvCharQueueAction21, a, src, v); break;
    case 54: AV(AvCharQueueEffect13, a, 0, v); break;
    case 58: AV(AvCharQueueAction22, a); break;
    case 59: AV(AvCharQueueAction23, a); break;
    case 60: AV(AvCharQueueAction25, a, src, v); break;
    case 65: AV(AvCharSetTeam, a, v); break;
    case 66: AV(AvCharSetPose, a, v); break;
    default:
      break;
  }
#undef AV
}

}  // namespace

void ICharOnAgentValue(const void* msg) {
  CharMsgAgentValue m;
  std::memcpy(&m, msg, sizeof(m));
  if (!ICharCheckAgent(m.id, m.agent))
    return;
  if ((m.type == 14 || m.type == 15) && m.source >= CHAR_VALUE_SOURCES) {
    LogPrintfAnsi(2, "Character message %u: agent %u value type %u from source %u, dropped",
                  m.id, m.agent, m.type, m.source);
    return;
  }
  CharState* state = ICharGetState();
  CharCharacter* record = ICharFind(m.agent);
  // The client's own bookkeeping first.
  switch (m.type) {
    case 0:
      if (record)
        record->values[0] = m.value;
      break;
    case 14:
    case 15:
      if (record)
        record->values[(m.type == 14 ? 1 : 6) + m.source] = m.value;
      break;
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
      if (record) {
        record->modifiers[m.type - CHAR_MODIFIER_FIRST] = m.value;
        record->modifierSet |= IModifierBit(m.type);
      }
      return;  // modifiers wait for their gesture
    case 36:
    case 37:
      if (record) {
        record->values[CHAR_APPEARANCE_LEVEL] = m.value;
        record->level = m.value;
      }
      break;
    case 48: {
      const UiMsgAgentWord used{m.agent, m.value};
      ICharBroadcast(UI_MSG_SKILL_USED, &used);
      break;
    }
    default:
      break;
  }
  if (IIsHit(m.type) && record) {
    record->hitSource = m.source;
    record->hitSkill = m.type >= 46 ? m.value : 0;
  }
  if (IIsHit(m.type) && m.agent == state->controlled) {
    state->hit = true;
    state->lastHitTime = AgentGetTime();
  }
  if (m.agent == state->controlled)
    ICharControllerOnValue(m.type);
  if (m.type < CHAR_VALUE_TYPES)
    ICallView(m, record);
}
