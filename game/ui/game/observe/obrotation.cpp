// The rotation of automatic observing (see obrotation.h).
#include "game/ui/game/observe/obrotation.h"

#include <algorithm>

#include "base/rtl/time.h"

namespace {

ObGameRotation s_rotation;

bool Sorted(const std::vector<u32>& sorted, u32 key) {
  return std::binary_search(sorted.begin(), sorted.end(), key);
}
bool Has(const std::vector<u32>& keys, u32 key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

ObGameRotation* ObGameRotationGet() {
  return &s_rotation;
}

void ObGameRotationReset() {
  s_rotation = ObGameRotation{};
}

void ObGameRotationSetSkip(std::vector<u32> keys) {
  std::sort(keys.begin(), keys.end());
  s_rotation.skip = std::move(keys);
}

u32 ObGameRotationShuffle(std::vector<u32>* keys) {
  const u32 n = u32(keys->size());
  u32 swaps = 0;
  for (u32 j = n; j-- > 0;) {
    const u32 r = RandomGet() % n;
    std::swap((*keys)[j], (*keys)[r]);
    ++swaps;
  }
  return swaps;
}

void ObGameRotationSync(const std::vector<u32>& candidates) {
  ObGameRotation& r = s_rotation;
  std::vector<u32> sorted = candidates;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < r.pending.size();) {
    if (Sorted(sorted, r.pending[i])) {
      ++i;
      continue;
    }
    r.pending[i] = r.pending.back();
    r.pending.pop_back();
  }
  for (size_t i = 0; i < r.history.size();) {
    if (Sorted(sorted, r.history[i])) {
      ++i;
      continue;
    }
    r.history.erase(r.history.begin() + long(i));
    if (i < r.cursor)
      --r.cursor;
  }
  for (u32 key : candidates)
    if (!Has(r.pending, key) && !Has(r.history, key))
      r.pending.push_back(key);
  ObGameRotationShuffle(&r.pending);
}

u32 ObGameRotationNext() {
  ObGameRotation& r = s_rotation;
  for (size_t i = 0; i < r.pending.size(); ++i) {
    const u32 key = r.pending[i];
    if (Sorted(r.skip, key))
      continue;
    r.pending[i] = r.pending.back();
    r.pending.pop_back();
    r.history.push_back(key);
    r.current = key;
    return key;
  }
  const u32 count = u32(r.history.size());
  if (!count)
    return 0;
  if (r.cursor >= count)
    r.cursor = count - 1;
  bool wrap = count >= 2 && r.cursor < count - 1;
  if (count == 1) {
    const u32 key = r.history[0];
    if (key == r.current || Sorted(r.skip, key))
      return 0;
    r.current = key;
    return key;
  }
  for (;;) {
    if (r.cursor > 0) {
      --r.cursor;
    } else if (wrap) {
      wrap = false;
      r.cursor = count - 1;
      ObGameRotationShuffle(&r.history);
    } else {
      return 0;
    }
    const u32 key = r.history[r.cursor];
    if (key == r.current || Sorted(r.skip, key))
      continue;
    r.current = key;
    return key;
  }
}
