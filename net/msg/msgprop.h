// The message layer's state in each property context: the connections of
// the context's players, indexed by player id.
#pragma once

#include <vector>

#include "base/rtl/types.h"

struct MsgConn;

struct MsgProp {
  std::vector<MsgConn*> msgConns;
};

void* MsgPropCreate();
void MsgPropDestroy(void* state);
void MsgPropUnregisterConn(MsgConn* msgConn, u32 playerId);
