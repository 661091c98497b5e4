// The merge sorts' quicksort (declared in mdlbloat.h).
#pragma once

#include <utility>

#include "base/os/errdump/ederror.h"

template <typename T, typename Less>
void MdlBloatQuickSort(T* records, u32 count, Less less) {
  if (count < 2)
    return;
  struct Range {
    u32 lo, hi;
  };
  Range stack[32];
  u32 depth = 0;
  u32 lo = 0, hi = count;
  for (;;) {
    std::swap(records[lo], records[lo + (hi - lo) / 2]);
    const T& pivot = records[lo];
    u32 i = lo + 1, j = hi - 1;
    for (;;) {
      while (i < hi && !less(pivot, records[i]))
        ++i;
      while (j > lo && !less(records[j], pivot))
        --j;
      if (j < i)
        break;
      std::swap(records[i], records[j]);
      ++i;
      --j;
    }
    std::swap(records[lo], records[j]);
    const u32 left = j - lo, right = hi - i;
    Range next{0, 0};
    bool haveNext = false;
    auto defer = [&](Range r) {
      ASSERT(depth < 32);
      stack[depth++] = r;
    };
    if (left >= right) {
      if (left >= 2)
        defer({lo, j});
      if (right >= 2)
        next = {i, hi}, haveNext = true;
    } else {
      if (right >= 2)
        defer({i, hi});
      if (left >= 2)
        next = {lo, j}, haveNext = true;
    }
    if (!haveNext) {
      if (!depth)
        return;
      next = stack[--depth];
    }
    lo = next.lo;
    hi = next.hi;
  }
}
