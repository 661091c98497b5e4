// Test support: the name the request tests give the character client's
// fixture (chartest_util.h), which runs the client inside the real network
// client against the scripted game server on loopback.
#pragma once

#include "game/char/chartest_util.h"

namespace CharTest {

using CharNetTest = CharClientTest;

}  // namespace CharTest
