// Skills: the skill bars of the controlled character and the heroes (hot
// keys, recharges on the agent clock, adrenaline, the active key), the
// owned skills, and the requests that use and arrange them.
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/agent/agent.h"
#include "game/char/charint.h"
#include "game/const/const.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace {

constexpr float ADRENALINE_TIMER = 25.0f;

bool ICheckKey(u32 msgId, u32 hotKey) {
  if (hotKey < CHAR_SKILLBAR_KEYS)
    return true;
  LogPrintfAnsi(2, "Character message %u: hot key %u out of range, dropped", msgId, hotKey);
  return false;
}

bool ICheckSkill(u32 msgId, u32 skill) {
  if (skill < SKILLS)
    return true;
  LogPrintfAnsi(2, "Character message %u: skill %u out of range, dropped", msgId, skill);
  return false;
}

const CharSkillbar* IFindBar(u32 agent) {
  const CharState* state = ICharGetState();
  auto it = state->skillbars.find(agent);
  return it == state->skillbars.end() ? nullptr : &it->second;
}

const CharHotKey* IFindKey(u32 agent, u32 hotKey) {
  ASSERT(hotKey < CHAR_SKILLBAR_KEYS);
  const CharSkillbar* bar = IFindBar(agent);
  return bar && hotKey < CHAR_SKILLBAR_KEYS ? &bar->keys[hotKey] : nullptr;
}

void IRaiseKey(u32 msgId, u32 agent, const CharHotKey& key, u32 flag) {
  const UiMsgSkillbarKey msg{agent, key.skill, key.copy, flag};
  ICharBroadcast(msgId, &msg);
}

void IOnSkillbar(const CharMsgSkillbar& m) {
  if (!ICharCheckAgent(m.id, m.agent) || m.count > CHAR_SKILLBAR_KEYS)
    return;
  for (u32 i = 0; i < m.count; ++i)
    if (!ICheckSkill(m.id, m.key[i].skill))
      return;
  CharState* state = ICharGetState();
  CharSkillbar& bar = state->skillbars[m.agent];
  for (u32 i = 0; i < CHAR_SKILLBAR_KEYS; ++i) {
    bar.keys[i].skill = i < m.count ? m.key[i].skill : 0;
    bar.keys[i].copy = i < m.count ? m.key[i].copy : 0;
    bar.keys[i].pending = 0;
  }
  const UiMsgAgent changed{m.agent};
  ICharBroadcast(UI_MSG_SKILLBAR_CHANGED, &changed);
  if (m.agent == state->controlled && !state->iconsPreloaded) {
    state->iconsPreloaded = true;
    u32 icons[CHAR_SKILLBAR_KEYS];
    u32 count = 0;
    for (const CharHotKey& key : bar.keys)
      if (key.skill)
        icons[count++] = ConstSkillGetData(key.skill)->icon;
    const UiMsgSkillIcons msg{count, icons};
    ICharBroadcast(UI_MSG_PRELOAD_SKILL_ICONS, &msg);
  }
}

void IOnSlot(const CharMsgSkillbarSlot& m) {
  if (!ICharCheckAgent(m.id, m.agent) || !ICheckKey(m.id, m.hotKey))
    return;
  CharHotKey& key = ICharGetState()->skillbars[m.agent].keys[m.hotKey];
  key.rechargeStart = AgentGetTime();
  key.rechargeMs = m.rechargeMs;
  const u32 oldAdrenaline = key.adrenaline;
  key.adrenaline = m.adrenaline;
  if (m.adrenaline > oldAdrenaline) {
    const UiMsgAgentFloat timer{m.agent, ADRENALINE_TIMER};
    ICharBroadcast(UI_MSG_SKILLBAR_ADRENALINE_TIMER, &timer);
  }
  if (m.adrenaline != oldAdrenaline) {
    const UiMsgAgent charge{m.agent};
    ICharBroadcast(UI_MSG_SKILLBAR_CHARGE_CHANGED, &charge);
  }
  if (m.flag != key.flag) {
    key.flag = m.flag;
    const UiMsgSlotFlag flag{m.agent, m.hotKey, m.flag};
    ICharBroadcast(UI_MSG_SKILLBAR_SLOT_FLAG_CHANGED, &flag);
  }
  if (m.pending != key.pending) {
    key.pending = m.pending;
    IRaiseKey(UI_MSG_SKILLBAR_PENDING_CHANGED, m.agent, key, m.pending);
  }
}

void IOnActive(const CharMsgSkillActive& m) {
  if (!ICharCheckAgent(m.id, m.agent) ||
      (m.hotKey != CHAR_HOTKEY_NONE && !ICheckKey(m.id, m.hotKey)))
    return;
  CharSkillbar& bar = ICharGetState()->skillbars[m.agent];
  if (bar.active != CHAR_HOTKEY_NONE && bar.active != m.hotKey)
    IRaiseKey(UI_MSG_SKILLBAR_ACTIVE_CHANGED, m.agent, bar.keys[bar.active], 0);
  const u32 old = bar.active;
  bar.active = m.hotKey;
  if (m.hotKey == CHAR_HOTKEY_NONE || m.hotKey == old)
    return;
  IRaiseKey(UI_MSG_SKILLBAR_ACTIVE_CHANGED, m.agent, bar.keys[m.hotKey], 1);
  if (ICharAv()->AvCharQueueAction24)
    ICharAv()->AvCharQueueAction24(m.agent, float(m.ms) / 1000.0f);
}

void IOnRecharge(const CharMsgSkillActive& m) {
  if (!ICharCheckAgent(m.id, m.agent) || !ICheckKey(m.id, m.hotKey))
    return;
  CharHotKey& key = ICharGetState()->skillbars[m.agent].keys[m.hotKey];
  key.rechargeStart = AgentGetTime();
  key.rechargeMs = m.ms;
  const float seconds = float(m.ms) / 1000.0f;
  const UiMsgSkillbarRecharge msg{m.agent, key.skill, key.copy, seconds, seconds};
  ICharBroadcast(UI_MSG_SKILLBAR_RECHARGE_STARTED, &msg);
}

void IOnOwned(const CharMsgSkillsOwned& m) {
  if (m.mode > 2 || m.count > CHARMSG_OWNED_SKILLS_MAX) {
    LogPrintfAnsi(2, "Character message %u: owned skills mode %u, dropped", m.id, m.mode);
    return;
  }
  for (u32 i = 0; i < m.count; ++i)
    if (!m.item[i].skill || !ICheckSkill(m.id, m.item[i].skill))
      return;
  CharState* state = ICharGetState();
  if (m.mode == 0) {
    state->ownedSkills.clear();
    ICharBroadcast(UI_MSG_SKILLS_OWNED_RESET, nullptr);
  }
  for (u32 i = 0; i < m.count; ++i) {
    const UiMsgSkillCopies msg{m.item[i].skill, m.item[i].copies};
    if (m.mode == 2) {
      state->ownedSkills.erase(m.item[i].skill);
      ICharBroadcast(UI_MSG_SKILL_OWNED_REMOVED, &msg);
    } else {
      state->ownedSkills[m.item[i].skill] = m.item[i].copies;
      if (m.mode == 1)
        ICharBroadcast(UI_MSG_SKILL_OWNED_ADDED, &msg);
    }
  }
}

bool IOnGameMap() {
  return ICharGetState()->mapKind == CHAR_MAP_GAME;
}

void ISendUse(u32 agent, u32 hotKey, u32 target, u32 flag) {
  const CharMsgSkillUse msg{CHARMSG_SEND_SKILL_USE, agent, hotKey, target, flag};
  ICharSend(sizeof(msg), &msg);
}

void ISendCancel(u32 agent, u32 hotKey) {
  const GameMsgTwoWords msg{CHARMSG_SEND_SKILL_CANCEL, agent, hotKey};
  ICharSend(sizeof(msg), &msg);
}

// The capture offer opens (kind 1) or ends (0); a captured skill waits for
// a hot key (2). Skills of no skill id are left out; an offer left empty,
// or a kind of no meaning, is dropped.
void IOnSkillOffer(const CharMsgSkillOffer& m) {
  if (m.kind == CHARMSG_SKILL_OFFER_CLOSED) {
    ICharBroadcast(UI_MSG_SKILL_CAPTURE_CLOSED, nullptr);
    return;
  }
  u32 skills[CHARMSG_SKILLBAR_KEYS];
  u32 count = 0;
  for (u32 i = 0; i < m.count && i < CHARMSG_SKILLBAR_KEYS; ++i)
    if (m.skill[i] && ICheckSkill(m.id, m.skill[i]))
      skills[count++] = m.skill[i];
  if (!count) {
    LogPrintfAnsi(2, "Character message %u: offer of kind %u without a skill, dropped", m.id,
                  m.kind);
    return;
  }
  if (m.kind == CHARMSG_SKILL_OFFER_CAPTURE) {
    const UiMsgSkillCaptureOffer offer{0, nullptr, count, skills};
    ICharBroadcast(UI_MSG_SKILL_CAPTURE_OFFER, &offer);
  } else if (m.kind == CHARMSG_SKILL_OFFER_PLACE) {
    const u32 place[3] = {skills[0], 0, 1};
    ICharBroadcast(UI_MSG_SKILL_PLACE_OFFER, place);
  } else {
    LogPrintfAnsi(2, "Character message %u: offer of kind %u, dropped", m.id, m.kind);
  }
}

}  // namespace

void ICharOnSkillRow(u32 id, const void* msg) {
  switch (id) {
    case CHARMSG_SKILLBAR:
      IOnSkillbar(GameMsgCopy<CharMsgSkillbar>(msg));
      break;
    case CHARMSG_SKILLBAR_SLOT:
      IOnSlot(GameMsgCopy<CharMsgSkillbarSlot>(msg));
      break;
    case CHARMSG_SKILL_ACTIVE:
      IOnActive(GameMsgCopy<CharMsgSkillActive>(msg));
      break;
    case CHARMSG_SKILL_RECHARGE:
      IOnRecharge(GameMsgCopy<CharMsgSkillActive>(msg));
      break;
    case CHARMSG_SKILLS_OWNED:
      IOnOwned(GameMsgCopy<CharMsgSkillsOwned>(msg));
      break;
    case CHARMSG_SKILL_OFFER:
      IOnSkillOffer(GameMsgCopy<CharMsgSkillOffer>(msg));
      break;
    default:
      break;
  }
}

// ---- getters ----

void CharCliSkillBarGetSlot(u32 agent, u32 hotKey, u32* skill, u32* copy) {
  const CharHotKey* key = IFindKey(agent, hotKey);
  *skill = key ? key->skill : 0;
  *copy = key ? key->copy : 0;
}

u32 CharCliSkillBarGetSlotData(u32 agent, u32 hotKey) {
  const CharHotKey* key = IFindKey(agent, hotKey);
  return key ? key->adrenaline : 0;
}

bool CharCliSkillBarTestSlotFlag(u32 agent, u32 hotKey) {
  const CharHotKey* key = IFindKey(agent, hotKey);
  return key && key->flag;
}

bool CharCliSkillBarIsSlotPending(u32 agent, u32 hotKey) {
  const CharHotKey* key = IFindKey(agent, hotKey);
  return key && key->pending;
}

bool CharCliSkillBarIsActiveSlot(u32 agent, u32 hotKey) {
  const CharSkillbar* bar = IFindBar(agent);
  return bar && bar->active == hotKey;
}

u32 CharCliSkillBarGetRechargeMs(u32 agent, u32 hotKey) {
  const CharHotKey* key = IFindKey(agent, hotKey);
  if (!key)
    return 0;
  if (key->rechargeMs >= CHAR_RECHARGE_DISABLED)
    return CHAR_RECHARGE_DISABLED;
  const s32 left = static_cast<s32>(key->rechargeStart + key->rechargeMs - AgentGetTime());
  return left > 0 ? u32(left) : 0;
}

u32 CharCliSkillGetOwnedCopies(u32 skill) {
  const CharState* state = ICharGetState();
  auto it = state->ownedSkills.find(skill);
  return it == state->ownedSkills.end() ? 0 : it->second;
}

u32 CharCliSkillEnumOwned(u32* iterator, u32* skill, u32* copies) {
  // Skills in ascending order, so a window lists them the same way each time.
  const CharState* state = ICharGetState();
  u32 next = SKILLS;
  for (const auto& [id, count] : state->ownedSkills)
    if (id >= *iterator && id < next)
      next = id;
  if (next == SKILLS)
    return 0;
  *skill = next;
  *copies = state->ownedSkills.at(next);
  *iterator = next + 1;
  return 1;
}

bool CharCliSkillTargetIsValid(u32 targetType, u32 agent) {
  if (targetType == CHAR_TARGET_NONE)
    return true;
  const u32 self = ICharGetState()->controlled;
  const CharCharacter* record = agent && AgentExists(agent) ? ICharFind(agent) : nullptr;
  if (!self || !record)
    return false;
  const bool dead = record->state & CHAR_STATUS_DEAD;
  const bool hostile = record->allegiance == CHAR_ALLEGIANCE_HOSTILE;
  switch (targetType) {
    case CHAR_TARGET_SELF:
      return agent == self && !dead;
    case CHAR_TARGET_ALLY:
      return !dead && !hostile;
    case CHAR_TARGET_OTHER_ALLY:
      return agent != self && !dead && !hostile;
    case CHAR_TARGET_FOE:
      return !dead && hostile;
    case CHAR_TARGET_OTHER:
      return agent != self && !dead;
    case CHAR_TARGET_DEAD_ALLY:
      return dead && !hostile;
    default:
      return false;
  }
}

// ---- requests ----

void CharCliSkillBarSetSlot(u32 agent, u32 hotKey, u32 skill, u32 copy) {
  ASSERT(hotKey < CHAR_SKILLBAR_KEYS && skill < SKILLS);
  CharHotKey& key = ICharGetState()->skillbars[agent].keys[hotKey];
  if (!key.pending) {
    key.pending = 1;
    const UiMsgSkillbarKey msg{agent, skill, copy, 1};
    ICharBroadcast(UI_MSG_SKILLBAR_PENDING_CHANGED, &msg);
  }
  const CharMsgSkillbarSet msg{CHARMSG_SEND_SKILLBAR_SET, agent, hotKey, skill, copy};
  ICharSend(sizeof(msg), &msg);
}

void CharCliSkillBarSwap(u32 agent, u32 hotKeyA, u32 hotKeyB) {
  ASSERT(hotKeyA < CHAR_SKILLBAR_KEYS && hotKeyB < CHAR_SKILLBAR_KEYS);
  const GameMsgThreeWords msg{CHARMSG_SEND_SKILLBAR_SWAP, agent, hotKeyA, hotKeyB};
  ICharSend(sizeof(msg), &msg);
}

void CharCliSkillBarLoad(u32 agent, u32 count, const u32* skills) {
  CharState* state = ICharGetState();
  const auto it = state->skillbars.find(agent);
  if (state->mapKind != CHAR_MAP_OUTPOST || it == state->skillbars.end())
    return;
  ASSERT(count <= CHAR_SKILLBAR_KEYS && (count == 0 || skills));
  CharSkillbar& bar = it->second;
  CharMsgSkillbarLoad msg{};
  msg.id = CHARMSG_SEND_SKILLBAR_LOAD;
  msg.agent = agent;
  msg.count = count;
  for (u32 i = 0; i < CHAR_SKILLBAR_KEYS; ++i) {
    const u32 skill = i < count ? skills[i] : 0;
    ASSERT(skill < SKILLS);
    bar.keys[i].skill = skill;
    bar.keys[i].copy = 0;
    if (i < count)
      msg.skill[i] = skill;
  }
  const UiMsgAgent changed{agent};
  ICharBroadcast(UI_MSG_SKILLBAR_CHANGED, &changed);
  ICharSend(sizeof(msg), &msg);
}

void CharCliSkillBarSetSkill(u32 agent, u32 hotKey, u32 target) {
  ASSERT(hotKey < CHAR_SKILLBAR_KEYS);
  ISendUse(agent, hotKey, target, 0);
}

void CharCliSkillBarClearSkill(u32 agent, u32 hotKey) {
  ASSERT(hotKey < CHAR_SKILLBAR_KEYS);
  ISendCancel(agent, hotKey);
}

void CharCliSkillOrderUse(u32 agent, u32 hotKey, u32 target) {
  ASSERT(hotKey < CHAR_SKILLBAR_KEYS);
  if (IOnGameMap())
    ISendUse(agent, hotKey, target, 0);
}

void CharCliSkillOrderCancel(u32 agent, u32 hotKey) {
  ASSERT(hotKey < CHAR_SKILLBAR_KEYS);
  if (IOnGameMap())
    ISendCancel(agent, hotKey);
}

void CharCliSkillUse(u32 agent, u32 hotKey, u32 target, u32 flag) {
  ASSERT(hotKey < CHAR_SKILLBAR_KEYS);
  if (!IOnGameMap())
    return;
  const CharHotKey* key = IFindKey(agent, hotKey);
  if (!key || !key->skill || CharCliSkillBarGetRechargeMs(agent, hotKey) != 0)
    return;
  if (!CharCliSkillTargetIsValid(ConstSkillGetData(key->skill)->targetType, target))
    return;
  ISendUse(agent, hotKey, target, flag);
}

void CharCliHeroUseSkill(u32 heroAgent, u32 hotKey, u32 target) {
  ASSERT(hotKey < CHAR_SKILLBAR_KEYS);
  const CharMsgHeroUseSkill msg{CHARMSG_SEND_HERO_USE_SKILL, heroAgent, hotKey, target};
  ICharSend(sizeof(msg), &msg);
}

// ---- skill offers ----

void CharCliSkillCaptureSelect(u32 skill) {
  ASSERT(skill < SKILLS);
  const GameMsgWord msg{CHARMSG_SEND_CAPTURE_SELECT, skill};
  ICharSend(sizeof(msg), &msg);
}

void CharCliSkillCaptureCancel() {
  const GameMsgEmpty msg{CHARMSG_SEND_CAPTURE_CANCEL};
  ICharSend(sizeof(msg), &msg);
}

void CharCliSkillPlaceSelect(u32 hotKey) {
  ASSERT(hotKey < CHAR_SKILLBAR_KEYS || hotKey == CHAR_SKILL_PLACE_NONE);
  const GameMsgWord msg{CHARMSG_SEND_SKILL_PLACE, hotKey};
  ICharSend(sizeof(msg), &msg);
}
