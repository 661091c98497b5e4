#include "engine/map/environment/envlayers.h"

#include <algorithm>

void EnvLayerList::Add(s32 index, float weight) {
  for (EnvLayerEntry& e : entries) {
    if (e.index == index) {
      e.weight += weight;
      return;
    }
  }
  entries.push_back({index, weight});
}

void EnvLayerList::Scale(float factor) {
  for (EnvLayerEntry& e : entries)
    e.weight *= factor;
}

float EnvLayerList::Total() const {
  float total = 0.0f;
  for (const EnvLayerEntry& e : entries)
    total += e.weight;
  return total;
}

void EnvLayerList::KeepHeaviest() {
  if (entries.size() < 2)
    return;
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const EnvLayerEntry& a, const EnvLayerEntry& b) { return a.weight > b.weight; });
  if (entries.size() <= ENV_MAX_LAYERS)
    return;
  entries.resize(ENV_MAX_LAYERS);
  const float total = Total();
  if (total > 0.0f)
    Scale(1.0f / total);
}

s32 EnvLayerList::Signature() const {
  u32 signature = 0;
  for (const EnvLayerEntry& e : entries)
    signature = (signature << 8) | u32(e.index);
  return s32(signature);
}
