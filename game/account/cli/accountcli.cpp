#include <algorithm>
#include <cstring>

#include "base/rtl/bitvector.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "game/account/cli/accountint.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "game/item/cli/itemcli.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/accountmsg.h"

namespace {

constexpr u32 HERO_IDS = ACCOUNTMSG_HERO_WORDS * 32;

void* ICreateState() {
  return new AccountState;
}
void IDestroyState(void* state) {
  delete static_cast<AccountState*>(state);
}
const bool s_registered = [] {
  PropRegisterCreateProc(PROP_SLOT_ACCOUNT, &ICreateState);
  PropRegisterDestroyProc(PROP_SLOT_ACCOUNT, &IDestroyState);
  return true;
}();

void Broadcast(u32 id, const void* payload) {
  FrameBroadcastMessage(id, const_cast<void*>(payload), nullptr);
}

void Drop(u32 id, const char* what, u32 value) {
  LogPrintfAnsi(2, "Account message %u: %s %u, dropped", id, what, value);
}

std::vector<AccountUnlock>::iterator Find(std::vector<AccountUnlock>* v, u32 unlock) {
  return std::lower_bound(v->begin(), v->end(), unlock,
                          [](const AccountUnlock& a, u32 k) { return a.unlock < k; });
}

// Drops the words no record points at, once they outnumber the live ones.
void CompactPool() {
  AccountState* s = IAccountState();
  const u32 live = IAccountLivePoolWords();
  if (s->pool.size() - live <= live)
    return;
  std::vector<u32> pool;
  pool.reserve(live);
  for (AccountUnlock& u : s->unlocks) {
    const u32 first = u32(pool.size());
    pool.insert(pool.end(), s->pool.begin() + u.first, s->pool.begin() + u.first + u.count);
    u.first = first;
  }
  s->pool.swap(pool);
}

void OnRow(u32 id, const void* raw) {
  AccountState* s = IAccountState();
  const auto w = GameMsgCopy<GameMsgThreeWords>(raw);
  switch (id) {
    case ACCOUNTMSG_FEATURE_COUNT: {
      auto it = std::lower_bound(s->features.begin(), s->features.end(), w.value1,
                                 [](const AccountFeature& f, u32 k) { return f.key < k; });
      if (it != s->features.end() && it->key == w.value1) {
        it->total = w.value2;
        it->used = w.value3;
      } else {
        s->features.insert(it, {w.value1, w.value2, w.value3});
      }
      const u32 payload[3] = {w.value1, w.value2, w.value3};
      return Broadcast(UI_MSG_ACCOUNT_FEATURE_COUNT, payload);
    }
    case ACCOUNTMSG_HERO_LOCK:
    case ACCOUNTMSG_SKILL_LOCK: {
      const bool hero = id == ACCOUNTMSG_HERO_LOCK;
      if (w.value1 >= (hero ? HERO_IDS : SKILLS))
        return Drop(id, hero ? "hero id" : "skill id", w.value1);
      BitVectorClear(hero ? &s->heroes : &s->skills, w.value1);
      const u32 payload[1] = {w.value1};
      return Broadcast(hero ? UI_MSG_HERO_LOCKED : UI_MSG_SKILL_LOCKED, payload);
    }
    case ACCOUNTMSG_PVP_REMOVE: {
      if (!BitVectorTest(s->unlockSet, w.value1))
        return;
      BitVectorClear(&s->unlockSet, w.value1);
      auto it = Find(&s->unlocks, w.value1);
      if (it != s->unlocks.end() && it->unlock == w.value1)
        s->unlocks.erase(it);
      CompactPool();
      const u32 payload[1] = {w.value1};
      return Broadcast(UI_MSG_PVP_UNLOCK_REMOVED, payload);
    }
    case ACCOUNTMSG_TEXT: {
      const auto m = GameMsgCopy<AccountMsgText>(raw);
      char16_t text[ACCOUNTMSG_TEXT_CHARS];
      std::memcpy(text, m.text, sizeof(text));
      text[ACCOUNTMSG_TEXT_CHARS - 1] = 0;
      return Broadcast(UI_MSG_ACCOUNT_TEXT, text);
    }
    case ACCOUNTMSG_HERO_UNLOCK: {
      const auto m = GameMsgCopy<AccountMsgHeroUnlock>(raw);
      if (m.hero >= HERO_IDS)
        return Drop(id, "hero id", m.hero);
      BitVectorSet(&s->heroes, m.hero);
      if (!m.quiet) {
        const u32 payload[4] = {m.hero, m.extra, m.look1, m.look2};
        Broadcast(UI_MSG_HERO_UNLOCKED, payload);
      }
      return;
    }
    case ACCOUNTMSG_HEROES:
    case ACCOUNTMSG_SKILLS: {
      const bool hero = id == ACCOUNTMSG_HEROES;
      const auto h = GameMsgCopy<AccountMsgHeroes>(raw);
      const auto k = GameMsgCopy<AccountMsgSkills>(raw);
      const u32 max = hero ? ACCOUNTMSG_HERO_WORDS : ACCOUNTMSG_SKILL_WORDS;
      const u32 count = std::min(hero ? h.count : k.count, max);
      const u32* words = hero ? h.words : k.words;
      (hero ? s->heroes : s->skills).assign(words, words + count);
      return Broadcast(hero ? UI_MSG_HEROES_CHANGED : UI_MSG_SKILLS_CHANGED, nullptr);
    }
    case ACCOUNTMSG_PVP_ADD: {
      const auto m = GameMsgCopy<AccountMsgPvpAdd>(raw);
      if (m.unlock >= ITEM_PVP_UNLOCKS)
        return Drop(id, "unlock index", m.unlock);
      const u32 count = std::min(m.count, ACCOUNTMSG_MODIFIERS);
      BitVectorSet(&s->unlockSet, m.unlock);
      auto it = Find(&s->unlocks, m.unlock);
      if (it != s->unlocks.end() && it->unlock == m.unlock) {
        if (it->count == count) {
          std::copy(m.words, m.words + count, s->pool.begin() + it->first);
        } else {
          it->first = u32(s->pool.size());
          it->count = count;
          s->pool.insert(s->pool.end(), m.words, m.words + count);
        }
      } else {
        s->unlocks.insert(it, {m.unlock, u32(s->pool.size()), count});
        s->pool.insert(s->pool.end(), m.words, m.words + count);
      }
      CompactPool();
      if (!m.quiet) {
        struct {
          u32 unlock;
          const char16_t* name;
          const char16_t* description;
          u32 image;
        } payload{m.unlock, nullptr, nullptr, ConstItemPvpGetUnlock(m.unlock)[0]};
        AccountCliGetUnlockName(m.unlock, 1, &payload.name, &payload.description);
        Broadcast(UI_MSG_PVP_UNLOCK_ADDED, &payload);
      }
      return;
    }
    case ACCOUNTMSG_PVP_PENDING: {
      const auto m = GameMsgCopy<AccountMsgPvpPending>(raw);
      if (m.unlock >= ITEM_PVP_UNLOCKS)
        return Drop(id, "unlock index", m.unlock);
      if (BitVectorTest(s->pendingSet, m.unlock))
        return Drop(id, "unlock sent twice in one list:", m.unlock);
      const u32 count = std::min(m.count, ACCOUNTMSG_MODIFIERS);
      BitVectorSet(&s->pendingSet, m.unlock);
      s->pendingUnlocks.push_back({m.unlock, u32(s->pendingPool.size()), count});
      s->pendingPool.insert(s->pendingPool.end(), m.words, m.words + count);
      return;
    }
    case ACCOUNTMSG_PVP_COMMIT:
      // Lookups are binary searches: the list is sorted whatever its order.
      std::sort(s->pendingUnlocks.begin(), s->pendingUnlocks.end(),
                [](const AccountUnlock& a, const AccountUnlock& b) { return a.unlock < b.unlock; });
      s->pool = std::move(s->pendingPool);
      s->unlocks = std::move(s->pendingUnlocks);
      s->unlockSet = std::move(s->pendingSet);
      s->pendingPool.clear();
      s->pendingUnlocks.clear();
      s->pendingSet.clear();
      s->flags |= 1;
      return Broadcast(UI_MSG_PVP_UNLOCKS_CHANGED, nullptr);
    case ACCOUNTMSG_SKILL_UNLOCK: {
      if (w.value1 >= SKILLS)
        return Drop(id, "skill id", w.value1);
      BitVectorSet(&s->skills, w.value1);
      if (!w.value2) {
        const u32 payload[1] = {w.value1};
        Broadcast(UI_MSG_SKILL_UNLOCKED, payload);
      }
      return;
    }
    default: return Drop(id, "unknown row", id);
  }
}

MsgDispatchProc IDispatchFor(u32) {
  return &IAccountMsgDispatch;
}

}  // namespace

AccountState* IAccountState() {
  auto* state = static_cast<AccountState*>(PropGetSlot(PROP_SLOT_ACCOUNT));
  if (!state) {
    state = static_cast<AccountState*>(ICreateState());
    PropContextSetSlot(PROP_SLOT_ACCOUNT, state);
  }
  return state;
}

u32 IAccountLivePoolWords() {
  u32 live = 0;
  for (const AccountUnlock& u : IAccountState()->unlocks)
    live += u.count;
  return live;
}

int IAccountMsgDispatch(const void* msg, void*) {
  u32 id;
  std::memcpy(&id, msg, 4);
  // Handlers read wide shapes for short rows: they get the row over zeros.
  const std::vector<u8> row = GameMsgWiden(AccountMsgRows(), msg);
  OnRow(id, row.data());
  return 1;
}

void AccountCliInitialize() {
  GameMsgRegister(AccountMsgRows(), &IDispatchFor);
}

void AccountCliClear() {
  AccountState* s = IAccountState();
  s->features.clear();
  s->pendingPool.clear();
  s->pendingUnlocks.clear();
  s->pendingSet.clear();
}

void AccountCliReset() {}

u32 AccountCliGetTotalCount(u32 key) {
  for (const AccountFeature& f : IAccountState()->features)
    if (f.key == key)
      return f.total;
  return 0;
}

u32 AccountCliGetUnusedCount(u32 key) {
  for (const AccountFeature& f : IAccountState()->features)
    if (f.key == key)
      return f.total > f.used ? f.total - f.used : 0;
  return 0;
}

void AccountCliGetPvpUnlocks(const std::vector<u32>** set) {
  *set = &IAccountState()->unlockSet;
}

void AccountCliGetUnlockedSkills(const std::vector<u32>** set) {
  *set = &IAccountState()->skills;
}

bool AccountCliHasPvpUnlocks() {
  return IAccountState()->flags & 1;
}

bool AccountCliGetUnlockWords(u32 unlock, std::vector<u32>* words) {
  words->clear();
  if (unlock >= ITEM_PVP_UNLOCKS)
    return false;
  AccountState* s = IAccountState();
  if (BitVectorTest(s->unlockSet, unlock)) {
    auto it = Find(&s->unlocks, unlock);
    if (it != s->unlocks.end() && it->unlock == unlock) {
      words->assign(s->pool.begin() + it->first, s->pool.begin() + it->first + it->count);
      return true;
    }
  }
  u32 count = 0;
  const u32* defaults = ConstTableGetList(CONST_TABLE_PVP_UNLOCK, ConstItemPvpGetUnlock(unlock), 6,
                                          &count);
  if (defaults)
    words->assign(defaults, defaults + count);
  return true;
}

bool AccountCliGetUnlockName(u32 unlock, u32 nameFlags, const char16_t** name,
                             const char16_t** description) {
  *name = nullptr;
  if (description)
    *description = nullptr;
  std::vector<u32> words;
  if (!AccountCliGetUnlockWords(unlock, &words))
    return false;
  ItemCliGetPvpUnlockName(unlock, nameFlags, u32(words.size()), words.data(), name, description);
  return true;
}
