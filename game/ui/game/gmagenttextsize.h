// The size query shared by the game view's three kinds of floating agent
// text models (the fifth operation of their model interface): the model's
// base size scaled by its current scale.
#pragma once

#include "base/rtl/types.h"

// The fields the query reads; every text model kind starts with them.
struct GmAgentTextModelSize {
  float baseWidth;
  float baseHeight;
  float scale;
};

// The query's out record: where the scaled width and height go.
struct GmAgentTextSizeQuery {
  float* size;  // two floats
};

// Writes width = base width x scale and height = base height x scale into
// the query's pair and returns the scaled height.
float GmAgentTextModelGetSize(const GmAgentTextModelSize* model, GmAgentTextSizeQuery* query);
