// Rebloat: an archive model whose bloated streams are missing or stale is
// expanded again from its stripped stream (0) by the bloat step
// (mdlbloat.cpp). Without a stripped stream it refuses with the line
// "Model: cannot rebloat '<name>' (no stripped file)" and the caller keeps
// the records it has.
#pragma once

#include "base/rtl/types.h"

// True when the bloated streams of the archive file were written again.
bool ModelRebloatFile(const char16_t* name, u32 fileId);
