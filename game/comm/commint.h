// Inside the comm client: where its sends go. The network client's game
// connection and login connection, unless a test points them elsewhere.
#pragma once

#include "base/rtl/types.h"

struct MsgConn;
using CommConnProc = MsgConn* (*)();
using CommForwardProc = s32 (*)(const char16_t* text);
void ICommSetSendProcs(CommConnProc conn, CommForwardProc forward);
