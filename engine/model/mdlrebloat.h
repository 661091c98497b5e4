// Rebloat: an archive model whose bloated streams are missing or stale is
// expanded again from its stripped stream (0). The bloat itself lives with
// the model bloat code; until it is linked in, this entry refuses with the
// line "Model: cannot rebloat '<name>' (no bloat step)" and the caller keeps
// the records it has.
#pragma once

#include "base/rtl/types.h"

// True when the bloated streams of the archive file were written again.
bool ModelRebloatFile(const char16_t* name, u32 fileId);
