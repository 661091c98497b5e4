// Bone table compaction for combined skeletons. Bones are stored depth
// first; each bone's flags word carries in its low byte the number of
// transform stack marks to climb before it is applied (its pop count), and
// the skeleton carries the marks still open after the last bone (its final
// depth). This derives both from the bones' parents.
#pragma once

#include "base/rtl/types.h"

// parents: per bone its parent as a 1-based bone index, 0 for a root; every
// parent must come before its children. False (nothing written) when a
// parent is not an ancestor on the walk or a count passes 255.
bool MdlCombineBonePopCounts(const u32* parents, u32 boneCount, u8* popCounts, u32* finalDepth);
