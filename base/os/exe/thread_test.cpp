#include "base/os/exe/thread.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/simclock_testutil.h"
#include "base/rtl/log.h"
#include "platform/sys/thread.h"

namespace thread_test {

namespace {

struct Gate {
  TestSignal signal;
  bool started = false;
  bool open = false;
  std::u16string name;
};

u32 HeldThread(ThreadRecord* thread) {
  Gate* gate = static_cast<Gate*>(thread->param);
  gate->signal.Update([&] {
    gate->started = true;
    gate->name = thread->name;
  });
  gate->signal.WaitFor([&] { return gate->open; });
  return 0;
}

TEST(Threads, NamedThreadIsListedWhileItRuns) {
  Gate gate;
  const u32 before = ThreadRunningCount();
  HThread handle = ThreadCreate(HeldThread, &gate, u"TwentyCharacterName!");
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(gate.signal.WaitFor([&] { return gate.started; }));
  EXPECT_EQ(gate.name, u"TwentyCharacter") << "cut to 15 characters";
  EXPECT_EQ(ThreadRunningCount(), before + 1);
  gate.signal.Update([&] { gate.open = true; });
  ThreadWaitAndClose(handle);
  EXPECT_EQ(ThreadRunningCount(), before);
}

std::atomic<int> s_reports{0};
bool ChordHeld() {
  return true;
}
void CountReport(TList<ThreadRecord>*) {
  ++s_reports;
}

// Runs ThreadShutdown while moving the simulated clock, so that its bounded
// waits end whatever other threads this test program still runs.
void ShutdownOnSimulatedClock() {
  std::atomic<bool> done{false};
  std::thread shutdown([&] {
    ThreadShutdown(IO_EXIT_TIMEOUT_MS);
    done = true;
  });
  while (!done) {
    SysClockAdvance(1000);
    std::this_thread::yield();
  }
  shutdown.join();
}

TEST(Threads, DeadlockWatchReportsWhileTheChordIsEnabled) {
  SysClockSimulate(1000);
  s_reports = 0;
  ThreadSetReportProcs(ChordHeld, CountReport);
  ThreadDeadlockReportStart(0, THREAD_REPORT_KEY_CHORD);
  EXPECT_EQ(ThreadDeadlockReportBits(), 0u) << "disabling starts nothing";
  ThreadDeadlockReportStart(THREAD_REPORT_KEY_CHORD, 0);
  EXPECT_EQ(ThreadDeadlockReportBits(), THREAD_REPORT_KEY_CHORD);
  SysClockAwaitWaiters(1);
  SysClockAdvance(5000);
  while (s_reports.load() == 0) {
    SysClockAwaitWaiters(1);
    SysClockAdvance(1);
  }
  ThreadDeadlockReportStart(0, THREAD_REPORT_KEY_CHORD);
  const int reports = s_reports.load();
  SysClockAwaitWaiters(1);
  SysClockAdvance(5000);
  SysClockAwaitWaiters(1);
  EXPECT_EQ(s_reports.load(), reports) << "the chord no longer reports";
  ShutdownOnSimulatedClock();
  ThreadSetReportProcs(nullptr, nullptr);
  SysClockUseReal();
}

TEST(Threads, ShutdownNamesThreadsThatDoNotEnd) {
  // The all-threads report goes to the crash log of a folder of this test.
  char pattern[] = "/tmp/qv-threads-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::string logPath = folder + "/Kestrava.log";
  ErrorSetLogFolder(folder.c_str());
  Gate gate;
  HThread handle = ThreadCreate(HeldThread, &gate, u"Stuck");
  ASSERT_TRUE(gate.signal.WaitFor([&] { return gate.started; }));
  LogQueue* logQ = LogQueueCreate(0);
  SysClockSimulate(0);
  ShutdownOnSimulatedClock();
  SysClockUseReal();
  std::u16string all;
  u32 severity;
  while (const char16_t* text = LogQueueGet(logQ, &severity))
    all += std::u16string(text) + u"\n";
  EXPECT_NE(all.find(u"Deadlock on shutdown"), std::u16string::npos);
  EXPECT_NE(all.find(u"Stuck"), std::u16string::npos);
  LogQueueDestroy(logQ);
  gate.signal.Update([&] { gate.open = true; });
  ThreadWaitAndClose(handle);

  std::ifstream file(logPath, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string report = text.str();
  EXPECT_EQ(report.rfind("*--> Crash <--*\r\nCheck Deadlock\r\n", 0), 0u) << report.substr(0, 200);
  EXPECT_NE(report.find("*--> StuckThread 0x"), std::string::npos) << report.substr(0, 2000);
  ErrorSetLogFolder("");
  std::remove(logPath.c_str());
  rmdir(folder.c_str());
}

}  // namespace

}  // namespace thread_test
