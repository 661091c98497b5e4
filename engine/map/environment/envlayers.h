// The weighted list of environments a layered effect (sky, cloud layers)
// draws: one entry per environment index (-1 = the global environment)
// collected at the focus point each frame. Finish keeps the two heaviest
// and gives the signature of the chosen set, which changes only when the
// set (not the weights) changes.
#pragma once

#include <vector>

#include "base/rtl/types.h"

constexpr u32 ENV_MAX_LAYERS = 2;
constexpr s32 ENV_LAYERS_REBUILD = -2;  // a signature no set gives

struct EnvLayerEntry {
  s32 index;
  float weight;
};

struct EnvLayerList {
  std::vector<EnvLayerEntry> entries;

  void Clear() { entries.clear(); }
  // Adds to the entry of the index, appending it when new.
  void Add(s32 index, float weight);
  void Scale(float factor);
  float Total() const;
  // Largest weight first; with more than two, the first two scaled to sum 1.
  // Ties keep their collection order.
  void KeepHeaviest();
  // signature x 256 | index over the entries, in 32 bits.
  s32 Signature() const;
};
