// Heroes, pets and flags: the player's hero pool (received 74), the heroes
// in the party with their behaviour, target and flag (75), the party's flag
// (76) and pets (77); the requests that add, dismiss, target and flag them.
#include <cmath>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/char/charint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace {

constexpr float NO_FLAG = std::numeric_limits<float>::infinity();
constexpr u32 PETS_MAX = 64;

bool ICheckHero(u32 msgId, u32 hero) {
  if (hero >= CHAR_HERO_FIRST && hero <= CHAR_HERO_LAST)
    return true;
  LogPrintfAnsi(2, "Character message %u: hero %u out of range, dropped", msgId, hero);
  return false;
}

CharHeroes& IHeroes() {
  return ICharGetState()->heroes;
}

CharHeroData* IFindData(u32 hero) {
  for (CharHeroData& data : IHeroes().data)
    if (data.hero == hero)
      return &data;
  return nullptr;
}

CharActiveHero* IFindActive(u32 hero) {
  for (CharActiveHero& active : IHeroes().active)
    if (active.hero == hero)
      return &active;
  return nullptr;
}

CharPet* IFindPet(u32 agent) {
  for (CharPet& pet : IHeroes().pets)
    if (pet.agent == agent)
      return &pet;
  return nullptr;
}

void IOnHeroData(const CharMsgHeroData& m) {
  if (!ICheckHero(m.id, m.hero) || (m.agent && !ICharCheckAgent(m.id, m.agent)))
    return;
  if (m.primary > CHAR_PROFESSION_MAX || m.secondary > CHAR_PROFESSION_MAX) {
    LogPrintfAnsi(2, "Character message %u: professions %u/%u out of range, dropped", m.id,
                  m.primary, m.secondary);
    return;
  }
  std::u16string name;
  if (!ICharLiteralName(m.id, m.name, CHARMSG_NAME_CHARS, &name))
    return;
  CharHeroes& heroes = IHeroes();
  CharHeroData* data = IFindData(m.hero);
  if (m.flags & CHAR_HERO_REMOVED) {
    // The hero left the pool: its record goes.
    if (data)
      heroes.data.erase(heroes.data.begin() + (data - heroes.data.data()));
    return;
  }
  const bool added = !data;
  if (added) {
    heroes.data.emplace_back();
    data = &heroes.data.back();
  }
  const u32 oldFlags = data->flags;
  *data = CharHeroData{};
  data->hero = m.hero;
  data->agent = m.agent;
  data->level = m.level;
  data->primary = m.primary;
  data->secondary = m.secondary;
  data->flags = m.flags;
  data->appearance = m.appearance;
  std::memcpy(data->name, name.data(), name.size() * sizeof(char16_t));
  if (added)
    ICharBroadcast(UI_MSG_HERO_ADDED, data);
  if (added ? (m.flags & CHAR_HERO_FLAG) != 0 : ((oldFlags ^ m.flags) & CHAR_HERO_FLAG) != 0)
    ICharBroadcast(m.flags & CHAR_HERO_FLAG ? UI_MSG_HERO_DATA_FLAG_SET
                                            : UI_MSG_HERO_DATA_FLAG_CLEARED,
                   data);
}

void IRaiseFlag(const CharActiveHero& hero) {
  const UiMsgHeroFlag msg{hero.agent, {hero.flagX, hero.flagY, hero.flagPlane, hero.flagWord}};
  ICharBroadcast(UI_MSG_HERO_FLAG_SET, &msg);
}

void IOnHeroActive(const CharMsgHeroActive& m) {
  if (!ICheckHero(m.id, m.hero) || (m.agent && !ICharCheckAgent(m.id, m.agent)) ||
      (m.target && !ICharCheckAgent(m.id, m.target)) ||
      !ICharCheckPoint(m.id, m.flag.x, m.flag.y))
    return;
  if (m.mode >= CHAR_PET_MODES) {
    LogPrintfAnsi(2, "Character message %u: behaviour mode %u, dropped", m.id, m.mode);
    return;
  }
  CharHeroes& heroes = IHeroes();
  CharActiveHero* active = IFindActive(m.hero);
  CharHeroData* data = IFindData(m.hero);
  if (!m.agent) {
    if (!active)
      return;
    // The record as it was, so readers find the agent that left in word 1.
    const CharActiveHero gone = *active;
    heroes.active.erase(heroes.active.begin() + (active - heroes.active.data()));
    if (data)
      data->agent = 0;
    ICharBroadcast(UI_MSG_HERO_DEACTIVATED, &gone);
    return;
  }
  for (const CharActiveHero& other : heroes.active)
    if (other.agent == m.agent && other.hero != m.hero) {
      LogPrintfAnsi(2, "Character message %u: agent %u is hero %u already, dropped", m.id,
                    m.agent, other.hero);
      return;
    }
  const bool added = !active;
  if (added) {
    heroes.active.push_back(CharActiveHero{m.hero, 0, 0, 0, NO_FLAG, NO_FLAG, 0, 0, 0});
    active = &heroes.active.back();
  }
  const CharActiveHero old = *active;
  *active = CharActiveHero{m.hero,   m.agent,     m.inventory, m.mode,  m.flag.x,
                           m.flag.y, m.flag.plane, m.flagWord,  m.target};
  if (data)
    data->agent = m.agent;
  if (added) {
    ICharBroadcast(UI_MSG_HERO_ACTIVATED, active);
    if (!std::isinf(active->flagX))
      IRaiseFlag(*active);
    return;
  }
  if (old.mode != active->mode)
    ICharBroadcast(UI_MSG_HERO_AI_MODE_CHANGED, active);
  if (old.target != active->target)
    ICharBroadcast(UI_MSG_HERO_TARGET_CHANGED, active);
  if (std::memcmp(&old.flagX, &active->flagX, 4 * sizeof(u32)) != 0)
    IRaiseFlag(*active);
}

void IOnPartyFlag(const CharMsgPointWord& m) {
  if (!ICharCheckPoint(m.id, m.point.x, m.point.y))
    return;
  CharHeroes& heroes = IHeroes();
  heroes.partyFlag[0] = m.point.x;
  heroes.partyFlag[1] = m.point.y;
  heroes.partyFlagWords[0] = m.point.plane;
  heroes.partyFlagWords[1] = m.word;
  const UiMsgPoint msg{m.point.x, m.point.y, m.point.plane, m.word};
  ICharBroadcast(UI_MSG_PARTY_FLAG_SET, &msg);
}

void IOnPet(const CharMsgPet& m) {
  if (!ICharCheckAgent(m.id, m.agent) || (m.owner && !ICharCheckAgent(m.id, m.owner)) ||
      (m.target && !ICharCheckAgent(m.id, m.target)))
    return;
  if (m.mode >= CHAR_PET_MODES) {
    LogPrintfAnsi(2, "Character message %u: behaviour mode %u, dropped", m.id, m.mode);
    return;
  }
  CharHeroes& heroes = IHeroes();
  CharPet* pet = IFindPet(m.agent);
  const UiMsgAgent agent{m.agent};
  if (!m.owner) {
    if (!pet)
      return;
    heroes.pets.erase(heroes.pets.begin() + (pet - heroes.pets.data()));
    ICharBroadcast(UI_MSG_PET_REMOVED, &agent);
    ICharBroadcast(UI_MSG_PET_UPDATED, &agent);
    return;
  }
  std::u16string name;
  ICharCodedText(m.id, m.name, CHARMSG_NAME_CHARS, &name);
  const bool added = !pet;
  if (added) {
    if (heroes.pets.size() >= PETS_MAX) {
      LogPrintfAnsi(2, "Character message %u: more than %u pets, dropped", m.id, PETS_MAX);
      return;
    }
    heroes.pets.emplace_back();
    pet = &heroes.pets.back();
  }
  const CharPet old = *pet;
  *pet = CharPet{m.agent, m.owner, m.mode, m.target, m.model1, m.model2, name};
  const bool changed = added || old.owner != pet->owner || old.mode != pet->mode ||
                       old.target != pet->target || old.model1 != pet->model1 ||
                       old.model2 != pet->model2 || old.name != pet->name;
  if (!changed)
    return;
  const UiMsgPet stored{m.agent, m.owner, m.mode, m.target};
  ICharBroadcast(UI_MSG_PET_CHANGED, &stored);
  if (!added && old.mode != pet->mode) {
    const UiMsgAgentWord mode{m.agent, m.mode};
    ICharBroadcast(UI_MSG_PET_AI_MODE, &mode);
  }
  if (!added && old.target != pet->target) {
    const UiMsgAgentWord target{m.agent, m.target};
    ICharBroadcast(UI_MSG_PET_TARGET, &target);
  }
  ICharBroadcast(UI_MSG_PET_UPDATED, &agent);
}

bool IInOutpost() {
  return ICharGetState()->mapKind == CHAR_MAP_OUTPOST;
}

bool IOnGameMap() {
  return ICharGetState()->mapKind == CHAR_MAP_GAME;
}

}  // namespace

CharHeroes::CharHeroes() : partyFlag{NO_FLAG, NO_FLAG} {}

bool ICharCheckPoint(u32 msgId, float x, float y) {
  if (std::isnan(x) || std::isnan(y) || std::isinf(x) != std::isinf(y) ||
      (std::isinf(x) && x < 0)) {
    LogPrintfAnsi(2, "Character message %u: a point is not a place, dropped", msgId);
    return false;
  }
  return true;
}

void ICharOnHeroRow(u32 id, const void* msg) {
  switch (id) {
    case CHARMSG_HERO_DATA:
      IOnHeroData(GameMsgCopy<CharMsgHeroData>(msg));
      break;
    case CHARMSG_HERO_ACTIVE:
      IOnHeroActive(GameMsgCopy<CharMsgHeroActive>(msg));
      break;
    case CHARMSG_PARTY_FLAG:
      IOnPartyFlag(GameMsgCopy<CharMsgPointWord>(msg));
      break;
    case CHARMSG_PET:
      IOnPet(GameMsgCopy<CharMsgPet>(msg));
      break;
    default:
      break;
  }
}

// ---- getters ----

const CharActiveHero* CharCliHeroEnumActive(u32* iterator) {
  const std::vector<CharActiveHero>& active = IHeroes().active;
  return *iterator < active.size() ? &active[(*iterator)++] : nullptr;
}

const CharActiveHero* CharCliHeroFindByAgent(u32 agent) {
  if (!agent)
    return nullptr;
  for (const CharActiveHero& active : IHeroes().active)
    if (active.agent == agent)
      return &active;
  return nullptr;
}

u32 CharCliHeroGetActiveCount() {
  return u32(IHeroes().active.size());
}

const CharHeroData* CharCliHeroGetData(u32 hero) {
  CharHeroData* data = IFindData(hero);
  if (!data)
    return nullptr;
  // What the hero wears and its models come from its agent while it has one.
  if (const CharCharacter* record = data->agent ? ICharFind(data->agent) : nullptr) {
    std::memcpy(data->equipItem, record->display.equipItem, sizeof(data->equipItem));
    std::memcpy(data->equipColor, record->display.equipColor, sizeof(data->equipColor));
    if (const CharClassRecord* cls = CharCliAgentGetClassRecord(data->agent)) {
      data->modelFile = cls->modelFile;
      data->skinFile = cls->skinFile;
    }
  }
  return data;
}

const CharHeroData* CharCliHeroEnumData(u32* iterator) {
  const std::vector<CharHeroData>& data = IHeroes().data;
  if (*iterator >= data.size())
    return nullptr;
  return CharCliHeroGetData(data[(*iterator)++].hero);
}

u32 CharCliHeroGetDataCount() {
  return u32(IHeroes().data.size());
}

bool CharCliHeroIsFlagSet(u32 hero) {
  const CharHeroData* data = IFindData(hero);
  return data && (data->flags & CHAR_HERO_FLAG);
}

void CharCliGetPartyFlag(u32 out[4]) {
  const CharHeroes& heroes = IHeroes();
  std::memcpy(&out[0], &heroes.partyFlag[0], sizeof(u32));
  std::memcpy(&out[1], &heroes.partyFlag[1], sizeof(u32));
  out[2] = heroes.partyFlagWords[0];
  out[3] = heroes.partyFlagWords[1];
}

u32 CharCliPetFind(u32* iterator) {
  const std::vector<CharPet>& pets = IHeroes().pets;
  return *iterator < pets.size() ? pets[(*iterator)++].agent : 0;
}

bool CharCliPetGetInfo(u32 agent, CharPetInfo* out) {
  const CharPet* pet = agent ? IFindPet(agent) : nullptr;
  if (!pet) {
    *out = CharPetInfo{};
    return false;
  }
  *out = CharPetInfo{pet->owner, pet->mode, pet->target, pet->model1, pet->model2,
                     pet->name.c_str()};
  return true;
}

// ---- requests ----

u32 CharCliHeroAddToParty(u32 hero) {
  ASSERT(hero >= CHAR_HERO_FIRST && hero <= CHAR_HERO_LAST);
  if (IInOutpost())
    ICharSendWord(CHARMSG_SEND_HERO_ADD, hero);
  return ICharGetState()->mapKind;
}

void CharCliHeroKickFromParty(u32 hero) {
  ASSERT(hero >= CHAR_HERO_FIRST && hero <= CHAR_HERO_ALL);
  if (IInOutpost())
    ICharSendWord(CHARMSG_SEND_HERO_KICK, hero);
}

void CharCliHeroRemove(u32 hero) {
  CharCliHeroKickFromParty(hero);
}

void CharCliHeroReplace(u32 hero, u32 chatter) {
  ASSERT(hero >= CHAR_HERO_FIRST && hero <= CHAR_HERO_LAST);
  ICharSendTwoWords(CHARMSG_SEND_HERO_REPLACE, hero, chatter);
}

void CharCliHeroSetTarget(u32 heroAgent, u32 target) {
  ICharSendTwoWords(CHARMSG_SEND_HERO_TARGET, heroAgent, target);
}

void CharCliHeroClearTarget(u32 heroAgent) {
  ICharSendWord(CHARMSG_SEND_HERO_TARGET_CLEAR, heroAgent);
}

void CharCliHeroFlagPosition(u32 heroAgent, const AgentPoint& point) {
  if (!IOnGameMap())
    return;
  const CharMsgHeroFlag msg{CHARMSG_SEND_HERO_FLAG, heroAgent, {point.x, point.y, point.plane},
                            point.word};
  ICharSend(sizeof(msg), &msg);
}

void CharCliPartyFlagPosition(const AgentPoint& point) {
  if (!IOnGameMap())
    return;
  const CharMsgPointWord msg{CHARMSG_SEND_PARTY_FLAG, {point.x, point.y, point.plane}, point.word};
  ICharSend(sizeof(msg), &msg);
}

void CharCliPetSetAiMode(u32 agent, u32 mode) {
  ASSERT(mode < CHAR_PET_MODES);
  ICharSendTwoWords(CHARMSG_SEND_PET_MODE, agent, mode);
}
