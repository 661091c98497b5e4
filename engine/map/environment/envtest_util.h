// Shared by the environment's tests: an environment over a rectangle from
// a global record, regions (which it takes) and tags.
#pragma once

#include <initializer_list>

#include "engine/map/environment/envapi.h"

inline MapEnvironment* EnvTestCreate(const float rect[4], const EnvValues& global,
                                     std::initializer_list<EnvRecord*> regions,
                                     std::initializer_list<EnvTag> tags = {}) {
  TArray<EnvRecord*> regionList(8);
  for (EnvRecord* r : regions)
    regionList.Push(r);
  TArray<EnvTag> tagList(8);
  for (const EnvTag& t : tags)
    tagList.Push(t);
  return EnvCreate(rect, global, &regionList, tagList);
}
