#include "base/os/exe/io.h"

#include <unistd.h>

#include <atomic>
#include <vector>

#include "base/os/exe/simclock_testutil.h"
#include "base/os/exe/thread.h"
#include "base/os/exe/timer.h"
#include "base/rtl/log.h"
#include "platform/sys/event.h"
#include "platform/sys/thread.h"

namespace {

struct IdleLog {
  TestSignal signal;
  std::vector<u32> runTimes;
  u32 answer = 0;
};
IdleLog* s_idle;

u32 RecordingIdle(u32 nowMs, u32 workerNumber) {
  u32 answer;
  s_idle->signal.Update([&] {
    s_idle->runTimes.push_back(nowMs);
    answer = s_idle->answer;
  });
  return answer;
}

class IdleProcs : public SimClockTest {
 protected:
  void SetUp() override {
    SimClockTest::SetUp();
    s_idle = &m_log;
    // Threads that other tests of this program left waiting.
    m_others = SysClockSettledWaiters();
  }
  void TearDown() override {
    ExeIdleProcRemove(RecordingIdle);
    SimClockTest::TearDown();
  }
  size_t Runs() {
    std::lock_guard<std::mutex> lock(m_log.signal.Lock());
    return m_log.runTimes.size();
  }
  // Blocks until both workers wait (and nothing but time or work can wake
  // them).
  void AwaitWorkersWaiting() { SysClockAwaitWaiters(m_others + 2); }
  IdleLog m_log;
  u32 m_others = 0;
};

TEST_F(IdleProcs, RunAgainAfterTheTimeTheyAskFor) {
  m_log.answer = 100;
  const u32 start = ExeTimeGetMs();
  ExeIdleProcAdd(RecordingIdle);
  ASSERT_TRUE(m_log.signal.WaitFor([&] { return !m_log.runTimes.empty(); }));
  AwaitWorkersWaiting();
  const size_t settledRuns = Runs();
  SysClockAdvance(99);
  AwaitWorkersWaiting();
  EXPECT_EQ(Runs(), settledRuns) << "ran before it was due";
  SysClockAdvance(1);
  ASSERT_TRUE(m_log.signal.WaitFor([&] { return m_log.runTimes.size() > settledRuns; }));
  std::lock_guard<std::mutex> lock(m_log.signal.Lock());
  EXPECT_EQ(m_log.runTimes.back() - start, 100u);
}

TEST_F(IdleProcs, NoNeedWaitsForWorkOrAWake) {
  m_log.answer = IO_WAIT_FOREVER;
  ExeIdleProcAdd(RecordingIdle);
  ASSERT_TRUE(m_log.signal.WaitFor([&] { return !m_log.runTimes.empty(); }));
  AwaitWorkersWaiting();
  const size_t firstRuns = Runs();
  SysClockAdvance(3600000);
  AwaitWorkersWaiting();
  EXPECT_EQ(Runs(), firstRuns) << "an hour passes without a run";
  // The main thread's wait for shutdown wakes one worker.
  std::thread mainThread(IoWaitForShutdown);
  ASSERT_TRUE(m_log.signal.WaitFor([&] { return m_log.runTimes.size() > firstRuns; }));
  IoSignalShutdown();
  mainThread.join();
}

// An idle procedure that asks to run at once keeps one worker; the other
// serves the queued requests meanwhile.
class CCountingOwner : public CIoTaskOwner {
 public:
  explicit CCountingOwner(TestSignal* signal, std::vector<u32>* threads)
      : m_signal(signal), m_threads(threads) {}
  void ProcessRequest(void* request, CritSect* taskLock, u32 taskId) override {
    CritSectEnter(&m_lock);
    CritSectLeave(taskLock);
    bool canWait = true;
    try {
      AssertCanWait();
    } catch (const AssertFailure&) {
      canWait = false;
    }
    CritSectLeave(&m_lock);
    m_signal->Update([&] {
      m_threads->push_back(SysThreadCurrentId());
      m_waitAllowed = m_waitAllowed || canWait;
    });
  }
  void FreeRequest(void*) override {}
  bool m_waitAllowed = false;

 private:
  CritSect m_lock;
  TestSignal* m_signal;
  std::vector<u32>* m_threads;
};

std::atomic<u32> s_busyThread{0};
std::atomic<bool> s_busyStop{false};
TestSignal* s_busyStarted;
u32 BusyIdle(u32, u32) {
  if (!s_busyThread)
    s_busyStarted->Update([] { s_busyThread = SysThreadCurrentId(); });
  return s_busyStop ? IO_WAIT_FOREVER : 0;
}

TEST_F(IdleProcs, AtOnceKeepsOneWorkerWhileTheOtherServesRequests) {
  s_busyStop = false;
  s_busyThread = 0;
  TestSignal started;
  s_busyStarted = &started;
  ExeIdleProcAdd(BusyIdle);
  TestSignal signal;
  std::vector<u32> threads;
  CCountingOwner* owner = new CCountingOwner(&signal, &threads);
  ASSERT_TRUE(started.WaitFor([] { return s_busyThread != 0; }));
  for (int i = 0; i < 20; ++i)
    TaskQueue(owner, nullptr);
  ASSERT_TRUE(signal.WaitFor([&] { return threads.size() == 20; }));
  s_busyStop = true;
  ExeIdleProcRemove(BusyIdle);
  for (u32 thread : threads)
    EXPECT_NE(thread, s_busyThread.load()) << "the idle worker took a request";
  EXPECT_FALSE(owner->m_waitAllowed) << "a worker may not block while it serves requests";
  IoReleaseOwner(owner);
}

TEST_F(IdleProcs, RemovingMovesTheLastIntoTheGap) {
  auto a = [](u32, u32) -> u32 { return IO_WAIT_FOREVER; };
  auto b = [](u32, u32) -> u32 { return IO_WAIT_FOREVER - 1; };
  auto c = [](u32, u32) -> u32 { return IO_WAIT_FOREVER - 2; };
  ExeIdleProcRemove(a);  // not registered: nothing happens
  EXPECT_EQ(ExeIdleProcCount(), 0u);
  ExeIdleProcAdd(a);
  ExeIdleProcAdd(b);
  ExeIdleProcAdd(c);
  // Only workers run the procedures (the run leaves the thread unable to
  // wait), so the test runs them on a thread of its own.
  auto runOnce = [] {
    u32 wait = 0;
    std::thread worker([&] { wait = ExeIdleProcsRun(0, 1); });
    worker.join();
    return wait;
  };
  EXPECT_EQ(runOnce(), IO_WAIT_FOREVER - 2) << "the smallest answer wins";
  ExeIdleProcRemove(a);
  EXPECT_EQ(ExeIdleProcCount(), 2u);
  ExeIdleProcRemove(c);
  EXPECT_EQ(runOnce(), IO_WAIT_FOREVER - 1);
  ExeIdleProcRemove(b);
  EXPECT_EQ(ExeIdleProcCount(), 0u);
}

TEST(IoPerf, CounterIdsAreChecked) {
  EXPECT_EQ(IoPerfGetCounter(4), 0u);
  EXPECT_ASSERT(IoPerfGetCounter(NUM_IOPERF_COUNTERS), "id < NUM_IOPERF_COUNTERS");
}

}  // namespace

namespace {

// An owner whose requests wait at a gate that the test opens.
class CGatedOwner : public CIoTaskOwner {
 public:
  void ProcessRequest(void*, CritSect* taskLock, u32) override {
    CritSectLeave(taskLock);
    m_signal.Update([&] { ++m_held; });
    m_signal.WaitFor([&] { return m_open; });
  }
  void FreeRequest(void*) override {}
  TestSignal m_signal;
  int m_held = 0;
  bool m_open = false;
};

class IoExit : public SimClockTest {};

TEST_F(IoExit, StuckRequestIsLoggedInsteadOfHangingExit) {
  CGatedOwner* owner = new CGatedOwner;
  IoInitialize();
  TaskQueue(owner, nullptr);
  ASSERT_TRUE(owner->m_signal.WaitFor([&] { return owner->m_held == 1; }));
  const std::u16string all = TestLogOfTimedCall([] { IoDestroy(1000); }, 1000);
  EXPECT_NE(all.find(u"still running"), std::u16string::npos) << "the stuck request is named";
  EXPECT_NE(all.find(u"did not stop"), std::u16string::npos) << "the stuck worker is named";
  owner->m_signal.Update([&] { owner->m_open = true; });
  IoDestroy(IO_EXIT_TIMEOUT_MS);  // the worker ends once its request returns
  IoReleaseOwner(owner);
}

}  // namespace

namespace {

// Process exit with the layer still running: the exit function must stop
// what it can and give up on the rest within its limits. Each case runs in a
// child process that returns through exit(0); an alarm kills the child if the
// exit hangs.
struct ExitCase {
  const char* name;
  bool simulatedClock;
  bool stuckNamedThread;  // waits for an event nobody sets
  bool stuckPlainThread;  // the same, but unknown to the layer
};

void PrintTo(const ExitCase& c, std::ostream* out) {
  *out << c.name;
}

u32 WaitForEvent(ThreadRecord* thread) {
  SysEventWait(static_cast<SysEvent*>(thread->param), SYS_INFINITE);
  return 0;
}

std::uint32_t WaitForEventPlain(void* param) {
  SysEventWait(static_cast<SysEvent*>(param), SYS_INFINITE);
  return 0;
}

s32 RearmingTimer(unsigned_ptr) {
  return 1000;
}

[[noreturn]] void StartLayerAndExit(const ExitCase& c) {
  // The named-thread limit plus room for a slow machine.
  alarm(3 * IO_EXIT_TIMEOUT_MS / 1000);
  if (c.simulatedClock)
    SysClockSimulate(0x12345678);
  const u32 before = SysClockSettledWaiters();
  IoInitialize();
  ExeTimer* timer;
  ExeTimerCreate(&timer, RearmingTimer, 10, 0, nullptr);
  ExeTimerDelete(timer, 0);
  u32 threads = 3;  // the workers and the timer thread
  if (c.stuckNamedThread) {
    ThreadCreate(WaitForEvent, SysEventCreate(true, false), u"Stuck");
    ++threads;
  }
  if (c.stuckPlainThread) {
    SysThread* thread =
        SysThreadCreateSuspended(WaitForEventPlain, SysEventCreate(true, false), nullptr);
    SysThreadResume(thread);
    ++threads;
  }
  SysClockAwaitWaiters(before + threads);
  exit(0);
}

class IoProcessExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(IoProcessExit, EndsWithinTheExitLimits) {
  EXPECT_EXIT(StartLayerAndExit(GetParam()), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IoProcessExit,
    ::testing::Values(ExitCase{"RealClock", false, false, false},
                      ExitCase{"SimulatedClock", true, false, false},
                      ExitCase{"StuckThreadOnSimulatedClock", true, true, false},
                      ExitCase{"ThreadLeftWaitingPastTheLimits", true, false, true}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

}  // namespace
