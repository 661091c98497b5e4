// Model preload: callers that know which archive models they will need soon
// ask for them ahead of time. A preload opens the model's bloated stream,
// lets the file manager read it in the background and, once the data are
// there, creates a hidden instance that keeps the file records cached. At
// most MODEL_PRELOAD_LIMIT finished entries are kept (the least recently
// requested go first); entries still loading are never dropped. Frame
// thread only; readiness is polled, never waited on.
#pragma once

#include "base/rtl/types.h"

constexpr u32 MODEL_PRELOAD_LIMIT = 32;

// True when nothing needs waiting for (a disk path, a model already cached,
// or a model not bloated yet) or when the preload has its instance.
bool ModelPreload(const char16_t* fileName);
// Once per frame (from ModelUpdateAll).
void ModelPreloadStep();
void ModelPreloadDestroyAll();
u32 ModelPreloadCount();
