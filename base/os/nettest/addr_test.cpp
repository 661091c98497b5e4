#include "base/os/net/addr.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/os/exe/simclock_testutil.h"
#include "platform/net/net.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"
#include "tools/testing/qvtest.h"

namespace {

std::string Text(const SockAddr& addr, unsigned format) {
  char16_t buffer[32];
  AddrToString(&addr, buffer, 32, format);
  return std::string(buffer, buffer + std::char_traits<char16_t>::length(buffer));
}

TEST(AddrFromString, ParsesDottedAddresses) {
  struct Case {
    const char16_t* text;
    bool ok;
    const char* expected;  // address:port
  } cases[] = {
      {u"10.1", true, "10.1.0.0:6112"},
      {u"1.2.3.4", true, "1.2.3.4:6112"},
      {u"  1.2.3.4:80", true, "1.2.3.4:80"},
      {u"0x7f.0.0.1:0x50", true, "127.0.0.1:80"},
      {u"010.0.0.1", true, "8.0.0.1:6112"},
      {u"1.2.3.4 trailing", true, "1.2.3.4:6112"},
      {u"1.2.3.4.5", false, nullptr},
      {u"1.2.3.4:0", false, nullptr},
      {u"1.2.3.4:65536", false, nullptr},
      {u"256.1.1.1", false, nullptr},
      {u"0.0.0.0:80", false, nullptr},
      {u"a.b.c.d", false, nullptr},
      {u"1..2", false, nullptr},
      {u"1.2x", false, nullptr},
      {u"", false, nullptr},
  };
  for (const Case& c : cases) {
    SockAddr addr;
    EXPECT_EQ(AddrFromString(&addr, c.text, 6112), c.ok) << std::string(c.text, c.text + 8);
    if (c.ok) {
      EXPECT_EQ(Text(addr, 1), c.expected);
      EXPECT_EQ(addr.family, SOCKADDR_FAMILY_IPV4);
    }
  }
  SockAddr addr;
  EXPECT_ASSERT(AddrFromString(&addr, nullptr, 1), "str");
}

TEST(AddrRecord, LayoutFormatAndOrder) {
  SockAddr addr;
  ASSERT_TRUE(AddrFromString(&addr, u"1.2.3.4:6112", 0));
  const u8* bytes = reinterpret_cast<const u8*>(&addr);
  const u8 expected[8] = {2, 0, 0x17, 0xE0, 1, 2, 3, 4};
  EXPECT_EQ(0, std::memcmp(bytes, expected, 8));
  for (int i = 8; i < 24; ++i)
    EXPECT_EQ(bytes[i], 0);
  EXPECT_EQ(Text(addr, 0), "1.2.3.4");
  EXPECT_EQ(Text(addr, 1), "1.2.3.4:6112");
  char16_t small[5];
  EXPECT_EQ(AddrToString(&addr, small, 5, 0), 4u);
  EXPECT_ASSERT(AddrToString(&addr, small, 5, 2), "format < arrsize(s_fmts)");
  EXPECT_ASSERT(AddrToString(&addr, nullptr, 5, 0), "str");

  EXPECT_EQ(AddrGetPort(&addr), 6112u);
  AddrSetPort(&addr, 80);
  EXPECT_EQ(AddrGetPort(&addr), 80u);

  // The order reads the network-order bytes as little-endian words.
  SockAddr a, b;
  AddrFromString(&a, u"2.0.0.1:80", 0);
  AddrFromString(&b, u"1.0.0.2:80", 0);
  EXPECT_EQ(AddrCompare(&a, &b), -1);
  EXPECT_EQ(AddrCompare(&b, &a), 1);
  AddrFromString(&b, u"2.0.0.1:81", 0);
  EXPECT_EQ(AddrCompare(&a, &b), -1);
  EXPECT_TRUE(AddrIsEqualIp(&a, &b));
  EXPECT_EQ(AddrCompare(&a, &a), 0);
}

// Completions, collected for the test thread.
struct Completion {
  u32 userData;
  std::u16string name;
  std::vector<std::string> addrs;
  u32 threadId;
};
std::mutex s_lock;
std::condition_variable s_changed;
std::vector<Completion> s_completions;

void OnLookup(u32 userData, const char16_t* name, unsigned count, const SockAddr* addrs) {
  Completion c{userData, name, {}, SysThreadCurrentId()};
  for (unsigned i = 0; i < count; ++i)
    c.addrs.push_back(Text(addrs[i], 1));
  std::lock_guard<std::mutex> lock(s_lock);
  s_completions.push_back(c);
  s_changed.notify_all();
}

std::vector<Completion> WaitForCompletions(size_t count) {
  std::unique_lock<std::mutex> lock(s_lock);
  s_changed.wait(lock, [count] { return s_completions.size() >= count; });
  std::vector<Completion> result = s_completions;
  s_completions.clear();
  return result;
}

// The in-memory network with one host, and back to the system's.
void UseTestNetwork() {
  NetMemoryReset();
  NetUseMemoryNetwork(true);
  NetMemoryAddHost("auth1.test", 0x0A000001);
}
void LeaveTestNetwork() {
  NetMemoryHoldLookups(false);
  NetUseMemoryNetwork(false);
  NetMemoryReset();
}

class AddrLookupTest : public testing::Test {
 protected:
  void SetUp() override { UseTestNetwork(); }
  void TearDown() override { LeaveTestNetwork(); }
};

TEST_F(AddrLookupTest, ResolvesWithPorts) {
  u32 first = 0, second = 0, third = 0;
  AddrLookup(&first, OnLookup, u"auth1.test:6113", 6112, 1);
  AddrLookup(&second, OnLookup, u"auth1.test:0", 6112, 2);
  AddrLookup(&third, OnLookup, u"missing.test", 6112, 3);
  // Cancel ids are odd and go up by two.
  EXPECT_EQ(first & 1, 1u);
  EXPECT_EQ(second, first + 2);
  EXPECT_EQ(third, second + 2);
  const std::vector<Completion> done = WaitForCompletions(3);
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[0].userData, 1u);
  EXPECT_EQ(done[0].name, u"auth1.test:6113");
  EXPECT_EQ(done[0].addrs, std::vector<std::string>{"10.0.0.1:6113"});
  EXPECT_EQ(done[1].addrs, std::vector<std::string>{"10.0.0.1:6112"});
  EXPECT_TRUE(done[2].addrs.empty());
  // On the lookup thread, not the caller's.
  EXPECT_NE(done[0].threadId, SysThreadCurrentId());
}

TEST_F(AddrLookupTest, CancelCompletesWithoutAddresses) {
  NetMemoryHoldLookups(true);
  u32 running = 0, waiting = 0, other = 0;
  AddrLookup(&running, OnLookup, u"auth1.test", 80, 10);
  AddrLookup(&waiting, OnLookup, u"auth1.test", 80, 11);
  AddrLookup(&other, OnLookup, u"auth1.test", 80, 12);
  AddrLookupCancel(OnLookup, running);
  AddrLookupCancel(nullptr, waiting);
  NetMemoryHoldLookups(false);
  std::vector<Completion> done = WaitForCompletions(3);
  ASSERT_EQ(done.size(), 3u);
  std::sort(done.begin(), done.end(),
            [](const Completion& a, const Completion& b) { return a.userData < b.userData; });
  EXPECT_TRUE(done[0].addrs.empty());
  EXPECT_TRUE(done[1].addrs.empty());
  EXPECT_EQ(done[2].addrs, std::vector<std::string>{"10.0.0.1:80"});
}

TEST_F(AddrLookupTest, ShutdownFailsWhatIsPending) {
  NetMemoryHoldLookups(true);
  AddrLookup(nullptr, OnLookup, u"auth1.test", 80, 20);
  std::thread release([] {
    // Let the held lookup end once shutdown has been asked for.
    NetMemoryHoldLookups(false);
  });
  AddrShutdown(SYS_INFINITE);
  release.join();
  std::vector<Completion> done = WaitForCompletions(1);
  ASSERT_EQ(done.size(), 1u);
  // A later lookup starts the thread again.
  AddrLookup(nullptr, OnLookup, u"auth1.test", 80, 21);
  done = WaitForCompletions(1);
  EXPECT_EQ(done[0].addrs, std::vector<std::string>{"10.0.0.1:80"});
  EXPECT_ASSERT(AddrLookup(nullptr, nullptr, u"x", 1, 0), "lookupProc");
  EXPECT_ASSERT(AddrLookup(nullptr, OnLookup, nullptr, 1, 0), "name");
}

class AddrExit : public SimClockTest {
 protected:
  void SetUp() override {
    SimClockTest::SetUp();
    UseTestNetwork();
  }
  void TearDown() override {
    LeaveTestNetwork();
    SimClockTest::TearDown();
  }
};

TEST_F(AddrExit, ShutdownOfAThreadStuckInALookupLogsAndGoesOn) {
  NetMemoryHoldLookups(true);
  AddrLookup(nullptr, OnLookup, u"auth1.test", 80, 30);
  // The thread is inside the lookup before shutdown is asked for; a quit
  // that reaches it earlier ends it cleanly instead.
  ASSERT_TRUE(NetMemoryAwaitHeldLookups(1, 20000));
  const std::u16string all = TestLogOfTimedCall([] { EXPECT_NO_THROW(AddrShutdown(1000)); }, 1000);
  EXPECT_NE(all.find(u"ExeLookup did not stop"), std::u16string::npos)
      << "the stuck thread is named";
  // Once the lookup returns the thread ends and fails what is pending; a
  // later shutdown waits for it, and a later lookup starts a new thread.
  NetMemoryHoldLookups(false);
  std::vector<Completion> failed = WaitForCompletions(1);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].userData, 30u);
  EXPECT_TRUE(failed[0].addrs.empty());
  AddrShutdown(SYS_INFINITE);
  AddrLookup(nullptr, OnLookup, u"auth1.test", 80, 31);
  std::vector<Completion> later = WaitForCompletions(1);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].userData, 31u);
  EXPECT_EQ(later[0].addrs, std::vector<std::string>{"10.0.0.1:80"});
  AddrShutdown(SYS_INFINITE);
}

TEST(AddrLookupFirst, FirstCancelIdIsThree) {
  auto run = [] {
    NetUseMemoryNetwork(true);
    u32 id = 0;
    AddrLookup(&id, OnLookup, u"127.0.0.1", 80, 0);
    WaitForCompletions(1);
    std::_Exit(id == 3 ? 0 : 1);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST(AddrLookupLoopback, ResolvesTheLoopbackAddress) {
  AddrLookup(nullptr, OnLookup, u"127.0.0.1:6112", 80, 30);
  const std::vector<Completion> done = WaitForCompletions(1);
  EXPECT_EQ(done[0].addrs, std::vector<std::string>{"127.0.0.1:6112"});
}

}  // namespace
