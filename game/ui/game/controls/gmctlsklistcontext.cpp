// The skill lists' group states per controlled character.
#include "game/ui/game/controls/gmctlsklistcontext.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bitvector.h"
#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "game/char/charcli.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmctlsklistcontext_impl {

using SkillListContext::SKILL_LIST_USERS;

constexpr u32 HERO_INDEX_LAST = SKILL_LIST_USERS - 2;
constexpr u32 HASH_START = 844963502u;

struct Key {
  u32 prefType;
  u32 sortMethod;
  u32 groupCode;
  bool operator==(const Key& o) const {
    return prefType == o.prefType && sortMethod == o.sortMethod && groupCode == o.groupCode;
  }
};

// The key's twelve bytes, one at a time.
struct KeyHash {
  size_t operator()(const Key& key) const {
    u8 bytes[sizeof(u32) * 3];
    std::memcpy(bytes, &key.prefType, 4);
    std::memcpy(bytes + 4, &key.sortMethod, 4);
    std::memcpy(bytes + 8, &key.groupCode, 4);
    u32 hash = HASH_START;
    for (u8 b : bytes)
      hash = (hash ^ b) * 16777619u;
    return hash;
  }
};

struct User {
  std::unordered_map<Key, bool, KeyHash> states;
  std::vector<u32> attributes;  // bit a: the character has points in attribute a
};

User s_users[SKILL_LIST_USERS];

// The slot of an agent, SKILL_LIST_USERS for none.
u32 SlotOf(u32 agent) {
  if (!agent)
    return SKILL_LIST_USERS;
  if (agent == CharCliAgentGetControlled())
    return 0;
  if (const CharActiveHero* hero = CharCliHeroFindByAgent(agent))
    return SkillListContextHeroSlot(hero->hero);
  return SKILL_LIST_USERS;
}

void CheckKey(u32 prefType, u32 sortMethod) {
  ASSERTMSG(prefType < GM_CTL_SKILL_LIST_PREF_TYPES, "m_prefType < GM_CTL_SKILL_LIST_PREF_TYPES");
  ASSERTMSG(sortMethod < SKILL_LIST_SORT_METHODS, "m_sortMethod < SKILL_LIST_SORT_METHODS");
}

void Broadcast(u32 agent, const Key& key, bool open) {
  UiMsgSkillListGroupState msg{agent, key.prefType, key.sortMethod, key.groupCode, open ? 1u : 0u};
  FrameBroadcastMessage(UI_MSG_SKILL_LIST_GROUP_STATE, &msg, nullptr);
}

void SetOpen(u32 slot, u32 agent, const Key& key, bool open) {
  ASSERTMSG(slot < SKILL_LIST_USERS, "skillListUser < SkillListContext::SKILL_LIST_USERS");
  if (slot >= SKILL_LIST_USERS)
    return;
  auto& states = s_users[slot].states;
  auto it = states.find(key);
  if (it == states.end()) {
    const bool def = SkillListContextDefaultOpen(key.prefType, key.sortMethod, key.groupCode);
    if (open == def)
      return;
    it = states.emplace(key, def).first;
  }
  if (it->second == open)
    return;
  it->second = open;
  Broadcast(agent, key, open);
}

void SyncAttribute(u32 slot, u32 agent, u32 attribute) {
  const CharAttribute* record = CharCliAttribGet(agent, attribute);
  const bool has = record && record->base != 0;
  std::vector<u32>& set = s_users[slot].attributes;
  if (has == BitVectorTest(set, attribute))
    return;
  if (has)
    BitVectorSet(&set, attribute);
  else
    BitVectorClear(&set, attribute);
  SetOpen(slot, agent,
          {GM_CTL_SKILL_LIST_PREF_TYPE_ATTRIBUTES, SKILL_LIST_SORT_ATTRIBUTE, attribute}, has);
}

void SyncAll(u32 agent) {
  const u32 slot = SlotOf(agent);
  if (slot >= SKILL_LIST_USERS)
    return;
  for (u32 a = CHAR_ATTRIBUTES; a-- > 0;)
    SyncAttribute(slot, agent, a);
}

}  // namespace gmctlsklistcontext_impl

using namespace gmctlsklistcontext_impl;

void SkillListContextConstruct() {
  SkillListContextReset();
}

void SkillListContextReset() {
  for (User& user : s_users) {
    user.states.clear();
    user.attributes.clear();
    user.attributes.shrink_to_fit();
  }
}

void SkillListContextInit() {
  if (const u32 controlled = CharCliAgentGetControlled())
    SyncAll(controlled);
  u32 iterator = 0;
  while (const CharActiveHero* hero = CharCliHeroEnumActive(&iterator))
    SyncAll(hero->agent);
}

void SkillListContextSyncAttribute(u32 agent, u32 attribute) {
  if (attribute >= CHAR_ATTRIBUTES) {
    LogPrintfAnsi(2, "Skill list: attribute %u of agent %u is none, ignored", attribute, agent);
    return;
  }
  const u32 slot = SlotOf(agent);
  if (slot < SKILL_LIST_USERS)
    SyncAttribute(slot, agent, attribute);
}

void SkillListContextSyncAgent(const UiMsgPartyRecord* msg) {
  if (!msg || !msg->record)
    return;
  PartyHero hero;
  std::memcpy(&hero, msg->record, sizeof(hero));
  if (hero.owner == MissionCliGetPlayerId())
    SyncAll(hero.agent);
}

bool SkillListContextDefaultOpen(u32 prefType, u32 sortMethod, u32 groupCode) {
  return !(prefType == GM_CTL_SKILL_LIST_PREF_TYPE_ATTRIBUTES &&
           sortMethod == SKILL_LIST_SORT_ATTRIBUTE && groupCode < CHAR_ATTRIBUTES);
}

bool SkillListContextIsGroupOpen(u32 agent, u32 prefType, u32 sortMethod, u32 groupCode) {
  if (!agent || prefType == GM_CTL_SKILL_LIST_PREF_TYPES)
    return true;
  CheckKey(prefType, sortMethod);
  const u32 slot = SlotOf(agent);
  if (slot >= SKILL_LIST_USERS)
    return true;
  const auto& states = s_users[slot].states;
  const auto it = states.find(Key{prefType, sortMethod, groupCode});
  if (it != states.end())
    return it->second;
  return SkillListContextDefaultOpen(prefType, sortMethod, groupCode);
}

void SkillListContextToggleGroup(u32 agent, u32 prefType, u32 sortMethod, u32 groupCode) {
  CheckKey(prefType, sortMethod);
  const u32 slot = SlotOf(agent);
  if (slot >= SKILL_LIST_USERS)
    return;
  const Key key{prefType, sortMethod, groupCode};
  auto& states = s_users[slot].states;
  auto it = states.find(key);
  if (it == states.end())
    it = states.emplace(key, SkillListContextDefaultOpen(prefType, sortMethod, groupCode)).first;
  it->second = !it->second;
  Broadcast(agent, key, it->second);
}

void SkillListContextSetGroupOpen(u32 prefType, u32 sortMethod, u32 groupCode, bool open,
                                  u32 agent) {
  CheckKey(prefType, sortMethod);
  const u32 slot = SlotOf(agent);
  if (slot < SKILL_LIST_USERS)
    SetOpen(slot, agent, {prefType, sortMethod, groupCode}, open);
}

u32 SkillListContextHeroSlot(u32 heroIndex) {
  if (heroIndex > HERO_INDEX_LAST) {
    LogPrintfAnsi(2, "Skill list: hero index %u has no slot, ignored", heroIndex);
    return SKILL_LIST_USERS;
  }
  return heroIndex + 1;
}

u32 SkillListContextRecordCount(u32 agent) {
  const u32 slot = SlotOf(agent);
  return slot < SKILL_LIST_USERS ? u32(s_users[slot].states.size()) : 0;
}
