// The rotation of automatic observing: the games still to pick in shuffled
// order, the games picked, and the games of collapsed categories skipped.
// One record for the whole run of the program (it outlives the observe
// window). Event-pump thread only.
#pragma once

#include <vector>

#include "base/rtl/types.h"

struct ObGameRotation {
  std::vector<u32> pending;  // not yet picked, shuffled
  u32 current = 0;           // the key last picked (0 none)
  std::vector<u32> skip;     // sorted ascending: keys of collapsed categories
  std::vector<u32> history;  // picked, in the order picked
  u32 cursor = 0;            // into the history
};

ObGameRotation* ObGameRotationGet();
void ObGameRotationReset();
// The skip set (any order; kept sorted).
void ObGameRotationSetSkip(std::vector<u32> keys);
// The candidates of the expanded categories in list order: keys no longer
// offered leave, new ones join the pending list, which is shuffled again.
void ObGameRotationSync(const std::vector<u32>& candidates);
// Swaps every position with one drawn from all n positions (deliberately
// biased: r = RandomGet() mod n each time); answers the swaps made.
u32 ObGameRotationShuffle(std::vector<u32>* keys);
// The next key to observe, 0 when none can be picked.
u32 ObGameRotationNext();
