// Shader constant registry: names of vertex-shader constants (beyond the back
// end's built-in ones) map to small dense ids, given in registration order
// from 0 and stable for the life of the process, each with the number of
// float4 registers it occupies. Names are case-sensitive byte strings. The
// render thread is the only user; nothing locks.
#pragma once

#include "base/rtl/types.h"

// The name's id, registering it with the register count when it is new. A
// known name asked for with another count logs the difference and keeps the
// smaller count.
u32 GrMaterialConstRegister(const char* name, u32 registerCount);
u32 GrMaterialConstRegister1(const char* name);
// The name of an id, "" for an id never given.
const char* GrMaterialConstGetName(u32 id);
// The register count of an id, 0 for an id never given.
u32 GrMaterialConstGetRegisterCount(u32 id);
