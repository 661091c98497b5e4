// The fixture of the game modules' tests against qvserver on loopback: the
// network client's fixture with real time let pass, and a new character
// made and played.
#pragma once

#include <chrono>
#include <vector>

#include "net/cli/gcinternal.h"
#include "net/cli/netcli.h"
#include "net/cli/netcli_eventtest.h"
#include "platform/net/net.h"

class NetCliRoadTest : public NetCliEventTest {
 protected:
  void SetUp() override {
    NetCliEventTest::SetUp();
    GcPortalSetMissingForTests(false);
    NetUseMemoryNetwork(false);
  }

  // Steps the client for `ms` of real time.
  void PumpFor(u32 ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
  }

  // Logs Ayla in once the server said hello, makes "Ayla Storm" of a summary
  // and plays her: `charId` takes the id the play answer gave.
  void PlayAyla(const std::vector<u8>& summary, u8 charId[16]) {
    ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
    ASSERT_EQ(LoginError(u"ayla@example.org", u"correct horse battery"), 0);
    CreateCharacter(u"Ayla Storm", summary);
    if (HasFatalFailure())
      return;
    PlayCharacter(u"Ayla Storm", charId);
  }
};
