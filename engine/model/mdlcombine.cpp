#include "engine/model/mdlcombine.h"

#include <vector>

bool MdlCombineBonePopCounts(const u32* parents, u32 boneCount, u8* popCounts, u32* finalDepth) {
  // The stack holds the 1-based indices of the bones whose marks are open.
  std::vector<u32> stack;
  std::vector<u8> pops(boneCount);
  for (u32 i = 0; i < boneCount; ++i) {
    u32 parent = parents[i];
    u32 popped = 0;
    while (!stack.empty() && stack.back() != parent) {
      stack.pop_back();
      ++popped;
    }
    if ((stack.empty() && parent != 0) || popped > 255)
      return false;
    pops[i] = static_cast<u8>(popped);
    stack.push_back(i + 1);
  }
  if (stack.size() > 255)
    return false;
  for (u32 i = 0; i < boneCount; ++i)
    popCounts[i] = pops[i];
  *finalDepth = static_cast<u32>(stack.size());
  return true;
}
