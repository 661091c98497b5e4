// Rows that only the agent view shows: a character's attack speed, the
// flight of a projectile and its hit, a transform into a monster class, a
// voice, and the mannequins the map sets up. Each is checked here, where it
// enters, and then handed to the agent view through its driver; the view's
// entries that need the agent's view are called only once the view is made.
#include <cmath>
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "game/char/charint.h"
#include "game/const/schema/consttables.h"
#include "net/gamemsg/charmsg.h"

namespace {

// What a finite time or rate from the server may be at most (ours): longer
// flights and attack intervals are a mistake of the sender.
constexpr float SHOW_SECONDS_MAX = 60.0f;
// The largest file id a sound name can carry.
constexpr u64 SHOW_FILE_ID_MAX = u64(65280) * 65280;
// The voice flags a server may set: lip-sync (0x10000) and the sound's own
// low bits; the view keeps its bits 0x40 and 0x2000 for itself.
constexpr u32 SHOW_VOICE_FLAGS = 0x10000 | 0x3F;

// A character the client knows, or null (logged).
const CharCharacter* ICharacter(u32 msgId, u32 agent) {
  const CharCharacter* record = agent && AgentExists(agent) ? ICharFind(agent) : nullptr;
  if (!record)
    LogPrintfAnsi(2, "Character message %u: agent %u is no character on the map, dropped", msgId,
                  agent);
  return record;
}

// A character whose view exists, or null (logged).
const CharCharacter* IShown(u32 msgId, u32 agent) {
  const CharCharacter* record = ICharacter(msgId, agent);
  if (record && !record->viewMade) {
    LogPrintfAnsi(2, "Character message %u: agent %u has no view yet, dropped", msgId, agent);
    return nullptr;
  }
  return record;
}

bool ISeconds(float value, bool zeroAllowed) {
  return std::isfinite(value) && value <= SHOW_SECONDS_MAX &&
         (zeroAllowed ? value >= 0.0f : value > 0.0f);
}

void IOnAttackSpeed(const CharMsgAttackSpeed& m) {
  if (!ISeconds(m.interval, false) || !ISeconds(m.modifier, false)) {
    LogPrintfAnsi(2, "Character message %u: attack interval %g, modifier %g refused", m.id,
                  double(m.interval), double(m.modifier));
    return;
  }
  if (IShown(m.id, m.agent) && ICharAv()->AvCharSetAttackSpeed)
    ICharAv()->AvCharSetAttackSpeed(m.agent, m.interval, m.modifier);
}

void IOnProjectile(const CharMsgProjectile& m) {
  if (!ISeconds(m.seconds, true) || m.effect >= EFFECTS || !std::isfinite(m.target.x) ||
      !std::isfinite(m.target.y)) {
    LogPrintfAnsi(2, "Character message %u: flight of %g s, effect %u refused", m.id,
                  double(m.seconds), m.effect);
    return;
  }
  if (ICharacter(m.id, m.agent) && ICharAv()->AvCharQueueAction11)
    ICharAv()->AvCharQueueAction11(m.agent, m.key, m.seconds, m.effect, m.target.x, m.target.y,
                                   m.target.plane);
}

void IOnProjectileHit(const GameMsgThreeWords& m) {
  if (ICharacter(m.id, m.value1) && ICharAv()->AvCharQueueAction12)
    ICharAv()->AvCharQueueAction12(m.value1, m.value2, m.value3);
}

void IOnTransform(const GameMsgTwoWords& m) {
  const CharState* state = ICharGetState();
  if (m.value2 && !state->classes.count(m.value2)) {
    LogPrintfAnsi(2, "Character message %u: class %08x is no monster class the client knows",
                  m.id, m.value2);
    return;
  }
  if (!IShown(m.id, m.value1))
    return;
  if (m.value2 && ICharAv()->AvCharSetTransform)
    ICharAv()->AvCharSetTransform(m.value1, m.value2);
  else if (!m.value2 && ICharAv()->AvCharClearTransform)
    ICharAv()->AvCharClearTransform(m.value1);
}

void IOnVoice(const GameMsgThreeWords& m) {
  if (!m.value2 || m.value2 > SHOW_FILE_ID_MAX || (m.value3 & ~SHOW_VOICE_FLAGS)) {
    LogPrintfAnsi(2, "Character message %u: sound file %u with flags %08x refused", m.id,
                  m.value2, m.value3);
    return;
  }
  if (!ICharacter(m.id, m.value1) || !ICharAv()->AvCharPlayVoice)
    return;
  char16_t name[3];
  FileIdToName(m.value2, name);
  ICharAv()->AvCharPlayVoice(m.value1, name, m.value3);
}

void IOnMannequin(const CharMsgMannequin& m) {
  const bool finite = std::isfinite(m.position[0]) && std::isfinite(m.position[1]) &&
                      std::isfinite(m.height) && std::isfinite(m.facing[0]) &&
                      std::isfinite(m.facing[1]);
  if (m.number >= CHAR_MANNEQUINS || m.op > 1 || m.count > CHARMSG_MANNEQUIN_ITEMS ||
      (m.op == 1 && !finite)) {
    LogPrintfAnsi(2, "Character message %u: mannequin %u (operation %u, %u items) refused", m.id,
                  m.number, m.op, m.count);
    return;
  }
  const AvDriver* av = ICharAv();
  if (m.op == 0) {
    if (av->AvMannequinDestroy)
      av->AvMannequinDestroy(m.number);
    return;
  }
  // A zero facing turns the figure toward +x.
  float facing[2] = {m.facing[0], m.facing[1]};
  const float length = std::sqrt(facing[0] * facing[0] + facing[1] * facing[1]);
  if (length > 0.0f && std::isfinite(length)) {
    facing[0] /= length;
    facing[1] /= length;
  } else {
    facing[0] = 1.0f;
    facing[1] = 0.0f;
  }
  const float position[3] = {m.position[0], m.position[1], m.height};
  if (av->AvMannequinSetPlacement)
    av->AvMannequinSetPlacement(m.number, position, facing);
  u32 ids[CHARMSG_MANNEQUIN_ITEMS], colours[CHARMSG_MANNEQUIN_ITEMS],
      variants[CHARMSG_MANNEQUIN_ITEMS];
  for (u32 i = 0; i < m.count; ++i) {
    ids[i] = m.item[i].composite;
    colours[i] = m.item[i].colour;
    variants[i] = m.item[i].variant;
  }
  if (av->AvMannequinCreate)
    av->AvMannequinCreate(m.number, m.appearance, m.count, ids, colours, variants);
}

}  // namespace

void ICharOnShowRow(u32 id, const void* msg) {
  switch (id) {
    case CHARMSG_ATTACK_SPEED:
      IOnAttackSpeed(GameMsgCopy<CharMsgAttackSpeed>(msg));
      break;
    case CHARMSG_PROJECTILE:
      IOnProjectile(GameMsgCopy<CharMsgProjectile>(msg));
      break;
    case CHARMSG_PROJECTILE_HIT:
      IOnProjectileHit(GameMsgCopy<GameMsgThreeWords>(msg));
      break;
    case CHARMSG_TRANSFORM:
      IOnTransform(GameMsgCopy<GameMsgTwoWords>(msg));
      break;
    case CHARMSG_VOICE:
      IOnVoice(GameMsgCopy<GameMsgThreeWords>(msg));
      break;
    case CHARMSG_MANNEQUIN:
      IOnMannequin(GameMsgCopy<CharMsgMannequin>(msg));
      break;
    default:
      break;
  }
}
