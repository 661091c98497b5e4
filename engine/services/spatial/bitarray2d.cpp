#include "engine/services/spatial/bitarray2d.h"

#include <cstring>

#include "base/os/errdump/ederror.h"

CBitArray2d::~CBitArray2d() {
  for (BitArrayLevel* level = next; level;) {
    BitArrayLevel* after = level->next;
    delete level;
    level = after;
  }
}

TArray<u32>* CBitArray2d::GetLevel(u32 n) {
  BitArrayLevel* level = this;
  for (u32 i = 0; i < n && level; ++i)
    level = level->next;
  ASSERTMSG(level, "array");
  return &level->words;
}

void CBitArray2d::AddLevels(u32 n) {
  u32 count = words.Count();
  BitArrayLevel* level = this;
  for (u32 i = 0; i < n; ++i) {
    if (!level->next) {
      BitArrayLevel* added = new BitArrayLevel;
      added->words.Reallocate(count, count);
      if (count)
        std::memset(added->words.Ptr(), 0, size_t(count) * sizeof(u32));
      level->next = added;
    }
    level = level->next;
  }
}

void CBitArray2d::Resize(u32 n) {
  for (BitArrayLevel* level = this; level; level = level->next) {
    u32 old = level->words.Count();
    if (old >= n + 1)
      continue;
    level->words.SetCount(n + 1);
    std::memset(level->words.Ptr() + old, 0, size_t(n + 1 - old) * sizeof(u32));
  }
}

TArray<u32>* CBitArray2d::NextLevel(BitArrayLevel** cursor) {
  *cursor = *cursor ? (*cursor)->next : this;
  return *cursor ? &(*cursor)->words : nullptr;
}
