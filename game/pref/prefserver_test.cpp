// The account blob's round trip through the real qvserver on loopback: the
// store writes it 3 s after the changes, the login service keeps it, and
// the next login brings it back into a fresh store.
#include <vector>

#include "engine/frame/frame.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "net/cli/netcli_eventtest.h"
#include "net/cli/netcli_testutil.h"

namespace {

constexpr u32 FLAG_ACCT = 0, VALUE_VOTE = 29, KEY = 5, BINDING = 130;

class PrefServerTest : public NetCliEventTest {
 protected:
  void SetUp() override {
    NetCliEventTest::SetUp();
    IPref::ResetForTests();
  }
  void TearDown() override {
    if (m_context)
      Within([] { FrameShutdown(); });
    IPref::ResetForTests();
    NetCliEventTest::TearDown();
  }

  const NetPosted* Await(u32 code) {
    const size_t from = m_seen;
    const NetPosted* found = nullptr;
    PumpUntil([&] {
      for (size_t i = from; i < s_posted.size(); ++i)
        if (s_posted[i].code == code)
          return (found = &s_posted[i]) != nullptr;
      return false;
    });
    if (found)
      m_seen = static_cast<size_t>(found - s_posted.data()) + 1;
    return found;
  }

  s32 Login(const std::string& email, const std::string& password) {
    const std::u16string e(email.begin(), email.end()), p(password.begin(), password.end());
    Within([&] { NetCliLogin(e.c_str(), p.c_str(), u""); });
    const NetPosted* login = Await(NET_EVENT_LOGIN);
    return login ? login->Error() : -999;
  }

  // What the client does after each login: a fresh account location, then
  // the server's account data.
  void LoadAccount() {
    Within([] {
      PrefResetDirty();
      std::vector<u8> data;
      NetCliGetAccountData(&data);
      PrefLoadAccount(u32(data.size()), data.empty() ? nullptr : data.data());
    });
  }

  // Simulated time in steps of 100 ms; the network's messages go out.
  void Run(u32 ms) {
    for (u32 done = 0; done < ms; done += 100) {
      Within([] { NetCliSetMsgQueueFlushMs(0); });
      FakeClock::Advance(100);
      Step(m_context);
    }
  }

  size_t m_seen = 0;
};

TEST_F(PrefServerTest, TheAccountBlobIsUploadedOnceAndComesBackAtTheNextLogin) {
  CQvServerProcess server;
  ASSERT_TRUE(server.Start());
  ASSERT_FALSE(server.DemoPassword().empty()) << "no demo account on an empty store";
  StartClient(u"127.0.0.1");
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  ASSERT_EQ(Login(server.DemoEmail(), server.DemoPassword()), 0);
  Within([] {
    FrameInitialize(1024, 768);
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
  });
  LoadAccount();

  const size_t before = Count(NET_EVENT_ACCOUNT_DATA);
  Within([] {
    PrefSetFlag(FLAG_ACCT, 1);
    PrefSetValue(VALUE_VOTE, 12345);
    std::vector<u32> keys(PrefGetKeys(), PrefGetKeys() + KEYS);
    keys[KEY] = BINDING;
    PrefSetKeys(KEYS, keys.data());
  });
  Run(2900);
  EXPECT_EQ(Count(NET_EVENT_ACCOUNT_DATA), before) << "nothing before 3 s";
  Run(100);
  const NetPosted* uploaded = Await(NET_EVENT_ACCOUNT_DATA);
  ASSERT_NE(uploaded, nullptr);
  EXPECT_EQ(uploaded->Error(), 0);
  Run(40000);
  // A later request's answer comes after any other upload's would.
  Within([] { NetCliQueryDistrictCounts(11, 7, 1); });
  ASSERT_NE(Await(NET_EVENT_DISTRICT_COUNTS), nullptr);
  EXPECT_EQ(Count(NET_EVENT_ACCOUNT_DATA), before + 1) << "exactly one upload";

  // A fresh store, a new login: the three changes and the key remap return.
  Within([] {
    NetCliLogout();
    IPref::ResetForTests();
    PrefInitialize();
    EXPECT_EQ(PrefGetFlag(FLAG_ACCT), 0u);
  });
  ASSERT_EQ(Login(server.DemoEmail(), server.DemoPassword()), 0);
  LoadAccount();
  Within([] {
    EXPECT_EQ(PrefGetFlag(FLAG_ACCT), 1u);
    EXPECT_EQ(PrefGetValue(VALUE_VOTE), 12345u);
    EXPECT_EQ(PrefGetKeys()[KEY], BINDING);
    u32 remap[KEYS];
    FrameGetKeyRemap(KEYS, remap);
    EXPECT_EQ(remap[KEY], BINDING);
  });
}

}  // namespace
