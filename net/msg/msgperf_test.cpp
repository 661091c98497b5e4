#include "net/msg/msgperf.h"

#include "base/os/exe/simclock_testutil.h"
#include "base/rtl/propctx.h"
#include "net/msg/msgconn.h"
#include "net/msg/msgprop.h"
#include "platform/sys/clock.h"

namespace {

class MsgPerfTest : public SimClockTest {
 protected:
  void SetUp() override {
    SimClockTest::SetUp();
    MsgPerfReset();
    // Start on a bucket boundary so that ages are whole bucket multiples.
    SysClockAdvance((512 - (ExeTimeGetMs() & 511)) & 511);
  }
};

TEST_F(MsgPerfTest, RatesFromBuckets) {
  EXPECT_EQ(MsgPerfGetRate(MSG_PERF_SENT), 0u);  // no traffic at all
  MsgPerfAdd(MSG_PERF_SENT, 5000);
  EXPECT_EQ(MsgPerfGetRate(MSG_PERF_SENT), 0u);  // only the current bucket
  SysClockAdvance(1024);
  MsgPerfAdd(MSG_PERF_SENT, 1000);
  EXPECT_EQ(MsgPerfGetRate(MSG_PERF_SENT), 1000u * 1000 / 1024);
  EXPECT_EQ(MsgPerfGetRate(MSG_PERF_RECEIVED), 0u);  // counters are separate
  SysClockAdvance(300);                              // same bucket for the reader
  EXPECT_EQ(MsgPerfGetRate(MSG_PERF_SENT), 976u);
  SysClockAdvance(4096);  // the older bucket aged out; the newer one is 4096+ old
  EXPECT_EQ(MsgPerfGetRate(MSG_PERF_SENT), 0u);
}

TEST_F(MsgPerfTest, OldestBucketWithinTheWindowCounts) {
  for (int k = 0; k < 12; ++k) {
    MsgPerfAdd(MSG_PERF_RECEIVED, 512);
    SysClockAdvance(512);
  }
  // Buckets every 512 ms, each 512 bytes; eight are kept. The oldest is
  // exactly 4096 ms old, with 7 x 512 bytes added after it.
  EXPECT_EQ(MsgPerfGetRate(MSG_PERF_RECEIVED), 7u * 512 * 1000 / 4096);
}

TEST_F(MsgPerfTest, BadCounterAsserts) {
  EXPECT_ASSERT(MsgPerfGetRate(2), "counter < sizeof(s_tables) / sizeof(s_tables[0])");
}

TEST(MsgProp, UnregisterChecksTheEntry) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContext* previous = PropContextGet();
  PropContextSet(context);
  MsgProp* prop = static_cast<MsgProp*>(PropGetSlot(PROP_SLOT_MSG_CONN));
  ASSERT_NE(prop, nullptr);
  EXPECT_TRUE(prop->msgConns.empty());
  MsgConn* a = reinterpret_cast<MsgConn*>(0x1000);
  MsgConn* b = reinterpret_cast<MsgConn*>(0x2000);
  prop->msgConns.assign(4, nullptr);
  prop->msgConns[3] = a;
  EXPECT_ASSERT(MsgPropUnregisterConn(b, 3), "prop->msgConns[playerId] == msgConn");
  EXPECT_ASSERT(MsgPropUnregisterConn(a, 4), "playerId < prop->msgConns.size()");
  MsgPropUnregisterConn(a, 3);
  EXPECT_EQ(prop->msgConns[3], nullptr);
  PropContextSet(previous);
  PropContextDestroy(context);
}

}  // namespace
