// Inside the account client: its state in the context slot.
#pragma once

#include <vector>

#include "game/account/cli/accountcli.h"

struct AccountFeature {
  u32 key, total, used;
};
struct AccountUnlock {
  u32 unlock, first, count;
};

struct AccountState {
  std::vector<AccountFeature> features;  // sorted by key
  std::vector<u32> heroes;               // bit set
  std::vector<u32> pool;
  std::vector<AccountUnlock> unlocks;  // sorted by unlock index
  std::vector<u32> unlockSet;
  std::vector<u32> pendingPool;
  std::vector<AccountUnlock> pendingUnlocks;
  std::vector<u32> pendingSet;
  std::vector<u32> skills;  // bit set
  u32 flags = 0;
};

AccountState* IAccountState();
int IAccountMsgDispatch(const void* msg, void*);
u32 IAccountLivePoolWords();
