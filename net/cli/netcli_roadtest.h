// The fixture of the game modules' tests against qvserver on loopback: the
// network client's fixture with the client's events awaited in turn, real
// time let pass, and a new character made and played.
#pragma once

#include <chrono>
#include <cstring>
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

  // The next event of a code after the last one awaited; null when none
  // comes in time.
  const NetPosted* Await(u32 code) {
    const NetPosted* found = nullptr;
    PumpUntil([&] {
      for (size_t i = m_seen; i < s_posted.size(); ++i)
        if (s_posted[i].code == code) {
          found = &s_posted[i];
          m_seen = i + 1;
          return true;
        }
      return false;
    });
    return found;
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
    Within([] { NetCliLogin(u"ayla@example.org", u"correct horse battery", u""); });
    ASSERT_NE(Await(NET_EVENT_LOGIN), nullptr);
    const u8 zero[16] = {};
    Within([&] {
      NetCliCreateCharacter(u"Ayla Storm", zero, u32(summary.size()), summary.data());
    });
    ASSERT_NE(Await(NET_EVENT_CREATE_CHARACTER), nullptr);
    Within([] { NetCliPlayCharacter(u"Ayla Storm"); });
    const NetPosted* played = Await(NET_EVENT_PLAY_CHARACTER);
    ASSERT_NE(played, nullptr);
    ASSERT_EQ(played->Error(), 0);
    std::memcpy(charId, played->data.data() + 44, 16);
  }

  size_t m_seen = 0;
};
